#include "recordform/TSizerPanel.h"

#include <QChildEvent>
#include <QEvent>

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
