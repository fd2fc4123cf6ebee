#include "platform/sources/OdbcSource.h"

#include <QDate>
#include <QDateTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <vector>

namespace zel::sources {

using zel::db::FieldType;

namespace {

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC's SQLWCHAR is UTF-16");

const SQLWCHAR* wide(const QString& s)
{
    return reinterpret_cast<const SQLWCHAR*>(s.utf16());
}

// A text of a driver's buffer: at most n units and never past a NUL (drivers differ on whether
// they count lengths in characters or bytes).
QString fromWide(const SQLWCHAR* s, qsizetype n)
{
    qsizetype length = 0;
    while (length < n && s[length] != 0)
        ++length;
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(s), length);
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList parts;
    for (SQLSMALLINT i = 1; i <= 5; ++i) {
        SQLWCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLWCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, 1024, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        parts.append(fromWide(text, 1023));
    }
    return parts.isEmpty() ? QStringLiteral("ODBC出错") : parts.join(u'\n');
}

bool ok(SQLRETURN rc)
{
    return SQL_SUCCEEDED(rc);
}

FieldType fieldTypeOf(SQLSMALLINT type, SQLULEN size)
{
    switch (type) {
    case SQL_CHAR:
    case SQL_VARCHAR:
    case SQL_WCHAR:
    case SQL_WVARCHAR:
        return size > 255 || size == 0 ? FieldType::Memo : FieldType::String;
    case SQL_LONGVARCHAR:
    case SQL_WLONGVARCHAR:
        return FieldType::Memo;
    case SQL_TINYINT:
    case SQL_SMALLINT:
        return FieldType::SmallInt;
    case SQL_INTEGER:
        return FieldType::Integer;
    case SQL_BIGINT:
        return FieldType::LargeInt;
    case SQL_BIT:
        return FieldType::Boolean;
    case SQL_REAL:
    case SQL_FLOAT:
    case SQL_DOUBLE:
        return FieldType::Float;
    case SQL_DECIMAL:
    case SQL_NUMERIC:
        return FieldType::BCD;
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return FieldType::Date;
    case SQL_TYPE_TIME:
    case SQL_TIME:
        return FieldType::Time;
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return FieldType::DateTime;
    default:
        return FieldType::Blob;
    }
}

bool isIntegerType(FieldType t)
{
    return t == FieldType::SmallInt || t == FieldType::Integer || t == FieldType::LargeInt || t == FieldType::AutoInc;
}

} // namespace

// The environment and connection handles, shared by the source and its tables and cursors.
struct OdbcConnection {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    QString quote = QStringLiteral("\"");

    ~OdbcConnection()
    {
        if (connected)
            SQLDisconnect(dbc);
        if (dbc != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        if (env != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env);
    }

    QString quoted(const QString& name) const
    {
        if (quote.trimmed().isEmpty())
            return name;
        QString n = name;
        n.replace(quote, quote + quote);
        return quote + n + quote;
    }
};

namespace {

// One statement handle, freed with the object.
struct Stmt {
    std::shared_ptr<OdbcConnection> conn;
    SQLHSTMT h = SQL_NULL_HSTMT;
    std::vector<QByteArray> buffers; // bound parameter data
    std::vector<SQLLEN> indicators;

