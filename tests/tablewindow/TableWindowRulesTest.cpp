// The table window's decisions without widgets: the row filter and its rewriting, the statement
// of the file-notice query, the items keyed on titles and rights, the status texts, the row
// colours, and the launcher's copy of a registry row.

#include "TableFixture.h"

#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/CurrentApplication.h"
#include "library/query/Conditions.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "tablewindow/CellColours.h"
#include "tablewindow/ItemRules.h"
#include "tablewindow/RowFilter.h"
#include "tablewindow/StatusTexts.h"

#include <QTest>

using State = zel::db::DataSet::State;

using namespace zel;

namespace {

// The final value of each item property after a list of changes, as "item.property=value".
QStringList finalStates(const ItemChanges& changes, const QStringList& items)
{
    // Keyed by "item.property", so a later change to the same property overwrites an earlier one,
    // just as applying the changes in order would. QMap also keeps its keys sorted, so the result
    // comes out in a fixed order whatever the order of the changes; tests that compare whole lists
    // rely on that.
    QMap<QString, QString> last;
    // Indexed by the integer value of the change's property, so the order here must follow the
    // enumerators of that type. A property added there needs its name added at the same position
    // here.
    static const char* const names[] = {"visible", "enabled", "caption", "hint", "checked", "readonly"};
    // Changes to items outside the list are dropped silently. A bool value becomes "true" or
    // "false" through toString, which is the spelling the expected lists use, and a caption keeps
    // its text.
    for (const ItemChange& c : changes)
        if (items.contains(c.item))
            last[c.item + QLatin1Char('.') + QLatin1String(names[int(c.property)])] = c.value.toString();
    QStringList out;
    for (auto it = last.cbegin(); it != last.cend(); ++it)
        out << it.key() + QLatin1Char('=') + it.value();
    return out;
}

// The rights of a user level, the letters of the rights held (A D U P E) and a mode ("", "update"
// for a read-only application, "query").
RightsInput rightsInput(int level, const QString& rights, const QString& mode, const QString& title)
{
    // Level 0 alone makes an administrator; 2, the other level used here, gives an ordinary user.
    // The rights letters may come in any order but must be capitals, because contains is
    // case-sensitive. For example, level 2 with "PE" sets Print and Export and leaves Add, Delete
    // and Update false.
    RightsInput in;
    in.administrator = level == 0;
    in.rights.Add = rights.contains(QLatin1Char('A'));
    in.rights.Delete = rights.contains(QLatin1Char('D'));
    in.rights.Update = rights.contains(QLatin1Char('U'));
    in.rights.Print = rights.contains(QLatin1Char('P'));
    in.rights.Export = rights.contains(QLatin1Char('E'));
    // The two modes exclude each other, since one text cannot equal both words. An empty or
    // unknown mode leaves both flags false, which is the normal editable window.
    in.updateMode = mode == QStringLiteral("update");
    in.queryMode = mode == QStringLiteral("query");
    in.title = title;
    return in;
}

} // namespace

// Qt Test runs the private slots as tests in the order declared. A slot whose name ends in _data
// is no test of its own: it fills the table of rows for the slot of the same name, which then runs
// once per row. Tests that read tables make their own TableFixture, so no rows pass from one to
// another.
class TableWindowRulesTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void composeRowFilter_data();
    void composeRowFilter();

    void fileNoticeMatchesWholeEntries();
    void titleKeyedItems_data();
    void titleKeyedItems();
    void rightsItems_data();
    void rightsItems();
    void gridRecordRights_data();
    void gridRecordRights();
    void recordItems();
    void statusTexts_data();
    void statusTexts();
    void rowBackground_data();
    void rowBackground();
    void equipmentColourSwitchesOffWithoutItsField();
    void expandMacros();
    void readApplication();
    void readApplicationRowStopsAtMissingColumn();
};

// Each row gives the kind of user, the department condition, the extra filter and the composed
// text. The department condition is passed for administrators as well, to show that it is left out
// of their filter.
void TableWindowRulesTest::composeRowFilter_data()
{
    QTest::addColumn<bool>("administrator");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("extra");
    QTest::addColumn<QString>("expected");
    const QString dept = QStringLiteral("(部门='设备科')");
    QTest::newRow("administrator: extra filter alone") << true << dept << "年龄>30"
                                                       << "年龄>30";
    QTest::newRow("administrator without extra filter") << true << dept << ""
                                                        << "";
    QTest::newRow("user: department and extra filter") << false << dept << "年龄>30"
                                                       << "(部门='设备科') and (年龄>30)";
    // The brackets around the extra filter matter here. In SQL, and binds tighter than or, so
    // without them the text would mean (department and a=1) or b=2, and records of other
    // departments with b=2 would show.
    QTest::newRow("user: an or stays inside") << false << dept << "a=1 or b=2"
                                              << "(部门='设备科') and (a=1 or b=2)";
    // This extra text is a request made of a keyword and a field name, not an SQL condition, so it
    // is joined on as it stands, without brackets.
    QTest::newRow("user: birthday request") << false << dept << "本周生日,出生日期"
                                            << "(部门='设备科') and 本周生日,出生日期";
    // An extra filter of blanks only counts as none; otherwise the result would end in "and (  )",
    // which is not valid SQL.
    QTest::newRow("user: department alone") << false << dept << "  " << dept;
    QTest::newRow("user without department") << false << ""
                                             << "年龄>30"
                                             << "年龄>30";
}

