#pragma once
// The database connection: opens a library by an ADO-style connection string, parses Jet SQL
// text and runs it on SQLite. Every statement that takes a value from a user binds it as a
// named parameter (":Name").

#include "platform/db/Backend.h"
#include "platform/db/DbTypes.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace zel::db {

class Connection;
class DataSet;
class KeptStatement;
struct JetTranslation;
struct StatementPool;
class SqliteBackend;
class ServerCatalog;

// A prepared statement positioned before its first row. Column access is cheap (no QVariant),
// so a dataset can copy a million rows into its own storage at close to raw SQLite speed.
class Statement {
public:
    Statement() = default;
    Statement(Statement&&) noexcept;
    Statement& operator=(Statement&&) noexcept;
    ~Statement();

    bool isValid() const { return cursor_ != nullptr; }
    // Advances to the next row; false at the end. Throws DbError on failure.
    bool step();

    int columnCount() const;
    QString columnName(int i) const;
    // Type, size and source of column i, read from the declared type of the column it comes
    // from (an expression column gets its type from the first row's storage class).
    ColumnInfo columnInfo(int i) const;

    // Access to the current row's values.
    StorageClass storageClass(int i) const;
    bool isNull(int i) const { return storageClass(i) == StorageClass::Null; }
    qint64 int64(int i) const;
    double real(int i) const;
    QByteArrayView utf8(int i) const; // text as UTF-8, valid until the next step
    QByteArrayView blob(int i) const; // valid until the next step
    QString text(int i) const;        // any value as text; a null QString for Null
    QVariant value(int i) const;      // converted by the column's field type
    // The first `count` cells of the current row in one call (readers that store rows).
    void readRow(CellView* cells, int count) const;
    // The same packed for handing on in bulk (see PackedCells).
    void readRowPacked(PackedCells& out, int count) const;
    // The index of a column by name, compared without letter case; -1 when there is none.
    int columnIndex(const QString& name) const;
    // The value of a column by name; throws DbError when the statement has no such column.
    QVariant value(const QString& name) const;
    // How the backend runs the statement: the detail lines of its query plan, in order ("SCAN t",
    // "USE TEMP B-TREE FOR ORDER BY", ...); empty when the plan cannot be had.
    QStringList plan() const;

    // The SQLite statement under a file library's statement (null on a server), for the parts
    // of the engine that are SQLite's alone.
    sqlite3_stmt* handle() const;

private:
    friend class Connection;
    friend class KeptStatement;
    Statement(Connection* conn, std::unique_ptr<Cursor> cursor, const QString& source,
              std::shared_ptr<StatementPool> pool = {});
    FieldType fieldType(int i) const;
    void release();
    // Keeps a bound text or blob alive while the cursor views it.
    QByteArrayView keep(QByteArray bytes);
    Connection* conn_ = nullptr;
    std::unique_ptr<Cursor> cursor_;
    QString source_;                       // the Jet text, for error messages
    mutable std::vector<FieldType> types_; // declared field type per column, read once
    std::shared_ptr<StatementPool> pool_;  // takes the statement back for reuse
    std::vector<QByteArray> bound_;        // texts and blobs the cursor views
    quint64 opening_ = 0;                  // the connection's opening it was prepared on
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Opens by connection string. "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;..."
    // opens (and, with createIfMissing, creates) a SQLite library file; the Jet password is
    // accepted and ignored. "Provider=PostgreSQL;Data Source=<host>;Port=<port>;Initial
    // Catalog=<database>;User ID=<user>;Password=<password>" opens a library on a server (its
    // schema of Jet functions is created when missing). Another provider fails with a clear
    // error. Throws DbError.
    void open(const QString& connectionString, bool createIfMissing = false);
    void openFile(const QString& path, bool createIfMissing = false);
    // Opens a library on a server (see open()).
    void openServer(const BackendTarget& target);
    void close();
    bool isOpen() const { return backend_ != nullptr; }
    // What the library is: a file, or a database on a server (a closed connection: a file).
    BackendKind kind() const;
    QString connectionString() const { return connectionString_; }
    QString fileName() const { return fileName_; }

