// The form-printing component: where controls land on the pages (recorded), the pages it writes
// to a PDF file (read back with poppler), its preview window, and the margins it keeps in the
// program folder's "zel2000.Ini".

#include "platform/ui/PrintFormControl.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/PictureBox.h"
#include "platform/ui/TfrmPreviewControl.h"

#include "support/ModalDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPicture>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace zel::ui;
using Item = RecordingPageSink::Item;

namespace {

// A page whose usable height (without the 25 + 30 margins) is 400 screen pixels.
constexpr int PageHeight = 455;
constexpr int PageBottom = 400;

QFont testFont()
{
    QFont f;
    f.setPixelSize(12);
    return f;
}

// Height of "Yy" in the test font on the screen: what a text item occupies.
int lineHeight()
{
    return QFontMetrics(testFont()).height();
}

struct Placed {
    int page = 0;
    QPoint at;
};

// Where a text was drawn: page (from 1) and top-left corner; page 0 when it was not.
Placed find(const RecordingPageSink& sink, const QString& text)
{
    for (int p = 0; p < sink.pages.size(); ++p)
        for (const Item& i : sink.pages[p])
            if ((i.kind == RecordingPageSink::Kind::Text || i.kind == RecordingPageSink::Kind::WrappedText)
                && i.text == text)
                return {p + 1, i.rect.topLeft()};
    return {};
}

QStringList allTexts(const RecordingPageSink& sink)
{
    QStringList out;
    for (int p = 1; p <= sink.pages.size(); ++p)
        for (const Item& i : sink.texts(p))
            out << i.text;
    return out;
}

QLabel* label(QWidget* parent, const QString& text, int x, int y)
{
    auto* l = new QLabel(text, parent);
    l->adjustSize();
    l->move(x, y);
    return l;
}

// The page of a record form: a scroll area whose content widget holds the controls.
struct Surface {
    Surface()
    {
        area.setFont(testFont());
        content = new QWidget;
        content->resize(800, 3000);
        area.setWidget(content);
    }
    QScrollArea area;
    QWidget* content = nullptr;
};

QString run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Words of a PDF page with their boxes in points, from pdftotext -bbox.
QHash<QString, QRectF> words(const QString& pdf, int page)
{
    const QString html = run(QStringLiteral("pdftotext"),
                             {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                              QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
    QHash<QString, QRectF> out;
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    for (auto it = word.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        out.insert(m.captured(5),
                   QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                          QPointF(m.captured(3).toDouble(), m.captured(4).toDouble())));
    }
    return out;
}

} // namespace

class PrintFormControlTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();

    void pageBreak_data();
    void pageBreak();
    void memoOverflowMovesItsColumnAndBelow_data();
    void memoOverflowMovesItsColumnAndBelow();
    void whatPrints_data();
    void whatPrints();
    void readingOrder();
    void panels_data();
    void panels();
    void tallPictureBreaksWhole();
    void editTextCentredByScaleY();
    void shapesAreFilled();
    void pdfPages();
    void paperSizes_data();
    void paperSizes();
    void noPrinterWarns();
    void marginsPersist();
    void previewSinglePageAndTabs();
    void previewMarginButtons();
    void previewLastPage();
    void previewRendersRightAfterShow();

private:
    QTemporaryDir dir_;
};

void PrintFormControlTest::initTestCase()
{
    QVERIFY(dir_.isValid());
}

void PrintFormControlTest::init()
{
    TPrintFormControl::ProgramFolder() = dir_.path();
    QFile::remove(dir_.filePath(QStringLiteral("zel2000.Ini")));
    TPrintFormControl::PrinterNames() = [] { return QStringList{QStringLiteral("PDF")}; };
}

