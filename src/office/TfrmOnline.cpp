/*
 * Lists the rows of usys_online in three read-only grids: online, offline and all. The constructor
 * builds one query and one grid per tab and then calls GetOnline, which the refresh button calls
 * again to run the three queries anew. The grids take their columns from the query result, so they
 * follow the table's structure without a fixed list.
 */
#include "office/TfrmOnline.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RecordNavigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

using namespace zel;

namespace {

// Oracle gets the state as the number 1 or 0, other databases as a boolean, to suit the type of
// the compared column.
QVariant onlineState(bool online)
{
    return session().OracleMode ? QVariant(online ? 1 : 0) : QVariant(online);
}

} // namespace

TfrmOnline::TfrmOnline(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmOnline"));
    setWindowTitle(QStringLiteral("在线用户"));
    resize(760, 480);

    QFrame* title = officeui::titlePanel(QStringLiteral("系统在线用户"), "Panel1", this);
    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    zel::db::Connection* connection = DModule ? DModule->ADOConnection : nullptr;
    // Query and grid are passed as references to the member pointers, so the lambda sets the
    // members themselves. The queries have no SQL yet; GetOnline supplies it.
    auto page = [&](const QString& caption, const char* queryName, const char* gridName, zel::db::Query*& query,
                    zel::ui::DataGrid*& grid) {
        query = new zel::db::Query(connection, this);
        query->setObjectName(QString::fromLatin1(queryName));
        grid = new zel::ui::DataGrid(PageControl1);
        grid->setObjectName(QString::fromLatin1(gridName));
        grid->setReadOnly(true);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        zel::ui::followDataSet(grid, query, officeui::RunCommand);
        PageControl1->addTab(grid, caption);
    };
    page(QStringLiteral("联机用户"), "qryOnline", "gridOnline", qryOnline, gridOnline);
    page(QStringLiteral("脱机用户"), "qryOffline", "gridOffline", qryOffline, gridOffline);
    page(QStringLiteral("全部用户"), "qryAll", "gridAll", qryAll, gridAll);

    btnRefresh = officeui::button(QStringLiteral("刷新"), "btnRefresh", this);
    // Printing the lists is not offered: the button is there, but does nothing and is disabled.
    btnPrint = officeui::button(QStringLiteral("打印"), "btnPrint", this);
    btnPrint->setEnabled(false);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnRefresh);
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(PageControl1, 1);
    layout->addLayout(buttons);

    connect(btnRefresh, &QPushButton::clicked, this, Guarded([this] { GetOnline(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    GetOnline();
}

TfrmOnline::~TfrmOnline()
{
    // Grids and queries are both children of the dialog; detaching first keeps a grid from holding
    // a query that is deleted before it.
    for (zel::ui::DataGrid* grid : {gridOnline, gridOffline, gridAll})
        grid->setDataSet(nullptr);
}

void TfrmOnline::GetOnline()
{
    // The grid is detached while its query is closed and changed, and attached again once the new
    // columns are set. Old parameters are cleared because the same query object is used at each
    // refresh.
    auto reopen = [](zel::db::Query* query, zel::ui::DataGrid* grid, const QString& sql, const QVariant& state) {
        grid->setDataSet(nullptr);
        query->close();
        query->setSql(sql);
        query->clearParams();
        // An invalid QVariant means that the SQL has no parameter. The offline state, 0 or false,
        // is still a valid value and is bound.
        if (state.isValid())
            query->setParam(QStringLiteral("HostOnlineState"), state);
        query->open();
        // Every column of the query, titled by its name.
        std::vector<zel::ui::GridColumn> columns;
        // Comes after open(), so the fields are those of the result just fetched.
        for (const zel::db::Field* field : query->fields())
            columns.push_back(officeui::gridColumn(field->name(), field->name(), -1));
        grid->setColumns(columns);
        grid->setDataSet(query);
    };
    const QString byState = QStringLiteral("Select * from usys_online where 在线情况=:HostOnlineState");
    reopen(qryOnline, gridOnline, byState, onlineState(true));
    reopen(qryOffline, gridOffline, byState, onlineState(false));
    // Has no state condition, hence the empty QVariant.
    reopen(qryAll, gridAll, QStringLiteral("Select * from usys_online order by  在线情况 desc"), QVariant());
}

void ShowOnlineUsers()
{
    // Lives for one modal run, so the lists are read afresh at each call.
    TfrmOnline dialog;
    dialog.exec();
}
