// Template fetching against a real FTP server (pyftpdlib) started on 127.0.0.1 for each case: a
// download with its progress, a missing remote file, a refused login, a server that never
// answers, and the first fetch that asks for the settings. A failed download leaves no file.

#include "library/output/FtpDocument.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "platform/text/IniFile.h"
#include "support/RecordedMessages.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

using testsupport::messages;

namespace {

// An FTP server with one account "user"/"secret" whose start folder holds the files given.
const char* const kFtpServer = R"(
import sys
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer
import logging
logging.disable(logging.CRITICAL)
a = DummyAuthorizer()
a.add_user('user', 'secret', sys.argv[1], perm='elr')
FTPHandler.authorizer = a
FTPHandler.banner = 'ready'
s = FTPServer(('127.0.0.1', 0), FTPHandler)
print(s.address[1], flush=True)
s.serve_forever()
)";

// A server that accepts connections and never says a word.
const char* const kSilentServer = R"(
import socket
s = socket.socket()
s.bind(('127.0.0.1', 0))
s.listen(5)
print(s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
)";

// Runs one of the Python scripts as a child process for as long as the object lives. The script
// binds to port 0, lets the system choose a free port and prints it as its first line, which is
// how the test learns where to connect.
class Server {
public:
    Server(const char* script, const QString& folder = QString())
    {
        // Arguments after the -c script reach Python as sys.argv[1] and up, so the folder becomes
        // the FTP account's start folder. The silent server needs none.
        QStringList args{QStringLiteral("-c"), QString::fromLatin1(script)};
        if (!folder.isEmpty())
            args << folder;
        // The Debian package serves the system's Python.
        const QString python = QFile::exists(QStringLiteral("/usr/bin/python3")) ? QStringLiteral("/usr/bin/python3")
                                                                                 : QStringLiteral("python3");
        process_.start(python, args);
        // The port is printed only once the socket is bound, so a line read here means that
        // clients can connect. If Python does not start within 10 seconds or prints nothing within
        // 20, port_ stays empty; the tests check for that before they go on.
        if (process_.waitForStarted(10000) && process_.waitForReadyRead(20000))
            port_ = QString::fromLatin1(process_.readLine()).trimmed();
    }
    ~Server()
    {
        // Both scripts loop forever and have to be killed. The wait lets the process end before
        // QProcess is destroyed.
        process_.kill();
        process_.waitForFinished(5000);
    }
    QString port() const { return port_; }

private:
    QProcess process_;
    QString port_;
};

// The defaults match the account in kFtpServer, so a caller that passes another password gets a
// refused login.
FtpSettings account(const QString& port, const QString& password = QStringLiteral("secret"))
{
    FtpSettings s;
    s.address = QStringLiteral("127.0.0.1");
    s.port = port;
    s.username = QStringLiteral("user");
    s.password = password;
    return s;
}

// Hidden files are listed too, so a partial download under a dotted name would be noticed. Folders
// are not listed.
QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class FtpDocumentTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this before each test function and each data row. The hooks are cleared
    // because the tests store lambdas that capture local variables by reference, and these are
    // gone once the test has returned.
    void init()
    {
        ShowMessageHook = testsupport::recordMessage;
        messages.clear();
        ShowTemplateDownloadHook = nullptr;
        DownloadProgressHook = nullptr;
    }
    void downloads();
    void failuresLeaveNoFile_data();
    void failuresLeaveNoFile();
    void silentServerTimesOut();
    void existingFileIsKept();
    void firstFetchAsksForTheServer();
    void failedFetchSaysWhyAndAsksAgain();
};

