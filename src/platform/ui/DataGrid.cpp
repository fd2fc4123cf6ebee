#include "platform/ui/DataGrid.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/FieldValues.h"
#include "platform/text/IniFile.h"
#include "platform/ui/CellEditors.h"
#include "platform/ui/DataGridEditing.h"
#include "platform/ui/DataGridHeader.h"
#include "platform/ui/DataGridModel.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStaticText>

#include <algorithm>
#include <optional>

namespace zel::ui {

using zel::db::Bookmark;
using zel::db::DataSet;
using zel::db::DbError;
using zel::db::Field;
using zel::db::FieldType;

namespace {

const QString LayoutKeyPrefix = QStringLiteral("Column.");
constexpr int DefaultMaxWidth = 200;

} // namespace

// The footer rows below the records, aligned with the columns.
class DataGridFooter : public QWidget {
public:
    explicit DataGridFooter(DataGrid* grid) : QWidget(grid), grid_(grid) {}

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DataGrid* grid_;
};

struct DataGrid::Private {
    DataGridModel model;
    DataGridTitles* titles = nullptr;
    DataGridIndicator* indicator = nullptr;
    DataGridDelegate* delegate = nullptr;
    DataGridFooter* footer = nullptr;
    int footerRows = 0;
    bool readOnly = false;
    bool titleSort = true;
    QColor alternate;
    QColor textColor;
    bool rowLines = true;
    bool columnLines = true;
    bool following = false; // the grid is moving the dataset, or the other way round
    bool inGeometries = false;
    bool followQueued = false;
    bool insertAboveTop = false;  // rows read are being inserted above the first row shown
    bool insertOutOfView = false; // rows read are being inserted above or below the rows shown
    int rowsShifted = 0;          // rows the scroll bar moves past (they arrived above the top)
    int offsetBefore = 0;         // the row header's offset before they arrived
    // Selection kept across a reset of the rows.
    QList<Bookmark> keptSelection;
    int keptColumn = -1;
    // Footer values by footer row and column, computed when first shown.
    mutable std::vector<std::vector<QString>> footerTexts;
    mutable bool footerValid = false;
    std::vector<QMetaObject::Connection> dsConnections;
    int sizedColumns = -1;          // column count the widths were last set for
    std::vector<bool> sizedByField; // per column: its width is its own or comes from its field
    std::shared_ptr<const CellEditors> editors;

