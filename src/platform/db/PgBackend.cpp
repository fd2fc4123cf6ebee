// The server backend: a session over libpq, statements prepared on the server and read from
// binary results, transactions under the library's advisory write lock, and the catalog
// lookups behind a result column's source.

#include "platform/db/PgBackend.h"

#include "platform/db/JetTypes.h"
#include "platform/db/PgClient.h"
#include "platform/db/PgWire.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QTimeZone>

#include <libpq-fe.h>
#include <poll.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <thread>
#include <vector>

namespace zel::db {

// What the backend and its cursors share: the connection, the counters of the session and the
// catalog cache. Cursors keep it alive; once the backend closed, `conn()` is null.
struct PgSession {
    PgSession()
    {
        client.setBeforeUse([this] { settle(); });
    }
    PgClient client;
    qint64 lastInsertKey = 0;
    qint64 rowsChanged = 0;
    qint64 totalChanges = 0;
    quint64 statements = 0;         // names given to prepared statements
    qint64 statementsRun = 0;       // runs of prepared statements and texts run by exec()
    std::vector<QByteArray> unused; // prepared statements of destroyed cursors
    QString lastError;
    int lockWaitMs = 5000;
    // The connection's number: one more after each reconnect, so that a cursor prepared on an
    // earlier connection prepares its statement again.
    quint64 generation = 0;
    // A write transaction was begun and not ended: a connection lost meanwhile took it with it,
    // so no statement may run on a new connection until the transaction is ended.
    bool held = false;
    // The connection was lost and could not be made again: the next statement tries again,
    // unless the user gave up a moment ago (the rest of that operation fails at once).
    bool disconnected = false;
    qint64 gaveUpAt = 0;
    // Asked when a lost connection could not be made again: true tries again.
    std::function<bool(const QString&)> askRetry;
    // Called while a write waits for another session's write lock; false stops the wait.
    std::function<bool(int)> lockWaitHook;
    bool lockWaitStale = false; // set inside a transaction: to set again after it
    // The cursor whose rows are still coming on the connection, and the transaction status
    // from before its query (a query leaves it as it was, unless it fails).
    PgCursor* stream = nullptr;
    PGTransactionStatusType streamStatus = PQTRANS_IDLE;
    // Rows of a COPY inside a transaction, sent without waiting for the server's answer: the
    // next statement reads it first, and fails with it when the COPY failed.
    int copyPending = 0;

    struct TableColumn {
        QString name;
        QString declaredType;
        ColumnTraits traits;
    };
    struct TableInfo {
        QString name;
        bool view = false;
        using Columns = QHash<int, TableColumn>;
        Columns columns; // by attribute number
    };
    QHash<unsigned int, TableInfo> tables; // by the table's oid
    QHash<QString, QString> rowKeys;       // by the table name asked for

    // An autonumber (an identity column, the row key too) is given by a sequence, which an
    // INSERT that gives the number itself leaves behind: the next row without a number would
    // get one taken. Such a statement marks the column; the sequence moves past the highest
    // number after the statement, or inside a transaction at its end, or before a statement
    // that takes a number from it. Columns are named "table\ncolumn", as stored.
    struct InsertTarget {
        QStringList writes; // identity columns the INSERT may give values to
        QStringList takes;  // identity columns it leaves to their sequence
    };
    QHash<QByteArray, InsertTarget> inserts; // by prepared statement, INSERTs into tables with identity columns
    QStringList behind;                      // columns whose sequence may be behind
    void noteInsert(const QByteArray& statement, QByteArrayView sql, const std::vector<unsigned int>& tables);
    void beforeInsert(const QByteArray& statement);
    void afterInsert(const QByteArray& statement, qint64 changed);
    void moveSequences(const QStringList& columns);

    pg_conn* conn() const { return client.handle(); }
    // The connection for a new statement: a reading under way takes in the rest of its rows.
    pg_conn* live()
    {
        settle();
        if (!conn() && !disconnected) {
            lastError = QStringLiteral("The database is not open");
            throw DbError(lastError);
        }
        if (!conn() || lost()) {
            if (held) // the transaction is gone with the connection: its caller must hear so
                throw ServerFault(lastError = pgFaultCause(QStringLiteral("08006")));
            reconnect();
        }
        return conn();
    }
    // Whether the connection is gone. While nothing runs on it, what the server sent meanwhile
    // is read without waiting: a server that stopped said so, or closed the connection.
    bool lost();
    // Connects again (a few tries, then askRetry), with the session's settings; throws
    // ServerFault when the server stays unreachable.
    void reconnect();
    // Runs a prepared statement that writes, outside a transaction, under the library's write
    // lock (in one round trip: the lock and the statement, one implicit transaction).
    pg_result* execLocked(const QByteArray& name, int n, const char* const* values, const int* lengths,
                          const int* formats);
    void settle()
    {
        if (stream)
            stream->park();
        if (copyPending)
            finishCopy(false);
    }
    // Reads the answer of the COPY sent last; throws its failure unless `quiet`.
    void finishCopy(bool quiet);
    PGTransactionStatusType status() const
    {
        if (copyPending)
            return PQTRANS_INTRANS;
        return stream ? streamStatus : conn() ? PQtransactionStatus(conn()) : PQTRANS_UNKNOWN;
    }
    bool idle() const { return conn() && status() == PQTRANS_IDLE; }

