// Users: the password forms and where they are stored, the login check, the user list, the
// online rows and the operation log.

#include "../../LibraryFixture.h"

#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/directory/Users.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/text/GbkCodec.h"
#include "platform/text/IniFile.h"

#include <QDir>
#include <QTest>

using zel::db::DbError;
using zel::db::Params;
using zel::text::Gbk;
using zel::text::IniFile;

using namespace zel;

namespace {

// Expected bytes are written as hex digits, two to a byte, because some are NUL or no readable
// text: "2b00" gives the two bytes 2B 00, where a plain C string would end at the NUL.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// A library with the system tables, the users table already upgraded, and these users:
//   zhang  shift form of "密码1", display name 张三, department 办公室, level 1
//   li     XOR form of "密码1", no display name, level 2
//   admin  empty text password, level 0 (created with the tables)
//   wang   null password
//   zhao   password "x", not active
//   old    the shift form of "ab" written as text, as an older version stored it
//   nul    the shift form of "皡", which holds a NUL byte
//   odd    password "p", a level that is no number
class UsersLibrary : public LibraryFixture {
public:
    UsersLibrary()
    {
        // The upgrade must come before addUser(), whose insert names username and state, columns
        // that a new users table lacks. The order of the users matters too:
        // userExistsAndActiveIds() expects the ids in this order, after admin.
        CreateSystemTables();
        UpgradeUsersTable();
        addUser(QStringLiteral("zhang"), EncodePasswordShift(QStringLiteral("密码1")), QStringLiteral("1"),
                QStringLiteral("张三"), QStringLiteral("办公室"));
        // The same password as zhang's in the other form: hex 3E 57 3D 66 AC for zhang, C2 DE C1
        // EF 34 here. A login that knew one form only would fail for one of the two.
        addUser(QStringLiteral("li"), EncodePasswordXor(QStringLiteral("密码1")), QStringLiteral("2"));
        addUser(QStringLiteral("wang"), QVariant(), QStringLiteral("2"));
        addUser(QStringLiteral("zhao"), EncodePasswordXor(QStringLiteral("x")), QStringLiteral("1"), {}, {},
                QStringLiteral("停用"));
        // Decoding turns the form into a QString, so addUser() binds it as text instead of passing
        // it through PasswordColumnValue().
        addUser(QStringLiteral("old"), Gbk::decode(EncodePasswordShift(QStringLiteral("ab"))), QStringLiteral("2"));
        addUser(QStringLiteral("nul"), EncodePasswordShift(QStringLiteral("皡")), QStringLiteral("2"));
        addUser(QStringLiteral("odd"), EncodePasswordXor(QStringLiteral("p")), QStringLiteral("x"));
    }

    // A QByteArray password is bound through PasswordColumnValue; any other value as it is.
    void addUser(const QString& id, const QVariant& pwd, const QString& level, const QString& name = {},
                 const QString& group = {}, const QString& state = QStringLiteral("正常"))
    {
        // This tests the exact type rather than whether the value can be converted: a QString
        // converts to QByteArray as well, and the row of old would then no longer be stored as
        // plain text.
        const QVariant stored = pwd.typeId() == QMetaType::QByteArray
            ? PasswordColumnValue(pwd.toByteArray(), db().kind())
            : pwd;
        // An empty name goes in as null, as for a user without a display name. The login has to
        // fall back on the id for such rows.
        db().execute(QStringLiteral("insert into usys_users(uid,pwd,ulevel,username,ugroup,state) "
                                    "values(:id,:pwd,:level,:name,:grp,:state)"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("pwd"), stored},
                      {QStringLiteral("level"), level},
                      {QStringLiteral("name"), name.isEmpty() ? QVariant() : QVariant(name)},
                      {QStringLiteral("grp"), group},
                      {QStringLiteral("state"), state}});
    }

    QByteArray storedPassword(const QString& id)
    {
        // PasswordColumnBytes() undoes PasswordColumnValue() for the same kind of database, so
        // callers compare plain form bytes. Ordering by id fixes which row comes first if the
        // condition matches more than one.
        return PasswordColumnBytes(db().scalar(QStringLiteral("select pwd from usys_users where uid=:id order by id"),
                                               {{QStringLiteral("id"), id}}),
                                   db().kind());
    }
};

