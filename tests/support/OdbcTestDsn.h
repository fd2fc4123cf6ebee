#pragma once
// A data source "zeltest" on a SQLite database through the SQLite ODBC driver, registered in
// odbcinst.ini and odbc.ini of a folder of the test's own (ODBCSYSINI/ODBCINI), so that no
// system-wide ODBC setting is touched.

#include <QDir>
#include <QFile>
#include <QString>

namespace testsupport {

inline const char* SqliteOdbcDriver = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

// False when a settings file cannot be written.
inline bool registerSqliteDsn(const QString& folder, const QString& database)
{
    const QDir dir(folder);
    QFile inst(dir.filePath(QStringLiteral("odbcinst.ini")));
    if (!inst.open(QIODevice::WriteOnly))
        return false;
    inst.write(QByteArray("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=") + SqliteOdbcDriver + "\n");
    inst.close();
    QFile ini(dir.filePath(QStringLiteral("odbc.ini")));
    if (!ini.open(QIODevice::WriteOnly))
        return false;
    ini.write("[zeltest]\nDriver=SQLite3\nDatabase=" + database.toUtf8() + "\n");
    ini.close();
    qputenv("ODBCSYSINI", folder.toUtf8());
    qputenv("ODBCINI", dir.filePath(QStringLiteral("odbc.ini")).toUtf8());
    return true;
}

} // namespace testsupport
