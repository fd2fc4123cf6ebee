#pragma once
// A client-side cursor over the rows of a query: the rows are read once into a column-wise
// store, then navigated, filtered, sorted, located and edited in memory. A posted record is
// written to its table at once (one statement through the rowid, one durable commit).
//
// Events are public handler lists (HandlerList): assigning sets the primary handler, add()
// attaches more listeners (a grid window and a record form on the same dataset). A handler
// refuses the operation that fired it by throwing zel::db::Abort, and the operation then changes
// nothing.
//
// Two kinds of signals tell widgets what changed:
// - coarse ones for data-aware controls (dataChanged, recordChanged, stateChanged, scrolled,
//   layoutChanged); between disableControls() and the matching enableControls() none is sent,
//   and the last enableControls() sends one layoutChanged() or dataChanged() for everything;
// - row signals for item models, in pairs around each change (rowsAboutToBeInserted before the
//   rows exist, rowsInserted after), with positions as a grid shows them: the visible records
//   and, while inserting, the new record at insertPosition(). Opening, closing, filtering,
//   sorting and rereading reset the rows. While controls are disabled, the first change of the
//   rows sends rowsAboutToBeReset() at once and the last enableControls() the matching
//   rowsReset(); value changes then come as one rowsChanged() over every row.
//
// openAsync() opens with the first rows only and reads the rest from the event loop in short
// turns, announcing them as rows inserted (loadProgress, loadFinished); a filler thread of the
// dataset stores them meanwhile. The statement is stepped, and every signal and handler comes,
// on the dataset's own thread. When the statement reads one table in rowid order, its last rows
// are read at the opening too, by a second statement in reverse order: they follow the first
// rows, and the rows read later are inserted before them, so the last record is there from the
// start; when their rowids leave room for few rows between, those are read in the first turn,
// whole. Until the end recordCount() counts the rows taken so far; whatever must see every row
// (filter, sort, Locate, Lookup, editing, moving across the rows not read yet) first reads the
// rest.

#include "platform/db/DbTypes.h"
#include "platform/db/Field.h"
#include "platform/db/FilterExpression.h"
#include "platform/db/HandlerList.h"
#include "platform/db/RowStore.h"
#include "platform/db/RowWriter.h"
#include "platform/db/SortOrder.h"

#include <QHash>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace zel::db {

class Connection;
class Statement;
struct RowBatch;

class DataSet : public QObject {
    Q_OBJECT
public:
    enum class State { Inactive, Browse, Edit, Insert };
    enum LocateOption { CaseInsensitive = 0x1, PartialKey = 0x2 };
    Q_DECLARE_FLAGS(LocateOptions, LocateOption)

    ~DataSet() override;

    Connection* connection() const { return conn_; }
    void setConnection(Connection* connection); // only while closed

