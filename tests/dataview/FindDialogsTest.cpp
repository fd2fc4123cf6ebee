/*
 * Tests the replace, locate, query, multiple-choice, value-list, code-table and duplicate-check
 * windows against small tables created for each run. A test either sets the controls of a dialog
 * object and calls its methods directly, or registers a handler with onModal before calling a
 * function that shows a modal window, since the handler must be waiting when that window opens.
 * The handler then acts as the user and closes the window, and the test checks what came back. The
 * question hook, the message hook and the session are shared global state, so a test that needs
 * its own answer or user level sets it after building its fixture.
 */
#include "../tablewindow/TableFixture.h"

#include "dataview/FieldValueList.h"
#include "dataview/Pickers.h"
#include "dataview/TfrmCheck.h"
#include "dataview/TfrmLocate.h"
#include "dataview/TfrmQuery.h"
#include "dataview/TfrmReplace.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/query/FindRules.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/DataSource.h"
#include "platform/ui/DbNavigator.h"
#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"
#include "tablewindow/FindBars.h"
#include "tablewindow/TableWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QToolButton>
#include <QtTest>

using namespace zel;

// Qt Test runs the private slots as test functions. A slot whose name ends in _data fills the rows
// for the slot of the same name, which reads them back with QFETCH, so the column names and types
// must agree in both. The helpers stand in the plain private section so that they are not taken
// for tests.
class FindDialogsTest : public QObject {
    Q_OBJECT
private:
    // Walks the whole query from the first record and collects 姓名 in record order. It moves the
    // cursor and leaves it at the end, so a test that needs a current record afterwards has to
    // position the query again.
    static QStringList names(zel::db::Query& q)
    {
        QStringList out;
        q.first();
        while (!q.eof()) {
            out << q.fieldByName(QStringLiteral("姓名"))->asString();
            q.next();
        }
        return out;
    }