    // Cell texts as last drawn, by text: shaped (and elided) once, drawn from their glyphs on the
    // paints after. Emptied when full or when the font or a width changes what they look like.
    struct ShapedText {
        int width = 0; // the width the text was elided to
        QStaticText text;
    };
    static constexpr qsizetype MaxShapedTexts = 2048;
    mutable QHash<QString, ShapedText> shaped;
    mutable QFont shapedFont;
    const QStaticText& shapedText(const QString& line, const QStyleOptionViewItem& option, int width) const;
};

// The text as one line in `width` pixels (elided with "…" when wider), shaped for drawing.
const QStaticText& DataGrid::Private::shapedText(const QString& line, const QStyleOptionViewItem& option,
                                                 int width) const
{
    if (option.font != shapedFont) {
        shaped.clear();
        shapedFont = option.font;
    }
    auto it = shaped.find(line);
    if (it != shaped.end() && it->width == width)
        return it->text;
    if (it == shaped.end() && shaped.size() >= MaxShapedTexts)
        shaped.clear();
    auto prepare = [&option](const QString& text) {
        QStaticText st(text);
        st.setTextFormat(Qt::PlainText);
        st.prepare(QTransform(), option.font);
        return st;
    };
    // Most texts fit: they are shaped once. A wider one is elided and shaped again.
    QStaticText st = prepare(line);
    if (st.size().width() > width)
        st = prepare(option.fontMetrics.elidedText(line, Qt::ElideRight, width));
    ShapedText& entry = shaped[line];
    entry.width = width;
    entry.text = std::move(st);
    return entry.text;
}

DataGrid::DataGrid(QWidget* parent)
    : QTableView(parent), d(std::make_unique<Private>()), ed(std::make_unique<Editing>())
{
    d->titles = new DataGridTitles(this);
    setHorizontalHeader(d->titles);
    d->indicator = new DataGridIndicator(this);
    setVerticalHeader(d->indicator);
    d->delegate = new DataGridDelegate(this);
    setItemDelegate(d->delegate);
    auto* footer = new DataGridFooter(this);
    footer->hide();
    setModel(&d->model);
    d->footer = footer;

    // One row height for every row: nothing is measured per row.
    const int rowHeight = fontMetrics().height() + 6;
    verticalHeader()->setMinimumSectionSize(rowHeight);
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setVerticalScrollMode(ScrollPerItem);
    setHorizontalScrollMode(ScrollPerPixel);
    setSelectionBehavior(SelectRows);
    setSelectionMode(ExtendedSelection);
    setEditTriggers(DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked);
    setTabKeyNavigation(true);
    setShowGrid(false); // the delegate draws the lines it is told to
    setWordWrap(false);
    setCornerButtonEnabled(false);

    connect(d->titles, &QHeaderView::sectionClicked, this, &DataGrid::onTitleClicked);
    connect(d->titles, &QHeaderView::sectionResized, d->footer, qOverload<>(&QWidget::update));
    connect(d->titles, &QHeaderView::sectionMoved, d->footer, qOverload<>(&QWidget::update));
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, d->footer, qOverload<>(&QWidget::update));
    connect(&d->model, &DataGridModel::editRefused, this, &DataGrid::onModelRefused);
    connect(&d->model, &DataGridModel::rowsAboutToReset, this, &DataGrid::rememberSelection);
    connect(&d->model, &DataGridModel::rowsWereReset, this, &DataGrid::restoreSelection);
    auto changed = [this] { updateFooters(); };
    connect(&d->model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(&d->model, &QAbstractItemModel::rowsRemoved, this, changed);
    // After a delete the record that took the deleted one's place is current: it is brought into
    // view, and selected when the delete left nothing selected.
    connect(&d->model, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (!currentIndex().isValid())
            return;
        if (!selectionModel()->hasSelection())
            selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        showCurrent();
    });
    connect(&d->model, &QAbstractItemModel::dataChanged, this, changed);
    connect(&d->model, &QAbstractItemModel::modelReset, this, changed);
    // Rows read while the last ones are shown arrive above them: the rows in view stay in view.
    connect(&d->model, &QAbstractItemModel::rowsAboutToBeInserted, this, [this](const QModelIndex&, int first, int) {
        const bool loading = dataSet() && dataSet()->isLoading();
        const int top = rowAt(0);
        const int bottom = rowAt(viewport()->height() - 1); // -1: the rows end above it
        d->insertAboveTop = loading && top >= 0 && first <= top;
        d->insertOutOfView = d->insertAboveTop || (loading && bottom >= 0 && first > bottom);
        d->offsetBefore = verticalHeader()->offset();
    });
    connect(&d->model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first, int last) {
        d->insertOutOfView = false;
        if (!d->insertAboveTop)
            return;
        d->insertAboveTop = false;
        updateGeometries();
        d->rowsShifted = last - first + 1;
        verticalScrollBar()->setValue(verticalScrollBar()->value() + (last - first + 1));
        d->rowsShifted = 0;
    });
    // The end of the scroll bar is the last record: when it is not read yet, the rest is read.
    connect(verticalScrollBar(), &QAbstractSlider::actionTriggered, this, [this] {
        QScrollBar* bar = verticalScrollBar();
        DataSet* ds = dataSet();
        if (!ds || !ds->isActive() || ds->lastRecordRead() || bar->sliderPosition() < bar->maximum())
            return;
        try {
            ds->waitForLoaded();
        } catch (const DbError&) {
            return; // the dataset closed and said why
        }
        updateGeometries();
        bar->setSliderPosition(bar->maximum());
    });
}

DataGrid::~DataGrid()
{
    for (const auto& c : d->dsConnections)
        disconnect(c);
    // Editors still open die with the grid's children; their last events must not reach a
    // delegate that asks the grid, which is no longer one by then.
    delete d->delegate;
}

DataGridModel* DataGrid::gridModel() const
{
    return &d->model;
}

void DataGrid::setDataSet(DataSet* dataSet)
{
    for (const auto& c : d->dsConnections)
        disconnect(c);
    d->dsConnections.clear();
    d->model.setDataSet(dataSet);
    if (dataSet) {
        for (auto signal : {&DataSet::scrolled, &DataSet::stateChanged, &DataSet::layoutChanged, &DataSet::dataChanged})
            d->dsConnections.push_back(connect(dataSet, signal, this, &DataGrid::followDataSet));
        d->dsConnections.push_back(
            connect(dataSet, &DataSet::updateRecordRequested, this, &DataGrid::commitOpenEditor));
        d->dsConnections.push_back(connect(dataSet, &DataSet::stateChanged, this, &DataGrid::closeEditorAfterPost));
        d->dsConnections.push_back(connect(dataSet, &DataSet::loadFinished, this, [this] {
            updateFooters();
            viewport()->update();
        }));
    }
    restoreSelection();
}