// An item whose text would end within 32 pixels of the bottom margin starts the next page at
// the top margin; what follows keeps its distance to it.
void PrintFormControlTest::pageBreak_data()
{
    QTest::addColumn<int>("below"); // how far the text's bottom ends above the break line
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("top"); // the text's top on its page
    const int line = lineHeight();
    // On page 1 a text at y is drawn at y + 50 (the top margin twice); its bottom on the page,
    // y + 25 + line, breaks at 400 - 32.
    QTest::newRow("one pixel above the line") << 1 << 1 << (PageBottom - 32 - 1 - line - 25) + 50;
    QTest::newRow("on the line") << 0 << 2 << 25;
    QTest::newRow("below it") << -20 << 2 << 25;
}

void PrintFormControlTest::pageBreak()
{
    QFETCH(int, below);
    QFETCH(int, page);
    QFETCH(int, top);
    Surface s;
    const int y = PageBottom - 32 - below - lineHeight() - 25;
    label(s.content, QStringLiteral("甲"), 10, 5);
    label(s.content, QStringLiteral("乙"), 10, y);
    if (page == 2)
        label(s.content, QStringLiteral("丙"), 40, y + 30);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    QCOMPARE(print.PrintTo(sink, 1, 1, PageHeight), page);
    QCOMPARE(sink.pages.size(), page);
    QCOMPARE(find(sink, QStringLiteral("甲")).page, 1);
    const Placed b = find(sink, QStringLiteral("乙"));
    QCOMPARE(b.page, page);
    QCOMPARE(b.at, QPoint(35, top));
    if (page == 2) {
        const Placed c = find(sink, QStringLiteral("丙"));
        QCOMPARE(c.page, 2);
        QCOMPARE(c.at, QPoint(65, top + 30)); // keeps its distance
    }
}

// A memo of 10 lines in a box of 40 pixels pushes down what lies in its column or below its
// bottom, by how far its lines ran past the box; what lies beside it stays.
void PrintFormControlTest::memoOverflowMovesItsColumnAndBelow_data()
{
    QTest::addColumn<QPoint>("pos");
    QTest::addColumn<bool>("moved");
    QTest::newRow("in its column, below") << QPoint(50, 160) << true;
    QTest::newRow("at its left edge") << QPoint(20, 120) << true;
    QTest::newRow("at its right edge") << QPoint(120, 120) << true;
    QTest::newRow("beside it") << QPoint(200, 120) << false;
    QTest::newRow("beside and below its bottom") << QPoint(200, 140) << true;
}

void PrintFormControlTest::memoOverflowMovesItsColumnAndBelow()
{
    QFETCH(QPoint, pos);
    QFETCH(bool, moved);
    Surface s;
    auto* memo = new DbMemo(s.content);
    memo->setGeometry(20, 100, 100, 40);
    QStringList lines;
    for (int i = 1; i <= 10; ++i)
        lines << QStringLiteral("第%1行").arg(i);
    memo->setPlainText(lines.join(QLatin1Char('\n')));
    label(s.content, QStringLiteral("项"), pos.x(), pos.y());
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, 2000);
    const int step = lineHeight() + 2;
    QCOMPARE(find(sink, QStringLiteral("第1行")).at, QPoint(45, 150));
    QCOMPARE(find(sink, QStringLiteral("第10行")).at, QPoint(45, 150 + 9 * step));
    const int overflow = 100 + 10 * step - 140;
    QCOMPARE(find(sink, QStringLiteral("项")).at, QPoint(pos.x() + 25, pos.y() + 50 + (moved ? overflow : 0)));
}

