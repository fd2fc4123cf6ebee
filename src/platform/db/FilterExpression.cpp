/*
 * Parses a textual row condition into a tree of nodes and tests the rows of a RowStore against
 * that tree. FilterExpression::parse runs the Lexer over the whole text first, then the Parser
 * descends through or, and, brackets and single conditions, converting each literal at parse time
 * to the form its field's type compares in. FilterExpression::matches walks the finished tree with
 * Node::eval, which reads cells in packed form and stops at the first term that settles the
 * result. Long or-chains of text equalities are gathered into a TextKeySet while they are parsed,
 * and that set must be finished before a row is looked up in it. Bad input ends the parse with a
 * DbError that gives the position counted from one.
 */
#include "platform/db/FilterExpression.h"

#include "platform/db/FieldValues.h"
#include "platform/db/ParseLimits.h"
#include "platform/db/RowStore.h"
#include "platform/text/DelphiFormat.h"
#include "platform/text/JetCompare.h"
#include "platform/text/PackedText.h"
#include "platform/text/Wildcard.h"

#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zel::db {

namespace {

// Lies above the last Unicode code point, so no character of a text can equal it. A "*" in the
// text being matched therefore stays an ordinary character.
constexpr char32_t Star = 0xFFFFFFFF;

enum class Op { Eq, Ne, Lt, Gt, Le, Ge };
// How a condition compares, chosen from the field's type when the literal is set. The storage
// class of the cell is a separate matter, looked at for each row.
enum class Cls { Number, Boolean, Date, Text };

// Applies the operator to a three-way result: c is negative, zero or positive as the cell is
// below, equal to or above the literal. With c = -1, Lt, Le and Ne hold.
bool test(Op op, int c)
{
    switch (op) {
    case Op::Eq:
        return c == 0;
    case Op::Ne:
        return c != 0;
    case Op::Lt:
        return c < 0;
    case Op::Gt:
        return c > 0;
    case Op::Le:
        return c <= 0;
    case Op::Ge:
        return c >= 0;
    }
    return false;
}

template <typename T>
int cmp(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Folds the ASCII capitals alone; other letters keep their case.
inline char32_t fold(char32_t c)
{
    return (c >= 'A' && c <= 'Z') ? c + 32 : c;
}

// Text to folded code points with trailing blanks removed; "*" and "%" become Star when
// wildcards is set.
void foldText(QStringView text, std::u32string& out, bool wildcards)
{
    // The buffer is cleared but keeps its capacity, which is what makes the reused buffer in
    // Node::like worthwhile.
    out.clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        // A surrogate pair becomes one code point, so it counts as one character in matching. A
        // lone half is kept as it is.
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(char16_t(c), text[i + 1].unicode());
            ++i;
        }
        if (wildcards && (c == '*' || c == '%'))
            out.push_back(Star);
        else
            out.push_back(fold(c));
    }
    // Done after the stars are placed, so blanks before a final star survive: "Ab * " becomes a,
    // b, blank, Star.
    while (!out.empty() && out.back() == U' ')
        out.pop_back();
}

// Both sides must come from foldText, the pattern with wildcards set and the text without. The
// second callback takes the pattern index first, then the text index.
bool globMatch(const std::u32string& txt, const std::u32string& pat)
{
    return text::matchesWildcards(
        txt.size(), pat.size(), [&](size_t p) { return pat[p] == Star; },
        [&](size_t p, size_t t) { return pat[p] == txt[t]; });
}

// The text keys of an or-chain of equalities: the keys side by side in one buffer and an open
// hash table of their positions, so that a lookup touches two small arrays and a filter of tens
// of thousands of values is built without a node per value.
class TextKeySet {
public:
    // Adds a key (again: no change); finish() must follow the last one before any lookup.
    void add(std::u32string_view key)
    {
        // The offset is the pool's length before the append, so the span must be recorded first. A
        // repeated key takes room here as well and is dropped in finish().
        spans_.push_back({uint32_t(pool_.size()), uint32_t(key.size()), hashOf(key)});
        pool_.append(key);
    }

    void finish()
    {
        // The table is a power of two, so that the mask can replace a division, and has at least
        // twice as many slots as keys: 5 keys get 16 slots, 9 keys get 32. At least half the slots
        // stay free, which guarantees that every probe loop reaches an empty one and ends.
        size_t size = 16;
        while (size < spans_.size() * 2)
            size *= 2;
        slots_.assign(size, Slot{-1, 0});
        mask_ = size - 1;
        for (size_t k = 0; k < spans_.size(); ++k) {
            const Span& s = spans_[k];
            for (size_t at = s.hash & mask_;; at = (at + 1) & mask_) {
                if (slots_[at].key < 0) {
                    slots_[at] = Slot{int32_t(k), s.hash};
                    break;
                }
                // The same key is already in the table, so this copy gets no slot.
                if (equal(slots_[at], s.hash, viewOf(s)))
                    break;
            }
        }
    }

