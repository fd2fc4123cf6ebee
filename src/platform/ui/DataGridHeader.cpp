/*
 * Paints the grid's two headers: column titles, which may be stacked in levels, and a narrow
 * column at the left that marks the current row. A title text is split at each "|", and
 * neighbouring columns that begin with the same parts share one cell above their own titles. The
 * size hint counts the levels and stores the number; the geometry, and from it painting and mouse
 * presses, divides the height by it. The row mark is worked out afresh at each paint from the
 * model's current row and the data set's state.
 */
#include "platform/ui/DataGridHeader.h"

#include "platform/db/DataSet.h"
#include "platform/ui/DataGridModel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionHeader>

namespace zel::ui {

namespace {
constexpr int TitleMargin = 6; // vertical room around a title line
}

DataGridTitles::DataGridTitles(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

SortMarker DataGridTitles::marker(int logical) const
{
    const auto it = markers_.find(logical);
    return it == markers_.end() ? SortMarker::None : it->second;
}

void DataGridTitles::setMarker(int logical, SortMarker marker)
{
    // One column at most carries a marker: setting one drops the others, and setting None clears
    // them all, whichever column is named.
    markers_.clear();
    if (marker != SortMarker::None)
        markers_[logical] = marker;
    viewport()->update();
}

void DataGridTitles::clearMarkers()
{
    if (markers_.empty())
        return;
    markers_.clear();
    viewport()->update();
}

void DataGridTitles::setTitleColor(const QColor& color)
{
    titleColor_ = color;
    viewport()->update();
}

// The title's levels from top to bottom: "A | B" gives "A" and "B". The list has at least one
// entry, also for an empty title or without a model, and the painting relies on that when it takes
// the last one.
QStringList DataGridTitles::partsOf(int logical) const
{
    if (!model())
        return {QString()};
    QStringList parts = model()->headerData(logical, Qt::Horizontal).toString().split(u'|');
    for (QString& p : parts)
        p = p.trimmed();
    return parts;
}

int DataGridTitles::lineHeight() const
{
    return fontMetrics().height() + TitleMargin;
}

QSize DataGridTitles::sizeHint() const
{
    QSize s = QHeaderView::sizeHint();
    int levels = 1;
    for (int i = 0; i < count(); ++i)
        levels = std::max(levels, int(partsOf(i).size()));
    // Stored from a const method because titleRect and mousePressEvent need the count between size
    // hints. Hidden columns count too, so hiding the deepest title does not lower the header.
    const_cast<DataGridTitles*>(this)->levels_ = levels;
    s.setHeight(levels * lineHeight());
    return s;
}

// True when the column lies under the same group cell at this level. All levels from the top must
// match, so "A|X|1" and "B|X|2" do not share "X". The level must be below the size of the parts
// passed in.
bool DataGridTitles::inGroup(int logical, const QStringList& parts, int level) const
{
    const QStringList other = partsOf(logical);
    if (other.size() <= level + 1)
        return false; // its own title reaches up to this level
    for (int j = 0; j <= level; ++j)
        if (other[j] != parts[j])
            return false;
    return true;
}

QRect DataGridTitles::titleRect(int logical, int level) const
{
    const QStringList parts = partsOf(logical);
    // A title deeper than the stored count still gets a line for each of its parts.
    const int levels = std::max(levels_, int(parts.size()));
    const int line = std::max(1, height() / levels);
    if (level < 0 || level >= int(parts.size()) || isSectionHidden(logical))
        return {};
    // The column's own title takes all the height left below its groups. With a height of 63 and
    // three levels a line is 21: a title of one part fills all 63, the last of two parts starts at
    // 21 and is 42 high.
    if (level == int(parts.size()) - 1) {
        const int top = level * line;
        return QRect(sectionViewportPosition(logical), top, sectionSize(logical), height() - top);
    }
    // Sections can be moved, so neighbours are sought in visual order; a group whose columns are
    // dragged apart becomes separate cells. Hidden sections are stepped over and do not split a
    // group, and as their size is zero, ending on one adds no width.
    const int v = visualIndex(logical);
    int left = v;
    int right = v;
    while (left > 0) {
        const int l = logicalIndex(left - 1);
        if (!isSectionHidden(l) && !inGroup(l, parts, level))
            break;
        --left;
    }
    while (right < count() - 1) {
        const int l = logicalIndex(right + 1);
        if (!isSectionHidden(l) && !inGroup(l, parts, level))
            break;
        ++right;
    }
    const int x0 = sectionViewportPosition(logicalIndex(left));
    const int last = logicalIndex(right);
    const int x1 = sectionViewportPosition(last) + sectionSize(last);
    return QRect(x0, level * line, x1 - x0, line);
}

void DataGridTitles::paintSection(QPainter* painter, const QRect& rect, int logical) const
{
    const QStringList parts = partsOf(logical);
    auto drawCell = [&](const QRect& r, const QString& text, Qt::Alignment align, SortMarker marker) {
        QStyleOptionHeader opt;
        initStyleOption(&opt);
        opt.rect = r;
        opt.section = logical;
        opt.text = text;
        opt.textAlignment = align;
        opt.position = QStyleOptionHeader::Middle;
        opt.selectedPosition = QStyleOptionHeader::NotAdjacent;
        opt.state |= QStyle::State_Raised;
        if (isEnabled())
            opt.state |= QStyle::State_Enabled;
        opt.sortIndicator = marker == SortMarker::Ascending ? QStyleOptionHeader::SortUp
            : marker == SortMarker::Descending              ? QStyleOptionHeader::SortDown
                                                            : QStyleOptionHeader::None;
        // Without a valid colour the palette's own text colours stay.
        if (titleColor_.isValid()) {
            opt.palette.setColor(QPalette::ButtonText, titleColor_);
            opt.palette.setColor(QPalette::WindowText, titleColor_);
        }
        style()->drawControl(QStyle::CE_Header, &opt, painter, this);
    };

    painter->save();
    // Needed because the group cells below are drawn at their full width, beyond this section; the
    // clip also keeps a group's centred text in one piece across its sections.
    painter->setClipRect(rect);
    // Upper levels: the group cell over all its sections, clipped to this one, so that the
    // sections of a group together draw one cell.
    for (int k = 0; k + 1 < parts.size(); ++k) {
        const QRect g = titleRect(logical, k);
        drawCell(QRect(g.left(), rect.top() + g.top(), g.width(), g.height()), parts[k], Qt::AlignCenter,
                 SortMarker::None);
    }
    const QRect own = titleRect(logical, int(parts.size()) - 1);
    const QVariant align = model() ? model()->headerData(logical, Qt::Horizontal, Qt::TextAlignmentRole) : QVariant();
    const Qt::Alignment a = align.isValid() ? align.value<Qt::Alignment>()
                                            : Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter);
    drawCell(QRect(rect.left(), rect.top() + own.top(), rect.width(), rect.height() - own.top()), parts.last(), a,
             marker(logical));
    painter->restore();
}

void DataGridTitles::mousePressEvent(QMouseEvent* event)
{
    const int logical = logicalIndexAt(event->position().toPoint());
    if (logical >= 0) {
        const int levels = std::max(1, levels_);
        const int line = std::max(1, height() / levels);
        const int partCount = int(partsOf(logical).size());
        // Set before the base class handles the press, so that slots it calls see the value for
        // this press. With two levels of 21 a press at y = 10 on "A|B" is on the group, not the
        // leaf; on a title of one part any height counts as the leaf.
        pressedOnLeaf_ = event->position().y() >= (partCount - 1) * line;
    }
    QHeaderView::mousePressEvent(event);
}

// ---- indicator column ----------------------------------------------------------------------

DataGridIndicator::DataGridIndicator(DataGrid* grid) : QHeaderView(Qt::Vertical, grid), grid_(grid)
{
    setSectionResizeMode(QHeaderView::Fixed);
    setSectionsClickable(true);
    setHighlightSections(false);
}

QSize DataGridIndicator::sizeHint() const
{
    return QSize(14, defaultSectionSize());
}

void DataGridIndicator::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    QStyleOptionHeader opt;
    initStyleOption(&opt);
    opt.rect = rect;
    opt.section = logicalIndex;
    opt.position = QStyleOptionHeader::Middle;
    opt.state |= QStyle::State_Raised;
    // Draws the section's background alone, without a label, so no row numbers appear.
    style()->drawControl(QStyle::CE_HeaderSection, &opt, painter, this);

