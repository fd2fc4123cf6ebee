/*
 * Publishes ExternalTable readers to SQLite as temporary virtual tables and lets a plain select
 * bypass SQL to fill a dataset. Attaching stores the table in its connection's Registry under a
 * token, then runs a CREATE VIRTUAL TABLE that carries the token; connect() finds the table by it
 * and declares its columns. For a query SQLite then calls bestIndex, openCursor, filter, and
 * column and next until eof, all working on one RowCursor, while update passes row changes to the
 * table's writer. Exceptions are caught in the callbacks that read or change rows and become
 * SQLite error texts. openFromAttachedTable takes the shorter way: it feeds the reader's cells
 * directly to the dataset.
 */
#include "platform/sources/ExternalTableModule.h"

#include "platform/db/Connection.h"
#include "platform/db/JetFunctions.h"
#include "platform/db/JetTypes.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/Query.h"

#include <QHash>
#include <QRegularExpression>

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace zel::sources {

namespace {

// Registration and the CREATE VIRTUAL TABLE statement must use the same name, so both take it from
// here.
constexpr const char* ModuleName = "zel_external";

// The tables attached on one connection, by the token that their CREATE VIRTUAL TABLE names.
// It lives as long as the module's registration on that connection.
struct Registry {
    sqlite3* db = nullptr;
    // Holds a share of each attached table beside the one in VTab, so SQLite can disconnect a
    // table and connect it again without losing the reader.
    QHash<QString, std::shared_ptr<ExternalTable>> tables;
    QHash<QString, QString> tokenOfName; // lower-case table name -> token
    // Only grows, so a token is not used twice on a connection: after "t1" is detached the next
    // table gets "t2".
    quint64 counter = 0;
};

// Guards the map of registries, not the hashes inside a Registry, which attaching and detaching
// change without it. Attach and detach calls for one connection must therefore not overlap.
std::mutex registriesLock;
std::map<sqlite3*, Registry*> registries;

// SQLite calls this when the connection closes, and also when registering the module fails. In the
// second case the registry is not in the map yet, hence the comparison with r before erasing. The
// entry goes before the delete, so that a lookup cannot find a freed registry.
void destroyRegistry(void* p)
{
    auto* r = static_cast<Registry*>(p);
    {
        std::lock_guard guard(registriesLock);
        auto it = registries.find(r->db);
        if (it != registries.end() && it->second == r)
            registries.erase(it);
    }
    delete r;
}

// SQLite sees only the base struct and hands it back to each callback, which casts it to VTab.
// SQLite itself sets up the base fields after connect() returns, so zErrMsg starts out null.
struct VTab : sqlite3_vtab {
    std::shared_ptr<ExternalTable> table;
    int columnCount = 0;
};

// One scan. eof starts as true because there is no row until filter() has run; single marks a
// lookup by row id, which yields at most one row.
struct VCursor : sqlite3_vtab_cursor {
    std::unique_ptr<RowCursor> rows;
    bool eof = true;
    bool single = false;
};

// Doubles the quotes inside a name so that it stays one identifier: a"b becomes "a""b". Both the
// declared columns and the table names in CREATE and DROP depend on it.
QByteArray quotedName(const QString& name)
{
    QString n = name;
    n.replace(u'"', QStringLiteral("\"\""));
    return (u'"' + n + u'"').toUtf8();
}

// The SQLite declared type of a column: the Jet type as the library declares it, with the
// library's collation on texts, so that the dataset reads back the same field types.
QByteArray declaredType(const ExternalColumn& column)
{
    // Splits a Jet type into its word and up to two numbers: "VARCHAR(50)" gives VARCHAR and {50},
    // "MEMO" gives MEMO and no arguments.
    static const QRegularExpression shape(QStringLiteral("^(\\w+)(?:\\((\\d+)(?:,(\\d+))?\\))?$"));
    const QRegularExpressionMatch m = shape.match(column.jetType());
    QList<int> args;
    if (m.hasMatch() && !m.captured(2).isEmpty())
        args.append(m.captured(2).toInt());
    if (m.hasMatch() && !m.captured(3).isEmpty())
        args.append(m.captured(3).toInt());
    try {
        const zel::db::JetColumnType t = zel::db::jetColumnType(m.captured(1), args);
        QByteArray out = t.declared.toUtf8();
        if (t.text)
            out += QByteArray(" COLLATE ") + zel::db::JetCollation;
        return out;
    } catch (const zel::db::DbError&) {
        // A type that jetColumnType refuses does not stop the table from opening; the column is
        // declared as plain text, without the library's collation.
        return "TEXT";
    }
}

// SQLite takes over zErrMsg and frees it with sqlite3_free, so the text must come from
// sqlite3_mprintf. The previous message is freed first, or it would leak.
void setError(sqlite3_vtab* vtab, const QString& message)
{
    sqlite3_free(vtab->zErrMsg);
    vtab->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

// Rethrows the exception being handled to sort it by type, so it may be called only inside a catch
// block; elsewhere the bare throw would end the program.
QString currentMessage()
{
    try {
        throw;
    } catch (const zel::db::DbError& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("外部数据表出错");
    }
}

int connect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    auto* registry = static_cast<Registry*>(aux);
    // SQLite passes the module, database and table names in argv[0] to argv[2]; the first argument
    // in the parentheses, here the token, is argv[3]. Without one the token is empty, and the
    // lookup below fails with an error.
    const QString token = argc > 3 ? QString::fromUtf8(argv[3]).trimmed() : QString();
    const auto found = registry->tables.constFind(token);
    if (found == registry->tables.constEnd()) {
        *err = sqlite3_mprintf("外部数据表已经关闭");
        return SQLITE_ERROR;
    }
    const QList<ExternalColumn> columns = found.value()->columns();
    if (columns.isEmpty()) {
        *err = sqlite3_mprintf("外部数据表没有字段");
        return SQLITE_ERROR;
    }
    QByteArray schema = "CREATE TABLE x(";
    for (int i = 0; i < columns.size(); ++i) {
        if (i)
            schema += ", ";
        schema += quotedName(columns[i].name) + ' ' + declaredType(columns[i]);
    }
    schema += ')';
    const int rc = sqlite3_declare_vtab(db, schema.constData());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("%s", sqlite3_errmsg(db));
        return rc;
    }
    // Allocated only after the declaration succeeded, so the error returns above have nothing to
    // free. disconnect() deletes it.
    auto* vtab = new VTab;
    vtab->table = found.value();
    vtab->columnCount = int(columns.size());
    *out = vtab;
    return SQLITE_OK;
}

int disconnect(sqlite3_vtab* vtab)
{
    delete static_cast<VTab*>(vtab);
    return SQLITE_OK;
}

// Chooses between two plans that filter() recognises by idxNum: 1 looks up one row id, 0 reads the
// whole table. Conditions on ordinary columns are left to SQLite, which checks them on each row.
int bestIndex(sqlite3_vtab* vtab, sqlite3_index_info* info)
{
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        // Column -1 is the row id. argvIndex 1 makes its value argv[0] in filter(), and omit tells
        // SQLite not to test the condition again, so seek() must find exactly that row.
        if (c.usable && c.iColumn == -1 && c.op == SQLITE_INDEX_CONSTRAINT_EQ) {
            info->aConstraintUsage[i].argvIndex = 1;
            info->aConstraintUsage[i].omit = 1;
            info->idxNum = 1;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }
    }
    const qint64 rows = static_cast<VTab*>(vtab)->table->rowCountHint();
    info->idxNum = 0;
    // An unknown count (-1) is taken as 100000 rows, which keeps the planner from treating the
    // table as tiny; a full scan costs as much as its rows, against 1 for a lookup.
    info->estimatedRows = rows >= 0 ? rows : 100000;
    info->estimatedCost = double(info->estimatedRows);
    return SQLITE_OK;
}

