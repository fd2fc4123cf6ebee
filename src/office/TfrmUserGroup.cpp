/*
 * Edits the department table directly through a grid, with no separate entry form. The add and
 * change buttons only put the table into insert or edit state and move the focus to the grid,
 * where the name is typed. A pending change is posted at the latest when the dialog closes.
 */
#include "office/TfrmUserGroup.h"

#include "library/core/Globals.h"
#include "library/core/SlotGuard.h"
#include "library/store/TDModule.h"
#include "office/OfficeWidgets.h"
#include "platform/db/Table.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RecordNavigator.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

TfrmUserGroup::TfrmUserGroup(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserGroup"));
    setWindowTitle(QStringLiteral("部门管理"));
    resize(360, 320);

    // The table gets a null connection if the data module does not exist yet.
    ADOTable1 = new zel::db::Table(DModule ? DModule->ADOConnection : nullptr, this);
    ADOTable1->setObjectName(QStringLiteral("ADOTable1"));
    ADOTable1->setTableName(QStringLiteral("usys_usergroup"));

    DBGrid1 = new zel::ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    zel::ui::GridColumn name;
    name.fieldName = QStringLiteral("GroupName");
    name.title = QStringLiteral("部门名称");
    name.width = 220;
    DBGrid1->setColumns({name});

    btnAdd = officeui::button(QStringLiteral("添加"), "btnAdd", this);
    btnModify = officeui::button(QStringLiteral("修改"), "btnModify", this);
    btnDelete = officeui::button(QStringLiteral("删除"), "btnDelete", this);
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);

    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] {
                ADOTable1->append();
                DBGrid1->setFocus();
            }));
    connect(btnModify, &QPushButton::clicked, this, Guarded([this] {
                if (ADOTable1->isEmpty())
                    return;
                ADOTable1->edit();
                DBGrid1->setFocus();
            }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] {
                // A row just appended is not stored yet, so it is dropped by cancelling the
                // insert. This test comes first; remove() is meant for a stored row and is skipped
                // when the table is empty.
                if (ADOTable1->state() == zel::db::DataSet::State::Insert)
                    ADOTable1->cancel();
                else if (!ADOTable1->isEmpty())
                    ADOTable1->remove();
            }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    ADOTable1->open();
    DBGrid1->setDataSet(ADOTable1);
    zel::ui::followDataSet(DBGrid1, ADOTable1, officeui::RunCommand);
}

TfrmUserGroup::~TfrmUserGroup()
{
    // The table became a child before the grid and would be deleted first, so the grid has to let
    // go of it here.
    DBGrid1->setDataSet(nullptr);
}

// The close button, Escape and the title bar's close box all arrive here through reject(), so this
// one place covers each way of leaving the dialog.
void TfrmUserGroup::done(int result)
{
    // An edit in progress is posted as the grid would post it when leaving the row.
    RunGuarded([this] { ADOTable1->checkBrowseMode(); });
    QDialog::done(result);
}

void ShowDepartments()
{
    TfrmUserGroup dialog;
    dialog.exec();
}
