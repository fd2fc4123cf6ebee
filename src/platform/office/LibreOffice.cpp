#include "platform/office/LibreOffice.h"

#include "platform/office/OfficeError.h"
#include "platform/sys/TempFolder.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <csignal>
#include <unistd.h>

namespace zel::office {

namespace {

QString& programOverride()
{
    static QString path;
    return path;
}

QString shown(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

const QString InstallHint = QStringLiteral(
    "请安装 LibreOffice（Debian 软件包 libreoffice-writer-nogui 和 libreoffice-calc-nogui）。");

QByteArray firstBytes(const QString& file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

} // namespace

QString LibreOffice::program()
{
    if (!programOverride().isEmpty())
        return QFileInfo(programOverride()).isExecutable() ? programOverride() : QString();
    QString found = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(QStringLiteral("libreoffice"));
    return found;
}

void LibreOffice::setProgram(const QString& path)
{
    programOverride() = path;
}

QString LibreOffice::convert(const QString& source, const QString& filter, const QString& outputDir, int timeoutMs)
{
    const QString soffice = program();
    if (soffice.isEmpty())
        throw OfficeError(QStringLiteral("文件“%1”需要 LibreOffice 转换，但本机没有安装 LibreOffice。").arg(shown(source))
                          + InstallHint);
    if (!QFileInfo::exists(source))
        throw OfficeError(QStringLiteral("文件“%1”不存在。").arg(shown(source)));
    if (!QDir().mkpath(outputDir))
        throw OfficeError(QStringLiteral("文件夹“%1”不能建立。").arg(shown(outputDir)));

    const QString profile = QDir(zel::sys::programTempDir()).filePath(QStringLiteral("libreoffice-profile"));
    QProcess process;
    process.setProgram(soffice);
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outputDir,
                          QFileInfo(source).absoluteFilePath()});
    // Its own process group, so that a time-out ends LibreOffice's helper processes too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(30000))
        throw OfficeError(QStringLiteral("LibreOffice 不能启动，文件“%1”没有转换：%2").arg(shown(source), process.errorString()));
    if (!process.waitForFinished(timeoutMs)) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.kill();
        process.waitForFinished(5000);
        throw OfficeError(QStringLiteral("LibreOffice 转换文件“%1”超时（%2 秒）。").arg(shown(source)).arg(timeoutMs / 1000));
    }
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString made = QDir(outputDir).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 || !QFileInfo::exists(made)) {
        const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
        throw OfficeError(QStringLiteral("LibreOffice 没能转换文件“%1”。%2").arg(shown(source), why));
    }
    return made;
}

bool LibreOffice::isLegacyBinary(const QString& file)
{
    // The compound-file signature of Word 97, Excel 97 and WPS files.
    return firstBytes(file, 8) == QByteArray::fromHex("D0CF11E0A1B11AE1");
}

QString LibreOffice::openXmlFile(const QString& file)
{
    const QFileInfo info(file);
    if (!info.isFile())
        throw OfficeError(QStringLiteral("文件“%1”不存在。").arg(shown(file)));
    if (firstBytes(file, 2) == "PK")
        return file;
    const QString suffix = info.suffix().toLower();
    QString target;
    if (suffix == QLatin1String("doc") || suffix == QLatin1String("dot") || suffix == QLatin1String("wps")
        || suffix == QLatin1String("rtf"))
        target = QStringLiteral("docx");
    else if (suffix == QLatin1String("xls") || suffix == QLatin1String("xlt") || suffix == QLatin1String("et"))
        target = QStringLiteral("xlsx");
    else
        throw OfficeError(QStringLiteral("文件“%1”不是能识别的 Word 或 Excel 文件。").arg(shown(file)));
    // One folder per version of the file: a changed template is converted again.
    const QByteArray key = (info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) + QLatin1Char('|')
                            + QString::number(info.lastModified().toMSecsSinceEpoch()))
                               .toUtf8();
    const QString folder = QDir(zel::sys::programTempDir())
                               .filePath(QStringLiteral("converted/")
                                         + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()));
    const QString made = QDir(folder).filePath(info.completeBaseName() + QLatin1Char('.') + target);
    if (QFileInfo::exists(made))
        return made;
    if (!isInstalled())
        throw OfficeError(QStringLiteral("模板文件“%1”是旧的 Office 格式，需要用 LibreOffice 转换后才能使用，但本机没有安装 LibreOffice。")
                              .arg(shown(file))
                          + InstallHint);
    return convert(info.absoluteFilePath(), target, folder);
}

} // namespace zel::office