    explicit Stmt(std::shared_ptr<OdbcConnection> c) : conn(std::move(c))
    {
        if (!ok(SQLAllocHandle(SQL_HANDLE_STMT, conn->dbc, &h)))
            throw SourceError(diagnostics(SQL_HANDLE_DBC, conn->dbc));
    }
    ~Stmt()
    {
        if (h != SQL_NULL_HSTMT)
            SQLFreeHandle(SQL_HANDLE_STMT, h);
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    [[noreturn]] void fail(const QString& sql) const
    {
        throw SourceError(diagnostics(SQL_HANDLE_STMT, h) + (sql.isEmpty() ? QString() : QStringLiteral("\n") + sql));
    }

    void bind(const QVariantList& params)
    {
        buffers.assign(size_t(params.size()), QByteArray());
        indicators.assign(size_t(params.size()), 0);
        for (qsizetype i = 0; i < params.size(); ++i) {
            const QVariant& v = params[i];
            const auto n = SQLUSMALLINT(i + 1);
            QByteArray& buf = buffers[size_t(i)];
            SQLLEN& ind = indicators[size_t(i)];
            SQLRETURN rc;
            if (!v.isValid() || v.isNull()) {
                ind = SQL_NULL_DATA;
                rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, &ind);
            } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int
                       || v.typeId() == QMetaType::Bool) {
                const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? 1 : 0) : v.toLongLong();
                buf = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
                rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, buf.data(), 0, nullptr);
            } else if (v.typeId() == QMetaType::Double) {
                const double x = v.toDouble();
                buf = QByteArray(reinterpret_cast<const char*>(&x), sizeof x);
                rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, buf.data(), 0, nullptr);
            } else if (v.typeId() == QMetaType::QByteArray) {
                buf = v.toByteArray();
                ind = SQLLEN(buf.size());
                rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_LONGVARBINARY,
                                      SQLULEN(std::max<qsizetype>(1, buf.size())), 0, buf.data(), ind, &ind);
            } else {
                QString s;
                if (v.typeId() == QMetaType::QDate)
                    s = v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
                else if (v.typeId() == QMetaType::QDateTime)
                    s = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
                else
                    s = v.toString();
                buf = QByteArray(reinterpret_cast<const char*>(s.utf16()), s.size() * 2 + 2);
                ind = SQLLEN(s.size() * 2);
                rc = SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR,
                                      SQLULEN(std::max<qsizetype>(1, s.size())), 0, buf.data(), SQLLEN(buf.size()),
                                      &ind);
            }
            if (!ok(rc))
                fail({});
        }
    }

    void run(const QString& sql, const QVariantList& params = {})
    {
        bind(params);
        const SQLRETURN rc = SQLExecDirectW(h, const_cast<SQLWCHAR*>(wide(sql)), SQL_NTS);
        if (!ok(rc) && rc != SQL_NO_DATA)
            fail(sql);
    }
};

QList<ExternalColumn> describe(Stmt& st)
{
    SQLSMALLINT count = 0;
    if (!ok(SQLNumResultCols(st.h, &count)))
        st.fail({});
    QList<ExternalColumn> out;
    QStringList names;
    for (SQLSMALLINT i = 1; i <= count; ++i) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!ok(SQLDescribeColW(st.h, SQLUSMALLINT(i), name, 512, &nameLength, &type, &size, &digits, &nullable)))
            st.fail({});
        names.append(fromWide(name, 511));
        ExternalColumn c;
        c.type = fieldTypeOf(type, size);
        c.size = int(std::min<SQLULEN>(size, 255));
        c.decimals = digits;
        out.append(c);
    }
    names = uniqueColumnNames(names);
    for (qsizetype i = 0; i < out.size(); ++i)
        out[i].name = names[i];
    return out;
}

class OdbcCursor : public RowCursor {
public:
    OdbcCursor(std::shared_ptr<OdbcConnection> conn, const QString& sql, QList<ExternalColumn> columns, int keyColumn)
        : st_(std::move(conn)), columns_(std::move(columns)), key_(keyColumn), scratch_(size_t(columns_.size()))
    {
        st_.run(sql);
    }

    bool next() override
    {
        const SQLRETURN rc = SQLFetch(st_.h);
        if (rc == SQL_NO_DATA)
            return false;
        if (!ok(rc))
            st_.fail({});
        ++ordinal_;
        fetched_.assign(size_t(columns_.size()), false);
        cells_.assign(size_t(columns_.size()), Cell());
        if (key_ >= 0) {
            const Cell k = cell(key_);
            id_ = k.kind == Cell::Kind::Integer ? k.integer : ordinal_;
        } else {
            id_ = ordinal_;
        }
        return true;
    }

    qint64 rowId() const override { return id_; }

