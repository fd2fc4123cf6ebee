#include "platform/db/DataSet.h"

#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"
#include "platform/db/NativeHandle.h"
#include "platform/text/PackedText.h"

#include <sqlite3.h>

#include <QElapsedTimer>
#include <QMetaObject>
#include <QStringEncoder>

#include <algorithm>
#include <atomic>
#include <bit>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <limits>
#include <mutex>
#include <numeric>
#include <system_error>
#include <thread>

namespace zel::db {

namespace {

ColumnResolver resolverOver(std::vector<Field*> fields, std::vector<int> columns)
{
    return [fields = std::move(fields), columns = std::move(columns)](const QString& name) -> std::optional<ColumnRef> {
        const QString n = name.trimmed();
        for (size_t i = 0; i < fields.size(); ++i) {
            if (columns[i] >= 0 && fields[i]->name().compare(n, Qt::CaseInsensitive) == 0)
                return ColumnRef{columns[i], fields[i]->type()};
        }
        return std::nullopt;
    };
}

QStringList splitNames(const QString& names)
{
    QStringList out;
    for (const QString& part : names.split(u';')) {
        const QString n = part.trimmed();
        if (!n.isEmpty())
            out.append(n);
    }
    return out;
}

QString withoutTrailingBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    s.truncate(n);
    return s;
}

bool isTextField(const Field* f)
{
    switch (f->type()) {
    case FieldType::String:
    case FieldType::FixedChar:
    case FieldType::WideString:
    case FieldType::Memo:
    case FieldType::FmtMemo:
    case FieldType::Unknown:
        return true;
    default:
        return f->isCalculated();
    }
}

} // namespace

DataSet::DataSet(Connection* connection, QObject* parent) : QObject(parent), conn_(connection), writer_(connection) {}

DataSet::~DataSet()
{
    cancelLoading(); // the filler thread ends before the dataset does
}

void DataSet::setConnection(Connection* connection)
{
    checkInactive("更换连接");
    conn_ = connection;
    writer_.setConnection(connection);
}

void DataSet::checkInactive(const char* what) const
{
    if (isActive())
        throw DbError(QStringLiteral("数据集已打开, 不能%1").arg(QString::fromUtf8(what)));
}

void DataSet::checkActive() const
{
    if (!isActive())
        throw DbError(QStringLiteral("数据集没有打开"));
}

void DataSet::checkModifiable() const
{
    if (!updatable_)
        throw DbError(QStringLiteral("该数据集不能修改")
                      + (readOnlyReason_.isEmpty() ? QString() : QStringLiteral(": ") + readOnlyReason_));
}

bool DataSet::fire(Event& handler)
{
    if (!handler)
        return true;
    try {
        handler(*this);
    } catch (const Abort&) {
        return false;
    }
    return true;
}

void DataSet::notify(unsigned change)
{
    if (disableCount_ > 0) {
        pending_ |= change;
        return;
    }
    if (change & LayoutChange) {
        Q_EMIT layoutChanged();
    } else {
        if (change & DataChange)
            Q_EMIT dataChanged();
        if (change & ScrollChange)
            Q_EMIT scrolled();
    }
    if (change & StateChange)
        Q_EMIT stateChanged();
}

void DataSet::notifyRecord(Field* field)
{
    const int row = currentDisplayRow();
    if (row >= 0)
        rowsChangedAt(row, row);
    if (disableCount_ > 0) {
        pending_ |= DataChange;
        return;
    }
    Q_EMIT recordChanged(field);
}

// ---- row signals --------------------------------------------------------------------------

void DataSet::holdRowsReset()
{
    if (!rowsResetHeld_) {
        rowsResetHeld_ = true;
        Q_EMIT rowsAboutToBeReset();
    }
}

void DataSet::beginRowsInsert(int first, int last)
{
    if (disableCount_ > 0)
        holdRowsReset();
    else
        Q_EMIT rowsAboutToBeInserted(first, last);
}

void DataSet::endRowsInsert(int first, int last)
{
    if (disableCount_ == 0)
        Q_EMIT rowsInserted(first, last);
}

void DataSet::beginRowsRemove(int first, int last)
{
    if (disableCount_ > 0)
        holdRowsReset();
    else
        Q_EMIT rowsAboutToBeRemoved(first, last);
}

void DataSet::endRowsRemove(int first, int last)
{
    if (disableCount_ == 0)
        Q_EMIT rowsRemoved(first, last);
}

void DataSet::beginRowsReset()
{
    if (disableCount_ > 0)
        holdRowsReset();
    else
        Q_EMIT rowsAboutToBeReset();
}

void DataSet::endRowsReset()
{
    if (disableCount_ == 0)
        Q_EMIT rowsReset();
}

void DataSet::rowsChangedAt(int first, int last)
{
    if (disableCount_ > 0)
        rowsChangedHeld_ = true;
    else
        Q_EMIT rowsChanged(first, last);
}

int DataSet::displayRowCount() const
{
    if (!isActive())
        return 0;
    return int(order_.size()) + (state_ == State::Insert ? 1 : 0);
}

int DataSet::currentDisplayRow() const
{
    if (!isActive())
        return -1;
    if (state_ == State::Insert)
        return insertPos_;
    return pos_ >= 0 && pos_ < int(order_.size()) ? pos_ : -1;
}

void DataSet::setState(State s)
{
    if (s == state_)
        return;
    state_ = s;
    notify(StateChange);
}

void DataSet::disableControls()
{
    if (disableCount_++ == 0) {
        pending_ = 0;
        stateAtDisable_ = state_;
    }
}

void DataSet::enableControls()
{
    if (disableCount_ == 0 || --disableCount_ > 0)
        return;
    const unsigned pending = pending_;
    pending_ = 0;
    const bool reset = rowsResetHeld_;
    const bool changed = rowsChangedHeld_;
    rowsResetHeld_ = rowsChangedHeld_ = false;
    if (reset)
        Q_EMIT rowsReset();
    else if (changed && displayRowCount() > 0)
        Q_EMIT rowsChanged(0, displayRowCount() - 1);
    if (pending & LayoutChange)
        Q_EMIT layoutChanged();
    else if (pending & (DataChange | ScrollChange))
        Q_EMIT dataChanged();
    if (state_ != stateAtDisable_)
        Q_EMIT stateChanged();
}

// ---- open, close, reading --------------------------------------------------------------

// A reading of the command's rows: the statement, the fields it gives, the filter and order
// checked against them, and the store being filled. Nothing of the dataset changes until
// commitReading().
struct DataSet::Reading {
    Command cmd;
    Statement st;
    bool hasRow = false; // the statement stands on a row not stored yet
    int dataCount = 0;
    bool hasRowid = false;
    int rowidCol = -1; // store column holding the rowid: an auto-number alias or a column of its own
    bool updatable = false;
    bool reuse = false;
    std::vector<std::unique_ptr<Field>> newFields;
    FilterExpression filter;
    SortOrder sort;
    RowStore fresh;
    qint64 pagesAtStart = 0; // the connection's pages read before
};

// The insert statement of a run of appends: the columns that have a value, the ones the
// library fills in, and the statement, valid for one generation of the writer's statements.
struct DataSet::InsertPlan {
    std::vector<char> present; // per data field
    QStringList columns;
    std::vector<int> storeColumns;
    QStringList missing;
    std::vector<int> missingColumns;
    Cursor* statement = nullptr;
    quint64 generation = 0;
    // Whether the missing columns are read back after each insert: false only when the library
    // cannot fill any of them in (see fillsInColumns).
    bool readBack = true;
    // A column of the statement is the table's rowid (the record gives it).
    bool givesRowid = false;
    // Room for the values of one row, kept between appends.
    std::vector<QByteArray> holders;
    std::vector<RowStore::Cell> cells;
    std::vector<const RowStore::Cell*> bound;
    // The values of the batch being written (see writeWaiting), kept for their room: the next
    // batch waits in it without growing it again.
    Waiting writing;
};

namespace {

// Whether one of the columns is the table's rowid under another name (when in doubt, true).
bool givesRowid(const Connection* c, const QString& table, const QStringList& columns)
{
    if (!c)
        return true;
    for (const QString& column : columns)
        if (c->isRowidAlias(table, column))
            return true;
    return false;
}

// Whether the library may give the columns of a new row other values than Null when an insert
// leaves them out: true unless the table is an ordinary table of the main library without
// triggers, and each column is one of its stored columns without a default that is not part of
// its primary key. When in doubt (a view, a virtual or attached table, a failed look), true.
bool fillsInColumns(const Connection* c, const QString& table, const QStringList& columns)
{
    if (!c || !c->isOpen())
        return true;
    Backend& backend = c->backend();
    const bool server = backend.kind() == BackendKind::PostgresServer;
    // Each row of the statement (the table's name bound to its first parameter) to `row`, until
    // it returns false; false when the statement failed.
    auto rows = [&backend](const char* sql, const QByteArray& name, const std::function<bool(Cursor&)>& row) {
        try {
            const std::unique_ptr<Cursor> st = backend.prepare(sql);
            st->bindText(1, name);
            while (st->step())
                if (!row(*st))
                    return true;
            return true;
        } catch (const DbError&) {
            return false;
        }
    };
    auto text = [](const Cursor& st, int column) {
        const QByteArrayView bytes = st.bytes(column);
        return QString::fromUtf8(bytes.data(), bytes.size());
    };
    const QByteArray name = unbracketed(table).toUtf8();
    bool ordinary = false;
    // On the server: a plain table of the current schema, and a column that has no default, is
    // no identity or generated column and is not part of the primary key (the hidden row key is
    // never one of the columns asked about).
    const char* tableSql = server
        ? "select 'create table' from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
          "where n.nspname = current_schema() and c.relkind = 'r' and lower(c.relname) = lower($1::text)"
        : "select sql from main.sqlite_master where type='table' and name=?1 collate nocase";
    const char* columnsSql = server
        ? "select a.attname, (not a.atthasdef and a.attidentity = '' and a.attgenerated = '' and not exists ("
          "select 1 from pg_catalog.pg_index i where i.indrelid = c.oid and i.indisprimary "
          "and a.attnum = any(i.indkey)))::int "
          "from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
          "join pg_catalog.pg_attribute a on a.attrelid = c.oid "
          "where n.nspname = current_schema() and c.relkind = 'r' and lower(c.relname) = lower($1::text) "
          "and a.attnum > 0 and not a.attisdropped"
        : "select name, dflt_value is null and hidden=0 and pk=0 from pragma_table_xinfo(?1, 'main')";
    if (!rows(tableSql, name,
              [&](Cursor& st) {
                  ordinary = st.storageClass(0) != StorageClass::Null
                      && !text(st, 0).startsWith(QLatin1String("create virtual"), Qt::CaseInsensitive);
                  return true;
              })
        || !ordinary || c->hasTriggers(table))
        return true;
    int plain = 0;
    if (!rows(columnsSql, name, [&](Cursor& st) {
            if (st.int64(1) != 0 && columns.contains(text(st, 0), Qt::CaseInsensitive))
                ++plain;
            return true;
        }))
        return true;
    return plain != int(columns.size());
}

// The most parameters one statement may take: SQLite's limit on the file; on the server a fixed
// number, well below the protocol's 65535.
int appendParameterLimit(const Connection& c)
{
    if (c.kind() == BackendKind::SqliteFile) {
        if (sqlite3* db = nativeHandle(c))
            return sqlite3_limit(db, SQLITE_LIMIT_VARIABLE_NUMBER, -1);
        return 999;
    }
    return 32767;
}

// The most rows one multi-row insert writes: as many as its parameters allow on the file; at
// most a thousand on the server, whose statement text and plan grow with each.
size_t appendBatchRows(const Connection& c, size_t columns)
{
    // A row without values is written alone (DEFAULT VALUES adds one row).
    if (columns == 0)
        return 1;
    const size_t most = std::max<size_t>(1, size_t(appendParameterLimit(c)) / columns);
    return c.kind() == BackendKind::SqliteFile ? most : std::min<size_t>(most, 1000);
}

} // namespace

