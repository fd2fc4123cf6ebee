/*
 * Turns screen positions into page positions and sends the resulting drawing to a page sink. A
 * Print method sets ItemTextHeight, has ToPage place the item (which may start a new page on the
 * sink), then draws at the returned point with sizes scaled to device pixels. ToPage reads shared
 * run state: PageOffset gathers what the breaks moved, ItemShift what long memos and panels push
 * down, PanelTail what lowers a footer. So begin comes first, and beginItem and BeginPanel come
 * before the items they affect. One sink paints on a painter fetched for each page; the other
 * records the calls by page, and replay sends them to another sink.
 */
#include "platform/ui/PrintPlacement.h"

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPaintDevice>
#include <QPainter>
#include <QScreen>

#include <cmath>

using namespace zel::ui;

namespace zel::ui {

int RoundEven(double value)
{
    return int(std::nearbyint(value)); // the default rounding mode: halves to even
}

// Defined out of line, which gives the abstract class's virtual table one home.
PageSink::~PageSink() = default;

// ---- PainterPageSink ----

PainterPageSink::PainterPageSink(std::function<QPainter*()> nextPage) : nextPage_(std::move(nextPage)) {}

PainterPageSink::~PainterPageSink() = default;

// A new painter does not have the last font set, so the remembered key is cleared and the next
// text sets its font again. The cached ascents stay valid because the pages share one resolution.
// If the callback returns null, the draw calls do nothing until a later page supplies a painter.
void PainterPageSink::newPage()
{
    painter_ = nextPage_();
    fontKey_.clear();
}

// fontKey_ and ascent_ change together, so the early return leaves the right ascent for drawText.
// Needs a non-null painter_, which the draw methods check first.
void PainterPageSink::useFont(const QFont& font)
{
    const QString key = font.key();
    if (key == fontKey_)
        return;
    fontKey_ = key;
    painter_->setFont(font);
    auto it = ascents_.constFind(key);
    if (it == ascents_.constEnd())
        it = ascents_.insert(key, QFontMetricsF(font, painter_->device()).ascent());
    ascent_ = *it;
}

// Sets the pen only when it differs, which spares the paint device a state change for runs of
// equal items.
void PainterPageSink::usePen(const QPen& pen)
{
    if (painter_->pen() != pen)
        painter_->setPen(pen);
}

void PainterPageSink::useBrush(const QBrush& brush)
{
    if (painter_->brush() != brush)
        painter_->setBrush(brush);
}

void PainterPageSink::drawText(QPoint at, const QString& text, const QFont& font, const QColor& color,
                               const QColor& background)
{
    if (!painter_ || text.isEmpty())
        return;
    useFont(font);
    usePen(QPen(color));
    // White and fully transparent backgrounds are skipped, so such text does not cover what was
    // drawn beneath it. Otherwise the fill is as wide as the text's advance and as high as the
    // font.
    if (background.isValid() && background != QColor(Qt::white) && background.alpha() != 0) {
        const QFontMetricsF fm(font, painter_->device());
        painter_->fillRect(QRectF(at, QSizeF(fm.horizontalAdvance(text), fm.height())), background);
    }
    // QPainter places text by its baseline, while callers give the top-left corner, so the ascent
    // is added.
    painter_->drawText(QPointF(at.x(), at.y() + ascent_), text);
}

void PainterPageSink::drawWrappedText(const QRect& rect, const QString& text, const QFont& font, const QColor& color)
{
    if (!painter_ || text.isEmpty())
        return;
    useFont(font);
    usePen(QPen(color));
    painter_->drawText(rect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
}

void PainterPageSink::drawLine(QPoint from, QPoint to, const QPen& pen)
{
    if (!painter_)
        return;
    usePen(pen);
    painter_->drawLine(from, to);
}

void PainterPageSink::drawRect(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    if (!painter_)
        return;
    usePen(pen);
    useBrush(brush);
    painter_->drawRect(rect);
}

void PainterPageSink::drawRoundedRect(const QRect& rect, int rx, int ry, const QPen& pen, const QBrush& brush)
{
    if (!painter_)
        return;
    usePen(pen);
    useBrush(brush);
    // Absolute size makes rx and ry device pixels; the relative mode would read them as
    // percentages of the rectangle.
    painter_->drawRoundedRect(rect, rx, ry, Qt::AbsoluteSize);
}

void PainterPageSink::drawEllipse(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    if (!painter_)
        return;
    usePen(pen);
    useBrush(brush);
    painter_->drawEllipse(rect);
}

void PainterPageSink::drawImage(const QRect& rect, const QImage& image)
{
    if (!painter_ || image.isNull())
        return;
    painter_->drawImage(rect, image);
}

// ---- RecordingPageSink ----

RecordingPageSink::Item& RecordingPageSink::add(Kind kind)
{
    // A draw call that comes before newPage opens the first page itself. The returned reference is
    // good only until the next item or page is appended.
    if (pages.isEmpty())
        pages.append(QList<Item>());
    pages.last().append(Item());
    Item& item = pages.last().last();
    item.kind = kind;
    return item;
}

void RecordingPageSink::drawText(QPoint at, const QString& text, const QFont& font, const QColor& color,
                                 const QColor& background)
{
    Item& i = add(Kind::Text);
    i.rect = QRect(at, QSize(0, 0));
    i.text = text;
    i.font = font;
    i.color = color;
    i.background = background;
}

void RecordingPageSink::drawWrappedText(const QRect& rect, const QString& text, const QFont& font, const QColor& color)
{
    Item& i = add(Kind::WrappedText);
    i.rect = rect;
    i.text = text;
    i.font = font;
    i.color = color;
}

void RecordingPageSink::drawLine(QPoint from, QPoint to, const QPen& pen)
{
    Item& i = add(Kind::Line);
    // The two points are stored as corners and not normalized, so a line drawn right to left or
    // upwards replays with its own start and end.
    i.rect = QRect(from, to);
    i.pen = pen;
}

void RecordingPageSink::drawRect(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    Item& i = add(Kind::Rect);
    i.rect = rect;
    i.pen = pen;
    i.brush = brush;
}

void RecordingPageSink::drawRoundedRect(const QRect& rect, int rx, int ry, const QPen& pen, const QBrush& brush)
{
    Item& i = add(Kind::RoundedRect);
    i.rect = rect;
    i.rx = rx;
    i.ry = ry;
    i.pen = pen;
    i.brush = brush;
}

void RecordingPageSink::drawEllipse(const QRect& rect, const QPen& pen, const QBrush& brush)
{
    Item& i = add(Kind::Ellipse);
    i.rect = rect;
    i.pen = pen;
    i.brush = brush;
}

void RecordingPageSink::drawImage(const QRect& rect, const QImage& image)
{
    Item& i = add(Kind::Image);
    i.rect = rect;
    i.image = image;
}

// Pages without items are replayed too, so page numbers stay the same. Coordinates go out as
// recorded, in the pixels of the original target.
void RecordingPageSink::replay(PageSink& sink) const
{
    for (const QList<Item>& page : pages) {
        sink.newPage();
        for (const Item& i : page) {
            switch (i.kind) {
            case Kind::Text:
                sink.drawText(i.rect.topLeft(), i.text, i.font, i.color, i.background);
                break;
            case Kind::WrappedText:
                sink.drawWrappedText(i.rect, i.text, i.font, i.color);
                break;
            case Kind::Line:
                sink.drawLine(i.rect.topLeft(), i.rect.bottomRight(), i.pen);
                break;
            case Kind::Rect:
                sink.drawRect(i.rect, i.pen, i.brush);
                break;
            case Kind::RoundedRect:
                sink.drawRoundedRect(i.rect, i.rx, i.ry, i.pen, i.brush);
                break;
            case Kind::Ellipse:
                sink.drawEllipse(i.rect, i.pen, i.brush);
                break;
            case Kind::Image:
                sink.drawImage(i.rect, i.image);
                break;
            }
        }
    }
}

QList<RecordingPageSink::Item> RecordingPageSink::texts(int page) const
{
    QList<Item> out;
    // Pages count from 1; a number out of range gives an empty list.
    if (page < 1 || page > pages.size())
        return out;
    for (const Item& i : pages[page - 1])
        if (i.kind == Kind::Text || i.kind == Kind::WrappedText)
            out.append(i);
    return out;
}

// ---- PrintPlacement ----

namespace {

// The pixel height of a font on the screen (the absolute value of a Windows font height).
int printFontPixelHeight(const QFont& font)
{
    // The pixel size is -1 for a font set in points; such a font is converted through the screen's
    // resolution. At 96 dpi, 9 points give 9 * 96 / 72 = 12 pixels.
    if (font.pixelSize() > 0)
        return font.pixelSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return qRound(font.pointSizeF() * dpi / 72.0);
}

} // namespace

// Keeps a reference to the sink, which must outlive this object.
PrintPlacement::PrintPlacement(PageSink& sink, int offsetX, int offsetY, double scale)
    : sink_(sink), offsetX_(offsetX), offsetY_(offsetY), scale_(scale)
{}

// Resets what an earlier run left behind, so one object can serve several runs. LineGap and the
// cached metrics are kept. Without this call PageBottom is 0, and ordinary items would each start
// a new page.
void PrintPlacement::begin(double scaleX, double scaleY, int pageBottom)
{
    ScaleX = scaleX;
    ScaleY = scaleY;
    PageBottom = pageBottom;
    PageNumber = 1;
    PageOffset = 0;
    PanelTail = 0;
    ItemShift = 0;
    ShiftThisItem = false;
    ItemTextHeight = 0;
    LastBottom = 0;
    MemoRect = QRect(0, 0, 0, 0);
    sink_.newPage();
}

// The reference points into the hash and may dangle once another font is inserted, so don't hold
// it across a call that measures a different font.
const QFontMetrics& PrintPlacement::metrics(const QFont& font)
{
    const QString key = font.key();
    auto it = metrics_.find(key);
    // Find and insert are used because QFontMetrics has no default constructor, which the hash's
    // operator[] would need.
    if (it == metrics_.end())
        it = metrics_.insert(key, QFontMetrics(font));
    return *it;
}

QFont PrintPlacement::scaled(const QFont& font) const
{
    // Returning early keeps fractional point sizes, which the integer sizes below would cut: at
    // scale 1.5, 9 points become 13, not 13.5.
    if (scale_ == 1.0)
        return font;
    QFont f = font;
    if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, int(f.pixelSize() * scale_)));
    else
        f.setPointSize(std::max(1, int(f.pointSizeF() * scale_)));
    return f;
}