// The comparison is exact, down to the blanks and brackets, so a change in how the parts are
// joined shows up here even if the SQL means the same.
void TableWindowRulesTest::composeRowFilter()
{
    QFETCH(bool, administrator);
    QFETCH(QString, dept);
    QFETCH(QString, extra);
    QFETCH(QString, expected);
    QCOMPARE(ComposeRowFilter(administrator, dept, extra), expected);
}

// Checks the query against real rows instead of comparing its SQL text, so the statement may be
// rewritten freely as long as the same notices come back in the same order.
void TableWindowRulesTest::fileNoticeMatchesWholeEntries()
{
    TableFixture f;
    f.exec(QStringLiteral(
        "create table 文件通知 (ID int IDENTITY(1,1) PRIMARY KEY, 标题 varchar(20), 权限 varchar(100))"));
    // Each row is one way of writing the list of names: alone, after a comma, between a full-width
    // comma and a blank, before an ideographic comma, after a semicolon. 丁 and 戊 hold longer names
    // that contain 张三 at the start and at the end. 辛 has an empty list and 壬 an empty entry
    // between two commas.
    const QStringList rows[] = {{"甲", "张三"},        {"乙", "李四,张三"}, {"丙", "王五，张三 ,赵六"},
                                {"丁", "张三丰"},      {"戊", "王张三"},    {"己", "李四、张三"},
                                {"庚", "O'Neil;张三"}, {"辛", ""},          {"壬", "李四,,王五"}};
    for (const QStringList& r : rows)
        f.insert(QStringLiteral("文件通知"), {{"标题", r[0]}, {"权限", r[1]}});

    // Runs the statement for one user and returns the titles found. The values are bound by the
    // names the statement gives them, so the loop needs no knowledge of which parameters exist; an
    // administrator's statement may have none. The lambda holds the fixture by reference and can
    // be used only while f lives.
    auto titles = [&f](bool administrator, const QString& user) {
        const GridStatement st = GridQueryStatement(QStringLiteral("文件通知查询"), administrator, user,
                                                    QStringLiteral("文件通知"), QString(), QString());
        zel::db::Query q(&f.db());
        q.setSql(st.sql);
        for (const auto& [name, value] : st.params)
            q.setParam(name, value);
        q.open();
        QStringList out;
        for (q.first(); !q.eof(); q.next())
            out << q.fieldByName(QStringLiteral("标题"))->asString();
        return out;
    };
    // Five rows hold 张三 as a whole entry, whatever the separator and the blanks around it. 丁 (张三丰)
    // and 戊 (王张三) stay out, which a plain search for the text within the list would let in.
    QCOMPARE(titles(false, QStringLiteral("张三")), QStringList({"甲", "乙", "丙", "己", "庚"}));
    // A quote within the name must neither break the statement nor count as a separator.
    QCOMPARE(titles(false, QStringLiteral("O'Neil")), QStringList({"庚"}));
    // A part of a name finds nothing, though 张 begins an entry in most of the rows.
    QCOMPARE(titles(false, QStringLiteral("张")), QStringList());
    // An empty user name must find nothing. Without a rule for it, the empty list of 辛 or the gap
    // between the commas of 壬 could match as an entry equal to the empty name.
    QCOMPARE(titles(false, QString()), QStringList());
    // The administrator gets all nine rows, including 辛, whose list names nobody.
    QCOMPARE(titles(true, QStringLiteral("张三")).size(), 9);
    // The name is bound, never part of the statement.
    const GridStatement st = GridQueryStatement(QStringLiteral("文件通知查询"), false, QStringLiteral("x' or '1'='1"),
                                                QStringLiteral("文件通知"), QString(), QString());
    QVERIFY(!st.sql.contains(QStringLiteral("x'")));
}

