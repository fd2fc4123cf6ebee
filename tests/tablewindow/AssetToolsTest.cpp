// The asset label and the party-fee calculator: the fee table, the calculator's refusal of an
// income that is no whole number, and the label written to PDF with a readable bar code: its
// bars as zint gives them and zint's text under them.

#include "dataview/AssetLabel.h"
#include "platform/office/XlsxDocument.h"
#include "platform/office/XlsxWriter.h"
#include "support/RecordedMessages.h"
#include "tablewindow/EquipmentStats.h"
#include "tablewindow/PartyFee.h"
#include "tablewindow/TfrmCacl.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef ZEL_HAVE_ZBAR
#include <zbar.h>

using namespace zel;
using namespace zbar; // the C interface, which zbar.h puts in a namespace under C++
#endif

using testsupport::messages;

namespace {

// The Code 128 texts a decoder reads from the picture; empty without a decoder.
QStringList decodeCode128(const QImage& picture)
{
    // Stays empty when no decoder is built in; the one caller stands under the same ZEL_HAVE_ZBAR
    // condition, so an empty list there means that nothing was read.
    QStringList texts;
#ifdef ZEL_HAVE_ZBAR
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    // QImage pads each scan line to a multiple of four bytes, while zbar expects rows without
    // gaps. Only width() bytes of each row are copied: a 945 pixel row takes 948 bytes in the
    // image but 945 here. With the padding, each row would shift against the one above.
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    // ZBAR_NONE addresses all symbologies at once, so this must come before Code 128 is enabled;
    // the other way round nothing would be left to read.
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_CODE128, ZBAR_CFG_ENABLE, 1);
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, unsigned(gray.width()), unsigned(gray.height()));
    // The null handler means that zbar does not free the data. The buffer stays owned by pixels,
    // which must live unchanged until the image is destroyed below.
    zbar_image_set_data(image, pixels.constData(), unsigned(pixels.size()), nullptr);
    zbar_scan_image(scanner, image);
    // The symbols belong to the image, so their texts are copied into QStrings before it is
    // destroyed.
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        texts << QString::fromUtf8(zbar_symbol_get_data(s), int(zbar_symbol_get_data_length(s)));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
#else
    Q_UNUSED(picture);
#endif
    return texts;
}

} // namespace

// Each private slot is a test that Qt Test finds by name, except init, which runs before each of
// them, and feeTable_data, which supplies the rows for feeTable. The tests share only the recorded
// messages.
class AssetToolsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before each test, and before each row of feeTable, so messages from an earlier run
    // cannot be counted in a later one. The hook sends messages into the list that calculator()
    // inspects.
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
    }
    void feeTable_data();
    void feeTable();
    void calculator();
    void labelToPdf();
    void crossTable();
    void statisticsWorkbook();
};

// The rows sit on both sides of each bracket limit. The limit itself belongs to the lower bracket,
// and the rate applies to the whole income, not just to the part above the limit: 3000 gives 0.5 %
// = 15, but 3001 gives 1 % = 30.01.
void AssetToolsTest::feeTable_data()
{
    QTest::addColumn<bool>("retired");
    QTest::addColumn<QString>("income");
    QTest::addColumn<QString>("fee");
    QTest::newRow("employed 3000") << false << "3000"
                                   << "15";
    QTest::newRow("employed 3001") << false << "3001"
                                   << "30.01";
    QTest::newRow("employed 5000") << false << "5000"
                                   << "50";
    // The third decimal is kept: 5001 at 1.5 % is 75.015, not rounded to two places.
    QTest::newRow("employed 5001") << false << "5001"
                                   << "75.015";
    QTest::newRow("employed 10000") << false << "10000"
                                    << "150";
    QTest::newRow("employed 10001") << false << "10001"
                                    << "200.02";
    // Zero is a valid income with the fee "0", unlike an empty text, which calculator() expects to
    // be refused.
    QTest::newRow("employed 0") << false << "0"
                                << "0";
    QTest::newRow("retired 5000") << true << "5000"
                                  << "25";
    // A retired person has one limit only: 5000 at 0.5 % is 25, 5001 at 1 % is 50.01.
    QTest::newRow("retired 5001") << true << "5001"
                                  << "50.01";
    QTest::newRow("blanks around") << false << " 3000 "
                                   << "15";
}

void AssetToolsTest::feeTable()
{
    QFETCH(bool, retired);
    QFETCH(QString, income);
    QFETCH(QString, fee);
    // A refused income has no value and becomes "?", which no row expects, so the row fails with a
    // readable difference.
    QCOMPARE(PartyFeeText(retired, income).value_or(QStringLiteral("?")), fee);
}

