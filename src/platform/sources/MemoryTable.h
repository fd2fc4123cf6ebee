#pragma once
// A table whose rows are read into memory when it opens: the tables of Access and Paradox files
// and ODBC results. Values are qint64, double, bool, QString,
// QByteArray, QDate, QDateTime or invalid for Null; a cell gives dates as the library's texts
// and Booleans as -1/0. Row ids are given by the reader (the Paradox record number) or count
// from 1.

#include "platform/sources/ExternalTable.h"

#include <vector>

namespace zel::sources {

class MemoryTable : public ExternalTable, public std::enable_shared_from_this<MemoryTable> {
public:
    MemoryTable(QString name, QList<ExternalColumn> columns, QList<QVariantList> rows, QString readOnlyReason,
                std::vector<qint64> rowIds = {});

    QString name() const override { return name_; }
    QList<ExternalColumn> columns() const override { return columns_; }
    std::unique_ptr<RowCursor> rows() override;
    qint64 rowCountHint() const override { return qint64(rows_.size()); }
    QString readOnlyReason() const override { return readOnlyReason_; }

    // A cell of a value, its text kept in scratch.
    static Cell cellOf(const QVariant& value, QByteArray& scratch);

protected:
    friend class MemoryCursor;
    // The position of a row id, -1 when there is none.
    qsizetype indexOf(qint64 rowId) const;

    QString name_;
    QList<ExternalColumn> columns_;
    QList<QVariantList> rows_;
    std::vector<qint64> ids_; // empty: ids count from 1
    QString readOnlyReason_;
};

} // namespace zel::sources