int openCursor(sqlite3_vtab*, sqlite3_vtab_cursor** out)
{
    *out = new VCursor;
    return SQLITE_OK;
}

int closeCursor(sqlite3_vtab_cursor* cursor)
{
    delete static_cast<VCursor*>(cursor);
    return SQLITE_OK;
}

// SQLite may call this several times on one cursor, for instance for the inner table of a join. A
// new RowCursor is taken each time, because the cursor only moves forward and seek() by default
// reads on from where it stands.
int filter(sqlite3_vtab_cursor* base, int idxNum, const char*, int argc, sqlite3_value** argv)
{
    auto* cursor = static_cast<VCursor*>(base);
    auto* vtab = static_cast<VTab*>(base->pVtab);
    try {
        cursor->rows = vtab->table->rows();
        cursor->single = idxNum == 1;
        if (cursor->single) {
            const int type = argc > 0 ? sqlite3_value_numeric_type(argv[0]) : SQLITE_NULL;
            // A value that is not an integer, Null included, matches no row; the test comes first,
            // so seek() is not called for it.
            cursor->eof = type != SQLITE_INTEGER || !cursor->rows->seek(sqlite3_value_int64(argv[0]));
        } else {
            cursor->eof = !cursor->rows->next();
        }
        return SQLITE_OK;
    } catch (...) {
        cursor->eof = true;
        setError(base->pVtab, currentMessage());
        return SQLITE_ERROR;
    }
}

