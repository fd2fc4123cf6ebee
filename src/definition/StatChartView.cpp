#include "definition/StatChartView.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QtMath>

namespace zel {

namespace {

// The pie's elevation of 315 degrees: the disc is seen from 45 degrees above.
const qreal PieTilt = qSin(qDegreesToRadians(45.0));
// The flat pie's share of its area (Qt Charts' default pie size), kept in 3D.
constexpr qreal PieShare = 0.7;
constexpr qreal RimShare = 0.12; // of the disc's width
constexpr qreal MaxBarDepth = 18;

// The angle of a share of the pie (0 at twelve o'clock, clockwise) in QPainterPath's degrees.
qreal pieAngle(qreal share)
{
    return 90 - share * 360;
}

QBarSeries* barSeriesOf(const QChart* chart)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* bars = qobject_cast<QBarSeries*>(s))
            return bars;
    return nullptr;
}

QPieSeries* pieSeriesOf(const QChart* chart)
{
    for (QAbstractSeries* s : chart->series())
        if (auto* pie = qobject_cast<QPieSeries*>(s))
            return pie;
    return nullptr;
}

// The front faces of the bars as Qt Charts draws them, in the scene's coordinates, and each
// bar's set.
QList<QRectF> barFronts(QChart* chart, QBarSeries* series, QList<QBarSet*>& sets)
{
    QList<QRectF> fronts;
    const QList<QBarSet*> all = series->barSets();
    if (all.isEmpty())
        return fronts;
    const qreal width = series->barWidth() / all.size();
    for (qsizetype s = 0; s < all.size(); ++s)
        for (int i = 0; i < all[s]->count(); ++i) {
            const qreal x0 = i - series->barWidth() / 2 + s * width;
            const QPointF top = chart->mapToPosition(QPointF(x0, all[s]->at(i)), series);
            const QPointF bottom = chart->mapToPosition(QPointF(x0 + width, 0), series);
            fronts << QRectF(top, bottom).normalized().translated(chart->pos());
            sets << all[s];
        }
    return fronts;
}

qreal barDepth(const QList<QRectF>& fronts)
{
    return fronts.isEmpty() ? 0 : qMin(MaxBarDepth, fronts.first().width() * 0.4);
}

} // namespace

QList<StatChartFace> StatBarFaces(const QList<QRectF>& fronts, qreal depth)
{
    QList<StatChartFace> faces;
    const QPointF back(depth, -depth);
    for (qsizetype i = 0; i < fronts.size(); ++i) {
        const QRectF& f = fronts[i];
        QPainterPath top;
        top.addPolygon(QPolygonF({f.topLeft(), f.topRight(), f.topRight() + back, f.topLeft() + back}));
        top.closeSubpath();
        faces.append({StatChartFace::Kind::Top, int(i), top});
        if (f.height() > 0) {
            QPainterPath side;
            side.addPolygon(QPolygonF({f.topRight(), f.bottomRight(), f.bottomRight() + back, f.topRight() + back}));
            side.closeSubpath();
            faces.append({StatChartFace::Kind::Side, int(i), side});
        }
    }
    return faces;
}

QList<StatChartFace> StatPieFaces(const QList<qreal>& values, const QRectF& top, qreal rim)
{
    QList<StatChartFace> rims;
    QList<StatChartFace> slices;
    qreal total = 0;
    for (qreal v : values)
        total += qMax<qreal>(0, v);
    if (total <= 0 || top.isEmpty())
        return {};
    const QRectF bottom = top.translated(0, rim);
    qreal done = 0;
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (values[i] <= 0)
            continue;
        const qreal from = pieAngle(done / total);
        done += values[i];
        const qreal to = pieAngle(done / total); // to < from: clockwise
        QPainterPath slice(top.center());
        slice.arcTo(top, from, to - from);
        slice.closeSubpath();
        slices.append({StatChartFace::Kind::Slice, int(i), slice});
        // The near half of the disc lies between -180 and 0 degrees (the angles of a slice run
        // from 90 down to -270).
        const qreal lo = qMax<qreal>(to, -180);
        const qreal hi = qMin<qreal>(from, 0);
        if (rim > 0 && hi > lo) {
            QPainterPath side;
            side.arcMoveTo(top, lo);
            side.arcTo(top, lo, hi - lo);
            side.arcTo(bottom, hi, lo - hi);
            side.closeSubpath();
            rims.append({StatChartFace::Kind::Rim, int(i), side});
        }
    }
    // The rim lies under the top: painted first.
    return rims + slices;
}

QRectF StatPieTop(const QRectF& area)
{
    // The disc and its rim fit the flat pie's share of the area's width and height.
    const qreal width = qMin(area.width(), area.height() / (PieTilt + RimShare)) * PieShare;
    const qreal height = width * PieTilt;
    const qreal rim = width * RimShare;
    const QPointF c = area.center();
    return QRectF(c.x() - width / 2, c.y() - (height + rim) / 2, width, height);
}

