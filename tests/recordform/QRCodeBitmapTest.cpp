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
#include <QPainter>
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

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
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
    QTest::addColumn<int>("rowBytes");
    QTest::addColumn<int>("fileSize");
    QTest::addColumn<QColor>("dark");
    QTest::addColumn<QColor>("light");
    QTest::addColumn<bool>("readable"); // by a scanner: with a quiet zone and enough contrast

    // Digits with the callers' settings: version 1, 21 modules, (21 + 4) * 3 pixels, 225 bytes a
    // row stored as 228.
    QTest::newRow("callers' settings") << "20240001" << 2 << 3 << kBlack << kWhite << 75 << 228 << 17154
                                       << QColor(Qt::black) << QColor(Qt::white) << true;
    QTest::newRow("no quiet zone, 1 pixel")
        << "ZEL" << 0 << 1 << kBlack << kWhite << 21 << 64 << 1398 << QColor(Qt::black) << QColor(Qt::white) << false;
    QTest::newRow("padded rows") << "ZEL" << 1 << 5 << kBlack << kWhite << 115 << 348 << 40074 << QColor(Qt::black)
                                 << QColor(Qt::white) << true;
    // $00BBGGRR: 255 is red, 0xFF8000 a light blue.
    QTest::newRow("red on white") << "ZEL" << 2 << 2 << qint64(255) << qint64(16777215) << 50 << 152 << 7654
                                  << QColor(0xFF, 0, 0) << QColor(Qt::white) << true;
    QTest::newRow("TColor channels") << "ZEL" << 2 << 2 << qint64(0x0000FF) << qint64(0xFF8000) << 50 << 152 << 7654
                                     << QColor(0xFF, 0, 0) << QColor(0, 0x80, 0xFF) << false;
    QTest::newRow("system colour") << "ZEL" << 2 << 2 << qint64(0xFF000008) << qint64(0xFF00000F) << 50 << 152 << 7654
                                   << QColor(Qt::black) << QColor(0xD4, 0xD0, 0xC8) << true; // clWindowText, clBtnFace
}

void QRCodeBitmapTest::picture()
{
    QFETCH(QString, text);
    QFETCH(int, margin);
    QFETCH(int, moduleSize);
    QFETCH(qint64, foreground);
    QFETCH(qint64, background);
    QFETCH(int, side);
    QFETCH(int, rowBytes);
    QFETCH(int, fileSize);
    QFETCH(QColor, dark);
    QFETCH(QColor, light);
    QFETCH(bool, readable);

    const QString path = dir_.filePath(QStringLiteral("qr.bmp"));
    SaveQRCodeBitmap(text, path, margin, moduleSize, 0, 1, 0, 0, 0, foreground, background);

    const QByteArray bmp = readAll(path);
    QCOMPARE(bmp.size(), fileSize);
    // The two headers field by field: "BM", file size, reserved, pixel offset (no colour table);
    // 40, width, height (positive: rows bottom-up), 1 plane, 24 bits, no compression, pixel bytes,
    // resolution unset, no colours used or important.
    QByteArray header("BM");
    for (quint32 v : {quint32(fileSize), 0u, 54u, 40u, quint32(side), quint32(side)})
        header += le32(v);
    header += QByteArray::fromHex("01001800") + le32(0) + le32(quint32(rowBytes * side)) + QByteArray(16, '\0');
    QCOMPARE(bmp.left(54).toHex(' '), header.toHex(' '));
    for (int y = 0; y < side; ++y)
        QCOMPARE(bmp.mid(54 + y * rowBytes + side * 3, rowBytes - side * 3), QByteArray(rowBytes - side * 3, '\0'));
    // The record forms store the memory form: the same bytes.
    QCOMPARE(QRCodeBitmapData(text, margin, moduleSize, foreground, background), bmp);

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
#ifdef ZEL_HAVE_ZBAR
    if (readable)
        QCOMPARE(decode(image), QList<QByteArray>{text.toUtf8()});
#else
    Q_UNUSED(readable);
#endif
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
    QTest::addColumn<QString>("existing"); // a file already in the folder, or empty
    QTest::addColumn<QStringList>("files");

    QTest::newRow("suffix keeps its case") << "out.BMP"
                                           << "" << QStringList{"out-01.BMP", "out-02.BMP", "out-03.BMP"};
    QTest::newRow("no suffix") << "out"
                               << "" << QStringList{"out-01", "out-02", "out-03"};
    // Only a name longer than the suffix is split.
    QTest::newRow("the suffix alone") << ".bmp"
                                      << "" << QStringList{".bmp-01", ".bmp-02", ".bmp-03"};
    // The name is matched to a file without regard to case; the series keeps the name as written.
    QTest::newRow("beside a file in other case")
        << "out.bmp"
        << "OUT.BMP" << QStringList{"OUT.BMP", "out-01.bmp", "out-02.bmp", "out-03.bmp"};
}

