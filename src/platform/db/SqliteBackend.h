#pragma once
// The backend of a library file on SQLite (platform/db only).

#include "platform/db/Backend.h"

#include <memory>

struct sqlite3;

namespace zel::db {

class SqliteBackend final : public Backend {
public:
    // Opens (with createIfMissing, creates) a library file: rollback journal, full sync, the
    // Jet functions and the JET collation registered. Throws DbError naming the file.
    static std::unique_ptr<SqliteBackend> openFile(const QString& path, bool createIfMissing, int lockWaitMs);
    ~SqliteBackend() override;
    SqliteBackend(const SqliteBackend&) = delete;
    SqliteBackend& operator=(const SqliteBackend&) = delete;

    // The handle, for the parts of the engine that are SQLite's alone; null once closed.
    sqlite3* handle() const { return db_; }

    BackendKind kind() const override { return BackendKind::SqliteFile; }
    bool isOpen() const override { return db_ != nullptr; }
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
    void setLockWait(int milliseconds) override;
    int lockWait() const override { return lockWaitMs_; }
    QString lastError() const override;
    qint64 othersVersion() const override;
    QString rowKey(const QString&) const override { return QStringLiteral("rowid"); }
    qint64 statementsRun() const override { return statementsRun_; }

private:
    explicit SqliteBackend(sqlite3* db, int lockWaitMs);
    // The busy handler: polls often, with a little jitter, so that of several waiting writers
    // each gets its turn instead of all sleeping through the free moments.
    static int waitForLock(void* backend, int attempt);
    // SQLite's trace of each statement run: counts it.
    static int countStatement(unsigned event, void* backend, void* statement, void* text);

    sqlite3* db_ = nullptr;
    int lockWaitMs_ = 5000;
    qint64 lockWaitStart_ = 0; // when the current wait for a lock began (ms since the epoch)
    qint64 statementsRun_ = 0;
};

} // namespace zel::db