DataSet* DataGrid::dataSet() const
{
    return d->model.dataSet();
}

// ---- columns -------------------------------------------------------------------------------

void DataGrid::setColumns(std::vector<GridColumn> columns)
{
    d->model.setColumns(std::move(columns));
    d->sizedColumns = -1;
    restoreSelection();
}

void DataGrid::addColumn(GridColumn column)
{
    std::vector<GridColumn> all = d->model.columns();
    if (d->model.columnCount() > 0 && all.size() == size_t(d->model.columnCount()) && d->sizedColumns >= 0) {
        // keep what the user changed on the columns there are
        for (int i = 0; i < int(all.size()); ++i) {
            all[size_t(i)].width = columnWidth(i);
            all[size_t(i)].visible = !isColumnHidden(i);
        }
    }
    all.push_back(std::move(column));
    setColumns(std::move(all));
}

void DataGrid::clearColumns()
{
    setColumns({});
}
int DataGrid::gridColumnCount() const
{
    return d->model.columnCount();
}
const GridColumn& DataGrid::gridColumn(int index) const
{
    return d->model.columns().at(size_t(index));
}

int DataGrid::findColumn(const QString& fieldName) const
{
    const auto& cols = d->model.columns();
    for (size_t i = 0; i < cols.size(); ++i)
        if (cols[i].fieldName.compare(fieldName.trimmed(), Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

Field* DataGrid::columnField(int index) const
{
    return d->model.field(index);
}

// Widths and visibility of the declared columns, set once per set of columns.
static int defaultWidth(const Field* f, const QFontMetrics& fm)
{
    if (!f)
        return 80;
    if (zel::db::isDateType(f->type()))
        return fm.horizontalAdvance(QStringLiteral("0000-00-00 00:00")) + 10;
    if (zel::db::isNumericType(f->type()))
        return 80;
    const int chars = std::clamp(f->size() > 0 ? f->size() : 10, 4, 30);
    return std::min(DefaultMaxWidth, chars * fm.averageCharWidth() + 10);
}

// ---- footers -------------------------------------------------------------------------------

void DataGrid::setFooterRowCount(int rows)
{
    d->footerRows = std::max(0, rows);
    d->footerValid = false;
    updateGeometries();
    d->footer->update();
}

int DataGrid::footerRowCount() const
{
    return d->footerRows;
}

void DataGrid::updateFooters()
{
    d->footerValid = false;
    if (d->footerRows > 0)
        d->footer->update();
}

QString DataGrid::footerText(int row, int column) const
{
    if (row < 0 || row >= d->footerRows || column < 0 || column >= d->model.columnCount())
        return {};
    if (!d->footerValid) {
        d->footerTexts.assign(size_t(d->footerRows), std::vector<QString>(size_t(d->model.columnCount())));
        DataSet* ds = dataSet();
        for (int c = 0; c < d->model.columnCount(); ++c) {
            const GridColumn& col = d->model.columns()[size_t(c)];
            Field* f = d->model.field(c);
            std::optional<DataSet::Totals> totals;
            for (int r = 0; r < d->footerRows && r < int(col.footers.size()); ++r) {
                const FooterCell& cell = col.footers[size_t(r)];
                QString& out = d->footerTexts[size_t(r)][size_t(c)];
                if (cell.kind == FooterKind::Static) {
                    out = cell.text;
                    continue;
                }
                // Totals wait for the last rows of a progressive open.
                if (cell.kind == FooterKind::None || !f || !ds || !ds->isActive() || ds->isLoading())
                    continue;
                if (!totals)
                    totals = ds->totals(f);
                switch (cell.kind) {
                case FooterKind::Sum:
                    out = f->formatNumber(totals->sum);
                    break;
                case FooterKind::Average:
                    out = totals->numbers > 0 ? f->formatNumber(totals->sum / double(totals->numbers)) : QString();
                    break;
                case FooterKind::Count:
                    out = QString::number(totals->values);
                    break;
                default:
                    break;
                }
            }
        }
        d->footerValid = true;
        // A total wider than its column widens the column, once the painting is over.
        auto* self = const_cast<DataGrid*>(this);
        QMetaObject::invokeMethod(
            self, [self] { self->fitFooterTexts(); }, Qt::QueuedConnection);
    }
    return d->footerTexts[size_t(row)][size_t(column)];
}

// Footer values are shown whole: a column narrower than one of its values grows to fit it.
void DataGrid::fitFooterTexts()
{
    if (!d->footerValid)
        return;
    const QFontMetrics fm = fontMetrics();
    for (int c = 0; c < d->model.columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        int needed = 0;
        for (int r = 0; r < d->footerRows; ++r) {
            const QString& text = d->footerTexts[size_t(r)][size_t(c)];
            if (!text.isEmpty())
                needed = std::max(needed, fm.horizontalAdvance(text) + 8); // the cell's margins and line
        }
        if (columnWidth(c) < needed)
            setColumnWidth(c, needed);
    }
}

void DataGrid::rowCountChanged(int oldCount, int newCount)
{
    if (d->insertOutOfView && newCount > oldCount) {
        updateGeometries();
        return;
    }
    QTableView::rowCountChanged(oldCount, newCount);
}

// Rows that arrived above the first row shown move the scroll bar past them, and the row header
// with it. When the rows in view are then the same ones in the same places (rows have one
// height), they are not painted again.
void DataGrid::scrollContentsBy(int dx, int dy)
{
    if (dy == 0 || d->rowsShifted == 0 || verticalScrollMode() != ScrollPerItem) {
        QTableView::scrollContentsBy(dx, dy);
        return;
    }
    QHeaderView* rows = verticalHeader();
    const QScrollBar* bar = verticalScrollBar();
    if (bar->maximum() > 0 && bar->value() == bar->maximum())
        rows->setOffsetToLastSection();
    else
        rows->setOffsetToSectionPosition(bar->value());
    if (rows->offset() != d->offsetBefore + d->rowsShifted * rows->defaultSectionSize())
        viewport()->update();
    if (dx != 0)
        QTableView::scrollContentsBy(dx, 0);
}

int DataGrid::footerHeight() const
{
    return d->footerRows * verticalHeader()->defaultSectionSize();
}

// The footer takes a strip below the rows: the base class lays out the headers and scroll bars
// for a viewport without it, then the viewport gives up the strip and the vertical range is set
// for the rows that still fit (rows have one height).
void DataGrid::updateGeometries()
{
    if (!d->footer) { // still being built
        QTableView::updateGeometries();
        return;
    }
    if (d->inGeometries)
        return;
    d->inGeometries = true;
    QTableView::updateGeometries();
    const QMargins m = viewportMargins();
    const int footer = footerHeight();
    if (m.bottom() != footer)
        setViewportMargins(m.left(), m.top(), m.right(), footer);
    const QRect vp = viewport()->geometry();
    if (!verticalHeader()->isHidden())
        verticalHeader()->setGeometry(vp.left() - m.left(), vp.top(), m.left(), vp.height());
    if (footer > 0) {
        const int rowHeight = verticalHeader()->defaultSectionSize();
        const int rows = d->model.rowCount();
        const int fit = std::max(1, vp.height() / std::max(1, rowHeight));
        if (verticalScrollMode() == ScrollPerItem) {
            verticalScrollBar()->setRange(0, std::max(0, rows - fit));
            verticalScrollBar()->setPageStep(fit);
        } else {
            verticalScrollBar()->setPageStep(vp.height());
            verticalScrollBar()->setRange(0, std::max(0, rows * rowHeight - vp.height()));
        }
        d->footer->setGeometry(vp.left() - m.left(), vp.bottom() + 1, vp.width() + m.left(), footer);
        d->footer->show();
        d->footer->raise();
    } else {
        d->footer->hide();
    }
    d->inGeometries = false;
}

void DataGridFooter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette& pal = grid_->palette();
    p.fillRect(rect(), pal.button());
    const int rowHeight = grid_->verticalHeader()->defaultSectionSize();
    const int left = grid_->viewport()->x() - x();
    QHeaderView* h = grid_->horizontalHeader();
    const QPen line(pal.color(QPalette::Mid));
    p.setPen(line);
    p.drawLine(0, 0, width(), 0);
    p.setFont(grid_->font());
    for (int r = 0; r < grid_->footerRowCount(); ++r) {
        const int top = r * rowHeight;
        for (int v = 0; v < h->count(); ++v) {
            const int c = h->logicalIndex(v);
            if (h->isSectionHidden(c))
                continue;
            const int x0 = left + h->sectionViewportPosition(c);
            const int w = h->sectionSize(c);
            if (x0 + w < left || x0 > width())
                continue;
            const QRect cell(x0, top, w, rowHeight);
            p.save();
            p.setClipRect(QRect(left, 0, width() - left, height()));
            p.setPen(line);
            p.drawLine(cell.topRight(), cell.bottomRight());
            p.drawLine(cell.bottomLeft(), cell.bottomRight());
            const QString text = grid_->footerText(r, c);
            if (!text.isEmpty()) {
                const GridColumn& col = grid_->gridColumn(c);
                const bool label = r < int(col.footers.size()) && col.footers[size_t(r)].kind == FooterKind::Static;
                const Qt::Alignment a = label ? Qt::AlignLeft : Qt::AlignRight;
                p.setPen(pal.color(QPalette::ButtonText));
                p.drawText(cell.adjusted(3, 0, -3, 0), int(a | Qt::AlignVCenter),
                           p.fontMetrics().elidedText(text, Qt::ElideRight, w - 6));
            }
            p.restore();
        }
        p.drawLine(0, top + rowHeight - 1, left, top + rowHeight - 1);
    }
}

// ---- look ----------------------------------------------------------------------------------

void DataGrid::setReadOnly(bool readOnly)
{
    d->readOnly = readOnly;
    d->model.setReadOnly(readOnly);
    if (readOnly && ownsEditor(ed->editor))
        closeEditor(ed->editor, QAbstractItemDelegate::RevertModelCache);
}

bool DataGrid::isReadOnly() const
{
    return d->readOnly;
}
void DataGrid::setHoldEdits(bool on)
{
    d->model.setHoldEdits(on);
}
bool DataGrid::holdsEdits() const
{
    return d->model.holdsEdits();
}

void DataGrid::setTitleFont(const QFont& font)
{
    horizontalHeader()->setFont(font);
    horizontalHeader()->updateGeometry();
    updateGeometries();
}

void DataGrid::setTitleTextColor(const QColor& color)
{
    d->titles->setTitleColor(color);
}

void DataGrid::setTextColor(const QColor& color)
{
    d->textColor = color;
    viewport()->update();
}

void DataGrid::setGridLines(bool rowLines, bool columnLines)
{
    d->rowLines = rowLines;
    d->columnLines = columnLines;
    viewport()->update();
}

void DataGrid::setAlternateRowColor(const QColor& color)
{
    d->alternate = color;
    viewport()->update();
}

QColor DataGrid::alternateRowColor() const
{
    return d->alternate;
}

void DataGrid::setCellEditors(std::shared_ptr<const CellEditors> editors)
{
    d->editors = std::move(editors);
    viewport()->update();
}

const CellEditors* DataGrid::cellEditors() const
{
    return d->editors.get();
}

int DataGrid::editorKind(int column) const
{
    if (!d->editors || column < 0 || column >= gridColumnCount())
        return 0;
    const GridColumn& col = gridColumn(column);
    if (col.editorKind >= 0)
        return col.editorKind;
    const Field* f = columnField(column);
    return f ? d->editors->kindOf(col, *f) : 0;
}

void DataGridDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const DataGrid::Private& d = *grid_->d;
    const int row = index.row();
    const int column = index.column();
    const int position = d.model.positionOfRow(row);

    QColor background = index.data(Qt::BackgroundRole).value<QColor>();
    if (!background.isValid() && d.alternate.isValid() && row % 2 == 1)
        background = d.alternate;
    if (!background.isValid())
        background = option.palette.color(QPalette::Base);
    QColor text = d.textColor.isValid() ? d.textColor : option.palette.color(QPalette::Text);
    if (grid_->cellParams)
        grid_->cellParams(position, column, background, text);
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        background = option.palette.color(grid_->hasFocus() ? QPalette::Active : QPalette::Inactive,
                                          QPalette::Highlight);
        text = option.palette.color(grid_->hasFocus() ? QPalette::Active : QPalette::Inactive,
                                    QPalette::HighlightedText);
    }
    const QRect r = option.rect;
    painter->fillRect(r, background);

    bool drawn = false;
    // Editors' and the owner's painting get the colours in the palette; plain text needs none.
    const int kind = grid_->editorKind(column);
    if (kind > 0 || grid_->paintCell) {
        QStyleOptionViewItem opt = option;
        opt.palette.setColor(QPalette::Base, background);
        opt.palette.setColor(QPalette::Text, text);
        if (kind > 0) {
            const Field* f = grid_->columnField(column);
            drawn = f && d.editors->paint(kind, painter, opt, *f, position);
        }
        if (!drawn && grid_->paintCell)
            drawn = grid_->paintCell(painter, opt, position, column);
    }
    if (!drawn) {
        if (d.model.isCheckColumn(column)) {
            QStyleOptionButton check;
            const int size = grid_->style()->pixelMetric(QStyle::PM_IndicatorWidth, &option, grid_);
            check.rect = QRect(r.center().x() - size / 2, r.center().y() - size / 2, size, size);
            check.state = QStyle::State_Enabled
                | (index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                         : QStyle::State_Off);
            check.palette = option.palette;
            grid_->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &check, painter, grid_);
        } else {
            const QString s = index.data(Qt::DisplayRole).toString();
            if (!s.isEmpty()) {
                const Qt::Alignment a = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
                painter->setPen(text);
                painter->setFont(option.font);
                const QRect tr = r.adjusted(3, 0, -3, 0);
                QString line = s;
                line.replace(u'\n', u' ').replace(u'\r', u' ');
                const QStaticText& shaped = d.shapedText(line, option, tr.width());
                const QSizeF size = shaped.size();
                qreal x = tr.left();
                if (a & Qt::AlignRight)
                    x = tr.left() + tr.width() - size.width();
                else if (a & Qt::AlignHCenter)
                    x = tr.left() + (tr.width() - size.width()) / 2;
                qreal y = tr.top() + (tr.height() - size.height()) / 2;
                if (a & Qt::AlignTop)
                    y = tr.top();
                else if (a & Qt::AlignBottom)
                    y = tr.top() + tr.height() - size.height();
                if (size.width() <= tr.width() && size.height() <= tr.height()) {
                    painter->drawStaticText(QPointF(x, y), shaped);
                } else { // what does not fit stays in its cell
                    painter->save();
                    painter->setClipRect(tr, Qt::IntersectClip);
                    painter->drawStaticText(QPointF(x, y), shaped);
                    painter->restore();
                }
            }
        }
    }
    // One-pixel lines as rectangles: the same pixels, without the pen's stroking.
    const QColor lines = option.palette.color(QPalette::Mid);
    if (d.columnLines)
        painter->fillRect(QRect(r.right(), r.top(), 1, r.height()), lines);
    if (d.rowLines)
        painter->fillRect(QRect(r.left(), r.bottom(), r.width(), 1), lines);
    if ((option.state & QStyle::State_HasFocus) && grid_->currentIndex() == index) {
        painter->setPen(QPen(option.palette.color(QPalette::Text), 1, Qt::DotLine));
        painter->drawRect(r.adjusted(0, 0, -1, -1));
    }
}

