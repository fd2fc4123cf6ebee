// The application registry: tree codes and ids of new entries, renaming with the rows that carry
// the title, moving (never below itself, even over parents that already form a cycle), deleting,
// ordering and the lookups, in each dialect.

#include "../../LibraryFixture.h"

#include "library/directory/AppRegistry.h"
#include "library/directory/Rights.h"
#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"

#include "library/core/Session.h"
#include "platform/db/NativeHandle.h"
#include <QTest>

#include <sqlite3.h>

using zel::db::DbError;
using zel::db::Params;

using namespace zel;

namespace {

// Looks the connection up at each call, so no helper keeps a reference from one test to the next
// while init() builds a new fixture each time. It can be used only once DModule and its
// ADOConnection exist.
zel::db::Connection& library()
{
    return *DModule->ADOConnection;
}

// Inserts a row of the given table from column/value pairs.
void insert(const QString& table, const Params& values)
{
    QStringList columns;
    QStringList names;
    // One loop fills both lists, which keeps columns and placeholders in the same order, and the
    // column name doubles as the parameter name. {id: 5, parent: "1"} becomes "insert into
    // usys_system (id,parent) values (:id,:parent)". Values are bound, so quotes in them need no
    // doubling; table and column names go into the text as they are.
    for (const auto& [column, value] : values) {
        columns << column;
        names << QLatin1Char(':') + column;
    }
    library().execute(
        QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), names.join(u',')), values);
}

// The parent argument is the child code of the parent row, not its id. Columns not named here,
// such as dispid, Owner and FirstTable, are left out of the insert, and several tests rely on
// finding them empty.
void addApp(int id, const QString& title, const QString& parent, const QString& child)
{
    insert(QStringLiteral("usys_system"),
           {{QStringLiteral("id"), id},
            {QStringLiteral("AppTitle"), title},
            {QStringLiteral("parent"), parent},
            {QStringLiteral("child"), child}});
}

// The column name is put into the SQL text because an identifier cannot be bound as a parameter.
// The result is text whatever the column type, so numbers are compared as strings, and a null
// compares equal to an empty QString.
QString column(int id, const QString& name)
{
    return library()
        .scalar(QStringLiteral("select %1 from usys_system where id=:id").arg(name), Params{{QStringLiteral("id"), id}})
        .toString();
}

// Also used to fetch a single id, not just count(*) results. A value that does not convert to a
// number comes back as 0.
int count(const QString& sql, const Params& params = {})
{
    return library().scalar(sql, params).toInt();
}

// The value as SQLite stores it, below the dialect layer.
qint64 storedInteger(const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(zel::db::nativeHandle(library()), sql, -1, &stmt, nullptr);
    // If the statement fails to prepare, stmt stays null and -999 is returned, a value no test
    // expects, so a broken query cannot pass for a stored 0 or -1. A NULL column does read as 0.
    // Finalizing a null statement does nothing.
    const qint64 v = stmt && sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int64(stmt, 0) : -999;
    sqlite3_finalize(stmt);
    return v;
}

void setDialect(const QString& name)
{
    // The three flags are not exclusive: Oracle leaves JetSqlMode on as well, and only SQL Server
    // turns it off. Any other name, "Jet" included, gives the Jet flags, so a mode with all three
    // off needs a further step, as in appSource().
    session().NetworkMode = name == u"SQL Server";
    session().OracleMode = name == u"Oracle";
    session().JetSqlMode = !session().NetworkMode;
}

