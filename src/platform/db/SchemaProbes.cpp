// Schema probes: the tables of a library, their columns and keys.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetTypes.h"

#include <sqlite3.h>

#include <memory>

namespace zel::db {

using internal::columnText;

QStringList Connection::tableNames() const
{
    QStringList names;
    if (!db_)
        return names;
    Statement st = rawQuery("SELECT name FROM sqlite_master WHERE type IN ('table', 'view') "
                            "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY name COLLATE JET",
                            {});
    while (st.step())
        names.append(columnText(st.handle(), 0));
    return names;
}

QList<ColumnInfo> Connection::columns(const QString& table) const
{
    QList<ColumnInfo> out;
    if (!db_)
        throwError(QString());
    Statement found = rawQuery("SELECT name, type FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE",
                               {table});
    if (!found.step())
        throw DbError(QStringLiteral("no such table: %1").arg(table));
    const bool isView = columnText(found.handle(), 1) == u"view";
    const QString name = isView ? table : columnText(found.handle(), 0);
    const QByteArray tableUtf8 = name.toUtf8();
    Statement st = rawQuery("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?1) ORDER BY cid", {name});
    while (st.step()) {
        ColumnInfo c;
        c.name = columnText(st.handle(), 0);
        const DeclaredTypeInfo d = describeDeclaredType(columnText(st.handle(), 1));
        c.type = d.type;
        c.size = d.size;
        c.declaredType = d.jetName;
        c.table = name;
        c.sourceColumn = c.name;
        c.notNull = st.int64(2) != 0;
        c.primaryKey = st.int64(3) != 0;
        if (!isView) {
            int autoinc = 0;
            const QByteArray col = c.name.toUtf8();
            if (sqlite3_table_column_metadata(db_, "main", tableUtf8.constData(), col.constData(), nullptr, nullptr,
                                              nullptr, nullptr, &autoinc)
                    == SQLITE_OK
                && autoinc) {
                c.autoIncrement = true;
                c.type = FieldType::AutoInc;
                c.declaredType = QStringLiteral("COUNTER");
            }
        }
        out.append(c);
    }
    return out;
}

// The probes below fail on a locked or unreadable file: that is not "no such table".

bool Connection::tableExists(const QString& table) const
{
    if (!db_)
        return false;
    Statement st = rawQuery("SELECT 1 FROM sqlite_master WHERE type IN ('table', 'view') AND name = ?1 COLLATE NOCASE", {table});
    return st.step();
}

bool Connection::columnExists(const QString& table, const QString& column) const
{
    if (!db_)
        return false;
    Statement st = rawQuery("SELECT 1 FROM pragma_table_info(?1) WHERE name = ?2 COLLATE NOCASE", {table, column});
    return st.step();
}

QString Connection::primaryKey(const QString& table) const
{
    if (!db_)
        return {};
    Statement st = rawQuery("SELECT name FROM pragma_table_info(?1) WHERE pk > 0", {table});
    QStringList keys;
    while (st.step())
        keys.append(columnText(st.handle(), 0));
    return keys.size() == 1 ? keys.first() : QString();
}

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
    n.replace(u'"', QStringLiteral("\"\""));
    return u'"' + n + u'"';
}

bool Connection::isJetTextColumn(const QString& table, const QString& column) const
{
    if (!db_)
        return false;
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(db_, "main", unbracketed(table).toUtf8().constData(),
                                      unbracketed(column).toUtf8().constData(), &declared, &collation, nullptr, nullptr,
                                      nullptr)
        != SQLITE_OK)
        return false;
    // SQLite's rules of affinity: INT first, then CHAR, CLOB or TEXT.
    const QByteArray type = QByteArray(declared ? declared : "").toUpper();
    const bool text = !type.contains("INT") && (type.contains("CHAR") || type.contains("CLOB") || type.contains("TEXT"));
    return text && collation && qstricmp(collation, "JET") == 0;
}

qint64 Connection::nativeNumber(const QString& sql, std::initializer_list<qint64> values) const
{
    if (!db_)
        throw DbError(QStringLiteral("数据库没有打开"));
    sqlite3_stmt* raw = nullptr;
    const QByteArray text = sql.toUtf8();
    if (sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw DbError(internal::dbMessage(db_));
    }
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> st(raw, &sqlite3_finalize);
    int slot = 0;
    for (const qint64 v : values)
        sqlite3_bind_int64(raw, ++slot, v);
    const int rc = sqlite3_step(raw);
    if (rc == SQLITE_ROW)
        return sqlite3_column_int64(raw, 0);
    if (rc != SQLITE_DONE)
        throw DbError(internal::dbMessage(db_));
    return 0;
}

bool Connection::hasTriggers(const QString& table) const
{
    if (!db_)
        return true;
    const QByteArray name = unbracketed(table).toUtf8();
    for (const char* sql : {"select 1 from main.sqlite_master where type='trigger' and tbl_name=?1 collate nocase",
                            "select 1 from temp.sqlite_master where type='trigger' and tbl_name=?1 collate nocase"}) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) {
            sqlite3_finalize(st);
            return true;
        }
        sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        const int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE)
            return true;
    }
    return false;
}

bool Connection::isRowidAlias(const QString& table, const QString& column) const
{
    if (!db_)
        return true;
    const char* declared = nullptr;
    int primaryKey = 0;
    if (sqlite3_table_column_metadata(db_, "main", unbracketed(table).toUtf8().constData(),
                                      unbracketed(column).toUtf8().constData(), &declared, nullptr, nullptr, &primaryKey,
                                      nullptr)
        != SQLITE_OK)
        return true;
    return primaryKey && declared && qstricmp(declared, "INTEGER") == 0;
}

QString Connection::actualTableName(const QString& table) const
{
    Statement st = rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {table});
    return st.step() ? st.value(0).toString() : QString();
}

} // namespace zel::db