    bool contains(std::u32string_view key) const
    {
        // Without slots the mask is zero and there is nothing to probe. Before finish() every
        // lookup ends here with false.
        if (slots_.empty())
            return false;
        const uint32_t h = hashOf(key);
        for (size_t at = h & mask_;; at = (at + 1) & mask_) {
            const Slot& slot = slots_[at];
            if (slot.key < 0)
                return false;
            if (equal(slot, h, key))
                return true;
        }
    }

private:
    struct Span {
        uint32_t offset;
        uint32_t length;
        uint32_t hash;
    };
    // A key's position with its hash beside it: a lookup passes other keys without reading them.
    struct Slot {
        int32_t key;
        uint32_t hash;
    };

    static uint32_t hashOf(std::u32string_view key)
    {
        uint64_t h = 1469598103934665603ull;
        for (char32_t c : key)
            h = (h ^ c) * 1099511628211ull;
        // Folds the upper half into the lower one, because slots are picked by the low bits.
        return uint32_t(h ^ (h >> 32));
    }
    // The view points into pool_ and holds only until the next add(), which may move the buffer.
    std::u32string_view viewOf(const Span& s) const { return std::u32string_view(pool_).substr(s.offset, s.length); }
    bool equal(const Slot& slot, uint32_t hash, std::u32string_view key) const
    {
        // The hash is compared first, so the key's characters are read only when the hashes agree.
        return slot.hash == hash && viewOf(spans_[size_t(slot.key)]) == key;
    }

    std::u32string pool_;
    std::vector<Span> spans_;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

// ---- tokens ------------------------------------------------------------------------------

struct Token {
    // Name is a bracketed field name and Word a bare one or a keyword. The difference lets a field
    // called "or" be written as [or].
    enum Kind { End, Name, Word, Text, Number, Date, LParen, RParen, Op } kind = End;
    QString text;
    int pos = 0;
};

// Cuts the text into tokens in one pass, with i_ always at the next unread character. It holds a
// reference to the text, which must live until run() returns; the tokens carry their own strings.
class Lexer {
public:
    explicit Lexer(const QString& s) : s_(s) {}

    QList<Token> run()
    {
        QList<Token> out;
        out.reserve(s_.size() / 4 + 4); // a condition "[f]='v'" holds three tokens, or-ed with a fourth
        for (;;) {
            while (i_ < s_.size() && s_[i_].isSpace())
                ++i_;
            Token t;
            t.pos = int(i_);
            if (i_ >= s_.size()) {
                // The list always closes with an End token, which the parser relies on to look at
                // the current token without a bounds check.
                out.append(t);
                return out;
            }
            const QChar c = s_[i_];
            if (c == u'(' || c == u')') {
                t.kind = c == u'(' ? Token::LParen : Token::RParen;
                ++i_;
            } else if (c == u'[') {
                // The first "]" closes the name; there is no way to write one inside it.
                const qsizetype end = s_.indexOf(u']', i_ + 1);
                if (end < 0)
                    fail(QStringLiteral("方括号不配对"), t.pos);
                t.kind = Token::Name;
                t.text = repeated(lastName_, QStringView(s_).mid(i_ + 1, end - i_ - 1).trimmed());
                i_ = end + 1;
            } else if (c == u'\'' || c == u'"') {
                t.kind = Token::Text;
                t.text = quoted(c, t.pos);
            } else if (c == u'#') {
                const qsizetype end = s_.indexOf(u'#', i_ + 1);
                if (end < 0)
                    fail(QStringLiteral("日期的 # 不配对"), t.pos);
                t.kind = Token::Date;
                // The content is not checked here. Whether it is a date is found out when the
                // literal meets the field's type.
                t.text = s_.mid(i_ + 1, end - i_ - 1).trimmed();
                i_ = end + 1;
            } else if (c == u'<' || c == u'>' || c == u'=' || c == u'!') {
                t.kind = Token::Op;
                const qsizetype start = i_;
                ++i_;
                if (i_ < s_.size()) {
                    const QChar d = s_[i_];
                    // Takes a second character only when the two form an operator. "=>" thus gives
                    // two tokens, and the parser rejects the second.
                    if ((c == u'<' && (d == u'>' || d == u'=')) || (c == u'>' && d == u'=') || (c == u'!' && d == u'='))
                        ++i_;
                }
                t.text = repeated(lastOp_, QStringView(s_).mid(start, i_ - start));
                if (t.text == u"!")
                    fail(QStringLiteral("无效的运算符 '!'"), t.pos);
                // From here on there is one spelling of "not equal", so the parser has six
                // operators to tell apart. lastOp_ keeps "!=" and still matches the next one in a
                // chain.
                if (t.text == u"!=")
                    t.text = QStringLiteral("<>");
            } else if (c.isDigit()
                       || ((c == u'-' || c == u'+' || c == u'.') && i_ + 1 < s_.size()
                           && (s_[i_ + 1].isDigit() || s_[i_ + 1] == u'.'))) {
                // Reached by a digit, or by a sign or point with a digit or point after it, as in
                // "[a]>-5". Digits are tested before word characters, so a bare name cannot begin
                // with one.
                number(t);
            } else if (isWordChar(c)) {
                t.kind = Token::Word;
                const qsizetype start = i_;
                while (i_ < s_.size() && isWordChar(s_[i_]))
                    ++i_;
                t.text = repeated(lastWord_, QStringView(s_).mid(start, i_ - start));
            } else {
                fail(QStringLiteral("无法识别的字符 '%1'").arg(c), t.pos);
            }
            out.append(t);
        }
    }