    // Jet SQL: translated, prepared and bound. Binding a name the statement does not have,
    // or leaving one of its names unbound, throws DbError. A statement that SQLite runs in
    // several steps (SELECT ... INTO, ALTER TABLE) runs here at once, all or nothing, and the
    // Statement returned has no rows.
    Statement prepare(const QString& jetSql, const Params& params = {});
    // Runs a statement that returns no rows; returns the number of rows changed.
    int execute(const QString& jetSql, const Params& params = {});
    // First column of the first row, or an invalid QVariant when there is no row.
    QVariant scalar(const QString& jetSql, const Params& params = {});

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const;

    qint64 lastInsertId() const;

    // Schema.
    QStringList tableNames() const; // user tables, without the engine's own
    QList<ColumnInfo> columns(const QString& table) const;
    // A library on a server: what the login may not use of it, the schemas ("schema zel") and
    // the system tables (those it may not read, add to, change and delete from); empty when it
    // may use all of it, and on a file.
    QStringList missingRights() const;
    bool tableExists(const QString& table) const;
    bool columnExists(const QString& table, const QString& column) const;
    // Primary key column of a table, or empty when it has none (then rowid is used).
    QString primaryKey(const QString& table) const;
    // Whether the column holds texts compared in the library's text order (text affinity, the
    // JET collation): its max() and ORDER BY follow zel::text::compareJetUtf8. Names may be
    // bracketed.
    bool isJetTextColumn(const QString& table, const QString& column) const;
    // Whether a trigger of the library (or of this connection's temporary schema) fires on the
    // table; true as well when it cannot be told.
    bool hasTriggers(const QString& table) const;
    // Whether the column is the table's rowid under another name (an INTEGER PRIMARY KEY, an
    // automatic number or not): a row that gives it gives its rowid. True as well when it cannot
    // be told.
    bool isRowidAlias(const QString& table, const QString& column) const;

    // Rowids of a table, for checks over the rows a run added one after the other. Names may be
    // bracketed; each throws DbError when the table cannot be read.
    // The table's highest rowid, 0 when it has no row.
    qint64 highestRowid(const QString& table) const;
    // The lowest rowid above `rowid`, 0 when there is none.
    qint64 nextRowid(const QString& table, qint64 rowid) const;
    // The number of rows whose rowids lie from `first` to `last`.
    qint64 rowsBetween(const QString& table, qint64 first, qint64 last) const;
    // Whether firstRepeat() can look at the column: the table has rowids and the column is its own.
    bool canFindRepeats(const QString& table, const QString& column) const;
    // The lowest rowid above `before` and up to `last` whose value of the column a lower rowid
    // holds as well, by the column's own comparison (the library's text order for a text column
    // of it), a null value counting as an empty text; 0 for none.
    qint64 firstRepeat(const QString& table, const QString& column, qint64 before, qint64 last) const;

    // The rows that statements of this connection inserted, changed or deleted since it was
    // opened (those of triggers included, those of other connections not).
    qint64 totalChanges() const;
    // A mark of what other connections (other programs, other computers) committed to the
    // library: two reads differ when any change was committed in between. With totalChanges()
    // it tells that the library is as it was when both were read.
    qint64 othersVersion() const;

    // Copies the library, page by page, into a new file `target` while other connections may
    // read and write it: a write by another one during the copy starts it again, and a copy
    // started again is finished in one go, holding off writers. A lock held by another writer
    // is waited for as long as a statement waits (lockWait()); then, or on any other failure,
    // DbError is thrown and `target` is removed.
    void backupTo(const QString& target) const;
    // Rebuilds the library file without its free pages, in one transaction of its own: it
    // completes or leaves the library as it was. Throws DbError.
    void compact();

    // The translation of a Jet statement into the SQL that runs on SQLite (for tests and
    // error messages).
    QString translate(const QString& jetSql) const;

    // The pages read from the file so far (the page cache's misses).
    qint64 pagesRead() const;
    // Gives the page cache's memory back to the system when more pages than it holds were read
    // since `since` (a pagesRead() figure): such a reading leaves in it only pages of its own
    // last part, of little use to the statements after it. The heap is trimmed at most once a
    // second: a trim walks the whole heap, and readings that follow one another reuse the freed
    // pages anyway.
    void releaseCacheAfter(qint64 since);
    // A reading about to go through `pages` pages of the file: when they are more than the page
    // cache holds, the cache keeps only a few pages, which the reading reuses, until
    // endLongReading(): the pages it would otherwise keep are given back at its end anyway
    // (releaseCacheAfter), and filling the cache with them first costs fresh memory. True when
    // it did so; endLongReading() must follow then.
    bool beginLongReading(qint64 pages);
    void endLongReading();

