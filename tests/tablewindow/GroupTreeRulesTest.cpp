// The decisions of the grouping tree and the calculated columns without widgets: the levels read
// from the stored captions, the group settings, the field-group list, the restored panel width,
// the automatic rebuild, the combined filters, the calculated texts and the field view settings.

#include "library/query/GroupTreeRules.h"
#include "dataview/CalcColumnRules.h"
#include "library/core/CalcDefinition.h"
#include "library/core/Globals.h"
#include "library/core/Settings.h"
#include "platform/text/IniFile.h"

#include <QTemporaryDir>
#include <QTest>

using zel::db::FieldType;

using namespace zel;

// Qt Test runs each slot once for each row that the slot of the same name ending in _data adds,
// and the two meet by the column names given to addColumn and QFETCH. A new case therefore needs
// just a new row, while a renamed column has to be changed in both places.
class GroupTreeRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void readGroupLevels_data();
    void readGroupLevels();
    void chooseGroupFields_data();
    void chooseGroupFields();
    void fieldGroupEntries_data();
    void fieldGroupEntries();
    void restoredTreeWidth_data();
    void restoredTreeWidth();
    void autoRefresh_data();
    void autoRefresh();
    void combineFilters_data();
    void combineFilters();
    void calcTexts_data();
    void calcTexts();
    void viewFieldEntries_data();
    void viewFieldEntries();
    void fieldViewRewritesCalcColumns();
};

void GroupTreeRulesTest::readGroupLevels_data()
{
    // Both lists must hold three texts, because the test reads stored[0] to stored[2] without
    // checking the length.
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("expected");
    // The combo shows an empty item, then 所在部门 (部门), 性别, 科室.
    QTest::newRow("three captions mapped")
        << QStringList{"所在部门", "性别", "科室"} << QStringList{"部门", "性别", "科室"};
    // Gaps close towards the front, so an empty first level hands its place to the second: "",
    // 所在部门, "" becomes 部门, "", "".
    QTest::newRow("first empty: the second leads") << QStringList{"", "所在部门", ""} << QStringList{"部门", "", ""};
    QTest::newRow("first empty: the third closes up")
        << QStringList{"", "所在部门", "科室"} << QStringList{"部门", "科室", ""};
    QTest::newRow("second empty: the third closes up")
        << QStringList{"性别", "", "科室"} << QStringList{"性别", "科室", ""};
    // 职务 is in neither list, so it comes back unchanged instead of turning into an empty level.
    QTest::newRow("a caption not found stays") << QStringList{"职务", "", ""} << QStringList{"职务", "", ""};
    QTest::newRow("nothing stored") << QStringList{"", "", ""} << QStringList{"", "", ""};
}

void GroupTreeRulesTest::readGroupLevels()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, expected);
    // The caption list has one item more than the field list because of its leading empty entry,
    // so caption n belongs to field n-1: 所在部门 at index 1 gives 部门 at index 0.
    const GroupLevels g = ReadGroupLevels(stored[0], stored[1], stored[2], {"", "所在部门", "性别", "科室"},
                                          {"部门", "性别", "科室"});
    QCOMPARE((QStringList{g.field1, g.field2, g.field3}), expected);
}

void GroupTreeRulesTest::chooseGroupFields_data()
{
    QTest::addColumn<QStringList>("combos");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three different") << QStringList{"部门", "性别", "科室"} << QStringList{"部门", "性别", "科室"};
    // A repeated field is blanked where it stands and the levels do not close up here: 科室 stays
    // third. Closing the gap is left to ReadGroupLevels when the captions are read back.
    QTest::newRow("second repeats first") << QStringList{"部门", "部门", "科室"} << QStringList{"部门", "", "科室"};
    QTest::newRow("third repeats second") << QStringList{"部门", "性别", "性别"} << QStringList{"部门", "性别", ""};
    // The third level is compared with both levels before it, not just with its neighbour.
    QTest::newRow("third repeats first") << QStringList{"部门", "性别", "部门"} << QStringList{"部门", "性别", ""};
}

void GroupTreeRulesTest::chooseGroupFields()
{
    QFETCH(QStringList, combos);
    QFETCH(QStringList, expected);
    const GroupChoice c = ChooseGroupFields(combos[0], combos[1], combos[2]);
    QCOMPARE((QStringList{c.classField, c.classField1, c.classField2}), expected);
}

