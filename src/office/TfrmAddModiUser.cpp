/*
 * Builds the user form and saves it either as a new user or as a change to the user selected in
 * the user manager. The constructor puts its mode into the global UserEditorMode, which btnOkClick
 * reads to choose between adding and updating. In change mode copyManagerRow fills the fields and
 * keeps the row id and both forms of the password for the save. Saving checks the input, then
 * whether the login id is taken, and only then writes; input that is turned down leaves the dialog
 * open.
 */
#include "office/TfrmAddModiUser.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/SlotGuard.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"
#include "office/OfficeWidgets.h"
#include "office/TfrmUserManger.h"
#include "office/UserAdmin.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace zel;

// Cancelling does not reset this, so after the dialog has closed the value tells a save
// (UserEditorSaved) from a cancel (still the opening mode).
int UserEditorMode = UserEditorSaved;

namespace {
const QString EditorCaption = QStringLiteral("系统提示！");
}

TfrmAddModiUser::TfrmAddModiUser(int mode, QWidget* parent) : QDialog(parent)
{
    UserEditorMode = mode;
    setObjectName(QStringLiteral("frmAddModiUser"));
    setWindowTitle(QStringLiteral("新添用户"));

    UpgradeUsersTable();

    edtUserID = new QLineEdit(this);
    edtUserID->setObjectName(QStringLiteral("edtUserID"));
    edtUserName = new QLineEdit(this);
    edtUserName->setObjectName(QStringLiteral("edtUserName"));
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setEchoMode(QLineEdit::Password);
    cmbLevel = new QComboBox(this);
    cmbLevel->setObjectName(QStringLiteral("cmbLevel"));
    cmbLevel->addItems(UserLevelNames);
    // No level is preselected: until the user picks one, CheckUserInput receives the index -1.
    cmbLevel->setCurrentIndex(-1);
    cmbState = new QComboBox(this);
    cmbState->setObjectName(QStringLiteral("cmbState"));
    cmbState->addItems(UserStateNames);
    cmbState->setCurrentIndex(0);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItem(QString()); // no department
    ComboBox1->addItems(UserGroupNames());

    btnOk = officeui::button(QStringLiteral("确认"), "btnOk", this);
    btnOk->setDefault(true);
    btnCancel = officeui::button(QStringLiteral("取消"), "btnCancel", this);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("登录名称:"), edtUserID);
    form->addRow(QStringLiteral("用户名称:"), edtUserName);
    form->addRow(QStringLiteral("用户密码:"), edtPassword);
    form->addRow(QStringLiteral("用户级别:"), cmbLevel);
    form->addRow(QStringLiteral("用户状态:"), cmbState);
    form->addRow(QStringLiteral("所属部门:"), ComboBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    edtUserID->setMinimumWidth(200);

    connect(btnOk, &QPushButton::clicked, this, Guarded([this] { btnOkClick(); }));
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    edtUserID->setEnabled(true);
    // Has to follow the creation of all fields, since it writes into them and locks the login id
    // enabled just above.
    if (mode == UserEditorChange)
        copyManagerRow();
}

// Fills the form from the user manager's selected row. Without an open manager it returns early,
// leaving the fields empty and id_ at 0.
void TfrmAddModiUser::copyManagerRow()
{
    if (!frmUserManger)
        return;
    const TfrmUserManger::CurrentUser user = frmUserManger->currentUser();
    id_ = user.id;
    edtUserName->setText(user.userName);
    edtUserID->setText(user.uid);
    cmbLevel->setCurrentIndex(UserLevelIndex(user.level));
    // A state that is not in the list gives -1, which leaves the box without a selection.
    cmbState->setCurrentIndex(int(UserStateNames.indexOf(user.state.trimmed())));
    // Both forms are kept because the save hands them to PasswordToStore together with the text
    // then in the field.
    storedPassword_ = user.pwd;
    shownPassword_ = DecodePasswordShift(user.pwd);
    edtPassword->setText(shownPassword_);
    const int group = ComboBox1->findText(user.group.trimmed());
    // A department missing from the list falls back to entry 0, the blank one added first in the
    // constructor.
    ComboBox1->setCurrentIndex(group >= 0 ? group : 0);
    // Nobody stops his own login.
    cmbState->setEnabled(edtUserName->text() != session().CurrentUserName && !IsLoggedInUser(user.uid));
    edtUserID->setEnabled(false);
}

// Validates and saves the form. The dialog closes with accept after a save and with reject when
// the user's row has gone; in the other cases it stays open for correction.
void TfrmAddModiUser::btnOkClick()
{
    UserInput input;
    input.uid = edtUserID->text();
    input.userName = edtUserName->text();
    input.password = edtPassword->text();
    input.levelIndex = cmbLevel->currentIndex();
    input.state = cmbState->currentText().trimmed();
    input.group = ComboBox1->currentText().trimmed();

    // Nothing has been written at this point. The focus moves to the field the problem names, so
    // the user can correct it at once.
    if (const std::optional<UserInputProblem> problem = CheckUserInput(input)) {
        ShowMessageBox(problem->message, MessageIcon::Information, EditorCaption);
        switch (problem->field) {
        case UserInputField::LoginId:
            edtUserID->setFocus();
            break;
        case UserInputField::UserName:
            edtUserName->setFocus();
            break;
        case UserInputField::Level:
            cmbLevel->setFocus();
            break;
        case UserInputField::Password:
            edtPassword->setFocus();
            edtPassword->selectAll();
            break;
        }
        return;
    }
    // A changed user passes his own id as the exception, as his unchanged login id would otherwise
    // count as taken. A new user has no row yet and passes 0.
    if (UserIdTaken(input.uid, UserEditorMode == UserEditorChange ? id_ : 0)) {
        ShowMessageBox(QStringLiteral("用户[%1]已存在，请选择输入其他用户名!").arg(input.uid.trimmed()),
                       MessageIcon::Error, EditorCaption);
        edtUserName->setFocus();
        return;
    }
    if (UserEditorMode == UserEditorAdd) {
        AddUser(input);
        // Set only once AddUser has returned, so an exception from it leaves the mode at
        // UserEditorAdd and a second click adds again.
        UserEditorMode = UserEditorSaved;
        ShowMessageBox(QStringLiteral("用户%1添加完成!").arg(input.userName), MessageIcon::Information);
    } else {
        // False means that the row no longer exists. The dialog then closes as rejected and the
        // mode stays at UserEditorChange.
        if (!UpdateUser(id_, input, PasswordToStore(input.password, shownPassword_, storedPassword_))) {
            ShowMessageBox(QStringLiteral("用户[%1]已不存在，没有修改任何记录").arg(input.uid.trimmed()),
                           MessageIcon::Information, EditorCaption);
            reject();
            return;
        }
        UserEditorMode = UserEditorSaved;
        ShowMessageBox(QStringLiteral("用户%1修改完成!").arg(input.uid.trimmed()), MessageIcon::Information);
    }
    accept();
}

void ShowUserEditor(int mode)
{
    // The dialog lives only for this call and its result is dropped; the outcome remains readable
    // in UserEditorMode.
    TfrmAddModiUser dialog(mode);
    dialog.exec();
}