// Each kind of control: what it prints, and what prints nothing (Tag -1, hidden containers,
// classes that are not printed, with their children).
void PrintFormControlTest::whatPrints_data()
{
    QTest::addColumn<std::function<void(QWidget*)>>("build");
    QTest::addColumn<QStringList>("printed");
    QTest::newRow("label") << std::function<void(QWidget*)>([](QWidget* c) { label(c, QStringLiteral("姓名"), 5, 5); })
                           << QStringList{QStringLiteral("姓名")};
    QTest::newRow("label with Tag -1") << std::function<void(QWidget*)>([](QWidget* c) {
        label(c, QStringLiteral("姓名"), 5, 5)->setProperty("Tag", -1);
    }) << QStringList{};
    QTest::newRow("edit") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* e = new DbEdit(c);
        e->setText(QStringLiteral("张三"));
        e->setGeometry(5, 5, 100, 24);
    }) << QStringList{QStringLiteral("张三")};
    QTest::newRow("attachment none") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* e = new AttachmentEdit(c);
        e->setText(QStringLiteral("无附件,鼠标右键编辑"));
        e->setGeometry(5, 5, 200, 24);
    }) << QStringList{};
    QTest::newRow("attachment") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* e = new AttachmentEdit(c);
        e->setText(QStringLiteral("包含附件(合同.doc)|双击打开"));
        e->setGeometry(5, 5, 200, 24);
    }) << QStringList{QStringLiteral("包含附件(合同.doc)")};
    QTest::newRow("calculated field") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* e = new QLineEdit(QStringLiteral("42"), c);
        e->setGeometry(5, 5, 80, 24);
    }) << QStringList{QStringLiteral("42")};
    QTest::newRow("check boxes") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* on = new DbCheckBox(c);
        on->setChecked(true);
        on->setGeometry(5, 5, 80, 20);
        auto* off = new DbCheckBox(c);
        off->setGeometry(5, 40, 80, 20);
    }) << QStringList{QStringLiteral("是"), QStringLiteral("否")};
    QTest::newRow("combo") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* b = new QComboBox(c);
        b->addItems({QStringLiteral("男"), QStringLiteral("女")});
        b->setCurrentIndex(1);
        b->setGeometry(5, 5, 80, 24);
    }) << QStringList{QStringLiteral("女")};
    QTest::newRow("unbound data combo") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* b = new DbComboBox(c);
        b->addItem(QStringLiteral("男"));
        b->setGeometry(5, 5, 80, 24);
    }) << QStringList{};
    QTest::newRow("memo lines") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* m = new QPlainTextEdit(QStringLiteral("一\n二"), c);
        m->setGeometry(5, 5, 100, 100);
    }) << QStringList{QStringLiteral("一"), QStringLiteral("二")};
    QTest::newRow("group box and button") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* g = new QGroupBox(QStringLiteral("组"), c);
        g->setGeometry(5, 5, 200, 100);
        label(g, QStringLiteral("组内"), 5, 20);
        new QPushButton(QStringLiteral("按钮"), c);
    }) << QStringList{};
    QTest::newRow("panel") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* p = new QWidget(c);
        MarkPrintPanel(p);
        p->setGeometry(5, 5, 200, 100);
        label(p, QStringLiteral("板内"), 5, 20);
    }) << QStringList{QStringLiteral("板内")};
    QTest::newRow("hidden panel") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* p = new QWidget(c);
        MarkPrintPanel(p);
        p->setGeometry(5, 5, 200, 100);
        label(p, QStringLiteral("板内"), 5, 20);
        p->hide();
    }) << QStringList{};
    QTest::newRow("panel with Tag -1") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* p = new QWidget(c);
        MarkPrintPanel(p);
        p->setProperty("Tag", -1);
        p->setGeometry(5, 5, 200, 100);
        label(p, QStringLiteral("板内"), 5, 20);
    }) << QStringList{};
    QTest::newRow("hidden label") << std::function<void(QWidget*)>([](QWidget* c) {
        label(c, QStringLiteral("隐"), 5, 5)->hide();
    }) << QStringList{};
    QTest::newRow("nested surface") << std::function<void(QWidget*)>([](QWidget* c) {
        auto* inner = new QScrollArea(c);
        inner->setGeometry(10, 10, 300, 200);
        inner->setWidget(new QWidget);
        inner->widget()->resize(300, 400);
        label(inner->widget(), QStringLiteral("内页"), 5, 300);
    }) << QStringList{QStringLiteral("内页")};
}