QPen PrintPlacement::scaledPen(const QPen& pen) const
{
    // Widths are screen pixels: a line keeps its thickness on the printer.
    QPen p = pen;
    // Width 0 counts as 1, and the result is at least 1. With ScaleX 6.25 a pen of width 2 gives
    // 12.5, rounded to 12.
    p.setWidth(std::max(1, RoundEven(std::max(1, pen.width()) * ScaleX)));
    return p;
}

// An item is displaced when its left edge lies within the last memo's horizontal span, or its top
// is at or below the memo's bottom. For a memo spanning x 10 to 110 and y 20 to 60, an item at
// (200, 60) moves and one at (200, 30) stays. Before any memo the rectangle is empty at 0, 0, so
// items with y of 0 or more qualify and follow shifts made by panels.
void PrintPlacement::beginItem(const QRect& own)
{
    // Edges are computed from x plus width because QRect::right() and bottom() give one pixel
    // less.
    const int left = MemoRect.x(), right = MemoRect.x() + MemoRect.width();
    const int bottom = MemoRect.y() + MemoRect.height();
    ShiftThisItem = (own.x() >= left && own.x() <= right) || own.y() >= bottom;
}

QRect PrintPlacement::PageRect(const QRect& s) const
{
    const int ox = RoundEven(offsetX_ * ScaleX);
    const int oy = RoundEven(offsetY_ * ScaleY);
    // Takes off the height of the pages already finished and adds back what the breaks moved.
    const int dy = oy + (1 - PageNumber) * PageBottom + PageOffset;
    const int l = RoundEven(s.x() * ScaleX) + ox;
    const int t = RoundEven(s.y() * ScaleY) + dy;
    // The far edges are scaled and rounded themselves, not derived from a rounded width, so
    // neighbours that touch on the screen also touch on the page.
    const int r = RoundEven((s.x() + s.width()) * ScaleX) + ox;
    const int b = RoundEven((s.y() + s.height()) * ScaleY) + dy;
    return QRect(l, t, r - l, b - t);
}

