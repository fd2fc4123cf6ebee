// Schema probes: the tables of a library, their columns and keys. The file answers from
// sqlite_master and its pragmas; the server from its catalog over the current schema (a column's
// Jet type from its comment, see pgJetType), where the hidden row key column zel_rowid is never
// one of a table's columns.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetTypes.h"
#include "platform/db/PgBackend.h"
#include "platform/db/RowKey.h"
#include "platform/db/SqliteBackend.h"
#include "platform/text/JetCompare.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace zel::db {

namespace {

// The table of the current schema that a name given in any letter case means (the one spelt
// exactly so first), as the common table "t" (oid, relname, relkind) of a catalog query whose
// first parameter is the name.
constexpr char PgProbeTable[] = "with t as (select c.oid, c.relname, c.relkind from pg_catalog.pg_class c "
                                "join pg_catalog.pg_namespace n on n.oid = c.relnamespace "
                                "where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', 'm', 'f') "
                                "and lower(c.relname) = lower($1::text) order by c.relname = $1::text desc limit 1) ";

// The stored columns of "t", the hidden row key left out.
constexpr char PgProbeColumns[] = "from t join pg_catalog.pg_attribute a on a.attrelid = t.oid "
                                  "where a.attnum > 0 and not a.attisdropped and a.attname <> 'zel_rowid' ";

// Puts the common table "t" in front, so `select` must read from t. With PgProbeColumns as `rest`
// the text ends inside an open where clause, and callers go on with "and ..." or "order by ...".
QByteArray pgProbe(const char* select, const char* rest = "")
{
    return QByteArray(PgProbeTable) + select + rest;
}

// Null becomes a null QString. The text is decoded into a string of its own, so it stays valid
// after the cursor moves on.
QString probeText(const Cursor& st, int column)
{
    if (st.storageClass(column) == StorageClass::Null)
        return {};
    const QByteArrayView bytes = st.bytes(column);
    return QString::fromUtf8(bytes.data(), bytes.size());
}

// Runs a probe with texts bound to its parameters, giving each row to `row` until it returns
// false.
template <typename F>
void eachProbeRow(Backend& backend, QByteArrayView sql, const QStringList& texts, F row)
{
    const std::unique_ptr<Cursor> st = backend.prepare(sql);
    // The encoded texts stay here until the last step, so that a cursor holding only a view of a
    // bound text still finds its bytes.
    std::vector<QByteArray> bytes;
    bytes.reserve(size_t(texts.size()));
    for (const QString& text : texts) {
        bytes.push_back(text.toUtf8());
        // The size after the push is the parameter's number: the first text goes to 1, which is ?1
        // on the file and $1 on the server.
        st->bindText(int(bytes.size()), bytes.back());
    }
    while (st->step())
        if (!row(*st))
            break;
}

// Stops at the first row, so the cost does not grow with the number of matches. A failing
// statement is no "false" here: its exception goes on to the caller.
bool anyProbeRow(Backend& backend, QByteArrayView sql, const QStringList& texts)
{
    bool any = false;
    eachProbeRow(backend, sql, texts, [&](const Cursor&) {
        any = true;
        return false;
    });
    return any;
}

// The file's handle, for what only SQLite's own calls tell; null on the server.
sqlite3* sqliteHandle(const Backend& backend)
{
    // The cast holds only because the kind is checked first.
    return backend.kind() == BackendKind::SqliteFile ? static_cast<const SqliteBackend&>(backend).handle() : nullptr;
}

} // namespace

QStringList Connection::tableNames() const
{
    QStringList names;
    if (!isOpen())
        return names;
    Backend& b = backend();
    if (internal::onServer(b)) {
        // Kept as UTF-8 until sorted, because compareJetUtf8 works on the encoded bytes; the names
        // are decoded once, afterwards.
        std::vector<QByteArray> found;
        eachProbeRow(b,
                     "select c.relname from pg_catalog.pg_class c join pg_catalog.pg_namespace n on n.oid = "
                     "c.relnamespace where n.nspname = current_schema() and c.relkind in ('r', 'p', 'v', 'm', 'f')",
                     {}, [&](const Cursor& st) {
                         found.push_back(st.bytes(0).toByteArray());
                         return true;
                     });
        // In the library's text order, as the file lists them.
        std::stable_sort(found.begin(), found.end(),
                         [](const QByteArray& x, const QByteArray& y) { return zel::text::compareJetUtf8(x, y) < 0; });
        for (const QByteArray& name : found)
            names.append(QString::fromUtf8(name));
        return names;
    }
    // In LIKE a bare underscore matches any character, so it is escaped: "sqlite_sequence" is left
    // out while a user's table "sqlite3notes" stays in the list.
    eachProbeRow(b,
                 "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                 "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE JET",
                 {}, [&](const Cursor& st) {
                     names.append(probeText(st, 0));
                     return true;
                 });
    return names;
}

