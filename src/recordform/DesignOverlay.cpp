/*
 * Draws the designer's marks on a child widget that covers the surface and takes no mouse input.
 * Each setter compares the new marks with the kept ones, collects the region of both, stores the
 * new ones and schedules a repaint of that region; paintEvent() then draws from the stored lists.
 * An event filter on the surface keeps the overlay as large as the surface and on top.
 */
#include "recordform/DesignOverlay.h"

#include <QChildEvent>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>

QRect BandBetween(QPoint a, QPoint b)
{
    // Both corners belong to the rectangle: (10, 8) and (4, 20) give left 4, top 8, right 10,
    // bottom 20, so a width of 7.
    return QRect(QPoint(qMin(a.x(), b.x()), qMin(a.y(), b.y())), QPoint(qMax(a.x(), b.x()), qMax(a.y(), b.y())));
}

QRegion OutlineEdges(const QRect& rect, int width)
{
    const QRect r = rect.normalized();
    // Each strip reaches w pixels to both sides of its edge. A width of 2 gives w = 3 and strips 6
    // pixels thick; the inside of a large rectangle stays out of the region.
    const int w = width + 1;
    QRegion edges;
    edges += QRect(r.left() - w, r.top() - w, r.width() + 2 * w, 2 * w);    // top
    edges += QRect(r.left() - w, r.bottom() - w, r.width() + 2 * w, 2 * w); // bottom
    edges += QRect(r.left() - w, r.top() - w, 2 * w, r.height() + 2 * w);   // left
    edges += QRect(r.right() - w, r.top() - w, 2 * w, r.height() + 2 * w);  // right
    return edges;
}

DesignOverlay::DesignOverlay(QWidget* surface) : QWidget(surface)
{
    setObjectName(QStringLiteral("DesignOverlay"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(surface->rect());
    surface->installEventFilter(this);
    raise();
    // A child created after its parent became visible stays hidden until it is shown.
    show();
}

bool DesignOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Resize)
            setGeometry(parentWidget()->rect());
        else if (event->type() == QEvent::ChildAdded)
            QTimer::singleShot(0, this, [this] { raise(); }); // above the controls placed later
    }
    return QWidget::eventFilter(watched, event);
}

void DesignOverlay::repaint(const QRegion& region)
{
    // Replaced, not added to: after clear() it holds the region of the last setter that had
    // something to change.
    lastDirty_ = region;
    if (!region.isEmpty())
        update(region);
}

void DesignOverlay::setHandles(const QList<OverlayHandle>& handles)
{
    if (handles == handles_)
        return;
    QRegion dirty;
    // The old places must be in the region too, or the former handles would stay on the screen.
    for (const OverlayHandle& h : handles_)
        dirty += h.rect.adjusted(-1, -1, 1, 1);
    for (const OverlayHandle& h : handles)
        dirty += h.rect.adjusted(-1, -1, 1, 1);
    handles_ = handles;
    repaint(dirty);
}

void DesignOverlay::setOutlines(const QList<QRect>& outlines)
{
    if (outlines == outlines_)
        return;
    QRegion dirty;
    for (const QRect& r : outlines_)
        dirty += OutlineEdges(r, OutlineWidth);
    for (const QRect& r : outlines)
        dirty += OutlineEdges(r, OutlineWidth);
    outlines_ = outlines;
    repaint(dirty);
}

void DesignOverlay::setBand(const std::optional<QRect>& band)
{
    if (band == band_)
        return;
    QRegion dirty;
    if (band_)
        dirty += OutlineEdges(*band_, 1);
    if (band)
        dirty += OutlineEdges(*band, 1);
    band_ = band;
    repaint(dirty);
}

void DesignOverlay::clear()
{
    setHandles({});
    setOutlines({});
    setBand(std::nullopt);
}

void DesignOverlay::paintEvent(QPaintEvent* event)
{
    QPainter p(this);
    p.setClipRegion(event->region());
    if (!outlines_.isEmpty()) {
        QPen pen(QColor(0x80, 0x80, 0x80), OutlineWidth);
        // The mitre join keeps the corners of the 2 pixel outline square.
        pen.setJoinStyle(Qt::MiterJoin);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        for (const QRect& r : outlines_)
            p.drawRect(r.normalized());
    }
    if (band_) {
        QPen pen(Qt::black, 1, Qt::DotLine);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawRect(*band_);
    }
    // Handles come last, so they lie over outlines and band where these cross.
    p.setPen(Qt::NoPen);
    for (const OverlayHandle& h : handles_)
        p.fillRect(h.rect, h.active ? QColor(Qt::black) : QColor(0x80, 0x80, 0x80));
}
