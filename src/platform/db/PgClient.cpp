/*
 * Turns Qt values into statement parameters for libpq and decodes the server's binary cells back
 * into Qt values. open() makes the connection, exec() first runs the beforeUse_ hook, then encodes
 * the parameters, sends the statement and passes the raw result through checked(), which either
 * hands it on or ends in throwError(). A good result becomes a PgResult, which owns it and notes
 * each column's type once, so that the cell readers can pick a decoder by oid. The readers depend
 * on exec() having asked for binary results, and views they give point into the result's memory.
 * The connection options are kept only after a successful open(), for reopen() to use.
 */
#include "platform/db/PgClient.h"

#include "platform/db/PgWire.h"

#include "platform/text/DelphiFormat.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace zel::db {

namespace {

using namespace pgwire;

// Sorts a column's type into the kind that decides which reader decodes it. Dates and times count
// as Text because text() writes them out, although their cells hold binary integers. A type not
// listed, bytea among them, comes back as raw bytes.
PgCellType kindOf(unsigned int oid)
{
    switch (oid) {
    case OidBool:
    case OidInt2:
    case OidInt4:
    case OidInt8:
    case OidOid:
        return PgCellType::Integer;
    case OidFloat4:
    case OidFloat8:
    case OidNumeric:
        return PgCellType::Real;
    case OidText:
    case OidVarchar:
    case OidBpchar:
    case OidName:
    case OidJson:
    case OidXml:
    case OidUnknown:
    case OidDate:
    case OidTime:
    case OidTimestamp:
    case OidTimestampTz:
        return PgCellType::Text;
    default:
        return PgCellType::Bytes;
    }
}

// A timestamp as the library writes a date: without the time part at midnight.
QString stampString(qint64 micros)
{
    // stampText() writes no terminating zero, so the length it returns bounds the string.
    char buf[DateTextCapacity];
    return QString::fromLatin1(buf, stampText(micros, buf));
}

// Installed in place of libpq's default processor, which prints the server's notices to stderr.
void ignoreNotice(void*, const char*) {}

} // namespace

// ---- PgResult ----

PgResult::PgResult() = default;

// Takes ownership of `r`. The oids are looked up here once, so that reading a cell needs no call
// for its type; a command without rows has no fields and leaves the list empty.
PgResult::PgResult(pg_result* r) : result_(r)
{
    const int n = PQnfields(r);
    columns_.resize(n);
    for (int i = 0; i < n; ++i) {
        columns_[i].oid = PQftype(r, i);
        columns_[i].kind = kindOf(columns_[i].oid);
    }
}

PgResult::~PgResult()
{
    if (result_)
        PQclear(result_);
}

PgResult::PgResult(PgResult&& o) noexcept : result_(o.result_), columns_(std::move(o.columns_))
{
    // Without this both objects would clear the same result.
    o.result_ = nullptr;
}

PgResult& PgResult::operator=(PgResult&& o) noexcept
{
    // Assigning an object to itself would otherwise clear the result it is about to keep.
    if (this != &o) {
        if (result_)
            PQclear(result_);
        result_ = o.result_;
        columns_ = std::move(o.columns_);
        o.result_ = nullptr;
    }
    return *this;
}

int PgResult::rowCount() const
{
    return result_ ? PQntuples(result_) : 0;
}

int PgResult::columnCount() const
{
    return int(columns_.size());
}

QString PgResult::columnName(int column) const
{
    return QString::fromUtf8(PQfname(result_, column));
}

qint64 PgResult::rowsAffected() const
{
    if (!result_)
        return 0;
    // libpq gives the count as text, empty for a command that has none, which converts to 0.
    return QByteArray(PQcmdTuples(result_)).toLongLong();
}

bool PgResult::isNull(int row, int column) const
{
    return PQgetisnull(result_, row, column) != 0;
}

PgCellType PgResult::type(int row, int column) const
{
    return isNull(row, column) ? PgCellType::Null : columns_[column].kind;
}

// The view points into the result and ends with it. A Null cell gives an empty view, as an empty
// text does, so isNull() is what tells them apart.
QByteArrayView PgResult::bytes(int row, int column) const
{
    return QByteArrayView(PQgetvalue(result_, row, column), PQgetlength(result_, row, column));
}