    DataGridModel* m = grid_->gridModel();
    if (!m || m->currentRow() != logicalIndex)
        return;
    const zel::db::DataSet* ds = m->dataSet();
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The triangle is filled without an outline; the star and the edit mark are drawn with the pen
    // and must set one again.
    painter->setPen(Qt::NoPen);
    painter->setBrush(palette().color(QPalette::ButtonText));
    const QPointF c = QRectF(rect).center();
    if (ds && ds->state() == zel::db::DataSet::State::Insert) {
        painter->setPen(palette().color(QPalette::ButtonText));
        painter->drawText(rect, Qt::AlignCenter, QStringLiteral("*"));
    } else if (ds && ds->state() == zel::db::DataSet::State::Edit) {
        painter->setPen(QPen(palette().color(QPalette::ButtonText), 1.5));
        painter->drawLine(QPointF(c.x(), c.y() - 4), QPointF(c.x(), c.y() + 4));
        painter->drawLine(QPointF(c.x() - 2, c.y() - 4), QPointF(c.x() + 2, c.y() - 4));
        // Together the three strokes form an I-beam for a record being edited; a new record shows
        // a star, any other state the triangle.
        painter->drawLine(QPointF(c.x() - 2, c.y() + 4), QPointF(c.x() + 2, c.y() + 4));
    } else {
        const QPointF tri[3] = {QPointF(c.x() - 2.5, c.y() - 4), QPointF(c.x() + 2.5, c.y()),
                                QPointF(c.x() - 2.5, c.y() + 4)};
        painter->drawPolygon(tri, 3);
    }
    painter->restore();
}

} // namespace zel::ui