void PrintFormControlTest::whatPrints()
{
    QFETCH(std::function<void(QWidget*)>, build);
    QFETCH(QStringList, printed);
    Surface s;
    build(s.content);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, 2000);
    QCOMPARE(allTexts(sink), printed);
}

// Children print top to bottom, then left to right, whatever order they were made in.
void PrintFormControlTest::readingOrder()
{
    Surface s;
    label(s.content, QStringLiteral("C"), 10, 80);
    label(s.content, QStringLiteral("B"), 200, 20);
    label(s.content, QStringLiteral("A"), 10, 20);
    label(s.content, QStringLiteral("D"), 5, 81);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, 2000);
    QCOMPARE(allTexts(sink),
             (QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")}));
}

// A panel with Tag -8 that no longer fits goes whole to the next page; one with Tag -9 sits at
// the foot of the page; a plain panel runs on.
void PrintFormControlTest::panels_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("page");
    QTest::addColumn<int>("top"); // of the panel's first label
    const int line = lineHeight();
    // A label at 250 (its bottom at 275 + line on the page); the panel below it at 280 with its
    // labels at 5 and (height - 20) within it.
    QTest::newRow("plain") << 0 << 120 << 1 << 280 + 5 + 50;
    QTest::newRow("keep together") << -8 << 120 << 2 << 25;
    QTest::newRow("keep together, fits") << -8 << 60 << 1 << 280 + 5 + 50;
    // At the foot: moved down by what is left of the page, 400 - 60 - (275 + line), less 32.
    QTest::newRow("footer") << -9 << 60 << 1 << 280 + 5 + 50 + (PageBottom - 60 - (275 + line) - 32);
    // At the foot of the next page.
    QTest::newRow("footer, no room left") << -9 << 120 << 2 << PageBottom - 120 - 32 + 25;
}

void PrintFormControlTest::panels()
{
    QFETCH(int, tag);
    QFETCH(int, height);
    QFETCH(int, page);
    QFETCH(int, top);
    Surface s;
    label(s.content, QStringLiteral("上"), 10, 250);
    auto* panel = new QWidget(s.content);
    MarkPrintPanel(panel);
    panel->setProperty("Tag", tag);
    panel->setGeometry(10, 280, 300, height);
    label(panel, QStringLiteral("页脚一"), 5, 5);
    label(panel, QStringLiteral("页脚二"), 5, height - 20);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, PageHeight);
    QCOMPARE(find(sink, QStringLiteral("上")).page, 1);
    const Placed first = find(sink, QStringLiteral("页脚一"));
    QCOMPARE(first.page, page);
    QCOMPARE(first.at, QPoint(40, top));
    if (tag != 0) { // together: the second label on the same page, at its distance
        const Placed second = find(sink, QStringLiteral("页脚二"));
        QCOMPARE(second.page, page);
        QCOMPARE(second.at, QPoint(40, top + height - 25));
    }
}

// A picture that would cross the bottom margin starts the next page whole instead of being cut.
void PrintFormControlTest::tallPictureBreaksWhole()
{
    Surface s;
    auto* picture = new QLabel(s.content);
    QPixmap pixmap(50, 100);
    pixmap.fill(Qt::red);
    picture->setPixmap(pixmap);
    picture->setGeometry(10, 280, 50, 100);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, PageHeight);
    QCOMPARE(sink.pages.size(), 2);
    QVERIFY(sink.pages[0].isEmpty());
    QCOMPARE(sink.pages[1].size(), 1);
    QCOMPARE(sink.pages[1][0].kind, RecordingPageSink::Kind::Image);
    QCOMPARE(sink.pages[1][0].rect, QRect(35, 25, 50, 100));
}