qint64 PgResult::integer(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char* p = PQgetvalue(result_, row, column);
    const int len = PQgetlength(result_, row, column);
    switch (columns_[column].oid) {
    case OidBool:
        // The server sends true as the byte 1; the library keeps it as -1.
        return len >= 1 && p[0] ? -1 : 0;
    case OidInt2:
        // The cast to the column's own width restores the sign: the bytes FF FE read as 65534 and
        // become -2 as a qint16. A cell shorter than its type reads as 0.
        return len >= 2 ? qint16(readBig(p, 2)) : 0;
    case OidInt4:
        return len >= 4 ? qint32(readBig(p, 4)) : 0;
    case OidOid:
        // An oid is unsigned, so it goes through quint32: one above 2147483647 stays positive.
        return len >= 4 ? qint64(quint32(readBig(p, 4))) : 0;
    case OidInt8:
        return len >= 8 ? qint64(readBig(p, 8)) : 0;
    default:
        // integer() and real() call each other only for the other's kind, whose oids all have
        // cases of their own there, so the two cannot recurse without end. The cast cuts the
        // fraction off: 2.9 gives 2.
        if (columns_[column].kind == PgCellType::Real)
            return qint64(real(row, column));
        return 0;
    }
}

double PgResult::real(int row, int column) const
{
    if (isNull(row, column))
        return 0;
    const char* p = PQgetvalue(result_, row, column);
    const int len = PQgetlength(result_, row, column);
    switch (columns_[column].oid) {
    case OidFloat4:
        return len < 4 ? 0 : float4At(p);
    case OidFloat8:
        return len < 8 ? 0 : float8At(p);
    case OidNumeric:
        // Goes by way of decimal text to the nearest double, so a numeric with more digits than a
        // double holds is rounded.
        return numericValue(p, len);
    default:
        if (columns_[column].kind == PgCellType::Integer)
            return double(integer(row, column));
        return 0;
    }
}

QString PgResult::text(int row, int column) const
{
    if (isNull(row, column))
        return {};
    const unsigned oid = columns_[column].oid;
    const char* p = PQgetvalue(result_, row, column);
    const int len = PQgetlength(result_, row, column);
    // Numbers are dealt with by kind; what is left is told apart by oid, since dates and times
    // share the Text kind with real texts.
    switch (columns_[column].kind) {
    case PgCellType::Integer:
        return QString::number(integer(row, column));
    case PgCellType::Real:
        return text::jetNumberText(real(row, column));
    default:
        break;
    }
    char buf[DateTextCapacity];
    if (oid == OidTimestamp || oid == OidTimestampTz)
        return len >= 8 ? stampString(qint64(readBig(p, 8))) : QString();
    if (oid == OidDate)
        return len >= 4 ? QString::fromLatin1(buf, dateText(qint32(readBig(p, 4)), buf)) : QString();
    if (oid == OidTime)
        return len >= 8 ? QString::fromLatin1(buf, timeText(qint64(readBig(p, 8)), buf)) : QString();
    // Columns of the Bytes kind come here too and are read as if they were UTF-8.
    return QString::fromUtf8(p, len);
}

QVariant PgResult::value(int row, int column) const
{
    switch (type(row, column)) {
    case PgCellType::Null:
        return {};
    case PgCellType::Integer:
        return QVariant(qlonglong(integer(row, column)));
    case PgCellType::Real:
        return QVariant(real(row, column));
    case PgCellType::Text:
        return QVariant(text(row, column));
    case PgCellType::Bytes:
        // A copy, so the value may outlive this result, unlike the view from bytes().
        return QVariant(bytes(row, column).toByteArray());
    }
    return {};
}

// ---- PgClient ----

PgClient::PgClient() = default;

PgClient::~PgClient()
{
    close();
}

