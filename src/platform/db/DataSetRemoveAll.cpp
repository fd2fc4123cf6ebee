// Deleting every visible record at once.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/RowKey.h"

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

    if (!conn_ || !conn_->isOpen())
        throw DbError(QStringLiteral("数据集没有打开"));
    Backend& backend = conn_->backend();
    const QString name = quotedName(table_);
    const QString key = internal::rowKeySql(backend, table_);
    const QString from = internal::parameterMark(backend, 1);
    const QString to = internal::parameterMark(backend, 2);
    const std::unique_ptr<Cursor> statement = backend.prepare(
        (QStringLiteral("DELETE FROM ") + name + QStringLiteral(" WHERE ") + key + QStringLiteral(" BETWEEN ") + from
         + QStringLiteral(" AND ") + to)
            .toUtf8());

    Transaction work(*conn_);
    std::vector<qint64> rowids;
    // The visible records may be the whole table: no row has a rowid outside their range.
    const bool wholeTable = oneRun
        && conn_->nativeNumber(QStringLiteral("SELECT CASE WHEN EXISTS (SELECT 1 FROM %1 WHERE %2 < %3) OR EXISTS "
                                              "(SELECT 1 FROM %1 WHERE %2 > %4) THEN 1 ELSE 0 END")
                                   .arg(name, key, from, to),
                               {first, last})
            == 0;
    if (wholeTable) {
        // The visible records are the whole table (the write lock is held, so it stays so):
        // one DELETE without a condition, which the engine carries out by dropping the rows'
        // pages instead of visiting each row.
        backend.exec((QStringLiteral("DELETE FROM ") + name).toUtf8());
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
        statement->bindInt(1, rowids[i]);
        statement->bindInt(2, rowids[j]);
        while (statement->step()) {
        }
        statement->reset();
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
