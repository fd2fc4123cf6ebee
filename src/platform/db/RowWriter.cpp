#include "platform/db/RowWriter.h"

#include "platform/db/Connection.h"
#include "platform/db/ConnectionInternal.h"
#include "platform/db/NativeHandle.h"
#include "platform/db/RowStore.h"

#include <sqlite3.h>

namespace zel::db {

namespace {

constexpr int MaxCachedStatements = 64;

QString quoted(const QString& name)
{
    return quotedName(name);
}

} // namespace

RowWriter::~RowWriter()
{
    clear();
}

void RowWriter::setConnection(Connection* connection)
{
    if (connection != conn_)
        clear();
    conn_ = connection;
}

void RowWriter::clear()
{
    for (sqlite3_stmt* st : std::as_const(cache_))
        sqlite3_finalize(st);
    cache_.clear();
    insertCache_.clear();
    preparedOn_ = nullptr;
    ++generation_;
}

sqlite3* RowWriter::db()
{
    if (!conn_ || !conn_->isOpen() || !nativeHandle(*conn_))
        throw DbError(QStringLiteral("数据库连接没有打开"));
    sqlite3* h = nativeHandle(*conn_);
    if (h != preparedOn_) {
        // The connection was reopened: statements of the old database are of no use.
        clear();
        preparedOn_ = h;
    }
    return h;
}

sqlite3_stmt* RowWriter::statement(const QString& sql)
{
    sqlite3* h = db();
    auto it = cache_.constFind(sql);
    if (it != cache_.constEnd())
        return *it;
    if (cache_.size() >= MaxCachedStatements) {
        clear();
        preparedOn_ = h;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v3(h, utf8.constData(), int(utf8.size()), SQLITE_PREPARE_PERSISTENT, &st,
                           nullptr)
        != SQLITE_OK) {
        const QString msg = internal::dbMessage(h);
        sqlite3_finalize(st);
        throw DbError(msg);
    }
    cache_.insert(sql, st);
    return st;
}

void RowWriter::bind(sqlite3_stmt* st, int index, const QVariant& v)
{
    QByteArray holder;
    bind(st, index, RowStore::cellOf(v, holder), false);
}

// Bytes that outlive the statement's run (staticBytes) are bound without a copy.
void RowWriter::bind(sqlite3_stmt* st, int index, const RowStore::Cell& c, bool staticBytes)
{
    const auto lifetime = staticBytes ? SQLITE_STATIC : SQLITE_TRANSIENT;
    // An empty text or blob must not bind a null pointer: SQLite would bind Null instead.
    const char* bytes = c.bytes.isNull() ? "" : c.bytes.data();
    int rc = SQLITE_OK;
    switch (c.cls) {
    case StorageClass::Null:
        rc = sqlite3_bind_null(st, index);
        break;
    case StorageClass::Integer:
        rc = sqlite3_bind_int64(st, index, c.i);
        break;
    case StorageClass::Real:
        rc = sqlite3_bind_double(st, index, c.r);
        break;
    case StorageClass::Text:
        rc = sqlite3_bind_text64(st, index, bytes, sqlite3_uint64(c.bytes.size()), lifetime,
                                 SQLITE_UTF8);
        break;
    case StorageClass::Blob:
        rc = sqlite3_bind_blob64(st, index, bytes, sqlite3_uint64(c.bytes.size()), lifetime);
        break;
    }
    if (rc != SQLITE_OK)
        fail(st);
}

void RowWriter::fail(sqlite3_stmt* st)
{
    const QString msg = internal::dbMessage(sqlite3_db_handle(st));
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    throw DbError(msg);
}

void RowWriter::run(sqlite3_stmt* st)
{
    const int rc = sqlite3_step(st);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW)
        fail(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
}

QString RowWriter::rowCondition(const QStringList& checked)
{
    QString sql = QStringLiteral(" WHERE rowid=?");
    for (const QString& c : checked)
        sql += QStringLiteral(" AND ") + quoted(c) + QStringLiteral(" IS ? COLLATE BINARY");
    return sql;
}

void RowWriter::bindCondition(sqlite3_stmt* st, int first, qint64 rowid,
                              const std::vector<RowStore::Cell>& originals)
{
    bind(st, first, QVariant(rowid));
    for (size_t i = 0; i < originals.size(); ++i)
        bind(st, first + 1 + int(i), originals[i], true); // the store holds them through the run
}

int RowWriter::update(const QString& table, const QStringList& columns,
                      const QVariantList& values, qint64 rowid, const QStringList& checked,
                      const std::vector<RowStore::Cell>& originals)
{
    Q_ASSERT(size_t(checked.size()) == originals.size());
    QString sql = QStringLiteral("UPDATE ") + quoted(table) + QStringLiteral(" SET ");
    for (qsizetype i = 0; i < columns.size(); ++i) {
        if (i)
            sql += QStringLiteral(", ");
        sql += quoted(columns[i]) + QStringLiteral("=?");
    }
    sql += rowCondition(checked);
    sqlite3_stmt* st = statement(sql);
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(st, int(i) + 1, values[i]);
    bindCondition(st, int(values.size()) + 1, rowid, originals);
    run(st);
    return sqlite3_changes(db());
}

qint64 RowWriter::insert(const QString& table, const QStringList& columns,
                         const QVariantList& values)
{
    sqlite3_stmt* st = insertStatement(table, columns);
    for (qsizetype i = 0; i < values.size(); ++i)
        bind(st, int(i) + 1, values[i]);
    run(st);
    return sqlite3_last_insert_rowid(db());
}

sqlite3_stmt* RowWriter::insertStatement(const QString& table, const QStringList& columns)
{
    return insertStatement(table, columns, 1);
}

sqlite3_stmt* RowWriter::insertStatement(const QString& table, const QStringList& columns, int rows)
{
    // Appends repeat the same column list: look the statement up by it before building text.
    const QString key = table + u'\n' + QString::number(rows) + u'\n' + columns.join(u'\n');
    db(); // first: a reopened connection drops the cached statements
    if (sqlite3_stmt* st = insertCache_.value(key))
        return st;
    QString sql = QStringLiteral("INSERT INTO ") + quoted(table);
    if (columns.isEmpty()) {
        sql += QStringLiteral(" DEFAULT VALUES");
    } else {
        QString names;
        QString marks;
        for (qsizetype i = 0; i < columns.size(); ++i) {
            if (i) {
                names += QStringLiteral(", ");
                marks += QStringLiteral(", ");
            }
            names += quoted(columns[i]);
            marks += u'?';
        }
        sql += QStringLiteral(" (") + names + QStringLiteral(") VALUES ");
        for (int r = 0; r < rows; ++r)
            sql += (r ? QStringLiteral(", (") : QStringLiteral("(")) + marks + u')';
    }
    sqlite3_stmt* st = statement(sql);
    insertCache_.insert(key, st);
    return st;
}

qint64 RowWriter::rowsBetween(const QString& table, qint64 first, qint64 last)
{
    sqlite3_stmt* st = statement(QStringLiteral("SELECT count(*) FROM ") + quoted(table)
                                 + QStringLiteral(" WHERE rowid BETWEEN ? AND ?"));
    bind(st, 1, QVariant(first));
    bind(st, 2, QVariant(last));
    const int rc = sqlite3_step(st);
    const qint64 n = rc == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
    if (rc != SQLITE_ROW)
        fail(st);
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return n;
}

qint64 RowWriter::insert(sqlite3_stmt* st, const RowStore::Cell* const* values, int count)
{
    sqlite3* h = db();
    for (int i = 0; i < count; ++i)
        bind(st, i + 1, *values[i], true); // the caller's cells live through the run
    run(st);
    return sqlite3_last_insert_rowid(h);
}

int RowWriter::remove(const QString& table, qint64 rowid, const QStringList& checked,
                      const std::vector<RowStore::Cell>& originals)
{
    Q_ASSERT(size_t(checked.size()) == originals.size());
    sqlite3_stmt* st = statement(QStringLiteral("DELETE FROM ") + quoted(table) + rowCondition(checked));
    bindCondition(st, 1, rowid, originals);
    run(st);
    return sqlite3_changes(db());
}

QVariantList RowWriter::read(const QString& table, const QStringList& columns, qint64 rowid)
{
    QStringList names;
    for (const QString& c : columns)
        names.append(quoted(c));
    sqlite3_stmt* st = statement(QStringLiteral("SELECT ") + names.join(QStringLiteral(", "))
                                 + QStringLiteral(" FROM ") + quoted(table)
                                 + QStringLiteral(" WHERE rowid=?"));
    bind(st, 1, QVariant(rowid));
    const int rc = sqlite3_step(st);
    QVariantList out;
    if (rc == SQLITE_ROW) {
        for (int i = 0; i < int(columns.size()); ++i) {
            switch (sqlite3_column_type(st, i)) {
            case SQLITE_INTEGER:
                out.append(QVariant(qint64(sqlite3_column_int64(st, i))));
                break;
            case SQLITE_FLOAT:
                out.append(QVariant(sqlite3_column_double(st, i)));
                break;
            case SQLITE_TEXT:
                out.append(QVariant(QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                    sqlite3_column_bytes(st, i))));
                break;
            case SQLITE_BLOB:
                out.append(QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(st, i)),
                                               sqlite3_column_bytes(st, i))));
                break;
            default:
                out.append(QVariant());
                break;
            }
        }
    } else if (rc != SQLITE_DONE) {
        fail(st);
    }
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
    return out;
}

} // namespace zel::db