void GroupTreeRulesTest::fieldGroupEntries_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QStringList>("expected"); // caption, "+" when checked
    // The chosen fields come first in their chosen order, checked and without the empty one, and
    // the remaining fields follow unchecked in field order: 性别+, 部门+, then 姓名, 科室.
    QTest::newRow("administrator") << true << QStringList{"性别+", "部门+", "姓名", "科室"};
    // For a user who is not an administrator the department column is left out even though it was
    // among the chosen fields.
    QTest::newRow("user: no department column") << false << QStringList{"性别+", "姓名", "科室"};
}

void GroupTreeRulesTest::fieldGroupEntries()
{
    QFETCH(bool, administrator);
    QFETCH(QStringList, expected);
    QStringList got;
    // The department name is passed with a space on each side, so it matches 部门 only if it is
    // trimmed before the comparison.
    for (const GroupListEntry& e :
         FieldGroupEntries({"性别", "", "部门"}, {"姓名", "部门", "性别", "科室"}, administrator, " 部门 "))
        got << e.caption + (e.checked ? QStringLiteral("+") : QString());
    QCOMPARE(got, expected);
}

void GroupTreeRulesTest::restoredTreeWidth_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("expected");
    // A width below 10 counts as a collapsed or missing panel and is replaced by 180; the rows 9
    // and 10 hold both sides of that limit.
    QTest::newRow("collapsed at 5") << 5 << 180;
    QTest::newRow("never stored") << 0 << 180;
    QTest::newRow("9") << 9 << 180;
    QTest::newRow("10") << 10 << 10;
    QTest::newRow("wide") << 260 << 260;
}

void GroupTreeRulesTest::restoredTreeWidth()
{
    QFETCH(int, stored);
    QFETCH(int, expected);
    QCOMPARE(RestoredTreeWidth(stored), expected);
}

void GroupTreeRulesTest::autoRefresh_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("expected");
    // The first four captions rebuild the tree even with the setting off, whereas 人员档案 rebuilds it
    // just when the setting is on.
    QTest::newRow("部门信息") << "部门信息" << false << true;
    QTest::newRow("设备类别") << "设备类别" << false << true;
    QTest::newRow("设备分类") << "设备分类" << false << true;
    QTest::newRow("档案目录") << "档案目录" << false << true;
    QTest::newRow("人员档案") << "人员档案" << false << false;
    QTest::newRow("人员档案 with the setting") << "人员档案" << true << true;
}

void GroupTreeRulesTest::autoRefresh()
{
    QFETCH(QString, caption);
    QFETCH(bool, setting);
    QFETCH(bool, expected);
    QCOMPARE(AutoRefreshWanted(caption, setting), expected);
}

void GroupTreeRulesTest::combineFilters_data()
{
    QTest::addColumn<QString>("rowFilter");
    QTest::addColumn<QString>("condition");
    QTest::addColumn<QString>("expected");
    // "and" binds tighter than "or", so without the brackets every row of 部门 A and every row of 性别
    // 女 would pass, whatever the other filter says.
    QTest::newRow("both: an or in either stays inside its brackets")
        << "部门='A' or 部门='B'"
        << "[性别]='男' or [性别]='女'"
        << "(部门='A' or 部门='B') and ([性别]='男' or [性别]='女')";
    // With one side empty the other comes back as it is, without brackets and without a dangling
    // "and".
    QTest::newRow("no row filter") << ""
                                   << "[性别]='男'"
                                   << "[性别]='男'";
    QTest::newRow("no condition") << "部门='A'"
                                  << ""
                                  << "部门='A'";
}

void GroupTreeRulesTest::combineFilters()
{
    QFETCH(QString, rowFilter);
    QFETCH(QString, condition);
    QFETCH(QString, expected);
    QCOMPARE(CombineFilters(rowFilter, condition), expected);
}

void GroupTreeRulesTest::calcTexts_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("expected");
    QTest::newRow("integer") << 10.0 << "10";
    // At most two decimals are kept: 1.41421356 gives 1.41, while 2.5 stays 2.5 rather than 2.50.
    QTest::newRow("two decimals") << 1.41421356 << "1.41";
    QTest::newRow("trailing zero dropped") << 2.5 << "2.5";
    QTest::newRow("zero is empty") << 0.0 << "";
    QTest::newRow("negative") << -6.0 << "-6";
    // The number is written out in full, without an exponent or grouping, and rounded to two
    // decimals.
    QTest::newRow("no thousands separator") << 1234567.891 << "1234567.89";
}

void GroupTreeRulesTest::calcTexts()
{
    QFETCH(double, value);
    QFETCH(QString, expected);
    QCOMPARE(CalcValueText(value), expected);
    // These three checks do not depend on the row. The caption ends at the first colon, so "a:b:c"
    // leaves "b:c", and a text without a colon is an expression as a whole.
    QCOMPARE(CalcExpressionOf(QStringLiteral("金额:单价*数量")), QStringLiteral("单价*数量"));
    QCOMPARE(CalcExpressionOf(QStringLiteral("单价*数量")), QStringLiteral("单价*数量"));
    QCOMPARE(CalcExpressionOf(QStringLiteral("a:b:c")), QStringLiteral("b:c"));
}

