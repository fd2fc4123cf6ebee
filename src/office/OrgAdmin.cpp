/*
 * Loads, edits and exports the organisation tree. Departments are usys_ORG rows joined by Parent
 * and child, and users are usys_users rows attached to a department through pid. The edit
 * functions open a transaction, test their conditions, and return an OrgChange other than Done
 * before reaching commit when a condition fails. The loaded OrgNode tree also feeds the
 * tab-indented text file and the three-column table 使用部门. Department keys are texts, while users
 * are addressed by their numeric id.
 */
#include "office/OrgAdmin.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/OrgTree.h"
#include "library/directory/Users.h"
#include "library/store/FileUtils.h"
#include "library/store/LibraryQuery.h"
#include "library/store/TDModule.h"
#include "office/UserAdmin.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/JetCompare.h"

#include <QSaveFile>
#include <QSet>
#include <algorithm>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Statement;

using namespace zel;

namespace {

const QString InitialPassword = QStringLiteral("804297");

// Keys compare as the library compares texts: letter case and trailing blanks ignored.
QString keyOf(const QString& key)
{
    return key.trimmed().toUpper();
}

bool sameText(const QString& a, const QString& b)
{
    return zel::text::compareJetText(a, b) == 0;
}

OrgNode userNode(const LibraryQuery& q)
{
    OrgNode node;
    node.kind = OrgNode::Kind::User;
    node.id = q.fieldByName(QStringLiteral("id"))->asInteger();
    node.text = q.text(QStringLiteral("uid"));
    // The level is trimmed first, so a blank-padded "0" still selects image 2; any other level
    // gets image 1.
    node.image = q.trimmed(QStringLiteral("ulevel")) == QLatin1String("0") ? 2 : 1;
    return node;
}

// The departments below the parent key; with users, their users follow their sub-departments.
// Lenient: an error ends the level with what was read. Strict: an error throws.
void loadBelow(const QString& parentKey, QList<OrgNode>& out, QSet<QString>& visited, bool withUsers, bool strict)
{
    try {
        // The level is copied into a list and its query closed before the recursion starts, so
        // department queries do not pile up open, one for each depth of the tree.
        QList<OrgNode> departments;
        {
            LibraryQuery q(QStringLiteral("Select * from usys_ORG where Parent=:hostid Order by orderid, ID"),
                           {{QStringLiteral("hostid"), parentKey}});
            for (q.first(); !q.eof(); q.next()) {
                OrgNode node;
                node.key = q.trimmed(QStringLiteral("child"));
                node.text = q.trimmed(QStringLiteral("NAME"));
                departments << node;
            }
        }
        for (OrgNode node : departments) {
            // The visited set is shared by the whole walk. A second row with child 5, placed under
            // 8 while 8 lies under 5, would otherwise make the recursion endless; a repeated key
            // is shown only where it is met first.
            if (visited.contains(keyOf(node.key)))
                continue;
            visited.insert(keyOf(node.key));
            out << node;
            // The recursion appends to the children of this node and not to out, so out.last() is
            // still this department when its users are added below.
            loadBelow(node.key, out.last().children, visited, withUsers, strict);
            if (!withUsers)
                continue;
            LibraryQuery q(QStringLiteral("Select * from usys_users where pid=:hostid Order by id"),
                           {{QStringLiteral("hostid"), node.key}});
            for (q.first(); !q.eof(); q.next())
                out.last().children << userNode(q);
        }
    } catch (const DbError&) {
        // Every recursion level has its own try block. In lenient mode an error in a deeper level
        // therefore ends that level only, and the departments beside its parent are still read.
        if (strict)
            throw;
        // A level that cannot be read shows the departments read before the error.
    }
}

QList<OrgNode> loadDepartments(bool strict)
{
    QList<OrgNode> tree;
    QSet<QString> visited;
    loadBelow(OrgRootKey, tree, visited, false, strict);
    return tree;
}

bool departmentExists(Connection& c, const QString& key)
{
    return c.scalar(QStringLiteral("select count(*) from usys_ORG where child=:HostIndex"),
                    {{QStringLiteral("HostIndex"), key}})
               .toLongLong()
        > 0;
}

QString parentOf(Connection& c, const QString& key)
{
    const QVariant parent = c.scalar(QStringLiteral("select Parent from usys_ORG where child=:HostIndex"),
                                     {{QStringLiteral("HostIndex"), key}});
    // A null Parent becomes an empty string, which ends the upward walk in MoveOrgDepartment.
    return parent.toString().trimmed();
}

// The renames of a login id in the tables that refer to it, on the open transaction.
void renameLoginIdRefs(Connection& c, const QString& oldUid, const QString& newUid)
{
    const QString trimmedNew = newUid.trimmed();
    auto renameColumn = [&](const QString& table, const QString& column) {
        // A library without this table has nothing to rename, and the update would fail on it.
        if (!c.tableExists(table))
            return;
        // Table and column names cannot be bound as parameters, so they are inserted into the
        // text; they come from the literals below, while both login ids are bound.
        c.execute(QStringLiteral("update %1 set %2=:newuid where %2=:olduid").arg(table, column),
                  {{QStringLiteral("newuid"), trimmedNew}, {QStringLiteral("olduid"), oldUid}});
    };
    renameColumn(QStringLiteral("usys_displist"), QStringLiteral("UserID"));
    renameColumn(QStringLiteral("usys_dispField"), QStringLiteral("Uid"));
    renameColumn(QStringLiteral("usys_online"), QStringLiteral("用户"));
    renameColumn(QStringLiteral("usys_log"), QStringLiteral("用户"));
    renameColumn(QStringLiteral("usys_inform"), QStringLiteral("Editor"));

    if (c.tableExists(QStringLiteral("usys_inform1"))) {
        // A recipient entry keeps its form: padded as in a recipient list, or the trimmed id.
        struct Entry {
            qint64 id;
            bool padded;
        };
        // The matching rows are collected first, so the select is finished before the same table
        // is updated.
        QList<Entry> entries;
        {
            Statement st = c.prepare(QStringLiteral("select ID,UserName from usys_inform1 where UserName=:olduid"),
                                     {{QStringLiteral("olduid"), oldUid}});
            while (st.step()) {
                const QString name = st.value(1).toString();
                entries.append({st.value(0).toLongLong(), name != name.trimmed()});
            }
        }
        for (const Entry& e : entries) {
            // The ID picks the row, and the repeated test on UserName limits the write to a row
            // that still carries the old login id.
            c.execute(QStringLiteral("update usys_inform1 set UserName=:newuid where ID=:id and UserName=:olduid"),
                      {{QStringLiteral("newuid"), e.padded ? PadRightSpaces(trimmedNew, LoginIdWidth) : trimmedNew},
                       {QStringLiteral("id"), e.id},
                       {QStringLiteral("olduid"), oldUid}});
        }
    }

    if (c.tableExists(QStringLiteral("usys_inform"))) {
        QList<QPair<qint64, QString>> lists;
        {
            Statement st = c.prepare(
                QStringLiteral("select ID,ShareMemo from usys_inform where ShareMemo is not null"));
            while (st.step())
                lists.append({st.value(0).toLongLong(), st.value(1).toString()});
        }
        for (const auto& [id, memo] : lists) {
            // ShareMemo holds one recipient per line, each ended by CR LF. Empty parts are skipped
            // so that the final line end does not count as a recipient.
            QStringList lines = memo.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
            bool changed = false;
            for (QString& line : lines) {
                // Stored entries may be padded with blanks, so both sides are trimmed before
                // comparing. The replacement is padded to LoginIdWidth again.
                if (sameText(line.trimmed(), oldUid.trimmed())) {
                    line = PadRightSpaces(trimmedNew, LoginIdWidth);
                    changed = true;
                }
            }
            if (!changed)
                continue;
            // The new login id can belong at another place in the order, so a changed list is
            // sorted again with the library's own text comparison.
            std::sort(lines.begin(), lines.end(),
                      [](const QString& a, const QString& b) { return zel::text::compareJetText(a, b) < 0; });
            // join puts line ends only between the entries, so the last one is added separately to
            // keep every entry terminated.
            c.execute(QStringLiteral("update usys_inform set ShareMemo=:memo where ID=:id"),
                      {{QStringLiteral("memo"), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")},
                       {QStringLiteral("id"), id}});
        }
    }
}

void appendTreeText(const QList<OrgNode>& nodes, int level, QString& text)
{
    for (const OrgNode& node : nodes) {
        // One tab per level: a node two levels below the top gets two tabs before its text.
        text += QString(level, u'\t') + node.text + QStringLiteral("\r\n");
        appendTreeText(node.children, level + 1, text);
    }
}

} // namespace

QList<OrgNode> LoadOrgTree()
{
    QList<OrgNode> tree;
    QSet<QString> visited;
    loadBelow(OrgRootKey, tree, visited, true, false);
    // Users with no department, or with a pid that matches no department, would not be reached by
    // the walk from the root, so they are added at the top level after the departments. The "child
    // is not null" condition matters: a single null in the list would keep "not in" from ever
    // being true, and users with an unknown pid would vanish from the tree.
    LibraryQuery q(QStringLiteral("Select * from usys_users where pid is null or pid='' "
                                  "or pid not in (select child from usys_ORG where child is not null) Order by id"));
    for (q.first(); !q.eof(); q.next())
        tree << userNode(q);
    return tree;
}

QString InsertOrgNode(const QString& name, const QString& parentKey)
{
    Connection& c = LibraryConnection();
    // The insert below names the bmid column, so where it is absent AssignDeptCodes runs first,
    // before the transaction is opened.
    if (!c.columnExists(QStringLiteral("usys_ORG"), QStringLiteral("bmid")))
        AssignDeptCodes();
    zel::db::Transaction work(c);
    // The new key must exceed both the highest id and the highest numeric child key, since the two
    // can drift apart: with a highest id of 12 and a child "15" the key becomes 16. Keys that are
    // not numbers are passed over, and an empty table gives 1.
    qint64 n = c.scalar(QStringLiteral("select max(id) from usys_ORG")).toLongLong();
    {
        Statement st = c.prepare(QStringLiteral("select child from usys_ORG"));
        while (st.step()) {
            bool ok = false;
            const qint64 key = st.value(0).toString().trimmed().toLongLong(&ok);
            if (ok)
                n = std::max(n, key);
        }
    }
    ++n;
    QString code = QStringLiteral("01");
    NextDeptCode(code);
    const QString key = QString::number(n);
    // The key number doubles as orderid. SaveOrgOrder numbers siblings from 1, so a number above
    // the highest id normally places the new department last.
    c.execute(QStringLiteral("insert into  usys_ORG(parent,child,name,orderid,bmid) "
                             "values(:HostParendid,:hostcurrentid,:hostName,:hotorder,:hostbmid)"),
              {{QStringLiteral("HostParendid"), parentKey},
               {QStringLiteral("hostcurrentid"), key},
               {QStringLiteral("hostName"), name},
               {QStringLiteral("hotorder"), n},
               {QStringLiteral("hostbmid"), code}});
    work.commit();
    return key;
}

NewOrgUser InsertOrgUser(const QString& parentKey)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    // The number only suggests a free name. If the highest id is 7 and "新用户8" is already taken,
    // the loop goes on to "新用户9"; the id the row finally receives may be a different number.
    qint64 n = c.scalar(QStringLiteral("select max(id) from usys_USERS")).toLongLong() + 1;
    while (UserIdTaken(QStringLiteral("新用户") + QString::number(n)))
        ++n;
    NewOrgUser user;
    user.uid = QStringLiteral("新用户") + QString::number(n);
    // Rights rows left under this login id are cleared before the account is created, so that a
    // reused name does not start with them.
    DeleteUserRightsRows(user.uid);
    c.execute(QStringLiteral("insert into  usys_Users(pid,uid,pwd,state,uLevel,descrip) "
                             "values(:HostParendid,:hostName,:Pwd,'正常','2','普通用户')"),
              {{QStringLiteral("HostParendid"), parentKey},
               {QStringLiteral("hostName"), user.uid},
               {QStringLiteral("Pwd"), PasswordColumnValue(EncodePasswordShift(InitialPassword), c.kind())}});
    // Read straight after the insert, because a further insert on this connection would replace
    // the value.
    user.id = c.lastInsertId();
    work.commit();
    return user;
}

