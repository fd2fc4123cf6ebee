#include "tablewindow/RowFilter.h"

#include "library/Globals.h"

#include <vector>

QString ComposeRowFilter(bool administrator, const QString& deptCondition, const QString& extraFilter)
{
    const bool dept = !administrator && !deptCondition.trimmed().isEmpty();
    const bool extra = !extraFilter.trimmed().isEmpty();
    if (dept && extra) {
        // The extra filter goes in parentheses, so that an "or" in it cannot reach past the
        // department condition; the birthday request is no condition and stays as it is.
        const QString e = IsBirthdayFilter(extraFilter) ? extraFilter : QLatin1Char('(') + extraFilter + QLatin1Char(')');
        return deptCondition + QStringLiteral(" and ") + e;
    }
    return dept ? deptCondition : extra ? extraFilter : QString();
}

namespace {

struct Token {
    enum Kind { Word, Space, Other } kind;
    QString text;
};

bool isWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// Splits a filter into words, blanks and everything else; a quoted text, a bracketed name and a
// #date# are one token each ("Other"), so nothing inside them is taken for a word.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        const QChar c = s[i];
        qsizetype j = i + 1;
        Token::Kind kind = Token::Other;
        if (c.isSpace()) {
            while (j < n && s[j].isSpace())
                ++j;
            kind = Token::Space;
        } else if (isWordChar(c)) {
            while (j < n && isWordChar(s[j]))
                ++j;
            kind = Token::Word;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote stands for one quote inside the text.
            while (j < n) {
                if (s[j] == c) {
                    if (j + 1 < n && s[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    ++j;
                    break;
                }
                ++j;
            }
        } else if (c == QLatin1Char('[')) {
            while (j < n && s[j] != QLatin1Char(']'))
                ++j;
            j = qMin(n, j + 1);
        } else if (c == QLatin1Char('#')) {
            const qsizetype close = s.indexOf(QLatin1Char('#'), i + 1);
            j = close < 0 ? i + 1 : close + 1;
        }
        tokens.push_back({kind, s.mid(i, j - i)});
        i = j;
    }
    return tokens;
}

bool isWord(const Token& t, const char* word)
{
    return t.kind == Token::Word && t.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// The index of the next token that is not a blank, or tokens.size().
size_t nextSolid(const std::vector<Token>& tokens, size_t from)
{
    while (from < tokens.size() && tokens[from].kind == Token::Space)
        ++from;
    return from;
}

} // namespace

QString RewriteRowFilter(const QString& filter, const QDate& today)
{
    const QString date = today.toString(QStringLiteral("yyyy-MM-dd"));
    const std::vector<Token> tokens = tokenize(filter);
    QString out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (isWord(t, "is")) {
            size_t k = nextSolid(tokens, i + 1);
            bool negated = false;
            if (k < tokens.size() && isWord(tokens[k], "not")) {
                negated = true;
                k = nextSolid(tokens, k + 1);
            }
            if (k < tokens.size() && isWord(tokens[k], "null")) {
                out += negated ? QStringLiteral("<> NULL") : QStringLiteral("= NULL");
                i = k;
                continue;
            }
        } else if (isWord(t, "now")) {
            out += date;
            // Jet's function form NOW(): the parentheses go with it.
            size_t k = nextSolid(tokens, i + 1);
            if (k < tokens.size() && tokens[k].text == QStringLiteral("(")) {
                const size_t close = nextSolid(tokens, k + 1);
                if (close < tokens.size() && tokens[close].text == QStringLiteral(")"))
                    i = close;
            }
            continue;
        } else if (t.kind == Token::Other && t.text.size() >= 2 && t.text.startsWith(QLatin1Char('#'))
                   && t.text.endsWith(QLatin1Char('#'))
                   && t.text.mid(1, t.text.size() - 2).trimmed().compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) {
            out += QLatin1Char('#') + date + QLatin1Char('#');
            continue;
        }
        out += t.text;
    }
    return out;
}

bool IsBirthdayFilter(const QString& filter)
{
    return filter.toLower().contains(QStringLiteral("本周生日"));
}

GridStatement GridQueryStatement(const QString& title, bool administrator, const QString& userName,
                                 const QString& table, const QString& fieldList,
                                 const QString& birthdayCondition)
{
    GridStatement st;
    if (title == QStringLiteral("文件通知查询") && !administrator) {
        // Every separator of the list becomes a comma, so that ",<name>," finds a whole entry.
        QString list = QStringLiteral("权限");
        for (const char* sep : {"，", "、", ";", "；", " "})
            list = QStringLiteral("Replace(%1, '%2', ',')").arg(list, QString::fromUtf8(sep));
        const QString name = userName.trimmed();
        st.sql = QStringLiteral("select * from 文件通知 WHERE ");
        if (name.isEmpty()) {
            st.sql += QStringLiteral("1=0");
        } else {
            st.sql += QStringLiteral("InStr(',' & %1 & ',', ',' & :UserName & ',') > 0").arg(list);
            st.params << qMakePair(QStringLiteral("UserName"), QVariant(name));
        }
    } else {
        const QString quoted = TableQuoteOpen + table + TableQuoteClose;
        st.sql = fieldList.trimmed().isEmpty() ? QStringLiteral("select * from ") + quoted
                                               : QStringLiteral("select ") + fieldList + QStringLiteral(" from ") + quoted;
    }
    st.sql += QStringLiteral("\n ") + birthdayCondition;
    return st;
}
