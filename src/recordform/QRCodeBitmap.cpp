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

// One symbol as a 24-bit BMP, handed to `put` piece by piece: rows bottom-up, each padded to a
// multiple of 4 bytes, pixels as blue, green, red. One pixel row is built per module row and
// handed on moduleSize times, so no more than a row is held at once. `limit` bounds the picture's
// bytes.
void emitBitmap(const QRcode& code, int margin, int moduleSize, const QColor& fore, const QColor& back, qint64 limit,
                const std::function<void(const QByteArray&)>& put)
{
    const qint64 modules = qint64(code.width) + 2 * qint64(margin);
    const qint64 side = modules * moduleSize;
    const qint64 rowBytes = (side * 3 + 3) / 4 * 4;
    const qint64 imageBytes = rowBytes * side;
    if (side > 0x7FFFFFFF || imageBytes + kBmpHeaderSize > limit)
        fail(QStringLiteral("二维码图片太大: 每边 %1 像素").arg(side));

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

void writeBitmap(const QRcode& code, const QString& path, int margin, int moduleSize, const QColor& fore,
                 const QColor& back)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        fail(QStringLiteral("无法创建文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    emitBitmap(code, margin, moduleSize, fore, back, 0xFFFFFFFFLL, [&file](const QByteArray& b) { file.write(b); });
    if (!file.commit())
        fail(QStringLiteral("无法写入文件 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

// The name of symbol n (from 1) of a structured series.
QString seriesName(const QString& path, int n)
{
    const QString number = QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
    if (path.size() > 4 && path.endsWith(QLatin1StringView(".bmp"), Qt::CaseInsensitive))
        return path.left(path.size() - 4) + number + path.right(4);
    return path + number;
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
    if (text.isEmpty())
        fail(QStringLiteral("二维码内容为空"));
    if (margin < 0)
        fail(QStringLiteral("二维码的边距不能小于 0: %1").arg(margin));
    if (moduleSize < 1)
        fail(QStringLiteral("二维码的模块大小不能小于 1: %1").arg(moduleSize));
    if (level < QR_ECLEVEL_L || level > QR_ECLEVEL_H)
        fail(QStringLiteral("二维码的纠错级别应为 0 到 3: %1").arg(level));
    const QColor fore = colorOf(foreground, "前景");
    const QColor back = colorOf(background, "背景");
    const QString path = QRCodeBitmapPath(fileName);
    if (path.isEmpty())
        fail(QStringLiteral("二维码图片的文件名无效: %1").arg(fileName));

    const QByteArray bytes = rawBytes ? zel::text::Gbk::encode(text) : text.toUtf8();
    const auto ecLevel = QRecLevel(level);
    // The string form stops at a NUL byte, so such a text is encoded whole as 8-bit data.
    const bool dataForm = eightBit != 0 || bytes.contains('\0');
    constexpr int minimumVersion = 1; // the encoder grows it to what the data needs

    errno = 0;
    if (structured == 1) {
        std::unique_ptr<QRcode_List, QRcodeListFree> list(
            dataForm ? QRcode_encodeDataStructured(int(bytes.size()),
                                                   reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                   minimumVersion, ecLevel)
                     : QRcode_encodeStringStructured(bytes.constData(), minimumVersion, ecLevel, QR_MODE_8, 1));
        if (!list)
            failEncoding(errno);
        for (const QRcode_List* entry = list.get(); entry; entry = entry->next)
            if (!entry->code)
                failEncoding(errno);
        int n = 0;
        for (const QRcode_List* entry = list.get(); entry; entry = entry->next)
            writeBitmap(*entry->code, seriesName(path, ++n), margin, moduleSize, fore, back);
        return;
    }
    std::unique_ptr<QRcode, QRcodeFree> code(
        dataForm ? QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                     minimumVersion, ecLevel)
                 : QRcode_encodeString(bytes.constData(), minimumVersion, ecLevel, QR_MODE_8, 1));
    if (!code)
        failEncoding(errno);
    writeBitmap(*code, path, margin, moduleSize, fore, back);
}

QByteArray QRCodeBitmapData(const QString& text, int margin, int moduleSize, qint64 foreground, qint64 background)
{
    if (text.isEmpty())
        fail(QStringLiteral("二维码内容为空"));
    if (margin < 0)
        fail(QStringLiteral("二维码的边距不能小于 0: %1").arg(margin));
    if (moduleSize < 1)
        fail(QStringLiteral("二维码的模块大小不能小于 1: %1").arg(moduleSize));
    const QColor fore = colorOf(foreground, "前景");
    const QColor back = colorOf(background, "背景");
    const QByteArray bytes = text.toUtf8();
    errno = 0;
    std::unique_ptr<QRcode, QRcodeFree> code(
        bytes.contains('\0') ? QRcode_encodeData(int(bytes.size()), reinterpret_cast<const unsigned char*>(bytes.constData()),
                                                 1, QR_ECLEVEL_L)
                             : QRcode_encodeString(bytes.constData(), 1, QR_ECLEVEL_L, QR_MODE_8, 1));
    if (!code)
        failEncoding(errno);
    // Held in memory and stored in a field: a picture of at most 64 MB.
    QByteArray out;
    emitBitmap(*code, margin, moduleSize, fore, back, qint64(64) << 20, [&out](const QByteArray& b) { out += b; });
    return out;
}
