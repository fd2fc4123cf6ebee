/*
 * Cuts a Jet SQL string into tokens in one pass from left to right, and brings its date literals
 * to one fixed form on the way. Each turn of the loop in tokenize recognises what stands at the
 * index by its first one or two characters, appends a token with its start offset and moves the
 * index past it; blanks and comments move the index without a token. The order of the branches
 * matters, since comments share their first character with the operators "-" and "/". The list
 * ends with an End token, which the parser uses as its stop.
 */
#include "platform/db/JetTokenizer.h"

#include "platform/db/DbTypes.h"

#include <QDate>
#include <QTime>

namespace zel::db {

namespace {

// Every character above 0x7f counts as part of a name, so both halves of a surrogate pair stay in
// the same word.
bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_' || c.unicode() > 0x7f;
}

// Digits and "$" may continue a name but not start one, so "Left$" is one word.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() > 0x7f;
}

// Offsets count from 0 and messages from 1: a fault at offset 0 is reported as position 1.
[[noreturn]] void fail(const QString& what, int pos)
{
    throw DbError(QStringLiteral("Syntax error: %1 at position %2").arg(what).arg(pos + 1));
}

// Reads digits as a number; -1 when there are none or too many.
int readInt(QStringView s, int& i, int maxDigits)
{
    const int start = i;
    int v = 0;
    while (i < s.size() && s[i].isDigit() && i - start < maxDigits) {
        v = v * 10 + s[i].digitValue();
        ++i;
    }
    // A digit still waiting after maxDigits makes the number invalid instead of splitting it:
    // "123" with a limit of 2 gives -1, not 12 and a stray 3.
    if (i == start || (i < s.size() && s[i].isDigit()))
        return -1;
    return v;
}

void skipSpaces(QStringView s, int& i)
{
    while (i < s.size() && s[i].isSpace())
        ++i;
}

// Reads "h:nn[:ss] [AM|PM]" from i; false when there is no valid time.
bool readTime(QStringView s, int& i, QTime& time)
{
    const int h = readInt(s, i, 2);
    if (h < 0 || i >= s.size() || s[i] != u':')
        return false;
    ++i;
    const int n = readInt(s, i, 2);
    if (n < 0)
        return false;
    int sec = 0;
    if (i < s.size() && s[i] == u':') {
        ++i;
        sec = readInt(s, i, 2);
        if (sec < 0)
            return false;
    }
    int hour = h;
    // The look past the blanks uses its own index, so without an AM or PM i stays right behind the
    // time.
    int j = i;
    skipSpaces(s, j);
    const QStringView rest = s.mid(j);
    if (rest.startsWith(u"AM", Qt::CaseInsensitive) || rest.startsWith(u"PM", Qt::CaseInsensitive)) {
        if (h < 1 || h > 12)
            return false;
        const bool pm = rest[0].toUpper() == u'P';
        // 12 counts as hour 0 of its half day: "12:30 AM" gives 0:30, "12:30 PM" gives 12:30 and
        // "3:05 PM" gives 15:05.
        hour = h % 12 + (pm ? 12 : 0);
        i = j + 2;
    }
    time = QTime(hour, n, sec);
    return time.isValid();
}

} // namespace

QString JetTokenizer::parseDateLiteral(QStringView text)
{
    const QStringView s = text.trimmed();
    int i = 0;
    QTime time;
    // A time alone.
    {
        // Tried on an index of its own, so that a failed attempt leaves i at 0 for the date.
        int j = 0;
        QTime t;
        if (readTime(s, j, t)) {
            skipSpaces(s, j);
            if (j == s.size())
                return t.toString(QStringLiteral("HH:mm:ss"));
        }
    }
    const int a = readInt(s, i, 4);
    if (a < 0 || i >= s.size() || (s[i] != u'-' && s[i] != u'/' && s[i] != u'.'))
        return {};
    // The text is trimmed and read from 0, so i is now the number of digits in the first part.
    const int firstLen = i;
    const QChar sep = s[i++];
    const int b = readInt(s, i, 2);
    if (b < 0 || i >= s.size() || s[i] != sep)
        return {};
    ++i;
    const int cStart = i;
    const int c = readInt(s, i, 4);
    if (c < 0)
        return {};
    const int cLen = i - cStart;
    int y, m, d;
    // The number of digits decides, not the value: "2018/3/4" and "3/4/2018" both give 2018-03-04,
    // and a first part of three digits is refused.
    if (firstLen == 4) { // year first
        y = a;
        m = b;
        d = c;
        if (cLen > 2)
            return {};
    } else { // month first, as Jet reads it
        if (firstLen > 2)
            return {};
        m = a;
        d = b;
        y = c;
        // Two-digit years 00 to 29 become 2000 to 2029, and 30 to 99 become 1930 to 1999.
        if (cLen == 2)
            y += y < 30 ? 2000 : 1900;
        else if (cLen != 4)
            return {};
    }
    const QDate date(y, m, d);
    if (!date.isValid())
        return {};
    const int beforeTime = i;
    skipSpaces(s, i);
    if (i == s.size())
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    if (i == beforeTime || !readTime(s, i, time))
        return {};
    skipSpaces(s, i);
    if (i != s.size())
        return {};
    // Midnight is dropped, so "3/4/2018 12:00 AM" and "3/4/2018" give the same text.
    if (time == QTime(0, 0))
        return date.toString(QStringLiteral("yyyy-MM-dd"));
    return date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + time.toString(QStringLiteral("HH:mm:ss"));
}

