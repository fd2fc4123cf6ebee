// The QR-code picture writer: libqrencode encodes, this file paints the modules into a 24-bit BMP.

#include "recordform/RecordFormServices.h"

#include "library/core/Globals.h"
#include "platform/sys/Paths.h"
#include "platform/sys/TempFolder.h"
#include "platform/text/DelphiColor.h"
#include "platform/text/GbkCodec.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <qrencode.h>

using namespace zel;

namespace {

constexpr int kBmpHeaderSize = 14 + 40;
constexpr int kMinimumVersion = 1; // the encoder grows it to what the data needs

struct QRcodeFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
struct QRcodeListFree {
    void operator()(QRcode_List* list) const { QRcode_List_free(list); }
};

[[noreturn]] void fail(const QString& message)
{
    throw QRCodeError(message);
}

// The reason libqrencode gave (in errno) for returning no symbol.
[[noreturn]] void failEncoding(int error)
{
    if (error == ERANGE)
        fail(QStringLiteral("二维码内容太长，无法编码"));
    if (error == ENOMEM)
        fail(QStringLiteral("编码二维码时内存不足"));
    fail(QStringLiteral("无法将内容编码为二维码"));
}

void putLe(QByteArray& out, quint32 value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
}

QColor colorOf(qint64 value, const char* which)
{
    const QColor color = zel::text::colorFromDelphi(value);
    if (!color.isValid())
        fail(QStringLiteral("二维码的%1颜色值无效: %2").arg(QString::fromUtf8(which)).arg(value));
    return color;
}

// What a picture is painted with.
struct Paint {
    int margin;     // quiet zone on each side, in modules
    int moduleSize; // pixels per module
    QColor fore;
    QColor back;
};

// The checks both forms make before encoding.
Paint checkedPaint(const QString& text, int margin, int moduleSize, qint64 foreground, qint64 background)
{
    if (text.isEmpty())
        fail(QStringLiteral("二维码内容为空"));
    if (margin < 0)
        fail(QStringLiteral("二维码的边距不能小于 0: %1").arg(margin));
    if (moduleSize < 1)
        fail(QStringLiteral("二维码的模块大小不能小于 1: %1").arg(moduleSize));
    return {margin, moduleSize, colorOf(foreground, "前景"), colorOf(background, "背景")};
}

// Whether the bytes go to the encoder's data form: when asked, and for a text with a NUL byte,
// at which the string form would stop.
bool dataForm(const QByteArray& bytes, bool eightBit)
{
    return eightBit || bytes.contains('\0');
}

// One symbol of the bytes: one 8-bit segment, or the encoder's analysis (8-bit as the hint,
// case-sensitive), from version 1 up to what the data needs.
std::unique_ptr<QRcode, QRcodeFree> encodeSymbol(const QByteArray& bytes, bool eightBit, QRecLevel level)
{
    errno = 0;
    std::unique_ptr<QRcode, QRcodeFree> code(
        dataForm(bytes, eightBit)
            ? QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                kMinimumVersion, level)
            : QRcode_encodeString(bytes.constData(), kMinimumVersion, level, QR_MODE_8, 1));
    if (!code)
        failEncoding(errno);
    return code;
}

// One symbol as a 24-bit BMP, handed to `put` piece by piece: rows bottom-up, each padded to a
// multiple of 4 bytes, pixels as blue, green, red. One pixel row is built per module row and
// handed on moduleSize times, so no more than a row is held at once. `limit` bounds the picture's
// bytes.
void emitBitmap(const QRcode& code, const Paint& paint, qint64 limit, const std::function<void(const QByteArray&)>& put)
{
    const int margin = paint.margin;
    const int moduleSize = paint.moduleSize;
    const qint64 modules = qint64(code.width) + 2 * qint64(margin);
    // Unsigned, so that no size overflows before it is checked: modules < 2^33, moduleSize < 2^31.
    const quint64 wideSide = quint64(modules) * quint64(moduleSize);
    if (wideSide > 0x7FFFFFFF || (wideSide * 3 + 3) / 4 * 4 * wideSide > quint64(limit - kBmpHeaderSize))
        fail(QStringLiteral("二维码图片太大: 每边 %1 像素").arg(wideSide));
    const qint64 side = qint64(wideSide);
    const qint64 rowBytes = (side * 3 + 3) / 4 * 4;
    const qint64 imageBytes = rowBytes * side;

    QByteArray out;
    out.reserve(kBmpHeaderSize);
    out += "BM";
    putLe(out, quint32(kBmpHeaderSize + imageBytes), 4);
    putLe(out, 0, 4); // reserved
    putLe(out, kBmpHeaderSize, 4);
    putLe(out, 40, 4);
    putLe(out, quint32(side), 4);
    putLe(out, quint32(side), 4); // positive height: rows stored bottom-up
    putLe(out, 1, 2);             // planes
    putLe(out, 24, 2);            // bits per pixel
    putLe(out, 0, 4);             // no compression
    putLe(out, quint32(imageBytes), 4);
    putLe(out, 0, 4); // resolution left unset
    putLe(out, 0, 4);
    putLe(out, 0, 4); // no colour table
    putLe(out, 0, 4);
    put(out);

    const QColor& fore = paint.fore;
    const QColor& back = paint.back;
    const char foreBgr[3] = {char(fore.blue()), char(fore.green()), char(fore.red())};
    const char backBgr[3] = {char(back.blue()), char(back.green()), char(back.red())};
    QByteArray background(rowBytes, '\0');
    for (qint64 x = 0; x < side; ++x)
        memcpy(background.data() + 3 * x, backBgr, 3);

    QByteArray row;
    for (qint64 my = modules - 1; my >= 0; --my) {
        const qint64 y = my - margin;
        const QByteArray* line = &background;
        if (y >= 0 && y < code.width) {
            row = background;
            const unsigned char* data = code.data + y * code.width;
            for (int x = 0; x < code.width; ++x) {
                if (!(data[x] & 1))
                    continue;
                char* p = row.data() + 3 * (x + qint64(margin)) * moduleSize;
                for (int k = 0; k < moduleSize; ++k, p += 3)
                    memcpy(p, foreBgr, 3);
            }
            line = &row;
        }
        for (int k = 0; k < moduleSize; ++k)
            put(*line);
    }
}