bool OrgNameIsLoginId(const QString& text, qint64 exceptId)
{
    return UserIdTaken(text, exceptId);
}

OrgChange RenameOrgUser(qint64 id, const QString& newUid)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    QString oldUid;
    {
        Statement st = c.prepare(QStringLiteral("select uid from usys_users where id=:id"),
                                 {{QStringLiteral("id"), id}});
        if (!st.step())
            return OrgChange::Missing;
        oldUid = st.value(0).toString();
    }
    // This comparison is exact, so a change of letter case alone counts as a rename. UserIdTaken
    // leaves out the user's own row by id, so that row does not block such a change.
    if (oldUid == newUid)
        return OrgChange::Unchanged;
    if (UserIdTaken(newUid, id))
        return OrgChange::Taken;
    c.execute(QStringLiteral("Update usys_users set uid=:newuid where id=:id"),
              {{QStringLiteral("newuid"), newUid}, {QStringLiteral("id"), id}});
    // The references are changed in the same transaction as the user row, so a failure between the
    // two does not commit a login id that the other tables do not know.
    renameLoginIdRefs(c, oldUid, newUid);
    work.commit();
    // The session follows only after the commit, so an error before it leaves the running session
    // under the old name. CurrentUserName is compared separately because it can differ from
    // LoggedInUser, and it is then left alone.
    if (sameText(session().LoggedInUser.trimmed(), oldUid.trimmed())) {
        if (sameText(session().CurrentUserName.trimmed(), oldUid.trimmed()))
            session().CurrentUserName = newUid.trimmed();
        session().LoggedInUser = newUid.trimmed();
    }
    return OrgChange::Done;
}

