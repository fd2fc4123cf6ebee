/*
 * Splits a grid with its header, footer and surrounding rich texts into pages and paints any one
 * of them. All measures are in points. layout() works out fonts, column widths and page breaks
 * once; the page queries and paintPage() only read them, so every change of paper or footer rows
 * has to run layout() again. The body is one continuous flow: the before text, the grid with its
 * titles repeated on each page, then the after text. The print functions scale these points to the
 * printer's resolution.
 */
#include "platform/ui/GridPrintLayout.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextFrameFormat>
#include <cmath>

namespace {

constexpr qreal kPointsPerInch = 72.0;

// A font set in pixels reports no point size; its pixels are taken at 96 per inch, so 12 pixels
// give 9 points.
qreal pointSize(const QFont& font)
{
    if (font.pointSizeF() > 0)
        return font.pointSizeF();
    if (font.pixelSize() > 0)
        return font.pixelSize() * 0.75;
    return 9.0;
}

// A reference device of 72 dots per inch: rich texts laid out on it measure in points.
QImage& pointDevice()
{
    // Only its resolution is used; nothing is painted on it. 72 dots per inch come to 2835 dots
    // per metre.
    static QImage image = [] {
        QImage i(8, 8, QImage::Format_RGB32);
        const int dpm = qRound(kPointsPerInch / 0.0254);
        i.setDotsPerMeterX(dpm);
        i.setDotsPerMeterY(dpm);
        return i;
    }();
    return image;
}

std::unique_ptr<QTextDocument> richDocument(const QString& html, qreal width)
{
    if (html.trimmed().isEmpty())
        return nullptr;
    auto doc = std::make_unique<QTextDocument>();
    // The device has to be set before the size is asked for, or the heights would be in screen
    // pixels and the page breaks computed from them wrong.
    doc->documentLayout()->setPaintDevice(&pointDevice());
    if (Qt::mightBeRichText(html))
        doc->setHtml(html);
    else
        doc->setPlainText(html);
    QTextFrameFormat root = doc->rootFrame()->frameFormat();
    // Without this the document's default margin would indent the text and add to its height.
    root.setMargin(0);
    doc->rootFrame()->setFrameFormat(root);
    doc->setTextWidth(width);
    // Markup without any content passes the check above but still leaves nothing to print.
    if (doc->isEmpty())
        return nullptr;
    return doc;
}

// A title in its cell, whole: where the printer's hinting makes it a little wider than the
// room its column was given for it, it is drawn smaller rather than cut.
void paintTitle(QPainter& painter, const QRectF& room, const QString& title)
{
    const qreal need = painter.fontMetrics().horizontalAdvance(title);
    if (need <= room.width() || need <= 0) {
        painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, title);
        return;
    }
    const QFont font = painter.font();
    QFont smaller(font);
    // A 10 point title that needs 100 units in a room of 90 is drawn at 9 points.
    smaller.setPointSizeF(font.pointSizeF() * room.width() / need);
    painter.setFont(smaller);
    painter.drawText(room, Qt::AlignCenter | Qt::TextSingleLine, title);
    // The next title must start from the full size again.
    painter.setFont(font);
}

} // namespace

// The page number is the printed one, counted from 1, and every marker in the text is replaced.
QString PageNumberText(const QString& text, int page)
{
    QString out = text;
    return out.replace(QStringLiteral("&[page]"), QString::number(page));
}

GridPrintLayout::GridPrintLayout(GridPrintTexts texts, QList<GridPrintColumn> columns, int rowCount, CellText cell,
                                 QFont bodyFont, QFont titleFont)
    : texts_(std::move(texts)), columns_(std::move(columns)), rowCount_(std::max(rowCount, 0)), cell_(std::move(cell)),
      bodyFont_(std::move(bodyFont)), titleFont_(std::move(titleFont)),
      pageLayout_(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter)
{
    // Must come before layout(), which measures the columns by the bold titles.
    titleFont_.setBold(true);
    layout();
}

GridPrintLayout::~GridPrintLayout() = default;

void GridPrintLayout::setPageLayout(const QPageLayout& layout)
{
    pageLayout_ = layout;
    this->layout();
}

void GridPrintLayout::setFooterRows(int rows, CellText text, CellAlignment alignment)
{
    // The callbacks are stored before layout() runs because it asks for the footer values to size
    // the columns.
    footerRows_ = std::max(rows, 0);
    footerCell_ = std::move(text);
    footerAlignment_ = std::move(alignment);
    layout();
}

qreal GridPrintLayout::textHeight(const QFont& font, const QString& text) const
{
    if (text.isEmpty())
        return 0;
    // Lines are counted by their breaks, without wrapping: two lines at 10 points take 2 * 10 *
    // 1.5 = 30 points.
    const int lines = int(text.count(QLatin1Char('\n'))) + 1;
    return lines * pointSize(font) * 1.5;
}

