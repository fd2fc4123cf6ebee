// The login dialog, the unlock dialog of the lock command, the change of password and the
// re-login of the main window, driven as a user drives them.

#include "../../library/LibraryFixture.h"

#include "library/core/Messages.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/text/IniFile.h"
#include "shell/Login.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPassword.h"

#include "support/ModalDialogs.h"
#include "support/RecordedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using zel::text::IniFile;

using namespace zel;

namespace {

using testsupport::Message;
using testsupport::messages;
using testsupport::onModal;
using testsupport::recordMessage;

// Count of calls to the termination hook. It is a global because recordTermination gets no
// argument that could lead it to a fixture; LoginFixture sets it back to 0 for each test row.
int terminations = 0;
void recordTermination()
{
    ++terminations;
}

// Expected text when the id was typed (UserList "0"). An inactive user and an id in the wrong case
// get this same text, so the dialog does not tell which part was wrong.
const QString WrongTyped = QStringLiteral("系统无法让您登录。用户名及密码错误，或该用户已被停用。密码必须使用正确的大小"
                                          "写。请确定是否因为疏忽而按下了Caps Lock。");
// Expected text when the user came from the list (UserList "1"). It differs from WrongTyped in
// wording, and the tests compare whole strings.
const QString WrongListed = QStringLiteral(
    "系统无法让您登录。请确认用户名和密码错误。密码必须使用正确的大小写。请确定是否因为疏忽而按下了Caps Lock。");
// Shared by two dialogs: the unlock form of TfrmLogin, and TfrmPassword when the old password is
// wrong. It has no full stop at the end.
const QString WrongUnlock = QStringLiteral(
    "密码不正确，请重新输入密码。密码的字母必须使用正确的大小写。请确定是否因为疏忽而按下了Caps Lock");

// A library with three users, a program folder with its settings file, logging on:
//   zhang  password "密码1" in the shift form, display name 张三, department 办公室, level 1
//   li     password "lipw" in the XOR form, level 2
//   zhao   password "x", not active
class LoginFixture : public LibraryFixture {
public:
    // The order matters: the users table exists and is upgraded before addUser inserts into it,
    // and ProgramDir points into the temporary folder before the first call of setting, which asks
    // for the settings path anew each time. The recorded messages and the termination count
    // outlive a fixture, so they are cleared here; otherwise one data row would see the results of
    // the row before it.
    LoginFixture()
    {
        CreateSystemTables();
        UpgradeUsersTable();
        addUser("zhang", EncodePasswordShift(QStringLiteral("密码1")), "1", QStringLiteral("张三"),
                QStringLiteral("办公室"), QStringLiteral("正常"));
        addUser("li", EncodePasswordXor(QStringLiteral("lipw")), "2", {}, {}, QStringLiteral("正常"));
        addUser("zhao", EncodePasswordXor(QStringLiteral("x")), "2", {}, {}, QStringLiteral("停用"));
        QDir(programDir.path()).mkpath(QStringLiteral("ini"));
        ProgramDir = programDir.path() + QLatin1Char('/');
        setting("control", "log", "1");
        messages.clear();
        terminations = 0;
        ShowMessageHook = recordMessage;
        TerminateApplicationHook = recordTermination;
    }

    // The password must arrive already encoded, so each user can be given either the shift or the
    // XOR form. PasswordColumnValue then turns the bytes into the value this kind of database
    // stores.
    void addUser(const char* id, const QByteArray& pwd, const char* level, const QString& name, const QString& group,
                 const QString& state)
    {
        db().execute(QStringLiteral("insert into usys_users(uid,pwd,ulevel,username,ugroup,state) "
                                    "values(:id,:pwd,:level,:name,:grp,:state)"),
                     {{QStringLiteral("id"), QString::fromUtf8(id)},
                      {QStringLiteral("pwd"), PasswordColumnValue(pwd, db().kind())},
                      {QStringLiteral("level"), QString::fromUtf8(level)},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("grp"), group},
                      {QStringLiteral("state"), state}});
    }

