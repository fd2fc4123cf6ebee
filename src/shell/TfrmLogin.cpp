/*
 * Runs one dialog in two modes fixed at construction: a login that decides who the session's user
 * is, and an unlock tied to the user already logged in. The constructor builds and connects the
 * widgets before FormCreate fills them from the program's settings. The name that gets checked is
 * the text of UName; the user list only copies its choice there, even while UName is hidden.
 * Success stores the name in the session and the settings and ends with Accepted. Cancelling, or
 * too many failures, ends a login with Rejected, while an unlock stays open through both.
 */
#include "shell/TfrmLogin.h"

#include "library/core/Globals.h"
#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/text/IniFile.h"
#include "shell/Login.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

using namespace zel;

namespace {

const QString LoginCaption = QStringLiteral("登录消息");
const QString LockedCaption = QStringLiteral("应用已琐定");

const QString WrongUnlockPassword = QStringLiteral(
    "密码不正确，请重新输入密码。密码的字母必须使用正确的大小写。请确定是否因为疏忽而按下了Caps Lock");
const QString WrongLoginTyped = QStringLiteral("系统无法让您登录。用户名及密码错误，或该用户已被停用。密码必须使用正确"
                                               "的大小写。请确定是否因为疏忽而按下了Caps Lock。");
const QString WrongLoginListed = QStringLiteral(
    "系统无法让您登录。请确认用户名和密码错误。密码必须使用正确的大小写。请确定是否因为疏忽而按下了Caps Lock。");

QLabel* picture(QStyle::StandardPixmap which, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(parent->style()->standardIcon(which).pixmap(48, 48));
    label->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    return label;
}

// The users table of the open library; created when it is missing.
void ensureUsersTable()
{
    // Without a data module or with a closed connection nothing is created; the dialog still comes
    // up in that case.
    if (DModule && DModule->ADOConnection->isOpen())
        CreateUsersTable();
}

} // namespace

