// The customer applications in their record forms: the retirees' panel (an edit redirected into
// "变更信息", a change chosen by its caption, a bad value refused, the running records, a death
// registered whole or not at all, a new person), "转正", the case report and pass-on, the gift
// issue checked before its row is written, the master posted again after a detail row is
// deleted, and a case-handling row added with a visit.

#include "FormFixture.h"

#include "library/core/Clock.h"
#include "library/core/OfficeHooks.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Table.h"
#include "platform/ui/DbControls.h"
#include "recordform/FormCustomerRules.h"
#include "recordform/FormDetails.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/RecordedMessages.h"

#include <QAction>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDockWidget>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;
using testsupport::messages;

namespace {

// Base for the tests below. It seeds tables through SQL, registers an application and its detail
// tables, and opens the record form last, so the form finds its data in place. Questions the form
// puts through askQuestion are recorded in questions and answered with answer; notices are read
// from the shared messages list.
class CustomerLibrary : public FormLibrary {
public:
    CustomerLibrary()
    {
        // Accepts every yes/no question of the library without a dialog. A test that has to count
        // such questions puts its own hook here, as deathRegistered does.
        AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
        // Time is frozen at 2026-12-14 09:30. The expected change date "2026-12-14" and the report
        // time "2026-12-14 09:30" below come from this value, so they must be changed together
        // with it.
        ClockHook = [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 30)); };
    }
    // The hook lives outside the fixture, so without this reset the frozen time would carry over
    // into whatever runs next.
    ~CustomerLibrary() { ClockHook = nullptr; }

    void exec(const QString& sql) { db().execute(sql); }
    // Takes UTF-8 text with several statements. The split is made at every semicolon, including
    // one inside a quoted value, so seed data must not contain any. Blank pieces are skipped,
    // which allows a line break or a semicolon at the end.
    void script(const char* text)
    {
        for (const QString& statement : QString::fromUtf8(text).split(QLatin1Char(';')))
            if (!statement.trimmed().isEmpty())
                exec(statement.trimmed());
    }
    QString stored(const QString& sql)
    {
        zel::db::Query q(&db());
        q.setSql(sql);
        q.open();
        return q.isEmpty() ? QStringLiteral("<none>") : q.fields().first()->asString();
    }
    void application(int id, const QString& title, const QString& table)
    {
        // The id is filled in first, then title and table in one call, so a percent sign in the
        // title cannot be taken for the table's placeholder.
        exec(QStringLiteral("insert into usys_system (id, AppTitle, FirstTable) values (%1, '%2', '%3')")
                 .arg(id)
                 .arg(title, table));
        openApplication(title, id, table);
    }
    void detail(int id, int n, const QString& table, const QString& link)
    {
        // The table name serves as the detail's title too, and the link serves as the field on
        // both sides. Master and detail must therefore name their linking column alike, for
        // example 出库单号 in both gift tables.
        exec(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, DField1) "
                            "values (%1, %2, '%3', '%3', '%4', '%4')")
                 .arg(id)
                 .arg(n)
                 .arg(table, link));
    }

    // Returns a shown and loaded form that the caller owns. Tables and registration have to be
    // written before this call.
    std::unique_ptr<TfrmMdiChildNew> open(const QString& caption)
    {
        auto form = std::make_unique<TfrmMdiChildNew>(
            app, FormOpening{QString(), nullptr, zel::db::NoBookmark, caption, zel::form::FormKind::Record, {}});
        // The form calls back into this fixture through the captured pointer, so the fixture must
        // outlive the form. The tests declare the library first for that reason. The answer is
        // read when the question is asked, so a test may change it between two clicks.
        form->askQuestion = [this](const QString& text, bool) {
            questions << text;
            return answer;
        };
        form->show();
        // The query may still be loading after the form is shown; waiting here lets a test use the
        // current record at once.
        if (form->Query1->isLoading())
            form->Query1->waitForLoaded();
        // Drops whatever was said while opening, so that later counts of messages cover the test's
        // own actions.
        messages.clear();
        return form;
    }

    // Texts in the order they were asked. Opening a form does not clear them, so a test that
    // counts a second round clears the list itself.
    QStringList questions;
    Answer answer = Answer::Yes;
};