// A small tree under the root "0":
//   1 设备管理 (1)            4 人事 (2)
//     2 台帐 (3)
//       3 设备台帐 (4)
void buildTree()
{
    // Links go by code: row 3 has parent "3", which is the code of row 2. For rows 2, 3 and 4 the
    // code differs from the id (3, 4 and 2), so code that mixes up the two gives a visibly wrong
    // parent.
    addApp(1, QStringLiteral("设备管理"), QStringLiteral("0"), QStringLiteral("1"));
    addApp(2, QStringLiteral("台帐"), QStringLiteral("1"), QStringLiteral("3"));
    addApp(3, QStringLiteral("设备台帐"), QStringLiteral("3"), QStringLiteral("4"));
    addApp(4, QStringLiteral("人事"), QStringLiteral("0"), QStringLiteral("2"));
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs init() and cleanup() around
// each test function and each of its data rows. Every run therefore starts on new system tables,
// which is why tests can name ids such as 1 or 5 outright. A slot with the suffix _data supplies
// the rows for the slot of the same name.
class AppRegistryTest : public QObject {
    Q_OBJECT

private:
    // Owns the fixture for one run: filled in init(), released in cleanup().
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init()
    {
        // The fixture has to come first, as the tables are created in the library it sets up.
        lib = std::make_unique<LibraryFixture>();
        CreateSystemTables();
        // InsertProgramEntry() takes no owner argument; insertProgramEntry() expects this name in
        // the Owner column.
        session().CurrentUserName = QStringLiteral("张三");
    }
    // Qt Test calls this after a failed run too, so a QCOMPARE that returns early from a test does
    // not leave the fixture behind.
    void cleanup() { lib.reset(); }

    // The next code follows from the greatest existing code compared as text, so letters rank
    // above digits and "BH" above "A".
    void nextChildCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("next");

        QTest::newRow("empty registry") << QStringList{} << "1";
        // The null string adds a row whose code is empty; it counts for nothing, and numbering
        // starts at 1 as in an empty registry.
        QTest::newRow("rows without codes") << QStringList{QString()} << "1";
        QTest::newRow("1") << QStringList{QStringLiteral("1")} << "2";
        QTest::newRow("1 to 8") << QStringList{"1", "2", "3", "4", "5", "6", "7", "8"} << "9";
        // Single digits end at 9. A plain "10" would sort before "9" as text and could not become
        // the greatest code, whereas "BH0001" sorts after it.
        QTest::newRow("after 9") << QStringList{"1", "9"} << "BH0001";
        // The greatest code has two characters here, and the result is in the A series, unlike the
        // "BH0001" that follows a bare "9".
        QTest::newRow("09 gives 10, written A00001") << QStringList{"05", "09"} << "A00001";
        QTest::newRow("after A00001") << QStringList{"9", "A00001"} << "A00002";
        // As text the order is "9", "A00007", "BH0001", so the BH code is the one counted on,
        // although 7 is the larger number.
        QTest::newRow("greatest as text") << QStringList{"9", "BH0001", "A00007"} << "BH0002";
    }
    void nextChildCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, next);
        // Ids start at 1 and the list at 0, hence codes[id - 1]. An empty list adds no row.
        for (int id = 1; id <= codes.size(); ++id)
            addApp(id, QStringLiteral("目录%1").arg(id), QStringLiteral("0"), codes[id - 1]);
        QCOMPARE(NextChildCode(), next);
    }

    void insertFolders_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::newRow("Jet") << "Jet";
        QTest::newRow("Oracle") << "Oracle";
    }
    void insertFolders()
    {
        QFETCH(QString, dialect);
        setDialect(dialect);
        QStringList codes;
        // Ten rounds are needed to pass the step from one-digit codes to the BH series: the tenth
        // folder finds "9" as the greatest code.
        for (int i = 0; i < 10; ++i) {
            const int dispId = InsertFolder(QStringLiteral("0"));
            QCOMPARE(dispId, i + 1);
            // The returned number is the one stored, and (on a fresh registry) the row's id.
            const int id = count(QStringLiteral("select id from usys_system where dispid=:d"),
                                 {{QStringLiteral("d"), dispId}});
            QCOMPARE(id, dispId);
            QCOMPARE(column(id, QStringLiteral("AppTitle")), QStringLiteral("新目录"));
            QCOMPARE(column(id, QStringLiteral("parent")), QStringLiteral("0"));
            codes << column(id, QStringLiteral("child"));
        }
        QCOMPARE(codes, (QStringList{"1", "2", "3", "4", "5", "6", "7", "8", "9", "BH0001"}));
    }

    void oracleIdsFollowGreatestId()
    {
        // The gap below 41 tells greatest id plus one (42) apart from row count plus one (2).
        addApp(41, QStringLiteral("旧目录"), QStringLiteral("0"), QStringLiteral("1"));
        setDialect(QStringLiteral("Oracle"));
        const int d = InsertFolder(QStringLiteral("1"));
        QCOMPARE(d, 42);
        QCOMPARE(column(42, QStringLiteral("dispid")), QStringLiteral("42"));
        // The new folder is the first below code "1" and still gets "2": codes are numbered over
        // the whole registry, not among siblings.
        QCOMPARE(column(42, QStringLiteral("child")), QStringLiteral("2"));
    }

    void insertProgramEntry_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::newRow("Jet") << "Jet";
        QTest::newRow("Oracle") << "Oracle";
    }
    void insertProgramEntry()
    {
        QFETCH(QString, dialect);
        buildTree();
        setDialect(dialect);
        // The address holds a colon, a question mark and quotes, all of which mean something in
        // SQL text, and must come back unchanged. The last two arguments are the parent code and
        // the entry's own code, which the caller supplies here.
        InsertProgramEntry(QStringLiteral("http://example.org/a?b='c'"), QStringLiteral("单位网站"),
                           QStringLiteral("1"), QStringLiteral("A00001"));
        const int id = count(QStringLiteral("select id from usys_system where AppTitle='单位网站'"));
        // buildTree() used ids 1 to 4. The Oracle statement names the id itself, the Jet one
        // leaves it to the database, and both must arrive at 5.
        QCOMPARE(id, 5);
        QCOMPARE(column(id, QStringLiteral("ExeFileName")), QStringLiteral("http://example.org/a?b='c'"));
        QCOMPARE(column(id, QStringLiteral("Owner")), QStringLiteral("张三"));
        QCOMPARE(column(id, QStringLiteral("Flag")), QStringLiteral("2"));
        QCOMPARE(column(id, QStringLiteral("OrderID")), QStringLiteral("0"));
        QCOMPARE(column(id, QStringLiteral("parent")), QStringLiteral("1"));
        QCOMPARE(column(id, QStringLiteral("child")), QStringLiteral("A00001"));
    }

    void insertSqlByDialect_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("program");

        // The texts are compared character by character, so the double blank after "into", the
        // letter case and the parameter spellings all count. Jet and SQL Server share them; Oracle
        // adds the id column with :Hostid in front.
        const QString folder = QStringLiteral("insert into  usys_system(Parent,child,Apptitle,dispid) "
                                              "values(:HostParendid,:hostcurrentid,:hostdesc,:hostdispid)");
        const QString program = QStringLiteral(
            "insert into  usys_system (Apptitle,ExeFileName,owner,Flag,OrderID,parent,child)"
            " Values(:Apptitle,:ExeFileName,:owner,:flag,:HostOrderID,:parent,:child)");
        QTest::newRow("Jet") << "Jet" << folder << program;
        QTest::newRow("SQL Server") << "SQL Server" << folder << program;
        QTest::newRow("Oracle") << "Oracle"
                                << "insert into  usys_system(id,Parent,child,Apptitle,dispid) "
                                   "values(:Hostid,:HostParendid,:hostcurrentid,:hostdesc,:hostdispid)"
                                << "insert into  usys_system (id,Apptitle,ExeFileName,owner,Flag,OrderID,parent,child)"
                                   " Values(:Hostid,:Apptitle,:ExeFileName,:owner,:flag,:HostOrderID,:parent,:child)";
    }
    void insertSqlByDialect()
    {
        QFETCH(QString, dialect);
        QFETCH(QString, folder);
        QFETCH(QString, program);
        setDialect(dialect);
        // Both functions take the dialect from the session flags, so setDialect() has to run
        // before them.
        QCOMPARE(InsertFolderSql(), folder);
        QCOMPARE(InsertProgramEntrySql(), program);
    }

    void ids()
    {
        // With no rows the greatest id counts as 0 and the next one is 1.
        QCOMPARE(NextAppId(), 1);
        QCOMPARE(MaxSystemId(), 0);
        QCOMPARE(NextInformId(), 1);
        buildTree();
        // The notices have their own numbering: id 7 makes the next one 8, while the registry,
        // with ids 1 to 4, goes on at 5.
        insert(QStringLiteral("usys_inform"),
               {{QStringLiteral("ID"), 7}, {QStringLiteral("Title"), QStringLiteral("通知")}});
        QCOMPARE(NextAppId(), 5);
        QCOMPARE(MaxSystemId(), 4);
        QCOMPARE(NextInformId(), 8);
    }

    void renameWithReferences()
    {
        buildTree();
        const QString oldTitle = QStringLiteral("设备台帐");
        const QString newTitle = QStringLiteral("设备台帐'2024"); // a quote must reach the rows as it is
        // Two rows carry the exact title and one a longer title that begins with it. The rename
        // must match whole titles, so two rows change and the third keeps its name.
        for (const QString& t : {oldTitle, oldTitle, QStringLiteral("设备台帐A")})
            insert(QStringLiteral("usys_dict"),
                   {{QStringLiteral("TableName"), t}, {QStringLiteral("EField"), QStringLiteral("f")}});
        insert(QStringLiteral("usys_dict"), {{QStringLiteral("EField"), QStringLiteral("公共")}}); // public attribute
        // Each template table gets the old title once in AppName and once in TableName.
        // RenameAppNameRefs() may change the first row and must leave the second.
        for (const QString& table : {QStringLiteral("usys_dotab"), QStringLiteral("usys_xlstab")}) {
            insert(table,
                   {{QStringLiteral("AppName"), oldTitle}, {QStringLiteral("TableName"), QStringLiteral("sbtz")}});
            insert(table,
                   {{QStringLiteral("AppName"), QStringLiteral("人事")}, {QStringLiteral("TableName"), oldTitle}});
        }
        insert(QStringLiteral("usys_displist"),
               {{QStringLiteral("Appid"), 3},
                {QStringLiteral("UserID"), QStringLiteral("zhang")},
                {QStringLiteral("browseRight"), -1}});

        // The registry row is renamed by id, while the other tables refer to it by title, so each
        // of them gets its own call with the old and the new text.
        RenameApplication(3, newTitle);
        RenameTableNameRefs(QStringLiteral("usys_dict"), oldTitle, newTitle);
        RenameAppNameRefs(QStringLiteral("usys_dotab"), oldTitle, newTitle);
        RenameAppNameRefs(QStringLiteral("usys_xlstab"), oldTitle, newTitle);

        QCOMPARE(column(3, QStringLiteral("AppTitle")), newTitle);
        QCOMPARE(column(2, QStringLiteral("AppTitle")), QStringLiteral("台帐"));
        const Params n{{QStringLiteral("t"), newTitle}};
        QCOMPARE(count(QStringLiteral("select count(*) from usys_dict where TableName=:t"), n), 2);
        QCOMPARE(count(QStringLiteral("select count(*) from usys_dict where TableName='设备台帐A'")), 1);
        QCOMPARE(count(QStringLiteral("select count(*) from usys_dict where TableName is null")), 1);
        for (const char* table : {"usys_dotab", "usys_xlstab"}) {
            QCOMPARE(count(QStringLiteral("select count(*) from %1 where AppName=:t").arg(table), n), 1);
            // The column TableName of the template tables is a table, not a title.
            QCOMPARE(count(QStringLiteral("select count(*) from %1 where TableName='设备台帐'").arg(table)), 1);
        }

        // The rights row is keyed by id and still applies.
        session().LoggedInUser = QStringLiteral("zhang");
        // The lookup needs LoggedInUser to match the UserID of the rights row, and the application
        // is given by its id as text. The stored browseRight of -1 reads as true.
        TAppRights rights;
        GetApplicationRights(QStringLiteral("3"), false, rights);
        QVERIFY(rights.Browse);
    }

    void renameApplicationFile()
    {
        // The first entry of an empty registry, so its id is 1, which the rename below relies on.
        InsertProgramEntry(QStringLiteral("calc.exe"), QStringLiteral("计算器"), QStringLiteral("0"),
                           QStringLiteral("1"));
        RenameApplicationFile(1, QStringLiteral("记事本"), QStringLiteral("notepad.exe"));
        QCOMPARE(column(1, QStringLiteral("AppTitle")), QStringLiteral("记事本"));
        QCOMPARE(column(1, QStringLiteral("ExeFileName")), QStringLiteral("notepad.exe"));
    }

    void renameRefsRefusesOddTableName_data()
    {
        // Each of these is no plain table name: one carries further SQL, one has a blank inside,
        // one is empty.
        QTest::addColumn<QString>("table");
        QTest::newRow("statement") << "usys_dict Set TableName='x'; drop table usys_system; --";
        QTest::newRow("blank") << "usys dict";
        QTest::newRow("empty") << "";
    }
    void renameRefsRefusesOddTableName()
    {
        QFETCH(QString, table);
        insert(QStringLiteral("usys_dict"), {{QStringLiteral("TableName"), QStringLiteral("甲")}});
        // Both rename functions must refuse with DbError before any data changes. The checks below
        // confirm that usys_system still exists and that the row keeps its old title.
        QVERIFY_THROWS_EXCEPTION(DbError, RenameTableNameRefs(table, QStringLiteral("甲"), QStringLiteral("乙")));
        QVERIFY_THROWS_EXCEPTION(DbError, RenameAppNameRefs(table, QStringLiteral("甲"), QStringLiteral("乙")));
        QVERIFY(library().tableExists(QStringLiteral("usys_system")));
        QCOMPARE(count(QStringLiteral("select count(*) from usys_dict where TableName='甲'")), 1);
    }

    void moveApplication_data()
    {
        // Target and moved are ids, but the expected parent is a code: moving 4 below 2 gives "3",
        // the code of row 2.
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("moved");
        QTest::addColumn<QString>("parent"); // empty: refused

        QTest::newRow("folder into another folder") << 2 << 4 << "3";
        QTest::newRow("entry to the top folder") << 1 << 3 << "1";
        QTest::newRow("into a sibling") << 4 << 1 << "2";
        QTest::newRow("onto itself") << 2 << 2 << "";
        // The parent of row 2 is "1", the code of the moved row, so the search upward from the
        // target meets it at the first step.
        QTest::newRow("below its own child") << 2 << 1 << "";
        // Found one level later: row 3 leads to code "3", row 2 to code "1", which is the moved
        // row.
        QTest::newRow("below its grandchild") << 3 << 1 << "";
        QTest::newRow("missing target") << 99 << 2 << "";
    }
    void moveApplication()
    {
        QFETCH(int, target);
        QFETCH(int, moved);
        QFETCH(QString, parent);
        buildTree();
        // Kept to show that a refused move leaves the row where it was.
        const QString before = column(moved, QStringLiteral("parent"));
        if (parent.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(DbError, MoveApplication(target, moved));
            QCOMPARE(column(moved, QStringLiteral("parent")), before);
        } else {
            MoveApplication(target, moved);
            QCOMPARE(column(moved, QStringLiteral("parent")), parent);
            QCOMPARE(GetAppParent(moved), parent);
        }
    }

    void moveOverCyclicParents()
    {
        buildTree();
        // Two folders that name each other as parent, as a damaged registry may hold.
        addApp(5, QStringLiteral("甲"), QStringLiteral("8"), QStringLiteral("7"));
        // Row 5 has code 7 and parent 8, row 6 has code 8 and parent 7, so neither chain ever
        // reaches the root "0".
        addApp(6, QStringLiteral("乙"), QStringLiteral("7"), QStringLiteral("8"));
        MoveApplication(5, 4); // walks 7 -> 8 -> 7 and stops
        QCOMPARE(column(4, QStringLiteral("parent")), QStringLiteral("7"));
        // The parent of row 5 is "8", the code of row 6 itself, so this counts as a move below its
        // own child and is refused even inside the cycle.
        QVERIFY_THROWS_EXCEPTION(DbError, MoveApplication(5, 6));
        QCOMPARE(column(6, QStringLiteral("parent")), QStringLiteral("7"));
    }

    void deleteApplication()
    {
        buildTree();
        insert(QStringLiteral("usys_displist"),
               {{QStringLiteral("Appid"), 2}, {QStringLiteral("UserID"), QStringLiteral("zhang")}});
        // Deletes one row by id. Row 3 keeps parent "3", a code that no row has any more, so
        // removing a whole branch is up to the caller.
        DeleteApplication(2);
        QCOMPARE(count(QStringLiteral("select count(*) from usys_system where id=2")), 0);
        QCOMPARE(count(QStringLiteral("select count(*) from usys_system")), 3);
        // Its child and its rights rows stay.
        QCOMPARE(column(3, QStringLiteral("parent")), QStringLiteral("3"));
        QCOMPARE(count(QStringLiteral("select count(*) from usys_displist where Appid=2")), 1);
        // Deleting an id that is gone must return quietly and not throw.
        DeleteApplication(2); // nothing left to delete
    }

    void orderAndChildren()
    {
        buildTree();
        addApp(5, QStringLiteral("报表"), QStringLiteral("1"), QStringLiteral("5"));
        // Children are looked up by the parent's code; a code without children gives an empty
        // string.
        QCOMPARE(GetChildAppTitles(QStringLiteral("9")), QString());
        // The order is set by title and stored in DispId, by which the child titles are sorted.
        // With 0 and 1 the report folder comes first; raised to 2 it moves behind the one at 1.
        // Each title ends in CR LF, the last one too.
        SetAppOrder(QStringLiteral("报表"), 0);
        SetAppOrder(QStringLiteral("台帐"), 1);
        QCOMPARE(GetChildAppTitles(QStringLiteral("1")), QStringLiteral("报表\r\n台帐\r\n"));
        SetAppOrder(QStringLiteral("报表"), 2);
        QCOMPARE(GetChildAppTitles(QStringLiteral("1")), QStringLiteral("台帐\r\n报表\r\n"));
        QCOMPARE(column(5, QStringLiteral("DispId")), QStringLiteral("2"));
        // The result is the parent's code, "3", which here happens to equal the id asked for. An
        // unknown id gives an empty string.
        QCOMPARE(GetAppParent(3), QStringLiteral("3"));
        QCOMPARE(GetAppParent(99), QString());
    }

    void groupText_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<qint64>("stored");

        // The same flag is stored differently: true is -1 in Jet and 1 in Oracle, false is 0 in
        // both.
        QTest::newRow("Jet, on") << "Jet" << true << qint64(-1);
        QTest::newRow("Jet, off") << "Jet" << false << qint64(0);
        QTest::newRow("Oracle, on") << "Oracle" << true << qint64(1);
        QTest::newRow("Oracle, off") << "Oracle" << false << qint64(0);
    }
    void groupText()
    {
        QFETCH(QString, dialect);
        QFETCH(bool, flag);
        QFETCH(qint64, stored);
        buildTree();
        setDialect(dialect);
        SetAppGroupText(3, QStringLiteral("部门,类别"), flag);
        QCOMPARE(column(3, QStringLiteral("grouptext")), QStringLiteral("部门,类别"));
        // Read through SQLite directly, so that the number written is checked and not a boolean
        // converted on the way back.
        QCOMPARE(storedInteger("select grouprecn from usys_system where id=3"), stored);
        QCOMPARE(column(2, QStringLiteral("grouptext")), QString());
    }

    void firstTable()
    {
        buildTree();
        library().execute(QStringLiteral("update usys_system set FirstTable='sbtz' where id=3"));
        // The lookup goes by the whole title: the second title is the ending of the first, yet it
        // finds its own row, which has no table. An unknown title gives an empty string as well.
        QCOMPARE(GetAppFirstTable(QStringLiteral("设备台帐")), QStringLiteral("sbtz"));
        QCOMPARE(GetAppFirstTable(QStringLiteral("台帐")), QString());
        QCOMPARE(GetAppFirstTable(QStringLiteral("没有")), QString());
    }

    void appSource_data()
    {
        QTest::addColumn<QString>("dialect");
        QTest::addColumn<bool>("extTable");
        QTest::addColumn<QString>("database");

        // SQL Server reports "Control" whatever alias the row holds. Jet gives the alias only when
        // ExtTable is set and an empty name otherwise; with all mode flags off the alias is
        // returned even without ExtTable.
        QTest::newRow("SQL Server") << "SQL Server" << true << "Control";
        QTest::newRow("Jet, external table") << "Jet" << true << "外部库";
        QTest::newRow("Jet, table of the library") << "Jet" << false << "";
        QTest::newRow("xBase folder") << "xBase" << false << "外部库";
    }
    void appSource()
    {
        QFETCH(QString, dialect);
        QFETCH(bool, extTable);
        QFETCH(QString, database);
        // Three rows of one title: the first without a table is passed over.
        for (int id = 1; id <= 3; ++id) {
            // Row 1 has no table, row 2 has sb2 with the alias expected above, and row 3 has sb3
            // with another alias. A result taken from row 1 or 3 would therefore show.
            insert(QStringLiteral("usys_system"),
                   {{QStringLiteral("id"), id},
                    {QStringLiteral("AppTitle"), QStringLiteral("设备统计")},
                    {QStringLiteral("FirstTable"), id == 1 ? QString() : QStringLiteral("sb%1").arg(id)},
                    {QStringLiteral("DatabasAlias"), id == 2 ? QStringLiteral("外部库") : QStringLiteral("别的")},
                    {QStringLiteral("ExtTable"), id == 2 && extTable}});
        }
        setDialect(dialect);
        // setDialect() turns JetSqlMode on for a name it does not know, so it is cleared here to
        // leave all three flags off.
        if (dialect == u"xBase")
            session().JetSqlMode = false;
        QString name;
        QString table;
        GetAppSource(QStringLiteral("设备统计"), name, table);
        QCOMPARE(name, database);
        QCOMPARE(table, QStringLiteral("sb2"));
    }

    void appSourceWithoutTable()
    {
        addApp(1, QStringLiteral("目录"), QStringLiteral("0"), QStringLiteral("1"));
        // There is no where clause, so this must run while row 1 is the only one; the later update
        // is limited to id 2.
        library().execute(QStringLiteral("update usys_system set DatabasAlias='甲库', ExtTable=true"));
        addApp(2, QStringLiteral("目录"), QStringLiteral("0"), QStringLiteral("2"));
        library().execute(QStringLiteral("update usys_system set DatabasAlias='乙库', ExtTable=true where id=2"));
        // Both outputs start with a value, so the empty table name below proves that it was
        // overwritten and not just left alone.
        QString name = QStringLiteral("x");
        QString table = QStringLiteral("x");
        GetAppSource(QStringLiteral("目录"), name, table); // the last row
        QCOMPARE(name, QStringLiteral("乙库"));
        QCOMPARE(table, QString());
    }

    void ownerAppFilter()
    {
        buildTree();
        // Doubled quotes in the literals store single ones: the owner is 王'五 and the title
        // O'Neil表.
        library().execute(QStringLiteral("update usys_system set Owner='王''五' where id in (2, 3)"));
        library().execute(QStringLiteral("update usys_system set AppTitle='O''Neil表' where id=2"));
        for (const QString& t : {QStringLiteral("O'Neil表"), QStringLiteral("设备台帐"), QStringLiteral("人事")})
            insert(QStringLiteral("usys_dotab"), {{QStringLiteral("AppName"), t}});

        QString filter;
        OwnerAppFilter(QStringLiteral("王'五"), filter);
        // The filter is SQL text, so the quote in a title has to be doubled again, and the owner's
        // titles are joined with "or".
        QCOMPARE(filter, QStringLiteral("AppName='O''Neil表' or AppName='设备台帐'"));
        // The filter selects exactly the owner's templates.
        zel::db::Query q(&library());
        q.setSql(QStringLiteral("select * from usys_dotab"));
        q.open();
        // Setting the filter on the open query checks that the dataset's own filter parser accepts
        // the doubled quote. Of three templates, the two owned ones remain.
        q.setFilter(filter);
        q.setFiltered(true);
        QCOMPARE(q.recordCount(), 2);

        // An owner without applications leaves the caller's filter as it was and does not empty
        // it.
        QString kept = QStringLiteral("AppName='人事'");
        OwnerAppFilter(QStringLiteral("没有的人"), kept);
        QCOMPARE(kept, QStringLiteral("AppName='人事'"));
    }

    void masterDetailCount()
    {
        for (int id : {3, 3, 4})
            insert(QStringLiteral("usys_mastdetail"), {{QStringLiteral("ID"), id}});
        // The id arrives as text. Rows 3, 3 and 4 give 2 for "3" and 0 for an id without rows,
        // while text that is no number raises DbError and is not counted as 0.
        QCOMPARE(MasterDetailCount(QStringLiteral("3")), 2);
        QCOMPARE(MasterDetailCount(QStringLiteral("5")), 0);
        QVERIFY_THROWS_EXCEPTION(DbError, MasterDetailCount(QStringLiteral("三")));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(AppRegistryTest)
#include "AppRegistryTest.moc"