// The expected lists name only the states that matter for a title. Further changes do not fail a
// row, so a new rule for a title is not noticed here until its state is added to the list.
void TableWindowRulesTest::titleKeyedItems_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    QTest::newRow("ordinary") << "人员档案" << QStringList{"SBTJ.visible=false",      "bfbatch.visible=false",
                                                           "btnMobile.visible=false", "btndfcalc.visible=false",
                                                           "btngh.visible=false",     "ghbatch.visible=false",
                                                           "ghbtn.visible=false",     "mnudata.visible=true"};
    QTest::newRow("retired staff") << "退休在册人员" << QStringList{"sysmnuEdit.visible=false"};
    QTest::newRow("equipment") << "设备管理" << QStringList{"SBTJ.visible=true"};
    QTest::newRow("scrapping") << "设备报废" << QStringList{"bfbatch.visible=true", "mnudata.visible=false"};
    // Stock out and stock in share the button btnZBCRK and differ in its caption and hint. Each
    // hides the spreadsheet item of the other direction: RKXLS for stock out, CKXLS for stock in.
    QTest::newRow("stock out") << "装备出库"
                               << QStringList{"RKXLS.visible=false", "btnZBCRK.caption=出库",
                                              "btnZBCRK.hint=装备批量出库", "btnZBCRK.visible=true",
                                              "mnudata.caption=装备出库"};
    QTest::newRow("stock in") << "装备入库"
                              << QStringList{"CKXLS.visible=false", "btnZBCRK.caption=入库",
                                             "btnZBCRK.hint=装备批量入库", "mnudata.caption=批量入库"};
    // Depends on the order of the rules: mnudata is changed more than once for this title and the
    // last change, to hidden, has to win. Moving the loan rule ahead of the scrapping rule would
    // break it.
    QTest::newRow("loans: import hidden after the scrapping rule showed it")
        << "设备借出" << QStringList{"jcbatch.visible=true", "jcbtn.visible=true", "mnudata.visible=false"};
    QTest::newRow("returns") << "设备归还" << QStringList{"ghbatch.visible=true", "ghbtn.visible=true"};
    QTest::newRow("leave") << "请假登记" << QStringList{"btnxj.visible=true"};
    QTest::newRow("secret files") << "密件归还" << QStringList{"btngh.visible=true"};
    QTest::newRow("assets") << "计算机类资产" << QStringList{"btnTM.visible=true"};
    QTest::newRow("postcodes") << "邮编大全" << QStringList{"btnMobile.visible=true"};
    QTest::newRow("party fees") << "党费登记" << QStringList{"btndfcalc.visible=true"};
    QTest::newRow("hand-over list") << "装备交接清单" << QStringList{"btnpwd.visible=true"};
}

void TableWindowRulesTest::titleKeyedItems()
{
    QFETCH(QString, caption);
    QFETCH(QStringList, expected);
    // The button changes come after the item changes, so where both touch the same property the
    // button rule decides in finalStates.
    const ItemChanges changes = TitleKeyedItems(caption) + TitleKeyedButtons(caption);
    // Only items in this list reach the result. A row above that expects a state for some other
    // item fails until the item is added here.
    const QStringList all = finalStates(changes,
                                        {"sysmnuEdit", "SBTJ", "bfbatch", "mnudata", "btnZBCRK", "RKXLS", "CKXLS",
                                         "jcbatch", "jcbtn", "ghbatch", "ghbtn", "btndfcalc", "btnxj", "btngh", "btnTM",
                                         "btnMobile", "btnpwd"});
    // Looks for each expected state separately and prints the whole set on failure, so the log
    // shows what the rules gave instead.
    for (const QString& e : expected)
        QVERIFY2(all.contains(e), qPrintable(e + QStringLiteral(" not in ") + all.join(QLatin1Char(' '))));
    // For the other titles btnpwd must not occur at all, not even as hidden: the rules leave the
    // button as it was rather than switching it off.
    if (caption != QStringLiteral("装备交接清单"))
        QVERIFY(!all.join(QLatin1Char(' ')).contains(QStringLiteral("btnpwd")));
}

