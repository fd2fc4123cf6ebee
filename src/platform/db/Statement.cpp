// Statement: a prepared statement's rows and the typed reading of its columns.

#include "platform/db/Connection.h"

#include "platform/db/ConnectionInternal.h"
#include "platform/db/JetTypes.h"
#include "platform/db/StatementPool.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <sqlite3.h>

namespace zel::db {

using internal::columnText;
using internal::withSource;

namespace {

// Reads "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "hh:nn:ss" as stored by the library.
QVariant dateValue(const QString& text, FieldType type)
{
    const QString s = text.trimmed();
    if (s.size() == 10) {
        const QDate d = QDate::fromString(s, QStringLiteral("yyyy-MM-dd"));
        if (d.isValid())
            return d;
    } else if (s.size() == 19) {
        const QDateTime dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (dt.isValid())
            return dt;
    } else if (s.size() == 8 || s.size() == 5) {
        const QTime t = QTime::fromString(s, s.size() == 8 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
        if (t.isValid())
            return type == FieldType::Time ? QVariant(t) : QVariant(QDateTime(QDate(1899, 12, 30), t));
    }
    return text;
}

} // namespace

Statement::Statement(Statement&& other) noexcept
    : conn_(other.conn_), stmt_(other.stmt_), source_(std::move(other.source_)), types_(std::move(other.types_)),
      pool_(std::move(other.pool_))
{
    other.conn_ = nullptr;
    other.stmt_ = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        release();
        conn_ = other.conn_;
        stmt_ = other.stmt_;
        source_ = std::move(other.source_);
        types_ = std::move(other.types_);
        pool_ = std::move(other.pool_);
        other.conn_ = nullptr;
        other.stmt_ = nullptr;
    }
    return *this;
}

Statement::~Statement()
{
    release();
}

void Statement::release()
{
    if (stmt_) {
        if (pool_)
            pool_->give(stmt_);
        else
            sqlite3_finalize(stmt_);
    }
    stmt_ = nullptr;
    pool_.reset();
}

bool Statement::step()
{
    if (!stmt_)
        return false;
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    const QString message = internal::dbMessage(sqlite3_db_handle(stmt_));
    sqlite3_reset(stmt_);
    throw DbError(withSource(message, source_));
}

int Statement::columnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

QStringList Statement::plan() const
{
    QStringList lines;
    const char* sql = stmt_ ? sqlite3_sql(stmt_) : nullptr;
    if (!sql)
        return lines;
    const QByteArray text = QByteArrayLiteral("explain query plan ") + sql;
    sqlite3_stmt* plan = nullptr;
    if (sqlite3_prepare_v2(sqlite3_db_handle(stmt_), text.constData(), int(text.size()), &plan, nullptr) == SQLITE_OK)
        while (sqlite3_step(plan) == SQLITE_ROW)
            lines << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(plan, 3)));
    sqlite3_finalize(plan);
    return lines;
}

QString Statement::columnName(int i) const
{
    const char* name = stmt_ ? sqlite3_column_name(stmt_, i) : nullptr;
    return name ? QString::fromUtf8(name) : QString();
}

FieldType Statement::fieldType(int i) const
{
    if (types_.empty() && stmt_) {
        const int n = sqlite3_column_count(stmt_);
        types_.resize(n, FieldType::Unknown);
        for (int c = 0; c < n; ++c) {
            const char* decl = sqlite3_column_decltype(stmt_, c);
            if (decl)
                types_[c] = describeDeclaredType(QString::fromUtf8(decl)).type;
        }
    }
    return i >= 0 && i < int(types_.size()) ? types_[i] : FieldType::Unknown;
}

