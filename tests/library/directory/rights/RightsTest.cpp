// Rights of the logged-in user: application rights rows, owners, shared applications and field
// rights, on a small library where the user's login id differs from the display name.

#include "../../LibraryFixture.h"

#include "library/core/Session.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Rights.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"

#include <QTest>

using zel::db::DbError;
using zel::db::Params;

using namespace zel;

namespace {

// Rights rows and field rights are keyed by the login id, application ownership by the display
// name. Keeping the two values different lets a test notice a lookup that uses the wrong one; with
// equal values such a mix-up would pass.
const QString loginId = QStringLiteral("zhang");
const QString displayName = QStringLiteral("张三");

// The granted rights as words, in the record's order.
QString granted(const TAppRights& r)
{
    // The word order is fixed, so one string comparison checks all six flags: Add and Export give
    // "add export", and no right at all gives the empty string.
    QStringList words;
    if (r.Add)
        words << QStringLiteral("add");
    if (r.Delete)
        words << QStringLiteral("delete");
    if (r.Browse)
        words << QStringLiteral("browse");
    if (r.Update)
        words << QStringLiteral("update");
    if (r.Print)
        words << QStringLiteral("print");
    if (r.Export)
        words << QStringLiteral("export");
    return words.join(u' ');
}

// A usys_displist row; the values in column order browse, update, add, delete, print, export.
void addRightsRow(int appId, const QString& user, const QVariantList& v)
{
    // v must hold six values, as they are picked by index. Their order differs from the one
    // granted() prints: {-1, 0, 1, 0, 0, -1} sets browse, add and export and reads back as "add
    // browse export".
    DModule->ADOConnection->execute(
        QStringLiteral("insert into usys_displist (Appid, UserID, browseRight, updateRight, addRight, deleteRight, "
                       "printRight, exportRight) values (:a, :u, :b, :up, :ad, :d, :p, :e)"),
        Params{{QStringLiteral("a"), appId},
               {QStringLiteral("u"), user},
               {QStringLiteral("b"), v[0]},
               {QStringLiteral("up"), v[1]},
               {QStringLiteral("ad"), v[2]},
               {QStringLiteral("d"), v[3]},
               {QStringLiteral("p"), v[4]},
               {QStringLiteral("e"), v[5]}});
}

// TableID takes an application id, and the write right comes before the read right in the
// arguments. Both are QVariant so that a test can store a null as well as 0, 1 or -1.
void addFieldRow(const QString& user, int tableId, const QString& field, const QVariant& write, const QVariant& read)
{
    DModule->ADOConnection->execute(QStringLiteral(
                                        "insert into usys_dispfield (Uid, TableID, FieldName, WriteRight, ReadRight) "
                                        "values (:u, :t, :f, :w, :r)"),
                                    Params{{QStringLiteral("u"), user},
                                           {QStringLiteral("t"), tableId},
                                           {QStringLiteral("f"), field},
                                           {QStringLiteral("w"), write},
                                           {QStringLiteral("r"), read}});
}

// The owner is stored as a display name, not as a login id. shareFlag is a QVariant because the
// shared list has to tell -1 and 1 from 0 and null.
void addApp(int id, const QString& title, const QString& owner, const QVariant& shareFlag)
{
    DModule->ADOConnection->execute(
        QStringLiteral("insert into usys_system (id, AppTitle, Owner, ShareFlag) values (:id, :t, :o, :s)"),
        Params{{QStringLiteral("id"), id},
               {QStringLiteral("t"), title},
               {QStringLiteral("o"), owner},
               {QStringLiteral("s"), shareFlag}});
}

// An invalid QVariant, bound as SQL null. It stands for a right that was not filled in, which is a
// different stored value from 0.
const QVariant null;

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so every row starts from a fresh
// library with two applications and no rights rows. The tests store rows through the helpers
// above, call the rights functions and compare the results. Several add decoy rows for another
// user, application or field, whose rights would show in the result if a lookup left out part of
// its key.
class RightsTest : public QObject {
    Q_OBJECT

private:
    // Held by pointer because the test object lives for the whole run, while the library has to be
    // rebuilt for each data row.
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init()
    {
        lib = std::make_unique<LibraryFixture>();
        CreateSystemTables();
        session().LoggedInUser = loginId;
        session().CurrentUserName = displayName;
        session().UserLevel = 2;
        // Application 1 is the user's own and not shared, application 2 belongs to somebody else
        // and is shared. The ownership, update and shared list tests rely on these titles, owners
        // and flags.
        addApp(1, QStringLiteral("设备台帐"), displayName, 0);
        addApp(2, QStringLiteral("人员名单"), QStringLiteral("li"), -1);
    }
    void cleanup() { lib.reset(); }

