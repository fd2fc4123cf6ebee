// The dispatch query and the workload statistics on a library with a month of orders: the
// orders due on a day, the month's rows with their sums, the filter by worker (a name with a
// quote finds itself), a year that is no number, the previews and the openers.

#include "OfficeFixture.h"

#include "../library/SqlScript.h"
#include "../library/query/service/ServiceTables.h"
#include "../support/ModalDialogs.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Clock.h"
#include "office/OfficeServices.h"
#include "office/TfrmHour.h"
#include "office/TfrmHourTJ.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace zel;

using testsupport::messages;
using testsupport::onModal;

namespace {

struct ServiceSession : OfficeFixture {
    ServiceSession()
    {
        RunSqlScript(db(), QString::fromUtf8(ServiceTables));
        RunSqlScript(db(), QString::fromUtf8(ServiceOrders));
        ClockHook = [] { return QDateTime(QDate(2026, 12, 14), QTime(10, 0)); };
    }
    ~ServiceSession() { ClockHook = nullptr; }
};

QTreeWidgetItem* staffItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

double footerSum(const zel::ui::DataGrid* grid)
{
    return grid->footerText(0, grid->findColumn(QStringLiteral("工时"))).toDouble();
}

// Clicks the button; true when it opened a print preview (closed again).
bool opensPreview(QPushButton* button)
{
    bool preview = false;
    onModal([&preview](QWidget* w) {
        preview = qobject_cast<GridPrintPreview*>(w) != nullptr;
        w->close();
    });
    button->click();
    return preview;
}

} // namespace

class ServiceWindowsTest : public QObject {
    Q_OBJECT

private slots:
    void dispatchQuery();
    void workloadStatistics();
    void openers();
};

void ServiceWindowsTest::dispatchQuery()
{
    ServiceSession lib;
    TfrmHour w;
    // Today, Monday 14 December: the order starting at 09:00 and the one ending that day.
    QCOMPARE(w.DateTimePicker1->date(), QDate(2026, 12, 14));
    QCOMPARE(w.StatusPanel1->text(), QStringLiteral("2026-12-14 星期一"));
    QCOMPARE(w.StatusPanel2->text(), QStringLiteral("派工单数量:2"));
    QCOMPARE(w.StatusPanel3->text(), QStringLiteral("所有派工单:7"));
    QVERIFY(w.gridDay->isReadOnly() && w.gridAll->isReadOnly());

    w.DateTimePicker1->setDate(QDate(2026, 12, 31));
    w.btnQuery->click();
    QCOMPARE(w.StatusPanel1->text(), QStringLiteral("2026-12-31 星期四"));
    QCOMPARE(w.StatusPanel2->text(), QStringLiteral("派工单数量:1"));
    QVERIFY(w.qryDay->fieldByName(QStringLiteral("姓名"))->asString().startsWith(QStringLiteral("丁")));

    w.PageControl1->setCurrentIndex(1);
    QVERIFY(opensPreview(w.btnPrint));
    QVERIFY(messages.isEmpty());
}

void ServiceWindowsTest::workloadStatistics()
{
    ServiceSession lib;
    lib.run({"insert into 钟点服务 (姓名, 服务生效日期, 服务失效日期, 周五, 服务人员, 服务项目, 工时) "
             "values ('辛', #2026-01-01#, #2027-12-31#, -1, 'O''Neil', '保洁', 0.5)"});
    TfrmHourTJ w;
    QCOMPARE(w.edtYear->text(), QStringLiteral("2026"));
    QCOMPARE(w.edtMonth->value(), 12);
    QCOMPARE(w.shownMonth(), 12);
    QTreeWidgetItem* root = w.TreeView1->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("服务人员"));
    QCOMPARE(root->childCount(), 4);

    // Five orders of the test library and 辛 (four Fridays of half an hour).
    QCOMPARE(w.qryMonth->recordCount(), 6);
    QCOMPARE(w.qryDays->recordCount(), 16);
    QCOMPARE(w.gridMonth->footerText(0, 0), QStringLiteral("合计:"));
    QCOMPARE(footerSum(w.gridMonth), 28.0);
    QCOMPARE(footerSum(w.gridDays), 28.0);

    w.TreeView1Click(staffItem(w.TreeView1, QStringLiteral("李姐")));
    QCOMPARE(w.qryMonth->recordCount(), 2);
    QCOMPARE(footerSum(w.gridDays), 16.0);
    w.TreeView1Click(staffItem(w.TreeView1, QStringLiteral("O'Neil")));
    QCOMPARE(w.qryMonth->recordCount(), 1);
    QCOMPARE(w.qryDays->recordCount(), 4);
    QCOMPARE(footerSum(w.gridMonth), 2.0);
    w.TreeView1Click(root);
    QCOMPARE(w.qryMonth->recordCount(), 6);

    // A year that is no number: said so, and the last month stays.
    w.edtYear->setText(QStringLiteral("二〇二七"));
    w.btnStat->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.first().caption, QStringLiteral("系统提示"));
    QCOMPARE(lib.count(QStringLiteral("select count(*) from 钟点服务按月统计 where 月份=12")), 6);
    QCOMPARE(w.qryMonth->recordCount(), 6);

    w.edtYear->setText(QStringLiteral("2027"));
    w.edtMonth->setValue(1);
    w.btnStat->click();
    QCOMPARE(w.shownYear(), 2027);
    QCOMPARE(lib.count(QStringLiteral("select count(*) from 钟点服务按月统计 where 年份=2027 and 月份=1")),
             w.qryMonth->recordCount());
    QVERIFY(opensPreview(w.btnPrintMonth));
    QVERIFY(opensPreview(w.btnPrintDays));
}

void ServiceWindowsTest::openers()
{
    ServiceSession lib;
    QStringList titles;
    for (auto opener : {ShowDispatchQuery, ShowWorkloadStatistics}) {
        onModal([&titles](QWidget* w) {
            titles << w->windowTitle();
            w->close();
        });
        opener();
    }
    QCOMPARE(titles, (QStringList{QStringLiteral("服务派工单查询"), QStringLiteral("工作量统计")}));
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(ServiceWindowsTest)
#include "ServiceWindowsTest.moc"
