// The QR-code picture writer: the BMP it writes (header, size, colours, quiet zone), the text that
// a decoder reads back from it, the files of a structured series, where a Windows path is written,
// and the clear error, with no file written, for input it cannot encode.

#include "library/core/Globals.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/GbkCodec.h"
#include "recordform/RecordFormServices.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#ifdef ZEL_HAVE_ZBAR
#include <zbar.h>

using namespace zel;
using namespace zbar; // the C interface, which zbar.h puts in a namespace under C++
#endif

namespace {

constexpr qint64 kBlack = 0x000000;
constexpr qint64 kWhite = 0xFFFFFF;

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

quint32 le32(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint32>(b.constData() + at);
}
quint16 le16(const QByteArray& b, int at)
{
    return qFromLittleEndian<quint16>(b.constData() + at);
}

// The texts a decoder reads from the picture, as bytes; empty without a decoder.
QList<QByteArray> decode(const QImage& picture)
{
    QList<QByteArray> texts;
#ifdef ZEL_HAVE_ZBAR
    const QImage gray = picture.convertToFormat(QImage::Format_Grayscale8);
    QByteArray pixels;
    for (int y = 0; y < gray.height(); ++y)
        pixels.append(reinterpret_cast<const char*>(gray.constScanLine(y)), gray.width());
    zbar_image_scanner_t* scanner = zbar_image_scanner_create();
    zbar_image_scanner_set_config(scanner, ZBAR_NONE, ZBAR_CFG_ENABLE, 0);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_ENABLE, 1);
    zbar_image_scanner_set_config(scanner, ZBAR_QRCODE, ZBAR_CFG_BINARY, 1); // the bytes as encoded
    zbar_image_t* image = zbar_image_create();
    zbar_image_set_format(image, zbar_fourcc('Y', '8', '0', '0'));
    zbar_image_set_size(image, gray.width(), gray.height());
    zbar_image_set_data(image, pixels.constData(), pixels.size(), nullptr);
    zbar_scan_image(scanner, image);
    for (const zbar_symbol_t* s = zbar_image_first_symbol(image); s; s = zbar_symbol_next(s))
        texts << QByteArray(zbar_symbol_get_data(s), zbar_symbol_get_data_length(s));
    zbar_image_destroy(image);
    zbar_image_scanner_destroy(scanner);
#else
    Q_UNUSED(picture);
#endif
    return texts;
}

// Whether the 7 x 7 modules from pixel (x, y) form a finder pattern: a dark ring, a light ring and
// a dark 3 x 3 centre. Every pixel of each module is checked.
bool isFinder(const QImage& image, int x, int y, int moduleSize, const QColor& dark, const QColor& light)
{
    for (int j = 0; j < 7 * moduleSize; ++j)
        for (int i = 0; i < 7 * moduleSize; ++i) {
            const int mi = i / moduleSize, mj = j / moduleSize;
            const bool outer = mi == 0 || mi == 6 || mj == 0 || mj == 6;
            const bool centre = mi >= 2 && mi <= 4 && mj >= 2 && mj <= 4;
            if (image.pixelColor(x + i, y + j) != (outer || centre ? dark : light))
                return false;
        }
    return true;
}

} // namespace

class QRCodeBitmapTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void picture_data();
    void picture();
    void decodesToTheText_data();
    void decodesToTheText();
    void structuredSeries_data();
    void structuredSeries();
    void windowsPathsStayInTheProgramFolders_data();
    void windowsPathsStayInTheProgramFolders();
    void refusedWithoutWriting_data();
    void refusedWithoutWriting();

private:
    QTemporaryDir dir_;
};

void QRCodeBitmapTest::init()
{
    QVERIFY(dir_.isValid());
    ProgramDir = dir_.path() + u'/';
}

void QRCodeBitmapTest::picture_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<qint64>("foreground");
    QTest::addColumn<qint64>("background");
    QTest::addColumn<int>("side");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");

    // Digits with the table window's settings: version 1, 21 modules, (21 + 4) * 3 pixels.
    QTest::newRow("table window's settings") << "20240001" << 2 << 3 << kBlack << kWhite << 75 << QColor(Qt::black)
                                             << QColor(Qt::white);
    QTest::newRow("no quiet zone, 1 pixel") << "ZEL" << 0 << 1 << kBlack << kWhite << 21 << QColor(Qt::black)
                                            << QColor(Qt::white);
    // 115 pixels make 345 bytes a row, stored padded to 348.
    QTest::newRow("padded rows") << "ZEL" << 1 << 5 << kBlack << kWhite << 115 << QColor(Qt::black)
                                 << QColor(Qt::white);
    // $00BBGGRR: 0x0000FF is red, 0xFF8000 a light blue.
    QTest::newRow("TColor channels") << "ZEL" << 2 << 2 << qint64(0x0000FF) << qint64(0xFF8000) << 50
                                     << QColor(0xFF, 0, 0) << QColor(0, 0x80, 0xFF);
    QTest::newRow("system colour") << "ZEL" << 2 << 2 << qint64(0xFF000008) << qint64(0xFF00000F) << 50
                                   << QColor(Qt::black) << QColor(0xD4, 0xD0, 0xC8); // clWindowText, clBtnFace
}

