#include "platform/text/GbkCodec.h"

#include <QtGlobal>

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
        char* inPtr = const_cast<char*>(reinterpret_cast<const char*>(units + pos));
        size_t inLeft = size_t(count - pos) * sizeof(char16_t);
        const size_t rc = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
        pos = count - qsizetype(inLeft / sizeof(char16_t));
        if (rc != size_t(-1))
            break;
        // EILSEQ: a character GBK has no code for (or a lone surrogate); EINVAL: a high
        // surrogate at the very end. Either way one "?" stands for the character.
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

} // namespace zel::text
