#pragma once
// The grid fonts of an application in the view settings, section "<title>Grid": size, style text,
// name and colour of the content font, and the same keys with the prefix "Title" for the title
// font.

#include <QString>

namespace zel::text {
class IniFile;
}

namespace zel {

struct GridFontSetting {
    int size = 8;
    QString style = QStringLiteral("常规");
    QString name = QStringLiteral("MS Sans Serif");
    qint64 color = 0; // a TColor value
};

// The style texts: "常规", "倾斜", "加粗", "加粗 倾斜".
QString FontStyleText(bool bold, bool italic);
// Reads a style text; false, changing nothing, for any other text.
bool ParseFontStyle(const QString& text, bool& bold, bool& italic);

// The settings of the content font (titleFont false) or the title font; a key that is missing or
// does not read gives its default (8, "常规", "MS Sans Serif", clWindowText).
GridFontSetting ReadGridFont(const zel::text::IniFile& ini, const QString& appTitle, bool titleFont);
// Writes the four keys; false when the file cannot be written.
bool WriteGridFont(zel::text::IniFile& ini, const QString& appTitle, bool titleFont, const QString& size,
                   const QString& style, const QString& name, qint64 color);

} // namespace zel
