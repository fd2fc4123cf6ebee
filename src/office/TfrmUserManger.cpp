/*
 * Manages the user accounts from a read-only list; changes are made by the editor, the rights
 * dialog and the delete service, and the list is queried again after an add, a change or a delete.
 * currentUser() takes a snapshot of the selected row, in which id 0 stands for no row, and the
 * change, delete and rights commands start from it. rowChanged() derives the state of the buttons
 * from the same snapshot and runs after row moves, layout changes and reloads.
 */
#include "office/TfrmUserManger.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Users.h"
#include "library/store/TDModule.h"
#include "office/OfficeServices.h"
#include "office/OfficeWidgets.h"
#include "office/TfrmAddModiUser.h"
#include "office/TfrmUserGroup.h"
#include "office/TfrmUserRight.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/RecordNavigator.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

// Set only while ShowUserManager runs its dialog and null otherwise, so code that uses it must
// test it first.
TfrmUserManger* frmUserManger = nullptr;

namespace {
const QString ManagerCaption = QStringLiteral("系统提示！");
}

TfrmUserManger::TfrmUserManger(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmUserManger"));
    setWindowTitle(QStringLiteral("用户管理"));
    resize(460, 380);

    qryUsers = new zel::db::Query(DModule ? DModule->ADOConnection : nullptr, this);
    qryUsers->setObjectName(QStringLiteral("qryUsers"));
    // All columns are selected because currentUser() reads more than the grid shows, among them
    // id, ulevel, state and ugroup.
    qryUsers->setSql(QStringLiteral("select * from usys_Users"));

    DBGrid1 = new zel::ui::DataGrid(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setReadOnly(true);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    std::vector<zel::ui::GridColumn> columns(3);
    columns[0].fieldName = QStringLiteral("UID");
    columns[0].title = QStringLiteral("用户ID");
    columns[0].width = 79;
    columns[1].fieldName = QStringLiteral("username");
    columns[1].title = QStringLiteral("用户名");
    columns[1].width = 113;
    columns[2].fieldName = QStringLiteral("descrip");
    columns[2].title = QStringLiteral("用户级别");
    columns[2].width = 71;
    DBGrid1->setColumns(columns);

    btnAdd = officeui::button(QStringLiteral("添加"), "btnAdd", this, QStringLiteral("添加新用户"));
    btnModify = officeui::button(QStringLiteral("修改"), "btnModify", this, QStringLiteral("修改用户"));
    btnDelete = officeui::button(QStringLiteral("删除"), "btnDelete", this, QStringLiteral("删除用户"));
    btnRight = officeui::button(QStringLiteral("权限"), "btnRight", this, QStringLiteral("权限设置"));
    btnGroup = officeui::button(QStringLiteral("部门管理"), "btnGroup", this, QStringLiteral("用户组维护"));
    btnClose = officeui::button(QStringLiteral("关闭"), "btnClose", this, QStringLiteral("关闭用户管理"));
    StatusBar1 = officeui::label(QStringLiteral("添加、修改、删除用户"), "StatusBar1", this);
    StatusBar1->setFrameShape(QFrame::StyledPanel);

    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {btnAdd, btnModify, btnDelete, btnRight, btnGroup})
        buttons->addWidget(b);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* body = new QHBoxLayout;
    body->addWidget(DBGrid1, 1);
    body->addLayout(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addWidget(StatusBar1);

    connect(btnAdd, &QPushButton::clicked, this, Guarded([this] { btnAddClick(); }));
    connect(btnModify, &QPushButton::clicked, this, Guarded([this] { btnModifyClick(); }));
    connect(btnDelete, &QPushButton::clicked, this, Guarded([this] { btnDeleteClick(); }));
    connect(btnRight, &QPushButton::clicked, this, Guarded([this] { btnRightClick(); }));
    connect(btnGroup, &QPushButton::clicked, this, Guarded([this] { btnGroupClick(); }));
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The grid cannot be edited in place, so a double click opens the editor. It gets there
    // without passing btnModify, which is why btnModifyClick tests for a row itself.
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, Guarded([this] { btnModifyClick(); }));
    connect(qryUsers, &zel::db::DataSet::scrolled, this, [this] { rowChanged(); });
    connect(qryUsers, &zel::db::DataSet::layoutChanged, this, [this] { rowChanged(); });

    qryUsers->open();
    DBGrid1->setDataSet(qryUsers);
    zel::ui::followDataSet(DBGrid1, qryUsers, officeui::RunCommand);
    // Sets the buttons for the row the list opens on, without relying on a signal having been
    // sent.
    rowChanged();
}

