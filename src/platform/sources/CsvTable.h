#pragma once
// The program's CSV files as a read-only table: GBK text, the first line the column captions,
// values separated by ","; each value trimmed. A value that begins with '"' is quoted: it runs
// to the closing quote, a doubled quote inside stands for one, and it may hold commas and line
// breaks; what follows the closing quote up to the next "," is dropped. Every line after the
// first is a row (an empty line an empty row); values beyond the captions are dropped. All
// columns are texts (a telephone number keeps its leading 0); an empty value reads as Null.

#include "platform/sources/ExternalTable.h"

#include <vector>

namespace zel::sources {

class CsvTable : public ExternalTable, public std::enable_shared_from_this<CsvTable> {
public:
    // Reads the whole file. Throws SourceError for a file that is not GBK text, has no caption
    // line or ends inside a quoted value.
    static std::shared_ptr<CsvTable> open(const QString& path);
    // The same from bytes (the name is the table's name).
    static std::shared_ptr<CsvTable> fromBytes(const QByteArray& bytes, const QString& name);

    QString name() const override { return name_; }
    QList<ExternalColumn> columns() const override { return columns_; }
    std::unique_ptr<RowCursor> rows() override;
    qint64 rowCountHint() const override { return qint64(rowStart_.size()); }
    QString readOnlyReason() const override { return QStringLiteral("CSV文件只能读取"); }

private:
    friend class CsvCursor;
    void parse(const QByteArray& utf8, const QString& where);

    QString name_;
    QList<ExternalColumn> columns_;
    QByteArray text_;                // all values, UTF-8, one after another
    std::vector<quint32> valueEnd_;  // end offset of each value in text_, row after row
    std::vector<size_t> rowStart_;   // index of each row's first value in valueEnd_
    std::vector<quint16> rowValues_; // values of each row (at most the column count)
};

} // namespace zel::sources