// As with the titles, a row lists a selection of states that must be present. An empty list is the
// exception and is checked more strictly in rightsItems.
void TableWindowRulesTest::rightsItems_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rights"); // letters of the rights held: A D U P E
    QTest::addColumn<QString>("mode");   // "", "update" (read-only) or "query"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("expected");
    // The add right alone keeps btnModi visible along with btnAdd, while deleting, printing,
    // exporting and duplicating are off. mnudup is thus disabled even though the user may add
    // records.
    QTest::newRow("user with add only") << 2 << "A"
                                        << ""
                                        << "x" << QStringList{"btnAdd.visible=true",     "btnDel.visible=false",
                                                              "btnModi.visible=true",    "btnPrint.visible=false",
                                                              "mnuDel.enabled=false",    "mnudup.enabled=false",
                                                              "mnuExport.enabled=false", "mnudata.enabled=false",
                                                              "MenuItem6.enabled=false", "MenuItem7.enabled=false"};
    // btnData1 stays disabled even with all five rights, while btnData2 is enabled.
    QTest::newRow("user with every right")
        << 2 << "ADUPE"
        << ""
        << "x"
        << QStringList{"btnDel.visible=true", "mnuMul.enabled=true", "printview.enabled=true", "btnData2.enabled=true",
                       "btnData1.enabled=false"};
    QTest::newRow("administrator keeps the designed items") << 0 << ""
                                                            << ""
                                                            << "x" << QStringList{};
    // The read-only mode outweighs the rights: the user holds A, yet btnAdd is hidden and mnuIns
    // disabled. btnModi remains visible.
    QTest::newRow("read-only application")
        << 2 << "ADUPE"
        << "update"
        << "x"
        << QStringList{"btnAdd.visible=false", "btnEdit.visible=false", "btnModi.visible=true", "mnuIns.enabled=false",
                       "mnucarr.visible=false"};
    // The title can take something from an administrator too: on this sheet btnAdd is hidden and
    // mnuEmpty disabled, without any mode being set.
    QTest::newRow("administrator on the attendance sheet")
        << 0 << ""
        << ""
        << "考勤登记表" << QStringList{"btnAdd.visible=false", "mnuEmpty.enabled=false"};
    QTest::newRow("query mode") << 0 << ""
                                << "query"
                                << "x"
                                << QStringList{"btnSave.visible=false", "EditMode.enabled=false",
                                               "DBGrid1.readonly=true", "mnudbComboboxLine.visible=false"};
    // An exception by title: mnuEmpty is enabled for the administrator although the application is
    // in read-only mode.
    QTest::newRow("deleting the dead for an administrator") << 0 << ""
                                                            << "update"
                                                            << "死亡人员" << QStringList{"mnuEmpty.enabled=true"};
    // Every right is held and no mode is set, so the hidden buttons can come from the title alone.
    QTest::newRow("retired staff: no edit buttons")
        << 2 << "ADUPE"
        << ""
        << "退休在册人员" << QStringList{"btnAdd.visible=false", "btnCancel.visible=false"};
}

void TableWindowRulesTest::rightsItems()
{
    QFETCH(int, level);
    QFETCH(QString, rights);
    QFETCH(QString, mode);
    QFETCH(QString, title);
    QFETCH(QStringList, expected);
    const RightsInput in = rightsInput(level, rights, mode, title);
    const ItemChanges changes = RightsItems(in);
    // Collects the items from the changes themselves, so finalStates filters nothing out and the
    // check below sees every change. An item that occurs twice does no harm, as the list is only
    // searched.
    QStringList names;
    for (const ItemChange& c : changes)
        names << c.item;
    const QStringList all = finalStates(changes, names);
    for (const QString& e : expected)
        QVERIFY2(all.contains(e), qPrintable(e + QStringLiteral(" not in ") + all.join(QLatin1Char(' '))));
    // An empty expected list means that nothing may change, except that Code and Code1 may both be
    // disabled. Without this check the loop above would have nothing to look for and the row would
    // always pass. The two entries are in sorted order, as a full stop sorts before the digit 1.
    if (expected.isEmpty())
        QVERIFY(all.isEmpty() || all == QStringList({"Code.enabled=false", "Code1.enabled=false"}));
}

// The allowed letters must be written in the order A, U, D, because gridRecordRights builds its
// text in that order; "DU" would fail even with the correct rights.
void TableWindowRulesTest::gridRecordRights_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("rights"); // letters of the rights held: A D U P E
    QTest::addColumn<QString>("mode");   // "", "update" (read-only) or "query"
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("allowed"); // letters: A add, U update, D delete
    // Print and export concern output only and give no right to edit records in the grid.
    QTest::newRow("browse, print and export only") << 2 << "PE"
                                                   << ""
                                                   << "x"
                                                   << "";
    QTest::newRow("add only") << 2 << "A"
                              << ""
                              << "x"
                              << "A";
    QTest::newRow("change and delete") << 2 << "UD"
                                       << ""
                                       << "x"
                                       << "UD";
    // An administrator holds no rights letters here and still may do everything, so the level is
    // what counts, not the rights.
    QTest::newRow("administrator without rights rows") << 0 << ""
                                                       << ""
                                                       << "x"
                                                       << "AUD";
    // Of A, D and U only U is left: the read-only mode takes away adding and deleting but lets
    // existing records be changed.
    QTest::newRow("read-only application") << 2 << "ADU"
                                           << "update"
                                           << "x"
                                           << "U";
    // The same cut as in the read-only mode, here caused by the title and applied to an
    // administrator.
    QTest::newRow("administrator on the attendance sheet") << 0 << ""
                                                           << ""
                                                           << "考勤登记表"
                                                           << "U";
    // Query mode removes everything, also for an administrator, whereas the read-only mode leaves
    // U.
    QTest::newRow("query mode") << 0 << ""
                                << "query"
                                << "x"
                                << "";
}

