#pragma once
// The statistics charts with their "立体" view: Qt Charts draws the flat chart; in 3D this view
// paints the bars' top and side faces at a depth over it, and draws the pie as a tilted disc with
// its rim in place of the flat one. The widget, the saved picture and the printed page all come
// from the same drawing (QGraphicsView::render paints the foreground too).

#include <QChartView>
#include <QList>
#include <QPainterPath>
#include <QRectF>

namespace zel {

// One painted face of a 3D chart: the top or side of bar `item`, or the top or rim of slice
// `item`; the path in the chart's coordinates.
struct StatChartFace {
    enum class Kind { Top, Side, Slice, Rim };
    Kind kind;
    int item;
    QPainterPath path;
};

// The top and side faces of bars whose front faces are given, at a depth of `depth` pixels up
// and to the right (45 degrees). A bar without height has its top face only.
QList<StatChartFace> StatBarFaces(const QList<QRectF>& fronts, qreal depth);

// The faces of a pie of the values (clockwise from twelve o'clock, as the flat pie) as a tilted
// disc: the disc's top is the ellipse `top`, its rim `rim` pixels high. Each slice with a value
// above 0 has its top face; a slice has a rim face for the part of it on the near half of the
// disc (the far half's rim is hidden behind the top).
QList<StatChartFace> StatPieFaces(const QList<qreal>& values, const QRectF& top, qreal rim);

// The ellipse of a tilted pie's top inside an area, room left around it for the slices' labels.
QRectF StatPieTop(const QRectF& area);
// The rim's height of a tilted pie whose top is `top`.
qreal StatPieRim(const QRectF& top);

class StatChartView : public QChartView {
    Q_OBJECT
public:
    explicit StatChartView(QChart* chart, QWidget* parent = nullptr);

    // Drawn in 3D or flat; applied again to the chart's series after they are replaced.
    void setThreeD(bool on);
    bool threeD() const { return threeD_; }

    // The 3D faces as they are painted now (none when flat or without series).
    QList<StatChartFace> faces() const;

protected:
    void drawForeground(QPainter* painter, const QRectF& rect) override;

private:
    void paintBars(QPainter& painter) const;
    void paintPie(QPainter& painter) const;

    bool threeD_ = true;
};

} // namespace zel