void QRCodeBitmapTest::structuredSeries()
{
    QFETCH(QString, name);
    QFETCH(QString, existing);
    QFETCH(QStringList, files);

    // The name is given as the callers give it, relative to the program folder.
    QDir folder(dir_.filePath(QStringLiteral("series-%1").arg(QTest::currentDataTag())));
    QVERIFY(folder.mkpath(QStringLiteral(".")));
    ProgramDir = folder.path() + u'/';
    if (!existing.isEmpty()) {
        QFile old(folder.filePath(existing));
        QVERIFY(old.open(QIODevice::WriteOnly));
    }
    // 60 capitals need three version-1 symbols at level L.
    const QString text = QStringLiteral("ABCDEFGHIJ").repeated(6);
    SaveQRCodeBitmap(text, name, 2, 3, 0, 1, 1, 0, 0, kBlack, kWhite);
    QCOMPARE(folder.entryList(QDir::Files | QDir::Hidden, QDir::Name), files);
    // A decoder joins the parts when it sees them in one picture.
    QImage series(75 * 3, 75, QImage::Format_RGB32);
    QPainter painter(&series);
    int x = 0;
    for (const QString& f : files) {
        if (f == existing)
            continue;
        QImage image;
        QVERIFY(image.load(folder.filePath(f), "BMP"));
        QCOMPARE(image.size(), QSize(75, 75));
        painter.drawImage(x, 0, image);
        x += 75;
    }
    painter.end();
#ifdef ZEL_HAVE_ZBAR
    QCOMPARE(decode(series), QList<QByteArray>{text.toUtf8()});
#endif
}

