// Record editing in the table window: a refused post keeps the record and the table, an added
// record is numbered and posted under the rules, copies and deletes of selected rows, and the
// carried fields of the stored setting.

#include "../TableFixture.h"

#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/records/CarryFields.h"
#include "library/records/RecordRules.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "tablewindow/RecordEditing.h"
#include "tablewindow/TableWindow.h"
#include "tablewindow/TableWindowParts.h"
#include "tablewindow/TableWindowSeams.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace zel;

using testsupport::messages;

namespace {

const QString App = QStringLiteral("人员档案");

class PeopleFixture : public TableFixture {
public:
    explicit PeopleFixture(bool birthDate = false)
    {
        exec(QStringLiteral("create table 人员 (ID int IDENTITY(1,1) PRIMARY KEY, 编号 varchar(10), 姓名 varchar(20), "
                            "照片 image, userid varchar(10)%1)")
                 .arg(birthDate ? QStringLiteral(", 出生日期 datetime") : QString()));
        insert(QStringLiteral("人员"), {{"编号", "100"}, {"姓名", "甲"}});
        insert(QStringLiteral("人员"), {{"编号", "101"}, {"姓名", "乙"}});
        dict(App, QStringLiteral("编号"), {{"CField", "编号"}, {"AutoAdd", true}, {"isUnique", true}});
        dict(App, QStringLiteral("姓名"), {{"CField", "姓名"}, {"IsNull", true}});
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        InstallTableWindowParts();
        OpenApplication(TableFixture::app(App), QStringLiteral("人员"), QString());
    }
    int rows() { return db().scalar(QStringLiteral("select count(*) from 人员")).toInt(); }
    void run(const char* command) { GridCommands().value(QString::fromLatin1(command))(*frmDBGrid); }
};

// The bookkeeping application: receipts, payments and the running balance.
class BookFixture : public TableFixture {
public:
    BookFixture()
    {
        exec(QStringLiteral("create table 账目 (ID int IDENTITY(1,1) PRIMARY KEY, 摘要 varchar(20), 收款金额 currency, "
                            "支付金额 currency, 库存余额 currency)"));
        exec(QStringLiteral("insert into 账目 (摘要, 收款金额, 支付金额) values ('一', 100, null), ('二', null, 30.5), "
                            "('三', null, null), ('四', 0.25, 10)"));
        session().UserLevel = 0;
        session().CurrentUserName = QStringLiteral("admin");
        InstallTableWindowParts();
        OpenApplication(TableFixture::app(QStringLiteral("记账")), QStringLiteral("账目"), QString());
    }
    QString balances()
    {
        zel::db::Query q(&db());
        q.setSql(QStringLiteral("select 库存余额 from 账目 order by ID"));
        q.open();
        QStringList out;
        for (; !q.eof(); q.next())
            out << q.field(0)->asString();
        return out.join(QLatin1Char('/'));
    }
};

} // namespace

class RecordEditingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void refusedPostKeepsRecordAndTable()
    {
        PeopleFixture f;
        QVERIFY(frmDBGrid);
        QVERIFY(WindowRecordRules(*frmDBGrid));
        QVERIFY(frmDBGrid->item(QStringLiteral("EditMode"))->isEnabled());
        f.run("EditMode");
        QVERIFY(!frmDBGrid->DBGrid1->isReadOnly());
        f.run("mnuAdd");
        zel::db::DataSet* ds = frmDBGrid->DataSource1->dataSet();
        QCOMPARE(ds->state(), zel::db::DataSet::State::Insert);
        QCOMPARE(ds->fieldByName(QStringLiteral("编号"))->asString(), QStringLiteral("102"));
        f.run("btnSave");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("【姓名】字段不能为空,请检查!"));
        QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
        QCOMPARE(messages[0].icon, MessageIcon::Error);
        QCOMPARE(ds->state(), zel::db::DataSet::State::Insert);
        QCOMPARE(f.rows(), 2);
        ds->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("丙"));
        messages.clear();
        f.run("btnSave");
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        QCOMPARE(f.rows(), 3);
        QCOMPARE(f.db().scalar(QStringLiteral("select 编号 from 人员 where 姓名='丙'")).toString(),
                 QStringLiteral("102"));
    }

    // A change typed into a cell of a saved record puts the record in the edit state, as 修改
    // does: 保存 and 取消 are enabled and the status says so, nothing is written yet. 取消 puts
    // the record back, 保存 writes it. Without the right to change records, typing changes nothing.
    void typedChangeIsSavedOrCancelled()
    {
        PeopleFixture f;
        f.run("EditMode");
        frmDBGrid->show();
        frmDBGrid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDBGrid));
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        zel::db::DataSet* ds = frmDBGrid->DataSource1->dataSet();
        QAction* save = frmDBGrid->item(QStringLiteral("btnSave"));
        QAction* cancel = frmDBGrid->item(QStringLiteral("btnCancel"));
        const QModelIndex name = grid->model()->index(0, grid->findColumn(QStringLiteral("姓名")));
        const QString stored = QStringLiteral("select 姓名 from 人员 where 编号='100'");
        QVERIFY(!save->isEnabled() && !cancel->isEnabled());
        grid->setCurrentIndex(name);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_X);
        QCOMPARE(ds->state(), zel::db::DataSet::State::Edit);
        QVERIFY(save->isEnabled() && cancel->isEnabled());
        QCOMPARE(frmDBGrid->StatusPanels[4]->text(), QStringLiteral("编辑记录"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.db().scalar(stored).toString(), QStringLiteral("甲"));
        f.run("btnCancel");
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        QVERIFY(!save->isEnabled() && !cancel->isEnabled());
        QVERIFY(frmDBGrid->StatusPanels[4]->text().startsWith(QStringLiteral("浏览")));
        QCOMPARE(name.data().toString(), QStringLiteral("甲"));

        grid->setCurrentIndex(name);
        QTest::keyClick(grid, Qt::Key_Y);
        f.run("btnSave"); // the editor still open: its text is saved with the record
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        QVERIFY(messages.isEmpty());
        QCOMPARE(f.db().scalar(stored).toString(), QStringLiteral("y"));

        session().UserLevel = 2;
        frmDBGrid->context().rights.Update = false;
        GridSeams().attachRecordRules(*frmDBGrid);
        grid->setCurrentIndex(name);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Z);
        QCOMPARE(ds->state(), zel::db::DataSet::State::Browse);
        QVERIFY(!grid->indexWidget(name));
        QCOMPARE(name.data().toString(), QStringLiteral("y"));
    }

    // A text its field cannot take, left in a cell editor when 保存 is pressed: the record is not
    // written, the editor keeps the text, and the message says why.
    void saveRefusesAnImpossibleDate()
    {
        PeopleFixture f(true);
        f.run("EditMode");
        frmDBGrid->show();
        frmDBGrid->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(frmDBGrid));
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        const QModelIndex born = grid->model()->index(0, grid->findColumn(QStringLiteral("出生日期")));
        grid->setCurrentIndex(born);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_2);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("024-02-30"));
        f.run("btnSave");
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, QStringLiteral("字段 '出生日期' 的值 '2024-02-30' 不是有效的日期"));
        QCOMPARE(messages[0].caption, QStringLiteral("系统提示"));
        QCOMPARE(frmDBGrid->DataSource1->dataSet()->state(), zel::db::DataSet::State::Edit);
        auto* editor = qobject_cast<QLineEdit*>(grid->indexWidget(born));
        QVERIFY(editor);
        QCOMPARE(editor->text(), QStringLiteral("2024-02-30"));
        QVERIFY(f.db().scalar(QStringLiteral("select 出生日期 from 人员 where 编号='100'")).isNull());
    }

    void selectedRowsAreCopiedAndDeleted()
    {
        PeopleFixture f;
        const AskYesNoFn oldAsk = AskYesNoHook;
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
        zel::db::DataSet* ds = frmDBGrid->DataSource1->dataSet();
        frmDBGrid->DBGrid1->selectAll();
        f.run("N37");
        QCOMPARE(f.rows(), 4);
        QCOMPARE(f.db().scalar(QStringLiteral("select count(distinct 编号) from 人员")).toInt(), 4); // renumbered
        QCOMPARE(ds->recordCount(), 4);
        frmDBGrid->DBGrid1->selectAll();
        f.run("N36");
        AskYesNoHook = oldAsk;
        QCOMPARE(f.rows(), 0);
    }

    // The delete questions show the question icon.
    void deleteQuestionsShowTheQuestionIcon()
    {
        PeopleFixture f;
        QStringList asked;
        const AskYesNoFn oldAsk = AskYesNoHook;
        AskYesNoHook = [&asked](const QString& text, const QString& caption, MessageIcon icon) {
            asked << QStringLiteral("%1|%2|%3").arg(text, caption).arg(int(icon));
            return false;
        };
        f.run("mnuDel");
        frmDBGrid->DBGrid1->selectAll();
        f.run("N36");
        AskYesNoHook = oldAsk;
        const int question = int(MessageIcon::Question);
        QCOMPARE(asked,
                 (QStringList{QStringLiteral("确定要删除这条数据吗?|系统提示|%1").arg(question),
                              QStringLiteral("是否要删除当前选择的2条数据记录?|系统提示|%1").arg(question)}));
        QCOMPARE(f.rows(), 2);
    }

    // Enter moves right (on the last column to the next record's first, never past the last
    // record) or down; 回车向右, 回车向下 and 回车方式 set the mode as their menu items say. A mouse
    // button on the grid makes the popup's editing items follow the editing switch.
    void enterKeyModesAndPopupItems()
    {
        PeopleFixture f;
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        QAction* mode = frmDBGrid->item(QStringLiteral("mnuEnter"));
        QAction* right = frmDBGrid->item(QStringLiteral("Enter1"));
        QAction* down = frmDBGrid->item(QStringLiteral("Enter2"));
        QVERIFY(mode->isChecked() && right->isChecked() && !down->isChecked());
        const int last = grid->model()->columnCount() - 1;
        grid->setCurrentIndex(grid->model()->index(0, last - 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex().column(), last);
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 0));
        grid->setCurrentIndex(grid->model()->index(1, last));
        QTest::keyClick(grid, Qt::Key_Return); // the last record stays
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 0));

        down->trigger();
        QVERIFY(!mode->isChecked() && !right->isChecked() && down->isChecked());
        grid->setCurrentIndex(grid->model()->index(0, 1));
        QTest::keyClick(grid, Qt::Key_Return);
        QCOMPARE(grid->currentIndex(), grid->model()->index(1, 1));
        mode->trigger(); // toggles itself alone
        QVERIFY(mode->isChecked() && !right->isChecked() && down->isChecked());
        right->trigger();
        QVERIFY(mode->isChecked() && right->isChecked() && !down->isChecked());

        QAction* input = frmDBGrid->item(QStringLiteral("DataInput"));
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        QVERIFY(!input->isEnabled());
        f.run("EditMode");
        QTest::mousePress(grid->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(input->isEnabled());
        QVERIFY(frmDBGrid->item(QStringLiteral("mnuEdit"))->isEnabled());
    }

    // 全选 from the popup selects every row; 携带模式 of the settings menu switches the carry mode
    // of the Edit menu.
    void selectAllAndCarryFromSettings()
    {
        PeopleFixture f;
        f.run("N1");
        QCOMPARE(frmDBGrid->DBGrid1->selectedBookmarks().size(), 2);
        QAction* carry = frmDBGrid->item(QStringLiteral("mnucarr"));
        QAction* settings = frmDBGrid->item(QStringLiteral("mnuCarr1"));
        settings->trigger();
        QVERIFY(carry->isChecked() && settings->isChecked());
        QVERIFY(frmDBGrid->findChild<QWidget*>(QStringLiteral("carryPanel"))->isVisibleTo(frmDBGrid));
        settings->trigger();
        QVERIFY(!carry->isChecked() && !settings->isChecked());
    }

    // After 保存 in the bookkeeping application every balance is the previous one plus the
    // receipt less the payment; a record without amounts carries the balance on.
    void bookkeepingBalanceAfterSave()
    {
        BookFixture f;
        zel::db::DataSet* ds = frmDBGrid->DataSource1->dataSet();
        ds->first();
        ds->edit();
        ds->fieldByName(QStringLiteral("收款金额"))->setAsString(QStringLiteral("120"));
        GridCommands().value(QStringLiteral("btnSave"))(*frmDBGrid);
        QVERIFY(messages.isEmpty());
        QCOMPARE(f.balances(), QStringLiteral("120/89.5/89.5/79.75"));
        QCOMPARE(ds->fieldByName(QStringLiteral("摘要"))->asString(), QStringLiteral("一")); // stays on the record
    }

    void carriedFieldsOfTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("two fields") << "姓名,编号" << QStringList{"姓名", "编号"};
        QTest::newRow("empty") << "" << QStringList{};
        QTest::newRow("unknown name stops") << "编号,旧字段,姓名" << QStringList{"编号"};
        QTest::newRow("trailing comma") << "编号," << QStringList{"编号"};
    }
    void carriedFieldsOfTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, ticked);
        PeopleFixture f;
        const QStringList fields = CarryableFields(*frmDBGrid->ADOQuery);
        QCOMPARE(fields, (QStringList{"编号", "姓名", "照片"})); // no auto-increment ID, no USERID
        QCOMPARE(CarriedFromSetting(setting, fields), ticked);
        QCOMPARE(CarrySetting(ticked), ticked.join(QLatin1Char(',')));
    }
};

QTEST_MAIN(RecordEditingTest)
#include "RecordEditingTest.moc"
