/*
 * Runs the installed LibreOffice as a child process in two ways. For templates, openXmlFile passes
 * zip packages through and sends old formats to convert, which blocks until soffice has made the
 * file or the time-out kills it; results are kept in the temporary folder and found again by a key
 * of path, size and change time. For windows, showInWindow starts a detached process and returns,
 * and a handler on its end reports early failures and tidies up. Both rely on the caller or
 * program() for the executable.
 */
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
#include <QTimer>
#include <QUrl>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace zel::office {

namespace {

// Being a static inside a function, the path exists from the first call on, whatever the order in
// which other statics are set up.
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

// Gives fewer than n bytes for a shorter file and none for one that cannot be opened, so a
// signature comparison then simply fails.
QByteArray firstBytes(const QString& file, int n)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

const QString WindowInstallHint = QStringLiteral(
    "请安装带界面的 LibreOffice（Debian 软件包 libreoffice-writer 和 libreoffice-calc）。");

// The LibreOffice processes started to show a window, while they run. They are never freed before
// they end: a process freed while it runs would be killed, and the window goes on after this
// program ends.
QList<QProcess*>& shownProcesses()
{
    // Allocated once and not deleted, so no destructor runs on the list when the program exits.
    static auto* processes = new QList<QProcess*>;
    return *processes;
}

// The last line a process wrote to its error file, shortened.
QString lastLine(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the last 4096 bytes are read, however much was logged. The cut may fall inside a line,
    // which affects the result only if that line is the last one with text.
    if (f.size() > 4096)
        f.seek(f.size() - 4096);
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Goes backwards past lines holding only blanks: "warning", "no display", "  " gives "no
    // display".
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        const QString line = lines.at(i).trimmed();
        if (!line.isEmpty())
            return line.left(300);
    }
    return {};
}

} // namespace

// An override that is not executable gives an empty result and does not fall back to the search.
// Nothing is cached, so a LibreOffice installed while this program runs is found at the next call.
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

// Blocks the calling thread until LibreOffice ends or the time is up. The result path is worked
// out here from the source name and the filter, not read from LibreOffice's output.
QString LibreOffice::convert(const QString& source, const QString& filter, const QString& outputDir, int timeoutMs)
{
    const QString soffice = program();
    if (soffice.isEmpty())
        throw OfficeError(
            QStringLiteral("文件“%1”需要 LibreOffice 转换，但本机没有安装 LibreOffice。").arg(shown(source))
            + InstallHint);
    if (!QFileInfo::exists(source))
        throw OfficeError(QStringLiteral("文件“%1”不存在。").arg(shown(source)));
    if (!QDir().mkpath(outputDir))
        throw OfficeError(QStringLiteral("文件夹“%1”不能建立。").arg(shown(outputDir)));

    const QString profile = QDir(zel::sys::programTempDir()).filePath(QStringLiteral("libreoffice-profile"));
    QProcess process;
    process.setProgram(soffice);
    // The profile setting takes a URL, not a plain path. The arguments go to the process as a list
    // without a shell, so blanks in file names need no quoting.
    process.setArguments({QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--nolockcheck"),
                          QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outputDir,
                          QFileInfo(source).absoluteFilePath()});
    // Its own process group, so that a time-out ends LibreOffice's helper processes too.
    process.setChildProcessModifier([] { ::setpgid(0, 0); });
    process.start();
    if (!process.waitForStarted(30000))
        throw OfficeError(
            QStringLiteral("LibreOffice 不能启动，文件“%1”没有转换：%2").arg(shown(source), process.errorString()));
    // A negative process number addresses the whole group; its number equals that of soffice
    // because of the setpgid call above.
    if (!process.waitForFinished(timeoutMs)) {
        ::kill(-pid_t(process.processId()), SIGKILL);
        process.kill();
        // Waits for the killed process to be collected, so that the QProcess is not destroyed
        // while it still counts as running.
        process.waitForFinished(5000);
        throw OfficeError(
            QStringLiteral("LibreOffice 转换文件“%1”超时（%2 秒）。").arg(shown(source)).arg(timeoutMs / 1000));
    }
    // The part before the first colon is the extension: "docx:Some Filter" gives "docx". With a
    // source named "a.b.doc" the expected file is "a.b.docx", since only the last suffix is
    // replaced.
    const QString extension = filter.section(QLatin1Char(':'), 0, 0);
    const QString made = QDir(outputDir).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + extension);
    // An exit code of 0 is not enough; the expected file must be there as well.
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