void writeBitmap(const QRcode& code, const QString& path, const Paint& paint)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法创建文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    emitBitmap(code, paint, 0xFFFFFFFFLL, [&file](const QByteArray& b) { file.write(b); });
    if (!file.commit())
        fail(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The name of symbol n (from 1) of a structured series, made from the name as given, so that the
// suffix keeps the case the caller wrote.
QString seriesName(const QString& fileName, int n)
{
    const QString number = QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
    if (fileName.size() > 4 && fileName.endsWith(QLatin1StringView(".bmp"), Qt::CaseInsensitive))
        return fileName.left(fileName.size() - 4) + number + fileName.right(4);
    return fileName + number;
}

QString checkedPath(const QString& fileName)
{
    const QString path = QRCodeBitmapPath(fileName);
    if (path.isEmpty())
        fail(QStringLiteral("二维码图片的文件名无效: %1").arg(fileName));
    return path;
}

} // namespace

QString QRCodeBitmapPath(const QString& fileName)
{
    static const QRegularExpression windowsRooted(QStringLiteral(R"(^([A-Za-z]:|\\))"));
    if (windowsRooted.match(fileName).hasMatch()) {
        QString name = fileName;
        name.replace(u'\\', u'/');
        name = name.mid(qMax(name.lastIndexOf(u'/'), name.lastIndexOf(u':')) + 1); // also "c:1.bmp"
        if (name.isEmpty() || name == QLatin1StringView(".") || name == QLatin1StringView(".."))
            return {};
        return QDir(zel::sys::programTempDir()).filePath(name);
    }
    if (fileName.trimmed().isEmpty())
        return {};
    return zel::sys::nativePath(fileName, ProgramDir);
}

void SaveQRCodeBitmap(const QString& text, const QString& fileName, int margin, int moduleSize, int eightBit,
                      int caseSensitive, int structured, int level, int rawBytes, qint64 foreground, qint64 background)
{
    Q_UNUSED(caseSensitive); // the encoder always runs case-sensitive
    const Paint paint = checkedPaint(text, margin, moduleSize, foreground, background);
    if (level < QR_ECLEVEL_L || level > QR_ECLEVEL_H)
        fail(QStringLiteral("二维码的纠错级别应为 0 到 3: %1").arg(level));
    const auto ecLevel = QRecLevel(level);
    const QByteArray bytes = rawBytes ? zel::text::Gbk::encode(text) : text.toUtf8();

    if (structured != 1) {
        const QString path = checkedPath(fileName);
        writeBitmap(*encodeSymbol(bytes, eightBit != 0, ecLevel), path, paint);
        return;
    }
    errno = 0;
    std::unique_ptr<QRcode_List, QRcodeListFree> list(
        dataForm(bytes, eightBit != 0)
            ? QRcode_encodeDataStructured(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                          kMinimumVersion, ecLevel)
            : QRcode_encodeStringStructured(bytes.constData(), kMinimumVersion, ecLevel, QR_MODE_8, 1));
    if (!list)
        failEncoding(errno);
    // Every symbol and every name is checked before the first file is written.
    QStringList paths;
    for (const QRcode_List* entry = list.get(); entry; entry = entry->next) {
        if (!entry->code)
            failEncoding(errno);
        paths << checkedPath(seriesName(fileName, int(paths.size()) + 1));
    }
    int n = 0;
    for (const QRcode_List* entry = list.get(); entry; entry = entry->next)
        writeBitmap(*entry->code, paths.at(n++), paint);
}

QByteArray QRCodeBitmapData(const QString& text, int margin, int moduleSize, qint64 foreground, qint64 background)
{
    const Paint paint = checkedPaint(text, margin, moduleSize, foreground, background);
    const auto code = encodeSymbol(text.toUtf8(), false, QR_ECLEVEL_L);
    // Held in memory and stored in a field: a picture of at most 64 MB.
    QByteArray out;
    emitBitmap(*code, paint, qint64(64) << 20, [&out](const QByteArray& b) { out += b; });
    return out;
}
