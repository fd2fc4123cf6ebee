#pragma once
// The backend of a library on a PostgreSQL server, over libpq (platform/db only).
//
// Statements are prepared on the server, one name per cursor, and run with binary results whose
// cells are viewed in place. Parameters are typed by the server from the statement; a value is
// sent in the binary form of that type where it has one of ours (integers, doubles, bytes),
// otherwise as text, which the server reads as the type it expects (dates, numerics, texts).
// A result column named exactly "zel_rowid" is the library's hidden row key: the cursor does
// not show it, and an INSERT's RETURNING zel_rowid rows are its keys, not rows.
// A query's rows come one at a time as the server sends them, so the first rows are there
// before the server has sent the last; another statement on the connection meanwhile first
// takes in the rest of them, which the cursor then gives from memory.

#include "platform/db/Backend.h"

#include <functional>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

namespace zel::db {

struct PgSession;

class PgCursor final : public Cursor {
public:
    // Prepares `sql` on the session's connection under a name of its own. Throws DbError with the
    // server's message.
    PgCursor(std::shared_ptr<PgSession> session, QByteArrayView sql);
    ~PgCursor() override;
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;

    int parameterCount() const override { return int(params_.size()); }
    void bindNull(int slot) override;
    void bindInt(int slot, qint64 value) override;
    void bindReal(int slot, double value) override;
    void bindText(int slot, QByteArrayView utf8) override;
    void bindBlob(int slot, QByteArrayView bytes) override;
    void clearBindings() override;
    bool step() override;
    void reset() override;
    int columnCount() const override { return int(visible_.size()); }
    QString columnName(int column) const override;
    ColumnSource columnSource(int column) const override;
    ColumnTraits columnTraits(int column) const override;
    StorageClass storageClass(int column) const override;
    qint64 int64(int column) const override;
    double real(int column) const override;
    QByteArrayView bytes(int column) const override;
    void readRow(CellView* cells, int count) const override;
    qint64 rowsChanged() const override { return changes_; }
    QByteArray sql() const override { return sql_; }
    // The type the server gave parameter `slot` (from 1); 0 when out of range.
    unsigned int parameterType(int slot) const
    {
        return slot >= 1 && slot <= int(paramTypes_.size()) ? paramTypes_[size_t(slot - 1)] : 0;
    }
    // The name the server knows the prepared statement by.
    const QByteArray& statementName() const { return name_; }

private:
    struct Param {
        enum Kind { Null, Int, Real, Text, Blob } kind = Null;
        qint64 i = 0;
        double r = 0;
        QByteArrayView bytes;
    };
    struct Column {
        QByteArray name;
        unsigned int type = 0;
        unsigned int table = 0; // the source table's oid, 0 for an expression
        int tableColumn = 0;
    };
    Param& slot(int slot);
    void describe(pg_result* r);
    CellView cell(int column) const;
    // The bytes of result column `rc` in the current row; false for Null.
    bool rawCell(int rc, const char*& p, int& len) const;

    // A query's rows come one at a time as the server gives them (the first long before the
    // last), while the cursor is the session's reading. Another statement on the connection
    // first takes in the rest of the rows (park), which the cursor then gives from memory.
    friend struct PgSession;
    enum class Feed { Whole, Stream, Parked, Done };
    bool nextStreamed();
    // The first run of the statement (step() runs a reading again after a lost connection).
    bool run();
    // Which timestamp columns of the result come from TIME columns (read as times of day).
    void learnTimeOfDay();
    bool nextParked();
    void park();
    // Ends the reading with its rows unread.
    void abandon() noexcept;
    void clearParked();