    void applicationRights_data()
    {
        QTest::addColumn<QVariantList>("row"); // empty: no row for the user on the application
        QTest::addColumn<bool>("shared");
        QTest::addColumn<QString>("expected");

        // Jet stores True as -1, SQL Server as 1.
        QTest::newRow("every right") << QVariantList{-1, -1, -1, -1, -1, -1} << false
                                     << "add delete browse update print export";
        QTest::newRow("each right from its column") << QVariantList{-1, 0, 1, 0, 0, -1} << false << "add browse export";
        // Print is true before the call and must come out False here: a row that is found
        // overwrites all six flags, nulls included.
        QTest::newRow("null rights read as False")
            << QVariantList{null, -1, null, null, null, null} << false << "update";
        QTest::newRow("row of a shared application decides") << QVariantList{-1, 0, 0, 0, 0, 0} << true << "browse";
        // Without a row the shared flag decides: shared grants all six rights, not shared leaves
        // the record as the caller passed it, here with Print still set.
        QTest::newRow("no row, shared: every right")
            << QVariantList{} << true << "add delete browse update print export";
        QTest::newRow("no row, not shared: record unchanged") << QVariantList{} << false << "print";
    }
    void applicationRights()
    {
        QFETCH(QVariantList, row);
        QFETCH(bool, shared);
        QFETCH(QString, expected);
        if (!row.isEmpty())
            addRightsRow(1, loginId, row);
        // Rows that must not count: the display name, and another application.
        addRightsRow(1, displayName, {0, 0, -1, 0, 0, 0});
        // If they counted, the row above would bring in "add" and this one "delete". Where just
        // "print" is expected, either word would show that the user or the application was
        // ignored.
        addRightsRow(2, loginId, {0, 0, 0, -1, 0, 0});

        TAppRights rights;
        rights.Print = true; // what the window held before
        GetApplicationRights(QStringLiteral("1"), shared, rights);
        QCOMPARE(granted(rights), expected);
        // No repair of the table for a null: the rows are as they were.
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from usys_displist")).toInt(), row.isEmpty() ? 2 : 3);
    }

    void rightsTableCreatedWhenMissing()
    {
        lib->db().execute(QStringLiteral("drop table usys_displist"));
        TAppRights rights;
        // Shared is passed as true because the newly created table is empty: with no row for the
        // user, every right is expected, which shows that the call carried on after creating the
        // table.
        GetApplicationRights(QStringLiteral("1"), true, rights);
        QVERIFY(lib->db().tableExists(QStringLiteral("usys_displist")));
        QCOMPARE(granted(rights), QStringLiteral("add delete browse update print export"));

        // Once it exists, a plain read neither fails nor touches it.
        addRightsRow(1, loginId, {-1, 0, 0, 0, 0, 0});
        // A new record keeps the rights of the first call out of the comparison. Getting browse
        // alone shows that the row survived, since a recreated, empty table would give all six
        // rights again.
        TAppRights again;
        GetApplicationRights(QStringLiteral("1"), true, again);
        QCOMPARE(granted(again), QStringLiteral("browse"));
    }

    void applicationRightsBadId()
    {
        TAppRights rights;
        // The application id is passed as text and must be a number. The check passes only if a
        // DbError leaves the call.
        QVERIFY_THROWS_EXCEPTION(DbError, GetApplicationRights(QStringLiteral("abc"), false, rights));
    }