void GroupTreeRulesTest::viewFieldEntries_data()
{
    QTest::addColumn<QString>("fieldList");
    QTest::addColumn<QStringList>("expected"); // caption=field, "+" when checked
    // Without a stored list the offered fields keep the dataset's order and all are checked.
    QTest::newRow("no field list: all shown") << "" << QStringList{"职工姓名=姓名+", "部门=部门+", "工资=工资+"};
    // Fields named in the list come first, in its order and checked; 部门 is not named and so
    // follows unchecked.
    QTest::newRow("field list order first, the rest after")
        << "工资,姓名" << QStringList{"工资=工资+", "职工姓名=姓名+", "部门=部门"};
    // 不存在 is no field at all. ID and the memo are fields that are not offered, and naming them
    // does not bring them back, even with the memo written in capitals.
    QTest::newRow("unknown and left-out names ignored")
        << "ID,不存在,部门,SHAREMEMO" << QStringList{"部门=部门+", "职工姓名=姓名", "工资=工资"};
}

void GroupTreeRulesTest::viewFieldEntries()
{
    QFETCH(QString, fieldList);
    QFETCH(QStringList, expected);
    // ID, ShareMemo, userid and the calculated CalcField0 are missing from the expected lists,
    // which leaves 姓名, 部门 and 工资 to choose from.
    const QList<ViewField> fields{{"ID", FieldType::AutoInc, false},      {"姓名", FieldType::String, false},
                                  {"部门", FieldType::String, false},     {"ShareMemo", FieldType::Memo, false},
                                  {"userid", FieldType::String, false},   {"工资", FieldType::Currency, false},
                                  {"CalcField0", FieldType::String, true}};
    QStringList got;
    for (const ViewFieldEntry& e : ViewFieldEntries(fields, fieldList, [](const QString& name) {
             return name == QStringLiteral("姓名") ? QStringLiteral("职工姓名") : name;
         }))
        got << e.caption + QLatin1Char('=') + e.field + (e.checked ? QStringLiteral("+") : QString());
    QCOMPARE(got, expected);
}

// A calculated column stored without ":" is dropped when the view is written; the others are
// numbered from 0 and counted.
void GroupTreeRulesTest::fieldViewRewritesCalcColumns()
{
    // The folder is deleted when dir is destroyed; ini is declared after it and therefore goes
    // first.
    QTemporaryDir dir;
    zel::text::IniFile ini(dir.filePath(QStringLiteral("zel.ini")));
    const QString s = QStringLiteral("人员档案");
    ini.writeInteger(s, QStringLiteral("CalcFieldCount"), 3);
    ini.writeString(s, QStringLiteral("CalcField0"), QStringLiteral("金额:单价*数量"));
    ini.writeString(s, QStringLiteral("CalcField1"), QStringLiteral("单价+1"));
    ini.writeString(s, QStringLiteral("CalcField2"), QStringLiteral("税:单价*0.17"));
    const QList<CalcColumn> calc = ReadCalcColumns(ini, s);
    // 单价+1 has no colon, so two of the three stored columns are read.
    QCOMPARE(calc.size(), 2);
    // The first text of each entry is the caption and the second the field. FieldList takes the
    // field names of the checked entries, so 部门 is missing from it.
    WriteFieldView(ini, s, {{"职工姓名", "姓名", true}, {"部门", "部门", false}, {"工资", "工资", true}}, calc);
    QCOMPARE(ini.readString(s, QStringLiteral("FieldList")), QStringLiteral("姓名,工资"));
    QCOMPARE(ini.readInteger(s, QStringLiteral("CalcFieldCount"), -1), 2);
    QCOMPARE(ini.readString(s, QStringLiteral("CalcField0")), QStringLiteral("金额:单价*数量"));
    QCOMPARE(ini.readString(s, QStringLiteral("CalcField1")), QStringLiteral("税:单价*0.17"));
    // 税 has moved from CalcField2 to CalcField1, so the old key must be removed and not just left
    // beyond the new count.
    QVERIFY(!ini.valueExists(s, QStringLiteral("CalcField2")));
}

// Nothing here needs a widget, so a core application without a display is enough.
QTEST_GUILESS_MAIN(GroupTreeRulesTest)
#include "GroupTreeRulesTest.moc"
