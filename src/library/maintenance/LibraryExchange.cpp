/*
 * Moves whole library files and single system tables between files. Backup, restore and export
 * write to a temporary name in the target's folder and rename it at the end, so the final name
 * does not show a half-written file. Restore builds on the backup routine and swaps the file under
 * the data module's shared ADOConnection, which must be closed for the rename and opened again
 * afterwards. Export and update are mirror images: both recreate the chosen tables on the
 * receiving connection and fill them through CopyTableRows inside one transaction. Errors travel
 * as DbError; the routines that return bool turn them into a message or an error text.
 */
#include "library/maintenance/LibraryExchange.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/maintenance/LibraryFiles.h"
#include "library/store/FileUtils.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>

using zel::db::Connection;
using zel::db::DbError;

namespace zel {

namespace {

// A file name in the folder of path that does not exist yet, for a write renamed at the end.
QString temporaryBeside(const QString& path)
{
    // Opening the probe makes Qt put unique characters in place of XXXXXX, and shows that the
    // folder can be written before any long copy starts.
    QTemporaryFile probe(QFileInfo(path).absolutePath() + QStringLiteral("/.zel-XXXXXX.tmp"));
    probe.setAutoRemove(true);
    if (!probe.open())
        throw DbError(QStringLiteral("不能在文件夹%1中建立临时文件。").arg(QFileInfo(path).absolutePath()));
    const QString name = probe.fileName();
    probe.close();
    // The probe must be gone when the name is returned: BackupLibraryFile refuses a target that
    // exists, and RestoreLibrary passes it this name as the target.
    probe.remove();
    return name;
}

// Renames over the target (replacing it when replace is set); the rename is atomic on one file
// system.
void renameInto(const QString& from, const QString& to, bool replace)
{
    // On POSIX systems rename replaces an existing target without a word, so a target to be kept
    // has to be looked for first.
    if (!replace && QFileInfo::exists(to))
        throw DbError(QStringLiteral("文件%1已经存在。").arg(to));
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        throw DbError(QStringLiteral("不能写入文件%1。").arg(to));
}

bool tableIn(Connection& c, const QString& table)
{
    return c.tableExists(table);
}

} // namespace

bool CanOpenLibraryFile(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    try {
        Connection c;
        c.open(LibraryConnectionString(file));
        // Reading the table, not just connecting, is the test: a file of another format or without
        // usys_system throws here. The count itself is dropped, so an empty table passes.
        c.scalar(QStringLiteral("select count(*) from usys_system"));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

void BackupLibraryFile(const QString& source, const QString& target)
{
    if (!QFileInfo(source).isFile())
        throw DbError(QStringLiteral("库文件%1不存在。").arg(source));
    if (QFileInfo::exists(target))
        throw DbError(QStringLiteral("文件%1已经存在。").arg(target));
    Connection in;
    try {
        // The driver's error is exchanged for one that names the source file.
        in.openFile(source);
    } catch (const DbError&) {
        throw DbError(QStringLiteral("不能打开库文件%1。").arg(source));
    }
    const QString temp = temporaryBeside(target);
    try {
        in.backupTo(temp);
        // The source is released before the rename, so nothing but the finished copy is left to
        // handle. A failed rename also lands in the catch below, which deletes the copy and passes
        // the error on.
        in.close();
        renameInto(temp, target, false);
    } catch (...) {
        QFile::remove(temp);
        throw;
    }
}

bool RestoreLibrary(const QString& backup, QString& error)
{
    const QString library = LibraryFilePath();
    if (library.isEmpty() || !QFileInfo(library).isFile()) {
        error = QStringLiteral("没有打开的库文件。");
        return false;
    }
    if (!CanOpenLibraryFile(backup)) {
        error = QStringLiteral("无效的数据库格式，请确认!");
        return false;
    }
    Connection& connection = *DModule->ADOConnection;
    // Taken before the connection is closed, so that the success path and the recovery path reopen
    // with the same settings. A closed connection gets the standard string for the library path.
    const QString connectionString = connection.isOpen() ? connection.connectionString()
                                                         : LibraryConnectionString(library);
    QString temp;
    try {
        temp = temporaryBeside(library);
        // The copy is made while the library is still open: a failure here changes nothing.
        BackupLibraryFile(backup, temp);
        connection.close();
        renameInto(temp, library, true);
        // After the rename the temporary name is used up; emptying it keeps the cleanup below from
        // acting on it.
        temp.clear();
        connection.open(connectionString);
        return true;
    } catch (const DbError& e) {
        error = e.message();
    }
    if (!temp.isEmpty())
        QFile::remove(temp);
    try {
        // The failure may have come before the close, for instance while copying the backup; then
        // the connection is still open and is left as it is. A failure to reopen is added to the
        // first error on a new line.
        if (!connection.isOpen())
            connection.open(connectionString);
    } catch (const DbError& e) {
        error += QStringLiteral("\r\n") + e.message();
    }
    return false;
}

QString SystemLibraryFileName()
{
    QString path = LibraryFilePath();
    // The search is case-sensitive: "/data/main.zel" gives "/data/main.zeb", while
    // "/data/MAIN.ZEL" keeps its ending and gives "/data/MAIN.ZEL.zeb".
    const int at = path.indexOf(QLatin1String(".zel"));
    if (at >= 0)
        path.remove(at, 4);
    return path + QStringLiteral(".zeb");
}

void CopyTableRows(Connection& from, Connection& to, const QString& table)
{
    QStringList targetColumns;
    for (const auto& c : to.columns(table))
        targetColumns << c.name;
    // The columns both tables have, compared without regard to case, in the source's order and the
    // target's spelling. Source columns id, NAME, old and target columns ID, name give ID, name;
    // old is not copied. Tables of differing structure can thus be exchanged, and with no shared
    // column nothing is copied and no error is raised.
    QStringList common;
    for (const auto& c : from.columns(table))
        for (const QString& t : targetColumns)
            if (t.compare(c.name, Qt::CaseInsensitive) == 0)
                common << t;
    if (common.isEmpty())
        return;
    QStringList names;
    QStringList markers;
    // The position in common ties everything together: column i is field i of the select and
    // parameter p0, p1 and so on of the insert. The two loops must keep the same order.
    for (int i = 0; i < common.size(); ++i) {
        names << BracketName(common[i]);
        markers << QStringLiteral(":p%1").arg(i);
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(BracketName(table), names.join(u','), markers.join(u','));
    zel::db::Query rows(&from);
    rows.setSql(QStringLiteral("select %1 from %2").arg(names.join(u','), BracketName(table)));
    rows.open();
    for (rows.first(); !rows.eof(); rows.next()) {
        zel::db::Params params;
        for (int i = 0; i < common.size(); ++i) {
            const zel::db::Field* f = rows.field(i);
            // A null is bound as an empty QVariant, so it stays apart from an empty text or a
            // zero.
            params << qMakePair(QStringLiteral("p%1").arg(i), f->isNull() ? QVariant() : f->value());
        }
        to.execute(insert, params);
    }
}

void CopyRowsExceptId(zel::db::DataSet& source, zel::db::DataSet& target)
{
    for (source.first(); !source.eof(); source.next()) {
        target.append();
        for (zel::db::Field* f : target.fields()) {
            // The name is compared in upper case, so "Id" and "id" are left out too, and the
            // target keeps its own numbering. Calculated fields are not stored and take no value.
            if (f->name().toUpper() == QLatin1String("ID") || f->isCalculated())
                continue;
            const zel::db::Field* from = source.findField(f->name());
            if (!from)
                continue;
            // A refused value costs that one field, and the row is still posted. An error from
            // post itself is not caught here and ends the copy.
            try {
                f->setValue(from->isNull() ? QVariant() : from->value());
            } catch (const DbError&) {
            }
        }
        target.post();
    }
}

bool ExportSystemLibrary(bool withApplications, bool withDictionary)
{
    const QString target = SystemLibraryFileName();
    if (QFileInfo::exists(target)) {
        ShowMessageHook(QStringLiteral("导出系统库文件已经存在，请选择其他文件名!"), QStringLiteral("错误"),
                        MessageIcon::Error);
        return false;
    }
    QString temp;
    try {
        temp = temporaryBeside(target);
        {
            Connection out;
            out.open(LibraryConnectionString(temp), true);
            Connection& library = *DModule->ADOConnection;
            zel::db::Transaction transaction(out);
            if (withApplications) {
                RecreateSystemTable(out);
                CopyTableRows(library, out, QStringLiteral("usys_system"));
            }
            if (withDictionary) {
                RecreateDictTable(out);
                CopyTableRows(library, out, QStringLiteral("USYS_DICT"));
            }
            transaction.commit();
        }
        // The target is checked once more here, since it may have appeared while the rows were
        // copied.
        renameInto(temp, target, false);
    } catch (const DbError& e) {
        if (!temp.isEmpty())
            QFile::remove(temp);
        ShowMessageBox(QStringLiteral("导出系统库文件创建失败!") + QStringLiteral("\r\n") + e.message(),
                       MessageIcon::Error);
        return false;
    }
    ShowMessageBox(QStringLiteral("系统库文件\"%1\"导出完成!").arg(QFileInfo(target).fileName()),
                   MessageIcon::Information);
    session().LibraryReady = true;
    return true;
}

bool UpdateFromSystemLibrary(bool replaceApplications, bool replaceDictionary, const QString& file)
{
    static const QString failed = QStringLiteral("系统文件更新失败!");
    QString chosen = file;
    if (chosen.isEmpty()) {
        FileDialogRequest request;
        request.title = QStringLiteral("更新系统文件");
        request.filter = QStringLiteral("更新系统文件|*.zeb");
        request.folder = ProgramDir;
        chosen = FileDialogHook(request);
    }
    if (chosen.isEmpty()) {
        ShowMessageBox(failed, MessageIcon::Error);
        return false;
    }
    try {
        Connection in;
        in.open(LibraryConnectionString(chosen));
        // Checked before the library is touched, and just for the tables asked for: a file holding
        // the dictionary alone will do when replaceApplications is false.
        if ((replaceApplications && !tableIn(in, QStringLiteral("usys_system")))
            || (replaceDictionary && !tableIn(in, QStringLiteral("USYS_DICT"))))
            throw DbError(QStringLiteral("文件%1不是系统库文件。").arg(QFileInfo(chosen).fileName()));
        Connection& library = *DModule->ADOConnection;
        // Recreating a table discards its old rows, so that step and the copy must share this
        // transaction; a copy that throws skips the commit.
        zel::db::Transaction transaction(library);
        if (replaceApplications) {
            RecreateSystemTable(library);
            CopyTableRows(in, library, QStringLiteral("usys_system"));
        }
        if (replaceDictionary) {
            RecreateDictTable(library);
            CopyTableRows(in, library, QStringLiteral("USYS_DICT"));
        }
        transaction.commit();
    } catch (const DbError& e) {
        ShowMessageBox(failed + QStringLiteral("\r\n") + e.message(), MessageIcon::Error);
        return false;
    }
    ShowMessageBox(QStringLiteral("系统文件更新成功!"), MessageIcon::Information);
    session().LibraryReady = true;
    return true;
}

} // namespace zel