OrgChange RenameOrgDepartment(const QString& key, const QString& name)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    // A department may not take a name that is in use as a login id; no user row is excepted here,
    // since a department has none of its own.
    if (UserIdTaken(name))
        return OrgChange::Taken;
    if (c.execute(QStringLiteral("Update usys_ORG set NAME=:hostcaption where child=:HostIndex"),
                  {{QStringLiteral("hostcaption"), name}, {QStringLiteral("HostIndex"), key}})
        == 0)
        return OrgChange::Missing;
    work.commit();
    return OrgChange::Done;
}

OrgChange DeleteOrgDepartment(const QString& key)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    // Users count as well as sub-departments, because deleting the row would leave either of them
    // pointing to a key that no longer exists.
    const qint64 below = c.scalar(QStringLiteral("select count(*) from usys_ORG where Parent=:HostIndex"),
                                  {{QStringLiteral("HostIndex"), key}})
                             .toLongLong()
        + c.scalar(QStringLiteral("select count(*) from usys_users where pid=:HostIndex"),
                   {{QStringLiteral("HostIndex"), key}})
              .toLongLong();
    if (below > 0)
        return OrgChange::HasChildren;
    if (c.execute(QStringLiteral("delete from usys_org where child=:HostIndex"), {{QStringLiteral("HostIndex"), key}})
        == 0)
        return OrgChange::Missing;
    work.commit();
    return OrgChange::Done;
}

