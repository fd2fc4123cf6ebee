// Pinyin initials of GB2312 characters.

#include "platform/text/Pinyin.h"

#include <array>

namespace zel::text {

namespace {

// Level 1 is ordered by reading: each letter covers a range of area-position codes
// n = (first - 160) * 100 + (second - 160). A range ends where the next one starts.
struct Level1Range {
    int from;
    char letter;
};

constexpr std::array<Level1Range, 23> level1Ranges{{
    {1601, 'A'}, {1637, 'B'}, {1833, 'C'}, {2078, 'D'}, {2274, 'E'}, {2302, 'F'}, {2433, 'G'}, {2594, 'H'},
    {2787, 'J'}, {3106, 'K'}, {3212, 'L'}, {3472, 'M'}, {3635, 'N'}, {3722, 'O'}, {3730, 'P'}, {3858, 'Q'},
    {4027, 'R'}, {4086, 'S'}, {4390, 'T'}, {4558, 'W'}, {4684, 'X'}, {4925, 'Y'}, {5249, 'Z'},
}};
constexpr int level1Last = 5589; // 0xD7F9, the last level-1 character

constexpr char level2Table[] =
#include "platform/text/PinyinLevel2.inc"
    ;
static_assert(sizeof(level2Table) == 32 * 94 + 1, "one letter per level-2 cell");

} // namespace

char pinyinInitial(uchar first, uchar second)
{
    if (second < 0xA1 || second > 0xFE)
        return '?';
    if (first >= 0xB0 && first <= 0xD7) {
        const int n = (first - 160) * 100 + (second - 160);
        if (n > level1Last)
            return '?';
        char letter = '?';
        for (const Level1Range& range : level1Ranges) {
            if (n < range.from)
                break;
            letter = range.letter;
        }
        return letter;
    }
    if (first >= 0xD8 && first <= 0xF7)
        return level2Table[(first - 0xD8) * 94 + (second - 0xA1)];
    return '?';
}

} // namespace zel::text