// The settings file below a temporary program folder.
class ProgramFolder {
public:
    // QTemporaryDir::path() has no slash at the end, so one is added for ProgramDir. Create this
    // object before any setting is read or written, and keep it alive meanwhile, because the
    // folder is deleted along with it.
    ProgramFolder()
    {
        QDir(dir.path()).mkpath(QStringLiteral("ini"));
        ProgramDir = dir.path() + QLatin1Char('/');
    }
    IniFile ini() const { return IniFile(settings::programFilePath()); }
    QTemporaryDir dir;
};

// A null string removes the key, which is not the same as writing an empty value: the "absent"
// case passes QString() to get a file without the setting.
void setLogging(const QString& value)
{
    IniFile ini(settings::programFilePath());
    if (value.isNull())
        ini.deleteKey(QStringLiteral("control"), QStringLiteral("log"));
    else
        ini.writeString(QStringLiteral("control"), QStringLiteral("log"), value);
}

} // namespace

// There is no init() here: a test builds what it needs on the stack, UsersLibrary for the prepared
// users, the bare LibraryFixture where tables should be missing or not yet upgraded, and
// ProgramFolder when settings are involved. The password tests go from pure encoding through
// storage in the database and in ini files to the login check. Tests that expect the session to
// stay unchanged give it known values first.
class UsersTest : public QObject {
    Q_OBJECT

private slots:
    void passwordForms_data();
    void passwordForms();
    void everyByteRoundTripsInTheLibrary();
    void everyByteRoundTripsInIniFiles();
    void oldIniValuesReadUnchanged_data();
    void oldIniValuesReadUnchanged();

    void checkLogin_data();
    void checkLogin();
    void checkLoginUpgradesOldUsersTable();
    void checkLoginWithoutLibrary();
    void verifyPasswordLeavesLoginState();
    void setUserPasswordChangesTheExactIdOnly();
    void userExistsAndActiveIds();

    void onlineRows();
    void onlineRowsWithoutTable();

    void writeLogFollowsSetting_data();
    void writeLogFollowsSetting();
    void writeLogRow();
};

void UsersTest::passwordForms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("shift");
    QTest::addColumn<QByteArray>("xorForm");

    QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
    // The shift form adds 123 to each byte modulo 256, the XOR form combines each byte with its
    // position counted from 1. In hex, 61 62 63 becomes DC DD DE by the shift, and 60 60 60 by XOR
    // with 1, 2 and 3.
    QTest::newRow("ascii") << QStringLiteral("abc") << hex("dcddde") << hex("606060");
    // 热 is C8 C8: byte 200 wraps to 67.
    QTest::newRow("byte 200") << QStringLiteral("热") << hex("4343") << hex("c9ca");
    // Positions count GBK bytes, not characters. The digit 1 follows two characters of two bytes
    // each, so it is byte 5: hex 31 XOR 5 is 34, and its shift form is 31 + 7B = AC.
    QTest::newRow("chinese and digits") << QStringLiteral("密码123") << hex("3e573d66acadae") << hex("c2dec1ef343434");
    // 皡 is B0 85: 0x85 + 123 is 256, a NUL byte in the shift form.
    QTest::newRow("shift gives NUL") << QStringLiteral("皡") << hex("2b00") << hex("b187");
    // The literal is split because a hex escape takes every hex digit that follows: written in one
    // piece, "\x01a" would be the single character 1A. Byte 01 XOR position 1 gives the NUL.
    QTest::newRow("xor gives NUL") << QStringLiteral("\x01"
                                                     "a")
                                   << hex("7cdc") << hex("0063");
}

void UsersTest::passwordForms()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, shift);
    QFETCH(QByteArray, xorForm);

    QCOMPARE(EncodePasswordShift(text), shift);
    QCOMPARE(EncodePasswordXor(text), xorForm);
    // Decoding has to undo the wrap as well: hex 43 43 must come back as C8 C8, the character 热.
    // The XOR form is checked in the encoding direction only.
    QCOMPARE(DecodePasswordShift(shift), text);
}

