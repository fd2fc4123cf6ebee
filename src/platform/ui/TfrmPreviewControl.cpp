/*
 * Shows a form's pages on screen before printing and lets the user shift, restyle and print them.
 * The print component owns the settings (offsets, view style, printer); the window changes them
 * there and then renders again from the start. RefreshPrinter drops the old pages and hands the
 * component a sink, which calls NewPage for a painter. The painter records into a page's picture,
 * and the page widget replays it when painted. The pages stand either one below another in a
 * scroll area or one per tab, and most handlers branch on tabbed() for that reason.
 */
#include "platform/ui/TfrmPreviewControl.h"

#include "platform/ui/PrintFormControl.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPaintEvent>
#include <QPicture>
#include <QPrintDialog>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace zel;

namespace zel::ui {

// One page of the preview: the page recorded by the last rendering, painted when in view.
class PreviewPage : public QWidget {
public:
    // Qt does not clear the background of an opaque widget, so paintEvent has to fill the whole
    // exposed area itself.
    explicit PreviewPage(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }
    QPicture picture;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QPainter p(this);
        // Limits the replay to the exposed area, so scrolling does not repaint a whole page.
        p.setClipRect(event->rect());
        p.fillRect(event->rect(), Qt::white);
        // The frame is computed from the widget's present size and drawn before the picture, so
        // the page's own output lies on top of it.
        for (const TfrmPreviewControl::FrameStroke& s : TfrmPreviewControl::DrawFrame(width(), height())) {
            p.setPen(QPen(s.color, s.width, Qt::SolidLine, Qt::FlatCap));
            p.drawLine(s.line);
        }
        p.drawPicture(0, 0, picture);
    }
};

namespace {

// Buttons stand in the bar in the order of the calls, so moving a call moves its button.
QToolButton* previewButton(QWidget* bar, QHBoxLayout* row, const char* name, const QString& text, const QString& hint)
{
    auto* b = new QToolButton(bar);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    row->addWidget(b);
    return b;
}

} // namespace