// One retiree, the table of changes and the archive of the dead. The archive repeats the person's
// columns and adds 死亡时间 and 异动时间. The dictionary rows give two fields a caption unlike their name
// (联系电话 is "电话号码", 退休日期 is "退休时间"), while 活动情况 has none and is chosen by its own name.
const char* const RetireeTables = R"(
create table 退休在册人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 参保编号 varchar(20),
  身份证号 varchar(18), 管理部门 varchar(30), 管理员 varchar(20), 联系电话 varchar(20), 退休日期 DateTime,
  活动情况 Text);
create table 异动情况 (ID int IDENTITY(1,1) PRIMARY KEY, 管理部门 varchar(30), 管理员 varchar(20),
  姓名 varchar(20), 参保编号 varchar(20), 身份证号 varchar(18), 异动类型 varchar(10), 变更字段 varchar(30),
  变更前信息 varchar(255), 变更后信息 varchar(255), 异动时间 varchar(20));
create table 死亡人员 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 参保编号 varchar(20),
  身份证号 varchar(18), 管理部门 varchar(30), 管理员 varchar(20), 联系电话 varchar(20), 退休日期 DateTime,
  活动情况 Text, 死亡时间 DateTime, 异动时间 varchar(20));
insert into 退休在册人员 (姓名, 参保编号, 身份证号, 管理部门, 管理员, 联系电话, 退休日期)
  values ('王大山', 'CB01', '110101195001010000', '老干部科', '李四', '62345678', #2010-05-01#);
insert into usys_dict (TableName, EField, CField) values ('退休在册人员', '联系电话', '电话号码');
insert into usys_dict (TableName, EField, CField) values ('退休在册人员', '退休日期', '退休时间')
)";

// The retirees' application opened on its single person, with a shortcut to the rules object that
// holds the panel and its controls.
struct RetireeForm {
    // Declared before the form: members are destroyed in reverse order, so the form goes while the
    // library it calls into still exists.
    CustomerLibrary lib;
    std::unique_ptr<TfrmMdiChildNew> form;
    // Taken from the form once it is open and not freed here; it must not be used after the form
    // is gone.
    FormCustomerRules* rules = nullptr;

    RetireeForm()
    {
        lib.script(RetireeTables);
        lib.application(21, QStringLiteral("退休在册人员"), QStringLiteral("退休在册人员"));
        form = lib.open(QStringLiteral("退休在册人员"));
        rules = form->CustomerRules;
    }

    // The edit redirected into the panel, the field chosen by its entry and the new value typed.
    void change(const QString& entry, const QString& value)
    {
        // Pressed again for each change, because a completed registration hides the panel.
        form->btnModi->trigger();
        form->FieldComboBox2()->setCurrentText(entry);
        rules->Edit5->setText(value);
        // Runs the checks and, when they pass, the write. The outcome is read from messages and
        // from the stored rows.
        rules->BitBtn2->click();
    }
};

// Comparing the whole list at once also proves that no further message was shown and that the
// order is right.
QStringList messageTexts()
{
    QStringList texts;
    for (const testsupport::Message& m : std::as_const(messages))
        texts << m.text;
    return texts;
}

} // namespace