    // Columns are fetched once each, in any order (SQLGetData allows any order only with
    // SQL_GD_ANY_ORDER; reading all of them in order on first use keeps to the rule).
    Cell cell(int column) override
    {
        if (column < 0 || column >= columns_.size())
            return Cell::null();
        for (int c = 0; c <= column; ++c) {
            if (!fetched_[size_t(c)]) {
                cells_[size_t(c)] = fetch(c);
                fetched_[size_t(c)] = true;
            }
        }
        return cells_[size_t(column)];
    }

private:
    Cell fetch(int c)
    {
        const auto n = SQLUSMALLINT(c + 1);
        const FieldType type = columns_[c].type;
        SQLLEN ind = 0;
        if (isIntegerType(type) || type == FieldType::Boolean) {
            SQLBIGINT v = 0;
            if (!ok(SQLGetData(st_.h, n, SQL_C_SBIGINT, &v, 0, &ind)))
                st_.fail({});
            if (ind == SQL_NULL_DATA)
                return Cell::null();
            return Cell::fromInteger(type == FieldType::Boolean ? (v ? -1 : 0) : qint64(v));
        }
        if (type == FieldType::Float || type == FieldType::BCD || type == FieldType::Currency) {
            double v = 0;
            if (!ok(SQLGetData(st_.h, n, SQL_C_DOUBLE, &v, 0, &ind)))
                st_.fail({});
            return ind == SQL_NULL_DATA ? Cell::null() : Cell::fromReal(v);
        }
        const bool binary = type == FieldType::Blob;
        QByteArray& out = scratch_[size_t(c)];
        out.clear();
        QByteArray chunk(binary ? 65536 : 65536 + 2, Qt::Uninitialized);
        while (true) {
            const SQLRETURN rc = SQLGetData(st_.h, n, binary ? SQL_C_BINARY : SQL_C_WCHAR, chunk.data(), chunk.size(),
                                            &ind);
            if (rc == SQL_NO_DATA)
                break;
            if (!ok(rc))
                st_.fail({});
            if (ind == SQL_NULL_DATA)
                return Cell::null();
            qsizetype got = binary ? chunk.size() : chunk.size() - 2;
            if (ind != SQL_NO_TOTAL && ind < got)
                got = ind;
            out.append(chunk.constData(), got);
            if (rc == SQL_SUCCESS)
                break;
        }
        if (binary)
            return Cell::fromBlob(out);
        QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(out.constData()), out.size() / 2);
        if (type == FieldType::DateTime || type == FieldType::Date) {
            // "2021-03-10 00:00:00.000" as the library writes it.
            const qsizetype dot = text.indexOf(u'.');
            if (dot > 0)
                text.truncate(dot);
            if (text.endsWith(QLatin1String(" 00:00:00")))
                text.chop(9);
        }
        out = text.toUtf8();
        return Cell::fromText(out);
    }

    Stmt st_;
    QList<ExternalColumn> columns_;
    int key_;
    qint64 ordinal_ = 0;
    qint64 id_ = 0;
    std::vector<bool> fetched_;
    std::vector<Cell> cells_;
    std::vector<QByteArray> scratch_;
};

