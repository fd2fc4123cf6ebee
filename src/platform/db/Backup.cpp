// Copying the library into a file while it is in use, and compacting it.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QThread>

#include <sqlite3.h>

namespace zel::db {

namespace {

constexpr int PagesPerStep = 256; // a step holds the library's read lock this long, no longer

// Steps the copy to its end: true when it completed. Another connection's write between steps
// makes SQLite start the copy again; a copy started again is done in one step, which keeps
// writers off until it ends, so that a busy library cannot keep it going round for ever.
bool copyPages(sqlite3_backup* backup, int lockWaitMs)
{
    int pages = PagesPerStep;
    int remaining = -1;
    QDeadlineTimer lockedUntil(QDeadlineTimer::Forever);
    for (;;) {
        const int rc = sqlite3_backup_step(backup, pages);
        if (rc == SQLITE_DONE)
            return true;
        if (rc == SQLITE_OK) {
            lockedUntil = QDeadlineTimer(QDeadlineTimer::Forever);
            const int left = sqlite3_backup_remaining(backup);
            if (remaining >= 0 && left >= remaining)
                pages = -1;
            remaining = left;
            continue;
        }
        // Busy: the connection's lock wait has run out already. Locked: a write of this
        // connection or of one sharing its cache is under way; it is waited for as long.
        if ((rc & 0xff) != SQLITE_LOCKED)
            return false;
        if (lockedUntil.isForever())
            lockedUntil = QDeadlineTimer(lockWaitMs);
        if (lockedUntil.hasExpired())
            return false;
        QThread::msleep(20);
    }
}

// A library on a server is kept by the server: its own tools back it up and restore it, and it
// reclaims free room by itself.
QString serverToolsMessage()
{
    return QStringLiteral("服务器上的资源库由服务器自己的工具备份和恢复（pg_dump 备份，pg_restore 恢复），"
                          "空间由服务器自行整理，不能在这里备份或压缩。");
}

} // namespace

void Connection::backupTo(const QString& target) const
{
    if (kind() != BackendKind::SqliteFile)
        throw DbError(serverToolsMessage());
    if (!db_)
        throw DbError(QStringLiteral("数据库没有打开"));
    sqlite3* out = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &out, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        nullptr)
        != SQLITE_OK) {
        sqlite3_close(out);
        throw DbError(QStringLiteral("不能建立文件%1。").arg(target));
    }
    bool done = false;
    if (sqlite3_backup* backup = sqlite3_backup_init(out, "main", db_, "main")) {
        const bool copied = copyPages(backup, lockWaitMs_);
        // Finishing gives the target's connection the error of the step that failed.
        done = sqlite3_backup_finish(backup) == SQLITE_OK && copied;
    }
    const QString message = internal::dbMessage(out);
    sqlite3_close(out);
    if (!done) {
        QFile::remove(target);
        throw DbError(QStringLiteral("备份失败：%1").arg(message));
    }
}

void Connection::compact()
{
    if (kind() != BackendKind::SqliteFile)
        throw DbError(serverToolsMessage());
    exec(QByteArrayLiteral("VACUUM"), QStringLiteral("VACUUM"));
}

} // namespace zel::db
