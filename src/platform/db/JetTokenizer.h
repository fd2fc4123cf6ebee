#pragma once
// Splits Jet SQL text into tokens: words, [bracketed names], '...' and "..." texts, #date#
// literals, numbers, :parameters and operators. Comments ("--" to the end of the line and
// "/* */") are dropped.

#include <QList>
#include <QString>

namespace zel::db {

struct JetToken {
    enum Kind {
        End,
        Word,    // identifier or keyword as written (letters, digits, "_", "$", any non-ASCII)
        Bracket, // [name]: text is the name inside the brackets
        DQuote,  // "..." : text is the content with "" undoubled
        SQuote,  // '...' : text is the content with '' undoubled
        Number,  // text as written
        Date,    // #...#: text is "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss" or "hh:nn:ss"
        Param,   // :name: text is the name without ':'
        Op,      // operator or punctuation: ( ) , . ; + - * / \ & ^ = <> != < > <= >= ! ?
    };
    Kind kind = End;
    QString text;
    int pos = 0; // offset in the source text

    bool isOp(QStringView op) const { return kind == Op && text == op; }
    // A word equal to kw, ignoring case.
    bool isWord(QStringView kw) const { return kind == Word && text.compare(kw, Qt::CaseInsensitive) == 0; }
};

class JetTokenizer {
public:
    // Throws DbError for an unterminated text, name or date, or an invalid date literal.
    static QList<JetToken> tokenize(const QString& sql);

    // Reads the inside of a #...# literal: ISO "yyyy-mm-dd", or month first "m/d/yyyy", each
    // with an optional time "h:nn[:ss] [AM|PM]", or a time alone. Empty when invalid.
    static QString parseDateLiteral(QStringView text);
};

} // namespace zel::db