// An empty list means that nothing is missing, and it is also the answer for a closed connection
// and for a file, where no such rights are asked about.
QStringList Connection::missingRights() const
{
    QStringList missing;
    if (!isOpen() || !internal::onServer(backend()))
        return missing;
    // to_regnamespace gives null for a schema that does not exist, and coalesce turns that into
    // "no right", so an absent schema is reported like a forbidden one. A usys_ table is listed as
    // soon as one of the four rights is lacking, for example DELETE alone. Schemas come with the
    // word "schema" in front, tables as their bare name.
    eachProbeRow(
        backend(),
        "select 'schema ' || s from unnest(array['zel', current_schema()]) s "
        "where not coalesce(pg_catalog.has_schema_privilege(pg_catalog.to_regnamespace(s), 'USAGE'), false) "
        "union all select c.relname::text from pg_catalog.pg_class c join pg_catalog.pg_namespace n "
        "on n.oid = c.relnamespace where n.nspname = current_schema() and c.relkind in ('r', 'p') "
        "and lower(c.relname) like 'usys\\_%' and not (pg_catalog.has_table_privilege(c.oid, 'SELECT') "
        "and pg_catalog.has_table_privilege(c.oid, 'INSERT') and pg_catalog.has_table_privilege(c.oid, 'UPDATE') "
        "and pg_catalog.has_table_privilege(c.oid, 'DELETE'))",
        {}, [&](const Cursor& st) {
            missing.append(probeText(st, 0));
            return true;
        });
    return missing;
}

// Works in two probes: the first finds the stored name and whether it is a view, the second reads
// the columns under that name. A closed connection throws here, where tableNames() and
// tableExists() answer with nothing.
QList<ColumnInfo> Connection::columns(const QString& table) const
{
    QList<ColumnInfo> out;
    if (!isOpen())
        throwError(QString());
    Backend& b = backend();
    const bool server = internal::onServer(b);
    const QString given = server ? unbracketed(table) : table;
    QString name;
    bool isView = false;
    bool found = false;
    eachProbeRow(b,
                 server ? pgProbe("select relname, (relkind in ('v', 'm'))::int from t")
                        : QByteArray("SELECT name, type = 'view' FROM sqlite_master WHERE type IN ('table', 'view') "
                                     "AND name = ?1 COLLATE NOCASE"),
                 {given}, [&](const Cursor& st) {
                     found = true;
                     name = probeText(st, 0);
                     isView = st.int64(1) != 0;
                     return false;
                 });
    if (!found)
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    // A view keeps the caller's spelling, and so does ColumnInfo::table below; a table gets the
    // stored one. The second probe ignores letter case, so either finds its columns.
    if (isView)
        name = given;
    sqlite3* file = sqliteHandle(b);
    const QByteArray tableUtf8 = name.toUtf8();
    // Both queries must keep the same column positions, since one lambda reads them: 0 name, 1
    // type, 2 not null, 3 primary key, 4 identity. Position 1 is a type's oid on the server but
    // the declared text on the file. Positions 5 and 6 (type modifier and comment) exist only on
    // the server, and the file's constant 0 fills position 4.
    eachProbeRow(
        b,
        server ? pgProbe("select a.attname, a.atttypid::int8, a.attnotnull::int, "
                         "(exists (select 1 from pg_catalog.pg_index i where i.indrelid = t.oid and i.indisprimary "
                         "and a.attnum = any(i.indkey)))::int, (a.attidentity <> '')::int, a.atttypmod, "
                         "pg_catalog.col_description(t.oid, a.attnum) ",
                         PgProbeColumns)
                + "order by a.attnum"
               : QByteArray("SELECT name, type, \"notnull\", pk, 0 FROM pragma_table_info(?1) ORDER BY cid"),
        {name}, [&](const Cursor& st) {
            ColumnInfo c;
            c.name = probeText(st, 0);
            // The oid is selected as int8 and narrowed to unsigned here, which loses nothing, as
            // an oid has 32 unsigned bits.
            const DeclaredTypeInfo d = describeDeclaredType(
                server ? pgJetType(probeText(st, 6), unsigned(st.int64(1)), int(st.int64(5))) : probeText(st, 1));
            c.type = d.type;
            c.size = d.size;
            c.declaredType = d.jetName;
            c.table = name;
            c.sourceColumn = c.name;
            c.notNull = st.int64(2) != 0;
            // On the file pk is the column's place in the key, counted from 1, so the second
            // column of a two-column key has 2 and still counts.
            c.primaryKey = st.int64(3) != 0;
            bool autoinc = st.int64(4) != 0; // an identity column on the server
            // SQLite's call fails for a view, so views are not asked. The flag is set for a column
            // declared AUTOINCREMENT; a plain INTEGER PRIMARY KEY leaves it 0 and keeps its
            // declared type.
            if (file && !isView) {
                int flag = 0;
                const QByteArray col = c.name.toUtf8();
                autoinc = sqlite3_table_column_metadata(file, "main", tableUtf8.constData(), col.constData(), nullptr,
                                                        nullptr, nullptr, nullptr, &flag)
                        == SQLITE_OK
                    && flag;
            }
            // Must come after the type is taken from the declaration, as it replaces type and
            // declaredType; size stays as declared.
            if (autoinc) {
                // Filled in by the library: not a value to be given (an identity column on the
                // server is declared NOT NULL, an autonumber on the file is not).
                if (server)
                    c.notNull = false;
                c.autoIncrement = true;
                c.type = FieldType::AutoInc;
                c.declaredType = QStringLiteral("COUNTER");
            }
            out.append(c);
            return true;
        });
    return out;
}