// The text of an edit is centred vertically by the vertical scale (the printer's pixels differ
// across and down).
void PrintFormControlTest::editTextCentredByScaleY()
{
    Surface s;
    auto* e = new DbEdit(s.content);
    e->setText(QStringLiteral("值"));
    e->setGeometry(10, 20, 100, 24);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 2, 3, 9000);
    // y: 20 * 3 + 25 * 3 twice, then (24 - 12) / 2 * 3 down.
    QCOMPARE(find(sink, QStringLiteral("值")).at, QPoint(20 + 50, 60 + 75 + 75 + 18));
}

// Round squares and ellipses are drawn filled with their brush; bevels break by their height.
void PrintFormControlTest::shapesAreFilled()
{
    Surface s;
    auto* round = new QFrame(s.content);
    round->setGeometry(10, 10, 100, 50);
    MarkPrintShape(round, ShapeKind::RoundSquare, QPen(Qt::black), QBrush(Qt::red));
    auto* ellipse = new QFrame(s.content);
    ellipse->setGeometry(10, 100, 100, 50);
    MarkPrintShape(ellipse, ShapeKind::Ellipse, QPen(Qt::black), QBrush(Qt::blue));
    auto* bevel = new QFrame(s.content);
    bevel->setGeometry(10, 300, 200, 60);
    MarkPrintBevel(bevel, BevelShape::Box);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    RecordingPageSink sink;
    print.PrintTo(sink, 1, 1, PageHeight);
    QCOMPARE(sink.pages.size(), 2);
    const QList<Item>& first = sink.pages[0];
    QCOMPARE(first.size(), 2);
    QCOMPARE(first[0].kind, RecordingPageSink::Kind::RoundedRect);
    QCOMPARE(first[0].brush.color(), QColor(Qt::red));
    QCOMPARE(first[0].rect, QRect(35, 60, 100, 50));
    QCOMPARE(first[1].kind, RecordingPageSink::Kind::Ellipse);
    QCOMPARE(first[1].brush.color(), QColor(Qt::blue));
    // The box's four lines start page 2 at the top margin.
    QCOMPARE(sink.pages[1].size(), 4);
    QCOMPARE(sink.pages[1][0].rect.topLeft(), QPoint(35, 25));
}

// Printed to a PDF file: the texts at their scaled places, the page breaks, a filled ellipse.
void PrintFormControlTest::pdfPages()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()
        || QStandardPaths::findExecutable(QStringLiteral("pdftoppm")).isEmpty())
        QSKIP("poppler-utils is not installed");
    Surface s;
    label(s.content, QStringLiteral("Alpha"), 40, 40);
    auto* ellipse = new QFrame(s.content);
    ellipse->setGeometry(300, 40, 96, 96);
    MarkPrintShape(ellipse, ShapeKind::Ellipse, QPen(Qt::black), QBrush(Qt::red));
    label(s.content, QStringLiteral("Omega"), 40, 2000);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    QPrinter& printer = print.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir_.filePath(QStringLiteral("form.pdf"));
    printer.setOutputFileName(pdf);
    print.setPaperSize(TPaperSize::A4);
    QVERIFY(print.PrintForm());

    const QRectF area = printer.pageRect(QPrinter::Point); // the printable area on the sheet
    const double pt = 72.0 / 96.0;                         // points per screen pixel
    const QHash<QString, QRectF> page1 = words(pdf, 1);
    QVERIFY2(page1.contains(QStringLiteral("Alpha")), qPrintable(QStringList(page1.keys()).join(',')));
    QVERIFY(!page1.contains(QStringLiteral("Omega")));
    const QRectF alpha = page1.value(QStringLiteral("Alpha"));
    QVERIFY2(qAbs(alpha.left() - (area.left() + (40 + 25) * pt)) < 1.5, qPrintable(QString::number(alpha.left())));
    // The glyphs' box starts at the text's top (within the font's internal leading).
    QVERIFY2(alpha.top() >= area.top() + (40 + 50) * pt - 1 && alpha.top() < area.top() + (40 + 50 + 6) * pt,
             qPrintable(QString::number(alpha.top())));
    const QHash<QString, QRectF> page2 = words(pdf, 2);
    QVERIFY(page2.contains(QStringLiteral("Omega")));
    QVERIFY2(qAbs(page2.value(QStringLiteral("Omega")).top() - (area.top() + 25 * pt)) < 6 * pt,
             qPrintable(QString::number(page2.value(QStringLiteral("Omega")).top())));

    // Page 1 as a picture at 72 dots per inch: the ellipse's middle is red.
    const QString prefix = dir_.filePath(QStringLiteral("page"));
    run(QStringLiteral("pdftoppm"),
        {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
         QStringLiteral("1"), QStringLiteral("-png"), pdf, prefix});
    QImage image;
    for (const QString& name : {QStringLiteral("page-1.png"), QStringLiteral("page-01.png")})
        if (image.load(dir_.filePath(name)))
            break;
    QVERIFY(!image.isNull());
    const QPoint middle(qRound(area.left() + (300 + 25 + 48) * pt), qRound(area.top() + (40 + 50 + 48) * pt));
    QCOMPARE(image.pixelColor(middle), QColor(Qt::red));
}

