#include "platform/text/DelphiColor.h"

#include <QtGlobal>

#include <array>

namespace zel::text {

namespace {

constexpr qint64 systemColorFlag = 0xFF000000;

constexpr qint64 systemColor(int index)
{
    // Signed 32-bit, as Delphi's TColor constants are.
    return qint64(qint32(quint32(systemColorFlag | index)));
}

// The "Windows Classic" default scheme, by system colour index (COLOR_SCROLLBAR ..
// COLOR_MENUBAR).
constexpr std::array<QRgb, 31> classicSystemColors = {
    0xD4D0C8, // 0 scroll bar
    0x3A6EA5, // 1 desktop
    0x0A246A, // 2 active caption
    0x808080, // 3 inactive caption
    0xD4D0C8, // 4 menu
    0xFFFFFF, // 5 window
    0x000000, // 6 window frame
    0x000000, // 7 menu text
    0x000000, // 8 window text
    0xFFFFFF, // 9 caption text
    0xD4D0C8, // 10 active border
    0xD4D0C8, // 11 inactive border
    0x808080, // 12 application workspace
    0x0A246A, // 13 highlight
    0xFFFFFF, // 14 highlight text
    0xD4D0C8, // 15 button face
    0x808080, // 16 button shadow
    0x808080, // 17 grey text
    0x000000, // 18 button text
    0xD4D0C8, // 19 inactive caption text
    0xFFFFFF, // 20 button highlight
    0x404040, // 21 3D dark shadow
    0xD4D0C8, // 22 3D light
    0x000000, // 23 info text
    0xFFFFE1, // 24 info background
    0xB5B5B5, // 25 (alternate button face)
    0x000080, // 26 hot light
    0xA6CAF0, // 27 gradient active caption
    0xC0C0C0, // 28 gradient inactive caption
    0x0A246A, // 29 menu highlight
    0xD4D0C8, // 30 menu bar
};

struct NamedColor {
    const char* name;
    qint64 value;
};

constexpr NamedColor namedColors[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clLtGray", 0xC0C0C0},
    {"clDkGray", 0x808080},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clNone", clNone},
    {"clDefault", clDefault},
    {"clScrollBar", systemColor(0)},
    {"clBackground", systemColor(1)},
    {"clActiveCaption", systemColor(2)},
    {"clInactiveCaption", systemColor(3)},
    {"clMenu", systemColor(4)},
    {"clWindow", systemColor(5)},
    {"clWindowFrame", systemColor(6)},
    {"clMenuText", systemColor(7)},
    {"clWindowText", systemColor(8)},
    {"clCaptionText", systemColor(9)},
    {"clActiveBorder", systemColor(10)},
    {"clInactiveBorder", systemColor(11)},
    {"clAppWorkSpace", systemColor(12)},
    {"clHighlight", systemColor(13)},
    {"clHighlightText", systemColor(14)},
    {"clBtnFace", systemColor(15)},
    {"clBtnShadow", systemColor(16)},
    {"clGrayText", systemColor(17)},
    {"clBtnText", systemColor(18)},
    {"clInactiveCaptionText", systemColor(19)},
    {"clBtnHighlight", systemColor(20)},
    {"cl3DDkShadow", systemColor(21)},
    {"cl3DLight", systemColor(22)},
    {"clInfoText", systemColor(23)},
    {"clInfoBk", systemColor(24)},
    {"clHotLight", systemColor(26)},
    {"clGradientActiveCaption", systemColor(27)},
    {"clGradientInactiveCaption", systemColor(28)},
    {"clMenuHighlight", systemColor(29)},
    {"clMenuBar", systemColor(30)},
};

QColor fromBgr(quint32 bgr)
{
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

} // namespace

QColor colorFromDelphi(qint64 value)
{
    if (value < qint64(INT32_MIN) || value > qint64(UINT32_MAX))
        return {};
    const quint32 v = quint32(value);
    switch (v >> 24) {
    case 0x00: // plain RGB
    case 0x02: // palette-relative RGB: the RGB part is the colour
        return fromBgr(v);
    case 0xFF: {
        const quint32 index = v & 0x00FFFFFF;
        if (index < classicSystemColors.size())
            return QColor::fromRgb(classicSystemColors[index]);
        return {};
    }
    default: // clNone, clDefault, palette indexes
        return {};
    }
}

qint64 colorToDelphi(const QColor& color)
{
    if (!color.isValid())
        return clNone;
    const QRgb rgb = color.rgb();
    return qint64(qRed(rgb)) | (qint64(qGreen(rgb)) << 8) | (qint64(qBlue(rgb)) << 16);
}

bool colorFromName(const QString& name, qint64* value)
{
    const QString trimmed = name.trimmed();
    for (const NamedColor& c : namedColors) {
        if (trimmed.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            if (value)
                *value = c.value;
            return true;
        }
    }
    return false;
}

} // namespace zel::text
