#include "library/store/TDModule.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/SystemTables.h"
#include "platform/sys/TempFolder.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

using zel::db::Connection;
using zel::db::DbError;

namespace zel {

TDModule::TDModule(QObject* parent)
    : QObject(parent), adoConnection_(std::make_unique<Connection>()), adoConnection1_(std::make_unique<Connection>()),
      accessConnection_(std::make_unique<Connection>()), ADOConnection(adoConnection_.get()),
      ADOConnection1(adoConnection1_.get()), AccessConnection(accessConnection_.get())
{}

TDModule::~TDModule()
{
    if (DModule == this)
        DModule = nullptr;
}

QString LibraryConnectionString(const QString& file, const QString& password)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + file
        + QStringLiteral(";Persist Security Info=False;Jet OLEDB:Database Password=") + password;
}

QString JetCreateConnectionString(const QString& file, const QString& password)
{
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=%1;Jet OLEDB:Database Password=%2;")
        .arg(file, password);
}

void SetXBaseConnection(Connection& connection, const QString& folder)
{
    connection.close();
    if (DModule)
        DModule->XBaseFolder = folder;
    session().XBaseDateMode = true;
}

bool OpenAccessForImport(const QString& file)
{
    static const QString failed = QStringLiteral("不能打开库文件!");
    if (!DModule)
        return false;
    Connection& conn = *DModule->AccessConnection;
    conn.close();
    if (QFileInfo(file).suffix().compare(QLatin1String("mdb"), Qt::CaseInsensitive) == 0) {
        ShowMessageBox(failed + QLatin1Char('\n') + QStringLiteral("暂不能读取 Access 数据库文件(.mdb): ") + file,
                       MessageIcon::Error);
        return false;
    }
    try {
        conn.open(LibraryConnectionString(file));
        conn.tableNames(); // an unreadable file fails here, not at the first query
        return true;
    } catch (const DbError& e) {
        conn.close();
        ShowMessageBox(failed + QLatin1Char('\n') + e.message(), MessageIcon::Error);
        return false;
    }
}

QStringList GetImportTableNames()
{
    if (!DModule || !DModule->AccessConnection->isOpen())
        return {};
    QStringList names = DModule->AccessConnection->tableNames();
    names.removeIf(IsSystemTableName);
    return names;
}

Connection* OpenLibraryConnection()
{
    return DModule && DModule->ADOConnection->isOpen() ? DModule->ADOConnection : nullptr;
}

Connection& LibraryConnection()
{
    if (Connection* c = OpenLibraryConnection())
        return *c;
    throw DbError(QStringLiteral("没有打开的数据库连接"));
}

bool SystemTablesMissing()
{
    // A schema that cannot be read (a locked or damaged file) throws: it is reported, not taken
    // for a plain database.
    return !LibraryConnection().tableExists(SystemTableNames[0]);
}

QString GetLocalIp()
{
    QString ip;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return ip;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET)
            continue;
        if ((a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP))
            continue;
        char text[INET_ADDRSTRLEN] = {};
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text))
            ip = QString::fromLatin1(text);
    }
    freeifaddrs(list);
    return ip;
}

QString MakeTempFileName()
{
    return zel::sys::createTempFile(QStringLiteral("~SM"), QStringLiteral(".tmp"));
}

void CompactLibrary(const QString& file, const QString& password)
{
    if (QCoreApplication::instance() && QCoreApplication::arguments().value(1) == QLatin1String("{debug}"))
        return;
    if (!QFileInfo(file).isFile())
        return;
    // VACUUM rebuilds the file inside one transaction of its own: it either completes or
    // leaves the library untouched.
    try {
        Connection conn;
        conn.open(JetCreateConnectionString(file, password));
        conn.compact();
    } catch (const DbError&) {
        // Compaction only saves space and runs as the program ends: a file that cannot be
        // opened (in use, say) is left as it is, with nobody left to tell.
    }
}

} // namespace zel
