// The reminder window on a fixture library on Wednesday 16 December 2026: the tabs a user gets,
// the rows each period selects on a date tab, a birthday tab and a list tab, definitions that
// cannot be read, the title sort, the login switch and the export.

#include "OfficeFixture.h"

#include "../support/ModalDialogs.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/OfficeHooks.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Dictionary.h"
#include "library/store/SystemTables.h"
#include "office/OfficeServices.h"
#include "office/TfrmEvent.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/text/IniFile.h"
#include "platform/ui/DataGrid.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

using namespace zel;
using testsupport::messages;
using testsupport::onModal;

Q_DECLARE_METATYPE(zel::ReminderChoice)

namespace {

struct Reminders : OfficeFixture {
    Reminders()
    {
        ProgramDir = dir.path() + QLatin1Char('/');
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ClockHook = [] { return QDateTime(QDate(2026, 12, 16), QTime(10, 0)); }; // a Wednesday
        UpgradeDictTable();
        session().UserLevel = 2;
        session().PermittedModules = {QStringLiteral("设备台帐"), QStringLiteral("人员档案"), QStringLiteral("工资表")};
        run({
            "create table 设备 (ID counter primary key, 名称 char(20), 购置日期 datetime, 照片 image)",
            "insert into 设备 (名称,购置日期) values ('今天', #2026-12-16 09:00#)",
            "insert into 设备 (名称,购置日期) values ('周日晚', #2026-12-20 23:00#)",
            "insert into 设备 (名称,购置日期) values ('下周一', #2026-12-21#)",
            "insert into 设备 (名称,购置日期) values ('一月', #2027-01-15#)",
            "insert into 设备 (名称,购置日期) values ('上月末', #2026-11-30 23:59#)",
            "insert into 设备 (名称,购置日期) values ('去年', #2025-12-16#)",
            "create table 人员 (ID counter primary key, 姓名 char(20), 出生日期 datetime, 备注 memo)",
            "insert into 人员 (姓名,出生日期) values ('今天生日', #1980-12-16#)",
            "insert into 人员 (姓名,出生日期) values ('周日生日', #1990-12-20#)",
            "insert into 人员 (姓名,出生日期) values ('下周生日', #1975-12-22#)",
            "insert into 人员 (姓名,出生日期) values ('一月生日', #1985-01-05#)",
            "insert into 人员 (姓名,出生日期) values ('六月生日', #2000-06-01#)",
            // 设备台帐 has two rows in the registry: the second one's table 设备2 does not exist.
            "insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
            "values ('设备台帐','购置日期','购置日期',true,'设备到期','名称,购置日期')",
            "insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
            "values ('工资表','日期','日期',true,'坏定义','')", // table 工资 does not exist
            "insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
            "values ('人员档案','出生日期',' 出生日期',true,'生日提醒','姓名,出生日期')",
            "insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
            "values ('人员档案','出生日期','姓名',true,'人员列表','姓名,没有的列')",
            "insert into usys_dict (TableName,EField,CField,Event,EventName,EventField) "
            "values ('人员档案','出生日期','出生日期',false,'未提醒','')",
        });
    }
    ~Reminders() { ClockHook = nullptr; }
};

QStringList tabNames(const TfrmEvent& w)
{
    QStringList names;
    for (int i = 0; i < w.PageControl1->count(); ++i)
        names << w.PageControl1->tabText(i);
    return names;
}

int tabIndex(const TfrmEvent& w, const QString& name)
{
    for (int i = 0; i < w.PageControl1->count(); ++i)
        if (w.PageControl1->tabText(i).startsWith(name + QLatin1Char('(')))
            return i;
    return -1;
}

// The values of the grid's first column in the tab's records, sorted.
QStringList shown(const TfrmEvent& w, int index)
{
    zel::db::Query* q = w.tabQuery(index);
    zel::db::Field* field = w.tabGrid(index)->columnField(0);
    QStringList values;
    for (q->first(); !q->eof(); q->next())
        values << field->asString().trimmed();
    values.sort();
    return values;
}

} // namespace