QList<JetToken> JetTokenizer::tokenize(const QString& sql)
{
    QList<JetToken> out;
    const int n = sql.size();
    int i = 0;
    auto push = [&](JetToken::Kind kind, QString text, int pos) {
        JetToken t;
        t.kind = kind;
        t.text = std::move(text);
        t.pos = pos;
        out.append(std::move(t));
    };
    // Reads a quoted run ending at `close`, where a doubled close stands for itself.
    auto quoted = [&](QChar close, int start, const char* what) {
        QString v;
        int j = start + 1;
        for (;;) {
            if (j >= n)
                fail(QLatin1String(what), start);
            if (sql[j] == close) {
                if (j + 1 < n && sql[j + 1] == close) {
                    v.append(close);
                    j += 2;
                    continue;
                }
                break;
            }
            v.append(sql[j++]);
        }
        // Moves the index of the main loop past the closing quote, which is why the callers do not
        // advance it.
        i = j + 1;
        return v;
    };

    while (i < n) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        const int start = i;
        // Must be tested before the operators: "5--3" reads as 5 followed by a comment.
        if (c == u'-' && i + 1 < n && sql[i + 1] == u'-') {
            while (i < n && sql[i] != u'\n')
                ++i;
            continue;
        }
        if (c == u'/' && i + 1 < n && sql[i + 1] == u'*') {
            const int end = sql.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0)
                fail(QStringLiteral("unterminated comment"), start);
            i = end + 2;
            continue;
        }
        if (c == u'\'') {
            push(JetToken::SQuote, quoted(u'\'', start, "unterminated text"), start);
            continue;
        }
        if (c == u'"') {
            push(JetToken::DQuote, quoted(u'"', start, "unterminated text"), start);
            continue;
        }
        if (c == u'[') {
            const int end = sql.indexOf(u']', i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated name"), start);
            const QString name = sql.mid(i + 1, end - i - 1);
            if (name.trimmed().isEmpty())
                fail(QStringLiteral("empty name"), start);
            push(JetToken::Bracket, name, start);
            i = end + 1;
            continue;
        }
        if (c == u'#') {
            const int end = sql.indexOf(u'#', i + 1);
            if (end < 0)
                fail(QStringLiteral("unterminated date"), start);
            const QString iso = parseDateLiteral(QStringView(sql).mid(i + 1, end - i - 1));
            if (iso.isEmpty())
                fail(QStringLiteral("invalid date #%1#").arg(sql.mid(i + 1, end - i - 1)), start);
            push(JetToken::Date, iso, start);
            i = end + 1;
            continue;
        }
        if (c.isDigit() || (c == u'.' && i + 1 < n && sql[i + 1].isDigit())) {
            int j = i;
            while (j < n && sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == u'.') {
                ++j;
                while (j < n && sql[j].isDigit())
                    ++j;
            }
            if (j < n && (sql[j] == u'e' || sql[j] == u'E')) {
                int k = j + 1;
                if (k < n && (sql[k] == u'+' || sql[k] == u'-'))
                    ++k;
                // The exponent is taken only when a digit follows: "2e5" is a number, while "2e"
                // falls through to the test below and becomes a word.
                if (k < n && sql[k].isDigit()) {
                    while (k < n && sql[k].isDigit())
                        ++k;
                    j = k;
                }
            }
            if (j < n && isIdentChar(sql[j]) && sql[j] != u'$') {
                // A name that begins with digits, such as "2018年".
                while (j < n && isIdentChar(sql[j]))
                    ++j;
                push(JetToken::Word, sql.mid(i, j - i), start);
            } else {
                push(JetToken::Number, sql.mid(i, j - i), start);
            }
            i = j;
            continue;
        }
        if (isIdentStart(c)) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            push(JetToken::Word, sql.mid(i, j - i), start);
            i = j;
            continue;
        }
        if (c == u':' && i + 1 < n && isIdentChar(sql[i + 1])) {
            int j = i + 1;
            while (j < n && isIdentChar(sql[j]))
                ++j;
            push(JetToken::Param, sql.mid(i + 1, j - i - 1), start);
            i = j;
            continue;
        }
        if (i + 1 < n) {
            const QStringView two = QStringView(sql).mid(i, 2);
            // Pairs come before single characters, or "<=" would arrive as "<" and "=". "==" is
            // stored as "=", so the parser knows one spelling of equality.
            if (two == u"<>" || two == u"<=" || two == u">=" || two == u"!=" || two == u"==") {
                push(JetToken::Op, two == u"==" ? QStringLiteral("=") : two.toString(), start);
                i += 2;
                continue;
            }
        }
        static const QString singles = QStringLiteral("(),.;+-*/\\&^=<>!?%|:{}");
        if (singles.contains(c)) {
            push(JetToken::Op, QString(c), start);
            ++i;
            continue;
        }
        fail(QStringLiteral("unexpected character '%1'").arg(c), start);
    }
    push(JetToken::End, QString(), n);
    return out;
}

} // namespace zel::db