    // Four records whose names differ in where 张三 stands: alone as record 1, missing its second
    // character in record 2, at the end in record 3, and between Latin letters in record 4. The
    // expected counts and record numbers in the tests follow from this order. The query is
    // declared after the fixture because it is built on the fixture's database and must be
    // destroyed before it.
    struct People {
        TableFixture lib;
        zel::db::Query q{&lib.db()};
        People()
        {
            // Answers yes to every question, so that a confirmation does not stop a test. The hook
            // is global: a test that wants another answer installs its own after constructing
            // People, or this line would overwrite it.
            AskYesNoHook = [](const QString&, const QString&, MessageIcon) { return true; };
            lib.exec(QStringLiteral("create table 人员 (id counter, 姓名 varchar(10), 单价 float, 数量 integer)"));
            for (const char* n : {"张三", "张", "李张三", "ab张三AB"})
                lib.insert(QStringLiteral("人员"), {{"姓名", QString::fromUtf8(n)}, {"单价", 2.5}, {"数量", 3}});
            q.setSql(QStringLiteral("select * from 人员"));
            q.open();
        }
    };

private slots:
    // Both rows search for 张三 and put 王三 in its place. They differ only in the match mode, and the
    // record 张 must survive both because it never contains the full search text.
    void replaceAll_data()
    {
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<QStringList>("expected");
        // whole value only: just the record that is exactly 张三
        QTest::newRow("whole value") << false << QStringList{"王三", "张", "李张三", "ab张三AB"};
        // fuzzy: wherever 张三 occurs, the first occurrence; 张 alone stays
        QTest::newRow("fuzzy") << true << QStringList{"王三", "张", "李王三", "ab王三AB"};
    }
    // Runs ReplaceAll on the 姓名 field and checks the result three ways: the returned count, the
    // query the dialog worked on, and a fresh query.
    void replaceAll()
    {
        QFETCH(bool, fuzzy);
        QFETCH(QStringList, expected);
        People p;
        TfrmReplace dialog(&p.q, QString());
        // The combo box is set through the position of the name in FieldNames, so the two lists
        // have to run in the same order.
        dialog.FieldComboBox->setCurrentIndex(int(dialog.FieldNames.indexOf(QStringLiteral("姓名"))));
        dialog.edtSource->setText(QStringLiteral("张三"));
        dialog.edtTarget->setText(QStringLiteral("王"));
        dialog.chkMatch->setChecked(fuzzy);
        dialog.chkMatch2->setChecked(false);
        // "张三" replaced by "王": the first occurrence only
        dialog.edtTarget->setText(QStringLiteral("王三"));
        // The return value is the number of records changed: three contain 张三, but only one equals
        // it.
        QCOMPARE(dialog.ReplaceAll(), fuzzy ? 3 : 1);
        QCOMPARE(names(p.q), expected);
        // A second query reads the table anew. Checking p.q alone would not tell a stored change
        // from one held only in that query's records.
        zel::db::Query again(&p.lib.db());
        again.setSql(QStringLiteral("select * from 人员"));
        again.open();
        QCOMPARE(names(again), expected); // written to the library
    }
    // With chkField on, the replacement is an expression over the record's own fields instead of a
    // fixed text. 单价*数量 gives 2.5 * 3 = 7.5 in each of the four records, hence the count of 4.
    void replaceAllFieldExpression()
    {
        People p;
        TfrmReplace dialog(&p.q, QString());
        dialog.FieldComboBox->setCurrentIndex(int(dialog.FieldNames.indexOf(QStringLiteral("单价"))));
        dialog.chkField->setChecked(true);
        // The click handler is called directly, so the dialog is in its field mode before the
        // expression is typed into edtTarget.
        dialog.chkFieldClick();
        dialog.edtTarget->setText(QStringLiteral("单价*数量"));
        QCOMPARE(dialog.ReplaceAll(), 4);
        p.q.first();
        QCOMPARE(p.q.fieldByName(QStringLiteral("单价"))->asFloat(), 7.5);
    }
    // A replacement that grows a name beyond its column: the user stops it at the question, or
    // goes on and the library refuses the write. Either way nothing of it stays.
    void replaceAllUndoneWhenStopped_data()
    {
        // goOn is the user's answer to the length question. An empty message means that nothing
        // may be reported, because the user stopped the run himself.
        QTest::addColumn<bool>("goOn");
        QTest::addColumn<QString>("message");
        QTest::newRow("stopped at the question") << false << QString();
        QTest::newRow("refused by the library") << true << QStringLiteral("全部替换已撤消，没有记录被修改。");
    }
    // Replacing 张 by eight characters gives names of 9, 8, 10 and 13 characters. The column holds
    // 10, so the first three fit and only the fourth fails. By then earlier records have already
    // been dealt with, which makes this a test of undoing them and not just of refusing one value.
    void replaceAllUndoneWhenStopped()
    {
        QFETCH(bool, goOn);
        QFETCH(QString, message);
        People p;
        TfrmReplace dialog(&p.q, QString());
        dialog.FieldComboBox->setCurrentIndex(int(dialog.FieldNames.indexOf(QStringLiteral("姓名"))));
        dialog.chkMatch->setChecked(true);
        dialog.edtSource->setText(QStringLiteral("张"));
        dialog.edtTarget->setText(QStringLiteral("王王王王王王王王")); // too long only in the last record
        // Says no only to the question that contains 超出. Any other confirmation still gets a yes,
        // otherwise the run could end before it reached the record that is too long.
        AskYesNoHook = [goOn](const QString& text, const QString&, MessageIcon) {
            return goOn || !text.contains(QStringLiteral("超出"));
        };
        testsupport::messages.clear();
        ShowMessageHook = testsupport::recordMessage;
        // -1 marks a run that was undone, for the user's stop and for the library's refusal alike.
        // It is distinct from a count of changed records.
        QCOMPARE(dialog.ReplaceAll(), -1);
        if (message.isEmpty()) {
            QVERIFY(testsupport::messages.isEmpty());
        } else {
            // The refusal gives a single message that names the field and ends with the statement
            // that everything was undone. Only these parts are compared, so the text between them
            // may vary.
            QCOMPARE(testsupport::messages.size(), 1);
            QVERIFY2(testsupport::messages[0].text.contains(QStringLiteral("姓名"))
                         && testsupport::messages[0].text.endsWith(message),
                     qPrintable(testsupport::messages[0].text));
        }
        QCOMPARE(names(p.q), (QStringList{"张三", "张", "李张三", "ab张三AB"})); // the grid shows the library
        // The fresh query shows that the table itself is unchanged, apart from what the grid's
        // query displays.
        zel::db::Query again(&p.lib.db());
        again.setSql(QStringLiteral("select * from 人员"));
        again.open();
        QCOMPARE(names(again), (QStringList{"张三", "张", "李张三", "ab张三AB"}));
    }