    // Sends commands in one pipeline and gives back their results. Inside a transaction they run
    // under a savepoint sent with them: the server aborts a whole transaction on a failed
    // command, the file undoes only the statement, and so does this, rolling back to the
    // savepoint when a command failed (one more round trip, on failure only). `unguarded`
    // commands (statements without values) go first in a pipeline step of their own.
    std::vector<pg_result*> runStep(const std::function<bool(pg_conn*)>& send,
                                    const std::vector<QByteArray>& unguarded = {});
    // Runs a prepared statement as PQexecPrepared does, under runStep's savepoint; a statement
    // that writes outside a transaction takes the write lock (execLocked).
    pg_result* execPrepared(const QByteArray& name, int n, const char* const* values, const int* lengths,
                            const int* formats, bool writes);
    [[noreturn]] void fail(pg_result* r);
    // The error of a failed result (cleared) or of the connection, as fail() reports it.
    PgError failure(pg_result* r);
    // Counts the rows a command changed; forgets the catalog after a change of the schema.
    qint64 account(pg_result* r);
    const TableInfo* table(unsigned int oid);
};

namespace {

using namespace pgwire;

bool pgIsLockWaitState(const char* state)
{
    return state && (std::strcmp(state, "55P03") == 0 || std::strcmp(state, "40P01") == 0);
}

bool pgStartsWith(const char* s, const char* prefix)
{
    return s && std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// A parameter the server reads as a text of ours: sent as its bytes, without a terminating zero.
bool pgTakesRawText(unsigned int type)
{
    return type == OidText || type == OidVarchar || type == OidBpchar || type == OidName || type == OidUnknown;
}

int pgDoubleText(double d, char* out, int cap)
{
    if (std::isnan(d))
        return int(std::strlen(std::strcpy(out, "NaN")));
    if (std::isinf(d))
        return int(std::strlen(std::strcpy(out, d > 0 ? "Infinity" : "-Infinity")));
    return int(std::to_chars(out, out + cap, d).ptr - out); // the shortest text that reads back the same
}

// A COPY the server started: ended at once, so that the session does not wait for data that
// never comes. The server then reports the COPY failed (from the client) or done (to it).
void pgEndCopy(pg_conn* conn, ExecStatusType status)
{
    if (status == PGRES_COPY_IN) {
        PQputCopyEnd(conn, "COPY from the client is not supported here");
    } else if (status == PGRES_COPY_OUT) {
        char* data = nullptr;
        while (PQgetCopyData(conn, &data, 0) > 0)
            PQfreemem(data);
    }
}

bool pgIsCopy(ExecStatusType status)
{
    return status == PGRES_COPY_IN || status == PGRES_COPY_OUT || status == PGRES_COPY_BOTH;
}

// Jet's day 0 (1899-12-30), on which a time of day is kept in a timestamp, in the server's
// microseconds from 2000-01-01.
constexpr qint64 PgDayZeroMicros = -36526LL * 86400LL * 1000000LL;

// "h:nn" or "hh:nn:ss" (a fraction after the seconds allowed): a time of day as the library
// writes it, which a timestamp takes only with a date.
bool pgIsTimeOfDay(QByteArrayView s)
{
    auto digits = [&](qsizetype at, qsizetype n) {
        if (at + n > s.size())
            return false;
        for (qsizetype i = at; i < at + n; ++i)
            if (s[i] < '0' || s[i] > '9')
                return false;
        return true;
    };
    const qsizetype h = s.size() > 1 && s[1] == ':' ? 1 : 2;
    if (!digits(0, h) || s.size() < h + 3 || s[h] != ':' || !digits(h + 1, 2))
        return false;
    qsizetype at = h + 3;
    if (at == s.size())
        return true;
    if (s[at] != ':' || !digits(at + 1, 2))
        return false;
    at += 3;
    if (at == s.size())
        return true;
    return s[at] == '.' && at + 1 < s.size() && digits(at + 1, s.size() - at - 1);
}

// Whether a Jet type kept in a comment fits the server's type of the column: a comment that
// does not (a person's note, a type changed by another program) is not taken for it.
bool pgJetTypeFits(const DeclaredTypeInfo& jet, unsigned int type, int typmod)
{
    switch (type) {
    case OidInt2:
        return jet.type == FieldType::Boolean || jet.type == FieldType::SmallInt || jet.type == FieldType::Word;
    case OidInt4:
        return jet.type == FieldType::Integer;
    case OidInt8:
        return jet.type == FieldType::Integer || jet.type == FieldType::LargeInt;
    case OidFloat4:
    case OidFloat8:
        return jet.type == FieldType::Float;
    case OidNumeric:
        return jet.type == FieldType::Currency || jet.type == FieldType::BCD;
    case OidTimestamp:
        return jet.type == FieldType::Date || jet.type == FieldType::Time || jet.type == FieldType::DateTime;
    case OidBytea:
        return jet.type == FieldType::Blob || jet.type == FieldType::Graphic || jet.type == FieldType::Bytes
            || jet.type == FieldType::VarBytes;
    case OidVarchar:
    case OidBpchar:
        if (typmod > 4)
            return (jet.type == FieldType::String || jet.type == FieldType::FixedChar) && jet.size == typmod - 4;
        [[fallthrough]];
    case OidText:
        return jet.type == FieldType::Memo || jet.type == FieldType::FmtMemo;
    default:
        return false;
    }
}

// A cell as the text form of COPY: Null as \N, a byte string with backslash, tab and line
// breaks escaped; a Yes/No into a boolean column as t/f, bytes into bytea as hex.
void pgCopyCell(std::vector<char>& out, const CellView& c, unsigned int type)
{
    char buf[32];
    switch (c.cls) {
    case StorageClass::Null:
        out.insert(out.end(), {'\\', 'N'});
        return;
    case StorageClass::Integer:
        if (type == OidBool) {
            out.push_back(c.i != 0 ? 't' : 'f');
            return;
        }
        out.insert(out.end(), buf, std::to_chars(buf, buf + sizeof buf, c.i).ptr);
        return;
    case StorageClass::Real:
        out.insert(out.end(), buf, buf + pgDoubleText(c.r, buf, int(sizeof buf) - 1));
        return;
    case StorageClass::Text:
    case StorageClass::Blob:
        break;
    }
    const char* p = c.bytes.data();
    const qsizetype n = c.bytes.size();
    if (type == OidBytea) {
        static const char hex[] = "0123456789abcdef";
        out.insert(out.end(), {'\\', '\\', 'x'});
        for (qsizetype i = 0; i < n; ++i) {
            out.push_back(hex[uchar(p[i]) >> 4]);
            out.push_back(hex[uchar(p[i]) & 15]);
        }
        return;
    }
    qsizetype from = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char ch = p[i];
        if (ch != '\\' && ch != '\t' && ch != '\n' && ch != '\r')
            continue;
        out.insert(out.end(), p + from, p + i);
        out.push_back('\\');
        out.push_back(ch == '\t' ? 't' : ch == '\n' ? 'n' : ch == '\r' ? 'r' : '\\');
        from = i + 1;
    }
    out.insert(out.end(), p + from, p + n);
}

// A query that changes nothing (SELECT or VALUES): its rows may be read as they come. An
// INSERT ... RETURNING is not one: its rows are keys, counted once all are there.
bool pgIsQuery(const QByteArray& sql)
{
    qsizetype i = 0;
    while (i < sql.size() && (sql[i] == '(' || std::isspace(uchar(sql[i]))))
        ++i;
    for (const char* word : {"select", "values"}) {
        const qsizetype n = qsizetype(std::strlen(word));
        if (sql.size() >= i + n && qstrnicmp(sql.constData() + i, word, uint(n)) == 0
            && (sql.size() == i + n || (!std::isalnum(uchar(sql[i + n])) && sql[i + n] != '_')))
            return true;
    }
    return false;
}

} // namespace

QString pgDeclaredType(unsigned int type, int typmod)
{
    switch (type) {
    case OidVarchar:
        return typmod > 4 ? QStringLiteral("VARCHAR(%1)").arg(typmod - 4) : QStringLiteral("MEMO");
    case OidBpchar:
        return typmod > 4 ? QStringLiteral("CHAR(%1)").arg(typmod - 4) : QStringLiteral("CHAR(1)");
    case OidText:
        return QStringLiteral("MEMO");
    case OidBool:
        return QStringLiteral("BIT");
    case OidInt2:
        return QStringLiteral("SMALLINT");
    case OidInt4:
        return QStringLiteral("INTEGER");
    case OidInt8:
        return QStringLiteral("BIGINT");
    case OidFloat4:
        return QStringLiteral("REAL");
    case OidFloat8:
        return QStringLiteral("DOUBLE");
    case OidNumeric: {
        if (typmod < 4)
            return QStringLiteral("DECIMAL");
        const int precision = ((typmod - 4) >> 16) & 0xFFFF;
        const int scale = (typmod - 4) & 0xFFFF;
        if (precision == 19 && scale == 4)
            return QStringLiteral("CURRENCY");
        return QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale);
    }
    case OidTimestamp:
    case OidTimestampTz:
        return QStringLiteral("DATETIME");
    case OidDate:
        return QStringLiteral("DATE");
    case OidTime:
        return QStringLiteral("TIME");
    case OidBytea:
        return QStringLiteral("IMAGE");
    case OidUuid:
        return QStringLiteral("GUID");
    default:
        return {};
    }
}

QString pgJetType(const QString& comment, unsigned int type, int typmod)
{
    // A type name in capitals with its numbers, as the library writes it: "BIT", "DECIMAL(10,2)".
    bool shaped = !comment.isEmpty() && comment.size() <= 40 && comment[0] >= u'A' && comment[0] <= u'Z';
    for (const QChar ch : comment)
        shaped = shaped
            && ((ch >= u'A' && ch <= u'Z') || (ch >= u'0' && ch <= u'9') || ch == u'(' || ch == u')' || ch == u',');
    if (shaped) {
        const DeclaredTypeInfo jet = describeDeclaredType(comment);
        if (jet.type != FieldType::Unknown && pgJetTypeFits(jet, type, typmod))
            return comment;
    }
    return pgDeclaredType(type, typmod);
}

QString pgFaultCause(const QString& state)
{
    if (state == QLatin1String("08001") || state == QLatin1String("08004"))
        return QStringLiteral("连接不到资源库服务器：请确认服务器已经启动，服务器的名称（地址）和端口正确。");
    if (state == QLatin1String("28P01") || state == QLatin1String("28000"))
        return QStringLiteral("服务器拒绝登录：用户名或密码不正确。");
    if (state == QLatin1String("3D000"))
        return QStringLiteral("服务器上没有这个数据库。");
    if (state == QLatin1String("42501"))
        return QStringLiteral("该用户没有使用这个资源库的权限，请与服务器的管理员联系。");
    if (state == QLatin1String("57014"))
        return QStringLiteral("资源库服务器在规定的时间内没有应答。");
    if (state.startsWith(QLatin1String("08")) || state.startsWith(QLatin1String("57P")))
        return QStringLiteral("与资源库服务器的连接中断了。");
    return {};
}

// ---- The session ----

namespace {

// Reads a pipeline's answers up to its `syncs`-th sync, keeping the results after the last but
// one sync; false when the connection ended first.
bool pgPipelineResults(pg_conn* conn, int syncs, std::vector<pg_result*>& results)
{
    int synced = 0;
    int nulls = 0;
    while (synced < syncs) {
        pg_result* r = PQgetResult(conn);
        if (!r) {
            // Two in a row: nothing more is coming (the connection failed).
            if (++nulls > 1 || PQstatus(conn) == CONNECTION_BAD)
                break;
            continue;
        }
        nulls = 0;
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            ++synced;
            PQclear(r);
        } else if (synced == syncs - 1) {
            results.push_back(r);
        } else {
            PQclear(r);
        }
    }
    return synced == syncs;
}

} // namespace

std::vector<pg_result*> PgSession::runStep(const std::function<bool(pg_conn*)>& send,
                                           const std::vector<QByteArray>& unguarded)
{
    pg_conn* conn = live();
    const bool guarded = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    if (!PQenterPipelineMode(conn))
        fail(nullptr);
    auto sendPlain = [conn](const char* sql) {
        return PQsendQueryParams(conn, sql, 0, nullptr, nullptr, nullptr, nullptr, 0) != 0;
    };
    bool sent = true;
    for (const QByteArray& sql : unguarded)
        sent = sent && sendPlain(sql.constData());
    if (!unguarded.empty())
        sent = sent && PQpipelineSync(conn);
    if (guarded)
        sent = sent && sendPlain("SAVEPOINT zel_step");
    sent = sent && send(conn);
    if (guarded)
        sent = sent && sendPlain("RELEASE SAVEPOINT zel_step");
    sent = sent && PQpipelineSync(conn);
    const int syncs = sent ? (unguarded.empty() ? 1 : 2) : 0;
    // The results after the last but one sync: those of the commands sent.
    std::vector<pg_result*> results;
    const bool synced = pgPipelineResults(conn, syncs, results);
    PQexitPipelineMode(conn);
    if (!synced) {
        for (pg_result* r : results)
            PQclear(r);
        fail(nullptr);
    }
    if (!guarded)
        return results;
    // The savepoint's result and the release's are the caller's only when one failed: the first
    // failure is the one to report.
    bool failed = false;
    for (pg_result* r : results) {
        const ExecStatusType status = PQresultStatus(r);
        failed = failed || status == PGRES_FATAL_ERROR || status == PGRES_PIPELINE_ABORTED
            || status == PGRES_BAD_RESPONSE || status == PGRES_NONFATAL_ERROR;
    }
    if (failed) {
        PQclear(PQexec(conn, "ROLLBACK TO SAVEPOINT zel_step; RELEASE SAVEPOINT zel_step"));
        if (!results.empty() && PQresultStatus(results.front()) != PGRES_COMMAND_OK) {
            // The savepoint itself failed: its error stands for every command.
            for (size_t i = 1; i < results.size(); ++i)
                PQclear(results[i]);
            results.resize(1);
            return results;
        }
    }
    if (!results.empty()) {
        PQclear(results.front());
        results.erase(results.begin());
    }
    if (!results.empty()) {
        PQclear(results.back());
        results.pop_back();
    }
    return results;
}