ColumnInfo Statement::columnInfo(int i) const
{
    ColumnInfo info;
    if (!stmt_ || i < 0 || i >= columnCount())
        return info;
    info.name = columnName(i);
    const char* decl = sqlite3_column_decltype(stmt_, i);
    const char* table = sqlite3_column_table_name(stmt_, i);
    const char* origin = sqlite3_column_origin_name(stmt_, i);
    const char* dbName = sqlite3_column_database_name(stmt_, i);
    if (table)
        info.table = QString::fromUtf8(table);
    if (origin)
        info.sourceColumn = QString::fromUtf8(origin);
    if (decl) {
        const DeclaredTypeInfo d = describeDeclaredType(QString::fromUtf8(decl));
        info.type = d.type;
        info.size = d.size;
        info.declaredType = d.jetName;
    }
    if (table && origin) {
        int notNull = 0, primaryKey = 0, autoinc = 0;
        if (sqlite3_table_column_metadata(sqlite3_db_handle(stmt_), dbName, table, origin, nullptr, nullptr, &notNull,
                                          &primaryKey, &autoinc)
            == SQLITE_OK) {
            info.notNull = notNull != 0;
            info.primaryKey = primaryKey != 0;
            info.autoIncrement = autoinc != 0;
            if (info.autoIncrement) {
                info.type = FieldType::AutoInc;
                info.declaredType = QStringLiteral("COUNTER");
            }
        }
    }
    if (!decl) {
        // An expression: typed by the value of the current row.
        switch (storageClass(i)) {
        case StorageClass::Integer: info.type = FieldType::Integer; break;
        case StorageClass::Real: info.type = FieldType::Float; break;
        case StorageClass::Text:
            info.type = FieldType::String;
            info.size = 255;
            break;
        case StorageClass::Blob: info.type = FieldType::Blob; break;
        case StorageClass::Null: break;
        }
    }
    return info;
}

StorageClass Statement::storageClass(int i) const
{
    if (!stmt_)
        return StorageClass::Null;
    switch (sqlite3_column_type(stmt_, i)) {
    case SQLITE_INTEGER: return StorageClass::Integer;
    case SQLITE_FLOAT: return StorageClass::Real;
    case SQLITE_TEXT: return StorageClass::Text;
    case SQLITE_BLOB: return StorageClass::Blob;
    default: return StorageClass::Null;
    }
}

qint64 Statement::int64(int i) const
{
    return stmt_ ? sqlite3_column_int64(stmt_, i) : 0;
}

double Statement::real(int i) const
{
    return stmt_ ? sqlite3_column_double(stmt_, i) : 0.0;
}

QByteArrayView Statement::utf8(int i) const
{
    if (!stmt_)
        return {};
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, i)) : QByteArrayView();
}

QByteArrayView Statement::blob(int i) const
{
    if (!stmt_)
        return {};
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    return p ? QByteArrayView(p, sqlite3_column_bytes(stmt_, i)) : QByteArrayView();
}

int Statement::columnIndex(const QString& name) const
{
    const int n = columnCount();
    for (int i = 0; i < n; ++i) {
        if (columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

QVariant Statement::value(const QString& name) const
{
    const int i = columnIndex(name);
    if (i < 0)
        throw DbError(QStringLiteral("字段 '%1' 不存在").arg(name));
    return value(i);
}

QVariant Statement::value(int i) const
{
    const FieldType type = fieldType(i);
    switch (storageClass(i)) {
    case StorageClass::Null:
        return {};
    case StorageClass::Integer: {
        const qint64 v = int64(i);
        if (type == FieldType::Boolean)
            return v != 0;
        if (type == FieldType::Float || type == FieldType::Currency || type == FieldType::BCD)
            return double(v);
        return v;
    }
    case StorageClass::Real: {
        const double v = real(i);
        if (type == FieldType::Boolean)
            return v != 0.0;
        return v;
    }
    case StorageClass::Text: {
        const QString text = columnText(stmt_, i);
        if (type == FieldType::Date || type == FieldType::DateTime || type == FieldType::Time)
            return dateValue(text, type);
        return text;
    }
    case StorageClass::Blob:
        return QByteArray(blob(i).data(), blob(i).size());
    }
    return {};
}

} // namespace zel::db
