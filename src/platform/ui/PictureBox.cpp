/*
 * Shows the bytes of a bound field as a picture stretched over the frame's contents. A FieldLink
 * calls showBytes with the field's value, which decodes it, through decode when one is set and
 * QImageReader otherwise, and hands the result or the placeholder to setPicture for painting. The
 * last bytes and box size are remembered so an unchanged value costs nothing.
 */
#include "platform/ui/PictureBox.h"

#include "platform/base/PictureLimits.h"
#include "platform/db/Field.h"
#include "platform/ui/FieldLink.h"

#include <QBuffer>
#include <QImageReader>
#include <QMouseEvent>
#include <QPainter>

namespace zel::ui {

PictureBox::PictureBox(QWidget* parent) : QFrame(parent) {}

void PictureBox::bind(DataSource* source, const QString& fieldName)
{
    delete link_;
    FieldLink::Control side;
    side.show = [this](const zel::db::Field* f, bool) { showBytes(f && !f->isNull() ? f->asBytes() : QByteArray()); };
    link_ = new FieldLink(this, side, source, fieldName);
    link_->setReadOnly(true);
}

void PictureBox::showBytes(const QByteArray& bytes)
{
    const QSize size = contentsRect().size();
    // Only a value that decoded is skipped; empty or undecodable bytes run through again. The size
    // is compared too, because the picture was read for the box's size at that time.
    if (!bytes.isEmpty() && bytes == shownBytes_ && size == shownSize_ && !showsPlaceholder_)
        return;
    shownBytes_ = bytes;
    shownSize_ = size;
    // A large photograph is read at about the box's size (it is drawn stretched into the box).
    QImage image;
    if (!bytes.isEmpty() && decode) {
        image = decode(bytes, contentsRect().size());
    } else if (!bytes.isEmpty()) {
        QBuffer buffer;
        buffer.setData(bytes);
        QImageReader reader(&buffer);
        const QSize full = reader.size();
        const QSize box = contentsRect().size();
        // The size comes from the picture's header, before any pixels are decoded. A 4000 x 3000
        // photograph for a 200 x 100 box is read at 133 x 100.
        if (!zel::pictures::pixelsAllowed(full, bytes.size())) {
            // A size no file of these bytes holds: the placeholder shows instead.
        } else if (full.isValid() && box.width() > 0 && box.height() > 0
                   && (full.width() > box.width() || full.height() > box.height()))
            reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
        if (zel::pictures::pixelsAllowed(full, bytes.size()))
            image = reader.read();
    }
    showsPlaceholder_ = image.isNull();
    setPicture(showsPlaceholder_ ? placeholder_ : image);
}

void PictureBox::setPlaceholder(const QImage& placeholder)
{
    placeholder_ = placeholder;
    if (showsPlaceholder_)
        setPicture(placeholder_);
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
    // A press dragged off the box and released outside is no click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

} // namespace zel::ui