class OdbcTable : public ExternalTable, public std::enable_shared_from_this<OdbcTable> {
public:
    OdbcTable(std::shared_ptr<OdbcConnection> conn, QString name, QString sql, bool isQuery)
        : conn_(std::move(conn)), name_(std::move(name)), sql_(std::move(sql))
    {
        {
            Stmt st(conn_);
            if (!ok(SQLPrepareW(st.h, const_cast<SQLWCHAR*>(wide(sql_)), SQL_NTS)))
                st.fail(sql_);
            columns_ = describe(st);
            if (columns_.isEmpty())
                throw SourceError(QStringLiteral("语句没有结果列：%1").arg(sql_));
        }
        if (isQuery) {
            reason_ = QStringLiteral("查询结果只能读取");
            return;
        }
        // The key: a primary key of one integer column.
        Stmt st(conn_);
        QStringList keys;
        if (ok(SQLPrimaryKeysW(st.h, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(name_)), SQL_NTS))) {
            while (ok(SQLFetch(st.h))) {
                SQLWCHAR column[512] = {};
                SQLLEN ind = 0;
                if (ok(SQLGetData(st.h, 4, SQL_C_WCHAR, column, sizeof column, &ind)) && ind > 0)
                    keys.append(fromWide(column, std::min<qsizetype>(ind / 2, 511)));
            }
        }
        if (keys.size() == 1) {
            for (qsizetype i = 0; i < columns_.size(); ++i) {
                if (columns_[i].name.compare(keys[0], Qt::CaseInsensitive) == 0 && isIntegerType(columns_[i].type))
                    key_ = int(i);
            }
        }
        if (key_ < 0)
            reason_ = QStringLiteral("表没有一个整数字段的主键");
    }

    QString name() const override { return name_; }
    QList<ExternalColumn> columns() const override { return columns_; }
    std::unique_ptr<RowCursor> rows() override { return std::make_unique<OdbcCursor>(conn_, sql_, columns_, key_); }
    QString readOnlyReason() const override { return reason_; }

    qint64 insertRow(const QVariantList& values) override
    {
        check(values);
        QStringList names, marks;
        QVariantList params;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            if (i == key_ && (!values[i].isValid() || values[i].isNull()))
                continue;
            names.append(conn_->quoted(columns_[i].name));
            marks.append(QStringLiteral("?"));
            params.append(values[i]);
        }
        Stmt st(conn_);
        st.run(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                   .arg(conn_->quoted(name_), names.join(u','), marks.join(u',')),
               params);
        if (values[key_].isValid() && !values[key_].isNull())
            return values[key_].toLongLong();
        // The key the server gave: the largest one.
        Stmt q(conn_);
        q.run(QStringLiteral("SELECT MAX(%1) FROM %2").arg(conn_->quoted(columns_[key_].name), conn_->quoted(name_)));
        SQLBIGINT id = 0;
        SQLLEN ind = 0;
        if (!ok(SQLFetch(q.h)) || !ok(SQLGetData(q.h, 1, SQL_C_SBIGINT, &id, 0, &ind)) || ind == SQL_NULL_DATA)
            q.fail({});
        return id;
    }

    void updateRow(qint64 rowId, const QVariantList& values) override
    {
        check(values);
        QStringList sets;
        QVariantList params;
        for (qsizetype i = 0; i < columns_.size(); ++i) {
            sets.append(conn_->quoted(columns_[i].name) + QStringLiteral("=?"));
            params.append(values[i]);
        }
        params.append(rowId);
        Stmt st(conn_);
        st.run(QStringLiteral("UPDATE %1 SET %2 WHERE %3=?")
                   .arg(conn_->quoted(name_), sets.join(u','), conn_->quoted(columns_[key_].name)),
               params);
    }

    void removeRow(qint64 rowId) override
    {
        if (key_ < 0)
            refuseChange();
        Stmt st(conn_);
        st.run(
            QStringLiteral("DELETE FROM %1 WHERE %2=?").arg(conn_->quoted(name_), conn_->quoted(columns_[key_].name)),
            {rowId});
    }

private:
    void check(const QVariantList& values) const
    {
        if (key_ < 0)
            refuseChange();
        if (values.size() != columns_.size())
            throw SourceError(QStringLiteral("数据表“%1”有%2个字段，给出的值却有%3个。")
                                  .arg(name_)
                                  .arg(columns_.size())
                                  .arg(values.size()));
    }

    std::shared_ptr<OdbcConnection> conn_;
    QString name_;
    QString sql_;
    QList<ExternalColumn> columns_;
    int key_ = -1;
    QString reason_;
};

SQLHENV newEnvironment()
{
    SQLHENV env = SQL_NULL_HENV;
    if (!ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)))
        throw SourceError(QStringLiteral("ODBC不可用（unixODBC的驱动管理器打不开）。"));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return env;
}