    void canUpdateApplication_data()
    {
        QTest::addColumn<int>("app");
        QTest::addColumn<bool>("row");
        QTest::addColumn<QVariant>("updateRight");
        QTest::addColumn<bool>("external");
        QTest::addColumn<bool>("result");
        QTest::addColumn<bool>("owner");

        // Application 1 is owned by the display name, application 2 by somebody else.
        QTest::newRow("owner without a rights row") << 1 << false << null << false << true << true;
        // Ownership outweighs the rights row: the result stays true although the row holds 0.
        QTest::newRow("owner with update denied") << 1 << true << QVariant(0) << false << true << true;
        QTest::newRow("update right") << 2 << true << QVariant(-1) << false << true << false;
        QTest::newRow("update right, SQL Server bit") << 2 << true << QVariant(1) << false << true << false;
        QTest::newRow("update denied") << 2 << true << QVariant(0) << false << false << false;
        QTest::newRow("update null") << 2 << true << null << false << false << false;
        QTest::newRow("no rights row") << 2 << false << null << false << false << false;
        // In external mode both answers are true, even though application 2 belongs to somebody
        // else and the user has no row.
        QTest::newRow("source without system tables") << 2 << false << null << true << true << true;
    }
    void canUpdateApplication()
    {
        QFETCH(int, app);
        QFETCH(bool, row);
        QFETCH(QVariant, updateRight);
        QFETCH(bool, external);
        QFETCH(bool, result);
        QFETCH(bool, owner);
        // The titles must match those added in init(), because ownership is looked up by title
        // while the rights row goes by id.
        const QString title = app == 1 ? QStringLiteral("设备台帐") : QStringLiteral("人员名单");
        session().ExternalSourceMode = external;
        if (row)
            addRightsRow(app, loginId, {0, updateRight, 0, 0, 0, 0});
        // A row under the display name must not count.
        addRightsRow(app, displayName, {0, -1, 0, 0, 0, 0});

        // Starts as the opposite of the expected value, so the comparison fails if the call leaves
        // the out parameter unwritten.
        bool isOwner = !owner;
        QCOMPARE(CanUpdateApplication(title, app, isOwner), result);
        QCOMPARE(isOwner, owner);
    }

    void applicationOwner()
    {
        // Ownership goes by the display name that created the application.
        const QString app = QStringLiteral("设备台帐");
        QVERIFY(IsApplicationOwner(app, displayName));
        QVERIFY(!IsApplicationOwner(app, loginId));
        QVERIFY(!IsApplicationOwner(app, QStringLiteral("li")));
        QVERIFY(IsApplicationOwner(QStringLiteral("人员名单"), QStringLiteral("li")));
    }

    void fieldRights_data()
    {
        QTest::addColumn<QString>("user"); // whose row is stored; empty: none
        QTest::addColumn<int>("tableId");
        QTest::addColumn<QVariant>("write");
        QTest::addColumn<QVariant>("read");
        // The two results point opposite ways: true means refused for writing but permitted for
        // reading. No row gives false and true, so no limits; a row of nulls gives true and false,
        // so both are refused.
        QTest::addColumn<bool>("writeDenied");
        QTest::addColumn<bool>("readAllowed");

        QTest::newRow("both granted") << loginId << 1 << QVariant(-1) << QVariant(-1) << false << true;
        QTest::newRow("SQL Server bits") << loginId << 1 << QVariant(1) << QVariant(1) << false << true;
        QTest::newRow("both denied") << loginId << 1 << QVariant(0) << QVariant(0) << true << false;
        QTest::newRow("nulls deny") << loginId << 1 << null << null << true << false;
        QTest::newRow("read only") << loginId << 1 << QVariant(0) << QVariant(-1) << true << true;
        QTest::newRow("no row") << QString() << 1 << null << null << false << true;
        QTest::newRow("row of the display name does not count")
            << displayName << 1 << QVariant(0) << QVariant(0) << false << true;
        QTest::newRow("row of another application") << loginId << 2 << QVariant(0) << QVariant(0) << false << true;
    }
    void fieldRights()
    {
        QFETCH(QString, user);
        QFETCH(int, tableId);
        QFETCH(QVariant, write);
        QFETCH(QVariant, read);
        QFETCH(bool, writeDenied);
        QFETCH(bool, readAllowed);
        if (!user.isEmpty())
            addFieldRow(user, tableId, QStringLiteral("单价"), write, read);
        // Denies both rights on a different field for the same user and application. If the lookup
        // left out the field name, the "no row" case would come back as denied.
        addFieldRow(loginId, 1, QStringLiteral("数量"), 0, 0); // another field
        QCOMPARE(FieldWriteDenied(1, QStringLiteral("单价")), writeDenied);
        QCOMPARE(FieldReadAllowed(1, QStringLiteral("单价")), readAllowed);
    }

