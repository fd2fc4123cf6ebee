#include "platform/text/GbkCodec.h"

#include <QtGlobal>

#include <array>

#include <iconv.h>

namespace zel::text {

namespace {

constexpr char16_t replacementChar = 0xFFFD;

#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
constexpr const char* utf16Name = "UTF-16LE";
#else
constexpr const char* utf16Name = "UTF-16BE";
#endif

// One pair of conversion handles per thread: iconv handles carry state and must not be
// shared between threads, and opening them per call is slow.
struct Converters {
    iconv_t toGbk = reinterpret_cast<iconv_t>(-1);
    iconv_t fromGbk = reinterpret_cast<iconv_t>(-1);

    Converters()
    {
        toGbk = iconv_open("CP936", utf16Name);
        fromGbk = iconv_open(utf16Name, "CP936");
        if (!valid(toGbk) || !valid(fromGbk))
            qWarning("GBK conversion is not available (iconv CP936): non-ASCII text is lost");
    }
    ~Converters()
    {
        if (valid(toGbk))
            iconv_close(toGbk);
        if (valid(fromGbk))
            iconv_close(fromGbk);
    }
    Converters(const Converters&) = delete;
    Converters& operator=(const Converters&) = delete;

    static bool valid(iconv_t cd) { return cd != reinterpret_cast<iconv_t>(-1); }
};

Converters& converters()
{
    thread_local Converters c;
    return c;
}

// The text of every GBK code, read once from the converter: decoding through the table gives
// what the converter gives, code by code, without a call into it for each run of text.
struct DecodeTable {
    static constexpr int Trails = 0xFE - 0x40 + 1;
    std::array<char16_t, 0x80> single{};        // the bytes 0x80..0xFF alone; 0: none
    std::array<char16_t, 0x7E * Trails> pair{}; // lead 0x81..0xFE, then 0x40..0xFE; 0: none
    bool usable = false;

    DecodeTable()
    {
        const iconv_t cd = iconv_open(utf16Name, "CP936");
        if (cd == reinterpret_cast<iconv_t>(-1))
            return;
        // One code to one UTF-16 unit, or nothing; anything else leaves the table unused.
        const auto one = [cd](const char* code, size_t length, char16_t& out) {
            char in[2] = {code[0], length > 1 ? code[1] : '\0'};
            char16_t units[4];
            char* inPtr = in;
            size_t inLeft = length;
            char* outPtr = reinterpret_cast<char*>(units);
            size_t outLeft = sizeof(units);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == size_t(-1) || inLeft != 0) {
                out = 0;
                return true;
            }
            const size_t n = (sizeof(units) - outLeft) / sizeof(char16_t);
            out = n == 1 ? units[0] : 0;
            return n == 1 && units[0] != 0 && !QChar::isSurrogate(units[0]);
        };
        bool ok = true;
        for (int b = 0x80; b <= 0xFF && ok; ++b) {
            const char code = char(b);
            ok = one(&code, 1, single[size_t(b - 0x80)]);
        }
        for (int lead = 0x81; lead <= 0xFE && ok; ++lead)
            for (int trail = 0x40; trail <= 0xFE && ok; ++trail) {
                if (!Gbk::isTrailByte(uchar(trail)))
                    continue;
                const char code[2] = {char(lead), char(trail)};
                ok = one(code, 2, pair[size_t((lead - 0x81) * Trails + (trail - 0x40))]);
            }
        iconv_close(cd);
        usable = ok;
    }
};

const DecodeTable* decodeTable()
{
    static const DecodeTable table;
    return table.usable ? &table : nullptr;
}

bool isAscii(const QString& text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (static_cast<uchar>(c) >= 0x80)
            return false;
    }
    return true;
}

// The position of the first tag character (a surrogate pair U+DB40 U+DC00..U+DC7F) at or
// after pos, or count.
qsizetype nextTagCharacter(const char16_t* units, qsizetype pos, qsizetype count)
{
    for (; pos + 1 < count; ++pos) {
        if (units[pos] == 0xDB40 && units[pos + 1] >= 0xDC00 && units[pos + 1] <= 0xDC7F)
            return pos;
    }
    return count;
}

} // namespace