// Callers must set ItemTextHeight first, since it decides the break. Besides returning the point,
// the call can start a page and updates LastBottom, so it should run once per item or line.
QPoint PrintPlacement::ToPage(int x, int y)
{
    if (ShiftThisItem)
        y += ItemShift;
    const QRect item(x, y, 0, ItemTextHeight);
    QRect r = PageRect(item);
    if (r.y() + r.height() >= PageBottom - RoundEven(32 * ScaleY)) {
        const int t = r.y();
        ++PageNumber;
        sink_.newPage();
        // Makes the item's top 0 on the new page, however far down it was, and later items keep
        // their distance from it. With scale 1, margin 25 and PageBottom 1000, an item at y 950
        // has t = 975, so PageOffset grows by 25 and the top becomes 950 + 25 - 1000 + 25 = 0.
        PageOffset += PageBottom - t;
        r = PageRect(item);
    }
    // Recorded without PanelTail and without the margin added below; BeginPanel measures the
    // remaining space from it.
    LastBottom = r.y() + r.height();
    // The top margin is added here as well, so an item moved to 0 by a break still starts below
    // the margin.
    return QPoint(r.x(), r.y() + PanelTail + RoundEven(offsetY_ * ScaleY));
}

void PrintPlacement::PrintText(int x, int y, const QString& text, const QFont& font, const QColor& color,
                               const QColor& background)
{
    ItemTextHeight = textHeight(font);
    const QPoint at = ToPage(x, y);
    sink_.drawText(at, text, scaled(font), color, background);
}

