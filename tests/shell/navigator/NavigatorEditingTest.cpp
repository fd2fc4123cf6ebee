// The navigator's entries changed in a library: new folders and applications, renaming with the
// rows that carry an application's title (all or nothing), moving (never into the own subtree),
// deleting, and the order of a folder's entries by id.

#include "RegistryFixture.h"

#include "library/core/Session.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/NavigatorEditing.h"

#include <QDate>
#include <QTest>

using namespace zel;

namespace {

// The column name is pasted into the statement because a placeholder can stand only for a value,
// not for a name; callers therefore pass plain literals.
QString column(RegistryFixture& lib, const char* column, int id)
{
    return lib.db()
        .scalar(QStringLiteral("select %1 from usys_system where id=:id").arg(QString::fromLatin1(column)),
                {{QStringLiteral("id"), id}})
        .toString();
}

// The statement must yield a single number. toInt() turns anything else into 0, and as the
// expected counts are 1 or 2, such a result fails the comparison.
int count(RegistryFixture& lib, const QString& sql)
{
    return lib.db().scalar(sql).toInt();
}

} // namespace

// The functions under test take no library argument and work on the current one, so the tests call
// them directly and then read the rows back through the fixture's own connection.
class NavigatorEditingTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // renameRefused do not see each other's entries.
    void init()
    {
        lib = std::make_unique<RegistryFixture>();
        session().CurrentUserName = QStringLiteral("admin");
    }
    // Runs after a failed test as well. The old library has to be gone before init() makes the
    // next: assigning in init() alone would build the new fixture while the old one still exists.
    void cleanup() { lib.reset(); }

    void newEntries();
    void renameWithReferences();
    void renameFolderTouchesOnlyItsRow();
    void renameRefused_data();
    void renameRefused();
    void failedRenameChangesNothing();
    void moveNeverIntoOwnSubtree();
    void deleteEntry();
    void orderById();
    void formTableName_data();
    void formTableName();

private:
    std::unique_ptr<RegistryFixture> lib;
};

void NavigatorEditingTest::newEntries()
{
    // "0" is the parent code of the top level. The tree is linked by codes: an entry's Parent
    // holds the "child" code of the folder above it, not that folder's id.
    const int folder = InsertFolderEntry(QStringLiteral("0"));
    QCOMPARE(column(*lib, "AppTitle", folder), QStringLiteral("新目录"));
    QCOMPARE(column(*lib, "Parent", folder), QStringLiteral("0"));
    const QString code = column(*lib, "child", folder);
    const int sub = InsertFolderEntry(code);
    QCOMPARE(column(*lib, "Parent", sub), code);
    // A folder with its parent's code would name itself as its parent and close a cycle.
    QVERIFY(column(*lib, "child", sub) != code);

    // The caller draws the tree code and passes it in. Flag "2" marks a program or web address,
    // and the target goes to ExeFileName.
    const int web = InsertProgramEntryId(QStringLiteral("http://localhost/"), QStringLiteral("网站"), code,
                                         NextChildCode());
    QCOMPARE(column(*lib, "Flag", web), QStringLiteral("2"));
    QCOMPARE(column(*lib, "ExeFileName", web), QStringLiteral("http://localhost/"));

    // No title is set here; the insert supplies the default one checked below.
    NewGridEntry grid;
    grid.table = QStringLiteral("人员档案");
    grid.fieldList = QStringLiteral("姓名,性别");
    grid.userName = QStringLiteral("admin");
    grid.shareFlag = true;
    grid.parent = code;
    const int g = InsertGridEntry(grid);
    QCOMPARE(column(*lib, "AppTitle", g), QStringLiteral("创建数据窗口"));
    QCOMPARE(column(*lib, "Flag", g), QStringLiteral("1"));
    QCOMPARE(column(*lib, "FirstTable", g), QStringLiteral("人员档案"));
    QCOMPARE(column(*lib, "FirstFieldlist", g), QStringLiteral("姓名,性别"));
    QCOMPARE(column(*lib, "Parent", g), code);

    // The title repeats that of the grid entry above, and still a separate row must appear, as
    // Flag "0" shows. With no parent set, the form lands at the top level.
    NewFormEntry form;
    form.table = QStringLiteral("请假单");
    form.title = QStringLiteral("创建数据窗口");
    form.owner = QStringLiteral("admin");
    form.pageCount = 1;
    form.pageField = QStringLiteral("类别");
    const int f = InsertFormEntry(form);
    QCOMPARE(column(*lib, "Flag", f), QStringLiteral("0"));
    QCOMPARE(column(*lib, "Owner", f), QStringLiteral("admin"));
    QCOMPARE(column(*lib, "Parent", f), QStringLiteral("0"));
    QVERIFY(column(*lib, "PageField", f).isEmpty()); // one page: no page field
    // The first ten characters are the date, so a time stored behind it does not matter.
    QCOMPARE(column(*lib, "CreateDate", f).left(10), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
}

// The title acts as a key in three other tables: TableName in usys_dict, AppName in usys_dotab and
// in usys_xlstab. If the rename missed one of them, the rows there would still point to the old
// title.
void NavigatorEditingTest::renameWithReferences()
{
    // The arguments are parent code, own code, title, first table and flag; the id of the new row
    // comes back.
    const int app = lib->app("0", "1", "通讯录", "通讯录", "0");
    lib->app("0", "2", "人员档案", "人员档案", "1");
    lib->insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "姓名"}});
    lib->insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "电话"}});
    lib->insert("usys_dict", {{"TableName", "人员档案"}, {"EField", "姓名"}});
    lib->insert("usys_dotab", {{"AppName", "通讯录"}, {"TableName", "通讯录"}});
    lib->insert("usys_xlstab", {{"AppName", "通讯录"}});

    // The blanks around the new title are cut off before it is stored, in the entry as well as in
    // the referring rows.
    QCOMPARE(RenameNavigatorEntry(app, QStringLiteral(" 单位通讯录 ")), RenameResult::Renamed);
    QCOMPARE(column(*lib, "AppTitle", app), QStringLiteral("单位通讯录"));
    QCOMPARE(count(*lib, "select count(*) from usys_dict where TableName='单位通讯录'"), 2);
    QCOMPARE(count(*lib, "select count(*) from usys_dict where TableName='人员档案'"), 1);
    QCOMPARE(count(*lib, "select count(*) from usys_dotab where AppName='单位通讯录'"), 1);
    // The template keeps its table; only the title it belongs to changes.
    QCOMPARE(count(*lib, "select count(*) from usys_dotab where TableName='通讯录'"), 1);
    QCOMPARE(count(*lib, "select count(*) from usys_xlstab where AppName='单位通讯录'"), 1);
}