void PgClient::open(const PgConnectOptions& o)
{
    // An earlier connection is gone even when the new one then fails; conn_ stays null in that
    // case.
    close();
    const QByteArray host = o.host.toUtf8();
    const QByteArray port = QByteArray::number(o.port);
    const QByteArray db = o.database.toUtf8();
    const QByteArray user = o.user.toUtf8();
    const QByteArray password = o.password.toUtf8();
    // libpq takes a time-out of 0 as waiting without limit, hence at least 1.
    const QByteArray timeout = QByteArray::number(qMax(1, o.connectTimeoutSeconds));
    // The session keeps this computer's time zone, so that Now() and Date() give the time the
    // user sees, as they do on the file library.
    const QByteArray zone = QTimeZone::systemTimeZoneId();
    // The name becomes part of an option string that the server splits at spaces, so only letters,
    // digits and the signs of zone names are let through. "Europe/Berlin" passes and gives "-c
    // TimeZone=Europe/Berlin"; an unfit name sends no option, and the session keeps the server's
    // own zone.
    const bool zoneOk = !zone.isEmpty() && zone.size() < 64 && std::all_of(zone.begin(), zone.end(), [](char c) {
        return QChar::isLetterOrNumber(uchar(c)) || c == '/' || c == '_' || c == '-' || c == '+';
    });
    const QByteArray sessionOptions = zoneOk ? "-c TimeZone=" + zone : QByteArray();
    // Keep-alives: a server that vanishes mid-statement ends the wait within about a minute.
    const char* keys[] = {"host",
                          "port",
                          "dbname",
                          "user",
                          "password",
                          "connect_timeout",
                          "client_encoding",
                          "application_name",
                          "keepalives",
                          "keepalives_idle",
                          "keepalives_interval",
                          "keepalives_count",
                          "options",
                          nullptr};
    // Matches `keys` place by place, so an entry added to one needs its partner in the other. A
    // null value before the end makes libpq use its default for that key. The keep-alive numbers
    // add up to 30 s of idle time and 3 probes 10 s apart, 60 s in all.
    const char* values[] = {host.constData(),
                            port.constData(),
                            db.constData(),
                            user.constData(),
                            password.isEmpty() ? nullptr : password.constData(),
                            timeout.constData(),
                            "UTF8",
                            "zel2000",
                            "1",
                            "30",
                            "10",
                            "3",
                            sessionOptions.isEmpty() ? nullptr : sessionOptions.constData(),
                            nullptr};
    // The 0 makes libpq take the database name literally instead of expanding it as a connection
    // string.
    pg_conn* c = PQconnectdbParams(keys, values, 0);
    if (c == nullptr)
        throw PgError(QStringLiteral("Cannot connect to the server: out of memory"), QString());
    // A failed attempt still returns an object that must be finished, and its message lives inside
    // that object, so the texts are copied out before PQfinish.
    if (PQstatus(c) != CONNECTION_OK) {
        const QString why = QString::fromUtf8(PQerrorMessage(c)).trimmed();
        const QString state = connectFailureState(why, PQconnectionNeedsPassword(c) != 0);
        PQfinish(c);
        throw PgError(QStringLiteral("Cannot connect to the server %1:%2 (database %3): %4")
                          .arg(o.host)
                          .arg(o.port)
                          .arg(o.database, why),
                      state);
    }
    // Reached only on success, so a failed open() or reopen() leaves the last working options for
    // another try.
    options_ = o;
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    conn_ = c;
}

void PgClient::reopen()
{
    const PgConnectOptions o = options_;
    open(o);
}

// The tests run in order and the first match wins; words that match none of them count as the
// server not being reached.
QString connectFailureState(const QString& why, bool passwordNeeded)
{
    // libpq tells the cause in words only; the server's own texts are in English here (the
    // server's messages in another language fall back to "cannot connect").
    if (passwordNeeded || why.contains(QLatin1String("password authentication failed"))
        || why.contains(QLatin1String("no password supplied")))
        return QStringLiteral("28P01");
    if (why.contains(QLatin1String("database")) && why.contains(QLatin1String("does not exist")))
        return QStringLiteral("3D000");
    if (why.contains(QLatin1String("role")) && why.contains(QLatin1String("does not exist")))
        return QStringLiteral("28000");
    if (why.contains(QLatin1String("permission denied")))
        return QStringLiteral("42501");
    if (why.contains(QLatin1String("timeout expired")))
        return QStringLiteral("57014");
    return QStringLiteral("08001");
}

void PgClient::close()
{
    if (conn_) {
        PQfinish(conn_);
        conn_ = nullptr;
    }
}

int PgClient::serverVersion() const
{
    return conn_ ? PQserverVersion(conn_) : 0;
}

// Takes ownership of `r`, which may be null, and clears it once its texts are copied. The
// connection's own message stands in when the result has none.
void PgClient::throwError(pg_result* r, const QByteArray& sql) const
{
    QString state;
    QString message;
    if (r) {
        state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
        message = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
        PQclear(r);
    }
    if (message.isEmpty() && conn_)
        message = QString::fromUtf8(PQerrorMessage(conn_)).trimmed();
    // A code sent by the server is kept; this one is set only when there is none and the
    // connection is broken, so callers can tell a lost connection from a failed statement.
    if (state.isEmpty() && conn_ && PQstatus(conn_) == CONNECTION_BAD)
        state = QStringLiteral("08006"); // the connection is gone
    throw PgError(message + u'\n' + QString::fromUtf8(sql), state);
}

// Returns `r` to the caller, who then owns it, or throws after throwError() has cleared it. A null
// result, which libpq gives when it cannot send or lacks memory, counts as a failure.
pg_result* PgClient::checked(pg_result* r, const QByteArray& sql) const
{
    const ExecStatusType s = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    if (s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK || s == PGRES_EMPTY_QUERY)
        return r;
    throwError(r, sql);
}

PgResult PgClient::exec(const QString& sql, const QVariantList& params)
{
    return exec(sql.toUtf8(), params);
}

