// The grid column decided for each field of a table from the dictionary: shown or not, title,
// read-only mark, pick list, footers and width; the field list of the view settings; the footer
// rows and their labels.

#include "../tablewindow/TableFixture.h"

#include "dataview/ColumnPlan.h"
#include "library/core/Session.h"
#include "platform/db/Query.h"

#include <QTest>

using namespace zel;

namespace {

const QString App = QStringLiteral("档案");

// Gives a footer cell the word that the footers column of the test data uses for it. A label cell
// gives its own text, so a first column with three labels joins to "合计 平均 记数".
QString footerText(const PlannedFooter& f)
{
    switch (f.kind) {
    case FooterCellKind::None:
        return QStringLiteral("-");
    case FooterCellKind::Sum:
        return QStringLiteral("sum");
    case FooterCellKind::Average:
        return QStringLiteral("avg");
    case FooterCellKind::Count:
        return QStringLiteral("count");
    case FooterCellKind::Label:
        return f.label;
    }
    // Reached only by a value outside the listed kinds. The switch has no default, so a compiler
    // that checks enum switches can report a kind added later.
    return {};
}

// A database with one table and its dictionary entries, plus the call that plans the columns from
// them. The fields are read back from the database, so the planner gets the types and sizes that a
// real query reports.
class PlanFixture : public TableFixture {
public:
    PlanFixture()
    {
        // The column choice matters: 文件kzm has its partner 文件, while 附件kzm has no 附件 beside it.
        // extensionColumns depends on that difference. Removing 工资's or 姓名's footer entries below
        // would change the number of footer rows everywhere.
        exec(QStringLiteral(
            "create table 档案 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 varchar(20), "
            "性别 varchar(2), 出生日期 DateTime, 工资 Currency, 年龄 integer, 地址 varchar(200), 照片 image, "
            "文件 varchar(100), 文件kzm varchar(10), 附件kzm varchar(10), UserID varchar(20), 备注 Text, "
            "ShareMemo Text)"));
        // A sum asked for on a text that is also the first column: the expected cells are the row
        // labels, not a sum.
        dict(App, QStringLiteral("编号"), {{"fvtSum", true}});
        // Both captions are set so that the grid title must win over CField. Its outer blanks must
        // go too: the expected title is "基本|姓名".
        dict(App, QStringLiteral("姓名"),
             {{"CField", "职工姓名"}, {"GridTitleCaption", " 基本|姓名 "}, {"fvtCount", true}});
        dict(App, QStringLiteral("性别"), {{"IsDefine", 1}, {"Range", "男\r\n女"}});
        // Has a value list just as 性别 does, yet the expected pick list is empty because the field
        // is a date.
        dict(App, QStringLiteral("出生日期"), {{"IsDefine", 1}, {"Range", "甲\r\n乙"}, {"readonly", true}});
        dict(App, QStringLiteral("工资"), {{"fvtSum", true}, {"fvtAvg", true}, {"readonly", true}});
        dict(App, QStringLiteral("年龄"), {{"IsDefine", 2}, {"Minvalue", 18}, {"Maxvalue", 60}});
        // The upper-case ending is deliberate: extensionColumns expects this caption to turn into
        // "附件扩展名".
        dict(App, QStringLiteral("附件kzm"), {{"CField", "附件KZM"}});
    }

    // The table holds no rows here; the query is opened for its field descriptions. They are
    // copied by name, type and size, so the result does not depend on the query once it is gone.
    QList<FieldInfo> fields()
    {
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select * from 档案"));
        q.open();
        QList<FieldInfo> out;
        for (zel::db::Field* f : q.fields())
            out << FieldInfo{f->name(), f->type(), f->size()};
        return out;
    }

    // Plans the columns for a dictionary title, which need not be a table's name: the fields come
    // from 档案 in each case. An empty field list gives the columns of the whole table. The fixed
    // character width of 7 keeps the expected widths independent of any font.
    ColumnPlan plan(const QString& title, const QString& fieldList = QString(), bool administrator = true)
    {
        ColumnPlanOptions options;
        options.administrator = administrator;
        options.charWidth = 7;
        return PlanGridColumns(title, fields(), fieldList, options);
    }
};

// The pointer goes into the plan's own list, so it is valid only while that plan lives. A null
// result means that the field got no column.
const PlannedColumn* column(const ColumnPlan& plan, const QString& field)
{
    for (const PlannedColumn& c : plan.columns)
        if (c.fieldName == field)
            return &c;
    return nullptr;
}

} // namespace

// Each test builds its own PlanFixture, so dictionary changes made in one do not reach the next.
// columnDecision checks a single column per data row; the other tests look at what depends on
// several columns together.
class ColumnPlanTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columnDecision_data();
    void columnDecision();
    void footerRowsFollowTheKindsThatExist();
    void fieldListOrderAndUnknownNames();
    void extensionColumns();
    void closedListsAndWriteRights();
};

