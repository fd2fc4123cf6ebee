// The organisation tree on a fixture library: reading it, new departments and users addressed by
// the keys the library gave them, renaming a login id with every row that refers to it, deleting,
// moves refused into the own subtree, and the department table rebuilt in one transaction.

#include "OfficeFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "office/OrgAdmin.h"
#include "office/UserMessages.h"

#include <QFile>
#include <QTest>
#include <functional>

using namespace zel;

// Checks that a change to the organisation tree is either carried out with all the rows that
// depend on it or refused with the library left as it was. The tests that touch a library open
// their own OfficeFixture, so nothing carries over between tests or data rows. Its tree has
// department 1 (机构名称) on top, 2 (办公室) and 3 (设备科) below it and 4 (文书组) below 2, and the literal
// keys in the tests refer to these. A change reports an OrgChange, after which the tests read the
// tree again through shape() or count rows. The two metatypes let results and whole trees travel
// through the data tables.
Q_DECLARE_METATYPE(OrgChange)
Q_DECLARE_METATYPE(OrgNode)

namespace {

// "name(child, child)" for a tree, users marked with "@".
QString shape(const QList<OrgNode>& nodes)
{
    // Sibling order is kept, so comparing two shapes checks the order of the nodes as well as
    // their nesting. A department "A" holding user "b" and followed by "C" gives "A(@b), C".
    QStringList parts;
    for (const OrgNode& n : nodes) {
        QString part = (n.isUser() ? QStringLiteral("@") : QString()) + n.text;
        if (!n.children.isEmpty())
            part += QLatin1Char('(') + shape(n.children) + QLatin1Char(')');
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

OrgNode dept(const QString& name, QList<OrgNode> children = {})
{
    // Only name and children are filled in; kind keeps its default, which shape() shows as a
    // department. The key stays unset, so trees built here suit only functions that work from
    // names and nesting.
    OrgNode n;
    n.text = name;
    n.children = std::move(children);
    return n;
}

OrgNode user(const QString& name)
{
    OrgNode n;
    n.kind = OrgNode::Kind::User;
    n.text = name;
    return n;
}

} // namespace

// Qt Test calls a slot ending in _data first and then runs the slot of the same name once for each
// row it added. A new data slot therefore has to keep its test's name plus that suffix.
class OrgAdminTest : public QObject {
    Q_OBJECT

private slots:
    void treeWithUsers();
    void newDepartmentKeyIsFree();
    void newUserAddressedByItsRow();
    void renameLoginIdWithItsRows();
    void renameRefused();
    void deleteDepartment_data();
    void deleteDepartment();
    void moves_data();
    void moves();
    void departmentRows_data();
    void departmentRows();
    void rebuildDepartmentTable();
    void treeFile();
    void departmentOrder();
};

void OrgAdminTest::treeWithUsers()
{
    OfficeFixture f;
    // No department has key 99. The user must still turn up, at the top level beside wang, who
    // belongs to no department, instead of dropping out of the tree.
    f.run({"insert into usys_users (uid,ulevel,pid) values ('lost','2','99')"});
    QCOMPARE(shape(LoadOrgTree()),
             QStringLiteral("机构名称(办公室(文书组, @zhang), 设备科(@li), @admin), @wang, @lost"));
    const QList<OrgNode> tree = LoadOrgTree();
    // Within a department the sub-departments come before the users, so last() picks a user here:
    // admin under the root, and zhang, after 文书组, in the line below.
    QCOMPARE(tree[0].children.last().image, 2); // admin is a system user
    QCOMPARE(tree[0].children[0].children.last().image, 1);
    QCOMPARE(tree[0].children[0].key, QStringLiteral("2"));
}

void OrgAdminTest::newDepartmentKeyIsFree()
{
    OfficeFixture f;
    // A key above the ids, as older trees numbered their departments.
    f.run({"insert into usys_org (Parent,child,NAME,orderid) values ('3','101','维修组',5)"});
    // The new key has to clear the highest child key in use, not just the row ids: with 101
    // present the answer is 102. A key taken from the ids could collide with an existing
    // department and mix up their children.
    const QString key = InsertOrgNode(QStringLiteral("新部门"), QStringLiteral("3"));
    QCOMPARE(key, QStringLiteral("102"));
    QCOMPARE(f.count(
                 QStringLiteral("select count(*) from usys_org where child='102' and Parent='3' and NAME='新部门'")),
             1);
    // The code column was added and numbered on the way.
    QVERIFY(!f.db().scalar(QStringLiteral("select bmid from usys_org where child='102'")).toString().isEmpty());
    // The top-level insert draws from the same number range, so keys are unique across the whole
    // tree and not just among siblings: 102 was just given, 103 follows.
    QCOMPARE(InsertOrgNode(QStringLiteral("一级部门"), OrgRootKey), QStringLiteral("103"));
}

void OrgAdminTest::newUserAddressedByItsRow()
{
    OfficeFixture f;
    // The last user goes: the next id the library gives is not max(id)+1.
    f.run({"insert into usys_users (uid,ulevel) values ('temp','2')", "delete from usys_users where uid='temp'",
           "insert into usys_displist (Appid,UserID,browseRight) values (3,'新用户5',true)"});
    // The number in the login id and the row's own id are separate things: the name ends in 5
    // while the row has another id. Code that worked the id out from the name or from the highest
    // id would address the wrong row, so the returned id is compared with the one the library
    // holds.
    const NewOrgUser added = InsertOrgUser(QStringLiteral("3"));
    QCOMPARE(added.uid, QStringLiteral("新用户5"));
    QCOMPARE(added.id, f.userId(QStringLiteral("新用户5")));
    QVERIFY(added.id != 5);
    // The rights row planted above under this login id must be gone, or the new user would start
    // with browse rights nobody gave him.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='新用户5'")), 0);
    // Logging in shows that the initial password was stored in a form CheckLogin accepts; the
    // level checked next belongs to the user just created.
    QVERIFY(CheckLogin(QStringLiteral("新用户5"), QStringLiteral("804297")));
    QCOMPARE(session().UserLevel, 2);
    // Moves and deletes use that key.
    QCOMPARE(MoveOrgUser(added.id, QStringLiteral("2")), OrgChange::Done);
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select pid from usys_users where id=:id"), {{QStringLiteral("id"), added.id}})
                 .toString(),
             QStringLiteral("2"));
    // A taken name is skipped.
    f.run({"insert into usys_users (uid,ulevel) values ('新用户8','2')"});
    QCOMPARE(InsertOrgUser(QStringLiteral("3")).uid, QStringLiteral("新用户9"));
}

void OrgAdminTest::renameLoginIdWithItsRows()
{
    OfficeFixture f;
    OutgoingMessage chosen;
    chosen.title = QStringLiteral("会议");
    chosen.content = QStringLiteral("下午开会");
    chosen.sender = QStringLiteral("zhang");
    chosen.everyone = false;
    // Two recipients are picked so that the stored list has an order to keep when one of the names
    // changes.
    chosen.chosen = CollectPickedNames({QStringLiteral("zhang"), QStringLiteral("wang")}, {});
    const qint64 message = SendMessage(chosen);
    chosen.everyone = true;
    // The same message goes out a second time to everyone. The two ways of sending store the
    // recipient name differently, and the rename has to cope with both.
    const qint64 toAll = SendMessage(chosen);
    f.run({"insert into usys_displist (Appid,UserID,browseRight) values (3,'zhang',true)",
           "insert into usys_dispField (Uid,TableID,FieldName) values ('zhang',3,'工资')",
           "insert into usys_online (用户,在线情况) values ('zhang',false)",
           "insert into usys_log (应用名称,类型,用户) values ('设备台帐','进入','zhang')"});
    // The renamed user is also the one logged in, so the names held in memory have to follow the
    // database; otherwise later lookups by the session's name would miss his rows.
    session().LoggedInUser = session().CurrentUserName = QStringLiteral("zhang");

    QCOMPARE(RenameOrgUser(f.userId(QStringLiteral("zhang")), QStringLiteral("zhangsan")), OrgChange::Done);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_users where uid='zhang'")), 0);
    // Each table keeps the login id in a column of its own name and got exactly one row for zhang
    // above, so a count of 1 means the row was renamed, neither lost nor doubled.
    for (const char* sql : {"select count(*) from usys_displist where UserID='zhangsan'",
                            "select count(*) from usys_dispField where Uid='zhangsan'",
                            "select count(*) from usys_online where 用户='zhangsan'",
                            "select count(*) from usys_log where 用户='zhangsan'"})
        QCOMPARE(f.count(QString::fromUtf8(sql)), 1);
    // Both messages were sent by zhang, hence two rows with the new editor.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_inform where Editor='zhangsan'")), 2);
    // The recipient rows keep their form, the list stays sorted and padded.
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select UserName from usys_inform1 where ID=:id and UserName='zhangsan'"),
                         {{QStringLiteral("id"), message}})
                 .toString(),
             QStringLiteral("zhangsan        "));
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select UserName from usys_inform1 where ID=:id and UserName='zhangsan'"),
                         {{QStringLiteral("id"), toAll}})
                 .toString(),
             QStringLiteral("zhangsan"));
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select ShareMemo from usys_inform where ID=:id"),
                         {{QStringLiteral("id"), message}})
                 .toString(),
             QStringLiteral("wang            \r\nzhangsan        \r\n"));
    // The unread state hangs on the recipient rows, so the messages must still count as new under
    // the new login id.
    QVERIFY(HasNewMessages(QStringLiteral("zhangsan")));
    QCOMPARE(session().LoggedInUser, QStringLiteral("zhangsan"));
    QCOMPARE(session().CurrentUserName, QStringLiteral("zhangsan"));
}

