#pragma once
// The data module: the one connection of the open resource library, shared by every window,
// and two secondary connections; with the routines that connect import sources, tell a library
// from a plain database and compact a library file.

#include "platform/db/Connection.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <memory>

namespace zel {

class TDModule : public QObject {
    Q_OBJECT
public:
    explicit TDModule(QObject* parent = nullptr);
    ~TDModule() override;

private:
    std::unique_ptr<zel::db::Connection> adoConnection_;
    std::unique_ptr<zel::db::Connection> adoConnection1_;
    std::unique_ptr<zel::db::Connection> accessConnection_;

public:
    // The open resource library or data source; every query runs on it unless said otherwise.
    zel::db::Connection* const ADOConnection;
    // The second database of the system-library export and update.
    zel::db::Connection* const ADOConnection1;
    // An Access or library file read during an import.
    zel::db::Connection* const AccessConnection;

    // Folder of the dBase/FoxPro tables last given to SetXBaseConnection.
    QString XBaseFolder;
};

// The open library connection, or null when none is open.
zel::db::Connection* OpenLibraryConnection();
// The open library connection; throws zel::db::DbError when no library is open.
zel::db::Connection& LibraryConnection();

// The fixed password of every library file, system-library file and backup.
inline const QString LibraryPassword = QStringLiteral("40918253");

// "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=<file>;Persist Security Info=False;
// Jet OLEDB:Database Password=<password>": the connection string of a library file.
QString LibraryConnectionString(const QString& file, const QString& password = LibraryPassword);
// The shorter form used to create and compact a library file.
QString JetCreateConnectionString(const QString& file, const QString& password = LibraryPassword);

// Records the folder of a dBase/FoxPro source for the connection and sets XBaseDateMode. The
// connection is left closed; the caller opens it.
void SetXBaseConnection(zel::db::Connection& connection, const QString& folder);

// Connects AccessConnection to a library file (".zel", ".zeb") for an import. On failure it
// shows "不能打开库文件!" and the connection stays closed. Returns whether it connected.
bool OpenAccessForImport(const QString& file);

// The user tables of AccessConnection without the system tables (compared case-insensitively).
QStringList GetImportTableNames();

// True when the open library has no USYS_SYSTEM table. Any other failure (no connection, a
// locked or unreadable file) throws zel::db::DbError for the caller to report.
bool SystemTablesMissing();

// The machine's last non-loopback IPv4 address as dotted text, or empty when it has none.
QString GetLocalIp();

// A new empty file in the program's temporary folder; it exists when its name is returned, so
// no other process can take the name. Empty when no file could be made.
QString MakeTempFileName();

// Compacts a library file in place. Does nothing when the first command-line parameter is
// "{debug}". Never copies a file over the library: on any failure the file is as it was.
// Reports nothing.
void CompactLibrary(const QString& file, const QString& password = LibraryPassword);

} // namespace zel
