/*
 * Turns arbitrary text into one file name, and checks names from elsewhere against the same rules
 * before joining them to a folder.
 */
#include "platform/office/SafeFileName.h"

#include <QDir>
#include <QFileInfo>

namespace zel::office {

QString safeFileName(const QString& text)
{
    QString name;
    name.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || QStringView(u"/\\<>:\"|?*").contains(c))
            name += QLatin1Char('_');
        else
            name += c;
    }
    // "a...b" becomes "a_.b".
    while (name.contains(QStringLiteral("..")))
        name.replace(QStringLiteral(".."), QStringLiteral("_"));
    auto trimEnds = [](QString& s) {
        while (!s.isEmpty() && (s.front().isSpace() || s.front() == QLatin1Char('.')))
            s.remove(0, 1);
        while (!s.isEmpty() && (s.back().isSpace() || s.back() == QLatin1Char('.')))
            s.chop(1);
    };
    trimEnds(name);

    constexpr int MaxLength = 120;
    // An extension counts up to 10 characters with its dot. A 130-character stem with ".docx"
    // keeps 115 characters plus the 5 of the extension.
    if (name.size() > MaxLength) {
        const int dot = int(name.lastIndexOf(QLatin1Char('.')));
        const QString extension = dot > 0 && name.size() - dot <= 10 ? name.mid(dot) : QString();
        name = name.left(MaxLength - extension.size()) + extension;
        // The cut can leave a blank or dot at the end, so the ends are trimmed again.
        trimEnds(name);
    }

    static const QStringList devices = {QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"),
                                        QStringLiteral("NUL")};
    // Windows reserves device names with an extension too, so the text before the first dot is
    // tested: "con.txt" becomes "_con.txt".
    const QString stem = name.section(QLatin1Char('.'), 0, 0).trimmed().toUpper();
    const bool numbered = stem.size() == 4
        && (stem.startsWith(QLatin1String("COM")) || stem.startsWith(QLatin1String("LPT"))) && stem[3].isDigit();
    if (devices.contains(stem) || numbered)
        name.prepend(QLatin1Char('_'));
    return name.isEmpty() ? QStringLiteral("_") : name;
}

QString pathInside(const QString& folder, const QString& name)
{
    // Accepts just those names that safeFileName leaves unchanged; "../a" would become "__a" and
    // is refused.
    if (name.isEmpty() || name != safeFileName(name))
        return {};
    const QString base = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    const QString path = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (QFileInfo(path).absolutePath() != base)
        return {};
    return path;
}

} // namespace zel::office