    // The same 张 finds record 1 as a prefix, because 张三 begins with it, but record 2 as a whole
    // value. 张三ab finds record 4, since ab张三AB contains 张三AB once case is ignored. 张三A as a whole
    // value equals no name.
    void locate_data()
    {
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("prefix");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("recNo"); // 0: not found
        QTest::newRow("prefix") << false << true << "张" << 1;
        QTest::newRow("whole") << false << false << "张" << 2;
        QTest::newRow("fuzzy, case ignored") << true << false << "张三ab" << 4;
        QTest::newRow("whole, none") << false << false << "张三A" << 0;
    }
    // Checks both the answer of FindMatch and the record it leaves the query on.
    void locate()
    {
        QFETCH(bool, fuzzy);
        QFETCH(bool, prefix);
        QFETCH(QString, text);
        QFETCH(int, recNo);
        People p;
        TfrmLocate dialog(&p.q, QString());
        dialog.FieldComboBox->setCurrentIndex(int(dialog.FieldNames.indexOf(QStringLiteral("姓名"))));
        dialog.chkMatch->setChecked(fuzzy);
        dialog.chkMatch1->setChecked(prefix);
        dialog.edtValue->setText(text);
        // The search starts with the cursor on record 1. The prefix row expects that same record,
        // so the current one must count as a hit and not be skipped.
        p.q.first();
        QCOMPARE(dialog.FindMatch(), recNo > 0);
        // Without a match only the false result is checked; where the cursor stands then is left
        // open.
        if (recNo > 0)
            QCOMPARE(p.q.recNo(), recNo);
    }

