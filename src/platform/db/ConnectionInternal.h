#pragma once
// Helpers shared by the connection's implementation files (platform/db): not for use elsewhere.

#include "platform/db/Backend.h"
#include "platform/db/DbTypes.h"

#include <QDebug>
#include <QString>
#include <cstdio>
#include <sqlite3.h>

namespace zel::db::internal {

// The cause of a failure that lies with the library file rather than the statement, in words a
// user understands; empty for any other failure.
inline QString fileFailureText(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("资源库正被其他用户写入，等待超时，请稍后再试。");
    case SQLITE_READONLY:
        return QStringLiteral("资源库文件是只读的，不能保存修改。");
    case SQLITE_CORRUPT:
        return QStringLiteral("资源库文件已损坏。");
    case SQLITE_NOTADB:
        return QStringLiteral("文件不是资源库文件。");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满，资源库文件不能写入。");
    case SQLITE_IOERR:
        return QStringLiteral("读写资源库文件时出错。");
    case SQLITE_CANTOPEN:
        return QStringLiteral("资源库文件（或它的文件夹）不能打开或写入。");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问资源库文件的权限。");
    default:
        return QString();
    }
}

// The engine's message for the last failure on a connection. A failure of the file itself (a
// lock held too long, a read-only or damaged file) is said in the user's words, and the engine's
// own text goes to standard error.
inline QString dbMessage(sqlite3* db)
{
    const QString engine = QString::fromUtf8(sqlite3_errmsg(db));
    const QString cause = fileFailureText(sqlite3_errcode(db));
    if (cause.isEmpty())
        return engine;
    qWarning("SQLite: %s", qUtf8Printable(engine));
    return cause;
}

// A message followed by the statement text it is about, when there is one.
inline QString withSource(const QString& message, const QString& source)
{
    return source.isEmpty() ? message : message + u'\n' + source;
}

// Throws a database error again with the statement it happened in after its message; a
// server's fault (its message in the user's words) and a stopped wait keep their message, and
// the statement goes to standard error.
[[noreturn]] inline void rethrowWithSource(const DbError& e, const QString& source)
{
    if (const auto* fault = dynamic_cast<const ServerFault*>(&e)) {
        if (!source.isEmpty())
            std::fprintf(stderr, "zel2000: in the statement: %s\n", qPrintable(source));
        throw *fault;
    }
    if (const auto* stopped = dynamic_cast<const LockWaitStopped*>(&e))
        throw *stopped;
    throw DbError(withSource(e.message(), source));
}

// Column i of the current row as text; a null text for Null.
inline QString columnText(sqlite3_stmt* stmt, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, i)) : QString();
}

// Runs `body` inside a savepoint: all of it or none of it.
template <typename F>
auto inSavepoint(sqlite3* db, F body) -> decltype(body())
{
    if (sqlite3_exec(db, "SAVEPOINT zel_statement", nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(dbMessage(db));
    try {
        auto result = body();
        if (sqlite3_exec(db, "RELEASE zel_statement", nullptr, nullptr, nullptr) != SQLITE_OK)
            throw DbError(dbMessage(db));
        return result;
    } catch (...) {
        // Undo the steps done; when the engine already rolled back a whole transaction these
        // fail harmlessly.
        sqlite3_exec(db, "ROLLBACK TO zel_statement", nullptr, nullptr, nullptr);
        sqlite3_exec(db, "RELEASE zel_statement", nullptr, nullptr, nullptr);
        throw;
    }
}

// The same on any backend. Outside a transaction the server runs it in a write transaction of
// its own (a savepoint there needs one; SQLite's begins one itself).
template <typename F>
auto inSavepoint(Backend& backend, F body) -> decltype(body())
{
    if (backend.kind() == BackendKind::PostgresServer && !backend.inTransaction()) {
        backend.beginWrite();
        try {
            auto result = body();
            backend.commit();
            return result;
        } catch (...) {
            try {
                backend.rollback();
            } catch (const DbError&) {
            }
            throw;
        }
    }
    backend.savepoint("zel_statement");
    try {
        auto result = body();
        backend.release("zel_statement");
        return result;
    } catch (...) {
        // Undo the steps done; when the engine already rolled back a whole transaction these
        // fail harmlessly.
        try {
            backend.rollbackTo("zel_statement");
        } catch (const DbError&) {
        }
        try {
            backend.release("zel_statement");
        } catch (const DbError&) {
        }
        throw;
    }
}

} // namespace zel::db::internal