    void setting(const char* section, const char* key, const QString& value)
    {
        IniFile(settings::programFilePath()).writeString(QString::fromUtf8(section), QString::fromUtf8(key), value);
    }
    // Opens the file again on each call, so it returns what a dialog has written since, such as
    // the last user name, and not a copy held by the fixture.
    QString setting(const char* section, const char* key)
    {
        return IniFile(settings::programFilePath()).readString(QString::fromUtf8(section), QString::fromUtf8(key));
    }

    // "类型/应用名称" of every log row, in order.
    QStringList logRows()
    {
        // Ordering by 编号 lets a test compare the whole list: a failed and then a successful change
        // of password give "更改密码/失败", "更改密码/成功".
        QStringList rows;
        zel::db::Statement st = db().prepare(QStringLiteral("select 类型,应用名称 from usys_log order by 编号"));
        while (st.step())
            rows << st.value(0).toString() + QLatin1Char('/') + st.value(1).toString();
        return rows;
    }

    // Callers read the result with toBool, which is also false for an invalid value. To prove that
    // a user went offline, a test has to see true first, as reLoginThenFailedReLogin does.
    QVariant online(const QString& user)
    {
        return db().scalar(QStringLiteral("select 在线情况 from usys_online where 用户=:u"),
                           {{QStringLiteral("u"), user}});
    }

    // Holds the settings file. The folder is deleted with the fixture, so ProgramDir is of use
    // only while the fixture lives.
    QTemporaryDir programDir;
};

// Leaves the user name alone: the caller sets it, or tests the one the dialog proposes. The click
// is handled before mouseClick returns, so messages and form state can be checked on the next
// line.
void login(TfrmLogin& form, const QString& password)
{
    form.Password->setText(password);
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
}

} // namespace

// Each test function builds a LoginFixture first and its dialog second, because the dialog fills
// its user list and hides its controls while it is constructed. It then works the widgets and
// checks the session, the recorded messages, the log rows or the settings file. The session is
// global and carries over from test to test, so a test sets the session fields it depends on.
// Modal dialogs are handled by a function given to onModal before the step that opens them.
class LoginTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void rightPassword_data();
    void rightPassword();
    void wrongPassword_data();
    void wrongPassword();
    void failuresUpToTheLimit_data();
    void failuresUpToTheLimit();
    void cancel_data();
    void cancel();
    void proposedUserNotInList_data();
    void proposedUserNotInList();
    void missingUsersTableIsCreated();
    void changePasswordButton_data();
    void changePasswordButton();

    void lockThenUnlock();
    void lockWithNobodyLoggedIn();
    void changePasswordThenLogIn();
    void reLoginThenFailedReLogin();
};

void LoginTest::initTestCase()
{
    // The main window's activation writes the desktop launcher: keep it out of the real desktop.
    static QTemporaryDir home;
    // The folder is static so that it outlives this function and serves all the tests.
    // XDG_CONFIG_HOME is removed because, when set, it takes precedence over the .config folder
    // under HOME.
    qputenv("HOME", home.path().toUtf8());
    qunsetenv("XDG_CONFIG_HOME");
}

// Covers both password forms and both sources of the id. The expected level is the one stored for
// the user: 1 for zhang, 2 for li.
void LoginTest::rightPassword_data()
{
    QTest::addColumn<bool>("userList");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("level");
    QTest::newRow("typed id, shift form") << false << "zhang" << QStringLiteral("密码1") << 1;
    QTest::newRow("listed id, shift form") << true << "zhang" << QStringLiteral("密码1") << 1;
    QTest::newRow("listed id, xor form") << true << "li"
                                         << "lipw" << 2;
}

