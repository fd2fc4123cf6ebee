/*
 * Takes the input of a surface and the widgets on it away from them while a form is designed, and
 * gives it to a receiver as gestures on whole controls. install() walks the widget tree, remembers
 * what it changes on each widget and puts the filter on it; uninstall() restores from that record.
 * In between, eventFilter() maps each mouse event to its designed control through wrappedOf() and
 * reports presses, moves and releases. Widgets added later join through ChildAdded, and destroyed
 * ones leave the record by themselves.
 */
#include "recordform/DesignInput.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QChildEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

TpanelClient::TpanelClient(QWidget* surface, std::function<bool(const QWidget*)> designed, DesignReceiver* receiver,
                           QObject* parent)
    : QObject(parent), surface_(surface), designed_(std::move(designed)), receiver_(receiver)
{}

TpanelClient::~TpanelClient()
{
    uninstall();
}

void TpanelClient::install()
{
    if (installed_ || !surface_)
        return;
    installed_ = true;
    // Nothing on the page keeps the focus while it is designed.
    if (QWidget* focus = QApplication::focusWidget(); focus && surface_->isAncestorOf(focus))
        focus->clearFocus();
    takeTree(surface_);
}

void TpanelClient::uninstall()
{
    if (!installed_)
        return;
    installed_ = false;
    gesture_ = false;
    // A widget whose guard has become null is skipped, so nothing is restored on a destroyed one.
    // release() cuts the destroyed connection, so the hash does not change under this loop.
    for (auto it = kept_.constBegin(); it != kept_.constEnd(); ++it)
        if (QWidget* w = guards_.value(it.key()))
            release(w, it.value());
    kept_.clear();
    guards_.clear();
}

void TpanelClient::takeTree(QWidget* widget)
{
    // Windows among the children, such as dialogs and popups, are left out together with all that
    // is on them, so they keep working normally.
    take(widget);
    for (QObject* child : widget->children())
        if (auto* w = qobject_cast<QWidget*>(child); w && !w->isWindow())
            takeTree(w);
}

void TpanelClient::take(QWidget* widget)
{
    // Taking a widget twice would record NoFocus and the arrow as its own settings, and release()
    // would then restore those.
    if (kept_.contains(widget))
        return;
    // WA_SetCursor has to be read before setCursor() below sets it; it tells a widget's own cursor
    // from one inherited from its parent.
    kept_.insert(widget,
                 Kept{widget->focusPolicy(), widget->testAttribute(Qt::WA_SetCursor), widget->cursor().shape()});
    guards_.insert(widget, widget);
    widget->installEventFilter(this);
    widget->setFocusPolicy(Qt::NoFocus);
    widget->setCursor(Qt::ArrowCursor);
    // Asked now and captured, because the widget can no longer be examined when destroyed arrives.
    const bool designed = widget != surface_ && designed_ && designed_(widget);
    connect(widget, &QObject::destroyed, this, [this, widget, designed] {
        // Only the pointer's value is used: the widget is half gone.
        kept_.remove(widget);
        guards_.remove(widget);
        if (designed && receiver_)
            receiver_->DesignControlGone(widget);
    });
}

void TpanelClient::release(QWidget* widget, const Kept& kept)
{
    widget->removeEventFilter(this);
    disconnect(widget, &QObject::destroyed, this, nullptr);
    widget->setFocusPolicy(kept.focus);
    if (kept.hadCursor)
        widget->setCursor(kept.cursor);
    else
        widget->unsetCursor();
}

QWidget* TpanelClient::wrappedOf(QWidget* widget) const
{
    // The nearest designed ancestor wins, so a designed control inside another one is reported
    // itself. The result is null only once the surface is gone.
    for (QWidget* w = widget; w && w != surface_; w = w->parentWidget())
        if (designed_ && designed_(w))
            return w;
    return surface_;
}

bool TpanelClient::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!installed_ || !widget || !receiver_)
        return false;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        // A child made later (a control added by the design tools, a part made on demand) is taken
        // over once it is constructed.
        auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child());
        if (child && !child->isWindow()) {
            QPointer<QWidget> guarded(child);
            // The wait lets the child's constructor finish. By then the child may be deleted or
            // design mode over, hence the checks.
            QTimer::singleShot(0, this, [this, guarded] {
                if (guarded && installed_ && !guarded->isWindow())
                    takeTree(guarded);
            });
        }
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* me = static_cast<QMouseEvent*>(event);
        QWidget* wrapped = wrappedOf(widget);
        if (!wrapped)
            return true;
        // An inner widget's point is moved into the designed control: (3, 4) in a part that lies
        // at (20, 5) becomes (23, 9).
        const QPoint at = wrapped == widget ? me->position().toPoint()
                                            : widget->mapTo(wrapped, me->position().toPoint());
        if (event->type() == QEvent::MouseButtonDblClick) {
            // The first press already selected the control; the second opens what it offers,
            // and starts no drag (a dialog it opens takes the release).
            if (me->button() == Qt::LeftButton && wrapped != surface_)
                receiver_->DesignDoubleClick(wrapped);
            return true;
        }
        if (event->type() == QEvent::MouseMove) {
            // Moves without a pressed left button are swallowed but not reported.
            if (gesture_)
                receiver_->DesignMouseMove(wrapped, at, me->buttons(), me->modifiers());
        } else if (event->type() == QEvent::MouseButtonRelease) {
            if (me->button() == Qt::LeftButton && gesture_) {
                // Cleared before the call, so the gesture is already over if the receiver runs
                // further events, for example in a dialog.
                gesture_ = false;
                receiver_->DesignMouseUp(wrapped, at, me->modifiers());
            } else if (me->button() == Qt::RightButton) {
                receiver_->DesignRightClick(wrapped, wrapped, at);
            }
        } else if (me->button() == Qt::LeftButton) {
            gesture_ = true;
            receiver_->DesignMouseDown(wrapped, wrapped, me->modifiers(), at);
        }
        return true;
    }
    case QEvent::Wheel: {
        // The page still scrolls; the control under the pointer does not turn its value.
        auto* area = surface_ ? qobject_cast<QAbstractScrollArea*>(
                         surface_->parentWidget() ? surface_->parentWidget()->parentWidget() : nullptr)
                              : nullptr;
        if (area && widget != area->viewport())
            QCoreApplication::sendEvent(area->viewport(), event);
        return true;
    }
    // The context menu event is only swallowed; a right click is reported from the button's
    // release above.
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ContextMenu:
        return true;
    case QEvent::FocusIn:
        // A control given the focus by the program gives it up again.
        widget->clearFocus();
        return false;
    default:
        return false;
    }
}