// The component is held by reference and must outlive the window. Offsets and view style changed
// here stay in it after the window closes. The sink calls back into this object, so it must not be
// used after the window is gone.
TfrmPreviewControl::TfrmPreviewControl(TPrintFormControl& component, QWidget* parent)
    : QDialog(parent), component_(component), sink_([this] { return NewPage(); })
{
    setObjectName(QStringLiteral("frmPreviewControl"));
    setWindowTitle(QStringLiteral("预览窗口"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(808, 580);

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);

    SpeedBar = new QFrame(this);
    SpeedBar->setObjectName(QStringLiteral("SpeedBar"));
    QFont barFont(QStringLiteral("宋体"));
    barFont.setPixelSize(16);
    SpeedBar->setFont(barFont);
    auto* row = new QHBoxLayout(SpeedBar);
    row->setContentsMargins(4, 2, 4, 2);
    PrintBtn = previewButton(SpeedBar, row, "PrintBtn", QStringLiteral("打印"), QStringLiteral("打印"));
    PrinterSetupBtn = previewButton(SpeedBar, row, "PrinterSetupBtn", QStringLiteral("打印机设置"),
                                    QStringLiteral("打印机设置"));
    SpeedButton1 = previewButton(SpeedBar, row, "SpeedButton1", QString(), QString());
    SpeedButton1->setArrowType(Qt::LeftArrow);
    // The property holds the signed step in pixels that the click handler reads back: -1 moves
    // left or up, 1 moves right or down.
    SpeedButton1->setProperty("Tag", -1);
    SpeedButton2 = previewButton(SpeedBar, row, "SpeedButton2", QString(), QString());
    SpeedButton2->setArrowType(Qt::RightArrow);
    SpeedButton2->setProperty("Tag", 1);
    SpeedButton3 = previewButton(SpeedBar, row, "SpeedButton3", QString(), QString());
    SpeedButton3->setArrowType(Qt::UpArrow);
    SpeedButton3->setProperty("Tag", -1);
    SpeedButton4 = previewButton(SpeedBar, row, "SpeedButton4", QString(), QString());
    SpeedButton4->setArrowType(Qt::DownArrow);
    SpeedButton4->setProperty("Tag", 1);
    SpeedButton5 = previewButton(SpeedBar, row, "SpeedButton5", QStringLiteral("显示风格"), QStringLiteral("显示风格"));
    SpeedButton6 = previewButton(SpeedBar, row, "SpeedButton6", QStringLiteral("第一页"), QStringLiteral("第一页"));
    SpeedButton7 = previewButton(SpeedBar, row, "SpeedButton7", QStringLiteral("上一页"), QStringLiteral("上一页"));
    SpeedButton8 = previewButton(SpeedBar, row, "SpeedButton8", QStringLiteral("下一页"), QStringLiteral("下一页"));
    SpeedButton9 = previewButton(SpeedBar, row, "SpeedButton9", QStringLiteral("最后一页"), QStringLiteral("最后一页"));
    // Adds a hidden label and page number field. PrintBtnClick reads the values even while the
    // fields are hidden, so they need a valid range from the start: 1 to 1 until SetPrintRange
    // widens it.
    auto rangeField = [&](const char* name, const QString& caption) {
        auto* label = new QLabel(caption, SpeedBar);
        label->setVisible(false);
        row->addWidget(label);
        auto* spin = new QSpinBox(SpeedBar);
        spin->setObjectName(QString::fromLatin1(name));
        spin->setRange(1, 1);
        spin->setValue(1);
        spin->setVisible(false);
        row->addWidget(spin);
        return spin;
    };
    SpinEdit1 = rangeField("SpinEdit1", QStringLiteral("起始页"));
    SpinEdit2 = rangeField("SpinEdit2", QStringLiteral("结束页"));
    row->addStretch(1);
    CloseBtn = previewButton(SpeedBar, row, "CloseBtn", QStringLiteral("关闭"), QStringLiteral("关闭"));
    box->addWidget(SpeedBar);

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName(QStringLiteral("TabSet1"));
    TabSet1->setVisible(false);
    box->addWidget(TabSet1);

    ScrollBox1 = new QScrollArea(this);
    ScrollBox1->setObjectName(QStringLiteral("ScrollBox1"));
    // Made without a parent because setWidget takes ownership. It has no layout: NewPage places
    // the pages by coordinates, and finishPages must size the holder or there is nothing to
    // scroll.
    holder_ = new QWidget;
    holder_->resize(0, 0);
    ScrollBox1->setWidget(holder_);
    box->addWidget(ScrollBox1, 1);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // With an interval of 0 the timer fires once, when control returns to the event loop, so
    // showEvent finishes before the rendering starts.
    Timer1->setSingleShot(true);
    Timer1->setInterval(0);

    connect(Timer1, &QTimer::timeout, this, &TfrmPreviewControl::Timer1Timer);
    // A tab bar that loses its last tab reports index -1, which names no page.
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0)
            TabSet1Change(index);
    });
    connect(PrintBtn, &QToolButton::clicked, this, &TfrmPreviewControl::PrintBtnClick);
    connect(PrinterSetupBtn, &QToolButton::clicked, this, &TfrmPreviewControl::PrinterSetupBtnClick);
    for (QToolButton* b : {SpeedButton1, SpeedButton2})
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButton1Click(b->property("Tag").toInt()); });
    for (QToolButton* b : {SpeedButton3, SpeedButton4})
        connect(b, &QToolButton::clicked, this, [this, b] { SpeedButton3Click(b->property("Tag").toInt()); });
    connect(SpeedButton5, &QToolButton::clicked, this, &TfrmPreviewControl::SpeedButton5Click);
    connect(SpeedButton6, &QToolButton::clicked, this, &TfrmPreviewControl::SpeedButton6Click);
    connect(SpeedButton7, &QToolButton::clicked, this, &TfrmPreviewControl::SpeedButton7Click);
    connect(SpeedButton8, &QToolButton::clicked, this, &TfrmPreviewControl::SpeedButton8Click);
    connect(SpeedButton9, &QToolButton::clicked, this, &TfrmPreviewControl::SpeedButton9Click);
    connect(CloseBtn, &QToolButton::clicked, this, &QDialog::reject);

    setMarginHints();
}

// Ends a recording that is still open while its picture exists; the pages are child widgets and
// are destroyed after this body has run.
TfrmPreviewControl::~TfrmPreviewControl()
{
    if (painter_.isActive())
        painter_.end();
}

bool TfrmPreviewControl::tabbed() const
{
    return component_.PreviewWindow == TPreviewWindow::prvWindow2;
}

// Pages count from 1 and tabs from 0, so callers pass the tab index plus 1. Numbers outside the
// range give null, including 0 for a currentTab_ of -1.
QWidget* TfrmPreviewControl::page(int n) const
{
    return n >= 1 && n <= pages_.size() ? pages_[n - 1] : nullptr;
}