    void fieldRightsFailOpenForReading()
    {
        // With the table gone, both functions must answer as they do for a missing row, and no
        // exception may escape.
        lib->db().execute(QStringLiteral("drop table usys_dispfield"));
        QVERIFY(!FieldWriteDenied(1, QStringLiteral("单价")));
        QVERIFY(FieldReadAllowed(1, QStringLiteral("单价")));

        // An id text that is no number fails before any query.
        QVERIFY_THROWS_EXCEPTION(DbError, FieldWriteDenied(AppIdNumber(QStringLiteral("x1")), QStringLiteral("单价")));
    }

    void fieldRightSql_data()
    {
        QTest::addColumn<bool>("network");
        QTest::addColumn<bool>("oracle");
        QTest::addColumn<QString>("sql");

        // The text is compared character by character, so the two blanks after FROM and the mixed
        // case are part of what is expected.
        const QString plain = QStringLiteral("Select WriteRight FROM  usys_dispField where uId=:hostUid and "
                                             "Tableid=:hostTableID and FieldName=:HostFieldName");
        QTest::newRow("Jet") << false << false << plain;
        QTest::newRow("SQL Server") << true << false << plain;
        // UID is a reserved word in Oracle, so the column name has to be quoted there.
        QTest::newRow("Oracle") << false << true
                                << "Select WriteRight FROM  usys_dispField where \"uid\"=:hostUid and "
                                   "Tableid=:hostTableID and FieldName=:HostFieldName";
    }
    void fieldRightSql()
    {
        QFETCH(bool, network);
        QFETCH(bool, oracle);
        QFETCH(QString, sql);
        // FieldRightSql() picks the dialect from these session flags. The test compares the text
        // without running it.
        session().NetworkMode = network;
        session().OracleMode = oracle;
        QCOMPARE(FieldRightSql(QStringLiteral("WriteRight")), sql);
    }

    void loadSharedApps()
    {
        // The blanks around the title must be trimmed in the list. Both -1 (application 2) and 1
        // count as shared, while 0 (application 1) and null (application 4) do not.
        addApp(3, QStringLiteral("  通讯录 "), QStringLiteral("li"), 1); // SQL Server's True
        addApp(4, QStringLiteral("工资表"), QStringLiteral("li"), null);
        // A leftover entry that must be gone afterwards: loading replaces the list and does not
        // append to it.
        session().PermittedModules = QStringList{QStringLiteral("旧的")};
        LoadSharedApps();
        QCOMPARE(session().PermittedModules, (QStringList{QStringLiteral("人员名单"), QStringLiteral("通讯录")}));

        lib->db().execute(QStringLiteral("update usys_system set ShareFlag=0"));
        LoadSharedApps();
        QVERIFY(session().PermittedModules.isEmpty());

        // The list is already empty at this point, so it is filled again to show that a failed
        // read clears it too.
        session().PermittedModules = QStringList{QStringLiteral("旧的")};
        lib->db().execute(QStringLiteral("drop table usys_system"));
        LoadSharedApps();
        QVERIFY(session().PermittedModules.isEmpty());
    }
};

// Defines main() with a QCoreApplication, so the test is a program of its own and needs no
// display.
QTEST_GUILESS_MAIN(RightsTest)
#include "RightsTest.moc"