void PrintFormControlTest::paperSizes_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<QSizeF>("mm");
    QTest::newRow("A4") << int(TPaperSize::A4) << QSizeF(210, 297);
    QTest::newRow("A4 turned") << int(TPaperSize::A4T) << QSizeF(297, 210);
    QTest::newRow("16K") << int(TPaperSize::K16) << QSizeF(184, 260);
    QTest::newRow("big 32K turned") << int(TPaperSize::K32BigT) << QSizeF(203, 140);
}

// A named size is the job's page size; Custom takes its width and height in tenths of a millimetre.
void PrintFormControlTest::paperSizes()
{
    QFETCH(int, size);
    QFETCH(QSizeF, mm);
    TPrintFormControl print(nullptr);
    print.setPaperSize(TPaperSize(size));
    QCOMPARE(print.PaperWidth(), qRound(mm.width() * 10));
    const QSizeF full = print.Printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
    QVERIFY2(qAbs(full.width() - mm.width()) < 0.5 && qAbs(full.height() - mm.height()) < 0.5,
             qPrintable(QStringLiteral("%1 x %2").arg(full.width()).arg(full.height())));

    print.setPaperWidth(1000); // not Custom: ignored
    QCOMPARE(print.PaperWidth(), qRound(mm.width() * 10));
    print.setPaperSize(TPaperSize::Custom);
    print.setPaperWidth(1000);
    print.setPaperHeight(1500);
    const QSizeF custom = print.Printer().pageLayout().fullRect(QPageLayout::Millimeter).size();
    QVERIFY(qAbs(custom.width() - 100) < 0.5 && qAbs(custom.height() - 150) < 0.5);
    print.setPaperSize(TPaperSize::Default);
    QCOMPARE(print.PaperWidth(), 1000);
    QCOMPARE(print.PaperHeight(), 1500);
}

// Without any printer the component says so and goes on; with one it says nothing.
void PrintFormControlTest::noPrinterWarns()
{
    QString shown;
    testsupport::onModal([&](QWidget* w) {
        if (auto* box = qobject_cast<QMessageBox*>(w)) {
            shown = box->windowTitle() + QLatin1Char('|') + box->text();
            box->accept();
        }
    });
    TPrintFormControl::PrinterNames() = [] { return QStringList(); };
    QVERIFY(!TPrintFormControl::PrinterInstalled());
    {
        TPrintFormControl print(nullptr);
        QCOMPARE(print.OffsetX, 25);
    }
    QVERIFY2(shown.startsWith(QStringLiteral("系统提示|打印之前必须已经安装打印机。")), qPrintable(shown));
    QVERIFY(shown.contains(QStringLiteral("请选择控制面板中的打印机，然后进行“添加”。")));
    TPrintFormControl::PrinterNames() = [] { return QStringList{QStringLiteral("PDF")}; };
    QVERIFY(TPrintFormControl::PrinterInstalled());
}