void TableWindowRulesTest::gridRecordRights()
{
    QFETCH(int, level);
    QFETCH(QString, rights);
    QFETCH(QString, mode);
    QFETCH(QString, title);
    QFETCH(QString, allowed);
    const RightsInput in = rightsInput(level, rights, mode, title);
    const RecordEditRights r = GridRecordRights(in);
    // Turns the three flags into letters so that one comparison covers them all and a failure
    // shows which right is wrong: "AU" against "U" means adding was allowed by mistake.
    QString got;
    if (r.add)
        got += QLatin1Char('A');
    if (r.update)
        got += QLatin1Char('U');
    if (r.remove)
        got += QLatin1Char('D');
    QCOMPARE(got, allowed);
}

// One input is carried through the test and altered step by step, so each check depends on the
// settings left by the steps before it.
void TableWindowRulesTest::recordItems()
{
    RecordInput in;
    in.caption = QStringLiteral("请假登记");
    // Stands in for the current record: the end-of-leave time is empty and every other field is
    // filled, which describes a leave still open.
    in.fieldEmpty = [](const QString& field) { return field == QStringLiteral("销假时间"); };
    // With no records the leave button is off although its field is reported empty, so the record
    // count must be tested as well as the field.
    in.hasRecords = false;
    QStringList s = finalStates(RecordItems(in), {"btnDel", "btnModi", "btnPrint", "btnSave", "btnxj", "mnuAge"});
    QCOMPARE(s,
             QStringList({"btnDel.enabled=false", "btnModi.enabled=false", "btnPrint.enabled=false",
                          "btnSave.enabled=false", "btnxj.enabled=false", "mnuAge.visible=false"}));
    // The leave is still open and there is now a record to end it on, so btnxj becomes available.
    in.hasRecords = true;
    s = finalStates(RecordItems(in), {"btnxj"});
    QCOMPARE(s, QStringList({"btnxj.enabled=true"}));
    // While the record is being edited the two buttons swap: saving becomes possible and ending
    // the leave does not, though the field is still empty.
    in.editing = true;
    s = finalStates(RecordItems(in), {"btnxj", "btnSave"});
    QCOMPARE(s, QStringList({"btnSave.enabled=true", "btnxj.enabled=false"}));
    // Only the caption changes here. mnuAge, hidden in the first check, becomes visible, so it
    // follows the title.
    in.caption = QStringLiteral("二线离休干部");
    QCOMPARE(finalStates(RecordItems(in), {"mnuAge"}), QStringList({"mnuAge.visible=true"}));
}

// The three texts are chained: panel2 is the record position, panel4 the state, and label joins
// the hint word with the position. For 3 of 12 with the hint 人数 that gives "3/12" and then
// "人数:3/12".
void TableWindowRulesTest::statusTexts_data()
{
    QTest::addColumn<int>("recNo");
    QTest::addColumn<int>("count");
    // Held as an int and cast back to State in statusTexts.
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("editMode");
    QTest::addColumn<bool>("carry");
    QTest::addColumn<QString>("hints");
    QTest::addColumn<QString>("panel2");
    QTest::addColumn<QString>("panel4");
    QTest::addColumn<QString>("label");
    // A record number of -1 with a count of 0 must give plain "0", not "-1/0". An empty hint falls
    // back to 记录数 in the label.
    QTest::newRow("no records") << -1 << 0 << int(State::Browse) << true << false << false << ""
                                << "0"
                                << "只读|浏览"
                                << "记录数:0";
    // The offer to switch with Ctrl+E belongs to browsing. The next row also has the edit mode
    // enabled, but it is inserting, and its text has no such offer.
    QTest::newRow("browsing, switch offered") << 3 << 12 << int(State::Browse) << false << true << false << "人数"
                                              << "3/12"
                                              << "浏览|Ctrl+E 切换编辑模式"
                                              << "人数:3/12";
    QTest::newRow("inserting in carry mode") << 13 << 13 << int(State::Insert) << false << true << true << ""
                                             << "13/13"
                                             << "添加新记录|携带模式"
                                             << "记录数:13/13";
    QTest::newRow("editing") << 1 << 1 << int(State::Edit) << false << false << false << ""
                             << "1/1"
                             << "编辑记录"
                             << "记录数:1/1";
    // A closed data set has no state text of its own, so the text passed in comes back unchanged.
    QTest::newRow("closed keeps the text") << -1 << 0 << int(State::Inactive) << false << false << false << ""
                                           << "0"
                                           << "(before)"
                                           << "记录数:0";
}