// The names a driver manager list gives (SQLDataSourcesW, SQLDriversW: same parameters), in
// its order; the second text of each entry (description, attributes) is not kept.
using ListCall = SQLRETURN(SQL_API*)(SQLHENV, SQLUSMALLINT, SQLWCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLWCHAR*,
                                     SQLSMALLINT, SQLSMALLINT*);

QStringList listNames(ListCall list)
{
    OdbcConnection holder;
    holder.env = newEnvironment();
    QStringList out;
    SQLWCHAR name[256], other[1024];
    SQLSMALLINT nameLength = 0, otherLength = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (ok(list(holder.env, direction, name, 256, &nameLength, other, 1024, &otherLength))) {
        out.append(fromWide(name, std::min<qsizetype>(nameLength, 255)));
        direction = SQL_FETCH_NEXT;
    }
    return out;
}

} // namespace

OdbcSource::OdbcSource(const QString& connectionString) : conn_(std::make_shared<OdbcConnection>())
{
    conn_->env = newEnvironment();
    if (!ok(SQLAllocHandle(SQL_HANDLE_DBC, conn_->env, &conn_->dbc)))
        throw SourceError(diagnostics(SQL_HANDLE_ENV, conn_->env));
    SQLSetConnectAttrW(conn_->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(15), 0);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(conn_->dbc, nullptr, const_cast<SQLWCHAR*>(wide(connectionString)), SQL_NTS,
                                           out, 1024, &outLength, SQL_DRIVER_NOPROMPT);
    if (!ok(rc))
        throw SourceError(QStringLiteral("连接数据源失败：%1").arg(diagnostics(SQL_HANDLE_DBC, conn_->dbc)));
    conn_->connected = true;
    SQLWCHAR quote[8] = {};
    SQLSMALLINT quoteLength = 0;
    // One character; a blank means the driver quotes no names.
    if (ok(SQLGetInfoW(conn_->dbc, SQL_IDENTIFIER_QUOTE_CHAR, quote, sizeof quote, &quoteLength)))
        conn_->quote = quote[0] > u' ' ? QString(QChar(char16_t(quote[0]))) : QString();
}

OdbcSource::~OdbcSource() = default;

QStringList OdbcSource::tableNames() const
{
    Stmt st(conn_);
    const QString types = QStringLiteral("TABLE,VIEW");
    if (!ok(SQLTablesW(st.h, nullptr, 0, nullptr, 0, nullptr, 0, const_cast<SQLWCHAR*>(wide(types)), SQL_NTS)))
        st.fail({});
    QStringList out;
    while (ok(SQLFetch(st.h))) {
        SQLWCHAR name[512] = {};
        SQLLEN ind = 0;
        if (ok(SQLGetData(st.h, 3, SQL_C_WCHAR, name, sizeof name, &ind)) && ind > 0)
            out.append(fromWide(name, std::min<qsizetype>(ind / 2, 511)));
    }
    return out;
}

std::shared_ptr<ExternalTable> OdbcSource::table(const QString& name)
{
    QString actual;
    for (const QString& t : tableNames()) {
        if (t.compare(name, Qt::CaseInsensitive) == 0)
            actual = t;
    }
    if (actual.isEmpty())
        throw SourceError(QStringLiteral("数据源中没有数据表“%1”。").arg(name));
    return std::make_shared<OdbcTable>(conn_, actual, QStringLiteral("SELECT * FROM ") + conn_->quoted(actual), false);
}

std::shared_ptr<ExternalTable> OdbcSource::query(const QString& sql, const QString& name)
{
    return std::make_shared<OdbcTable>(conn_, name, sql, true);
}

qint64 OdbcSource::execute(const QString& sql, const QVariantList& params)
{
    Stmt st(conn_);
    st.run(sql, params);
    SQLLEN count = 0;
    SQLRowCount(st.h, &count);
    return count;
}

QStringList OdbcSource::dataSourceNames()
{
    return listNames(SQLDataSourcesW);
}

QStringList OdbcSource::driverNames()
{
    return listNames(SQLDriversW);
}

} // namespace zel::sources
