// The office windows as their openers show them on a fixture library: captions and results, the
// one message window reused, and the wiring of the commands whose rules the other tests check
// (deleting the logged-in user, the editor keeping a password, saving rights, moving in the tree).

#include "OfficeFixture.h"

#include "../support/ModalDialogs.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "office/OfficeServices.h"
#include "office/TfrmAddModiUser.h"
#include "office/TfrmMessage.h"
#include "office/TfrmORG_USER.h"
#include "office/TfrmOnline.h"
#include "office/TfrmUserManger.h"
#include "office/TfrmUserRight.h"
#include "office/UserMessages.h"
#include "platform/db/Query.h"
#include "platform/ui/DataGrid.h"
#include "platform/ui/PrintFormControl.h"
#include "platform/ui/TfrmPreviewControl.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <functional>

using namespace zel;

using testsupport::messages;
using testsupport::onModal;

using Opener = std::function<int()>;
// Lets an Opener travel inside a QVariant, which addColumn and QFETCH need for a type that Qt does
// not know.
Q_DECLARE_METATYPE(Opener)

namespace {

// Answers the next question box.
void answer(QMessageBox::StandardButton button, QString* text = nullptr)
{
    // Call answer before the action that asks, because the box blocks its caller until it is
    // closed. The handler runs after answer has returned, so button and text are captured by
    // value, and the string that text points to must still exist when the box appears.
    onModal([=](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        QVERIFY(box);
        // Read before the click, which closes the box.
        if (text)
            *text = box->text();
        box->button(button)->click();
    });
}

// The fixture library with the administrator logged in.
struct LoggedInFixture : OfficeFixture {
    LoggedInFixture()
    {
        // The session does not belong to the fixture and keeps what an earlier test left there,
        // for instance the level 1 and the name 张三 after a login, so all three values are set anew
        // each time.
        session().UserLevel = 0;
        session().CurrentUserName = session().LoggedInUser = QStringLiteral("admin");
    }
};

// Searches all levels of the tree for the whole text. It gives null when nothing matches and the
// first hit when several do, so look up texts that occur once.
QTreeWidgetItem* findItem(QTreeWidget* tree, const QString& text)
{
    const QList<QTreeWidgetItem*> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

// Each test builds its own library as a local declared before any window, so that windows on the
// stack are destroyed while the database they read is still open. Modal windows are handled by a
// callback registered just before the call that opens them.
class OfficeWindowsTest : public QObject {
    Q_OBJECT

private slots:
    // Runs after every test and every data row, also when a failed check has left the function
    // early and skipped its own delete. Deleting null does nothing, so tests that never open the
    // message window are unaffected.
    void cleanup() { delete frmMessage.data(); }
    void openers_data();
    void openers();
    void messageWindowReused();
    void messagePrints_data();
    void messagePrints();
    void managerKeepsLoggedInUser();
    void editorKeepsPassword();
    void rightsSaved();
    void treeMoves();
    void onlinePages();
};

void OfficeWindowsTest::openers_data()
{
    QTest::addColumn<Opener>("opener");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("result");

    // Gives openers without a result the same signature as the others, with 0 as their result. The
    // function pointer is captured by value because the row runs long after this function has
    // returned.
    auto noResult = [](void (*f)()) {
        return Opener([f] {
            f();
            return 0;
        });
    };
    QTest::newRow("users") << noResult(ShowUserManager) << "frmUserManger"
                           << "用户管理" << 0;
    QTest::newRow("organisation") << noResult(ShowOrgUsers) << "frmORG_USER"
                                  << "组织机构及用户管理" << 0;
    QTest::newRow("composer") << noResult(ShowMessageComposer) << "frmpubInform"
                              << "消息发送" << 0;
    QTest::newRow("online") << noResult(ShowOnlineUsers) << "frmOnline"
                            << "在线用户" << 0;
    QTest::newRow("log") << noResult(ShowOperationLog) << "frmLog"
                         << "系统操作日志" << 0;
    QTest::newRow("tip") << noResult(ShowDailyTip) << "frmEveryday"
                         << "每日一帖" << 0;
    // Entry 3 is 设备台帐 in folder 1 of the fixture. The handler in openers rejects the dialog, hence
    // the cancel result here and in the tool rows.
    QTest::newRow("order") << Opener([] { return ShowModuleOrder(3); }) << "frmOrder"
                           << "调整顺序" << ModalResultCancel;
    // The same function serves adding and changing: with both texts empty it shows the caption for
    // adding, with both filled, as in the next row, the one for changing.
    QTest::newRow("tool add") << Opener([] {
        QString title, file;
        return EditToolEntry(title, file);
    }) << "frmToolAdd"
                              << "添加应用程序或网络资源" << ModalResultCancel;
    QTest::newRow("tool change") << Opener([] {
        QString title = QStringLiteral("记事本"), file = QStringLiteral("gedit");
        return EditToolEntry(title, file);
    }) << "frmToolAdd"
                                 << "修改应用程序或网络资源" << ModalResultCancel;
}

void OfficeWindowsTest::openers()
{
    QFETCH(Opener, opener);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(int, result);
    LoggedInFixture f;
    QString seenName, seenCaption;
    // The name and title are copied while the window exists, since it may be gone once the opener
    // returns. The rejection ends the modal loop and lets the opener come back.
    onModal([&](QWidget* w) {
        seenName = w->objectName();
        seenCaption = w->windowTitle();
        qobject_cast<QDialog*>(w)->reject();
    });
    QCOMPARE(opener(), result);
    QCOMPARE(seenName, name);
    QCOMPARE(seenCaption, caption);
    // The fixture emptied the list, so this proves that opening and cancelling reports nothing.
    QVERIFY(testsupport::messages.isEmpty());
}

void OfficeWindowsTest::messageWindowReused()
{
    LoggedInFixture f;
    OutgoingMessage m;
    m.title = QStringLiteral("通知");
    m.content = QStringLiteral("开会");
    m.sender = QStringLiteral("li");
    m.everyone = false;
    // With everyone off, the message goes to the picked names only, here the logged-in admin, so
    // that the poll below finds it.
    m.chosen = CollectPickedNames({QStringLiteral("admin")}, {});
    SendMessage(m);
    QVERIFY(HasNewMessages(session().CurrentUserName));

    ShowMessages(0);
    // The opener has returned with the window still visible, so unlike the windows in openers this
    // one is not modal.
    QVERIFY(!QApplication::activeModalWidget());
    // A QPointer turns null if the window is destroyed, so a replaced window would show up in the
    // comparison after the second call.
    QPointer<TfrmMessage> first = frmMessage;
    QVERIFY(first && first->isVisible());
    QCOMPARE(first->windowTitle(), QStringLiteral("最新消息"));
    QCOMPARE(first->lblCount->text(), QStringLiteral("共收到1条信息"));
    QCOMPARE(first->edtSendTo->text(), QStringLiteral("admin"));
    QCOMPARE(first->edtReaders->text(), QStringLiteral("admin"));
    // Listed is read: the next poll finds nothing.
    QVERIFY(!HasNewMessages(session().CurrentUserName));

    // Page 1 lists the history in the same window: the title and the counter text change, the
    // object does not.
    ShowMessages(1);
    QCOMPARE(frmMessage.data(), first.data());
    int shown = 0;
    // Looks at all top-level windows and not just at frmMessage, which would not reveal a second
    // window left open beside it.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<TfrmMessage*>(w))
            ++shown;
    QCOMPARE(shown, 1);
    QCOMPARE(first->windowTitle(), QStringLiteral("系统信息"));
    QCOMPARE(first->lblCount->text(), QStringLiteral("历史信息1条"));
    first->btnClose->click();
    // The window is still used after the click, so closing may hide it but must not delete it on
    // the spot.
    QVERIFY(!first->isVisible());
    delete first.data(); // before the library it reads goes
}

// "打印" previews the details page through the form-printing component (its window freed when it
// closes) and the list page through the grid's print preview.
void OfficeWindowsTest::messagePrints_data()
{
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("preview");
    QTest::newRow("details") << 0 << QStringLiteral("frmPreviewControl");
    QTest::newRow("list") << 1 << QStringLiteral("GridPrintPreview");
}

void OfficeWindowsTest::messagePrints()
{
    QFETCH(int, page);
    QFETCH(QString, preview);
    LoggedInFixture f;
    QTemporaryDir programDir; // the margins file goes there
    // A setting shared by the whole program and reached by reference. It is cleared at the end of
    // the test because the temporary folder is removed with programDir.
    zel::ui::TPrintFormControl::ProgramFolder() = programDir.path();
    OutgoingMessage m;
    m.title = QStringLiteral("通知");
    m.content = QStringLiteral("开会");
    m.sender = QStringLiteral("li");
    SendMessage(m);
    ShowMessages(1);
    QVERIFY(frmMessage);
    // The page in front when the button is clicked decides which preview opens.
    frmMessage->PageControl2->setCurrentIndex(page);
    QString opened;
    int pages = -1;
    onModal([&](QWidget* w) {
        opened = w->objectName();
        // Only the form preview has pages to count. QTRY_VERIFY keeps handling events until the
        // count rises above 0, so pages laid out after the window appears are waited for.
        if (auto* form = qobject_cast<zel::ui::TfrmPreviewControl*>(w)) {
            QTRY_VERIFY(form->pageCount() > 0);
            pages = form->pageCount();
        }
        static_cast<QDialog*>(w)->reject();
    });
    // Returns only after the handler has rejected the preview, so opened and pages are filled in
    // by the next line. For the list page the value of pages stays -1 and is not compared.
    frmMessage->btnPrint->click();
    QCOMPARE(opened, preview);
    if (page == 0)
        QCOMPARE(pages, 1);
    // No preview may remain as a child of the message window, or each print would add another one.
    QVERIFY(!frmMessage->findChild<zel::ui::TfrmPreviewControl*>());
    zel::ui::TPrintFormControl::ProgramFolder().clear();
    delete frmMessage.data();
}

void OfficeWindowsTest::managerKeepsLoggedInUser()
{
    LoggedInFixture f;
    session().LoggedInUser = QStringLiteral("ADMIN"); // compared without letter case
    TfrmUserManger manager;
    // The window is built here and not by its opener, so the global pointer is set by hand; it is
    // reset to null before the local object ends.
    frmUserManger = &manager;
    QVERIFY(manager.qryUsers->locate(QStringLiteral("uid"), {QStringLiteral("admin")}));
    QVERIFY(!manager.btnDelete->isEnabled());
    // A click on a disabled button does nothing, so the handler is called directly to reach its
    // own check of the user.
    manager.btnDeleteClick();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("不能删除当前用户"));
    QCOMPARE(messages[0].caption, QStringLiteral("系统提示！"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_users where uid='admin'")), 1);

    // The row the user puts the grid's cursor on is the one the buttons act on.
    QAbstractItemModel* rows = manager.DBGrid1->model();
    // The rows are admin, zhang, li and wang, so the user inserted last is at index 3.
    QCOMPARE(rows->rowCount(), 4);
    QCOMPARE(rows->index(3, 0).data().toString(), QStringLiteral("wang"));
    // Any cell of the row will do; column 1 shows that the choice does not depend on the first
    // column.
    manager.DBGrid1->setCurrentIndex(rows->index(3, 1));
    QCOMPARE(manager.currentUser().uid, QStringLiteral("wang"));
    QVERIFY(manager.btnDelete->isEnabled());
    QString question;
    // Registered before the click, which does not return until the question is answered.
    answer(QMessageBox::Yes, &question);
    manager.btnDelete->click();
    QCOMPARE(question, QStringLiteral("确定要删除用户:wang吗？"));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_users where uid='wang'")), 0);
    // The grid follows the deletion by itself: 4 rows become 3 without a refresh from the test.
    QCOMPARE(rows->rowCount(), 3);

    // A system user gets no rights dialog.
    messages.clear();
    QVERIFY(manager.qryUsers->locate(QStringLiteral("uid"), {QStringLiteral("admin")}));
    manager.btnRight->click();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].text, QStringLiteral("系统用户不需要授权"));
    frmUserManger = nullptr;
}

void OfficeWindowsTest::editorKeepsPassword()
{
    LoggedInFixture f;
    // Stored by the change of password in the XOR form, its bytes above 0x7f.
    QCOMPARE(SetUserPassword(QStringLiteral("zhang"), QStringLiteral("密码")), 1);
    TfrmUserManger manager;
    frmUserManger = &manager;
    QVERIFY(manager.qryUsers->locate(QStringLiteral("uid"), {QStringLiteral("zhang")}));
    onModal([&](QWidget* w) {
        auto* editor = qobject_cast<TfrmAddModiUser*>(w);
        QVERIFY(editor);
        // The user id is the key of the row being changed, so it is locked in this mode.
        QVERIFY(!editor->edtUserID->isEnabled());
        editor->edtUserName->setText(QStringLiteral("张三"));
        // Index 1 is stored as level 1, as the login below shows; zhang starts at level 2, so the
        // change is visible.
        editor->cmbLevel->setCurrentIndex(1);
        editor->btnOk->click();
    });
    ShowUserEditor(UserEditorChange);
    frmUserManger = nullptr;
    // The mode went in as UserEditorChange and is left as UserEditorSaved, which is how a caller
    // learns that the data was stored.
    QCOMPARE(UserEditorMode, UserEditorSaved);
    QCOMPARE(messages.last().text, QStringLiteral("用户zhang修改完成!"));
    // The old password must still be accepted after a save that did not touch it. The login also
    // loads the user into the session, so the next two lines read back the edited name and level.
    QVERIFY(CheckLogin(QStringLiteral("zhang"), QStringLiteral("密码")));
    QCOMPARE(session().CurrentUserName, QStringLiteral("张三"));
    QCOMPARE(session().UserLevel, 1);
}

void OfficeWindowsTest::rightsSaved()
{
    LoggedInFixture f;
    // Used for both a save that works and one that fails; closeAfter is copied into the handler.
    auto tickDeleteAndSave = [&](bool closeAfter) {
        onModal([=](QWidget* w) {
            auto* dialog = qobject_cast<TfrmUserRight*>(w);
            QVERIFY(dialog);
            TFormFrame* frame = dialog->findChild<TFormFrame*>(QStringLiteral("FieldEdit0"));
            QVERIFY(frame);
            // The Tag holds the application's id, so frame 0 belongs to 设备台帐, the Appid 3 that the
            // queries below look for. The folders 1 and 2 do not take the first frame.
            QCOMPARE(frame->property("Tag").toInt(), 3);
            frame->chkdel->click();
            // Deleting needs browsing, so the browse box has to be ticked although only the delete
            // box was clicked.
            QVERIFY(frame->chkbrowse->isChecked());
            dialog->btnSave->click();
            // A successful save closes the dialog itself, otherwise ShowUserRights would never
            // return in the first pass. After a failed save it stays open and has to be rejected
            // here.
            if (closeAfter && dialog->isVisible())
                dialog->reject();
        });
        ShowUserRights(QStringLiteral("zhang"));
    };
    tickDeleteAndSave(false);
    QCOMPARE(messages.last().text, QStringLiteral("用户zhang权限设置保存完成!"));
    QCOMPARE(f.count(QStringLiteral(
                 "select count(*) from usys_displist where UserID='zhang' and Appid=3 and deleteRight<>0 "
                 "and browseRight<>0")),
             1);

    // A save that fails says so and keeps the rights; the dialog stays open.
    messages.clear();
    // The trigger aborts every insert into the rights table, so the save fails inside the database
    // and the text 'disk full' comes back in its error.
    f.raw("CREATE TRIGGER refuse BEFORE INSERT ON usys_displist BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    tickDeleteAndSave(true);
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages[0].caption, QStringLiteral("错误提示"));
    QVERIFY(messages[0].text.contains(QStringLiteral("disk full")));
    // Still 1, the row of the first save: whatever the failed save had already done to the old
    // rights has been undone.
    QCOMPARE(f.count(QStringLiteral(
                 "select count(*) from usys_displist where UserID='zhang' and Appid=3 and deleteRight<>0")),
             1);
}

void OfficeWindowsTest::treeMoves()
{
    LoggedInFixture f;
    TfrmORG_USER window;
    QTreeWidget* tree = window.TreeView1;
    QTreeWidgetItem* office = findItem(tree, QStringLiteral("办公室"));
    QTreeWidgetItem* writing = findItem(tree, QStringLiteral("文书组"));
    QTreeWidgetItem* equipment = findItem(tree, QStringLiteral("设备科"));
    // The user wang has no pid in the fixture and still appears in the tree.
    QTreeWidgetItem* wang = findItem(tree, QStringLiteral("wang"));
    QVERIFY(office && writing && equipment && wang);

    // Into its own subtree, onto a user or onto its parent: nothing is asked, nothing moves.
    window.MoveNode(office, writing);
    // Only departments can receive a node, so a user as target is refused. No answer is registered
    // for these three moves because none of them may ask.
    window.MoveNode(office, wang);
    window.MoveNode(writing, office);
    QVERIFY(messages.isEmpty());
    QCOMPARE(writing->parent(), office);

    QString question;
    answer(QMessageBox::Yes, &question);
    window.MoveNode(wang, equipment);
    QCOMPARE(question, QStringLiteral("是否确认要将【wang】移动到【设备科】吗?"));
    // The item found before the move is still in use, so MoveNode has to move it and not rebuild
    // the tree.
    QCOMPARE(wang->parent(), equipment);
    // The user's pid takes the child id of the new department, 3 for 设备科.
    QCOMPARE(f.db().scalar(QStringLiteral("select pid from usys_users where uid='wang'")).toString(),
             QStringLiteral("3"));

    // After a refusal the node stays under its old parent.
    answer(QMessageBox::No);
    window.MoveNode(writing, equipment);
    QCOMPARE(writing->parent(), office);
}

void OfficeWindowsTest::onlinePages()
{
    LoggedInFixture f;
    f.run({"insert into usys_online (用户,登录次数,在线情况) values ('admin',3,true)",
           "insert into usys_online (用户,登录次数,在线情况) values ('li',1,false)",
           "insert into usys_online (用户,登录次数,在线情况) values ('wang',2,false)"});
    // The window loads its rows while it is built, so the inserts have to come first.
    TfrmOnline window;
    // Every column of the online rows, on each page its own rows.
    QCOMPARE(window.gridAll->gridColumnCount(), 6);
    QCOMPARE(window.gridAll->gridColumn(0).title, QStringLiteral("用户"));
    QCOMPARE(window.gridOnline->model()->rowCount(), 1);
    QCOMPARE(window.gridOffline->model()->rowCount(), 2);
    // The page of all users is the sum of the other two: 1 online and 2 offline make 3.
    QCOMPARE(window.gridAll->model()->rowCount(), 3);
    // Changed behind the window's back, so the refresh button has to read the table again; li
    // joins admin and 1 becomes 2.
    f.run({"update usys_online set 在线情况=true where 用户='li'"});
    window.btnRefresh->click();
    QCOMPARE(window.gridOnline->model()->rowCount(), 2);
}

// The windows need a full QApplication, which this macro creates.
QTEST_MAIN(OfficeWindowsTest)
#include "OfficeWindowsTest.moc"