// Rows read from the statement on the dataset's thread, handed to the filler thread: per cell
// its SQLite type and a word (the integer, the double's bits, or the offset and length of its
// bytes).
struct RowBatch {
    int rows = 0;
    std::vector<unsigned char> types;
    std::vector<qint64> words;
    std::vector<char> bytes;
};

// The rest of a reading that openAsync() leaves to the event loop. The statement is stepped on
// the dataset's own thread only (the connection serves one thread at a time); a filler thread
// turns the rows read into store chunks, which the dataset adopts without copying, so the work
// of storing a million rows (and the memory it touches first) is off the GUI thread.
struct DataSet::Loader {
    Statement st;
    bool more = true;      // the statement stands on a row not read yet
    sqlite3* db = nullptr; // the connection the statement belongs to
    int columns = 0;
    QElapsedTimer sincePublish;
    bool published = false; // rows read after the opening were announced
    bool smallRest = false; // few rows follow: read whole in the first turn, without a filler
    int turns = 0;
    qint64 pagesAtStart = 0;
    bool longReading = false; // the connection keeps its page cache small meanwhile
    // The room the row lists took for the rows to come: the filler makes its pages present
    // a little ahead of the rows it stores, so that publishing them does not fault them in.
    std::vector<std::pair<char*, size_t>> listRoom;
    size_t listRoomReady = 0; // bytes of each made present

    std::thread filler; // absent: the rows go into the store directly
    RowStore filled;    // the filler's store; its memory moves to the dataset's at the end
    // A small rest: the memory its rows take is made present on a thread while the window
    // paints the first rows, rather than a page at a time as the rows come; the blocks wait
    // here until the rest is read.
    std::thread toucher;
    std::vector<std::pair<char*, size_t>> room;
    std::mutex mutex;
    std::condition_variable work;    // to the filler: a batch, the end, or stop
    std::condition_variable changed; // to the dataset: a batch taken or chunks handed over
    std::deque<RowBatch> batches;
    std::vector<RowBatch> spare;
    std::deque<RowStore::Handover> handovers;
    bool inputEnded = false; // every row is read (batches may still wait)
    bool fillerDone = false; // every row is handed over
    std::atomic<bool> stop{false};
    std::atomic<bool> idle{false}; // the dataset waits to be woken by the filler

    ~Loader() { halt(); }
    void halt()
    {
        {
            std::lock_guard lock(mutex);
            stop = true;
        }
        work.notify_all();
        if (filler.joinable())
            filler.join();
        if (toucher.joinable())
            toucher.join();
        for (const auto& [block, bytes] : room)
            unmapBlock(block, bytes);
        room.clear();
    }
    void fill(DataSet* owner);
    void wake(DataSet* owner)
    {
        changed.notify_all();
        if (idle.exchange(false))
            QMetaObject::invokeMethod(
                owner, [owner] { owner->resumeLoading(); }, Qt::QueuedConnection);
    }
};

namespace {
constexpr int FirstSliceRows = 1024; // enough for the first screens, read before openAsync returns
constexpr int FirstTurnDelayMs = 5;
constexpr int SliceMs = 12;    // work between two turns of the event loop
constexpr int PublishMs = 150; // rows read are announced at most this often after the first
constexpr int BatchRows = 4096;
// A batch also ends once its texts and blobs pass this many bytes: pictures read ahead of the
// filler stay bounded, and a cell's word finds its bytes within 31 bits (a row of the library
// holds at most a billion bytes).
constexpr size_t BatchBytes = size_t(32) << 20;
constexpr size_t MaxBatches = 8;      // rows read ahead of the filler at most
constexpr size_t PreparedBatches = 2; // batches made ready at the start (see Loader::fill)
// A rest of at most this many rows is read in the first turn and announced once (a few
// milliseconds of work): the grid repaints once, not after every part.
constexpr qint64 SmallRestRows = 16384;
constexpr qint64 MaxReservedRows = qint64(1) << 25; // room for more is taken as the rows come
// A small rest's memory is made present on a thread from this size on: a few pages come as
// quickly as a thread starts.
constexpr size_t ThreadedRoomBytes = size_t(256) << 10;
} // namespace

// The filler thread: batches into chunks, chunks handed over as they are done. It touches
// nothing of the dataset and nothing of SQLite.
void DataSet::Loader::fill(DataSet* owner)
{
    std::vector<RowStore::Cell> cells(static_cast<size_t>(columns));
    // The cell arrays of the first batches (taken on the dataset's thread, see startAsync) are
    // touched here, while that thread paints the first rows, not there while it reads the next.
    std::vector<RowBatch> prepared;
    {
        std::lock_guard lock(mutex);
        prepared.swap(spare);
    }
    for (RowBatch& b : prepared) {
        b.types.resize(b.types.capacity());
        b.words.resize(b.words.capacity());
    }
    {
        std::lock_guard lock(mutex);
        for (RowBatch& b : prepared)
            spare.push_back(std::move(b));
    }
    for (;;) {
        RowBatch b;
        {
            std::unique_lock lock(mutex);
            work.wait(lock, [this] { return !batches.empty() || inputEnded || stop; });
            if (stop)
                return;
            if (batches.empty())
                break; // input ended
            b = std::move(batches.front());
            batches.pop_front();
        }
        size_t k = 0;
        for (int r = 0; r < b.rows; ++r) {
            for (int c = 0; c < columns; ++c, ++k) {
                const qint64 w = b.words[k];
                RowStore::Cell& cell = cells[size_t(c)];
                switch (static_cast<StorageClass>(b.types[k])) {
                case StorageClass::Integer:
                    cell = RowStore::Cell{StorageClass::Integer, w, 0, {}};
                    break;
                case StorageClass::Real:
                    cell = RowStore::Cell{StorageClass::Real, 0, std::bit_cast<double>(w), {}};
                    break;
                case StorageClass::Text:
                case StorageClass::Blob:
                    cell = RowStore::Cell{static_cast<StorageClass>(b.types[k]), 0, 0,
                                          QByteArrayView(b.bytes.data() + (w >> 32),
                                                         qsizetype(quint32(w & 0xffffffff)))};
                    break;
                case StorageClass::Null:
                    cell = RowStore::Cell{};
                    break;
                }
            }
            filled.appendRow(cells);
        }
        const size_t listBytes = size_t(filled.rowCount() + 4 * BatchRows) * sizeof(int);
        if (listBytes > listRoomReady) {
            for (const auto& [start, bytes] : listRoom)
                if (listRoomReady < bytes)
                    makePresent(start + listRoomReady, std::min(listBytes, bytes) - listRoomReady);
            listRoomReady = listBytes;
        }
        RowStore::Handover h = filled.handOver(false);
        {
            std::lock_guard lock(mutex);
            spare.push_back(std::move(b));
            if (h.rows > 0)
                handovers.push_back(std::move(h));
        }
        wake(owner);
    }
    RowStore::Handover h = filled.handOver(true);
    {
        std::lock_guard lock(mutex);
        if (h.rows > 0)
            handovers.push_back(std::move(h));
        fillerDone = true;
    }
    wake(owner);
}

void DataSet::open()
{
    openWith([this] { load(false); });
}

// Opening around the reading of the rows: the events before and after, the reset of the rows,
// the first record current. False when the dataset was open already or a handler refused.
bool DataSet::openWith(const std::function<void()>& read)
{
    if (isActive())
        return false;
    if (!conn_)
        throw DbError(QStringLiteral("数据集没有数据库连接"));
    if (!fire(beforeOpen))
        return false;
    beginRowsReset();
    try {
        read();
    } catch (...) {
        endRowsReset();
        throw;
    }
    state_ = State::Browse;
    pos_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    endRowsReset();
    notify(LayoutChange | StateChange);
    fire(afterOpen);
    return true;
}

void DataSet::openAsync()
{
    if (isActive())
        return;
    if (!conn_)
        throw DbError(QStringLiteral("数据集没有数据库连接"));
    if (!fire(beforeOpen))
        return;
    startAsync(false);
    notify(LayoutChange | StateChange);
    startLoadTurns();
    fire(afterOpen);
    if (!loader_ && isActive()) {
        Q_EMIT loadProgress(store_.rowCount());
        Q_EMIT loadFinished();
    }
}

void DataSet::refreshAsync()
{
    checkActive();
    flushAppends();
    if (!checkBrowseMode())
        return;
    cancelLoading();
    startAsync(true);
    notify(LayoutChange | ScrollChange);
    startLoadTurns();
    if (!loader_ && isActive()) {
        Q_EMIT loadProgress(store_.rowCount());
        Q_EMIT loadFinished();
    }
}

