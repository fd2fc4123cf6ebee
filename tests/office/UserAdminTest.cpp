// The rules of the user manager and the user editor on a fixture library: the input checks, the
// duplicate check with and without the user's own row, who may be deleted and who needs rights,
// and that a user's rights rows go with the user and never come to a new one.

#include "OfficeFixture.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/Users.h"
#include "office/UserAdmin.h"

#include <QTest>

using namespace zel;

// Checks the decisions made before a user is saved or deleted, and then the saving and deleting
// themselves. The input, delete and rights rules run on plain values without a library, while the
// duplicate check and the writing tests each open a fresh fixture. Those that write look at the
// rows left behind, and at CheckLogin where a password is involved, since only a login shows that
// the stored form still works. Rights rows refer to a user by login id and not by row id, which is
// why deleting and adding users both have to clear them.
class UserAdminTest : public QObject {
    Q_OBJECT

private slots:
    void inputChecks_data();
    void inputChecks();
    void duplicateCheck_data();
    void duplicateCheck();
    void deleteAndRightsRules_data();
    void deleteAndRightsRules();
    void deleteTakesRightsRows();
    void newUserInheritsNoRights();
    void changeKeepsUntouchedPassword();
};

void UserAdminTest::inputChecks_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("message"); // empty: accepted

    // The limit counts stored bytes, not characters: 一二三四 takes 4 × 2 = 8 and fits, 一二三四五 takes 10
    // and does not, just like nine Latin letters or digits.
    const QString pwTooLong = QStringLiteral("密码最长8个字符（一个汉字占2个字符），请重新输入");
    QTest::newRow("all given") << "zhao"
                               << "赵" << 2 << "12345678"
                               << "";
    QTest::newRow("no login id") << ""
                                 << "赵" << 2 << ""
                                 << "用户登录名称不能为空，请检查";
    QTest::newRow("blank login id") << "   "
                                    << "赵" << 2 << ""
                                    << "用户登录名称不能为空，请检查";
    QTest::newRow("blank name") << "zhao"
                                << " " << 2 << ""
                                << "用户名称不能为空，请检查";
    // -1 is the index of a level list with nothing chosen; 0 is a real level and must pass, as the
    // password rows below rely on.
    QTest::newRow("no level") << "zhao"
                              << "赵" << -1 << ""
                              << "请选择定义用户级别";
    // All the fields are wrong here, and the message must be the one for the login id: a single
    // problem is reported, in a fixed order.
    QTest::newRow("login id checked first") << ""
                                            << "" << -1 << "123456789"
                                            << "用户登录名称不能为空，请检查";
    QTest::newRow("nine characters") << "zhao"
                                     << "赵" << 0 << "123456789" << pwTooLong;
    QTest::newRow("four Chinese characters fill it") << "zhao"
                                                     << "赵" << 1 << "一二三四"
                                                     << "";
    QTest::newRow("five Chinese characters") << "zhao"
                                             << "赵" << 1 << "一二三四五" << pwTooLong;
    // This password is short enough, so it must fail for its character and with a message of its
    // own, not with the one about length.
    QTest::newRow("character GBK lacks") << "zhao"
                                         << "赵" << 1 << "ab😀"
                                         << "密码中有不能保存的字符，请重新输入";
}

void UserAdminTest::inputChecks()
{
    QFETCH(QString, uid);
    QFETCH(QString, name);
    QFETCH(int, level);
    QFETCH(QString, password);
    QFETCH(QString, message);
    UserInput input;
    input.uid = uid;
    input.userName = name;
    input.levelIndex = level;
    input.password = password;
    const std::optional<UserInputProblem> problem = CheckUserInput(input);
    // No problem becomes an empty string, which compares equal to the empty message of the
    // accepted rows.
    QCOMPARE(problem ? problem->message : QString(), message);
}