void TableWindowRulesTest::statusTexts()
{
    QFETCH(int, recNo);
    QFETCH(int, count);
    QFETCH(int, state);
    QFETCH(bool, readOnly);
    QFETCH(bool, editMode);
    QFETCH(bool, carry);
    QFETCH(QString, hints);
    QFETCH(QString, panel2);
    QFETCH(QString, panel4);
    QFETCH(QString, label);
    // Checked first because the label below is built from the expected panel2. QCOMPARE leaves the
    // function on failure, so the label is only reached when the position text is known to match.
    QCOMPARE(RecordPositionText(recNo, count), panel2);
    StateTextInput in;
    in.state = State(state);
    in.gridReadOnly = readOnly;
    in.editModeEnabled = editMode;
    in.carryMode = carry;
    // The second argument is the text shown so far. A recognisable value makes it visible whether
    // it was kept or replaced.
    QCOMPARE(DataSetStateText(in, QStringLiteral("(before)")), panel4);
    QCOMPARE(RecordNumberText(hints, panel2), label);
}

// The record number decides the stripe: even rows get RowColorEven, odd rows keep the grid's
// colour. Rows that expect a special colour often use number 1, where no stripe could be mistaken
// for it; those that expect -1 on number 2 show that the title has no stripes.
void TableWindowRulesTest::rowBackground_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QVariantMap>("row");
    QTest::addColumn<int>("recordNumber");
    QTest::addColumn<qint64>("expected"); // -1: the grid's own colour
    const QDateTime now(QDate(2024, 3, 5), QTime(12, 0));
    const QVariant null;
    QTest::newRow("other title, even row") << "人员档案" << QVariantMap{} << 2 << qint64(RowColorEven);
    QTest::newRow("other title, odd row") << "人员档案" << QVariantMap{} << 3 << qint64(-1);
    // An even row, so grey also has to win over the stripe.
    QTest::newRow("under repair") << "设备管理" << QVariantMap{{"使用情况", "维修"}} << 2 << qint64(RowColorGrey);
    // Equipment titles take no stripe: the row is even and still keeps the grid's own colour.
    QTest::newRow("equipment in use: no stripe") << "设备查询" << QVariantMap{{"使用情况", "在用"}} << 2 << qint64(-1);
    QTest::newRow("leave not ended") << "请假登记" << QVariantMap{{"销假时间", null}} << 1 << qint64(RowColorYellow);
    QTest::newRow("leave ended") << "请假登记" << QVariantMap{{"销假时间", QDate(2024, 1, 1)}} << 2 << qint64(-1);
    // Both fields are set to the state of a vehicle that is out: no return time and the status
    // 已派出.
    QTest::newRow("vehicle out") << "车辆派遣" << QVariantMap{{"回车时间", null}, {"车辆状态", "已派出"}} << 1
                                 << qint64(RowColorYellow);
    // An empty text counts as not returned, the same as a null value in the rows before.
    QTest::newRow("file not returned: empty text")
        << "密件借出" << QVariantMap{{"归还时间", ""}} << 1 << qint64(RowColorYellow);
    // Measured against noon on 5 March 2024, which rowBackground passes as now. A due date of 1
    // April lies ahead and gives red; in the next row 1 January has passed and gives yellow. An
    // invalid QTime makes the due moment midnight.
    QTest::newRow("loan due later") << "借阅查询"
                                    << QVariantMap{{"归还时间", null},
                                                   {"应归还时间", QDateTime(QDate(2024, 4, 1), QTime())}}
                                    << 1 << qint64(RowColorRed);
    QTest::newRow("loan due earlier") << "借阅归还"
                                      << QVariantMap{{"归还时间", null},
                                                     {"应归还时间", QDateTime(QDate(2024, 1, 1), QTime())}}
                                      << 1 << qint64(RowColorYellow);
    // The blanks around the value are deliberate: the conclusion has to be recognised after
    // trimming.
    QTest::newRow("health: 稍关注") << "三知工作" << QVariantMap{{"总体分析结论", " 稍关注 "}} << 1
                                    << qint64(RowColorBlue);
    QTest::newRow("health: 重点关注") << "基层三知工作" << QVariantMap{{"总体分析结论", "重点关注"}} << 1
                                      << qint64(RowColorRed);
    QTest::newRow("health: other") << "三知工作" << QVariantMap{{"总体分析结论", "良好"}} << 2 << qint64(-1);
}