class FormCustomerRulesTest : public QObject {
    Q_OBJECT
private slots:
    // An edit of a person opens the panel in "变更信息" instead; the record stays as stored.
    void editIsRedirected()
    {
        RetireeForm f;
        QVERIFY(f.rules && f.rules->PanelYD);
        QVERIFY(f.rules->PanelYD->isHidden());
        QVERIFY(f.rules->btnyd->isVisible());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest); // the bar laid out
        // btnyd is an action, and its own visible flag does not tell whether the bar has room for
        // it. A button that does not fit is moved into the bar's extension and hidden, so the
        // widget is checked as well.
        QWidget* button = f.form->ToolBar4->widgetForAction(f.rules->btnyd);
        QVERIFY(button && button->isVisible());
        f.form->btnModi->trigger();
        // Still Browse: the press on the edit button was diverted before the data set entered
        // Edit.
        QCOMPARE(f.form->dataSet()->state(), DataSet::State::Browse);
        QVERIFY(!f.rules->PanelYD->isHidden());
        QCOMPARE(f.rules->ComboBox1->currentText(), QStringLiteral("变更信息"));
        QVERIFY(!f.rules->ComboBox1->isEnabled());
        QVERIFY(!f.rules->PanelBG->isHidden());
        QVERIFY(f.rules->PanelSW->isHidden());
        QVERIFY(f.rules->btnQX->isEnabled());
        // The change date is prefilled from the clock hook.
        QCOMPARE(f.rules->Edit1->text(), QStringLiteral("2026-12-14"));
        QCOMPARE(f.rules->DBXM->text(), QStringLiteral("王大山"));
        f.form->FieldComboBox2()->setCurrentText(QStringLiteral("电话号码"));
        // Choosing the caption "电话号码" brings up the stored value of 联系电话 as the information before
        // the change.
        QCOMPARE(f.rules->Edit4->text(), QStringLiteral("62345678"));
        f.rules->btnQX->click();
        QVERIFY(f.rules->PanelYD->isHidden());
    }

    // A field whose caption differs from its name is changed, with its change row; a value the
    // field cannot take is refused and nothing is written.
    void changeByCaption()
    {
        RetireeForm f;
        // The blanks around the number are deliberate: the stored value below has none, so the
        // typed text is trimmed before it is written.
        f.change(QStringLiteral("电话号码"), QStringLiteral(" 13900000000 "));
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("【王大山】异动情况登记完成!")});
        QVERIFY(f.rules->PanelYD->isHidden());
        QCOMPARE(f.lib.stored(QStringLiteral("select 联系电话 from 退休在册人员")), QStringLiteral("13900000000"));
        // The columns are joined into one string so that a single comparison covers the row. The
        // change row carries the caption "电话号码" and not the column name, then the old value, the
        // new value and the date.
        QCOMPARE(f.lib.stored(QStringLiteral("select 变更字段 & '|' & 变更前信息 & '|' & 变更后信息 & '|' & 异动时间 "
                                             "from 异动情况")),
                 QStringLiteral("电话号码|62345678|13900000000|2026-12-14"));

        messages.clear();
        // Month 13 does not exist, so this text cannot become a value of the date field.
        f.change(QStringLiteral("退休时间"), QStringLiteral("2020-13-45"));
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().text.startsWith(QStringLiteral("变更后信息“2020-13-45”不能写入【退休时间】")));
        // A refused value must not leave the record open in Edit, or the next action would meet a
        // half-made change.
        QCOMPARE(f.form->dataSet()->state(), DataSet::State::Browse);
        // The one row is that of the telephone change above; the refused change added none.
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 异动情况")), QStringLiteral("1"));
        QCOMPARE(f.lib.stored(QStringLiteral("select Format(退休日期, 'yyyy-mm-dd') from 退休在册人员")),
                 QStringLiteral("2010-05-01"));
    }

    // The checks come in order before anything is written.
    void checksInOrder()
    {
        RetireeForm f;
        // Both entries are empty here, yet the field is the one complained of: its check comes
        // first and ends the attempt.
        f.change(QString(), QString());
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("变更字段不能为空!")});
        messages.clear();
        f.form->FieldComboBox2()->setCurrentText(QStringLiteral("电话号码"));
        // The panel is still open after the refusal, so it is used again without being reopened.
        // The field is now chosen and the new value still empty, which reaches the second check.
        f.rules->BitBtn2->click();
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("变更后信息不能为空!")});
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 异动情况")), QStringLiteral("0"));
    }

    // The running records collect entries, without a change row.
    void runningRecord()
    {
        RetireeForm f;
        // The field is empty at first, so this entry is stored without a line break before it. The
        // next one is appended after CR LF, giving "春游", a break and "慰问", with the typed blanks
        // gone.
        f.change(QStringLiteral("活动情况"), QStringLiteral(" 春游 "));
        f.change(QStringLiteral("活动情况"), QStringLiteral("慰问"));
        QCOMPARE(f.lib.stored(QStringLiteral("select 活动情况 from 退休在册人员")), QStringLiteral("春游\r\n慰问"));
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 异动情况")), QStringLiteral("0"));
        // Unlike other changes, an entry in the running records ends without a completion message.
        QVERIFY(messages.isEmpty());
    }

    // "死亡", answered 是: the change row, the archive row and the person gone, without a second
    // question; answered 否: nothing.
    void deathRegistered()
    {
        RetireeForm f;
        f.lib.answer = Answer::No;
        // Opened by its own button the panel starts with "死亡"; opened by an edit it starts with
        // "变更信息".
        f.rules->btnyd->trigger();
        QVERIFY(!f.rules->PanelYD->isHidden());
        QCOMPARE(f.rules->ComboBox1->currentText(), QStringLiteral("死亡"));
        QVERIFY(f.rules->PanelBG->isHidden());
        QVERIFY(!f.rules->PanelSW->isHidden());
        f.rules->BitBtn2->click();
        QCOMPARE(f.lib.questions,
                 QStringList{QStringLiteral("确定【王大山】死亡吗？该人员信息将被移入死亡人员数据库！")});
        // Answered 否, the person stays and the panel remains open, which lets the same button be
        // pressed again below.
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 退休在册人员")), QStringLiteral("1"));

        f.lib.answer = Answer::Yes;
        f.lib.questions.clear();
        // A day other than the clock's, so that the date of death (2026-12-01) and the date of
        // registration (2026-12-14) cannot be mistaken for each other in the archive row.
        f.rules->DateTimePicker3->setDateTime(QDateTime(QDate(2026, 12, 1), QTime(0, 0)));
        int deleteQuestions = 0;
        // Counts the library's yes/no questions in place of the fixture's silent consent. Moving
        // the person out deletes a record, and that deletion must not ask again after the form's
        // own question.
        AskYesNoHook = [&deleteQuestions](const QString&, const QString&, MessageIcon) {
            ++deleteQuestions;
            return true;
        };
        f.rules->BitBtn2->click();
        QCOMPARE(deleteQuestions, 0);
        QCOMPARE(f.lib.questions.size(), 1);
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("【王大山】异动情况以及人员死亡登记完成!")});
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 退休在册人员")), QStringLiteral("0"));
        // The form's data set has to follow the removal too, not just the stored table.
        QVERIFY(f.form->dataSet()->isEmpty());
        QCOMPARE(f.lib.stored(QStringLiteral("select 异动类型 & '|' & 姓名 from 异动情况")),
                 QStringLiteral("死亡|王大山"));
        // The telephone number was not typed in the panel; it shows that the person's own columns
        // are carried into the archive.
        QCOMPARE(f.lib.stored(
                     QStringLiteral("select 姓名 & '|' & 联系电话 & '|' & Format(死亡时间, 'yyyy-mm-dd') & '|' & "
                                    "异动时间 from 死亡人员")),
                 QStringLiteral("王大山|62345678|2026-12-01|2026-12-14"));
        QVERIFY(f.rules->PanelYD->isHidden());
        // The hook refers to the local counter, so it is taken away before the counter goes out of
        // scope.
        AskYesNoHook = nullptr;
    }

    // The archive row cannot be written: no change row, the person stays, no "完成".
    void deathFailsWhole()
    {
        RetireeForm f;
        // The unique index, together with a row already bearing the name, makes the archive insert
        // fail. This stands for any write error in the middle of the registration.
        f.lib.exec(QStringLiteral("create unique index 死亡人员_姓名 on 死亡人员 (姓名)"));
        f.lib.exec(QStringLiteral("insert into 死亡人员 (姓名) values ('王大山')"));
        f.rules->btnyd->trigger();
        // The fixture's default answer is 是, so the question is passed and the failure comes from
        // the write itself.
        f.rules->BitBtn2->click();
        QCOMPARE(messages.size(), 1);
        QVERIFY(messages.first().text.startsWith(QStringLiteral("死亡登记没有完成")));
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 退休在册人员")), QStringLiteral("1"));
        QCOMPARE(f.form->dataSet()->recordCount(), 1);
        // The change row belongs to the same registration, so none may remain when the archive row
        // fails.
        QCOMPARE(f.lib.stored(QStringLiteral("select count(*) from 异动情况")), QStringLiteral("0"));
    }

    // A new person saved with "保存" opens the panel in "新增", without "取消".
    void newPersonRegistered()
    {
        RetireeForm f;
        f.form->btnAdd->trigger();
        QCOMPARE(f.form->dataSet()->state(), DataSet::State::Insert);
        // The name alone is filled in; the completion message and the change row below are built
        // with it.
        f.form->dataSet()->fieldByName(QStringLiteral("姓名"))->setAsString(QStringLiteral("赵小川"));
        f.form->btnSave->trigger();
        QCOMPARE(f.form->dataSet()->state(), DataSet::State::Browse);
        QVERIFY(!f.rules->PanelYD->isHidden());
        QCOMPARE(f.rules->ComboBox1->currentText(), QStringLiteral("新增"));
        QVERIFY(f.rules->PanelBG->isHidden());
        QVERIFY(f.rules->PanelSW->isHidden());
        QVERIFY(!f.rules->btnQX->isEnabled());
        f.rules->BitBtn2->click();
        QCOMPARE(messageTexts(), QStringList{QStringLiteral("【赵小川】异动情况登记完成!")});
        QCOMPARE(f.lib.stored(QStringLiteral("select 异动类型 & '|' & 姓名 from 异动情况")),
                 QStringLiteral("新增|赵小川"));
    }

    // 转正: the button asks first, and 是 turns 状态 from "预备" into "正式" while 否 leaves the record
    // alone. The refusal is tried first because the acceptance changes the record both attempts
    // need.
    void promotion()
    {
        CustomerLibrary lib;
        lib.exec(QStringLiteral(
            "create table 拟入党信息表 (ID int IDENTITY(1,1) PRIMARY KEY, 姓名 varchar(20), 状态 varchar(10))"));
        lib.exec(QStringLiteral("insert into 拟入党信息表 (姓名, 状态) values ('甲', '预备')"));
        lib.application(22, QStringLiteral("拟入党信息表"), QStringLiteral("拟入党信息表"));
        auto form = lib.open(QStringLiteral("拟入党信息表"));
        QVERIFY(form->btnFz->isVisible());
        QVERIFY(form->btnFz->isEnabled());
        lib.answer = Answer::No;
        form->btnFz->trigger();
        QCOMPARE(lib.stored(QStringLiteral("select 状态 from 拟入党信息表")), QStringLiteral("预备"));
        lib.answer = Answer::Yes;
        form->btnFz->trigger();
        QCOMPARE(lib.questions.last(), QStringLiteral("确定要将该同志提交到党员信息表中吗？"));
        QCOMPARE(lib.stored(QStringLiteral("select 状态 from 拟入党信息表")), QStringLiteral("正式"));
    }

    // 案件上报 and 案件下发: the date set on 是, nothing on 否 (下发 has saved the record before
    // asking), nothing while the record is edited.
    void caseDispatch_data()
    {
        // Both titles open the same table, so the title alone decides whether the button reports
        // the case or passes it on. The columns reported and passedOn hold the two dates as text,
        // empty for a date that is not set; an empty message means that none is shown.
        QTest::addColumn<QString>("title");
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("reported");
        QTest::addColumn<QString>("passedOn");
        QTest::addColumn<QString>("message");
        QTest::newRow("上报 是") << "信息上报" << true << false << "2026-12-14 09:30"
                                 << ""
                                 << "案件上报完成!";
        QTest::newRow("上报 否") << "信息上报" << false << false << ""
                                 << ""
                                 << "";
        QTest::newRow("下发 是") << "信息分类" << true << false << ""
                                 << "2026-12-14 09:30"
                                 << "案件下发完成!";
        QTest::newRow("下发 否 after the save") << "信息分类" << false << false << ""
                                                << ""
                                                << "";
        QTest::newRow("while editing") << "信息上报" << true << true << ""
                                       << ""
                                       << "";
    }
    void caseDispatch()
    {
        QFETCH(QString, title);
        QFETCH(bool, yes);
        QFETCH(bool, editing);
        QFETCH(QString, reported);
        QFETCH(QString, passedOn);
        QFETCH(QString, message);
        CustomerLibrary lib;
        lib.exec(QStringLiteral("create table 信息上报 (ID int IDENTITY(1,1) PRIMARY KEY, 标题 varchar(20), "
                                "上报日期 DateTime, 下发日期 DateTime)"));
        lib.exec(QStringLiteral("insert into 信息上报 (标题) values ('a')"));
        lib.application(23, title, QStringLiteral("信息上报"));
        auto form = lib.open(title);
        QVERIFY(form->btnAjsb->isVisible());
        QCOMPARE(form->btnAjsb->text(),
                 title == QStringLiteral("信息上报") ? QStringLiteral("案件上报") : QStringLiteral("案件下发"));
        // With the record in Edit the button must do nothing, which is why no question is expected
        // below.
        if (editing)
            form->dataSet()->edit();
        lib.answer = yes ? Answer::Yes : Answer::No;
        form->btnAjsb->trigger();
        QCOMPARE(lib.questions.size(), editing ? 0 : 1);
        // Both dates are read in each case, so a date written into the wrong column is noticed.
        // Format gives an empty text for a date that was not set.
        QCOMPARE(lib.stored(QStringLiteral("select Format(上报日期, 'yyyy-mm-dd hh:nn') from 信息上报")), reported);
        QCOMPARE(lib.stored(QStringLiteral("select Format(下发日期, 'yyyy-mm-dd hh:nn') from 信息上报")), passedOn);
        QCOMPARE(messageTexts(), message.isEmpty() ? QStringList{} : QStringList{message});
    }

    // A gift issue above the stock is refused before its row is written; a valid one is stored
    // under its base name and the bill's totals follow.
    void giftIssue()
    {
        CustomerLibrary lib;
        // The bill starts with totals that match its single row, quantity 1 and amount 50, and the
        // stock of 茶叶 is 5.
        lib.script(R"(
create table 出库主表 (ID int IDENTITY(1,1) PRIMARY KEY, 出库单号 varchar(20), 数量 Currency, 合计 Currency);
create table 出库明细 (ID int IDENTITY(1,1) PRIMARY KEY, 出库单号 varchar(20), 礼品名称 varchar(40), 出库数量 Currency, 金额 Currency);
create table 可用库存信息 (ID int IDENTITY(1,1) PRIMARY KEY, 礼品名称 varchar(40), 库存总数 Currency);
insert into 出库主表 (出库单号, 数量, 合计) values ('B1', 1, 50);
insert into 出库明细 (出库单号, 礼品名称, 出库数量, 金额) values ('B1', '茶叶', 1, 50);
insert into 可用库存信息 (礼品名称, 库存总数) values ('茶叶', 5)
)");
        lib.application(24, QStringLiteral("礼品领用登记"), QStringLiteral("出库主表"));
        lib.detail(24, 1, QStringLiteral("出库明细"), QStringLiteral("出库单号"));
        auto form = lib.open(QStringLiteral("礼品领用登记"));
        // Index 0 is the detail registered with number 1.
        zel::db::Table* detail = form->Details->pages()->pages()[0].table;
        QCOMPARE(detail->recordCount(), 1);

        detail->append();
        // The stock row is called "茶叶", so the part in brackets must be left out to find it.
        // Quantity 6 against a stock of 5 is then refused.
        detail->fieldByName(QStringLiteral("礼品名称"))->setAsString(QStringLiteral("茶叶(特级)"));
        detail->fieldByName(QStringLiteral("出库数量"))->setAsString(QStringLiteral("6"));
        detail->fieldByName(QStringLiteral("金额"))->setAsString(QStringLiteral("300"));
        detail->post();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages.first().text, QStringLiteral("出库数量应该是大于0，小于5"));
        QCOMPARE(messages.first().icon, MessageIcon::Error);
        QCOMPARE(detail->state(), DataSet::State::Insert); // as typed
        QCOMPARE(lib.stored(QStringLiteral("select count(*) from 出库明细")), QStringLiteral("1"));
        // The bill's totals are untouched as well, since they follow a stored row and none was
        // stored.
        QCOMPARE(lib.stored(QStringLiteral("select 数量 from 出库主表")), QStringLiteral("1"));

        messages.clear();
        // The refused row is corrected in place, without a new append: 2.5 is within the stock of
        // 5.
        detail->fieldByName(QStringLiteral("出库数量"))->setAsString(QStringLiteral("2.5"));
        detail->fieldByName(QStringLiteral("金额"))->setAsString(QStringLiteral("125"));
        detail->post();
        QVERIFY(messages.isEmpty());
        QCOMPARE(detail->state(), DataSet::State::Browse);
        // The row is looked up by its quantity because its name is what is being tested.
        QCOMPARE(lib.stored(QStringLiteral("select 礼品名称 from 出库明细 where 出库数量=2.5")),
                 QStringLiteral("茶叶"));
        // The totals are 1 + 2.5 = 3.5 and 50 + 125 = 175.
        QCOMPARE(lib.stored(QStringLiteral("select 数量 & '|' & 合计 from 出库主表")), QStringLiteral("3.5|175"));
    }

    // A detail row of 合同信息 deleted through the detail menu: the master's ratio follows.
    void contractDetailDeleted()
    {
        CustomerLibrary lib;
        // The seeded master agrees with its fees: 600 + 400 = 1000 of the contract amount 2000 is
        // a ratio of 50.
        lib.script(R"(
create table 合同信息 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20), 投资概算 Currency, 监理费率 float,
  合同金额 Currency, 完成收费比率 float);