void GridPrintLayout::layout()
{
    paint_ = pageLayout_.paintRect(QPageLayout::Point);
    const qreal header = std::max({textHeight(texts_.headerFont, texts_.headerLeft),
                                   textHeight(texts_.headerFont, texts_.headerCentre),
                                   textHeight(texts_.headerFont, texts_.headerRight)});
    const qreal footer = std::max({textHeight(texts_.footerFont, texts_.footerLeft),
                                   textHeight(texts_.footerFont, texts_.footerCentre),
                                   textHeight(texts_.footerFont, texts_.footerRight)});
    // The 6 points keep the band apart from the body; paintPage() takes them off again. Without
    // any text the band takes no room.
    headerH_ = header > 0 ? header + 6 : 0;
    footerH_ = footer > 0 ? footer + 6 : 0;
    bodyTop_ = paint_.top() + headerH_;
    // The minimum keeps the divisions by the body height below valid when the bands fill the page.
    bodyH_ = std::max<qreal>(paint_.height() - headerH_ - footerH_, 36);

    // Column widths: screen pixels to points. A grid wider than the page is scaled down as a
    // whole, its fonts with its columns, so that every cell keeps the text it shows on screen.
    // A column narrower than its title (the print title is bold) or than a footer value (a sum of
    // many rows) is widened to it.
    const QFontMetricsF titleMetrics(titleFont_, &pointDevice());
    const QFontMetricsF bodyMetrics(bodyFont_, &pointDevice());
    colW_.clear();
    qreal total = 0;
    for (int c = 0; c < columns_.size(); ++c) {
        // A column of 80 pixels gets 60 points, or 76 if its title measures 70. Of the 6 points
        // added, 4 are the insets paintPage() leaves at the sides.
        qreal w = std::max(std::max(columns_[c].width, 8) * 0.75,
                           titleMetrics.horizontalAdvance(columns_[c].title) + 6);
        // Only footer values widen a column; body cells are not measured and are shortened with an
        // ellipsis when painted.
        for (int r = 0; footerCell_ && r < footerRows_; ++r)
            w = std::max(w, bodyMetrics.horizontalAdvance(footerCell_(r, c)) + 6);
        colW_ << w;
        total += w;
    }
    qreal scale = 1;
    if (total > paint_.width() && total > 0) {
        // A grid of 1000 points on a page 500 wide gets scale 0.5, and a 10 point font becomes 5.
        scale = paint_.width() / total;
        for (qreal& w : colW_)
            w *= scale;
    }
    // Scaled copies: bodyFont_ and titleFont_ keep their size, so repeated layouts do not shrink
    // the text further.
    gridBodyFont_ = bodyFont_;
    gridBodyFont_.setPointSizeF(pointSize(bodyFont_) * scale);
    gridTitleFont_ = titleFont_;
    gridTitleFont_.setPointSizeF(pointSize(titleFont_) * scale);
    titleH_ = pointSize(gridTitleFont_) * 1.8;
    rowH_ = pointSize(gridBodyFont_) * 1.7;

    before_ = richDocument(texts_.beforeHtml, paint_.width());
    after_ = richDocument(texts_.afterHtml, paint_.width());
    beforeH_ = before_ ? before_->size().height() : 0;
    afterH_ = after_ ? after_->size().height() : 0;

    // The grid starts after the before text; a page needs room for the titles and one row.
    gridStartPage_ = int(std::floor(beforeH_ / bodyH_));
    // With a body of 700 points a before text of 900 fills page 0 and ends at 200 on page 1, where
    // the grid starts.
    gridStartY_ = beforeH_ - gridStartPage_ * bodyH_;
    // On a page where the grid would start at the top anyway, moving on would gain no room, hence
    // the second condition.
    if (bodyH_ - gridStartY_ < titleH_ + rowH_ && gridStartY_ > 0) {
        ++gridStartPage_;
        gridStartY_ = 0;
    }
    // At least one row per page, even where the body is too low for it; zero would break the
    // division below.
    rowsPerPage_ = std::max(1, int(std::floor((bodyH_ - titleH_) / rowH_)));
    firstRows_ = std::max(1, int(std::floor((bodyH_ - gridStartY_ - titleH_) / rowH_)));
    const int lines = rowCount_ + footerRows_;
    int lastRows = 0; // lines on the last grid page
    // A grid without any lines still gets one page with its titles.
    if (lines <= firstRows_) {
        gridPages_ = 1;
        lastRows = lines;
    } else {
        const int rest = lines - firstRows_;
        // Rounded up: 75 lines with 20 on the first page and 30 on the others leave 55, which
        // makes 3 pages with 25 lines on the last.
        gridPages_ = 1 + (rest + rowsPerPage_ - 1) / rowsPerPage_;
        lastRows = rest - (gridPages_ - 2) * rowsPerPage_;
    }
    afterStartY_ = (gridPages_ == 1 ? gridStartY_ : 0) + titleH_ + lastRows * rowH_ + 6;
    int afterPages = 0;
    // An after text of 900 points with 200 left under the grid and a body of 700 needs one more
    // page. If nothing is left, it starts on a page of its own.
    if (afterH_ > bodyH_ - afterStartY_)
        afterPages = int(std::ceil((afterH_ - std::max<qreal>(bodyH_ - afterStartY_, 0)) / bodyH_));
    pageCount_ = gridStartPage_ + gridPages_ + afterPages;
}