// The rows read anew around a reset of the rows, the first record current: the first rows into
// the store and, when more follow, the reading of the rest set up.
void DataSet::startAsync(bool keepFields)
{
    const auto readFirstRows = [this, keepFields] {
        Reading r = startReading(keepFields);
        const int first = openingFirst_ > 0 ? std::min(openingFirst_, FirstSliceRows) : FirstSliceRows;
        int visible = -1; // counted once the first rows are read, when fewer than usual are wanted
        for (int n = 0; r.hasRow && n < FirstSliceRows; ++n) {
            if (n >= first) {
                if (visible < 0) {
                    visible = 0;
                    for (int row = 0; row < r.fresh.rowCount(); ++row)
                        visible += r.filter.isEmpty() || r.filter.matches(r.fresh, row);
                }
                if (visible > 0)
                    break;
            }
            r.fresh.appendFrom(r.st);
            if (visible >= 0)
                visible += r.filter.isEmpty() || r.filter.matches(r.fresh, r.fresh.rowCount() - 1);
            r.hasRow = r.st.step();
        }
        Tail tail;
        if (r.hasRow) {
            bool readToEnd = false;
            tail = readTail(r.cmd, r.st, r.filter, r.fresh, r.hasRowid ? r.rowidCol : -1, readToEnd);
            if (readToEnd) { // the last rows met the first ones: every row is there
                r.hasRow = false;
                tail = Tail();
            }
        }
        const bool more = r.hasRow;
        Statement st = std::move(r.st);
        std::vector<RowStore::Kind> kinds;
        for (int c = 0; c < r.fresh.columnCount(); ++c)
            kinds.push_back(r.fresh.kind(c));
        commitReading(r);
        if (!more)
            return;
        loader_ = std::make_unique<Loader>();
        Loader& l = *loader_;
        l.db = nativeHandle(*conn_);
        l.columns = store_.columnCount();
        l.st = std::move(st);
        l.pagesAtStart = r.pagesAtStart;
        l.sincePublish.start();
        ++loadGeneration_;
        rebuildOrder(false); // sorted once every row is there
        startTail(tail);
        positionOf(0); // the positions then follow the rows as they come (see publishRows)
        // A table read in rowid order tells about how many rows follow: the row lists take that
        // room at once rather than doubling and copying themselves as the parts come.
        if (tail_.first >= 0) {
            const qint64 expected = store_.rowCount() + (tail_.firstRowid - tail_.lastRowid - 1);
            if (expected <= MaxReservedRows) {
                base_.reserve(size_t(expected));
                order_.reserve(size_t(expected));
                positionOf_.reserve(size_t(expected));
                // (A filter shows fewer rows than are read: the shown order is left alone.)
                for (std::vector<int>* list : {&base_, filterExpr_.isEmpty() ? &order_ : nullptr, &positionOf_})
                    if (list)
                        l.listRoom.emplace_back(reinterpret_cast<char*>(list->data() + list->size()),
                                                (list->capacity() - list->size()) * sizeof(int));
            }
            // The pages the whole reading goes through, as many a row as the rows read so far.
            const qint64 pages = conn_->pagesRead() - l.pagesAtStart;
            if (store_.rowCount() > 0)
                l.longReading = conn_->beginLongReading(pages * expected / store_.rowCount());
        }
        // A small rest is read whole in the first turn: straight into the store is quicker than
        // starting a filler thread, handing it batches and waiting for its last chunk.
        l.smallRest = tail_.first >= 0 && tail_.firstRowid - tail_.lastRowid <= SmallRestRows;
        if (l.smallRest) {
            // The rows between, and the last rows read ahead read again.
            const std::vector<size_t> sizes = store_.planRows(int(tail_.firstRowid - tail_.lastRowid - 1) + tail_.rows);
            if (std::accumulate(sizes.begin(), sizes.end(), size_t(0)) >= ThreadedRoomBytes) {
                try {
                    l.toucher = std::thread([&l, sizes] {
                        std::vector<std::pair<char*, size_t>> blocks;
                        for (size_t bytes : sizes) {
                            char* block = mapPresentBlock(bytes);
                            if (!block) {
                                for (const auto& [b, n] : blocks)
                                    unmapBlock(b, n);
                                return; // the rows take their memory as they come
                            }
                            blocks.emplace_back(block, bytes);
                        }
                        l.room = std::move(blocks); // taken once the thread has ended
                    });
                } catch (const std::system_error&) {
                    // No thread to be had: the rows take their memory as they come.
                }
            }
            return;
        }
        l.filled.reset(kinds);
        l.filled.setFilling(true);
        const size_t batchCells = size_t(BatchRows) * size_t(l.columns);
        for (size_t i = 0; i < PreparedBatches; ++i) {
            RowBatch b;
            b.types.reserve(batchCells);
            b.words.reserve(batchCells);
            l.spare.push_back(std::move(b));
        }
        try {
            l.filler = std::thread(&Loader::fill, &l, this);
        } catch (const std::system_error&) {
            // No thread to be had: the rows go into the store directly.
        }
    };
    beginRowsReset();
    try {
        readFirstRows();
    } catch (...) {
        endRowsReset();
        throw;
    }
    state_ = State::Browse;
    pos_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    endRowsReset();
}

void DataSet::startLoadTurns()
{
    if (!loader_)
        return;
    if (!loadTimer_) {
        loadTimer_ = new QTimer(this);
        connect(loadTimer_, &QTimer::timeout, this, &DataSet::readSlice);
    }
    // The first turn waits a little: the window that opened the dataset shows its first
    // rows meanwhile. Then a turn follows whenever the event loop has nothing else to do.
    loadTimer_->start(FirstTurnDelayMs);
    Q_EMIT loadProgress(store_.rowCount());
}

// Reads rows of the statement: into the store itself until it ends on a chunk boundary (or all
// of them when there is no filler), then in batches for the filler while the filler keeps up.
// Stops after maxMs milliseconds (-1: only when every row is read). Throws DbError.
void DataSet::readRows(int maxMs)
{
    Loader& l = *loader_;
    QElapsedTimer clock;
    clock.start();
    const bool threaded = l.filler.joinable();
    int n = 0;
    while (l.more && (!threaded || !store_.onChunkBoundary() || store_.rowCount() == 0)) {
        store_.appendFrom(l.st);
        l.more = l.st.step();
        // Out of time only while rows remain: after the last one the filler must hear the end.
        if (l.more && (++n & 127) == 0 && maxMs >= 0 && clock.elapsed() >= maxMs)
            return;
    }
    if (!threaded)
        return;
    auto endInput = [&l] {
        {
            std::lock_guard lock(l.mutex);
            l.inputEnded = true;
        }
        l.work.notify_one();
    };
    if (!l.more) {
        endInput();
        return;
    }
    const size_t cells = size_t(BatchRows) * size_t(l.columns);
    while (l.more) {
        RowBatch b;
        {
            std::unique_lock lock(l.mutex);
            if (maxMs < 0)
                l.changed.wait(lock, [&l] { return l.batches.size() < MaxBatches; });
            else if (l.batches.size() >= MaxBatches)
                return; // the filler is behind: the event loop turns meanwhile
            if (!l.spare.empty()) {
                b = std::move(l.spare.back());
                l.spare.pop_back();
            }
        }
        b.rows = 0;
        b.types.resize(cells);
        b.words.resize(cells);
        // One call a row writes its cells into the batch; b.bytes keeps its size from batch to
        // batch.
        PackedCells packed{b.types.data(), b.words.data(), &b.bytes, 0};
        while (l.more && b.rows < BatchRows && packed.used < BatchBytes) {
            l.st.readRowPacked(packed, l.columns);
            ++b.rows;
            l.more = l.st.step();
        }
        {
            std::lock_guard lock(l.mutex);
            l.batches.push_back(std::move(b));
        }
        l.work.notify_one();
        if (!l.more)
            endInput();
        if (maxMs >= 0 && clock.elapsed() >= maxMs)
            return;
    }
}

// Takes the chunks the filler handed over; true once it has handed over everything.
bool DataSet::adoptRows()
{
    Loader& l = *loader_;
    std::deque<RowStore::Handover> taken;
    bool done;
    {
        std::lock_guard lock(l.mutex);
        taken.swap(l.handovers);
        done = l.fillerDone;
    }
    for (RowStore::Handover& h : taken)
        store_.adopt(std::move(h));
    return done;
}

void DataSet::resumeLoading()
{
    if (loader_ && loadTimer_ && !loadTimer_->isActive())
        loadTimer_->start();
}

// One turn of the event loop: rows read for a while, the chunks the filler has done taken in,
// and every little while the rows announced.
void DataSet::readSlice()
{
    if (!loader_) {
        if (loadTimer_)
            loadTimer_->stop();
        return;
    }
    Loader& l = *loader_;
    if (loadTimer_->interval() != 0)
        loadTimer_->setInterval(0);
    const quint64 generation = loadGeneration_;
    // When the first rows and the last rows read ahead leave few rowids between them, the rest
    // is small: it is read now, whole.
    if (l.turns == 0 && l.smallRest) {
        ++l.turns;
        try {
            readRest();
        } catch (const DbError& e) {
            failLoading(e.message());
            return;
        }
        finishLoading();
        return;
    }
    // The first turns are shorter: the window that opened the dataset paints in between.
    const int budget = std::min(SliceMs, 4 << std::min(l.turns++, 2));
    bool done;
    try {
        if (!conn_ || nativeHandle(*conn_) != l.db)
            throw DbError(QStringLiteral("数据库连接已经关闭"));
        if (l.more)
            readRows(budget);
        if (!l.filler.joinable()) {
            done = !l.more;
        } else {
            done = adoptRows();
            if (!done) {
                // Nothing to read now (all read, or the filler is behind): wait to be woken.
                std::lock_guard lock(l.mutex);
                if (l.handovers.empty() && !l.fillerDone && (!l.more || l.batches.size() >= MaxBatches)) {
                    l.idle = true;
                    loadTimer_->stop();
                }
            }
        }
    } catch (const DbError& e) {
        failLoading(e.message());
        return;
    }
    if (done) {
        finishLoading();
        return;
    }
    // The first rows read after the opening are announced at once, the others every little while.
    if ((!l.published && store_.rowCount() > publishedTo_) || l.sincePublish.elapsed() >= PublishMs) {
        l.published = true;
        l.sincePublish.start();
        publishRows();
        if (generation == loadGeneration_ && loader_)
            Q_EMIT loadProgress(tail_.repeatedFrom >= 0 ? tail_.repeatedFrom : store_.rowCount());
    }
}

