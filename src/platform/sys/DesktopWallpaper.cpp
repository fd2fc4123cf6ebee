/*
 * Finds the picture file the running desktop uses as its wallpaper. Two environment variables name
 * the desktop, and that choice decides where the setting is read: through the gsettings tool for
 * GNOME, Cinnamon and MATE, or from a configuration file for KDE and Xfce. The raw setting then
 * takes the same steps for each of them: to a local path, from a folder to one picture in it, and
 * to a check that the file exists. No state is kept between calls. A failure travels as a reason
 * text, which the final result pairs with an empty path.
 */
#include "platform/sys/DesktopWallpaper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QXmlStreamReader>

#include <algorithm>

namespace zel::sys {

namespace {

// A configuration file larger than this is no desktop's: it is not read.
constexpr qint64 ConfigFileLimit = 4 * 1024 * 1024;

QByteArray readConfigFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(ConfigFileLimit);
}

QString configFolder()
{
    const QString xdg = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.config");
}

// An empty reason means the read succeeded, even when the value is empty, so callers test the
// reason and not the value.
struct GsettingsRead {
    QString value;  // the printed value
    QString reason; // set when it could not be read
};

// Runs the tool and blocks the calling thread until it has ended or the time-out has passed. Each
// failure returns early with its own reason and an empty value.
GsettingsRead gsettingsGet(const QString& schema, const QString& key, int timeoutMs)
{
    GsettingsRead read;
    const QString program = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (program.isEmpty()) {
        read.reason = QStringLiteral("本机没有安装gsettings（软件包libglib2.0-bin），不能读取桌面的背景图片。");
        return read;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments({QStringLiteral("get"), schema, key});
    // The tool gets an empty input, so it cannot take or wait for the input of this program.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    // QProcess takes a negative time as "wait without limit", so the time is held at 1 ms or more.
    // A program that fails to start also ends up here.
    if (!process.waitForStarted(std::max(timeoutMs, 1)) || !process.waitForFinished(std::max(timeoutMs, 1))) {
        process.kill();
        // The process object is destroyed on return, so the killed process is given up to two
        // seconds to end first.
        process.waitForFinished(2000);
        // The time is rounded up to whole seconds: 5000 gives 5, and 1500 gives (1500 + 999) /
        // 1000 = 2.
        read.reason = QStringLiteral("读取桌面的背景图片设置没有完成（gsettings在%1秒内没有回答）。")
                          .arg((timeoutMs + 999) / 1000);
        return read;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // Mostly a schema the desktop did not install: it keeps no such setting.
        read.reason = QStringLiteral("当前桌面没有可以读取的背景图片设置。");
        return read;
    }
    read.value = QString::fromUtf8(process.readAllStandardOutput()).trimmed();
    return read;
}

// The path returned here is still the raw setting, often a URI; DesktopWallpaper converts it. A
// printed value that is not a string leaves both path and reason empty, which DesktopWallpaper
// later reports as no picture being set.
DesktopWallpaperResult fromGsettings(const QString& schema, const QString& key, int timeoutMs)
{
    DesktopWallpaperResult result;
    const GsettingsRead read = gsettingsGet(schema, key, timeoutMs);
    if (!read.reason.isEmpty()) {
        result.reason = read.reason;
        return result;
    }
    result.path = ParseGVariantString(read.value);
    return result;
}

} // namespace

DesktopKind DesktopOf(const QString& currentDesktop, const QString& desktopSession)
{
    // Names are compared whole and in upper case, so "gnome" matches but a longer name that merely
    // contains it does not.
    auto kindOf = [](const QString& name) {
        const QString n = name.trimmed().toUpper();
        if (n == QLatin1String("GNOME") || n == QLatin1String("GNOME-FLASHBACK") || n == QLatin1String("UNITY")
            || n == QLatin1String("BUDGIE") || n == QLatin1String("PANTHEON") || n == QLatin1String("DEEPIN")
            || n == QLatin1String("UKUI") || n == QLatin1String("GNOME-CLASSIC"))
            return DesktopKind::Gnome;
        if (n == QLatin1String("X-CINNAMON") || n == QLatin1String("CINNAMON"))
            return DesktopKind::Cinnamon;
        if (n == QLatin1String("MATE"))
            return DesktopKind::Mate;
        if (n == QLatin1String("KDE") || n == QLatin1String("PLASMA") || n == QLatin1String("PLASMAWAYLAND"))
            return DesktopKind::Kde;
        if (n == QLatin1String("XFCE") || n == QLatin1String("XFCE4") || n == QLatin1String("XUBUNTU"))
            return DesktopKind::Xfce;
        return DesktopKind::Unknown;
    };
    // For "ubuntu:GNOME" the entry "ubuntu" is unknown and passed over, and "GNOME" decides. The
    // session name counts only when no entry is known.
    for (const QString& name : currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (const DesktopKind k = kindOf(name); k != DesktopKind::Unknown)
            return k;
    return kindOf(desktopSession);
}

QString ParseGVariantString(const QString& printed)
{
    const QString text = printed.trimmed();
    // A single quote character alone would otherwise pass as both its own opening and closing
    // quote.
    if (text.size() < 2)
        return {};
    const QChar quote = text.front();
    if ((quote != QLatin1Char('\'') && quote != QLatin1Char('"')) || text.back() != quote)
        return {};
    QString value;
    value.reserve(text.size());
    for (qsizetype i = 1; i < text.size() - 1; ++i) {
        QChar c = text.at(i);
        // The escaped character is consumed here, so an escaped quote never reaches the test for a
        // bare quote below: 'a\'b' gives a'b. Apart from n and t, the character after the
        // backslash stands for itself.
        if (c == QLatin1Char('\\') && i + 1 < text.size() - 1) {
            c = text.at(++i);
            if (c == QLatin1Char('n'))
                c = QLatin1Char('\n');
            else if (c == QLatin1Char('t'))
                c = QLatin1Char('\t');
        } else if (c == quote) {
            return {}; // a quote inside: not one string
        }
        value += c;
    }
    return value;
}

QString WallpaperPath(const QString& uriOrPath)
{
    const QString text = uriOrPath.trimmed();
    if (text.isEmpty())
        return {};
    if (text.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        const QUrl url(text);
        return url.isValid() && url.isLocalFile() ? url.toLocalFile() : QString();
    }
    return QDir::isAbsolutePath(text) && !text.contains(QLatin1String("://")) ? text : QString();
}

QString ParseKdeWallpaper(const QByteArray& appletsrc)
{
    bool inWallpaper = false;
    for (const QByteArray& raw : appletsrc.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // The number of the containment varies, so only the two ends of the group name are
            // compared. Any other group header switches the flag off again, which keeps an Image
            // key of another group from being taken.
            inWallpaper = line.startsWith("[Containments][") && line.endsWith("[Wallpaper][org.kde.image][General]");
            continue;
        }
        if (!inWallpaper)
            continue;
        // Only the first equals sign divides key and value, so the file name may contain more of
        // them.
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && line.left(eq).trimmed() == "Image") {
            const QString value = QString::fromUtf8(line.mid(eq + 1)).trimmed();
            // An empty Image does not end the search; a later containment may still name a
            // picture.
            if (!value.isEmpty())
                return value;
        }
    }
    return {};
}

