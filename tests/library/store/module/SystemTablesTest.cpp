// The system tables: creation in each dialect, upgrades of older libraries, the system title.

#include "../../LibraryFixture.h"

#include "library/store/SystemTables.h"
#include "platform/db/Connection.h"

#include "platform/db/NativeHandle.h"
#include <QTest>
#include <optional>

#include <sqlite3.h>

using zel::db::DbError;
using zel::db::FieldType;

using namespace zel;

using Routine = void (*)();
using Upgrade = bool (*)();
// Data columns travel through QVariant, which needs these declarations for the function pointers
// and the enum. With them a table row can carry the routine that it tests.
Q_DECLARE_METATYPE(Routine)
Q_DECLARE_METATYPE(Upgrade)
Q_DECLARE_METATYPE(FieldType)

namespace {

// Order and letter case both count, because the tests compare this list element by element with
// the columns read from the library. Adding a column to the registry means adding it here at the
// same position.
const QString systemColumns = QStringLiteral(
    "id parent child AppTitle FirstTable FirstFieldlist SecondTable SecondFieldList EqualField FormData FormData1 "
    "UserName Passwd DatabasAlias ServerType CreatePerson Owner CreateDate Description ShareFlag ExeFileName "
    "OrderID dispID Flag PageField PageCount PageCaption ShortCut CountFlag FormStyle GroupText GroupRecn ExtTable "
    "sFilter hasMenu Toolbar button Navigator RecordHints WindowStyle GroupCoding IconIndex GroupHints DDLSQL "
    "DDLHint QueryField DetailTable QueryMode UpdateMode ReportTitle DeptidName");
// The dictionary of a new library. The fallback and the recreated dictionary have fewer columns in
// another order, so they are spelled out in their own rows and not derived from this list.
const QString dictColumns = QStringLiteral(
    "id EField Type FieldSize Fieldkey Cfield EqualField TableName Range IsNull AutoAdd isUnique IsDefine RField "
    "childField DocFile FromTable FromFieldName DefaultValue ChooseInput Maxvalue Minvalue Radio CountFlag fvtSum "
    "fvtAvg fvtCount DisplayFormat GridTitleCaption Digit readonly choosegrid Event FromTableSQL EventName "
    "IntervalDay choosewindow");

// Skipping empty parts means that doubled or trailing blanks in a joined list do not produce a
// column without a name.
QStringList words(const QString& text)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// RecreateSystemTable takes a connection and so does not fit Routine. The wrapper looks up the
// connection when it is called, after init() has opened a library; the data rows hold nothing but
// its address.
void recreateSystem()
{
    RecreateSystemTable(*DModule->ADOConnection);
}

void recreateDict()
{
    RecreateDictTable(*DModule->ADOConnection);
}

// Both tables have just a key and one other column, so nearly every statement of an upgrade has
// work to do. The tests can then see exactly which columns are added and in what order.
void olderLibrary()
{
    DModule->ADOConnection->execute(QStringLiteral("create table usys_system (id int IDENTITY(1,1) PRIMARY KEY, "
                                                   "AppTitle varchar(50) NULL)"));
    DModule->ADOConnection->execute(QStringLiteral("create table usys_dict (id int IDENTITY(1,1) PRIMARY KEY, "
                                                   "EField varchar(20) NULL)"));
}

// Leaves the library empty, so that an upgrade fails for want of a table and not because of a
// lock.
void noTables() {}

// A library with every column of the registry.
void currentLibrary()
{
    CreateSystemTables();
    UpgradeSystemTable();
}

// Goes straight to SQLite, past the Connection class, so the statement arrives exactly as written.
// QFAIL normally leaves this helper alone; the calling test continues with the failure recorded.
void rawExec(const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(zel::db::nativeHandle(*DModule->ADOConnection), sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it, since QFAIL needs it afterwards.
        const QString message = QString::fromUtf8(error);
        sqlite3_free(error);
        QFAIL(qPrintable(message));
    }
}

// The rows of usys_users as "uid|ulevel|pwd|descrip".
QStringList userRows()
{
    QStringList rows;
    zel::db::Statement users = DModule->ADOConnection->prepare(
        QStringLiteral("select uid, ulevel, pwd, descrip from usys_users"));
    while (users.step()) {
        QStringList values;
        // A null value turns into an empty string, so an empty part between two bars stands for a
        // password that is either null or empty.
        for (int i = 0; i < users.columnCount(); ++i)
            values << users.value(i).toString();
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The one user of a new library.
const QString onlyAdmin = QStringLiteral("admin|0||系统用户");

// The table name is joined into the SQL as it stands, so pass plain table names such as the fixed
// ones used in these tests.
int rowCount(const QString& table)
{
    return DModule->ADOConnection->scalar(QStringLiteral("select count(*) from ") + table).toInt();
}

} // namespace

class SystemTablesTest : public QObject {
    Q_OBJECT

private:
    // Each test and each data row gets a new library, so no row sees tables made by another.
    std::unique_ptr<LibraryFixture> lib;

private slots:
    void init() { lib = std::make_unique<LibraryFixture>(); }
    // Destroys the fixture before the next init() builds one. Without this, make_unique would
    // construct the new fixture while the old one still existed, and both work on the same
    // globals.
    void cleanup() { lib.reset(); }

    void newLibraryHasEverySystemTable()
    {
        CreateSystemTables();
        // Both lists are sorted, so the order of creation does not matter, but the names must
        // agree completely: an extra table fails the test just as a missing one does.
        QStringList tables = lib->db().tableNames();
        tables.sort();
        QStringList expected = words(QStringLiteral(
            "USYS_SYSTEM USYS_USERS USYS_DISPLIST USYS_DICT USYS_DOTAB USYS_DOTAB1 USYS_DISPFIELD USYS_XLSTAB "
            "USYS_XLSTAB1 USYS_MASTDETAIL USYS_USERGROUP USYS_LOG USYS_ONLINE USYS_INFORM USYS_INFORM1 "
            "USYS_DOWNLOAD USYS_SETUP USYS_EVERYDAY"));
        expected.sort();
        QCOMPARE(tables, expected);

        QCOMPARE(userRows(), QStringList{onlyAdmin});
    }

    void newLibraryIsAllOrNothing()
    {
        // This table is in the way when CreateSystemTables reaches the same name. After the
        // exception it must be the only one left, so everything created before the clash has to be
        // undone.
        lib->db().execute(QStringLiteral("create table USYS_LOG (x integer)"));
        QVERIFY_THROWS_EXCEPTION(DbError, CreateSystemTables());
        QCOMPARE(lib->db().tableNames(), QStringList{QStringLiteral("USYS_LOG")});
    }

    void tableColumns_data()
    {
        QTest::addColumn<Routine>("create");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");

        // A variable of type Routine, because addRow-style streaming needs the exact column type;
        // a bare function name would not be taken as a pointer of that type. The later rows cast
        // with Routine(...) for the same reason.
        const Routine all = CreateSystemTables;
        QTest::newRow("new library: USYS_SYSTEM") << all << "USYS_SYSTEM" << systemColumns;
        QTest::newRow("new library: USYS_USERS") << all << "USYS_USERS"
                                                 << "id uid pwd ulevel ugroup descrip";
        QTest::newRow("new library: USYS_DISPLIST")
            << all << "USYS_DISPLIST"
            << "Appid UserID browseRight updateRight addRight deleteRight printRight exportRight";
        QTest::newRow("new library: USYS_DICT") << all << "USYS_DICT" << dictColumns;
        QTest::newRow("new library: USYS_DOTAB") << all << "USYS_DOTAB"
                                                 << "Tableid TableName AppName DotName";
        QTest::newRow("new library: USYS_DOTAB1") << all << "USYS_DOTAB1"
                                                  << "Tableid Field BookMark";
        QTest::newRow("new library: USYS_DISPFIELD") << all << "USYS_DISPFIELD"
                                                     << "Uid TableID FieldName WriteRight ReadRight";
        QTest::newRow("new library: USYS_XLSTAB")
            << all << "USYS_XLSTAB"
            << "Tableid TableName AppName xlsFileName Firstrow sheetname reportname";
        QTest::newRow("new library: USYS_XLSTAB1") << all << "USYS_XLSTAB1"
                                                   << "Tableid Field col";
        QTest::newRow("new library: USYS_MASTDETAIL")
            << all << "USYS_MASTDETAIL"
            << "ID MField1 MField2 SecondTable FieldList DetailId FormData DField1 DField2 DetailTitle sFilter";
        QTest::newRow("new library: USYS_USERGROUP") << all << "USYS_USERGROUP"
                                                     << "GroupName";
        QTest::newRow("new library: USYS_LOG") << all << "USYS_LOG"
                                               << "编号 应用名称 类型 用户 日期 时间";
        QTest::newRow("new library: USYS_ONLINE") << all << "USYS_ONLINE"
                                                  << "用户 登录时间 登录次数 计算机名称 在线情况 最后一次在线时间";
        QTest::newRow("new library: USYS_INFORM")
            << all << "USYS_INFORM"
            << "ID Title Content Editor InformDate ShareMemo attatch attatchFilename";
        QTest::newRow("new library: USYS_INFORM1") << all << "USYS_INFORM1"
                                                   << "ID UserName AlreadyRead";
        QTest::newRow("new library: USYS_DOWNLOAD") << all << "USYS_DOWNLOAD"
                                                    << "address port username password";
        QTest::newRow("new library: USYS_SETUP") << all << "USYS_SETUP"
                                                 << "title";
        QTest::newRow("new library: USYS_EVERYDAY") << all << "USYS_EVERYDAY"
                                                    << "ID hints";

        // From here on each row calls one fallback creator in an empty library, so each creator
        // has to work without any of the other tables.
        QTest::newRow("fallback: USYS_USERS") << Routine(CreateUsersTable) << "USYS_USERS"
                                              << "id uid pwd ulevel ugroup descrip";
        QTest::newRow("fallback: USYS_DISPLIST")
            << Routine(CreateDispListTable) << "USYS_DISPLIST"
            << "Appid UserID browseRight updateRight addRight deleteRight printRight exportRight";
        // Differs from the dictionary of a new library: readonly and choosegrid come right after
        // isUnique, and eight columns are absent, among them fvtSum, GridTitleCaption and Event.
        // Code that reads those columns cannot count on them after a fallback.
        QTest::newRow("fallback: USYS_DICT")
            << Routine(CreateDictTable) << "USYS_DICT"
            << "id EField Type FieldSize Fieldkey Cfield EqualField TableName Range IsNull AutoAdd isUnique readonly "
               "choosegrid IsDefine RField childField DocFile FromTable FromFieldName DefaultValue ChooseInput "
               "Maxvalue Minvalue Radio CountFlag DisplayFormat Digit choosewindow";
        QTest::newRow("fallback: USYS_DOTAB") << Routine(CreateDotabTable) << "USYS_DOTAB"
                                              << "Tableid TableName AppName DotName";
        QTest::newRow("fallback: USYS_DOTAB1") << Routine(CreateDotab1Table) << "USYS_DOTAB1"
                                               << "Tableid Field BookMark";
        QTest::newRow("fallback: USYS_DISPFIELD") << Routine(CreateDispFieldTable) << "USYS_DISPFIELD"
                                                  << "Uid TableID FieldName WriteRight ReadRight";
        QTest::newRow("fallback: USYS_MASTDETAIL")
            << Routine(CreateMastDetailTable) << "USYS_MASTDETAIL"
            << "ID MField1 MField2 SecondTable FieldList DetailId FormData DField1 DField2 DetailTitle sFilter";
        QTest::newRow("fallback: USYS_LOG") << Routine(CreateLogTable) << "USYS_LOG"
                                            << "编号 应用名称 类型 用户 日期 时间";
        QTest::newRow("fallback: USYS_INFORM")
            << Routine(CreateInformTable) << "USYS_INFORM"
            << "ID Title Content Editor InformDate ShareMemo attatch attatchFilename";
        QTest::newRow("fallback: USYS_INFORM1") << Routine(CreateInform1Table) << "USYS_INFORM1"
                                                << "ID UserName AlreadyRead";

        // The recreated registry has the same columns as a new one, but ExtTable comes before
        // GroupText and GroupRecn instead of after them. The blanks around the names keep the
        // replacement to whole words; if systemColumns changes there, the text no longer matches
        // and nothing is replaced.
        QString recreatedSystem = systemColumns;
        recreatedSystem.replace(QStringLiteral(" GroupText GroupRecn ExtTable "),
                                QStringLiteral(" ExtTable GroupText GroupRecn "));
        QTest::newRow("recreated: USYS_SYSTEM") << Routine(recreateSystem) << "USYS_SYSTEM" << recreatedSystem;
        // Has the four columns Event, EventName, IntervalDay and FromTableSQL that the fallback
        // dictionary lacks, but still none of the fvt columns and no GridTitleCaption.
        QTest::newRow("recreated: USYS_DICT")
            << Routine(recreateDict) << "USYS_DICT"
            << "id EField Type FieldSize Fieldkey Cfield EqualField TableName Range IsNull AutoAdd isUnique readonly "
               "choosegrid Event EventName IntervalDay FromTableSQL IsDefine RField childField DocFile FromTable "
               "FromFieldName DefaultValue ChooseInput Maxvalue Minvalue Radio CountFlag DisplayFormat Digit "
               "choosewindow";
    }

    void tableColumns()
    {
        QFETCH(Routine, create);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        create();
        QCOMPARE(lib->columnNames(table), words(columns));
    }

    void columnTypes_data()
    {
        QTest::addColumn<Routine>("create");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<FieldType>("type");
        // A size of 0 means that the row does not check the size; parent with 50 and DDLHint with
        // 30 are the rows that do.
        QTest::addColumn<int>("size");

        const Routine all = CreateSystemTables;
        QTest::newRow("identity key") << all << "USYS_SYSTEM"
                                      << "id" << FieldType::AutoInc << 0;
        QTest::newRow("varchar") << all << "USYS_SYSTEM"
                                 << "parent" << FieldType::String << 50;
        QTest::newRow("Text") << all << "USYS_SYSTEM"
                              << "FirstFieldlist" << FieldType::Memo << 0;
        QTest::newRow("DateTime") << all << "USYS_SYSTEM"
                                  << "CreateDate" << FieldType::DateTime << 0;
        QTest::newRow("bit") << all << "USYS_SYSTEM"
                             << "ShareFlag" << FieldType::Boolean << 0;
        QTest::newRow("integer") << all << "USYS_SYSTEM"
                                 << "dispID" << FieldType::Integer << 0;
        QTest::newRow("char") << all << "USYS_SYSTEM"
                              << "DDLHint" << FieldType::FixedChar << 30;
        QTest::newRow("float") << all << "USYS_DICT"
                               << "Maxvalue" << FieldType::Float << 0;
        QTest::newRow("bracketed identity") << all << "USYS_DOTAB"
                                            << "Tableid" << FieldType::AutoInc << 0;
        QTest::newRow("spaced identity") << all << "USYS_LOG"
                                         << "编号" << FieldType::AutoInc << 0;
        QTest::newRow("image") << all << "USYS_INFORM"
                               << "attatch" << FieldType::Blob << 0;
        QTest::newRow("AUTOINC") << Routine(CreateDictTable) << "USYS_DICT"
                                 << "id" << FieldType::AutoInc << 0;
        // Range of the fallback dictionary must read back as Memo, whereas attatch of a new
        // library reads back as Blob. Text and binary columns are kept apart even though both hold
        // long values.
        QTest::newRow("BLOB(100,1)") << Routine(CreateDictTable) << "USYS_DICT"
                                     << "Range" << FieldType::Memo << 0;
        QTest::newRow("boolean") << Routine(CreateDictTable) << "USYS_DICT"
                                 << "IsNull" << FieldType::Boolean << 0;
        QTest::newRow("Blob(0)") << Routine(CreateInformTable) << "USYS_INFORM"
                                 << "Content" << FieldType::Memo << 0;
        QTest::newRow("Date") << Routine(CreateLogTable) << "USYS_LOG"
                              << "日期" << FieldType::Date << 0;
        // The recreated dictionary must also end up with a key that numbers itself, like the keys
        // made by the other two ways of creating tables.
        QTest::newRow("untyped identity") << Routine(recreateDict) << "USYS_DICT"
                                          << "id" << FieldType::AutoInc << 0;
    }

    void columnTypes()
    {
        QFETCH(Routine, create);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(FieldType, type);
        QFETCH(int, size);
        create();
        const QList<zel::db::ColumnInfo> columns = lib->db().columns(table);
        // The name is compared with its exact letter case. The check below comes before the
        // iterator is used, since a missing column leaves it at the end of the list.
        const auto it = std::find_if(columns.begin(), columns.end(),
                                     [&](const zel::db::ColumnInfo& c) { return c.name == column; });
        QVERIFY(it != columns.end());
        QCOMPARE(it->type, type);
        if (size)
            QCOMPARE(it->size, size);
    }

    // A fallback creator never touches a table that exists, whatever rows it holds.
    void fallbackCreatorsKeepExistingTables_data()
    {
        QTest::addColumn<Routine>("create");
        QTest::addColumn<QString>("table");
        QTest::newRow("users") << Routine(CreateUsersTable) << "USYS_USERS";
        QTest::newRow("displist") << Routine(CreateDispListTable) << "USYS_DISPLIST";
        QTest::newRow("dict") << Routine(CreateDictTable) << "USYS_DICT";
        QTest::newRow("dotab") << Routine(CreateDotabTable) << "USYS_DOTAB";
        QTest::newRow("dotab1") << Routine(CreateDotab1Table) << "USYS_DOTAB1";
        QTest::newRow("dispfield") << Routine(CreateDispFieldTable) << "USYS_DISPFIELD";
        QTest::newRow("mastdetail") << Routine(CreateMastDetailTable) << "USYS_MASTDETAIL";
        QTest::newRow("log") << Routine(CreateLogTable) << "USYS_LOG";
        QTest::newRow("inform") << Routine(CreateInformTable) << "USYS_INFORM";
        QTest::newRow("inform1") << Routine(CreateInform1Table) << "USYS_INFORM1";
    }

    void fallbackCreatorsKeepExistingTables()
    {
        QFETCH(Routine, create);
        QFETCH(QString, table);
        CreateSystemTables();
        const QStringList before = lib->columnNames(table);
        // Adds a record filled with defaults, so the table is not empty when the creator runs. In
        // USYS_USERS this makes two rows beside the administrator's one row at the start, that is,
        // admin plus the new record.
        rawExec(qPrintable(QStringLiteral("insert into %1 default values").arg(table)));
        const int rows = rowCount(table);
        // The creator must neither throw nor rebuild the table nor add rows: row count and column
        // list are compared with those taken just before.
        create();
        QCOMPARE(rowCount(table), rows);
        QCOMPARE(lib->columnNames(table), before);
    }

    void fallbackUsersTableHasOnlyAdmin()
    {
        CreateUsersTable();
        // The second call finds the table in place and must not insert the administrator again.
        CreateUsersTable();
        QCOMPARE(userRows(), QStringList{onlyAdmin});
    }

    void upgrades_data()
    {
        QTest::addColumn<Routine>("setup");
        QTest::addColumn<Upgrade>("upgrade");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("columns");

        // A new library still lacks GroupField, so even here the first upgrade has something to
        // add. Its DeptidName counts as the DeptIDName of the older library's row, as SQLite
        // compares column names without regard to letter case.
        QTest::newRow("new library: registry") << Routine(CreateSystemTables) << Upgrade(UpgradeSystemTable)
                                               << "usys_system" << systemColumns + QStringLiteral(" GroupField");
        QTest::newRow("new library: dictionary") << Routine(CreateSystemTables) << Upgrade(UpgradeDictTable)
                                                 << "usys_dict" << dictColumns + QStringLiteral(" EventField");
        // The added columns follow the existing ones, so this list is also the order in which the
        // upgrade adds them.
        QTest::newRow("older library: registry")
            << Routine(olderLibrary) << Upgrade(UpgradeSystemTable) << "usys_system"
            << "id AppTitle DDLSQL DDLHint QueryField DeptIDName QueryMode UpdateMode ReportTitle GroupField";
        // Readonly, ChooseGrid and the others are appended, but IntervalDay is not among them: an
        // upgraded dictionary does not have every column of a new one.
        QTest::newRow("older library: dictionary")
            << Routine(olderLibrary) << Upgrade(UpgradeDictTable) << "usys_dict"
            << "id EField readonly ChooseGrid choosewindow Event FromTableSQL EventName EventField";
    }

    void upgrades()
    {
        QFETCH(Routine, setup);
        QFETCH(Upgrade, upgrade);
        QFETCH(QString, table);
        QFETCH(QString, columns);
        setup();
        // The result tells whether a column was added. The second call has nothing left to do, so
        // it must return false and leave the columns as they are; an upgrade can thus run
        // repeatedly.
        QVERIFY(upgrade());
        QCOMPARE(lib->columnNames(table), words(columns));
        QVERIFY(!upgrade());
        QCOMPARE(lib->columnNames(table), words(columns));
    }

    // Only a column that is there already makes its statement's failure harmless; a column that
    // could not be added is reported, not taken for "nothing to upgrade".
    void upgradeThatCannotAddAColumn_data()
    {
        QTest::addColumn<Routine>("setup");
        QTest::addColumn<Upgrade>("upgrade");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("throws");
        QTest::newRow("older registry, library locked")
            << Routine(olderLibrary) << Upgrade(UpgradeSystemTable) << true << true;
        QTest::newRow("older dictionary, library locked")
            << Routine(olderLibrary) << Upgrade(UpgradeDictTable) << true << true;
        QTest::newRow("no registry table") << Routine(noTables) << Upgrade(UpgradeSystemTable) << false << true;
        QTest::newRow("no dictionary table") << Routine(noTables) << Upgrade(UpgradeDictTable) << false << true;
        // With all columns present, the lock does no harm: the upgrade must return false without
        // an exception.
        QTest::newRow("current registry, library locked")
            << Routine(currentLibrary) << Upgrade(UpgradeSystemTable) << true << false;
    }

    void upgradeThatCannotAddAColumn()
    {
        QFETCH(Routine, setup);
        QFETCH(Upgrade, upgrade);
        QFETCH(bool, locked);
        QFETCH(bool, throws);
        setup();
        {
            // Held in an optional so that rows without a lock never create one, and so that the
            // lock ends with this block. The repeated upgrade after it then runs in a free
            // library: it returns true where columns were still missing, which are the locked rows
            // that threw, and false for the current registry.
            std::optional<LibraryLock> lock;
            if (locked) {
                lock.emplace(*lib);
                // Makes sure the lock was really obtained; without it the row would test an
                // ordinary upgrade.
                QVERIFY(lock->locked());
            }
            if (throws)
                QVERIFY_THROWS_EXCEPTION(DbError, upgrade());
            else
                QVERIFY(!upgrade());
        }
        // Once the library is free again, the missing columns are added after all.
        if (locked)
            QCOMPARE(upgrade(), throws);
    }

    void upgradeOfOlderRegistryGivesLongDdlHint()
    {
        olderLibrary();
        UpgradeSystemTable();
        const QList<zel::db::ColumnInfo> columns = lib->db().columns(QStringLiteral("usys_system"));
        // The older table has id and AppTitle, and the upgrade adds DDLSQL and then DDLHint, which
        // puts DDLHint at index 3. Its size is 255 here, against 30 in a new library.
        QCOMPARE(columns.at(3).name, QStringLiteral("DDLHint"));
        QCOMPARE(columns.at(3).size, 255);
    }

    void upgradeUsersActivatesExistingUsersOnce()
    {
        CreateSystemTables();
        // Inserted before the upgrade, while there is no state column yet. Together with admin
        // this makes two users, and both must come out as 正常.
        lib->db().execute(QStringLiteral("insert into usys_users (uid, ulevel) values ('zhang', '2')"));
        UpgradeUsersTable();
        QCOMPARE(lib->columnNames(QStringLiteral("usys_users")),
                 words(QStringLiteral("id uid pwd ulevel ugroup descrip state username")));
        QCOMPARE(lib->db().scalar(QStringLiteral("select count(*) from usys_users where state = '正常'")).toInt(), 2);

        // A user switched off after the first upgrade must stay so. The second upgrade finds the
        // column in place and may not activate everybody again.
        lib->db().execute(QStringLiteral("update usys_users set state = '停用' where uid = 'zhang'"));
        UpgradeUsersTable();
        QCOMPARE(lib->db().scalar(QStringLiteral("select state from usys_users where uid = 'zhang'")).toString(),
                 QStringLiteral("停用"));
    }

    void appGroupFieldAndReportTitle()
    {
        CreateSystemTables();
        lib->db().execute(QStringLiteral("insert into usys_system (AppTitle) values ('设备台账')"));
        const QString id = lib->db().scalar(QStringLiteral("select id from usys_system")).toString();

        // A new registry has no GroupField, as systemColumns shows, so SetAppGroupField has to add
        // the column itself before it can store the value.
        QVERIFY(SetAppGroupField(id, QStringLiteral("部门")));
        QCOMPARE(lib->db().scalar(QStringLiteral("select GroupField from usys_system")).toString(),
                 QStringLiteral("部门"));

        // The quotes must arrive as part of the title and not end an SQL string. trimmed() keeps
        // the comparison independent of blanks that may surround the stored value.
        QVERIFY(SetAppReportTitle(id, QStringLiteral("设备'清单'")));
        QCOMPARE(lib->db().scalar(QStringLiteral("select ReportTitle from usys_system")).toString().trimmed(),
                 QStringLiteral("设备'清单'"));

        // Without the table both routines report failure through their result; no exception may
        // escape.
        lib->db().execute(QStringLiteral("drop table usys_system"));
        QVERIFY(!SetAppReportTitle(id, QStringLiteral("x")));
        QVERIFY(!SetAppGroupField(id, QStringLiteral("x")));
    }

    void systemTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "设备管理系统"
                               << "设备管理系统";
        QTest::newRow("single quote") << "张三's 系统"
                                      << "张三's 系统";
        // Covers characters with a meaning in SQL: quotes, brackets and :z, which looks like a
        // named parameter. The title must come back unchanged.
        QTest::newRow("quotes and brackets") << "O'Brien \"x\" [y] :z"
                                             << "O'Brien \"x\" [y] :z";
        // Blanks around the title are lost on the way through storing and reading, so the text
        // returned can differ from the text passed in.
        QTest::newRow("surrounding spaces") << "  学校管理  "
                                            << "学校管理";
    }

    void systemTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, expected);
        CreateSystemTables();
        // An earlier title is stored first, so the second call has one to replace. The row count
        // of 1 at the end shows that titles do not pile up in the table.
        QVERIFY(SetSystemTitle(QStringLiteral("先前的标题")));
        QVERIFY(SetSystemTitle(title));
        QCOMPARE(GetSystemTitle(), expected);
        QCOMPARE(rowCount(QStringLiteral("USYS_SETUP")), 1);
    }

    void systemTitleDefault()
    {
        // Before the tables exist, reading the title throws. Once they are created, the default
        // title is returned although no test code has set one.
        QVERIFY_THROWS_EXCEPTION(DbError, GetSystemTitle());
        CreateSystemTables();
        QCOMPARE(GetSystemTitle(), QStringLiteral("泽尔装备管理系统2018"));
    }

    void failedTitleWriteKeepsThePreviousTitle_data()
    {
        QTest::addColumn<bool>("locked");
        QTest::newRow("insert refused") << false;
        QTest::newRow("library locked") << true;
    }

    void failedTitleWriteKeepsThePreviousTitle()
    {
        QFETCH(bool, locked);
        CreateSystemTables();
        SetSystemTitle(QStringLiteral("旧标题"));
        // Declared outside the if, so the lock is still held while the write is attempted.
        std::optional<LibraryLock> lock;
        if (locked) {
            lock.emplace(*lib);
            QVERIFY(lock->locked());
        } else {
            // The trigger refuses inserts and nothing else, so anything the routine removes
            // beforehand would go through. The old title survives only if that removal is undone
            // together with the failed insert.
            rawExec("create trigger refuse before insert on USYS_SETUP begin select raise(abort, 'refused'); end");
        }
        QVERIFY(!SetSystemTitle(QStringLiteral("新标题")));
        // Frees the library before the title is read back. In the row with the trigger the
        // optional is empty and reset() does nothing.
        lock.reset();
        QCOMPARE(GetSystemTitle(), QStringLiteral("旧标题"));
    }
};

// A main with a QCoreApplication is enough, since these tests use the database and no windows.
QTEST_GUILESS_MAIN(SystemTablesTest)
#include "SystemTablesTest.moc"
