#pragma once
// The pieces of a font text, "<Color>|<Height>|<Name>|<Pitch>|<PixelsPerInch>|<Size>|" followed
// by "y" or "n" for bold, italic, underline and strike-out, as its readers split it.

#include <QStringView>

namespace zel::text {

struct FontTextParts {
    QStringView color;
    QStringView height;
    QStringView name;
    QStringView pitch;
    QStringView pixelsPerInch;
    QStringView size;
    QStringView styles; // the rest after Size, starting with its "|" when there is one

    // Style i (0 bold, 1 italic, 2 underline, 3 strike-out) is on: the character after the "|"
    // that ends Size, and the next three, are "y".
    bool style(int i) const { return i + 1 < styles.size() && styles.at(i + 1) == u'y'; }
};

// Six values, each after any "|" before it and up to the next "|" (a missing one is empty).
FontTextParts SplitFontText(QStringView text);

} // namespace zel::text
