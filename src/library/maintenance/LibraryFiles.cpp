#include "library/maintenance/LibraryFiles.h"

#include "library/maintenance/LibraryExchange.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/store/FileUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using zel::db::Connection;
using zel::db::DbError;

namespace zel {

namespace {

QString cancelledDialog(FileDialogRequest&)
{
    return {};
}

// Points DModule at another data module for as long as it lives, so that the routines that work
// on "the library" work on that module's connection.
class ModuleSwap {
public:
    explicit ModuleSwap(TDModule* module) : saved_(DModule) { DModule = module; }
    ~ModuleSwap() { DModule = saved_; }
    ModuleSwap(const ModuleSwap&) = delete;
    ModuleSwap& operator=(const ModuleSwap&) = delete;

private:
    TDModule* saved_;
};

const QString BackupDone = QStringLiteral("备份成功！");
const QString BackupFailed = QStringLiteral("备份失败！");
const QString AlreadyExists = QStringLiteral("已经存在！");
const QString BackupRowsSql = QStringLiteral("select * from usys_backup");

// Copies the library file with SQLite's online backup (never a plain copy of a file that may be
// being written); reports the outcome with the target's name.
bool copyLibrary(const QString& source, const QString& target)
{
    try {
        BackupLibraryFile(source, target);
        ShowMessageBox(QStringLiteral("数据库文件") + target + BackupDone, MessageIcon::Information);
        return true;
    } catch (const DbError&) {
        ShowMessageBox(QStringLiteral("数据库文件") + target + BackupFailed, MessageIcon::Error);
        return false;
    }
}

} // namespace

FileDialogFn FileDialogHook = cancelledDialog;

QString BackupFileName(const QString& libraryPath, const QDateTime& when)
{
    QString name = QFileInfo(QString(libraryPath).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot >= 0 ? name.mid(dot) : QString();
    if (!extension.isEmpty())
        name.remove(name.indexOf(extension), extension.size());
    return name + when.toString(QStringLiteral("yyMMddHHmm")) + extension;
}

QString LibraryFilePath()
{
    const QString path = QString(session().CurrentLibraryPath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    if (QFileInfo(path).isFile())
        return QFileInfo(path).absoluteFilePath();
    return QDir::cleanPath(QDir(ProgramDir).filePath(path));
}

bool CreateJetDatabase(const QString& file, const QString& password)
{
    if (file.isEmpty() || QFileInfo::exists(file))
        return false;
    try {
        Connection c;
        c.open(JetCreateConnectionString(file, password), true);
        c.close();
    } catch (const DbError&) {
        return false; // the callers report a file that could not be created
    }
    return QFileInfo(file).isFile();
}

bool NewLibraryFile()
{
    FileDialogRequest request;
    request.title = QStringLiteral("新建资源库");
    request.filter = QStringLiteral("系统库文件|*.zel");
    request.folder = ProgramDir;
    QString file = FileDialogHook(request);
    if (file.isEmpty())
        return false;
    if (QFileInfo(file).suffix().compare(QLatin1String("zel"), Qt::CaseInsensitive) != 0)
        file += QStringLiteral(".zel");

    if (QFileInfo::exists(file)) {
        ShowMessageBox(QStringLiteral("数据库资源文件已经存在，请选择其他文件名!"), MessageIcon::Information,
                       QStringLiteral("错误"));
        return false;
    }
    if (!CreateJetDatabase(file, LibraryPassword)) {
        ShowMessageBox(QStringLiteral("数据库资源库文件文件创建失败!"), MessageIcon::Error);
        return false;
    }

    // The new file is filled on a connection of its own; the library in use stays connected
    // until the new one is complete.
    try {
        TDModule scratch;
        scratch.ADOConnection->open(LibraryConnectionString(file));
        {
            ModuleSwap swap(&scratch);
            CreateSystemTables();
        }
        scratch.ADOConnection->close();
    } catch (...) {
        QFile::remove(file);
        throw;
    }

    Connection& library = *DModule->ADOConnection;
    const QString previous = library.isOpen() ? library.connectionString() : QString();
    try {
        library.open(LibraryConnectionString(file));
    } catch (const DbError&) {
        if (!previous.isEmpty()) {
            try {
                library.open(previous);
            } catch (const DbError&) {
                // The library in use is gone too: it no longer counts as open. The error of the
                // new file is the one reported.
                session().LibraryReady = false;
            }
        }
        throw;
    }

    session().CurrentLibraryPath = file;
    SetLibraryFileDialect();

    ShowMessageBox(QStringLiteral("数据库资源库文件\"") + QFileInfo(file).fileName()
                       + QStringLiteral("\"创建完成，欢迎使用!"),
                   MessageIcon::Information);
    session().LibraryReady = true;
    return true;
}

bool BackupLibraryAs()
{
    const QString source = LibraryFilePath();
    FileDialogRequest request;
    request.save = true;
    request.title = QStringLiteral("库文件备份");
    request.filter = QStringLiteral("库文件|*.zel");
    request.folder = ProgramDir;
    request.fileName = BackupFileName(source, QDateTime::currentDateTime());
    const QString target = FileDialogHook(request);
    if (target.isEmpty())
        return false;
    if (QFileInfo::exists(target)) {
        ShowMessageBox(QStringLiteral("数据库文件") + target + AlreadyExists, MessageIcon::Information);
        return false;
    }
    return copyLibrary(source, target);
}

bool BackupLibraryToFolder()
{
    if (!session().CurrentLibraryPath.contains(QLatin1Char('\\'))
        && !session().CurrentLibraryPath.contains(QLatin1Char('/')))
        session().CurrentLibraryPath = ProgramDir + session().CurrentLibraryPath;

    const QString folder = ProgramDir + QStringLiteral("backup");
    const QString target = folder + QLatin1Char('/')
        + BackupFileName(session().CurrentLibraryPath, QDateTime::currentDateTime());
    if (!QDir(folder).exists() && !QDir().mkpath(folder))
        throw FileError(QStringLiteral("Cannot create backup"));

    if (QFileInfo::exists(target)) {
        ShowMessageBox(QStringLiteral("数据库文件") + target + AlreadyExists, MessageIcon::Information);
        return false;
    }
    return copyLibrary(LibraryFilePath(), target);
}

void SetLibraryFileDialect()
{
    session().NetworkMode = false;
    session().OracleMode = false;
    session().JetSqlMode = true;
    session().XBaseDateMode = false;
    session().ExternalSourceMode = false;
    session().TableQuoteOpen.clear();
    session().TableQuoteClose.clear();
}

bool CreateBackupTable()
{
    Connection* c = OpenLibraryConnection();
    if (!c)
        return false;
    try {
        c->execute(QStringLiteral("Create Table usys_backup (backupdate datetime )"));
        return true;
    } catch (const DbError&) {
        return false; // usually the table exists already
    }
}

bool BackupIsDue(const QDateTime& now)
{
    CreateBackupTable();
    try {
        const LibraryQuery q(BackupRowsSql);
        if (q.isEmpty() || q.field(0)->isNull())
            return true;
        const QDateTime last = q.field(0)->asDateTime();
        return !last.isValid() || now > last.addDays(30);
    } catch (const DbError&) {
        // No automatic backup on the way out of a library whose backup date cannot be read; the
        // backup command still copies it.
        return false;
    }
}

bool StampBackupDate(const QDateTime& now)
{
    try {
        LibraryQuery q(BackupRowsSql);
        if (q.isEmpty())
            q.append();
        else
            q.edit();
        q.field(0)->setAsDateTime(now);
        q.post();
        return true;
    } catch (const DbError&) {
        return false; // the old date stays, so the next exit offers the backup again
    }
}

} // namespace zel