void UserAdminTest::duplicateCheck_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("ownRow"); // login id of the row being changed; empty when adding
    QTest::addColumn<bool>("taken");

    QTest::newRow("new id") << "zhao"
                            << "" << false;
    QTest::newRow("existing id") << "zhang"
                                 << "" << true;
    // The login id is compared without regard to letter case, and in the next row without trailing
    // blanks, so two users cannot differ in these alone.
    QTest::newRow("other letter case") << "ZHANG"
                                       << "" << true;
    QTest::newRow("trailing blanks") << "zhang  "
                                     << "" << true;
    QTest::newRow("own row unchanged") << "zhang"
                                       << "zhang" << false;
    // Leaving out the own row must not switch the check off: zhang keeps his own id freely but
    // cannot take li's.
    QTest::newRow("own row, another user's id") << "li"
                                                << "zhang" << true;
}

void UserAdminTest::duplicateCheck()
{
    QFETCH(QString, uid);
    QFETCH(QString, ownRow);
    QFETCH(bool, taken);
    OfficeFixture f;
    // Row id 0 stands for adding, when no row is left out of the comparison. When changing, the id
    // of the edited row is passed so that it does not collide with itself.
    QCOMPARE(UserIdTaken(uid, ownRow.isEmpty() ? 0 : f.userId(ownRow)), taken);
}

void UserAdminTest::deleteAndRightsRules_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("level");
    QTest::addColumn<bool>("deleteEnabled");
    QTest::addColumn<bool>("loggedIn");
    QTest::addColumn<bool>("needsRights");

    // Logged in as "Admin" (CurrentUserName "Admin").
    QTest::newRow("the logged-in user") << "Admin"
                                        << "0" << false << true << false;
    // The two checks compare differently. UserDeleteEnabled takes " ADMIN " for another name than
    // "Admin", while IsLoggedInUser ignores outer blanks and letter case, so neither can stand in
    // for the other.
    QTest::newRow("logged-in user in other letter case") << " ADMIN "
                                                         << "0" << true << true << false;
    QTest::newRow("management user") << "li"
                                     << "1" << true << false << true;
    QTest::newRow("ordinary user") << "zhang"
                                   << "2" << true << false << true;
    // Blanks around the level are ignored: " 0" counts as level 0, which needs no rights rows,
    // unlike levels 1 and 2.
    QTest::newRow("level with blanks") << "sys"
                                       << " 0" << true << false << false;
}

void UserAdminTest::deleteAndRightsRules()
{
    QFETCH(QString, uid);
    QFETCH(QString, level);
    QFETCH(bool, deleteEnabled);
    QFETCH(bool, loggedIn);
    QFETCH(bool, needsRights);
    // The session is global and outlives a data row, so it is reset before the logged-in user is
    // set up.
    ResetGlobalState();
    session().CurrentUserName = QStringLiteral("Admin");
    session().LoggedInUser = QStringLiteral("Admin");
    QCOMPARE(UserDeleteEnabled(uid), deleteEnabled);
    QCOMPARE(IsLoggedInUser(uid), loggedIn);
    QCOMPARE(UserNeedsRights(level), needsRights);
}

void UserAdminTest::deleteTakesRightsRows()
{
    OfficeFixture f;
    // The row for li is the control: it must survive the delete of zhang, and it is used again for
    // the failing delete at the end.
    f.run({"insert into usys_displist (Appid,UserID,browseRight) values (3,'zhang',true)",
           "insert into usys_displist (Appid,UserID,browseRight) values (3,'li',true)",
           "insert into usys_dispField (Uid,TableID,FieldName,WriteRight) values ('zhang',3,'姓名',false)"});
    // The id is read before the delete because the login id leads to no row afterwards, and the
    // second delete needs the same id.
    const qint64 id = f.userId(QStringLiteral("zhang"));
    QVERIFY(DeleteUser(id));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_users where id=:id"), {{QStringLiteral("id"), id}}), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhang'")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_dispField where Uid='zhang'")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='li'")), 1);
    // A second delete finds no row and says so.
    QVERIFY(!DeleteUser(id));

    // A failing rights delete keeps the user.
    if (testsupport::onServer())
        QSKIP("the failing delete is made by a trigger of the library file");
    f.raw("CREATE TRIGGER refuse BEFORE DELETE ON usys_dispField BEGIN SELECT RAISE(ABORT, 'refused'); END");
    // The trigger fires once per deleted row, so li needs a row in this table; without one the
    // delete would succeed and nothing would be tested.
    f.run({"insert into usys_dispField (Uid,TableID,FieldName) values ('li',3,'姓名')"});
    QVERIFY_THROWS_EXCEPTION(zel::db::DbError, DeleteUser(f.userId(QStringLiteral("li"))));
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_users where uid='li'")), 1);
    // The other rights table must be intact as well: user and rights rows go in one transaction,
    // whichever of them is deleted first.
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='li'")), 1);
}

