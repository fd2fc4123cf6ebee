#pragma once
// A private PostgreSQL server for one test process: a cluster made by initdb in a temporary
// folder, listening on 127.0.0.1 on a free port with its socket in that folder, one database
// "zeltest" owned by the superuser "zel" (trust authentication), stopped and removed when the
// object goes. Durability is switched off: the cluster lives only as long as the test.
//
// initdb and pg_ctl refuse to run as root; then the server commands run as the "postgres" user
// (runuser), and the folder is given to that user.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

namespace testsupport {

class PgTestServer {
public:
    PgTestServer() = default;
    PgTestServer(const PgTestServer&) = delete;
    PgTestServer& operator=(const PgTestServer&) = delete;
    ~PgTestServer() { stop(); }

    // The folder of the server programs (initdb, pg_ctl, ...), newest version first; empty
    // when none is installed.
    static QString binFolder()
    {
        const QDir root(QStringLiteral("/usr/lib/postgresql"));
        QStringList versions = root.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(versions.begin(), versions.end(),
                  [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
        for (const QString& v : versions) {
            const QString bin = root.filePath(v + QStringLiteral("/bin"));
            if (QFile::exists(bin + QStringLiteral("/initdb")) && QFile::exists(bin + QStringLiteral("/pg_ctl")))
                return bin;
        }
        return {};
    }

    // Starts the server; false with the reason in error(). binariesMissing() tells a missing
    // installation (a reason to skip) from a failure.
    bool start()
    {
        if (running_)
            return true;
        bin_ = binFolder();
        if (bin_.isEmpty()) {
            missing_ = true;
            error_ = QStringLiteral("PostgreSQL server programs not found under /usr/lib/postgresql/<version>/bin");
            return false;
        }
        asRoot_ = ::geteuid() == 0;
        if (asRoot_ && ::getpwnam("postgres") == nullptr) {
            missing_ = true;
            error_ = QStringLiteral("running as root and there is no \"postgres\" user to run the server");
            return false;
        }
        reapServersOfEndedTests();
        dir_ = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/zelpg-XXXXXX"));
        if (!dir_->isValid())
            return fail(QStringLiteral("no temporary folder: ") + dir_->errorString());
        QFile owner(dir_->filePath(QStringLiteral("owner.pid")));
        if (!owner.open(QIODevice::WriteOnly) || owner.write(QByteArray::number(qint64(::getpid()))) <= 0)
            return fail(QStringLiteral("cannot write ") + owner.fileName());
        owner.close();
        if (asRoot_ && !giveToPostgres(dir_->path()))
            return fail(QStringLiteral("cannot give the folder to the postgres user"));
        const QString data = dataDir();
        if (!run(QStringLiteral("initdb"),
                 {QStringLiteral("-D"), data, QStringLiteral("-U"), user(), QStringLiteral("--auth=trust"),
                  QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C.UTF-8"),
                  QStringLiteral("--no-sync")},
                 120000))
            return false;
        // A few tries: another process may take the free port between the probe and the start.
        for (int attempt = 0; attempt < 3; ++attempt) {
            port_ = freePort();
            if (port_ <= 0)
                return fail(QStringLiteral("no free port on 127.0.0.1"));
            if (!writeSettings())
                return fail(QStringLiteral("cannot write postgresql.auto.conf"));
            if (run(QStringLiteral("pg_ctl"),
                    {QStringLiteral("start"), QStringLiteral("-D"), data, QStringLiteral("-w"), QStringLiteral("-t"),
                     QStringLiteral("30"), QStringLiteral("-l"), logFile()},
                    60000)) {
                running_ = true;
                break;
            }
        }
        if (!running_)
            return false;
        if (!run(QStringLiteral("createdb"),
                 {QStringLiteral("-h"), host(), QStringLiteral("-p"), QString::number(port_), QStringLiteral("-U"),
                  user(), database()},
                 30000)) {
            stop();
            return false;
        }
        return true;
    }

    void stop()
    {
        if (!running_)
            return;
        running_ = false;
        const QStringList args = {QStringLiteral("stop"), QStringLiteral("-D"),   dataDir(),
                                  QStringLiteral("-m"),   QStringLiteral("fast"), QStringLiteral("-w"),
                                  QStringLiteral("-t"),   QStringLiteral("30")};
        if (!run(QStringLiteral("pg_ctl"), args, 45000)) {
            QStringList now = args;
            now[3] = QStringLiteral("immediate");
            run(QStringLiteral("pg_ctl"), now, 45000);
        }
    }

    // Stops the server as an administrator would (its sessions ended), keeping its data and
    // port, and starts it again: for the tests of a server that goes away and comes back.
    bool halt()
    {
        if (!running_)
            return false;
        running_ = false;
        return run(QStringLiteral("pg_ctl"),
                   {QStringLiteral("stop"), QStringLiteral("-D"), dataDir(), QStringLiteral("-m"),
                    QStringLiteral("fast"), QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30")},
                   45000);
    }
    bool resume()
    {
        if (running_ || !dir_)
            return running_;
        running_ = run(QStringLiteral("pg_ctl"),
                       {QStringLiteral("start"), QStringLiteral("-D"), dataDir(), QStringLiteral("-w"),
                        QStringLiteral("-t"), QStringLiteral("30"), QStringLiteral("-l"), logFile()},
                       60000);
        return running_;
    }
    // The server's log (its ERROR lines among them).
    QByteArray log() const
    {
        QFile f(logFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    bool isRunning() const { return running_; }
    bool binariesMissing() const { return missing_; }
    QString error() const { return error_; }

    QString host() const { return QStringLiteral("127.0.0.1"); }
    int port() const { return port_; }
    QString user() const { return QStringLiteral("zel"); }
    QString database() const { return QStringLiteral("zeltest"); }
    QString socketFolder() const { return dir_ ? dir_->path() : QString(); }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString bin_;
    QString error_;
    int port_ = 0;
    bool asRoot_ = false;
    bool running_ = false;
    bool missing_ = false;

    QString dataDir() const { return dir_->filePath(QStringLiteral("data")); }
    QString logFile() const { return dir_->filePath(QStringLiteral("server.log")); }

    bool fail(const QString& why)
    {
        error_ = why;
        return false;
    }

    // A test process that crashed left its server running: stops and removes the servers whose
    // test process has ended.
    void reapServersOfEndedTests()
    {
        const QDir temp(QDir::tempPath());
        const QStringList folders = temp.entryList({QStringLiteral("zelpg-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : folders) {
            const QString folder = temp.filePath(name);
            QFile owner(folder + QStringLiteral("/owner.pid"));
            if (!owner.open(QIODevice::ReadOnly))
                continue; // another user's, or still being made
            bool ok = false;
            const qint64 pid = owner.readAll().trimmed().toLongLong(&ok);
            owner.close();
            if (!ok || pid <= 0 || ::kill(pid_t(pid), 0) == 0 || errno != ESRCH)
                continue;
            const QString data = folder + QStringLiteral("/data");
            if (QFile::exists(data + QStringLiteral("/postmaster.pid"))) {
                QProcess p;
                const QStringList args = {bin_ + QStringLiteral("/pg_ctl"),
                                          QStringLiteral("stop"),
                                          QStringLiteral("-D"),
                                          data,
                                          QStringLiteral("-m"),
                                          QStringLiteral("immediate"),
                                          QStringLiteral("-w"),
                                          QStringLiteral("-t"),
                                          QStringLiteral("20")};
                if (asRoot_)
                    p.start(QStringLiteral("runuser"),
                            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--")} + args);
                else
                    p.start(args.first(), args.mid(1));
                if (p.waitForStarted(10000) && !p.waitForFinished(30000)) {
                    p.kill();
                    p.waitForFinished(5000);
                }
            }
            QDir(folder).removeRecursively();
        }
    }

    static bool giveToPostgres(const QString& path)
    {
        const passwd* pw = ::getpwnam("postgres");
        if (pw == nullptr)
            return false;
        return ::chown(QFile::encodeName(path).constData(), pw->pw_uid, pw->pw_gid) == 0;
    }

    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return -1;
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        int port = -1;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0)
            port = ntohs(addr.sin_port);
        ::close(fd);
        return port;
    }

    bool writeSettings()
    {
        // postgresql.auto.conf is read after postgresql.conf: its settings win.
        QFile f(dataDir() + QStringLiteral("/postgresql.auto.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        const QByteArray conf = "listen_addresses = '127.0.0.1'\n"
                                "port = "
            + QByteArray::number(port_)
            + "\n"
              "unix_socket_directories = '"
            + QFile::encodeName(dir_->path())
            + "'\n"
              "fsync = off\n"
              "synchronous_commit = off\n"
              "full_page_writes = off\n"
              "shared_buffers = 16MB\n"
              "max_connections = 30\n"
              "max_wal_senders = 0\n"
              "wal_level = minimal\n"
              "autovacuum = off\n"
              "logging_collector = off\n"
              "timezone = 'UTC'\n";
        const bool ok = f.write(conf) == conf.size();
        f.close();
        if (ok && asRoot_) {
            const passwd* pw = ::getpwnam("postgres");
            if (pw == nullptr || ::chown(QFile::encodeName(f.fileName()).constData(), pw->pw_uid, pw->pw_gid) != 0)
                return false;
        }
        return ok;
    }

    // Runs one server program (as the postgres user under root) with a time-out; on failure
    // the reason holds its output and, for pg_ctl, the server's log.
    bool run(const QString& program, const QStringList& args, int timeoutMs)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.setWorkingDirectory(dir_->path());
        const QString exe = bin_ + u'/' + program;
        if (asRoot_)
            p.start(QStringLiteral("runuser"),
                    QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), exe} + args);
        else
            p.start(exe, args);
        if (!p.waitForStarted(10000))
            return fail(program + QStringLiteral(" did not start: ") + p.errorString());
        const bool finished = p.waitForFinished(timeoutMs);
        if (!finished) {
            p.kill();
            p.waitForFinished(5000);
        }
        if (finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
            return true;
        QString why = QStringLiteral("%1 %2 %3:\n%4")
                          .arg(program, args.join(u' '),
                               finished ? QStringLiteral("failed (exit code %1)").arg(p.exitCode())
                                        : QStringLiteral("timed out after %1 ms").arg(timeoutMs),
                               QString::fromLocal8Bit(p.readAll()));
        QFile log(logFile());
        if (program == u"pg_ctl" && log.open(QIODevice::ReadOnly))
            why += QStringLiteral("\nserver log:\n") + QString::fromLocal8Bit(log.readAll().right(4000));
        return fail(why);
    }
};

} // namespace testsupport

// Starts the server in a test function: the test is skipped where the server programs are not
// installed, and fails when the server does not start.
#define ZEL_START_TEST_SERVER(server)                                                                                  \
    do {                                                                                                               \
        if (!(server).start()) {                                                                                       \
            if ((server).binariesMissing())                                                                            \
                QSKIP(qPrintable((server).error()));                                                                   \
            QFAIL(qPrintable((server).error()));                                                                       \
        }                                                                                                              \
    } while (false)