    // Opening runs the command and reads every row; it throws DbError (and stays closed) when
    // the command fails, or when the filter or sort order set before opening is invalid.
    void open();
    // Opens like open() (same events and errors) with only the first rows read; the others
    // follow, announced by rowsInserted and loadProgress, until loadFinished. A failure while
    // reading them closes the dataset and sends loadFailed. Between the turns, statements of
    // other datasets on the same connection run as usual.
    void openAsync();
    // How many rows openAsync() reads before it returns: the first ones (more while a filter
    // shows none of them, up to the usual number) and the last ones read ahead; 0 or less for
    // the usual numbers, enough for a grid's first screens. A window that shows one record at a
    // time wants fewer.
    void setOpeningRows(int first, int last)
    {
        openingFirst_ = first;
        openingLast_ = last;
    }
    bool isLoading() const { return loader_ != nullptr; }
    // Whether the last record of the visible order is among the rows read: always once the
    // reading is over; while it goes on, when the last rows read ahead hold a visible record.
    bool lastRecordRead() const { return !loader_ || tail_.visible > 0; }
    // The visible records whose positions hold while the reading goes on: every one once it is
    // over; while it goes on, those before the last rows read ahead.
    int settledRecordCount() const { return recordCount() - (loader_ ? tail_.visible : 0); }
    // The visible records there will be once the reading is over, without waiting for it: the
    // engine counts the statement's rows when no filter narrows them. -1 when it cannot be known
    // so (a filter, a count that fails); recordCount() when no reading goes on.
    int finalRecordCount();
    // A reader that hands a dataset the rows of its statement without stepping it (an external
    // table's own reader): the cells of the statement's data columns, in order, and the row's id.
    class RowFeed {
    public:
        virtual ~RowFeed() = default;
        // Moves to the next row; false after the last. Throws DbError.
        virtual bool next() = 0;
        virtual qint64 rowId() const = 0;
        // The current row's first `count` cells; their bytes stay valid until next().
        virtual void readCells(RowStore::Cell* cells, int count) = 0;
    };
    // Opens like open() (same events, fields and errors) with the rows taken from the feed, which
    // must give exactly the rows of the statement. The statement still gives the fields, posted
    // records still go to the command's table, and refresh reads the statement again.
    void openFrom(RowFeed& feed);
    // Reads the rows an openAsync() has not read yet; nothing when no reading is going on.
    // Throws DbError (and closes) when the reading fails.
    void waitForLoaded();
    void close();
    bool isActive() const { return state_ != State::Inactive; }
    void setActive(bool active) { active ? open() : close(); }
    // Reads the rows again; refresh keeps the current record where it still exists, requery
    // goes to the first record. Field objects stay the same when the columns did not change.
    void refresh();
    void requery();
    // Reads the rows again as openAsync() reads them: the first rows at once, the others from the
    // event loop (loadProgress, loadFinished); the first record becomes current. Field objects
    // stay the same when the columns did not change. Throws DbError like refresh().
    void refreshAsync();

    // Navigation. Moving while a record is edited posts it first.
    void first();
    void prior();
    void next();
    void last();
    int moveBy(int distance); // returns the distance moved
    bool bof() const;
    bool eof() const;
    bool isEmpty() const;
    int recNo() const; // 1-based position in the visible order, -1 without a record
    // The 0-based position of the record whose values the fields give now: the row a grid is
    // drawing (see Field::displayTextAt), else the current record; -1 without one and for a
    // record being inserted.
    int readPosition() const;
    void setRecNo(int recNo);
    int recordCount() const;

    // Rows as a grid shows them: the visible records and, while inserting, the new record at
    // insertPosition() (-1 otherwise); the records from there on show one row further down.
    int insertPosition() const { return state_ == State::Insert ? insertPos_ : -1; }
    int displayRowCount() const;