// The reading failed midway: the rows read so far are no answer, the dataset closes.
void DataSet::failLoading(const QString& message)
{
    cancelLoading();
    shutDown();
    fire(afterClose);
    Q_EMIT loadFailed(message);
}

// Makes the rows read since the last call visible (filtered, in the order read) and says so.
// Rows read after the last rows read ahead go before them, in base_ and in the order.
void DataSet::publishRows()
{
    const int from = publishedTo_;
    const int to = tail_.first >= 0 ? tailBoundary(from, store_.rowCount()) : store_.rowCount();
    if (from >= to)
        return;
    publishedTo_ = to;
    const auto natural = base_.insert(base_.end() - tail_.rows, size_t(to - from), 0);
    std::iota(natural, natural + (to - from), from);
    // Without a filter every row read is shown: no list of them is made.
    std::vector<int> rows;
    if (!filterExpr_.isEmpty()) {
        for (int r = from; r < to; ++r)
            if (filterExpr_.matches(store_, r))
                rows.push_back(r);
        if (rows.empty())
            return;
    }
    const int added = filterExpr_.isEmpty() ? to - from : int(rows.size());
    const int first = int(order_.size()) - tail_.visible;
    const int last = first + added - 1;
    beginRowsInsert(first, last);
    if (filterExpr_.isEmpty()) {
        const auto at = order_.insert(order_.begin() + first, size_t(added), 0);
        std::iota(at, at + added, from);
    } else {
        order_.insert(order_.begin() + first, rows.begin(), rows.end());
    }
    if (positionsValid_) { // the new rows, and the last rows read ahead that moved down
        positionOf_.resize(size_t(to), -1);
        for (int p = first; p < int(order_.size()); ++p)
            positionOf_[size_t(order_[size_t(p)])] = p;
    }
    const bool firstRecord = pos_ < 0;
    if (!firstRecord && pos_ >= first)
        pos_ += added; // the current record is one of the last rows
    if (firstRecord) {
        pos_ = 0;
        bof_ = true;
        eof_ = false;
    }
    endRowsInsert(first, last);
    notify(DataChange | (firstRecord ? ScrollChange : 0u));
}

void DataSet::finishLoading()
{
    // The last rows are announced while the dataset still says it is loading.
    const quint64 generation = loadGeneration_;
    publishRows();
    if (generation == loadGeneration_ && isActive())
        settleTail();
    if (generation != loadGeneration_ || !isActive())
        return; // a handler closed or reopened the dataset meanwhile
    const qint64 pagesAtStart = loader_->pagesAtStart;
    cancelLoading();
    if (conn_)
        conn_->releaseCacheAfter(pagesAtStart);
    if (!sortText_.trimmed().isEmpty()) {
        const int current = (pos_ >= 0 && pos_ < int(order_.size())) ? order_[size_t(pos_)] : -1;
        beginRowsReset();
        sortOrder_.sort(store_, order_);
        positionsValid_ = false;
        const int p = current >= 0 ? positionOf(current) : -1;
        pos_ = p >= 0 ? p : (order_.empty() ? -1 : 0);
        endRowsReset();
        notify(LayoutChange);
    }
    Q_EMIT loadProgress(int(base_.size()) - deletedCount_);
    Q_EMIT loadFinished();
}

void DataSet::cancelLoading()
{
    if (loadTimer_)
        loadTimer_->stop();
    if (loader_) {
        loader_->halt(); // the filler ends before its chunks' memory moves
        if (loader_->longReading && conn_ && nativeHandle(*conn_) == loader_->db) {
            try {
                conn_->endLongReading();
            } catch (const DbError&) {
                // The cache keeps its small size: slower readings, nothing wrong.
            }
        }
        store_.adoptMemory(std::move(loader_->filled));
        loader_.reset();
        store_.endPlan();
        ++loadGeneration_;
    }
}

void DataSet::waitForLoaded()
{
    if (!loader_)
        return;
    try {
        readRest();
    } catch (const DbError& e) {
        failLoading(e.message());
        throw;
    }
    finishLoading();
}

// Reads every row not read yet and takes the filler's last chunks; finishLoading() follows.
// Throws DbError when the reading fails.
void DataSet::readRest()
{
    Loader& l = *loader_;
    if (!conn_ || nativeHandle(*conn_) != l.db)
        throw DbError(QStringLiteral("数据库连接已经关闭"));
    if (l.toucher.joinable()) {
        l.toucher.join();
        store_.takeRoom(l.room);
        l.room.clear();
    }
    readRows(-1);
    if (l.filler.joinable()) {
        {
            // Every row is read: the filler may stop once its queue is empty.
            std::lock_guard lock(l.mutex);
            l.inputEnded = true;
        }
        l.work.notify_one();
        for (;;) {
            {
                std::unique_lock lock(l.mutex);
                l.changed.wait(lock, [&l] { return !l.handovers.empty() || l.fillerDone; });
            }
            if (adoptRows())
                break;
        }
    }
}

void DataSet::close()
{
    if (!isActive())
        return;
    flushAppends();
    if (!fire(beforeClose))
        return;
    shutDown();
    fire(afterClose);
}

void DataSet::shutDown()
{
    cancelLoading();
    beginRowsReset();
    writer_.clear();
    store_.clear();
    base_.clear();
    tail_ = Tail();
    publishedTo_ = 0;
    order_.clear();
    positionOf_.clear();
    positionsValid_ = false;
    dropEdits();
    pos_ = -1;
    bof_ = eof_ = true;
    rowidColumn_ = -1;
    ++generation_;
    previousRows_.clear();
    filterExpr_ = FilterExpression();
    sortOrder_ = SortOrder();
    dataFields_.clear();
    listFields();
    state_ = State::Inactive;
    endRowsReset();
    notify(LayoutChange | StateChange);
}

void DataSet::load(bool keepFields)
{
    Reading r = startReading(keepFields);
    while (r.hasRow) {
        r.fresh.appendFrom(r.st);
        r.hasRow = r.st.step();
    }
    commitReading(r);
    conn_->releaseCacheAfter(r.pagesAtStart);
}

DataSet::Reading DataSet::startReading(bool keepFields)
{
    if (!conn_)
        throw DbError(QStringLiteral("数据集没有数据库连接"));
    Reading r;
    r.pagesAtStart = conn_->pagesRead();
    r.cmd = command();
    try {
        r.st = conn_->prepare(r.cmd.sql, r.cmd.params);
    } catch (const DbError&) {
        if (!r.cmd.rowidColumn)
            throw;
        Command fallback = fallbackCommand();
        if (fallback.sql.isEmpty())
            throw;
        r.st = conn_->prepare(fallback.sql, fallback.params);
        r.cmd = fallback;
    }
    Statement& st = r.st;
    if (st.columnCount() == 0)
        throw DbError(QStringLiteral("该语句不返回记录, 不能打开"));

    r.hasRow = st.step();
    const int n = st.columnCount();
    r.hasRowid = r.cmd.rowidColumn && n > 1;
    r.dataCount = r.hasRowid ? n - 1 : n;
    std::vector<ColumnInfo> infos;
    infos.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        infos.push_back(st.columnInfo(i));
        if (infos.back().type == FieldType::Unknown)
            infos.back().type = FieldType::String;
    }
    // A view answers the rowid column with Nulls from no table: it cannot be posted to.
    const bool rowidFromTable = r.hasRowid && infos[size_t(n - 1)].table.compare(r.cmd.table, Qt::CaseInsensitive) == 0;
    r.updatable = rowidFromTable && !r.cmd.table.isEmpty();

    r.reuse = keepFields && int(dataFields_.size()) == r.dataCount;
    for (int i = 0; r.reuse && i < r.dataCount; ++i)
        r.reuse = dataFields_[size_t(i)]->name_ == infos[size_t(i)].name
            && dataFields_[size_t(i)]->type_ == infos[size_t(i)].type;

    std::vector<Field*> candidate;
    std::vector<int> columns;
    for (int i = 0; i < r.dataCount; ++i) {
        Field* f;
        if (r.reuse) {
            f = dataFields_[size_t(i)].get();
        } else {
            r.newFields.push_back(std::unique_ptr<Field>(new Field(this, infos[size_t(i)], i)));
            f = r.newFields.back().get();
        }
        const ColumnInfo& info = infos[size_t(i)];
        f->writable_ = r.updatable && !info.sourceColumn.isEmpty()
            && info.table.compare(r.cmd.table, Qt::CaseInsensitive) == 0;
        f->rowidAlias_ = f->writable_ && info.autoIncrement;
        if (!r.reuse)
            f->readOnly_ = !f->writable_ || f->type_ == FieldType::AutoInc;
        candidate.push_back(f);
        columns.push_back(i);
    }
    for (auto& f : calcFields_) {
        candidate.push_back(f.get());
        columns.push_back(-1);
    }
    // An auto-number is the rowid itself: it is kept once, and the statement's rowid column is
    // not stored.
    if (r.hasRowid) {
        r.rowidCol = r.dataCount;
        for (int i = 0; i < r.dataCount; ++i)
            if (candidate[size_t(i)]->rowidAlias_) {
                r.rowidCol = i;
                break;
            }
    }

    // The filter and the order must hold for the new fields before anything changes.
    const ColumnResolver resolve = resolverOver(candidate, columns);
    r.filter = filtered_ ? FilterExpression::parse(filterText_, resolve) : FilterExpression();
    r.sort = SortOrder::parse(sortText_, resolve);

    std::vector<RowStore::Kind> kinds;
    for (int i = 0; i < r.dataCount; ++i)
        kinds.push_back(storageKind(infos[size_t(i)].type));
    if (r.hasRowid && r.rowidCol == r.dataCount)
        kinds.push_back(RowStore::Kind::Integer);
    r.fresh.reset(kinds);
    return r;
}