// ---- titles and sorting ----------------------------------------------------------------------

void DataGrid::setTitleSort(bool on)
{
    d->titleSort = on;
}
bool DataGrid::titleSort() const
{
    return d->titleSort;
}
SortMarker DataGrid::sortMarker(int column) const
{
    return d->titles->marker(column);
}
void DataGrid::setSortMarker(int column, SortMarker marker)
{
    d->titles->setMarker(column, marker);
}

void DataGrid::onTitleClicked(int column)
{
    if (!d->titles->pressedOnLeaf() || column < 0 || column >= gridColumnCount())
        return;
    DataSet* ds = dataSet();
    Field* f = columnField(column);
    if (d->titleSort && gridColumn(column).titleButton && ds && ds->isActive() && f) {
        const bool clear = QApplication::keyboardModifiers() == Qt::ControlModifier;
        const SortMarker now = sortMarker(column);
        const SortMarker next = clear      ? SortMarker::None
            : now == SortMarker::Ascending ? SortMarker::Descending
                                           : SortMarker::Ascending;
        QString sort;
        if (next != SortMarker::None) {
            const QString name = f->name();
            sort = u'[' + name + u']'
                + (next == SortMarker::Descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
        }
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ds->setSort(sort);
            setSortMarker(column, next);
        } catch (const DbError&) {
            // a column the dataset cannot sort by keeps the order it has
        }
        QApplication::restoreOverrideCursor();
    }
    Q_EMIT titleClicked(column);
}