namespace {

// The columns an INSERT names ("INSERT INTO t (a, b) ..."), as the server reads the names:
// InsertNamesColumns (DEFAULT VALUES names none and gives none), InsertInOrder when it names none
// (values for the columns in their order), NotAnInsert.
enum PgInsertForm { NotAnInsert, InsertInOrder, InsertNamesColumns };

PgInsertForm pgInsertColumns(QByteArrayView sql, QStringList* columns)
{
    qsizetype i = 0;
    const qsizetype n = sql.size();
    auto blanks = [&] {
        while (i < n && (sql[i] == ' ' || sql[i] == '\n' || sql[i] == '\t' || sql[i] == '\r'))
            ++i;
    };
    auto word = [&](const char* w) {
        blanks();
        const qsizetype len = qsizetype(std::strlen(w));
        if (i + len > n || qstrnicmp(sql.data() + i, w, len) != 0)
            return false;
        i += len;
        return true;
    };
    auto name = [&](QString* out) {
        blanks();
        QByteArray text;
        if (i < n && sql[i] == '"') {
            for (++i; i < n; ++i) {
                if (sql[i] == '"') {
                    if (i + 1 < n && sql[i + 1] == '"') {
                        text += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += sql[i];
            }
        } else {
            while (i < n && (std::isalnum(uchar(sql[i])) || sql[i] == '_' || uchar(sql[i]) >= 0x80))
                text += char(std::tolower(uchar(sql[i++])));
        }
        *out = QString::fromUtf8(text);
        return !text.isEmpty();
    };
    if (!word("INSERT") || !word("INTO"))
        return NotAnInsert;
    QString table;
    while (name(&table)) {
        blanks();
        if (i >= n || sql[i] != '.')
            break;
        ++i;
    }
    blanks();
    if (word("DEFAULT")) {
        columns->clear();
        return InsertNamesColumns;
    }
    if (i >= n || sql[i] != '(')
        return InsertInOrder;
    ++i;
    QString column;
    while (name(&column)) {
        columns->append(column);
        blanks();
        if (i < n && sql[i] == ',')
            ++i;
    }
    return InsertNamesColumns;
}

} // namespace

void PgSession::noteInsert(const QByteArray& statement, QByteArrayView sql, const std::vector<unsigned int>& returned)
{
    QStringList named;
    const PgInsertForm form = pgInsertColumns(sql, &named);
    if (form == NotAnInsert)
        return;
    const bool listed = form == InsertNamesColumns;
    // The table an INSERT writes is that of the row key it returns.
    unsigned int oid = 0;
    for (unsigned int t : returned)
        oid = oid ? oid : t;
    const TableInfo* info = table(oid);
    if (!info)
        return;
    InsertTarget target;
    for (const TableColumn& c : info->columns) {
        if (!c.traits.autoIncrement)
            continue;
        const QString column = info->name + u'\n' + c.name;
        if (!listed || named.contains(c.name))
            target.writes.append(column);
        if (listed && !named.contains(c.name))
            target.takes.append(column);
    }
    if (!target.writes.isEmpty() || !target.takes.isEmpty())
        inserts.insert(statement, target);
}

void PgSession::beforeInsert(const QByteArray& statement)
{
    if (behind.isEmpty())
        return;
    const auto it = inserts.constFind(statement);
    if (it == inserts.constEnd())
        return;
    QStringList now;
    for (const QString& column : it->takes)
        if (behind.contains(column))
            now.append(column);
    if (!now.isEmpty())
        moveSequences(now);
}

void PgSession::afterInsert(const QByteArray& statement, qint64 changed)
{
    const auto it = inserts.constFind(statement);
    if (it == inserts.constEnd() || it->writes.isEmpty() || changed <= 0)
        return;
    for (const QString& column : it->writes)
        if (!behind.contains(column))
            behind.append(column);
    if (idle())
        moveSequences(behind);
}

void PgSession::moveSequences(const QStringList& columns)
{
    auto quoted = [](const QString& name) {
        return '"' + QString(name).replace(u'"', QStringLiteral("\"\"")).toUtf8() + '"';
    };
    std::vector<QByteArray> texts;
    for (const QString& column : columns) {
        const qsizetype cut = column.indexOf(u'\n');
        const QString table = column.left(cut);
        const QString name = column.mid(cut + 1);
        // The sequence goes only forwards: past the highest number the table holds.
        texts.push_back("SELECT pg_catalog.setval(x.s, x.m) FROM (SELECT pg_catalog.pg_get_serial_sequence('"
                        + quoted(table).replace('\'', "''") + "', '" + name.toUtf8().replace('\'', "''")
                        + "')::regclass AS s, (SELECT max(" + quoted(name) + ") FROM " + quoted(table)
                        + ") AS m) AS x WHERE x.m > coalesce(pg_catalog.pg_sequence_last_value(x.s), 0)");
    }
    std::vector<pg_result*> results = runStep([&](pg_conn* c) {
        bool sent = true;
        for (const QByteArray& sql : texts)
            sent = sent && PQsendQueryParams(c, sql.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        return sent;
    });
    pg_result* failed = nullptr;
    for (pg_result* r : results) {
        const ExecStatusType status = PQresultStatus(r);
        if (!failed && status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            failed = r;
        else
            PQclear(r);
    }
    if (failed)
        fail(failed);
    for (const QString& column : columns)
        behind.removeAll(column);
}

pg_result* PgSession::execPrepared(const QByteArray& name, int n, const char* const* values, const int* lengths,
                                   const int* formats, bool writes)
{
    pg_conn* conn = live();
    if (PQtransactionStatus(conn) != PQTRANS_INTRANS) {
        if (writes) // one writer at a time, as inside a transaction and on the file
            return execLocked(name, n, values, lengths, formats);
        return PQexecPrepared(conn, name.constData(), n, values, lengths, formats, 1);
    }
    std::vector<pg_result*> results = runStep(
        [&](pg_conn* c) { return PQsendQueryPrepared(c, name.constData(), n, values, lengths, formats, 1) != 0; });
    // One result for the one command; any further (there are none) would be a protocol fault.
    for (size_t i = 1; i < results.size(); ++i)
        PQclear(results[i]);
    return results.empty() ? nullptr : results.front();
}

pg_result* PgSession::execLocked(const QByteArray& name, int n, const char* const* values, const int* lengths,
                                 const int* formats)
{
    pg_conn* conn = live();
    // What a reading left unread goes first, as PQexecPrepared would discard it.
    while (pg_result* left = PQgetResult(conn))
        PQclear(left);
    if (!PQenterPipelineMode(conn))
        fail(nullptr);
    const QByteArray lock = "SELECT pg_catalog.pg_advisory_xact_lock(" + QByteArray::number(PgBackend::WriteLockKey)
        + ')';
    const bool sent = PQsendQueryParams(conn, lock.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0)
        && PQsendQueryPrepared(conn, name.constData(), n, values, lengths, formats, 1) && PQpipelineSync(conn);
    std::vector<pg_result*> results;
    const bool synced = sent && pgPipelineResults(conn, 1, results);
    PQexitPipelineMode(conn);
    // The first command of a pipeline keeps the single-row mode of a reading before it: the
    // lock's row comes alone, before its end.
    if (results.size() == 3 && PQresultStatus(results[0]) == PGRES_SINGLE_TUPLE) {
        PQclear(results[0]);
        results.erase(results.begin());
    }
    if (!synced || results.size() != 2) {
        for (pg_result* r : results)
            PQclear(r);
        fail(nullptr);
    }
    if (PQresultStatus(results[0]) != PGRES_TUPLES_OK) { // the lock was not had: nothing ran
        PQclear(results[1]);
        fail(results[0]);
    }
    PQclear(results[0]);
    return results[1];
}

bool PgSession::lost()
{
    pg_conn* c = conn();
    if (!c)
        return false;
    if (PQstatus(c) == CONNECTION_BAD)
        return true;
    if (stream || copyPending || PQtransactionStatus(c) != PQTRANS_IDLE)
        return false;
    pollfd p{PQsocket(c), POLLIN, 0};
    for (int i = 0; i < 4 && ::poll(&p, 1, 0) > 0; ++i) {
        if (!PQconsumeInput(c))
            break;
        while (PGnotify* n = PQnotifies(c))
            PQfreemem(n);
    }
    return PQstatus(c) == CONNECTION_BAD;
}

void PgSession::reconnect()
{
    const QString cause = pgFaultCause(QStringLiteral("08006"));
    auto now = [] { return QDateTime::currentMSecsSinceEpoch(); };
    if (disconnected && now() - gaveUpAt < 1000)
        throw ServerFault(lastError = cause);
    if (conn())
        std::fprintf(stderr, "zel2000: the connection to the library server was lost: %s\n", PQerrorMessage(conn()));
    for (;;) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                std::this_thread::sleep_for(std::chrono::seconds(1));
            try {
                client.reopen();
                ++generation;
                unused.clear(); // the server dropped them with the old session
                stream = nullptr;
                copyPending = 0;
                client.exec(QByteArrayLiteral("SET search_path TO public, zel"));
                client.exec("SET lock_timeout = " + QByteArray::number(qMax(1, lockWaitMs)));
                lockWaitStale = false;
                disconnected = false;
                return;
            } catch (const DbError& e) {
                std::fprintf(stderr, "zel2000: connecting again failed: %s\n", e.what());
            }
        }
        if (!askRetry || !askRetry(cause)) {
            disconnected = true;
            gaveUpAt = now();
            throw ServerFault(lastError = cause);
        }
    }
}

void PgSession::fail(pg_result* r)
{
    PgError e = failure(r);
    if (!pgFaultCause(e.sqlState()).isEmpty())
        throw ServerFault(e.message());
    throw e;
}

void PgSession::finishCopy(bool quiet)
{
    const int expected = std::exchange(copyPending, 0);
    pg_conn* c = conn();
    if (!expected || !c)
        return;
    pg_result* failed = nullptr;
    qint64 copied = -1;
    while (pg_result* r = PQgetResult(c)) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK) {
            const char* tuples = PQcmdTuples(r);
            std::from_chars(tuples, tuples + std::strlen(tuples), copied);
            PQclear(r);
        } else if (!failed) {
            failed = r;
        } else {
            PQclear(r);
        }
    }
    if (quiet) {
        if (failed)
            PQclear(failed);
        return;
    }
    if (failed || copied < 0)
        fail(failed);
    if (copied != expected)
        throw DbError(lastError = QStringLiteral("COPY wrote %1 rows of %2").arg(copied).arg(expected));
}