OrgChange MoveOrgDepartment(const QString& key, const QString& targetKey)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    if (!departmentExists(c, key) || !departmentExists(c, targetKey))
        return OrgChange::Missing;
    // Up from the target to the root: meeting the moved department means the target lies below it.
    QSet<QString> seen;
    // Moving 5 below 9, where 9 lies under 7 and 7 under 5, visits 9, 7 and 5 and is refused;
    // otherwise that branch would be cut off from the root as a ring. A department given as its
    // own target is refused at the first step. The seen set ends the walk if the stored parents
    // already form a ring.
    for (QString k = targetKey; keyOf(k) != keyOf(OrgRootKey) && !k.isEmpty() && !seen.contains(keyOf(k));
         k = parentOf(c, k)) {
        if (keyOf(k) == keyOf(key))
            return OrgChange::OwnSubtree;
        seen.insert(keyOf(k));
    }
    if (c.execute(QStringLiteral("Update usys_ORG set  Parent=:hostparentid where child=:HostIndex"),
                  {{QStringLiteral("hostparentid"), targetKey}, {QStringLiteral("HostIndex"), key}})
        == 0)
        return OrgChange::Missing;
    work.commit();
    return OrgChange::Done;
}

OrgChange MoveOrgUser(qint64 id, const QString& targetKey)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    if (!departmentExists(c, targetKey))
        return OrgChange::Missing;
    if (c.execute(QStringLiteral("Update usys_users set  pid=:hostparentid where id=:HostIndex"),
                  {{QStringLiteral("hostparentid"), targetKey}, {QStringLiteral("HostIndex"), id}})
        == 0)
        return OrgChange::Missing;
    work.commit();
    return OrgChange::Done;
}