    // The position comes in counted from zero and is shown counted from one. The parser reports
    // its errors through this too.
    [[noreturn]] static void fail(const QString& what, int pos)
    {
        throw DbError(QStringLiteral("过滤条件有错误 (第 %1 个字符): %2").arg(pos + 1).arg(what));
    }

private:
    // A long chain repeats its field name, operator and "or": the text of the last such token
    // is shared instead of copied again.
    static const QString& repeated(QString& last, QStringView text)
    {
        if (last != text)
            last = text.toString();
        return last;
    }

    // Everything from 0x80 up counts as part of a word, so Chinese field names need no brackets,
    // and neither half of a surrogate pair splits a name.
    static bool isWordChar(QChar c) { return c.isLetterOrNumber() || c == u'_' || c == u'$' || c.unicode() >= 0x80; }

    // Starts with i_ on the opening quote and leaves it behind the closing one. A doubled quote
    // stands for one: 'it''s' gives it's. The other kind of quote is plain text inside.
    QString quoted(QChar q, int pos)
    {
        QString out;
        ++i_;
        for (;;) {
            // Up to the next quote in one piece: a long filter holds thousands of values.
            const qsizetype end = s_.indexOf(q, i_);
            if (end < 0)
                fail(QStringLiteral("引号不配对"), pos);
            out += QStringView(s_).mid(i_, end - i_);
            if (end + 1 < s_.size() && s_[end + 1] == q) {
                out += q;
                i_ = end + 2;
                continue;
            }
            i_ = end + 1;
            return out;
        }
    }

    // A number, or an unquoted date or time such as 2018-01-31, 2018/1/31 or 2018-01-31 10:00.
    void number(Token& t)
    {
        // The first character is taken unseen, since run() has already checked it and it may be a
        // sign.
        const qsizetype start = i_;
        ++i_;
        while (i_ < s_.size()
               && (s_[i_].isDigit() || s_[i_] == u'.' || s_[i_] == u'-' || s_[i_] == u'/' || s_[i_] == u':'
                   || ((s_[i_] == u'e' || s_[i_] == u'E') && i_ + 1 < s_.size()
                       && (s_[i_ + 1].isDigit() || s_[i_ + 1] == u'-' || s_[i_ + 1] == u'+')))) {
            // The "e" and the character after it are taken together, so the plus sign of "1e+5"
            // does not end the number.
            if (s_[i_] == u'e' || s_[i_] == u'E')
                ++i_;
            ++i_;
        }
        t.text = s_.mid(start, i_ - start);
        bool ok = false;
        // The number reading is tried first, so "2018" is a number, while "2018-01-31" fails here
        // and goes on to be read as a date.
        t.text.toDouble(&ok);
        if (ok) {
            t.kind = Token::Number;
            return;
        }
        // A date may be followed by a time after one blank.
        if (i_ + 2 < s_.size() && s_[i_] == u' ' && s_[i_ + 1].isDigit()) {
            qsizetype j = i_ + 1;
            while (j < s_.size() && (s_[j].isDigit() || s_[j] == u':' || s_[j] == u'.'))
                ++j;
            // For "2018-01-31 10:00" the first loop stopped at the blank and j now stands behind
            // "10:00". If the whole is no date with a time, i_ has not moved and the date is tried
            // alone.
            const QString withTime = s_.mid(start, j - start);
            if (withTime.contains(u':') && parseDateTimeText(withTime)) {
                t.kind = Token::Date;
                t.text = withTime;
                i_ = j;
                return;
            }
        }
        if (!parseDateTimeText(t.text))
            fail(QStringLiteral("无效的数值或日期 '%1'").arg(t.text), t.pos);
        t.kind = Token::Date;
    }

    const QString& s_;
    qsizetype i_ = 0;
    QString lastName_, lastOp_, lastWord_;
};

} // namespace

// ---- nodes -------------------------------------------------------------------------------

