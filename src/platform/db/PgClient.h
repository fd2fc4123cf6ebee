#pragma once
// A thin client of a PostgreSQL server over libpq: a connection, statements with bound
// parameters ($1..$n) and results read cell by cell as typed values. Results come in binary
// form and are decoded on access, straight from the result's own memory.
//
// Parameters: integers and Booleans (-1/0, as the library keeps them) go as int8, doubles as
// float8, byte arrays as bytea; texts, dates and times go as text of unknown type, so that the
// server reads them as the type the statement needs there (a date column, a number...).
//
// Cells: integers (int2/int4/int8/oid, bool as -1/0), doubles (float4/float8/numeric), texts
// (text/varchar/char/name/json, dates and timestamps as "yyyy-mm-dd[ hh:nn:ss]", the library's
// own form), bytes (bytea and every other type, as the server sends it).

#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

struct pg_conn;
struct pg_result;

namespace zel::db {

// An error of the server or of the connection, with the server's SQLSTATE code ("40P01",
// "55P03", ...; empty when the connection itself failed).
class PgError : public DbError {
public:
    PgError(const QString& message, const QString& sqlState) : DbError(message), sqlState_(sqlState) {}
    QString sqlState() const { return sqlState_; }

private:
    QString sqlState_;
};

struct PgConnectOptions {
    QString host = QStringLiteral("127.0.0.1");
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeoutSeconds = 10; // libpq waits at least 2 seconds
};

// The SQLSTATE that stands for the cause of a failed connection, from libpq's words: "28P01"
// a password wrong or missing, "28000" no such login, "3D000" no such database, "42501" no right
// to connect, "57014" no answer in time, "08001" the server not reached.
QString connectFailureState(const QString& why, bool passwordNeeded);

enum class PgCellType { Null, Integer, Real, Text, Bytes };

// The rows of one statement. Cheap to move; owns the server's result.
class PgResult {
public:
    PgResult();
    ~PgResult();
    PgResult(PgResult&&) noexcept;
    PgResult& operator=(PgResult&&) noexcept;

    int rowCount() const;
    int columnCount() const;
    QString columnName(int column) const;
    // Rows a command changed (INSERT/UPDATE/DELETE), 0 for others.
    qint64 rowsAffected() const;

    PgCellType type(int row, int column) const;
    bool isNull(int row, int column) const;
    qint64 integer(int row, int column) const;       // integers as they are, doubles truncated, else 0
    double real(int row, int column) const;          // any number; else 0
    QString text(int row, int column) const;         // any value as text (numbers as written by Jet)
    QByteArrayView bytes(int row, int column) const; // the raw cell: text in UTF-8 or bytes
    // The cell as a QVariant (for callers that want one value, not for bulk reads).
    QVariant value(int row, int column) const;

private:
    friend class PgClient;
    explicit PgResult(pg_result* r);
    struct Column {
        unsigned int oid = 0;
        PgCellType kind = PgCellType::Bytes;
    };
    pg_result* result_ = nullptr;
    QList<Column> columns_;
};

class PgClient {
public:
    PgClient();
    ~PgClient();
    PgClient(const PgClient&) = delete;
    PgClient& operator=(const PgClient&) = delete;

    // Throws PgError when the server cannot be reached in time or refuses the login, with the
    // SQLSTATE of its cause (connectFailureState).
    void open(const PgConnectOptions& options);
    // Connects again with the options of the last open() that succeeded.
    void reopen();
    void close();
    bool isOpen() const { return conn_ != nullptr; }

    // One statement with parameters $1..$n. Throws PgError with the server's message and SQLSTATE.
    PgResult exec(const QString& sql, const QVariantList& params = {});
    PgResult exec(const QByteArray& sqlUtf8, const QVariantList& params = {});
    // Several statements without parameters, in one round trip (as a script of DDL).
    void execScript(const QByteArray& sqlUtf8);

    // How long a statement waits for a lock before it fails with SQLSTATE 55P03 (0: for ever).
    void setLockTimeout(int milliseconds);
    // How long a statement may run before it is cancelled with SQLSTATE 57014 (0: no limit).
    void setStatementTimeout(int milliseconds);

    int serverVersion() const;
    // Called before each statement of exec() and execScript(): the server backend finishes
    // there a reading still under way on the connection.
    void setBeforeUse(std::function<void()> hook) { beforeUse_ = std::move(hook); }
    // The libpq connection, for the server backend's own statements; null when closed.
    pg_conn* handle() const { return conn_; }

private:
    pg_conn* conn_ = nullptr;
    PgConnectOptions options_;
    std::function<void()> beforeUse_;
    [[noreturn]] void throwError(pg_result* r, const QByteArray& sql) const;
    pg_result* checked(pg_result* r, const QByteArray& sql) const;
};

} // namespace zel::db
