#pragma once
// What the template outputs read from the window that calls them: the fields of the current
// record, the detail tables shown beside it, and the way to the next record. The table window
// and the record forms each give theirs; DataSetRecordSource serves a dataset.

#include "library/core/RecordPass.h"
#include "platform/db/DataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace zel {

// A field's value in the current record.
struct TemplateValue {
    enum class Kind { Missing, Text, Number, Date, Memo, Picture };
    Kind kind = Kind::Missing;
    QString text;       // the value as text (a memo's plain text); empty for a picture
    QByteArray picture; // the picture or file bytes of a blob field
    bool exists() const { return kind != Kind::Missing; }
};

// A detail grid's rows as text: the column titles and one list per record.
struct DetailTable {
    QStringList titles;
    QList<QStringList> rows;
};

class TemplateRecordSource {
public:
    virtual ~TemplateRecordSource() = default;
    virtual QStringList fieldNames() const = 0;
    // Letter case of the name ignored; Missing when the record has no such field.
    virtual TemplateValue value(const QString& field) const = 0;
    // Detail table n (1..8); none when the window has no such table.
    virtual std::optional<DetailTable> detail(int n) const = 0;
    virtual bool isEmpty() const = 0;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool atEnd() const = 0;
};

// The records of a dataset; its controls are disabled while the source lives, and the record
// that was current is current again afterwards. Detail tables come from the function given.
class DataSetRecordSource : public TemplateRecordSource {
public:
    using DetailFn = std::function<std::optional<DetailTable>(int n)>;
    explicit DataSetRecordSource(zel::db::DataSet& dataSet, DetailFn details = {});
    DataSetRecordSource(const DataSetRecordSource&) = delete;
    DataSetRecordSource& operator=(const DataSetRecordSource&) = delete;

    QStringList fieldNames() const override;
    TemplateValue value(const QString& field) const override;
    std::optional<DetailTable> detail(int n) const override;
    bool isEmpty() const override { return dataSet_.isEmpty(); }
    void first() override { dataSet_.first(); }
    void next() override { dataSet_.next(); }
    bool atEnd() const override { return dataSet_.eof(); }

private:
    zel::db::DataSet& dataSet_;
    DetailFn details_;
    RecordPass pass_;
};

// The rows of a detail dataset as a table of the given columns (title, field), from its first
// record; the dataset's current record is kept.
struct DetailColumn {
    QString title;
    QString fieldName;
};
DetailTable DetailTableOf(zel::db::DataSet& dataSet, const QList<DetailColumn>& columns);

} // namespace zel
