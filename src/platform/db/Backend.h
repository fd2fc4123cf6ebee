#pragma once
// The engine under a connection. The connection keeps what is the program's own (the Jet
// translation, parameters by name, nested transactions, statements kept for reuse) and asks the
// backend only for the engine's work, in the engine's own SQL. docs/BACKEND.md gives the plan.

#include "platform/db/DbTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace zel::db {

enum class BackendKind { SqliteFile, PostgresServer };

// One cell of the current row, viewed in place: bytes (a text as UTF-8, or a blob) stay valid
// until the cursor steps, resets or is destroyed.
struct CellView {
    StorageClass cls = StorageClass::Null;
    qint64 i = 0;
    double r = 0;
    QByteArrayView bytes;
};

// Rows packed for handing on in bulk: per cell its storage class and one word (the integer, the
// double's bits, or where its bytes stand in `bytes`: the offset shifted left 32 bits or'ed with
// the length; 0 for Null). `bytes` keeps its size from row to row: `used` of it are taken.
struct PackedCells {
    unsigned char* types = nullptr; // the next cell's class goes here
    qint64* words = nullptr;        // and its word here
    std::vector<char>* bytes = nullptr;
    size_t used = 0;

    // Bytes of a text or blob appended, the word that finds them returned.
    qint64 append(QByteArrayView b)
    {
        const size_t n = size_t(b.size());
        const qint64 word = (qint64(used) << 32) | quint32(n);
        if (n == 0)
            return word;
        if (used + n > bytes->size())
            bytes->resize(std::max(bytes->size() * 2, used + n + 65536));
        char* to = bytes->data() + used;
        const char* from = b.data();
        // Most texts of a row are short: copied without a call.
        if (n <= 16) {
            if (n >= 8) {
                std::memcpy(to, from, 8);
                std::memcpy(to + n - 8, from + n - 8, 8);
            } else if (n >= 4) {
                std::memcpy(to, from, 4);
                std::memcpy(to + n - 4, from + n - 4, 4);
            } else {
                for (size_t i = 0; i < n; ++i)
                    to[i] = from[i];
            }
        } else {
            std::memcpy(to, from, n);
        }
        used += n;
        return word;
    }
};

// Where a result column comes from: the table and column of the library, and the type that
// column was declared with (the Jet type name, "VARCHAR(50)", "DATETIME", ...). All empty for
// an expression.
struct ColumnSource {
    QString table;
    QString column;
    QString declaredType;
};

// What the library declares of a result column's source column.
struct ColumnTraits {
    bool notNull = false;
    bool primaryKey = false;
    bool autoIncrement = false;
};

// One prepared statement of native SQL, positioned before its first row. Parameters are numbered
// from 1 in the order the native text numbers them. A text or blob bound is viewed, not copied:
// it must stay valid until the cursor is reset, bound anew or destroyed.
class Cursor {
public:
    virtual ~Cursor() = default;

    virtual int parameterCount() const = 0;
    virtual void bindNull(int slot) = 0;
    virtual void bindInt(int slot, qint64 value) = 0;
    virtual void bindReal(int slot, double value) = 0;
    virtual void bindText(int slot, QByteArrayView utf8) = 0;
    virtual void bindBlob(int slot, QByteArrayView bytes) = 0;
    // Sets every parameter back to Null.
    virtual void clearBindings() = 0;

    // Runs the statement on the first call, then moves to the next row; false at the end.
    // Throws DbError with the backend's message (a lock wait that ran out gives the one message
    // for a library being written).
    virtual bool step() = 0;
    // Back before the first row, keeping the bindings, to run again.
    virtual void reset() = 0;

    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    virtual ColumnSource columnSource(int column) const = 0;
    virtual ColumnTraits columnTraits(int column) const { return (void)column, ColumnTraits(); }

    // The current row's cells, no QVariant per cell.
    virtual StorageClass storageClass(int column) const = 0;
    virtual qint64 int64(int column) const = 0;
    virtual double real(int column) const = 0;
    virtual QByteArrayView bytes(int column) const = 0; // text as UTF-8, or the blob
    // The first `count` cells of the current row in one call, for the readers that store rows:
    // one virtual call per row instead of several per cell.
    virtual void readRow(CellView* cells, int count) const = 0;
    // The same packed: `count` classes and words written at out.types and out.words, which move
    // on past them.
    virtual void readRowPacked(PackedCells& out, int count) const;

    // Rows the statement changed when it ran (INSERT, UPDATE, DELETE).
    virtual qint64 rowsChanged() const = 0;
    // The native SQL text.
    virtual QByteArray sql() const = 0;
    // Whether a finished run leaves the cursor worth keeping for the next run of the same text
    // (a SQLite statement that sorted many rows runs faster prepared afresh).
    virtual bool worthKeeping() const { return true; }
    // How the backend runs the statement, one line per step of its plan; empty when it cannot
    // be had.
    virtual QStringList plan() const { return {}; }
};

// Where a library is: a file, or a database on a server.
struct BackendTarget {
    BackendKind kind = BackendKind::SqliteFile;
    QString file;                 // SqliteFile
    bool createIfMissing = false; // SqliteFile
    QString host;                 // PostgresServer
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 10;
};

class Backend {
public:
    virtual ~Backend() = default;

    virtual BackendKind kind() const = 0;
    virtual bool isOpen() const = 0;
    // Ends the session; statements still open are finalised with it.
    virtual void close() = 0;

    // Prepares native SQL. Throws DbError with the backend's message.
    virtual std::unique_ptr<Cursor> prepare(QByteArrayView sql) = 0;
    // Runs native SQL without values, stepping through any rows. Throws DbError with
    // lastError().
    virtual void exec(QByteArrayView sql) = 0;

    // One writer at a time: begins a transaction that holds the library's write lock, waiting
    // for it as long as lockWait().
    virtual void beginWrite() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void savepoint(QByteArrayView name) = 0;
    virtual void release(QByteArrayView name) = 0;
    virtual void rollbackTo(QByteArrayView name) = 0;
    // Whether the engine has a transaction open (false again after it rolled one back itself
    // on an error).
    virtual bool inTransaction() const = 0;

    // The key the last insert gave its row.
    virtual qint64 lastInsertKey() const = 0;
    // Rows the last statement changed.
    virtual qint64 rowsChanged() const = 0;
    // Rows this session's statements changed since it began.
    virtual qint64 totalChanges() const = 0;
    // A mark of what other sessions committed: two reads differ when any change was committed
    // in between.
    virtual qint64 othersVersion() const = 0;

    // How long a statement waits for another session's write to end before it fails; a wait
    // that ran out gives the one message of lastError() for a library being written.
    virtual void setLockWait(int milliseconds) = 0;
    virtual int lockWait() const = 0;

    // The engine's message for the last failure.
    virtual QString lastError() const = 0;

    // The statements run in this session so far: each run of a prepared statement and each
    // statement of exec() counts once (on the file, transaction statements too; the statements
    // of a trigger are part of the one that fired it).
    virtual qint64 statementsRun() const = 0;

    // The SQL name that locates one row of a table for posts and probes ("rowid" on the file,
    // the primary key or the hidden key column on the server); empty when rows of the table
    // cannot be located one by one (a view).
    virtual QString rowKey(const QString& table) const = 0;
};

// The message every backend gives when a write waited for another writer longer than its lock
// wait.
inline QString lockTimeoutMessage()
{
    return QStringLiteral("资源库正被其他用户写入，等待超时，请稍后再试。");
}

} // namespace zel::db
