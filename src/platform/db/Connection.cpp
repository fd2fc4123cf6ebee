#include "platform/db/Connection.h"

#include "platform/db/JetFunctions.h"
#include "platform/db/JetTranslator.h"
#include "platform/db/JetTypes.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTime>

#include <algorithm>
#include <list>
#include <sqlite3.h>

namespace zel::db {

// ---- Translation cache ----

// The translations of the most recently used statement texts, least recently used dropped.
struct Connection::TranslationCache {
    static constexpr int Capacity = 512;
    std::list<std::pair<QString, JetTranslation>> entries; // most recent first
    QHash<QString, std::list<std::pair<QString, JetTranslation>>::iterator> index;

    const JetTranslation& get(const QString& sql)
    {
        const auto it = index.constFind(sql);
        if (it != index.constEnd()) {
            entries.splice(entries.begin(), entries, *it);
            return entries.front().second;
        }
        JetTranslation t = JetTranslator::translate(sql);
        entries.emplace_front(sql, std::move(t));
        index.insert(sql, entries.begin());
        if (int(entries.size()) > Capacity) {
            index.remove(entries.back().first);
            entries.pop_back();
        }
        return entries.front().second;
    }
};

// Prepared statements of finished Statements, reset and kept for the next prepare of the same
// SQL text: preparing is the largest part of running a small statement.
struct StatementPool {
    static constexpr int Capacity = 64;
    sqlite3* db = nullptr;
    QHash<QByteArray, std::vector<sqlite3_stmt*>> idle;
    int count = 0;

