#pragma once
// The text order of the library: letter case ignored, trailing blanks ignored, Chinese text in
// GBK byte order. Datasets (sort, filter, locate) and the database collation share it, so a
// grid sorted on the client orders rows exactly as an ORDER BY in the library does.

#include <QByteArrayView>
#include <QStringView>

namespace zel::text {

// Sort weight of one character. Comparing two texts weight by weight gives the GBK byte order
// of the texts with ASCII letters folded to lower case: an ASCII character weighs its (folded)
// byte, a character that GBK encodes weighs its two-byte code (0x8140..0xFEFE, above every
// ASCII byte), and a character that GBK lacks weighs 0x10000 + its code point (after all of them).
char32_t jetCharWeight(char32_t c);

// Decodes one UTF-8 character at p (p < end) and moves p past it; an invalid byte decodes as
// 0x110000 + byte (InvalidUtf8 and above) and moves p by one.
constexpr char32_t InvalidUtf8 = 0x110000;
inline char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end)
{
    const unsigned char b = *p;
    if (b < 0x80) {
        ++p;
        return b;
    }
    int extra;
    char32_t c;
    if ((b & 0xE0) == 0xC0) {
        extra = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        extra = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        extra = 3;
        c = b & 0x07;
    } else {
        ++p;
        return InvalidUtf8 + b;
    }
    if (end - p <= extra) {
        ++p;
        return InvalidUtf8 + b;
    }
    for (int i = 1; i <= extra; ++i) {
        if ((p[i] & 0xC0) != 0x80) {
            ++p;
            return InvalidUtf8 + b;
        }
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += extra + 1;
    return c;
}

// <0, 0 or >0. Texts that differ only by letter case or by trailing blanks compare equal.
int compareJetText(QStringView a, QStringView b);
// The same order on UTF-8 texts (no conversion to QString). Invalid UTF-8 bytes weigh as
// characters past every valid one, so any byte string orders consistently.
int compareJetUtf8(QByteArrayView a, QByteArrayView b);

} // namespace zel::text
