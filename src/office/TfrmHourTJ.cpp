/*
 * Computes the hourly-service workload of one month into two result tables and shows them as a
 * monthly summary and a detail list. StatClick checks the typed month, has RefillServiceWorkload
 * write the tables and then reruns the two queries behind the grids. The tree on the left filters
 * both queries by worker, and the print buttons preview one grid each. year_ and month_ record the
 * month last computed, which may differ from what the input boxes say, and the printed titles rely
 * on them.
 */
#include "office/TfrmHourTJ.h"

#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/core/SqlText.h"
#include "library/query/ServiceWorkload.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridPrintLayout.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

const QString StaffRoot = QStringLiteral("服务人员");

// Throws when no library is open, so callers can use the returned reference without testing it.
db::Connection& workloadConnection()
{
    if (!DModule || !DModule->ADOConnection)
        throw db::DbError(QStringLiteral("没有打开的资源库"));
    return *DModule->ADOConnection;
}

// A read-only grid of a result table with the footer "合计:" and the sum of the hours.
zel::ui::DataGrid* workloadGrid(const char* name, bool withDate, QWidget* parent)
{
    auto* grid = new zel::ui::DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    std::vector<zel::ui::GridColumn> columns;
    auto add = [&columns](const QString& field, int width) {
        columns.push_back(officeui::gridColumn(field, field, width));
    };
    add(QStringLiteral("服务员姓名"), 90);
    add(QStringLiteral("年份"), 50);
    add(QStringLiteral("月份"), 50);
    add(QStringLiteral("工时"), 60);
    if (withDate)
        add(QStringLiteral("服务日期"), 90);
    add(QStringLiteral("服务时间"), 90);
    add(QStringLiteral("服务对象姓名"), 100);
    add(QStringLiteral("服务项目"), 160);
    // These indexes are positions in the list built above: 0 is the worker's name and 3 the hours.
    // The optional date column is added at position 4, behind both, so they hold for the
    // seven-column and the eight-column grid alike. A new column placed before the hours would
    // move the sum to the wrong field.
    columns[0].footers = {zel::ui::FooterCell{zel::ui::FooterKind::Static, QStringLiteral("合计:")}};
    columns[3].footers = {zel::ui::FooterCell{zel::ui::FooterKind::Sum, QString()}};
    grid->setColumns(std::move(columns));
    grid->setFooterRowCount(1);
    return grid;
}

} // namespace

void FillStaffTree(QTreeWidget* tree, const QString& table, const QString& column)
{
    // The names are read completely before the tree is touched, so a database error leaves the old
    // tree as it was. The inner block ends the statement before the tree is rebuilt. A null value
    // becomes an empty name.
    QStringList names;
    {
        db::Statement s = workloadConnection().prepare(
            QStringLiteral("select distinct [%1] from [%2]").arg(db::unbracketed(column), db::unbracketed(table)));
        while (s.step())
            names << (s.isNull(0) ? QString() : s.value(0).toString());
    }
    tree->clear();
    auto* root = new QTreeWidgetItem(tree, {StaffRoot});
    root->setIcon(0, tree->style()->standardIcon(QStyle::SP_DirOpenIcon));
    for (const QString& name : names) {
        auto* item = new QTreeWidgetItem(root, {name});
        item->setIcon(0, tree->style()->standardIcon(QStyle::SP_FileIcon));
    }
    tree->expandAll();
}

TfrmHourTJ::TfrmHourTJ(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHourTJ"));
    setWindowTitle(QStringLiteral("工作量统计"));
    resize(960, 600);

    const QDate today = CurrentDate();
    // Start values for the printed titles, valid until the first successful run replaces them.
    year_ = today.year();
    month_ = today.month();
    edtYear = new QLineEdit(QString::number(today.year()), this);
    edtYear->setObjectName(QStringLiteral("edtYear"));
    edtYear->setMaximumWidth(70);
    edtMonth = new QSpinBox(this);
    edtMonth->setObjectName(QStringLiteral("edtMonth"));
    edtMonth->setRange(1, 12);
    edtMonth->setValue(today.month());
    btnStat = officeui::button(QStringLiteral("小时工统计"), "btnStat", this);
    btnPrintMonth = officeui::button(QStringLiteral("统计打印"), "btnPrintMonth", this);
    btnPrintDays = officeui::button(QStringLiteral("明细打印"), "btnPrintDays", this);
    btnExit = officeui::button(QStringLiteral("退出"), "btnExit", this);

    db::Connection* connection = DModule ? DModule->ADOConnection : nullptr;
    const QString columns = QStringLiteral(
        "select 服务员姓名,年份,月份,工时,服务日期,服务时间,服务对象姓名,服务项目 from ");
    // Both queries get their SQL here but stay closed. StatClick opens them after the refill, so
    // rows left in the tables by an earlier run are not shown first.
    qryMonth = new db::Query(connection, this);
    qryMonth->setObjectName(QStringLiteral("qryMonth"));
    qryMonth->setSql(columns + QStringLiteral("钟点服务按月统计"));
    qryDays = new db::Query(connection, this);
    qryDays->setObjectName(QStringLiteral("qryDays"));
    qryDays->setSql(columns + QStringLiteral("钟点服务统计"));

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    gridMonth = workloadGrid("gridMonth", false, this);
    gridDays = workloadGrid("gridDays", true, this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->addTab(gridMonth, QStringLiteral("派工统计"));
    PageControl1->addTab(gridDays, QStringLiteral("用工明细"));

    auto* top = new QHBoxLayout;
    top->addWidget(officeui::label(QStringLiteral("年份:"), "lblYear", this));
    top->addWidget(edtYear);
    top->addWidget(officeui::label(QStringLiteral("月份:"), "lblMonth", this));
    top->addWidget(edtMonth);
    top->addWidget(btnStat);
    top->addStretch(1);
    top->addWidget(btnPrintMonth);
    top->addWidget(btnPrintDays);
    top->addWidget(btnExit);
    auto* splitter = new QSplitter(this);
    splitter->addWidget(TreeView1);
    splitter->addWidget(PageControl1);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({180, 780});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);

    connect(btnStat, &QPushButton::clicked, this, Guarded([this] { StatClick(); }));
    connect(btnPrintMonth, &QPushButton::clicked, this, Guarded([this] { PrintMonthClick(); }));
    connect(btnPrintDays, &QPushButton::clicked, this, Guarded([this] { PrintDaysClick(); }));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);
    connect(TreeView1, &QTreeWidget::itemClicked, this,
            Guarded([this](QTreeWidgetItem* item) { TreeView1Click(item); }));

    FillStaffTree(TreeView1, QStringLiteral("钟点服务"), QStringLiteral("服务人员"));
    // A run that fails (another workstation computing for longer than the lock wait) is reported
    // and the window still opens; the grids stay empty until the next run.
    RunGuarded([this] { StatClick(); });
}

