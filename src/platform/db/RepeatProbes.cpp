// Rowid probes of a table and the search for the first repeated value among rows added one after
// the other: what a run of new records checks once at its end instead of once per record.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/text/JetCompare.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

namespace zel::db {

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

QString quoted(const QString& name)
{
    return quotedName(unbracketed(name));
}

StatementPtr prepared(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (!db || sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {nullptr, &sqlite3_finalize};
    }
    return {raw, &sqlite3_finalize};
}

// The statements of the search in one column, over the rows up to the last (?2); ?1 is the
// highest rowid of before:
// - whether a value is held twice by rows of which one is new: a reading of the table in the
//   column's order (its index when it has one);
// - the first new rowid whose value a lower rowid holds, worked out only when one is held twice;
// - the first new null after an empty text (a null value counts as an empty text).
std::array<QString, 3> repeatStatements(const QString& table, const QString& column)
{
    const QString t = quoted(table);
    const QString f = quoted(column);
    return {QStringLiteral("select 1 from %2 where %1 is not null and rowid <= ?2 group by %1 having count(*) > 1 "
                           "and max(rowid) > ?1 limit 1")
                .arg(f, t),
            QStringLiteral("select min(r) from (select rowid as r, row_number() over (partition by %1 order by rowid) "
                           "as n from %2 where %1 is not null and rowid <= ?2) where n > 1 and r > ?1")
                .arg(f, t),
            QStringLiteral("select min(rowid) from %2 where %1 is null and rowid > ?1 and rowid <= ?2 and rowid > "
                           "(select min(rowid) from %2 where %1 = '')")
                .arg(f, t)};
}

// The same as the first two statements, for a column in the library's text order: one reading
// of the values in their order (the column's index when it has one), equal values found next to
// each other by the collation's own comparison, which a callback from SQLite would cost several
// times over.
qint64 firstRepeatInOrder(sqlite3* db, const QString& table, const QString& column, qint64 before, qint64 last)
{
    const QString f = quoted(column);
    const StatementPtr st = prepared(
        db, QStringLiteral("select %1, rowid from %2 where %1 is not null order by %1, rowid").arg(f, quoted(table)));
    if (!st)
        throw DbError(internal::dbMessage(db));
    qint64 first = 0;
    std::string group; // the value of the rows read last
    bool any = false;
    int rc;
    while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        const qint64 rowid = sqlite3_column_int64(st.get(), 1);
        if (rowid > last)
            continue;
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st.get(), 0));
        const QByteArrayView value(text, sqlite3_column_bytes(st.get(), 0));
        // Rows of one value come in rising rowids: each after the first has a lower one before it.
        if (any && zel::text::compareJetUtf8(QByteArrayView(group.data(), qsizetype(group.size())), value) == 0) {
            if (rowid > before && (first == 0 || rowid < first))
                first = rowid;
            continue;
        }
        group.assign(value.data(), size_t(value.size()));
        any = true;
    }
    if (rc != SQLITE_DONE)
        throw DbError(internal::dbMessage(db));
    return first;
}

} // namespace

qint64 Connection::highestRowid(const QString& table) const
{
    return nativeNumber(QStringLiteral("select max(rowid) from ") + quoted(table));
}

qint64 Connection::nextRowid(const QString& table, qint64 rowid) const
{
    return nativeNumber(QStringLiteral("select min(rowid) from ") + quoted(table) + QStringLiteral(" where rowid > ?1"),
                        {rowid});
}

qint64 Connection::rowsBetween(const QString& table, qint64 first, qint64 last) const
{
    return nativeNumber(QStringLiteral("select count(*) from ") + quoted(table)
                            + QStringLiteral(" where rowid between ?1 and ?2"),
                        {first, last});
}

bool Connection::canFindRepeats(const QString& table, const QString& column) const
{
    for (const QString& sql : repeatStatements(table, column))
        if (!prepared(db_, sql))
            return false;
    return true;
}

qint64 Connection::firstRepeat(const QString& table, const QString& column, qint64 before, qint64 last) const
{
    const std::array<QString, 3> sql = repeatStatements(table, column);
    qint64 repeated = 0;
    if (isJetTextColumn(table, column))
        repeated = firstRepeatInOrder(db_, table, column, before, last);
    else if (nativeNumber(sql[0], {before, last}) != 0)
        repeated = nativeNumber(sql[1], {before, last});
    const qint64 empty = nativeNumber(sql[2], {before, last});
    if (repeated == 0 || empty == 0)
        return std::max(repeated, empty);
    return std::min(repeated, empty);
}

} // namespace zel::db