qreal StatPieRim(const QRectF& top)
{
    return top.width() * RimShare;
}

StatChartView::StatChartView(QChart* chart, QWidget* parent) : QChartView(chart, parent)
{
    // The 3D faces are painted over the scene, not as its items: a change of any item repaints the
    // whole view, so that no face or label is cut at the edge of the changed part.
    setViewportUpdateMode(QGraphicsView::FullViewportUpdate);
}

void StatChartView::setThreeD(bool on)
{
    threeD_ = on;
    // The tilted disc takes the flat pie's place; its legend stays.
    if (QPieSeries* pie = pieSeriesOf(chart()))
        pie->setOpacity(on ? 0.0 : 1.0);
    if (scene())
        scene()->update();
    viewport()->update();
}

QList<StatChartFace> StatChartView::faces() const
{
    if (!threeD_)
        return {};
    if (QBarSeries* bars = barSeriesOf(chart())) {
        QList<QBarSet*> sets;
        const QList<QRectF> fronts = barFronts(chart(), bars, sets);
        return StatBarFaces(fronts, barDepth(fronts));
    }
    if (QPieSeries* pie = pieSeriesOf(chart())) {
        QList<qreal> values;
        for (const QPieSlice* s : pie->slices())
            values << s->value();
        const QRectF top = StatPieTop(chart()->mapRectToScene(chart()->plotArea()));
        return StatPieFaces(values, top, StatPieRim(top));
    }
    return {};
}

void StatChartView::drawForeground(QPainter* painter, const QRectF& rect)
{
    QChartView::drawForeground(painter, rect);
    if (!threeD_)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (barSeriesOf(chart()))
        paintBars(*painter);
    else if (pieSeriesOf(chart()))
        paintPie(*painter);
    painter->restore();
}

void StatChartView::paintBars(QPainter& painter) const
{
    QBarSeries* bars = barSeriesOf(chart());
    QList<QBarSet*> sets;
    const QList<QRectF> fronts = barFronts(chart(), bars, sets);
    for (const StatChartFace& face : StatBarFaces(fronts, barDepth(fronts))) {
        const QColor base = sets[face.item]->color();
        painter.setPen(QPen(base.darker(170), 0.8));
        painter.setBrush(face.kind == StatChartFace::Kind::Top ? base.lighter(125) : base.darker(145));
        painter.drawPath(face.path);
    }
}

void StatChartView::paintPie(QPainter& painter) const
{
    QPieSeries* pie = pieSeriesOf(chart());
    const QList<QPieSlice*> slices = pie->slices();
    QList<qreal> values;
    qreal total = 0;
    for (QPieSlice* s : slices) {
        values << s->value();
        total += qMax<qreal>(0, s->value());
    }
    const QRectF top = StatPieTop(chart()->mapRectToScene(chart()->plotArea()));
    const qreal rim = StatPieRim(top);
    for (const StatChartFace& face : StatPieFaces(values, top, rim)) {
        const QColor base = slices[face.item]->brush().color();
        painter.setPen(QPen(base.darker(160), 0.8));
        painter.setBrush(face.kind == StatChartFace::Kind::Rim ? base.darker(140) : base);
        painter.drawPath(face.path);
    }
    // The labels outside the disc at the middle of their slices, each with a short arm.
    qreal done = 0;
    for (QPieSlice* s : slices) {
        if (s->value() <= 0 || total <= 0)
            continue;
        const qreal angle = pieAngle((done + s->value() / 2) / total);
        done += s->value();
        if (!s->isLabelVisible() || s->label().isEmpty())
            continue;
        QPainterPath at;
        at.arcMoveTo(top, angle);
        QPointF anchor = at.currentPosition();
        if (anchor.y() > top.center().y())
            anchor.ry() += rim; // the near half: from the rim's edge
        const qreal rad = qDegreesToRadians(angle);
        const QPointF elbow = anchor + QPointF(qCos(rad), -qSin(rad)) * 14;
        const bool right = qCos(rad) >= 0;
        const QPointF end = elbow + QPointF(right ? 8 : -8, 0);
        painter.setPen(QPen(s->labelColor(), 1));
        painter.drawPolyline(QPolygonF({anchor, elbow, end}));
        painter.setFont(s->labelFont());
        // The text as the painter lays it out (its fallback fonts for Chinese included).
        const QRectF need = painter.boundingRect(QRectF(), Qt::AlignLeft | Qt::AlignTop, s->label());
        const QRectF box(right ? end.x() + 2 : end.x() - 2 - need.width(), end.y() - need.height() / 2, need.width(),
                         need.height());
        painter.drawText(box, Qt::AlignVCenter | Qt::TextDontClip | (right ? Qt::AlignLeft : Qt::AlignRight),
                         s->label());
    }
}

} // namespace zel