// The probes below fail on a locked or unreadable file: that is not "no such table".

bool Connection::tableExists(const QString& table) const
{
    if (!isOpen())
        return false;
    Backend& b = backend();
    if (internal::onServer(b))
        return anyProbeRow(b, pgProbe("select 1 from t"), {unbracketed(table)});
    return anyProbeRow(b, "SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE",
                       {table});
}

// A missing table gives false, not an error, on either side. The server's hidden row key also
// gives false, because PgProbeColumns leaves it out.
bool Connection::columnExists(const QString& table, const QString& column) const
{
    if (!isOpen())
        return false;
    Backend& b = backend();
    if (internal::onServer(b))
        return anyProbeRow(b, pgProbe("select 1 ", PgProbeColumns) + "and lower(a.attname) = lower($2::text)",
                           {unbracketed(table), unbracketed(column)});
    return anyProbeRow(b, "SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", {table, column});
}

QString Connection::primaryKey(const QString& table) const
{
    if (!isOpen())
        return {};
    Backend& b = backend();
    const bool server = internal::onServer(b);
    QStringList keys;
    // On the server the hidden row key is the primary key of a table that declares none: then
    // the table has none of its own.
    eachProbeRow(b,
                 server ? pgProbe("select a.attname from t join pg_catalog.pg_index i on i.indrelid = t.oid and "
                                  "i.indisprimary join pg_catalog.pg_attribute a on a.attrelid = t.oid and a.attnum "
                                  "= any(i.indkey) where a.attname <> 'zel_rowid'")
                        : QByteArray("SELECT name FROM pragma_table_info(?1) WHERE pk > 0"),
                 {server ? unbracketed(table) : table}, [&](const Cursor& st) {
                     keys.append(probeText(st, 0));
                     return true;
                 });
    // A key of several columns gives an empty name, just as no key does: with a key on (a, b) two
    // names are collected and neither is returned.
    return keys.size() == 1 ? keys.first() : QString();
}

// Blanks outside the brackets go, those inside stay, and one pair is removed at most: " [Order
// Details] " is trimmed to 15 characters, of which the middle 13 are kept. A name with only one of
// the brackets is returned trimmed but otherwise whole.
QString unbracketed(const QString& name)
{
    const QString n = name.trimmed();
    if (n.startsWith(QLatin1Char('[')) && n.endsWith(QLatin1Char(']')))
        return n.mid(1, n.size() - 2);
    return n;
}