// ---- current record and selection ----------------------------------------------------------

// Brings the current row into view; the scroll range is made to know rows added or removed
// first.
void DataGrid::showCurrent()
{
    updateGeometries();
    if (currentIndex().isValid())
        scrollTo(currentIndex());
}

int DataGrid::recordPosition(int row) const
{
    return d->model.positionOfRow(row);
}

void DataGrid::followDataSet()
{
    d->indicator->viewport()->update();
    if (d->following)
        return;
    const int row = d->model.currentRow();
    if (row < 0 || row >= d->model.rowCount())
        return;
    if (currentIndex().row() == row)
        return;
    int column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (column < 0)
        for (int v = 0; v < horizontalHeader()->count() && column < 0; ++v)
            if (!isColumnHidden(horizontalHeader()->logicalIndex(v)))
                column = horizontalHeader()->logicalIndex(v);
    if (column < 0)
        return;
    d->following = true;
    const QModelIndex index = d->model.index(row, column);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index);
    d->following = false;
}

void DataGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous); // hands the editor of the cell left over
    d->indicator->viewport()->update();
    DataSet* ds = dataSet();
    if (d->following || !ds || !ds->isActive() || !current.isValid() || d->model.isChangingRows())
        return;
    if (ownsEditor(ed->kept))
        return; // the record refused what was typed there: the grid goes back to it
    if (current.row() == d->model.currentRow())
        return;
    // The record is named by its bookmark: leaving a record being inserted posts or drops it,
    // which moves the rows below it.
    const Bookmark target = ds->bookmarkAt(d->model.positionOfRow(current.row()));
    d->following = true;
    try {
        if (target != zel::db::NoBookmark && ds->checkBrowseMode()) {
            const int position = ds->bookmarkPosition(target);
            if (position >= 0)
                ds->setRecNo(position + 1);
        }
    } catch (const DbError& e) {
        reportRefusal(e.message()); // the post of the record left failed
    }
    d->following = false;
    if (d->model.currentRow() != current.row() && !d->followQueued) {
        // The dataset stayed (a handler refused, or a record could not be posted): so does the
        // grid, once the selection model is done with this change.
        d->followQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                d->followQueued = false;
                followDataSet();
            },
            Qt::QueuedConnection);
    }
}