void TableWindowRulesTest::rowBackground()
{
    QFETCH(QString, title);
    QFETCH(QVariantMap, row);
    QFETCH(int, recordNumber);
    QFETCH(qint64, expected);
    // The function may clear this flag through the pointer in the input. A fresh one for each row
    // keeps one row from switching the check off for the next.
    bool check = true;
    RowColourInput in;
    in.title = title;
    // Two kinds of nothing are told apart: nullopt means the data set has no such field, while a
    // null QVariant means the field exists and is empty. The leave and loan rows need the second,
    // since there an empty time is what gives the colour.
    in.value = [&row](const QString& field) -> std::optional<QVariant> {
        if (!row.contains(field))
            return std::nullopt;
        return row.value(field);
    };
    in.recordNumber = recordNumber;
    in.now = QDateTime(QDate(2024, 3, 5), QTime(12, 0));
    in.equipmentCheck = &check;
    // No colour comes back as an empty optional, and -1 stands for it in the data rows.
    QCOMPARE(RowBackground(in).value_or(-1), expected);
}

// When the field is missing, two things are expected: no colour at all, not even the stripe of
// even row 2, and the caller's flag set to false, so the caller knows from then on that the field
// is not there.
void TableWindowRulesTest::equipmentColourSwitchesOffWithoutItsField()
{
    bool check = true;
    RowColourInput in;
    in.title = QStringLiteral("设备管理");
    in.value = [](const QString&) -> std::optional<QVariant> { return std::nullopt; };
    in.recordNumber = 2;
    in.equipmentCheck = &check;
    QVERIFY(!RowBackground(in));
    QVERIFY(!check);
}

void TableWindowRulesTest::expandMacros()
{
    // Clears what earlier tests left in the globals and the session. It has to come before the
    // user name is set, or it could wipe the name again.
    ResetGlobalState();
    // The name contains the macro word itself as well as a quote. If replaced text were searched
    // again, the UserName inside it would be expanded a second time.
    session().CurrentUserName = QStringLiteral("O'UserName");
    QString out;
    // The date is passed in, so &Now gives 2024-03-05 on whatever day the test runs.
    ExpandMacros(QStringLiteral("录入人=UserName and 日期<=&Now and 审核人=username"), out, QDate(2024, 3, 5));
    // The name is quoted once, with its quote doubled; a lower-case macro alone is no macro.
    QCOMPARE(out, QStringLiteral("录入人='O''UserName' and 日期<=2024-03-05 and 审核人=username"));
    // At level 2 this filter on the user's own id is dropped, even with blanks around it and the
    // macro in lower case. At level 3 a filter of this kind stays and has its macro expanded.
    session().UserLevel = 2;
    QCOMPARE(ApplicationRowFilter(QStringLiteral(" userid=username ")), QString());
    session().UserLevel = 3;
    QCOMPARE(ApplicationRowFilter(QStringLiteral("userid=UserName")), QStringLiteral("userid='O''UserName'"));
}