// The values of a row are streamed in the order in which the columns are added here, so a new
// column needs a value at the same place in every row.
void ColumnPlanTest::columnDecision_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<bool>("hasColumn");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QStringList>("pickList");
    QTest::addColumn<QString>("footers"); // one entry per footer row: sum, avg, count, -, or a label
    QTest::addColumn<int>("width");       // -1: not checked
    QTest::addColumn<bool>("titleButton");
    // With hasColumn false the test stops early, so the remaining values of this row are mere
    // fillers.
    QTest::newRow("auto-number: no column")
        << "ID" << true << false << "" << false << QStringList() << "" << -1 << true;
    QTest::newRow("ShareMemo: no column")
        << "ShareMemo" << true << false << "" << false << QStringList() << "" << -1 << true;
    // Three footer rows exist because 工资 asks for sum and average and 姓名 for a count. The width is
    // 10 characters * 7 + 4 = 74; in the same way 姓名 gets 20 * 7 + 4 = 144 and 性别 2 * 7 + 4 = 18.
    QTest::newRow("first column labels the footer rows")
        << "编号" << true << true << "编号" << false << QStringList() << "合计 平均 记数" << 74 << true;
    QTest::newRow("grid title, count footer")
        << "姓名" << true << true << "基本|姓名" << false << QStringList() << "- - count" << 144 << true;
    QTest::newRow("value list") << "性别" << true << true << "性别" << false << QStringList{"男", "女"} << "- - -" << 18
                                << true;
    QTest::newRow("date: no pick list, read-only")
        << "出生日期" << true << true << "出生日期" << true << QStringList() << "- - -" << -1 << true;
    QTest::newRow("read-only money with sum and average")
        << "工资" << true << true << "工资" << true << QStringList() << "sum avg -" << -1 << true;
    QTest::newRow("number range: no pick list")
        << "年龄" << true << true << "年龄" << false << QStringList() << "- - -" << -1 << true;
    // By the same sum, 200 characters would take 200 * 7 + 4 = 1404, far above the limit.
    QTest::newRow("wide text cut to 150")
        << "地址" << true << true << "地址" << false << QStringList() << "- - -" << 150 << true;
    QTest::newRow("picture: no title button")
        << "照片" << true << true << "照片" << false << QStringList() << "- - -" << -1 << false;
    QTest::newRow("memo: no title button")
        << "备注" << true << true << "备注" << false << QStringList() << "- - -" << -1 << false;
    // This row and the next differ in the administrator flag alone, which shows that the read-only
    // mark comes from the user and not from the dictionary.
    QTest::newRow("UserID editable for an administrator")
        << "UserID" << true << true << "UserID" << false << QStringList() << "- - -" << -1 << true;
    QTest::newRow("UserID read-only for a user")
        << "UserID" << false << true << "UserID" << true << QStringList() << "- - -" << -1 << true;
}

void ColumnPlanTest::columnDecision()
{
    QFETCH(QString, field);
    QFETCH(bool, administrator);
    QFETCH(bool, hasColumn);
    QFETCH(QString, title);
    QFETCH(bool, readOnly);
    QFETCH(QStringList, pickList);
    QFETCH(QString, footers);
    QFETCH(int, width);
    QFETCH(bool, titleButton);
    PlanFixture f;
    const ColumnPlan plan = f.plan(App, QString(), administrator);
    const PlannedColumn* c = column(plan, field);
    // Compared before the early return, so a missing column fails here when one is expected and is
    // never dereferenced.
    QCOMPARE(c != nullptr, hasColumn);
    if (!c)
        return;
    QCOMPARE(c->title, title);
    QCOMPARE(c->readOnly, readOnly);
    // The background must follow the read-only mark; -1 stands for no colour of its own. The cast
    // gives both branches and the compared value one type, which QCOMPARE needs.
    QCOMPARE(c->background, readOnly ? ReadOnlyColumnColor : qint64(-1));
    QCOMPARE(c->pickList, pickList);
    QStringList cells;
    for (const PlannedFooter& foot : c->footers)
        cells << footerText(foot);
    QCOMPARE(cells.join(QLatin1Char(' ')), footers);
    if (width >= 0)
        QCOMPARE(c->width, width);
    QCOMPARE(c->titleButton, titleButton);
    QVERIFY(plan.fileOperations); // the picture got a column
}

