/*
 * Scans the text once from left to right, with i at the start of the next part. Each turn reads
 * one key and its quoted or plain value, or passes over a part that has no "=", and leaves i
 * behind the semicolon that ends it. A fault does not stop the scan, so the parts after it still
 * reach the result.
 */
#include "platform/db/ConnectionString.h"

namespace zel::db {

QHash<QString, QString> splitConnectionString(const QString& text, QString* error)
{
    QHash<QString, QString> out;
    auto fault = [&](const QString& reason) {
        // Text already in *error is kept, so the caller must pass an empty string to hear of a
        // fault.
        if (error && error->isEmpty())
            *error = reason;
    };
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const qsizetype eq = text.indexOf(u'=', i);
        const qsizetype semiBefore = text.indexOf(u';', i);
        // In "a;b=1" the semicolon at 1 comes before the "=" at 3, so "a" is reported and b is
        // read next.
        if (eq < 0 || (semiBefore >= 0 && semiBefore < eq)) {
            // A part without "=": blank parts between semicolons are allowed, others are not.
            const qsizetype end = semiBefore < 0 ? n : semiBefore;
            const QString part = text.mid(i, end - i).trimmed();
            if (!part.isEmpty())
                fault(QStringLiteral("连接字符串的“%1”没有值。").arg(part));
            i = end + 1;
            continue;
        }
        const QString key = text.mid(i, eq - i).trimmed().toLower();
        qsizetype j = eq + 1;
        while (j < n && text[j].isSpace())
            ++j;
        QString value;
        if (j < n && (text[j] == u'"' || text[j] == u'\'')) {
            const QChar q = text[j++];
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
            if (!closed)
                fault(QStringLiteral("连接字符串中“%1”的值缺少结束引号。").arg(key));
            while (j < n && text[j].isSpace())
                ++j;
            // Searching from behind the closing quote keeps semicolons inside the value from
            // ending the part.
            const qsizetype semi = text.indexOf(u';', j);
            if (j < n && text[j] != u';')
                fault(QStringLiteral("连接字符串中“%1”的值在引号之后还有文字。").arg(key));
            i = semi < 0 ? n : semi + 1;
        } else {
            const qsizetype semi = text.indexOf(u';', j);
            const qsizetype end = semi < 0 ? n : semi;
            // Only a semicolon ends a plain value: "k=a=b" gives "a=b".
            value = text.mid(j, end - j).trimmed();
            i = end + 1;
        }
        // Tested after the value is read, when i has already moved on, so continue cannot repeat
        // the same part.
        if (key.isEmpty()) {
            fault(QStringLiteral("连接字符串中有一个没有名称的值。"));
            continue;
        }
        // A repeated key replaces the earlier value: "a=1;A=2" leaves a with 2.
        out.insert(key, value);
    }
    return out;
}

} // namespace zel::db