void DataSet::commitReading(Reading& r)
{
    RowStore& fresh = r.fresh;
    // Bookmarks of the rows read before map to the same records by rowid.
    std::vector<int> previousRows;
    if (isActive() && rowidColumn_ >= 0 && r.hasRowid && store_.rowCount() > 0) {
        std::vector<std::pair<qint64, int>> byRowid;
        byRowid.reserve(size_t(fresh.rowCount()));
        for (int row = 0; row < fresh.rowCount(); ++row)
            byRowid.emplace_back(fresh.cell(row, r.rowidCol).i, row);
        std::sort(byRowid.begin(), byRowid.end());
        previousRows.assign(size_t(store_.rowCount()), -1);
        for (int row = 0; row < store_.rowCount(); ++row) {
            if (store_.isDeleted(row))
                continue;
            const qint64 id = dbRowid(row);
            auto it = std::lower_bound(byRowid.begin(), byRowid.end(), std::pair<qint64, int>(id, 0));
            if (it != byRowid.end() && it->first == id)
                previousRows[size_t(row)] = it->second;
        }
    }
    previousRows_ = std::move(previousRows);
    ++generation_;
    appendsLeft_ = false;
    writer_.clear();
    store_ = std::move(fresh);
    if (!r.reuse)
        dataFields_ = std::move(r.newFields);
    listFields();
    rowidColumn_ = r.hasRowid ? r.rowidCol : -1;
    updatable_ = r.updatable;
    table_ = r.updatable ? r.cmd.table : QString();
    if (r.updatable)
        readOnlyReason_.clear();
    else if (!r.cmd.readOnlyReason.isEmpty())
        readOnlyReason_ = r.cmd.readOnlyReason;
    else if (r.hasRowid)
        readOnlyReason_ = QStringLiteral("'%1' 不是可以修改的表").arg(r.cmd.table);
    else
        readOnlyReason_ = QStringLiteral("查询结果不来自单个表");
    deletedCount_ = 0;
    base_.resize(size_t(store_.rowCount()));
    std::iota(base_.begin(), base_.end(), 0);
    publishedTo_ = store_.rowCount();
    tail_ = Tail();
    filterExpr_ = r.filter;
    sortOrder_ = r.sort;
    rebuildOrder();
}

void DataSet::rebuildOrder(bool sorted)
{
    order_.clear();
    if (filterExpr_.isEmpty() && deletedCount_ == 0) {
        order_ = base_;
    } else {
        order_.reserve(base_.size() - size_t(deletedCount_));
        for (int row : base_)
            if (!store_.isDeleted(row) && filterExpr_.matches(store_, row))
                order_.push_back(row);
        order_.shrink_to_fit();
    }
    if (sorted)
        sortOrder_.sort(store_, order_);
    positionsValid_ = false;
}

int DataSet::positionOf(int row) const
{
    if (!positionsValid_) {
        positionOf_.assign(size_t(store_.rowCount()), -1);
        for (size_t i = 0; i < order_.size(); ++i)
            positionOf_[size_t(order_[i])] = int(i);
        positionsValid_ = true;
    }
    if (row < 0 || size_t(row) >= positionOf_.size())
        return -1;
    return positionOf_[size_t(row)];
}

qint64 DataSet::dbRowid(int row) const
{
    return store_.cell(row, rowidColumn_).i;
}

void DataSet::refresh()
{
    reload(true);
}

void DataSet::requery()
{
    reload(false);
}

void DataSet::reload(bool keepPosition)
{
    checkActive();
    flushAppends();
    if (!checkBrowseMode())
        return;
    const qint64 oldRowid = (pos_ >= 0 && rowidColumn_ >= 0) ? dbRowid(order_[size_t(pos_)]) : -1;
    const int oldPos = pos_;
    // Everything is read again: a reading still going on is of no use.
    const bool wasLoading = loader_ != nullptr;
    cancelLoading();
    beginRowsReset();
    try {
        load(true);
    } catch (...) {
        if (wasLoading) {
            forgetTail(); // the rows read so far stay, in their order, without the last ones
            rebuildOrder();
        }
        endRowsReset();
        throw;
    }
    int p = order_.empty() ? -1 : 0;
    if (keepPosition && !order_.empty()) {
        p = -1;
        if (oldRowid >= 0 && rowidColumn_ >= 0) {
            for (size_t i = 0; i < order_.size(); ++i) {
                if (dbRowid(order_[i]) == oldRowid) {
                    p = int(i);
                    break;
                }
            }
        }
        if (p < 0)
            p = std::clamp(oldPos, 0, int(order_.size()) - 1);
    }
    pos_ = p;
    bof_ = order_.empty() || p == 0;
    eof_ = order_.empty();
    endRowsReset();
    notify(LayoutChange | ScrollChange);
    if (wasLoading) {
        Q_EMIT loadProgress(store_.rowCount());
        Q_EMIT loadFinished();
    }
}

// ---- navigation --------------------------------------------------------------------------

bool DataSet::moveTo(int position)
{
    if (position == pos_)
        return true;
    if (!fire(beforeScroll))
        return false;
    pos_ = position;
    notify(ScrollChange);
    fire(afterScroll);
    return true;
}

void DataSet::first()
{
    checkActive();
    if (!checkBrowseMode())
        return;
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    if (moveTo(0)) {
        bof_ = true;
        eof_ = false;
    }
}

void DataSet::last()
{
    checkActive();
    if (!checkBrowseMode())
        return;
    if (!lastRecordRead())
        waitForLoaded();
    if (order_.empty()) {
        bof_ = eof_ = true;
        return;
    }
    if (moveTo(int(order_.size()) - 1)) {
        eof_ = true;
        bof_ = false;
    }
}

void DataSet::next()
{
    moveBy(1);
}

void DataSet::prior()
{
    moveBy(-1);
}

int DataSet::moveBy(int distance)
{
    checkActive();
    if (!checkBrowseMode())
        return 0;
    if (order_.empty()) {
        bof_ = eof_ = true;
        return 0;
    }
    if (loader_) {
        // The rows not read yet lie past the end, or between the first rows and the last ones.
        const qint64 wanted = qint64(pos_) + distance;
        const int gap = int(order_.size()) - tail_.visible;
        if (wanted >= qint64(order_.size()) || (tail_.first >= 0 && (pos_ < gap) != (wanted < gap)))
            waitForLoaded();
    }
    if (!isActive() || order_.empty())
        return 0;
    const qint64 wanted = qint64(pos_) + distance;
    const int target = int(std::clamp<qint64>(wanted, 0, qint64(order_.size()) - 1));
    const int moved = target - pos_;
    if (moved != 0 && !moveTo(target))
        return 0;
    if (distance > 0) {
        bof_ = false;
        eof_ = wanted > target;
    } else if (distance < 0) {
        eof_ = false;
        bof_ = wanted < target;
    }
    return moved;
}

bool DataSet::bof() const
{
    return !isActive() || (state_ != State::Insert && bof_);
}

bool DataSet::eof() const
{
    return !isActive() || (state_ != State::Insert && eof_);
}

bool DataSet::isEmpty() const
{
    return !isActive() || (order_.empty() && state_ != State::Insert);
}

int DataSet::recNo() const
{
    if (!isActive() || state_ == State::Insert || pos_ < 0 || order_.empty())
        return -1;
    return pos_ + 1;
}

void DataSet::setRecNo(int recNo)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    if (recNo < 1 || recNo > int(order_.size()))
        throw DbError(QStringLiteral("记录号 %1 超出范围 (共 %2 条记录)").arg(recNo).arg(order_.size()));
    if (moveTo(recNo - 1))
        bof_ = eof_ = false;
}

int DataSet::recordCount() const
{
    return isActive() ? int(order_.size()) : 0;
}

// ---- fields ------------------------------------------------------------------------------

Field* DataSet::field(int index) const
{
    if (index < 0 || index >= int(fields_.size()))
        throw DbError(QStringLiteral("字段序号 %1 超出范围").arg(index));
    return fields_[size_t(index)];
}

QList<Field*> DataSet::fields() const
{
    return QList<Field*>(fields_.begin(), fields_.end());
}

Field* DataSet::findField(const QString& name) const
{
    return fieldsByName_.value(name.trimmed().toCaseFolded(), nullptr);
}

Field* DataSet::fieldByName(const QString& name) const
{
    Field* f = findField(name);
    if (!f)
        throw DbError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return f;
}

Field* DataSet::addCalculatedField(const QString& name, std::function<QString(Field&)> getText, FieldType type)
{
    checkInactive("添加计算字段");
    for (const auto& f : calcFields_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0)
            throw DbError(QStringLiteral("计算字段 '%1' 已经存在").arg(name));
    calcFields_.push_back(std::unique_ptr<Field>(new Field(this, name, type, std::move(getText))));
    listFields();
    return calcFields_.back().get();
}

void DataSet::setHiddenFields(const QStringList& names)
{
    hiddenFields_ = names;
    listFields();
}

void DataSet::listFields()
{
    fields_.clear();
    fieldsByName_.clear();
    for (const auto* list : {&dataFields_, &calcFields_}) {
        for (const auto& f : *list) {
            f->visible_ = !hiddenFields_.contains(f->name(), Qt::CaseInsensitive);
            f->index_ = int(fields_.size());
            fields_.push_back(f.get());
            const QString key = f->name().toCaseFolded();
            if (!fieldsByName_.contains(key)) // the first field of a name is the one found
                fieldsByName_.insert(key, f.get());
        }
    }
}

int DataSet::readPosition() const
{
    if (peek_ >= 0)
        return peek_;
    if (state_ == State::Insert) // the new record has no position yet
        return -1;
    return isActive() && pos_ >= 0 && pos_ < int(order_.size()) ? pos_ : -1;
}

bool DataSet::hasCurrentRecord() const
{
    if (peek_ >= 0)
        return true;
    if (isEditing())
        return true;
    return isActive() && pos_ >= 0 && pos_ < int(order_.size());
}

QVariant DataSet::currentStored(int column) const
{
    if (peek_ >= 0)
        return storedAt(peek_, column);
    if (isEditing())
        return buffer_.value(column);
    if (!isActive() || pos_ < 0 || pos_ >= int(order_.size()))
        return {};
    return store_.value(order_[size_t(pos_)], column);
}

QVariant DataSet::readStored(int column) const
{
    if (!isActive() || state_ == State::Insert || pos_ < 0 || pos_ >= int(order_.size()))
        return {};
    return store_.value(order_[size_t(pos_)], column);
}

QVariant DataSet::storedAt(int position, int column) const
{
    if (!isActive() || position < 0 || position >= int(order_.size()))
        return {};
    if (state_ == State::Edit && position == pos_)
        return buffer_.value(column);
    return store_.value(order_[size_t(position)], column);
}

DataSet::PeekGuard DataSet::peekAt(int position) const
{
    const int old = peek_;
    peek_ = position;
    return PeekGuard{this, old};
}