void QRCodeBitmapTest::picture()
{
    QFETCH(QString, text);
    QFETCH(int, margin);
    QFETCH(int, moduleSize);
    QFETCH(qint64, foreground);
    QFETCH(qint64, background);
    QFETCH(int, side);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);

    const QString path = dir_.filePath(QStringLiteral("qr.bmp"));
    SaveQRCodeBitmap(text, path, margin, moduleSize, 0, 1, 0, 0, 0, foreground, background);

    const QByteArray bmp = readAll(path);
    const int rowBytes = (side * 3 + 3) / 4 * 4;
    QCOMPARE(bmp.left(2), QByteArray("BM"));
    QCOMPARE(le32(bmp, 2), quint32(bmp.size()));
    QCOMPARE(le32(bmp, 10), 54u); // no colour table
    QCOMPARE(le32(bmp, 14), 40u);
    QCOMPARE(qint32(le32(bmp, 18)), side);
    QCOMPARE(qint32(le32(bmp, 22)), side); // positive: bottom-up rows
    QCOMPARE(le16(bmp, 28), quint16(24));
    QCOMPARE(le32(bmp, 30), 0u); // uncompressed
    QCOMPARE(bmp.size(), 54 + rowBytes * side);

    QImage image;
    QVERIFY(image.load(path, "BMP"));
    QCOMPARE(image.size(), QSize(side, side));
    const int quiet = margin * moduleSize;
    const int last = side - 1;
    if (margin > 0) {
        for (QPoint p : {QPoint(0, 0), QPoint(last, last), QPoint(last, 0), QPoint(0, last)})
            QCOMPARE(image.pixelColor(p), light);
        QCOMPARE(image.pixelColor(quiet - 1, quiet), light);
    }
    // The finder patterns sit top-left, top-right and bottom-left (so the picture is not
    // mirrored), each followed by a light separator.
    const int finder = 7 * moduleSize;
    QVERIFY(isFinder(image, quiet, quiet, moduleSize, dark, light));
    QVERIFY(isFinder(image, side - quiet - finder, quiet, moduleSize, dark, light));
    QVERIFY(isFinder(image, quiet, side - quiet - finder, moduleSize, dark, light));
    QVERIFY(!isFinder(image, side - quiet - finder, side - quiet - finder, moduleSize, dark, light));
    QCOMPARE(image.pixelColor(quiet + finder, quiet + finder), light);
}

void QRCodeBitmapTest::decodesToTheText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("eightBit");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("rawBytes");
    QTest::addColumn<QByteArray>("bytes");

    const QString chinese = QStringLiteral("人员档案-张三-2024001");
    QTest::newRow("digits") << "20240001" << 0 << 0 << 0 << QByteArray("20240001");
    QTest::newRow("mixed case") << "Zel2000 ok" << 0 << 1 << 0 << QByteArray("Zel2000 ok");
    QTest::newRow("Chinese as UTF-8") << chinese << 0 << 0 << 0 << chinese.toUtf8();
    QTest::newRow("Chinese as GBK bytes") << chinese << 1 << 2 << 1 << zel::text::Gbk::encode(chinese);
    QTest::newRow("one 8-bit segment, level H") << "ABC123" << 1 << 3 << 0 << QByteArray("ABC123");
}

void QRCodeBitmapTest::decodesToTheText()
{
#ifndef ZEL_HAVE_ZBAR
    QSKIP("no QR decoder (libzbar) to read the picture back");
#endif
    QFETCH(QString, text);
    QFETCH(int, eightBit);
    QFETCH(int, level);
    QFETCH(int, rawBytes);
    QFETCH(QByteArray, bytes);

    const QString path = dir_.filePath(QStringLiteral("qr.bmp"));
    SaveQRCodeBitmap(text, path, 2, 3, eightBit, 1, 0, level, rawBytes, kBlack, kWhite);
    QImage image;
    QVERIFY(image.load(path, "BMP"));
    QCOMPARE(decode(image), QList<QByteArray>{bytes});
}

void QRCodeBitmapTest::structuredSeries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("suffix keeps its case") << "out.BMP" << QStringList{"out-01.BMP", "out-02.BMP", "out-03.BMP"};
    QTest::newRow("no suffix") << "out" << QStringList{"out-01", "out-02", "out-03"};
}

