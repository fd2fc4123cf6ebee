/*
 * Draws a schematic map of China with one tool button per entry of a fixed table and turns a click
 * into provinceClicked with the region's name. Buttons, outline and islands share one coordinate
 * system, fractions of the area inside a margin, which placeOf turns into pixels, so they stay
 * aligned at every window size. The constructor fills buttons_ in table order, and placeButtons
 * pairs the two by index. Placing runs at the end of the constructor and again on each resize,
 * while painting computes the outline afresh each time.
 */
#include "office/ProvinceMap.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using namespace zel;

namespace {

// Where each region's button stands, as fractions of the map's width (west to east) and height
// (north to south). Hand-placed from the regions' relative positions, spread out where they are
// small and close together so that no two buttons overlap.
struct ProvinceSpot {
    const char* name;
    double x, y;
};

// The order here is also the order of buttons_ and of provinceNames(). A new entry gets its
// button, name and place without any other change.
constexpr ProvinceSpot provinceSpots[] = {
    {"北京", 0.7, 0.27},   {"天津", 0.79, 0.33},  {"河北", 0.65, 0.35},  {"黑龙江", 0.86, 0.05}, {"吉林", 0.91, 0.145},
    {"辽宁", 0.85, 0.235}, {"内蒙古", 0.57, 0.2}, {"新疆", 0.15, 0.3},   {"西藏", 0.18, 0.62},   {"青海", 0.3, 0.49},
    {"宁夏", 0.47, 0.39},  {"山西", 0.565, 0.43}, {"山东", 0.76, 0.41},  {"陕西", 0.51, 0.52},   {"河南", 0.645, 0.515},
    {"湖南", 0.61, 0.69},  {"湖北", 0.62, 0.6},   {"安徽", 0.73, 0.575}, {"江苏", 0.82, 0.49},   {"上海", 0.9, 0.575},
    {"浙江", 0.82, 0.66},  {"福建", 0.8, 0.77},   {"四川", 0.41, 0.61},  {"重庆", 0.52, 0.61},   {"云南", 0.39, 0.78},
    {"贵州", 0.51, 0.72},  {"广西", 0.54, 0.82},  {"江西", 0.71, 0.69},  {"广东", 0.67, 0.82},   {"澳门", 0.63, 0.91},
    {"香港", 0.74, 0.9},   {"台湾", 0.9, 0.78},   {"海南", 0.54, 0.975}, {"甘肃", 0.38, 0.4},
};

// A coarse outline of the mainland in the same fractions, drawn as the map's background.
constexpr double mapOutline[][2] = {
    {0.02, 0.30}, {0.08, 0.18}, {0.18, 0.12}, {0.28, 0.18}, {0.40, 0.26}, {0.50, 0.20}, {0.60, 0.12}, {0.72, 0.10},
    {0.80, 0.00}, {0.90, 0.00}, {0.98, 0.10}, {0.96, 0.20}, {0.90, 0.26}, {0.84, 0.32}, {0.80, 0.30}, {0.82, 0.38},
    {0.88, 0.44}, {0.86, 0.50}, {0.93, 0.57}, {0.88, 0.68}, {0.82, 0.80}, {0.72, 0.87}, {0.60, 0.88}, {0.50, 0.88},
    {0.40, 0.88}, {0.34, 0.80}, {0.30, 0.70}, {0.20, 0.72}, {0.08, 0.62}, {0.03, 0.48},
};

// Pixels kept free on each side, because a button is centred on its spot and would otherwise reach
// over the edge: at a height of 460, 海南 (y 0.975) is centred at 425.
constexpr int mapMargin = 24;

} // namespace

ProvinceMap::ProvinceMap(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ProvinceMap"));
    for (const ProvinceSpot& spot : provinceSpots) {
        const QString name = QString::fromUtf8(spot.name);
        auto* b = new QToolButton(this);
        b->setObjectName(QStringLiteral("btn") + name);
        b->setText(name);
        b->setToolTip(name);
        b->setAutoRaise(true);
        b->setCursor(Qt::PointingHandCursor);
        // The name is captured by value, since the loop variable is gone by the time of a click.
        connect(b, &QToolButton::clicked, this, [this, name] { emit provinceClicked(name); });
        buttons_ << b;
    }
    islands_ = new QLabel(QStringLiteral("南海诸岛"), this);
    islands_->setObjectName(QStringLiteral("lblIslands"));
    islands_->setToolTip(QStringLiteral("南海诸岛"));
    islands_->setFrameShape(QFrame::Box);
    islands_->setAlignment(Qt::AlignCenter);
    // Comes last because it needs both the full button list and the islands label.
    placeButtons();
}

QStringList ProvinceMap::provinceNames()
{
    QStringList names;
    for (const ProvinceSpot& spot : provinceSpots)
        names << QString::fromUtf8(spot.name);
    return names;
}

QToolButton* ProvinceMap::provinceButton(const QString& name) const
{
    for (QToolButton* b : buttons_)
        if (b->text() == name)
            return b;
    return nullptr;
}

QSize ProvinceMap::sizeHint() const
{
    return {640, 460};
}

QSize ProvinceMap::minimumSizeHint() const
{
    return {560, 400};
}

// Turns fractions into pixels inside the margin, cutting off decimals. At 640 x 460 the inner area
// is 592 x 412, so 北京 (0.7, 0.27) lands at (24 + 414, 24 + 111) = (438, 135).
QPoint ProvinceMap::placeOf(double x, double y) const
{
    const int w = width() - 2 * mapMargin;
    const int h = height() - 2 * mapMargin;
    return {mapMargin + int(x * w), mapMargin + int(y * h)};
}

void ProvinceMap::placeButtons()
{
    for (int i = 0; i < buttons_.size(); ++i) {
        QToolButton* b = buttons_[i];
        // The size must be settled first, as centring the button on its spot uses half its width
        // and height.
        b->adjustSize();
        const QPoint c = placeOf(provinceSpots[i].x, provinceSpots[i].y);
        b->move(c.x() - b->width() / 2, c.y() - b->height() / 2);
    }
    islands_->adjustSize();
    // adjustSize has just reset the label to its natural size, so this extra room does not add up
    // over repeated resizes.
    islands_->resize(islands_->width() + 12, islands_->height() + 24);
    islands_->move(width() - islands_->width() - 6, height() - islands_->height() - 6);
}

void ProvinceMap::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void ProvinceMap::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), QColor(0xdd, 0xec, 0xf7)); // sea
    QPainterPath land;
    for (size_t i = 0; i < std::size(mapOutline); ++i) {
        const QPoint pt = placeOf(mapOutline[i][0], mapOutline[i][1]);
        if (i == 0)
            land.moveTo(pt);
        else
            land.lineTo(pt);
    }
    // Joins the last outline point to the first, so that the border is drawn all the way round.
    land.closeSubpath();
    p.setPen(QPen(QColor(0x8a, 0x7a, 0x5a), 1.5));
    p.setBrush(QColor(0xf4, 0xec, 0xd2));
    p.drawPath(land);
    // Taiwan and Hainan as small islands under their buttons.
    p.drawEllipse(placeOf(0.90, 0.78), 10, 18);
    // Both ellipses repeat the table's positions of 台湾 and 海南, so moving one of those buttons
    // means changing the numbers here too. The radii are pixels and do not grow with the window.
    p.drawEllipse(placeOf(0.54, 0.975), 16, 9);
}