void UserAdminTest::newUserInheritsNoRights()
{
    OfficeFixture f;
    // Rows left by a user of the same login id deleted outside the program.
    f.run({"insert into usys_displist (Appid,UserID,browseRight) values (3,'zhao',true)",
           "insert into usys_dispField (Uid,TableID,FieldName,ReadRight) values ('ZHAO',3,'工资',true)"});
    UserInput input;
    input.uid = QStringLiteral("zhao");
    input.userName = QStringLiteral("赵六");
    input.password = QStringLiteral("pw");
    input.levelIndex = 2;
    input.state = QStringLiteral("正常");
    const qint64 id = AddUser(input);
    // AddUser returns the id of the row it made, checked here against a lookup by login id.
    QCOMPARE(f.userId(QStringLiteral("zhao")), id);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_displist where UserID='zhao'")), 0);
    QCOMPARE(f.count(QStringLiteral("select count(*) from usys_dispField where Uid='zhao'")), 0);
    // The description was not part of the input; it is derived from the chosen level, index 2
    // giving 普通用户.
    QCOMPARE(f.db()
                 .scalar(QStringLiteral("select descrip from usys_users where id=:id"), {{QStringLiteral("id"), id}})
                 .toString(),
             QStringLiteral("普通用户"));
    QVERIFY(CheckLogin(QStringLiteral("zhao"), QStringLiteral("pw")));
}

void UserAdminTest::changeKeepsUntouchedPassword()
{
    OfficeFixture f;
    // zhang changed his password himself: the XOR form is stored.
    QCOMPARE(SetUserPassword(QStringLiteral("zhang"), QStringLiteral("secret")), 1);
    const QByteArray stored = PasswordColumnBytes(f.db().scalar(
                                                      QStringLiteral("select pwd from usys_users where uid='zhang'")),
                                                  f.db().kind());
    // This is what the editor would show. It comes from the shift decoding while the XOR form is
    // stored, so it need not read like the real password, and encoding it again could lock the
    // user out.
    const QString shown = DecodePasswordShift(stored);

    UserInput input;
    input.uid = QStringLiteral("zhang");
    input.userName = QStringLiteral("张三");
    input.levelIndex = 1;
    input.state = QStringLiteral("正常");
    input.password = shown; // untouched in the editor
    // PasswordToStore gets the field's text, the text first shown and the stored bytes. With the
    // first two equal it hands back the stored bytes, so the old password still works although
    // name and level change.
    QVERIFY(UpdateUser(f.userId(QStringLiteral("zhang")), input, PasswordToStore(input.password, shown, stored)));
    QVERIFY(CheckLogin(QStringLiteral("zhang"), QStringLiteral("secret")));

    input.password = QStringLiteral("new");
    // Now the text differs from what was shown, so it is encoded as a new password. The earlier
    // shown and stored values may be used again because the first update left the password column
    // as it was.
    QVERIFY(UpdateUser(f.userId(QStringLiteral("zhang")), input, PasswordToStore(input.password, shown, stored)));
    QVERIFY(CheckLogin(QStringLiteral("zhang"), QStringLiteral("new")));
    // The level comes from the login just made, which shows that the update saved index 1 as the
    // user's level.
    QCOMPARE(session().UserLevel, 1);
    // An id without a row changes nothing and is reported as false, not as an exception.
    QVERIFY(!UpdateUser(9999, input, QByteArray()));
}

QTEST_GUILESS_MAIN(UserAdminTest)
#include "UserAdminTest.moc"
