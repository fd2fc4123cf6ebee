#include "platform/ui/PictureBox.h"

#include "platform/db/Field.h"
#include "platform/ui/FieldLink.h"

#include <QMouseEvent>
#include <QPainter>

namespace zel::ui {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const zel::db::Field* f, bool) {
        const QByteArray bytes = f && !f->isNull() ? f->asBytes() : QByteArray();
        setPicture(bytes.isEmpty() ? QImage() : decode ? decode(bytes) : QImage::fromData(bytes));
    };
    link_ = new FieldLink(this, side, source, fieldName);
    link_->setReadOnly(true);
}

void PictureBox::setPicture(const QImage& picture)
{
    picture_ = picture;
    update();
}

void PictureBox::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    if (picture_.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(contentsRect(), picture_);
}

void PictureBox::mouseReleaseEvent(QMouseEvent* event)
{
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace zel::ui