    sqlite3_stmt* take(const QByteArray& sql)
    {
        const auto it = idle.find(sql);
        if (it == idle.end() || it->empty())
            return nullptr;
        sqlite3_stmt* stmt = it->back();
        it->pop_back();
        --count;
        return stmt;
    }
    void give(sqlite3_stmt* stmt)
    {
        sqlite3_reset(stmt);
        if (!db || count >= Capacity) {
            sqlite3_finalize(stmt);
            return;
        }
        sqlite3_clear_bindings(stmt);
        idle[QByteArray(sqlite3_sql(stmt))].push_back(stmt);
        ++count;
    }
    void clear()
    {
        for (auto& list : idle)
            for (sqlite3_stmt* stmt : list)
                sqlite3_finalize(stmt);
        idle.clear();
        count = 0;
        db = nullptr;
    }
};

namespace {

QString dbMessage(sqlite3* db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QString withSource(const QString& message, const QString& source)
{
    return source.isEmpty() ? message : message + u'\n' + source;
}

QString columnText(sqlite3_stmt* stmt, int i)
{
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
    return p ? QString::fromUtf8(p, sqlite3_column_bytes(stmt, i)) : QString();
}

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

QString dateText(const QDate& d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

QString dateTimeText(const QDateTime& dt)
{
    if (dt.time() == QTime(0, 0))
        return dateText(dt.date());
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// Splits "key=value;key=value" (values may be quoted) into lower-case keys and values.
QHash<QString, QString> parseConnectionString(const QString& text)
{
    QHash<QString, QString> out;
    int i = 0;
    const int n = text.size();
    while (i < n) {
        const int eq = text.indexOf(u'=', i);
        if (eq < 0)
            break;
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        int j = eq + 1;
        while (j < n && text[j] == u' ')
            ++j;
        QString value;
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const QChar q = text[j];
            const int end = text.indexOf(q, j + 1);
            value = text.mid(j + 1, (end < 0 ? n : end) - j - 1);
            j = end < 0 ? n : end + 1;
            const int semi = text.indexOf(u';', j);
            i = semi < 0 ? n : semi + 1;
        } else {
            const int semi = text.indexOf(u';', j);
            value = text.mid(j, (semi < 0 ? n : semi) - j).trimmed();
            i = semi < 0 ? n : semi + 1;
        }
        if (!key.isEmpty())
            out.insert(key, value);
    }
    return out;
}

} // namespace

// ---- Statement ----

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
    const QString message = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
    sqlite3_reset(stmt_);
    throw DbError(withSource(message, source_));
}

int Statement::columnCount() const
{
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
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

// ---- Connection ----

Connection::Connection() : cache_(std::make_unique<TranslationCache>()), pool_(std::make_shared<StatementPool>()) {}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& connectionString, bool createIfMissing)
{
    const QHash<QString, QString> parts = parseConnectionString(connectionString);
    const QString provider = parts.value(QStringLiteral("provider"));
    if (provider.compare(QLatin1String("Microsoft.Jet.OLEDB.4.0"), Qt::CaseInsensitive) != 0)
        throw DbError(QStringLiteral("Unsupported connection: the provider \"%1\" is not available")
                          .arg(provider.isEmpty() ? connectionString : provider));
    const QString file = parts.value(QStringLiteral("data source"));
    if (file.isEmpty())
        throw DbError(QStringLiteral("The connection string names no data source"));
    openFile(file, createIfMissing);
    connectionString_ = connectionString;
}

void Connection::openFile(const QString& path, bool createIfMissing)
{
    close();
    if (!createIfMissing && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("File not found: %1").arg(path));
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (createIfMissing)
        flags |= SQLITE_OPEN_CREATE;
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString message = db ? dbMessage(db) : QStringLiteral("out of memory");
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("%1: %2").arg(message, path));
    }
    sqlite3_extended_result_codes(db, 1);
    // Double-quoted texts are never taken for names: a misspelt column must be an error.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_timeout(db, 5000);
    // One file, rollback journal: the library stays a single self-contained file that can be
    // copied and backed up; every commit is durable.
    const char* setup = "PRAGMA journal_mode=DELETE;"
                        "PRAGMA synchronous=FULL;"
                        "PRAGMA foreign_keys=OFF;"
                        "PRAGMA temp_store=MEMORY;"
                        "PRAGMA cache_size=-32768;"
                        "SELECT count(*) FROM sqlite_master;";
    char* err = nullptr;
    if (sqlite3_exec(db, setup, nullptr, nullptr, &err) != SQLITE_OK) {
        const QString message = err ? QString::fromUtf8(err) : dbMessage(db);
        sqlite3_free(err);
        sqlite3_close_v2(db);
        throw DbError(QStringLiteral("%1: %2").arg(message, path));
    }
    try {
        registerJetFunctions(db);
    } catch (...) {
        sqlite3_close_v2(db);
        throw;
    }
    db_ = db;
    pool_ = std::make_shared<StatementPool>();
    pool_->db = db;
    fileName_ = path;
    connectionString_ = QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path;
    transactionDepth_ = 0;
}

void Connection::close()
{
    if (!db_)
        return;
    pool_->clear();
    sqlite3_close_v2(db_);
    db_ = nullptr;
    transactionDepth_ = 0;
    fileName_.clear();
    connectionString_.clear();
}

const JetTranslation& Connection::translated(const QString& jetSql) const
{
    return cache_->get(jetSql);
}

QString Connection::translate(const QString& jetSql) const
{
    const JetTranslation& t = translated(jetSql);
    switch (t.kind) {
    case JetTranslation::Kind::Statement:
        return QString::fromUtf8(t.sql);
    case JetTranslation::Kind::Script: {
        QStringList parts;
        for (const QByteArray& s : t.script)
            parts.append(QString::fromUtf8(s));
        return parts.join(QStringLiteral(";\n"));
    }
    case JetTranslation::Kind::SelectInto:
        return QStringLiteral("CREATE TABLE %1 AS %2").arg(JetTranslator::quoteName(t.table), QString::fromUtf8(t.sql));
    case JetTranslation::Kind::Rebuild: {
        QStringList parts;
        for (const JetColumnChange& c : t.changes) {
            const char* op = c.op == JetColumnChange::Add ? "ADD" : c.op == JetColumnChange::Alter ? "ALTER" : "DROP";
            parts.append(QStringLiteral("%1 %2 %3").arg(QLatin1String(op), JetTranslator::quoteName(c.column), c.definition).trimmed());
        }
        return QStringLiteral("-- rebuild %1: %2").arg(JetTranslator::quoteName(t.table), parts.join(QStringLiteral(", ")));
    }
    }
    return {};
}

