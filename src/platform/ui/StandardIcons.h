#pragma once
// The application style's standard icons, made once per process: a style reads an icon from its
// files each time it is asked, and a window that opens often asks for the same few.

#include <QIcon>
#include <QStyle>

namespace zel::ui {

// The application style's icon; made again when the style changes.
QIcon standardIcon(QStyle::StandardPixmap pixmap);

// Puts the application's style behind one that keeps each standard icon it has made, so that
// Qt's own widgets (the extension button of every tool bar and menu bar) stop reading and
// decoding the same image files whenever a window is built. Called once, after the
// QApplication is made and before any window.
void installIconKeepingStyle();

} // namespace zel::ui
