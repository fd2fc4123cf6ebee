#include "platform/sources/MemoryTable.h"

#include <QDate>
#include <QDateTime>

#include <algorithm>

namespace zel::sources {

using zel::db::FieldType;

namespace {

QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dt.date().toString(QStringLiteral("yyyy-MM-dd"));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

class MemoryCursor : public RowCursor {
public:
    MemoryCursor(std::shared_ptr<MemoryTable> t) : t_(std::move(t)), scratch_(size_t(t_->columns_.size())) {}
    bool next() override { return ++row_ < t_->rows_.size(); }
    qint64 rowId() const override { return t_->ids_.empty() ? row_ + 1 : t_->ids_[size_t(row_)]; }
    bool seek(qint64 id) override
    {
        row_ = t_->indexOf(id);
        if (row_ < 0) {
            row_ = t_->rows_.size();
            return false;
        }
        return true;
    }
    Cell cell(int column) override
    {
        if (row_ < 0 || row_ >= t_->rows_.size() || column < 0 || column >= t_->rows_[row_].size())
            return Cell::null();
        return MemoryTable::cellOf(t_->rows_[row_][column], scratch_[size_t(column)]);
    }

private:
    std::shared_ptr<MemoryTable> t_;
    qsizetype row_ = -1;
    std::vector<QByteArray> scratch_;
};

MemoryTable::MemoryTable(QString name, QList<ExternalColumn> columns, QList<QVariantList> rows, QString readOnlyReason,
                         std::vector<qint64> rowIds)
    : name_(std::move(name)), columns_(std::move(columns)), rows_(std::move(rows)), ids_(std::move(rowIds)),
      readOnlyReason_(std::move(readOnlyReason))
{}

std::unique_ptr<RowCursor> MemoryTable::rows()
{
    return std::make_unique<MemoryCursor>(shared_from_this());
}

qsizetype MemoryTable::indexOf(qint64 rowId) const
{
    if (ids_.empty())
        return rowId >= 1 && rowId <= rows_.size() ? qsizetype(rowId - 1) : -1;
    for (size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] == rowId)
            return qsizetype(i);
    }
    return -1;
}

Cell MemoryTable::cellOf(const QVariant& v, QByteArray& scratch)
{
    if (!v.isValid() || v.isNull())
        return Cell::null();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return Cell::fromInteger(v.toBool() ? -1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::UChar:
        return Cell::fromInteger(v.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return Cell::fromReal(v.toDouble());
    case QMetaType::QByteArray:
        scratch = v.toByteArray();
        return Cell::fromBlob(scratch);
    case QMetaType::QDate:
        scratch = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toLatin1();
        return Cell::fromText(scratch);
    case QMetaType::QDateTime:
        scratch = dateTimeText(v.toDateTime()).toLatin1();
        return Cell::fromText(scratch);
    case QMetaType::QTime:
        scratch = v.toTime().toString(QStringLiteral("HH:mm:ss")).toLatin1();
        return Cell::fromText(scratch);
    default:
        scratch = v.toString().toUtf8();
        return Cell::fromText(scratch);
    }
}

} // namespace zel::sources