void FtpDocumentTest::downloads()
{
    QTemporaryDir remote, local;
    QByteArray content;
    // The lines add up to about 469,000 bytes, and each carries its own number, so a lost,
    // repeated or swapped piece would show in the comparison.
    for (int i = 0; i < 20000; ++i)
        content += "模板内容 line " + QByteArray::number(i) + "\n";
    QFile f(remote.filePath(QStringLiteral("合同.docx")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    Server server(kFtpServer, remote.path());
    QVERIFY(!server.port().isEmpty());

    FtpOptions options;
    qint64 lastDone = 0, lastTotal = 0;
    // Keeps the highest figures reported, so the checks below do not depend on the order of the
    // calls or on an early call that does not know the total yet.
    options.progress = [&](qint64 done, qint64 total) {
        lastDone = std::max(lastDone, done);
        lastTotal = std::max(lastTotal, total);
        return true;
    };
    // The folder 模板 does not exist in the fresh local directory, so the download has to create it.
    const QString target = local.filePath(QStringLiteral("模板/合同.docx"));
    const FtpResult r = FtpDownload(account(server.port()), QStringLiteral("合同.docx"), target, options);
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile got(target);
    QVERIFY(got.open(QIODevice::ReadOnly));
    QCOMPARE(got.readAll(), content);
    QCOMPARE(lastDone, qint64(content.size()));
    QCOMPARE(lastTotal, qint64(content.size()));
    // Exactly one name may be left: a temporary file beside the finished one would fail here.
    QCOMPARE(entries(local.filePath(QStringLiteral("模板"))), QStringList{QStringLiteral("合同.docx")});

    QStringList names;
    // The listing goes over a login of its own and has to give the Chinese name back unchanged.
    QVERIFY(FtpListNames(account(server.port()), &names).ok);
    QCOMPARE(names, QStringList{QStringLiteral("合同.docx")});
}

void FtpDocumentTest::failuresLeaveNoFile_data()
{
    // An empty port means the port of the running server, which is not known when the rows are
    // built. The reason is a part of the expected error text.
    QTest::addColumn<QString>("remoteName");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "无此文件.doc"
                                  << "secret"
                                  << ""
                                  << "没有该文件";
    QTest::newRow("refused login") << "a.doc"
                                   << "wrong"
                                   << ""
                                   << "拒绝登录";
    QTest::newRow("port not a number") << "a.doc"
                                       << "secret"
                                       << "21x"
                                       << "不是有效的端口号";
}

void FtpDocumentTest::failuresLeaveNoFile()
{
    QFETCH(QString, remoteName);
    QFETCH(QString, password);
    QFETCH(QString, port);
    QFETCH(QString, reason);
    QTemporaryDir remote, local;
    // The server does hold a.doc, so the rows that ask for it can only fail through the password
    // or the port and not because the file is missing.
    QFile f(remote.filePath(QStringLiteral("a.doc")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    Server server(kFtpServer, remote.path());
    QVERIFY(!server.port().isEmpty());
    const FtpResult r = FtpDownload(account(port.isEmpty() ? server.port() : port, password), remoteName,
                                    local.filePath(remoteName));
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(reason), qPrintable(r.error));
    // The local target was named after the remote file; neither it nor a partial file may exist.
    QVERIFY(entries(local.path()).isEmpty());
}

void FtpDocumentTest::silentServerTimesOut()
{
    QTemporaryDir local;
    // The connection itself succeeds here; what never comes is the server's greeting. The wait for
    // an answer therefore has to end by a time limit.
    Server server(kSilentServer);
    QVERIFY(!server.port().isEmpty());
    FtpOptions options;
    options.connectTimeoutMs = 2000;
    options.stallTimeoutMs = 1000;
    QElapsedTimer clock;
    clock.start();
    const FtpResult r = FtpDownload(account(server.port()), QStringLiteral("a.doc"),
                                    local.filePath(QStringLiteral("a.doc")), options);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(QStringLiteral("超时")), qPrintable(r.error));
    // The limits above are 2 seconds and 1 second. The bound of 20 seconds leaves ample room for a
    // slow machine and still catches a download that ignores them.
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(entries(local.path()).isEmpty());
}

void FtpDocumentTest::existingFileIsKept()
{
    QTemporaryDir remote, local;
    QFile f(remote.filePath(QStringLiteral("a.doc")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("remote");
    f.close();
    QFile mine(local.filePath(QStringLiteral("a.doc")));
    QVERIFY(mine.open(QIODevice::WriteOnly));
    // The two files differ in content, so the last comparison shows whether the local one was
    // overwritten. The refusal comes although server, login and remote file are all in order.
    mine.write("mine");
    mine.close();
    Server server(kFtpServer, remote.path());
    QVERIFY(!FtpDownload(account(server.port()), QStringLiteral("a.doc"), mine.fileName()).ok);
    QVERIFY(mine.open(QIODevice::ReadOnly));
    QCOMPARE(mine.readAll(), QByteArray("mine"));
}

void FtpDocumentTest::firstFetchAsksForTheServer()
{
    QTemporaryDir program, remote;
    ProgramDir = program.path() + QLatin1Char('/');
    QDir(program.path()).mkpath(QStringLiteral("ini"));
    QFile f(remote.filePath(QStringLiteral("合同.doc")));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("doc");
    f.close();
    // Stays alive for both fetches, so the settings stored by the first one still name the right
    // port in the second.
    Server server(kFtpServer, remote.path());
    int asked = 0;
    // The dialog stores what the user typed and marks it confirmed.
    ShowTemplateDownloadHook = [&] {
        ++asked;
        // A failing QVERIFY inside the lambda marks the test as failed but returns only from the
        // lambda, not from the test.
        QVERIFY(WriteFtpSettings(account(server.port())));
    };
    // The local path lies in 模板, while the server has 合同.doc directly in its start folder: the
    // remote name is the file name without the local folder.
    const QString path = QDir::toNativeSeparators(program.filePath(QStringLiteral("模板/合同.doc")));
    QVERIFY(FtpGetDocument(path));
    QCOMPARE(asked, 1);
    QVERIFY(QFile::exists(program.filePath(QStringLiteral("模板/合同.doc"))));
    QVERIFY(ReadFtpSettings().confirmed);
    // Confirmed settings connect at once.
    QVERIFY(QFile::remove(program.filePath(QStringLiteral("模板/合同.doc"))));
    QVERIFY(FtpGetDocument(path));
    // Still 1: the second fetch used the stored settings without asking.
    QCOMPARE(asked, 1);
    QVERIFY(messages.isEmpty());
}

void FtpDocumentTest::failedFetchSaysWhyAndAsksAgain()
{
    QTemporaryDir program, remote;
    ProgramDir = program.path() + QLatin1Char('/');
    QDir(program.path()).mkpath(QStringLiteral("ini"));
    Server server(kFtpServer, remote.path());
    // Settings are stored beforehand, so the first attempt connects without a question and the one
    // call counted below comes from the failure.
    QVERIFY(WriteFtpSettings(account(server.port())));
    int asked = 0;
    // The hook changes no settings and only counts. One call and one message show that a failed
    // fetch does not keep asking in a loop.
    ShowTemplateDownloadHook = [&] { ++asked; };
    QVERIFY(!FtpGetDocument(program.filePath(QStringLiteral("缺少.doc"))));
    QCOMPARE(asked, 1);
    QCOMPARE(messages.size(), 1);
    QVERIFY(messages.first().text.contains(QStringLiteral("缺少.doc")));
    QVERIFY(messages.first().text.contains(QStringLiteral("没有该文件")));
    // The ini folder is not counted, since entries() lists files only.
    QVERIFY(entries(program.path()).isEmpty());
}

QTEST_GUILESS_MAIN(FtpDocumentTest)
#include "FtpDocumentTest.moc"