QString quotedName(const QString& name)
{
    QString n = name;
    // Inner quotes are doubled before the outer ones are added, or those would be doubled too: a"b
    // becomes "a""b". Brackets are not removed here; a bracketed name has to pass through
    // unbracketed() first.
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool Connection::isJetTextColumn(const QString& table, const QString& column) const
{
    if (!isOpen())
        return false;
    Backend& b = backend();
    // The server decides by the column's type alone; the file below also requires the JET
    // collation.
    if (internal::onServer(b))
        return anyProbeRow(
            b,
            pgProbe("select 1 ", PgProbeColumns)
                + "and lower(a.attname) = lower($2::text) and a.atttypid in ('pg_catalog.varchar'::regtype, "
                  "'pg_catalog.text'::regtype, 'pg_catalog.bpchar'::regtype)",
            {unbracketed(table), unbracketed(column)});
    // Both point into SQLite's memory, which holds only until the next SQLite call, so they are
    // used up below before any other call is made.
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(sqliteHandle(b), "main", unbracketed(table).toUtf8().constData(),
                                      unbracketed(column).toUtf8().constData(), &declared, &collation, nullptr, nullptr,
                                      nullptr)
        != SQLITE_OK)
        return false;
    // SQLite's rules of affinity: INT first, then CHAR, CLOB or TEXT.
    const QByteArray type = QByteArray(declared ? declared : "").toUpper();
    // INT wins wherever it stands: a column declared "PRINT TEXT" has integer affinity and is no
    // text column, while "VARCHAR(50)" is one.
    const bool text = !type.contains("INT")
        && (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"));
    // A column declared without a collation reports BINARY, so plain TEXT gives false.
    return text && collation && qstricmp(collation, "JET") == 0;
}

// The values go to parameters 1, 2, ... in their order. No row and a Null both give 0, so max()
// over an empty table reads as 0 and cannot be told from a stored 0.
qint64 Connection::nativeNumber(const QString& sql, std::initializer_list<qint64> values) const
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库没有打开"));
    const std::unique_ptr<Cursor> st = backend().prepare(sql.toUtf8());
    int slot = 0;
    for (const qint64 v : values)
        st->bindInt(++slot, v);
    if (!st->step() || st->storageClass(0) == StorageClass::Null)
        return 0;
    return st->int64(0);
}

// Answers true whenever it cannot find out, on a closed connection or a failed probe, so false
// means that the catalog was read and named no trigger.
bool Connection::hasTriggers(const QString& table) const
{
    if (!isOpen())
        return true;
    Backend& b = backend();
    const QString name = unbracketed(table);
    try {
        if (internal::onServer(b)) {
            // Internal triggers are those the server makes itself, for foreign keys for instance;
            // they do not count.
            const QByteArray sql = pgProbe("select 1 from t join pg_catalog.pg_trigger g on g.tgrelid = t.oid "
                                           "where not g.tgisinternal");
            // A failed statement would end the transaction on the server.
            if (b.inTransaction())
                return internal::inSavepoint(b, [&] { return anyProbeRow(b, sql, {name}); });
            return anyProbeRow(b, sql, {name});
        }
        // A temporary trigger may stand on a table of the main file but is listed only in temp's
        // catalog, so both are searched.
        for (const char* sql : {"select 1 from main.sqlite_master where type='trigger' and tbl_name=?1 collate nocase",
                                "select 1 from temp.sqlite_master where type='trigger' and tbl_name=?1 collate nocase"})
            if (anyProbeRow(b, sql, {name}))
                return true;
        return false;
    } catch (const DbError&) {
        return true;
    }
}

// As in hasTriggers(), doubt gives true: a closed connection, or a table or column that SQLite
// does not find.
bool Connection::isRowidAlias(const QString& table, const QString& column) const
{
    if (!isOpen())
        return true;
    Backend& b = backend();
    // On the server no column of a table stands for its row key but the row key itself.
    if (internal::onServer(b))
        return unbracketed(column).compare(QLatin1String("zel_rowid"), Qt::CaseInsensitive) == 0;
    const char* declared = nullptr;
    int primaryKey = 0;
    if (sqlite3_table_column_metadata(sqliteHandle(b), "main", unbracketed(table).toUtf8().constData(),
                                      unbracketed(column).toUtf8().constData(), &declared, nullptr, nullptr,
                                      &primaryKey, nullptr)
        != SQLITE_OK)
        return true;
    // SQLite lets a primary key stand for the rowid only when its type is exactly INTEGER, in any
    // letter case; a key declared INT or BIGINT is a column of its own.
    return primaryKey && declared && qstricmp(declared, "INTEGER") == 0;
}

// Needs an open file, since sqlite_master is asked directly. Views are not looked for, and an
// unknown name gives an empty string.
QString Connection::actualTableName(const QString& table) const
{
    QString name;
    eachProbeRow(backend(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {table},
                 [&](const Cursor& st) {
                     name = probeText(st, 0);
                     return false;
                 });
    return name;
}

} // namespace zel::db
