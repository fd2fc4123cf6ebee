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

MemoryTable::MemoryTable(QString name, QList<ExternalColumn> columns, QList<QVariantList> rows,
                         QString readOnlyReason, std::vector<qint64> rowIds)
    : name_(std::move(name)), columns_(std::move(columns)), rows_(std::move(rows)), ids_(std::move(rowIds)),
      readOnlyReason_(std::move(readOnlyReason))
{
}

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

std::shared_ptr<MemoryTable> sheetTable(const QString& name, const QList<QVariantList>& grid,
                                        const QString& readOnlyReason)
{
    qsizetype width = 0;
    for (const QVariantList& row : grid)
        width = std::max(width, row.size());
    if (grid.isEmpty() || width == 0) {
        ExternalColumn c;
        c.name = QStringLiteral("F1");
        c.size = 255;
        return std::make_shared<MemoryTable>(name, QList<ExternalColumn>{c}, QList<QVariantList>{}, readOnlyReason);
    }
    // A sheet whose cells claim a larger area than any import reads is refused before its
    // rows are widened.
    constexpr qint64 MaxCells = 50'000'000;
    if (qint64(grid.size()) * qint64(width) > MaxCells)
        throw SourceError(QStringLiteral("工作表“%1”的数据区域太大（%2行×%3列）。").arg(name).arg(grid.size()).arg(width));
    QStringList captions;
    for (qsizetype c = 0; c < width; ++c) {
        const QVariant v = c < grid[0].size() ? grid[0][c] : QVariant();
        QString text;
        if (v.typeId() == QMetaType::Double)
            text = QString::number(v.toDouble(), 'g', 15);
        else if (v.typeId() == QMetaType::QDate)
            text = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        else
            text = v.toString();
        captions.append(text);
    }
    const QStringList names = uniqueColumnNames(captions);
    QList<QVariantList> rows;
    rows.reserve(grid.size() - 1);
    for (qsizetype r = 1; r < grid.size(); ++r) {
        // A row without any value (a formatted but empty row of the sheet's used area) is no
        // record: importing it would add an empty one.
        const bool blank = std::all_of(grid[r].cbegin(), grid[r].cend(), [](const QVariant& v) {
            return !v.isValid() || v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
        });
        if (blank)
            continue;
        QVariantList row = grid[r];
        row.resize(width);
        rows.append(row);
    }
    QList<ExternalColumn> columns;
    for (qsizetype c = 0; c < width; ++c) {
        bool numbers = false, dates = false, times = false, bools = false, texts = false;
        qsizetype longest = 0;
        for (const QVariantList& row : rows) {
            const QVariant& v = row[c];
            if (!v.isValid() || v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Double: case QMetaType::LongLong: case QMetaType::Int:
                numbers = true;
                break;
            case QMetaType::QDate:
                dates = true;
                break;
            case QMetaType::QDateTime:
                dates = times = true;
                break;
            case QMetaType::Bool:
                bools = true;
                break;
            default:
                texts = true;
                break;
            }
        }
        ExternalColumn col;
        col.name = names[c];
        const int kinds = int(numbers) + int(dates) + int(bools) + int(texts);
        if (kinds == 1 && numbers) {
            col.type = FieldType::Float;
        } else if (kinds == 1 && dates) {
            col.type = times ? FieldType::DateTime : FieldType::Date;
        } else if (kinds == 1 && bools) {
            col.type = FieldType::Boolean;
        } else {
            // Texts, a mix, or nothing: every value as text.
            col.type = FieldType::String;
            for (QVariantList& row : rows) {
                QVariant& v = row[c];
                if (!v.isValid() || v.isNull())
                    continue;
                switch (v.typeId()) {
                case QMetaType::Double: v = QString::number(v.toDouble(), 'g', 15); break;
                case QMetaType::QDate: v = v.toDate().toString(QStringLiteral("yyyy-MM-dd")); break;
                case QMetaType::QDateTime: v = dateTimeText(v.toDateTime()); break;
                case QMetaType::Bool: v = v.toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
                default: v = v.toString(); break;
                }
                longest = std::max(longest, v.toString().size());
            }
            col.size = int(std::clamp<qsizetype>(longest, 1, 255));
            if (longest > 255)
                col.type = FieldType::Memo;
        }
        columns.append(col);
    }
    return std::make_shared<MemoryTable>(name, columns, rows, readOnlyReason);
}

} // namespace zel::sources
