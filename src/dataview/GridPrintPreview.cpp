/*
 * Shows a GridPrintLayout in a dialog, one page at a time, and sends the same layout to a printer
 * or a PDF file. The paging actions, the page box and the zoom box change page_ or zoom_ and end
 * in refresh(), which sets the controls from that state and draws the page anew, so no page
 * pictures are kept. Page set-up writes into the caller's layout, which therefore keeps the new
 * paper after the dialog has closed.
 */
#include "dataview/GridPrintPreview.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "platform/ui/GridPrintLayout.h"

#include <QComboBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolBar>
#include <QVBoxLayout>

namespace zel {

namespace {
// Resolution at 100% zoom: an A4 sheet of 210 x 297 mm becomes 794 x 1123 pixels.
constexpr qreal kScreenDpi = 96.0;
}

GridPrintPreview::GridPrintPreview(GridPrintLayout& layout, QWidget* parent) : QDialog(parent), layout_(layout)
{
    setObjectName(QStringLiteral("GridPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("PreviewBar"));
    box->addWidget(bar);
    // fn is captured by value because the slot runs long after act has returned. Each action goes
    // through RunGuarded.
    auto act = [&](const char* name, const QString& caption, auto fn) {
        QAction* a = bar->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [fn] { RunGuarded([&] { fn(); }); });
        return a;
    };
    act("btnPrintPage", QStringLiteral("打印"), [this] { print(); });
    act("btnPdf", QStringLiteral("输出PDF"), [this] { exportPdf(); });
    act("btnPageSetup", QStringLiteral("页面设置"), [this] { pageSetup(); });
    bar->addSeparator();
    act("btnFirst", QStringLiteral("首页"), [this] { showPage(0); });
    act("btnPrior", QStringLiteral("上页"), [this] { showPage(page_ - 1); });
    pageBox_ = new QSpinBox(bar);
    pageBox_->setObjectName(QStringLiteral("PageNumber"));
    pageBox_->setMinimum(1);
    bar->addWidget(pageBox_);
    countLabel_ = new QLabel(bar);
    bar->addWidget(countLabel_);
    act("btnNext", QStringLiteral("下页"), [this] { showPage(page_ + 1); });
    // With no pages this asks for page -1, which showPage turns into page 0.
    act("btnLast", QStringLiteral("末页"), [this] { showPage(layout_.pageCount() - 1); });
    bar->addSeparator();
    zoomBox_ = new QComboBox(bar);
    zoomBox_->setObjectName(QStringLiteral("Zoom"));
    // The item's data carries the factor, 0.75 for "75%", so the zoom slot need not parse the
    // caption.
    for (int z : {50, 75, 100, 125, 150, 200})
        zoomBox_->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is 100%, the same as zoom_'s initial 1.0. It is set before the box is connected,
    // since a refresh here would find picture_ still null.
    zoomBox_->setCurrentIndex(2);
    bar->addWidget(zoomBox_);
    act("btnClose", QStringLiteral("关闭"), [this] { reject(); });

    scroll_ = new QScrollArea(this);
    scroll_->setAlignment(Qt::AlignCenter);
    scroll_->setBackgroundRole(QPalette::Dark);
    picture_ = new QLabel;
    picture_->setObjectName(QStringLiteral("PagePicture"));
    scroll_->setWidget(picture_);
    box->addWidget(scroll_, 1);

    // The box counts from 1 and page_ from 0, so 3 in the box is page_ 2.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v - 1 != page_)
            showPage(v - 1);
    });
    connect(zoomBox_, &QComboBox::currentIndexChanged, this, [this] {
        zoom_ = zoomBox_->currentData().toReal();
        refresh();
    });
    resize(900, 760);
    // The initial values trigger no slot, so the first page is drawn here.
    refresh();
}

// Draws the full sheet, margins included, at 96 dpi times the zoom. At 1.5 that is 144 dpi, and A4
// becomes 1191 x 1684 pixels.
QImage GridPrintPreview::renderPage(int page, qreal zoom) const
{
    const QSizeF mm = layout_.pageLayout().fullRect(QPageLayout::Millimeter).size();
    const qreal dpi = kScreenDpi * zoom;
    const QSize size(qRound(mm.width() / 25.4 * dpi), qRound(mm.height() / 25.4 * dpi));
    QImage image(size, QImage::Format_RGB32);
    // QPainter scales fonts given in points by the image's own resolution, so it must agree with
    // the dpi passed to paintPage. 96 dpi gives 3780 dots per metre.
    const int dpm = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    layout_.paintPage(p, page, dpi);
    return image;
}

// Accepts a page out of range and clamps it, so the paging actions need no checks at the ends: of
// 5 pages, a request for index 5 shows index 4. An empty layout gives 0.
void GridPrintPreview::showPage(int page)
{
    page_ = std::clamp(page, 0, std::max(layout_.pageCount() - 1, 0));
    refresh();
}

void GridPrintPreview::refresh()
{
    // Signals are blocked so that adjusting the box does not come back through showPage. The
    // maximum goes first, as the box would clamp the new value to the old one.
    pageBox_->blockSignals(true);
    pageBox_->setMaximum(std::max(layout_.pageCount(), 1));
    pageBox_->setValue(page_ + 1);
    pageBox_->blockSignals(false);
    countLabel_->setText(QStringLiteral(" / %1 页 ").arg(layout_.pageCount()));
    const QImage image = renderPage(page_, zoom_);
    picture_->setPixmap(QPixmap::fromImage(image));
    // The scroll area leaves its widget's size alone by default, so the label must take the
    // picture's size itself.
    picture_->resize(image.size());
}

void GridPrintPreview::pageSetup()
{
    // The printer only carries the page layout into the dialog and back; nothing is printed with
    // it.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout_.pageLayout());
    QPageSetupDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    layout_.setPageLayout(printer.pageLayout());
    // Other paper can mean fewer pages, so the current one is clamped again: page 9 becomes page 6
    // when 6 are left.
    showPage(page_);
}

void GridPrintPreview::print()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(layout_.pageLayout());
    QPrintDialog dialog(&printer, this);
    dialog.setMinMax(1, layout_.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Page numbers from 1, as QPrinter counts them. Both stay 0 when neither a range nor the
    // current page was chosen.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        from = to = page_ + 1;
    }
    if (!PrintGridLayout(layout_, printer, from, to))
        ShowMessageBox(QStringLiteral("打印机无法开始打印。"), MessageIcon::Warning);
    showPage(page_);
}

void GridPrintPreview::exportPdf()
{
    const QString file = QFileDialog::getSaveFileName(this, QStringLiteral("输出PDF"), windowTitle(),
                                                      QStringLiteral("PDF文档(*.pdf)"));
    if (file.isEmpty())
        return;
    // "report" becomes "report.pdf", while "REPORT.PDF" is kept as typed.
    const QString name = file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive) ? file
                                                                                    : file + QStringLiteral(".pdf");
    QString error;
    if (!PrintGridLayoutToPdf(layout_, name, &error))
        ShowMessageBox(error, MessageIcon::Warning);
}

} // namespace zel