// Detaches the grids before the base destructor deletes the child objects, since a query may be
// deleted before the grid that shows it.
TfrmHourTJ::~TfrmHourTJ()
{
    gridMonth->setDataSet(nullptr);
    gridDays->setDataSet(nullptr);
}

void TfrmHourTJ::StatClick()
{
    bool ok = false;
    // Surrounding blanks are accepted, but an empty box or text such as "2024a" makes toInt report
    // failure. The return comes before the grids are detached, so a bad year leaves the display
    // and the recorded month unchanged.
    const int year = edtYear->text().trimmed().toInt(&ok);
    if (!ok || year < 1 || year > 9999) {
        ShowMessageBox(QStringLiteral("年份“%1”不是有效的年份，请输入1到9999之间的数字").arg(edtYear->text()),
                       MessageIcon::Warning);
        edtYear->setFocus();
        return;
    }
    const int month = edtMonth->value();
    // The grids let go of the result lists while the tables are refilled.
    gridMonth->setDataSet(nullptr);
    gridDays->setDataSet(nullptr);
    // The destructor attaches the grids again on every way out, including an exception from the
    // refill or the queries. On success it runs after the queries have been rerun, so the grids
    // see the new rows. A query that has never been opened is not active, and its grid is then
    // left empty.
    struct Reattach {
        TfrmHourTJ* w;
        ~Reattach()
        {
            w->gridMonth->setDataSet(w->qryMonth->isActive() ? w->qryMonth : nullptr);
            w->gridDays->setDataSet(w->qryDays->isActive() ? w->qryDays : nullptr);
        }
    } reattach{this};
    RefillServiceWorkload(workloadConnection(), year, month);
    // Recorded only once the refill has succeeded. If May was computed and a run for June throws
    // in the refill, the queries are not rerun and these fields still say May, so a printed title
    // keeps matching the rows on display.
    year_ = year;
    month_ = month;
    // The first successful run finds the queries closed and opens them; later runs find them
    // active and read the refilled tables again.
    for (db::Query* q : {qryMonth, qryDays}) {
        if (q->isActive())
            q->requery();
        else
            q->open();
    }
}

// The root is recognised by having no parent, not by its caption, so a worker with the same name
// as the root would still filter. The names come from the orders table, while the filter compares
// them with the 服务员姓名 column of the result tables. Both queries are switched together to keep the
// two pages on the same worker.
void TfrmHourTJ::TreeView1Click(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const bool all = !item->parent();
    for (db::Query* q : {qryMonth, qryDays}) {
        if (all) {
            q->setFiltered(false);
        } else {
            q->setFilter(QStringLiteral("[服务员姓名]=") + QuotedStr(item->text(0)));
            q->setFiltered(true);
        }
    }
}

// Builds the heading from the month last computed, not from the input boxes, which may have been
// edited since. For year 2024, month 5 and the title of the monthly print it reads
// "2024年5月派工数据统计表". The layout is declared before the dialog because the dialog refers to it while
// it runs.
void TfrmHourTJ::preview(zel::ui::DataGrid* grid, const QString& title)
{
    GridPrintTexts texts;
    texts.headerCentre = QStringLiteral("%1年%2月%3").arg(year_).arg(month_).arg(title);
    auto layout = MakeGridPrintLayout(*grid, texts);
    GridPrintPreview dialog(*layout, this);
    dialog.exec();
}

void TfrmHourTJ::PrintMonthClick()
{
    preview(gridMonth, QStringLiteral("派工数据统计表"));
}

void TfrmHourTJ::PrintDaysClick()
{
    preview(gridDays, QStringLiteral("用工明细数据表"));
}

void ShowWorkloadStatistics()
{
    TfrmHourTJ dialog;
    dialog.exec();
}
