/*
 * Keeps the application tree in usys_system: adds, renames, moves, orders and deletes its rows and
 * reads single properties back. A row has a numeric id, by which most updates find it, and a text
 * code in child; its parent column holds the code of the folder above, not an id. New ids and
 * codes are worked out from the current maximum, so they are taken just before the insert that
 * uses them. Other tables refer to an application by its title, so a rename is complete only when
 * those references are changed as well. Database failures are not caught here.
 */
#include "library/directory/AppRegistry.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"

#include <QSet>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;

namespace zel {

namespace {

// The maximum over an empty table is null and reads as 0, so callers that add one start at 1.
int maxId(const QString& sql)
{
    return LibraryConnection().scalar(sql).toInt();
}

// A table name joined into a statement: letters, digits, "_", "$", and "." between an owner and
// the name; anything else is refused, so that no text can change the statement.
const QString& plainTableName(const QString& table)
{
    bool ok = !table.isEmpty();
    // isLetterOrNumber() goes by Unicode, so a Chinese table name passes, while a blank, quote or
    // semicolon is refused.
    for (const QChar c : table) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'$' || c == u'.'))
            ok = false;
    }
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的表名").arg(table));
    return table;
}

// Only the table name is checked; the column is joined as it stands and has to remain a literal,
// as in both callers. The titles are bound, so they may contain quotes.
void renameRefs(const QString& table, const QString& column, const QString& oldTitle, const QString& newTitle)
{
    LibraryConnection().execute(QStringLiteral("Update ") + plainTableName(table) + QStringLiteral(" Set ") + column
                                    + QStringLiteral(" =:HostNewTitle where ") + column
                                    + QStringLiteral("= :HostOldTitle"),
                                Params{{QStringLiteral("HostNewTitle"), newTitle},
                                       {QStringLiteral("HostOldTitle"), oldTitle}});
}

// Tree codes compare as the library compares texts: without letter case or trailing blanks.
QString codeKey(const QString& code)
{
    // Only blanks at the end are dropped: "AB01  " and "ab01" both give "ab01", but a leading
    // blank still makes a different code.
    qsizetype end = code.size();
    while (end > 0 && code[end - 1] == u' ')
        --end;
    return code.left(end).toCaseFolded();
}

// Whether the row with the code `code` lies at or below the folder with the code `folder`:
// walks up through the parents of `code`. Every code is visited once, so parents that form a
// cycle end the walk.
bool codeAtOrBelow(Connection& db, const QString& code, const QString& folder)
{
    // A row without a code cannot be anybody's parent, so nothing counts as lying below it.
    const QString folderKey = codeKey(folder);
    if (folderKey.isEmpty())
        return false;
    QSet<QString> seen;
    // This is a list rather than a single code because several rows may carry the same code, and
    // the parents of each have to be followed.
    QStringList pending{code};
    while (!pending.isEmpty()) {
        const QString current = pending.takeLast();
        const QString key = codeKey(current);
        if (key.isEmpty() || seen.contains(key))
            continue;
        // Testing before the query makes the folder itself count as a hit. With C under B and B
        // under A, looking for A visits C, B, A and returns true; the empty parent of a top row
        // just ends its branch.
        if (key == folderKey)
            return true;
        seen.insert(key);
        Statement st = db.prepare(QStringLiteral("select parent from usys_system where child=:HostCode"),
                                  Params{{QStringLiteral("HostCode"), current}});
        while (st.step())
            pending << st.value(0).toString();
    }
    return false;
}

} // namespace

// Oracle mode supplies the id itself; otherwise the column is left out and the database has to
// fill it. The placeholders and the parameter list in InsertFolder belong together and change
// together.
QString InsertFolderSql()
{
    if (session().OracleMode)
        return QStringLiteral("insert into  usys_system(id,Parent,child,Apptitle,dispid) "
                              "values(:Hostid,:HostParendid,:hostcurrentid,:hostdesc,:hostdispid)");
    return QStringLiteral("insert into  usys_system(Parent,child,Apptitle,dispid) "
                          "values(:HostParendid,:hostcurrentid,:hostdesc,:hostdispid)");
}

// The parent is a folder's code. The value returned is the display number, computed before the
// insert and not read back from the new row.
int InsertFolder(const QString& parent)
{
    const int dispId = NextAppId();
    Params params{
        {QStringLiteral("HostParendid"), parent},
        {QStringLiteral("hostcurrentid"), NextChildCode()},
        {QStringLiteral("hostdesc"), QStringLiteral("新目录")},
        {QStringLiteral("hostdispid"), dispId},
    };
    // No row was added since dispId was taken, so without inserts from elsewhere the id equals the
    // display number. Prepending keeps the parameters in the order of the placeholders.
    if (session().OracleMode)
        params.prepend({QStringLiteral("Hostid"), NextAppId()});
    LibraryConnection().execute(InsertFolderSql(), params);
    return dispId;
}