PgError PgSession::failure(pg_result* r)
{
    const char* state = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    QString message;
    QString code = QString::fromLatin1(state);
    if (pgIsLockWaitState(state)) {
        message = lockTimeoutMessage();
    } else if (r && PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY)) {
        message = QString::fromUtf8(PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY));
        const char* detail = PQresultErrorField(r, PG_DIAG_MESSAGE_DETAIL);
        if (detail && *detail)
            message += u'\n' + QString::fromUtf8(detail);
    } else {
        message = conn() ? QString::fromUtf8(PQerrorMessage(conn())).trimmed() : QString();
        if (message.isEmpty())
            message = QStringLiteral("The server did not answer");
    }
    if (conn() && PQstatus(conn()) == CONNECTION_BAD && (code.isEmpty() || code.startsWith(QLatin1String("57P"))))
        code = QStringLiteral("08006");
    if (const QString cause = pgFaultCause(code); !cause.isEmpty()) {
        // The user reads the cause; the server's own words go to standard error.
        std::fprintf(stderr, "zel2000: library server: %s (%s)\n", qPrintable(message), qPrintable(code));
        message = cause;
    }
    if (r)
        PQclear(r);
    lastError = message;
    return PgError(message, code);
}

qint64 PgSession::account(pg_result* r)
{
    const char* status = PQcmdStatus(r);
    if (pgStartsWith(status, "INSERT") || pgStartsWith(status, "UPDATE") || pgStartsWith(status, "DELETE")
        || pgStartsWith(status, "MERGE")) {
        qint64 n = 0;
        const char* tuples = PQcmdTuples(r);
        std::from_chars(tuples, tuples + std::strlen(tuples), n);
        rowsChanged = n;
        totalChanges += n;
        return n;
    }
    if (pgStartsWith(status, "ALTER") || pgStartsWith(status, "DROP") || pgStartsWith(status, "CREATE")
        || pgStartsWith(status, "COMMENT")) {
        tables.clear();
        rowKeys.clear();
    }
    return 0;
}

const PgSession::TableInfo* PgSession::table(unsigned int oid)
{
    if (oid == 0)
        return nullptr;
    const auto it = tables.constFind(oid);
    if (it != tables.constEnd())
        return &*it;
    if (!conn())
        return nullptr;
    try {
        const PgResult r = client.exec(
            QByteArrayLiteral(
                "SELECT c.relname, a.attnum, a.attname, a.atttypid::int8, a.atttypmod, "
                "a.attnotnull::int, (a.attidentity <> '')::int, "
                "(EXISTS (SELECT 1 FROM pg_catalog.pg_index i WHERE i.indrelid = c.oid AND i.indisprimary "
                "AND a.attnum = ANY(i.indkey)))::int, "
                "pg_catalog.col_description(c.oid, a.attnum), (c.relkind IN ('v', 'm'))::int "
                "FROM pg_catalog.pg_class c JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid "
                "WHERE c.oid = $1::oid AND a.attnum > 0 AND NOT a.attisdropped"),
            {QVariant(qlonglong(oid))});
        TableInfo info;
        for (int i = 0; i < r.rowCount(); ++i) {
            info.name = r.text(i, 0);
            info.view = r.integer(i, 9) != 0;
            ColumnTraits traits;
            traits.autoIncrement = r.integer(i, 6) != 0;
            // An identity column is filled in by the server: not a value to be given, as an
            // autonumber on the file.
            traits.notNull = r.integer(i, 5) != 0 && !traits.autoIncrement;
            traits.primaryKey = r.integer(i, 7) != 0;
            info.columns.insert(int(r.integer(i, 1)),
                                {r.text(i, 2),
                                 pgJetType(r.isNull(i, 8) ? QString() : r.text(i, 8), unsigned(r.integer(i, 3)),
                                           int(r.integer(i, 4))),
                                 traits});
        }
        return &*tables.insert(oid, info);
    } catch (const DbError&) {
        return nullptr; // an aborted transaction: the source is unknown for now
    }
}

// ---- The cursor ----

PgCursor::PgCursor(std::shared_ptr<PgSession> session, QByteArrayView sql)
    : session_(std::move(session)), sql_(sql.toByteArray())
{
    session_->live();
    if (sql_.trimmed().isEmpty())
        throw DbError(session_->lastError = QStringLiteral("Empty statement"));
    const QByteArray name = "zel_p" + QByteArray::number(++session_->statements);
    // One round trip: the prepared statements of destroyed cursors dropped (outside a
    // transaction only, so that a failing DEALLOCATE aborts nothing of the caller's), then the
    // statement prepared and described. Parameter types are left to the server: it gives each
    // the type its place needs.
    std::vector<QByteArray> drop;
    if (session_->idle())
        drop.swap(session_->unused);
    std::vector<QByteArray> deallocate;
    for (const QByteArray& old : drop)
        deallocate.push_back("DEALLOCATE " + old);
    std::vector<pg_result*> results = session_->runStep( // the prepare's and the describe's
        [&](pg_conn* c) {
            return PQsendPrepare(c, name.constData(), sql_.constData(), 0, nullptr)
                && PQsendDescribePrepared(c, name.constData());
        },
        deallocate);
    auto failWith = [&](size_t at) {
        pg_result* r = at < results.size() ? results[at] : nullptr;
        for (size_t i = 0; i < results.size(); ++i)
            if (i != at)
                PQclear(results[i]);
        session_->fail(r);
    };
    if (results.size() != 2)
        failWith(results.size() == 1 ? 0 : results.size());
    if (PQresultStatus(results[0]) != PGRES_COMMAND_OK)
        failWith(0);
    name_ = name;
    if (PQresultStatus(results[1]) != PGRES_COMMAND_OK) {
        session_->unused.push_back(name_); // the destructor does not run
        failWith(1);
    }
    PQclear(results[0]);
    describe(results[1]);
    PQclear(results[1]);
    generation_ = session_->generation;
    streams_ = !columns_.empty() && pgIsQuery(sql_);
    std::vector<unsigned int> keyTables;
    for (const Column& c : columns_)
        if (c.name == "zel_rowid" && c.table)
            keyTables.push_back(c.table);
    if (!keyTables.empty())
        session_->noteInsert(name_, sql_, keyTables);
}

PgCursor::~PgCursor()
{
    abandon();
    if (result_)
        PQclear(result_);
    if (session_->conn() && !name_.isEmpty())
        session_->unused.push_back(name_);
    session_->inserts.remove(name_);
}