TfrmUserManger::~TfrmUserManger()
{
    // The query is an earlier child than the grid and would be destroyed before it; detaching
    // keeps the grid from holding a deleted data set.
    DBGrid1->setDataSet(nullptr);
}

TfrmUserManger::CurrentUser TfrmUserManger::currentUser() const
{
    CurrentUser user;
    if (!qryUsers->isActive() || qryUsers->isEmpty())
        return user;
    // A column missing from the table yields an empty text here, whereas id is read with
    // fieldByName and is expected to exist.
    auto text = [this](const char* name) {
        const zel::db::Field* f = qryUsers->findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    user.id = qryUsers->fieldByName(QStringLiteral("id"))->asInteger();
    user.uid = text("uid");
    user.userName = text("username");
    user.level = text("ulevel");
    user.state = text("state");
    user.group = text("ugroup");
    // The password bytes come from the library itself: the list holds texts.
    user.pwd = StoredPassword(user.id);
    return user;
}

void TfrmUserManger::rowChanged()
{
    const CurrentUser user = currentUser();
    // Deleting needs more than a row: UserDeleteEnabled also has to agree to the uid. Changing and
    // rights need just a row.
    btnDelete->setEnabled(user.id != 0 && UserDeleteEnabled(user.uid));
    btnModify->setEnabled(user.id != 0);
    btnRight->setEnabled(user.id != 0);
}

// A requery loses the position, so the row is found again by its id: after changing user 7 the
// cursor returns to 7. With id 0, or if that user has gone in the meantime, it goes to the last
// row.
void TfrmUserManger::reloadAt(qint64 id)
{
    qryUsers->requery();
    if (id == 0 || !qryUsers->locate(QStringLiteral("id"), {id}))
        qryUsers->last();
    DBGrid1->setFocus();
    rowChanged();
}

void TfrmUserManger::btnAddClick()
{
    // No id comes back from the editor, so the cursor simply goes to the last row, also when the
    // editor was closed without adding anyone.
    ShowUserEditor(UserEditorAdd);
    qryUsers->requery();
    qryUsers->last();
    DBGrid1->setFocus();
    rowChanged();
}

void TfrmUserManger::btnModifyClick()
{
    // The id is taken before the editor opens, since reloadAt needs it after the requery has moved
    // the cursor.
    const CurrentUser user = currentUser();
    if (user.id == 0)
        return;
    ShowUserEditor(UserEditorChange);
    reloadAt(user.id);
}

void TfrmUserManger::btnDeleteClick()
{
    const CurrentUser user = currentUser();
    if (user.id == 0)
        return;
    // The logged-in user is refused before the question is asked, independently of the button's
    // state.
    if (IsLoggedInUser(user.uid)) {
        ShowMessageBox(QStringLiteral("不能删除当前用户"), MessageIcon::Warning, ManagerCaption);
        return;
    }
    if (!officeui::askYesNo(QStringLiteral("确定要删除用户:%1吗？").arg(user.uid.trimmed()), ManagerCaption, this))
        return;
    // A false result means that no record was deleted, for example because the user was removed
    // elsewhere while the question was open. The list is queried again in both cases, so the stale
    // row disappears.
    if (!DeleteUser(user.id))
        ShowMessageBox(QStringLiteral("用户【%1】已不存在，没有删除任何记录").arg(user.uid.trimmed()),
                       MessageIcon::Information);
    qryUsers->requery();
    DBGrid1->setFocus();
    rowChanged();
}

void TfrmUserManger::btnRightClick()
{
    const CurrentUser user = currentUser();
    if (user.id == 0)
        return;
    // Users whose level needs no rights get a message instead of the rights dialog; the button
    // stays enabled for them.
    if (!UserNeedsRights(user.level))
        ShowMessageBox(QStringLiteral("系统用户不需要授权"), MessageIcon::Information, ManagerCaption);
    else
        ShowUserRights(user.uid);
    DBGrid1->setFocus();
}

void TfrmUserManger::btnGroupClick()
{
    // No requery follows, because the department dialog edits usys_usergroup and not the table
    // listed here.
    ShowDepartments();
}

void ShowUserManager()
{
    TfrmUserManger dialog;
    frmUserManger = &dialog;
    // The destructor clears the global pointer even if exec() is left by an exception. Being
    // declared after the dialog, reset is destroyed before it, so the pointer never refers to a
    // destroyed dialog.
    struct Reset {
        ~Reset() { frmUserManger = nullptr; }
    } reset;
    dialog.exec();
}