int next(sqlite3_vtab_cursor* base)
{
    auto* cursor = static_cast<VCursor*>(base);
    // A lookup has delivered its only row by now. Moving the reader on would return rows that do
    // not match, and with omit set SQLite would not filter them out.
    if (cursor->single) {
        cursor->eof = true;
        return SQLITE_OK;
    }
    try {
        cursor->eof = !cursor->rows->next();
        return SQLITE_OK;
    } catch (...) {
        cursor->eof = true;
        setError(base->pVtab, currentMessage());
        return SQLITE_ERROR;
    }
}

int eof(sqlite3_vtab_cursor* base)
{
    return static_cast<VCursor*>(base)->eof ? 1 : 0;
}

int column(sqlite3_vtab_cursor* base, sqlite3_context* ctx, int i)
{
    auto* cursor = static_cast<VCursor*>(base);
    try {
        const Cell c = cursor->rows->cell(i);
        switch (c.kind) {
        case Cell::Kind::Null:
            sqlite3_result_null(ctx);
            break;
        case Cell::Kind::Integer:
            sqlite3_result_int64(ctx, c.integer);
            break;
        case Cell::Kind::Real:
            sqlite3_result_double(ctx, c.real);
            break;
        case Cell::Kind::Text:
            // The cell's bytes are valid only until the cursor moves, while SQLite may keep the
            // result longer; SQLITE_TRANSIENT makes it copy them at once. The same holds for
            // blobs.
            sqlite3_result_text(ctx, c.bytes.data(), int(c.bytes.size()), SQLITE_TRANSIENT);
            break;
        case Cell::Kind::Blob:
            sqlite3_result_blob(ctx, c.bytes.data(), int(c.bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        return SQLITE_OK;
    } catch (...) {
        const QByteArray message = currentMessage().toUtf8();
        sqlite3_result_error(ctx, message.constData(), int(message.size()));
        return SQLITE_ERROR;
    }
}

int rowid(sqlite3_vtab_cursor* base, sqlite3_int64* out)
{
    *out = static_cast<VCursor*>(base)->rows->rowId();
    return SQLITE_OK;
}

QVariant toVariant(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_value_int64(v)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_value_blob(v)), sqlite3_value_bytes(v)));
    default:
        return {};
    }
}

