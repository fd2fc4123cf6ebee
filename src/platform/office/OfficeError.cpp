/*
 * Moves whole files between disk and memory and turns a failed step into an OfficeError with the
 * path and Qt's reason.
 */
#include "platform/office/OfficeError.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

namespace zel::office {

void writeFileAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw OfficeError(
            QStringLiteral("文件“%1”不能写入：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    // A short write throws before commit, and QSaveFile then discards its temporary file.
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw OfficeError(
            QStringLiteral("文件“%1”写入失败：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OfficeError(
            QStringLiteral("文件“%1”不能打开：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    QByteArray bytes = file.readAll();
    // readAll returns whatever it got before a failure, so only error() tells a broken read from a
    // short file.
    if (file.error() != QFileDevice::NoError)
        throw OfficeError(
            QStringLiteral("文件“%1”读取失败：%2").arg(QDir::toNativeSeparators(path), file.errorString()));
    return bytes;
}

} // namespace zel::office
