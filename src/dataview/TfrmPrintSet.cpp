/*
 * Edits a GridPrintTexts struct through four tabs: header, rich text before the grid, rich text
 * after it, and footer. ShowGridPrintSetup points GridPrinter at the caller's struct, FormActivate
 * copies the texts and fonts into the controls, and BitBtn1Click copies them back when the user
 * confirms. Between the two the struct is not touched, so rejecting the dialog needs no undo. The
 * page number button depends on eventFilter, which remembers the memo that last had the focus.
 */
#include "dataview/TfrmPrintSet.h"

#include "platform/ui/DialogButtons.h"

#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "platform/text/GbkCodec.h"

#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace zel {

namespace {

QPlainTextEdit* memo(const char* name, QWidget* parent)
{
    auto* m = new QPlainTextEdit(parent);
    m->setObjectName(QString::fromLatin1(name));
    m->setFixedHeight(48);
    return m;
}

// The button doubles as storage: its own font is the chosen band font, set by FormActivate and
// HeaderFontClick and read back by BitBtn1Click. It therefore also previews the font.
QPushButton* fontPanel(const char* name, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("字体设置"), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(QStringLiteral("鼠标双击"));
    b->setFlat(true);
    b->setMinimumHeight(40);
    return b;
}

QPushButton* speedButton(const char* name, const QString& caption, QWidget* parent)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // Without a focus policy a click leaves the keyboard focus and the caret in the text being
    // edited.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

TfrmPrintSet::TfrmPrintSet(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintSet"));
    setWindowTitle(QStringLiteral("表格打印设置"));
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    auto* box = new QVBoxLayout(this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    box->addWidget(PageControl1);

    // Builds a header or footer tab and fills the member pointers passed by reference. Rows 0 to 2
    // hold the memos and row 3 the font button; the grid is returned so that the caller can add
    // further rows.
    auto bandPage = [this](const QString& title, QPlainTextEdit*& l, QPlainTextEdit*& c, QPlainTextEdit*& r,
                           const char* ln, const char* cn, const char* rn, QPushButton*& font, const char* fn) {
        auto* page = new QWidget(PageControl1);
        auto* grid = new QGridLayout(page);
        l = memo(ln, page);
        c = memo(cn, page);
        r = memo(rn, page);
        int row = 0;
        for (auto [caption, m] : {std::pair{"左部", l}, {"中部", c}, {"右部", r}}) {
            grid->addWidget(new QLabel(QString::fromUtf8(caption), page), row, 0);
            grid->addWidget(m, row++, 1);
            // eventFilter sees a memo's focus events only because of this call; a memo without it
            // could never become lastMemo_.
            m->installEventFilter(this);
        }
        grid->addWidget(new QLabel(QStringLiteral("字体"), page), row, 0);
        font = fontPanel(fn, page);
        grid->addWidget(font, row++, 1);
        PageControl1->addTab(page, title);
        return grid;
    };
    // Builds a tab with an unwrapped rich text editor and its insert button. As in bandPage, the
    // member pointers are set through the reference parameters, so they are valid for the connects
    // further down.
    auto richPage = [this](const QString& title, const QString& caption, QTextEdit*& edit, const char* en,
                           QPushButton*& button, const char* bn) {
        auto* page = new QWidget(PageControl1);
        auto* v = new QVBoxLayout(page);
        auto* top = new QHBoxLayout;
        top->addWidget(new QLabel(caption, page));
        top->addStretch();
        button = speedButton(bn, QStringLiteral("插入文件"), page);
        top->addWidget(button);
        v->addLayout(top);
        edit = new QTextEdit(page);
        edit->setObjectName(QString::fromLatin1(en));
        edit->setLineWrapMode(QTextEdit::NoWrap);
        edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        v->addWidget(edit);
        PageControl1->addTab(page, title);
    };
    bandPage(QStringLiteral("页头"), PageHeaderLeft, PageHeaderCenter, PageHeaderRight, "PageHeaderLeft",
             "PageHeaderCenter", "PageHeaderRight", HeaderFont, "HeaderFont");
    richPage(QStringLiteral("开始"), QStringLiteral("表格打印前输出的内容"), RichEdit1, "RichEdit1", SpeedButton2,
             "SpeedButton2");
    richPage(QStringLiteral("结束"), QStringLiteral("表格打印后输出的内容"), RichEdit2, "RichEdit2", SpeedButton3,
             "SpeedButton3");
    // Called last because tabs appear in the order of the calls: header, before, after, footer.
    QGridLayout* footer = bandPage(QStringLiteral("页尾"), PageFooterLEft, PageFooterCenter, PageFooterRight,
                                   "PageFooterLEft", "PageFooterCenter", "PageFooterRight", FooterFont, "FooterFont");
    SpeedButton1 = speedButton("SpeedButton1", QStringLiteral("插入页码"), this);
    SpeedButton1->setToolTip(QStringLiteral("页码格式为：&[page] 如： 第&[page] 页"));
    // Row 4 is the first free one, since bandPage used 0 to 3.
    footer->addWidget(SpeedButton1, 4, 1, Qt::AlignLeft);

    const zel::ui::DialogButtons buttons = zel::ui::addDialogButtons(this, box, QStringLiteral("确认"));
    BitBtn1 = buttons.ok;
    BitBtn2 = buttons.cancel;

    // The texts are written before accept(); if the write throws, accept() is not reached and the
    // dialog stays open.
    connect(BitBtn1, &QPushButton::clicked, this, Guarded([this] {
                BitBtn1Click();
                accept();
            }));
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    connect(HeaderFont, &QPushButton::clicked, this, Guarded([this] { HeaderFontClick(HeaderFont); }));
    connect(FooterFont, &QPushButton::clicked, this, Guarded([this] { HeaderFontClick(FooterFont); }));
    connect(SpeedButton1, &QPushButton::clicked, this, Guarded([this] { SpeedButton1Click(); }));
    connect(SpeedButton2, &QPushButton::clicked, this, Guarded([this] { insertFile(RichEdit1); }));
    connect(SpeedButton3, &QPushButton::clicked, this, Guarded([this] { insertFile(RichEdit2); }));
    resize(520, 360);
}

bool TfrmPrintSet::eventFilter(QObject* watched, QEvent* event)
{
    // Only gaining the focus is recorded. Leaving a memo, for a rich text or another tab, keeps
    // lastMemo_, so the page number still has a target. The event is passed on, never swallowed.
    if (event->type() == QEvent::FocusIn)
        if (auto* m = qobject_cast<QPlainTextEdit*>(watched))
            lastMemo_ = m;
    return QDialog::eventFilter(watched, event);
}

void TfrmPrintSet::FormActivate()
{
    // Without a target struct the controls keep their initial state; GridPrinter has to be set
    // before this call.
    if (!GridPrinter)
        return;
    const GridPrintTexts& p = *GridPrinter;
    PageHeaderLeft->setPlainText(p.headerLeft);
    PageHeaderCenter->setPlainText(p.headerCentre);
    PageHeaderRight->setPlainText(p.headerRight);
    PageFooterLEft->setPlainText(p.footerLeft);
    PageFooterCenter->setPlainText(p.footerCentre);
    PageFooterRight->setPlainText(p.footerRight);
    RichEdit1->setHtml(p.beforeHtml);
    RichEdit2->setHtml(p.afterHtml);
    HeaderFont->setFont(p.headerFont);
    FooterFont->setFont(p.footerFont);
}

void TfrmPrintSet::BitBtn1Click()
{
    // With no struct attached there is nowhere to write, and confirming just closes the dialog.
    if (!GridPrinter)
        return;
    GridPrintTexts& p = *GridPrinter;
    p.headerLeft = PageHeaderLeft->toPlainText();
    // The centre text loses leading and trailing blanks and control characters, line ends too.
    p.headerCentre = PageHeaderCenter->toPlainText().trimmed();
    p.headerRight = PageHeaderRight->toPlainText();
    p.footerLeft = PageFooterLEft->toPlainText();
    p.footerCentre = PageFooterCenter->toPlainText();
    p.footerRight = PageFooterRight->toPlainText();
    // toHtml() returns a full HTML skeleton even for an empty document. Storing an empty string
    // instead lets a reader of the struct tell "no text" from "some text" with isEmpty().
    p.beforeHtml = RichEdit1->document()->isEmpty() ? QString() : RichEdit1->toHtml();
    p.afterHtml = RichEdit2->document()->isEmpty() ? QString() : RichEdit2->toHtml();
    p.headerFont = HeaderFont->font();
    p.footerFont = FooterFont->font();
}

void TfrmPrintSet::HeaderFontClick(QPushButton* panel)
{
    // ok becomes false when the font dialog is cancelled, and the panel then keeps its font. The
    // struct gets the new font only through BitBtn1Click.
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, panel->font(), this);
    if (ok)
        panel->setFont(font);
}

void TfrmPrintSet::SpeedButton1Click()
{
    // Before any memo has had the focus, the mark goes to the centre of the footer.
    // insertPlainText works at the caret and replaces a selection.
    QPlainTextEdit* m = lastMemo_ ? lastMemo_ : PageFooterCenter;
    m->insertPlainText(QStringLiteral("&[page]"));
}

// Loads a chosen file into the editor. setPlainText and setHtml both replace the whole content, so
// earlier text in the editor is lost; a cancelled file dialog or an unreadable file leaves it
// alone.
void TfrmPrintSet::insertFile(QTextEdit* edit)
{
    const QString name = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("文本文件(*.txt);;Web页(*.htm *.html)"));
    if (name.isEmpty())
        return;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        ShowMessageBox(QStringLiteral("文件\"%1\"无法读取：%2").arg(name, file.errorString()), MessageIcon::Warning);
        return;
    }
    const QByteArray bytes = file.readAll();
    // The suffix decides the format, in either letter case: "A.TXT" is plain text, while a name
    // with another ending is taken as HTML.
    if (name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive)) {
        // Bytes that are not valid UTF-8 decode to U+FFFD, which is the test for GBK. The GBK
        // bytes D6 D0, for example, fail because D0 cannot follow D6 in UTF-8, so the file is
        // decoded again as GBK.
        const auto utf8 = QString::fromUtf8(bytes);
        // Text files of the system are GBK; UTF-8 is taken when the bytes are valid UTF-8.
        edit->setPlainText(utf8.contains(QChar::ReplacementCharacter) ? zel::text::Gbk::decode(bytes) : utf8);
    } else {
        edit->setHtml(QString::fromUtf8(bytes));
    }
}

bool ShowGridPrintSetup(GridPrintTexts& printer, QWidget* parent)
{
    TfrmPrintSet dialog(parent);
    // GridPrinter must be set before FormActivate(), which returns at once when it is null. The
    // dialog keeps only a pointer, so the caller's struct has to live until exec() returns.
    dialog.GridPrinter = &printer;
    dialog.FormActivate();
    return dialog.exec() == QDialog::Accepted;
}

} // namespace zel