    // A condition with a syntax error must leave the dialog usable: the same object is corrected
    // afterwards and applied with success, without being built again.
    void queryApplyFailureKeepsDialog()
    {
        People p;
        zel::db::Query result(&p.lib.db());
        TfrmQuery dialog(&p.q, QStringLiteral("人员"), &p.q, &result, QString(), CurAppTitle);
        dialog.Memo1->setPlainText(QStringLiteral("[姓名] = = "));
        testsupport::messages.clear();
        QVERIFY(!dialog.ApplyQuery());
        QVERIFY(!dialog.QueryApplied);
        // A single message is expected, so the failure is reported once and not again by an outer
        // caller.
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages.at(0).text, QStringLiteral("输入的查询条件错误!"));
        // The broken text has to go first. The condition added below would otherwise join it in
        // the memo and fail as well.
        dialog.Memo1->clear();
        const int field = int(dialog.QueryFieldNames.indexOf(QStringLiteral("姓名")));
        dialog.FieldComboBox->setCurrentIndex(field);
        // Choosing the field fills MatchCombo with its values. All four names differ, so there are
        // four entries.
        QVERIFY(dialog.MatchCombo->count() == 4); // the value list
        // The operator is chosen by its enum value, which works only while the combo box lists the
        // operators in the order of QueryOperator.
        dialog.OpCombo->setCurrentIndex(int(QueryOperator::StartsWith));
        dialog.LowEdit->setText(QStringLiteral("张"));
        // Adds the condition built from the field, operator and value controls, as the user's
        // button does. Two names begin with 张: 张三 and 张.
        dialog.Button1Click();
        QVERIFY(dialog.ApplyQuery());
        QVERIFY(dialog.QueryApplied);
        QCOMPARE(dialog.ResultQuery->recordCount(), 2);
    }
    // For a user who is no administrator, a typed condition that reaches beyond the application's
    // fields is refused before any statement runs, and the text stays; one within them applies.
    // A failing statement runs once, as typed: never again with its quotes removed.
    void queryChecksTypedConditions()
    {
        People p;
        zel::db::Query result(&p.lib.db());
        TfrmQuery dialog(&p.q, QStringLiteral("人员"), &p.q, &result, QString(), CurAppTitle);
        dialog.CheckTypedConditions = true;
        // The condition is valid SQL but reads another table through a subquery, so its refusal
        // must come from the check and not from a syntax error.
        const QString probe = QStringLiteral("exists (select 1 from usys_users where uid='admin')");
        dialog.Memo1->setPlainText(probe);
        testsupport::messages.clear();
        QVERIFY(!dialog.ApplyQuery());
        // An inactive result query shows that the refusal came before the statement was opened.
        QVERIFY(!result.isActive());
        QCOMPARE(testsupport::messages.size(), 1);
        QVERIFY2(testsupport::messages.at(0).text.contains(QStringLiteral("子查询")),
                 qPrintable(testsupport::messages.at(0).text));
        QCOMPARE(dialog.Memo1->toPlainText(), probe);

        // Uses a function and arithmetic but only the application's own fields. 2.5 * 3 = 7.5
        // exceeds 7 in every record, so the first part decides, and it holds for 张三 and 张.
        dialog.Memo1->setPlainText(QStringLiteral("Left([姓名], 1) = '张' and [单价] * [数量] > 7"));
        QVERIFY(dialog.ApplyQuery());
        QCOMPARE(dialog.ResultQuery->recordCount(), 2);

        // An administrator's condition is not checked, and a quote left open is an error, not a
        // condition read without its quotes.
        dialog.CheckTypedConditions = false;
        // 数量 is 3 in every record, so if the stray quote were dropped the condition would succeed
        // with four records. The expected failure therefore tells the two behaviours apart.
        dialog.Memo1->setPlainText(QStringLiteral("[数量] = 3 \""));
        testsupport::messages.clear();
        QVERIFY(!dialog.ApplyQuery());
        QCOMPARE(testsupport::messages.size(), 1);
        QCOMPARE(testsupport::messages.at(0).text, QStringLiteral("输入的查询条件错误!"));
    }

    // An impossible date is refused with the message a grid cell gives, whether added or left in
    // the edit for 确定; nothing is added and the result stays unopened.
    void queryRefusesImpossibleDate()
    {
        // Builds its own table instead of using People, because a datetime column is needed.
        TableFixture lib;
        lib.exec(QStringLiteral("create table 人员 (id counter, 姓名 varchar(10), 出生日期 datetime)"));
        lib.insert(QStringLiteral("人员"), {{"姓名", "张三"}, {"出生日期", "1990-05-01"}});
        zel::db::Query q(&lib.db());
        q.setSql(QStringLiteral("select * from 人员"));
        q.open();
        zel::db::Query result(&lib.db());
        TfrmQuery dialog(&q, QStringLiteral("人员"), &q, &result, QString(), CurAppTitle);
        dialog.FieldComboBox->setCurrentIndex(int(dialog.QueryFieldNames.indexOf(QStringLiteral("出生日期"))));
        // February 2024 has 29 days, so the text has the right shape for a date but names no real
        // day.
        dialog.LowEdit->setText(QStringLiteral("2024-02-30"));
        testsupport::messages.clear();
        QVERIFY(!dialog.Button1Click());
        QVERIFY(!dialog.ApplyQuery());
        // One message for the attempt to add the condition and one for applying with the value
        // still in the edit; both must read the same.
        QCOMPARE(testsupport::messages.size(), 2);
        for (const auto& m : testsupport::messages) {
            QCOMPARE(m.text, QStringLiteral("字段 '出生日期' 的值 '2024-02-30' 不是有效的日期"));
            QCOMPARE(m.caption, QStringLiteral("系统提示"));
        }
        QCOMPARE(dialog.ListBox1->count(), 0);
        QVERIFY(dialog.Memo1->toPlainText().isEmpty());
        // The text typed stays in place so that the user can correct it.
        QCOMPARE(dialog.LowEdit->text(), QStringLiteral("2024-02-30"));
        QVERIFY(!dialog.QueryApplied);
        QVERIFY(!result.isActive());
    }
    // The choice opens with a checked and b and c unchecked. Flipping item 2 therefore adds c,
    // while flipping item 0 leaves nothing. The cancel row expects 无, which differs from the empty
    // text of an accepted but empty choice.
    void multiChoose_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("clicks"); // items whose check the user flips, or "全部"
        QTest::addColumn<QString>("expected");
        QTest::newRow("first and third") << true << "2"
                                         << "a,c";
        QTest::newRow("cancel") << false << "2"
                                << "无";
        QTest::newRow("nothing checked") << true << "0"
                                         << "";
        QTest::newRow("all") << true << "全部"
                             << "a,b,c";
        QTest::newRow("all twice") << true << "全部全部"
                                   << "";
    }
    void multiChoose()
    {
        QFETCH(bool, accept);
        QFETCH(QString, clicks);
        QFETCH(QString, expected);
        bool firstChecked = false;
        // accept and clicks are copied into the handler, while firstChecked is captured by
        // reference to carry the finding out of the window.
        testsupport::onModal([&, accept, clicks](QWidget* w) {
            auto* list = w->findChild<QListWidget*>(QStringLiteral("CheckListBox1"));
            firstChecked = list->item(0)->checkState() == Qt::Checked;
            for (qsizetype i = 0; i < clicks.size(); ++i) {
                // 全部 is two characters long, so the extra step over i skips the second one; a
                // digit takes one character and is an item index. 全部全部 thus clicks the box twice,
                // which checks everything and then clears it.
                if (clicks.mid(i).startsWith(QStringLiteral("全部"))) {
                    w->findChild<QCheckBox*>(QStringLiteral("CheckBox1"))->click();
                    ++i;
                    continue;
                }
                QListWidgetItem* item = list->item(clicks.at(i).digitValue());
                item->setCheckState(item->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
            }
            w->findChild<QPushButton*>(accept ? QStringLiteral("BitBtn1") : QStringLiteral("BitBtn2"))->click();
        });
        QString result;
        ShowMultiChoose({"a", "b", "c"}, {"a"}, result);
        // Shows that the initial choice passed to ShowMultiChoose was ticked before the handler
        // changed anything.
        QVERIFY(firstChecked);
        QCOMPARE(result, expected);
    }
    // The filter leaves 张三 and ab张三AB out of four names, hence the count of 2. The handler accepts
    // without selecting an item, and 张三 is still returned. The title is formed from the display
    // name in the third argument and not from the field name.
    void valueListKeepsRowFilter()
    {
        People p;
        int count = 0;
        QString title;
        testsupport::onModal([&](QWidget* w) {
            count = w->findChild<QListWidget*>(QStringLiteral("ListBox1"))->count();
            title = w->windowTitle();
            static_cast<QDialog*>(w)->accept();
        });
        QCOMPARE(ShowFieldValueList(QStringLiteral("人员"), QStringLiteral("姓名"), QStringLiteral("名字"),
                                    QStringLiteral("[姓名] like '%张三%' and [姓名]<>'李张三'")),
                 QStringLiteral("张三"));
        QCOMPARE(count, 2);
        QCOMPARE(title, QStringLiteral("选择:名字"));
    }
    void codeTablesWithoutLookups()
    {
        People p;
        // Starts at -1 so that the expected 0 can only come from the handler having run and found
        // no pages.
        int pages = -1;
        QString title;
        testsupport::onModal([&](QWidget* w) {
            pages = w->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->count();
            title = w->windowTitle();
            static_cast<QDialog*>(w)->accept();
        });
        ShowCodeTableWindow(QStringLiteral("人员"), QString());
        QCOMPARE(pages, 0);
        QCOMPARE(title, QStringLiteral("人员-代码表维护"));
    }

    // The fields offered are those a user enters, without the internal ID; the result still has
    // every column, so that its records can be edited.
    void queryOffersTheFieldsUsersEnter()
    {
        People p;
        // The result query is built separately from the one shown, so the columns found in it
        // later come from the dialog's own statement.
        zel::db::Query result(&p.lib.db());
        TfrmQuery dialog(&p.q, QStringLiteral("人员"), &p.q, &result, QString(), CurAppTitle);
        QCOMPARE(dialog.QueryFieldNames, (QStringList{"姓名", "单价", "数量"}));
        QCOMPARE(dialog.FieldComboBox->count(), 3);
        QCOMPARE(dialog.UnsortListBox->count(), 3);
        // Applying with no condition entered is allowed and opens the result.
        QVERIFY(dialog.ApplyQuery());
        QVERIFY(result.findField(QStringLiteral("id")));
    }

    // The main window's 查询 on the table window, cancelled: the money keeps its display format in
    // the cells and in the footer.
    void queryKeepsDisplayFormats_data()
    {
        QTest::addColumn<bool>("applied");
        QTest::newRow("cancelled") << false;
        QTest::newRow("applied") << true;
    }
    // Opens the table window, follows the main window's steps around the query dialog, and
    // compares the same cell and footer before and after.
    void queryKeepsDisplayFormats()
    {
        QFETCH(bool, applied);
        TableFixture lib;
        const QString app = QStringLiteral("人员档案");
        lib.exec(QStringLiteral("create table 人员 (ID counter, 姓名 varchar(10), 工资 Currency)"));
        lib.insert(QStringLiteral("人员"), {{"姓名", "张三"}, {"工资", 6800}});
        lib.insert(QStringLiteral("人员"), {{"姓名", "李四"}, {"工资", 5600}});
        // The dictionary entry supplies both things under test: the display format with two
        // decimals and the sum in the footer.
        lib.dict(app, QStringLiteral("工资"),
                 {{"CField", "月工资"}, {"DisplayFormat", "123,456,789"}, {"Digit", "2"}, {"fvtSum", true}});
        session().UserLevel = 0;
        OpenApplication(TableFixture::app(app), QStringLiteral("人员"), QString());
        QVERIFY(frmDBGrid);
        zel::ui::DataGrid* grid = frmDBGrid->DBGrid1;
        const int column = grid->findColumn(QStringLiteral("工资"));
        // Asks the grid for its data set at each call, so after an applied query it reads the new
        // result and not the old one.
        auto shown = [&] {
            return grid->dataSet()->fieldByName(QStringLiteral("工资"))->displayTextAt(0) + u'|'
                + grid->footerText(0, column);
        };
        // 6800 + 5600 = 12400; both the first cell and the sum carry the thousands separator and
        // two decimals.
        QCOMPARE(shown(), QStringLiteral("6,800.00|12,400.00"));
        // What the main window's 查询 does: the dialog cancelled, or applied and its result shown.
        frmDBGrid->FreeCalcFields();
        testsupport::onModal([applied](QWidget* w) {
            w->findChild<QPushButton*>(applied ? QStringLiteral("BitBtn1") : QStringLiteral("BitBtn2"))->click();
        });
        QCOMPARE(frmDBGrid->ShowQueryDialog(), applied);
        if (applied) {
            frmDBGrid->DataSource1->setDataSet(frmDBGrid->ADOQuery1);
            frmDBGrid->DBGrid1->setDataSet(frmDBGrid->ADOQuery1);
        }
        frmDBGrid->RebuildCalcFields();
        QCOMPARE(shown(), QStringLiteral("6,800.00|12,400.00"));
    }

    // The row filter is applied although the user enters no condition: it leaves the single record
    // 张, where the bare table would give four.
    void queryKeepsRowFilter()
    {
        People p;
        zel::db::Query result(&p.lib.db());
        TfrmQuery dialog(&p.q, QStringLiteral("人员"), &p.q, &result, QStringLiteral("[姓名]='张'"), CurAppTitle);
        QVERIFY(dialog.ApplyQuery());
        QCOMPARE(dialog.ResultQuery->recordCount(), 1);
    }

    // The duplicate check's two navigators: the table's page moves and deletes (asking first), the
    // page of a group edits; a user who may only read moves through both.
    void duplicateCheckNavigators_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("administrator") << false;
        QTest::newRow("reader") << true;
    }
    // Records which buttons each navigator offers, and for the administrator also deletes a record
    // through the table's navigator.
    void duplicateCheckNavigators()
    {
        QFETCH(bool, readOnly);
        People p;
        // Both the session's level and the readOnly argument below describe the user, so they are
        // set from the same flag.
        session().UserLevel = readOnly ? 2 : 0;
        QStringList asked;
        AskYesNoHook = [&](const QString& text, const QString&, MessageIcon) {
            asked << text;
            return true;
        };
        int rowsAfter = -1;
        QStringList shown;
        testsupport::onModal([&](QWidget* w) {
            auto* table = w->findChild<zel::ui::DbNavigator*>(QStringLiteral("DBNavigator2"));
            auto* group = w->findChild<zel::ui::DbNavigator*>(QStringLiteral("DBNavigator1"));
            QVERIFY(table && group);
            // Gives six entries, three for the table's navigator and then three for the group's,
            // in the order First, Delete, Edit. isHidden() asks whether a button itself was
            // hidden; isVisible() would also be false for a button on a page that is not in front.
            for (auto* n : {table, group})
                for (auto b : {zel::ui::DbNavigator::First, zel::ui::DbNavigator::Delete, zel::ui::DbNavigator::Edit})
                    shown << QString::number(!n->button(b)->isHidden());
            QCOMPARE(table->button(zel::ui::DbNavigator::Next)->toolTip(), QStringLiteral("下一条"));
            if (!readOnly) {
                table->button(zel::ui::DbNavigator::Delete)->click();
                // Counted in the database while the window is still open, so the deletion must
                // have been written at once. Four records less one leaves 3.
                rowsAfter = p.lib.db().scalar(QStringLiteral("select count(*) from 人员")).toInt();
            }
            w->close();
        });
        ShowDuplicateCheck(QStringLiteral("人员"), &p.q, readOnly, QStringLiteral("人员档案"));
        // The session outlives this test, so the level is put back for the tests that follow.
        session().UserLevel = 0;
        if (readOnly) {
            QCOMPARE(shown, QStringList({"1", "0", "0", "1", "0", "0"}));
        } else {
            QCOMPARE(shown, QStringList({"1", "1", "0", "1", "1", "1"}));
            QCOMPARE(asked, QStringList{QStringLiteral("确定要删除这条数据吗?")});
            QCOMPARE(rowsAfter, 3);
        }
    }
};

// QTEST_MAIN supplies the application object that widgets need. The moc include after it is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_MAIN(FindDialogsTest)
#include "FindDialogsTest.moc"