PgResult PgClient::exec(const QByteArray& sql, const QVariantList& params)
{
    // Runs before conn_ is tested, so the test sees the connection as the hook leaves it.
    if (beforeUse_)
        beforeUse_();
    if (!conn_)
        throw PgError(QStringLiteral("The connection is not open"), QStringLiteral("08003"));
    const int n = int(params.size());
    // Holds the encoded bytes that `values` points to, so it must live until PQexecParams returns.
    // The other arrays start as a Null of type 0 in text form, where type 0 leaves the choice of
    // type to the server.
    std::vector<QByteArray> storage(static_cast<size_t>(n));
    std::vector<const char*> values(static_cast<size_t>(n), nullptr);
    std::vector<int> lengths(size_t(n), 0);
    std::vector<int> formats(size_t(n), 0);
    std::vector<unsigned int> types(size_t(n), 0);
    for (int i = 0; i < n; ++i) {
        const QVariant& v = params[i];
        QByteArray& s = storage[size_t(i)];
        // The defaults already describe a Null.
        if (!v.isValid() || v.isNull())
            continue;
        switch (v.typeId()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar: {
            const qint64 x = v.typeId() == QMetaType::Bool ? (v.toBool() ? -1 : 0) : v.toLongLong();
            s.resize(8);
            writeBig(s.data(), quint64(x), 8);
            types[size_t(i)] = OidInt8;
            formats[size_t(i)] = 1;
            break;
        }
        case QMetaType::ULong:
        case QMetaType::ULongLong:
            // Above 9223372036854775807 the value does not fit int8, so it goes as numeric in
            // decimal text: 18446744073709551615 keeps its value instead of arriving as -1.
            if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                s = QByteArray::number(v.toULongLong());
                types[size_t(i)] = OidNumeric;
            } else {
                s.resize(8);
                writeBig(s.data(), v.toULongLong(), 8);
                types[size_t(i)] = OidInt8;
                formats[size_t(i)] = 1;
            }
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            const double d = v.toDouble();
            quint64 bits;
            // Copies the bit pattern, not the number: 1.0 is sent as the bytes 3F F0 and six
            // zeros.
            std::memcpy(&bits, &d, 8);
            s.resize(8);
            writeBig(s.data(), bits, 8);
            types[size_t(i)] = OidFloat8;
            formats[size_t(i)] = 1;
            break;
        }
        case QMetaType::QByteArray:
            s = v.toByteArray();
            types[size_t(i)] = OidBytea;
            formats[size_t(i)] = 1;
            break;
        case QMetaType::QDate:
            s = v.toDate().toString(QStringLiteral("yyyy-MM-dd")).toUtf8();
            break;
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            // Midnight is written as the date alone, as stampText() does when reading. Fractions
            // of a second are dropped, and no zone offset is written.
            s = (dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("yyyy-MM-dd"))
                                          : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                    .toUtf8();
            break;
        }
        case QMetaType::QTime:
            s = v.toTime().toString(QStringLiteral("HH:mm:ss")).toUtf8();
            break;
        default:
            // Thrown while the parameters are still being gathered, so nothing has been sent to
            // the server.
            if (!v.canConvert<QString>())
                throw PgError(QStringLiteral("Parameter $%1 has a value of an unsupported type (%2)\n%3")
                                  .arg(i + 1)
                                  .arg(QLatin1String(v.typeName()), QString::fromUtf8(sql)),
                              QString());
            s = v.toString().toUtf8();
            break;
        }
        // Taken only after `s` has its final contents, since a later change could move its bytes.
        // constData() is not null even for an empty array, so an empty text or byte array is sent
        // as empty and not as Null.
        values[size_t(i)] = s.constData();
        lengths[size_t(i)] = int(s.size());
    }
    // The final 1 asks for all result columns in binary form, which the decoders of PgResult rely
    // on.
    pg_result* r = PQexecParams(conn_, sql.constData(), n, types.data(), values.data(), lengths.data(), formats.data(),
                                1);
    return PgResult(checked(r, sql));
}

void PgClient::execScript(const QByteArray& sql)
{
    if (beforeUse_)
        beforeUse_();
    if (!conn_)
        throw PgError(QStringLiteral("The connection is not open"), QStringLiteral("08003"));
    // PQexec runs the statements as one transaction unless the script has transaction commands of
    // its own, and stops at the first that fails. Only the first 200 bytes of the script go into
    // an error message.
    PQclear(checked(PQexec(conn_, sql.constData()), sql.left(200)));
}

void PgClient::setLockTimeout(int milliseconds)
{
    // set_config() is used because SET takes no parameters; false makes the setting last for the
    // session instead of the transaction. A negative time becomes 0. No copy is kept here, so the
    // caller has to set it again after reopen().
    exec(QByteArrayLiteral("SELECT set_config('lock_timeout', $1, false)"), {QString::number(qMax(0, milliseconds))});
}

void PgClient::setStatementTimeout(int milliseconds)
{
    // Holds for later statements of the session under the same rules as the lock time-out.
    exec(QByteArrayLiteral("SELECT set_config('statement_timeout', $1, false)"),
         {QString::number(qMax(0, milliseconds))});
}

} // namespace zel::db
