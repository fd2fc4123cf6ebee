#pragma once
// Pinyin initials of GB2312 characters, looked up by their two GBK bytes.

#include <QtGlobal>

namespace zel::text {

// The initial letter ('A'..'Z') of the pinyin reading of the GB2312 character with the GBK bytes
// first, second. Level-1 characters (rows 0xB0..0xD7) go by the code ranges of the level-1 order,
// level-2 characters (rows 0xD8..0xF7) by the generated table, which may hold '[' for a character
// without a reading. Any other pair, including the GBK extension characters whose second byte is
// below 0xA1, gives '?'.
char pinyinInitial(uchar first, uchar second);

} // namespace zel::text
