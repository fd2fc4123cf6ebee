/*
 * Runs an external scan program to list devices and to scan a page into a file. Both requests go
 * through one runner that turns a missing program, a failed start, a time-out, a crash or a
 * non-zero exit into a single error text. Listing parses the captured output; scanning sends the
 * output straight to a temporary file, checks how it begins and then renames it. The calls block
 * their thread while the program runs.
 */
#include "platform/sys/Scanner.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>

namespace zel::sys {

namespace {

const QString ScanProgram = QStringLiteral("scanimage");

struct ScanRun {
    bool ok = false;
    QByteArray output; // standard output, when not sent to a file
    QString error;
};

void setScanError(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Runs scanimage with the arguments; its standard output goes to outputFile when one is given.
// The process is killed when it outlasts the time-out.
ScanRun runScanProgram(const QStringList& arguments, int timeoutMs, const QString& outputFile = QString())
{
    ScanRun run;
    const QString program = QStandardPaths::findExecutable(ScanProgram);
    if (program.isEmpty()) {
        run.error = QStringLiteral("本机没有安装扫描程序 scanimage（软件包 sane-utils）。");
        return run;
    }
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // With no input to read, the program meets end of file at once instead of waiting for a key.
    process.setStandardInputFile(QProcess::nullDevice());
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile, QIODevice::Truncate);
    process.start();
    // QProcess takes a negative time as no limit, hence the floor of 1 ms. Starting and finishing
    // are timed apart, so a call can last up to about twice timeoutMs, plus the wait after a kill.
    if (!process.waitForStarted(std::max(timeoutMs, 1))) {
        run.error = QStringLiteral("扫描程序 scanimage 不能启动：%1").arg(process.errorString());
        return run;
    }
    if (!process.waitForFinished(std::max(timeoutMs, 1))) {
        process.kill();
        process.waitForFinished(5000);
        run.error = QStringLiteral("扫描仪在 %1 秒内没有完成，扫描程序已停止。").arg((timeoutMs + 999) / 1000);
        return run;
    }
    const QString why = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit) {
        run.error = QStringLiteral("扫描程序 scanimage 异常结束。%1").arg(why);
        return run;
    }
    if (process.exitCode() != 0) {
        run.error = why.isEmpty() ? QStringLiteral("扫描程序 scanimage 失败（返回 %1）。").arg(process.exitCode())
                                  : QStringLiteral("扫描失败：%1").arg(why);
        return run;
    }
    if (outputFile.isEmpty())
        run.output = process.readAllStandardOutput();
    run.ok = true;
    return run;
}

// Needs the three opening bytes of a JPEG; an empty or shorter file reads fewer bytes and so fails
// too.
bool startsAsJpeg(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    return file.read(3) == QByteArray("\xFF\xD8\xFF", 3);
}

} // namespace

QList<ScanDevice> ParseScanDevices(const QString& output)
{
    static const QString Lead = QStringLiteral("device `");
    static const QString Between = QStringLiteral("' is a ");
    QList<ScanDevice> devices;
    for (QStringView line : QStringView(output).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (!line.startsWith(Lead))
            continue;
        // A device name holds no "' is a "; the vendor's words after it may hold quotes of any kind
        // or be missing (the space after "is a" is then trimmed off).
        const QString rest = line.mid(Lead.size()).toString() + QLatin1Char(' ');
        // For the line "device `test:0' is a Noname scanner" this finds the end of "test:0", and
        // the description becomes "Noname scanner". No match gives -1 and an empty name gives 0,
        // and both are skipped.
        const qsizetype end = rest.indexOf(Between);
        if (end <= 0)
            continue;
        devices.append({rest.left(end), rest.mid(end + Between.size()).trimmed()});
    }
    return devices;
}

QList<ScanDevice> ScanDevices(int timeoutMs, QString* error)
{
    setScanError(error, QString());
    const ScanRun run = runScanProgram({QStringLiteral("-L")}, timeoutMs);
    if (!run.ok) {
        setScanError(error, run.error);
        return {};
    }
    return ParseScanDevices(QString::fromLocal8Bit(run.output));
}

bool ScanPage(const QString& device, const ScanOptions& options, const QString& jpegPath, int timeoutMs, QString* error)
{
    setScanError(error, QString());
    // Removed before anything can fail, so an old page is not taken for a new one; QFile::rename
    // also refuses a target that exists.
    QFile::remove(jpegPath);
    if (device.isEmpty()) {
        setScanError(error, QStringLiteral("没有选择扫描仪。"));
        return false;
    }
    const QFileInfo target(jpegPath);
    QString partPath;
    {
        // Created in the target's folder so that the final rename stays within one file system.
        // The object closes its file at the end of the block, while the file itself stays to hold
        // the name for the scan program.
        QTemporaryFile part(target.dir().filePath(target.completeBaseName() + QStringLiteral("-XXXXXX.part")));
        part.setAutoRemove(false);
        if (!part.open()) {
            setScanError(error,
                         QStringLiteral("文件夹“%1”不能写入，扫描没有进行。")
                             .arg(QDir::toNativeSeparators(target.absolutePath())));
            return false;
        }
        partPath = part.fileName();
    }
    // Written to standard output, which every scanimage version supports (-o came late).
    QStringList arguments{QStringLiteral("-d"), device, QStringLiteral("--format=jpeg")};
    if (!options.mode.isEmpty())
        arguments << QStringLiteral("--mode") << options.mode;
    if (options.resolution > 0)
        arguments << QStringLiteral("--resolution") << QString::number(options.resolution);
    const ScanRun run = runScanProgram(arguments, timeoutMs, partPath);
    QString failure = run.error;
    if (run.ok && !startsAsJpeg(partPath))
        failure = QStringLiteral("扫描仪没有送回图像。");
    // The rename is tried only while no failure is recorded, so the first thing that went wrong is
    // the one reported.
    if (failure.isEmpty() && !QFile::rename(partPath, jpegPath))
        failure = QStringLiteral("扫描的图像不能保存为“%1”。").arg(QDir::toNativeSeparators(jpegPath));
    if (!failure.isEmpty()) {
        QFile::remove(partPath);
        setScanError(error, failure);
        return false;
    }
    return true;
}

} // namespace zel::sys