struct FilterExpression::Node {
    // InSet: the or-ed equalities of one text field looked up by their text keys.
    enum Kind { And, Or, Compare, IsNull, NotNull, Like, InSet } kind = And;
    // For And and Or. While an or-chain is being parsed some entries may be null; they are removed
    // before the tree is evaluated.
    std::vector<std::shared_ptr<const Node>> children;
    int column = -1;
    FieldType type = FieldType::Unknown;
    Cls cls = Cls::Text;
    Op op = Op::Eq;
    // Set when the literal fits a 64-bit integer, so that integer cells are compared exactly and
    // not as doubles.
    bool literalIsInt = false;
    // Depends on cls: the integer literal for Number, -1 or 0 for Boolean, the dateTimeKey for
    // Date.
    qint64 intValue = 0;
    // Filled for integer literals as well, because real and text cells are compared as doubles.
    double realValue = 0;
    QByteArray text;                            // UTF-8, for Cls::Text
    QByteArray packedText;                      // the same as the row store keeps texts
    std::u32string pattern;                     // for Like
    TextKeySet keys;                            // for InSet: textKey of each equality's text
    std::vector<QByteArray> texts, packedTexts; // for InSet: each equality's text, both forms

    // The cells come as RowStore::packedCell gives them: texts packed.
    bool eval(const RowStore& store, int row) const;
    bool compare(const RowStore::Cell& c) const;
    bool like(const RowStore::Cell& c) const;
    bool inSet(const RowStore::Cell& c) const;
};

