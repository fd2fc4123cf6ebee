#pragma once
// The confirm and cancel buttons at the foot of a dialog, right-aligned, under the system's
// object names "BitBtn1" (the default button) and "BitBtn2".

#include <QString>

class QBoxLayout;
class QPushButton;
class QWidget;

namespace zel::ui {

struct DialogButtons {
    QPushButton* ok = nullptr;
    QPushButton* cancel = nullptr;
};

// Adds the row to `layout`; the buttons belong to `dialog`. Nothing is connected.
DialogButtons addDialogButtons(QWidget* dialog, QBoxLayout* layout, const QString& okText);

} // namespace zel::ui