void UsersTest::everyByteRoundTripsInTheLibrary()
{
    UsersLibrary lib;
    // The server keeps the column's declared width (8): there the bytes go eight to a user.
    const int width = testsupport::onServer() ? 8 : 256;
    // With a width of 256 a single user, bytes0, holds all the values. With 8 there are 32 users,
    // from bytes0 with 0 to 7 up to bytes248 with 248 to 255.
    for (int first = 0; first < 256; first += width) {
        QByteArray bytes;
        for (int b = first; b < first + width; ++b)
            bytes += char(b);
        const QString user = QStringLiteral("bytes%1").arg(first);
        lib.addUser(user, bytes, QStringLiteral("2"));
        QCOMPARE(lib.storedPassword(user), bytes);
    }

    // An empty form stays the empty text, which older statements look for.
    lib.addUser(QStringLiteral("empty"), QByteArray(), QStringLiteral("2"));
    // The database itself evaluates pwd='' here, so a null would not be counted. Reading the value
    // back through storedPassword() would not test that condition.
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_users where uid='empty' and pwd=''")).toInt(),
             1);
}

void UsersTest::everyByteRoundTripsInIniFiles()
{
    ProgramFolder folder;
    IniFile ini = folder.ini();
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    // Collects what an escaping scheme can get wrong: text that already looks like an escape, a
    // doubled percent sign, a blank, a NUL and a line break. The length 8 covers the literal up to
    // its blank, and the NUL is added as a char because a C string could not carry it.
    const QByteArray edges = QByteArray("%0D%%25 ", 8) + char(0) + "\r\n";
    // The last two forms have outer blanks and outer quotes, which the Windows profile functions
    // strip when reading a value. Here they must survive.
    for (const QByteArray& form : {all, edges, QByteArray(" x "), QByteArray("\"q\"")}) {
        QVERIFY(WritePasswordIni(ini, QStringLiteral("DATABASE"), QStringLiteral("PASSWORD"), form));
        // A second reader of the file sees the same bytes.
        const IniFile other(ini.fileName());
        QCOMPARE(ReadPasswordIni(other, QStringLiteral("DATABASE"), QStringLiteral("PASSWORD")), form);
    }
    // A missing key gives back the default passed by the caller, unchanged.
    QCOMPARE(ReadPasswordIni(ini, QStringLiteral("DATABASE"), QStringLiteral("missing"), "804297"),
             QByteArray("804297"));
}

void UsersTest::oldIniValuesReadUnchanged_data()
{
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("digits") << QByteArray("804297");
    QTest::newRow("shift form of a Chinese text") << EncodePasswordShift(QStringLiteral("数据库"));
    // An old value may contain percent signs that were not written as escapes. Here %2b must stay
    // three characters and not turn into a plus sign, and %zz and the single % at the end must
    // stay too.
    QTest::newRow("percent not an escape") << QByteArray("a%2b%zz%");
}

void UsersTest::oldIniValuesReadUnchanged()
{
    QFETCH(QByteArray, raw);
    ProgramFolder folder;
    IniFile ini = folder.ini();
    // writeBytes() puts the value into the file directly, without WritePasswordIni(), so the file
    // looks as it did before escaping was introduced.
    QVERIFY(ini.writeBytes(QStringLiteral("DATABASE"), QStringLiteral("PASSWORD"), raw));
    QCOMPARE(ReadPasswordIni(ini, QStringLiteral("DATABASE"), QStringLiteral("PASSWORD")), raw);
}