namespace {

std::optional<double> numberOfText(QByteArrayView bytes)
{
    bool ok = false;
    // Blanks around the number are allowed. An empty text is no number, so it fails a numeric
    // comparison and does not count as zero.
    const double d = QString::fromUtf8(bytes).trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

// The weights of a UTF-8 text in the library's text order, trailing blanks dropped: two texts
// compare equal in that order exactly when their keys are equal (the order compares weight by
// weight, then by length). False for bytes that are not valid UTF-8, whose weights the key does
// not reproduce.
bool textKey(QByteArrayView bytes, std::u32string& out)
{
    out.clear();
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned char* end = p + bytes.size();
    while (end != p && *(end - 1) == ' ')
        --end;
    while (p != end) {
        const char32_t c = text::decodeUtf8(p, end);
        // Values from InvalidUtf8 up signal a bad sequence. The key is then left half built and
        // must not be used.
        if (c >= text::InvalidUtf8)
            return false;
        out.push_back(text::jetCharWeight(c));
    }
    return true;
}

// The text a number cell compares as against a text.
QByteArray numberCellText(const RowStore::Cell& c)
{
    // Only for Integer and Real cells: whatever is not an integer is read as a real.
    return c.cls == StorageClass::Integer ? QByteArray::number(c.i) : text::floatToStr(c.r).toUtf8();
}

// A cell against a text literal (UTF-8, and packed as the row store keeps texts) in the
// library's text order; nothing for a null cell.
std::optional<int> compareWithText(const RowStore::Cell& c, const QByteArray& text, const QByteArray& packed)
{
    switch (c.cls) {
    case StorageClass::Text:
        // Text cells are packed, so they meet the packed literal and need no unpacking. The other
        // classes compare with the plain UTF-8.
        return text::compareJetPacked(c.bytes, packed);
    case StorageClass::Blob:
        return text::compareJetUtf8(c.bytes, text);
    case StorageClass::Integer:
    case StorageClass::Real:
        return text::compareJetUtf8(numberCellText(c), text);
    case StorageClass::Null:
        break;
    }
    return std::nullopt;
}

// The UTF-8 of a packed text cell.
QByteArrayView utf8Of(const RowStore::Cell& c, QByteArray& holder)
{
    // Returns a view into the cell itself when its bytes are UTF-8 already, otherwise into holder.
    // The holder must therefore outlive the view.
    if (text::packedIsUtf8(c.bytes))
        return text::packedUtf8View(c.bytes);
    text::unpackText(c.bytes, holder);
    return holder;
}

} // namespace

bool FilterExpression::Node::inSet(const RowStore::Cell& c) const
{
    // Kept per thread, so that testing row after row reuses one buffer.
    thread_local std::u32string key;
    bool valid;
    switch (c.cls) {
    case StorageClass::Null:
        return false;
    case StorageClass::Text:
        // The set was built with textKey, so packedTextKey has to give the same key for the same
        // text; otherwise equal texts would miss each other.
        valid = text::packedTextKey(c.bytes, key);
        break;
    case StorageClass::Blob:
        valid = textKey(c.bytes, key);
        break;
    default:
        valid = textKey(numberCellText(c), key);
        break;
    }
    if (valid)
        return keys.contains(key);
    // Bytes that are not UTF-8: each equality on its own.
    for (size_t k = 0; k < texts.size(); ++k)
        if (compareWithText(c, texts[k], packedTexts[k]) == 0)
            return true;
    return false;
}

// A cell that is null or cannot be read in the literal's class fails every operator, "<>"
// included: "[n]<>5" leaves out rows where n is null or holds the text "abc".
bool FilterExpression::Node::compare(const RowStore::Cell& c) const
{
    switch (cls) {
    case Cls::Number:
        switch (c.cls) {
        case StorageClass::Integer:
            // Doubles would merge large neighbours: 9007199254740992 and 9007199254740993 become
            // the same double, but differ as integers.
            if (literalIsInt)
                return test(op, cmp(c.i, intValue));
            return test(op, cmp(double(c.i), realValue));
        case StorageClass::Real:
            return test(op, cmp(c.r, realValue));
        case StorageClass::Text: {
            QByteArray holder;
            const auto d = numberOfText(utf8Of(c, holder));
            return d && test(op, cmp(*d, realValue));
        }
        default:
            return false;
        }
    case Cls::Boolean: {
        bool truth;
        if (c.cls == StorageClass::Integer)
            truth = c.i != 0;
        else if (c.cls == StorageClass::Real)
            truth = c.r != 0;
        else if (c.cls == StorageClass::Text)
            truth = storedTruth(text::unpackedString(c.bytes));
        else
            return false;
        // True is -1 and so sorts below False: "[b]<false" matches the true cells.
        return test(op, cmp<qint64>(truth ? -1 : 0, intValue));
    }
    case Cls::Date: {
        std::optional<qint64> key;
        QByteArray holder;
        if (c.cls == StorageClass::Text)
            key = dateTimeKey(utf8Of(c, holder));
        else if (c.cls == StorageClass::Integer || c.cls == StorageClass::Real) {
            // A number is turned into a date-time and then into its stored text, so its key is on
            // the same millisecond scale as the literal's.
            const QVariant v = fromStored(FieldType::DateTime,
                                          c.cls == StorageClass::Integer ? QVariant(c.i) : QVariant(c.r));
            if (v.metaType().id() == QMetaType::QDateTime)
                key = dateTimeKey(QStringView(storedDateText(v.toDateTime(), FieldType::DateTime)));
        }
        return key && test(op, cmp(*key, intValue));
    }
    case Cls::Text: {
        const auto order = compareWithText(c, text, packedText);
        return order && test(op, *order);
    }
    }
    return false;
}

// Matches the cell's text form against the pattern folded at parse time. Letter case is ignored
// for A to Z only, whereas "=" on a text goes by the library's text order.
bool FilterExpression::Node::like(const RowStore::Cell& c) const
{
    QString s;
    switch (c.cls) {
    case StorageClass::Null:
        return false;
    case StorageClass::Integer:
        // A Boolean stored as an integer is matched by its word, so LIKE 'T*' finds the true rows.
        s = type == FieldType::Boolean ? (c.i ? QStringLiteral("True") : QStringLiteral("False"))
                                       : QString::number(c.i);
        break;
    case StorageClass::Real:
        s = text::floatToStr(c.r);
        break;
    case StorageClass::Text:
        s = text::unpackedString(c.bytes);
        break;
    case StorageClass::Blob:
        s = QString::fromUtf8(c.bytes);
        break;
    }
    thread_local std::u32string buf;
    foldText(s, buf, false);
    return globMatch(buf, pattern);
}

// Recurses through And and Or; the bracket limit in Parser::factor keeps the depth bounded. An And
// without children is true, an Or without children false.
bool FilterExpression::Node::eval(const RowStore& store, int row) const
{
    switch (kind) {
    case And:
        for (const auto& n : children)
            if (!n->eval(store, row))
                return false;
        return true;
    case Or:
        for (const auto& n : children)
            if (n->eval(store, row))
                return true;
        return false;
    case IsNull:
        return store.isNull(row, column);
    case NotNull:
        return !store.isNull(row, column);
    case Compare:
        return compare(store.packedCell(row, column));
    case Like:
        return like(store.packedCell(row, column));
    case InSet:
        return inSet(store.packedCell(row, column));
    }
    return false;
}

// ---- parser ------------------------------------------------------------------------------

namespace {

using NodePtr = std::shared_ptr<FilterExpression::Node>;

// Recursive descent, with "or" binding weaker than "and": "a or b and c" groups as "a or (b and
// c)". It keeps a reference to the resolver, which must outlive it.
class Parser {
public:
    Parser(QList<Token> tokens, const ColumnResolver& resolve) : t_(std::move(tokens)), resolve_(resolve) {}