// The tooltips show the offsets as numbers, so this has to follow each change of an offset.
void TfrmPreviewControl::setMarginHints()
{
    SpeedButton1->setToolTip(QStringLiteral("左移1 象素,左边界:%1").arg(component_.OffsetX));
    SpeedButton2->setToolTip(QStringLiteral("右移1 象素,左边界:%1").arg(component_.OffsetX));
    SpeedButton3->setToolTip(QStringLiteral("上移1 象素,上边界:%1").arg(component_.OffsetY));
    SpeedButton4->setToolTip(QStringLiteral("下移1 象素,上边界:%1").arg(component_.OffsetY));
}

void TfrmPreviewControl::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A window can be shown again after being hidden; the pages are then kept and not rendered a
    // second time.
    if (shown_)
        return;
    shown_ = true;
    // Style and offsets are read again here because the component may have been changed between
    // construction and showing.
    TabSet1->setVisible(tabbed());
    setMarginHints();
    // The pages are rendered as soon as the window is on the screen.
    Timer1->start();
}

void TfrmPreviewControl::Timer1Timer()
{
    Timer1->stop();
    RefreshPrinter();
}

// Returns the strokes as data and leaves the painting to the caller, with coordinates relative to
// the page's top left corner. For a page of 100 by 100 the lower right corner mark runs from (80,
// 80) to (97, 80) and from (80, 80) to (80, 97).
QList<TfrmPreviewControl::FrameStroke> TfrmPreviewControl::DrawFrame(int w, int h)
{
    const QColor black(Qt::black);
    const QColor silver(0xC0, 0xC0, 0xC0);
    // The order matters: strokes are painted in sequence, and later ones cover earlier ones where
    // they meet.
    QList<FrameStroke> s = {
        {QLine(0, 0, 0, h - 2), black, 1},
        {QLine(w - 2, 0, w - 2, h), black, 1},
        {QLine(0, 0, w - 2, 0), black, 1},
        {QLine(w - 1, 5, w - 1, h - 2), black, 2},
        {QLine(0, h - 1, w, h - 1), black, 2},
        {QLine(w - 1, 0, w - 1, 5), black, 1},
        {QLine(0, h - 1, 4, h - 1), black, 1},
        // Corner marks, 20 pixels in from both edges.
        {QLine(3, 20, 20, 20), silver, 1},
        {QLine(20, 3, 20, 20), silver, 1},
        {QLine(w - 20, 20, w - 3, 20), silver, 1},
        {QLine(w - 20, 3, w - 20, 20), silver, 1},
        {QLine(3, h - 20, 20, h - 20), silver, 1},
        {QLine(20, h - 20, 20, h - 3), silver, 1},
        {QLine(w - 20, h - 20, w - 3, h - 20), silver, 1},
        {QLine(w - 20, h - 20, w - 20, h - 3), silver, 1},
    };
    return s;
}

// Called through the sink while the component renders. All pages share one painter, so asking for
// a new page closes the previous one, and the pointer must not be used to draw on an earlier page.
QPainter* TfrmPreviewControl::NewPage()
{
    if (painter_.isActive())
        painter_.end();
    // In the scrolling view a page starts 20 pixels below the lowest one: with pages 1000 high the
    // tops are 10, 1030 and 2050. In the tabbed view they all stand at 10, on top of each other.
    int top = 10;
    if (!tabbed()) {
        for (const PreviewPage* p : pages_)
            top = std::max(top, p->y() + p->height() + 20);
    }
    auto* page = new PreviewPage(holder_);
    page->setObjectName(QStringLiteral("Image%1").arg(pages_.size() + 1));
    page->setGeometry(0, top, qRound(PageWidthPx), qRound(PageHeightPx));
    // In the tabbed view only the page of the selected tab is shown.
    page->setVisible(!tabbed());
    pages_.append(page);
    if (tabbed()) {
        // The first tab added becomes current and would signal it, running TabSet1Change in the
        // middle of the rendering.
        const QSignalBlocker block(TabSet1);
        TabSet1->addTab(QString::number(pages_.size()));
    }
    // Comes after the append so that the new page can be counted.
    SetPrintRange();
    // The recording stays open until the next NewPage or finishPages ends it.
    painter_.begin(&page->picture);
    return &painter_;
}

