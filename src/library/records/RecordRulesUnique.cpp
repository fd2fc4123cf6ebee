// The unique checks a run of new records defers to its end: one sorted reading of the table
// for all records instead of a lookup per record.
//
// The check at a post refuses a record when a row already stored holds its value (a null
// value is looked for as an empty text). Within a deferred run nothing but the run's posts
// changes the library and the rows get their rowids from the library, one above the other
// from the table's highest rowid of before; "stored before the record" is then "a lower
// rowid", and the first record the posts would have refused is the lowest new rowid that is
// not the first of its value.

#include "library/records/RecordRules.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/JetCompare.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

QString quoted(const QString& name)
{
    return zel::db::quotedName(zel::db::unbracketed(name));
}

StatementPtr prepared(sqlite3* db, const QString& sql)
{
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {nullptr, &sqlite3_finalize};
    }
    return {raw, &sqlite3_finalize};
}

// The statements of the check of one field, over the rows up to the run's last (?2); ?1 is
// the table's highest rowid of before:
// - whether a value is held twice by rows of which one is new: a reading of the table in the
//   field's order (its index when it has one);
// - the first new rowid whose value a lower rowid holds, worked out only when one is held twice;
// - the first new null after an empty text (a null value is looked for as an empty text).
std::array<QString, 3> repeatStatements(const QString& table, const QString& field)
{
    const QString t = quoted(table);
    const QString f = quoted(field);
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

// The same as the first two statements of the check, for a column in the library's text order:
// one reading of the values in their order (the field's index when it has one), equal values
// found next to each other by the collation's own comparison, which a callback from the
// library would cost several times over. Nothing for another column.
std::optional<qint64> firstRepeatInOrder(const zel::db::Connection& c, const QString& table, const QString& field,
                                         qint64 before, qint64 last)
{
    if (!c.isJetTextColumn(table, field))
        return std::nullopt;
    sqlite3* db = c.handle();
    const QString f = quoted(field);
    const StatementPtr st = prepared(db, QStringLiteral("select %1, rowid from %2 where %1 is not null order by %1, rowid")
                                             .arg(f, quoted(table)));
    if (!st)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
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
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    return first;
}

// The lowest rowid above `before` and up to `last` whose value of the field a lower rowid holds
// as well, by the column's own comparison; 0 for none.
qint64 firstRepeat(const zel::db::Connection& c, const QString& table, const QString& field, qint64 before, qint64 last)
{
    const std::array<QString, 3> sql = repeatStatements(table, field);
    qint64 repeated = 0;
    if (const std::optional<qint64> inOrder = firstRepeatInOrder(c, table, field, before, last))
        repeated = *inOrder;
    else if (c.nativeNumber(sql[0], {before, last}) != 0)
        repeated = c.nativeNumber(sql[1], {before, last});
    const qint64 empty = c.nativeNumber(sql[2], {before, last});
    if (repeated == 0 || empty == 0)
        return std::max(repeated, empty);
    return std::min(repeated, empty);
}

// Whether the records may give the rowid themselves: a field of the dataset they write is the
// table's rowid under another name.
bool rowidGiven(const zel::db::Connection& c, const QString& table, const DataSet& ds)
{
    for (const Field* f : ds.fields())
        if (!f->isReadOnly() && !f->isCalculated() && c.isRowidAlias(table, f->name()))
            return true;
    return false;
}

bool isText(const Field* f)
{
    return f->type() == FieldType::String || f->type() == FieldType::FixedChar || f->type() == FieldType::WideString;
}

} // namespace