// level, name and group are compared only where ok is true. In the other rows 0 and the empty
// texts are fillers, as a failed login is checked against the values set beforehand.
void UsersTest::checkLogin_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("group");

    const QString pw = QStringLiteral("密码1");
    QTest::newRow("shift form") << "zhang" << pw << true << 1 << "张三"
                                << "办公室";
    QTest::newRow("xor form, id as name") << "li" << pw << true << 2 << "li"
                                          << "";
    QTest::newRow("wrong password") << "zhang" << QStringLiteral("密码2") << false << 0 << ""
                                    << "";
    // The shift form of the shorter text, hex 3E 57 3D 66, is the beginning of the stored 3E 57 3D
    // 66 AC, so this fails only if whole forms are compared.
    QTest::newRow("password prefix") << "zhang" << QStringLiteral("密码") << false << 0 << ""
                                     << "";
    // Ids are compared exactly, even where the database's own text comparison ignores case.
    QTest::newRow("id in other case") << "ZHANG" << pw << false << 0 << ""
                                      << "";
    QTest::newRow("admin in other case") << "ADMIN"
                                         << "" << false << 0 << ""
                                         << "";
    QTest::newRow("empty stored text") << "admin"
                                       << "" << true << 0 << "admin"
                                       << "";
    QTest::newRow("empty stored text, password typed") << "admin"
                                                       << "x" << false << 0 << ""
                                                       << "";
    // A null password behaves like the empty text: it matches when nothing is typed and nothing
    // else, as the next case shows.
    QTest::newRow("null stored") << "wang"
                                 << "" << true << 2 << "wang"
                                 << "";
    QTest::newRow("null stored, password typed") << "wang"
                                                 << "x" << false << 0 << ""
                                                 << "";
    // The password is the right one, so the refusal comes from the user's state alone.
    QTest::newRow("inactive user") << "zhao"
                                   << "x" << false << 0 << ""
                                   << "";
    QTest::newRow("empty id") << ""
                              << "" << false << 0 << ""
                              << "";
    QTest::newRow("unknown id") << "nobody"
                                << "" << false << 0 << ""
                                << "";
    QTest::newRow("old text row") << "old"
                                  << "ab" << true << 2 << "old"
                                  << "";
    // Case changes the bytes: "ab" gives hex DC DD in the shift form, "AB" gives BC BD. The row
    // kept as text must tell them apart like the others.
    QTest::newRow("old text row, other case") << "old"
                                              << "AB" << false << 0 << ""
                                              << "";
    // The stored form is hex 2B 00. It has to be compared with its full length, since handling it
    // as a C string would drop the second byte.
    QTest::newRow("form with NUL") << "nul" << QStringLiteral("皡") << true << 2 << "nul"
                                   << "";
    QTest::newRow("form with NUL, empty typed") << "nul"
                                                << "" << false << 0 << ""
                                                << "";
    // The stored level "x" does not block the login; the user gets level 2 instead.
    QTest::newRow("level no number") << "odd"
                                     << "p" << true << 2 << "odd"
                                     << "";
}

void UsersTest::checkLogin()
{
    QFETCH(QString, id);
    QFETCH(QString, password);
    QFETCH(bool, ok);
    QFETCH(int, level);
    QFETCH(QString, name);
    QFETCH(QString, group);

    UsersLibrary lib;
    // None of the prepared users has level 3 or the name or group "before". So a successful login
    // must have written all three fields, and a refused one must have left all three alone.
    session().UserLevel = 3;
    session().CurrentUserName = QStringLiteral("before");
    session().CurrentUserGroup = QStringLiteral("before");

    QCOMPARE(CheckLogin(id, password), ok);
    if (ok) {
        QCOMPARE(session().UserLevel, level);
        QCOMPARE(session().CurrentUserName, name);
        QCOMPARE(session().CurrentUserGroup, group);
    } else {
        QCOMPARE(session().UserLevel, 3);
        QCOMPARE(session().CurrentUserName, QStringLiteral("before"));
        QCOMPARE(session().CurrentUserGroup, QStringLiteral("before"));
    }
}

void UsersTest::checkLoginUpgradesOldUsersTable()
{
    // A new library's users table has no state or display-name column yet.
    LibraryFixture lib;
    CreateSystemTables();
    // Names just the columns a new table has, which is why addUser() cannot be used here.
    lib.db().execute(QStringLiteral("insert into usys_users(uid,pwd,ulevel) values('user',:pwd,'1')"),
                     {{QStringLiteral("pwd"),
                       PasswordColumnValue(EncodePasswordShift(QStringLiteral("u")), lib.db().kind())}});
    // Confirms the starting point: without it the test would also pass on a table that already had
    // the column, and prove nothing about the upgrade.
    QVERIFY(!lib.db().columnExists(QStringLiteral("usys_users"), QStringLiteral("state")));

    QVERIFY(CheckLogin(QStringLiteral("user"), QStringLiteral("u")));
    QCOMPARE(session().UserLevel, 1);
    QCOMPARE(session().CurrentUserName, QStringLiteral("user"));
    QVERIFY(lib.db().columnExists(QStringLiteral("usys_users"), QStringLiteral("username")));
    // Both users had no state before the upgrade and are listed as active after it, so existing
    // users are not locked out.
    QCOMPARE(GetActiveUserIds(), (QStringList{QStringLiteral("admin"), QStringLiteral("user")}));
}

