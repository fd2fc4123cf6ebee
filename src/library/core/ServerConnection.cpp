/*
 * Converts between a ServerConnection and its connection string. Building quotes the text values
 * so that separators inside them are not read as structure. Parsing leaves the split to
 * splitConnectionString, then checks provider, host, database, port and timeout in turn and stops
 * at the first failure.
 */
#include "library/core/ServerConnection.h"

#include "platform/db/ConnectionString.h"

#include <QHash>

using namespace zel;

namespace {

bool needsQuotes(const QString& v)
{
    // front() and back() below need at least one character, so an empty value leaves here and is
    // written bare.
    if (v.isEmpty())
        return false;
    return v.contains(u';') || v.contains(u'=') || v.contains(u'"') || v.contains(u'\'') || v.front().isSpace()
        || v.back().isSpace();
}

} // namespace

QString zel::QuoteConnectionValue(const QString& value)
{
    if (!needsQuotes(value))
        return value;
    // Single quotes are used only when the value holds double quotes and no single ones: a"b
    // becomes 'a"b', while a"b'c becomes "a""b'c".
    const QChar q = value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
    QString doubled = value;
    doubled.replace(q, QString(2, q));
    return q + doubled + q;
}

QString zel::BuildServerConnectionString(const ServerConnection& c)
{
    QString s = QStringLiteral("Provider=") + ServerProvider + QStringLiteral(";Data Source=")
        + QuoteConnectionValue(c.host) + QStringLiteral(";Port=") + QString::number(c.port)
        + QStringLiteral(";Initial Catalog=") + QuoteConnectionValue(c.database) + QStringLiteral(";User ID=")
        + QuoteConnectionValue(c.user) + QStringLiteral(";Password=") + QuoteConnectionValue(c.password);
    // A negative timeout is left out like 0; written out, it would be refused by the parser.
    if (c.connectTimeout > 0)
        s += QStringLiteral(";Connect Timeout=") + QString::number(c.connectTimeout);
    return s;
}

std::optional<ServerConnection> zel::ParseServerConnectionString(const QString& text, QString* error)
{
    QString why;
    // *error is written only on failure; after a successful parse it still holds what the caller
    // had in it.
    auto fail = [&](const QString& reason) -> std::optional<ServerConnection> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    const QHash<QString, QString> parts = zel::db::splitConnectionString(text, &why);
    if (!why.isEmpty())
        return fail(why);
    // A missing provider key yields an empty text and fails here too.
    if (parts.value(QStringLiteral("provider")).compare(ServerProvider, Qt::CaseInsensitive) != 0)
        return fail(QStringLiteral("连接字符串没有指定PostgreSQL服务器。"));
    ServerConnection c;
    c.host = parts.value(QStringLiteral("data source"));
    c.database = parts.value(QStringLiteral("initial catalog"));
    c.user = parts.value(QStringLiteral("user id"));
    c.password = parts.value(QStringLiteral("password"));
    if (c.host.isEmpty())
        return fail(QStringLiteral("连接字符串没有指定服务器。"));
    if (c.database.isEmpty())
        return fail(QStringLiteral("连接字符串没有指定数据库。"));
    const QString port = parts.value(QStringLiteral("port"));
    // A missing or empty port keeps DefaultServerPort; "0" and "65536" are refused.
    if (!port.isEmpty()) {
        bool ok = false;
        const int p = port.toInt(&ok);
        if (!ok || p < 1 || p > 65535)
            return fail(QStringLiteral("端口“%1”不是1到65535之间的数字。").arg(port));
        c.port = p;
    }
    const QString timeout = parts.value(QStringLiteral("connect timeout"));
    if (!timeout.isEmpty()) {
        bool ok = false;
        const int t = timeout.toInt(&ok);
        if (!ok || t < 0)
            return fail(QStringLiteral("连接超时“%1”不是秒数。").arg(timeout));
        c.connectTimeout = t;
    }
    return c;
}

bool zel::IsServerConnectionString(const QString& text)
{
    QString why;
    const QHash<QString, QString> parts = zel::db::splitConnectionString(text, &why);
    // Host, database and port are not looked at, so true does not promise that
    // ParseServerConnectionString succeeds.
    return why.isEmpty() && parts.value(QStringLiteral("provider")).compare(ServerProvider, Qt::CaseInsensitive) == 0;
}
