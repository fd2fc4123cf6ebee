/*
 * Reads and writes the two grid fonts of an application, content and title, which share one
 * settings section and differ in their key names. Reading and writing build section and keys
 * through the same two helpers, so the names always agree.
 */
#include "dataview/GridFontSettings.h"

#include "library/core/Settings.h"
#include "platform/text/IniFile.h"

namespace zel {

namespace {

QString section(const QString& appTitle)
{
    return appTitle + QString::fromLatin1(settings::GridFontSectionSuffix);
}

// The size of the content font is under "FontSize", that of the title font under "TitleFontSize".
QString key(bool titleFont, const char* name)
{
    return (titleFont ? QStringLiteral("Title") : QString()) + QString::fromLatin1(name);
}

} // namespace

QString FontStyleText(bool bold, bool italic)
{
    if (bold && italic)
        return QStringLiteral("加粗 倾斜");
    if (bold)
        return QStringLiteral("加粗");
    if (italic)
        return QStringLiteral("倾斜");
    return QStringLiteral("常规");
}

// Tries the four combinations against FontStyleText, so both directions share one set of texts:
// "倾斜" matches at b = 0, i = 1 and gives italic without bold.
bool ParseFontStyle(const QString& text, bool& bold, bool& italic)
{
    for (int b = 0; b < 2; ++b)
        for (int i = 0; i < 2; ++i)
            if (text == FontStyleText(b, i)) {
                bold = b;
                italic = i;
                return true;
            }
    return false;
}

GridFontSetting ReadGridFont(const zel::text::IniFile& ini, const QString& appTitle, bool titleFont)
{
    GridFontSetting s;
    s.color = settings::clWindowText;
    const QString sec = section(appTitle);
    // Each read passes the value already in s as its fallback, so the defaults must be in place
    // beforehand.
    s.size = ini.readInteger(sec, key(titleFont, "FontSize"), s.size);
    s.style = ini.readString(sec, key(titleFont, "FontStyle"), s.style);
    s.name = ini.readString(sec, key(titleFont, "FontName"), s.name);
    s.color = ini.readInteger(sec, key(titleFont, "Color"), int(s.color));
    return s;
}

bool WriteGridFont(zel::text::IniFile& ini, const QString& appTitle, bool titleFont, const QString& size,
                   const QString& style, const QString& name, qint64 color)
{
    const QString sec = section(appTitle);
    // The chain stops at the first failed write, and later keys are then not attempted.
    return ini.writeString(sec, key(titleFont, "FontSize"), size)
        && ini.writeString(sec, key(titleFont, "FontStyle"), style)
        && ini.writeString(sec, key(titleFont, "FontName"), name)
        && ini.writeInteger(sec, key(titleFont, "Color"), int(color));
}

} // namespace zel
