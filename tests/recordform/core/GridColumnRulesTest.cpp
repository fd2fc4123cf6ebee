// The columns of the record form's grids: the fields each grid shows by its name, the saved list,
// the detail links, the "kzm" companions and the unit columns, in the form and its display twin;
// and the titles of the calculated fields' columns.

#include "recordform/core/GridColumnRules.h"
#include "library/records/DetailBinding.h"

#include <QTest>

using namespace zel;
using namespace zel::form;

namespace {

// A detail table: its link field 设备编号 (first link of detail 1), 年度 (second link of detail 2),
// an attachment with its extension, a field whose "kzm" names no field, the unit columns and the
// fields never listed.
const QList<DetailFieldInfo> Fields = {
    {QStringLiteral("ID"), true, false},
    {QStringLiteral("设备编号")},
    {QStringLiteral("年度")},
    {QStringLiteral("照片")},
    {QStringLiteral("照片KZM")},
    {QStringLiteral("kzm说明")},
    {QStringLiteral("单位名称")},
    {QStringLiteral("二级单位")},
    {QStringLiteral("ShareMemo")},
    {QStringLiteral("userid")},
    {QStringLiteral("小计"), false, true},
};

// Both sides of a link get the same field name. An empty second name makes a link on one field.
DetailLink linkOf(const QString& detailField1, const QString& detailField2)
{
    DetailLink link;
    link.masterField1 = link.detailField1 = detailField1;
    link.masterField2 = link.detailField2 = detailField2;
    return link;
}

// Position 0 belongs to detail 1, so a grid resolved to detail n is checked against entry n - 1.
const QList<DetailLink> Links = {
    linkOf(QStringLiteral("设备编号"), QString()),
    linkOf(QStringLiteral("设备编号"), QStringLiteral("年度")),
};

} // namespace

class GridColumnRulesTest : public QObject {
    Q_OBJECT
private slots:
    void linkDetailOfGrid_data()
    {
        QTest::addColumn<QString>("grid");
        // A positive value is a detail number counted from 1. The form's embedded and tab grids
        // give 0 whatever their own number is, and the column rows show them leaving out the first
        // detail's link.
        QTest::addColumn<int>("detail");
        QTest::newRow("grid view") << "DBGridEh1" << 1;
        QTest::newRow("embedded 1") << "DBGridEhDetail1" << 0;
        QTest::newRow("embedded 2") << "DBGridEhDetail2" << 0;
        QTest::newRow("tab grid") << "GRID3" << 0;
        // The spelling "DBGirdEh" is what sets this grid apart: its number is kept as the detail,
        // whereas "GRID3" gives 0.
        QTest::newRow("display twin's tab grid") << "DBGirdEh3" << 3;
        // A suffix that is no number gives -1, which stays distinct from the 0 of the tab grids.
        QTest::newRow("not a number") << "DBGridEhX" << -1;
    }
    void linkDetailOfGrid()
    {
        QFETCH(QString, grid);
        QFETCH(int, detail);
        QCOMPARE(LinkDetailOfGrid(grid), detail);
    }

    void columns_data()
    {
        QTest::addColumn<QString>("grid");
        QTest::addColumn<QString>("saved");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("displayTwin");
        QTest::addColumn<QStringList>("expected");
        // What remains of Fields, in its order, for a grid leaving out 设备编号. 年度 stays because only
        // the second detail links by it, 照片KZM goes as the companion of 照片, and kzm说明 stays
        // because it is no field's companion.
        const QStringList common = {QStringLiteral("年度"), QStringLiteral("照片"), QStringLiteral("kzm说明")};
        QTest::newRow("tab grid leaves out the first detail's link")
            << "GRID2" << QString() << "设备登记" << false << common;
        QTest::newRow("embedded grid too") << "DBGridEhDetail2" << QString() << "设备登记" << false << common;
        // The kept link field comes first because the columns follow the order of Fields.
        QTest::newRow("培训资源 keeps the link in detail grids")
            << "GRID1" << QString() << "培训资源" << false << (QStringList{QStringLiteral("设备编号")} + common);
        QTest::newRow("培训资源 is no exception for the grid view")
            << "DBGridEh1" << QString() << "培训资源" << false << common;
        // A saved list is filtered as well: the blanks and the empty entry vanish, then 设备编号 goes
        // as a link and 单位名称 as a unit. 小计, absent from the automatic columns, is accepted when
        // the list names it.
        QTest::newRow("saved list, trimmed, links and units still left out")
            << "GRID1"
            << " 照片 ,设备编号,,单位名称, 小计"
            << "设备登记" << false << QStringList{QStringLiteral("照片"), QStringLiteral("小计")};
        // Grid 2 uses the second link, so both 设备编号 and 年度 are left out, and the caption that
        // spares the link in the form's own tab grid has no effect here.
        QTest::newRow("display twin: kzm and units kept, its tab grid n leaves out detail n's links")
            << "DBGirdEh2" << QString() << "培训资源" << true
            << QStringList{QStringLiteral("照片"), QStringLiteral("照片KZM"), QStringLiteral("kzm说明"),
                           QStringLiteral("单位名称"), QStringLiteral("二级单位")};
        // There are two links, so detail 7 has no entry; both saved fields must come through and
        // the lookup must not run past the list.
        QTest::newRow("display twin's grid of a detail beyond the links leaves out none")
            << "DBGirdEh7"
            << "设备编号,年度"
            << "x" << true << QStringList{QStringLiteral("设备编号"), QStringLiteral("年度")};
    }
    void columns()
    {
        QFETCH(QString, grid);
        QFETCH(QString, saved);
        QFETCH(QString, caption);
        QFETCH(bool, displayTwin);
        QFETCH(QStringList, expected);
        QCOMPARE(FormGridColumnFields(grid, saved, Fields, Links, caption, displayTwin), expected);
    }

    void calcColumn_data()
    {
        QTest::addColumn<QString>("definition");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("width");
        QTest::newRow("titled") << "合计:[单价]*[数量]" << 1 << "合计" << 70;
        // Only the text before the first colon becomes the title, so later colons belong to the
        // expression.
        QTest::newRow("first colon only") << "a:b:c" << 2 << "a" << 70;
        // Without a colon the title is 计算 followed by the position, here 3, and the width is -1
        // instead of 70. An empty definition is treated alike.
        QTest::newRow("untitled") << "[单价]*2" << 3 << "计算3" << -1;
        QTest::newRow("missing") << "" << 1 << "计算1" << -1;
    }
    void calcColumn()
    {
        QFETCH(QString, definition);
        QFETCH(int, position);
        const CalcColumn c = CalcColumnOf(definition, position);
        // QTEST fetches the expected value from the named column itself, which is why title and
        // width have no QFETCH.
        QTEST(c.title, "title");
        QTEST(c.width, "width");
    }
};

// No application object is created, which suffices because the rules under test take plain
// strings, numbers and lists.
QTEST_APPLESS_MAIN(GridColumnRulesTest)
#include "GridColumnRulesTest.moc"