void PgCursor::describe(pg_result* r)
{
    const int n = PQnparams(r);
    params_.assign(size_t(n), Param());
    paramTypes_.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        paramTypes_[size_t(i)] = PQparamtype(r, i);
    const int fields = PQnfields(r);
    columns_.resize(size_t(fields));
    visible_.clear();
    for (int i = 0; i < fields; ++i) {
        Column& c = columns_[size_t(i)];
        c.name = QByteArray(PQfname(r, i));
        c.type = PQftype(r, i);
        c.table = PQftable(r, i);
        c.tableColumn = PQftablecol(r, i);
        if (c.name != "zel_rowid")
            visible_.push_back(i);
    }
    scratch_.assign(size_t(fields) * DateTextCapacity, '\0');
}

PgCursor::Param& PgCursor::slot(int slot)
{
    if (slot < 1 || slot > int(params_.size()))
        throw DbError(session_->lastError = QStringLiteral("Parameter %1 out of range (the statement has %2)")
                                                .arg(slot)
                                                .arg(params_.size()));
    return params_[size_t(slot - 1)];
}

void PgCursor::bindNull(int n)
{
    slot(n) = Param();
}

void PgCursor::bindInt(int n, qint64 value)
{
    Param& p = slot(n);
    p = Param();
    p.kind = Param::Int;
    p.i = value;
}

void PgCursor::bindReal(int n, double value)
{
    Param& p = slot(n);
    p = Param();
    p.kind = Param::Real;
    p.r = value;
}

void PgCursor::bindText(int n, QByteArrayView utf8)
{
    Param& p = slot(n);
    p = Param();
    p.kind = Param::Text;
    p.bytes = utf8;
}

void PgCursor::bindBlob(int n, QByteArrayView bytes)
{
    Param& p = slot(n);
    p = Param();
    p.kind = Param::Blob;
    p.bytes = bytes;
}

void PgCursor::clearBindings()
{
    for (Param& p : params_)
        p = Param();
}

void PgCursor::reset()
{
    abandon();
    clearParked();
    feed_ = Feed::Whole;
    if (result_)
        PQclear(result_);
    result_ = nullptr;
    rows_ = 0;
    row_ = -1;
    ran_ = false;
    changes_ = 0;
}

bool PgCursor::step()
{
    if (ran_) {
        switch (feed_) {
        case Feed::Stream:
            return nextStreamed();
        case Feed::Parked:
            return nextParked();
        case Feed::Done:
            return false;
        case Feed::Whole:
            break;
        }
        if (row_ + 1 < rows_) {
            ++row_;
            return true;
        }
        row_ = rows_;
        return false;
    }
    try {
        return run();
    } catch (const DbError&) {
        // A reading that a lost connection ended before its first row runs again on a new
        // connection: it changed nothing. A write may have been done: it is not run again.
        pg_conn* c = session_->conn();
        if (!streams_ || session_->held || !c || PQstatus(c) != CONNECTION_BAD)
            throw;
        reset();
        return run();
    }
}

bool PgCursor::run()
{
    ++session_->statementsRun;
    pg_conn* conn = session_->live();
    if (generation_ != session_->generation) {
        // Prepared on a connection that was lost: prepared again, under the same name.
        pg_result* r = PQprepare(conn, name_.constData(), sql_.constData(), 0, nullptr);
        if (PQresultStatus(r) != PGRES_COMMAND_OK)
            session_->fail(r);
        PQclear(r);
        generation_ = session_->generation;
    }
    const size_t n = params_.size();
    // Each value in the form of the type the server gave its parameter: binary where that is
    // ours to write, text otherwise (zero-terminated, copied into one buffer for the run).
    std::vector<const char*> values(n, nullptr);
    std::vector<int> lengths(n, 0);
    std::vector<int> formats(n, 0);
    std::vector<char> fixed(n * 32);
    QByteArray texts;
    std::vector<qsizetype> textAt(n, -1);
    for (size_t i = 0; i < n; ++i) {
        const Param& p = params_[i];
        const unsigned int type = paramTypes_[i];
        char* buf = fixed.data() + i * 32;
        switch (p.kind) {
        case Param::Null:
            break;
        case Param::Int:
            if (type == OidInt8 || (type == OidInt4 && p.i == qint32(p.i)) || (type == OidInt2 && p.i == qint16(p.i))) {
                const int size = type == OidInt8 ? 8 : type == OidInt4 ? 4 : 2;
                writeBig(buf, quint64(p.i), size);
                lengths[i] = size;
                formats[i] = 1;
            } else if (type == OidFloat8) {
                const double d = double(p.i);
                quint64 bits;
                std::memcpy(&bits, &d, 8);
                writeBig(buf, bits, 8);
                lengths[i] = 8;
                formats[i] = 1;
            } else if (type == OidBool) {
                buf[0] = p.i != 0 ? 1 : 0;
                lengths[i] = 1;
                formats[i] = 1;
            } else {
                *std::to_chars(buf, buf + 31, p.i).ptr = '\0';
            }
            values[i] = buf;
            break;
        case Param::Real:
            if (type == OidFloat8 || type == OidFloat4) {
                const int size = type == OidFloat8 ? 8 : 4;
                quint64 bits = 0;
                if (size == 8) {
                    std::memcpy(&bits, &p.r, 8);
                } else {
                    const float f = float(p.r);
                    quint32 b32;
                    std::memcpy(&b32, &f, 4);
                    bits = b32;
                }
                writeBig(buf, bits, size);
                lengths[i] = size;
                formats[i] = 1;
            } else {
                buf[pgDoubleText(p.r, buf, 31)] = '\0';
            }
            values[i] = buf;
            break;
        case Param::Text:
        case Param::Blob:
            if (p.kind == Param::Text && type == OidTimestamp && pgIsTimeOfDay(p.bytes)) {
                // A time of day for a TIME column: kept on Jet's day 0, which reads back as the
                // time alone.
                textAt[i] = texts.size();
                texts.append("1899-12-30 ").append(p.bytes.data(), p.bytes.size());
                texts.append('\0');
            } else if (p.kind == Param::Blob || type == OidBytea || pgTakesRawText(type)) {
                // An empty value must not read as Null: a null pointer is Null to libpq.
                values[i] = p.bytes.data() ? p.bytes.data() : "";
                lengths[i] = int(p.bytes.size());
                formats[i] = 1;
            } else {
                textAt[i] = texts.size();
                texts.append(p.bytes.data(), p.bytes.size());
                texts.append('\0');
            }
            break;
        }
    }
    for (size_t i = 0; i < n; ++i)
        if (textAt[i] >= 0)
            values[i] = texts.constData() + textAt[i];

    if (streams_ && session_->idle()) {
        // Outside a transaction the rows are read as they come (inside one, a statement runs
        // under its savepoint, whose failure must be known before the statement is done). The
        // sources of the result's columns are looked up first: asked for while the rows come,
        // they would take in every row before.
        for (const int c : visible_)
            (void)session_->table(columns_[size_t(c)].table);
        learnTimeOfDay();
        session_->streamStatus = PQtransactionStatus(conn);
        if (!PQsendQueryPrepared(conn, name_.constData(), int(n), values.data(), lengths.data(), formats.data(), 1))
            session_->fail(nullptr);
        PQsetSingleRowMode(conn);
        if (result_)
            PQclear(result_);
        result_ = nullptr;
        session_->stream = this;
        feed_ = Feed::Stream;
        ran_ = true;
        return nextStreamed();
    }
    session_->beforeInsert(name_);
    pg_result* r = session_->execPrepared(name_, int(n), values.data(), lengths.data(), formats.data(),
                                          !pgIsQuery(sql_));
    const ExecStatusType status = PQresultStatus(r);
    if (pgIsCopy(status)) {
        PQclear(r);
        pgEndCopy(conn, status);
        while (pg_result* rest = PQgetResult(conn))
            PQclear(rest);
        throw DbError(session_->lastError = QStringLiteral("COPY is not supported in a statement"));
    }
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
        session_->fail(r);
    if (result_)
        PQclear(result_);
    result_ = r;
    ran_ = true;
    changes_ = session_->account(r);
    session_->afterInsert(name_, changes_);
    rows_ = status == PGRES_TUPLES_OK ? PQntuples(r) : 0;
    if (rows_ > 0 && pgStartsWith(PQcmdStatus(r), "INSERT")) {
        // RETURNING zel_rowid: the keys of the rows inserted, not rows to show.
        int key = 0;
        for (int c = 0; c < PQnfields(r); ++c)
            if (std::strcmp(PQfname(r, c), "zel_rowid") == 0)
                key = c;
        const int last = rows_ - 1;
        if (!PQgetisnull(r, last, key)) {
            const int len = PQgetlength(r, last, key);
            const char* p = PQgetvalue(r, last, key);
            const unsigned int type = PQftype(r, key);
            if (type == OidInt8 && len == 8)
                session_->lastInsertKey = qint64(readBig(p, 8));
            else if ((type == OidInt4 || type == OidOid) && len == 4)
                session_->lastInsertKey = type == OidInt4 ? qint32(readBig(p, 4)) : qint64(readBig(p, 4));
            else if (type == OidInt2 && len == 2)
                session_->lastInsertKey = qint16(readBig(p, 2));
        }
        rows_ = 0;
    }
    if (rows_ > 0)
        learnTimeOfDay();
    row_ = 0;
    if (rows_ > 0)
        return true;
    row_ = rows_;
    return false;
}