void QRCodeBitmapTest::structuredSeries()
{
    QFETCH(QString, name);
    QFETCH(QStringList, files);

    QDir folder(dir_.filePath(QStringLiteral("series-") + name));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    // 60 capitals need three version-1 symbols at level L.
    SaveQRCodeBitmap(QString(60, u'A'), folder.filePath(name), 2, 3, 0, 1, 1, 0, 0, kBlack, kWhite);
    QCOMPARE(folder.entryList(QDir::Files, QDir::Name), files);
    for (const QString& f : files) {
        QImage image;
        QVERIFY(image.load(folder.filePath(f), "BMP"));
        QCOMPARE(image.size(), QSize(75, 75));
    }
}

void QRCodeBitmapTest::windowsPathsStayInTheProgramFolders_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("folder"); // "temp" or "program"
    QTest::addColumn<QString>("name");

    QTest::newRow("the table window's file") << "c:\\1.bmp" << "temp" << "1.bmp";
    QTest::newRow("drive and folders") << "D:/Work/../qr/码.bmp" << "temp" << "码.bmp";
    QTest::newRow("drive-relative") << "c:1.bmp" << "temp" << "1.bmp";
    QTest::newRow("network share") << "\\\\server\\share\\q.bmp" << "temp" << "q.bmp";
    QTest::newRow("relative") << "1.bmp" << "program" << "1.bmp";
}

void QRCodeBitmapTest::windowsPathsStayInTheProgramFolders()
{
    QFETCH(QString, given);
    QFETCH(QString, folder);
    QFETCH(QString, name);

    const QString base = folder == QLatin1StringView("temp") ? zel::sys::programTempDir() : ProgramDir;
    const QString expected = QDir(base).filePath(name);
    QFile::remove(expected);
    QCOMPARE(QDir::cleanPath(QRCodeBitmapPath(given)), QDir::cleanPath(expected));
    SaveQRCodeBitmap(QStringLiteral("ZEL"), given, 2, 3, 0, 1, 0, 0, 0, kBlack, kWhite);
    QVERIFY(QFile::exists(expected));
}

void QRCodeBitmapTest::refusedWithoutWriting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fileName"); // relative to the test folder unless a Windows path
    QTest::addColumn<int>("margin");
    QTest::addColumn<int>("moduleSize");
    QTest::addColumn<int>("level");
    QTest::addColumn<qint64>("foreground");
    QTest::addColumn<QString>("message");

    const QString ok = QStringLiteral("ZEL");
    QTest::newRow("empty text") << QString() << "qr.bmp" << 2 << 3 << 0 << kBlack << "二维码内容为空";
    // More than the 7,089 digits of the largest symbol.
    QTest::newRow("too long for any symbol") << QString(8000, u'9') << "qr.bmp" << 2 << 3 << 0 << kBlack
                                             << "二维码内容太长，无法编码";
    QTest::newRow("Chinese too long") << QString(3000, u'码') << "qr.bmp" << 2 << 3 << 0 << kBlack
                                      << "二维码内容太长，无法编码";
    QTest::newRow("negative margin") << ok << "qr.bmp" << -1 << 3 << 0 << kBlack << "二维码的边距不能小于 0: -1";
    QTest::newRow("no module size") << ok << "qr.bmp" << 2 << 0 << 0 << kBlack << "二维码的模块大小不能小于 1: 0";
    QTest::newRow("level beyond H") << ok << "qr.bmp" << 2 << 3 << 4 << kBlack << "二维码的纠错级别应为 0 到 3: 4";
    QTest::newRow("clNone") << ok << "qr.bmp" << 2 << 3 << 0 << qint64(0x1FFFFFFF)
                            << "二维码的前景颜色值无效: 536870911";
    QTest::newRow("drive without a file name") << ok << "c:\\" << 2 << 3 << 0 << kBlack
                                               << "二维码图片的文件名无效: c:\\";
    QTest::newRow("picture beyond a BMP file") << ok << "qr.bmp" << 2 << 5000 << 0 << kBlack
                                               << "二维码图片太大: 每边 125000 像素";
}

void QRCodeBitmapTest::refusedWithoutWriting()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(int, margin);
    QFETCH(int, moduleSize);
    QFETCH(int, level);
    QFETCH(qint64, foreground);
    QFETCH(QString, message);

    // A picture from before stays as it was.
    const QString path = dir_.filePath(fileName);
    const bool windowsPath = fileName.contains(u':');
    if (!windowsPath) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    const QStringList tempBefore = QDir(zel::sys::programTempDir()).entryList(QDir::Files);
    try {
        SaveQRCodeBitmap(text, fileName, margin, moduleSize, 0, 1, 0, level, 0, foreground, kWhite);
        QFAIL("no error");
    } catch (const QRCodeError& e) {
        QCOMPARE(e.message(), message);
    }
    if (!windowsPath)
        QCOMPARE(readAll(path), QByteArray("old picture"));
    QCOMPARE(QDir(zel::sys::programTempDir()).entryList(QDir::Files), tempBefore);
}

QTEST_MAIN(QRCodeBitmapTest)
#include "QRCodeBitmapTest.moc"
