#pragma once
// A desktop of the test's own while it lives: a temporary configuration folder (XDG_CONFIG_HOME),
// the desktop's name (XDG_CURRENT_DESKTOP) and GSettings' keyfile backend, so that the wallpaper
// is read from files the test writes, never from the machine's desktop.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

namespace testsupport {

class FakeDesktop {
public:
    explicit FakeDesktop(const QByteArray& desktop)
    {
        for (const char* name : {"XDG_CONFIG_HOME", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "GSETTINGS_BACKEND"})
            saved_.append({name, qgetenv(name)});
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        qputenv("XDG_CURRENT_DESKTOP", desktop);
        qunsetenv("DESKTOP_SESSION");
        qputenv("GSETTINGS_BACKEND", "keyfile");
    }
    ~FakeDesktop()
    {
        for (const auto& [name, value] : saved_)
            value.isEmpty() ? qunsetenv(name) : qputenv(name, value);
    }

    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // GSettings values of the keyfile backend: "[org/gnome/desktop/background]\nkey='value'\n".
    void gsettings(const QByteArray& text)
    {
        write(config.filePath(QStringLiteral("glib-2.0/settings/keyfile")), text);
    }
    // Plasma's wallpaper setting.
    void plasmaImage(const QByteArray& setting)
    {
        write(config.filePath(QStringLiteral("plasma-org.kde.plasma.desktop-appletsrc")),
              "[Containments][1][Wallpaper][org.kde.image][General]\nImage=" + setting + "\n");
    }
    // A small picture (PNG) below the pictures folder.
    QString picture(const QString& name, const QColor& colour = Qt::darkCyan)
    {
        const QString path = pictures.filePath(name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(colour);
        image.save(path, "PNG");
        return path;
    }

    QTemporaryDir config;
    QTemporaryDir pictures;

private:
    QList<std::pair<const char*, QByteArray>> saved_;
};

} // namespace testsupport