    // Fields: the data fields in column order, then the calculated fields.
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int index) const;
    QList<Field*> fields() const;
    // Letter case ignored. fieldByName throws DbError when there is no such field.
    Field* fieldByName(const QString& name) const;
    Field* findField(const QString& name) const;
    // A calculated field, added while the dataset is closed; it lives as long as the dataset.
    Field* addCalculatedField(const QString& name, std::function<QString(Field&)> getText,
                              FieldType type = FieldType::String);
    // Fields the user may not read: they are invisible (Field::isVisible) from now on and after
    // every open, and the grids, lists and outputs leave invisible fields out. Letter case ignored.
    void setHiddenFields(const QStringList& names);
    QStringList hiddenFields() const { return hiddenFields_; }

    // Editing. A post writes only the columns changed, and only where they still hold the values
    // read; a delete only where the whole row still does. Otherwise another user changed or
    // deleted the record meanwhile: nothing is written, the record shows as stored now and the
    // call throws RecordChangedError. A text longer than its column (Field::size(), counted in
    // characters) is refused with ValueTooLongError before anything is written.
    State state() const { return state_; }
    bool canModify() const { return isActive() && updatable_; }
    bool isModified() const { return modified_; }
    void edit();
    void append();
    void insert();
    void post();
    void cancel();
    void remove();
    // Deletes every visible record (those the filter shows) from the table, all or nothing (in
    // a savepoint of the caller's transaction, if there is one). beforeDelete and beforeScroll
    // fire once for them all, a refusal deleting nothing; afterDelete and afterScroll follow
    // once, and the rows are reset once. The records go with one statement for each run of
    // consecutive rowids, cut into about `steps` parts, after each of which progress(deleted,
    // total) is called. Returns the number of records deleted. Throws DbError when a statement
    // fails; then nothing is deleted and the rows stay.
    int removeAll(const std::function<void(int, int)>& progress = {}, int steps = 20);
    // Reads the current record again from its table (another user may have changed it) and shows
    // it as stored now; a record whose row is gone leaves the rows. Only in the browse state.
    void refreshRecord();
    // Takes the current record out of the rows without writing: its row is no longer in the
    // table (a new record whose insert was rolled back). Only in the browse state.
    void forgetRecord();
    // Posts a modified record, cancels an unmodified one; false when a handler refused the post.
    bool checkBrowseMode();
    // Asks the controls that show the current record to hand over what they hold and have not
    // written to the fields yet (a cell editor still open): updateRecordRequested. post() does it
    // first; callers that check a record before posting it do it before their checks.
    void updateRecord();

    // Appends in batches (imports). While `rows` is above 1, a new record posted is kept in the
    // rows, and written by one statement together with the records kept before it once `rows`
    // wait, or at flushAppends(); they get consecutive rowids in the order of their posts. A
    // record that gives its rowid, or whose row the library may fill in, is written at once,
    // after those waiting. Editing, deleting, reading the table anew and closing write what
    // waits first. The caller writes what waits before it commits its transaction, and
    // discards it when it undoes the transaction (the rows shown are then read anew).
    //
    // With keepRows false (an import that reads the table anew at its end) a record kept back
    // leaves the rows as soon as it is posted, as a cancelled new record does: only its values
    // wait to be written, and the rows shown stay those before the first append. A record
    // written at once is kept in the rows as usual.
    void setAppendBatch(int rows, bool keepRows = true);
    void flushAppends();
    void discardAppends();
    int appendsPending() const { return int(pendingAppends_.size()) + waiting_.rows; }
    // Whether records of this dataset were posted and written without being kept in the rows
    // since it last read them.
    bool appendsLeftRows() const { return appendsLeft_; }

    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // Bookmarks stay valid across filter and sort changes while the dataset stays open, and
    // across one refresh or requery for the records that still exist; never across a close.
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark bookmark) const;
    void gotoBookmark(Bookmark bookmark); // throws DbError when the bookmark is not valid
    // The bookmark of the record at a position of the visible order (NoBookmark outside it), and
    // the position of a bookmarked record (-1 when it is not visible).
    Bookmark bookmarkAt(int position) const;
    int bookmarkPosition(Bookmark bookmark) const;

    // Totals of a field over the visible records, as posted (the record being edited counts
    // with its stored values): the sum of the values that are numbers (texts that read as a
    // number included), how many those are, and how many values are not Null.
    struct Totals {
        double sum = 0;
        qint64 numbers = 0;
        qint64 values = 0;
    };
    Totals totals(const Field* field) const;

    // Moves to the first record whose fields (names separated by ";") hold the values; a Null
    // value finds a Null field. With PartialKey a text field matches when it starts with the
    // value. False, without moving, when no record matches.
    bool locate(const QString& fieldNames, const QVariantList& values, LocateOptions options = {});
    // The value of resultFields (a QVariantList for several names) in the first record whose
    // keyFields hold keyValues, without moving; Null when no record matches.
    QVariant lookup(const QString& keyFields, const QVariantList& keyValues, const QString& resultFields);

    // The filter applies while filtered is on. Setting an invalid filter throws DbError and
    // leaves the previous filter in force. Applying a filter moves to the first record.
    QString filter() const { return filterText_; }
    void setFilter(const QString& filter);
    bool isFiltered() const { return filtered_; }
    void setFiltered(bool on);

    // "a DESC, b": sorts the visible records; the current record stays current.
    QString sort() const { return sortText_; }
    void setSort(const QString& sort);

    using Event = HandlerList<DataSet&>;
    Event beforeOpen, afterOpen, beforeClose, afterClose;
    Event beforeInsert, onNewRecord, afterInsert;
    Event beforeEdit, afterEdit;
    Event beforePost, afterPost;
    Event beforeCancel, afterCancel;
    Event beforeDelete, afterDelete;
    Event beforeScroll, afterScroll;