// The first line and the number of lines on a page counted from 0, records and footer rows taken
// as one sequence. With 20 lines on the first page, 30 on the others and 75 in all, the third grid
// page gives {50, 25}.
std::pair<int, int> GridPrintLayout::pageLines(int page) const
{
    const int k = page - gridStartPage_;
    if (k < 0 || k >= gridPages_)
        return {0, 0};
    const int first = k == 0 ? 0 : firstRows_ + (k - 1) * rowsPerPage_;
    const int count = std::min(k == 0 ? firstRows_ : rowsPerPage_, rowCount_ + footerRows_ - first);
    return {first, std::max(count, 0)};
}

std::pair<int, int> GridPrintLayout::pageRows(int page) const
{
    const auto [first, count] = pageLines(page);
    if (first >= rowCount_)
        return {0, 0};
    // With 72 records and 3 footer rows, a page of lines {50, 25} holds the records {50, 22};
    // pageFooterRows() gives {0, 3} for it.
    return {first, std::min(count, rowCount_ - first)};
}

std::pair<int, int> GridPrintLayout::pageFooterRows(int page) const
{
    const auto [first, count] = pageLines(page);
    const int end = first + count;
    if (count == 0 || end <= rowCount_)
        return {0, 0};
    const int from = std::max(first, rowCount_);
    // The first number counts from the first footer row, not from the first line of the grid.
    return {from - rowCount_, end - from};
}

void GridPrintLayout::paintRich(QPainter& painter, QTextDocument* doc, qreal docOffset, qreal top, qreal height) const
{
    if (!doc || height <= 0)
        return;
    painter.save();
    painter.translate(paint_.left(), bodyTop_ + top);
    // Set before the shift by docOffset, so the clip stays in place on the page while the document
    // slides under it. The context's clip below is the same area in the document's own
    // coordinates.
    painter.setClipRect(QRectF(0, 0, paint_.width(), height));
    painter.translate(0, -docOffset);
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, docOffset, paint_.width(), height);
    doc->documentLayout()->draw(&painter, ctx);
    painter.restore();
}

