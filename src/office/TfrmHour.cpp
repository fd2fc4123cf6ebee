/*
 * Lists service orders on two pages, those due on a picked day and all of them, and previews
 * either page for printing. The constructor opens the full list once, then calls QueryClick, which
 * rebuilds and reruns the day query each time the user asks. Each query feeds its own grid, and
 * the status labels hold the day and the counts; the print heading takes its date from there.
 */
#include "office/TfrmHour.h"

#include "dataview/GridPages.h"
#include "dataview/GridPrintPreview.h"
#include "library/core/Clock.h"
#include "library/core/Globals.h"
#include "library/core/SlotGuard.h"
#include "library/core/TextUtils.h"
#include "library/query/ServiceWorkload.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/GridPrintLayout.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

zel::ui::DataGrid* dispatchGrid(const char* name, QWidget* parent)
{
    auto* grid = new zel::ui::DataGrid(parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setReadOnly(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    return grid;
}

} // namespace

TfrmHour::TfrmHour(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmHour"));
    setWindowTitle(QStringLiteral("服务派工单查询"));
    resize(900, 560);

    DateTimePicker1 = new QDateEdit(this);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    DateTimePicker1->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DateTimePicker1->setDate(CurrentDate());
    btnQuery = officeui::button(QStringLiteral("查询(&Q)"), "btnQuery", this);
    btnPrint = officeui::button(QStringLiteral("打印(&P)"), "btnPrint", this);
    btnExit = officeui::button(QStringLiteral("退出(&E)"), "btnExit", this);

    db::Connection* connection = DModule ? DModule->ADOConnection : nullptr;
    const QString select = QStringLiteral("select %1 from 钟点服务").arg(ServiceOrderColumns());
    qryDay = new db::Query(connection, this);
    qryDay->setObjectName(QStringLiteral("qryDay"));
    qryAll = new db::Query(connection, this);
    qryAll->setObjectName(QStringLiteral("qryAll"));
    qryAll->setSql(select);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    gridDay = dispatchGrid("gridDay", this);
    gridAll = dispatchGrid("gridAll", this);
    PageControl1->addTab(gridDay, QStringLiteral("派工单"));
    PageControl1->addTab(gridAll, QStringLiteral("所有派工单"));

    auto* status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    StatusPanel1 = officeui::label(QString(), "StatusPanel1", status);
    StatusPanel2 = officeui::label(QString(), "StatusPanel2", status);
    StatusPanel3 = officeui::label(QString(), "StatusPanel3", status);
    status->addWidget(StatusPanel1, 1);
    status->addWidget(StatusPanel2, 1);
    status->addWidget(StatusPanel3, 1);

    auto* top = new QHBoxLayout;
    top->addWidget(officeui::label(QStringLiteral("派工日期:"), "lblDate", this));
    top->addWidget(DateTimePicker1);
    top->addWidget(btnQuery);
    top->addStretch(1);
    top->addWidget(btnPrint);
    top->addWidget(btnExit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(status);

    connect(btnQuery, &QPushButton::clicked, this, Guarded([this] { QueryClick(); }));
    connect(btnPrint, &QPushButton::clicked, this, Guarded([this] { PrintClick(); }));
    connect(btnExit, &QPushButton::clicked, this, &QDialog::reject);

    // The full list is read once here. QueryClick reruns the day query alone, so this count stays
    // as it was when the window opened. The closing call fills the first page for today, the date
    // the picker starts with.
    qryAll->open();
    gridAll->setDataSet(qryAll);
    StatusPanel3->setText(QStringLiteral("所有派工单:%1").arg(qryAll->recordCount()));
    QueryClick();
}

// The queries are children of the dialog just as the grids are, so the base destructor could
// delete a query while a grid still refers to it. Detaching first removes that dependence on the
// order of deletion.
TfrmHour::~TfrmHour()
{
    gridDay->setDataSet(nullptr);
    gridAll->setDataSet(nullptr);
}

// The grid is detached before the SQL changes and attached again once the query is open, so it
// never looks at a half-prepared query. If opening throws, the grid stays empty and the status
// labels keep their earlier text.
void TfrmHour::QueryClick()
{
    const QDate day = DateTimePicker1->date();
    const ServiceCondition condition = DispatchDayCondition(day);
    gridDay->setDataSet(nullptr);
    // The condition follows the table name directly, so its text has to bring its own leading
    // space and keyword. The parameters belong to this SQL text and are therefore set after it and
    // before open().
    qryDay->setSql(QStringLiteral("select %1 from 钟点服务%2").arg(ServiceOrderColumns(), condition.text));
    for (const auto& [name, value] : condition.params)
        qryDay->setParam(name, value);
    qryDay->open();
    gridDay->setDataSet(qryDay);
    // Qt numbers Monday 1 to Sunday 7, while the name table is read from 1 for Sunday to 7 for
    // Saturday. Sunday gives 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2 and Saturday 6 % 7 + 1 = 7.
    StatusPanel1->setText(day.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ')
                          + WeekDayNames()[size_t(day.dayOfWeek() % 7 + 1)]);
    StatusPanel2->setText(QStringLiteral("派工单数量:%1").arg(qryDay->recordCount()));
}

void TfrmHour::PrintClick()
{
    const bool dayPage = PageControl1->currentIndex() == 0;
    GridPrintTexts texts;
    // The day comes from the status label and not from the picker: the user may have picked
    // another date without querying, and the heading must name the day whose orders are in the
    // grid.
    texts.headerCentre = dayPage ? StatusPanel1->text() + QStringLiteral(" 派工单") : QStringLiteral("所有派工单");
    // The preview works on this layout by reference, so the layout is declared first and outlives
    // it.
    auto layout = MakeGridPrintLayout(dayPage ? *gridDay : *gridAll, texts);
    GridPrintPreview preview(*layout, this);
    preview.exec();
}

void ShowDispatchQuery()
{
    TfrmHour dialog;
    dialog.exec();
}