// Margins are read from the section [Application] Name names and written back at the end.
void PrintFormControlTest::marginsPersist()
{
    const QString ini = dir_.filePath(QStringLiteral("zel2000.Ini"));
    {
        TPrintFormControl print(nullptr);
        QCOMPARE(print.SettingsFileName(), ini);
        QCOMPARE(print.OffsetX, 25);
        QCOMPARE(print.OffsetY, 25);
        print.OffsetX = 31;
    }
    {
        zel::text::IniFile file(ini);
        QCOMPARE(file.readInteger(QStringLiteral("PrintControl"), QStringLiteral("X"), 0), 31);
        QCOMPARE(file.readInteger(QStringLiteral("PrintControl"), QStringLiteral("Y"), 0), 25);
        QVERIFY(file.writeString(QStringLiteral("Application"), QStringLiteral("Name"), QStringLiteral("人事档案")));
        QVERIFY(file.writeInteger(QStringLiteral("人事档案"), QStringLiteral("Y"), 40));
    }
    {
        TPrintFormControl print(nullptr);
        QCOMPARE(print.OffsetX, 25);
        QCOMPARE(print.OffsetY, 40);
        print.OffsetX = 12;
    }
    zel::text::IniFile file(ini);
    QCOMPARE(file.readInteger(QStringLiteral("人事档案"), QStringLiteral("X"), 0), 12);
    QCOMPARE(file.readInteger(QStringLiteral("PrintControl"), QStringLiteral("X"), 0), 31);
}

// One page: the range fields are disabled. The tabbed view has a tab per page with page 1 in
// front; "next" on the last tab does nothing.
void PrintFormControlTest::previewSinglePageAndTabs()
{
    Surface s;
    label(s.content, QStringLiteral("首"), 10, 10);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    {
        TfrmPreviewControl preview(print);
        preview.RefreshPrinter();
        QCOMPARE(preview.pageCount(), 1);
        QVERIFY(!preview.SpinEdit1->isEnabled());
        QVERIFY(!preview.SpinEdit2->isEnabled());
        QVERIFY(preview.findChild<QWidget*>(QStringLiteral("Image1")));
    }
    label(s.content, QStringLiteral("末"), 10, 2500);
    TfrmPreviewControl preview(print);
    preview.RefreshPrinter();
    const int pages = preview.pageCount();
    QVERIFY(pages >= 2);
    QVERIFY(preview.SpinEdit2->isEnabled());
    QCOMPARE(preview.SpinEdit2->value(), pages);
    QVERIFY(preview.page(2)->y() >= preview.page(1)->y() + preview.page(1)->height() + 20);

    preview.SpeedButton5Click();
    QCOMPARE(print.PreviewWindow, TPreviewWindow::prvWindow2);
    QVERIFY(!preview.TabSet1->isHidden());
    QCOMPARE(preview.TabSet1->count(), pages);
    QCOMPARE(preview.TabSet1->tabText(0), QStringLiteral("1"));
    QCOMPARE(preview.TabSet1->tabText(1), QStringLiteral("2"));
    QVERIFY(!preview.page(1)->isHidden());
    QVERIFY(preview.page(2)->isHidden());
    QCOMPARE(preview.page(2)->y(), preview.page(1)->y());
    preview.SpeedButton9Click();
    QCOMPARE(preview.currentTab(), pages - 1);
    QVERIFY(!preview.page(pages)->isHidden());
    QVERIFY(preview.page(1)->isHidden());
    preview.SpeedButton8Click(); // on the last tab: nothing
    QCOMPARE(preview.currentTab(), pages - 1);
    QVERIFY(!preview.page(pages)->isHidden());
    preview.TabSet1->setCurrentIndex(0); // a click on a tab
    QCOMPARE(preview.currentTab(), 0);
    QVERIFY(!preview.page(1)->isHidden());
    preview.SpeedButton5Click();
    QVERIFY(preview.TabSet1->isHidden());
    QVERIFY(!preview.page(2)->isHidden());
}