void PgCursor::learnTimeOfDay()
{
    if (timeOfDayKnown_)
        return;
    timeOfDayKnown_ = true;
    timeOfDay_.assign(columns_.size(), 0);
    for (size_t i = 0; i < columns_.size(); ++i) {
        if (columns_[i].type != OidTimestamp)
            continue;
        const PgSession::TableInfo* t = session_->table(columns_[i].table);
        const auto it = t ? t->columns.constFind(columns_[i].tableColumn)
                          : PgSession::TableInfo::Columns::const_iterator();
        timeOfDay_[i] = t && it != t->columns.constEnd()
            && describeDeclaredType(it->declaredType).type == FieldType::Time;
    }
}

bool PgCursor::nextStreamed()
{
    if (result_)
        PQclear(result_);
    result_ = nullptr;
    rows_ = 0;
    row_ = -1;
    if (session_->stream != this) { // the session was closed meanwhile
        feed_ = Feed::Done;
        throw DbError(session_->lastError = QStringLiteral("The database is not open"));
    }
    pg_conn* conn = session_->conn();
    pg_result* r = PQgetResult(conn);
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (status == PGRES_SINGLE_TUPLE) {
        result_ = r;
        rows_ = 1;
        row_ = 0;
        return true;
    }
    // The end or a failure: the rest of the answer is read, and the connection is free again.
    session_->stream = nullptr;
    feed_ = Feed::Done;
    if (r)
        while (pg_result* rest = PQgetResult(conn))
            PQclear(rest);
    if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK && status != PGRES_EMPTY_QUERY)
        session_->fail(r);
    changes_ = session_->account(r);
    const int all = status == PGRES_TUPLES_OK ? PQntuples(r) : 0;
    if (all > 0) { // the rows came in one answer after all
        result_ = r;
        rows_ = all;
        row_ = 0;
        feed_ = Feed::Whole;
        return true;
    }
    PQclear(r);
    return false;
}

void PgCursor::park()
{
    if (session_->stream != this)
        return;
    session_->stream = nullptr;
    feed_ = Feed::Parked;
    clearParked();
    pg_conn* conn = session_->conn();
    const size_t width = columns_.size();
    bool ended = false;
    while (pg_result* r = conn ? PQgetResult(conn) : nullptr) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_SINGLE_TUPLE || status == PGRES_TUPLES_OK) {
            const int rows = PQntuples(r);
            for (int row = 0; row < rows; ++row) {
                for (size_t c = 0; c < width; ++c) {
                    if (PQgetisnull(r, row, int(c))) {
                        parked_.at.push_back(0);
                        parked_.lengths.push_back(-1);
                        continue;
                    }
                    const int len = PQgetlength(r, row, int(c));
                    const char* p = PQgetvalue(r, row, int(c));
                    parked_.at.push_back(qint64(parked_.bytes.size()));
                    parked_.lengths.push_back(len);
                    parked_.bytes.insert(parked_.bytes.end(), p, p + len);
                }
            }
            parked_.rows += rows;
        }
        if (status == PGRES_SINGLE_TUPLE) {
            PQclear(r);
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
            ended = true;
            changes_ = session_->account(r);
            PQclear(r);
        } else if (!parked_.failed) {
            // Told when the reading gets there, not to the statement that came in between.
            ended = true;
            const QString lastError = session_->lastError;
            const PgError e = session_->failure(r);
            session_->lastError = lastError;
            parked_.failed = true;
            parked_.message = e.message();
            parked_.state = e.sqlState();
        } else {
            PQclear(r);
        }
    }
    if (!ended && !parked_.failed) {
        parked_.failed = true;
        parked_.state = QStringLiteral("08006");
        parked_.message = pgFaultCause(parked_.state);
    }
}

bool PgCursor::nextParked()
{
    if (result_) // the row that was current when the rest was taken in
        PQclear(result_);
    result_ = nullptr;
    rows_ = 0;
    row_ = -1;
    if (parked_.next < parked_.rows) {
        parkedRow_ = parked_.next++;
        return true;
    }
    feed_ = Feed::Done;
    const bool failed = parked_.failed;
    const QString message = parked_.message;
    const QString state = parked_.state;
    clearParked();
    if (failed && !pgFaultCause(state).isEmpty())
        throw ServerFault(session_->lastError = message);
    if (failed)
        throw PgError(session_->lastError = message, state);
    return false;
}

void PgCursor::clearParked()
{
    parked_ = ParkedRows();
    parkedRow_ = -1;
}

void PgCursor::abandon() noexcept
{
    if (session_->stream != this)
        return;
    session_->stream = nullptr;
    feed_ = Feed::Done;
    pg_conn* conn = session_->conn();
    if (!conn)
        return;
    // What has come is read without waiting. A long answer still coming is cancelled, unless
    // a transaction is open, which a cancelled statement would fail: then it is read to its end.
    bool ended = false;
    if (PQconsumeInput(conn)) {
        while (!PQisBusy(conn)) {
            pg_result* r = PQgetResult(conn);
            if (!r) {
                ended = true;
                break;
            }
            PQclear(r);
        }
    }
    if (ended)
        return;
    if (session_->streamStatus == PQTRANS_IDLE) {
        if (PGcancel* cancel = PQgetCancel(conn)) {
            char why[256];
            PQcancel(cancel, why, int(sizeof why));
            PQfreeCancel(cancel);
        }
    }
    while (pg_result* r = PQgetResult(conn))
        PQclear(r);
}

bool PgCursor::rawCell(int rc, const char*& p, int& len) const
{
    if (parkedRow_ >= 0) {
        const size_t k = size_t(parkedRow_) * columns_.size() + size_t(rc);
        len = parked_.lengths[k];
        if (len < 0)
            return false;
        p = parked_.bytes.empty() ? "" : parked_.bytes.data() + parked_.at[k];
        return true;
    }
    if (!result_ || row_ < 0 || row_ >= rows_ || PQgetisnull(result_, row_, rc))
        return false;
    p = PQgetvalue(result_, row_, rc);
    len = PQgetlength(result_, row_, rc);
    return true;
}

QString PgCursor::columnName(int column) const
{
    return QString::fromUtf8(columns_[size_t(visible_[size_t(column)])].name);
}

ColumnSource PgCursor::columnSource(int column) const
{
    const Column& c = columns_[size_t(visible_[size_t(column)])];
    ColumnSource s;
    const PgSession::TableInfo* t = session_->table(c.table);
    if (!t)
        return s;
    const auto it = t->columns.constFind(c.tableColumn);
    if (it == t->columns.constEnd())
        return s;
    // A view's row key is no row's key, as a view's rowid on the file is Null from no table: a
    // query of a view is not one to post to.
    if (t->view && it->name == QLatin1String("zel_rowid"))
        return s;
    s.table = t->name;
    s.column = it->name;
    s.declaredType = it->declaredType;
    return s;
}

ColumnTraits PgCursor::columnTraits(int column) const
{
    const Column& c = columns_[size_t(visible_[size_t(column)])];
    const PgSession::TableInfo* t = session_->table(c.table);
    if (!t)
        return {};
    const auto it = t->columns.constFind(c.tableColumn);
    return it == t->columns.constEnd() ? ColumnTraits() : it->traits;
}

CellView PgCursor::cell(int column) const
{
    CellView cell;
    const int rc = visible_[size_t(column)];
    const char* p = nullptr;
    int len = 0;
    if (!rawCell(rc, p, len))
        return cell;
    auto dateCell = [&](int (*write)(qint64, char*), qint64 v) {
        char* out = scratch_.data() + size_t(rc) * DateTextCapacity;
        cell.cls = StorageClass::Text;
        cell.bytes = QByteArrayView(out, write(v, out));
    };
    switch (columns_[size_t(rc)].type) {
    case OidInt2:
        if (len == 2) {
            cell.cls = StorageClass::Integer;
            cell.i = qint16(readBig(p, 2));
        }
        break;
    case OidInt4:
        if (len == 4) {
            cell.cls = StorageClass::Integer;
            cell.i = qint32(readBig(p, 4));
        }
        break;
    case OidOid:
        if (len == 4) {
            cell.cls = StorageClass::Integer;
            cell.i = qint64(quint32(readBig(p, 4)));
        }
        break;
    case OidInt8:
        if (len == 8) {
            cell.cls = StorageClass::Integer;
            cell.i = qint64(readBig(p, 8));
        }
        break;
    case OidBool:
        if (len == 1) {
            cell.cls = StorageClass::Integer;
            cell.i = p[0] ? -1 : 0;
        }
        break;
    case OidFloat4:
        if (len == 4) {
            cell.cls = StorageClass::Real;
            cell.r = float4At(p);
        }
        break;
    case OidFloat8:
        if (len == 8) {
            cell.cls = StorageClass::Real;
            cell.r = float8At(p);
        }
        break;
    case OidNumeric:
        cell.cls = StorageClass::Real;
        cell.r = numericValue(p, len);
        break;
    case OidTimestamp:
        if (len == 8) {
            const qint64 micros = qint64(readBig(p, 8));
            const qint64 sinceDayZero = micros - PgDayZeroMicros;
            if (rc < int(timeOfDay_.size()) && timeOfDay_[size_t(rc)] && sinceDayZero >= 0
                && sinceDayZero < 86400LL * 1000000LL)
                dateCell(timeText, sinceDayZero); // a TIME column's time of day, as the file keeps it
            else
                dateCell(stampText, micros);
        }
        break;
    case OidTimestampTz:
        if (len == 8) {
            // Shown in this computer's time zone, which is the session's.
            qint64 micros = qint64(readBig(p, 8));
            if (micros != std::numeric_limits<qint64>::max() && micros != std::numeric_limits<qint64>::min()) {
                const qint64 unixSeconds = micros / 1000000 + 946684800;
                micros += qint64(QTimeZone::systemTimeZone().offsetFromUtc(QDateTime::fromSecsSinceEpoch(unixSeconds)))
                    * 1000000;
            }
            dateCell(stampText, micros);
        }
        break;
    case OidDate:
        if (len == 4)
            dateCell([](qint64 v, char* out) { return dateText(qint32(v), out); }, qint32(readBig(p, 4)));
        break;
    case OidTime:
        if (len == 8)
            dateCell(timeText, qint64(readBig(p, 8)));
        break;
    case OidText:
    case OidVarchar:
    case OidBpchar:
    case OidName:
    case OidChar:
    case OidJson:
    case OidXml:
    case OidUnknown:
        cell.cls = StorageClass::Text;
        cell.bytes = QByteArrayView(p, len);
        break;
    default: // bytea, and the binary form of any other type
        cell.cls = StorageClass::Blob;
        cell.bytes = QByteArrayView(p, len);
        break;
    }
    return cell;
}

