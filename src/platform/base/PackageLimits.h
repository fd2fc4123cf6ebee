#pragma once
// What a zip package (docx, xlsx) may expand to, for every reader of one: no document or workbook
// the program fills or imports comes near it, and a package whose parts say they hold more (a zip
// bomb) is refused from the sizes its directory states, before anything is expanded.

#include <QString>
#include <QtGlobal>
#include <vector>

namespace zel::packages {

constexpr qint64 MaxPartBytes = qint64(128) << 20;
constexpr qint64 MaxPackageBytes = qint64(256) << 20;
// A part above RatioFreeBytes may expand to MaxRatio times its packed size at most: XML packs
// about ten to one, a run of one repeated byte a thousand to one.
constexpr qint64 MaxRatio = 100;
constexpr qint64 RatioFreeBytes = qint64(1) << 20;

struct PartSize {
    QString name;
    qint64 size = 0;   // expanded, as stated
    qint64 packed = 0; // as stored
};

// Why the package (shown: the file's name for the message) may not be expanded; empty when it may.
inline QString packageRefusal(const QString& shown, const std::vector<PartSize>& parts)
{
    const auto megabytes = [](qint64 bytes) { return QString::number(bytes >> 20); };
    qint64 total = 0;
    for (const PartSize& part : parts) {
        if (part.size > MaxPartBytes)
            return QStringLiteral("文件“%1”中的“%2”解压后超过%3 MB，不能读取。")
                .arg(shown, part.name, megabytes(MaxPartBytes));
        total += part.size;
        if (total > MaxPackageBytes)
            return QStringLiteral("文件“%1”解压后超过%2 MB，不能读取。").arg(shown, megabytes(MaxPackageBytes));
    }
    for (const PartSize& part : parts) {
        if (part.size > RatioFreeBytes && part.size / MaxRatio > part.packed)
            return QStringLiteral("文件“%1”中的“%2”解压后是压缩时的%3倍以上，不是正常的文档，不能读取。")
                .arg(shown, part.name)
                .arg(MaxRatio);
    }
    return {};
}

} // namespace zel::packages
