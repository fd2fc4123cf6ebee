/*
 * Orders two texts by walking them in step, one weight per character: the first differing weight
 * decides, and otherwise the text with characters left over sorts later. A UTF-16 and a UTF-8
 * iterator feed the same comparison template, so both entry points give one order. The weights
 * rest on a table built through the GBK codec at first use and only read afterwards. The UTF-8
 * entry point settles equal or differing ASCII prefixes without touching that table.
 */
#include "platform/text/JetCompare.h"

#include "platform/text/GbkCodec.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace zel::text {

namespace {

// GBK (code page 936) code of every BMP character, 0 where it has none; built once with the
// GBK codec.
struct GbkTable {
    std::array<uint16_t, 0x10000> code{};

    GbkTable()
    {
        QString one(1, QChar());
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            one[0] = QChar(char16_t(c));
            bool exact = false;
            const QByteArray bytes = Gbk::encode(one, &exact);
            // Skipping leaves the code at 0, which weightOf reads as "not in GBK".
            if (!exact)
                continue;
            if (bytes.size() == 2)
                code[c] = static_cast<uint16_t>((uint8_t(bytes[0]) << 8) | uint8_t(bytes[1]));
            else if (bytes.size() == 1)
                code[c] = uint8_t(bytes[0]); // the euro sign of code page 936
        }
    }
};

const GbkTable& gbk()
{
    static const GbkTable table;
    return table;
}

inline char32_t weightOf(char32_t c, const GbkTable& t)
{
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') ? c + 32 : c;
    // The range test keeps characters past the BMP from indexing beyond the table. They take the
    // last branch: U+1F600 weighs 0x2F600.
    if (c < 0x10000 && t.code[c] != 0)
        return t.code[c];
    return 0x10000 + c;
}

template <typename Iter>
int compareWith(Iter a, Iter b)
{
    // Trailing blanks are dropped first, so that the order stays consistent when a character
    // below the blank (a tab) follows: "x" = "x " < "x\t".
    a.dropTrailingBlanks();
    b.dropTrailingBlanks();
    const GbkTable& t = gbk();
    while (!a.atEnd() && !b.atEnd()) {
        const char32_t wa = weightOf(a.next(), t);
        const char32_t wb = weightOf(b.next(), t);
        if (wa != wb)
            return wa < wb ? -1 : 1;
    }
    if (!a.atEnd())
        return 1;
    if (!b.atEnd())
        return -1;
    return 0;
}

struct Utf16Iter {
    const QChar* p;
    const QChar* end;
    bool atEnd() const { return p == end; }
    char32_t next()
    {
        const char16_t u = p->unicode();
        ++p;
        // A surrogate without its partner is returned as its own code unit, so each call still
        // moves forward and never reads at end.
        if (QChar::isHighSurrogate(u) && p != end && p->isLowSurrogate()) {
            const char32_t c = QChar::surrogateToUcs4(u, p->unicode());
            ++p;
            return c;
        }
        return u;
    }
    void dropTrailingBlanks()
    {
        while (end != p && (end - 1)->unicode() == u' ')
            --end;
    }
};

struct Utf8Iter {
    const unsigned char* p;
    const unsigned char* end;
    bool atEnd() const { return p == end; }
    char32_t next() { return decodeUtf8(p, end); }
    void dropTrailingBlanks()
    {
        while (end != p && *(end - 1) == ' ')
            --end;
    }
};

} // namespace

char32_t jetCharWeight(char32_t c)
{
    return weightOf(c, gbk());
}

int compareJetText(QStringView a, QStringView b)
{
    return compareWith(Utf16Iter{a.data(), a.data() + a.size()}, Utf16Iter{b.data(), b.data() + b.size()});
}

int compareJetUtf8(QByteArrayView a, QByteArrayView b)
{
    const auto* pa = reinterpret_cast<const unsigned char*>(a.data());
    const auto* pb = reinterpret_cast<const unsigned char*>(b.data());
    qsizetype na = a.size();
    qsizetype nb = b.size();
    while (na > 0 && pa[na - 1] == ' ')
        --na;
    while (nb > 0 && pb[nb - 1] == ' ')
        --nb;
    // ASCII prefix byte by byte; the first other byte hands over to the decoding loop.
    const qsizetype n = std::min(na, nb);
    qsizetype i = 0;
    for (; i < n; ++i) {
        unsigned char x = pa[i];
        unsigned char y = pb[i];
        // Every byte before i was ASCII in both texts, so i is a character boundary in both and
        // decoding can start there.
        if ((x | y) & 0x80)
            break;
        if (x >= 'A' && x <= 'Z')
            x += 32;
        if (y >= 'A' && y <= 'Z')
            y += 32;
        if (x != y)
            return x < y ? -1 : 1;
    }
    // The shorter text is a prefix of the other, so length alone decides: "ab" against "AB c"
    // gives n = 2 and 2 < 4, hence -1.
    if (i == n)
        return na < nb ? -1 : (na > nb ? 1 : 0);
    return compareWith(Utf8Iter{pa + i, pa + na}, Utf8Iter{pb + i, pb + nb});
}

} // namespace zel::text