void QRCodeBitmapTest::windowsPathsStayInTheProgramFolders_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("folder"); // "temp" or "program"
    QTest::addColumn<QString>("name");

    QTest::newRow("the table window's file") << "c:\\1.bmp"
                                             << "temp"
                                             << "1.bmp";
    QTest::newRow("drive and folders") << "D:/Work/../qr/码.bmp"
                                       << "temp"
                                       << "码.bmp";
    QTest::newRow("drive-relative") << "c:1.bmp"
                                    << "temp"
                                    << "1.bmp";
    QTest::newRow("network share") << "\\\\server\\share\\q.bmp"
                                   << "temp"
                                   << "q.bmp";
    QTest::newRow("relative") << "1.bmp"
                              << "program"
                              << "1.bmp";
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
    QTest::addColumn<int>("structured");
    QTest::addColumn<int>("level");
    QTest::addColumn<qint64>("foreground");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("memoryToo"); // the memory form, which has no level and no file, refuses it too

    const QString ok = QStringLiteral("ZEL");
    QTest::newRow("empty text") << QString() << "qr.bmp" << 2 << 3 << 0 << 0 << kBlack << "二维码内容为空" << true;
    // More than the 7,089 digits of the largest symbol.
    QTest::newRow("too long for any symbol")
        << QString(8000, u'9') << "qr.bmp" << 2 << 3 << 0 << 0 << kBlack << "二维码内容太长，无法编码" << true;
    QTest::newRow("Chinese too long") << QString(3000, u'码') << "qr.bmp" << 2 << 3 << 0 << 0 << kBlack
                                      << "二维码内容太长，无法编码" << true;
    // More than the 16 symbols of a series.
    QTest::newRow("series too long") << QString(400, u'A') << "qr.bmp" << 2 << 3 << 1 << 0 << kBlack
                                     << "二维码内容太长，无法编码" << false;
    QTest::newRow("negative margin") << ok << "qr.bmp" << -1 << 3 << 0 << 0 << kBlack << "二维码的边距不能小于 0: -1"
                                     << true;
    QTest::newRow("no module size") << ok << "qr.bmp" << 2 << 0 << 0 << 0 << kBlack << "二维码的模块大小不能小于 1: 0"
                                    << true;
    QTest::newRow("level beyond H") << ok << "qr.bmp" << 2 << 3 << 0 << 4 << kBlack << "二维码的纠错级别应为 0 到 3: 4"
                                    << false;
    QTest::newRow("clNone") << ok << "qr.bmp" << 2 << 3 << 0 << 0 << qint64(0x1FFFFFFF)
                            << "二维码的前景颜色值无效: 536870911" << true;
    QTest::newRow("drive without a file name")
        << ok << "c:\\" << 2 << 3 << 0 << 0 << kBlack << "二维码图片的文件名无效: c:\\" << false;
    QTest::newRow("picture beyond a BMP file")
        << ok << "qr.bmp" << 2 << 5000 << 0 << 0 << kBlack << "二维码图片太大: 每边 125000 像素" << true;
    // Sizes whose byte count passes the range of a 64-bit number.
    QTest::newRow("picture of 2e9 pixels a side")
        << ok << "qr.bmp" << 0 << 95238096 << 0 << 0 << kBlack << "二维码图片太大: 每边 2000000016 像素" << true;
    QTest::newRow("largest margin and module") << ok << "qr.bmp" << INT_MAX << INT_MAX << 0 << 0 << kBlack
                                               << "二维码图片太大: 每边 9223372073361997805 像素" << true;
}

void QRCodeBitmapTest::refusedWithoutWriting()
{
    QFETCH(QString, text);
    QFETCH(QString, fileName);
    QFETCH(int, margin);
    QFETCH(int, moduleSize);
    QFETCH(int, structured);
    QFETCH(int, level);
    QFETCH(qint64, foreground);
    QFETCH(QString, message);
    QFETCH(bool, memoryToo);

    // A picture from before stays as it was, and no other file appears.
    const QString path = dir_.filePath(fileName);
    const bool windowsPath = fileName.contains(u':');
    if (!windowsPath) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old picture");
    }
    const QStringList before = QDir(dir_.path()).entryList(QDir::Files);
    const QStringList tempBefore = QDir(zel::sys::programTempDir()).entryList(QDir::Files);
    try {
        SaveQRCodeBitmap(text, fileName, margin, moduleSize, 0, 1, structured, level, 0, foreground, kWhite);
        QFAIL("no error");
    } catch (const QRCodeError& e) {
        QCOMPARE(e.message(), message);
    }
    if (!windowsPath)
        QCOMPARE(readAll(path), QByteArray("old picture"));
    QCOMPARE(QDir(dir_.path()).entryList(QDir::Files), before);
    QCOMPARE(QDir(zel::sys::programTempDir()).entryList(QDir::Files), tempBefore);

    if (memoryToo) {
        try {
            QRCodeBitmapData(text, margin, moduleSize, foreground, kWhite);
            QFAIL("no error from the memory form");
        } catch (const QRCodeError& e) {
            QCOMPARE(e.message(), message);
        }
    }
}

QTEST_MAIN(QRCodeBitmapTest)
#include "QRCodeBitmapTest.moc"
