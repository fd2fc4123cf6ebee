// Deleting every visible record at once.

#include "platform/db/ConnectionInternal.h"
#include "platform/db/DataSet.h"
#include "platform/db/Connection.h"
#include "platform/db/NativeHandle.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace zel::db {

int DataSet::removeAll(const std::function<void(int, int)>& progress, int steps)
{
    if (isActive())
        flushAppends();
    checkActive();
    checkModifiable();
    if (state_ == State::Insert)
        cancel(); // the new record is not stored
    if (state_ == State::Insert)
        return 0;
    waitForLoaded();
    if (order_.empty())
        return 0;
    if (!fire(beforeDelete))
        return 0;
    if (!fire(beforeScroll))
        return 0;

    // The rowids are distinct: when they span exactly as many numbers as there are records,
    // they are one run of consecutive rowids.
    const int total = int(order_.size());
    qint64 first = dbRowid(order_.front());
    qint64 last = first;
    for (int row : order_) {
        const qint64 rowid = dbRowid(row);
        first = std::min(first, rowid);
        last = std::max(last, rowid);
    }
    const bool oneRun = last - first == qint64(total) - 1;
    const int chunk = std::max(1, (total + std::max(1, steps) - 1) / std::max(1, steps));

    sqlite3* db = conn_ ? nativeHandle(*conn_) : nullptr;
    if (!db)
        throw DbError(QStringLiteral("数据集没有打开"));
    const QString name = quotedName(table_);
    const QByteArray sql = (QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE rowid BETWEEN ?1 AND ?2")).toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &raw, nullptr) != SQLITE_OK)
        throw DbError(internal::dbMessage(db));
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> statement(raw, &sqlite3_finalize);

    Transaction work(*conn_);
    std::vector<qint64> rowids;
    // The visible records may be the whole table: no row has a rowid outside their range.
    const bool wholeTable = oneRun
        && conn_->nativeNumber(QStringLiteral("SELECT EXISTS (SELECT 1 FROM %1 WHERE rowid < ?1) OR EXISTS (SELECT 1 "
                                              "FROM %1 WHERE rowid > ?2)")
                                   .arg(name),
                               {first, last})
            == 0;
    if (wholeTable) {
        // The visible records are the whole table (the write lock is held, so it stays so):
        // one DELETE without a condition, which the engine carries out by dropping the rows'
        // pages instead of visiting each row.
        const QByteArray all = (QStringLiteral("DELETE FROM ") + name).toUtf8();
        if (sqlite3_exec(db, all.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(internal::dbMessage(db));
        if (progress)
            progress(total, total);
    } else {
        rowids.reserve(order_.size());
        for (int row : order_)
            rowids.push_back(dbRowid(row));
        if (!std::is_sorted(rowids.begin(), rowids.end()))
            std::sort(rowids.begin(), rowids.end());
    }
    // One statement for each run of consecutive rowids: every rowid between its ends is one of
    // the visible records, so exactly those go, as deleting them one by one would. A run is cut
    // at the progress steps.
    int done = 0;
    int nextReport = chunk;
    for (size_t i = 0; i < rowids.size();) {
        const size_t limit = std::min(rowids.size(), i + size_t(chunk));
        size_t j = i;
        while (j + 1 < limit && rowids[j + 1] == rowids[j] + 1)
            ++j;
        sqlite3_bind_int64(raw, 1, rowids[i]);
        sqlite3_bind_int64(raw, 2, rowids[j]);
        const int rc = sqlite3_step(raw);
        if (rc != SQLITE_DONE) {
            const QString message = internal::dbMessage(db);
            sqlite3_reset(raw);
            throw DbError(message);
        }
        sqlite3_reset(raw);
        done += int(j - i + 1);
        i = j + 1;
        if (progress && (done >= nextReport || done == total)) {
            progress(done, total);
            nextReport = (done / chunk + 1) * chunk;
        }
    }
    work.commit();

    // The rows go from the view at once.
    const bool wasEditing = state_ != State::Browse;
    beginRowsReset();
    for (int row : order_)
        store_.markDeleted(row);
    deletedCount_ += total; // base_ keeps the rows; the order skips them from now on
    order_.clear();
    positionsValid_ = false;
    pos_ = -1;
    bof_ = eof_ = true;
    dropEdits();
    state_ = State::Browse;
    endRowsReset();
    notify(LayoutChange | ScrollChange | (wasEditing ? unsigned(StateChange) : 0u));
    fire(afterDelete);
    fire(afterScroll);
    return total;
}

} // namespace zel::db