void LoginTest::rightPassword()
{
    QFETCH(bool, userList);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(int, level);
    LoginFixture f;
    f.setting("Control", "UserList", userList ? "1" : "0");
    f.setting("Login", "UserName", user);
    // Leftovers of an earlier test must not pass for a result. Level 3 belongs to none of the
    // fixture's users, so a 1 or 2 afterwards was set by the log-in.
    session().CurrentUserName.clear();
    session().UserLevel = 3;

    TfrmLogin form;
    QCOMPARE(form.windowTitle(), QStringLiteral("用户登录"));
    QCOMPARE(form.UName->text(), user);
    // isHidden and not isVisible: the form has not been shown yet, so isVisible would be false for
    // both controls. Exactly one of the two is hidden, while UName carries the user in both modes.
    QCOMPARE(form.UName->isHidden(), userList);
    QCOMPARE(form.ComboUser->isHidden(), !userList);
    if (userList) {
        QCOMPARE(form.ComboUser->currentText(), user);
        QCOMPARE(form.ComboUser->count(), 3); // admin, zhang, li: not the inactive zhao
    }
    form.show();
    login(form, password);

    QVERIFY(messages.isEmpty());
    QVERIFY(form.LoggedIn);
    // The enum value is cast because QCOMPARE needs both sides to have the same type, and result()
    // returns an int.
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    // The login id, not the display name, names the user from now on.
    QCOMPARE(session().CurrentUserName, user);
    QCOMPARE(session().LoggedInUser, user);
    QCOMPARE(session().UserLevel, level);
    // The setting held this id before the log-in too. The check is that it still does, and was not
    // replaced by the display name 张三 in the zhang rows.
    QCOMPARE(f.setting("Login", "UserName"), user);
}

void LoginTest::wrongPassword_data()
{
    QTest::addColumn<bool>("userList");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message");
    QTest::newRow("typed id") << false << "zhang"
                              << "wrong" << WrongTyped;
    QTest::newRow("listed id") << true << "zhang"
                               << "wrong" << WrongListed;
    // The password is right here; only the state 停用 keeps zhao out.
    QTest::newRow("inactive user") << false << "zhao"
                                   << "x" << WrongTyped;
    // The password is right here too. The row fails because the id is compared with its case:
    // "ZHANG" is not "zhang".
    QTest::newRow("id in other case") << false << "ZHANG" << QStringLiteral("密码1") << WrongTyped;
}

void LoginTest::wrongPassword()
{
    QFETCH(bool, userList);
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, message);
    LoginFixture f;
    f.setting("Control", "UserList", userList ? "1" : "0");
    session().UserLevel = 3;

    TfrmLogin form;
    form.UName->setText(user);
    form.show();
    login(form, password);

    // A single failure gives one warning and leaves the dialog open for another try, with the user
    // level untouched.
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, message);
    QCOMPARE(messages[0].caption, QStringLiteral("登录消息"));
    QCOMPARE(messages[0].icon, MessageIcon::Warning);
    QVERIFY(form.isVisible());
    QVERIFY(!form.LoggedIn);
    QCOMPARE(session().UserLevel, 3);
    QCOMPARE(form.failureCount(), 1);
}

// A null string means the setting is not written, so the first row tests the built-in defaults:
// three attempts, and no end of the program. The column "terminated" is the expected number of
// calls to the termination hook.
void LoginTest::failuresUpToTheLimit_data()
{
    QTest::addColumn<QString>("loginCount");
    QTest::addColumn<QString>("userCancel");
    QTest::addColumn<int>("attempts");
    QTest::addColumn<int>("terminated");
    QTest::newRow("default three") << QString() << QString() << 3 << 0;
    QTest::newRow("one") << "1"
                         << "0" << 1 << 0;
    QTest::newRow("three, cancel ends the program") << "3"
                                                    << "1" << 3 << 1;
}

void LoginTest::failuresUpToTheLimit()
{
    QFETCH(QString, loginCount);
    QFETCH(QString, userCancel);
    QFETCH(int, attempts);
    QFETCH(int, terminated);
    LoginFixture f;
    f.setting("Control", "UserList", "0");
    if (!loginCount.isNull())
        f.setting("Control", "LoginCount", loginCount);
    if (!userCancel.isNull())
        f.setting("Control", "UserCancel", userCancel);

    TfrmLogin form;
    form.UName->setText(QStringLiteral("zhang"));
    form.show();
    // Runs attempts - 1 times, the failures that keep the dialog open: twice for a limit of 3, not
    // at all for a limit of 1.
    for (int i = 1; i < attempts; ++i) {
        login(form, QStringLiteral("wrong"));
        QVERIFY(form.isVisible());
    }
    QCOMPARE(messages.size(), attempts - 1);
    login(form, QStringLiteral("wrong"));

    QVERIFY(!form.isVisible());
    QVERIFY(!form.LoggedIn);
    // The last failure adds two messages, the second being the limit message. With a limit of 3
    // the count goes from 2 to 4; with a limit of 1, from 0 to 2.
    QCOMPARE(messages.size(), attempts + 1);
    QCOMPARE(messages.last().text, QStringLiteral("登录失败，请于管理员联系!"));
    QCOMPARE(messages.last().caption, QStringLiteral("登录消息"));
    // Reaching the limit counts as a cancel: it ends the program only when UserCancel is "1".
    QCOMPARE(terminations, terminated);
}

