#pragma once
// Where the engine's suites keep their libraries. By default each fixture makes a library file
// in its own temporary folder; with the environment ZEL_TEST_BACKEND=postgres each fixture gets
// a fresh database (t1, t2, ...) on one private server started once for the process, so one
// test body runs against both backends.

#include "support/PgTestServer.h"

#include "platform/db/Connection.h"

#include <QCoreApplication>
#include <QProcess>
#include <QString>

#include <cstdio>
#include <cstdlib>

namespace testsupport {

// Whether this run keeps its libraries on a server.
inline bool onServer()
{
    return qgetenv("ZEL_TEST_BACKEND") == "postgres";
}

// The process's server, started on first use and stopped when the application ends. A server
// that cannot start ends the run: every test of it would need one.
inline PgTestServer& sharedServer()
{
    static PgTestServer* server = [] {
        auto* s = new PgTestServer;
        if (!s->start()) {
            std::fprintf(stderr, "cannot start the test server: %s\n", qPrintable(s->error()));
            std::exit(s->binariesMissing() ? 0 : 1);
        }
        qAddPostRoutine([] { delete server; });
        return s;
    }();
    return *server;
}

// The connection string of a database on the shared server; empty name: the server's own.
inline QString serverConnectionString(const QString& database = {})
{
    PgTestServer& s = sharedServer();
    return QStringLiteral("Provider=PostgreSQL;Data Source=%1;Port=%2;Initial Catalog=%3;User ID=%4")
        .arg(s.host())
        .arg(s.port())
        .arg(database.isEmpty() ? s.database() : database, s.user());
}

// Runs one statement on the shared server's own database through one psql session kept open for
// the process (starting psql for every fresh library cost more than the statement); a failure
// ends the run.
inline void serverCommand(const QString& sql)
{
    PgTestServer& s = sharedServer();
    static QProcess* psql = [&s] {
        auto* p = new QProcess;
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(PgTestServer::binFolder() + QStringLiteral("/psql"),
                 {QStringLiteral("-h"), s.host(), QStringLiteral("-p"), QString::number(s.port()), QStringLiteral("-U"),
                  s.user(), QStringLiteral("-d"), s.database(), QStringLiteral("-q"), QStringLiteral("-X"),
                  QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1")});
        if (!p->waitForStarted(30000)) {
            std::fprintf(stderr, "cannot start psql: %s\n", qPrintable(p->errorString()));
            std::exit(1);
        }
        qAddPostRoutine([] {
            psql->closeWriteChannel();
            if (!psql->waitForFinished(10000))
                psql->kill();
            delete psql;
        });
        return p;
    }();
    // The marker line tells the statement is done; psql ends at the first error.
    static int serial = 0;
    const QByteArray marker = "zel-done-" + QByteArray::number(++serial);
    psql->write(sql.toUtf8() + ";\n\\echo " + marker + "\n");
    QByteArray out;
    while (!out.contains(marker)) {
        if (psql->state() != QProcess::Running || !psql->waitForReadyRead(30000)) {
            out += psql->readAll();
            std::fprintf(stderr, "%s failed: %s\n", qPrintable(sql), out.constData());
            std::exit(1);
        }
        out += psql->readAll();
    }
}

// A new empty library on the shared server; its connection string. Each is copied from a
// template that already holds the schema of Jet functions a connection would create.
inline QString freshServerLibrary()
{
    static int counter = 0;
    static const bool templated = [] {
        serverCommand(QStringLiteral("CREATE DATABASE zeltemplate"));
        zel::db::Connection c;
        c.open(serverConnectionString(QStringLiteral("zeltemplate")));
        return true;
    }();
    (void)templated;
    const QString name = QStringLiteral("t%1").arg(++counter);
    serverCommand(QStringLiteral("CREATE DATABASE %1 TEMPLATE zeltemplate").arg(name));
    return serverConnectionString(name);
}

// The connection string of a Jet library file.
inline QString fileConnectionString(const QString& path)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + path
        + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=40918253");
}

// A new library: the file at `path` (created when opened with createIfMissing), or a fresh
// database on the server. Its connection string opens it again.
inline QString newLibrary(const QString& path)
{
    return onServer() ? freshServerLibrary() : fileConnectionString(path);
}

} // namespace testsupport

// Skips a test or data row that is the file library's alone when the run is on the server.
#define ZEL_FILE_LIBRARY_ONLY(reason)                                                                                  \
    do {                                                                                                               \
        if (testsupport::onServer())                                                                                   \
            QSKIP(reason);                                                                                             \
    } while (false)
