/*
 * Reads and changes rows of usys_system through the shared LibraryConnection(). A row travels from
 * a Statement through text() and nodeOf() into a RegistryNode, and the rename relies on that node
 * for the old title and for telling a folder from an application. Each insert opens a Transaction,
 * writes the row, reads its new id and commits last, so an exception on the way skips the commit.
 * The listings sort by dispid and then id, and the order functions at the end rewrite dispid.
 */
#include "library/directory/NavigatorEditing.h"

#include "library/core/Globals.h"
#include "library/directory/AppRegistry.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QDate>
#include <QFileInfo>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;
using zel::db::Transaction;

namespace zel {

namespace {

// Gives an empty string both for a NULL and for a column the result does not have, so callers
// cannot tell the two apart.
QString text(const Statement& st, const char* name)
{
    const int i = st.columnIndex(QString::fromLatin1(name));
    return i < 0 || st.isNull(i) ? QString() : st.value(i).toString();
}

// The statement must stand on a row and must select ID, which is read without the column check
// text() makes. firstTable and exeFileName keep their surrounding blanks, so compare them with
// care.
RegistryNode nodeOf(const Statement& st)
{
    RegistryNode n;
    n.id = st.value(st.columnIndex(QStringLiteral("ID"))).toInt();
    n.parent = text(st, "Parent").trimmed();
    n.child = text(st, "Child").trimmed();
    n.title = text(st, "AppTitle").trimmed();
    n.firstTable = text(st, "FirstTable");
    n.flag = text(st, "Flag").trimmed();
    n.exeFileName = text(st, "ExeFileName");
    return n;
}

// Flag "0" marks an application too, because only an empty flag counts here. A table name made of
// blanks counts as none.
bool isFolder(const RegistryNode& n)
{
    return n.firstTable.trimmed().isEmpty() && n.flag.isEmpty();
}

} // namespace

QList<RegistryNode> ReadRegistryNodes()
{
    Statement st = LibraryConnection().prepare(QStringLiteral("select * from usys_system order by dispid, id"));
    QList<RegistryNode> nodes;
    while (st.step())
        nodes.append(nodeOf(st));
    return nodes;
}

// When no row has the id, node keeps whatever the caller had in it.
bool ReadRegistryNode(int id, RegistryNode& node)
{
    Statement st = LibraryConnection().prepare(QStringLiteral("select * from usys_system where id=:HostIndex"),
                                               Params{{QStringLiteral("HostIndex"), id}});
    if (!st.step())
        return false;
    node = nodeOf(st);
    return true;
}

// The node is read before anything is written because its old title is needed later to find the
// referring rows. Unchanged and Duplicate return before the transaction opens.
RenameResult RenameNavigatorEntry(int id, const QString& newTitle)
{
    const QString title = newTitle.trimmed();
    if (title.isEmpty())
        throw DbError(QStringLiteral("名称不能为空"));
    Connection& db = LibraryConnection();
    RegistryNode node;
    if (!ReadRegistryNode(id, node))
        throw DbError(QStringLiteral("没有找到要改名的应用 (id=%1)").arg(id));
    // The comparison respects letter case, so changing only the case of a title goes on as a
    // rename. Blanks around either title make no difference.
    if (node.title == title)
        return RenameResult::Unchanged;
    // The row's own id is left out, otherwise such a change of case could count the row itself as
    // a duplicate.
    const int others = db.scalar(QStringLiteral(
                                     "select count(*) from usys_system where AppTitle=:HostTitle and id<>:HostIndex"),
                                 Params{{QStringLiteral("HostTitle"), title}, {QStringLiteral("HostIndex"), id}})
                           .toInt();
    if (others > 0)
        return RenameResult::Duplicate;

    Transaction work(db);
    RenameApplication(id, title);
    // These tables refer to an application by its title and not by its id, so their rows must
    // change together with the registry row. A folder's title is not looked up there.
    if (!isFolder(node)) {
        if (db.tableExists(QStringLiteral("usys_dict")))
            RenameTableNameRefs(QStringLiteral("usys_dict"), node.title, title);
        for (const QString& table : {QStringLiteral("usys_dotab"), QStringLiteral("usys_xlstab")})
            if (db.tableExists(table))
                RenameAppNameRefs(table, node.title, title);
    }
    work.commit();
    return RenameResult::Renamed;
}

int InsertFolderEntry(const QString& parent)
{
    Connection& db = LibraryConnection();
    Transaction work(db);
    InsertFolder(parent);
    // This is the last id inserted on the connection, so no other insert may come between
    // InsertFolder and this line.
    const int id = int(db.lastInsertId());
    work.commit();
    return id;
}

int InsertProgramEntryId(const QString& file, const QString& title, const QString& parent, const QString& child)
{
    Connection& db = LibraryConnection();
    Transaction work(db);
    InsertProgramEntry(file, title, parent, child);
    const int id = int(db.lastInsertId());
    work.commit();
    return id;
}

// An empty parent is stored as "0", so ChildEntries("0") lists the new row and ChildEntries("")
// does not.
int InsertGridEntry(const NewGridEntry& e)
{
    Connection& db = LibraryConnection();
    Transaction work(db);
    const int dispId = NextAppId();
    db.execute(QStringLiteral(
                   "insert into usys_system (FirstTable, AppTitle, FirstFieldlist, Flag, OrderID, UserName, "
                   "DispID, shareflag, ShortCut, countflag, ExtTable, GroupRecn, GroupCoding, Parent, child) "
                   "values (:FirstTable, :AppTitle, :FirstFieldlist, '1', 0, :UserName, :DispID, :shareflag, "
                   ":ShortCut, :countflag, :ExtTable, :GroupRecn, :GroupCoding, :Parent, :child)"),
               Params{{QStringLiteral("FirstTable"), e.table},
                      {QStringLiteral("AppTitle"), QStringLiteral("创建数据窗口")},
                      {QStringLiteral("FirstFieldlist"), e.fieldList},
                      {QStringLiteral("UserName"), e.userName},
                      {QStringLiteral("DispID"), dispId},
                      {QStringLiteral("shareflag"), e.shareFlag},
                      {QStringLiteral("ShortCut"), e.shortCut},
                      {QStringLiteral("countflag"), false},
                      {QStringLiteral("ExtTable"), e.extTable},
                      {QStringLiteral("GroupRecn"), false},
                      {QStringLiteral("GroupCoding"), false},
                      {QStringLiteral("Parent"), e.parent.isEmpty() ? QStringLiteral("0") : e.parent},
                      {QStringLiteral("child"), NextChildCode()}});
    const int id = int(db.lastInsertId());
    work.commit();
    return id;
}

// NextChildCode() and NextAppId() run while the parameters are built, before the insert executes,
// so neither sees the new row.
int InsertFormEntry(const NewFormEntry& e)
{
    Connection& db = LibraryConnection();
    Transaction work(db);
    // With a page count of 1 or less, both page values are bound as an empty QVariant, even if the
    // caller filled them in.
    const bool pages = e.pageCount > 1;
    db.execute(QStringLiteral(
                   "insert into usys_system (FirstTable, AppTitle, FirstFieldList, Owner, CreatePerson, Description, "
                   "ShareFlag, Flag, PageCount, FormStyle, ShortCut, ExtTable, Countflag, GroupRecn, GroupCoding, "
                   "PageField, PageCaption, child, Parent, CreateDate, DispID, UserName) "
                   "values (:FirstTable, :AppTitle, :FirstFieldList, :Owner, :CreatePerson, :Description, "
                   ":ShareFlag, '0', :PageCount, :FormStyle, :ShortCut, :ExtTable, :Countflag, :GroupRecn, "
                   ":GroupCoding, :PageField, :PageCaption, :child, :Parent, :CreateDate, :DispID, :UserName)"),
               Params{{QStringLiteral("FirstTable"), e.table},
                      {QStringLiteral("AppTitle"), e.title},
                      {QStringLiteral("FirstFieldList"), e.fieldList},
                      {QStringLiteral("Owner"), e.owner},
                      {QStringLiteral("CreatePerson"), e.owner},
                      {QStringLiteral("Description"), e.description},
                      {QStringLiteral("ShareFlag"), e.shareFlag},
                      {QStringLiteral("PageCount"), e.pageCount},
                      {QStringLiteral("FormStyle"), e.formStyle},
                      {QStringLiteral("ShortCut"), e.shortCut},
                      {QStringLiteral("ExtTable"), e.extTable},
                      {QStringLiteral("Countflag"), false},
                      {QStringLiteral("GroupRecn"), false},
                      {QStringLiteral("GroupCoding"), false},
                      {QStringLiteral("PageField"), pages ? QVariant(e.pageField) : QVariant()},
                      {QStringLiteral("PageCaption"), pages ? QVariant(e.pageCaption) : QVariant()},
                      {QStringLiteral("child"), NextChildCode()},
                      {QStringLiteral("Parent"), e.parent.isEmpty() ? QStringLiteral("0") : e.parent},
                      {QStringLiteral("CreateDate"), QDate::currentDate()},
                      {QStringLiteral("DispID"), NextAppId()},
                      {QStringLiteral("UserName"), e.owner}});
    const int id = int(db.lastInsertId());
    work.commit();
    return id;
}

QString NewFormTableName(const QString& table, bool inLibrary, const QString& programDir)
{
    if (!inLibrary) {
        // Backslashes become slashes first, because QFileInfo does not split at a backslash on
        // every platform. "C:\data\staff.db" gives "staff.db" here and "staff" below, while
        // "dbo.staff" is returned whole.
        const QString file = QFileInfo(QString(table).replace(QLatin1Char('\\'), QLatin1Char('/'))).fileName();
        if (file.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive))
            return file;
        // The first dot counts, so "a.b.c" gives "a".
        const qsizetype dot = file.indexOf(QLatin1Char('.'));
        return dot < 0 ? file : file.left(dot);
    }
    // The cut is exactly as long as programDir: with "C:\Lib\" the table "C:\Lib\staff" becomes
    // "staff", but with "C:\Lib" it keeps the leading backslash.
    if (!programDir.isEmpty() && table.toUpper().startsWith(programDir.toUpper()))
        return table.mid(programDir.size());
    return table;
}

QList<ChildEntry> ChildEntries(const QString& parent)
{
    Statement st = LibraryConnection().prepare(
        QStringLiteral("select id, AppTitle from usys_system where Parent=:HostIndex order by dispid, id"),
        Params{{QStringLiteral("HostIndex"), parent}});
    QList<ChildEntry> entries;
    while (st.step())
        entries.append({st.value(0).toInt(), st.value(1).toString().trimmed()});
    return entries;
}

// HostID carries the position and HostIndex the row's id. An id without a row matches nothing in
// the update.
void SetEntryOrder(int id, int position)
{
    LibraryConnection().execute(QStringLiteral("update usys_system set DispId=:HostID where id=:HostIndex"),
                                Params{{QStringLiteral("HostID"), position}, {QStringLiteral("HostIndex"), id}});
}

// The ids 7, 3, 9 get the positions 0, 1, 2. An id listed twice keeps its later position. The
// shared transaction prevents a failure halfway from leaving a mix of old and new positions.
void SetEntriesOrder(const QList<int>& ids)
{
    Transaction work(LibraryConnection());
    for (int i = 0; i < ids.size(); ++i)
        SetEntryOrder(ids.at(i), i);
    work.commit();
}

} // namespace zel
