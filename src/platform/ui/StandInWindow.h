#pragma once
// The stand-in of a window that is not built yet. Callers open it where the window will open: it
// shows the window's caption as its title and one line saying that the window is not built yet,
// and closes with its button (or by itself after standInCloseMs, which tests use). It changes
// nothing, so a modal stand-in always ends with QDialog::Rejected (the window's Cancel).

#include <QDialog>

class QLabel;
class QPushButton;

namespace zel::ui {

// How long a stand-in stays open by itself, in milliseconds; 0 (the default) keeps it open until
// it is closed.
extern int standInCloseMs;

class StandInWindow : public QDialog {
    Q_OBJECT
public:
    // name: the object name of the window it stands in for (such as "frmLog"); caption: that
    // window's caption.
    StandInWindow(const QString& name, const QString& caption, QWidget* parent = nullptr);

    QLabel* note = nullptr;             // "此窗口尚未实现。"
    QPushButton* closeButton = nullptr; // "关闭"
};

// Shows a stand-in modally, without owner, and frees it when it closes; returns
// QDialog::Rejected.
int execStandIn(const QString& name, const QString& caption);

// Shows a stand-in without waiting; it frees itself when it closes.
StandInWindow* showStandIn(const QString& name, const QString& caption);

} // namespace zel::ui
