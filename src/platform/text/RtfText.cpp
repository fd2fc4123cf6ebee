/*
 * Turns RTF into plain text in one forward pass. RtfReader::read() dispatches on each byte: braces
 * save and restore the group state, a backslash goes to controlSequence() and, before a letter, on
 * to controlWord(), and other bytes are text. Text bytes gather in pending_ and are decoded as GBK
 * in flush(), which text() calls before it appends characters of its own, so the output keeps
 * document order. A reader serves one document, since its position and output are never reset.
 */
#include "platform/text/RtfText.h"

#include "platform/text/GbkCodec.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <vector>

namespace zel::text {

namespace {

// Destinations whose text is not part of the document body.
const QSet<QByteArray>& skippedDestinations()
{
    static const QSet<QByteArray> names{
        "fonttbl",
        "colortbl",
        "stylesheet",
        "info",
        "pict",
        "object",
        "objdata",
        "header",
        "headerl",
        "headerr",
        "headerf",
        "footer",
        "footerl",
        "footerr",
        "footerf",
        "footnote",
        "fldinst",
        "xe",
        "tc",
        "txe",
        "rxe",
        "themedata",
        "colorschememapping",
        "latentstyles",
        "datastore",
        "listtable",
        "listoverridetable",
        "rsidtbl",
        "generator",
        "xmlnstbl",
        "mmathPr",
        "pgdsctbl",
        "filetbl",
        "revtbl",
        "bkmkstart",
        "bkmkend",
        "nonshppict",
        "pntext",
        "pntxta",
        "pntxtb",
        "listtext",
        "userprops",
        "docvar",
        "author",
        "operator",
        "title",
        "subject",
        "keywords",
        "comment",
        "doccomm",
        "company",
        "manager",
        "category",
        "creatim",
        "revtim",
        "printim",
        "buptim",
        "shpinst",
        "sp",
        "sn",
        "sv",
        "upr",
        "annotation",
        "atnid",
        "atnauthor",
        "template",
        "protusertbl",
        "wgrffmtfilter",
        "passwordhash",
    };
    return names;
}

QString specialCharacter(const QByteArray& word)
{
    static const QHash<QByteArray, QString> chars{
        {"par", QStringLiteral("\r\n")},       {"line", QStringLiteral("\r\n")},
        {"sect", QStringLiteral("\r\n")},      {"row", QStringLiteral("\r\n")},
        {"tab", QStringLiteral("\t")},         {"cell", QStringLiteral("\t")},
        {"emdash", QString(QChar(0x2014))},    {"endash", QString(QChar(0x2013))},
        {"bullet", QString(QChar(0x2022))},    {"lquote", QString(QChar(0x2018))},
        {"rquote", QString(QChar(0x2019))},    {"ldblquote", QString(QChar(0x201C))},
        {"rdblquote", QString(QChar(0x201D))}, {"emspace", QStringLiteral(" ")},
        {"enspace", QStringLiteral(" ")},      {"qmspace", QStringLiteral(" ")},
    };
    // An unknown word gives a null string, which controlWord() takes as "no output"; an entry
    // mapped to an empty string would be ignored likewise.
    return chars.value(word);
}

bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

class RtfReader {
public:
    explicit RtfReader(QByteArrayView input) : in_(input) {}

    QString read()
    {
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (c == '{') {
                ++pos_;
                fallback_ = 0;
                // Only a copy is saved and cur_ goes on unchanged, so an inner group inherits skip
                // and unicodeSkip, and its changes end at its closing brace.
                stack_.push_back(cur_);
            } else if (c == '}') {
                ++pos_;
                fallback_ = 0;
                // A closing brace without an open group is dropped; there is no state to go back
                // to.
                if (stack_.empty())
                    continue;
                cur_ = stack_.back();
                stack_.pop_back();
                if (stack_.empty())
                    break; // the document group is closed
            } else if (c == '\r' || c == '\n') {
                // Raw line breaks only lay out the source: they are neither text nor counted as
                // fallback characters.
                ++pos_;
            } else if (c == '\\') {
                ++pos_;
                controlSequence();
            } else {
                ++pos_;
                if (fallback_ > 0)
                    --fallback_;
                else
                    byte(c);
            }
        }
        flush();
        // Just one break goes: "a\par\par}" still ends with one CR LF.
        if (out_.endsWith(QLatin1String("\r\n")))
            out_.chop(2);
        return out_;
    }

private:
    void controlSequence()
    {
        if (pos_ >= in_.size())
            return;
        const char c = in_[pos_];
        if (isLetter(c)) {
            controlWord();
            return;
        }
        ++pos_;
        if (c == '\'') {
            // Two hex digits; a broken escape drops the digits it has.
            int value = 0;
            int digits = 0;
            // "\'b0" gives 11 * 16 + 0 = 176, the byte 0xB0. In "\'4g" the loop stops at g, which
            // stays in the input as ordinary text.
            while (digits < 2 && pos_ < in_.size() && hexValue(in_[pos_]) >= 0) {
                value = value * 16 + hexValue(in_[pos_]);
                ++pos_;
                ++digits;
            }
            if (digits < 2)
                value = -1;
            // Even a broken escape uses up one fallback character.
            if (fallback_ > 0)
                --fallback_;
            else if (value >= 0)
                byte(char(value));
            return;
        }
        if (fallback_ > 0) {
            --fallback_;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            byte(c);
            break;
        case '~':
            text(QStringLiteral(" "));
            break;
        case '_':
            text(QStringLiteral("-"));
            break;
        case '*':
            cur_.skip = true; // an optional destination this reader does not know
            break;
        case '\r':
        case '\n':
            // For a backslash before CR LF only the CR is taken here; read() drops the LF, so one
            // break comes out.
            text(QStringLiteral("\r\n"));
            break;
        default: // "\-" optional hyphen, "\|", "\:" and unknown symbols
            break;
        }
    }