void Connection::throwError(const QString& source) const
{
    throw DbError(withSource(db_ ? dbMessage(db_) : QStringLiteral("The database is not open"), source));
}

sqlite3_stmt* Connection::prepareRaw(const QByteArray& sql, const QString& source)
{
    if (!db_)
        throw DbError(withSource(QStringLiteral("The database is not open"), source));
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throwError(source);
    if (!stmt) // only blanks or comments
        throw DbError(withSource(QStringLiteral("Empty statement"), source));
    return stmt;
}

void Connection::exec(const QByteArray& sql, const QString& source)
{
    sqlite3_stmt* stmt = prepareRaw(sql, source);
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString message = dbMessage(db_);
        sqlite3_finalize(stmt);
        throw DbError(withSource(message, source));
    }
    sqlite3_finalize(stmt);
}

void Connection::bind(sqlite3_stmt* stmt, const JetTranslation& t, const Params& params, const QString& source)
{
    std::vector<bool> bound(t.params.size(), false);
    for (const auto& [rawName, value] : params) {
        QString name = rawName.startsWith(u':') ? rawName.mid(1) : rawName;
        const int index = t.params.indexOf(name.toLower());
        if (index < 0)
            throw DbError(withSource(QStringLiteral("The statement has no parameter :%1").arg(name), source));
        bound[index] = true;
        const int slot = index + 1;
        int rc = SQLITE_OK;
        if (!value.isValid() || value.isNull()) {
            rc = sqlite3_bind_null(stmt, slot);
        } else {
            switch (value.typeId()) {
            case QMetaType::Bool:
                rc = sqlite3_bind_int(stmt, slot, value.toBool() ? -1 : 0);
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
                rc = sqlite3_bind_int64(stmt, slot, value.toLongLong());
                break;
            case QMetaType::ULongLong:
                rc = sqlite3_bind_int64(stmt, slot, qint64(value.toULongLong()));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(stmt, slot, value.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = value.toByteArray();
                rc = sqlite3_bind_blob64(stmt, slot, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDate: {
                const QByteArray s = dateText(value.toDate()).toUtf8();
                rc = sqlite3_bind_text(stmt, slot, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QDateTime: {
                const QByteArray s = dateTimeText(value.toDateTime()).toUtf8();
                rc = sqlite3_bind_text(stmt, slot, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            case QMetaType::QTime: {
                const QByteArray s = value.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
                rc = sqlite3_bind_text(stmt, slot, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                if (!value.canConvert<QString>())
                    throw DbError(withSource(
                        QStringLiteral("Parameter :%1 has a value of an unsupported type (%2)").arg(name, QLatin1String(value.typeName())),
                        source));
                const QByteArray s = value.toString().toUtf8();
                rc = sqlite3_bind_text(stmt, slot, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            throwError(source);
    }
    for (int i = 0; i < int(bound.size()); ++i)
        if (!bound[i])
            throw DbError(withSource(QStringLiteral("Parameter :%1 has no value").arg(t.params[i]), source));
}

// The SQL to run: a comparison of a column with a Boolean parameter reads the column by truth.
static QByteArray sqlFor(const JetTranslation& t, const Params& params)
{
    if (t.boolComparisons.isEmpty())
        return t.sql;
    QList<bool> boolParams(t.params.size(), false);
    bool any = false;
    for (const auto& [rawName, value] : params) {
        if (value.typeId() != QMetaType::Bool)
            continue;
        const QString name = rawName.startsWith(u':') ? rawName.mid(1) : rawName;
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
    const QByteArray sql = sqlFor(t, params);
    sqlite3_stmt* stmt = db_ ? pool_->take(sql) : nullptr;
    if (!stmt)
        stmt = prepareRaw(sql, source);
    Statement st(this, stmt, source, pool_);
    bind(stmt, t, params, source);
    return st;
}

Statement Connection::prepare(const QString& jetSql, const Params& params)
{
    const JetTranslation& t = translated(jetSql);
    if (t.kind != JetTranslation::Kind::Statement) {
        execute(jetSql, params);
        return Statement();
    }
    return prepareTranslation(t, params, jetSql);
}

int Connection::execute(const QString& jetSql, const Params& params)
{
    const JetTranslation& cached = translated(jetSql);
    if (cached.kind == JetTranslation::Kind::Statement) {
        const bool returnsRows = cached.returnsRows;
        Statement st = prepareTranslation(cached, params, jetSql);
        while (st.step()) {
        }
        return returnsRows ? 0 : sqlite3_changes(db_);
    }
    // A copy: running the statement may translate others and evict this one from the cache.
    const JetTranslation t = cached;
    switch (t.kind) {
    case JetTranslation::Kind::Statement:
        break;
    case JetTranslation::Kind::Script:
        if (!params.isEmpty())
            throw DbError(withSource(QStringLiteral("The statement has no parameter :%1").arg(params.first().first), jetSql));
        return runScript(t, jetSql);
    case JetTranslation::Kind::SelectInto:
        return runSelectInto(t, params, jetSql);
    case JetTranslation::Kind::Rebuild:
        if (!params.isEmpty())
            throw DbError(withSource(QStringLiteral("The statement has no parameter :%1").arg(params.first().first), jetSql));
        return rebuildTable(t, jetSql);
    }
    return 0;
}

QVariant Connection::scalar(const QString& jetSql, const Params& params)
{
    Statement st = prepare(jetSql, params);
    if (!st.step())
        return {};
    return st.value(0);
}

// Runs `body` inside a savepoint: all of it or none of it.
template <typename F>
static auto inSavepoint(sqlite3* db, F body) -> decltype(body())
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

int Connection::runScript(const JetTranslation& t, const QString& source)
{
    if (!db_)
        throwError(source);
    return inSavepoint(db_, [&] {
        int changes = 0;
        for (const QByteArray& sql : t.script) {
            exec(sql, source);
            changes += sqlite3_changes(db_);
        }
        return changes;
    });
}

int Connection::runSelectInto(const JetTranslation& t, const Params& params, const QString& source)
{
    if (!db_)
        throwError(source);
    return inSavepoint(db_, [&] {
        // Column names and types of the new table: the declared types of the source columns,
        // and for expressions the storage class of the first row.
        QStringList columns;
        {
            sqlite3_stmt* stmt = prepareRaw(sqlFor(t, params), source);
            Statement st(this, stmt, source);
            bind(stmt, t, params, source);
            const bool hasRow = st.step();
            QSet<QString> used;
            for (int i = 0; i < st.columnCount(); ++i) {
                QString name = st.columnName(i);
                QString unique = name;
                for (int k = 1; used.contains(unique.toLower()); ++k)
                    unique = name + QString::number(k);
                used.insert(unique.toLower());
                QString def;
                if (const char* decl = sqlite3_column_decltype(stmt, i)) {
                    def = QString::fromUtf8(decl);
                    if (describeDeclaredType(def).text)
                        def += QStringLiteral(" COLLATE JET");
                } else if (hasRow) {
                    switch (st.storageClass(i)) {
                    case StorageClass::Integer: def = QStringLiteral("INTEGER"); break;
                    case StorageClass::Real: def = QStringLiteral("DOUBLE"); break;
                    case StorageClass::Text: def = QStringLiteral("VARCHAR(255) COLLATE JET"); break;
                    case StorageClass::Blob: def = QStringLiteral("BLOB"); break;
                    case StorageClass::Null: break;
                    }
                }
                columns.append((JetTranslator::quoteName(unique) + u' ' + def).trimmed());
            }
        }
        const QString table = JetTranslator::quoteName(t.table);
        exec((QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + columns.join(QStringLiteral(", ")) + u')')
                 .toUtf8(),
             source);
        sqlite3_stmt* insert = prepareRaw(QByteArray("INSERT INTO ") + table.toUtf8() + ' ' + sqlFor(t, params), source);
        Statement st(this, insert, source);
        bind(insert, t, params, source);
        st.step();
        return sqlite3_changes(db_);
    });
}

Statement Connection::rawQuery(const char* sql, const QStringList& texts) const
{
    if (!db_)
        throwError(QString());
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr) != SQLITE_OK)
        throwError(QString());
    for (int i = 0; i < texts.size(); ++i) {
        const QByteArray v = texts[i].toUtf8();
        sqlite3_bind_text(stmt, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
    }
    return Statement(const_cast<Connection*>(this), stmt, QString());
}

QString Connection::actualTableName(const QString& table) const
{
    Statement st = rawQuery("SELECT name FROM sqlite_master WHERE type = 'table' AND name = ?1 COLLATE NOCASE", {table});
    return st.step() ? st.value(0).toString() : QString();
}

int Connection::rebuildTable(const JetTranslation& t, const QString& source)
{
    if (!db_)
        throwError(source);
    const QString table = actualTableName(t.table);
    if (table.isEmpty())
        throw DbError(withSource(QStringLiteral("no such table: %1").arg(t.table), source));

    struct Column {
        QString name;
        QString definition;
        QString copyExpr; // value taken from the old table, empty for a new column
        bool single = false;
    };
    QList<Column> columns;
    QStringList pkColumns;
    bool autoIncrement = false;
    {
        Statement info = rawQuery("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?1) ORDER BY cid", {table});
        QList<std::pair<int, QString>> pk;
        while (info.step()) {
            Column c;
            c.name = columnText(info.handle(), 0);
            const QString type = columnText(info.handle(), 1);
            const bool notNull = info.int64(2) != 0;
            const QString dflt = info.isNull(3) ? QString() : columnText(info.handle(), 3);
            const int pkIndex = int(info.int64(4));
            const QByteArray tableUtf8 = table.toUtf8();
            const QByteArray colUtf8 = c.name.toUtf8();
            const char* collation = nullptr;
            int autoinc = 0;
            sqlite3_table_column_metadata(db_, "main", tableUtf8.constData(), colUtf8.constData(), nullptr, &collation,
                                          nullptr, nullptr, &autoinc);
            if (autoinc) {
                autoIncrement = true;
                c.definition = QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
            } else {
                c.definition = type;
                if (collation && qstricmp(collation, "BINARY") != 0)
                    c.definition += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
                if (notNull)
                    c.definition += QStringLiteral(" NOT NULL");
                if (!dflt.isEmpty())
                    c.definition += QStringLiteral(" DEFAULT ") + dflt;
            }
            if (pkIndex > 0 && !autoinc)
                pk.append({pkIndex, c.name});
            c.copyExpr = JetTranslator::quoteName(c.name);
            columns.append(c);
        }
        std::sort(pk.begin(), pk.end());
        for (const auto& p : pk)
            pkColumns.append(p.second);
    }
    if (pkColumns.size() == 1) {
        for (Column& c : columns)
            if (c.name == pkColumns.first()) {
                c.definition += QStringLiteral(" PRIMARY KEY");
                c.single = true;
            }
        pkColumns.clear();
    }
    auto find = [&](const QString& name) {
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };

    // Unique constraints and indexes of the table, with their columns.
    struct Index {
        QString sql;
        QStringList columns;
        bool constraint = false;
    };
    QList<Index> indexes;
    {
        Statement list = rawQuery("SELECT il.name, il.origin, m.sql FROM pragma_index_list(?1) il "
                                  "LEFT JOIN sqlite_master m ON m.type = 'index' AND m.name = il.name",
                                  {table});
        while (list.step()) {
            Index idx;
            const QString name = columnText(list.handle(), 0);
            const QString origin = columnText(list.handle(), 1);
            if (origin == u"pk")
                continue;
            idx.constraint = origin == u"u";
            idx.sql = columnText(list.handle(), 2);
            Statement cols = rawQuery("SELECT name FROM pragma_index_info(?1) ORDER BY seqno", {name});
            while (cols.step())
                idx.columns.append(columnText(cols.handle(), 0));
            indexes.append(idx);
        }
    }

    QStringList dropped;
    for (const JetColumnChange& change : t.changes) {
        const int at = find(change.column);
        switch (change.op) {
        case JetColumnChange::Add:
            if (at >= 0)
                throw DbError(withSource(QStringLiteral("duplicate column name: %1").arg(change.column), source));
            if (change.type.autoIncrement && (autoIncrement || !pkColumns.isEmpty()
                                              || std::any_of(columns.begin(), columns.end(), [](const Column& c) { return c.single; })))
                throw DbError(withSource(QStringLiteral("the table already has a primary key"), source));
            autoIncrement = autoIncrement || change.type.autoIncrement;
            columns.append({change.column, change.definition, QString(), false});
            break;
        case JetColumnChange::Alter: {
            if (at < 0)
                throw DbError(withSource(QStringLiteral("no such column: %1").arg(change.column), source));
            Column& c = columns[at];
            const bool wasAuto = c.definition.contains(QLatin1String("AUTOINCREMENT"));
            if (change.type.autoIncrement && !wasAuto && (autoIncrement || !pkColumns.isEmpty()))
                throw DbError(withSource(QStringLiteral("the table already has a primary key"), source));
            QString def = change.definition;
            if ((c.single || wasAuto) && !change.type.autoIncrement)
                def += QStringLiteral(" PRIMARY KEY");
            c.definition = def;
            const QString old = JetTranslator::quoteName(c.name);
            if (change.type.type == FieldType::Boolean)
                c.copyExpr = QStringLiteral("CASE WHEN %1 IS NULL THEN NULL WHEN jet_truth(%1) THEN -1 ELSE 0 END").arg(old);
            if (wasAuto && !change.type.autoIncrement)
                autoIncrement = false;
            break;
        }
        case JetColumnChange::Drop:
            if (at < 0)
                throw DbError(withSource(QStringLiteral("no such column: %1").arg(change.column), source));
            if (columns.size() == 1)
                throw DbError(withSource(QStringLiteral("cannot drop the only column of %1").arg(table), source));
            dropped.append(columns[at].name.toLower());
            if (columns[at].definition.contains(QLatin1String("AUTOINCREMENT")))
                autoIncrement = false;
            columns.removeAt(at);
            break;
        }
    }

    QStringList defs;
    QStringList targets;
    QStringList sources;
    for (const Column& c : columns) {
        defs.append(JetTranslator::quoteName(c.name) + u' ' + c.definition);
        if (!c.copyExpr.isEmpty()) {
            targets.append(JetTranslator::quoteName(c.name));
            sources.append(c.copyExpr);
        }
    }
    auto keeps = [&](const QStringList& cols) {
        for (const QString& c : cols)
            if (dropped.contains(c.toLower()))
                return false;
        return true;
    };
    if (!pkColumns.isEmpty() && keeps(pkColumns)) {
        QStringList q;
        for (const QString& c : pkColumns)
            q.append(JetTranslator::quoteName(c));
        defs.append(QStringLiteral("PRIMARY KEY (") + q.join(QStringLiteral(", ")) + u')');
    }
    for (const Index& idx : indexes)
        if (idx.constraint && keeps(idx.columns)) {
            QStringList q;
            for (const QString& c : idx.columns)
                q.append(JetTranslator::quoteName(c));
            defs.append(QStringLiteral("UNIQUE (") + q.join(QStringLiteral(", ")) + u')');
        }

    const QString quoted = JetTranslator::quoteName(table);
    const QString temp = JetTranslator::quoteName(QStringLiteral("zel_rebuild_") + table);
    // Renaming the new table must not rewrite (or check) views that name the old one.
    sqlite3_exec(db_, "PRAGMA legacy_alter_table=ON", nullptr, nullptr, nullptr);
    try {
        const int rows = inSavepoint(db_, [&] {
            qint64 sequence = -1;
            {
                const bool hasSequence = tableExists(QStringLiteral("sqlite_sequence"));
                Statement seq = rawQuery(hasSequence ? "SELECT seq FROM sqlite_sequence WHERE name = ?1" : "SELECT 1 WHERE 0", {table});
                if (seq.step())
                    sequence = seq.int64(0);
            }
            exec(QStringLiteral("CREATE TABLE %1 (%2)").arg(temp, defs.join(QStringLiteral(", "))).toUtf8(), source);
            int copied = 0;
            if (!targets.isEmpty()) {
                exec(QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4")
                         .arg(temp, targets.join(QStringLiteral(", ")), sources.join(QStringLiteral(", ")), quoted)
                         .toUtf8(),
                     source);
                copied = sqlite3_changes(db_);
            }
            exec(QStringLiteral("DROP TABLE %1").arg(quoted).toUtf8(), source);
            exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(temp, quoted).toUtf8(), source);
            for (const Index& idx : indexes)
                if (!idx.constraint && !idx.sql.isEmpty() && keeps(idx.columns))
                    exec(idx.sql.toUtf8(), source);
            if (sequence >= 0 && autoIncrement) {
                sqlite3_stmt* up = prepareRaw("UPDATE sqlite_sequence SET seq = max(seq, ?1) WHERE name = ?2", source);
                Statement st(this, up, source);
                sqlite3_bind_int64(up, 1, sequence);
                const QByteArray name = table.toUtf8();
                sqlite3_bind_text(up, 2, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                st.step();
                if (sqlite3_changes(db_) == 0) {
                    sqlite3_stmt* ins = prepareRaw("INSERT INTO sqlite_sequence (name, seq) VALUES (?1, ?2)", source);
                    Statement st2(this, ins, source);
                    sqlite3_bind_text(ins, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                    sqlite3_bind_int64(ins, 2, sequence);
                    st2.step();
                }
            }
            return copied;
        });
        sqlite3_exec(db_, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        return rows;
    } catch (...) {
        sqlite3_exec(db_, "PRAGMA legacy_alter_table=OFF", nullptr, nullptr, nullptr);
        throw;
    }
}

// ---- Transactions ----

void Connection::beginTransaction()
{
    if (!db_)
        throwError(QString());
    if (transactionDepth_ > 0 && sqlite3_get_autocommit(db_))
        transactionDepth_ = 0; // the engine rolled back on its own after an error
    if (transactionDepth_ == 0)
        exec("BEGIN IMMEDIATE", QString());
    else
        exec(QStringLiteral("SAVEPOINT zel_level%1").arg(transactionDepth_).toUtf8(), QString());
    ++transactionDepth_;
}

void Connection::commit()
{
    if (!db_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    if (sqlite3_get_autocommit(db_)) {
        transactionDepth_ = 0;
        throw DbError(QStringLiteral("The transaction was rolled back after an error"));
    }
    if (transactionDepth_ == 1)
        exec("COMMIT", QString());
    else
        exec(QStringLiteral("RELEASE zel_level%1").arg(transactionDepth_ - 1).toUtf8(), QString());
    --transactionDepth_;
}

void Connection::rollback()
{
    if (!db_ || transactionDepth_ == 0)
        throw DbError(QStringLiteral("No transaction is active"));
    if (sqlite3_get_autocommit(db_)) {
        transactionDepth_ = 0;
        return;
    }
    if (transactionDepth_ == 1) {
        exec("ROLLBACK", QString());
    } else {
        const QByteArray name = QStringLiteral("zel_level%1").arg(transactionDepth_ - 1).toUtf8();
        exec("ROLLBACK TO " + name, QString());
        exec("RELEASE " + name, QString());
    }
    --transactionDepth_;
}

Transaction::~Transaction()
{
    if (done_)
        return;
    try {
        connection_.rollback();
    } catch (const DbError&) {
        // The connection was closed or the engine already rolled back.
    }
}

void Transaction::commit()
{
    done_ = true;
    connection_.commit();
}

bool Connection::inTransaction() const
{
    return db_ && !sqlite3_get_autocommit(db_);
}

qint64 Connection::lastInsertId() const
{
    return db_ ? sqlite3_last_insert_rowid(db_) : 0;
}

// ---- Schema ----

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

} // namespace zel::db
