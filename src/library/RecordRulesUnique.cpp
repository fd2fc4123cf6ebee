// The unique checks a run of new records defers to its end: one sorted reading of the table
// for all records instead of a lookup per record.
//
// The check at a post refuses a record when a row already stored holds its value (a null
// value is looked for as an empty text). Within a deferred run the rows arrive one by one with
// rising rowids above the table's highest rowid of before, and nothing else changes the
// library; "stored before the record" is then "a lower rowid", and the first record the posts
// would have refused is the lowest new rowid that is not the first of its value.

#include "library/RecordRules.h"

#include "library/Globals.h"
#include "library/Messages.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <limits>
#include <memory>

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace {

using StatementPtr = std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)>;

QString quoted(QString name)
{
    name = name.trimmed();
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    return QLatin1Char('"') + name.replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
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

// The first column of the first row as a number; 0 for a null or no row. Throws DbError when
// the statement fails.
qint64 firstNumber(sqlite3* db, const QString& sql, std::initializer_list<qint64> values)
{
    const StatementPtr st = prepared(db, sql);
    if (!st)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    int slot = 0;
    for (const qint64 v : values)
        sqlite3_bind_int64(st.get(), ++slot, v);
    const int rc = sqlite3_step(st.get());
    if (rc == SQLITE_ROW)
        return sqlite3_column_int64(st.get(), 0);
    if (rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    return 0;
}

// The statements of the check of one field. Each binds ?1 to the table's highest rowid of
// before, ?2 to the last rowid posted and ?3 to a rowid left out:
// - whether a value is held twice: a reading of the table in the field's order (its index when
//   it has one);
// - the first rowid whose value a lower rowid holds, worked out only when one is held twice;
// - the first null after an empty text (a null value is looked for as an empty text).
std::array<QString, 3> repeatStatements(const QString& table, const QString& field)
{
    const QString t = quoted(table);
    const QString f = quoted(field);
    const QString rows = QStringLiteral(" rowid <= ?2 and rowid <> ?3");
    return {QStringLiteral("select 1 from %2 where %1 is not null and").arg(f, t) + rows
                + QStringLiteral(" group by %1 having count(*) > 1 and max(rowid) > ?1 limit 1").arg(f),
            QStringLiteral("select min(r) from (select rowid as r, row_number() over (partition by %1 order by rowid) "
                           "as n from %2 where %1 is not null and")
                    .arg(f, t)
                + rows + QStringLiteral(") where n > 1 and r > ?1"),
            QStringLiteral("select min(rowid) from %2 where %1 is null and rowid > ?1 and").arg(f, t) + rows
                + QStringLiteral(" and rowid > (select min(rowid) from %2 where %1 = '' and").arg(f, t) + rows
                + QLatin1Char(')')};
}

// The lowest rowid above `before` (and up to `last`, `excluded` left out) whose value of the
// field a lower rowid holds as well, by the column's own comparison; 0 for none.
qint64 firstRepeat(sqlite3* db, const QString& table, const QString& field, qint64 before, qint64 last,
                   qint64 excluded)
{
    const std::array<QString, 3> sql = repeatStatements(table, field);
    const bool twice = firstNumber(db, sql[0], {before, last, excluded}) != 0;
    const qint64 repeated = twice ? firstNumber(db, sql[1], {before, last, excluded}) : 0;
    const qint64 empty = firstNumber(db, sql[2], {before, last, excluded});
    if (repeated == 0 || empty == 0)
        return std::max(repeated, empty);
    return std::min(repeated, empty);
}

// Whether a row other than `rowid` holds the value, looked for as the check at a post does.
bool heldElsewhere(sqlite3* db, const QString& table, const QString& field, const QString& value, qint64 rowid)
{
    const StatementPtr st =
        prepared(db, QStringLiteral("select 1 from %1 where %2 = ?1 and rowid <> ?2").arg(quoted(table), quoted(field)));
    if (!st)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    const QByteArray text = value.toUtf8();
    sqlite3_bind_text(st.get(), 1, text.constData(), int(text.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st.get(), 2, rowid);
    const int rc = sqlite3_step(st.get());
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DbError(QString::fromUtf8(sqlite3_errmsg(db)));
    return rc == SQLITE_ROW;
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
        // Rows a trigger writes would pass for the run's own.
        QString bare = quoted(table);
        bare = bare.mid(1, bare.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        for (const char* schema : {"main", "temp"}) {
            const StatementPtr st = prepared(db, QStringLiteral("select 1 from %1.sqlite_master where type='trigger' and "
                                                                "tbl_name=?1 collate nocase")
                                                     .arg(QLatin1String(schema)));
            if (!st)
                return;
            const QByteArray name = bare.toUtf8();
            sqlite3_bind_text(st.get(), 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            if (sqlite3_step(st.get()) != SQLITE_DONE)
                return;
        }
        // The statements of the check must prepare (a table with a rowid, the fields its columns).
        for (const QString& name : std::as_const(fields))
            for (const QString& sql : repeatStatements(table, name))
                if (!prepared(db, sql))
                    return;
        DeferredUnique& d = r.deferred_;
        d = DeferredUnique{};
        d.rowidBefore = firstNumber(db, QStringLiteral("select max(rowid) from ") + quoted(table), {});
        d.ds = &dataSet;
        d.table = table;
        d.fields = fields;
        d.changes = sqlite3_total_changes64(db);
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
    if (sqlite3_total_changes64(ds.connection()->handle()) != d.changes) {
        settleDeferred();
        return false;
    }
    return d.fields.contains(field);
}

// After a deferred record's row is written: its rowid is kept. A row out of order, or a post
// that changed more than its row, ends the deferral; the row itself is then checked as at its
// post.
void RecordRules::deferredRowWritten(DataSet& ds)
{
    DeferredUnique& d = deferred_;
    if (d.ds != &ds)
        return;
    sqlite3* db = ds.connection()->handle();
    const qint64 rowid = ds.connection()->lastInsertId();
    const qint64 changes = sqlite3_total_changes64(db);
    if (rowid > (d.rows.empty() ? d.rowidBefore : d.rows.back())) {
        d.rows.push_back(rowid);
        if (changes == d.changes + 1 && !writesAfterRow())
            d.changes = changes;
        else
            settleDeferred();
        return;
    }
    const QStringList fields = d.fields;
    const QString table = d.table;
    settleDeferred(rowid);
    for (const QString& name : fields) {
        const Field* f = field(ds, name);
        if (f && heldElsewhere(db, table, name, f->asString(), rowid)) {
            refuseDeferred(d.recordsBefore + 1, name);
            break;
        }
    }
}

// Checks the records deferred so far and ends the deferral: the first refused record is kept
// for checkDeferred().
void RecordRules::settleDeferred(std::optional<qint64> excludedRowid)
{
    DeferredUnique& d = deferred_;
    if (!d.ds)
        return;
    if (!d.rows.empty() && d.refused == 0) {
        sqlite3* db = d.ds->connection()->handle();
        qint64 first = 0;
        QString firstField;
        for (const QString& name : std::as_const(d.fields)) {
            const qint64 r = firstRepeat(db, d.table, name, d.rowidBefore, d.rows.back(),
                                         excludedRowid.value_or(std::numeric_limits<qint64>::min()));
            if (r > 0 && (first == 0 || r < first)) {
                first = r;
                firstField = name;
            }
        }
        if (first > 0)
            refuseDeferred(d.recordsBefore + (std::lower_bound(d.rows.begin(), d.rows.end(), first) - d.rows.begin()) + 1,
                           firstField);
    }
    d.recordsBefore += qint64(d.rows.size());
    d.rows.clear();
    d.ds = nullptr;
}

void RecordRules::refuseDeferred(qint64 record, const QString& field)
{
    if (deferred_.refused == 0) {
        deferred_.refused = record;
        deferred_.refusedField = field;
    }
}