// Aligns in screen pixels with the unscaled font's measures, then places the result as ordinary
// text. In a rectangle at x 10 and 100 wide, centred text 40 wide starts at (10 + 110 - 40) / 2 =
// 40.
void PrintPlacement::PrintTextAligned(const QRect& rect, Qt::Alignment alignment, const QString& text,
                                      const QFont& font, const QColor& color)
{
    const QFontMetrics& fm = metrics(font);
    const int w = fm.horizontalAdvance(text), h = fm.height();
    const int left = rect.x(), right = rect.x() + rect.width();
    const int top = rect.y(), bottom = rect.y() + rect.height();
    int x = left;
    if (alignment & Qt::AlignHCenter)
        x = (left + right - w) / 2;
    else if (alignment & Qt::AlignRight)
        x = right - w;
    int y = top;
    if (alignment & Qt::AlignVCenter)
        y = (top + bottom - h) / 2;
    else if (alignment & Qt::AlignBottom)
        y = bottom - h;
    PrintText(x, y, text, font, color);
}

void PrintPlacement::PrintEditText(int x, int y, int height, const QString& text, const QFont& font,
                                   const QColor& color, const QColor& background, bool print)
{
    ItemTextHeight = textHeight(font);
    const QPoint at = ToPage(x, y);
    // Checked after ToPage, so an unwritten edit still breaks the page and moves LastBottom as a
    // written one would.
    if (!print)
        return;
    // Added after the break decision, which therefore depends on the text height alone. An edit 21
    // high with a 12 pixel font is lowered by 4.5 screen pixels, or 9 at ScaleY 2.
    const int down = RoundEven((height - printFontPixelHeight(font)) / 2.0 * ScaleY);
    sink_.drawText(QPoint(at.x(), at.y() + down), text, font, color, background);
}

