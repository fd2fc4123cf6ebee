/*
 * Checks typed sizes and computes new rectangles for a group being aligned, with the first one as
 * the reference. AlignChoiceError() gives the message for a bad size, while AlignBounds() skips
 * such a size silently, so a caller that wants it reported must check first. No state is kept
 * between calls.
 */
#include "recordform/core/AlignRules.h"

namespace zel::form {

// Returns 0 for anything but a whole number from 1 up: " 120 " gives 120, while "", "0", "-5" and
// "12.5" give 0.
int AlignSize(const QString& text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok && value >= 1 ? value : 0;
}

// An empty result means the choice is valid. Only sizes switched on are checked, width first, so
// two bad sizes report the width.
QString AlignChoiceError(const AlignChoice& choice)
{
    if (choice.setWidth && AlignSize(choice.widthText) == 0)
        return QStringLiteral("宽度“") + choice.widthText + QStringLiteral("”无效,应是不小于1的整数!");
    if (choice.setHeight && AlignSize(choice.heightText) == 0)
        return QStringLiteral("高度“") + choice.heightText + QStringLiteral("”无效,应是不小于1的整数!");
    return {};
}

QList<QRect> AlignBounds(const QList<QRect>& bounds, const AlignChoice& choice)
{
    QList<QRect> out = bounds;
    if (out.isEmpty())
        return out;
    const QRect first = bounds.first();
    for (qsizetype i = 1; i < out.size(); ++i) {
        QRect& r = out[i];
        // Integer division truncates toward zero, as the centring rule wants.
        switch (choice.horizontal) {
        case AlignHorizontal::LeftSides:
            r.moveLeft(first.left());
            break;
        case AlignHorizontal::Centers:
            // With first at left 100 and 50 wide, a width of 20 gives 100 + 15 = 115, and a width
            // of 81 gives 100 - 15 = 85.
            r.moveLeft(first.left() + (first.width() - r.width()) / 2);
            break;
        case AlignHorizontal::RightSides:
            // Uses widths because QRect::right() is left + width - 1.
            r.moveLeft(first.left() + first.width() - r.width());
            break;
        case AlignHorizontal::NoChange:
            break;
        }
        switch (choice.vertical) {
        case AlignVertical::Tops:
            r.moveTop(first.top());
            break;
        case AlignVertical::Centers:
            r.moveTop(first.top() + (first.height() - r.height()) / 2);
            break;
        case AlignVertical::Bottoms:
            r.moveTop(first.top() + first.height() - r.height());
            break;
        case AlignVertical::NoChange:
            break;
        }
    }
    const int width = choice.setWidth ? AlignSize(choice.widthText) : 0;
    const int height = choice.setHeight ? AlignSize(choice.heightText) : 0;
    // Sizes come last and reach the first rectangle too; the left and top edges stay where they
    // are.
    for (QRect& r : out) {
        if (width > 0)
            r.setWidth(width);
        if (height > 0)
            r.setHeight(height);
    }
    return out;
}

} // namespace zel::form
