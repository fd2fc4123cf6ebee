/*
 * Finds the local folder of a Windows share, mounting it through the gio command when needed. The
 * names are checked and turned into an smb address, then gio is asked for the share's local path;
 * without one it is told to mount, its prompts are answered from the given credentials, and it is
 * asked again. That second answer decides success, not the mount's exit code. Each run has its own
 * process, event loop and time limit, so a call can make three runs and last three times the limit
 * or more.
 */
#include "platform/sys/ShareMount.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <optional>

namespace zel::sys {

namespace {

// exitCode stays -1 when gio does not start, is killed or crashes, so a test for 0 covers these
// cases too.
struct GioRun {
    bool started = false;
    bool timedOut = false;
    int exitCode = -1;
    QString output; // what gio wrote (prompts and messages), never an answer
};

// Runs gio with the arguments; each prompt it writes ("User [x]: ", "Password: ") is handed to
// `answer`, whose text goes back on the standard input; an empty optional closes the input.
GioRun runGio(const QString& program, const QStringList& arguments, int timeoutMs,
              const std::function<std::optional<QByteArray>(const QString&)>& answer)
{
    GioRun run;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    // Prompts and messages arrive through the one signal handled below, whichever stream gio uses.
    process.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C")); // prompts and messages as gio words them
    process.setProcessEnvironment(env);
    QEventLoop loop;
    QString pending; // the output's last line, not yet answered
    QObject::connect(&process, &QProcess::readyReadStandardOutput, &loop, [&] {
        const QString text = QString::fromUtf8(process.readAllStandardOutput());
        run.output += text;
        pending += text;
        // Keeps the text after the last line break: a message line followed by "User [ann]: "
        // leaves just "User [ann]: ", which ends in a colon and counts as a prompt. Without a line
        // break lastIndexOf gives -1 and the whole text stays, so a prompt that arrives in pieces
        // is put together.
        pending = pending.mid(pending.lastIndexOf(QLatin1Char('\n')) + 1);
        if (!pending.trimmed().endsWith(QLatin1Char(':')))
            return;
        const std::optional<QByteArray> reply = answer(pending.trimmed());
        // Emptied once answered, or the next piece of output would be joined to a prompt already
        // dealt with.
        pending.clear();
        if (reply)
            process.write(*reply + '\n');
        else
            process.closeWriteChannel();
    });
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError e) {
        if (e == QProcess::FailedToStart)
            loop.quit();
    });
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&] {
        run.timedOut = true;
        loop.quit();
    });
    process.start();
    if (!process.waitForStarted(std::max(timeoutMs, 1)))
        return run;
    run.started = true;
    timer.start(std::max(timeoutMs, 1));
    // If gio has ended already, its finished signal came before the loop ran and the quit is lost;
    // entering the loop would then wait for the timer.
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (process.state() != QProcess::NotRunning) {
        run.timedOut = true;
        process.kill();
        process.waitForFinished(2000);
        return run;
    }
    run.output += QString::fromUtf8(process.readAllStandardOutput());
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return run;
}

// Picks the path from a line such as "local path: /run/user/1000/gvfs/x"; 11 is the length of the
// label, which LC_ALL=C keeps in English. Empty when no line has it.
QString localPathOf(const QString& infoOutput)
{
    for (const QString& line : infoOutput.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (t.startsWith(QLatin1String("local path:")))
            return t.mid(11).trimmed();
    }
    return {};
}

// Refuses characters that would end the host part of a URL or add a user or port to it, and a
// leading "-". A colon is among them, so an IPv6 address does not pass.
bool plainName(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('-')))
        return false;
    for (QChar c : name)
        if (c.isSpace() || c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('@')
            || c == QLatin1Char(':') || c == QLatin1Char('?') || c == QLatin1Char('#') || c.unicode() < 0x20)
            return false;
    return true;
}

} // namespace

// "data\db\a.mdb" gives the share "data" and the inside "db/a.mdb"; leading and doubled separators
// are dropped. A "." or ".." component is refused, so the inner path cannot climb out of the
// share.
SharePath SplitSharePath(const QString& databaseField)
{
    QString text = databaseField.trimmed();
    text.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QStringList parts = text.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (parts.size() < 2 || parts.contains(QStringLiteral("..")) || parts.contains(QStringLiteral(".")))
        return {};
    return {parts.first(), parts.mid(1).join(QLatin1Char('/'))};
}

