#include "recordform/core/LayoutModel.h"

#include <limits>

namespace zel::form {

namespace {

// A decimal number within [low, high], or nothing.
std::optional<qint64> number(QStringView token, qint64 low, qint64 high)
{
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

    // Six tokens, each after any "|" before it and up to the next "|".
    qsizetype pos = 0;
    auto nextToken = [&] {
        while (pos < text.size() && text.at(pos) == u'|')
            ++pos;
        qsizetype end = text.indexOf(u'|', pos);
        if (end < 0)
            end = text.size();
        const QStringView token = QStringView(text).sliced(pos, end - pos);
        pos = end;
        return token;
    };
    constexpr qint64 intMin = std::numeric_limits<int>::min();
    constexpr qint64 intMax = std::numeric_limits<int>::max();

    // A colour is a 32-bit value, written signed or unsigned.
    const auto color = number(nextToken(), intMin, 0xFFFFFFFFLL);
    const auto height = number(nextToken(), intMin, intMax);
    const QStringView name = nextToken();
    const auto pitch = number(nextToken(), intMin, intMax);
    const auto pixelsPerInch = number(nextToken(), intMin, intMax);
    const auto size = number(nextToken(), intMin, intMax);
    if (!color || !height || !pitch || !pixelsPerInch || !size)
        return std::nullopt;

    FontText font;
    font.color = *color;
    font.height = int(*height);
    font.name = name.toString();
    font.pitch = int(*pitch);
    font.pixelsPerInch = int(*pixelsPerInch);
    font.size = int(*size);
    // The styles follow the "|" after Size; a missing character is "n".
    const QStringView styles = QStringView(text).sliced(pos);
    auto styleOn = [&](qsizetype i) { return i < styles.size() && styles.at(i) == u'y'; };
    font.bold = styleOn(1);
    font.italic = styleOn(2);
    font.underline = styleOn(3);
    font.strikeOut = styleOn(4);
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