void DataSet::setFieldValue(Field& field, int column, QVariant stored)
{
    checkActive();
    if (!isEditing())
        throw DbError(QStringLiteral("数据集不在编辑或插入状态, 不能修改字段 '%1'").arg(field.name()));
    if (field.isReadOnly())
        throw DbError(QStringLiteral("字段 '%1' 是只读的, 不能修改").arg(field.name()));
    if (!field.onChange) {
        buffer_[column] = std::move(stored);
        changed_[size_t(column)] = true;
        if (!inNewRecord_)
            modified_ = true;
        notifyRecord(&field);
        return;
    }
    const QVariant old = buffer_[column];
    const bool oldChanged = changed_[size_t(column)];
    const bool oldModified = modified_;
    buffer_[column] = stored;
    changed_[size_t(column)] = true;
    if (!inNewRecord_)
        modified_ = true;
    {
        try {
            field.onChange(field);
        } catch (const Abort&) {
            buffer_[column] = old;
            changed_[size_t(column)] = oldChanged;
            modified_ = oldModified;
            return;
        }
    }
    notifyRecord(&field);
}

// ---- editing -----------------------------------------------------------------------------

void DataSet::startEdits(int row)
{
    const int n = store_.columnCount();
    if (buffer_.size() != n) {
        buffer_.clear();
        buffer_.resize(n);
    }
    // dropEdits() left every value empty: a new record needs nothing more.
    if (row >= 0)
        for (int c = 0; c < n; ++c)
            buffer_[c] = store_.value(row, c);
    changed_.assign(size_t(store_.columnCount()), false);
    modified_ = false;
}

void DataSet::dropEdits()
{
    for (QVariant& v : buffer_)
        if (v.isValid())
            v.clear();
    changed_.clear();
    modified_ = false;
}

void DataSet::edit()
{
    checkActive();
    if (isEditing())
        return;
    flushAppends();
    checkModifiable();
    waitForLoaded();
    if (order_.empty()) {
        append();
        return;
    }
    if (!fire(beforeEdit))
        return;
    startEdits(order_[size_t(pos_)]);
    setState(State::Edit);
    fire(afterEdit);
}

void DataSet::append()
{
    beginInsert(true);
}

void DataSet::insert()
{
    beginInsert(false);
}

void DataSet::beginInsert(bool atEnd)
{
    checkActive();
    checkModifiable();
    waitForLoaded();
    if (!checkBrowseMode())
        return;
    if (!fire(beforeInsert))
        return;
    if (!fire(beforeScroll))
        return;
    posBeforeInsert_ = pos_;
    insertPos_ = atEnd ? int(order_.size()) : std::max(pos_, 0);
    startEdits(-1);
    beginRowsInsert(insertPos_, insertPos_);
    state_ = State::Insert;
    endRowsInsert(insertPos_, insertPos_);
    notify(StateChange);
    inNewRecord_ = true;
    // A refused new record leaves again: its row goes before the state changes back.
    auto dropNewRecord = [this] {
        inNewRecord_ = false;
        if (state_ != State::Insert)
            return;
        beginRowsRemove(insertPos_, insertPos_);
        dropEdits();
        state_ = State::Browse;
        endRowsRemove(insertPos_, insertPos_);
        notify(StateChange);
    };
    bool accepted;
    try {
        accepted = fire(onNewRecord);
    } catch (...) {
        dropNewRecord();
        throw;
    }
    inNewRecord_ = false;
    if (!accepted) {
        dropNewRecord();
        return;
    }
    fire(afterInsert);
    notify(DataChange | ScrollChange);
    fire(afterScroll);
}

void DataSet::updateRecord()
{
    if (updatingRecord_ || !isActive())
        return;
    updatingRecord_ = true;
    try {
        Q_EMIT updateRecordRequested();
    } catch (...) {
        updatingRecord_ = false;
        throw;
    }
    updatingRecord_ = false;
}

void DataSet::post()
{
    checkActive();
    updateRecord();
    if (!isEditing())
        return;
    if (!fire(beforePost))
        return;
    for (const auto& f : dataFields_) {
        if (f->isRequired() && !std::as_const(buffer_)[f->column_].isValid())
            throw DbError(QStringLiteral("字段 '%1' 必须输入值").arg(f->displayLabel()));
    }
    checkTextLengths();

    if (state_ == State::Edit) {
        const int row = order_[size_t(pos_)];
        QStringList columns;
        QVariantList values;
        std::vector<RowStore::Cell> originals;
        for (const auto& f : dataFields_) {
            if (f->writable_ && changed_[size_t(f->column_)]) {
                columns.append(f->originColumn_);
                values.append(buffer_[f->column_]);
                originals.push_back(store_.cell(row, f->column_));
            }
        }
        if (!columns.isEmpty() && writer_.update(table_, columns, values, dbRowid(row), columns, originals) == 0)
            recordChangedMeanwhile(row, false);
        for (int c = 0; c < int(changed_.size()); ++c)
            if (changed_[size_t(c)])
                store_.setValue(row, c, buffer_[c]);
    } else {
        if (appendsPending() > 0 && appendsPending() >= appendBatch_)
            flushAppends();
        // The statement for the columns that have a value is prepared once for a run of
        // appends; every value is converted once, for the statement and the store alike.
        auto isPresent = [this](size_t i) -> char {
            return dataFields_[i]->writable_ && std::as_const(buffer_)[dataFields_[i]->column_].isValid();
        };
        bool samePlan = insertPlan_ && insertPlan_->generation == writer_.generation()
            && insertPlan_->present.size() == dataFields_.size();
        for (size_t i = 0; samePlan && i < dataFields_.size(); ++i)
            samePlan = insertPlan_->present[i] == isPresent(i);
        if (!samePlan) {
            flushAppends(); // the rows waiting were made for the plan before
            std::vector<char> present(dataFields_.size());
            for (size_t i = 0; i < dataFields_.size(); ++i)
                present[i] = isPresent(i);
            auto plan = std::make_unique<InsertPlan>();
            plan->present = present;
            for (const auto& f : dataFields_) {
                if (!f->writable_)
                    continue;
                if (present[size_t(f->index_)]) {
                    plan->columns.append(f->originColumn_);
                    plan->storeColumns.push_back(f->column_);
                } else if (!f->rowidAlias_) {
                    plan->missing.append(f->originColumn_);
                    plan->missingColumns.push_back(f->column_);
                }
            }
            plan->statement = writer_.insertStatement(table_, plan->columns);
            plan->generation = writer_.generation();
            plan->readBack = !plan->missing.isEmpty() && fillsInColumns(conn_, table_, plan->missing);
            plan->givesRowid = givesRowid(conn_, table_, plan->columns);
            insertPlan_ = std::move(plan);
        }
        const InsertPlan& plan = *insertPlan_;
        const size_t n = size_t(store_.columnCount());
        std::vector<QByteArray>& holders = insertPlan_->holders;
        std::vector<RowStore::Cell>& cells = insertPlan_->cells;
        holders.resize(n);
        cells.resize(n);
        for (size_t c = 0; c < n; ++c) {
            const QVariant& v = std::as_const(buffer_)[qsizetype(c)];
            if (v.metaType().id() == QMetaType::QString) {
                // Texts are encoded into room kept from the last append.
                const QString& text = *static_cast<const QString*>(v.constData());
                QByteArray& h = holders[c];
                h.resize(text.size() * 3);
                QStringEncoder utf8(QStringEncoder::Utf8);
                char* end = utf8.appendToBuffer(h.data(), text);
                h.truncate(end - h.constData());
                cells[c] = RowStore::Cell{StorageClass::Text, 0, 0, QByteArrayView(h)};
            } else {
                cells[c] = RowStore::cellOf(v, holders[c]);
            }
        }
        std::vector<const RowStore::Cell*>& bound = insertPlan_->bound;
        bound.clear();
        for (int c : plan.storeColumns)
            bound.push_back(&cells[size_t(c)]);
        // Kept to be written with the next ones, or written now after those waiting.
        const bool keep = appendBatch_ > 1 && !plan.readBack && !plan.givesRowid;
        if (!keep)
            flushAppends();
        if (keep && !keepAppends_) {
            // Only the values wait; the record leaves the rows as a cancelled new record does.
            keepWaiting(bound);
            appendsLeft_ = true;
            beginRowsRemove(insertPos_, insertPos_);
            dropEdits();
            pos_ = order_.empty() ? -1 : std::clamp(posBeforeInsert_, 0, int(order_.size()) - 1);
            state_ = State::Browse;
            endRowsRemove(insertPos_, insertPos_);
            notify(StateChange | DataChange | ScrollChange);
            fire(afterPost);
            return;
        }
        const qint64 rowid = keep ? 0 : writer_.insert(plan.statement, bound.data(), int(bound.size()));
        if (plan.readBack) {
            // Defaults and auto-numbers that the library filled in.
            const QVariantList back = writer_.read(table_, plan.missing, rowid);
            for (qsizetype i = 0; i < back.size(); ++i) {
                const size_t c = size_t(plan.missingColumns[size_t(i)]);
                cells[c] = RowStore::cellOf(back[i], holders[c]);
            }
        }
        RowStore::Cell rowidCell; // Null while the row waits
        rowidCell.cls = keep ? StorageClass::Null : StorageClass::Integer;
        rowidCell.i = rowid;
        for (const auto& f : dataFields_)
            if (f->rowidAlias_ && cells[size_t(f->column_)].cls == StorageClass::Null)
                cells[size_t(f->column_)] = rowidCell;
        if (rowidColumn_ >= 0)
            cells[size_t(rowidColumn_)] = rowidCell;
        const int r = store_.appendRow(cells);
        if (keep)
            pendingAppends_.push_back(r);
        if (insertPos_ >= int(order_.size())) {
            base_.push_back(r);
            order_.push_back(r);
        } else {
            const int before = order_[size_t(insertPos_)];
            base_.insert(std::find(base_.begin(), base_.end(), before), r);
            order_.insert(order_.begin() + insertPos_, r);
        }
        positionsValid_ = false;
        pos_ = insertPos_;
        bof_ = eof_ = false;
    }
    dropEdits();
    setState(State::Browse);
    rowsChangedAt(pos_, pos_);
    notify(DataChange);
    fire(afterPost);
}

void DataSet::setAppendBatch(int rows, bool keepRows)
{
    if (rows <= 1 || keepRows != keepAppends_)
        flushAppends();
    appendBatch_ = rows;
    keepAppends_ = keepRows;
}

void DataSet::discardAppends()
{
    pendingAppends_.clear();
    waiting_.clear();
}