void UsersTest::checkLoginWithoutLibrary()
{
    LibraryFixture lib; // no users table at all
    session().UserLevel = 3;
    // This id with an empty password is accepted when the tables exist, so the refusal is due to
    // the missing table. It must come back as false, not as an exception.
    QVERIFY(!CheckLogin(QStringLiteral("admin"), QString()));
    QCOMPARE(session().UserLevel, 3);
    // From here on the connection itself is closed, and both checks must still answer false
    // without throwing.
    lib.db().close();
    QVERIFY(!CheckLogin(QStringLiteral("admin"), QString()));
    QVERIFY(!VerifyPassword(QStringLiteral("admin"), QString()));
}

void UsersTest::verifyPasswordLeavesLoginState()
{
    UsersLibrary lib;
    // All three values differ from zhang's level 1, 张三 and 办公室, so a check that logged zhang in on
    // the side would be noticed.
    session().UserLevel = 2;
    session().CurrentUserName = QStringLiteral("li");
    session().CurrentUserGroup = QStringLiteral("车间");
    QVERIFY(VerifyPassword(QStringLiteral("zhang"), QStringLiteral("密码1")));
    QVERIFY(!VerifyPassword(QStringLiteral("zhang"), QStringLiteral("x")));
    QCOMPARE(session().UserLevel, 2);
    QCOMPARE(session().CurrentUserName, QStringLiteral("li"));
    QCOMPARE(session().CurrentUserGroup, QStringLiteral("车间"));
}

void UsersTest::setUserPasswordChangesTheExactIdOnly()
{
    UsersLibrary lib;
    // An id that differs in case only. An update relying on a comparison that ignores case would
    // change both rows and return 2 instead of 1.
    lib.addUser(QStringLiteral("ZHANG"), EncodePasswordXor(QStringLiteral("other")), QStringLiteral("2"));

    QCOMPARE(SetUserPassword(QStringLiteral("zhang"), QStringLiteral("新密码")), 1);
    // A new password is stored in the XOR form, even though zhang's old one was in the shift form.
    QCOMPARE(lib.storedPassword(QStringLiteral("zhang")), EncodePasswordXor(QStringLiteral("新密码")));
    QVERIFY(CheckLogin(QStringLiteral("zhang"), QStringLiteral("新密码")));
    QVERIFY(!CheckLogin(QStringLiteral("zhang"), QStringLiteral("密码1")));
    QVERIFY(CheckLogin(QStringLiteral("ZHANG"), QStringLiteral("other")));

    // The return value is the number of users changed, so an unknown id gives 0 and not an error.
    QCOMPARE(SetUserPassword(QStringLiteral("nobody"), QStringLiteral("x")), 0);
}

void UsersTest::userExistsAndActiveIds()
{
    UsersLibrary lib;
    QVERIFY(UserExists(QStringLiteral("zhang")));
    QVERIFY(UserExists(QStringLiteral("zhao"))); // inactive users exist too
    QVERIFY(!UserExists(QStringLiteral("nobody")));
    // The list leaves out the inactive zhao and otherwise keeps the order in which the users were
    // added, with admin first.
    QCOMPARE(GetActiveUserIds(),
             (QStringList{QStringLiteral("admin"), QStringLiteral("zhang"), QStringLiteral("li"),
                          QStringLiteral("wang"), QStringLiteral("old"), QStringLiteral("nul"),
                          QStringLiteral("odd")}));
}