void LoginTest::cancel_data()
{
    QTest::addColumn<int>("how"); // 0 the cancel button, 1 Escape, 2 closing the window
    QTest::addColumn<bool>("userCancel");
    QTest::newRow("button") << 0 << false;
    QTest::newRow("escape") << 1 << false;
    QTest::newRow("window closed") << 2 << false;
    QTest::newRow("button, cancel ends the program") << 0 << true;
}

// The three ways out reach the dialog along different paths in Qt, and all must have the same
// effect: rejected, the user name emptied, one log row.
void LoginTest::cancel()
{
    QFETCH(int, how);
    QFETCH(bool, userCancel);
    LoginFixture f;
    f.setting("Control", "UserCancel", userCancel ? "1" : "0");
    // Set so that the later check for an empty name shows that cancelling cleared it.
    session().CurrentUserName = QStringLiteral("zhang");

    TfrmLogin form;
    form.show();
    if (how == 0)
        QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    else if (how == 1)
        QTest::keyClick(&form, Qt::Key_Escape);
    else
        form.close();

    QVERIFY(!form.isVisible());
    QVERIFY(!form.LoggedIn);
    QCOMPARE(form.result(), int(QDialog::Rejected));
    QVERIFY(session().CurrentUserName.isEmpty());
    // Exactly one row, so a cancel that passes through several handlers may not be logged twice.
    // Only the part before the slash is compared; the application name is left open.
    QCOMPARE(f.logRows().size(), 1);
    QVERIFY(f.logRows()[0].startsWith(QStringLiteral("取消登录/")));
    QCOMPARE(terminations, userCancel ? 1 : 0);
}

// Two cases where the proposal cannot be selected: zhao is left out of the list as inactive, and
// an empty value means that no last user is written to the settings.
void LoginTest::proposedUserNotInList_data()
{
    QTest::addColumn<QString>("proposed");
    QTest::newRow("inactive user") << QStringLiteral("zhao");
    QTest::newRow("first log-in: the default, no login id") << QString();
}

void LoginTest::proposedUserNotInList()
{
    QFETCH(QString, proposed);
    LoginFixture f;
    if (!proposed.isEmpty())
        f.setting("Login", "UserName", proposed);
    session().CurrentUserName.clear();

    TfrmLogin form;
    // The list starts on a real login, admin, and the check is for the user it shows.
    QCOMPARE(form.ComboUser->currentText(), QStringLiteral("admin"));
    QCOMPARE(form.UName->text(), QStringLiteral("admin"));
    form.show();
    login(form, QStringLiteral("x"));
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, WrongListed);

    // Choosing an entry puts it into the edit.
    form.ComboUser->setCurrentIndex(form.ComboUser->findText(QStringLiteral("li")));
    // setCurrentIndex does not emit activated, which QComboBox sends only when the user chooses an
    // entry, so the test emits it to stand in for that choice.
    emit form.ComboUser->activated(form.ComboUser->currentIndex());
    QCOMPARE(form.UName->text(), QStringLiteral("li"));
    // The same dialog has already counted a failure for admin; below the limit, that does not keep
    // li from logging in.
    login(form, QStringLiteral("lipw"));
    QVERIFY(form.LoggedIn);
    QCOMPARE(session().LoggedInUser, QStringLiteral("li"));
}

void LoginTest::missingUsersTableIsCreated()
{
    LoginFixture f;
    f.setting("Control", "UserList", "1");
    // The table has to go before the dialog is built, since the constructor is what creates it
    // again.
    f.db().execute(QStringLiteral("drop table usys_users"));

    TfrmLogin form;
    QVERIFY(f.db().tableExists(QStringLiteral("usys_users")));
    // The new table holds its one "admin" row, offered in the list.
    QCOMPARE(form.ComboUser->count(), 1);
    QCOMPARE(form.ComboUser->itemText(0), QStringLiteral("admin"));
    QVERIFY(messages.isEmpty());

    // An existing table is left as it is.
    TfrmLogin again;
    // Still one entry: building a second dialog did not add another admin row.
    QCOMPARE(again.ComboUser->count(), 1);
}