    void controlWord()
    {
        const qsizetype start = pos_;
        // Letters past the 32nd are left in the input and read as text.
        while (pos_ < in_.size() && isLetter(in_[pos_]) && pos_ - start < 32)
            ++pos_;
        const QByteArray word = in_.sliced(start, pos_ - start).toByteArray();

        bool hasParam = false;
        bool negative = false;
        qint64 param = 0;
        // A minus sign counts only with a digit behind it; otherwise it stays in the input as
        // text.
        if (pos_ < in_.size() && in_[pos_] == '-' && pos_ + 1 < in_.size() && isDigit(in_[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < in_.size() && isDigit(in_[pos_])) {
            hasParam = true;
            // Further digits are consumed but no longer added, which keeps param below about 10^12
            // and far from overflow.
            if (param < 100000000000LL)
                param = param * 10 + (in_[pos_] - '0');
            ++pos_;
        }
        if (negative)
            param = -param;
        if (pos_ < in_.size() && in_[pos_] == ' ')
            ++pos_; // the delimiter belongs to the control word

        // Checked before the fallback, because the data may hold braces and backslashes that must
        // not be parsed. A negative length counts as 0, and one past the end stops at the end.
        if (word == "bin") {
            // Binary data: its bytes are never text, in or out of a fallback.
            pos_ = qMin(qint64(in_.size()), qint64(pos_) + qMax(qint64(0), param));
            return;
        }
        // A control word with its parameter and delimiter counts as one fallback character and has
        // no effect.
        if (fallback_ > 0) {
            --fallback_;
            return;
        }
        if (word == "u" && hasParam) {
            qint64 code = param;
            if (code < 0)
                code += 65536;
            if (code >= 0 && code <= 0xFFFF)
                text(QString(QChar(char16_t(code))));
            // Set even when the code was out of range or the group is skipped, so the fallback
            // never shows up in its place.
            fallback_ = cur_.unicodeSkip;
            return;
        }
        if (word == "uc") {
            cur_.unicodeSkip = int(qBound(qint64(0), param, qint64(16)));
            return;
        }
        // Nothing sets skip back to false within a group; only the closing brace does, by
        // restoring the outer state.
        if (skippedDestinations().contains(word)) {
            cur_.skip = true;
            return;
        }
        const QString special = specialCharacter(word);
        if (!special.isEmpty())
            text(special);
    }

    void byte(char b)
    {
        if (!cur_.skip)
            pending_.append(b);
    }

    void text(const QString& s)
    {
        if (cur_.skip)
            return;
        // The pending bytes stand before s in the document, so they are decoded first.
        flush();
        out_ += s;
    }

    void flush()
    {
        // The run is decoded as a whole: "\'b0\'a1" is one character, and decoding byte by byte
        // would break it.
        if (!pending_.isEmpty()) {
            out_ += Gbk::decode(pending_);
            pending_.clear();
        }
    }

    struct GroupState {
        bool skip = false;
        int unicodeSkip = 1;
    };

    QByteArrayView in_;
    qsizetype pos_ = 0;
    GroupState cur_;
    // States of the enclosing groups, innermost last; empty outside the document group.
    std::vector<GroupState> stack_;
    int fallback_ = 0;   // fallback characters of the last \uN still to skip
    QByteArray pending_; // text bytes not yet decoded (a GBK character may span two escapes)
    QString out_;
};

} // namespace

bool isRtf(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\r' || data[i] == '\n'))
        ++i;
    // Only the prefix is compared, with case, so a version digit as in "{\rtf1" does not matter.
    return data.sliced(i).startsWith("{\\rtf");
}

QString rtfToPlainText(QByteArrayView rtf)
{
    return RtfReader(rtf).read();
}

} // namespace zel::text
