#include "library/core/RowFilterText.h"

namespace zel {

namespace {

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Words after which a following word starts an operand rather than continuing a comparison.
bool isKeyword(QStringView word)
{
    for (const char* k : {"AND", "OR", "NOT", "LIKE", "IS"})
        if (word.compare(QLatin1StringView(k), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

qsizetype skipSpaces(const QString& s, qsizetype i)
{
    while (i < s.size() && s.at(i).isSpace())
        ++i;
    return i;
}

// The end of the word starting at i (i itself when no word starts there).
qsizetype wordEnd(const QString& s, qsizetype i)
{
    while (i < s.size() && isWordChar(s.at(i)))
        ++i;
    return i;
}

// The end of a quoted text, bracketed name or date literal opened at i; a doubled quote inside a
// quoted text is part of it. An unclosed one runs to the end.
qsizetype literalEnd(const QString& s, qsizetype i)
{
    const QChar open = s.at(i);
    const QChar close = open == u'[' ? QChar(u']') : open;
    qsizetype j = i + 1;
    while (j < s.size()) {
        if (s.at(j) == close) {
            if ((open == u'\'' || open == u'"') && j + 1 < s.size() && s.at(j + 1) == close) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
    return j;
}

} // namespace

QString RewriteRowFilter(const QString& filter, const QDate& today)
{
    QString out;
    out.reserve(filter.size() + 16);
    bool afterOperand = false; // the previous token ends an operand, so IS here is an operator
    qsizetype i = 0;
    while (i < filter.size()) {
        const QChar c = filter.at(i);
        if (c == u'\'' || c == u'"' || c == u'[' || c == u'#') {
            const qsizetype end = literalEnd(filter, i);
            out += QStringView(filter).mid(i, end - i);
            i = end;
            afterOperand = true;
        } else if (isWordChar(c)) {
            const qsizetype end = wordEnd(filter, i);
            const QStringView word = QStringView(filter).mid(i, end - i);
            if (word.compare(u"NOW", Qt::CaseInsensitive) == 0) {
                out += today.toString(QStringLiteral("yyyy-MM-dd"));
                i = end;
                // NOW() is the same value.
                const qsizetype open = skipSpaces(filter, i);
                if (open < filter.size() && filter.at(open) == u'(') {
                    const qsizetype close = skipSpaces(filter, open + 1);
                    if (close < filter.size() && filter.at(close) == u')')
                        i = close + 1;
                }
                afterOperand = true;
            } else if (afterOperand && word.compare(u"IS", Qt::CaseInsensitive) == 0) {
                const qsizetype next = skipSpaces(filter, end);
                const qsizetype nextEnd = wordEnd(filter, next);
                if (QStringView(filter).mid(next, nextEnd - next).compare(u"NOT", Qt::CaseInsensitive) == 0) {
                    out += QStringLiteral("<>");
                    i = nextEnd;
                } else {
                    out += u'=';
                    i = end;
                }
                afterOperand = false;
            } else {
                out += word;
                i = end;
                afterOperand = !isKeyword(word);
            }
        } else {
            out += c;
            ++i;
            if (c == u')')
                afterOperand = true;
            else if (!c.isSpace())
                afterOperand = false;
        }
    }
    return out;
}

} // namespace zel
