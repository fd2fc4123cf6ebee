#include "platform/text/PackedText.h"

#include "platform/text/GbkCodec.h"
#include "platform/text/JetCompare.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace zel::text {

namespace {

constexpr int Trails = 0xFE - 0x40 + 1;

// The characters that pack: their GBK code (the weight of the library's text order), and the
// character of each code. Built once from the order's table and the GBK codec: a code counts
// only when the codec reads it back as the same character.
struct PackTables {
    std::array<uint16_t, 0x10000> code{};            // 0: not packed
    std::array<char16_t, 0x7E * Trails> character{}; // lead 0x81..0xFE, trail 0x40..0xFE; 0: none

    static int index(uchar lead, uchar trail) { return (lead - 0x81) * Trails + (trail - 0x40); }

    PackTables()
    {
        std::vector<char16_t> candidates;
        QByteArray codes;
        for (char32_t c = 0x80; c < 0x10000; ++c) {
            if (c >= 0xD800 && c <= 0xDFFF)
                continue;
            const char32_t w = jetCharWeight(c);
            if (w < 0x8140 || w > 0xFEFE || !Gbk::isLeadByte(uchar(w >> 8)) || !Gbk::isTrailByte(uchar(w & 0xFF)))
                continue;
            candidates.push_back(char16_t(c));
            codes += char(w >> 8);
            codes += char(w & 0xFF);
        }
        // Decoded all at once: one character per code, or each code on its own.
        const QString back = Gbk::decode(codes);
        const bool aligned = back.size() == qsizetype(candidates.size());
        for (size_t i = 0; i < candidates.size(); ++i) {
            const uchar lead = uchar(codes[qsizetype(2 * i)]);
            const uchar trail = uchar(codes[qsizetype(2 * i + 1)]);
            char16_t read = 0;
            if (aligned) {
                read = back[qsizetype(i)].unicode();
            } else {
                const QString one = Gbk::decode(QByteArrayView(codes).sliced(qsizetype(2 * i), 2));
                read = one.size() == 1 ? one[0].unicode() : 0;
            }
            if (read != candidates[i])
                continue;
            code[candidates[i]] = uint16_t((lead << 8) | trail);
            character[size_t(index(lead, trail))] = candidates[i];
        }
    }
};

const PackTables& tables()
{
    static const PackTables t;
    return t;
}

// The character of a code in a packed text; 0 for a pair no packing writes.
inline char16_t characterOf(uchar lead, uchar trail, const PackTables& t)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return 0;
    return t.character[size_t(PackTables::index(lead, trail))];
}

inline bool isRaw(QByteArrayView s)
{
    return !s.isEmpty() && uchar(s.front()) == PackedRawMark;
}

inline bool asciiWord(const uchar* p)
{
    uint64_t w;
    std::memcpy(&w, p, 8);
    return (w & 0x8080808080808080ULL) == 0;
}

// Weights of the library's text order, read from a packed text or from UTF-8.
struct Weights {
    const uchar* p;
    const uchar* end;
    bool utf8;

    explicit Weights(QByteArrayView s) : p(reinterpret_cast<const uchar*>(s.data())), end(p + s.size()), utf8(isRaw(s))
    {
        if (utf8)
            ++p;
        while (end != p && *(end - 1) == ' ')
            --end;
    }
    bool atEnd() const { return p == end; }
    char32_t next()
    {
        if (utf8)
            return jetCharWeight(decodeUtf8(p, end));
        const uchar b = *p++;
        if (b < 0x80)
            return (b >= 'A' && b <= 'Z') ? b + 32 : b;
        if (p == end)
            return 0x10000 + InvalidUtf8 + b; // a lead byte alone: after every character
        return (char32_t(b) << 8) | *p++;
    }
};

// Calls put with each character of a packed text that is not kept as UTF-8; a byte that starts
// no pair the packing writes gives U+FFFD.
template <typename Put>
void forEachCharacter(QByteArrayView packed, Put put)
{
    const PackTables& t = tables();
    const auto* p = reinterpret_cast<const uchar*>(packed.data());
    const uchar* end = p + packed.size();
    while (p != end) {
        const uchar b = *p++;
        if (b < 0x80) {
            put(char16_t(b));
            continue;
        }
        const char16_t c = p != end ? characterOf(b, *p, t) : 0;
        if (c != 0)
            ++p;
        put(c != 0 ? c : char16_t(0xFFFD));
    }
}

} // namespace

