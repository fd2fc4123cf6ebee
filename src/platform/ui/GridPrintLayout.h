#pragma once
// The printed pages of a grid: a page header (left, centre, right texts), the rich text printed
// before the grid, the grid with its column titles repeated on every page and its footer rows
// (sums, averages, counts) below the last record, the rich text after it, and a page footer;
// "&[page]" in a header or footer text prints the page number. A column is at least as wide as
// its title and its footer values, so every title and total prints whole.
//
// Pages are laid out arithmetically from the row count, so the number of pages is known at once
// and a page reads only its own rows: the preview of a million rows shows its first page without
// reading the others. Geometry is in points (1/72 inch) and does not depend on the device, so
// the preview shows the pages the printer prints.

#include <QFont>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <memory>

class QPainter;
class QPrinter;
class QTextDocument;

// What the table window's grid printer holds besides the grid.
struct GridPrintTexts {
    QString headerLeft, headerCentre, headerRight;
    QString footerLeft, footerCentre = QStringLiteral("第 &[page] 页"), footerRight;
    QFont headerFont;
    QFont footerFont;
    QString beforeHtml; // rich text printed before the grid (empty: none)
    QString afterHtml;  // rich text printed after it
};

struct GridPrintColumn {
    QString title;
    int width = 80; // screen pixels (96 per inch)
    Qt::Alignment alignment = Qt::AlignLeft;
};

// The text with every "&[page]" replaced by the page number.
QString PageNumberText(const QString& text, int page);

class GridPrintLayout {
public:
    using CellText = std::function<QString(int row, int column)>;
    using CellAlignment = std::function<Qt::Alignment(int row, int column)>;

    GridPrintLayout(GridPrintTexts texts, QList<GridPrintColumn> columns, int rowCount, CellText cell,
                    QFont bodyFont = QFont(), QFont titleFont = QFont());
    ~GridPrintLayout();
    GridPrintLayout(const GridPrintLayout&) = delete;
    GridPrintLayout& operator=(const GridPrintLayout&) = delete;

    // Lays the pages out for the page size and margins (the layout's full page and margins).
    void setPageLayout(const QPageLayout& layout);
    // The footer rows printed below the last record, shaded like the titles; text(row, column),
    // aligned as alignment(row, column) says (the column's alignment without it).
    void setFooterRows(int rows, CellText text, CellAlignment alignment = {});
    const QPageLayout& pageLayout() const { return pageLayout_; }

    int pageCount() const { return pageCount_; }
    // The rows [first, first + count) printed on the page (0-based); count 0 for a page without rows.
    std::pair<int, int> pageRows(int page) const;
    // The footer rows [first, first + count) printed on the page; count 0 on the other pages.
    std::pair<int, int> pageFooterRows(int page) const;
    int rowsPerPage() const { return rowsPerPage_; }

    // Paints page `page` (0-based) on a painter whose device has the page's full size at `dpi`
    // dots per inch, its origin at the paper's corner.
    void paintPage(QPainter& painter, int page, qreal dpi) const;

private:
    void layout();
    // The grid lines (records, then footer rows) printed on the page.
    std::pair<int, int> pageLines(int page) const;
    qreal textHeight(const QFont& font, const QString& text) const;
    void paintRich(QPainter& painter, QTextDocument* doc, qreal docOffset, qreal top, qreal height) const;

    GridPrintTexts texts_;
    QList<GridPrintColumn> columns_;
    int rowCount_;
    CellText cell_;
    int footerRows_ = 0;
    CellText footerCell_;
    CellAlignment footerAlignment_;
    QFont bodyFont_;
    QFont titleFont_;
    QPageLayout pageLayout_;
    std::unique_ptr<QTextDocument> before_;
    std::unique_ptr<QTextDocument> after_;

    // Geometry in points.
    QRectF paint_;      // the printable area within the margins
    qreal headerH_ = 0; // header band
    qreal footerH_ = 0; // footer band
    qreal bodyTop_ = 0; // top of the body band, from the paper's top
    qreal bodyH_ = 0;
    qreal titleH_ = 0; // column title row
    qreal rowH_ = 0;
    QList<qreal> colW_;  // column widths, scaled to fit the width
    QFont gridBodyFont_; // the body and title fonts, scaled with the columns
    QFont gridTitleFont_;
    qreal beforeH_ = 0, afterH_ = 0;
    int gridStartPage_ = 0; // page of the first grid row
    qreal gridStartY_ = 0;  // its offset within the body
    int firstRows_ = 0;     // lines (records and footer rows) on the first grid page
    int rowsPerPage_ = 0;   // lines on each further page
    int gridPages_ = 1;
    qreal afterStartY_ = 0; // offset of the after text on the last grid page
    int pageCount_ = 1;
};

// Prints pages [from, to] (1-based; 0 and 0 for all) of the layout on the printer, whose page
// layout the layout takes. False when the printer could not be started.
bool PrintGridLayout(GridPrintLayout& layout, QPrinter& printer, int from = 0, int to = 0);
// Writes the layout as a PDF file; false, with the reason, when it could not.
bool PrintGridLayoutToPdf(GridPrintLayout& layout, const QString& fileName, QString* error = nullptr);