void DataGrid::keyPressEvent(QKeyEvent* event)
{
    DataSet* ds = dataSet();
    if (ed->enterFromEditor) {
        event->ignore(); // the editor's Enter: handed over and closed, not opened again
        return;
    }
    if (state() != EditingState) {
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier
            && currentIndex().isValid()) {
            if (d->model.flags(currentIndex()) & Qt::ItemIsEditable) {
                edit(currentIndex());
                return;
            }
        }
        // Ctrl+End goes to the last record, also while the rows are still being read.
        if (event->key() == Qt::Key_End && event->modifiers() == Qt::ControlModifier && ds && ds->isActive()
            && ds->isLoading()) {
            try {
                ds->last();
            } catch (const DbError& e) {
                Q_EMIT editRefused(e.message());
            }
            showCurrent();
            return;
        }
        if (event->key() == Qt::Key_Escape && ds && ds->isActive() && ds->state() != DataSet::State::Browse) {
            try {
                ds->cancel();
            } catch (const DbError& e) {
                reportRefusal(e.message());
            }
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

QList<Bookmark> DataGrid::selectedBookmarks() const
{
    QList<Bookmark> out;
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return out;
    std::vector<int> rows;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r)
            rows.push_back(r);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows) {
        const Bookmark b = ds->bookmarkAt(d->model.positionOfRow(r));
        if (b != zel::db::NoBookmark)
            out.append(b);
    }
    if (out.isEmpty() && ds->bookmark() != zel::db::NoBookmark)
        out.append(ds->bookmark());
    return out;
}