void LoginTest::changePasswordButton_data()
{
    QTest::addColumn<bool>("userList");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message"); // empty: the change-password dialog opens
    QTest::newRow("list, nothing chosen") << true << "nobody"
                                          << "选择用户名!";
    QTest::newRow("no list, empty name") << false << ""
                                         << "输入用户名!";
    QTest::newRow("unknown user") << false << "nobody"
                                  << "非法用户名或口令!";
    QTest::newRow("existing user") << false << "li"
                                   << "";
    QTest::newRow("listed user") << true << "zhang"
                                 << "";
}

// The button needs a user name before it opens TfrmPassword. Three rows stop at a message, each
// with its own text; two reach the dialog, which must show the chosen user. In every case the
// login dialog stays open behind it.
void LoginTest::changePasswordButton()
{
    QFETCH(bool, userList);
    QFETCH(QString, user);
    QFETCH(QString, message);
    LoginFixture f;
    f.setting("Control", "UserList", userList ? "1" : "0");
    // In the "listed user" row this is the only source of "zhang": the settings name no last user
    // and the test does not touch the list.
    session().CurrentUserName = user;

    TfrmLogin form;
    QVERIFY(!form.btnPass->isHidden());
    if (!userList)
        form.UName->setText(user);
    else if (!message.isEmpty())
        form.ComboUser->setCurrentIndex(-1); // the list starts on a real login: nothing chosen only so
    form.show();
    QString opened;
    if (message.isEmpty()) {
        // Registered before the click because the click does not return until the modal dialog
        // closes; reject() closes it. A failing QVERIFY in here leaves only the lambda, so the
        // name is copied out and compared after the click, which also fails if no dialog appeared.
        onModal([&](QWidget* w) {
            auto* dialog = qobject_cast<TfrmPassword*>(w);
            QVERIFY(dialog);
            opened = dialog->lblUsername->text();
            dialog->reject();
        });
    }
    QTest::mouseClick(form.btnPass, Qt::LeftButton);

    if (message.isEmpty()) {
        QCOMPARE(opened, user);
        QVERIFY(messages.isEmpty());
    } else {
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0].text, message);
        QCOMPARE(messages[0].caption, QStringLiteral("登录消息"));
    }
    QVERIFY(form.isVisible());

    // A second dialog is needed to see the setting, as the first one was built without it.
    f.setting("Control", "modifypass", "0");
    TfrmLogin without;
    QVERIFY(without.btnPass->isHidden());
}