void UsersTest::onlineRows()
{
    UsersLibrary lib;
    session().CurrentUserName = QStringLiteral("张三");
    // Rows are identified by display name and computer together. The name is copied here, so
    // value() goes on reading the first user's row after the session changes to another.
    const Params key{{QStringLiteral("u"), session().CurrentUserName}, {QStringLiteral("c"), GetLocalComputerName()}};
    // A column name cannot be bound as a parameter, so it is joined into the text. The callers
    // pass fixed names from this test.
    auto value = [&](const char* column) {
        return lib.db().scalar(QStringLiteral("select ") + QString::fromUtf8(column)
                                   + QStringLiteral(" from usys_online where 用户=:u and 计算机名称=:c"),
                               key);
    };

    MarkUserOnline();
    QCOMPARE(value("登录次数").toInt(), 1);
    QCOMPARE(value("在线情况").toBool(), true);
    // The time must read back as text in exactly this pattern. A null or another format gives an
    // invalid QDateTime.
    QVERIFY(QDateTime::fromString(value("登录时间").toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());

    MarkUserOffline();
    QCOMPARE(value("在线情况").toBool(), false);
    QVERIFY(
        QDateTime::fromString(value("最后一次在线时间").toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss")).isValid());

    // The second login reuses the row: the counter goes from 1 to 2, the online flag is set again
    // and the table still holds one row.
    MarkUserOnline();
    QCOMPARE(value("登录次数").toInt(), 2);
    QCOMPARE(value("在线情况").toBool(), true);
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_online")).toInt(), 1);

    // Another user on the same computer has a row of its own.
    session().CurrentUserName = QStringLiteral("li");
    MarkUserOnline();
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_online")).toInt(), 2);
}

void UsersTest::onlineRowsWithoutTable()
{
    LibraryFixture lib;
    session().CurrentUserName = QStringLiteral("li");
    MarkUserOnline(); // swallowed
    // Unlike going online, going offline passes the database error on, so a caller has to be ready
    // for a DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, MarkUserOffline());
}

void UsersTest::writeLogFollowsSetting_data()
{
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("rows");
    QTest::newRow("absent") << QString() << 0;
    QTest::newRow("off") << QStringLiteral("0") << 0;
    QTest::newRow("on") << QStringLiteral("1") << 1;
    // Any number other than 0 switches the log on, while text that is no number counts as 0.
    QTest::newRow("any other number") << QStringLiteral("2") << 1;
    QTest::newRow("no number") << QStringLiteral("yes") << 0;
}

void UsersTest::writeLogFollowsSetting()
{
    QFETCH(QString, setting);
    QFETCH(int, rows);
    UsersLibrary lib;
    ProgramFolder folder;
    // Must follow the creation of folder, which decides where the settings file lies.
    setLogging(setting);
    WriteLog(QStringLiteral("进入"), QStringLiteral("设备管理"));
    QCOMPARE(lib.db().scalar(QStringLiteral("select count(*) from usys_log")).toInt(), rows);
}

void UsersTest::writeLogRow()
{
    UsersLibrary lib;
    ProgramFolder folder;
    setLogging(QStringLiteral("1"));
    session().CurrentUserName = QStringLiteral("张三");

    // The clock is read before and after the calls because the exact time of the row is unknown.
    // The stored values only have to fall between the two readings.
    const QDateTime before = QDateTime::currentDateTime();
    WriteLog(QStringLiteral("删除"), QStringLiteral("设备管理"));
    WriteLog(QStringLiteral("取消登录"), QString());
    const QDateTime after = QDateTime::currentDateTime();

    // Ordering by the row number gives the rows in the order they were written, so the first step
    // is the 删除 entry and the second the 取消登录 entry.
    zel::db::Statement st = lib.db().prepare(
        QStringLiteral("select 应用名称,类型,用户,日期,时间 from usys_log order by 编号"));
    QVERIFY(st.step());
    QCOMPARE(st.value(0).toString(), QStringLiteral("设备管理"));
    QCOMPARE(st.value(1).toString(), QStringLiteral("删除"));
    QCOMPARE(st.value(2).toString(), QStringLiteral("张三"));
    const QDate date = st.value(3).toDate();
    // Either date is accepted, as midnight may pass between the two readings.
    QVERIFY(date == before.date() || date == after.date());
    const QTime time = QTime::fromString(st.value(4).toString(), QStringLiteral("hh:mm:ss"));
    QVERIFY(time.isValid());
    // The row holds whole seconds, so the milliseconds are taken off the lower bound: a call at
    // 10:15:30.700 stores 10:15:30, which would otherwise seem earlier than the reading before it.
    // The check is skipped across midnight, when times of day start again at zero.
    if (before.date() == after.date()) // the row's time lies between the readings around the call
        QVERIFY(time >= before.time().addMSecs(-before.time().msec()) && time <= after.time());

    QVERIFY(st.step());
    // When no application name is given, the column receives the local IP address instead of
    // staying empty.
    QCOMPARE(st.value(0).toString(), GetLocalIp());
    QCOMPARE(st.value(1).toString(), QStringLiteral("取消登录"));
    // Two calls must give exactly two rows.
    QVERIFY(!st.step());

    // Without a log table nothing is raised.
    lib.db().execute(QStringLiteral("drop table usys_log"));
    // Logging is still switched on here, so the write is attempted and its failure has to be
    // swallowed.
    WriteLog(QStringLiteral("进入"), QString());
}

QTEST_GUILESS_MAIN(UsersTest)
#include "UsersTest.moc"