    NodePtr parse()
    {
        NodePtr n = orExpr();
        // A complete expression must use up every token. "[a]=1 [b]=2" stops at the second name,
        // and a stray ")" is caught here too.
        if (cur().kind != Token::End)
            Lexer::fail(QStringLiteral("多余的内容 '%1'").arg(describe(cur())), cur().pos);
        return n;
    }

private:
    const Token& cur() const { return t_[i_]; }
    bool isWord(const char* kw) const
    {
        // Only a Word can be a keyword, in any letter case; a bracketed name or a quoted text
        // cannot.
        return cur().kind == Token::Word && cur().text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
    }
    static QString describe(const Token& t)
    {
        switch (t.kind) {
        case Token::End:
            return QStringLiteral("结尾");
        case Token::LParen:
            return QStringLiteral("(");
        case Token::RParen:
            return QStringLiteral(")");
        case Token::Name:
            return u'[' + t.text + u']';
        case Token::Text:
            return u'\'' + t.text + u'\'';
        case Token::Date:
            return u'#' + t.text + u'#';
        default:
            return t.text;
        }
    }

    NodePtr orExpr()
    {
        NodePtr first = andExpr();
        // A single term is returned without an Or node around it. The first term therefore joins
        // the sets only once an "or" is seen.
        if (!isWord("or"))
            return first;
        auto n = std::make_shared<FilterExpression::Node>();
        n->kind = FilterExpression::Node::Or;
        EqualitySets sets(*n);
        sets.add(first);
        while (isWord("or")) {
            ++i_;
            sets.add(andExpr());
        }
        // Must run before the node is used: it removes the null gaps that eval would dereference
        // and builds the tables for the lookups.
        sets.finish();
        return n;
    }

    // A long or-chain of equalities of one text field ("[f]='a' or [f]='b' or ...", as the
    // pinyin filter writes) is looked up in a set instead of compared term by term. The other
    // terms keep their places; the order of or-ed terms does not change the result. Once a
    // field has enough equalities for a set, each further one goes into it as it is parsed,
    // so that a chain of tens of thousands of values never holds a node per value.
    class EqualitySets {
    public:
        explicit EqualitySets(FilterExpression::Node& orNode) : or_(orNode) {}

        void add(NodePtr c)
        {
            // textKey leaves the term's key in key_, and both ways into a set below depend on
            // that.
            if (!isTextEquality(*c) || !textKey(c->text, key_)) {
                or_.children.push_back(std::move(c));
                return;
            }
            if (const auto set = sets_.find(c->column); set != sets_.end()) {
                absorb(*set->second, *c);
                return;
            }
            std::vector<size_t>& waiting = pending_[c->column];
            // The position is noted before the append, so it is the index the term is about to
            // get.
            waiting.push_back(or_.children.size());
            or_.children.push_back(c);
            if (waiting.size() < MinTerms)
                return;
            // The set takes the place of the first of them; the others leave gaps until finish().
            auto set = std::make_shared<FilterExpression::Node>();
            set->kind = FilterExpression::Node::InSet;
            set->column = c->column;
            set->type = c->type;
            // Take f='a' or g=1 or f='b' or f='c' or f='d'. The fourth equality of f finds waiting
            // = 0, 2, 3, 4; the set goes to place 0, places 2 to 4 become null, and finish()
            // leaves the set and g=1.
            for (size_t at : waiting) {
                // key_ holds the key of the newest term only, so each waiting term's key is worked
                // out again.
                textKey(or_.children[at]->text, key_);
                absorb(*set, *or_.children[at]);
                or_.children[at] = nullptr;
            }
            or_.children[waiting.front()] = set;
            // The raw pointer allows further additions, while or_.children owns the node and keeps
            // it alive.
            sets_[c->column] = set.get();
            // Has to come last, since it destroys the list that waiting refers to.
            pending_.erase(c->column);
        }

        void finish()
        {
            // Gaps are closed only now: removing them earlier would shift the positions still
            // waiting for other fields.
            std::erase(or_.children, nullptr);
            for (auto& entry : sets_)
                entry.second->keys.finish();
        }

    private:
        // Up to three equalities of a field stay ordinary comparisons.
        static constexpr size_t MinTerms = 4;

        static bool isTextEquality(const FilterExpression::Node& c)
        {
            return c.kind == FilterExpression::Node::Compare && c.op == Op::Eq && c.cls == Cls::Text;
        }

        // The equality whose key_ was just worked out joins the set.
        void absorb(FilterExpression::Node& set, const FilterExpression::Node& c)
        {
            set.keys.add(key_);
            // Texts are kept beside the keys, in the same order, for cells whose bytes give no
            // key.
            set.texts.push_back(c.text);
            set.packedTexts.push_back(c.packedText);
        }

        FilterExpression::Node& or_;
        std::unordered_map<int, std::vector<size_t>> pending_;
        std::unordered_map<int, FilterExpression::Node*> sets_;
        std::u32string key_;
    };

    NodePtr andExpr()
    {
        NodePtr first = factor();
        if (!isWord("and"))
            return first;
        auto n = std::make_shared<FilterExpression::Node>();
        n->kind = FilterExpression::Node::And;
        n->children.push_back(first);
        while (isWord("and")) {
            ++i_;
            n->children.push_back(factor());
        }
        return n;
    }

