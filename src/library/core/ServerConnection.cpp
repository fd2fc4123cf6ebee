#include "library/core/ServerConnection.h"

#include <QHash>

using namespace zel;

namespace {

bool needsQuotes(const QString& v)
{
    if (v.isEmpty())
        return false;
    return v.contains(u';') || v.contains(u'=') || v.contains(u'"') || v.contains(u'\'') || v.front().isSpace()
        || v.back().isSpace();
}

// Splits the text into lower-case keys and values; false when a quoted value is left open.
bool splitConnectionString(const QString& text, QHash<QString, QString>& out, QString& error)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semiBefore = text.indexOf(u';', i);
        if (eq < 0 || (semiBefore >= 0 && semiBefore < eq)) {
            // A part without "=": blank parts between semicolons are allowed, others are not.
            const qsizetype end = semiBefore < 0 ? n : semiBefore;
            if (!text.mid(i, end - i).trimmed().isEmpty()) {
                error = QStringLiteral("连接字符串的“%1”没有值。").arg(text.mid(i, end - i).trimmed());
                return false;
            }
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text[j].isSpace())
            ++j;
        QString value;
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const QChar q = text[j];
            ++j;
            bool closed = false;
            while (j < n) {
                if (text[j] == q) {
                    if (j + 1 < n && text[j + 1] == q) {
                        value += q;
                        j += 2;
                        continue;
                    }
                    ++j;
                    closed = true;
                    break;
                }
                value += text[j++];
            }
            if (!closed) {
                error = QStringLiteral("连接字符串中“%1”的值缺少结束引号。").arg(key);
                return false;
            }
            while (j < n && text[j].isSpace())
                ++j;
            if (j < n && text[j] != u';') {
                error = QStringLiteral("连接字符串中“%1”的值在引号之后还有文字。").arg(key);
                return false;
            }
            i = j + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', j);
            const qsizetype end = semi < 0 ? n : semi;
            value = text.mid(j, end - j).trimmed();
            i = end + 1;
        }
        if (key.isEmpty()) {
            error = QStringLiteral("连接字符串中有一个没有名称的值。");
            return false;
        }
        out.insert(key, value);
    }
    return true;
}

} // namespace

QString zel::QuoteConnectionValue(const QString& value)
{
    if (!needsQuotes(value))
        return value;
    const QChar q = value.contains(u'"') && !value.contains(u'\'') ? u'\'' : u'"';
    QString doubled = value;
    doubled.replace(q, QString(2, q));
    return q + doubled + q;
}

QString zel::BuildServerConnectionString(const ServerConnection& c)
{
    QString s = QStringLiteral("Provider=") + ServerProvider + QStringLiteral(";Data Source=") + QuoteConnectionValue(c.host)
        + QStringLiteral(";Port=") + QString::number(c.port) + QStringLiteral(";Initial Catalog=")
        + QuoteConnectionValue(c.database) + QStringLiteral(";User ID=") + QuoteConnectionValue(c.user)
        + QStringLiteral(";Password=") + QuoteConnectionValue(c.password);
    if (c.connectTimeout > 0)
        s += QStringLiteral(";Connect Timeout=") + QString::number(c.connectTimeout);
    return s;
}

std::optional<ServerConnection> zel::ParseServerConnectionString(const QString& text, QString* error)
{
    QString why;
    QHash<QString, QString> parts;
    auto fail = [&](const QString& reason) -> std::optional<ServerConnection> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    if (!splitConnectionString(text, parts, why))
        return fail(why);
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
    QHash<QString, QString> parts;
    QString why;
    return splitConnectionString(text, parts, why)
        && parts.value(QStringLiteral("provider")).compare(ServerProvider, Qt::CaseInsensitive) == 0;
}