ShareMount MountSmbShare(const QString& server, const QString& share, const QString& user, const QString& password,
                         int timeoutMs)
{
    ShareMount result;
    const QString shown = QStringLiteral("\\\\%1\\%2").arg(server, share);
    if (!plainName(server) || share.isEmpty() || share.contains(QLatin1Char('/'))
        || share.contains(QLatin1Char('\\'))) {
        result.reason = QStringLiteral(
                            "网络共享%1的名称不对：服务器一栏只写计算机名或地址，数据库一栏写“共享名\\文件”。")
                            .arg(shown);
        return result;
    }
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        result.reason = QStringLiteral(
                            "本机没有安装GIO/GVfs（gio命令，软件包libglib2.0-bin和gvfs-backends），不能映射网络共享%1；"
                            "请在桌面系统中挂载该共享，清空服务器一栏，再选择挂载点中的文件。")
                            .arg(shown);
        return result;
    }
    QUrl url;
    url.setScheme(QStringLiteral("smb"));
    url.setHost(server);
    url.setPath(QLatin1Char('/') + share);
    // Encoding lets a share name hold spaces: "my data" becomes "my%20data" in the address.
    const QString uri = url.toString(QUrl::FullyEncoded);
    if (!url.isValid() || uri.isEmpty()) {
        result.reason = QStringLiteral("网络共享%1的名称不对。").arg(shown);
        return result;
    }
    QString domain;
    QString login = user.trimmed();
    // "OFFICE\ann" gives the domain "OFFICE" and the login "ann"; a name without a backslash, or
    // starting with one, stays whole with an empty domain.
    if (const qsizetype slash = login.indexOf(QLatin1Char('\\')); slash > 0) {
        domain = login.left(slash);
        login = login.mid(slash + 1);
    }
    const auto noPrompts = [](const QString&) -> std::optional<QByteArray> { return std::nullopt; };

    // Mounted already (by the desktop, or an earlier connection): nothing to ask.
    GioRun info = runGio(gio, {QStringLiteral("info"), uri}, timeoutMs, noPrompts);
    result.localPath = info.exitCode == 0 ? localPathOf(info.output) : QString();
    if (!result.localPath.isEmpty()) {
        result.ok = true;
        return result;
    }
    bool passwordGiven = false;
    const GioRun mount = runGio(gio, {QStringLiteral("mount"), uri}, timeoutMs,
                                [&](const QString& prompt) -> std::optional<QByteArray> {
                                    if (prompt.startsWith(QLatin1String("Password"))) {
                                        if (passwordGiven)
                                            return std::nullopt; // refused once: no second try with the same password
                                        passwordGiven = true;
                                        return password.toUtf8();
                                    }
                                    if (prompt.startsWith(QLatin1String("User")))
                                        return login.toUtf8(); // empty: gio's default
                                    if (prompt.startsWith(QLatin1String("Domain")))
                                        return domain.toUtf8();
                                    // For an unknown prompt the input is closed, so gio reads end
                                    // of input instead of waiting for an answer.
                                    return std::nullopt;
                                });
    result.detail = mount.output.trimmed();
    if (!mount.started) {
        result.reason = QStringLiteral("gio命令不能启动，网络共享%1没有映射。").arg(shown);
        return result;
    }
    if (mount.timedOut) {
        result.reason =
            QStringLiteral("网络共享%1在%2秒内没有映射成功，已停止。").arg(shown).arg((timeoutMs + 999) / 1000);
        return result;
    }
    // Tested before the second query, whose failure would give only the general reason further
    // down.
    if (mount.output.contains(QLatin1String("not supported"), Qt::CaseInsensitive)) {
        result.reason =
            QStringLiteral(
                "本机的GVfs不能挂载Windows共享（需要软件包gvfs-backends和运行中的桌面会话），网络共享%1没有映射。")
                .arg(shown);
        return result;
    }
    info = runGio(gio, {QStringLiteral("info"), uri}, timeoutMs, noPrompts);
    result.localPath = info.exitCode == 0 ? localPathOf(info.output) : QString();
    // An info run that succeeds without a local path means gio knows the share but no folder
    // stands for it; a failing one falls through to the general reason.
    if (result.localPath.isEmpty() && info.exitCode == 0) {
        result.reason = QStringLiteral("网络共享%1已经挂载，但本机没有它的文件夹（需要软件包gvfs-fuse）。").arg(shown);
        return result;
    }
    if (result.localPath.isEmpty()) {
        result.reason = QStringLiteral("网络共享%1不能映射：服务器不能连接、共享不存在，或者用户名、密码不对。")
                            .arg(shown);
        if (!info.output.trimmed().isEmpty())
            result.detail += QLatin1Char('\n') + info.output.trimmed();
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace zel::sys