// A dictionary row whose TableName equals a folder's title matches it by chance and belongs to a
// table. Following the rename would cut that row off from its table.
void NavigatorEditingTest::renameFolderTouchesOnlyItsRow()
{
    const int folder = lib->folder("0", "1", "资料");
    lib->insert("usys_dict", {{"TableName", "资料"}, {"EField", "名称"}});
    QCOMPARE(RenameNavigatorEntry(folder, QStringLiteral("档案资料")), RenameResult::Renamed);
    QCOMPARE(column(*lib, "AppTitle", folder), QStringLiteral("档案资料"));
    QCOMPARE(count(*lib, "select count(*) from usys_dict where TableName='资料'"), 1);
}

void NavigatorEditingTest::renameRefused_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("stored");
    QTest::newRow("title of another entry") << "人员档案" << int(RenameResult::Duplicate) << "通讯录";
    QTest::newRow("the same title") << "通讯录" << int(RenameResult::Unchanged) << "通讯录";
    // The blanks go before the comparison, and the entry's own row must not count as a duplicate:
    // " 通讯录 " becomes "通讯录", which is the present title, so the result is Unchanged.
    QTest::newRow("the same title with blanks") << " 通讯录 " << int(RenameResult::Unchanged) << "通讯录";
}

void NavigatorEditingTest::renameRefused()
{
    QFETCH(QString, title);
    QFETCH(int, result);
    QFETCH(QString, stored);
    const int app = lib->app("0", "1", "通讯录", "通讯录", "0");
    // The second entry holds the title that the first data row tries to take.
    lib->app("0", "2", "人员档案", "人员档案", "1");
    lib->insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "姓名"}});
    QCOMPARE(int(RenameNavigatorEntry(app, title)), result);
    QCOMPARE(column(*lib, "AppTitle", app), stored);
    QCOMPARE(count(*lib, "select count(*) from usys_dict where TableName='通讯录'"), 1);
}

// The rename has to run in one transaction. By the time the last update fails, the title, the
// dictionary and usys_dotab have been changed already, and these changes must be rolled back.
void NavigatorEditingTest::failedRenameChangesNothing()
{
    const int app = lib->app("0", "1", "通讯录", "通讯录", "0");
    lib->insert("usys_dict", {{"TableName", "通讯录"}, {"EField", "姓名"}});
    lib->insert("usys_dotab", {{"AppName", "通讯录"}});
    // An Excel template table without its title column: the last update of the rename fails.
    lib->db().execute(QStringLiteral("drop table usys_xlstab"));
    lib->db().execute(QStringLiteral("create table usys_xlstab (id int)"));

    // The error has to reach the caller; a swallowed one would look like a finished rename.
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, RenameNavigatorEntry(app, QStringLiteral("单位通讯录")));
    QCOMPARE(column(*lib, "AppTitle", app), QStringLiteral("通讯录"));
    QCOMPARE(count(*lib, "select count(*) from usys_dict where TableName='通讯录'"), 1);
    QCOMPARE(count(*lib, "select count(*) from usys_dotab where AppName='通讯录'"), 1);
    // A transaction left open here would take in the caller's next statements.
    QVERIFY(!lib->db().inTransaction());
}