QList<QStringList> DepartmentTableRows(const QList<OrgNode>& tree)
{
    // The list holds pointers into the nodes passed in, so it is valid only while the tree lives
    // unchanged. Users are left out.
    auto departments = [](const QList<OrgNode>& nodes) {
        QList<const OrgNode*> out;
        for (const OrgNode& n : nodes)
            if (!n.isUser())
                out << &n;
        return out;
    };
    QList<QStringList> rows;
    // Each path gives one row, with blanks where it ends early: A with B (holding C and D) and E
    // gives A/B/C, A/B/D and A/E with an empty third column. Departments below the third level do
    // not appear.
    for (const OrgNode* a : departments(tree)) {
        const QList<const OrgNode*> second = departments(a->children);
        if (second.isEmpty())
            rows << QStringList{a->text, QString(), QString()};
        for (const OrgNode* b : second) {
            const QList<const OrgNode*> third = departments(b->children);
            if (third.isEmpty())
                rows << QStringList{a->text, b->text, QString()};
            for (const OrgNode* cNode : third)
                rows << QStringList{a->text, b->text, cNode->text};
        }
    }
    return rows;
}

bool RebuildDepartmentTable()
{
    Connection& c = LibraryConnection();
    const QString table = QStringLiteral("使用部门");
    if (!c.tableExists(table))
        return false;
    // The tree is read strictly and before the delete, so a read error throws while the old rows
    // are still there, instead of refilling the table from half a tree.
    const QList<QStringList> rows = DepartmentTableRows(loadDepartments(true));
    // Levels that a path does not reach are stored as null, not as empty text.
    auto value = [](const QString& text) { return text.isEmpty() ? QVariant() : QVariant(text); };
    zel::db::Transaction work(c);
    c.execute(QStringLiteral("delete from 使用部门 "));
    for (const QStringList& row : rows) {
        c.execute(QStringLiteral("insert into 使用部门 (部门,二级部门,三级部门) values(:a,:b,:c)"),
                  {{QStringLiteral("a"), value(row[0])},
                   {QStringLiteral("b"), value(row[1])},
                   {QStringLiteral("c"), value(row[2])}});
    }
    work.commit();
    return true;
}

