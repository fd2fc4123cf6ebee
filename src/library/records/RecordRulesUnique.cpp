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
#include "library/core/Session.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace zel {

namespace {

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
    if (r.bulk() || r.specialLayout_ || session().ExternalSourceMode || r.writesAfterRow()
        || dataSet.connection() != &connection_ || !dataSet.isActive())
        return;
    r.indexFields(dataSet);
    QStringList fields;
    for (const QString& name : std::as_const(r.ctx_.uniqueFields))
        if (const Field* f = r.field(dataSet, name); f && isText(f) && !f->isCalculated())
            fields << name;
    if (fields.isEmpty())
        return;
    const QString table = r.ctx_.table;
    try {
        // Rows a trigger writes would pass for the run's own; rowids the records give would not
        // follow each other.
        if (connection_.hasTriggers(table) || rowidGiven(connection_, table, dataSet))
            return;
        // The statements of the check must prepare (a table with a rowid, the fields its columns).
        for (const QString& name : std::as_const(fields))
            if (!connection_.canFindRepeats(table, name))
                return;
        DeferredUnique& d = r.deferred_;
        d = DeferredUnique{};
        d.rowidBefore = connection_.highestRowid(table);
        d.ds = &dataSet;
        d.table = table;
        d.fields = fields;
        d.changesBefore = connection_.totalChanges();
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
    return ds.connection()->totalChanges() == d.changesBefore + d.posts - ds.appendsPending();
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
        const qint64 firstNew = c.nextRowid(d.table, d.rowidBefore);
        const qint64 last = firstNew + d.posts - 1;
        if (c.rowsBetween(d.table, firstNew, last) != d.posts)
            throw DbError(
                QStringLiteral("表“%1”在导入中被其他操作改动，不能核对唯一字段。").arg(zel::db::unbracketed(d.table)));
        qint64 first = 0;
        QString firstField;
        for (const QString& name : std::as_const(d.fields)) {
            const qint64 r = c.firstRepeat(d.table, name, d.rowidBefore, last);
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

} // namespace zel
