// The desktops' wallpaper settings: Plasma's applets file, Xfce's desktop channel, a GSettings
// value as gsettings prints it, and the setting made a path. Nothing read is longer than the input.

#include "platform/sys/DesktopWallpaper.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QString kde = zel::sys::ParseKdeWallpaper(bytes);
    const QString xfce = zel::sys::ParseXfceWallpaper(bytes);
    const QString value = zel::sys::ParseGVariantString(text);
    if (kde.size() > text.size() || value.size() > text.size())
        abort();
    for (const QString& setting : {kde, xfce, value, text})
        zel::sys::WallpaperPath(setting);
    return 0;
}