    NodePtr factor()
    {
        // The bracketed part starts again at the weakest operator, which is how brackets override
        // the binding of "and" over "or".
        if (cur().kind == Token::LParen) {
            // Brackets are the only recursion of the parser, and the depth of the parsed tree
            // (which matches and frees itself recursively) follows theirs.
            if (depth_ >= internal::MaxNestingDepth)
                Lexer::fail(QStringLiteral("括号嵌套超过 %1 层").arg(internal::MaxNestingDepth), cur().pos);
            ++depth_;
            ++i_;
            NodePtr n = orExpr();
            if (cur().kind != Token::RParen)
                Lexer::fail(QStringLiteral("缺少右括号"), cur().pos);
            ++i_;
            --depth_;
            return n;
        }
        return condition();
    }

    NodePtr condition()
    {
        const Token nameTok = cur();
        if (nameTok.kind != Token::Name && nameTok.kind != Token::Word)
            Lexer::fail(QStringLiteral("此处应为字段名, 而不是 '%1'").arg(describe(nameTok)), nameTok.pos);
        // Bare keywords are refused as field names, so "[a]=1 and or" is reported at the "or" and
        // not as an unknown field.
        if (nameTok.kind == Token::Word
            && (isWord("and") || isWord("or") || isWord("like") || isWord("is") || isWord("null")))
            Lexer::fail(QStringLiteral("此处应为字段名, 而不是 '%1'").arg(nameTok.text), nameTok.pos);
        // A long chain names the same field again and again: it is looked up once.
        if (nameTok.text != lastName_ || !lastRef_) {
            lastRef_ = resolve_(nameTok.text);
            lastName_ = nameTok.text;
        }
        const auto& ref = lastRef_;
        if (!ref)
            Lexer::fail(QStringLiteral("字段 '%1' 不存在").arg(nameTok.text), nameTok.pos);
        if (isBlobType(ref->type))
            Lexer::fail(QStringLiteral("不能按二进制字段 '%1' 过滤").arg(nameTok.text), nameTok.pos);
        ++i_;

        auto n = std::make_shared<FilterExpression::Node>();
        n->column = ref->column;
        n->type = ref->type;

        if (isWord("is")) {
            ++i_;
            bool negate = false;
            if (isWord("not")) {
                negate = true;
                ++i_;
            }
            if (!isWord("null"))
                Lexer::fail(QStringLiteral("IS 之后应为 NULL 或 NOT NULL"), cur().pos);
            ++i_;
            n->kind = negate ? FilterExpression::Node::NotNull : FilterExpression::Node::IsNull;
            return n;
        }
        if (isWord("like")) {
            ++i_;
            const Token v = cur();
            // Unquoted numbers and dates are accepted too, and are matched as they were typed.
            if (v.kind != Token::Text && v.kind != Token::Number && v.kind != Token::Date)
                Lexer::fail(QStringLiteral("LIKE 之后应为带引号的文本"), v.pos);
            ++i_;
            n->kind = FilterExpression::Node::Like;
            foldText(v.text, n->pattern, true);
            return n;
        }
        if (cur().kind != Token::Op)
            Lexer::fail(QStringLiteral("字段 '%1' 之后应为比较运算符").arg(nameTok.text), cur().pos);
        const QString opText = cur().text;
        ++i_;
        if (opText == u"=")
            n->op = Op::Eq;
        else if (opText == u"<>")
            n->op = Op::Ne;
        else if (opText == u"<")
            n->op = Op::Lt;
        else if (opText == u">")
            n->op = Op::Gt;
        else if (opText == u"<=")
            n->op = Op::Le;
        else
            n->op = Op::Ge;

        const Token v = cur();
        // "= null" and "<> null" mean IS NULL and IS NOT NULL here, unlike SQL, where such a
        // comparison is never true.
        if (v.kind == Token::Word && isWord("null")) {
            ++i_;
            if (n->op == Op::Eq)
                n->kind = FilterExpression::Node::IsNull;
            else if (n->op == Op::Ne)
                n->kind = FilterExpression::Node::NotNull;
            else
                Lexer::fail(QStringLiteral("NULL 只能用 = 或 <> 比较"), v.pos);
            return n;
        }
        QString literal;
        bool isBoolWord = false;
        if (v.kind == Token::Text || v.kind == Token::Number || v.kind == Token::Date) {
            literal = v.text;
        } else if (v.kind == Token::Word && (isWord("true") || isWord("false"))) {
            // The word itself is kept as the literal, so against a text field it compares as the
            // text "true" or "false".
            literal = v.text;
            isBoolWord = true;
        } else {
            Lexer::fail(QStringLiteral("此处应为比较的值, 而不是 '%1'").arg(describe(v)), v.pos);
        }
        ++i_;
        n->kind = FilterExpression::Node::Compare;
        setLiteral(*n, literal, v, nameTok.text, isBoolWord);
        return n;
    }

