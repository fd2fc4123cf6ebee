#pragma once
// The designer's drawing above a page: the sizing handles of the selection (black when they can
// be dragged, grey when not), the outlines of a running move or resize (grey, 2 pixels) and the
// rubber band (dotted black, 1 pixel). A transparent widget on top of the page's controls, which
// the mouse passes through; a change repaints only what it touches (old and new outline edges).

#include <QList>
#include <QRect>
#include <QWidget>
#include <optional>

struct OverlayHandle {
    QRect rect; // in the surface's coordinates
    bool active = true;
    bool operator==(const OverlayHandle&) const = default;
};

class DesignOverlay : public QWidget {
    Q_OBJECT
public:
    // Lies over the whole surface, above every control on it, also those placed later.
    explicit DesignOverlay(QWidget* surface);

    void setHandles(const QList<OverlayHandle>& handles);
    void setOutlines(const QList<QRect>& outlines);
    // The band (BandBetween its corners); none: no band.
    void setBand(const std::optional<QRect>& band);
    void clear();

    const QList<OverlayHandle>& handles() const { return handles_; }
    const QList<QRect>& outlines() const { return outlines_; }
    // What the last changes asked to be repainted (for tests and the benchmark).
    QRegion lastDirty() const { return lastDirty_; }

    static constexpr int OutlineWidth = 2;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void repaint(const QRegion& region);

    QList<OverlayHandle> handles_;
    QList<QRect> outlines_;
    std::optional<QRect> band_;
    QRegion lastDirty_;
};

// The rectangle with these two corners, in whichever order they were given (both corners are on
// its edges).
QRect BandBetween(QPoint a, QPoint b);

// The region of a rectangle's edges drawn with a pen of the width (with a pixel to spare).
QRegion OutlineEdges(const QRect& rect, int width);