// SQLite tells the change by its arguments: one alone is a delete; a Null argv[0] is an insert;
// otherwise it is an update. Changing row 7 of a table with three columns arrives as argc 5, with
// 7 in argv[0] and argv[1] and the column values in argv[2] to argv[4].
int update(sqlite3_vtab* base, int argc, sqlite3_value** argv, sqlite3_int64* newRowid)
{
    auto* vtab = static_cast<VTab*>(base);
    try {
        if (argc == 1) {
            vtab->table->removeRow(sqlite3_value_int64(argv[0]));
            return SQLITE_OK;
        }
        QVariantList values;
        values.reserve(argc - 2);
        for (int i = 2; i < argc; ++i)
            values.append(toVariant(argv[i]));
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                throw SourceError(QStringLiteral("外部数据表的行号由数据表自己决定，不能指定。"));
            *newRowid = vtab->table->insertRow(values);
            return SQLITE_OK;
        }
        const qint64 old = sqlite3_value_int64(argv[0]);
        // The id belongs to the reader and updateRow() takes only one, so an update that would
        // move the row to another id is refused before anything is written.
        if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER || sqlite3_value_int64(argv[1]) != old)
            throw SourceError(QStringLiteral("外部数据表的行号不能修改。"));
        vtab->table->updateRow(old, values);
        return SQLITE_OK;
    } catch (...) {
        setError(base, currentMessage());
        return SQLITE_ERROR;
    }
}

// SQLite keeps the pointer for as long as the module is registered, so the struct is static.
// Creating and connecting share one function, as do disconnecting and destroying, since dropping
// the SQL table leaves the external data alone. No transaction callbacks are set, so an SQL
// rollback does not reach the table's writer.
const sqlite3_module& module()
{
    static const sqlite3_module m = [] {
        sqlite3_module mod{};
        mod.iVersion = 1;
        mod.xCreate = connect;
        mod.xConnect = connect;
        mod.xBestIndex = bestIndex;
        mod.xDisconnect = disconnect;
        mod.xDestroy = disconnect;
        mod.xOpen = openCursor;
        mod.xClose = closeCursor;
        mod.xFilter = filter;
        mod.xNext = next;
        mod.xEof = eof;
        mod.xColumn = column;
        mod.xRowid = rowid;
        mod.xUpdate = update;
        return mod;
    }();
    return m;
}

// Registers the module once per connection; registering it again would make SQLite destroy the
// registry in use. The lock is released before sqlite3_create_module_v2, because on failure that
// calls destroyRegistry, which takes the same non-recursive mutex.
Registry* registryOf(sqlite3* db)
{
    {
        std::lock_guard guard(registriesLock);
        auto it = registries.find(db);
        if (it != registries.end())
            return it->second;
    }
    auto* r = new Registry;
    r->db = db;
    if (sqlite3_create_module_v2(db, ModuleName, &module(), r, destroyRegistry) != SQLITE_OK) {
        // The destructor has run already.
        throw SourceError(QString::fromUtf8(sqlite3_errmsg(db)));
    }
    std::lock_guard guard(registriesLock);
    registries[db] = r;
    return r;
}

void exec(sqlite3* db, const QByteArray& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        // The text is copied into a QString before sqlite3_free releases it; freeing a null err
        // does nothing.
        const QString message = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_free(err);
        throw SourceError(message);
    }
}

} // namespace

void attachExternalTable(zel::db::Connection& connection, const QString& name, std::shared_ptr<ExternalTable> table)
{
    sqlite3* db = zel::db::nativeHandle(connection);
    if (!db)
        throw SourceError(QStringLiteral("数据库没有打开。"));
    if (!table)
        throw SourceError(QStringLiteral("外部数据表没有打开。"));
    // Comes after both checks, so a closed connection or a null table leaves an earlier table of
    // this name attached.
    detachExternalTable(connection, name);
    Registry* registry = registryOf(db);
    const QString token = QStringLiteral("t%1").arg(++registry->counter);
    // Must precede the CREATE, which calls connect() while it runs and looks the token up. If the
    // CREATE fails the token is removed again, and the name is recorded only after success.
    registry->tables.insert(token, std::move(table));
    try {
        exec(db, "CREATE VIRTUAL TABLE temp." + quotedName(name) + " USING " + ModuleName + "(" + token.toUtf8() + ")");
    } catch (...) {
        registry->tables.remove(token);
        throw;
    }
    registry->tokenOfName.insert(name.toLower(), token);
}