    // Fills the members that Node::compare reads for the class chosen here. bad() throws, so the
    // lines after each check run with a valid value only.
    void setLiteral(FilterExpression::Node& n, const QString& literal, const Token& v, const QString& fieldName,
                    bool isBoolWord)
    {
        auto bad = [&]() { Lexer::fail(QStringLiteral("'%1' 不是字段 '%2' 的有效值").arg(literal, fieldName), v.pos); };
        if (n.type == FieldType::Boolean) {
            n.cls = Cls::Boolean;
            const QVariant stored = toStoredOrNull(FieldType::Boolean, literal);
            if (!stored.isValid())
                bad();
            // Any non-zero value becomes -1, the one form of true that compare produces for a
            // cell.
            n.intValue = stored.toLongLong() != 0 ? -1 : 0;
            return;
        }
        if (isNumericType(n.type)) {
            n.cls = Cls::Number;
            bool ok = false;
            const QString s = literal.trimmed();
            // Only the unquoted words count as -1 and 0 against a number field; a quoted 'true'
            // fails both conversions below and is refused.
            if (isBoolWord) {
                n.literalIsInt = true;
                n.intValue = s.compare(u"true", Qt::CaseInsensitive) == 0 ? -1 : 0;
                n.realValue = double(n.intValue);
                return;
            }
            // Integers are tried first to keep all their digits. "1.5" fails here and becomes a
            // real, as does 9223372036854775808, which is one too large for 64 bits.
            const qint64 i = s.toLongLong(&ok);
            if (ok) {
                n.literalIsInt = true;
                n.intValue = i;
                n.realValue = double(i);
                return;
            }
            const double d = s.toDouble(&ok);
            if (!ok || !std::isfinite(d))
                bad();
            n.realValue = d;
            return;
        }
        if (isDateType(n.type)) {
            n.cls = Cls::Date;
            const auto key = dateTimeKey(QStringView(literal));
            if (!key)
                bad();
            n.intValue = *key;
            return;
        }
        n.cls = Cls::Text;
        // Only a date token is rewritten; quoted texts and numbers compare as typed, so 05 stays
        // "05".
        n.text = (v.kind == Token::Date ? normalizedDate(literal) : literal).toUtf8();
        n.packedText = text::packText(n.text);
    }

    static QVariant toStoredOrNull(FieldType t, const QString& literal)
    {
        try {
            // The field name is left empty because the message is dropped: setLiteral reports the
            // failure itself, with the position in the filter.
            return toStored(t, literal, QString());
        } catch (const DbError&) {
            return {};
        }
    }

    // A date literal compared with a text field compares as its stored text.
    static QString normalizedDate(const QString& literal)
    {
        const auto dt = parseDateTimeText(literal);
        // Text between # signs that is no date is kept as typed and compares as plain text.
        if (!dt)
            return literal;
        if (!dt->date.isValid())
            return storedDateText(QDate(1899, 12, 30), dt->time, FieldType::Time);
        // A missing time counts as midnight, so 2018/1/31 and 2018-01-31 give the same text.
        return storedDateText(dt->date, dt->time.isValid() ? dt->time : QTime(0, 0), FieldType::DateTime);
    }

    QList<Token> t_;
    const ColumnResolver& resolve_;
    QString lastName_;                 // the field name resolved last
    std::optional<ColumnRef> lastRef_; // and what it resolved to
    // Never moves past the closing End token, because each step forward follows a check that the
    // current token is of another kind.
    qsizetype i_ = 0;
    int depth_ = 0; // brackets open at the current token
};

} // namespace

FilterExpression::FilterExpression() = default;
FilterExpression::~FilterExpression() = default;
FilterExpression::FilterExpression(const FilterExpression&) = default;
FilterExpression& FilterExpression::operator=(const FilterExpression&) = default;

// A blank text gives an expression without a tree, which matches every row. Errors in the text and
// unknown fields leave as a DbError, so no half-built expression is returned.
FilterExpression FilterExpression::parse(const QString& text, const ColumnResolver& resolve)
{
    FilterExpression f;
    if (text.trimmed().isEmpty())
        return f;
    Parser p(Lexer(text).run(), resolve);
    f.root_ = p.parse();
    return f;
}

bool FilterExpression::matches(const RowStore& store, int row) const
{
    return !root_ || root_->eval(store, row);
}

// The LIKE of the filters for a single text, without a tree. Both sides are folded on every call,
// so "ABC " matches "a*": case and the trailing blank drop out.
bool matchesLikePattern(QStringView text, QStringView pattern)
{
    std::u32string t;
    std::u32string p;
    foldText(text, t, false);
    foldText(pattern, p, true);
    return globMatch(t, p);
}

} // namespace zel::db