QString ParseXfceWallpaper(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    // The reader is also at its end after an XML error, so damaged text ends the loop. A value
    // found before the damage is still returned.
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != QLatin1String("property"))
            continue;
        const QXmlStreamAttributes a = reader.attributes();
        const auto name = a.value(QLatin1String("name"));
        if (name != QLatin1String("last-image") && name != QLatin1String("image-path"))
            continue;
        const QString value = a.value(QLatin1String("value")).toString().trimmed();
        if (!value.isEmpty())
            return value;
    }
    return {};
}

QString WallpaperPictureOf(const QString& fileOrFolder)
{
    // A path that does not exist is no folder either and comes back unchanged; the caller has to
    // check that the file is there.
    if (!QFileInfo(fileOrFolder).isDir())
        return fileOrFolder;
    const QDir images(QDir::cleanPath(fileOrFolder + QStringLiteral("/contents/images")));
    QString best;
    // Starting below zero lets a picture without a size in its name, whose area is 0, be chosen
    // when there is nothing better.
    qint64 bestArea = -1;
    const QStringList files = images.entryList({QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                                                QStringLiteral("*.jpeg"), QStringLiteral("*.webp"),
                                                QStringLiteral("*.svg")},
                                               QDir::Files, QDir::Name);
    for (const QString& name : files) {
        // Named by size: "1920x1080.png".
        const QStringList wh = QFileInfo(name).completeBaseName().split(QLatin1Char('x'));
        // "1920x1080.png" gives 1920 * 1080 = 2073600 and beats "1280x720.png" with 921600. With
        // equal areas the first in name order stays.
        const qint64 area = wh.size() == 2 ? wh.at(0).toLongLong() * wh.at(1).toLongLong() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = images.filePath(name);
        }
    }
    return best;
}

