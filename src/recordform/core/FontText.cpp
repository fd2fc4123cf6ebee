#include "recordform/core/LayoutModel.h"

#include "platform/text/FontTextParts.h"

#include <limits>

namespace zel::form {

namespace {

// A decimal number within [low, high], or nothing.
std::optional<qint64> number(QStringView token, qint64 low, qint64 high)
{
    // Plain digits with an optional minus, as a layout writes them, are read here; anything
    // else goes through Qt's reader.
    const qsizetype sign = token.startsWith(u'-') ? 1 : 0;
    if (token.size() > sign && token.size() - sign <= 18) {
        qint64 value = 0;
        qsizetype i = sign;
        for (; i < token.size() && token[i] >= u'0' && token[i] <= u'9'; ++i)
            value = value * 10 + (token[i].unicode() - u'0');
        if (i == token.size()) {
            value = sign ? -value : value;
            if (value < low || value > high)
                return std::nullopt;
            return value;
        }
    }
    bool ok = false;
    const qint64 value = token.toLongLong(&ok, 10);
    if (!ok || value < low || value > high)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<FontText> FontText::parse(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;

    const text::FontTextParts parts = text::SplitFontText(text);
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();

    // A colour is a 32-bit value, written signed or unsigned.
    const auto color = number(parts.color, intMin, 0xFFFFFFFFLL);
    const auto height = number(parts.height, intMin, intMax);
    const auto pitch = number(parts.pitch, intMin, intMax);
    const auto pixelsPerInch = number(parts.pixelsPerInch, intMin, intMax);
    const auto size = number(parts.size, intMin, intMax);
    if (!color || !height || !pitch || !pixelsPerInch || !size)
        return std::nullopt;

    FontText font;
    font.color = *color;
    font.height = int(*height);
    font.name = parts.name.toString();
    font.pitch = int(*pitch);
    font.pixelsPerInch = int(*pixelsPerInch);
    font.size = int(*size);
    font.bold = parts.style(0);
    font.italic = parts.style(1);
    font.underline = parts.style(2);
    font.strikeOut = parts.style(3);
    return font;
}

QString FontText::toString() const
{
    auto flag = [](bool on) { return on ? u'y' : u'n'; };
    // Joined piece by piece: the name may hold any character.
    return QString::number(color) + u'|' + QString::number(height) + u'|' + name + u'|' + QString::number(pitch & 0x7F)
        + u'|' + QString::number(pixelsPerInch) + u'|' + QString::number(size) + u'|' + flag(bold) + flag(italic)
        + flag(underline) + flag(strikeOut);
}

} // namespace zel::form
