#pragma once
// The engine under a connection. The connection keeps what is the program's own (the Jet
// translation, parameters by name, nested transactions, statements kept for reuse) and asks the
// backend only for the engine's work, in the engine's own SQL. docs/BACKEND.md gives the plan.

#include <QByteArrayView>
#include <QString>

namespace zel::db {

enum class BackendKind { SqliteFile };

class Backend {
public:
    virtual ~Backend() = default;

    virtual BackendKind kind() const = 0;
    virtual bool isOpen() const = 0;
    // Ends the session; statements still open are finalised with it.
    virtual void close() = 0;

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

    // How long a statement waits for another session's write to end before it fails; a wait
    // that ran out gives the one message of lastError() for a library being written.
    virtual void setLockWait(int milliseconds) = 0;
    virtual int lockWait() const = 0;

    // The engine's message for the last failure.
    virtual QString lastError() const = 0;
};

} // namespace zel::db