// Closes the last page's recording, which no further NewPage does, and fits the holder to the
// pages. Two pages 1000 high end at 2030, so the holder becomes 2040 high.
void TfrmPreviewControl::finishPages()
{
    if (painter_.isActive())
        painter_.end();
    int bottom = 0;
    for (const PreviewPage* p : pages_)
        bottom = std::max(bottom, p->y() + p->height());
    holder_->resize(qRound(PageWidthPx), bottom + 10);
}

// Rebuilds the whole preview. The steps depend on their order: the page size is needed by NewPage,
// the old pages and tabs must be gone before new ones are counted, and a tab can be selected once
// the pages exist.
void TfrmPreviewControl::RefreshPrinter()
{
    QPrinter& printer = component_.Printer();
    const QRectF pageRect = printer.pageRect(QPrinter::DevicePixel);
    // Converts printer pixels to screen pixels: a page 4800 wide at 600 dpi on a 96 dpi screen
    // becomes 4800 * 96 / 600 = 768. The fallback of 96 avoids a division by zero.
    const double resolution = printer.resolution() > 0 ? printer.resolution() : 96.0;
    PageWidthPx = pageRect.width() * logicalDpiX() / resolution;
    PageHeightPx = pageRect.height() * logicalDpiY() / resolution;

    // No recording is open here, since finishPages ended the last one. The list is cleared at once
    // because NewPage reads the pages in it for their positions.
    for (PreviewPage* p : pages_)
        delete p;
    pages_.clear();
    {
        // Removing the current tab selects another and signals it, which would change currentTab_
        // while there are no pages.
        const QSignalBlocker block(TabSet1);
        while (TabSet1->count() > 0)
            TabSet1->removeTab(0);
    }
    component_.RenderPreview(sink_, qRound(PageHeightPx));
    finishPages();
    if (TabSet1->count() > 0 && tabbed()) {
        TabSet1->setVisible(true);
        {
            const QSignalBlocker block(TabSet1);
            TabSet1->setCurrentIndex(0);
        }
        // None of the new pages is visible yet, so -1 gives TabSet1Change nothing to hide. A
        // refresh in the tabbed view therefore returns to the first page.
        currentTab_ = -1;
        TabSet1Change(0);
    }
}

// Runs for each new page, so the end field follows the last page. The start field keeps its value
// unless a lower maximum clamps it.
void TfrmPreviewControl::SetPrintRange()
{
    // At least 1, so the fields keep a valid range when there are no pages.
    const int count = std::max(1, pageCount());
    SpinEdit1->setMaximum(count);
    SpinEdit2->setMaximum(count);
    SpinEdit2->setValue(count);
    SpinEdit1->setEnabled(count != 1);
    SpinEdit2->setEnabled(count != 1);
}

// Reached both from the tab bar's signal and from the page buttons. It hides the old page before
// showing the new one, so choosing the same tab again leaves its page visible.
void TfrmPreviewControl::TabSet1Change(int index)
{
    if (QWidget* current = page(currentTab_ + 1))
        current->hide();
    if (QWidget* next = page(index + 1)) {
        next->show();
        next->raise();
    }
    currentTab_ = index;
    // True when a button made the change and the tab bar lags behind; the signal is blocked so
    // that this method is not entered again.
    if (TabSet1->currentIndex() != index) {
        const QSignalBlocker block(TabSet1);
        TabSet1->setCurrentIndex(index);
    }
}

// Shifts the left offset by the button's step. The pages are recordings, so they have to be
// rendered again to show it.
void TfrmPreviewControl::SpeedButton1Click(int tag)
{
    component_.OffsetX += tag;
    setMarginHints();
    RefreshPrinter();
}

// The vertical counterpart of SpeedButton1Click, working on the top offset.
void TfrmPreviewControl::SpeedButton3Click(int tag)
{
    component_.OffsetY += tag;
    setMarginHints();
    RefreshPrinter();
}

// Switches between the scrolling and the tabbed view. The pages are rebuilt because NewPage fixes
// their position and visibility when it makes them.
void TfrmPreviewControl::SpeedButton5Click()
{
    component_.PreviewWindow = tabbed() ? TPreviewWindow::prvWindow1 : TPreviewWindow::prvWindow2;
    TabSet1->setVisible(tabbed());
    RefreshPrinter();
}

void TfrmPreviewControl::SpeedButton6Click()
{
    if (tabbed())
        TabSet1Change(0);
    else
        ScrollBox1->verticalScrollBar()->setValue(0);
}