// The unlock form is the login dialog with its ways out closed: the user is fixed, cancel is
// disabled, and Escape and closing are ignored. Only the password of the logged-in user ends it,
// and the number of attempts is not limited.
void LoginTest::lockThenUnlock()
{
    LoginFixture f;
    f.setting("Control", "UserCancel", "1"); // must not end the program while unlocking
    TfrmMain main({});
    // Set again after the main window is built, so that the dialogs read the fixture's settings
    // whatever its construction left in ProgramDir.
    ProgramDir = f.programDir.path() + QLatin1Char('/');
    session().LoggedInUser = QStringLiteral("zhang");
    session().CurrentUserName = QStringLiteral("张三"); // a display name that differs from the id

    // Noted while the dialog is open, because the lock is already released when trigger() returns.
    bool lockedDuringDialog = false;
    onModal([&](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        lockedDuringDialog = main.AppLocked;
        QCOMPARE(form->windowTitle(), QStringLiteral("解除应用锁定"));
        QCOMPARE(form->UName->text(), QStringLiteral("zhang"));
        QVERIFY(!form->UName->isEnabled());
        QVERIFY(!form->btnCancel->isEnabled());
        QVERIFY(form->btnPass->isHidden());
        QCOMPARE(form->GroupBox1->title(), QStringLiteral("只能由zhang来解除锁定"));

        // Four failures are one more than the default limit of three, which would have closed a
        // normal login dialog.
        for (int i = 0; i < 4; ++i) {
            login(*form, QStringLiteral("wrong"));
            QVERIFY(form->Password->text().isEmpty());
        }
        QTest::keyClick(form, Qt::Key_Escape);
        form->close();
        QVERIFY(form->isVisible());
        QCOMPARE(messages.size(), 4);
        QCOMPARE(messages[0].text, WrongUnlock);
        QCOMPARE(messages[0].caption, QStringLiteral("应用已琐定"));
        QCOMPARE(messages[0].icon, MessageIcon::Error);

        // Ends the dialog, and with it the wait inside trigger() below.
        login(*form, QStringLiteral("密码1"));
    });
    // The lock command is offered during a session only.
    main.SessionActive = true;
    // A disabled QAction ignores trigger(), so the flag must be set and passed on to the actions
    // first; otherwise no dialog would open.
    main.UpdateSessionActions();
    main.lock->trigger();

    QVERIFY(lockedDuringDialog);
    QVERIFY(!main.AppLocked);
    QCOMPARE(terminations, 0);
    QCOMPARE(session().LoggedInUser, QStringLiteral("zhang"));
    // Unlocking is a log-in like any other here: the display name set above gives way to the login
    // id.
    QCOMPARE(session().CurrentUserName, QStringLiteral("zhang"));
}

void LoginTest::lockWithNobodyLoggedIn()
{
    LoginFixture f;
    TfrmMain main({});
    session().LoggedInUser.clear();
    bool shown = false;
    QTimer guard; // closes a dialog that should not have appeared
    // The timer can fire only while an event loop runs, that is, inside a dialog opened by
    // mistake. Hiding that dialog ends its loop, so the test fails at the check instead of
    // hanging.
    connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->hide();
        }
    });
    guard.start(50);
    // Called directly and not through the action, so that the conditions inside lockExecute are
    // tested whether or not the action is enabled.
    main.lockExecute();
    QVERIFY(!shown);
    QVERIFY(!main.AppLocked);

    // A second lock while the unlock dialog is open does nothing either.
    session().LoggedInUser = QStringLiteral("li");
    // Stands for an unlock dialog that is already open. With li logged in, this flag alone has to
    // stop the second lock, and the call must not clear it.
    main.AppLocked = true;
    main.lockExecute();
    QVERIFY(main.AppLocked);
    QVERIFY(!shown);
}

