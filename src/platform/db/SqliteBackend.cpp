// The SQLite backend: opening a library file, running native SQL, transactions and savepoints,
// and the wait for another writer's lock.

#include "platform/db/SqliteBackend.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/DbTypes.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/SqliteCursor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <sqlite3.h>
#include <unistd.h>

#include <mutex>

namespace zel::db {

namespace {

// Why a library file did not open, in the user's words: the engine's own text goes to standard
// error.
QString openFailureText(const QString& path, int code, const QString& engine)
{
    qWarning("SQLite: %s: %s", qUtf8Printable(engine), qUtf8Printable(path));
    const QString file = QStringLiteral("文件“%1”").arg(QDir::toNativeSeparators(path));
    const QFileInfo info(path);
    switch (code & 0xff) {
    case SQLITE_NOTADB:
        return file + QStringLiteral("不是资源库文件。");
    case SQLITE_CORRUPT:
        return file + QStringLiteral("已损坏，不能作为资源库打开。");
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return file + QStringLiteral("被其他程序锁定，请稍后再试。");
    case SQLITE_NOMEM:
        return file + QStringLiteral("不能打开：内存不足。");
    default:
        break;
    }
    if (!info.exists())
        return file + QStringLiteral("不存在。");
    if (info.isDir())
        return file + QStringLiteral("是文件夹，不是资源库文件。");
    if (::access(QFile::encodeName(path).constData(), R_OK) != 0)
        return file + QStringLiteral("没有读取的权限。");
    if ((code & 0xff) == SQLITE_IOERR)
        return file + QStringLiteral("读取时出错（磁盘或网络故障）。");
    return file + QStringLiteral("不能作为资源库打开。");
}

// The first pages a connection reads come from one block it takes at its first read (SQLite's
// own is 20 pages): a table of some thousand rows then costs no allocation per page, each of
// which may first tidy up a heap full of small freed blocks.
constexpr int FirstPageBlockKiB = 2048;

void configureEngine()
{
    static std::once_flag once;
    // Refused when another part of the process has started the engine already: then it keeps
    // its own setting.
    std::call_once(once, [] { sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, -FirstPageBlockKiB); });
}

} // namespace

std::unique_ptr<SqliteBackend> SqliteBackend::openFile(const QString& path, bool createIfMissing, int lockWaitMs)
{
    configureEngine();
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (createIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString engine = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DbError(openFailureText(path, rc, engine));
    }
    // Owned from here: closed by the destructor on any failure below.
    std::unique_ptr<SqliteBackend> backend(new SqliteBackend(db, lockWaitMs));
    sqlite3_extended_result_codes(db, 1);
    // Double-quoted texts are never taken for names: a misspelt column must be an error.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // One file, rollback journal: the library stays a single self-contained file that can be
    // copied and backed up; every commit is durable.
    const char* setup = "PRAGMA journal_mode=DELETE;"
                        "PRAGMA synchronous=FULL;"
                        "PRAGMA foreign_keys=OFF;"
                        "PRAGMA temp_store=MEMORY;"
                        "PRAGMA cache_size=-32768;" // KiB: the connection's CacheBytes
                        "SELECT count(*) FROM sqlite_master;";
    char* err = nullptr;
    if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString engine = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw DbError(openFailureText(path, sqlite3_extended_errcode(db), engine));
    }
    registerJetFunctions(db);
    return backend;
}

SqliteBackend::SqliteBackend(sqlite3* db, int lockWaitMs) : db_(db), lockWaitMs_(qMax(0, lockWaitMs))
{
    sqlite3_busy_handler(db_, &SqliteBackend::waitForLock, this);
    sqlite3_trace_v2(db_, SQLITE_TRACE_STMT, &SqliteBackend::countStatement, this);
}

SqliteBackend::~SqliteBackend()
{
    close();
}

void SqliteBackend::close()
{
    if (!db_)
        return;
    // A statement still open keeps the handle alive past this object: it must not call back
    // into it.
    sqlite3_busy_handler(db_, nullptr, nullptr);
    sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    sqlite3_close_v2(db_);
    db_ = nullptr;
}

int SqliteBackend::waitForLock(void* backend, int attempt)
{
    auto* self = static_cast<SqliteBackend*>(backend);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    if (attempt == 0)
        self->lockWaitStart_ = now;
    if (now - self->lockWaitStart_ >= self->lockWaitMs_)
        return 0;
    QThread::usleep(500 + QRandomGenerator::global()->bounded(1000));
    return 1;
}

int SqliteBackend::countStatement(unsigned, void* backend, void*, void* text)
{
    // A trigger's program reports itself as "-- TRIGGER name": it runs inside the statement
    // that fired it.
    const char* sql = static_cast<const char*>(text);
    if (!(sql && sql[0] == '-' && sql[1] == '-'))
        ++static_cast<SqliteBackend*>(backend)->statementsRun_;
    return 0;
}

void SqliteBackend::setLockWait(int milliseconds)
{
    lockWaitMs_ = qMax(0, milliseconds);
}

QString SqliteBackend::lastError() const
{
    return db_ ? internal::dbMessage(db_) : QStringLiteral("The database is not open");
}

std::unique_ptr<Cursor> SqliteBackend::prepare(QByteArrayView sql)
{
    if (!db_)
        throw DbError(lastError());
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt, nullptr) != SQLITE_OK)
        throw DbError(lastError());
    if (!stmt) // only blanks or comments
        throw DbError(QStringLiteral("Empty statement"));
    return std::make_unique<SqliteCursor>(stmt);
}

qint64 SqliteBackend::othersVersion() const
{
    if (!db_)
        return 0;
    sqlite3_stmt* stmt = nullptr;
    qint64 version = 0;
    if (sqlite3_prepare_v2(db_, "PRAGMA data_version", -1, &stmt, nullptr) == SQLITE_OK
        && sqlite3_step(stmt) == SQLITE_ROW)
        version = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return version;
}

void SqliteBackend::exec(QByteArrayView sql)
{
    if (!db_)
        throw DbError(lastError());
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(lastError());
    if (!stmt) // only blanks or comments
        throw DbError(QStringLiteral("Empty statement"));
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString message = lastError();
        sqlite3_finalize(stmt);
        throw DbError(message);
    }
    sqlite3_finalize(stmt);
}

void SqliteBackend::beginWrite()
{
    exec("BEGIN IMMEDIATE");
}

void SqliteBackend::commit()
{
    exec("COMMIT");
}

void SqliteBackend::rollback()
{
    exec("ROLLBACK");
}

void SqliteBackend::savepoint(QByteArrayView name)
{
    exec(QByteArray("SAVEPOINT ").append(name));
}

void SqliteBackend::release(QByteArrayView name)
{
    exec(QByteArray("RELEASE ").append(name));
}

void SqliteBackend::rollbackTo(QByteArrayView name)
{
    exec(QByteArray("ROLLBACK TO ").append(name));
}

bool SqliteBackend::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

qint64 SqliteBackend::lastInsertKey() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

qint64 SqliteBackend::rowsChanged() const
{
    return db_ ? sqlite3_changes64(db_) : 0;
}

qint64 SqliteBackend::totalChanges() const
{
    return db_ ? sqlite3_total_changes64(db_) : 0;
}

} // namespace zel::db
