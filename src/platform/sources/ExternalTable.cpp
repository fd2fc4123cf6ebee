/*
 * Supplies the fallback behaviour that concrete data sources build on, plus helpers for error
 * texts and column names. Seeking, fetching a row's values and reading a whole table all run on
 * the cursor's own next() and value(), so a source gets them without extra code. The three row
 * changes throw unless a table overrides them. A read with progress keeps its callback in the
 * source while table() runs, and reportProgress() can end that read by throwing.
 */
#include "platform/sources/ExternalTable.h"

#include "platform/db/ErrorText.h"

#include <QDir>
#include <QSet>

namespace zel::sources {

using zel::db::FieldType;

QString ExternalColumn::jetType() const
{
    switch (type) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
        // The length is kept within 1 to 255: size 0 gives VARCHAR(1), size 300 gives
        // VARCHAR(255).
        return QStringLiteral("VARCHAR(%1)").arg(qBound(1, size, 255));
    case FieldType::Memo:
    case FieldType::FmtMemo:
        return QStringLiteral("MEMO");
    case FieldType::SmallInt:
        return QStringLiteral("SMALLINT");
    case FieldType::Integer:
    case FieldType::Word:
    case FieldType::AutoInc:
        return QStringLiteral("INTEGER");
    case FieldType::LargeInt:
        return QStringLiteral("BIGINT");
    case FieldType::Boolean:
        return QStringLiteral("BIT");
    case FieldType::Float:
        return QStringLiteral("DOUBLE");
    case FieldType::Currency:
        return QStringLiteral("CURRENCY");
    case FieldType::BCD:
        // Precision is capped at 28, so size 40 with 4 decimals gives DECIMAL(28,4); with neither
        // size nor decimals known, DOUBLE is used.
        return decimals > 0 || size > 0 ? QStringLiteral("DECIMAL(%1,%2)").arg(qBound(1, size, 28)).arg(decimals)
                                        : QStringLiteral("DOUBLE");
    case FieldType::Date:
    case FieldType::Time:
    case FieldType::DateTime:
        return QStringLiteral("DATETIME");
    case FieldType::Bytes:
    case FieldType::VarBytes:
    case FieldType::Blob:
    case FieldType::Graphic:
        return QStringLiteral("IMAGE");
    case FieldType::Unknown:
        break;
    }
    return QStringLiteral("VARCHAR(255)");
}

QVariant Cell::toVariant() const
{
    switch (kind) {
    case Kind::Null:
        return {};
    case Kind::Integer:
        return QVariant(integer);
    case Kind::Real:
        return QVariant(real);
    case Kind::Text:
        // Text must already be UTF-8 here, whatever code page the source uses.
        return QVariant(QString::fromUtf8(bytes));
    case Kind::Blob:
        return QVariant(bytes.toByteArray());
    }
    return {};
}

// Scans forward from the current position, so a row already passed is not found, and a miss leaves
// the cursor at its end.
bool RowCursor::seek(qint64 id)
{
    while (next()) {
        if (rowId() == id)
            return true;
    }
    return false;
}

QVariantList RowCursor::values(int columnCount)
{
    QVariantList out;
    out.reserve(columnCount);
    for (int c = 0; c < columnCount; ++c)
        out.append(value(c));
    return out;
}

QString ExternalTable::readOnlyReason() const
{
    return QStringLiteral("该数据源只能读取");
}

void ExternalTable::refuseChange() const
{
    // The reason is empty for a writable table that does not override the attempted change, hence
    // the general text.
    QString reason = readOnlyReason();
    if (reason.isEmpty())
        reason = QStringLiteral("该数据源只能读取");
    throw SourceError(QStringLiteral("数据表“%1”不能修改：%2。").arg(name(), reason));
}

qint64 ExternalTable::insertRow(const QVariantList&)
{
    // No return value is needed because refuseChange() always throws.
    refuseChange();
}

void ExternalTable::updateRow(qint64, const QVariantList&)
{
    refuseChange();
}

void ExternalTable::removeRow(qint64)
{
    refuseChange();
}

QList<QVariantList> ExternalTable::readAll()
{
    const int n = int(columns().size());
    QList<QVariantList> out;
    auto cursor = rows();
    while (cursor->next())
        out.append(cursor->values(n));
    return out;
}

std::shared_ptr<ExternalTable> ExternalSource::readTable(const QString& name, const ReadProgress& progress)
{
    // The destructor drops the callback even when table() throws, so a later read cannot call a
    // stale one.
    struct Restore {
        ReadProgress& progress;
        ~Restore() { progress = nullptr; }
    } restore{progress_};
    progress_ = progress;
    return table(name);
}

void ExternalSource::reportProgress(qint64 done, qint64 total) const
{
    if (progress_ && !progress_(done, total))
        throw ReadCancelled();
}

QString readErrorText(const std::exception& error, const QString& file)
{
    // A DbError's message is passed on unchanged; other exceptions are wrapped in a sentence
    // naming the file.
    if (const auto* e = dynamic_cast<const zel::db::DbError*>(&error))
        return e->message();
    return QStringLiteral("文件“%1”不能读取：%2。").arg(QDir::toNativeSeparators(file), zel::db::errorText(error));
}

// Names are compared without regard to case and keep their order: "A", "a", "" become "A", "a2",
// "F3".
QStringList uniqueColumnNames(const QStringList& names)
{
    QStringList out;
    QSet<QString> seen;
    for (int i = 0; i < names.size(); ++i) {
        QString name = names[i].trimmed();
        if (name.isEmpty())
            name = QStringLiteral("F%1").arg(i + 1);
        if (seen.contains(name.toLower())) {
            QString candidate = name + QString::number(i + 1);
            // The numbered name may be taken too: after "A" and "A3", a third column "a" tries
            // "a3" and ends as "a3_2".
            for (int k = 2; seen.contains(candidate.toLower()); ++k)
                candidate = name + QString::number(i + 1) + u'_' + QString::number(k);
            name = candidate;
        }
        seen.insert(name.toLower());
        out.append(name);
    }
    return out;
}

} // namespace zel::sources