void detachExternalTable(zel::db::Connection& connection, const QString& name)
{
    sqlite3* db = zel::db::nativeHandle(connection);
    if (!db)
        return;
    Registry* registry = nullptr;
    {
        std::lock_guard guard(registriesLock);
        auto it = registries.find(db);
        if (it == registries.end())
            return;
        registry = it->second;
    }
    const QString token = registry->tokenOfName.take(name.toLower());
    if (token.isEmpty())
        return;
    // The token stays in tables until the DROP is done, as SQLite may have to connect the table
    // once more to drop it.
    exec(db, "DROP TABLE IF EXISTS temp." + quotedName(name));
    registry->tables.remove(token);
}

std::shared_ptr<ExternalTable> attachedExternalTable(zel::db::Connection& connection, const QString& name)
{
    sqlite3* db = zel::db::nativeHandle(connection);
    if (!db)
        return {};
    std::lock_guard guard(registriesLock);
    auto it = registries.find(db);
    if (it == registries.end())
        return {};
    // An unknown name yields an empty token and so a null table.
    const QString token = it->second->tokenOfName.value(name.toLower());
    return token.isEmpty() ? nullptr : it->second->tables.value(token);
}

namespace {

// The rows of a reader's cursor as the dataset stores them. The cursor opens at the first row
// asked for, once the dataset has let go of the statement that gave it the fields: a server
// connection may run one statement at a time.
class CursorFeed : public zel::db::DataSet::RowFeed {
public:
    explicit CursorFeed(std::shared_ptr<ExternalTable> table) : table_(std::move(table)) {}
    bool next() override
    {
        if (!rows_)
            rows_ = table_->rows();
        return rows_->next();
    }
    // Valid only after next() has returned true, since rows_ is null until then; the same holds
    // for readCells().
    qint64 rowId() const override { return rows_->rowId(); }
    // Text and blob cells are handed over as views into the reader's buffers, so they must be used
    // before the following next().
    void readCells(zel::db::RowStore::Cell* cells, int count) override
    {
        using zel::db::StorageClass;
        for (int i = 0; i < count; ++i) {
            const Cell c = rows_->cell(i);
            zel::db::RowStore::Cell& out = cells[i];
            switch (c.kind) {
            case Cell::Kind::Null:
                out = {};
                break;
            case Cell::Kind::Integer:
                out = {StorageClass::Integer, c.integer, 0, {}};
                break;
            case Cell::Kind::Real:
                out = {StorageClass::Real, 0, c.real, {}};
                break;
            case Cell::Kind::Text:
                out = {StorageClass::Text, 0, 0, c.bytes};
                break;
            case Cell::Kind::Blob:
                out = {StorageClass::Blob, 0, 0, c.bytes};
                break;
            }
        }
    }

private:
    // Declared before rows_, so that the cursor is destroyed while its table still exists.
    std::shared_ptr<ExternalTable> table_;
    std::unique_ptr<RowCursor> rows_;
};

// The table a plain "select * from <name>" reads (the name bare, bracketed or double-quoted,
// trailing blanks allowed); empty for any other statement.
QString plainSelectTable(const QString& sql)
{
    // Each way of writing the name has its own group, and one of them is filled on a match:
    // "select * from [a b];" fills the first, "SELECT * FROM parts" the third. Anything after the
    // name except blanks and one semicolon, such as a where or an order by, prevents the match.
    static const QRegularExpression plain(
        QStringLiteral(R"re(^\s*select\s+\*\s+from\s+(?:\[([^\]]+)\]|"([^"]+)"|([^\s\[\]";]+))\s*;?\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = plain.match(sql);
    if (!m.hasMatch())
        return {};
    for (int i = 1; i <= 3; ++i)
        if (!m.captured(i).isEmpty())
            return m.captured(i);
    return {};
}

} // namespace

bool openFromAttachedTable(zel::db::Query& query)
{
    if (query.isActive() || !query.connection() || !query.params().isEmpty())
        return false;
    const QString name = plainSelectTable(query.sql());
    if (name.isEmpty())
        return false;
    const std::shared_ptr<ExternalTable> table = attachedExternalTable(*query.connection(), name);
    if (!table)
        return false;
    // The feed lives only until this function returns, so openFrom() has to be done with it by
    // then.
    CursorFeed feed(table);
    query.openFrom(feed);
    return true;
}

} // namespace zel::sources
