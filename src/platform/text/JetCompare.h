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

// <0, 0 or >0. Texts that differ only by letter case or by trailing blanks compare equal.
int compareJetText(QStringView a, QStringView b);
// The same order on UTF-8 texts (no conversion to QString). Invalid UTF-8 bytes weigh as
// characters past every valid one, so any byte string orders consistently.
int compareJetUtf8(QByteArrayView a, QByteArrayView b);

} // namespace zel::text