void AssetToolsTest::calculator()
{
    TfrmCacl dialog;
    QCOMPARE(dialog.windowTitle(), QStringLiteral("党费计算器"));
    // Three line breaks make four lines, as many as the employed rates in the fee table. The
    // dialog therefore starts with the employed status.
    QCOMPARE(dialog.comment->text().count(QStringLiteral("\r\n")), 3);
    dialog.status->button(1)->click();
    QCOMPARE(dialog.comment->text(), QStringLiteral("5000元及以下:0.5％ \r\n5000元以上:1％"));
    dialog.MaskEdit1->setText(QStringLiteral("5001"));
    dialog.BitBtn1->click();
    // This shows that the chosen status reaches the calculation: 5001 gives 50.01 for the retired,
    // while the employed would pay 75.015.
    QCOMPARE(dialog.Edit1->text(), QStringLiteral("50.01"));
    // An income that is no whole number: the message, the fee kept.
    for (const char* bad : {"3000.5", "abc", ""}) {
        messages.clear();
        dialog.MaskEdit1->setText(QString::fromLatin1(bad));
        dialog.BitBtn1->click();
        // The size is checked first because QCOMPARE leaves the test on failure; first() is then
        // not called on an empty list.
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, QStringLiteral("输入错误!"));
        QCOMPARE(dialog.Edit1->text(), QStringLiteral("50.01"));
    }
}

// Checks the label in three stages: the drawing from MakeCode128, the positions of the texts in
// the PDF, and the bars in a rendered picture. It needs pdftotext and pdftoppm, and is skipped if
// the first is not found.
void AssetToolsTest::labelToPdf()
{
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QSKIP("poppler-utils is not installed");
    const BarcodeDrawing code = MakeCode128(QStringLiteral("ZC-2024-0017"));
    QVERIFY2(code.error.isEmpty(), qPrintable(code.error));
    QCOMPARE(code.text, QStringLiteral("ZC-2024-0017"));
    QVERIFY(code.bars.size() > 20);
    qreal barsBottom = 0;
    for (const QRectF& r : code.bars)
        barsBottom = std::max(barsBottom, r.bottom());
    // Here y grows downwards, so a larger value means that the text lies below the lowest bar.
    QVERIFY(code.textCentre.y() > barsBottom);

    QTemporaryDir dir;
    // A non-empty ZEL_KEEP_OUTPUT keeps the directory after the test and prints its path, so that
    // the PDF and the picture can be looked at.
    dir.setAutoRemove(qEnvironmentVariableIsEmpty("ZEL_KEEP_OUTPUT"));
    if (!dir.autoRemove())
        qInfo() << dir.path();
    AssetLabelData data;
    data.bh = QStringLiteral("ZC-2024-0017");
    data.mc = QStringLiteral("笔记本电脑");
    data.bm = QStringLiteral("设备科");
    const QString pdf = dir.filePath(QStringLiteral("label.pdf"));
    QString error;
    QVERIFY2(AssetLabelToPdf(data, pdf, &error), qPrintable(error));

    // The text with its boxes: zint's text lies below the bars, the name above them.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    // NFKC replaces compatibility characters by their ordinary forms, for example a full-width
    // letter by the plain one, so the extracted words can match the literals below.
    const QString html = QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // Gives the top edge of the first word that equals the text as a whole, or -1 if there is
    // none. The escape keeps characters of the word from acting as pattern signs.
    auto yOf = [&](const QString& word) -> double {
        const QRegularExpression re(
            QStringLiteral("yMin=\"([0-9.]+)\"[^>]*>%1<").arg(QRegularExpression::escape(word)));
        const auto m = re.match(html);
        return m.hasMatch() ? m.captured(1).toDouble() : -1;
    };
    const double codeY = yOf(QStringLiteral("ZC-2024-0017"));
    const double nameY = yOf(QStringLiteral("笔记本电脑"));
    QVERIFY2(codeY > 0 && nameY >= 0, qPrintable(html));
    QVERIFY(codeY > nameY);

    // As a picture: a horizontal line through the bars crosses as many bars as zint drew (bars
    // touching each other counted as one).
    QProcess r;
    r.start(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("600"), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
             dir.filePath(QStringLiteral("label"))});
    QVERIFY(r.waitForFinished(60000));
    const QImage image(dir.filePath(QStringLiteral("label-1.png")));
    QVERIFY(!image.isNull());
    QList<QRectF> sorted = code.bars;
    // Merging needs the bars from left to right, because each one is compared only with the right
    // edge reached so far.
    std::sort(sorted.begin(), sorted.end(), [](const QRectF& a, const QRectF& b) { return a.left() < b.left(); });
    int expected = 0;
    qreal lastRight = -1;
    for (const QRectF& b : sorted) {
        // Bars at 0-2, 2-3 and 5-6 count as two: the second starts at 2, not beyond 2.01, while
        // the third starts beyond 3.01. The start value -1 lets a first bar at 0 count.
        if (b.left() > lastRight + 0.01)
            ++expected;
        lastRight = std::max(lastRight, b.right());
    }
    // The bar code's top part sits at 18 mm of the 40 mm label.
    const int y = qRound(image.height() * (18.0 + 3.0) / 40.0);
    int runs = 0;
    bool dark = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool d = qGray(image.pixel(x, y)) < 128;
        // Only the step from light to dark counts, so a bar many pixels wide is one run. The limit
        // of 128 settles the gray pixels at its edges.
        if (d && !dark)
            ++runs;
        dark = d;
    }
    QCOMPARE(runs, expected + 2); // the label's frame on both sides
