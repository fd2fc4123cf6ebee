#pragma once
// The connection dialog "用户登录" (TfrmConnectdb): a resource library on a PostgreSQL server,
// SQL Server (through the FreeTDS ODBC driver), Oracle (through an Oracle ODBC driver when one is
// installed), an Access file, a folder of dBase tables, or another ODBC data source with its
// connection string. The entries are remembered in "ini\zel2000.ini" [DATABASE]. An Access or
// dBase file on another computer's share is reached by mounting the share through GVfs.

#include "library/core/ServerConnection.h"

#include <QDialog>
#include <QString>
#include <functional>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QLabel;
class QToolButton;
namespace zel::text {
class IniFile;
}
namespace zel::sources {
class OdbcSource;
}

// The connection string of a driver and its fields; texts holding ";" or braces are braced.
QString BuildOdbcConnectionString(const QString& driver, const QString& server, const QString& database,
                                  const QString& user, const QString& password);

// The connection time-out of [DATABASE] Timeout: 2 s for a value <= 0 or > 15.
int DatabaseTimeout(int stored);

// The drivers of the drop-down, by index ([DATABASE] ServerId keeps the index of the last
// connection).
inline constexpr int SqlServerDriver = 0;
inline constexpr int PostgresDriver = 5;

// [DATABASE] of the settings file: whether the last connection of the dialog opened a library on
// a PostgreSQL server (ServerId written as PostgresDriver), and the server's entries with the
// connection time-out of Timeout.
bool ServerLibraryChosen(const zel::text::IniFile& ini);
zel::ServerConnection ReadServerSettings(const zel::text::IniFile& ini);

// Makes the settings file readable and writable by its owner alone (0600): it holds a password.
void RestrictSettingsFile(const zel::text::IniFile& ini);

// What a confirmed dialog connects: the source kind (2 Access file, 3 dBase folder, 7 an ODBC
// connection string, 8 a library on a PostgreSQL server) and the file or connection string.
inline constexpr int ServerLibraryKind = 8;

struct ConnectChoice {
    int kind = 0;
    QString target;
    // "建立数据库应用" was checked for a server database: it gets the system tables once connected
    // (a PostgreSQL database gets them from the connect function, before the login).
    bool createSystemTables = false;
};

// Creates the system tables and the "admin" user in a server database, one statement at a time in
// the server's dialect; a statement that fails (a table that exists already) is skipped, the
// others still run, and a table's first rows go in only when the table was created. Returns the
// number of statements that failed.
int CreateServerSystemTables(zel::sources::OdbcSource& server);

class TfrmConnectdb : public QDialog {
    Q_OBJECT
public:
    // ini: "ini\zel2000.ini" (read and, on confirmation, written); may be null.
    explicit TfrmConnectdb(zel::text::IniFile* ini, QWidget* parent = nullptr);

    // The choice of the entries; an error text instead when they cannot connect anything. A file
    // on another computer (a server with "share\\file" as the database) has its share mounted
    // first with the user name and password (zel::sys::MountSmbShare).
    ConnectChoice choice(QString& error);
    // Writes the entries into [DATABASE] (the password in its shift form; Port for PostgreSQL).
    void remember();
    // One confirmation: the choice handed to connect (false: its message shown, or connect
    // refused); once connected the entries are remembered and a SQL Server database gets the
    // system tables when "建立数据库应用" is checked.
    bool tryConnect(const std::function<bool(const ConnectChoice&)>& connect);

    QComboBox* Driver = nullptr; // "SQL Server", "ORACLE", "MS Access", "Dbase 文件", "其他数据源..."
    QLineEdit* edtServer = nullptr;
    QLineEdit* edtPort = nullptr; // PostgreSQL only
    QLineEdit* edtdatabase = nullptr;
    QToolButton* btnFile = nullptr;
    QLineEdit* edtUsername = nullptr;
    QLineEdit* edtPassword = nullptr;
    QComboBox* DataSources = nullptr; // the ODBC data sources, for "其他数据源..."
    QLineEdit* ConnectionText = nullptr;
    QCheckBox* chkDB = nullptr;

private:
    void driverChange();
    void chooseFile();
    void rebuildOther();
    zel::text::IniFile* ini_ = nullptr;
};

// Shows the dialog until it connects or is cancelled; true when connect() accepted a choice.
// connect gets the choice and returns false (with its own message) to keep the dialog open.
bool ShowConnectDialog(zel::text::IniFile* ini, QWidget* parent,
                       const std::function<bool(const ConnectChoice&)>& connect);