void RecordRules::Run::deferUniqueChecks(DataSet& dataSet)
{
    RecordRules& r = rules_;
    if (r.bulk() || r.specialLayout_ || ExternalSourceMode || r.writesAfterRow() || dataSet.connection() != &connection_
        || !dataSet.isActive())
        return;
    r.indexFields(dataSet);
    QStringList fields;
    for (const QString& name : std::as_const(r.ctx_.uniqueFields))
        if (const Field* f = r.field(dataSet, name); f && isText(f) && !f->isCalculated())
            fields << name;
    if (fields.isEmpty())
        return;
    sqlite3* db = connection_.handle();
    const QString table = r.ctx_.table;
    try {
        // Rows a trigger writes would pass for the run's own; rowids the records give would not
        // follow each other.
        if (connection_.hasTriggers(table) || rowidGiven(connection_, table, dataSet))
            return;
        // The statements of the check must prepare (a table with a rowid, the fields its columns).
        for (const QString& name : std::as_const(fields))
            for (const QString& sql : repeatStatements(table, name))
                if (!prepared(db, sql))
                    return;
        DeferredUnique& d = r.deferred_;
        d = DeferredUnique{};
        d.rowidBefore = connection_.nativeNumber(QStringLiteral("select max(rowid) from ") + quoted(table));
        d.ds = &dataSet;
        d.table = table;
        d.fields = fields;
        d.changesBefore = sqlite3_total_changes64(db);
        defers_ = true;
    } catch (const DbError&) {
        // Checked at each post as before.
    }
}

qint64 RecordRules::Run::checkDeferred()
{
    if (!defers_)
        return 0;
    defers_ = false;
    DeferredUnique& d = rules_.deferred_;
    rules_.settleDeferred();
    const qint64 refused = d.refused;
    const QString field = d.refusedField;
    d = DeferredUnique{};
    if (refused > 0)
        ShowMessageBox(QStringLiteral("【") + field + QStringLiteral("】字段内容不能重复,请检查!"), MessageIcon::Error);
    return refused;
}

// Whether the post of a new record leaves its unique check to the run's end; a change the
// posts did not make ends the deferral (after checking the records before it).
bool RecordRules::uniqueCheckWaits(DataSet& ds, const QString& field)
{
    DeferredUnique& d = deferred_;
    if (d.ds != &ds || ds.state() != DataSet::State::Insert)
        return false;
    if (!onlyTheRunChanged(ds)) {
        settleDeferred();
        return false;
    }
    return d.fields.contains(field);
}

// After a deferred record's row is written. A post that changed more than its row ends the
// deferral.
void RecordRules::deferredRowWritten(DataSet& ds)
{
    DeferredUnique& d = deferred_;
    if (d.ds != &ds)
        return;
    ++d.posts;
    if (!onlyTheRunChanged(ds) || writesAfterRow())
        settleDeferred();
}

// Whether the library's changes since the deferral began are the rows of the records posted
// (those a batch of appends keeps back not yet written).
bool RecordRules::onlyTheRunChanged(DataSet& ds) const
{
    const DeferredUnique& d = deferred_;
    return sqlite3_total_changes64(ds.connection()->handle()) == d.changesBefore + d.posts - ds.appendsPending();
}

// Checks the records deferred so far and ends the deferral: the first refused record is kept
// for checkDeferred().
void RecordRules::settleDeferred()
{
    DeferredUnique& d = deferred_;
    if (!d.ds)
        return;
    d.ds->flushAppends(); // the run's rows are read from the table
    if (d.posts > 0 && d.refused == 0) {
        const zel::db::Connection& c = *d.ds->connection();
        // The run's rows are the first rows above the highest of before, one above the other (a
        // change that ended the deferral may have added rows after them).
        const qint64 firstNew =
            c.nativeNumber(QStringLiteral("select min(rowid) from ") + quoted(d.table) + QStringLiteral(" where rowid > ?1"),
                           {d.rowidBefore});
        const qint64 last = firstNew + d.posts - 1;
        if (c.nativeNumber(QStringLiteral("select count(*) from ") + quoted(d.table)
                               + QStringLiteral(" where rowid between ?1 and ?2"),
                           {firstNew, last})
            != d.posts)
            throw DbError(QStringLiteral("表“%1”在导入中被其他操作改动，不能核对唯一字段。").arg(zel::db::unbracketed(d.table)));
        qint64 first = 0;
        QString firstField;
        for (const QString& name : std::as_const(d.fields)) {
            const qint64 r = firstRepeat(c, d.table, name, d.rowidBefore, last);
            if (r > 0 && (first == 0 || r < first)) {
                first = r;
                firstField = name;
            }
        }
        if (first > 0 && d.refused == 0) {
            d.refused = d.recordsBefore + (first - firstNew) + 1;
            d.refusedField = firstField;
        }
    }
    d.recordsBefore += d.posts;
    d.posts = 0;
    d.ds = nullptr;
}
