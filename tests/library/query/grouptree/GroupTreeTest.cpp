// The classification tree on a small staff table: the three builders with their texts, counts,
// images, row filters and date levels; the conditions of selected nodes run against the table;
// node filters with quotes and wildcards in the values, which must select exactly that value;
// the period, day and range conditions per dialect; the count suffix; the item model; the stored
// grouping fields.

#include "../../LibraryFixture.h"
#include "../../SqlScript.h"

#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/query/GroupTree.h"
#include "library/query/GroupTreeItems.h"
#include "library/query/TreeConditions.h"
#include "library/store/SystemTables.h"
#include "platform/db/Query.h"

#include <QAbstractItemModelTester>
#include <QStandardItemModel>
#include <QTest>

using namespace zel;

namespace {

// Builds classification trees over a small in-memory set of tables and turns chosen nodes back
// into conditions, which are compared as text and, in many tests, also run to count the rows they
// select. The database and the staff dataset are created once and shared, while init restores the
// session flags, the application context and the dataset's filter before each test row. Anything a
// test writes to a table therefore stays for the tests after it. This name serves twice, as the
// staff table and as the application title that keys usys_dict and usys_system.
const QString App = QStringLiteral("人员");

// Values in the library's text order: "Lab" (ASCII) before 销售部 before 研发部, 二科 before 一科 (GBK).
const char* const Staff = R"(
create table 人员 (姓名 varchar(20), 性别 varchar(4), 部门 varchar(20), 科室 varchar(20), 组 varchar(10),
                   政治面貌 varchar(10), 出生日期 datetime, 工资 integer);
insert into 人员 values ('张一', '男', '研发部', '一科', 'A', '党员', #1980-05-01#, 100);
insert into 人员 values ('张二', '女', '研发部', '一科', 'B', '群众', #1985-12-31 15:30:00#, 200);
insert into 人员 values ('张三', '男', '研发部', '二科', 'A', '党员', #1990-01-01#, 300);
insert into 人员 values ('李四', '女', '销售部', '一科', 'A', '群众', #1990-01-15#, 100);
insert into 人员 values ('李五', '男', '销售部', null, null, '团员', null, null);
insert into 人员 values ('王六', null, '', null, 'A', '群众', #1985-12-31#, 50);
insert into 人员 values ('钱八', '男', 'Lab', '一科', 'A', '党员', #2000-02-29#, 10);
insert into 人员 values ('孙九', '女', 'LAB ', '一科', 'B', '党员', #2000-03-01#, 20);
insert into 人员 values ('周十', '女', null, null, null, null, null, null);
insert into usys_dict (TableName, EField, CField, IsDefine, Range) values ('人员', '性别', '性别', 1, '男
女
未知');
insert into usys_dict (TableName, EField, CField, IsDefine, Range) values ('人员', '政治面貌', '政治面貌', 1, '更多选择...
党员
团员
群众');
insert into usys_dict (TableName, EField, CField) values ('人员', '部门', '所在部门');
insert into usys_system (AppTitle, GroupText) values ('人员', '性别');
create table 特殊 (值 varchar(20), 类 varchar(4));
create table 日志 (时间 datetime);
insert into 日志 values (#2018-12-31 23:59:59#);
insert into 日志 values (#2019-01-01 00:00:00#);
insert into 日志 values (#2018-01-01#);
insert into 日志 values (#2017-12-31 12:00:00#);
)";

// Values next to values that a wildcard or a broken quote would also select.
const QStringList Special{"O'Brien", "O''Brien", "OBrien", "a*b", "axxb", "a%b",   "a_b",  "acb",      "a?b", "[ab]",
                          "a",       "b",        "a#b",    "a1b", "50%",  "5050%", "a\"b", "x or 1=1", "'"};

// The tree (or the nodes below one) as text: "a(b,c(d)),e".
QString shape(const std::vector<std::unique_ptr<GroupNode>>& nodes)
{
    // Recursion puts the children in brackets directly behind the node's own text, so with counts
    // a node reads "研发部(3)(二科(1),一科(2))": first its count, then its children. A node with an empty
    // text still takes its place between the commas.
    QStringList parts;
    for (const auto& n : nodes)
        parts << (n->children.empty() ? n->text : n->text + QLatin1Char('(') + shape(n->children) + QLatin1Char(')'));
    return parts.join(QLatin1Char(','));
}

// The node reached by texts from the top level.
const GroupNode* find(const GroupTree& tree, const QStringList& path)
{
    // Descends one level per text, starting at the top level, so a path normally begins with the
    // root's "全部". Texts are compared as displayed: in a tree with counts the path has to say
    // "研发部(3)". The result points into the tree and is valid as long as the tree keeps that node.
    const std::vector<std::unique_ptr<GroupNode>>* level = &tree.topLevel();
    // Stays null for an empty path.
    const GroupNode* found = nullptr;
    for (const QString& text : path) {
        // Cleared for each step, so that a text missing on this level cannot return the parent
        // found in the step before.
        found = nullptr;
        for (const auto& n : *level)
            if (n->text == text)
                found = n.get();
        if (!found)
            return nullptr;
        // The address of the node's own child list; nothing is copied, so the node returned at the
        // end is the tree's own.
        level = &found->children;
    }
    return found;
}

// Sets all four flags, so choosing one dialect also switches the others off. A name that matches
// none of them, such as "ansi", leaves all four false and gives the plain form with quoted dates.
void setDialect(const QString& name)
{
    session().JetSqlMode = name == QStringLiteral("jet");
    session().XBaseDateMode = name == QStringLiteral("xbase");
    session().NetworkMode = name == QStringLiteral("network");
    session().OracleMode = name == QStringLiteral("oracle");
}

} // namespace

// Qt Test calls initTestCase once, then init before each test function and each of its data rows,
// and cleanupTestCase at the end. A slot named like a test with _data behind it supplies that
// test's rows.
class TestGroupTree : public QObject {
    Q_OBJECT

private:
    // Declared before the query, so that even without cleanupTestCase the members are destroyed in
    // the right order: the query first, then the database it points to.
    std::unique_ptr<LibraryFixture> lib;
    // One open dataset over the whole staff table. The condition and filter routines get it as the
    // dataset that has the nodes' fields, and filter tests count through it.
    std::unique_ptr<zel::db::Query> staff;
    AppContext app; // the application the trees are built for

    // Runs a generated condition as the where clause of real SQL, so a test proves that it parses
    // and which rows it selects. The condition must not be empty, as nothing would follow the
    // where.
    qint64 countWhere(const QString& condition)
    {
        return lib->db().scalar(QStringLiteral("select count(*) from 人员 where ") + condition).toLongLong();
    }

private slots:
    // The order matters: the script inserts into usys_dict and usys_system without creating them,
    // so the system tables must exist before it runs, and the staff table must exist before the
    // query opens.
    void initTestCase()
    {
        lib = std::make_unique<LibraryFixture>();
        CreateSystemTables();
        RunSqlScript(lib->db(), QString::fromUtf8(Staff));
        staff = std::make_unique<zel::db::Query>(&lib->db());
        staff->setSql(QStringLiteral("select * from 人员"));
        staff->open();
    }
    void cleanupTestCase()
    {
        // The query holds a pointer to the fixture's database, so it goes first.
        staff.reset();
        lib.reset();
    }
    // Every test starts from the start values of the global state, on the fixture's library.
    void init()
    {
        // Comes before the assignments below, so that the reset cannot undo them.
        ResetGlobalState();
        DModule = lib->module.get();
        session().NetworkMode = false;
        // A fresh context drops the row filter or department field that an earlier test set.
        app = AppContext{};
        app.title = App;
        // Several tests end with their filter still switched on; the shared dataset has to show
        // all nine rows again.
        staff->setFiltered(false);
    }

    // The fields field, second and third name the levels from the top down, with an empty string
    // for an unused one. In rootMode "0" asks for a field node between root and values. User level
    // 0 is the administrator, 2 an ordinary user.
    void classTree_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("third");
        QTest::addColumn<QString>("rootMode");
        QTest::addColumn<bool>("counts");
        QTest::addColumn<int>("userLevel");
        QTest::addColumn<QString>("rowFilter");
        QTest::addColumn<QString>("tree");
        // "Lab" and "LAB " differ in case and a trailing blank and share one node. The empty
        // department of 王六 and the Null of 周十 give none.
        QTest::newRow("values, equal ones together, blanks left out") << "部门"
                                                                      << ""
                                                                      << ""
                                                                      << "" << false << 0 << ""
                                                                      << "全部(Lab,销售部,研发部)";
        // The dictionary maps this caption to the column 部门, so the caption finds the same values
        // as the column name does.
        QTest::newRow("caption of the field") << "所在部门"
                                              << ""
                                              << ""
                                              << "" << true << 0 << ""
                                              << "全部(Lab(2),销售部(2),研发部(3))";
        // Counts of children need not add up to the parent's: 销售部 has two rows, but 李五 has no 科室,
        // so the level below shows 一科(1) alone.
        QTest::newRow("three levels with counts")
            << "部门"
            << "科室"
            << "组"
            << "" << true << 0 << ""
            << "全部(Lab(2)(一科(2)(A(1),B(1))),销售部(2)(一科(1)(A(1))),研发部(3)(二科(1)(A(1)),一科(2)(A(1),B(1))))";
        // As texts 100 would stand before 20. The two rows with 100 share one node, and the rows
        // without a salary give none.
        QTest::newRow("numbers in their order") << "工资"
                                                << ""
                                                << ""
                                                << "" << false << 0 << ""
                                                << "全部(10,20,50,100,200,300)";
        QTest::newRow("field node first") << "部门"
                                          << ""
                                          << ""
                                          << "0" << false << 0 << ""
                                          << "全部(部门(Lab,销售部,研发部))";
        // The dictionary's list decides which nodes exist and in what order, so 未知 appears
        // although no row has it. The Null of 王六 is in no count: four and four make eight of nine
        // rows.
        QTest::newRow("value list first, real counts") << "性别"
                                                       << ""
                                                       << ""
                                                       << "" << true << 0 << ""
                                                       << "全部(男(4),女(4),未知(0))";
        QTest::newRow("value list without the more-choices entry") << "政治面貌"
                                                                   << ""
                                                                   << ""
                                                                   << "" << false << 0 << ""
                                                                   << "全部(党员,团员,群众)";
        // For user level 2 the filter also limits which values appear, on the second level too.
        QTest::newRow("row filter restricts a user's values") << "部门"
                                                              << "科室"
                                                              << ""
                                                              << "" << true << 2 << "部门='研发部'"
                                                              << "全部(研发部(3)(二科(1),一科(2)))";
        // For level 0 the values are read without the filter, while the counts still apply it,
        // which is why Lab and 销售部 stay with 0.
        QTest::newRow("administrator sees all values, counts the filter's rows") << "部门"
                                                                                 << ""
                                                                                 << ""
                                                                                 << "" << true << 0 << "部门='研发部'"
                                                                                 << "全部(Lab(0),销售部(0),研发部(3))";
        // A first field that cannot be read throws, as classTreeImages checks; a bad second field
        // does not and leaves the first level complete.
        QTest::newRow("an unreadable sub-level costs only the sub-levels") << "部门"
                                                                           << "无此列"
                                                                           << ""
                                                                           << "" << false << 0 << ""
                                                                           << "全部(Lab,销售部,研发部)";
    }
    void classTree()
    {
        QFETCH(QString, field);
        QFETCH(QString, second);
        QFETCH(QString, third);
        QFETCH(QString, rootMode);
        QFETCH(bool, counts);
        QFETCH(int, userLevel);
        QFETCH(QString, rowFilter);
        QFETCH(QString, tree);
        // Set before the build, which chooses by user level whether the row filter limits the
        // values.
        session().UserLevel = userLevel;
        app.appRowFilter = rowFilter;
        GroupTree t;
        t.showCounts = counts;
        const GroupTreeBuilt built = BuildClassTree(t, app, QStringLiteral("人员"), field, second, third, rootMode);
        QCOMPARE(shape(t.topLevel()), tree);
        // The build hands back its where clause for an ordinary user with a filter. In the
        // administrator row it is empty although a filter is set.
        QCOMPARE(built.condition, userLevel != 0 && !rowFilter.isEmpty() ? "where (" + rowFilter + ")" : QString());
        QVERIFY(!built.hasDateLevel);
    }

    // The same value has a different image depending on whether the tree has a level below it: 研发部
    // is a level value here and a plain value in the flat tree further down.
    void classTreeImages()
    {
        GroupTree t;
        BuildClassTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"), QStringLiteral("科室"), QString(),
                       QString());
        const GroupNode* value = find(t, {"全部", "研发部"});
        QVERIFY(value);
        QCOMPARE(value->kind, GroupNodeKind::Value);
        QCOMPARE(value->field, QStringLiteral("部门"));
        QCOMPARE(value->image, GroupImageLevelValue);
        QCOMPARE(value->selectedImage, GroupImageValueSelected);
        // A node carries the field of its own level, which lets a condition name a different
        // column for each step of its path.
        QCOMPARE(find(t, {"全部", "研发部", "一科"})->field, QStringLiteral("科室"));
        GroupTree flat;
        BuildClassTree(flat, app, QStringLiteral("人员"), QStringLiteral("部门"), QString(), QString(), QString());
        QCOMPARE(find(flat, {"全部", "研发部"})->image, GroupImageValue);
        // The table stays as it was when the field cannot be read.
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 BuildClassTree(flat, app, QStringLiteral("人员"), QStringLiteral("无此列"), QString(),
                                                QString(), QStringLiteral("0")));
        // The failed build asked for a field node and another column; the old shape shows that
        // reading fails before the tree is touched.
        QCOMPARE(shape(flat.topLevel()), QStringLiteral("全部(Lab,销售部,研发部)"));
    }

    // The grouping codes are 1 for years, 2 for months and 0 for days.
    void dateLevels_data()
    {
        QTest::addColumn<int>("grouping");
        QTest::addColumn<QString>("tree");
        // Seven rows have a date and fall into four years; the two rows without one give no node.
        QTest::newRow("years") << 1 << "全部(1980,1985,1990,2000)";
        QTest::newRow("months") << 2 << "全部(1980-05,1985-12,1990-01,2000-02,2000-03)";
        // 张二 at 15:30 and 王六 at midnight share the node 1985-12-31, because the time of day is cut
        // off.
        QTest::newRow("days") << 0 << "全部(1980-05-01,1985-12-31,1990-01-01,1990-01-15,2000-02-29,2000-03-01)";
    }
    void dateLevels()
    {
        QFETCH(int, grouping);
        QFETCH(QString, tree);
        GroupTree t;
        t.dateGrouping = grouping;
        t.showCounts = true; // date entries carry no counts
        QVERIFY(
            BuildClassTree(t, app, QStringLiteral("人员"), QStringLiteral("出生日期"), QString(), QString(), QString())
                .hasDateLevel);
        QCOMPARE(shape(t.topLevel()), tree);
        // The shape compared above guarantees that the root has children, so front() is defined
        // here.
        const GroupNode* first = t.firstNode()->children.front().get();
        QCOMPARE(first->kind, GroupNodeKind::Date);
        QCOMPARE(first->image, GroupImageRoot);
        QCOMPARE(first->selectedImage, GroupImageDateSelected);
    }

    // Takes a list of fields and gives each a field node with its values below, where the class
    // tree nests its fields inside one another.
    void fieldGroupTree()
    {
        GroupTree two;
        two.tag = 1;
        // The unknown name in second place is skipped without an error, and the fields around it
        // keep their order.
        const GroupTreeBuilt built = BuildFieldGroupTree(two, app, QStringLiteral("人员"),
                                                         {"性别", "无此字段", "政治面貌", "出生日期"});
        QCOMPARE(shape(two.topLevel()),
                 QStringLiteral(
                     "全部(性别(男,女,未知),政治面貌(党员,团员,群众),出生日期(1980-05-01,1985-12-31,1990-01-01,"
                     "1990-01-15,2000-02-29,2000-03-01))"));
        QCOMPARE(find(two, {"全部", "性别", "男"})->image, GroupImageValue);
        // No row has 未知, and the node is marked by its image instead of being dropped. The
        // selected image is the same one, so selecting it does not change its look.
        QCOMPARE(find(two, {"全部", "性别", "未知"})->image, GroupImageUnusedEntry);
        QCOMPARE(find(two, {"全部", "性别", "未知"})->selectedImage, GroupImageUnusedEntry);
        QCOMPARE(find(two, {"全部", "性别"})->kind, GroupNodeKind::Field);
        // Set although the date field is only one of several and comes last.
        QVERIFY(built.hasDateLevel);

        // One caption: its field node beside the root; the department column is left out for
        // ordinary users.
        GroupTree one;
        QVERIFY(!BuildFieldGroupTree(one, app, QStringLiteral("人员"), {"所在部门"}).hasDateLevel);
        // The field node is a second top-level node here, so the root has no children, unlike in
        // the tree of several fields above.
        QCOMPARE(shape(one.topLevel()), QStringLiteral("全部,所在部门(Lab,销售部,研发部)"));
        session().UserLevel = 2;
        // The trailing blank must not prevent the match, and the field list names the department
        // by its caption. The column is recognised all the same and left out.
        app.deptField = QStringLiteral("部门 ");
        GroupTree hidden;
        BuildFieldGroupTree(hidden, app, QStringLiteral("人员"), {"所在部门", "性别"});
        QCOMPARE(shape(hidden.topLevel()), QStringLiteral("全部(性别(男,女,未知))"));
    }

    void valueTree()
    {
        GroupTree t;
        t.showCounts = true;
        // A node from before the build; its absence from the shape below shows that the builder
        // replaces the old content.
        t.addTopLevel(GroupNodeKind::Root, QStringLiteral("旧的"));
        // Unlike the class tree, this builder keeps the empty value as a node of its own.
        BuildValueTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"));
        // Null and '' are one empty node; the root counts every row.
        QCOMPARE(shape(t.topLevel()), QStringLiteral("全部(9)((2),Lab(2),销售部(2),研发部(3))"));
        // The same tree is built again without clearing it first. The value list from the
        // dictionary takes effect here too, with 未知 at 0.
        BuildValueTree(t, app, QStringLiteral("人员"), QStringLiteral("性别"));
        QCOMPARE(shape(t.topLevel()), QStringLiteral("全部(男(4),女(4),未知(0))"));
        app.appRowFilter = QStringLiteral("工资>=100");
        BuildValueTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"));
        // The filter keeps 张一, 张二, 张三 and 李四, so the root counts 4, and Lab and the empty node
        // disappear with their rows. A Null salary does not pass the comparison.
        QCOMPARE(shape(t.topLevel()), QStringLiteral("全部(4)(销售部(1),研发部(3))"));
        QVERIFY_THROWS_EXCEPTION(zel::db::DbError,
                                 BuildValueTree(t, app, QStringLiteral("人员"), QStringLiteral("无此列")));
        // The error leaves the tree of the build before it, counts included.
        QCOMPARE(shape(t.topLevel()), QStringLiteral("全部(4)(销售部(1),研发部(3))"));
    }

    // The paths lead into the combined tree that conditionFromTree puts together. The rows column
    // is the number of staff rows the condition must select; -1 means that there is no condition
    // to run.
    void conditionFromTree_data()
    {
        QTest::addColumn<QList<QStringList>>("paths"); // paths in the field-group tree, in selection order
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("rows");
        using P = QList<QStringList>;
        QTest::newRow("one value") << P{{"全部", "性别", "男"}} << "[性别]='男'" << 4;
        // Values of one field are joined by or, the fields by and. Of the eight rows with 男 or 女,
        // the four party members 张一, 张三, 钱八 and 孙九 remain.
        QTest::newRow("two values of one field, one of another")
            << P{{"全部", "性别", "男"}, {"全部", "性别", "女"}, {"全部", "政治面貌", "党员"}}
            << "([性别]='男' or [性别]='女') and ([政治面貌]='党员')" << 4;
        // With a second field each group gets brackets, even when it holds a single value; the
        // lone value in the first row has none.
        QTest::newRow("one value of each of two fields")
            << P{{"全部", "性别", "男"}, {"全部", "政治面貌", "党员"}} << "([性别]='男') and ([政治面貌]='党员')" << 3;
        // 群众 and 团员 are selected apart, with 性别 between them, yet end up in one group, which
        // stands where 政治面貌 was first met. 张二 and 李四 match.
        QTest::newRow("fields in the order first met")
            << P{{"全部", "政治面貌", "群众"}, {"全部", "性别", "女"}, {"全部", "政治面貌", "团员"}}
            << "([政治面貌]='群众' or [政治面貌]='团员') and ([性别]='女')" << 2;
        QTest::newRow("root and field nodes are skipped")
            << P{{"全部"}, {"全部", "性别"}, {"全部", "性别", "女"}} << "[性别]='女'" << 4;
        QTest::newRow("nothing usable") << P{{"全部"}, {"全部", "性别"}} << "" << -1;
        // The salary column is numeric, so its value goes in without quotes.
        QTest::newRow("a number bare") << P{{"全部", "工资", "100"}} << "[工资]=100" << 2;
        QTest::newRow("year up to the next year")
            << P{{"全部", "出生年", "1985"}} << "([出生日期]>=#1985-01-01# and [出生日期]<#1986-01-01#)" << 2;
        // The upper bound is the start of the next day and excluded, so 张二 at 15:30 is selected
        // together with 王六 at midnight.
        QTest::newRow("day holds its date-times")
            << P{{"全部", "出生日", "1985-12-31"}} << "([出生日期]>=#1985-12-31# and [出生日期]<#1986-01-01#)" << 2;
        // The bound runs past February 29, so 钱八 is in, and 孙九 on March 1 is out.
        QTest::newRow("leap month") << P{{"全部", "出生月", "2000-02"}}
                                    << "([出生日期]>=#2000-02-01# and [出生日期]<#2000-03-01#)" << 1;
        // The value 一科 occurs in several departments, so the condition includes the parent's
        // value: two rows here instead of all five with 一科.
        QTest::newRow("sub-level stands for its path")
            << P{{"全部", "部门", "研发部", "一科"}} << "([部门]='研发部' and [科室]='一科')" << 2;
        // Two complete paths are alternatives and joined by or: 张一 and 张二 from the first, 李四 from
        // the second.
        QTest::newRow("two sub-levels of one field")
            << P{{"全部", "部门", "研发部", "一科"}, {"全部", "部门", "销售部", "一科"}}
            << "([部门]='研发部' and [科室]='一科') or ([部门]='销售部' and [科室]='一科')" << 3;
        // Both forms of an empty department are asked for: 王六 has an empty text and 周十 Null.
        QTest::newRow("empty value: Null and empty rows")
            << P{{"全部", "空部门", ""}} << "([部门] is null or [部门]='')" << 2;
    }
    void conditionFromTree()
    {
        QFETCH(QList<QStringList>, paths);
        QFETCH(QString, condition);
        QFETCH(int, rows);
        GroupTree t;
        t.tag = 1;
        BuildFieldGroupTree(t, app, QStringLiteral("人员"), {"性别", "政治面貌", "工资"});
        // Branches of the other builders under the same root, for the date, level and empty nodes.
        const QString table = QStringLiteral("人员");
        // Stays valid while branches are added, since the root itself is neither moved nor
        // replaced.
        GroupNode* root = t.firstNode();
        // Builds a tree of its own and moves the nodes below its root under a new field node of
        // the common tree. The field node is skipped by the condition, so its name can be free
        // text such as 出生年 and need not be a column.
        auto branch = [&](const QString& name, auto build) {
            GroupTree part;
            build(part);
            GroupNode* node = root->addChild(GroupNodeKind::Field, name);
            for (auto& c : part.firstNode()->children) {
                // The old parent is the root of the temporary tree, which is destroyed when the
                // lambda returns. Without this line the node would point to freed memory, and
                // conditions follow the parents to collect a path.
                c->parent = node;
                // Ownership passes to the new node; the temporary tree keeps empty pointers, which
                // it can destroy without harm to the moved nodes.
                node->children.push_back(std::move(c));
            }
        };
        // The same date column three times, by year, month and day, so that a path picks the
        // period length by its branch name.
        for (const auto& [name, grouping] : {std::pair{"出生年", 1}, std::pair{"出生月", 2}, std::pair{"出生日", 0}})
            branch(QString::fromUtf8(name), [&](GroupTree& p) {
                p.dateGrouping = grouping;
                BuildClassTree(p, app, table, "出生日期", "", "", "");
            });
        branch(QStringLiteral("部门"), [&](GroupTree& p) { BuildClassTree(p, app, table, "部门", "科室", "", ""); });
        branch(QStringLiteral("空部门"), [&](GroupTree& p) { BuildValueTree(p, app, table, "部门"); });

        // Plain pointers into the common tree, kept in selection order, because the order of the
        // groups in the condition depends on it.
        QList<const GroupNode*> selected;
        for (const QStringList& path : paths) {
            const GroupNode* n = find(t, path);
            QVERIFY2(n, qPrintable(path.join('/')));
            selected << n;
        }
        // A value from before the call, which must be gone even when the selection yields no
        // condition.
        QString result = QStringLiteral("old");
        ConditionFromTree(App, selected, staff.get(), result);
        QCOMPARE(result, condition);
        // An empty condition would leave a where clause with nothing behind it, so the row with -1
        // stops at the text comparison.
        if (rows >= 0)
            QCOMPARE(countWhere(result), rows);
    }

    // Neither a field missing in the dataset nor a malformed date lets an exception out of
    // ConditionFromTree; the result is emptied, and the old text does not survive.
    void conditionErrorsGiveNothing()
    {
        GroupTree t;
        BuildClassTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"), QString(), QString(), QString());
        zel::db::Query other(&lib->db());
        other.setSql(QStringLiteral("select 姓名 from 人员"));
        other.open();
        QString result = QStringLiteral("old");
        ConditionFromTree(App, {find(t, {"全部", "研发部"})}, &other, result); // the dataset lacks 部门
        QCOMPARE(result, QString());
        // Made by hand, since a builder reads real dates and would not produce month 13.
        // PeriodCondition throws ConversionError for a text it cannot convert; here the caller
        // sees an empty condition.
        GroupNode bad;
        bad.kind = GroupNodeKind::Date;
        bad.field = QStringLiteral("出生日期");
        bad.value = QStringLiteral("1985-13");
        ConditionFromTree(App, {&bad}, staff.get(), result);
        QCOMPARE(result, QString());
    }

    // The values tested are a part of those in the table. The others, such as "axxb", "OBrien" or
    // "5050%", are there to be selected by mistake.
    void exactValues_data()
    {
        QTest::addColumn<QString>("value");
        for (const char* v :
             {"O'Brien", "O''Brien", "a*b", "a%b", "a_b", "a?b", "[ab]", "a#b", "50%", "a\"b", "x or 1=1", "'"})
            QTest::newRow(v) << QString::fromUtf8(v);
    }
    void exactValues()
    {
        QFETCH(QString, value);
        // Filled by the first data row and kept for the later ones. A second fill would double
        // every value and break the counts of 1 below.
        if (lib->db().scalar(QStringLiteral("select count(*) from 特殊")).toInt() == 0) {
            for (const QString& v : Special)
                lib->db().execute(QStringLiteral("insert into 特殊 values (:v, '甲')"), {{"v", v}});
        }
        // Opened after the fill, so that its rows include the values.
        zel::db::Query rows(&lib->db());
        rows.setSql(QStringLiteral("select * from 特殊"));
        rows.open();

        // With counts the node's text carries a suffix, and the condition must still come out of
        // the bare value.
        for (bool counts : {false, true}) {
            GroupTree t;
            t.showCounts = counts;
            BuildValueTree(t, app, QStringLiteral("特殊"), QStringLiteral("值"));
            const GroupNode* node = nullptr;
            // Searched by value instead of text, because with counts the text would be "a*b(1)".
            for (const auto& c : t.firstNode()->children)
                if (c->value == value)
                    node = c.get();
            QVERIFY(node);
            // -1 marks a node that was built without counting, as distinct from a counted 0.
            QCOMPARE(node->count, counts ? 1 : -1);

            QString condition;
            ConditionFromTree(App, {node}, &rows, condition);
            QVERIFY(!condition.isEmpty());
            // One row must match. Read as a pattern, "a*b" would also select "axxb", "acb" and
            // "a1b"; the query after this one checks that the row found is the right one.
            QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from 特殊 where ") + condition).toInt(), 1);
            QCOMPARE(lib->db().scalar(QStringLiteral("select 值 from 特殊 where ") + condition).toString(), value);

            QString filter;
            // The filter is evaluated by the dataset and the condition above by the database, so
            // both have to treat the special characters literally.
            QVERIFY(NodeFilter(*node, QStringLiteral("[类]='甲'"), &rows, filter));
            rows.setFilter(filter);
            rows.setFiltered(true);
            QCOMPARE(rows.recordCount(), 1);
            QCOMPARE(rows.fieldByName(QStringLiteral("值"))->asString(), value);
            // The second pass uses the same dataset and starts from the unfiltered rows.
            rows.setFiltered(false);
        }
    }

    void nodeFilter_data()
    {
        QTest::addColumn<QStringList>("path"); // in a three-level tree of 部门, 科室, 组
        QTest::addColumn<QString>("rowFilter");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<int>("rows");
        // The root adds no restriction of its own, so the row filter comes back as it is, without
        // brackets.
        QTest::newRow("root gives the row filter") << QStringList{"全部"} << "[工资]>=100"
                                                   << "[工资]>=100" << 4;
        QTest::newRow("first level") << QStringList{"全部", "研发部"} << ""
                                     << "[部门]='研发部'" << 3;
        // A node below the first level repeats the values of its parents, from the top down.
        QTest::newRow("second level") << QStringList{"全部", "研发部", "一科"} << ""
                                      << "[部门]='研发部' and [科室]='一科'" << 2;
        QTest::newRow("third level") << QStringList{"全部", "研发部", "一科", "B"} << ""
                                     << "[部门]='研发部' and [科室]='一科' and [组]='B'" << 1;
        // Without the brackets and would bind before or: the four men of any department and one
        // woman of 研发部 would pass, five rows instead of three.
        QTest::newRow("row filter in brackets") << QStringList{"全部", "研发部"} << "[性别]='男' or [性别]='女'"
                                                << "([性别]='男' or [性别]='女') and [部门]='研发部'" << 3;
    }
    void nodeFilter()
    {
        QFETCH(QStringList, path);
        QFETCH(QString, rowFilter);
        QFETCH(QString, filter);
        QFETCH(int, rows);
        GroupTree t;
        BuildClassTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"), QStringLiteral("科室"),
                       QStringLiteral("组"), QString());
        QString result;
        // A wrong path would make find return null, and this line would dereference it; the paths
        // in the data must match the tree built without counts.
        QVERIFY(NodeFilter(*find(t, path), rowFilter, staff.get(), result));
        QCOMPARE(result, filter);
        staff->setFilter(result);
        staff->setFiltered(true);
        QCOMPARE(staff->recordCount(), rows);
    }

    // The empty value itself brings an or into the filter, so both sides need their brackets to be
    // combined with and.
    void emptyValueFilterStaysInsideTheRowFilter()
    {
        GroupTree t;
        BuildValueTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"));
        // Without counts the text of the empty node is an empty string, so the path ends in one.
        const GroupNode* empty = find(t, {"全部", ""});
        QVERIFY(empty);
        QString filter;
        QVERIFY(NodeFilter(*empty, QStringLiteral("[性别]='男' or [性别]='女'"), staff.get(), filter));
        QCOMPARE(filter, QStringLiteral("([性别]='男' or [性别]='女') and ([部门] is null or [部门]='')"));
        staff->setFilter(filter);
        staff->setFiltered(true);
        QCOMPARE(staff->recordCount(), 1); // 周十; 王六 has no 性别
        // A node that sets no filter: a field node.
        GroupTree fields;
        BuildFieldGroupTree(fields, app, QStringLiteral("人员"), {"性别", "政治面貌"});
        // The return value says whether the node has a filter at all. Like the root, a field node
        // stands for no value, but the root returns true with the row filter.
        QVERIFY(!NodeFilter(*find(fields, {"全部", "性别"}), QString(), staff.get(), filter));
        // A date node filters its period.
        GroupTree years;
        years.dateGrouping = 1;
        BuildClassTree(years, app, QStringLiteral("人员"), QStringLiteral("出生日期"), QString(), QString(), QString());
        QVERIFY(NodeFilter(*find(years, {"全部", "1985"}), QString(), staff.get(), filter));
        QCOMPARE(filter, QStringLiteral("([出生日期]>=#1985-01-01# and [出生日期]<#1986-01-01#)"));
        // Filtering is still on from above, so the new text takes effect at once and replaces the
        // old filter.
        staff->setFilter(filter);
        QCOMPARE(staff->recordCount(), 2);
    }

    // The routine column picks the function to call. The texts are compared exactly, including
    // leading and double blanks, so a change in spacing fails here as well.
    void dialectConditions_data()
    {
        QTest::addColumn<QString>("routine");
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::newRow("year, Jet") << "period"
                                   << "jet"
                                   << "2018"
                                   << "([f]>=#2018-01-01# and [f]<#2019-01-01#)";
        QTest::newRow("month, Jet") << "period"
                                    << "jet"
                                    << "2016-02"
                                    << "([f]>=#2016-02-01# and [f]<#2016-03-01#)";
        // The upper bound rolls over into January of the next year, where adding one to the month
        // alone would give 13.
        QTest::newRow("December, Jet") << "period"
                                       << "jet"
                                       << "2018-12"
                                       << "([f]>=#2018-12-01# and [f]<#2019-01-01#)";
        QTest::newRow("year, other") << "period"
                                     << "ansi"
                                     << "2018"
                                     << "([f]>='2018-01-01' and [f]<'2019-01-01')";
        // The xBase form compares texts made by dtoc and closes the range with the last day of the
        // period, here February 29, where the other dialects exclude the first day of the next
        // one.
        QTest::newRow("month, xBase") << "period"
                                      << "xbase"
                                      << "2016-02"
                                      << "(dtoc([f])>='2016-02-01' and dtoc([f])<='2016-02-29')";
        QTest::newRow("year, xBase") << "period"
                                     << "xbase"
                                     << "2018"
                                     << "(dtoc([f])>='2018-01-01' and dtoc([f])<='2018-12-31')";
        QTest::newRow("day, Jet") << "day"
                                  << "jet"
                                  << "2018-12-31"
                                  << "([f]>=#2018-12-31# and [f]<#2019-01-01#)";
        QTest::newRow("leap day, other") << "day"
                                         << "ansi"
                                         << "2016-02-29"
                                         << "([f]>='2016-02-29' and [f]<'2016-03-01')";
        // A day in xBase compares dates made by ctod and excludes the next day, unlike the period
        // form with its two included ends.
        QTest::newRow("day, xBase") << "day"
                                    << "xbase"
                                    << "2018-09-01"
                                    << "([f]>=ctod('2018-09-01') and [f]<ctod('2018-09-02'))";
        // Excludes the limit itself, while the network form after it includes it: a difference of
        // exactly 30 matches there and not here.
        QTest::newRow("below, Jet") << "range"
                                    << "jet"
                                    << "30岁以下"
                                    << " DateDiff(\"yyyy\", [f],Now())<30";
        QTest::newRow("below, network") << "range"
                                        << "network"
                                        << "30岁以下"
                                        << " DateDiff(\"yyyy\", [f],getdate())<=30";
        // Jet counts days and divides by 365, while the network form compares calendar years and
        // includes the limit.
        QTest::newRow("above, Jet") << "range"
                                    << "jet"
                                    << "60岁以上"
                                    << " DateDiff(\"d\", [f],Now()) /365 >60";
        QTest::newRow("above, network") << "range"
                                        << "network"
                                        << "5年以上"
                                        << " DateDiff(\"yyyy\", [f],getdate())>=5";
        // Both ends are included, so differences of 20 and of 30 match.
        QTest::newRow("between, Jet") << "range"
                                      << "jet"
                                      << "20-30岁"
                                      << " DateDiff(\"yyyy\", [f],Now())>=20 and  DateDiff(\"yyyy\", [f],Now())<=30";
        QTest::newRow("between, network")
            << "range"
            << "network"
            << "20-30年"
            << " DateDiff(\"yyyy\", [f],getdate())>=20 and  DateDiff(\"yyyy\", [f],getdate())<=30";
        // When the low part is not a number, both limits become 0, the readable 30 included, and
        // no error is raised.
        QTest::newRow("low number not a number")
            << "range"
            << "jet"
            << "x-30岁"
            << " DateDiff(\"yyyy\", [f],Now())>=0 and  DateDiff(\"yyyy\", [f],Now())<=0";
        // A text without a range sign gives the same number as lower and upper limit, which
        // amounts to equality.
        QTest::newRow("plain number") << "range"
                                      << "jet"
                                      << "35"
                                      << " DateDiff(\"yyyy\", [f],Now())>=35 and  DateDiff(\"yyyy\", [f],Now())<=35";
        // Names in brackets in every dialect but Oracle's, which cannot read them.
        QTest::newRow("value, Jet") << "value"
                                    << "jet"
                                    << "男"
                                    << "[f]='男'";
        QTest::newRow("value, network") << "value"
                                        << "network"
                                        << "男"
                                        << "[f]='男'";
        QTest::newRow("value, xBase") << "value"
                                      << "xbase"
                                      << "男"
                                      << "[f]='男'";
        QTest::newRow("value, Oracle") << "value"
                                       << "oracle"
                                       << "男"
                                       << "f='男'";
        // The test for an empty text is kept beside the test for Null, as in the other dialects;
        // just the brackets around the name go.
        QTest::newRow("empty value, Oracle") << "value"
                                             << "oracle"
                                             << ""
                                             << "(f is null or f='')";
        QTest::newRow("year, Oracle") << "period"
                                      << "oracle"
                                      << "2018"
                                      << "(f>='2018-01-01' and f<'2019-01-01')";
        QTest::newRow("day, Oracle") << "day"
                                     << "oracle"
                                     << "2018-09-01"
                                     << "(f>='2018-09-01' and f<'2018-09-02')";
        QTest::newRow("below, Oracle") << "range"
                                       << "oracle"
                                       << "30岁以下"
                                       << " DateDiff(\"yyyy\", f,Now())<30";
    }
    void dialectConditions()
    {
        QFETCH(QString, routine);
        QFETCH(QString, dialect);
        QFETCH(QString, input);
        QFETCH(QString, text);
        setDialect(dialect);
        QString result;
        if (routine == QStringLiteral("period"))
            PeriodCondition(QStringLiteral("f"), input, result);
        else if (routine == QStringLiteral("day"))
            DayCondition(QStringLiteral("f"), input, result);
        else if (routine == QStringLiteral("range"))
            RangeCondition(App, QStringLiteral("f"), input, result);
        else {
            // A lone node without parent, children or kind is taken as a single value. No dataset
            // is passed, so there is no field type to look up, and the value comes out quoted.
            GroupNode node;
            node.field = QStringLiteral("f");
            node.value = input;
            ConditionFromTree(App, {&node}, nullptr, result);
        }
        QCOMPARE(result, text);
    }

    // In the application 人员档案 this column holds year and month as text. The expression takes the
    // first four and the last two characters and appends a day: 1980 and 05 become '1980-05-01',
    // which cdate converts.
    void birthMonthColumn()
    {
        setDialect(QStringLiteral("jet"));
        const QString archive = QStringLiteral("人员档案");
        QString result;
        RangeCondition(archive, QStringLiteral("出生年月"), QStringLiteral("30岁以下"), result);
        // The limit is included for this column, where the ordinary Jet form for the same input
        // has <30.
        QCOMPARE(result,
                 QStringLiteral(" DateDiff(\"yyyy\", cdate(left(出生年月,4)+'-'+right(出生年月,2)+'-01'),Now())<=30"));
        RangeCondition(archive, QStringLiteral("出生年月"), QStringLiteral("20-30岁"), result);
        QCOMPARE(result,
                 QStringLiteral(
                     " DateDiff(\"yyyy\",cdate(left(出生年月,4)+'-'+right(出生年月,2)+'-01'),Now())>=20 and  "
                     "DateDiff(\"yyyy\",cdate(left(出生年月,4)+'-'+right(出生年月,2)+'-01'),Now())<=30"));

        // In another application the column of that name is a date.
        RangeCondition(App, QStringLiteral("出生年月"), QStringLiteral("30岁以下"), result);
        // The special case depends on the title and the column name together; with another title
        // the usual bracketed name and <30 return.
        QCOMPARE(result, QStringLiteral(" DateDiff(\"yyyy\", [出生年月],Now())<30"));
    }

    void periodsAgainstTheTable()
    {
        // A date-time on the period's last day is in; the first moment of the next period is out.
        setDialect(QStringLiteral("jet"));
        // Counts over the log table, whose four times lie on the edges of 2018.
        auto count = [&](const QString& condition) {
            return lib->db().scalar(QStringLiteral("select count(*) from 日志 where ") + condition).toInt();
        };
        QString c;
        PeriodCondition(QStringLiteral("时间"), QStringLiteral("2018"), c);
        // The last second of 2018 and its first day are in; the first moment of 2019 and noon on
        // the last day of 2017 are out.
        QCOMPARE(count(c), 2);
        PeriodCondition(QStringLiteral("时间"), QStringLiteral("2018-12"), c);
        QCOMPARE(count(c), 1);
        DayCondition(QStringLiteral("时间"), QStringLiteral("2018-12-31"), c);
        QCOMPARE(count(c), 1);
        DayCondition(QStringLiteral("时间"), QStringLiteral("2017-12-31"), c);
        QCOMPARE(count(c), 1);
        // Called directly, the routines throw on a text that is no year or no existing day,
        // whereas ConditionFromTree turns such a failure into an empty result.
        QVERIFY_THROWS_EXCEPTION(ConversionError, PeriodCondition(QStringLiteral("时间"), QStringLiteral("18年"), c));
        QVERIFY_THROWS_EXCEPTION(ConversionError,
                                 DayCondition(QStringLiteral("时间"), QStringLiteral("2018-02-30"), c));
        QCOMPARE(MonthLength(2016, 2), 29);
        QCOMPARE(MonthLength(2018, 2), 28);
        QCOMPARE(MonthLength(2018, 12), 31);
        // A month outside 1 to 12 gives 0 and no exception.
        QCOMPARE(MonthLength(2018, 13), 0);
    }

    // A suffix is a number in brackets at the very end of the text, and it is looked for when the
    // tree shows counts.
    void stripCountSuffix_data()
    {
        QTest::addColumn<bool>("counts");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("stripped");
        QTest::newRow("count") << true << "男(12)"
                               << "男";
        // One suffix is removed, the last; a bracket that belongs to the value stays.
        QTest::newRow("bracket in the value") << true << "设备(旧)(3)"
                                              << "设备(旧)";
        // The blank left at the end goes together with the count.
        QTest::newRow("blank before the count") << true << "设备 (3)"
                                                << "设备";
        QTest::newRow("no count") << true << "设备(旧)"
                                  << "设备(旧)";
        QTest::newRow("zero") << true << "未知(0)"
                              << "未知";
        QTest::newRow("not at the end") << true << "a(3)b"
                                        << "a(3)b";
        QTest::newRow("empty value") << true << "(2)"
                                     << "";
        // Without counts a bracketed number at the end is part of the value and must be kept.
        QTest::newRow("counts not shown") << false << "型号(2)"
                                          << "型号(2)";
    }
    void stripCountSuffix()
    {
        QFETCH(bool, counts);
        QFETCH(QString, text);
        QFETCH(QString, stripped);
        QString result;
        StripCountSuffix(text, counts, result);
        QCOMPARE(result, stripped);
    }

    void itemsAndCopies()
    {
        GroupTree t;
        // Gives the item texts their suffixes, so that the checks below can tell the displayed
        // text from the value behind it.
        t.showCounts = true;
        BuildClassTree(t, app, QStringLiteral("人员"), QStringLiteral("部门"), QStringLiteral("科室"), QString(),
                       QString());
        QStandardItemModel model;
        // Watches the model's signals and indexes from here on and fails the test if filling
        // breaks the rules of the item model.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        FillGroupItems(t, model);
        QCOMPARE(model.rowCount(), 1);
        // The third child of the single root item, after Lab and 销售部.
        const QModelIndex dept = model.index(2, 0, model.index(0, 0));
        QCOMPARE(dept.data().toString(), QStringLiteral("研发部(3)"));
        // The same address, not an equal copy: an item refers to the node inside the tree, so it
        // is good only while the tree keeps that node.
        QCOMPARE(GroupNodeOf(dept), find(t, {"全部", "研发部(3)"}));
        QCOMPARE(dept.data(GroupImageRole).toInt(), GroupImageLevelValue);
        // The overload for an item is used here, the one for an index above. Its value is bare
        // although the item's text shows a count.
        QCOMPARE(GroupNodeOf(model.itemFromIndex(model.index(1, 0, dept)))->value, QStringLiteral("一科"));
        QCOMPARE(GroupNodeOf(QModelIndex()), nullptr);
        // Filling a model that already has content, under the eyes of the tester.
        FillGroupItems(t, model); // filled again after a rebuild

        // A copy stands for the same values on its own.
        GroupTree copy = t;
        // Destroys the original nodes, so what follows can work only if the copy has nodes and
        // parent links of its own.
        t.clear();
        QString condition;
        // The path is found by texts with counts, but the condition is made from the values of 一科
        // and its parent; with the suffixes in it no row would match.
        ConditionFromTree(App, {find(copy, {"全部", "研发部(3)", "一科(2)"})}, staff.get(), condition);
        QCOMPARE(countWhere(condition), 2);
        // Levels count from 0 at the root, so 部门 is 1 and 科室 is 2.
        QCOMPARE(find(copy, {"全部", "研发部(3)", "一科(2)"})->level(), 2);
    }

    void groupFields()
    {
        // Puts the stored text back to a known start, because the table outlives this test and its
        // last save leaves a blank there.
        lib->db().execute(QStringLiteral("update usys_system set GroupText='性别' where AppTitle='人员'"));
        QStringList list{"old"};
        LoadGroupFields(App, list);
        // The list is replaced, not appended to, so the old entry is gone.
        QCOMPARE(list, QStringList{"性别"});
        // One field per line; the line end behind the last name must not come back as an empty
        // entry.
        SaveGroupFields(App, QStringLiteral("性别\r\n政治面貌\r\n"));
        LoadGroupFields(App, list);
        QCOMPARE(list, (QStringList{"性别", "政治面貌"}));
        SaveGroupFields(App, QString());
        // An empty selection is stored as a single blank, and loading it below gives an empty list
        // instead of one blank name.
        QCOMPARE(lib->db().scalar(QStringLiteral("select GroupText from usys_system where AppTitle='人员'")).toString(),
                 QStringLiteral(" "));
        LoadGroupFields(App, list);
        QCOMPARE(list, QStringList{});
    }
};

QTEST_MAIN(TestGroupTree)
#include "GroupTreeTest.moc"