StorageClass PgCursor::storageClass(int column) const
{
    return cell(column).cls;
}

qint64 PgCursor::int64(int column) const
{
    const CellView c = cell(column);
    return c.cls == StorageClass::Real ? qint64(c.r) : c.i;
}

double PgCursor::real(int column) const
{
    const CellView c = cell(column);
    return c.cls == StorageClass::Integer ? double(c.i) : c.r;
}

QByteArrayView PgCursor::bytes(int column) const
{
    return cell(column).bytes;
}

void PgCursor::readRow(CellView* cells, int count) const
{
    for (int c = 0; c < count; ++c)
        cells[c] = cell(c);
}

// ---- The backend ----

std::unique_ptr<PgBackend> PgBackend::open(const BackendTarget& target, int lockWaitMs)
{
    auto session = std::make_shared<PgSession>();
    PgConnectOptions o;
    if (!target.host.isEmpty())
        o.host = target.host;
    o.port = target.port > 0 ? target.port : 5432;
    o.database = target.database;
    o.user = target.user;
    o.password = target.password;
    if (target.connectTimeoutSeconds > 0)
        o.connectTimeoutSeconds = target.connectTimeoutSeconds;
    try {
        session->client.open(o);
    } catch (const PgError& e) {
        // The user reads the cause; libpq's words go to standard error.
        std::fprintf(stderr, "zel2000: %s\n", e.what());
        const QString cause = pgFaultCause(e.sqlState());
        throw ServerFault(cause.isEmpty() ? pgFaultCause(QStringLiteral("08001")) : cause);
    }
    std::unique_ptr<PgBackend> backend(new PgBackend(session));
    session->lockWaitMs = qMax(0, lockWaitMs);
    try {
        // The library's tables live in the schema public whoever logs in (a schema named after
        // the user would give each user tables of his own); the Jet functions in zel.
        backend->exec(QByteArrayLiteral("SET search_path TO public, zel"));
        backend->applyLockWait();
    } catch (const ServerFault&) {
        throw;
    } catch (const DbError& e) {
        throw DbError(
            QStringLiteral("%1 (server %2:%3, database %4)").arg(e.message(), o.host).arg(o.port).arg(o.database));
    }
    return backend;
}

PgBackend::PgBackend(std::shared_ptr<PgSession> session) : session_(std::move(session)) {}

PgBackend::~PgBackend()
{
    close();
}

pg_conn* PgBackend::handle() const
{
    return session_->conn();
}

bool PgBackend::isOpen() const
{
    return session_->conn() != nullptr || session_->disconnected;
}

void PgBackend::close()
{
    session_->disconnected = false;
    session_->held = false;
    session_->unused.clear(); // the server drops them with the session
    session_->stream = nullptr;
    session_->copyPending = 0;
    session_->client.close();
}

std::unique_ptr<Cursor> PgBackend::prepare(QByteArrayView sql)
{
    return std::make_unique<PgCursor>(session_, sql);
}

void PgBackend::exec(QByteArrayView sql)
{
    ++session_->statementsRun;
    pg_conn* conn = session_->live();
    const QByteArray text = sql.toByteArray();
    if (text.trimmed().isEmpty())
        throw DbError(session_->lastError = QStringLiteral("Empty statement"));
    if (!PQsendQuery(conn, text.constData()))
        session_->fail(nullptr);
    // Every statement's result, to count its changes; the first failure is the one reported
    // (the server runs none after it).
    pg_result* failed = nullptr;
    while (pg_result* r = PQgetResult(conn)) {
        const ExecStatusType status = PQresultStatus(r);
        if (pgIsCopy(status)) {
            PQclear(r);
            pgEndCopy(conn, status);
        } else if (status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_EMPTY_QUERY) {
            session_->account(r);
            PQclear(r);
        } else if (!failed) {
            failed = r;
        } else {
            PQclear(r);
        }
    }
    if (failed)
        session_->fail(failed);
    if (PQstatus(conn) == CONNECTION_BAD)
        session_->fail(nullptr);
}

void PgBackend::beginWrite()
{
    session_->held = false; // a transaction lost with its connection was ended by its caller
    if (session_->lockWaitHook) {
        beginWatchedWrite();
        session_->held = true;
        return;
    }
    // One writer at a time, as BEGIN IMMEDIATE on the file: the lock is the transaction's and
    // ends with it; waiting for it ends after lock_timeout.
    try {
        exec(QByteArrayLiteral("BEGIN; SELECT pg_catalog.pg_advisory_xact_lock(") + QByteArray::number(WriteLockKey)
             + ')');
    } catch (const DbError&) {
        if (session_->conn() && PQtransactionStatus(session_->conn()) != PQTRANS_IDLE)
            PQclear(PQexec(session_->conn(), "ROLLBACK"));
        throw;
    }
    session_->held = true;
}