// Copies the values of a record posted without a row of its own until they are written.
void DataSet::keepWaiting(const std::vector<const RowStore::Cell*>& bound)
{
    for (const RowStore::Cell* c : bound) {
        WaitingCell& w = waiting_.cells.emplace_back(WaitingCell{c->cls, c->i, c->r, 0});
        if (c->cls == StorageClass::Text || c->cls == StorageClass::Blob) {
            const size_t at = waiting_.bytes.size();
            w.i = qint64(at);
            w.length = c->bytes.size();
            waiting_.bytes.resize(at + size_t(w.length));
            if (w.length > 0)
                std::memcpy(waiting_.bytes.data() + at, c->bytes.data(), size_t(w.length));
        }
    }
    ++waiting_.rows;
}

// Writes the values waiting without rows, as many rows a statement as its values may take (on
// the server all in one bulk write).
void DataSet::writeWaiting()
{
    if (waiting_.rows == 0)
        return;
    // Taken off at once: when the write fails, the caller undoes its transaction. The room of
    // the batch written before takes the next one.
    InsertPlan& plan = *insertPlan_;
    Waiting& w = plan.writing;
    std::swap(w, waiting_);
    waiting_.clear();
    const size_t columns = plan.storeColumns.size();
    std::vector<RowStore::Cell> cells;
    std::vector<const RowStore::Cell*> bound;
    auto gather = [&](size_t first, size_t k) {
        cells.clear();
        cells.reserve(k * columns);
        for (size_t i = first * columns; i < (first + k) * columns; ++i) {
            const WaitingCell& c = w.cells[i];
            if (c.cls == StorageClass::Text || c.cls == StorageClass::Blob)
                cells.emplace_back(c.cls, 0, 0, QByteArrayView(w.bytes.data() + c.i, c.length));
            else
                cells.emplace_back(c.cls, c.i, c.r, QByteArrayView());
        }
        bound.clear();
        for (const RowStore::Cell& c : cells)
            bound.push_back(&c);
    };
    const size_t rows = size_t(w.rows);
    if (conn_->kind() == BackendKind::PostgresServer) {
        gather(0, rows);
        writer_.insertRows(table_, plan.columns, plan.statement, bound.data(), int(rows));
        return;
    }
    const size_t most = appendBatchRows(*conn_, columns);
    for (size_t first = 0; first < rows; first += most) {
        const size_t k = std::min(most, rows - first);
        gather(first, k);
        Cursor* st = writer_.insertStatement(table_, plan.columns, int(k));
        writer_.insert(st, bound.data(), int(bound.size()));
        if (writer_.changed() != qint64(k))
            throw DbError(QStringLiteral("追加的记录未能全部写入表“%1”。").arg(table_));
    }
}

void DataSet::flushAppends()
{
    writeWaiting();
    if (pendingAppends_.empty())
        return;
    // Taken off at once: when the write fails, the caller undoes its transaction.
    const std::vector<int> rows = std::exchange(pendingAppends_, {});
    const InsertPlan& plan = *insertPlan_;
    const size_t columns = plan.storeColumns.size();
    auto setKey = [this](int row, qint64 key) {
        const QVariant id(key);
        for (const auto& f : dataFields_)
            if (f->rowidAlias_ && store_.cell(row, f->column_).cls == StorageClass::Null)
                store_.setValue(row, f->column_, id);
        if (rowidColumn_ >= 0)
            store_.setValue(row, rowidColumn_, id);
    };
    std::vector<RowStore::Cell> cells;
    std::vector<const RowStore::Cell*> bound;
    // On the server all in one bulk write, each row told its key.
    std::vector<qint64> keys;
    if (conn_->kind() == BackendKind::PostgresServer) {
        cells.reserve(rows.size() * columns);
        for (int row : rows)
            for (int c : plan.storeColumns)
                cells.push_back(store_.cell(row, c));
        for (const RowStore::Cell& c : cells)
            bound.push_back(&c);
        keys = writer_.insertRows(table_, plan.columns, plan.statement, bound.data(), int(rows.size()));
        for (size_t i = 0; i < keys.size(); ++i)
            setKey(rows[i], keys[i]);
    }
    // Else as many rows a statement as its values may take.
    const size_t most = appendBatchRows(*conn_, columns);
    for (size_t first = keys.empty() ? 0 : rows.size(); first < rows.size(); first += most) {
        const size_t k = std::min(most, rows.size() - first);
        cells.clear();
        cells.reserve(k * columns);
        for (size_t i = first; i < first + k; ++i)
            for (int c : plan.storeColumns)
                cells.push_back(store_.cell(rows[i], c)); // the store's bytes stay put meanwhile
        bound.clear();
        for (const RowStore::Cell& c : cells)
            bound.push_back(&c);
        Cursor* st = writer_.insertStatement(table_, plan.columns, int(k));
        const qint64 last = writer_.insert(st, bound.data(), int(bound.size()));
        // The rows are matched to their rowids by their order: the library must have given them
        // one after the other.
        const qint64 firstRowid = last - qint64(k) + 1;
        if (writer_.changed() != qint64(k) || writer_.rowsBetween(table_, firstRowid, last) != qint64(k))
            throw DbError(QStringLiteral("追加的记录未能依次写入表“%1”。").arg(table_));
        for (size_t i = 0; i < k; ++i)
            setKey(rows[first + i], firstRowid + qint64(i));
    }
    // The automatic numbers now show (with the controls off, their return shows every row).
    if (controlsDisabled())
        return;
    int low = -1, high = -1;
    for (int row : rows) {
        const int p = positionOf(row);
        if (p >= 0) {
            low = low < 0 ? p : std::min(low, p);
            high = std::max(high, p);
        }
    }
    if (low >= 0)
        rowsChangedAt(low, high);
}

void DataSet::cancel()
{
    checkActive();
    if (!isEditing())
        return;
    if (!fire(beforeCancel))
        return;
    const bool wasInsert = state_ == State::Insert;
    if (wasInsert) {
        beginRowsRemove(insertPos_, insertPos_);
        dropEdits();
        pos_ = order_.empty() ? -1 : std::clamp(posBeforeInsert_, 0, int(order_.size()) - 1);
        state_ = State::Browse;
        endRowsRemove(insertPos_, insertPos_);
        notify(StateChange);
    } else {
        dropEdits();
        setState(State::Browse);
        rowsChangedAt(pos_, pos_);
    }
    notify(DataChange | (wasInsert ? ScrollChange : 0u));
    fire(afterCancel);
}

bool DataSet::checkBrowseMode()
{
    if (!isEditing())
        return true;
    if (modified_)
        post();
    else
        cancel();
    return state_ == State::Browse;
}

void DataSet::remove()
{
    checkActive();
    checkModifiable();
    flushAppends();
    if (state_ == State::Insert) {
        cancel();
        return;
    }
    waitForLoaded();
    if (order_.empty())
        throw DbError(QStringLiteral("数据集是空的, 没有可删除的记录"));
    if (!fire(beforeDelete))
        return;
    if (!fire(beforeScroll))
        return;
    const int row = order_[size_t(pos_)];
    // The row goes only as it was read: every column the record writes is compared.
    QStringList columns;
    std::vector<RowStore::Cell> originals;
    for (const auto& f : dataFields_) {
        if (f->writable_ && !f->rowidAlias_) {
            columns.append(f->originColumn_);
            originals.push_back(store_.cell(row, f->column_));
        }
    }
    if (writer_.remove(table_, dbRowid(row), columns, originals) == 0)
        recordChangedMeanwhile(row, true);
    dropRecordAt(pos_);
    fire(afterDelete);
    fire(afterScroll);
}

// Takes the record at a position out of the rows (its row is gone from the table) and leaves the
// edit state; the record after it becomes current.
void DataSet::dropRecordAt(int position)
{
    const int row = order_[size_t(position)];
    beginRowsRemove(position, position);
    store_.markDeleted(row);
    order_.erase(order_.begin() + position);
    pos_ = position;
    ++deletedCount_; // base_ keeps the row; the order skips it from now on
    positionsValid_ = false;
    if (pos_ >= int(order_.size()))
        pos_ = int(order_.size()) - 1;
    bof_ = eof_ = order_.empty();
    dropEdits();
    const bool wasEditing = state_ != State::Browse;
    state_ = State::Browse;
    endRowsRemove(position, position);
    if (wasEditing)
        notify(StateChange);
    notify(DataChange | ScrollChange);
}

// Reads a row's columns again from its table; false when the row is no longer there.
bool DataSet::rereadRow(int row)
{
    QStringList columns;
    std::vector<int> storeColumns;
    for (const auto& f : dataFields_) {
        if (f->writable_) {
            columns.append(f->originColumn_);
            storeColumns.push_back(f->column_);
        }
    }
    const QVariantList now = writer_.read(table_, columns.isEmpty() ? QStringList{QStringLiteral("rowid")} : columns,
                                          dbRowid(row));
    if (now.isEmpty())
        return false;
    for (size_t i = 0; i < storeColumns.size(); ++i)
        store_.setValue(row, storeColumns[i], now[qsizetype(i)]);
    return true;
}

// A write that found its row changed or deleted by another writer: the record leaves the edit
// state and shows as stored now, and the caller hears why nothing was written.
void DataSet::recordChangedMeanwhile(int row, bool deleting)
{
    const int position = positionOf(row);
    if (rereadRow(row)) {
        if (isEditing()) {
            dropEdits();
            setState(State::Browse);
        }
        rowsChangedAt(position, position);
        notify(DataChange);
        throw RecordChangedError(
            deleting
                ? QStringLiteral("这条记录已被其他用户修改，没有删除。现在显示的是它目前保存的内容，请确认后再删除。")
                : QStringLiteral("这条记录已被其他用户修改，您的修改没有保存。现在显示的是它目前保存的内容。"));
    }
    dropRecordAt(position);
    throw RecordChangedError(deleting ? QStringLiteral("这条记录已被其他用户删除。")
                                      : QStringLiteral("这条记录已被其他用户删除，您的修改没有保存。"));
}

void DataSet::refreshRecord()
{
    checkActive();
    if (isEditing() || order_.empty() || pos_ < 0)
        return;
    flushAppends();
    const int row = order_[size_t(pos_)];
    if (rereadRow(row)) {
        rowsChangedAt(pos_, pos_);
        notify(DataChange);
    } else {
        dropRecordAt(pos_);
    }
}

void DataSet::forgetRecord()
{
    checkActive();
    if (isEditing() || order_.empty() || pos_ < 0)
        return;
    dropRecordAt(pos_);
}