void OrgAdminTest::renameRefused()
{
    OfficeFixture f;
    const qint64 zhang = f.userId(QStringLiteral("zhang"));
    // This row is needed for the failure further down: an SQLite trigger on UPDATE fires per
    // affected row, so without a rights row for zhang the rename would go through.
    f.run({"insert into usys_displist (Appid,UserID,browseRight) values (3,'zhang',true)"});
    // "LI" collides with the existing li, since letter case does not make a login id different.
    QCOMPARE(RenameOrgUser(zhang, QStringLiteral("LI")), OrgChange::Taken);
    QCOMPARE(RenameOrgUser(zhang, QStringLiteral("zhang")), OrgChange::Unchanged);
    QCOMPARE(RenameOrgUser(9999, QStringLiteral("nobody")), OrgChange::Missing);
    // Departments and users share one set of names: a department may not take the login id of a
    // user either.
    QCOMPARE(RenameOrgDepartment(QStringLiteral("2"), QStringLiteral("wang")), OrgChange::Taken);
    QCOMPARE(RenameOrgDepartment(QStringLiteral("99"), QStringLiteral("后勤科")), OrgChange::Missing);
    QCOMPARE(RenameOrgDepartment(QStringLiteral("2"), QStringLiteral("综合办")), OrgChange::Done);
    // A rename that fails half-way changes nothing.
    f.raw("CREATE TRIGGER refuse BEFORE UPDATE ON usys_displist BEGIN SELECT RAISE(ABORT, 'locked'); END");
    // RAISE(ABORT) undoes only the statement that hit the trigger. That zhang is still found under
    // his old name and id therefore depends on the rename running in one transaction.
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, RenameOrgUser(zhang, QStringLiteral("zhangsan")));
    QCOMPARE(f.userId(QStringLiteral("zhang")), zhang);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhang'")), 1);
}