void GridPrintLayout::paintPage(QPainter& painter, int page, qreal dpi) const
{
    painter.save();
    // Points to device dots; fonts keep their point sizes through the scale because they are
    // laid out on a device of 72 dots per inch.
    const qreal s = dpi / kPointsPerInch;
    painter.scale(s, s);
    auto font = [&](QFont f) {
        // The painter is scaled to points: a font of n points is n units high there.
        QFont scaled(f);
        // Undoes the device's own resolution, which the painter's scale applies already: at 600
        // dpi 10 points become 1.2, which is 10 units high before scaling.
        scaled.setPointSizeF(pointSize(f) * kPointsPerInch / painter.device()->logicalDpiY());
        painter.setFont(scaled);
    };
    painter.setPen(Qt::black);

    const int number = page + 1;
    // Header and footer.
    if (headerH_ > 0) {
        font(texts_.headerFont);
        const QRectF band(paint_.left(), paint_.top(), paint_.width(), headerH_ - 6);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignTop, PageNumberText(texts_.headerLeft, number));
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignTop, PageNumberText(texts_.headerCentre, number));
        painter.drawText(band, Qt::AlignRight | Qt::AlignTop, PageNumberText(texts_.headerRight, number));
    }
    if (footerH_ > 0) {
        font(texts_.footerFont);
        const QRectF band(paint_.left(), paint_.bottom() - footerH_ + 6, paint_.width(), footerH_ - 6);
        painter.drawText(band, Qt::AlignLeft | Qt::AlignBottom, PageNumberText(texts_.footerLeft, number));
        painter.drawText(band, Qt::AlignHCenter | Qt::AlignBottom, PageNumberText(texts_.footerCentre, number));
        painter.drawText(band, Qt::AlignRight | Qt::AlignBottom, PageNumberText(texts_.footerRight, number));
    }

    // The before text on its pages.
    if (before_ && page <= gridStartPage_) {
        // If the grid was moved to a new page, the before text may have ended earlier; the height
        // is then zero or negative and paintRich() draws nothing.
        const qreal offset = page * bodyH_;
        paintRich(painter, before_.get(), offset, 0, std::min(bodyH_, beforeH_ - offset));
    }

    // The grid.
    const int k = page - gridStartPage_;
    if (k >= 0 && k < gridPages_) {
        const auto [first, count] = pageLines(page);
        // Only the first grid page starts below the before text; the others start at the top of
        // the body.
        qreal y = bodyTop_ + (k == 0 ? gridStartY_ : 0);
        const qreal left = paint_.left();
        qreal width = 0;
        for (qreal w : colW_)
            width += w;
        QPen line(Qt::black);
        line.setWidthF(0.5);
        painter.setPen(line);
        // Titles.
        font(gridTitleFont_);
        painter.fillRect(QRectF(left, y, width, titleH_), QColor(230, 230, 230));
        qreal x = left;
        for (int c = 0; c < columns_.size(); ++c) {
            const QRectF r(x, y, colW_[c], titleH_);
            painter.drawRect(r);
            paintTitle(painter, r.adjusted(2, 0, -2, 0), columns_[c].title);
            x += colW_[c];
        }
        y += titleH_;
        font(gridBodyFont_);
        // Taken after the body font is set, since the ellipsis is placed by these widths.
        const QFontMetrics fm = painter.fontMetrics();
        for (int i = 0; i < count; ++i) {
            const int at = first + i; // a record, or a footer row past the last record
            const bool footer = at >= rowCount_;
            if (footer)
                painter.fillRect(QRectF(left, y, width, rowH_), QColor(240, 240, 240));
            x = left;
            for (int c = 0; c < columns_.size(); ++c) {
                const QRectF r(x, y, colW_[c], rowH_);
                painter.drawRect(r);
                const CellText& source = footer ? footerCell_ : cell_;
                QString text = source ? source(footer ? at - rowCount_ : at, c) : QString();
                // Rows are one line high, so a break in a value becomes a blank.
                text.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
                // Without an alignment callback, footer values line up as their column does.
                const Qt::Alignment alignment = footer && footerAlignment_ ? footerAlignment_(at - rowCount_, c)
                                                                           : columns_[c].alignment;
                painter.drawText(r.adjusted(2, 0, -2, 0),
                                 (alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter | Qt::TextSingleLine,
                                 fm.elidedText(text, Qt::ElideRight, int(r.width() - 4)));
                x += colW_[c];
            }
            y += rowH_;
        }
    }

    // The after text from the last grid page on.
    const int lastGrid = gridStartPage_ + gridPages_ - 1;
    if (after_ && page >= lastGrid) {
        if (page == lastGrid) {
            paintRich(painter, after_.get(), 0, afterStartY_, std::min(bodyH_ - afterStartY_, afterH_));
        } else {
            // Skips what earlier pages have shown: with 200 points under the grid and a body of
            // 700, the next page starts at 200 and the one after at 900.
            const qreal offset = std::max<qreal>(bodyH_ - afterStartY_, 0) + (page - lastGrid - 1) * bodyH_;
            paintRich(painter, after_.get(), offset, 0, std::min(bodyH_, afterH_ - offset));
        }
    }
    painter.restore();
}

// Pages from and to count from 1 and are both printed; zero or less means the first and the last
// page.
bool PrintGridLayout(GridPrintLayout& layout, QPrinter& printer, int from, int to)
{
    // Lays the grid out anew for the printer's paper, which changes the caller's layout too. The
    // page count is valid only after this.
    layout.setPageLayout(printer.pageLayout());
    if (from <= 0)
        from = 1;
    if (to <= 0 || to > layout.pageCount())
        to = layout.pageCount();
    QPainter painter;
    if (!painter.begin(&printer))
        return false;
    // The painter's origin is the paper's corner.
    const QRectF paper = printer.paperRect(QPrinter::DevicePixel);
    const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
    // Outside full-page mode Qt puts the origin at the corner inside the margins, while the
    // layout's coordinates already contain them; without the shift they would count twice.
    painter.translate(paper.topLeft() - pageRect.topLeft());
    for (int p = from; p <= to; ++p) {
        // begin() has already opened the first page.
        if (p > from)
            printer.newPage();
        layout.paintPage(painter, p - 1, printer.resolution());
    }
    return painter.end();
}

bool PrintGridLayoutToPdf(GridPrintLayout& layout, const QString& fileName, QString* error)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(fileName);
    // PrintGridLayout() takes the paper back from the printer, so without this line the printer's
    // default would replace the layout's own.
    printer.setPageLayout(layout.pageLayout());
    printer.setFullPage(false);
    if (!PrintGridLayout(layout, printer)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(QFileInfo(fileName).absoluteFilePath());
        return false;
    }
    return true;
}