DesktopWallpaperResult DesktopWallpaper(int timeoutMs)
{
    const QString current = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    const QString session = qEnvironmentVariable("DESKTOP_SESSION");
    DesktopWallpaperResult result;
    switch (DesktopOf(current, session)) {
    case DesktopKind::Gnome: {
        // If this read fails, its value is empty, the desktop counts as not dark and the light
        // picture is read.
        const GsettingsRead scheme = gsettingsGet(QStringLiteral("org.gnome.desktop.interface"),
                                                  QStringLiteral("color-scheme"), timeoutMs);
        const bool dark = ParseGVariantString(scheme.value) == QLatin1String("prefer-dark");
        if (dark)
            result = fromGsettings(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri-dark"),
                                   timeoutMs);
        // The dark picture when the desktop is dark and the picture is there, else the light one.
        const bool darkShown = dark && result.reason.isEmpty()
            && QFileInfo(WallpaperPictureOf(WallpaperPath(result.path))).isFile();
        // The whole result is replaced, so a reason left by the dark attempt does not outlive a
        // successful light one.
        if (!darkShown)
            result = fromGsettings(QStringLiteral("org.gnome.desktop.background"), QStringLiteral("picture-uri"),
                                   timeoutMs);
        break;
    }
    case DesktopKind::Cinnamon:
        result = fromGsettings(QStringLiteral("org.cinnamon.desktop.background"), QStringLiteral("picture-uri"),
                               timeoutMs);
        break;
    case DesktopKind::Mate:
        result = fromGsettings(QStringLiteral("org.mate.background"), QStringLiteral("picture-filename"), timeoutMs);
        break;
    case DesktopKind::Kde:
        result.path = ParseKdeWallpaper(
            readConfigFile(configFolder() + QStringLiteral("/plasma-org.kde.plasma.desktop-appletsrc")));
        break;
    case DesktopKind::Xfce:
        result.path = ParseXfceWallpaper(
            readConfigFile(configFolder() + QStringLiteral("/xfce4/xfconf/xfce-perchannel-xml/xfce4-desktop.xml")));
        break;
    case DesktopKind::Unknown: {
        const QString name = current.isEmpty() ? session : current;
        result.reason = name.isEmpty() ? QStringLiteral("当前桌面不保存可以读取的背景图片。")
                                       : QStringLiteral("当前桌面（%1）不保存可以读取的背景图片。").arg(name);
        return result;
    }
    }
    if (!result.reason.isEmpty())
        return result;
    // The raw setting is kept because the path is overwritten next, while the reasons below depend
    // on what was set.
    const QString setting = result.path;
    result.path = WallpaperPath(setting);
    if (!result.path.isEmpty())
        result.path = WallpaperPictureOf(result.path);
    // A folder that holds no picture has an empty path too, but it is reported as no wallpaper set
    // and not as a setting that is no local file. This test must therefore come before the next
    // one.
    if (setting.trimmed().isEmpty() || (result.path.isEmpty() && QFileInfo(WallpaperPath(setting)).isDir())) {
        result.path.clear();
        result.reason = QStringLiteral("桌面没有设置背景图片。");
    } else if (result.path.isEmpty()) {
        result.reason = QStringLiteral("桌面的背景图片“%1”不是本机的文件。").arg(setting);
    } else if (!QFileInfo(result.path).isFile()) {
        result.reason = QStringLiteral("桌面的背景图片文件%1不存在。").arg(result.path);
        result.path.clear();
    }
    return result;
}

} // namespace zel::sys