void ColumnPlanTest::footerRowsFollowTheKindsThatExist()
{
    PlanFixture f;
    const QString other = QStringLiteral("档案2");
    f.dict(other, QStringLiteral("工资"), {{"fvtSum", true}});
    f.dict(other, QStringLiteral("姓名"), {{"fvtCount", true}, {"fvtSum", true}}); // a text has no sum
    // No column here asks for an average, so there are two footer rows and each column has two
    // cells, in the order sum, count.
    const ColumnPlan plan = f.plan(other, QStringLiteral("编号,姓名,工资"));
    QCOMPARE(plan.footerRows, QList<FooterRowKind>({FooterRowKind::Sum, FooterRowKind::Count}));
    QCOMPARE(plan.columns[0].footers,
             QList<PlannedFooter>(
                 {{FooterCellKind::Label, QStringLiteral("合计")}, {FooterCellKind::Label, QStringLiteral("记数")}}));
    QCOMPARE(plan.columns[1].footers, QList<PlannedFooter>({{}, {FooterCellKind::Count, {}}}));
    QCOMPARE(plan.columns[2].footers, QList<PlannedFooter>({{FooterCellKind::Sum, {}}, {}}));

    // Without system tables nothing is summed, and the titles are the field names.
    session().ExternalSourceMode = true;
    // The same title as in the other tests, whose dictionary does hold sums, a grid title and a
    // value list. The checks below therefore fail if any of these entries is still used.
    ColumnPlanOptions options;
    options.externalSource = true;
    const ColumnPlan external = PlanGridColumns(App, f.fields(), QString(), options);
    QVERIFY(external.footerRows.isEmpty());
    QCOMPARE(column(external, QStringLiteral("姓名"))->title, QStringLiteral("姓名"));
    QVERIFY(column(external, QStringLiteral("性别"))->pickList.isEmpty());
}

void ColumnPlanTest::fieldListOrderAndUnknownNames()
{
    PlanFixture f;
    // The list decides the order: 姓名 comes first although the table has 编号 before it. Blanks
    // around a name are dropped, and a name without a field is skipped without leaving a gap.
    const ColumnPlan plan = f.plan(App, QStringLiteral(" 姓名 ,不存在,编号"));
    QStringList names;
    for (const PlannedColumn& c : plan.columns)
        names << c.fieldName;
    QCOMPARE(names, QStringList({"姓名", "编号"}));
    // The picture is not in the list, so it gets no column and there are no file operations.
    QVERIFY(!plan.fileOperations);
}

void ColumnPlanTest::extensionColumns()
{
    PlanFixture f;
    const ColumnPlan plan = f.plan(App);
    // The column is still planned but hidden, because its partner 文件 is in the table.
    QVERIFY(!column(plan, QStringLiteral("文件kzm"))->visible);
    const PlannedColumn* orphan = column(plan, QStringLiteral("附件kzm"));
    QVERIFY(orphan->visible);
    QCOMPARE(orphan->title, QStringLiteral("附件扩展名"));
    // The note names the orphan by its caption without the ending. The two trailing blanks belong
    // to the text.
    QCOMPARE(plan.remarkNote, QStringLiteral("(\"附件\"双击打开!)  "));
}

// A value list that the dictionary closes (ChooseInput) is a closed list, also the public one a
// field falls back to; a field right that denies writing makes a user's column read-only, never
// an administrator's.
void ColumnPlanTest::closedListsAndWriteRights()
{
    PlanFixture f;
    f.exec(QStringLiteral("update usys_dict set ChooseInput=true where EField='性别'"));
    // 地址 has no entry under the application's own title, so the list found below can come only
    // from this one.
    f.dict(QStringLiteral(""), QStringLiteral("地址"),
           {{"IsDefine", 1}, {"Range", "城东\r\n城西"}, {"ChooseInput", true}});
    f.exec(QStringLiteral("update usys_dict set ChooseInput=true where EField='编号'")); // closed, but no list
    f.insert(QStringLiteral("usys_dispField"),
             {{"Uid", "wangwu"}, {"TableID", 1}, {"FieldName", "姓名"}, {"WriteRight", false}, {"ReadRight", true}});
    // The user must be set before the rights are read: FieldWriteRights is given just the table's
    // ID, which matches TableID 1 in the row above.
    session().LoggedInUser = QStringLiteral("wangwu");
    ColumnPlanOptions options;
    options.writeDenied = FieldWriteRights(QStringLiteral("1"));
    const ColumnPlan user = PlanGridColumns(App, f.fields(), QString(), options);
    QVERIFY(column(user, QStringLiteral("性别"))->closedList);
    const PlannedColumn* address = column(user, QStringLiteral("地址"));
    QCOMPARE(address->pickList, QStringList({"城东", "城西"}));
    QVERIFY(address->closedList);
    QVERIFY(!column(user, QStringLiteral("编号"))->closedList);
    QVERIFY(column(user, QStringLiteral("姓名"))->readOnly);
    QVERIFY(!column(user, QStringLiteral("地址"))->readOnly);
    // The denied fields stay in the options, so the flag alone must lift the read-only mark.
    options.administrator = true;
    // The plan is a temporary that lives to the end of the full expression, so the pointer from
    // column is still valid when readOnly is read.
    QVERIFY(!column(PlanGridColumns(App, f.fields(), QString(), options), QStringLiteral("姓名"))->readOnly);
}

QTEST_MAIN(ColumnPlanTest)
#include "ColumnPlanTest.moc"