void DataGrid::selectBookmarks(const QList<Bookmark>& bookmarks)
{
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive() || d->model.columnCount() == 0)
        return;
    std::vector<int> rows;
    rows.reserve(size_t(bookmarks.size()));
    for (Bookmark b : bookmarks) {
        const int p = ds->bookmarkPosition(b);
        if (p >= 0)
            rows.push_back(d->model.rowOfPosition(p));
    }
    std::sort(rows.begin(), rows.end());
    QItemSelection selection;
    const int lastColumn = d->model.columnCount() - 1;
    for (size_t i = 0; i < rows.size();) {
        size_t j = i;
        while (j + 1 < rows.size() && rows[j + 1] <= rows[j] + 1)
            ++j;
        selection.select(d->model.index(rows[i], 0), d->model.index(rows[j], lastColumn));
        i = j + 1;
    }
    selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
}

void DataGrid::rememberSelection()
{
    d->keptSelection.clear();
    d->keptColumn = currentIndex().isValid() ? currentIndex().column() : -1;
    DataSet* ds = dataSet();
    if (!ds || !ds->isActive())
        return;
    for (const QItemSelectionRange& range : selectionModel()->selection())
        for (int r = range.top(); r <= range.bottom(); ++r) {
            const Bookmark b = ds->bookmarkAt(d->model.positionOfRow(r));
            if (b != zel::db::NoBookmark)
                d->keptSelection.append(b);
        }
}

