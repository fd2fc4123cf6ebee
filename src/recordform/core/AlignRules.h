#pragma once
// The arithmetic of "排列对象": the selected controls lined up with the first one, horizontally
// and vertically, and given one width and one height.
//
// QtCore only.

#include <QList>
#include <QRect>
#include <QString>

namespace zel::form {

enum class AlignHorizontal { NoChange, LeftSides, Centers, RightSides };
enum class AlignVertical { NoChange, Tops, Centers, Bottoms };

struct AlignChoice {
    AlignHorizontal horizontal = AlignHorizontal::NoChange;
    AlignVertical vertical = AlignVertical::NoChange;
    bool setWidth = false;
    QString widthText;
    bool setHeight = false;
    QString heightText;
};

// A size as typed: the whole number it holds when that is at least 1, else 0.
int AlignSize(const QString& text);

// The message for a width or height that is chosen and is no whole number of at least 1, or an
// empty text when the choice can be applied.
QString AlignChoiceError(const AlignChoice& choice);

// The bounds after the choice (which must be free of errors), for the bounds of the selection in
// its order: the first is the reference. Centring truncates toward zero and uses the sizes before
// a new width or height is given; a new size applies to every control, the reference included.
QList<QRect> AlignBounds(const QList<QRect>& bounds, const AlignChoice& choice);

} // namespace zel::form