void OrgAdminTest::deleteDepartment_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<OrgChange>("result");
    // Department 2 holds 文书组 and also zhang, 3 holds only li. Either kind of child is enough to
    // refuse, because deleting the department would leave its children pointing at a key that is
    // gone.
    QTest::newRow("with a sub-department") << "2" << OrgChange::HasChildren;
    QTest::newRow("with a user") << "3" << OrgChange::HasChildren;
    QTest::newRow("a leaf at the third level") << "4" << OrgChange::Done;
    QTest::newRow("gone") << "99" << OrgChange::Missing;
}

void OrgAdminTest::deleteDepartment()
{
    QFETCH(QString, key);
    QFETCH(OrgChange, result);
    OfficeFixture f;
    const qint64 before = f.count(QStringLiteral("select count(*) from usys_org"));
    QCOMPARE(DeleteOrgDepartment(key), result);
    // The row count drops by one for Done and stays put for the refusals, which also catches a
    // delete that takes more than the one department.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_org")), before - (result == OrgChange::Done ? 1 : 0));
}

void OrgAdminTest::moves_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("target");
    QTest::addColumn<OrgChange>("result");
    QTest::addColumn<QString>("tree");

    const QString unchanged = QStringLiteral("机构名称(办公室(文书组), 设备科)");
    // A department put below itself or a descendant would form a ring cut off from the top of the
    // tree. The rows go down in steps: 2 onto 2, 2 into its child 4, and 1 into 4, which is
    // reached through 2.
    QTest::newRow("onto itself") << "2"
                                 << "2" << OrgChange::OwnSubtree << unchanged;
    QTest::newRow("into its child") << "2"
                                    << "4" << OrgChange::OwnSubtree << unchanged;
    QTest::newRow("top into its grandchild") << "1"
                                             << "4" << OrgChange::OwnSubtree << unchanged;
    QTest::newRow("to a sibling") << "2"
                                  << "3" << OrgChange::Done << "机构名称(设备科(办公室(文书组)))";
    // The moved department lands after the siblings already there: 文书组 follows 设备科. Its own
    // children travel with it, as the row above shows for 办公室.
    QTest::newRow("up a level") << "4"
                                << "1" << OrgChange::Done << "机构名称(办公室, 设备科, 文书组)";
    QTest::newRow("to a department that is gone") << "2"
                                                  << "99" << OrgChange::Missing << unchanged;
}

