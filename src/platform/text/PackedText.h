#pragma once
// Texts as the row store keeps them. UTF-8 takes three bytes for a Chinese character, GBK two:
// a packed text holds ASCII as it is and every other character as its two-byte GBK code, when
// each character has a code that reads back as the same character and the UTF-8 is in its
// shortest form; any other text is the byte 0xFF followed by its UTF-8 bytes unchanged. Either
// way a packed text reads back byte for byte, and packed texts compare in the library's text
// order without being decoded (the weight of a GBK character is its code).

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <string>

namespace zel::text {

// First byte of a text kept as UTF-8 (no packed text starts with it).
constexpr unsigned char PackedRawMark = 0xFF;

// Writes the packed form of the UTF-8 text to out, which has room for utf8.size() + 1 bytes;
// returns its length.
qsizetype packText(QByteArrayView utf8, char* out);
QByteArray packText(QByteArrayView utf8);

// Whether the packed text's bytes, after a raw mark, are its UTF-8 (ASCII only, or kept as
// UTF-8); packedUtf8View then gives them.
bool packedIsUtf8(QByteArrayView packed);
inline QByteArrayView packedUtf8View(QByteArrayView packed)
{
    return !packed.isEmpty() && uchar(packed.front()) == PackedRawMark ? packed.sliced(1) : packed;
}

// The UTF-8 of a packed text, and its text.
void unpackText(QByteArrayView packed, QByteArray& utf8);
QString unpackedString(QByteArrayView packed);

// compareJetUtf8 of the two texts unpacked: <0, 0 or >0.
int compareJetPacked(QByteArrayView a, QByteArrayView b);
// The weights of a packed text in that order, trailing blanks dropped: two texts compare equal
// exactly when their weights are equal. False for a text kept as UTF-8 that is not valid.
bool packedTextKey(QByteArrayView packed, std::u32string& out);

} // namespace zel::text
