// The main window's data windows: which one is active (the one the user activated last), its
// opening and closing, and the session state that follows it. The commands act on the active one.

#include "shell/TfrmMain.h"

#include "dataview/DataWindow.h"
#include "library/directory/AppContext.h"
#include "library/directory/Rights.h"
#include "platform/db/DbTypes.h"
#include "tablewindow/TfrmDBGrid.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QToolBar>

using namespace zel;

namespace {

// The data window a widget belongs to: the widget or its nearest parent that is one, or the
// window an MDI child frame holds (its frame takes the focus of a click on it).
zel::DataWindow* dataWindowOf(QWidget* widget)
{
    for (QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* window = dynamic_cast<zel::DataWindow*>(w))
            return window;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w))
            return dynamic_cast<zel::DataWindow*>(sub->widget());
    }
    return nullptr;
}

// Whether the user may change the records of the window's own application; not when the
// registry cannot be read.
bool mayEdit(zel::DataWindow& window)
{
    const AppContext& ctx = window.context();
    try {
        bool owner = false;
        return CanUpdateApplication(ctx.title, ctx.appId, owner);
    } catch (const zel::db::DbError&) {
        return false;
    }
}

} // namespace

QList<zel::DataWindow*> TfrmMain::dataWindows() const
{
    QList<zel::DataWindow*> windows;
    const auto subs = mdiArea_->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto* window = dynamic_cast<zel::DataWindow*>((*it)->widget()))
            windows << window;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (auto* window = child->isWindow() ? dynamic_cast<zel::DataWindow*>(child) : nullptr)
            windows << window;
    if (auto* active = dynamic_cast<zel::DataWindow*>(activeData_.data()); active && !windows.contains(active))
        windows.prepend(active);
    return windows;
}

zel::DataWindow* TfrmMain::activeDataWindow() const
{
    // A window being destroyed is no DataWindow any more.
    if (auto* active = dynamic_cast<zel::DataWindow*>(activeData_.data()))
        return active;
    const QList<zel::DataWindow*> windows = dataWindows();
    return windows.isEmpty() ? nullptr : windows.first();
}

TfrmDBGrid* TfrmMain::activeTableWindow() const
{
    return dynamic_cast<TfrmDBGrid*>(activeDataWindow());
}

void TfrmMain::followDataWindows()
{
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        if (zel::DataWindow* window = dataWindowOf(now))
            activateDataWindow(window);
    });
    connect(mdiArea_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (zel::DataWindow* window = sub ? dynamic_cast<zel::DataWindow*>(sub->widget()) : nullptr)
            activateDataWindow(window);
    });
}

void TfrmMain::dataWindowOpened(zel::DataWindow& window)
{
    QWidget* widget = window.widget();
    activeData_ = widget;
    // Closing the window ends its part of the session.
    connect(widget, &QObject::destroyed, this, [this] { dataWindowClosed(); });
    AppEditable = mayEdit(window);
    SessionActive = true;
    action(QStringLiteral("EditMode"))->setChecked(false);
    // The window's own editing switch (Ctrl+E, its 编辑 button, 添加 and 修改) is the session's edit
    // mode while the window is the active one: the record commands here follow it.
    if (QAction* own = window.item(QStringLiteral("EditMode")))
        connect(own, &QAction::toggled, this, [this, widget = QPointer<QWidget>(widget)](bool on) {
            if (!widget || activeData_ != widget)
                return;
            action(QStringLiteral("EditMode"))->setChecked(on);
            UpdateEditActions();
        });
    UpdateGridActions();
    UpdateEditActions();
    ActionToolBar2->show();
}

void TfrmMain::activateDataWindow(zel::DataWindow* window)
{
    if (!window || activeData_ == window->widget())
        return;
    activeData_ = window->widget();
    // The window's own application gives the edit permission, and the window its edit mode.
    AppEditable = mayEdit(*window);
    QAction* own = window->item(QStringLiteral("EditMode"));
    action(QStringLiteral("EditMode"))->setChecked(own && own->isChecked());
    UpdateGridActions();
    UpdateEditActions();
}

void TfrmMain::dataWindowClosed()
{
    if (!activeDataWindow()) {
        tableWindowClosed();
        return;
    }
    // Another window takes over once the closed one is gone: while it is being destroyed, its
    // frame's children are not all there to be searched.
    QTimer::singleShot(0, this, [this] {
        if (zel::DataWindow* next = activeDataWindow())
            activateDataWindow(next);
        else
            tableWindowClosed();
    });
}