void OrgAdminTest::moves()
{
    QFETCH(QString, key);
    QFETCH(QString, target);
    QFETCH(OrgChange, result);
    QFETCH(QString, tree);
    OfficeFixture f;
    // Without a department the users all appear at the top level, where the filter below removes
    // them. It looks at that level only, so users left inside departments would still show up in
    // the shape.
    f.run({"update usys_users set pid=null"});
    QCOMPARE(MoveOrgDepartment(key, target), result);
    QList<OrgNode> departments = LoadOrgTree();
    departments.erase(std::remove_if(departments.begin(), departments.end(),
                                     [](const OrgNode& n) { return n.isUser(); }),
                      departments.end());
    QCOMPARE(shape(departments), tree);
}

void OrgAdminTest::departmentRows_data()
{
    QTest::addColumn<QList<OrgNode>>("tree");
    QTest::addColumn<QList<QStringList>>("rows");

    QTest::newRow("one top-level department") << QList<OrgNode>{dept("总部")} << QList<QStringList>{{"总部", "", ""}};
    QTest::newRow("users are no departments")
        << QList<OrgNode>{dept("总部", {user("admin")})} << QList<QStringList>{{"总部", "", ""}};
    // A row spells the path from the top department to one leaf, filled up with empty strings to
    // three columns. B1 has two leaves and gives two rows, B2 ends at the second level and leaves
    // the third column empty, D fills only the first.
    QTest::newRow("one row per leaf")
        << QList<OrgNode>{dept("A", {dept("B1", {dept("C1"), dept("C2")}), dept("B2")}), dept("D")}
        << QList<QStringList>{{"A", "B1", "C1"}, {"A", "B1", "C2"}, {"A", "B2", ""}, {"D", "", ""}};
    // The path is cut after three names: D is dropped, but its parent C still gets its row.
    QTest::newRow("a fourth level is left out")
        << QList<OrgNode>{dept("A", {dept("B", {dept("C", {dept("D")})})})} << QList<QStringList>{{"A", "B", "C"}};
}

