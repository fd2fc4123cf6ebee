// The record form's input aids and window commands: the range check and the pick dialog of the
// form's edits, the typing commands at the caret, the input-method menu, "统计", "关闭" keeping the
// detail area's top (the close box keeps nothing) and "确定" closing only after a save.

#include "FormFixture.h"

#include "dataview/TfrmReplace.h"
#include "library/core/Clock.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"
#include "recordform/FormCarry.h"
#include "recordform/FormDetails.h"
#include "recordform/FormInputAids.h"
#include "recordform/FormOutput.h"
#include "recordform/FormWindowCommands.h"
#include "recordform/RecordFormServices.h"
#include "recordform/TfrmMdiChildNew.h"
#include "support/ModalDialogs.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QSplitter>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace zel;
using zel::db::DataSet;
using zel::form::Answer;

namespace {

// 量表: 数量 checked from 1 to 100, 重量 from 0 to 100 (no check), 名称 picked from a list.
struct AidsFixture : FormLibrary {
    AidsFixture()
    {
        db().execute(QStringLiteral("create table 量表 (编号 char(10), 名称 char(40), 数量 integer, 重量 float)"));
        db().execute(QStringLiteral("insert into 量表 (编号, 名称, 数量, 重量) values ('A1', '车床', 2, 1.5)"));
        auto dict = [this](const char* field, int kind, double min, double max, const QString& range, bool choose) {
            db().execute(QStringLiteral(
                             "insert into usys_dict (TableName, EField, CField, isDefine, MinValue, MaxValue, "
                             "Range, chooseWindow) values ('量表登记', :f, :f, :k, :min, :max, :r, :c)"),
                         {{"f", QString::fromUtf8(field)},
                          {"k", kind},
                          {"min", min},
                          {"max", max},
                          {"r", range},
                          {"c", choose}});
        };
        dict("数量", 2, 1, 100, QString(), false);
        dict("重量", 2, 0, 100, QString(), false);
        dict("名称", 1, 0, 0, QStringLiteral("车床\r\n铣床\r\n钻床"), true);
        openApplication(QStringLiteral("量表登记"), 12, QStringLiteral("量表"));
        session().CurrentUserName = QStringLiteral("张三");
    }
    ~AidsFixture() { ClockHook = {}; }
};

std::unique_ptr<TfrmMdiChildNew> openForm(const zel::AppContext& app, const QString& caption)
{
    auto form = std::make_unique<TfrmMdiChildNew>(
        app, FormOpening{QString(), nullptr, zel::db::NoBookmark, caption, zel::form::FormKind::Record, {}});
    form->setWindowTitle(caption);
    form->askQuestion = [](const QString&, bool) { return Answer::No; };
    form->show();
    if (form->Query1->isLoading())
        form->Query1->waitForLoaded();
    return form;
}

QLineEdit* editOf(TfrmMdiChildNew& form, const QString& field)
{
    for (qsizetype i = 0; i < form.PlannedElements.size(); ++i)
        if (form.PlannedElements[i].field == field && form.PlannedElements[i].kind == zel::form::ElementKind::DataEdit)
            return qobject_cast<QLineEdit*>(form.ElementWidgets[i].data());
    return nullptr;
}

} // namespace