#ifdef ZEL_HAVE_ZBAR
    // A reader reads the number back.
    QCOMPARE(decodeCode128(image), QStringList{QStringLiteral("ZC-2024-0017")});
#endif
}

// Rows are departments and columns are date and brand, both sorted whatever the order of the
// records. 设备科 has one 戴尔 and two 联想, hence {1, 2}; the totals add up each column: 0+1 = 1 and 1+2
// = 3.
void AssetToolsTest::crossTable()
{
    const QList<EquipmentRecord> records = {{"设备科", "2020-01-01", "联想"},
                                            {"办公室", "2020-01-01", "联想"},
                                            {"设备科", "2020-01-01", "联想"},
                                            {"设备科", "2019-05-01", "戴尔"}};
    const EquipmentCrossTable t = CrossTabulate(records);
    QCOMPARE(t.departments, QStringList({"办公室", "设备科"}));
    QCOMPARE(t.columns, QStringList({"2019-05-01:戴尔", "2020-01-01:联想"}));
    QCOMPARE(t.counts, QList<QList<int>>({{0, 1}, {1, 2}}));
    QCOMPARE(t.totals, QList<int>({1, 3}));
}

void AssetToolsTest::statisticsWorkbook()
{
    QTemporaryDir dir;
    const QString templ = dir.filePath(QStringLiteral("设备统计表.xls"));
    {
        // The writer is closed and gone before the template is used, so the statistics start from
        // a finished file.
        zel::office::XlsxWriter w(templ);
        w.addSheet(QStringLiteral("Sheet1"));
        w.writeText(0, 0, QStringLiteral("部门设备统计表"));
        w.close();
    }
    // One department and one date-and-brand column: row 5 takes the record, column 2 the
    // column, column 3 the total.
    const EquipmentCrossTable one = CrossTabulate({{"设备科", "2020-01-01", "联想"}});
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    // Answers only for the expected date and brand, so 4999.5 in row 4 also proves that both were
    // passed in the right order.
    WriteEquipmentStatistics(templ, out, one, [](const QString& date, const QString& brand) {
        return date == QStringLiteral("2020-01-01") && brand == QStringLiteral("联想") ? QStringLiteral("4999.5")
                                                                                       : QString();
    });
    zel::office::XlsxDocument book = zel::office::XlsxDocument::load(out);
    // The sheet counts from 0 but rows and columns from 1: the title written at 0, 0 above is read
    // at 1, 1.
    QCOMPARE(book.cellText(0, 1, 1), QStringLiteral("部门设备统计表"));
    QCOMPARE(book.cellText(0, 2, 2), QStringLiteral("联想"));
    QCOMPARE(book.cellText(0, 3, 2), QStringLiteral("2020-01-01"));
    QCOMPARE(book.cellText(0, 3, 3), QStringLiteral("合计"));
    QCOMPARE(book.cellText(0, 4, 2), QStringLiteral("4999.5"));
    QCOMPARE(book.cellText(0, 5, 1), QStringLiteral("设备科"));
    QCOMPARE(book.cellText(0, 5, 2), QStringLiteral("1"));
    QCOMPARE(book.cellText(0, 5, 3), QStringLiteral("1"));
    // The borders still stand at row 26, although only row 5 holds a department, and are gone at
    // row 27.
    QVERIFY(book.hasAllBorders(0, 26, 3));
    QVERIFY(!book.hasAllBorders(0, 27, 3));
}

// The dialog needs a QApplication, which this macro creates. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(AssetToolsTest)
#include "AssetToolsTest.moc"