qsizetype packText(QByteArrayView utf8, char* out)
{
    const PackTables& t = tables();
    const auto* p = reinterpret_cast<const uchar*>(utf8.data());
    const uchar* end = p + utf8.size();
    auto* o = reinterpret_cast<uchar*>(out);
    while (p != end) {
        if (end - p >= 8 && asciiWord(p)) {
            std::memcpy(o, p, 8);
            p += 8;
            o += 8;
            continue;
        }
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        // A character of two or three bytes in its shortest form, outside the surrogates.
        char32_t c;
        int length;
        if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            c = (char32_t(b & 0x1F) << 6) | (p[1] & 0x3F);
            length = 2;
            if (c < 0x80)
                break;
        } else if ((b & 0xF0) == 0xE0 && end - p >= 3 && (p[1] & 0xC0) == 0x80 && (p[2] & 0xC0) == 0x80) {
            c = (char32_t(b & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
            length = 3;
            if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
                break;
        } else {
            break;
        }
        const uint16_t code = t.code[c];
        if (code == 0)
            break;
        *o++ = uchar(code >> 8);
        *o++ = uchar(code & 0xFF);
        p += length;
    }
    if (p == end)
        return o - reinterpret_cast<uchar*>(out);
    // A character that does not pack: the text stays UTF-8.
    out[0] = char(PackedRawMark);
    if (!utf8.isEmpty())
        std::memcpy(out + 1, utf8.data(), size_t(utf8.size()));
    return utf8.size() + 1;
}

QByteArray packText(QByteArrayView utf8)
{
    QByteArray out(utf8.size() + 1, Qt::Uninitialized);
    out.truncate(packText(utf8, out.data()));
    return out;
}

bool packedIsUtf8(QByteArrayView packed)
{
    if (isRaw(packed))
        return true;
    const auto* p = reinterpret_cast<const uchar*>(packed.data());
    const uchar* end = p + packed.size();
    for (; end - p >= 8; p += 8)
        if (!asciiWord(p))
            return false;
    for (; p != end; ++p)
        if (*p >= 0x80)
            return false;
    return true;
}

void unpackText(QByteArrayView packed, QByteArray& utf8)
{
    if (packedIsUtf8(packed)) {
        utf8 = packedUtf8View(packed).toByteArray();
        return;
    }
    utf8.resize(packed.size() * 3); // a character takes at most three bytes, and one byte at least
    auto* o = reinterpret_cast<uchar*>(utf8.data());
    forEachCharacter(packed, [&o](char16_t c) {
        if (c < 0x80) {
            *o++ = uchar(c);
            return;
        }
        if (c < 0x800) {
            *o++ = uchar(0xC0 | (c >> 6));
        } else {
            *o++ = uchar(0xE0 | (c >> 12));
            *o++ = uchar(0x80 | ((c >> 6) & 0x3F));
        }
        *o++ = uchar(0x80 | (c & 0x3F));
    });
    utf8.truncate(o - reinterpret_cast<uchar*>(utf8.data()));
}

QString unpackedString(QByteArrayView packed)
{
    if (isRaw(packed))
        return QString::fromUtf8(packed.sliced(1));
    QString s(packed.size(), Qt::Uninitialized);
    QChar* o = s.data();
    forEachCharacter(packed, [&o](char16_t c) { *o++ = QChar(c); });
    s.truncate(o - s.data());
    return s;
}

int compareJetPacked(QByteArrayView a, QByteArrayView b)
{
    Weights x(a);
    Weights y(b);
    while (!x.atEnd() && !y.atEnd()) {
        const char32_t wx = x.next();
        const char32_t wy = y.next();
        if (wx != wy)
            return wx < wy ? -1 : 1;
    }
    if (!x.atEnd())
        return 1;
    if (!y.atEnd())
        return -1;
    return 0;
}

bool packedTextKey(QByteArrayView packed, std::u32string& out)
{
    out.clear();
    Weights w(packed);
    while (!w.atEnd()) {
        if (w.utf8) {
            const char32_t c = decodeUtf8(w.p, w.end);
            if (c >= InvalidUtf8)
                return false;
            out.push_back(jetCharWeight(c));
        } else {
            out.push_back(w.next());
        }
    }
    return true;
}

} // namespace zel::text