void TableWindowRulesTest::readApplication()
{
    TableFixture f;
    session().UserLevel = 0;
    // The values are chosen to show what the reading changes: an owner prefix on the table, blanks
    // around the department field, a macro in the filter, and a form style on a row that is not a
    // form.
    const int id = f.insert(QStringLiteral("usys_system"),
                            {{"AppTitle", "人员档案"},
                             {"FirstTable", "dbo.人员表"},
                             {"FirstFieldlist", "姓名,部门"},
                             {"Flag", "1"},
                             {"ShareFlag", true},
                             {"RecordHints", "人数"},
                             {"ReportTitle", "人员名册"},
                             {"DeptIDName", " 部门 "},
                             {"QueryMode", false},
                             {"sFilter", "录入人=UserName"},
                             {"PageCount", 0},
                             {"FormStyle", 2}});
    // A further row with the same title but an empty table and flag, so finding the application by
    // title alone would not be enough.
    f.insert(QStringLiteral("usys_system"), {{"AppTitle", "人员档案"}, {"FirstTable", ""}, {"Flag", ""}});
    // The record form's row, told apart from the table's row only by Flag 0. Its page count of 0
    // and the blanks in the database name are corrected on reading, as checked further down.
    const int formId = f.insert(QStringLiteral("usys_system"),
                                {{"AppTitle", "人员档案"},
                                 {"FirstTable", "人员表"},
                                 {"Flag", "0"},
                                 {"PageCount", 0},
                                 {"FormStyle", 2},
                                 {"ShortCut", true},
                                 {"ExtTable", false},
                                 {"DatabasAlias", " 外库 "}});
    // Must be set before the application is read, because the macro in sFilter is replaced during
    // the reading and the result holds the finished text.
    session().CurrentUserName = QStringLiteral("张三");

    const std::optional<ApplicationRow> grid = ReadApplication(QStringLiteral("人员档案"), QStringLiteral("1"));
    // QVERIFY returns from the test on failure, so the optional is not dereferenced below when it
    // is empty.
    QVERIFY(grid);
    QCOMPARE(grid->firstTable, QStringLiteral("dbo.人员表"));
    QCOMPARE(grid->flag, QStringLiteral("1"));
    const AppContext& app = grid->app;
    QCOMPARE(app.title, QStringLiteral("人员档案"));
    // The owner prefix is cut off here, while firstTable above keeps the name as stored: "dbo.人员表"
    // becomes "人员表".
    QCOMPARE(app.appTable, QStringLiteral("人员表"));
    QCOMPARE(app.appId, id);
    QCOMPARE(app.appIdText, QString::number(id));
    QCOMPARE(app.fieldList, QStringLiteral("姓名,部门"));
    QCOMPARE(app.recordHints, QStringLiteral("人数"));
    QCOMPARE(app.reportTitle, QStringLiteral("人员名册"));
    QCOMPARE(app.deptField, QStringLiteral("部门"));
    QCOMPARE(app.appRowFilter, QStringLiteral("录入人='张三'"));
    // A table window keeps a page count of 0; the minimum of one page applies to the record form.
    QCOMPARE(app.pageCount, 0);
    QCOMPARE(int(app.formStyle), 0); // a table window takes no form style
    QVERIFY(app.shareFlag);
    QVERIFY(!app.hasForm);
    QVERIFY(!app.queryMode);
    // No row was stored with Flag 6, yet an application is found, and it is in query mode although
    // the table's row has QueryMode false. The flag asked for is therefore what sets the mode.
    QVERIFY(ReadApplication(QStringLiteral("人员档案"), QStringLiteral("6"))->app.queryMode);

    // The record form's row: at least one page, its form style, and its own database.
    const std::optional<ApplicationRow> form = ReadApplication(QStringLiteral("人员档案"), QStringLiteral("0"));
    QVERIFY(form);
    QCOMPARE(form->app.appId, formId);
    QVERIFY(form->app.hasForm);
    // Stored as 0 and raised to 1.
    QCOMPARE(form->app.pageCount, 1);
    QCOMPARE(int(form->app.formStyle), 2);
    QVERIFY(form->app.shortCut);
    // The column is present and false, so the answer is no; the next test covers a registry
    // without the column, where it is yes.
    QVERIFY(!form->extTable);
    QCOMPARE(form->databaseAlias, QStringLiteral("外库"));

    // An unknown title gives an empty optional rather than an application with blank fields.
    QVERIFY(!ReadApplication(QStringLiteral("没有"), QStringLiteral("1")));
}

void TableWindowRulesTest::readApplicationRowStopsAtMissingColumn()
{
    // An older registry without QueryField: the columns after it are not read, even where present.
    TableFixture f;
    // The table itself has every column, and QueryField and those after it are filled. The older
    // registry is imitated only by the select list below, so an empty result cannot come from
    // empty data.
    const int id = f.insert(QStringLiteral("usys_system"),
                            {{"AppTitle", "旧应用"},
                             {"FirstTable", "旧表"},
                             {"Flag", "1"},
                             {"DDLSQL", "update 旧表 set a=1"},
                             {"DDLHint", "已更新"},
                             {"QueryField", "姓名"},
                             {"RecordHints", "人数"},
                             {"ReportTitle", "名册"}});
    zel::db::Query q(&f.db());
    q.setSql(QStringLiteral("select ID, AppTitle, FirstTable, Flag, DDLSQL, DDLHint, RecordHints, ReportTitle "
                            "from usys_system where ID=:ID"));
    // The id is bound and the query opened before the call, because ReadApplicationRow takes its
    // values from the query it is given.
    q.setParam(QStringLiteral("ID"), id);
    q.open();
    const ApplicationRow row = ReadApplicationRow(q, QStringLiteral("旧应用"), QStringLiteral("1"));
    QCOMPARE(row.app.appId, id);
    QCOMPARE(row.app.appTable, QStringLiteral("旧表"));
    // The two DDL columns come before the missing one in the reading order and so are still read.
    QCOMPARE(row.app.ddlSql, QStringLiteral("update 旧表 set a=1"));
    QCOMPARE(row.app.ddlHint, QStringLiteral("已更新"));
    QVERIFY(row.app.queryField.isEmpty());
    // RecordHints and ReportTitle are in the select list with values, so their being empty shows
    // that the reading ended at QueryField and did not just skip it.
    QVERIFY(row.app.recordHints.isEmpty());
    QVERIFY(row.app.reportTitle.isEmpty());
    QVERIFY(row.extTable); // no ExtTable column: external, as before the column existed
}

// Supplies the main function, which creates the application object and runs the slots. The moc
// file is included because a class with Q_OBJECT defined in a source file needs its generated code
// in the same translation unit.
QTEST_MAIN(TableWindowRulesTest)
#include "TableWindowRulesTest.moc"