Q_SIGNALS:
    void dataChanged();                        // values or rows changed
    void recordChanged(zel::db::Field* field); // a field of the current record changed
    void stateChanged();
    void updateRecordRequested(); // see updateRecord()
    void scrolled();              // the current record moved
    void layoutChanged();         // opened, closed, filtered, sorted or reread

    void rowsAboutToBeInserted(int first, int last);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void rowsChanged(int first, int last); // values shown in these rows changed
    void rowsAboutToBeReset();
    void rowsReset();

    void loadProgress(int rowsRead);
    void loadFinished();
    void loadFailed(const QString& message);

protected:
    explicit DataSet(Connection* connection, QObject* parent);

    // What the dataset runs: the statement, its parameters, and the table that posted
    // records go to (empty when the result cannot be modified, then readOnlyReason says why).
    // With rowidColumn the statement's last column is the rowid of that table.
    struct Command {
        QString sql;
        Params params;
        QString table;
        bool rowidColumn = false;
        QString readOnlyReason;
    };
    virtual Command command() const = 0;
    // The command to fall back on when the statement with the rowid column fails to prepare
    // (a view has no rowid): the same statement without it, read-only.
    virtual Command fallbackCommand() const { return {}; }

    void checkInactive(const char* what) const;

private:
    friend class Field;

    enum Change : unsigned {
        DataChange = 1,
        LayoutChange = 2,
        ScrollChange = 4,
        StateChange = 8,
    };

    struct PeekGuard {
        const DataSet* ds;
        int old;
        ~PeekGuard() { ds->peek_ = old; }
    };

    // Field access.
    void listFields(); // fields_: the data fields, then the calculated fields
    bool hasCurrentRecord() const;
    QVariant currentStored(int column) const;
    QVariant readStored(int column) const; // the current record's column as read
    QVariant storedAt(int position, int column) const;
    PeekGuard peekAt(int position) const;
    void setFieldValue(Field& field, int column, QVariant stored);

    void checkActive() const;
    void checkModifiable() const;
    bool fire(Event& handler);
    void notify(unsigned change);
    void notifyRecord(Field* field);
    void setState(State s);
    bool isEditing() const { return state_ == State::Edit || state_ == State::Insert; }
    // The edit buffer: a copy of a store row (-1: an empty new record), or nothing.
    void startEdits(int row);
    void dropEdits();

    struct Reading;
    struct Loader;
    struct InsertPlan;
    Reading startReading(bool keepFields);
    void commitReading(Reading& r);
    void load(bool keepFields);
    bool openWith(const std::function<void()>& read);
    void rebuildOrder(bool sorted = true);
    void shutDown();
    // Progressive reading.
    void readSlice();
    void readRows(int maxMs);
    void readRest();
    bool adoptRows();
    void resumeLoading();
    void failLoading(const QString& message);
    void publishRows();
    void finishLoading();
    void cancelLoading();
    // The last rows read ahead of an openAsync() (DataSetTail.cpp).
    struct Tail {
        int first = -1;        // store row of the first of them; -1: none
        int rows = 0;          // they end base_
        int visible = 0;       // those the filter shows end order_
        qint64 firstRowid = 0; // the smallest rowid among them
        qint64 lastRowid = 0;  // the rowid of the last row published before them
        int repeatedFrom = -1; // the store row where the reading reached them again
    };
    Tail readTail(const Command& cmd, const Statement& st, const FilterExpression& filter, RowStore& fresh,
                  int rowidCol, bool& readToEnd);
    void startTail(const Tail& tail);
    int tailBoundary(int from, int to);
    void settleTail();
    void withdrawTail();
    void forgetTail();
    // Row signals, held back while controls are disabled.
    void beginRowsInsert(int first, int last);
    void endRowsInsert(int first, int last);
    void beginRowsRemove(int first, int last);
    void endRowsRemove(int first, int last);
    void beginRowsReset();
    void endRowsReset();
    void rowsChangedAt(int first, int last);
    void holdRowsReset();
    int currentDisplayRow() const;
    void applyFilter(const FilterExpression& filter);
    ColumnResolver resolver() const;
    int positionOf(int row) const;
    int rowOfBookmark(Bookmark bookmark) const; // -1 when it names no live record
    bool moveTo(int position);
    void beginInsert(bool append);
    void reload(bool keepPosition);
    std::optional<int> findRecord(const QList<Field*>& fields, const QVariantList& values, LocateOptions options) const;
    qint64 dbRowid(int row) const;
    // Conflicts with other writers and the checks before a write.
    void checkTextLengths() const;
    bool rereadRow(int row); // false when the row is gone
    void dropRecordAt(int position);
    [[noreturn]] void recordChangedMeanwhile(int row, bool deleting);

    Connection* conn_ = nullptr;
    RowWriter writer_;
    State state_ = State::Inactive;
    bool updatable_ = false;
    QString table_;
    QString readOnlyReason_;

    RowStore store_;
    int rowidColumn_ = -1;  // store column of the hidden rowid, -1 without one
    std::vector<int> base_; // rows in their natural order, deleted ones included
    int deletedCount_ = 0;
    qint64 generation_ = 0;               // one per reading of the rows, part of every bookmark
    std::vector<int> previousRows_;       // rows of the reading before -> rows now, -1 when gone
    std::vector<int> order_;              // visible rows: base_ filtered and sorted
    mutable std::vector<int> positionOf_; // row -> position in order_, built on demand
    mutable bool positionsValid_ = false;
    int pos_ = -1; // current position in order_
    bool bof_ = true;
    bool eof_ = true;
    mutable int peek_ = -1;

    std::vector<std::unique_ptr<Field>> dataFields_;
    std::vector<std::unique_ptr<Field>> calcFields_;
    std::vector<Field*> fields_;
    QHash<QString, Field*> fieldsByName_; // case-folded name -> the first field of that name
    QStringList hiddenFields_;

    // The record being edited or inserted, by store column.
    QVariantList buffer_;
    std::vector<bool> changed_;
    bool modified_ = false;
    bool updatingRecord_ = false;
    bool inNewRecord_ = false;
    int insertPos_ = -1;
    int posBeforeInsert_ = -1;

    QString filterText_;
    bool filtered_ = false;
    FilterExpression filterExpr_;
    QString sortText_;
    SortOrder sortOrder_;
    QTimer* loadTimer_ = nullptr;

    std::unique_ptr<Loader> loader_;
    Tail tail_;
    int openingFirst_ = 0; // setOpeningRows()
    int openingLast_ = 0;
    int publishedTo_ = 0; // store rows below it are in base_ (or repeat the tail)
    std::unique_ptr<InsertPlan> insertPlan_;
    int appendBatch_ = 0;
    std::vector<int> pendingAppends_; // rows posted and not written yet, all by insertPlan_
    // The values of records posted and not written yet that are not in the rows (keepRows
    // false): the cells of insertPlan_'s columns, row after row, texts and blobs in `bytes`.
    struct WaitingCell {
        StorageClass cls = StorageClass::Null;
        qint64 i = 0; // the integer, or where the bytes start
        double r = 0;
        qsizetype length = 0;
    };
    struct Waiting {
        std::vector<WaitingCell> cells;
        std::vector<char> bytes;
        int rows = 0;
        void clear()
        {
            cells.clear();
            bytes.clear();
            rows = 0;
        }
    } waiting_;
    bool keepAppends_ = true;
    bool appendsLeft_ = false;
    void keepWaiting(const std::vector<const RowStore::Cell*>& bound);
    void writeWaiting();
    void startAsync(bool keepFields);
    void startLoadTurns();
    quint64 loadGeneration_ = 0; // one per reading started; a slice of an older one stops

    int disableCount_ = 0;
    bool rowsResetHeld_ = false; // rowsAboutToBeReset sent while controls are disabled
    bool rowsChangedHeld_ = false;
    unsigned pending_ = 0;
    State stateAtDisable_ = State::Inactive;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(DataSet::LocateOptions)

} // namespace zel::db