class ReminderWindowTest : public QObject {
    Q_OBJECT

private slots:
    void opening();
    void periods_data();
    void periods();
    void choiceFollowsTheTab();
    void tabsNeedTheRight();
    void sortAndSwitchAndExport();
};

void ReminderWindowTest::opening()
{
    Reminders f;
    TfrmEvent w;
    QCOMPARE(w.windowTitle(), QStringLiteral("系统提醒"));
    QVERIFY(w.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(w.Label2->text(), QStringLiteral("2026年12月16日 星期三"));
    QVERIFY(w.Label1->text().startsWith(QStringLiteral("阴历:2026年")));
    QCOMPARE(w.Choices->checkedId(), int(ReminderChoice::ThisMonth));
    QVERIFY(w.chkAutoOpen->isChecked());
    // The definitions that cannot be read (a missing table) get no tab; the unflagged one neither.
    // Every tab shows today's rows until it becomes current; the current one shows this month's.
    QCOMPARE(tabNames(w), (QStringList{"设备到期(3)", "生日提醒(1)", "人员列表(5)"}));
    QCOMPARE(w.PageControl1->currentIndex(), 0);
    // A field list naming a missing column falls back to every field.
    QVERIFY(w.tabQuery(2)->findField(QStringLiteral("备注")));
    QCOMPARE(w.tabMode(1), ReminderMode::Anniversary);
    // Columns: not the automatic number nor the picture.
    zel::ui::DataGrid* grid = w.tabGrid(0);
    QCOMPARE(grid->gridColumnCount(), 2);
    QCOMPARE(grid->gridColumn(0).fieldName, QStringLiteral("名称"));
    // The date column shows a whole date.
    QVERIFY(grid->gridColumn(1).width >= TextWidthForFont(QStringLiteral("2026-12-31"), grid->font()));
}

void ReminderWindowTest::periods_data()
{
    QTest::addColumn<QString>("tab");
    QTest::addColumn<ReminderChoice>("choice");
    QTest::addColumn<QStringList>("rows");
    using C = ReminderChoice;
    using S = QStringList;
    QTest::newRow("dates today") << "设备到期" << C::Today << S{"今天"};
    QTest::newRow("dates this week, Sunday 23:00 counted") << "设备到期" << C::ThisWeek << S{"今天", "周日晚"};
    QTest::newRow("dates last week") << "设备到期" << C::LastWeek << S{};
    QTest::newRow("dates next week") << "设备到期" << C::NextWeek << S{"下周一"};
    QTest::newRow("dates this month") << "设备到期" << C::ThisMonth << S{"下周一", "今天", "周日晚"};
    QTest::newRow("dates next month, December") << "设备到期" << C::NextMonth << S{"一月"};
    QTest::newRow("dates last month") << "设备到期" << C::LastMonth << S{"上月末"};
    QTest::newRow("birthdays today") << "生日提醒" << C::Today << S{"今天生日"};
    QTest::newRow("birthdays this week") << "生日提醒" << C::ThisWeek << S{"今天生日", "周日生日"};
    QTest::newRow("birthdays next week") << "生日提醒" << C::NextWeek << S{"下周生日"};
    QTest::newRow("birthdays next month, December") << "生日提醒" << C::NextMonth << S{"一月生日"};
    const S everyone{"一月生日", "下周生日", "今天生日", "六月生日", "周日生日"};
    QTest::newRow("list, this week") << "人员列表" << C::ThisWeek << everyone;
    QTest::newRow("list, last month") << "人员列表" << C::LastMonth << everyone;
}

void ReminderWindowTest::periods()
{
    QFETCH(QString, tab);
    QFETCH(ReminderChoice, choice);
    QFETCH(QStringList, rows);
    Reminders f;
    TfrmEvent w;
    const int index = tabIndex(w, tab);
    QVERIFY(index >= 0);
    w.PageControl1->setCurrentIndex(index);
    w.Choices->button(int(choice))->click();
    QCOMPARE(w.period(), choice);
    QCOMPARE(shown(w, index), rows);
    QCOMPARE(w.PageControl1->tabText(index), tab + QStringLiteral("(%1)").arg(rows.size()));
}

// A period chosen on one tab applies to the tab made current next; a period that cannot be
// selected leaves the tab as it was.
void ReminderWindowTest::choiceFollowsTheTab()
{
    Reminders f;
    TfrmEvent w;
    w.Choices->button(int(ReminderChoice::NextWeek))->click();
    w.PageControl1->setCurrentIndex(tabIndex(w, QStringLiteral("生日提醒")));
    QCOMPARE(shown(w, 1), QStringList{QStringLiteral("下周生日")});

    f.run({"drop table 人员"});
    w.Choices->button(int(ReminderChoice::ThisMonth))->click();
    QCOMPARE(w.PageControl1->tabText(1), QStringLiteral("生日提醒(1)"));
    QCOMPARE(shown(w, 1), QStringList{QStringLiteral("下周生日")});
}

void ReminderWindowTest::tabsNeedTheRight()
{
    Reminders f;
    {
        session().PermittedModules = {QStringLiteral("人员档案")};
        TfrmEvent w;
        QCOMPARE(tabNames(w), (QStringList{"生日提醒(3)", "人员列表(5)"}));
    }
    {
        session().PermittedModules.clear();
        TfrmEvent w;
        QCOMPARE(w.PageControl1->count(), 0);
    }
    {
        f.run({"delete from usys_dict"});
        TfrmEvent w;
        QVERIFY(w.PanelNone->isVisibleTo(&w));
        QCOMPARE(w.PanelNone->text(), QStringLiteral("系统未定义事件提醒！"));
    }
}

void ReminderWindowTest::sortAndSwitchAndExport()
{
    Reminders f;
    TfrmEvent w;
    w.Choices->button(int(ReminderChoice::NextMonth))->click();
    w.Choices->button(int(ReminderChoice::ThisMonth))->click();
    // Title clicks: ascending, then descending.
    emit w.tabGrid(0)->titleClicked(1);
    w.tabQuery(0)->first();
    QCOMPARE(w.tabQuery(0)->field(0)->asString(), QStringLiteral("今天"));
    QCOMPARE(w.tabGrid(0)->sortMarker(1), zel::ui::SortMarker::Ascending);
    emit w.tabGrid(0)->titleClicked(1);
    w.tabQuery(0)->first();
    QCOMPARE(w.tabQuery(0)->field(0)->asString(), QStringLiteral("下周一"));
    QCOMPARE(w.tabGrid(0)->sortMarker(1), zel::ui::SortMarker::Descending);

    // The login switch is written at once.
    const zel::text::IniFile ini(settings::programFilePath());
    w.chkAutoOpen->click();
    QCOMPARE(settings::ControlEvent.read(ini), false);
    w.chkAutoOpen->click();
    QCOMPARE(settings::ControlEvent.read(ini), true);

    // Excel: asked with the tab's name; No writes nothing, Yes shows a workbook of its rows.
    QStringList opened;
    const OpenDocumentFn previous = OpenDocumentHook;
    OpenDocumentHook = [&](const QString& file) {
        opened << file;
        return true;
    };
    QString question;
    onModal([&](QWidget* box) {
        question = qobject_cast<QMessageBox*>(box)->text();
        qobject_cast<QMessageBox*>(box)->button(QMessageBox::No)->click();
    });
    w.btnExcel->click();
    QCOMPARE(question, QStringLiteral("确认要保存\"设备到期\"数据到Excel中吗?"));
    QVERIFY(opened.isEmpty());
    onModal([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
    w.btnExcel->click();
    OpenDocumentHook = previous;
    QCOMPARE(opened.size(), 1);
    QVERIFY(opened[0].endsWith(QStringLiteral(".xlsx")));
    QVERIFY(QFileInfo(opened[0]).size() > 0);

    // The opener shows the window modally.
    QString name;
    onModal([&](QWidget* dialog) {
        name = dialog->objectName();
        qobject_cast<QDialog*>(dialog)->reject();
    });
    ShowReminders();
    QCOMPARE(name, QStringLiteral("frmEvent"));
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(ReminderWindowTest)
#include "ReminderWindowTest.moc"
