// The last rows of a progressive opening, read ahead: when the statement reads one table in a
// plain scan (its rows come in rowid order), a second statement reads the same rows in reverse
// rowid order and stops after a few screens. They stand at the end of the visible order while
// the rows between are read, so the last record can be shown and made current at once. When
// the reading reaches them it reads them again: the same rows confirm them, any difference
// (another writer on this connection, an order other than the rowid's) puts the rows of the
// reading in their place.

#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"

#include <QElapsedTimer>

#include <bit>
#include <limits>

namespace zel::db {

namespace {

constexpr int TailRows = 256;    // a few screens of rows
constexpr int TailBudgetMs = 20; // reading on for a row the filter shows stops after this

// One scan of a table without index, sort or subquery: the rows come in rowid order.
bool isPlainScan(const QStringList& plan)
{
    return plan.size() == 1 && plan.front().startsWith(QLatin1String("SCAN "))
        && !plan.front().contains(QLatin1String(" USING ")) && !plan.front().contains(QLatin1String("VIRTUAL TABLE"));
}

bool sorts(const QStringList& plan)
{
    for (const QString& line : plan)
        if (line.contains(QLatin1String("TEMP B-TREE")))
            return true;
    return false;
}

bool sameCell(const RowStore::Cell& a, const RowStore::Cell& b)
{
    if (a.cls != b.cls)
        return false;
    switch (a.cls) {
    case StorageClass::Null:
        return true;
    case StorageClass::Integer:
        return a.i == b.i;
    case StorageClass::Real:
        return std::bit_cast<qint64>(a.r) == std::bit_cast<qint64>(b.r);
    case StorageClass::Text:
    case StorageClass::Blob:
        return a.bytes.size() == b.bytes.size() && a.bytes == b.bytes;
    }
    return false;
}

} // namespace

// Reads the last rows of the statement into `fresh`, after the rows it holds (the first rows
// of the statement, rowids rising), in the statement's order. Sets readToEnd when they reach
// the first rows: then `fresh` holds every row. Nothing is read when the statement's order is
// not the rowid order or a client sort decides the order; a failing statement only costs the
// rows read ahead.
DataSet::Tail DataSet::readTail(const Command& cmd, const Statement& st, const FilterExpression& filter,
                                RowStore& fresh, int rowidCol, bool& readToEnd)
{
    Tail tail;
    readToEnd = false;
    const int first = fresh.rowCount();
    const int columns = st.columnCount();
    if (first == 0 || rowidCol < 0 || !sortText_.trimmed().isEmpty() || !conn_)
        return tail;
    qint64 lastRowid = std::numeric_limits<qint64>::min();
    for (int row = 0; row < first; ++row) {
        const RowStore::Cell id = fresh.cell(row, rowidCol);
        if (id.cls != StorageClass::Integer || id.i <= lastRowid)
            return tail;
        lastRowid = id.i;
    }
    if (!isPlainScan(st.plan()))
        return tail;

    std::vector<RowStore::Kind> kinds;
    for (int c = 0; c < fresh.columnCount(); ++c)
        kinds.push_back(fresh.kind(c));
    RowStore ahead;
    ahead.reset(kinds);
    try {
        Statement back = conn_->prepare(QStringLiteral("select * from (%1) order by %2 desc").arg(cmd.sql).arg(columns),
                                        cmd.params);
        if (back.columnCount() != columns || sorts(back.plan()))
            return tail;
        QElapsedTimer clock;
        clock.start();
        int visible = 0;
        qint64 previous = std::numeric_limits<qint64>::max();
        for (;;) {
            if (!back.step())
                return tail; // the first rows are missing from it: the table changed meanwhile
            if (back.storageClass(columns - 1) != StorageClass::Integer)
                return tail;
            const qint64 id = back.int64(columns - 1);
            if (id >= previous)
                return tail;
            if (id <= lastRowid) {
                readToEnd = ahead.rowCount() > 0 && id == lastRowid;
                if (!readToEnd)
                    return tail;
                break;
            }
            previous = id;
            ahead.appendFrom(back);
            if (filter.isEmpty() || filter.matches(ahead, ahead.rowCount() - 1))
                ++visible;
            if (ahead.rowCount() >= (openingLast_ > 0 ? openingLast_ : TailRows)
                && (visible > 0 || clock.elapsed() >= TailBudgetMs))
                break;
        }
    } catch (const DbError&) {
        return tail;
    }

    std::vector<RowStore::Cell> cells(kinds.size());
    for (int row = ahead.rowCount() - 1; row >= 0; --row) {
        for (size_t c = 0; c < cells.size(); ++c)
            cells[c] = ahead.cell(row, int(c));
        fresh.appendRow(cells);
    }
    tail.first = first;
    tail.rows = ahead.rowCount();
    tail.firstRowid = fresh.cell(first, rowidCol).i;
    tail.lastRowid = lastRowid;
    return tail;
}

// The rows read ahead, once the rows are in base_ and the order: those the filter shows end it.
void DataSet::startTail(const Tail& tail)
{
    tail_ = tail;
    if (tail_.first < 0)
        return;
    tail_.visible = 0;
    for (auto it = order_.rbegin(); it != order_.rend() && *it >= tail_.first; ++it)
        ++tail_.visible;
}

// The end of the rows from `from` that go before the rows read ahead: the reading stops being
// published where it reaches them. A row out of rowid order withdraws them.
int DataSet::tailBoundary(int from, int to)
{
    if (tail_.repeatedFrom >= 0)
        return from;
    for (int row = from; row < to; ++row) {
        const RowStore::Cell id = store_.cell(row, rowidColumn_);
        if (id.cls != StorageClass::Integer || id.i <= tail_.lastRowid) {
            withdrawTail();
            return to;
        }
        if (id.i >= tail_.firstRowid) {
            tail_.repeatedFrom = row;
            return row;
        }
        tail_.lastRowid = id.i;
    }
    return to;
}

// Every row is read: the rows read ahead stay when the reading ended with the same rows (its
// copies are dropped), else the reading's rows take their place.
void DataSet::settleTail()
{
    if (tail_.first < 0)
        return;
    const int from = tail_.repeatedFrom;
    bool same = from >= 0 && store_.rowCount() - from == tail_.rows;
    for (int i = 0; same && i < tail_.rows; ++i)
        for (int c = 0; same && c < store_.columnCount(); ++c)
            same = sameCell(store_.packedCell(from + i, c), store_.packedCell(tail_.first + i, c));
    if (same) {
        for (int row = from; row < store_.rowCount(); ++row)
            store_.markDeleted(row);
        publishedTo_ = store_.rowCount();
        tail_ = Tail();
        return;
    }
    withdrawTail();
    publishRows();
}

// Takes the rows read ahead out of the order and the natural order; the current record, if it
// was one of them, becomes the last one before them.
void DataSet::withdrawTail()
{
    if (tail_.first < 0)
        return;
    const int visible = tail_.visible;
    const int first = int(order_.size()) - visible;
    if (visible > 0) {
        beginRowsRemove(first, first + visible - 1);
        order_.resize(size_t(first));
        positionsValid_ = false;
        if (pos_ >= first) {
            pos_ = first - 1;
            bof_ = pos_ <= 0;
            eof_ = pos_ < 0;
        }
    }
    forgetTail();
    if (visible > 0) {
        endRowsRemove(first, first + visible - 1);
        notify(DataChange | ScrollChange);
    }
}

// Drops the rows read ahead from the natural order, without a word to the views.
void DataSet::forgetTail()
{
    if (tail_.first < 0)
        return;
    base_.resize(base_.size() - size_t(tail_.rows));
    for (int row = tail_.first; row < tail_.first + tail_.rows; ++row)
        store_.markDeleted(row);
    tail_ = Tail();
}

int DataSet::finalRecordCount()
{
    if (!loader_)
        return recordCount();
    if (!conn_ || (filtered_ && !filterExpr_.isEmpty()))
        return -1;
    // The count runs on the connection whose reading is open, so it sees the same rows.
    try {
        const Command cmd = command();
        Statement count = conn_->prepare(QStringLiteral("select count(*) from (%1) as counted").arg(cmd.sql),
                                         cmd.params);
        if (!count.step())
            return -1;
        return int(std::min<qint64>(count.int64(0), std::numeric_limits<int>::max()));
    } catch (const DbError&) {
        return -1;
    }
}

} // namespace zel::db