QString OrgTreeText(const QList<OrgNode>& tree)
{
    QString text;
    appendTreeText(tree, 0, text);
    return text;
}

void WriteOrgTreeFile(const QString& path, const QList<OrgNode>& tree)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed
    // write leaves an existing file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(zel::text::Gbk::encode(OrgTreeText(tree))) < 0 || !file.commit())
        throw FileError(QStringLiteral("文件【%1】不能写入：%2").arg(path, file.errorString()));
}

QList<OrgSibling> OrgSiblings(const QString& key)
{
    Connection& c = LibraryConnection();
    if (!departmentExists(c, key))
        return {};
    QList<OrgSibling> siblings;
    // The result includes the department itself and uses the same ordering as loadBelow, so the
    // lines match their sequence in the tree.
    LibraryQuery q(QStringLiteral("Select * from usys_ORG where Parent=:hostid Order by orderid, ID"),
                   {{QStringLiteral("hostid"), parentOf(c, key)}});
    for (q.first(); !q.eof(); q.next())
        siblings.append({q.trimmed(QStringLiteral("child")), q.trimmed(QStringLiteral("NAME"))});
    return siblings;
}

void SaveOrgOrder(const QStringList& keys)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    for (int i = 0; i < keys.size(); ++i) {
        // Positions are stored from 1 here, whereas SaveModuleOrder starts at 0. Keys that match
        // no row change nothing.
        c.execute(QStringLiteral("update usys_ORG set orderid=:hostorder where child=:HostIndex"),
                  {{QStringLiteral("hostorder"), i + 1}, {QStringLiteral("HostIndex"), keys[i]}});
    }
    work.commit();
}

bool ReadOrgFieldCaptions(QStringList& captions)
{
    captions = QStringList{QString(), QString(), QString()};
    const QStringList fields{QStringLiteral("danwei"), QStringLiteral("danwei2"), QStringLiteral("danwei3")};
    LibraryQuery q(QStringLiteral("select id,Efield,CField from usys_dict where (EField='danwei' or EField='danwei2' "
                                  "or EField='danwei3') and  tablename is null order by efield;"));
    for (q.first(); !q.eof(); q.next()) {
        // The field name is lowered before the lookup because the column may hold another letter
        // case. Its index fixes the caption's place, whatever order the rows arrive in.
        const int i = fields.indexOf(q.trimmed(QStringLiteral("Efield")).toLower());
        if (i >= 0)
            captions[i] = q.trimmed(QStringLiteral("CField"));
    }
    // False does not mean that captions is empty: the captions found are filled in and the others
    // stay empty.
    return q.recordCount() == 3;
}

void SaveOrgFieldCaptions(const QStringList& captions)
{
    Connection& c = LibraryConnection();
    const QStringList fields{QStringLiteral("danwei"), QStringLiteral("danwei2"), QStringLiteral("danwei3")};
    zel::db::Transaction work(c);
    for (int i = 0; i < fields.size(); ++i) {
        // value(i) gives an empty caption when the list is too short. The parameters are named, so
        // one set serves both statements although they mention the two names in opposite order.
        const zel::db::Params params{{QStringLiteral("cfield"), captions.value(i)},
                                     {QStringLiteral("efield"), fields[i]}};
        // When the update touches no row, the field has no general entry yet and one is inserted.
        // The insert leaves out tablename, which the update and ReadOrgFieldCaptions expect to be
        // null.
        if (c.execute(QStringLiteral("update usys_dict set Cfield=:cfield where Efield=:efield and tablename is null"),
                      params)
            == 0)
            c.execute(QStringLiteral("insert into usys_dict (Efield,Cfield) values(:efield,:cfield)"), params);
    }
    work.commit();
}