class FormCommandsTest : public QObject {
    Q_OBJECT
private slots:
    // Leaving a range-checked edit: the message for a number outside or a text that is no
    // number, nothing for an empty text; a field with a zero bound has no check.
    void rangeCheckOnLeaving_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        const QString range = QStringLiteral("输入值非法!其范围为:1至100");
        QTest::newRow("inside") << "数量"
                                << "100"
                                << "";
        QTest::newRow("just outside") << "数量"
                                      << "101" << range;
        QTest::newRow("not a number") << "数量"
                                      << "x1" << range;
        QTest::newRow("empty") << "数量"
                               << ""
                               << "";
        QTest::newRow("zero minimum: no check") << "重量"
                                                << "500"
                                                << "";
    }
    void rangeCheckOnLeaving()
    {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(QString, message);
        AidsFixture lib;
        auto form = openForm(lib.app, QStringLiteral("量表登记"));
        QLineEdit* edit = editOf(*form, field);
        QLineEdit* other = editOf(*form, QStringLiteral("编号"));
        QVERIFY(edit && other);
        form->activateWindow();
        edit->setFocus();
        QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        edit->setText(text);
        testsupport::messages.clear();
        other->setFocus(Qt::TabFocusReason);
        if (message.isEmpty()) {
            QVERIFY(testsupport::messages.isEmpty());
        } else {
            QCOMPARE(testsupport::messages.size(), 1);
            QCOMPARE(testsupport::messages[0].text, message);
            QCOMPARE(testsupport::messages[0].caption, QStringLiteral("系统提示"));
            QCOMPARE(testsupport::messages[0].icon, MessageIcon::Error);
            QCOMPARE(edit->text(), text); // the value is not changed
            QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        }
    }

    // The pick button beside 名称: the list's values with the edit's ones chosen; the choice
    // becomes the value, a cancel changes nothing.
    void chooseValues()
    {
        AidsFixture lib;
        auto form = openForm(lib.app, QStringLiteral("量表登记"));
        QCOMPARE(form->InputAids->chooseButtons.size(), 1);
        QToolButton* button = form->InputAids->chooseButtons[0];
        QStringList offered, already;
        QString answer = QStringLiteral("车床,钻床");
        form->InputAids->multiChoose = [&](const QStringList& choices, const QStringList& chosen) {
            offered = choices;
            already = chosen;
            return answer;
        };
        DataSet* ds = form->dataSet();
        ds->first();
        button->click();
        QCOMPARE(offered, (QStringList{"车床", "铣床", "钻床"}));
        QCOMPARE(already, QStringList{"车床"});
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QCOMPARE(ds->fieldByName(QStringLiteral("名称"))->asString().trimmed(), QStringLiteral("车床,钻床"));
        ds->post();
        answer = QStringLiteral("无");
        button->click();
        QCOMPARE(ds->state(), DataSet::State::Browse);
        QCOMPARE(ds->fieldByName(QStringLiteral("名称"))->asString().trimmed(), QStringLiteral("车床,钻床"));

        // Controls made anew (the designer's rebuild) get their pick button again, one only.
        form->RebuildFormControls();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        form->InputAids->chooseButtons.removeAll(nullptr);
        QCOMPARE(form->InputAids->chooseButtons.size(), 1);
        QCOMPARE(form->findChildren<QToolButton*>(QStringLiteral("ChooseButton1")).size(), 1);
        QVERIFY(form->findChild<QToolButton*>(QStringLiteral("ChooseButton2")) == nullptr);
    }

    // The typing commands put their whole text at the caret of the focused edit.
    void typingAtTheCaret()
    {
        AidsFixture lib;
        ClockHook = [] { return QDateTime(QDate(2024, 3, 5), QTime(8, 9, 10)); };
        auto form = openForm(lib.app, QStringLiteral("量表登记"));
        form->activateWindow();
        QLineEdit* edit = editOf(*form, QStringLiteral("名称"));
        QVERIFY(edit);
        form->dataSet()->first();
        edit->setFocus();
        QVERIFY(QTest::qWaitFor([edit] { return edit->hasFocus(); }));
        edit->setCursorPosition(1);
        QTest::keyClick(edit, Qt::Key_U, Qt::ControlModifier); // the shortcut, not the editor's key
        QCOMPARE(edit->text(), QStringLiteral("车张三床"));
        QCOMPARE(form->dataSet()->state(), DataSet::State::Edit);
        edit->setText(QString());
        form->InputAids->N45->trigger();
        form->InputAids->N46->trigger();
        QCOMPARE(edit->text(), QStringLiteral("2024-03-0508:09:10"));
        edit->setText(QString());
        form->InputAids->N40->trigger();
        QCOMPARE(edit->text(), QStringLiteral("2024-03-05 08:09:10"));
        form->cancelRecord();
        QStringList captions;
        for (QAction* a : form->Carry->mnuEdit->actions())
            if (!a->isSeparator())
                captions << a->text();
        QCOMPARE(captions,
                 (QStringList{"添加", "插入", "携带模式", "日期", "时间", "当前日期+时间", "当前用户名", "输入法"}));
    }

    // The engines become items; the one "imename" names is checked and switched on; a click
    // keeps its name. No engine: the menu stays hidden.
    void inputMethods()
    {
        AidsFixture lib;
        auto form = openForm(lib.app, QStringLiteral("量表登记"));
        FormInputAids* aids = form->InputAids;
        QList<QStringList> runs;
        aids->runIbus = [&runs](const QStringList& arguments) { runs << arguments; };
        aids->fillImeMenu({});
        QVERIFY(!aids->mnuIme->menuAction()->isVisible());
        QVERIFY(runs.isEmpty());

        zel::text::IniFile(settings::viewFilePath())
            .writeString(QStringLiteral("Control"), QStringLiteral("imename"), QStringLiteral("libpinyin"));
        aids->fillImeMenu({{QStringLiteral("xkb:us::eng"), QStringLiteral("English")},
                           {QStringLiteral("libpinyin"), QStringLiteral("智能拼音")}});
        QVERIFY(aids->mnuIme->menuAction()->isVisible());
        const QList<QAction*> items = aids->mnuIme->actions();
        QCOMPARE(items.size(), 2);
        QCOMPARE(items[1]->objectName(), QStringLiteral("imes1"));
        QVERIFY(!items[0]->isChecked() && items[1]->isChecked());
        QCOMPARE(runs, (QList<QStringList>{{"engine", "libpinyin"}}));

        items[0]->trigger();
        QVERIFY(items[0]->isChecked() && !items[1]->isChecked());
        QCOMPARE(runs.last(), (QStringList{"engine", "xkb:us::eng"}));
        QCOMPARE(zel::text::IniFile(settings::viewFilePath())
                     .readString(QStringLiteral("Control"), QStringLiteral("imename"), QString()),
                 QStringLiteral("xkb:us::eng"));
    }

    // "统计": the wizard over the caption when the application has statistics fields; else the
    // question, and on Yes the wizard over the table, told that it is a table.
    void statistics_data()
    {
        QTest::addColumn<bool>("hasFields");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<QString>("wizardText"); // empty: no wizard
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("direct");
        QTest::newRow("statistics fields") << true << Answer::No << "设备登记" << false << false;
        QTest::newRow("none, Yes") << false << Answer::Yes << "设备" << true << true;
        QTest::newRow("none, No") << false << Answer::No << "" << true << false;
    }
    void statistics()
    {
        QFETCH(bool, hasFields);
        QFETCH(Answer, answer);
        QFETCH(QString, wizardText);
        QFETCH(bool, asked);
        QFETCH(bool, direct);
        FormFixture lib;
        lib.app.appRowFilter = QStringLiteral("数量>1");
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        QStringList questions;
        form->askQuestion = [&](const QString& text, bool) {
            questions << text;
            return answer;
        };
        QString text, condition;
        bool directSource = false;
        form->WindowCommands->hasCountFields = [hasFields](const QString& caption) {
            return hasFields && caption == QStringLiteral("设备登记");
        };
        form->WindowCommands->statWizard = [&](const QString& t, const QString& c, bool d) {
            text = t;
            condition = c;
            directSource = d;
        };
        QVERIFY(form->Output->FileMenu->actions().contains(form->mnuStat));
        // With the top tool bar an application without statistics fields has "统计" disabled;
        // the command runs in the other tool-bar layouts.
        QVERIFY(!form->mnuStat->isEnabled());
        form->WindowCommands->mnuStatClick();
        QCOMPARE(text, wizardText);
        QCOMPARE(questions.size(), asked ? 1 : 0);
        QCOMPARE(directSource, direct);
        if (!wizardText.isEmpty())
            QCOMPARE(condition, QStringLiteral("数量>1"));
    }

    // "关闭" keeps the top of the detail area, which the next opening places again; the close box
    // keeps nothing.
    void closeButtonKeepsDetailTop()
    {
        FormFixture lib;
        lib.db().execute(
            QStringLiteral("create table 维修 (ID int IDENTITY(1,1) PRIMARY KEY, 设备编号 char(10), 内容 char(20))"));
        lib.db().execute(
            QStringLiteral("insert into usys_system (id, AppTitle, DetailTable) values (7, '设备登记', 0)"));
        lib.db().execute(QStringLiteral("insert into usys_mastdetail (ID, DetailId, SecondTable, DetailTitle, MField1, "
                                        "DField1) values (7, 1, '维修', '维修记录', '编号', '设备编号')"));
        const auto stored = [] {
            return zel::text::IniFile(settings::viewFilePath())
                .readInteger(QStringLiteral("设备登记"), QStringLiteral("LineTopWindow"), -1);
        };
        {
            auto form = openForm(lib.app, QStringLiteral("设备登记"));
            form->resize(800, 700);
            QVERIFY(form->Details->DetailGridPanel->isVisible());
            form->close();
            QVERIFY(form->isHidden());
        }
        QCOMPARE(stored(), -1);
        {
            auto form = openForm(lib.app, QStringLiteral("设备登记"));
            form->resize(800, 700);
            QList<int> sizes = form->Splitter1->sizes();
            const int total = sizes[0] + sizes[1];
            sizes[0] = 250;
            sizes[1] = total - 250;
            form->Splitter1->setSizes(sizes);
            form->btnClose->trigger();
            QVERIFY(form->isHidden());
        }
        QCOMPARE(stored(), 250);
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        form->resize(800, 700);
        QCOMPARE(form->Splitter1->sizes().first(), 250);
    }

    // "确定" saves, then closes; a save the rules refuse leaves the window open with the record.
    void confirmSavesThenCloses()
    {
        FormFixture lib;
        lib.db().execute(QStringLiteral("insert into usys_dict (TableName, EField, CField, IsNull) "
                                        "values ('设备登记', '名称', '名称', 1)"));
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        DataSet* ds = form->dataSet();
        ds->first();
        ds->edit();
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QString());
        testsupport::messages.clear();
        form->btns1->trigger();
        QVERIFY(form->isVisible());
        QCOMPARE(ds->state(), DataSet::State::Edit);
        QVERIFY(!testsupport::messages.isEmpty());
        ds->fieldByName(QStringLiteral("名称"))->setAsString(QStringLiteral("磨床"));
        form->btns1->trigger();
        QVERIFY(form->isHidden());
        QCOMPARE(lib.stored(QStringLiteral("A1")).trimmed(), QStringLiteral("磨床"));
    }

    // With "[Control] CloseDataWindow" set, closing asks first; a new login closes the form without
    // asking. Another window is left to its own closing.
    void reloginClosesWithoutAsking()
    {
        FormFixture lib;
        zel::text::IniFile(settings::viewFilePath())
            .writeBool(QStringLiteral("Control"), QStringLiteral("CloseDataWindow"), true);
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        QStringList asked;
        form->askQuestion = [&](const QString& text, bool) {
            asked << text;
            return Answer::No;
        };
        form->close();
        QVERIFY(form->isVisible());
        QCOMPARE(asked.size(), 1);
        asked.clear();
        QWidget other;
        QVERIFY(!CloseRecordFormForRelogin(&other));
        QVERIFY(CloseRecordFormForRelogin(form.get()));
        QVERIFY(asked.isEmpty());
        QVERIFY(form->isHidden());
    }

    // The print menu's grid items.
    void printMenuItems()
    {
        FormFixture lib;
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        QCOMPARE(form->Output->MenuItem1->text(), QStringLiteral("表格打印"));
        QCOMPARE(form->Output->MenuItem1->toolTip(), QStringLiteral("打印当前表格"));
        QCOMPARE(form->Output->MenuItem3->text(), QStringLiteral("打印设置..."));
        QVERIFY(form->Output->printMenu()->actions().contains(form->Output->MenuItem3));
    }

    // The tool bar's 刷新 reads the records again (not while one is edited); 替换 replaces in the
    // form's records, for a user who may change them.
    void refreshAndReplace()
    {
        FormFixture lib;
        auto form = openForm(lib.app, QStringLiteral("设备登记"));
        DataSet* ds = form->dataSet();
        QVERIFY(form->btnRefresh && form->ToolBar4->actions().contains(form->btnRefresh));
        QVERIFY(form->btnRefresh->isVisible());
        lib.db().execute(QStringLiteral("insert into 设备 (编号, 名称, 数量) values ('A4', '刨床', 1)"));
        form->btnRefresh->trigger();
        QCOMPARE(ds->recordCount(), 4);
        ds->first();
        ds->edit();
        QVERIFY(!form->btnRefresh->isEnabled());
        ds->cancel();
        QVERIFY(form->btnRefresh->isEnabled());

        int replaced = -1;
        testsupport::onModal([&](QWidget* w) {
            auto* r = qobject_cast<zel::TfrmReplace*>(w);
            QVERIFY(r);
            r->FieldComboBox->setCurrentIndex(r->FieldComboBox->findText(QStringLiteral("名称")));
            r->edtSource->setText(QStringLiteral("车床"));
            r->edtTarget->setText(QStringLiteral("磨床"));
            replaced = r->ReplaceAll();
            r->accept();
        });
        form->replaceValues();
        QCOMPARE(replaced, 1);
        QCOMPARE(lib.stored(QStringLiteral("A1")).trimmed(), QStringLiteral("磨床"));

        testsupport::messages.clear();
        form->Buttons.modify = false;
        form->replaceValues(); // no dialog: a warning
        QCOMPARE(testsupport::messages.size(), 1);
    }
};

QTEST_MAIN(FormCommandsTest)
#include "FormCommandsTest.moc"