    std::shared_ptr<PgSession> session_;
    QByteArray sql_;
    QByteArray name_;
    std::vector<Param> params_;
    std::vector<unsigned int> paramTypes_;
    std::vector<Column> columns_; // every result column, hidden ones too
    std::vector<int> visible_;    // result column of each column shown
    pg_result* result_ = nullptr; // the rows of the last run
    int rows_ = 0;
    int row_ = -1;
    bool ran_ = false;
    quint64 generation_ = 0; // the session's connection it was prepared on
    qint64 changes_ = 0;
    bool streams_ = false; // a query whose rows are read as they come
    Feed feed_ = Feed::Whole;
    // The rows taken in by park(): their cells' bytes, each cell's offset and length (-1: Null).
    struct ParkedRows {
        std::vector<char> bytes;
        std::vector<qint64> at;
        std::vector<int> lengths;
        int rows = 0;
        int next = 0;        // the row after the current one
        bool failed = false; // the reading failed after the rows taken in
        QString message;
        QString state;
    } parked_;
    int parkedRow_ = -1; // the current row among them; -1: the current row is result_'s
    // The texts of the current row's dates: a slot of DateTextCapacity bytes per column.
    mutable std::vector<char> scratch_;
    // Per result column: a timestamp of a TIME column, whose times of day read as the file's
    // "hh:nn:ss". Found once, after the first run.
    std::vector<char> timeOfDay_;
    bool timeOfDayKnown_ = false;
};

// The cause in the user's words of a server failure of SQLSTATE `state`: the server not reached,
// a wrong login or password, no such database, no rights, no answer in time, the connection
// lost; empty for a failure of the statement itself.
QString pgFaultCause(const QString& state);

// The name a library column's server type (its oid and type modifier) has among the Jet types
// the file library declares, so that describeDeclaredType gives the same field type and size on
// both; empty for a type of no Jet name.
QString pgDeclaredType(unsigned int type, int typmod);

// The Jet type of a library column: the one its comment keeps (written with the column) where
// it fits the server's type, else the one pgDeclaredType gives.
QString pgJetType(const QString& comment, unsigned int type, int typmod);

class PgBackend final : public Backend {
public:
    // Connects to the server (a connect time-out, keep-alives, UTF-8, this computer's time zone)
    // with the schema zel on the search path. Throws DbError with the server's reason, naming the
    // host and the database.
    static std::unique_ptr<PgBackend> open(const BackendTarget& target, int lockWaitMs);
    ~PgBackend() override;
    PgBackend(const PgBackend&) = delete;
    PgBackend& operator=(const PgBackend&) = delete;

    // The libpq connection; null once closed.
    pg_conn* handle() const;

    BackendKind kind() const override { return BackendKind::PostgresServer; }
    bool isOpen() const override;
    void close() override;
    std::unique_ptr<Cursor> prepare(QByteArrayView sql) override;
    void exec(QByteArrayView sql) override;
    void beginWrite() override;
    void commit() override;
    void rollback() override;
    void savepoint(QByteArrayView name) override;
    void release(QByteArrayView name) override;
    void rollbackTo(QByteArrayView name) override;
    bool inTransaction() const override;
    qint64 lastInsertKey() const override;
    qint64 rowsChanged() const override;
    qint64 totalChanges() const override;
    qint64 othersVersion() const override;
    void setLockWait(int milliseconds) override;
    int lockWait() const override;
    QString lastError() const override;
    QString rowKey(const QString& table) const override;
    qint64 statementsRun() const override;

    // Appends `rows` rows to a table in one COPY: `columns` (quoted names) with the values of
    // `cells`, row after row, and the key column `key` (its plain name) with keys taken first
    // from its sequence. `insert` is a prepared insert of the same columns: its parameters'
    // types are the columns' types. Returns the keys in the order of the rows; empty when the
    // key column takes no keys from a sequence (nothing was written then). Throws DbError with
    // the server's message; a failure writes nothing.
    std::vector<qint64> copyRows(const QString& table, const QStringList& columns, const QString& key,
                                 const Cursor* insert, const CellView* cells, int rows);

    // Asked when a lost connection could not be made again after a few tries: true tries again,
    // false lets the statement fail with ServerFault.
    void setReconnectPrompt(std::function<bool(const QString& cause)> prompt);
    // Called now and then while a write transaction waits for another session's write lock,
    // with the milliseconds waited; false stops the wait (LockWaitStopped). Without a hook the
    // wait is the server's own, up to lockWait().
    void setLockWaitHook(std::function<bool(int waitedMs)> hook);

    // The key of the library's write lock (an advisory lock of the database).
    static constexpr qint64 WriteLockKey = 0x7A656C32; // 'zel2'

private:
    explicit PgBackend(std::shared_ptr<PgSession> session);
    // Ends a transaction, then applies a lock wait set while it was open (a SET inside a
    // transaction that rolls back is undone).
    void endTransaction(const char* sql);
    void beginWatchedWrite();
    void applyLockWait();

    std::shared_ptr<PgSession> session_;
    // A savepoint taken outside a transaction begins one, as on the file, and its release
    // commits it: the savepoints open since then.
    int implicitDepth_ = 0;
};

} // namespace zel::db