// Texts are counted in characters (code points), as the library's length() counts them.
void DataSet::checkTextLengths() const
{
    const bool inserting = state_ == State::Insert;
    for (const auto& f : dataFields_) {
        if (!f->writable_ || f->size_ <= 0 || !isSizedText(f->type_))
            continue;
        if (!inserting && !changed_[size_t(f->column_)])
            continue;
        const QVariant& v = buffer_[f->column_];
        if (v.metaType().id() != QMetaType::QString)
            continue;
        const QString& text = *static_cast<const QString*>(v.constData());
        if (text.size() <= f->size_)
            continue; // a code point takes one or two UTF-16 units
        const qsizetype characters = textLength(text);
        if (characters > f->size_)
            throw ValueTooLongError(QStringLiteral("“%1”最多可以输入 %2 个字符，现在的内容有 %3 个字符，记录没有保存。")
                                        .arg(f->displayLabel())
                                        .arg(f->size_)
                                        .arg(characters));
    }
}

// ---- bookmarks, locate -------------------------------------------------------------------

// A bookmark holds the row's index in the store and the generation of the store (one per
// reading of the rows), so a bookmark of rows read earlier never lands on another record. The
// rows read by the last refresh or requery also answer for the bookmarks of the reading before
// it, through the rowid of each record.
namespace {
constexpr int BookmarkRowBits = 40;
constexpr qint64 BookmarkRowMask = (qint64(1) << BookmarkRowBits) - 1;
} // namespace

Bookmark DataSet::bookmark() const
{
    if (!isActive() || state_ == State::Insert || pos_ < 0 || order_.empty())
        return NoBookmark;
    return (generation_ << BookmarkRowBits) | order_[size_t(pos_)];
}

int DataSet::rowOfBookmark(Bookmark bookmark) const
{
    if (!isActive() || bookmark < 0)
        return -1;
    const qint64 generation = bookmark >> BookmarkRowBits;
    const qint64 row = bookmark & BookmarkRowMask;
    int r = -1;
    if (generation == generation_)
        r = row < store_.rowCount() ? int(row) : -1;
    else if (generation == generation_ - 1 && row < qint64(previousRows_.size()))
        r = previousRows_[size_t(row)];
    if (r < 0 || store_.isDeleted(r))
        return -1;
    return r;
}

bool DataSet::bookmarkValid(Bookmark bookmark) const
{
    const int row = rowOfBookmark(bookmark);
    return row >= 0 && positionOf(row) >= 0;
}

void DataSet::gotoBookmark(Bookmark bookmark)
{
    checkActive();
    if (!checkBrowseMode())
        return;
    if (!bookmarkValid(bookmark))
        throw DbError(QStringLiteral("书签指向的记录不存在"));
    if (moveTo(positionOf(rowOfBookmark(bookmark))))
        bof_ = eof_ = false;
}

std::optional<int> DataSet::findRecord(const QList<Field*>& fields, const QVariantList& values,
                                       LocateOptions options) const
{
    if (fields.size() != values.size())
        throw DbError(QStringLiteral("查找的字段数 (%1) 与值的个数 (%2) 不一致").arg(fields.size()).arg(values.size()));
    struct Key {
        Field* field;
        bool null;
        bool textual;
        QString text;
        QByteArray holder;
        RowStore::Cell cell;
    };
    std::vector<Key> keys;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        Key k{fields[i], !values[i].isValid() || values[i].isNull(), isTextField(fields[i]), {}, {}, {}};
        if (!k.null) {
            if (k.textual) {
                k.text = withoutTrailingBlanks(values[i].toString());
            } else {
                k.cell = RowStore::cellOf(toStored(k.field->type(), values[i], k.field->name()), k.holder);
                k.null = k.cell.cls == StorageClass::Null;
            }
        }
        keys.push_back(std::move(k));
    }
    const Qt::CaseSensitivity cs = (options & CaseInsensitive) ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const bool partial = options & PartialKey;

    for (int p = 0; p < int(order_.size()); ++p) {
        const int row = order_[size_t(p)];
        bool all = true;
        for (const Key& k : keys) {
            if (k.field->isCalculated()) {
                const QString s = withoutTrailingBlanks(k.field->displayTextAt(p));
                all = k.null ? s.isEmpty() : (partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0);
            } else {
                // A text field's text is read straight from the store's packed form.
                const RowStore::Cell c = k.textual ? store_.packedCell(row, k.field->column_)
                                                   : store_.cell(row, k.field->column_);
                if (k.null) {
                    all = c.cls == StorageClass::Null;
                } else if (c.cls == StorageClass::Null) {
                    all = false;
                } else if (k.textual) {
                    const QString s = withoutTrailingBlanks(
                        c.cls == StorageClass::Text
                            ? text::unpackedString(c.bytes)
                            : storedToString(k.field->type(), store_.value(row, k.field->column_)));
                    all = partial ? s.startsWith(k.text, cs) : s.compare(k.text, cs) == 0;
                } else {
                    all = compareCells(k.field->type(), c, k.cell) == 0;
                }
            }
            if (!all)
                break;
        }
        if (all)
            return p;
    }
    return std::nullopt;
}

bool DataSet::locate(const QString& fieldNames, const QVariantList& values, LocateOptions options)
{
    checkActive();
    if (!checkBrowseMode())
        return false;
    waitForLoaded();
    QList<Field*> fields;
    for (const QString& n : splitNames(fieldNames))
        fields.append(fieldByName(n));
    if (fields.isEmpty())
        throw DbError(QStringLiteral("没有指定查找的字段"));
    const auto p = findRecord(fields, values, options);
    if (!p)
        return false;
    if (!moveTo(*p))
        return false;
    bof_ = eof_ = false;
    return true;
}

QVariant DataSet::lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields)
{
    checkActive();
    waitForLoaded();
    QList<Field*> fields;
    for (const QString& n : splitNames(keyFields))
        fields.append(fieldByName(n));
    if (fields.isEmpty())
        throw DbError(QStringLiteral("没有指定查找的字段"));
    QList<Field*> results;
    for (const QString& n : splitNames(resultFields))
        results.append(fieldByName(n));
    const auto p = findRecord(fields, keyValues, {});
    if (!p)
        return {};
    if (results.size() == 1)
        return results.front()->valueAt(*p);
    QVariantList out;
    for (Field* f : results)
        out.append(f->valueAt(*p));
    return out;
}

Bookmark DataSet::bookmarkAt(int position) const
{
    if (!isActive() || position < 0 || position >= int(order_.size()))
        return NoBookmark;
    return (generation_ << BookmarkRowBits) | order_[size_t(position)];
}

int DataSet::bookmarkPosition(Bookmark bookmark) const
{
    const int row = rowOfBookmark(bookmark);
    return row >= 0 ? positionOf(row) : -1;
}

DataSet::Totals DataSet::totals(const Field* field) const
{
    Totals t;
    if (!isActive() || !field || field->dataSet() != this)
        return t;
    if (field->isCalculated()) {
        for (int p = 0; p < int(order_.size()); ++p) {
            const QString text = field->displayTextAt(p).trimmed();
            if (text.isEmpty())
                continue;
            ++t.values;
            bool ok = false;
            const double v = text.toDouble(&ok);
            if (ok) {
                t.sum += v;
                ++t.numbers;
            }
        }
        return t;
    }
    store_.sum(field->column_, order_.data(), order_.size(), t.sum, t.numbers, t.values);
    return t;
}

// ---- filter, sort ------------------------------------------------------------------------

ColumnResolver DataSet::resolver() const
{
    std::vector<Field*> list;
    std::vector<int> columns;
    for (Field* f : fields_) {
        list.push_back(f);
        columns.push_back(f->column_);
    }
    return resolverOver(std::move(list), std::move(columns));
}

void DataSet::setFilter(const QString& filter)
{
    if (!isActive() || !filtered_) {
        filterText_ = filter;
        return;
    }
    if (!checkBrowseMode())
        return;
    waitForLoaded();
    FilterExpression parsed = FilterExpression::parse(filter, resolver());
    filterText_ = filter;
    applyFilter(parsed);
}

void DataSet::setFiltered(bool on)
{
    if (on == filtered_)
        return;
    if (!isActive()) {
        filtered_ = on;
        return;
    }
    if (!checkBrowseMode())
        return;
    waitForLoaded();
    FilterExpression parsed = on ? FilterExpression::parse(filterText_, resolver()) : FilterExpression();
    filtered_ = on;
    applyFilter(parsed);
}

void DataSet::applyFilter(const FilterExpression& filter)
{
    beginRowsReset();
    filterExpr_ = filter;
    rebuildOrder();
    pos_ = order_.empty() ? -1 : 0;
    bof_ = true;
    eof_ = order_.empty();
    endRowsReset();
    notify(LayoutChange | ScrollChange);
    fire(afterScroll);
}

void DataSet::setSort(const QString& sort)
{
    if (!isActive()) {
        sortText_ = sort;
        return;
    }
    if (!checkBrowseMode())
        return;
    waitForLoaded();
    SortOrder parsed = SortOrder::parse(sort, resolver());
    sortText_ = sort;
    const int current = (pos_ >= 0 && pos_ < int(order_.size())) ? order_[size_t(pos_)] : -1;
    beginRowsReset();
    sortOrder_ = parsed;
    rebuildOrder();
    const int p = current >= 0 ? positionOf(current) : -1;
    pos_ = p >= 0 ? p : (order_.empty() ? -1 : 0);
    bof_ = pos_ <= 0;
    eof_ = order_.empty();
    endRowsReset();
    notify(LayoutChange);
}

// ---- rows from a feed ----------------------------------------------------------------------

void DataSet::openFrom(RowFeed& feed)
{
    const bool opened = openWith([&] {
        Reading r = startReading(false);
        // The statement has given the fields; the rows come from the feed.
        r.st = Statement();
        r.hasRow = false;
        const bool rowidStored = r.hasRowid && r.rowidCol == r.dataCount;
        std::vector<RowStore::Cell> cells(size_t(r.fresh.columnCount()));
        while (feed.next()) {
            feed.readCells(cells.data(), r.dataCount);
            if (rowidStored)
                cells[size_t(r.dataCount)] = RowStore::Cell{StorageClass::Integer, feed.rowId(), 0, {}};
            r.fresh.appendRow(cells);
        }
        commitReading(r);
    });
    if (opened && isActive()) {
        Q_EMIT loadProgress(store_.rowCount());
        Q_EMIT loadFinished();
    }
}

} // namespace zel::db
