#pragma once
// The application style's standard icons, made once per process: a style reads an icon from its
// files each time it is asked, and a window that opens often asks for the same few.

#include <QIcon>
#include <QStyle>

namespace zel::ui {

// The application style's icon; made again when the style changes.
QIcon standardIcon(QStyle::StandardPixmap pixmap);

} // namespace zel::ui