    // The statements run since the library was opened (see Backend::statementsRun), for
    // measuring what a piece of work costs; 0 when closed.
    qint64 statementsRun() const;

    // How long a statement waits for another connection's write to end before it fails (5 s
    // when opened). The wait polls often, with a little jitter, so that of several waiting
    // writers each gets its turn instead of all sleeping through the free moments.
    void setLockWait(int milliseconds);
    int lockWait() const { return lockWaitMs_; }

    // A library on a server. When the connection to it is lost, the next statement connects
    // again (a reading that the loss broke off before its first row runs again; a write is not
    // run again, and a transaction under way fails whole, with ServerFault). When a few tries
    // fail, prompt(cause) is asked: true tries again, false gives up with ServerFault. Kept
    // for the libraries this connection opens later.
    void setReconnectPrompt(std::function<bool(const QString& cause)> prompt);
    // A library on a server: while a write transaction waits for another computer's write
    // lock, hook(milliseconds waited) is called now and then; false stops the wait, which then
    // fails with LockWaitStopped, nothing written. An empty hook: the server's own wait.
    void setLockWaitHook(std::function<bool(int waitedMs)> hook);
    const std::function<bool(int)>& lockWaitHook() const { return lockWaitHook_; }

    // The engine under the connection, for the parts of platform/db that talk to it directly
    // (row writer, probes); throws DbError when the connection is closed.
    Backend& backend() const;

private:
    friend class DataSet;
    friend class Statement;
    friend class KeptStatement;
    friend sqlite3* nativeHandle(const Connection& connection);
    struct TranslationCache;
    // SQLite SQL (not Jet) with integers bound to ?1, ?2, ...: the first column of its first row
    // as a number, 0 for a null or no row. Throws DbError when the statement fails.
    qint64 nativeNumber(const QString& sql, std::initializer_list<qint64> values = {}) const;
    const JetTranslation& translated(const QString& jetSql) const;
    std::unique_ptr<Cursor> prepareRaw(const QByteArray& sql, const QString& source) const;
    Statement prepareTranslation(const JetTranslation& t, const Params& params, const QString& source);
    void bind(Statement& st, const JetTranslation& t, const Params& params, const QString& source);
    void exec(const QByteArray& sql, const QString& source);
    void throwError(const QString& source) const;
    int runScript(const JetTranslation& t, const QString& source);
    int runSelectInto(const JetTranslation& t, const Params& params, const QString& source);
    int rebuildTable(const JetTranslation& t, const QString& source);
    QString actualTableName(const QString& table) const;
    // SQLite SQL (not Jet) with texts bound to ?1, ?2, ...; its errors carry the engine's
    // message alone.
    Statement rawQuery(const char* sql, const QStringList& texts) const;

    sqlite3* db_ = nullptr; // a file library's SQLite handle, null on a server
    QString connectionString_;
    QString fileName_;
    int transactionDepth_ = 0;
    int lockWaitMs_ = 5000;
    std::function<bool(const QString&)> reconnectPrompt_;
    std::function<bool(int)> lockWaitHook_;
    qint64 lastTrim_ = 0;              // when releaseCacheAfter last trimmed the heap (steady ms, 0: never)
    qint64 pageSize_ = 4096;           // the library file's page size, read when it is opened
    int longReadings_ = 0;             // readings under way that keep the page cache small
    std::unique_ptr<Backend> backend_; // the engine
    quint64 opening_ = 0;              // this opening of a library, unique in the process
    std::unique_ptr<TranslationCache> cache_;
    std::unique_ptr<ServerCatalog> catalog_; // a server library's names, for its translations
    mutable bool catalogStale_ = false;      // the tables changed: read the catalog anew
    std::shared_ptr<StatementPool> pool_;    // prepared statements kept for reuse
};

// One unit of work: begun on construction (a savepoint inside an open transaction), kept by
// commit(), undone when the scope is left without commit() — also by an exception.
class Transaction {
public:
    explicit Transaction(Connection& connection) : connection_(connection) { connection_.beginTransaction(); }
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& connection_;
    bool done_ = false;
};

// A table or column name without the brackets that Jet SQL may put around it.
QString unbracketed(const QString& name);
// A name as an SQLite identifier: in double quotes, a double quote in it doubled.
QString quotedName(const QString& name);

} // namespace zel::db
