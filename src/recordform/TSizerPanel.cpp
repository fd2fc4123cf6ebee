#include "recordform/TSizerPanel.h"

#include "recordform/DesignOverlay.h"

#include <QChildEvent>
#include <QEvent>

bool IsDesignedControl(const QWidget* widget)
{
    // The form marks every control it places with its layout element's kind.
    return widget && widget->property("elementKind").isValid();
}

TSizerPanel::TSizerPanel(QWidget* parent) : QScrollArea(parent), surface_(new QWidget)
{
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    surface_->setObjectName(QStringLiteral("surface"));
    surface_->setAutoFillBackground(false);
    surface_->installEventFilter(this);
    setWidget(surface_);
    surface_->resize(viewport()->size());
}

void TSizerPanel::fitChildren()
{
    QSize need(0, 0);
    for (QObject* o : surface_->children())
        if (auto* w = qobject_cast<QWidget*>(o); w && !w->isHidden())
            need = need.expandedTo(QSize(w->geometry().right() + 8, w->geometry().bottom() + 8));
    surface_->resize(need.expandedTo(viewport()->size()));
}

bool TSizerPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == surface_) {
        if (event->type() == QEvent::ChildAdded) {
            if (auto* w = qobject_cast<QWidget*>(static_cast<QChildEvent*>(event)->child()))
                w->installEventFilter(this);
        }
    } else if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        const QRect r = static_cast<QWidget*>(watched)->geometry();
        if (r.right() + 8 > surface_->width() || r.bottom() + 8 > surface_->height())
            surface_->resize(surface_->size().expandedTo(QSize(r.right() + 8, r.bottom() + 8)));
    }
    return QScrollArea::eventFilter(watched, event);
}

void TSizerPanel::setDesigning(bool on)
{
    if (on == Designing)
        return;
    Designing = on;
    if (on) {
        if (!client_)
            client_ = new TpanelClient(surface_, IsDesignedControl, this, this);
        client_->install();
        overlay_ = new DesignOverlay(surface_);
    } else {
        if (client_)
            client_->uninstall();
        delete overlay_;
        overlay_ = nullptr;
    }
}

void TSizerPanel::DesignMouseDown(QWidget* wrapped, QWidget* target, Qt::KeyboardModifiers keys, QPoint at)
{
    Q_UNUSED(wrapped);
    Q_UNUSED(keys);
    Q_UNUSED(at);
    LastTarget = target;
}

void TSizerPanel::DesignMouseMove(QWidget* wrapped, QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers keys)
{
    Q_UNUSED(wrapped);
    Q_UNUSED(at);
    Q_UNUSED(buttons);
    Q_UNUSED(keys);
}

void TSizerPanel::DesignMouseUp(QWidget* wrapped, QPoint at, Qt::KeyboardModifiers keys)
{
    Q_UNUSED(wrapped);
    Q_UNUSED(at);
    Q_UNUSED(keys);
}

void TSizerPanel::DesignRightClick(QWidget* wrapped, QWidget* target, QPoint at)
{
    Q_UNUSED(wrapped);
    Q_UNUSED(target);
    Q_UNUSED(at);
}

void TSizerPanel::DesignControlGone(QWidget* control)
{
    Q_UNUSED(control); // LastTarget is a guarded pointer and clears itself
}