QString InsertProgramEntrySql()
{
    if (session().OracleMode)
        return QStringLiteral("insert into  usys_system (id,Apptitle,ExeFileName,owner,Flag,OrderID,parent,child)"
                              " Values(:Hostid,:Apptitle,:ExeFileName,:owner,:flag,:HostOrderID,:parent,:child)");
    return QStringLiteral("insert into  usys_system (Apptitle,ExeFileName,owner,Flag,OrderID,parent,child)"
                          " Values(:Apptitle,:ExeFileName,:owner,:flag,:HostOrderID,:parent,:child)");
}

// Unlike InsertFolder, this makes no code of its own: the caller passes the new row's code in
// child and the folder's code in parent. No display number is stored.
void InsertProgramEntry(const QString& file, const QString& title, const QString& parent, const QString& child)
{
    Params params{
        {QStringLiteral("Apptitle"), title},
        {QStringLiteral("ExeFileName"), file},
        {QStringLiteral("owner"), session().CurrentUserName},
        {QStringLiteral("flag"), QStringLiteral("2")},
        {QStringLiteral("HostOrderID"), 0},
        {QStringLiteral("parent"), parent},
        {QStringLiteral("child"), child},
    };
    if (session().OracleMode)
        params.prepend({QStringLiteral("Hostid"), NextAppId()});
    LibraryConnection().execute(InsertProgramEntrySql(), params);
}

// Nothing is reserved: with a highest id of 41, each call gives 42 until a row is inserted.
int NextAppId()
{
    return maxId(QStringLiteral("select max(id) from usys_system")) + 1;
}

int MaxSystemId()
{
    return maxId(QStringLiteral("Select max(id) from  usys_system"));
}

int NextInformId()
{
    return maxId(QStringLiteral("select max(id) from usys_inform")) + 1;
}

QString NextChildCode()
{
    // The maximum is taken over texts, not numbers. An empty table gives "1" and "BH0001" is
    // followed by "BH0002"; a result of "10", as "09" would give, is replaced by "A00001".
    const QString code = IncrementCode(
        LibraryConnection().scalar(QStringLiteral("select max(child) from usys_system")).toString());
    return code == u"10" ? QStringLiteral("A00001") : code;
}

// Changes the title in the registry row alone. The caller needs the old title afterwards for
// RenameTableNameRefs and RenameAppNameRefs, so it has to be kept before this runs.
void RenameApplication(int id, const QString& title)
{
    LibraryConnection().execute(QStringLiteral("Update usys_system set  Apptitle=:hostcaption where id=:HostIndex"),
                                Params{{QStringLiteral("hostcaption"), title}, {QStringLiteral("HostIndex"), id}});
}

void RenameApplicationFile(int id, const QString& title, const QString& file)
{
    LibraryConnection().execute(
        QStringLiteral("Update usys_system set  Apptitle=:hostcaption,exeFilename=:hostfilename  where id=:HostIndex"),
        Params{{QStringLiteral("hostcaption"), title},
               {QStringLiteral("hostfilename"), file},
               {QStringLiteral("HostIndex"), id}});
}

void RenameTableNameRefs(const QString& table, const QString& oldTitle, const QString& newTitle)
{
    renameRefs(table, QStringLiteral("TableName"), oldTitle, newTitle);
}

void RenameAppNameRefs(const QString& table, const QString& oldTitle, const QString& newTitle)
{
    renameRefs(table, QStringLiteral("AppName"), oldTitle, newTitle);
}

// Rewrites only the parent of the moved row. Everything below it follows along, because those rows
// refer to its code, which does not change.
void MoveApplication(int targetId, int movedId)
{
    Connection& db = LibraryConnection();
    QString targetCode;
    {
        Statement st = db.prepare(QStringLiteral("select child from usys_system where id=:HostIndex"),
                                  Params{{QStringLiteral("HostIndex"), targetId}});
        // Stepping, instead of taking a scalar, tells a missing target from one whose code is
        // empty; the first throws, the second goes on. The block ends the statement before the
        // update.
        if (!st.step())
            throw DbError(QStringLiteral("没有找到目标应用 (id=%1)").arg(targetId));
        targetCode = st.value(0).toString();
    }
    const QString movedCode = db.scalar(QStringLiteral("select child from usys_system where id=:HostIndex"),
                                        Params{{QStringLiteral("HostIndex"), movedId}})
                                  .toString();
    // Moving "A01" under a row whose parent is "A01" would close a cycle, and the walk up from the
    // target finds it. The ids are compared as well because the walk returns false for an empty
    // code.
    if (targetId == movedId || codeAtOrBelow(db, targetCode, movedCode))
        throw DbError(QStringLiteral("不能把应用移到它自身或它的下级目录中"));
    db.execute(QStringLiteral("Update usys_system set  Parent=:hostparentid where id=:HostIndex"),
               Params{{QStringLiteral("hostparentid"), targetCode}, {QStringLiteral("HostIndex"), movedId}});
}

