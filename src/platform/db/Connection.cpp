// Connection: opening and closing a library, and preparing, binding and running Jet statements
// (including those that SQLite runs in several steps).

#include "platform/db/Connection.h"
#include "platform/db/ConnectionString.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/JetTypes.h"
#include "platform/db/LibraryFile.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/PgBackend.h"
#include "platform/db/PgJetFunctions.h"
#include "platform/db/ServerCatalog.h"
#include "platform/db/SqliteBackend.h"
#include "platform/db/StatementPool.h"
#include "platform/db/TranslationCache.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#include <unistd.h>
#endif

namespace zel::db {

using internal::dbMessage;
using internal::inSavepoint;
using internal::withSource;

namespace {

// Numbers the openings of libraries in this process, so that a statement kept from one opening
// is never taken for one of the next.
std::atomic<quint64> openings{0};

// The size is in bytes and is turned into pages by dividing by pageSize_: with pages of 4096 bytes
// it is 33554432 / 4096 = 8192 pages. That figure is the threshold of both releaseCacheAfter() and
// beginLongReading(), so the two agree on which readings are long.
constexpr qint64 CacheBytes = qint64(32768) * 1024;           // the page cache's size (cache_size)
constexpr qint64 LongReadingCacheBytes = qint64(1024) * 1024; // its size during a long reading

// The year comes first and month and day are padded to two digits, so for four-digit years the
// texts sort in the order of the dates.
QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A time of exactly midnight is left out, so such a value is bound just as a plain date is: 5
// March 2024 00:00 gives "2024-03-05", while 14:30 on that day gives "2024-03-05 14:30:00".
// Milliseconds are dropped, but half a second past midnight is not midnight and gives "2024-03-05
// 00:00:00".
QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

// The cache and the pool exist from the start, so they are not null on a connection that was never
// opened. The pool is marked open only by openFile() and openServer(), which both put new ones in
// place.
Connection::Connection() : cache_(std::make_unique<TranslationCache>()), pool_(std::make_shared<StatementPool>()) {}

Connection::~Connection()
{
    close();
}

// Chooses the kind of library by the provider, whose letter case does not matter. The checks of
// the string come before openServer() or openFile(), so a string refused here leaves the library
// that is open now untouched; once one of those two is called, the old library is closed whatever
// happens next.
void Connection::open(const QString& connectionString, bool createIfMissing)
{
    const QHash<QString, QString> parts = splitConnectionString(connectionString);
    const QString provider = parts.value(QStringLiteral("provider"));
    if (provider.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0) {
        BackendTarget target;
        target.kind = BackendKind::PostgresServer;
        target.host = parts.value(QStringLiteral("data source"), parts.value(QStringLiteral("server")));
        const QString port = parts.value(QStringLiteral("port"));
        bool ok = true;
        // An absent port means 5432. A text that is no number clears ok, and a number outside 1 to
        // 65535 is refused too, so "abc" and "70000" both end in the error below.
        target.port = port.isEmpty() ? 5432 : port.toInt(&ok);
        if (!ok || target.port <= 0 || target.port > 65535)
            throw DbError(QStringLiteral("The connection string gives a bad port: %1").arg(port));
        target.database = parts.value(QStringLiteral("initial catalog"), parts.value(QStringLiteral("database")));
        target.user = parts.value(QStringLiteral("user id"));
        target.password = parts.value(QStringLiteral("password"));
        const QString timeout = parts.value(QStringLiteral("connect timeout"));
        // The timeout is brought into 1 to 600 seconds rather than refused: "0" and a text that is
        // no number (toInt gives 0) become 1, "9999" becomes 600. Without the entry the target
        // keeps its own default.
        if (!timeout.isEmpty())
            target.connectTimeoutSeconds = qBound(1, timeout.toInt(), 600);
        if (target.database.isEmpty())
            throw DbError(QStringLiteral("The connection string names no database"));
        openServer(target);
        // Set only after openServer() has returned, because its close() empties the string.
        connectionString_ = connectionString;
        return;
    }
    if (provider.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Unsupported connection: the provider \"%1\" is not available")
                          .arg(provider.isEmpty() ? connectionString : provider));
    const QString file = parts.value(QStringLiteral("data source"));
    if (file.isEmpty())
        throw DbError(QStringLiteral("The connection string names no data source"));
    openFile(file, createIfMissing);
    // Replaces the short string that openFile() composed with the one the caller gave, other
    // entries included.
    connectionString_ = connectionString;
}

// Closes the old library first, so a failure to open the new one leaves the connection closed and
// not on the old file.
void Connection::openFile(const QString& path, bool createIfMissing)
{
    close();
    if (!createIfMissing && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("文件“%1”不存在。").arg(QDir::toNativeSeparators(path)));
    std::unique_ptr<SqliteBackend> file = SqliteBackend::openFile(path, createIfMissing, lockWaitMs_);
    // db_ only borrows the handle; the backend owns it. It is read before the move because `file`
    // is null afterwards, and close() clears both together.
    db_ = file->handle();
    backend_ = std::move(file);
    opening_ = ++openings;
    catalog_.reset();
    // Translations and prepared statements belong to one opening: the same Jet text may need other
    // SQL on the next library, and a cursor belongs to the engine that prepared it. A Statement
    // still alive from an earlier opening shares the earlier pool, not this one.
    cache_ = std::make_unique<TranslationCache>();
    pool_ = std::make_shared<StatementPool>();
    pool_->open = true;
    fileName_ = path;
    connectionString_ = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    transactionDepth_ = 0;
    // The program never sets another page size, so the file keeps this one while it is open.
    pageSize_ = std::max<qint64>(512, nativeNumber(QStringLiteral("PRAGMA page_size")));
}

// Tells whether writes to a library file are bound to fail, either because SQLite opened it
// read-only or because its folder takes no new file. A closed connection and one to a server have
// no SQLite handle and give false.
bool isReadOnlyLibrary(const Connection& connection)
{
    sqlite3* db = nativeHandle(connection);
    if (!db)
        return false;
    if (sqlite3_db_readonly(db, "main") == 1)
        return true;
    // A write makes its journal beside the file: a folder that takes no new file takes no write.
    const QString folder = QFileInfo(connection.fileName()).absolutePath();
    // Making a file in a folder needs the right to enter it (X_OK) as well as the right to write
    // to it (W_OK), so both are asked for; access() gives 0 only when both are held.
    return ::access(QFile::encodeName(folder).constData(), W_OK | X_OK) != 0;
}

// Connects, brings the schema of Jet functions up to date, and only then takes over the backend.
// Until that point the server is held by a local pointer, so an error on the way drops it and
// leaves this connection closed.
void Connection::openServer(const BackendTarget& target)
{
    close();
    std::unique_ptr<PgBackend> server = PgBackend::open(target, lockWaitMs_);
    // The prompt and the hook may have been set while no server was open; they are handed over
    // before the first statement runs.
    server->setReconnectPrompt(reconnectPrompt_);
    server->setLockWaitHook(lockWaitHook_);
    // The Jet functions live in the schema zel of the database, marked with the digest of the
    // script that made them: a new database gets them, one made by another version of the
    // program gets this version's (the script replaces what it finds).
    {
        const QByteArray script = pgJetFunctionsSql();
        // The mark changes with any byte of the script, so an edited script is installed at the
        // next opening without a version number to keep up. It consists of "zel " and hex digits,
        // which is why it can stand between quotes in the COMMENT statement below.
        const QByteArray mark = "zel " + QCryptographicHash::hash(script, QCryptographicHash::Sha1).toHex();
        // A missing schema makes to_regnamespace() null; coalesce turns the missing mark into an
        // empty text, which never equals the mark. The second column tells a schema with another
        // mark or none from no schema at all, which decides below whether a failed installation
        // matters.
        std::unique_ptr<Cursor> c = server->prepare(
            "SELECT coalesce(obj_description(to_regnamespace('zel'), 'pg_namespace'), ''), "
            "to_regnamespace('zel') IS NOT NULL");
        const bool found = c->step();
        const bool current = found && c->bytes(0) == mark;
        const bool present = found && c->int64(1) != 0;
        // The query is ended before the write transaction begins on the same server connection.
        c.reset();
        if (!current) {
            // Script and mark are committed together. Were the mark written on its own, a script
            // that failed halfway could pass for complete at the next opening.
            server->beginWrite();
            try {
                server->exec(script);
                server->exec("COMMENT ON SCHEMA zel IS '" + mark + "'");
                server->commit();
            } catch (const DbError&) {
                // An error of the rollback itself is swallowed, so that the `throw` below passes
                // on the error that stopped the installation, the one that tells the cause.
                try {
                    server->rollback();
                } catch (const DbError&) {
                }
                // A user who may not replace them works with the functions there are.
                if (!present)
                    throw;
            }
        }
    }
    backend_ = std::move(server);
    db_ = nullptr;
    opening_ = ++openings;
    // The catalog refers to the backend, so it is made after backend_ is set, and close() drops it
    // before the backend.
    catalog_ = std::make_unique<ServerCatalog>(*backend_);
    catalogStale_ = false;
    cache_ = std::make_unique<TranslationCache>();
    pool_ = std::make_shared<StatementPool>();
    pool_->open = true;
    fileName_.clear();
    transactionDepth_ = 0;
}

// The last argument of 0 leaves SQLite's counter running, so callers can take the difference of
// two readings, as releaseCacheAfter() does. On a server or a closed connection the result is 0.
qint64 Connection::pagesRead() const
{
    int misses = 0;
    int highest = 0;
    if (db_)
        sqlite3_db_status(db_, SQLITE_DBSTATUS_CACHE_MISS, &misses, &highest, 0);
    return misses;
}

qint64 Connection::statementsRun() const
{
    return backend_ ? backend_->statementsRun() : 0;
}

void Connection::releaseCacheAfter(qint64 since)
{
    if (!db_)
        return;
    // With pages of 4096 bytes the cache is kept after 8192 pages read and given back from 8193
    // on.
    if (pagesRead() - since <= CacheBytes / pageSize_)
        return;
    sqlite3_db_release_memory(db_);
#ifdef __GLIBC__
    // The steady clock does not jump when the system's time is set, so the one-second gap between
    // trims holds.
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    if (lastTrim_ == 0 || now - lastTrim_ >= 1000) {
        malloc_trim(0); // the freed pages lie amid the heap: only a trim returns them
        lastTrim_ = now;
    }
#endif
}

bool Connection::beginLongReading(qint64 pages)
{
    if (!db_ || pages <= CacheBytes / pageSize_)
        return false;
    // Readings may overlap: the first one shrinks the cache and the others are only counted. A
    // negative cache_size is a size in KiB rather than in pages, so -1024 means 1 MiB whatever the
    // page size.
    if (longReadings_++ == 0)
        nativeNumber(QStringLiteral("PRAGMA cache_size=-%1").arg(LongReadingCacheBytes / 1024));
    return true;
}

void Connection::endLongReading()
{
    // The full size comes back only when the last of the overlapping readings ends: with two under
    // way, the first call takes the count to 1 and returns. A call after close(), which sets the
    // count to 0, does nothing and cannot take the count below zero.
    if (!db_ || longReadings_ == 0 || --longReadings_ > 0)
        return;
    nativeNumber(QStringLiteral("PRAGMA cache_size=-%1").arg(CacheBytes / 1024));
}

// Does nothing on a closed connection, so the opening functions and the destructor may call it
// freely. The lock wait, the prompt and the hook are kept for the next library.
void Connection::close()
{
    if (!backend_)
        return;
    // The order matters: the pooled statements and the catalog depend on the backend, and SQLite
    // does not fully close a database that still has unfinished statements.
    pool_->clear();
    catalog_.reset();
    backend_.reset();
    db_ = nullptr;
    transactionDepth_ = 0;
    longReadings_ = 0;
    fileName_.clear();
    connectionString_.clear();
}

void Connection::setLockWait(int milliseconds)
{
    // A negative wait counts as 0. The value is stored even when nothing is open, since both
    // opening functions pass it to the new backend.
    lockWaitMs_ = qMax(0, milliseconds);
    if (backend_)
        backend_->setLockWait(lockWaitMs_);
}

void Connection::setReconnectPrompt(std::function<bool(const QString&)> prompt)
{
    reconnectPrompt_ = std::move(prompt);
    // The cast gives null for a file library and for a closed connection; the prompt is then only
    // stored, for openServer() to hand on.
    if (auto* server = dynamic_cast<PgBackend*>(backend_.get()))
        server->setReconnectPrompt(reconnectPrompt_);
}

void Connection::setLockWaitHook(std::function<bool(int)> hook)
{
    lockWaitHook_ = std::move(hook);
    if (auto* server = dynamic_cast<PgBackend*>(backend_.get()))
        server->setLockWaitHook(lockWaitHook_);
}

void Connection::throwError(const QString& source) const
{
    throw DbError(withSource(backend_ ? backend_->lastError() : QStringLiteral("The database is not open"), source));
}

std::unique_ptr<Cursor> Connection::prepareRaw(const QByteArray& sql, const QString& source) const
{
    if (!backend_)
        throw DbError(withSource(QStringLiteral("The database is not open"), source));
    try {
        return backend_->prepare(sql);
    } catch (const DbError& e) {
        internal::rethrowWithSource(e, source);
    }
}

void Connection::exec(const QByteArray& sql, const QString& source)
{
    if (!backend_)
        throw DbError(withSource(QStringLiteral("The database is not open"), source));
    try {
        backend_->exec(sql);
    } catch (const DbError& e) {
        internal::rethrowWithSource(e, source);
    }
}

// Gives each parameter of the statement its value and insists that the names match both ways: an
// unknown name throws at once, a name left without a value throws after the loop. A name given
// twice is bound twice, and the later value stands.
void Connection::bind(Statement& st, const JetTranslation& t, const Params& params, const QString& source)
{
    Cursor& cursor = *st.cursor_;
    std::vector<bool> bound(t.params.size(), false);
    for (const auto& [rawName, value] : params) {
        QString name = rawName.startsWith(u':') ? rawName.mid(1) : rawName;
        // Names are looked up in lower case, so t.params must hold them that way; ":Name" and
        // "name" both find "name". The position in the list is also the slot, counted from 1: the
        // third name is bound to slot 3.
        const int index = t.params.indexOf(name.toLower());
        if (index < 0)
            throw DbError(withSource(QStringLiteral("The statement has no parameter :%1").arg(name), source));
        bound[index] = true;
        const int slot = index + 1;
        try {
            if (!value.isValid() || value.isNull()) {
                cursor.bindNull(slot);
                continue;
            }
            switch (value.typeId()) {
            case QMetaType::Bool:
                // True is -1, as in Jet, not 1. A column that holds another non-zero number for
                // true would not equal it, which is why sqlFor() changes such comparisons.
                cursor.bindInt(slot, value.toBool() ? -1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
            case QMetaType::ULong:
            case QMetaType::Char:
            case QMetaType::SChar:
            case QMetaType::UChar:
                cursor.bindInt(slot, value.toLongLong());
                break;
            case QMetaType::ULongLong:
                // SQL integers are signed with 64 bits, so a value above 9223372036854775807 is
                // stored as the negative number with the same bits: the highest unsigned value
                // becomes -1.
                cursor.bindInt(slot, qint64(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                cursor.bindReal(slot, value.toDouble());
                break;
            case QMetaType::QByteArray:
                // The cursor only views the bytes, so the statement keeps them; a temporary would
                // be gone before the first step. The text cases below do the same.
                cursor.bindBlob(slot, st.keep(value.toByteArray()));
                break;
            case QMetaType::QDate:
                cursor.bindText(slot, st.keep(dateText(value.toDate()).toUtf8()));
                break;
            case QMetaType::QDateTime:
                cursor.bindText(slot, st.keep(dateTimeText(value.toDateTime()).toUtf8()));
                break;
            case QMetaType::QTime:
                cursor.bindText(slot, st.keep(value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8()));
                break;
            default:
                // This error carries no source of its own, because the catch below adds it, as it
                // does for errors of the bind calls.
                if (!value.canConvert<QString>())
                    throw DbError(QStringLiteral("Parameter :%1 has a value of an unsupported type (%2)")
                                      .arg(name, QLatin1String(value.typeName())));
                cursor.bindText(slot, st.keep(value.toString().toUtf8()));
                break;
            }
        } catch (const DbError& e) {
            internal::rethrowWithSource(e, source);
        }
    }
    for (int i = 0; i < int(bound.size()); ++i)
        if (!bound[i])
            throw DbError(withSource(QStringLiteral("Parameter :%1 has no value").arg(t.params[i]), source));
}

// The SQL to run: a comparison of a column with a Boolean parameter reads the column by truth.
static QByteArray sqlFor(const JetTranslation& t, const Params& params)
{
    // Without such comparisons the parameters need no look, and the translation's one text serves
    // every call.
    if (t.boolComparisons.isEmpty())
        return t.sql;
    QList<bool> boolParams(t.params.size(), false);
    bool any = false;
    for (const auto& [rawName, value] : params) {
        if (value.typeId() != QMetaType::Bool)
            continue;
        const QString name = rawName.startsWith(u':') ? rawName.mid(1) : rawName;
        // A name the statement does not have is passed over here; bind() reports it.
        const int index = t.params.indexOf(name.toLower());
        if (index >= 0) {
            boolParams[index] = true;
            any = true;
        }
    }
    return any ? t.sqlWithBoolParams(boolParams) : t.sql;
}

Statement Connection::prepareTranslation(const JetTranslation& t, const Params& params, const QString& source)
{
    // The pool is searched by the final text, after the Boolean choice, so a statement that
    // compares a column with a Boolean does not share a cursor with the same Jet text given a
    // number.
    const QByteArray sql = sqlFor(t, params);
    std::unique_ptr<Cursor> cursor = backend_ ? pool_->take(sql) : nullptr;
    if (!cursor)
        cursor = prepareRaw(sql, source);
    // The statement gets the pool along with its cursor and so can hand the cursor back for reuse.
    // Those made from prepareRaw() alone, as in runSelectInto(), have no pool.
    Statement st(this, std::move(cursor), source, pool_);
    bind(st, t, params, source);
    return st;
}

Statement Connection::prepare(const QString& jetSql, const Params& params)
{
    const JetTranslation& t = translated(jetSql);
    if (t.kind != JetTranslation::Kind::Statement) {
        // These kinds have no single cursor to hand out, so they have already run when prepare()
        // returns, not at the caller's first step().
        execute(jetSql, params);
        return Statement();
    }
    return prepareTranslation(t, params, jetSql);
}

int Connection::execute(const QString& jetSql, const Params& params)
{
    const JetTranslation& cached = translated(jetSql);
    if (cached.kind == JetTranslation::Kind::Statement) {
        // Read before the statement runs, so that the reference into the cache is not needed
        // afterwards.
        const bool returnsRows = cached.returnsRows;
        Statement st = prepareTranslation(cached, params, jetSql);
        // Stepping to the end is what carries the statement out; rows that a query returns are
        // thrown away, and the result is then 0.
        while (st.step()) {
        }
        return returnsRows ? 0 : int(backend_->rowsChanged());
    }
    // A copy: running the statement may translate others and evict this one from the cache.
    const JetTranslation t = cached;
    switch (t.kind) {
    case JetTranslation::Kind::Statement:
        break;
    case JetTranslation::Kind::Script:
        if (!params.isEmpty())
            throw DbError(
                withSource(QStringLiteral("The statement has no parameter :%1").arg(params.first().first), jetSql));
        return runScript(t, jetSql);
    case JetTranslation::Kind::SelectInto:
        return runSelectInto(t, params, jetSql);
    case JetTranslation::Kind::Rebuild:
        if (!params.isEmpty())
            throw DbError(
                withSource(QStringLiteral("The statement has no parameter :%1").arg(params.first().first), jetSql));
        return rebuildTable(t, jetSql);
    }
    return 0;
}

QVariant Connection::scalar(const QString& jetSql, const Params& params)
{
    // Only one step is made, so further rows are not read. A statement without rows, such as an
    // UPDATE, is carried out by that step and gives an invalid QVariant.
    Statement st = prepare(jetSql, params);
    if (!st.step())
        return {};
    return st.value(0);
}

int Connection::runScript(const JetTranslation& t, const QString& source)
{
    if (!backend_)
        throwError(source);
    // An error in one statement leaves the function by exception, so the savepoint undoes the
    // earlier ones too.
    return inSavepoint(*backend_, [&] {
        int changes = 0;
        for (const QByteArray& sql : t.script) {
            exec(sql, source);
            changes += int(backend_->rowsChanged());
        }
        return changes;
    });
}

// Works in two passes inside one savepoint: the source query is run for one step to learn its
// columns, the table is created from them, and the query then runs again as the source of an
// INSERT. The parameters are therefore bound twice.
int Connection::runSelectInto(const JetTranslation& t, const Params& params, const QString& source)
{
    if (!backend_)
        throwError(source);
    return inSavepoint(*backend_, [&] {
        // Column names and types of the new table: the declared types of the source columns,
        // and for expressions the storage class of the first row. On a server the table is
        // created by Jet DDL, translated, so that it gets the server's types and row key.
        const bool server = backend_->kind() == BackendKind::PostgresServer;
        QStringList columns;
        QStringList names;
        QStringList sourceNames;
        {
            Statement st(this, prepareRaw(sqlFor(t, params), source), source);
            bind(st, t, params, source);
            const bool hasRow = st.step();
            QSet<QString> used;
            for (int i = 0; i < st.columnCount(); ++i) {
                QString name = st.columnName(i);
                sourceNames.append(JetTranslator::quoteName(name));
                // Names that differ only in letter case count as the same. Columns Name, Name1 and
                // Name become Name, Name1 and Name2: for the third, "name" and then "name1" are
                // taken, so k goes on to 2.
                QString unique = name;
                for (int k = 1; used.contains(unique.toLower()); ++k)
                    unique = name + QString::number(k);
                used.insert(unique.toLower());
                QString def;
                // A column read straight from a table keeps its declared type. In a file, text
                // columns get the JET collation spelled out, so VARCHAR(50) becomes VARCHAR(50)
                // COLLATE JET; without it the new table would compare texts by SQLite's default,
                // byte by byte.
                if (const QString decl = st.cursor_->columnSource(i).declaredType; !decl.isEmpty()) {
                    def = decl;
                    if (!server && describeDeclaredType(def).text)
                        def += QStringLiteral(" COLLATE JET");
                } else if (hasRow) {
                    // The first row alone decides. In a file this does not cut later values: an
                    // SQLite INTEGER column given 3.5 stores 3.5. With no row, or a null in it,
                    // the type stays empty.
                    switch (st.storageClass(i)) {
                    case StorageClass::Integer:
                        def = QStringLiteral("INTEGER");
                        break;
                    case StorageClass::Real:
                        def = QStringLiteral("DOUBLE");
                        break;
                    case StorageClass::Text:
                        def = server ? QStringLiteral("VARCHAR(255)") : QStringLiteral("VARCHAR(255) COLLATE JET");
                        break;
                    case StorageClass::Blob:
                        def = server ? QStringLiteral("LONGBINARY") : QStringLiteral("BLOB");
                        break;
                    case StorageClass::Null:
                        break;
                    }
                }
                // A server's column needs a type: an expression without a value gets a text.
                if (server && def.isEmpty())
                    def = QStringLiteral("VARCHAR(255)");
                names.append(JetTranslator::quoteName(unique));
                // The server's text is Jet SQL with bracketed names, since execute() translates
                // it; the file's goes to SQLite as it is. There an empty type is allowed, and
                // trimmed() takes off the space left after the name.
                columns.append(server ? u'[' + unique + QStringLiteral("] ") + def
                                      : (JetTranslator::quoteName(unique) + u' ' + def).trimmed());
            }
        }
        const QString table = JetTranslator::quoteName(t.table);
        if (server)
            execute(QStringLiteral("CREATE TABLE [") + t.table + QStringLiteral("] (")
                    + columns.join(QStringLiteral(", ")) + u')');
        else
            exec((QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", "))
                  + u')')
                     .toUtf8(),
                 source);
        // The server's tables have their row key besides: the columns are named, and the shown
        // columns of the source picked (a row key it reads stays hidden, as in its result).
        const QByteArray insert = server
            ? (QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
               + QStringLiteral(") SELECT ") + sourceNames.join(QStringLiteral(", ")) + QStringLiteral(" FROM ("))
                    .toUtf8()
                + sqlFor(t, params) + ") AS zel_source"
            : QByteArray("INSERT INTO ") + table.toUtf8() + ' ' + sqlFor(t, params);
        Statement st(this, prepareRaw(insert, source), source);
        bind(st, t, params, source);
        // An INSERT returns no rows, so one step copies everything, and the backend's count is
        // then the number of rows copied.
        st.step();
        return int(backend_->rowsChanged());
    });
}

Statement Connection::rawQuery(const char* sql, const QStringList& texts) const
{
    // A Statement holds a non-const connection, hence the cast, which lets the const schema
    // queries use this. The empty source keeps Jet text out of the error messages.
    Statement st(const_cast<Connection*>(this), prepareRaw(QByteArray(sql), QString()), QString());
    // A text beyond the statement's parameters is left out (a query that needs none of them).
    const int bound = std::min(int(texts.size()), st.cursor_->parameterCount());
    for (int i = 0; i < bound; ++i)
        st.cursor_->bindText(i + 1, st.keep(texts[i].toUtf8()));
    return st;
}

qint64 Connection::lastInsertId() const
{
    // Like the counters below, this gives 0 on a closed connection instead of throwing; only
    // backend() insists on an open one.
    return backend_ ? backend_->lastInsertKey() : 0;
}

qint64 Connection::totalChanges() const
{
    return backend_ ? backend_->totalChanges() : 0;
}

qint64 Connection::othersVersion() const
{
    return backend_ ? backend_->othersVersion() : 0;
}

BackendKind Connection::kind() const
{
    return backend_ ? backend_->kind() : BackendKind::SqliteFile;
}

Backend& Connection::backend() const
{
    if (!backend_)
        throw DbError(QStringLiteral("The database is not open"));
    return *backend_;
}

sqlite3* nativeHandle(const Connection& connection)
{
    // Null on a server and on a closed connection, so callers must test it, as isReadOnlyLibrary()
    // does. The connection still owns the handle, which is gone after close().
    return connection.db_;
}

} // namespace zel::db