create table 合同收费 (ID int IDENTITY(1,1) PRIMARY KEY, 合同号 varchar(20), 收费 Currency);
insert into 合同信息 (合同号, 投资概算, 监理费率, 合同金额, 完成收费比率) values ('H1', 100000, 2, 2000, 50);
insert into 合同收费 (合同号, 收费) values ('H1', 600);
insert into 合同收费 (合同号, 收费) values ('H1', 400)
)");
        lib.application(25, QStringLiteral("合同信息"), QStringLiteral("合同信息"));
        lib.detail(25, 1, QStringLiteral("合同收费"), QStringLiteral("合同号"));
        auto form = lib.open(QStringLiteral("合同信息"));
        zel::db::Table* detail = form->Details->pages()->pages()[0].table;
        QCOMPARE(detail->recordCount(), 2);

        // A new fee: the same master values as the table window gives (its detail pages' test
        // posts this fee on the same rows).
        detail->append();
        detail->fieldByName(QStringLiteral("收费"))->setAsString(QStringLiteral("0.1"));
        detail->post();
        // The fees are now 1000.1, and 1000.1 / 2000 * 100 = 50.005.
        QCOMPARE(lib.stored(QStringLiteral("select 完成收费比率 from 合同信息")), QStringLiteral("50.005"));

        // The append left the cursor on the new fee, so it is moved; the deletion takes the
        // current row.
        detail->first(); // 600
        form->Details->N50Click(1);
        QCOMPARE(lib.stored(QStringLiteral("select count(*) from 合同收费")), QStringLiteral("2"));
        // Without the 600 the fees are 400.1, and 400.1 / 2000 * 100 = 20.005.
        QCOMPARE(lib.stored(QStringLiteral("select 完成收费比率 from 合同信息")), QStringLiteral("20.005"));
    }

    // 来访登记: a visit added through the navigator with 是 adds a case-handling row "办理中" in
    // the same write; the flag is cleared after it.
    void caseHandlingRow()
    {
        CustomerLibrary lib;
        lib.script(R"(
create table 来访登记 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20), 来访人 varchar(20));
create table 重访信息 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20), 来访人次 integer);
create table 案件办理过程 (ID int IDENTITY(1,1) PRIMARY KEY, 案件编号 varchar(20), 是否完结 varchar(10));
insert into 来访登记 (案件编号, 来访人) values ('LF1', '甲')
)");
        lib.application(26, QStringLiteral("来访登记"), QStringLiteral("来访登记"));
        lib.detail(26, 1, QStringLiteral("重访信息"), QStringLiteral("案件编号"));
        lib.detail(26, 2, QStringLiteral("案件办理过程"), QStringLiteral("案件编号"));
        auto form = lib.open(QStringLiteral("来访登记"));
        // The visits page has to be the shown one, since insertDetail adds its row there.
        form->Details->showDetail(0);
        form->Details->insertDetail();
        // The answer 是 is kept in this flag between the insert and the post; posting the visit
        // reads it and adds the second row.
        QVERIFY(form->Details->AddCaseProcess);
        zel::db::Table* visits = form->Details->pages()->pages()[0].table;
        visits->fieldByName(QStringLiteral("来访人次"))->setAsString(QStringLiteral("2"));
        visits->post();
        QVERIFY(!form->Details->AddCaseProcess);
        // The case number was not typed: it comes from the master record LF1 through the linking
        // field.
        QCOMPARE(lib.stored(QStringLiteral("select 案件编号 & '|' & 是否完结 from 案件办理过程")),
                 QStringLiteral("LF1|办理中"));
        // The page of the case-handling table shows the new row without being reopened.
        QCOMPARE(form->Details->pages()->pages()[1].table->recordCount(), 1);

        // A case row that cannot be written takes the visit back with it, and is said.
        lib.exec(QStringLiteral("drop table 案件办理过程"));
        form->Details->insertDetail();
        visits->fieldByName(QStringLiteral("来访人次"))->setAsString(QStringLiteral("3"));
        messages.clear();
        visits->post();
        QVERIFY(!messages.isEmpty());
        // The one row is the first visit; the second was withdrawn together with its case row.
        QCOMPARE(lib.stored(QStringLiteral("select count(*) from 重访信息")), QStringLiteral("1"));
        // The flag is cleared after a failure too, otherwise a later visit would add a case row
        // nobody agreed to.
        QVERIFY(!form->Details->AddCaseProcess);
    }
};

QTEST_MAIN(FormCustomerRulesTest)
#include "FormCustomerRulesTest.moc"
