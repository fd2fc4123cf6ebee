/*
 * Finds a shipped skin by number or file name, reads its style sheet from the program's resources
 * and sets it on the application. A lookup that fails gives an empty name, which applySkin turns
 * into the plain look. Two mappings translate between the stored outlook style and the settings
 * list.
 */
#include "shell/Skins.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>

namespace skins {

namespace {
QString current;
}

QStringList shippedSkins()
{
    return {QStringLiteral("blue"), QStringLiteral("green"), QStringLiteral("silver"), QStringLiteral("night")};
}

QString skinForNumber(int number)
{
    const QStringList all = shippedSkins();
    return number >= 1 && number <= all.size() ? all[number - 1] : QString();
}

QString skinForFileName(const QString& fileName)
{
    // Outside Windows QFileInfo does not split at backslashes, so they are turned first:
    // "skins\blue.skn" gives "blue". The match is case-sensitive, so "Blue.skn" gives none.
    const QString base = QFileInfo(QString(fileName).replace(QLatin1Char('\\'), QLatin1Char('/'))).completeBaseName();
    return shippedSkins().contains(base) ? base : QString();
}

QString styleSheet(const QString& skin)
{
    if (skin.isEmpty())
        return {};
    QFile file(QStringLiteral(":/skins/") + skin + QStringLiteral(".qss"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

void applySkin(const QString& skin)
{
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app)
        return;
    const QString sheet = styleSheet(skin);
    // A skin that cannot be read is recorded as none, so currentSkin() matches what is shown.
    current = sheet.isEmpty() ? QString() : skin;
    app->setStyleSheet(sheet);
}

QString currentSkin()
{
    return current;
}

int styleItemForStoredStyle(int style)
{
    switch (style) {
    case 2:
        return 0;
    case 5:
        return 1;
    case 9:
        return 3;
    default:
        // Unknown numbers share the item of 8: a stored 7 shows as item 2 and is saved back as 8.
        return 2;
    }
}

int storedStyleForItem(int item)
{
    static const int styles[] = {2, 5, 8, 9};
    return item >= 0 && item < 4 ? styles[item] : 8;
}

} // namespace skins
