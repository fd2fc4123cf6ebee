// Rowid probes of a table and the search for the first repeated value among rows added one after
// the other: what a run of new records checks once at its end instead of once per record.

#include "platform/db/Connection.h"

#include "platform/db/RowKey.h"
#include "platform/text/JetCompare.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>

namespace zel::db {

namespace {

QString quoted(const QString& name)
{
    return quotedName(unbracketed(name));
}

// The statements of the search in one column, over the rows up to the last (parameter 2);
// parameter 1 is the highest row key of before:
// - whether a value is held twice by rows of which one is new: a reading of the table in the
//   column's order (its index when it has one);
// - the first new row key whose value a lower row key holds, worked out only when one is held
//   twice;
// - the first new null after an empty text (a null value counts as an empty text); on the
//   server only a text column holds an empty text, and blanks alone are an empty text as the
//   library's text order has them (`textColumn`).
std::array<QString, 3> repeatStatements(const Backend& b, const QString& table, const QString& column, bool textColumn)
{
    const QString t = quoted(table);
    const QString f = quoted(column);
    const QString k = internal::rowKeySql(b, table);
    const QString before = internal::parameterMark(b, 1);
    const QString last = internal::parameterMark(b, 2);
    QString empty;
    if (!internal::onServer(b))
        empty = f + QStringLiteral(" = ''");
    else if (textColumn)
        empty = QStringLiteral("rtrim(%1) = ''").arg(f);
    else
        empty = QStringLiteral("false");
    return {QStringLiteral("select 1 from %2 where %1 is not null and %3 <= %5 group by %1 having count(*) > 1 "
                           "and max(%3) > %4 limit 1")
                .arg(f, t, k, before, last),
            QStringLiteral("select min(r) from (select %3 as r, row_number() over (partition by %1 order by %3) "
                           "as n from %2 where %1 is not null and %3 <= %5) as zel_repeats where n > 1 and r > %4")
                .arg(f, t, k, before, last),
            QStringLiteral("select min(%3) from %2 where %1 is null and %3 > %4 and %3 <= %5 and %3 > "
                           "(select min(%3) from %2 where %6)")
                .arg(f, t, k, before, last, empty)};
}

// The same as the first two statements, for a column in the library's text order: one reading
// of the values in their order (the column's index when it has one), equal values found next to
// each other by the collation's own comparison, which a callback from SQLite would cost several
// times over. The server orders by the same order's sort key.
qint64 firstRepeatInOrder(Backend& b, const QString& table, const QString& column, qint64 before, qint64 last)
{
    const QString f = quoted(column);
    const QString k = internal::rowKeySql(b, table);
    const QString order = internal::onServer(b) ? QStringLiteral("zel.jet_key(%1)").arg(f) : f;
    const std::unique_ptr<Cursor> st = b.prepare(
        QStringLiteral("select %1, %3 from %2 where %1 is not null order by %4, %3")
            .arg(f, quoted(table), k, order)
            .toUtf8());
    qint64 first = 0;
    std::string group; // the value of the rows read last
    bool any = false;
    while (st->step()) {
        const qint64 rowid = st->int64(1);
        if (rowid > last)
            continue;
        const QByteArrayView value = st->bytes(0);
        // Rows of one value come in rising rowids: each after the first has a lower one before it.
        if (any && zel::text::compareJetUtf8(QByteArrayView(group.data(), qsizetype(group.size())), value) == 0) {
            if (rowid > before && (first == 0 || rowid < first))
                first = rowid;
            continue;
        }
        group.assign(value.data(), size_t(value.size()));
        any = true;
    }
    return first;
}

} // namespace

qint64 Connection::highestRowid(const QString& table) const
{
    const Backend& b = backend();
    return nativeNumber(QStringLiteral("select max(%1) from %2").arg(internal::rowKeySql(b, table), quoted(table)));
}

qint64 Connection::nextRowid(const QString& table, qint64 rowid) const
{
    const Backend& b = backend();
    return nativeNumber(QStringLiteral("select min(%1) from %2 where %1 > %3")
                            .arg(internal::rowKeySql(b, table), quoted(table), internal::parameterMark(b, 1)),
                        {rowid});
}

qint64 Connection::rowsBetween(const QString& table, qint64 first, qint64 last) const
{
    const Backend& b = backend();
    return nativeNumber(QStringLiteral("select count(*) from %2 where %1 between %3 and %4")
                            .arg(internal::rowKeySql(b, table), quoted(table), internal::parameterMark(b, 1),
                                 internal::parameterMark(b, 2)),
                        {first, last});
}

bool Connection::canFindRepeats(const QString& table, const QString& column) const
{
    if (!isOpen())
        return false;
    Backend& b = backend();
    // The server's catalog tells it without a failing statement, which would end the
    // transaction there.
    if (internal::onServer(b))
        return !b.rowKey(unbracketed(table)).isEmpty() && columnExists(unbracketed(table), unbracketed(column));
    try {
        for (const QString& sql : repeatStatements(b, table, column, false))
            b.prepare(sql.toUtf8());
    } catch (const DbError&) {
        return false;
    }
    return true;
}

qint64 Connection::firstRepeat(const QString& table, const QString& column, qint64 before, qint64 last) const
{
    Backend& b = backend();
    const bool text = isJetTextColumn(table, column);
    const std::array<QString, 3> sql = repeatStatements(b, table, column, text);
    qint64 repeated = 0;
    if (text)
        repeated = firstRepeatInOrder(b, table, column, before, last);
    else if (nativeNumber(sql[0], {before, last}) != 0)
        repeated = nativeNumber(sql[1], {before, last});
    const qint64 empty = nativeNumber(sql[2], {before, last});
    if (repeated == 0 || empty == 0)
        return std::max(repeated, empty);
    return std::min(repeated, empty);
}

} // namespace zel::db