TfrmLogin::TfrmLogin(bool unlock, QWidget* parent) : QDialog(parent), locked_(unlock)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("用户登录"));
    // CustomizeWindowHint with only the title hint leaves out the close button, so the dialog is
    // left through its own buttons or Escape.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    GroupBox1 = new QGroupBox(QStringLiteral("安全检查"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    Image1 = picture(QStyle::SP_ComputerIcon, this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image2 = picture(QStyle::SP_MessageBoxWarning, this);
    Image2->setObjectName(QStringLiteral("Image2"));

    Label1 = new QLabel(QStringLiteral("用户名(&U):"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label2 = new QLabel(QStringLiteral("密码(&P):"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    // This starting text is replaced in FormCreate on every path: by the locking user, by a
    // proposed name, or by nothing.
    UName = new QLineEdit(QStringLiteral("system"), GroupBox1);
    UName->setObjectName(QStringLiteral("UName"));
    ComboUser = new QComboBox(GroupBox1);
    ComboUser->setObjectName(QStringLiteral("ComboUser"));
    ComboUser->setEditable(false);
    Password = new QLineEdit(GroupBox1);
    Password->setObjectName(QStringLiteral("Password"));
    Password->setEchoMode(QLineEdit::Password);
    Label1->setBuddy(UName);
    Label2->setBuddy(Password);

    auto* fields = new QGridLayout(GroupBox1);
    fields->addWidget(Label1, 0, 0);
    fields->addWidget(UName, 0, 1);
    fields->addWidget(ComboUser, 0, 1); // the same place as UName; one of them is shown
    fields->addWidget(Label2, 1, 0);
    fields->addWidget(Password, 1, 1);
    fields->setColumnMinimumWidth(1, 160);

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setToolTip(QStringLiteral("登录确认"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setToolTip(QStringLiteral("取消登录"));
    btnPass = new QPushButton(QStringLiteral("更改密码"), this);
    btnPass->setObjectName(QStringLiteral("btnPass"));
    btnPass->setToolTip(QStringLiteral("更改用户密码"));
    btnPass->hide();

    auto* pictures = new QVBoxLayout;
    pictures->addWidget(Image1);
    pictures->addWidget(Image2);
    pictures->addStretch();
    auto* top = new QHBoxLayout;
    top->addLayout(pictures);
    top->addWidget(GroupBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnPass);
    buttons->addStretch();
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(buttons);

    setTabOrder(Password, btnOk);
    setTabOrder(btnOk, btnCancel);
    setTabOrder(btnCancel, btnPass);
    setTabOrder(btnPass, UName);
    setTabOrder(UName, ComboUser);

    connect(btnOk, &QPushButton::clicked, this, &TfrmLogin::btnOkClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmLogin::btnCancelClick);
    connect(btnPass, &QPushButton::clicked, this, &TfrmLogin::btnPassClick);
    // Only a choice of the user changes the name, not the selection made below.
    connect(ComboUser, &QComboBox::activated, this, &TfrmLogin::ComboUserChange);

    // Runs last because it hides, fills and selects in the widgets made above.
    FormCreate();
}

// Defined here, where IniFile is a complete type: the header only declares it, and the unique_ptr
// needs the full type to delete it.
TfrmLogin::~TfrmLogin() = default;

// Puts the dialog into its mode. The unlock fixes the name and returns early, so it touches
// neither the users table nor the failure count nor the user list.
void TfrmLogin::FormCreate()
{
    // Must exist before anything below; btnOkClick and btnCancelClick read and write the settings
    // through it as well.
    ini_ = std::make_unique<zel::text::IniFile>(settings::programFilePath());
    Image1->setVisible(!locked_);
    Image2->setVisible(locked_);
    btnPass->setVisible(settings::ControlModifyPass.read(*ini_));

    if (locked_) {
        // Only the user who locked can unlock: the login id, whatever the display name is.
        setWindowTitle(QStringLiteral("解除应用锁定"));
        UName->setText(session().LoggedInUser);
        UName->setEnabled(false);
        ComboUser->hide();
        ComboUser->setEnabled(false);
        btnCancel->setEnabled(false);
        btnPass->hide();
        GroupBox1->setTitle(QStringLiteral("只能由") + session().LoggedInUser + QStringLiteral("来解除锁定"));
        return;
    }

    failures_ = 0;
    ensureUsersTable();
    LoggedIn = false;

    if (settings::SplashUserName.read(*ini_)) {
        // A name already in the session wins over the last login id that btnOkClick saved; the
        // fixed text is used when neither is there.
        UName->setText(!session().CurrentUserName.isEmpty()
                           ? session().CurrentUserName
                           : settings::LoginUserName.read(*ini_, QStringLiteral("系统管理员")));
    } else {
        UName->clear();
    }

    if (settings::ControlUserList.read(*ini_)) {
        UName->hide();
        try {
            ComboUser->addItems(GetActiveUserIds());
        } catch (const zel::db::DbError& e) {
            // A failed read leaves the list empty and the login open; UName then keeps the
            // proposed name.
            ShowMessageBox(e.message(), MessageIcon::Error);
        }
        // findText gives -1 for a name outside the list, which clears the selection; the test
        // below relies on that.
        ComboUser->setCurrentIndex(ComboUser->findText(UName->text()));
        // A proposed name that is no login id of the list (the default "系统管理员", or a user
        // of another library) would be checked while the box shows nothing: the list starts on
        // a real login instead, "admin" where there is one.
        if (ComboUser->currentIndex() < 0 && ComboUser->count() > 0) {
            // MatchFixedString ignores case, so an id stored as "Admin" is found too, and UName
            // takes over the list's own spelling.
            const int admin = ComboUser->findText(QStringLiteral("admin"), Qt::MatchFixedString);
            ComboUser->setCurrentIndex(admin >= 0 ? admin : 0);
            UName->setText(ComboUser->currentText());
        }
    } else {
        ComboUser->hide();
    }
}

bool TfrmLogin::userListShown() const
{
    // isHidden reports the explicit hide from FormCreate, so the answer is also right before the
    // dialog is on screen, when isVisible would be false for both fields.
    return UName->isHidden();
}

void TfrmLogin::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The zero timer moves the focus only after the show event has been handled, so the dialog's
    // own choice of a first field does not override it.
    QTimer::singleShot(0, Password, qOverload<>(&QWidget::setFocus));
}

void TfrmLogin::ComboUserChange(int index)
{
    if (index >= 0)
        UName->setText(ComboUser->itemText(index));
}

// Serves login and unlock alike. A wrong login counts towards the configured limit: with a limit
// of 3, the first two failures leave the dialog open, and the third makes failures_ 3, shows the
// closing message and ends with Rejected.
void TfrmLogin::btnOkClick()
{
    const QString user = UName->text();
    if (CheckLogin(user, Password->text())) {
        // Set before the dialog closes, because closeEvent turns down an unlock as long as this is
        // false.
        LoggedIn = true;
        session().CurrentUserName = user; // the login id replaces the display name set by the check
        session().LoggedInUser = user;
        settings::LoginUserName.write(*ini_, user);
        done(QDialog::Accepted);
        return;
    }

    // A wrong password here does not count as a failure; the field is emptied and the dialog waits
    // for the next try.
    if (locked_) {
        Password->clear();
        ShowMessageBox(WrongUnlockPassword, MessageIcon::Error, LockedCaption);
        return;
    }

    ShowMessageBox(userListShown() ? WrongLoginListed : WrongLoginTyped, MessageIcon::Warning, LoginCaption);
    ++failures_;
    if (failures_ >= settings::ControlLoginCount.read(*ini_)) {
        ShowMessageBox(QStringLiteral("登录失败，请于管理员联系!"), MessageIcon::Warning, LoginCaption);
        if (settings::ControlUserCancel.read(*ini_))
            TerminateApplication();
        LoggedIn = false;
        done(QDialog::Rejected);
    }
}

void TfrmLogin::btnCancelClick()
{
    // The disabled button cannot get here while unlocking, but Escape does through reject, so the
    // test is needed.
    if (locked_)
        return;
    WriteLog(QStringLiteral("取消登录"), QString());
    LoggedIn = false;
    session().CurrentUserName.clear();
    if (settings::ControlUserCancel.read(*ini_))
        TerminateApplication();
    done(QDialog::Rejected);
}

void TfrmLogin::reject()
{
    btnCancelClick();
}

void TfrmLogin::closeEvent(QCloseEvent* event)
{
    // The unlock dialog closes only after the correct password.
    if (locked_ && !LoggedIn) {
        event->ignore();
        return;
    }
    // The base class answers a close by calling reject, so closing a login from outside counts as
    // cancelling it.
    QDialog::closeEvent(event);
}

// Needs a name first: a selected row when the list is shown, otherwise typed text. The name is
// then looked up, and a failed query is reported and ends the attempt before the password dialog
// can open.
void TfrmLogin::btnPassClick()
{
    if (userListShown() ? ComboUser->currentIndex() < 0 : UName->text().isEmpty()) {
        ShowMessageBox(userListShown() ? QStringLiteral("选择用户名!") : QStringLiteral("输入用户名!"),
                       MessageIcon::Warning, LoginCaption);
        return;
    }
    bool exists = false;
    try {
        exists = UserExists(UName->text());
    } catch (const zel::db::DbError& e) {
        ShowMessageBox(e.message(), MessageIcon::Error);
        return;
    }
    if (exists) {
        ShowChangePassword(UName->text());
    } else {
        ShowMessageBox(QStringLiteral("非法用户名或口令!"), MessageIcon::Warning, LoginCaption);
        UName->setFocus();
    }
}