// The content decides first and the name second: a zip package is returned as it is even when it
// is called .doc, while a file called .docx that is no zip package ends in the "not recognised"
// error, because that suffix is in neither list.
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
    // The hash turns a path of any length into a folder name of 40 hexadecimal digits.
    const QString folder = QDir(zel::sys::programTempDir())
                               .filePath(QStringLiteral("converted/")
                                         + QString::fromLatin1(
                                             QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex()));
    // Must be built the same way as the result path in convert, or an earlier conversion would not
    // be found again.
    const QString made = QDir(folder).filePath(info.completeBaseName() + QLatin1Char('.') + target);
    // Comes before the check for LibreOffice, so a file already converted can be used without it.
    if (QFileInfo::exists(made))
        return made;
    // convert makes this check too; it is made here first so that the message can speak of a
    // template in an old format.
    if (!isInstalled())
        throw OfficeError(
            QStringLiteral(
                "模板文件“%1”是旧的 Office 格式，需要用 LibreOffice 转换后才能使用，但本机没有安装 LibreOffice。")
                .arg(shown(file))
            + InstallHint);
    return convert(info.absoluteFilePath(), target, folder);
}

// Decides by looking at files alone, without starting LibreOffice. Links are resolved first
// because the plug-ins lie beside the real program, not beside the link.
bool LibreOffice::canShowWindows(const QString& soffice)
{
    if (soffice.isEmpty())
        return false;
    // The program on the PATH is a link into LibreOffice's program folder.
    const QDir folder = QFileInfo(QFileInfo(soffice).canonicalFilePath()).absoluteDir();
    return !folder.entryList({QStringLiteral("libvclplug_*")}, QDir::Files).isEmpty();
}

// The QProcess lives on the heap without a parent. After a successful start the handler connected
// below is what removes it; after a failed start it is deleted at once.
bool LibreOffice::showInWindow(const QString& soffice, const QStringList& arguments,
                               const std::function<void(const QString&)>& failed, int watchMs)
{
    if (soffice.isEmpty()) {
        failed(QStringLiteral("本机没有安装 LibreOffice。") + WindowInstallHint);
        return false;
    }
    if (!canShowWindows(soffice)) {
        failed(QStringLiteral("本机的 LibreOffice（%1）是不带界面的版本，不能显示窗口。").arg(shown(soffice))
               + WindowInstallHint);
        return false;
    }
    // Numbers the error files, so that two windows open together do not write into the same one.
    static int started = 0;
    const QString errors = QDir(zel::sys::programTempDir())
                               .filePath(QStringLiteral("libreoffice-window-%1.txt").arg(++started));
    auto* process = new QProcess;
    process->setProgram(soffice);
    process->setArguments(arguments);
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    // A file, which LibreOffice may go on writing after this program has ended.
    process->setStandardErrorFile(errors);
    // A session of its own: the window is the user's, not part of this program.
    process->setChildProcessModifier([] { ::setsid(); });
    process->start();
    if (!process->waitForStarted(30000)) {
        failed(QStringLiteral("LibreOffice（%1）不能启动：%2").arg(shown(soffice), process->errorString()));
        delete process;
        QFile::remove(errors);
        return false;
    }
    shownProcesses().append(process);
    // Shared by the timer and the end handler. Once watchMs has passed, even an exit with an error
    // is not reported.
    auto watching = std::make_shared<bool>(true);
    QTimer::singleShot(watchMs, process, [watching] { *watching = false; });
    // The handler holds its own copy of `failed`, since the caller's may be gone by then; whatever
    // the callback refers to must still exist when it runs.
    QObject::connect(process, &QProcess::finished, process,
                     [process, watching, failed, errors](int code, QProcess::ExitStatus status) {
                         if (*watching && (status != QProcess::NormalExit || code != 0)) {
                             QString reason = status == QProcess::NormalExit
                                 ? QStringLiteral("LibreOffice 启动后出错退出（退出码 %1），没有显示窗口。").arg(code)
                                 : QStringLiteral("LibreOffice 启动后意外终止，没有显示窗口。");
                             // Has to be read before the file is removed at the end of the
                             // handler.
                             const QString said = lastLine(errors);
                             if (!said.isEmpty())
                                 reason += QStringLiteral("它的提示：") + said;
                             failed(reason);
                         }
                         shownProcesses().removeOne(process);
                         // Deletion waits for the event loop, because this code runs inside a
                         // signal of the process itself.
                         process->deleteLater();
                         QFile::remove(errors);
                     });
    return true;
}

} // namespace zel::office