void DeleteApplication(int id)
{
    LibraryConnection().execute(QStringLiteral("delete from usys_system where id=:HostIndex"),
                                Params{{QStringLiteral("HostIndex"), id}});
}

// Rows are found by title, so all rows sharing it get the same position. GetChildAppTitles sorts
// by this column.
void SetAppOrder(const QString& title, int position)
{
    LibraryConnection().execute(QStringLiteral("update  usys_system  set DispId=:HostID where apptitle=:HostApptitle"),
                                Params{{QStringLiteral("HostID"), position}, {QStringLiteral("HostApptitle"), title}});
}

// Gives the folder's code, not its id; a missing row and an empty parent both come back as an
// empty text.
QString GetAppParent(int id)
{
    return LibraryConnection()
        .scalar(QStringLiteral("select Parent from  usys_system where id=:HostIndex"),
                Params{{QStringLiteral("HostIndex"), id}})
        .toString();
}

QString GetChildAppTitles(const QString& parent)
{
    QString text;
    Statement st = LibraryConnection().prepare(
        QStringLiteral("select AppTitle from  usys_system where Parent=:HostIndex order by dispid"),
        Params{{QStringLiteral("HostIndex"), parent}});
    // Every title ends with a line break, the last one too: two children give "A\r\nB\r\n", none
    // gives an empty text.
    while (st.step())
        text += st.value(0).toString() + QStringLiteral("\r\n");
    return text;
}

void SetAppGroupText(int id, const QString& groupText, bool groupRecordCount)
{
    // Oracle mode binds the flag as the number 1 or 0, the other databases get a boolean.
    const QVariant recn = session().OracleMode ? QVariant(groupRecordCount ? 1 : 0) : QVariant(groupRecordCount);
    LibraryConnection().execute(
        QStringLiteral("Update  usys_system set grouptext=:group,grouprecn=:grouprecn where id=:id"),
        Params{{QStringLiteral("group"), groupText}, {QStringLiteral("grouprecn"), recn}, {QStringLiteral("id"), id}});
}

QString GetAppFirstTable(const QString& title)
{
    return LibraryConnection()
        .scalar(QStringLiteral("select FirstTable from usys_system  where apptitle=:Hostid"),
                Params{{QStringLiteral("Hostid"), title}})
        .toString();
}

void GetAppSource(const QString& title, QString& database, QString& table)
{
    Statement st = LibraryConnection().prepare(
        QStringLiteral("SELECT firsttable,Databasalias,ExtTable FROM  usys_system where AppTitle=:HostTitle"),
        Params{{QStringLiteral("HostTitle"), title}});
    QString firstTable;
    QString alias;
    bool extTable = false;
    // Several rows may have the title. The first with a table name wins; if all are blank, the
    // values of the last row stay. Alias and flag always come from the same row as the table.
    while (st.step()) {
        firstTable = st.value(0).toString();
        alias = st.value(1).toString();
        extTable = zel::db::storedTruth(st.value(2));
        if (!firstTable.trimmed().isEmpty())
            break;
    }
    // Network mode takes precedence over the other two cases and names "Control" even when no row
    // was found.
    if (session().NetworkMode)
        database = QStringLiteral("Control");
    else if (session().JetSqlMode)
        database = extTable ? alias : QString(); // a table of the library names no database
    else
        database = alias;
    table = firstTable;
}

void OwnerAppFilter(const QString& owner, QString& filter)
{
    Statement st = LibraryConnection().prepare(QStringLiteral(
                                                   "Select AppTitle from  usys_system where Owner =:HostOwner"),
                                               Params{{QStringLiteral("HostOwner"), owner}});
    QStringList terms;
    while (st.step())
        terms << QStringLiteral("AppName=") + QuotedStr(st.value(0).toString());
    // The terms are appended directly, without a joining word or brackets, so the caller's text
    // has to end where a condition can follow. Two titles add two AppName terms joined by "or"; an
    // owner without applications adds nothing.
    filter += terms.join(QStringLiteral(" or "));
}

int AppIdNumber(const QString& text)
{
    bool ok = false;
    const int id = text.trimmed().toInt(&ok);
    // " 12 " reads as 12, while an empty text, "12a" or a number beyond int throws instead of
    // passing as id 0.
    if (!ok)
        throw DbError(QStringLiteral("'%1' 不是有效的整数").arg(text));
    return id;
}

int MasterDetailCount(const QString& appId)
{
    // Converting first means a bad id throws before the database is asked.
    const int id = AppIdNumber(appId);
    return LibraryConnection()
        .scalar(QStringLiteral("Select Count(*) from  usys_mastdetail where id=:hostID "),
                Params{{QStringLiteral("hostID"), id}})
        .toInt();
}

} // namespace zel