void PrintPlacement::PrintRadioValue(int x, int y, int height, const QString& text, const QFont& font,
                                     const QColor& color)
{
    ItemTextHeight = textHeight(font);
    const QPoint at = ToPage(x, y);
    // The halving is an integer division: a height of 41 gives 20 - 2 = 18 screen pixels below the
    // group's top.
    sink_.drawText(QPoint(at.x(), at.y() + RoundEven(ScaleY * (height / 2 - 2))), text, font, color, Qt::white);
}

void PrintPlacement::PrintWrapped(int x, int y, QSize size, const QString& text, const QFont& font, const QColor& color)
{
    // The break is decided by the height of one line, not by the height of the box.
    ItemTextHeight = textHeight(font);
    const QPoint at = ToPage(x, y);
    sink_.drawWrappedText(QRect(at, QSize(RoundEven(size.width() * ScaleX), RoundEven(size.height() * ScaleY))), text,
                          font, color);
}

void PrintPlacement::PrintMemo(int x, int y, const QRect& ownBounds, const QStringList& lines, const QFont& font,
                               Qt::Alignment alignment, const QColor& color)
{
    // Remembered for the beginItem calls of the controls that follow.
    MemoRect = ownBounds;
    const int areaRight = x + ownBounds.width();
    const int areaBottom = y + ownBounds.height();
    const QFontMetrics& fm = metrics(font);
    const int d = fm.height();
    const QFont drawn = scaled(font);
    for (const QString& line : lines) {
        int left = x;
        if (alignment & Qt::AlignHCenter)
            left = (x + areaRight - fm.horizontalAdvance(line)) / 2;
        else if (alignment & Qt::AlignRight)
            left = areaRight - fm.horizontalAdvance(line);
        ItemTextHeight = d;
        // Each line is placed separately, so a memo can continue on the next page.
        const QPoint at = ToPage(left, y);
        sink_.drawText(at, line, drawn, color, Qt::white);
        y += d + 2 * LineGap;
    }
    // Added after the last line, so the overflow moves later items but not the memo itself, and it
    // accumulates over several memos. Five lines of height 16 with LineGap 1 advance y by 5 * 18 =
    // 90; in a box 60 high that adds 30.
    if (y > areaBottom)
        ItemShift += y - areaBottom;
}

void PrintPlacement::PrintImage(int x, int y, QSize size, const QImage& image)
{
    // A picture breaks to the next page by its own height.
    ItemTextHeight = size.height();
    // A null image still takes its place and may break the page, though the painter sink draws
    // nothing for it.
    const QPoint at = ToPage(x, y);
    sink_.drawImage(QRect(at, QSize(RoundEven(size.width() * ScaleX), RoundEven(size.height() * ScaleY))), image);
}

