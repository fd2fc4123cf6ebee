// The table window's behaviour for fixed titles: a detail post that posts its master again in the
// same write (undone together when the master fails), the running balance after 保存, 销假 and
// 归还, batch scrapping kept to the administrator, the birthday list of next month, the student
// class moves and graduation, the 装备出库 stamp and row colour.

#include "TableFixture.h"

#include "dataview/DetailPages.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Clock.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/records/AppComputations.h"
#include "library/records/IdCards.h"
#include "platform/db/Table.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"
#include "support/ModalDialogs.h"
#include "tablewindow/AppCommands.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowSeams.h"
#include "tablewindow/TfrmPromotion.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

using namespace zel;

using testsupport::messages;

namespace {

// Goes through the database, not the window's dataset, so it sees only what was written there. A
// null comes back as an empty string; where null itself matters, the tests call scalar() and
// isNull() instead.
QString stored(TableFixture& f, const QString& sql)
{
    return f.db().scalar(sql).toString();
}

// One column of a table in ID order, the values joined by ";".
QString column(TableFixture& f, const QString& field, const QString& table)
{
    // The query is separate from the window's own dataset, so pending edits there do not show.
    // Field and table names go into the SQL as they are, which suits the fixed names used here.
    // Ordering by ID makes each position in the result match the order of the inserts.
    zel::db::Query q(&f.db());
    q.setSql(QStringLiteral("select %1 from %2 order by ID").arg(field, table));
    q.open();
    QStringList values;
    for (q.first(); !q.eof(); q.next())
        values << q.field(0)->asString();
    return values.join(QLatin1Char(';'));
}

// Works on the window that OpenApplication opened last through the global frmDBGrid, so the window
// must exist. A failing QVERIFY2 returns from this helper only; the calling test then goes on to
// its own checks. Names are read as Latin-1, so only plain ASCII action names fit.
void trigger(const char* name)
{
    QAction* a = frmDBGrid->item(QString::fromLatin1(name));
    QVERIFY2(a, name);
    // QAction::trigger() does nothing on a disabled action. Forcing it on runs the command
    // whatever state the window left the button in, so these tests say nothing about when a button
    // is enabled.
    a->setEnabled(true);
    a->trigger();
}

} // namespace

