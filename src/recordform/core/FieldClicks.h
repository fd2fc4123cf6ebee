#pragma once
// What the clicks on a record form's generated controls show: the status text of the control
// clicked and the caption of its picture in the viewer.

#include <QRect>
#include <QString>

namespace zel::form {

// The status text of a control: its hint, followed while designing by its place and size
// (" 左部:<left> 顶部:<top> 宽度:<width> 高度:<height>(象素)").
QString ControlStatusText(const QString& hint, const QRect& bounds, bool designing);

// The viewer's caption of a picture: its hint up to the first ":" (the whole hint without one).
QString PictureCaption(const QString& hint);

// Whether a field's text names a file kept outside the database ("文件名称", "文件", "附件名称").
bool IsFilePathField(const QString& field);

// The status bar's panel widths on resizing: 80% and 15% of its width, rounded.
struct StatusPanels {
    int hint = 0;
    int count = 0;
};
StatusPanels StatusPanelWidths(int barWidth);

} // namespace zel::form