// The right-margin button twice: the hint says the new margin, every page's content lies two
// pixels further right, and the margin is kept for the next component.
void PrintFormControlTest::previewMarginButtons()
{
    Surface s;
    label(s.content, QStringLiteral("边"), 10, 10);
    auto* print = new TPrintFormControl(nullptr);
    print->setControl(&s.area);
    TfrmPreviewControl preview(*print);
    preview.RefreshPrinter();
    auto* page = static_cast<QWidget*>(preview.page(1));
    QImage before(page->size(), QImage::Format_RGB32);
    page->render(&before);
    preview.SpeedButton2->click();
    preview.SpeedButton2->click();
    QCOMPARE(preview.SpeedButton2->toolTip(), QStringLiteral("右移1 象素,左边界:27"));
    QCOMPARE(preview.SpeedButton1->toolTip(), QStringLiteral("左移1 象素,左边界:27"));
    preview.SpeedButton3->click();
    QCOMPARE(preview.SpeedButton4->toolTip(), QStringLiteral("下移1 象素,上边界:24"));
    preview.SpeedButton4->click();
    page = preview.page(1);
    QImage after(page->size(), QImage::Format_RGB32);
    page->render(&after);
    // The text's pixels, away from the frame, moved by exactly two columns.
    const QRect inside(30, 30, 200, 60);
    QImage moved = before.copy(inside.translated(0, 0));
    QCOMPARE(after.copy(inside.translated(2, 0)), moved);
    QVERIFY(after.copy(inside) != moved);
    delete print;
    TPrintFormControl next(nullptr);
    QCOMPARE(next.OffsetX, 27);
    QCOMPARE(next.OffsetY, 25);
}

// "最后一页" shows the last page in the continuous view, whatever the document's length.
void PrintFormControlTest::previewLastPage()
{
    Surface s;
    s.content->resize(800, 30000);
    for (int y = 10; y < 28000; y += 400)
        label(s.content, QString::number(y), 10, y);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    TfrmPreviewControl preview(print);
    preview.resize(808, 580);
    preview.show();
    QTRY_VERIFY(preview.pageCount() > 20);
    preview.SpeedButton9Click();
    QWidget* last = preview.page(preview.pageCount());
    const int value = preview.ScrollBox1->verticalScrollBar()->value();
    QVERIFY2(value > 5000, qPrintable(QString::number(value)));
    const QRect visible(0, value, 10, preview.ScrollBox1->viewport()->height());
    QVERIFY(visible.intersects(QRect(0, last->y(), 10, last->height())));
    preview.SpeedButton6Click();
    QCOMPARE(preview.ScrollBox1->verticalScrollBar()->value(), 0);
    preview.SpeedButton8Click();
    QCOMPARE(preview.ScrollBox1->verticalScrollBar()->value(), preview.page(1)->height() + 20);
    preview.SpeedButton7Click();
    QCOMPARE(preview.ScrollBox1->verticalScrollBar()->value(), 0);
}

// The pages are there as soon as the window is shown, with no timer second to wait.
void PrintFormControlTest::previewRendersRightAfterShow()
{
    Surface s;
    label(s.content, QStringLiteral("快"), 10, 10);
    TPrintFormControl print(nullptr);
    print.setControl(&s.area);
    TfrmPreviewControl preview(print);
    QCOMPARE(preview.windowTitle(), QStringLiteral("预览窗口"));
    preview.show();
    QCOMPARE(preview.pageCount(), 0);
    QTest::qWait(50);
    QCOMPARE(preview.pageCount(), 1);
}

QTEST_MAIN(PrintFormControlTest)
#include "PrintFormControlTest.moc"