void DataGrid::restoreSelection()
{
    // Column sizes for a new set of columns; a column without a width of its own is sized again
    // once its field is there.
    if (d->sizedColumns != d->model.columnCount()) {
        d->sizedColumns = d->model.columnCount();
        d->sizedByField.assign(size_t(d->model.columnCount()), false);
        for (int c = 0; c < d->model.columnCount(); ++c) {
            const GridColumn& col = d->model.columns()[size_t(c)];
            setColumnWidth(c, col.width > 0 ? col.width : defaultWidth(d->model.field(c), fontMetrics()));
            setColumnHidden(c, !col.visible);
            d->sizedByField[size_t(c)] = col.width > 0 || d->model.field(c);
        }
    } else {
        for (int c = 0; c < d->model.columnCount(); ++c) {
            if (!d->sizedByField[size_t(c)] && d->model.field(c)) {
                d->sizedByField[size_t(c)] = true;
                setColumnWidth(c, defaultWidth(d->model.field(c), fontMetrics()));
            }
        }
    }
    DataSet* ds = dataSet();
    if (ds && ds->isActive() && ds->sort().trimmed().isEmpty())
        d->titles->clearMarkers();
    const QList<Bookmark> kept = std::exchange(d->keptSelection, {});
    const int row = d->model.currentRow();
    if (row >= 0 && d->model.columnCount() > 0) {
        int column = d->keptColumn >= 0 && d->keptColumn < d->model.columnCount() ? d->keptColumn : -1;
        for (int v = 0; v < horizontalHeader()->count() && column < 0; ++v)
            if (!isColumnHidden(horizontalHeader()->logicalIndex(v)))
                column = horizontalHeader()->logicalIndex(v);
        if (column >= 0) {
            d->following = true;
            selectionModel()->setCurrentIndex(d->model.index(row, column), QItemSelectionModel::NoUpdate);
            d->following = false;
        }
    }
    // The rows selected before the reset stay selected while they hold the current record (a
    // sort, a filter); when the current record moved elsewhere meanwhile (an import), it is the
    // one selected.
    const Bookmark current = ds && ds->isActive() && row >= 0 ? ds->bookmarkAt(d->model.positionOfRow(row))
                                                              : zel::db::NoBookmark;
    if (!kept.isEmpty() && (current == zel::db::NoBookmark || kept.contains(current)))
        selectBookmarks(kept);
    else if (currentIndex().isValid())
        selectionModel()->select(currentIndex(), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    showCurrent();
}

// ---- layout --------------------------------------------------------------------------------

void DataGrid::saveLayout(zel::text::IniFile& ini, const QString& section) const
{
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < gridColumnCount(); ++c) {
        const QString name = gridColumn(c).fieldName.trimmed();
        if (name.isEmpty())
            continue;
        const int width = isColumnHidden(c) ? gridColumn(c).width : columnWidth(c);
        ini.writeString(section, LayoutKeyPrefix + name,
                        QStringLiteral("%1,%2,%3")
                            .arg(h->visualIndex(c))
                            .arg(width > 0 ? width : columnWidth(c))
                            .arg(isColumnHidden(c) ? 0 : 1));
    }
}

void DataGrid::restoreLayout(const zel::text::IniFile& ini, const QString& section)
{
    struct Saved {
        int index;
        int column;
    };
    std::vector<Saved> saved;
    QHeaderView* h = horizontalHeader();
    for (int c = 0; c < gridColumnCount(); ++c) {
        const QString name = gridColumn(c).fieldName.trimmed();
        if (name.isEmpty())
            continue;
        const QStringList parts = ini.readString(section, LayoutKeyPrefix + name).split(u',');
        if (parts.size() != 3)
            continue;
        bool okIndex = false;
        bool okWidth = false;
        const int index = parts[0].trimmed().toInt(&okIndex);
        const int width = parts[1].trimmed().toInt(&okWidth);
        if (okWidth && width > 0) {
            setColumnWidth(c, width);
            d->model.column(c).width = width;
            if (size_t(c) < d->sizedByField.size())
                d->sizedByField[size_t(c)] = true;
        }
        const bool visible = parts[2].trimmed() != u"0";
        setColumnHidden(c, !visible);
        d->model.column(c).visible = visible;
        if (okIndex)
            saved.push_back({index, c});
    }
    // The saved columns take the places the saved ones hold now, in their saved order; the
    // others stay where they are.
    std::vector<bool> isSaved(size_t(h->count()), false);
    for (const Saved& s : saved)
        isSaved[size_t(s.column)] = true;
    std::stable_sort(saved.begin(), saved.end(), [](const Saved& a, const Saved& b) { return a.index < b.index; });
    std::vector<int> order;
    size_t next = 0;
    for (int v = 0; v < h->count(); ++v) {
        const int c = h->logicalIndex(v);
        order.push_back(isSaved[size_t(c)] ? saved[next++].column : c);
    }
    for (int v = 0; v < int(order.size()); ++v) {
        const int from = h->visualIndex(order[size_t(v)]);
        if (from != v)
            h->moveSection(from, v);
    }
    d->footer->update();
}

} // namespace zel::ui
