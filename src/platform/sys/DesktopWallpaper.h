#pragma once
// The picture the running desktop shows as its wallpaper, in place of the Windows user's
// "Control Panel\Desktop" Wallpaper value. GNOME and the desktops built on it, Cinnamon and MATE
// keep it in GSettings, read through the `gsettings` tool (argument list, time-out); KDE Plasma
// and Xfce in their own files below the user's configuration folder, read here. A `file://` URI
// becomes a local path.

#include <QByteArray>
#include <QString>

namespace zel::sys {

enum class DesktopKind { Unknown, Gnome, Cinnamon, Mate, Kde, Xfce };

// The desktop named by XDG_CURRENT_DESKTOP (a list such as "ubuntu:GNOME"; the first known name
// counts), else by DESKTOP_SESSION.
DesktopKind DesktopOf(const QString& currentDesktop, const QString& desktopSession);

// The text of a GVariant string as `gsettings get` prints it ('text' or "text", with backslash
// escapes); empty for anything else (a number, "@as []", a text without its closing quote).
QString ParseGVariantString(const QString& printed);

// A wallpaper setting as a local path: a "file:" URI decoded, an absolute path as it is; empty
// for anything else (an empty text, another scheme, a relative name).
QString WallpaperPath(const QString& uriOrPath);

// The Image of the first wallpaper of Plasma's "plasma-org.kde.plasma.desktop-appletsrc"
// (group "[Containments][n][Wallpaper][org.kde.image][General]"); empty when it names none.
QString ParseKdeWallpaper(const QByteArray& appletsrc);

// The first "last-image" (or the older "image-path") value of Xfce's "xfce4-desktop.xml";
// empty when it holds none or is no XML.
QString ParseXfceWallpaper(const QByteArray& xml);

// A wallpaper folder of a Plasma theme ("contents/images/1920x1080.png"...): its largest picture;
// a file is returned as it is.
QString WallpaperPictureOf(const QString& fileOrFolder);

struct DesktopWallpaperResult {
    QString path;   // the picture, an existing file; empty when there is none
    QString reason; // why there is none, a sentence for the user
};

// The wallpaper of the running desktop. The configuration folder is XDG_CONFIG_HOME (else
// ~/.config); `gsettings` runs at most timeoutMs.
DesktopWallpaperResult DesktopWallpaper(int timeoutMs = 5000);

} // namespace zel::sys