void TfrmPreviewControl::SpeedButton7Click()
{
    if (tabbed()) {
        // Stops at the first tab; there is no wrapping round.
        if (currentTab_ > 0)
            TabSet1Change(currentTab_ - 1);
    } else if (QWidget* first = page(1)) {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        // One step is a page height plus the 20 pixel gap that NewPage leaves, so pages 1000 high
        // move by 1020. The first page's height serves for all, as one rendering makes them the
        // same size. The scroll bar stops at its ends by itself.
        bar->setValue(bar->value() - (first->height() + 20));
    }
}

void TfrmPreviewControl::SpeedButton8Click()
{
    if (tabbed()) {
        // Without tabs the limit is -1, so a currentTab_ of -1 goes no further.
        if (currentTab_ < TabSet1->count() - 1)
            TabSet1Change(currentTab_ + 1);
    } else if (QWidget* first = page(1)) {
        QScrollBar* bar = ScrollBox1->verticalScrollBar();
        bar->setValue(bar->value() + first->height() + 20);
    }
}

// Tabs are chosen by index, while the scrolling view goes by the last page's position: a page at
// 2050 asks for 2040, keeping 10 pixels above it.
void TfrmPreviewControl::SpeedButton9Click()
{
    if (tabbed()) {
        if (currentTab_ < TabSet1->count() - 1)
            TabSet1Change(TabSet1->count() - 1);
    } else if (QWidget* last = page(pageCount())) {
        // The last page's top at the top of the view (as far as the view scrolls).
        ScrollBox1->verticalScrollBar()->setValue(last->y() - 10);
    }
}

void TfrmPreviewControl::PrinterSetupBtnClick()
{
    // The dialog works on the component's own printer, so an accepted choice also applies to later
    // printing.
    QPrintDialog dialog(&component_.Printer(), this);
    dialog.setWindowTitle(QStringLiteral("打印机设置"));
    // Replaces the dialog's whole set of options, so a page range is not offered there.
    dialog.setOptions(QAbstractPrintDialog::PrintToFile | QAbstractPrintDialog::PrintShowPageSize);
    // The dialog only chooses: printing is the window's own button.
    if (auto* buttons = dialog.findChild<QDialogButtonBox*>()) {
        if (QPushButton* ok = buttons->button(QDialogButtonBox::Ok))
            ok->setText(QStringLiteral("确定"));
    }
    // Another printer or paper can change page size and resolution, so the preview is made again;
    // cancelling keeps the present pages.
    if (dialog.exec() == QDialog::Accepted)
        RefreshPrinter();
}

// Checks the page fields, then makes sure a PDF has a file name, then prints. Leaving at either of
// the first two steps prints nothing.
void TfrmPreviewControl::PrintBtnClick()
{
    const int first = SpinEdit1->value();
    const int last = SpinEdit2->value();
    // Equal numbers pass and mean a single page; from 3 to 2 is refused, and the focus goes to the
    // end field.
    if (last < first) {
        QMessageBox::warning(this, QStringLiteral("系统提示"), QStringLiteral("选择输出页错误!"));
        SpinEdit2->setFocus();
        return;
    }
    QPrinter& printer = component_.Printer();
    bool asked = false;
    if (printer.outputFormat() == QPrinter::PdfFormat && printer.outputFileName().isEmpty()) {
        // Printing to a PDF file: the file is asked for.
        QString file = QFileDialog::getSaveFileName(this, QStringLiteral("打印"), QString(),
                                                    QStringLiteral("PDF文档(*.pdf)"));
        // An empty name means the file dialog was cancelled.
        if (file.isEmpty())
            return;
        // The extension is compared without regard to case: "report" becomes "report.pdf", while
        // "report.PDF" stays as it is.
        if (!file.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
            file += QStringLiteral(".pdf");
        printer.setOutputFileName(file);
        // Marks a name chosen here, so that a file name the printer already had is not cleared
        // below.
        asked = true;
    }
    // The result is kept so that the chosen file name is cleared after a failure too, before the
    // message is shown.
    const bool printed = component_.PrintForm();
    // A file asked for here is asked for again next time.
    if (asked)
        printer.setOutputFileName(QString());
    if (!printed)
        QMessageBox::warning(this, QStringLiteral("系统提示"), QStringLiteral("打印机无法开始打印。"));
}

} // namespace zel::ui