void PrintPlacement::PrintBevel(int x, int y, QSize size, BevelShape shape)
{
    ItemTextHeight = size.height();
    const QPoint at = ToPage(x, y);
    const int w = RoundEven(size.width() * ScaleX), h = RoundEven(size.height() * ScaleY);
    const QPen pen = scaledPen(QPen(Qt::black, 1, Qt::SolidLine));
    const int x1 = at.x(), y1 = at.y(), x2 = x1 + w, y2 = y1 + h;
    switch (shape) {
    // Box draws four separate lines and leaves the inside untouched, while Frame fills it with
    // white and covers whatever was drawn there earlier.
    case BevelShape::Box:
        sink_.drawLine({x1, y1}, {x2, y1}, pen);
        sink_.drawLine({x2, y1}, {x2, y2}, pen);
        sink_.drawLine({x2, y2}, {x1, y2}, pen);
        sink_.drawLine({x1, y2}, {x1, y1}, pen);
        break;
    case BevelShape::Frame:
        sink_.drawRect(QRect(x1, y1, w, h), pen, QBrush(Qt::white));
        break;
    case BevelShape::TopLine:
        sink_.drawLine({x1, y1}, {x2, y1}, pen);
        break;
    case BevelShape::BottomLine:
        sink_.drawLine({x1, y2}, {x2, y2}, pen);
        break;
    case BevelShape::LeftLine:
        sink_.drawLine({x1, y1}, {x1, y2}, pen);
        break;
    case BevelShape::RightLine:
        sink_.drawLine({x2, y1}, {x2, y2}, pen);
        break;
    // Draws nothing, but ToPage has already run, so a spacer can still break the page.
    case BevelShape::Spacer:
        break;
    }
}

void PrintPlacement::PrintShape(int x, int y, QSize size, ShapeKind kind, const QPen& pen, const QBrush& brush)
{
    ItemTextHeight = size.height();
    const QPoint at = ToPage(x, y);
    const int x2 = at.x() + RoundEven(size.width() * ScaleX);
    const int y2 = at.y() + RoundEven(size.height() * ScaleY);
    const QRect r(at.x(), at.y(), x2 - at.x(), y2 - at.y());
    const QPen p = pen.style() == Qt::NoPen ? pen : scaledPen(pen);
    // The corner ellipse is a fifth of the size; Qt takes its radii.
    const int rx = (x2 - at.x()) / 5 / 2, ry = (y2 - at.y()) / 5 / 2;
    switch (kind) {
    case ShapeKind::Rectangle:
        sink_.drawRect(r, p, brush);
        break;
    // Drawn without an outline, whatever pen was passed.
    case ShapeKind::Square:
        sink_.drawRect(r, Qt::NoPen, brush);
        break;
    case ShapeKind::RoundRect:
    case ShapeKind::RoundSquare:
        sink_.drawRoundedRect(r, rx, ry, p, brush);
        break;
    case ShapeKind::Ellipse:
    case ShapeKind::Circle:
        sink_.drawEllipse(r, p, brush);
        break;
    }
}

void PrintPlacement::BeginPanel(int tag, int height)
{
    // Ends the lowering set by an earlier footer; otherwise it would carry on into this panel's
    // items.
    PanelTail = 0;
    const int h = RoundEven(height * ScaleY); // the panel's height on the page
    // The shift is the space left on the page, turned back into screen pixels: with PageBottom
    // 1000, LastBottom 900 and ScaleY 2 it is 50. A panel higher than a whole page is not shifted,
    // since no page could hold it.
    if (tag == -8) {
        // Keep together: a panel that no longer fits goes to the next page whole.
        if (LastBottom + h > PageBottom && h <= PageBottom)
            ItemShift += RoundEven((PageBottom - LastBottom) / ScaleY);
    } else if (tag == -9) {
        // Footer: at the foot of this page, or of the next when it no longer fits here.
        if (h + LastBottom > PageBottom) {
            // Replaces the shift gathered so far instead of adding to it.
            ItemShift = RoundEven(double(PageBottom) * PageNumber / ScaleY) - height;
            // Counted from the top of the new page, where a breaking item lands at 0: with
            // PageBottom 1000, height 100 and ScaleY 1 the footer is lowered by 868.
            PanelTail = PageBottom - RoundEven((height + 32) * ScaleY);
        }
        // Still zero when the footer fits on this page, so the distance is counted from the last
        // item. With PageBottom 1000, LastBottom 300, height 100 and ScaleY 1 it is 568, which
        // takes an item at 300 to 868 before the margin.
        if (PanelTail == 0)
            PanelTail = PageBottom - h - LastBottom - RoundEven(32 * ScaleY);
    }
}

} // namespace zel::ui