void PgBackend::beginWatchedWrite()
{
    // The lock is tried, and while another session holds it tried again now and then, the hook
    // called in between: the user sees the wait and may stop it.
    pg_conn* conn = session_->live();
    const QByteArray tryLock = "SELECT pg_catalog.pg_try_advisory_xact_lock(" + QByteArray::number(WriteLockKey) + ')';
    auto giveUp = [conn] {
        if (PQtransactionStatus(conn) != PQTRANS_IDLE)
            PQclear(PQexec(conn, "ROLLBACK"));
    };
    QElapsedTimer waited;
    waited.start();
    pg_result* r = PQexec(conn, ("BEGIN; " + tryLock).constData());
    for (;;) {
        if (PQresultStatus(r) != PGRES_TUPLES_OK || PQntuples(r) != 1) {
            const PgError e = session_->failure(r);
            giveUp();
            if (!pgFaultCause(e.sqlState()).isEmpty())
                throw ServerFault(e.message());
            throw e;
        }
        const bool got = PQgetvalue(r, 0, 0)[0] == 't';
        PQclear(r);
        if (got)
            return;
        if (waited.elapsed() >= session_->lockWaitMs) {
            giveUp();
            throw PgError(session_->lastError = lockTimeoutMessage(), QStringLiteral("55P03"));
        }
        if (!session_->lockWaitHook(int(waited.elapsed()))) {
            giveUp();
            throw LockWaitStopped(
                session_->lastError = QStringLiteral("已停止等待其他用户写入完成，没有写入任何内容。"));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        r = PQexec(conn, tryLock.constData());
    }
}

void PgBackend::setReconnectPrompt(std::function<bool(const QString&)> prompt)
{
    session_->askRetry = std::move(prompt);
}

void PgBackend::setLockWaitHook(std::function<bool(int)> hook)
{
    session_->lockWaitHook = std::move(hook);
}

void PgBackend::endTransaction(const char* sql)
{
    if (std::exchange(session_->held, false) && (!session_->conn() || PQstatus(session_->conn()) == CONNECTION_BAD)) {
        // The server ended the transaction with the connection: nothing of it was saved.
        if (std::strcmp(sql, "ROLLBACK") == 0)
            return;
        throw ServerFault(session_->lastError = pgFaultCause(QStringLiteral("08006")));
    }
    if (std::strcmp(sql, "ROLLBACK") == 0) {
        session_->finishCopy(true); // undone whatever it did
    } else if (session_->copyPending) {
        try {
            session_->finishCopy(false);
        } catch (const DbError&) {
            // Rows the server refused: the transaction ends undone, as a COMMIT of a failed
            // transaction does, with the server's reason.
            if (session_->conn())
                PQclear(PQexec(session_->conn(), "ROLLBACK"));
            if (session_->lockWaitStale)
                applyLockWait();
            throw;
        }
    }
    pg_conn* conn = session_->live();
    const bool failedBefore = PQtransactionStatus(conn) == PQTRANS_INERROR;
    pg_result* r = PQexec(conn, sql);
    if (PQresultStatus(r) != PGRES_COMMAND_OK)
        session_->fail(r);
    // The server answers COMMIT of a failed transaction with a rollback, not an error: nothing
    // was saved, and the caller must hear so.
    const bool rolledBack = std::strcmp(sql, "COMMIT") == 0
        && (failedBefore || pgStartsWith(PQcmdStatus(r), "ROLLBACK"));
    PQclear(r);
    if (session_->lockWaitStale)
        applyLockWait();
    if (rolledBack)
        throw PgError(session_->lastError = QStringLiteral(
                          "The transaction failed and was rolled back: nothing was saved"),
                      QStringLiteral("25P02"));
}

void PgBackend::commit()
{
    implicitDepth_ = 0;
    if (!session_->behind.isEmpty() && session_->conn() && PQtransactionStatus(session_->conn()) == PQTRANS_INTRANS)
        session_->moveSequences(session_->behind);
    endTransaction("COMMIT");
}

void PgBackend::rollback()
{
    implicitDepth_ = 0;
    session_->behind.clear();
    endTransaction("ROLLBACK");
}

void PgBackend::savepoint(QByteArrayView name)
{
    // The server takes savepoints only inside a transaction; outside one the savepoint begins
    // it, as SQLite's does.
    if (implicitDepth_ > 0) {
        ++implicitDepth_;
    } else if (!inTransaction()) {
        exec("BEGIN");
        implicitDepth_ = 1;
        session_->held = true;
    }
    try {
        exec(QByteArray("SAVEPOINT ").append(name));
    } catch (const DbError&) {
        if (implicitDepth_ == 1) {
            implicitDepth_ = 0;
            if (session_->conn())
                PQclear(PQexec(session_->conn(), "ROLLBACK"));
        } else if (implicitDepth_ > 1) {
            --implicitDepth_;
        }
        throw;
    }
}

void PgBackend::release(QByteArrayView name)
{
    exec(QByteArray("RELEASE SAVEPOINT ").append(name));
    if (implicitDepth_ > 0 && --implicitDepth_ == 0)
        commit();
}

void PgBackend::rollbackTo(QByteArrayView name)
{
    // A COPY still unanswered came after the last savepoint (taking one reads the answer):
    // the rollback undoes it, whatever it did.
    session_->finishCopy(true);
    exec(QByteArray("ROLLBACK TO SAVEPOINT ").append(name));
}

bool PgBackend::inTransaction() const
{
    if (!session_->conn())
        return session_->held && session_->disconnected; // lost, and still to be ended by its caller
    if (session_->held && PQstatus(session_->conn()) == CONNECTION_BAD)
        return true; // lost with the connection, and still to be ended by its caller
    const PGTransactionStatusType s = session_->status();
    return s == PQTRANS_INTRANS || s == PQTRANS_INERROR || s == PQTRANS_ACTIVE;
}

qint64 PgBackend::lastInsertKey() const
{
    return session_->lastInsertKey;
}

qint64 PgBackend::rowsChanged() const
{
    return session_->rowsChanged;
}

qint64 PgBackend::totalChanges() const
{
    return session_->totalChanges;
}

qint64 PgBackend::othersVersion() const
{
    // The current snapshot changes whenever a transaction that wrote ends or begins writing:
    // its xmax moves, or its list of transactions in progress changes.
    if (!session_->conn() || PQtransactionStatus(session_->conn()) == PQTRANS_INERROR)
        return 0;
    try {
        const PgResult r = session_->client.exec(
            QByteArrayLiteral("SELECT pg_catalog.hashtextextended(pg_catalog.pg_current_snapshot()::text, 0)"));
        return r.rowCount() == 1 ? r.integer(0, 0) : 0;
    } catch (const DbError&) {
        return 0;
    }
}

void PgBackend::setLockWait(int milliseconds)
{
    session_->lockWaitMs = qMax(0, milliseconds);
    applyLockWait();
}

void PgBackend::applyLockWait()
{
    if (!session_->conn())
        return;
    const PGTransactionStatusType s = session_->status();
    // lock_timeout 0 would wait for ever: no wait at all is the shortest one the server knows.
    const QByteArray sql = "SET lock_timeout = " + QByteArray::number(qMax(1, session_->lockWaitMs));
    if (s == PQTRANS_INERROR) {
        session_->lockWaitStale = true;
        return;
    }
    exec(sql);
    session_->lockWaitStale = s != PQTRANS_IDLE;
}

int PgBackend::lockWait() const
{
    return session_->lockWaitMs;
}

QString PgBackend::lastError() const
{
    return session_->conn() ? session_->lastError : QStringLiteral("The database is not open");
}

std::vector<qint64> PgBackend::copyRows(const QString& table, const QStringList& columns, const QString& key,
                                        const Cursor* insert, const CellView* cells, int rows)
{
    std::vector<qint64> keys;
    if (rows <= 0)
        return keys;
    const auto* typed = dynamic_cast<const PgCursor*>(insert);
    if (typed) // a sequence the rows take numbers from is past the numbers given before
        session_->beforeInsert(typed->statementName());
    // The keys first, one round trip: a sequence gives each value once, whoever else takes
    // numbers meanwhile, so the keys are the rows' own even when they are not consecutive.
    const PgResult taken = session_->client.exec(
        QByteArrayLiteral(
            "SELECT pg_catalog.nextval(q.s) FROM (SELECT pg_catalog.pg_get_serial_sequence($1, $2)::regclass "
            "AS s OFFSET 0) q, pg_catalog.generate_series(1, $3) WHERE q.s IS NOT NULL"),
        {QVariant(table), QVariant(key), QVariant(rows)});
    if (taken.rowCount() != rows)
        return keys;
    keys.resize(size_t(rows));
    for (int i = 0; i < rows; ++i)
        keys[size_t(i)] = taken.integer(i, 0);

    QByteArray sql = "COPY " + table.toUtf8() + " (";
    for (const QString& c : columns)
        sql += c.toUtf8() + ", ";
    sql += "\"" + QByteArray(key.toUtf8()).replace('"', "\"\"") + "\") FROM STDIN";
    pg_conn* conn = session_->live();
    const bool copyInTransaction = PQtransactionStatus(conn) == PQTRANS_INTRANS;
    pg_result* r = PQexec(conn, sql.constData());
    if (PQresultStatus(r) != PGRES_COPY_IN) {
        if (PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
            PQclear(r), r = nullptr;
        session_->fail(r);
    }
    PQclear(r);
    const int width = int(columns.size());
    std::vector<unsigned int> types(static_cast<size_t>(width));
    for (int c = 0; c < width; ++c)
        types[size_t(c)] = typed ? typed->parameterType(c + 1) : 0;
    // Sent a few hundred kilobytes at a time, while the server reads what came before.
    std::vector<char> data;
    constexpr size_t SendBytes = 256 * 1024;
    data.reserve(SendBytes + 4096);
    bool sent = true;
    char buf[32];
    for (int row = 0; row < rows && sent; ++row) {
        for (int c = 0; c < width; ++c) {
            pgCopyCell(data, cells[size_t(row) * size_t(width) + size_t(c)], types[size_t(c)]);
            data.push_back('\t');
        }
        data.insert(data.end(), buf, std::to_chars(buf, buf + sizeof buf, keys[size_t(row)]).ptr);
        data.push_back('\n');
        if (data.size() >= SendBytes || row == rows - 1) {
            sent = PQputCopyData(conn, data.data(), int(data.size())) == 1;
            data.clear();
        }
    }
    PQputCopyEnd(conn, sent ? nullptr : "the rows could not be sent");
    session_->copyPending = rows;
    // Inside a transaction the server's answer is read by the next statement (a failure fails
    // that statement, and the transaction cannot commit); the caller goes on meanwhile.
    // Outside one it is waited for here: nothing else would report it.
    if (!sent || !copyInTransaction)
        session_->finishCopy(false);
    session_->rowsChanged = rows;
    session_->totalChanges += rows;
    session_->lastInsertKey = keys.back();
    // Numbers the rows gave an autonumber column themselves: its sequence moves past them, as
    // after the insert the rows stand for.
    if (typed)
        session_->afterInsert(typed->statementName(), rows);
    return keys;
}

qint64 PgBackend::statementsRun() const
{
    return session_->statementsRun;
}

QString PgBackend::rowKey(const QString& table) const
{
    const auto it = session_->rowKeys.constFind(table);
    if (it != session_->rowKeys.constEnd())
        return *it;
    if (!session_->conn() || PQtransactionStatus(session_->conn()) == PQTRANS_INERROR)
        return {};
    try {
        // The table as the library spells it, else as Jet finds it, without regard to case; a
        // view has no rows of its own to locate.
        const PgResult r = session_->client.exec(
            QByteArrayLiteral("SELECT a.attname FROM pg_catalog.pg_class c "
                              "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attname = 'zel_rowid' "
                              "AND NOT a.attisdropped "
                              "WHERE c.relkind IN ('r', 'p') AND pg_catalog.pg_table_is_visible(c.oid) "
                              "AND lower(c.relname) = lower($1) "
                              "ORDER BY c.relname = $1 DESC LIMIT 1"),
            {QVariant(table)});
        const QString key = r.rowCount() == 1 ? r.text(0, 0) : QString();
        session_->rowKeys.insert(table, key);
        return key;
    } catch (const DbError&) {
        return {};
    }
}

} // namespace zel::db