void OrgAdminTest::departmentRows()
{
    QFETCH(QList<OrgNode>, tree);
    QFETCH(QList<QStringList>, rows);
    QCOMPARE(DepartmentTableRows(tree), rows);
}

void OrgAdminTest::rebuildDepartmentTable()
{
    OfficeFixture f;
    QVERIFY(!RebuildDepartmentTable()); // a library without the table is left as it is
    f.run({"create table 使用部门 (部门 varchar(20), 二级部门 varchar(20), 三级部门 varchar(20))",
           "insert into 使用部门 (部门) values ('旧部门')"});
    QVERIFY(RebuildDepartmentTable());
    // A missing third level comes out as an empty string, so "机构名称/设备科/" ends in a slash. The
    // count after the first comparison tells that the column really holds null.
    auto rows = [&] {
        QStringList out;
        zel::db::Statement st = f.db().prepare(
            QStringLiteral("select 部门,二级部门,三级部门 from 使用部门 order by 二级部门, 三级部门"));
        while (st.step())
            out << QStringLiteral("%1/%2/%3")
                       .arg(st.value(0).toString(), st.value(1).toString(), st.value(2).toString());
        return out;
    };
    QCOMPARE(rows(), (QStringList{"机构名称/办公室/文书组", "机构名称/设备科/"}));
    QCOMPARE(f.count(QStringLiteral("select count(*) from 使用部门 where 三级部门 is null")), 1);

    // A failing insert keeps the old rows.
    f.run({"insert into usys_org (Parent,child,NAME,orderid) values ('3','5','维修组',5)"});
    // Only rows for 设备科 are refused, so the one for 办公室 can already be in when the failure comes.
    // The old rows survive only if emptying and refilling the table are undone together.
    f.raw("CREATE TRIGGER refuse BEFORE INSERT ON 使用部门 WHEN NEW.二级部门 = '设备科' "
          "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, RebuildDepartmentTable());
    QCOMPARE(rows(), (QStringList{"机构名称/办公室/文书组", "机构名称/设备科/"}));
}

void OrgAdminTest::treeFile()
{
    OfficeFixture f;
    const QString path = f.dir.filePath(QStringLiteral("机构及人员.txt"));
    WriteOrgTreeFile(path, {dept("总部", {dept("办公室", {user("zhang")})}), user("wang")});
    QFile file(path);
    // Opened without the Text flag, so the line ends arrive as written. The file has one tab per
    // level, CRLF after each line, no mark on users, and two bytes per Chinese character where
    // UTF-8 would take three.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\xd7\xdc\xb2\xbf\r\n\t\xb0\xec\xb9\xab\xca\xd2\r\n\t\tzhang\r\nwang\r\n"));
}

void OrgAdminTest::departmentOrder()
{
    OfficeFixture f;
    // The department asked about counts among its own siblings: 设备科 and 办公室 make two.
    QCOMPARE(OrgSiblings(QStringLiteral("3")).size(), 2);
    SaveOrgOrder({QStringLiteral("3"), QStringLiteral("2")});
    // The position in the saved list becomes the order in the tree. The prefix stops after 办公室
    // because what follows does not depend on this order.
    QVERIFY(shape(LoadOrgTree()).startsWith(QStringLiteral("机构名称(设备科(@li), 办公室")));
    QVERIFY(OrgSiblings(QStringLiteral("99")).isEmpty());
}

QTEST_GUILESS_MAIN(OrgAdminTest)
#include "OrgAdminTest.moc"