// The folders form the chain A1, B1, C1 with the application E1 at its end, and D1 stands beside
// it. MoveApplication takes the id of the new parent first, then the id of the entry to move.
void NavigatorEditingTest::moveNeverIntoOwnSubtree()
{
    const int a = lib->folder("0", "A1", "甲");
    const int b = lib->folder("A1", "B1", "乙");
    const int c = lib->folder("B1", "C1", "丙");
    const int other = lib->folder("0", "D1", "丁");
    const int app = lib->app("C1", "E1", "应用", "表", "1");

    // With Parent of A1 set to C1, the chain would run C1, B1, A1, C1 and never reach "0", so the
    // whole branch would drop out of the tree.
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, MoveApplication(c, a)); // into its grandchild
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, MoveApplication(b, a)); // into its child
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, MoveApplication(a, a)); // onto itself
    QCOMPARE(column(*lib, "Parent", a), QStringLiteral("0"));

    MoveApplication(other, app);
    QCOMPARE(column(*lib, "Parent", app), QStringLiteral("D1"));
    MoveApplication(other, b); // a folder with its subtree
    QCOMPARE(column(*lib, "Parent", b), QStringLiteral("D1"));
    // The folder C1 names its parent by code, so it follows B1 without a change to its own row.
    QCOMPARE(column(*lib, "Parent", c), QStringLiteral("B1"));
}

void NavigatorEditingTest::deleteEntry()
{
    const int folder = lib->folder("0", "1", "资料");
    const int app = lib->app("1", "2", "通讯录", "通讯录", "0");
    // ChildEntries takes a tree code, DeleteApplication an id. The extra parentheses keep the
    // macro from splitting the list at its commas.
    QCOMPARE(ChildEntries(QStringLiteral("1")), (QList<ChildEntry>{{app, QStringLiteral("通讯录")}}));
    DeleteApplication(app);
    QVERIFY(ChildEntries(QStringLiteral("1")).isEmpty());
    RegistryNode node;
    // The folder that held the deleted entry must survive.
    QVERIFY(ReadRegistryNode(folder, node));
    QVERIFY(!ReadRegistryNode(app, node));
}

// Two folders each hold an entry titled "报表". Writing the order by title would move both, so
// SetEntriesOrder gets ids.
void NavigatorEditingTest::orderById()
{
    lib->folder("0", "X", "一处");
    lib->folder("0", "Y", "二处");
    const int report1 = lib->app("X", "X1", "报表", "报表一", "1");
    const int list1 = lib->app("X", "X2", "名册", "名册", "1");
    const int memo1 = lib->app("X", "X3", "备忘", "备忘", "1");
    const int report2 = lib->app("Y", "Y1", "报表", "报表二", "1");
    const QString before = column(*lib, "DispId", report2);

    // Prepending reverses the list, so the comparison also proves that the entries first come in
    // the order of their insertion.
    QList<int> ids;
    for (const ChildEntry& e : ChildEntries(QStringLiteral("X")))
        ids.prepend(e.id);
    QCOMPARE(ids, (QList<int>{memo1, list1, report1}));
    SetEntriesOrder(ids);

    QCOMPARE(ChildEntries(QStringLiteral("X")),
             (QList<ChildEntry>{{memo1, "备忘"}, {list1, "名册"}, {report1, "报表"}}));
    // The entry of the same title in the other folder keeps its place.
    QCOMPARE(column(*lib, "DispId", report2), before);
}

// In the first two rows the folder goes and the name ends at its first dot, so "人员.2018.xls" gives
// "人员". "dbo.人员档案" has no path in front and keeps its dot, as the part before it belongs to the
// table's name.
void NavigatorEditingTest::formTableName_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("inLibrary");
    QTest::addColumn<QString>("stored");
    QTest::newRow("file outside the library") << "d:\\数据\\职工.dbf" << false << "职工";
    QTest::newRow("several dots") << "/data/人员.2018.xls" << false << "人员";
    QTest::newRow("server table kept whole") << "dbo.人员档案" << false << "dbo.人员档案";
    // The folder is written /PROG/ here and /prog/ in the call, and still the bare table name must
    // come out.
    QTest::newRow("library table below the program") << "/PROG/人员档案" << true << "人员档案";
    QTest::newRow("library table") << "人员档案" << true << "人员档案";
}

void NavigatorEditingTest::formTableName()
{
    QFETCH(QString, table);
    QFETCH(bool, inLibrary);
    QFETCH(QString, stored);
    QCOMPARE(NewFormTableName(table, inLibrary, QStringLiteral("/prog/")), stored);
}

// This main creates a QCoreApplication, so the editing functions must report by return value or
// exception; they cannot open a message box here.
QTEST_GUILESS_MAIN(NavigatorEditingTest)
#include "NavigatorEditingTest.moc"