void LoginTest::changePasswordThenLogIn()
{
    LoginFixture f;
    // Another user is logged in; changing zhang's password must leave the session as it is.
    session().UserLevel = 2;
    session().CurrentUserName = QStringLiteral("li");
    session().CurrentUserGroup = QStringLiteral("车间");

    TfrmPassword form;
    QCOMPARE(form.windowTitle(), QStringLiteral("更改密码"));
    // The dialog works on the user named in this label, not on the session's user, which is li
    // here.
    form.lblUsername->setText(QStringLiteral("zhang"));
    form.show();

    form.OldPassword->setText(QStringLiteral("wrong"));
    form.edtPassword1->setText(QStringLiteral("新密码"));
    form.edtPassword2->setText(QStringLiteral("新密码"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, WrongUnlock);
    QCOMPARE(messages[0].caption, QStringLiteral("应用已琐定"));
    QVERIFY(form.isVisible());

    form.OldPassword->setText(QStringLiteral("密码1"));
    // The last character differs, 吗 for 码. The old password is right this time, so the mismatch is
    // what stops the change.
    form.edtPassword2->setText(QStringLiteral("新密吗"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    QCOMPARE(messages.size(), 2);
    QCOMPARE(messages[1].text, QStringLiteral("您输入的密码不匹配。请在两个文本框中输入新密码。"));
    QCOMPARE(messages[1].caption, QStringLiteral("系统提示"));
    QVERIFY(form.edtPassword1->text().isEmpty());
    QVERIFY(form.edtPassword2->text().isEmpty());
    QVERIFY(form.isVisible());

    // The old password is not entered again: after a mismatch only the two new-password edits were
    // emptied.
    form.edtPassword1->setText(QStringLiteral("新密码"));
    form.edtPassword2->setText(QStringLiteral("新密码"));
    QTest::mouseClick(form.btnOk, Qt::LeftButton);
    QCOMPARE(messages.size(), 3);
    QCOMPARE(messages[2].text, QStringLiteral("【zhang】密码修改成功!"));
    QCOMPARE(messages[2].icon, MessageIcon::Information);
    QVERIFY(!form.isVisible());
    // Three clicks but two rows: the wrong old password and the success are logged, the mismatch
    // is not.
    QCOMPARE(f.logRows(), (QStringList{QStringLiteral("更改密码/失败"), QStringLiteral("更改密码/成功")}));

    QCOMPARE(session().UserLevel, 2);
    QCOMPARE(session().CurrentUserName, QStringLiteral("li"));
    QCOMPARE(session().CurrentUserGroup, QStringLiteral("车间"));
    // The new password is stored in the XOR form.
    QCOMPARE(PasswordColumnBytes(f.db().scalar(QStringLiteral("select pwd from usys_users where uid='zhang'")),
                                 f.db().kind()),
             EncodePasswordXor(QStringLiteral("新密码")));

    // Checks the change through the login dialog as well: the old password is refused, then the
    // new one is accepted in the same dialog, and the level goes from li's 2 to zhang's 1.
    f.setting("Control", "UserList", "0");
    TfrmLogin oldLogin;
    oldLogin.UName->setText(QStringLiteral("zhang"));
    oldLogin.show();
    login(oldLogin, QStringLiteral("密码1"));
    QVERIFY(!oldLogin.LoggedIn);
    login(oldLogin, QStringLiteral("新密码"));
    QVERIFY(oldLogin.LoggedIn);
    QCOMPARE(session().UserLevel, 1);
}

void LoginTest::reLoginThenFailedReLogin()
{
    LoginFixture f;
    f.setting("Control", "UserList", "0");
    TfrmMain main({});
    ProgramDir = f.programDir.path() + QLatin1Char('/');
    // With nobody logged in, the first re-login is a plain log-in, so the log holds only its own
    // row afterwards.
    session().CurrentUserName.clear();
    session().LoggedInUser.clear();
    session().CurrentLibraryPath = f.path;
    // A module left over from an earlier user. The check after the log-in shows that the new user
    // does not inherit it.
    session().PermittedModules = QStringList{QStringLiteral("设备管理")};

    onModal([&](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        form->UName->setText(QStringLiteral("li"));
        login(*form, QStringLiteral("lipw"));
    });
    main.ReLoginExecute();

    QVERIFY(session().LibraryReady);
    QVERIFY(main.SessionActive);
    QVERIFY(main.isVisible());
    QVERIFY(session().PermittedModules.isEmpty());
    QCOMPARE(session().LoggedInUser, QStringLiteral("li"));
    QCOMPARE(f.logRows().size(), 1);
    QVERIFY(f.logRows()[0].startsWith(QStringLiteral("进入/")));
    // Must be true here for the false after the failed re-login to mean anything.
    QCOMPARE(f.online(QStringLiteral("li")).toBool(), true);

    // A failed re-login: the previous user goes offline, the library is given up.
    onModal([&](QWidget* w) {
        auto* form = qobject_cast<TfrmLogin*>(w);
        QVERIFY(form);
        QCOMPARE(form->UName->text(), QStringLiteral("li"));
        QTest::mouseClick(form->btnCancel, Qt::LeftButton);
    });
    // This time through the action, which the first log-in must have left enabled. The dialog
    // proposes li, the previous user, and the handler cancels it.
    main.ReLogin->trigger();

    QCOMPARE(f.online(QStringLiteral("li")).toBool(), false);
    // Level 3 replaces li's 2, and the library path is emptied, but the main window stays open
    // with no session.
    QCOMPARE(session().UserLevel, 3);
    QVERIFY(!session().LibraryReady);
    QVERIFY(!main.SessionActive);
    QVERIFY(session().CurrentLibraryPath.isEmpty());
    QVERIFY(main.isVisible());
}

// QTEST_MAIN creates the QApplication that the dialogs and the main window need; a guiless main
// would not do.
QTEST_MAIN(LoginTest)
#include "LoginTest.moc"