QByteArray Gbk::encode(const QString& text, bool* exact)
{
    if (exact)
        *exact = true;
    if (isAscii(text))
        return text.toLatin1();

    const iconv_t cd = converters().toGbk;
    // At most two bytes for each UTF-16 unit.
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    char* outPtr = out.data();
    size_t outLeft = size_t(out.size());
    const char16_t* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype count = text.size();
    qsizetype pos = 0;

    if (!Converters::valid(cd)) {
        for (; pos < count; ++pos) {
            const char16_t u = units[pos];
            if (QChar::isHighSurrogate(u) && pos + 1 < count && QChar::isLowSurrogate(units[pos + 1]))
                ++pos;
            *outPtr++ = u < 0x80 ? char(u) : '?';
            if (u >= 0x80 && exact)
                *exact = false;
        }
        out.truncate(outPtr - out.data());
        return out;
    }

    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (pos < count) {
        // The converter drops the tag characters U+E0000..U+E007F without a word; they are
        // cut out of the run handed to it and written as "?" like any other lost character.
        const qsizetype stop = nextTagCharacter(units, pos, count);
        char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(units + pos));
        size_t inLeft = size_t(stop - pos) * sizeof(char16_t);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        pos = stop - qsizetype(inLeft / sizeof(char16_t));
        if (rc != size_t(-1) && pos == count)
            break;
        // EILSEQ: a character GBK has no code for (or a lone surrogate); EINVAL: a high
        // surrogate at the very end; or a tag character. Each is one "?".
        const char16_t u = units[pos];
        if (QChar::isHighSurrogate(u) && pos + 1 < count && QChar::isLowSurrogate(units[pos + 1]))
            ++pos;
        ++pos;
        *outPtr++ = '?';
        --outLeft;
        if (exact)
            *exact = false;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(outPtr - out.data());
    return out;
}

QString Gbk::decode(QByteArrayView bytes)
{
    if (isAscii(bytes))
        return QString::fromLatin1(bytes);

    if (const DecodeTable* t = decodeTable()) {
        QString out(bytes.size(), Qt::Uninitialized);
        char16_t* o = reinterpret_cast<char16_t*>(out.data());
        char16_t* const start = o;
        const auto* p = reinterpret_cast<const uchar*>(bytes.data());
        const auto* const end = p + bytes.size();
        while (p != end) {
            const uchar b = *p;
            if (b < 0x80) {
                *o++ = b;
                ++p;
            } else if (isLeadByte(b) && end - p > 1 && isTrailByte(p[1])) {
                // A well-formed pair: its character, or one U+FFFD for an unassigned pair.
                const char16_t u = t->pair[size_t((b - 0x81) * DecodeTable::Trails + (p[1] - 0x40))];
                *o++ = u ? u : replacementChar;
                p += 2;
            } else {
                // A byte alone: its character, or U+FFFD, and decoding goes on after it.
                const char16_t u = t->single[size_t(b - 0x80)];
                *o++ = u ? u : replacementChar;
                ++p;
            }
        }
        out.truncate(o - start);
        return out;
    }

    const iconv_t cd = converters().fromGbk;
    // Never more than one UTF-16 unit for each byte.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t* const outBase = reinterpret_cast<char16_t*>(out.data());
    char* outPtr = reinterpret_cast<char*>(outBase);
    size_t outLeft = size_t(out.size()) * sizeof(char16_t);
    const qsizetype count = bytes.size();
    const uchar* data = reinterpret_cast<const uchar*>(bytes.data());
    qsizetype pos = 0;

    auto put = [&](char16_t u) {
        char16_t* p = reinterpret_cast<char16_t*>(outPtr);
        *p = u;
        outPtr += sizeof(char16_t);
        outLeft -= sizeof(char16_t);
    };

    if (!Converters::valid(cd)) {
        for (; pos < count; ++pos) {
            const uchar b = data[pos];
            if (b < 0x80) {
                put(b);
            } else {
                if (isLeadByte(b) && pos + 1 < count && isTrailByte(data[pos + 1]))
                    ++pos;
                put(replacementChar);
            }
        }
        out.truncate(reinterpret_cast<char16_t*>(outPtr) - outBase);
        return out;
    }

    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (pos < count) {
        char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(data + pos));
        size_t inLeft = size_t(count - pos);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        pos = count - qsizetype(inLeft);
        if (rc != size_t(-1))
            break;
        // A well-formed pair without a character is one unknown character; any other
        // invalid byte is skipped alone so that the text after it keeps its alignment.
        if (isLeadByte(data[pos]) && pos + 1 < count && isTrailByte(data[pos + 1]))
            pos += 2;
        else
            pos += 1;
        put(replacementChar);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.truncate(reinterpret_cast<char16_t*>(outPtr) - outBase);
    return out;
}

qsizetype Gbk::byteLength(const QString& text)
{
    if (isAscii(text))
        return text.size();
    return encode(text).size();
}

bool Gbk::isUtf8Text(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return true;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.data());
    const uchar* end = p + bytes.size();
    bool multibyte = false;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int n = (*p & 0xE0) == 0xC0 ? 1 : (*p & 0xF0) == 0xE0 ? 2 : (*p & 0xF8) == 0xF0 ? 3 : -1;
        if (n < 0 || *p == 0xC0 || *p == 0xC1 || end - p <= n)
            return false;
        for (int i = 1; i <= n; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        multibyte = true;
        p += n + 1;
    }
    return multibyte;
}

} // namespace zel::text