// Each test builds its own fixture, creates and fills the tables, sets the user level and only
// then calls OpenApplication, because the title and session decide which commands the window gets.
// It then works through frmDBGrid as a user would and compares the database, the window and the
// recorded messages. No test clears `messages` itself, yet several count them from zero.
class AppCommandsTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void detailPostRepostsMaster_data()
    {
        QTest::addColumn<QString>("postStatement");
        QTest::addColumn<bool>("posted");
        QTest::newRow("master posts") << "" << true;
        // The failing row inserts into a table that is never created, so the statement run with
        // the master's post raises an error after the detail row was typed.
        QTest::newRow("master fails") << "insert into 没有的表 (n) values (:合同编号)" << false;
    }
    // One detail post sets off the whole chain: the detail row is written, the master's 缴纳费用 is
    // worked out again from the detail rows, and the master is posted with its statement. Both
    // rows of data run the same steps and differ only in whether that statement can succeed.
    void detailPostRepostsMaster()
    {
        QFETCH(QString, postStatement);
        QFETCH(bool, posted);
        TableFixture f;
        f.exec(QStringLiteral("create table 客户 (ID int IDENTITY(1,1) PRIMARY KEY, 合同编号 varchar(16), 姓名 "
                              "varchar(20), 缴纳费用 varchar(20))"));
        f.exec(QStringLiteral("create table 服务纪录表 (ID int IDENTITY(1,1) PRIMARY KEY, 合同编号 varchar(16), "
                              "预交工资 double, 支付工资 double)"));
        // The quote in the contract number would break any statement that pasted the key into its
        // SQL without escaping it, so the link and the master's update are both tried with it.
        f.insert(QStringLiteral("客户"), {{"合同编号", "H'1"}, {"姓名", "甲"}});
        // As doubles, 0.1 + 0.2 is 0.30000000000000004 at full precision. These amounts therefore
        // show whether the sum is kept as the decimal 0.3 once the second row is posted.
        f.insert(QStringLiteral("服务纪录表"), {{"合同编号", "H'1"}, {"预交工资", 0.1}, {"支付工资", 0}});
        // Links the two tables by 合同编号 on both sides. The link selects the detail rows shown for
        // the master, and it also fills the key of an appended row: the test never sets 合同编号 on
        // the new row, yet finds H'1 in it.
        f.insert(QStringLiteral("usys_mastdetail"),
                 {{"ID", 1},
                  {"DetailId", 1},
                  {"SecondTable", "服务纪录表"},
                  {"DetailTitle", "服务纪录"},
                  {"MField1", "合同编号"},
                  {"DField1", "合同编号"}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        AppContext app = TableFixture::app(QStringLiteral("客户资料"));
        app.ddlSql = postStatement;
        OpenApplication(app, QStringLiteral("客户"), QString());
        QVERIFY(frmDBGrid);
        zel::db::Table* detail = DetailPages::of(*frmDBGrid)->pages().front().table;
        QCOMPARE(detail->recordCount(), 1);
        detail->append();
        detail->fieldByName(QStringLiteral("预交工资"))->setAsFloat(0.2);
        detail->post(); // as the detail grid posts it

        const QString fee = stored(f, QStringLiteral("select 缴纳费用 from 客户"));
        const int rows = f.db().scalar(QStringLiteral("select count(*) from 服务纪录表")).toInt();
        // Holds in both cases: even when its post fails, the master must not be left in an edit
        // state.
        QCOMPARE(frmDBGrid->ADOQuery->state(), zel::db::DataSet::State::Browse);
        if (posted) {
            QCOMPARE(rows, 2);
            QCOMPARE(fee, QStringLiteral("0.3")); // exact: 0.1 + 0.2
            QCOMPARE(frmDBGrid->ADOQuery->fieldByName(QStringLiteral("缴纳费用"))->asString(), QStringLiteral("0.3"));
            QCOMPARE(detail->recordCount(), 2);
        } else {
            // The detail row had to be undone together with the master, so only the inserted one
            // is left. The fee was never written, and its null reads as an empty string through
            // stored().
            QCOMPARE(rows, 1);
            QCOMPARE(fee, QString());
            QCOMPARE(detail->state(), zel::db::DataSet::State::Insert); // the typed row is kept
            QCOMPARE(detail->fieldByName(QStringLiteral("合同编号"))->asString(), QStringLiteral("H'1"));
            QCOMPARE(messages.last().text, QStringLiteral("主表记录没有保存，子表记录也没有保存。"));
        }
    }

    // The balance runs down the rows in ID order, adding 收款金额 and taking off 支付金额, with an empty
    // amount counting as nothing. After the edit: 200.1, then 200.1 again for b, then 200.1 + 0.2
    // - 50 = 150.3, then 150.3 - 60.3 = 90.
    void balanceAfterSave()
    {
        TableFixture f;
        f.exec(QStringLiteral("create table 账目 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 收款金额 double, "
                              "支付金额 double, 库存余额 varchar(20))"));
        f.insert(QStringLiteral("账目"), {{"姓名", "a"}, {"收款金额", 100.1}});
        f.insert(QStringLiteral("账目"), {{"姓名", "b"}});
        f.insert(QStringLiteral("账目"), {{"姓名", "c"}, {"收款金额", 0.2}, {"支付金额", 50}});
        // The old balance of 999 must be replaced and must not enter the sum; the expected 90
        // comes from the row before it.
        f.insert(QStringLiteral("账目"), {{"姓名", "d"}, {"支付金额", 60.3}, {"库存余额", "999"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("记账")), QStringLiteral("账目"), QString());
        QVERIFY(frmDBGrid);
        zel::db::DataSet* ds = frmDBGrid->ADOQuery;
        ds->first();
        // The first row is changed because every later balance depends on it. The edit is left
        // open on purpose: btnSave has to post it before the balances are counted, or they would
        // still start from 100.1.
        ds->edit();
        ds->fieldByName(QStringLiteral("收款金额"))->setAsFloat(200.1);
        trigger("btnSave");
        QCOMPARE(column(f, QStringLiteral("库存余额"), QStringLiteral("账目")), QStringLiteral("200.1;200.1;150.3;90"));
        QVERIFY(messages.isEmpty());
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
    }

    // An amount that is no number changes no balance and says why.
    void balanceWithBadAmount()
    {
        TableFixture f;
        // 收款金额 is text here, unlike in balanceAfterSave, so that the column can hold 五元 at all.
        f.exec(QStringLiteral("create table 账目 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 收款金额 "
                              "varchar(20), 支付金额 double, 库存余额 varchar(20))"));
        f.insert(QStringLiteral("账目"), {{"姓名", "a"}, {"收款金额", "5"}, {"库存余额", "old"}});
        f.insert(QStringLiteral("账目"), {{"姓名", "b"}, {"收款金额", "五元"}, {"库存余额", "old"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("记账")), QStringLiteral("账目"), QString());
        QVERIFY(frmDBGrid);
        // Called directly, without a save, to see its result. Row a has a good amount and comes
        // first, yet its balance must stay "old" too: a bad amount further down leaves no row half
        // done.
        QVERIFY(!RecalcBalance(*frmDBGrid));
        QCOMPARE(column(f, QStringLiteral("库存余额"), QStringLiteral("账目")), QStringLiteral("old;old"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.front().text.startsWith(QStringLiteral("余额没有重新计算")));
    }

    // Each row pairs a window title with the action that title offers, the date column the action
    // fills and the message it ends with. The column name is also used to create the table, so it
    // must be a valid SQL name.
    void leaveAndReturn_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("message");
        QTest::newRow("销假") << "请假登记"
                              << "btnxj"
                              << "销假时间"
                              << "销假登记完成";
        QTest::newRow("归还") << "密件借出"
                              << "btngh"
                              << "归还时间"
                              << "密件归还登记完成";
    }
    void leaveAndReturn()
    {
        QFETCH(QString, title);
        QFETCH(QString, button);
        QFETCH(QString, field);
        QFETCH(QString, message);
        TableFixture f;
        f.exec(QStringLiteral("create table 登记 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), %1 datetime)")
                   .arg(field));
        f.insert(QStringLiteral("登记"), {{"姓名", "a"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(title), QStringLiteral("登记"), QString());
        QVERIFY(frmDBGrid);
        trigger(button.toLatin1().constData());
        // The time is read back from the database and compared with a margin of a minute, since
        // the clock moves on between the command and the check.
        const QDateTime at = f.db().scalar(QStringLiteral("select %1 from 登记").arg(field)).toDateTime();
        QVERIFY(qAbs(at.secsTo(CurrentDateTime())) < 60);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, message);
        QCOMPARE(messages.front().caption, QStringLiteral("系统提示!"));
        QCOMPARE(messages.front().icon, MessageIcon::Information);
    }

    void agePass()
    {
        TableFixture f;
        f.exec(QStringLiteral("create table 退休 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 出生日期 "
                              "datetime, 年龄 integer, 身份证号 varchar(18))"));
        // The pass counts ages only: the birth date an identity number gives is not written.
        f.insert(QStringLiteral("退休"),
                 {{"姓名", "a"}, {"出生日期", QDate(1950, 1, 2)}, {"年龄", 1}, {"身份证号", "11010519491231002X"}});
        // Without a birth date there is nothing to count from, so the age of 7 must survive. The
        // next row is the opposite case: a birth date with no age yet, which gets one.
        f.insert(QStringLiteral("退休"), {{"姓名", "b"}, {"年龄", 7}});
        f.insert(QStringLiteral("退休"), {{"姓名", "c"}, {"出生日期", QDate(1960, 12, 31)}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("退休在册人员")), QStringLiteral("退休"), QString());
        QVERIFY(frmDBGrid);
        QVERIFY(frmDBGrid->item(QStringLiteral("mnuAge"))->isVisible());
        trigger("mnuAge");
        // The expected ages come from YearsToToday and not from fixed numbers, so the test gives
        // the same result in any year.
        QCOMPARE(column(f, QStringLiteral("年龄"), QStringLiteral("退休")),
                 QStringLiteral("%1;7;%2").arg(YearsToToday(QDate(1950, 1, 2))).arg(YearsToToday(QDate(1960, 12, 31))));
        // The identity number of this row carries 1949-12-31 in its digits, so a birth date taken
        // from it would differ from the 1950-01-02 that was stored.
        QCOMPARE(f.db().scalar(QStringLiteral("select 出生日期 from 退休 where 姓名='a'")).toDate(), QDate(1950, 1, 2));
        QVERIFY(messages.isEmpty());
    }

    void scrapBatchForAdministratorOnly_data()
    {
        QTest::addColumn<int>("level");
        QTest::newRow("management user") << 1;
        QTest::newRow("ordinary user") << 2;
    }
    void scrapBatchForAdministratorOnly()
    {
        QFETCH(int, level);
        TableFixture f;
        f.exec(QStringLiteral(
            "create table 设备管理 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 varchar(20))"));
        f.exec(QStringLiteral(
            "create table 设备报废 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 varchar(20))"));
        f.insert(QStringLiteral("设备管理"), {{"编号", "S1"}});
        f.insert(QStringLiteral("设备报废"), {{"编号", "S1"}});
        // The window is opened at level 0 and the level changes only afterwards. The refusal must
        // therefore come from a check made when the command runs, not from how the window was set
        // up.
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("设备报废")), QStringLiteral("设备报废"), QString());
        QVERIFY(frmDBGrid);
        session().UserLevel = level;
        bool imported = false;
        const auto importData = GridSeams().importData;
        // Stands in for the import and only notes that it was asked for. It holds a reference to
        // the local `imported`, so it must not outlive this function.
        GridSeams().importData = [&imported](TfrmDBGrid&, bool) { imported = true; };
        trigger("bfbatch");
        // Put back before the first check, because a failing QVERIFY returns at once and would
        // leave the replacement in place for later tests.
        GridSeams().importData = importData;
        QVERIFY(!imported);
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.front().text, QStringLiteral("批量报废功能只对管理员用户进行开放!"));
        QCOMPARE(f.db().scalar(QStringLiteral("select count(*) from 设备管理")).toInt(), 1);
    }

    // The list of next month's birthdays: in December it is January's.
    void birthdayNextMonth()
    {
        TableFixture f;
        f.exec(QStringLiteral("create table 职工 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 生日 datetime)"));
        const QDate today = CurrentDate();
        // All dates are derived from today so that the test holds in any month; in December `next`
        // is 1. The first day is used because every month has it, and the differing birth years
        // must not matter. The record with no birthday belongs in neither list.
        const int next = NextBirthdayMonth(today);
        f.insert(QStringLiteral("职工"), {{"姓名", "next"}, {"生日", QDate(1980, next, 1)}});
        f.insert(QStringLiteral("职工"), {{"姓名", "this"}, {"生日", QDate(1981, today.month(), 1)}});
        f.insert(QStringLiteral("职工"), {{"姓名", "none"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("职工生日")), QStringLiteral("职工"),
                        QStringLiteral("本周生日,生日"));
        QVERIFY(frmDBGrid);
        QVERIFY(frmDBGrid->SpecialLayout);
        auto* group = frmDBGrid->birthday->findChild<QGroupBox*>(QStringLiteral("RadioGroup1"));
        QVERIFY(group);
        const QList<QRadioButton*> items = group->findChildren<QRadioButton*>();
        // The buttons are picked by position, so their number and the caption of the fifth are
        // checked before any is clicked.
        QCOMPARE(items.size(), 5);
        QCOMPARE(items[4]->text(), QStringLiteral("下月生日"));
        items[4]->click();
        QCOMPARE(TableFixture::names(), QStringList{"next"});
        QCOMPARE(frmDBGrid->BirthdayCondition, QStringLiteral(" where month(生日)=%1").arg(next));
        // Going back to this month shows that a choice replaces the earlier condition and is not
        // added to it; together the two months would match nobody.
        items[3]->click();
        QCOMPARE(TableFixture::names(), QStringList{"this"});
        // The layout's own menu prints the list.
        bool previewed = false;
        // Must be set up before the action is triggered: the preview is modal, so trigger() does
        // not return until the handler has rejected it.
        testsupport::onModal([&previewed](QWidget* w) {
            previewed = qobject_cast<GridPrintPreview*>(w) != nullptr;
            if (auto* dialog = qobject_cast<QDialog*>(w))
                dialog->reject();
        });
        frmDBGrid->item(QStringLiteral("N90"))->trigger();
        QVERIFY(previewed);
    }

    void studentClassMove_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("moved") << true;
        QTest::newRow("cancelled") << false;
    }
    // Checks two of three students, runs the class move through its dialog and either confirms or
    // cancels. Cancelling must leave the table, the list and the tree as they were and show no
    // message.
    void studentClassMove()
    {
        QFETCH(bool, confirm);
        TableFixture f;
        f.exec(QStringLiteral("create table 学生档案 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 "
                              "varchar(20), 班级 varchar(10), 当前状态 varchar(10))"));
        f.exec(QStringLiteral("create table 班级管理 (班级名称 varchar(10))"));
        for (const char* c : {"一班", "二班", "三班"})
            f.insert(QStringLiteral("班级管理"), {{"班级名称", QString::fromUtf8(c)}});
        f.insert(QStringLiteral("学生档案"), {{"编号", "x1"}, {"姓名", "a"}, {"班级", "一班"}});
        // The capital X is deliberate: this student must be moved just like the one numbered in
        // lower case.
        f.insert(QStringLiteral("学生档案"), {{"编号", "X2"}, {"姓名", "b"}, {"班级", "一班"}});
        f.insert(QStringLiteral("学生档案"), {{"编号", "x3"}, {"姓名", "c"}, {"班级", "一班"}});
        session().UserLevel = 0;
        {
            // Written before the window opens, which is when the settings have to be in place; the
            // block also ends the IniFile's life by then.
            zel::text::IniFile ini(settings::viewFilePath()); // the tree of classes
            ini.writeString(QStringLiteral("学生调班"), QStringLiteral("ClassField"), QStringLiteral("班级"));
            ini.writeBool(QStringLiteral("学生调班"), QStringLiteral("dept"), true);
        }
        OpenApplication(TableFixture::app(QStringLiteral("学生调班")), QStringLiteral("学生档案"), QString());
        // Walks the tree depth first and gives the texts without their nesting. At first only 一班
        // appears under 全部, although 班级管理 holds three classes: the tree shows the classes that
        // students are in.
        auto shownClasses = [] {
            QStringList texts;
            for (QTreeWidgetItemIterator it(frmDBGrid->TreeView1); *it; ++it)
                texts << (*it)->text(0);
            return texts.join(u',');
        };
        QVERIFY(frmDBGrid);
        QVERIFY(frmDBGrid->SpecialLayout);
        QVERIFY(frmDBGrid->DBGrid1->isHidden());
        QCoreApplication::processEvents(); // the window's pending activation fills the list first
        auto* list = frmDBGrid->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        QVERIFY(list);
        QCOMPARE(list->columnCount(), 4); // all but 当前状态
        QCOMPARE(list->topLevelItemCount(), 3);
        QVERIFY(frmDBGrid->item(QStringLiteral("btnBJTZ"))->isVisible());
        QVERIFY(!frmDBGrid->item(QStringLiteral("btnBYCL"))->isVisible());
        QCOMPARE(shownClasses(), QStringLiteral("全部,一班"));
        list->topLevelItem(0)->setCheckState(0, Qt::Checked);
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        frmDBGrid->FormActivate(); // activated again (after a dialog): the layout and the checks stay
        QCOMPARE(list->topLevelItem(1)->checkState(0), Qt::Checked);
        QVERIFY(!frmDBGrid->ToolBar1->isHidden());

        QStringList offered;
        // Any other window is closed, so an unexpected dialog cannot block the run; `offered` then
        // stays empty and the comparison after the command fails. The handler must be in place
        // before btnBJTZ is triggered.
        testsupport::onModal([&offered, confirm](QWidget* w) {
            auto* dialog = qobject_cast<TfrmPromotion*>(w);
            if (!dialog) {
                w->close();
                return;
            }
            for (int i = 0; i < dialog->ComboBox1->count(); ++i)
                offered << dialog->ComboBox1->itemText(i);
            dialog->ComboBox1->setCurrentText(QStringLiteral("三班"));
            (confirm ? dialog->BitBtn1 : dialog->BitBtn2)->click();
        });
        trigger("btnBJTZ");
        QCOMPARE(offered, (QStringList{"一班", "二班", "三班"})); // no node chosen: every class
        const QString classes = column(f, QStringLiteral("班级"), QStringLiteral("学生档案"));
        if (confirm) {
            QCOMPARE(classes, QStringLiteral("三班;三班;一班"));
            // The two moved students leave the list and only the unchecked x3 remains.
            QCOMPARE(list->topLevelItemCount(), 1);
            QCOMPARE(shownClasses(), QStringLiteral("全部,三班,一班")); // the new class at once
            QCOMPARE(messages.size(), 1);
            QCOMPARE(messages.front().text, QStringLiteral("共完成2名学生班级调整！"));
        } else {
            QCOMPARE(classes, QStringLiteral("一班;一班;一班"));
            QCOMPARE(list->topLevelItemCount(), 3);
            QCOMPARE(shownClasses(), QStringLiteral("全部,一班"));
            QVERIFY(messages.isEmpty());
        }
    }

    void graduation()
    {
        TableFixture f;
        f.exec(QStringLiteral("create table T_JCYERXX (ID int IDENTITY(1,1) PRIMARY KEY, bh varchar(10), 姓名 "
                              "varchar(20), class varchar(10), state varchar(10))"));
        f.insert(QStringLiteral("T_JCYERXX"), {{"bh", "k1"}, {"姓名", "a"}});
        f.insert(QStringLiteral("T_JCYERXX"), {{"bh", "k2"}, {"姓名", "b"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("学生毕业")), QStringLiteral("T_JCYERXX"), QString());
        QVERIFY(frmDBGrid);
        auto* list = frmDBGrid->findChild<QTreeWidget*>(QStringLiteral("ListView1"));
        QVERIFY(list);
        QCOMPARE(list->headerItem()->text(0), QStringLiteral("ID"));
        QVERIFY(list->headerItem()->text(1).isEmpty()); // the BH column has no caption
        // Only the second student is checked, so k1 serves as the control: its state must remain
        // null.
        list->topLevelItem(1)->setCheckState(0, Qt::Checked);
        QStringList asked;
        const AskYesNoFn oldAsk = AskYesNoHook;
        // Answers yes and keeps the question's text. As it refers to the local `asked`, the old
        // hook is put back right after the command, before any comparison can leave the function
        // early.
        AskYesNoHook = [&asked](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return true;
        };
        trigger("btnBYCL");
        AskYesNoHook = oldAsk;
        QCOMPARE(asked, QStringList{"请确认要对选中的学生做毕业处理吗？"});
        QCOMPARE(stored(f, QStringLiteral("select state from T_JCYERXX where bh='k2'")), QStringLiteral("毕业"));
        // Asks for null directly, since stored() would give the same empty string for a null and
        // for an empty state.
        QVERIFY(f.db().scalar(QStringLiteral("select state from T_JCYERXX where bh='k1'")).isNull());
        QCOMPARE(messages.front().text, QStringLiteral("共处理毕业学生1名！"));
        QCOMPARE(list->topLevelItemCount(), 1);
    }

    void outboundStampAndColour()
    {
        TableFixture f;
        f.exec(QStringLiteral("create table 出库 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 使用情况 "
                              "varchar(20), 出库时间 datetime)"));
        f.insert(QStringLiteral("出库"), {{"姓名", "a"}, {"使用情况", "库存，未使用"}});
        f.insert(QStringLiteral("出库"), {{"姓名", "b"}, {"使用情况", "在用"}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(QStringLiteral("装备出库")), QStringLiteral("出库"), QString());
        QVERIFY(frmDBGrid);
        // cellParams changes the colours passed to it. `text` starts black, so the first row, in
        // stock, must leave it alone, while the second, in use, must turn it blue.
        QColor background, text(Qt::black);
        frmDBGrid->DBGrid1->cellParams(0, 0, background, text);
        QCOMPARE(text, QColor(Qt::black));
        frmDBGrid->DBGrid1->cellParams(1, 0, background, text);
        QCOMPARE(text, QColor(0, 0, 255));

        // Edited, the record gets the time; posted in stock, the time is cleared again.
        zel::db::DataSet* ds = frmDBGrid->ADOQuery;
        ds->last();
        ds->edit();
        // Checked before the save: opening the record for editing is enough to set the time. The
        // save then has to keep it for this record, which is in use, and drop it for the one in
        // stock.
        QVERIFY(!ds->fieldByName(QStringLiteral("出库时间"))->isNull());
        trigger("btnSave");
        QVERIFY(!f.db().scalar(QStringLiteral("select 出库时间 from 出库 where 姓名='b'")).isNull());
        ds->first();
        ds->edit();
        trigger("btnSave");
        QVERIFY(f.db().scalar(QStringLiteral("select 出库时间 from 出库 where 姓名='a'")).isNull());
    }
};

// Builds the application object that the windows need and runs the slots in the order they are
// declared, calling a test once for each row of its _data function. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(AppCommandsTest)
#include "AppCommandsTest.moc"
