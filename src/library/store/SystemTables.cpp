/*
 * Holds the names of the library's own tables and the statements that create, recreate and upgrade
 * them, plus a few writes to single settings. An enum of positions links the creators to their
 * names in SystemTableNames. A new library gets its tables in one go through SystemTableStatements
 * and CreateSystemTables. The P dialect creators work one table at a time and pass over a table
 * that exists, while the C dialect pair drops and rebuilds on a connection handed in. The upgrade
 * functions add columns to tables of older libraries. Creators let DbError out, except
 * CreateUsersTable, whereas the setters turn it into false.
 */
#include "library/store/SystemTables.h"

#include "library/core/Globals.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <algorithm>
#include <initializer_list>

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;

namespace zel {

// The order counts, because the enum below addresses entries by position: a new name belongs at
// the end, and the array size has to grow with it. A size larger than the list would leave empty
// strings behind, and IsSystemTableName would then accept an empty name. The mixed letter case
// does not matter to that lookup.
const std::array<QString, 26> SystemTableNames = {
    QStringLiteral("USYS_SYSTEM"),
    QStringLiteral("USYS_DICT"),
    QStringLiteral("USYS_USERS"),
    QStringLiteral("USYS_ORDERLIST"),
    QStringLiteral("USYS_DISPLIST"),
    QStringLiteral("USYS_DOTAB"),
    QStringLiteral("USYS_DOTAB1"),
    QStringLiteral("USYS_DISPFIELD"),
    QStringLiteral("USYS_XLSTAB"),
    QStringLiteral("USYS_XLSTAB1"),
    QStringLiteral("USYS_MASTDETAIL"),
    QStringLiteral("USYS_USERGROUP"),
    QStringLiteral("USYS_LOG"),
    QStringLiteral("USYS_ONLINE"),
    QStringLiteral("USYS_INFORM"),
    QStringLiteral("USYS_INFORM1"),
    QStringLiteral("USYS_DOWNLOAD"),
    QStringLiteral("USYS_SETUP"),
    QStringLiteral("USYS_EVERYDAY"),
    QStringLiteral("usys_org"),
    QStringLiteral("usys_orginfo"),
    QStringLiteral("usys_backup"),
    QStringLiteral("sfz"),
    QStringLiteral("USYS_DBStru"),
    QStringLiteral("TJTmp"),
    QStringLiteral("一周工作安排"),
};

namespace {

// Table names, by their position in SystemTableNames.
const QString& tableName(int index)
{
    // The index is not checked, so it has to be one of the constants below. The reference points
    // into the global array, which is why callers can keep it in a local reference instead of
    // copying the name.
    return SystemTableNames[size_t(index)];
}
// Positions in SystemTableNames, kept in step by hand. Position 3 and those from 19 on have no
// constant, since no statement here creates these tables. Inserting a name before USYS_USERS, for
// instance, would move that entry to 3 while UsersTable stayed 2, and the users statements would
// go out under the new name.
enum {
    SystemTable = 0,
    DictTable = 1,
    UsersTable = 2,
    DispListTable = 4,
    DotabTable = 5,
    Dotab1Table = 6,
    DispFieldTable = 7,
    XlsTable = 8,
    Xls1Table = 9,
    MastDetailTable = 10,
    UserGroupTable = 11,
    LogTable = 12,
    OnlineTable = 13,
    InformTable = 14,
    Inform1Table = 15,
    DownloadTable = 16,
    SetupTable = 17,
    EverydayTable = 18,
};

const QString ParadoxMasterPassword = QStringLiteral("kvd");

// "Create Table <name> (" with one column definition a line.
QString createTable(const QString& name, std::initializer_list<const char*> columns)
{
    // The definitions are UTF-8 bytes and some column names are Chinese, so fromUtf8 is needed to
    // keep them intact. The table name goes in as given: a caller whose dialect needs quotes
    // around it adds them first.
    QStringList lines;
    for (const char* c : columns)
        lines << QString::fromUtf8(c);
    // join puts commas only between the definitions, so none follows the last one, which SQL would
    // reject. With the name T and the columns "a integer" and "b bit" the result is Create Table T
    // (a integer, b bit), with line breaks after the opening bracket and after the comma.
    return QStringLiteral("Create Table ") + name + QStringLiteral(" (\n") + lines.join(QStringLiteral(",\n"))
        + QLatin1Char(')');
}

// Quotes inside the name are not doubled, so it suits only names without them, such as the fixed
// ones of SystemTableNames that are passed here.
QString doubleQuoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Runs statements as one unit: all of them or none.
void runAll(Connection& c, const QStringList& statements)
{
    // The transaction object spans the loop: an execute that throws leaves the function before
    // commit, so the statements that had already run are not kept. They run in list order, and a
    // table therefore has to stand before the rows inserted into it.
    zel::db::Transaction work(c);
    for (const QString& sql : statements)
        c.execute(sql);
    work.commit();
}

// For statements whose failure has a plain meaning the caller handles: a table to drop that does
// not exist, a table to create or a column to add that exists already.
bool tryExecute(Connection& c, const QString& sql, const Params& params = {})
{
    // Every DbError becomes false, whatever its cause, and its message is lost here. A caller that
    // must tell causes apart needs a check of its own, as addColumns makes with columnExists.
    // Exceptions of other types pass through.
    try {
        c.execute(sql, params);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Fallback creator: the table is created (with its first rows) only when it does not exist.
void createMissing(int index, const QString& createSql, const QStringList& rows = {})
{
    Connection& c = LibraryConnection();
    const QString& name = tableName(index);
    // An existing table is left as it is, whatever its columns: this neither adds columns nor
    // inserts the first rows. createSql has to name the same table as index, because this check
    // goes by the index and the creation by the text.
    if (c.tableExists(name))
        return;
    // The create statement leads because the rows need the table. Running them as one unit matters
    // as well: if the table stayed behind after a failed row, the next call would find it, return
    // early and never insert that row.
    runAll(c, QStringList{createSql} + rows);
    ProtectParadoxTable(name, ParadoxMasterPassword);
}

// ---- J dialect: a new library ------------------------------------------------------------

QString systemTableJ()
{
    // The column names are the same as in RecreateSystemTable, but the order is not: here ExtTable
    // follows GroupRecn, there it precedes GroupText. Rows moved between the two forms therefore
    // have to be matched by column name, not by position. A column added to one list usually
    // belongs in the other and, for existing libraries, in UpgradeSystemTable.
    return createTable(tableName(SystemTable),
                       {
                           "id int IDENTITY(1,1) PRIMARY KEY",
                           "parent varchar(50) NULL",
                           "child varchar(50) NULL",
                           "AppTitle varchar(50) NULL",
                           "FirstTable varchar(100) NULL",
                           "FirstFieldlist Text NULL",
                           "SecondTable varchar(100) NULL",
                           "SecondFieldList Text NULL",
                           "EqualField varchar(40) NULL",
                           "FormData Text NULL",
                           "FormData1 Text NULL",
                           "UserName varchar(40) NULL",
                           "Passwd varchar(20) NULL",
                           "DatabasAlias varchar(255) NULL",
                           "ServerType varchar(10) NULL",
                           "CreatePerson varchar(12) NULL",
                           "Owner varchar(12) NULL",
                           "CreateDate DateTime NULL",
                           "Description varchar(255) NULL",
                           "ShareFlag bit NULL",
                           "ExeFileName varchar(100) NULL",
                           "OrderID integer NULL",
                           "dispID integer NULL",
                           "Flag varchar(1) NULL",
                           "PageField varchar(40) NULL",
                           "PageCount integer NULL",
                           "PageCaption text NULL",
                           "ShortCut bit NULL",
                           "CountFlag bit NULL",
                           "FormStyle integer NULL",
                           "GroupText varchar(80) NULL",
                           "GroupRecn bit NULL",
                           "ExtTable bit NULL",
                           "sFilter varchar(60) NULL",
                           "hasMenu char(1) NULL",
                           "Toolbar char(1) NULL",
                           "button text NULL",
                           "Navigator char(1) NULL",
                           "RecordHints char(10) NULL",
                           "WindowStyle char(10) NULL",
                           "GroupCoding bit NULL",
                           "IconIndex integer NULL",
                           "GroupHints char(20) NULL",
                           "DDLSQL char(255) NULL",
                           "DDLHint char(30) NULL",
                           "QueryField char(255) NULL",
                           "DetailTable bit",
                           "QueryMode bit NULL",
                           "UpdateMode bit NULL",
                           "ReportTitle char(50)",
                           "DeptidName char(30)",
                       });
}

// The database numbers id, so inserts leave it out, as adminRowJ does. Nothing declares uid
// unique, so code that adds users has to rule out duplicates itself. The state and username
// columns are not part of this definition; UpgradeUsersTable adds them.
QString usersTableJ()
{
    return createTable(tableName(UsersTable),
                       {
                           "id int IDENTITY(1,1) PRIMARY KEY",
                           "uid varchar(16) NULL",
                           "pwd varchar(8) NULL",
                           "ulevel varchar(1) NULL",
                           "ugroup varchar(20) NULL",
                           "descrip varchar(10) NULL",
                       });
}

QString adminRowJ()
{
    // The values follow the column list in this statement and not the order of the table, where
    // pwd stands before ulevel: '0' goes to ulevel and the text at the end to descrip. Whoever
    // changes the list has to move the values with it.
    return QStringLiteral("insert into ") + tableName(UsersTable)
        + QStringLiteral("(uid,ulevel,pwd,descrip) Values('admin' ,'0','','系统用户')");
}

// The table has no key and no unique constraint, so the database accepts two rows for the same
// Appid and UserID. UserID is a fixed-width char column, which databases commonly pad with blanks;
// trim it before comparing it in code.
QString dispListTableJ()
{
    return createTable(tableName(DispListTable),
                       {
                           "Appid integer NULL",
                           "UserID char(10) NULL",
                           "browseRight bit NULL",
                           "updateRight bit NULL",
                           "addRight bit NULL",
                           "deleteRight bit NULL",
                           "printRight bit NULL",
                           "exportRight bit NULL",
                       });
}

// This is the widest of the three dictionary definitions: fvtSum, fvtAvg, fvtCount and
// GridTitleCaption appear neither in the P form nor in the C form. Code that has to work with all
// of them cannot take these columns for granted. EventField is absent here too and comes from
// UpgradeDictTable.
QString dictTableJ()
{
    return createTable(tableName(DictTable),
                       {
                           "id int IDENTITY(1, 1) PRIMARY KEY",
                           "EField varchar(20) NULL",
                           "Type varchar(8) NULL",
                           "FieldSize integer NULL",
                           "Fieldkey varchar(1) NULL",
                           "Cfield varchar(20) NULL",
                           "EqualField varchar(40) NULL",
                           "TableName varchar(100) NULL",
                           "Range text NULL",
                           "IsNull bit NULL",
                           "AutoAdd bit NULL",
                           "isUnique bit NULL",
                           "IsDefine integer NULL",
                           "RField varchar(20) NULL",
                           "childField varchar(20) NULL",
                           "DocFile bit NULL",
                           "FromTable varchar(100) NULL",
                           "FromFieldName varchar(50) NULL",
                           "DefaultValue varchar(100) NULL",
                           "ChooseInput bit NULL",
                           "Maxvalue float NULL",
                           "Minvalue float NULL",
                           "Radio bit NULL",
                           "CountFlag bit NULL",
                           "fvtSum bit NULL",
                           "fvtAvg bit NULL",
                           "fvtCount bit NULL",
                           "DisplayFormat varchar(20) NULL",
                           "GridTitleCaption varchar(80) NULL",
                           "Digit varchar(1) NULL",
                           "readonly bit NULL",
                           "choosegrid bit NULL",
                           "Event bit NULL",
                           "FromTableSQL Char(255) NULL",
                           "EventName Char(30) NULL",
                           "IntervalDay integer NULL",
                           "choosewindow bit NULL",
                       });
}

// Tableid is numbered by the database, so an insert leaves it out and has to read the number back
// when it needs it. It is not declared as a key, so the definition alone does not make it unique.
QString dotabTableJ()
{
    return createTable(tableName(DotabTable),
                       {
                           "[Tableid] int IDENTITY(1, 1)",
                           "TableName varchar(100) NULL",
                           "AppName varchar(50) NULL",
                           "DotName varchar(100) NULL",
                       });
}

// Here Tableid is a plain integer, so each insert has to supply it. No foreign key ties it to the
// numbered Tableid of the dotab table: the database accepts a number that does not exist there,
// and deleting a row there leaves the rows here in place.
QString dotab1TableJ()
{
    return createTable(tableName(Dotab1Table),
                       {
                           "[Tableid] integer",
                           "Field varchar(20) NULL",
                           "BookMark varchar(20) NULL",
                       });
}

// All columns may repeat, as there is no key: two rows with the same Uid, TableID and FieldName
// can carry different rights. Code that changes a right should update the existing row or delete
// it first.
QString dispFieldTableJ()
{
    return createTable(tableName(DispFieldTable),
                       {
                           "Uid varchar(10)",
                           "[TableID] integer NULL",
                           "FieldName varchar(20) NULL",
                           "WriteRight bit NULL",
                           "ReadRight bit NULL",
                       });
}

// The same pattern as the dotab pair: the database gives out Tableid in this table, and the rows
// of the next one hold it as a plain number.
QString xlsTableJ()
{
    return createTable(tableName(XlsTable),
                       {
                           "[Tableid] int IDENTITY (1, 1)",
                           "TableName varchar(100) NULL",
                           "AppName varchar(50) NULL",
                           "xlsFileName varchar(100) NULL",
                           "Firstrow integer NULL",
                           "sheetname varchar(30) NULL",
                           "reportname varchar(40) NULL",
                       });
}

// Tableid has to be supplied with each insert, and the database does not check it against the
// table above. Rows have no number of their own, so a single one can be addressed only through its
// values.
QString xls1TableJ()
{
    return createTable(tableName(Xls1Table),
                       {
                           "[Tableid] integer",
                           "Field varchar(20) NULL",
                           "col integer NULL",
                       });
}

// Unlike the ID columns of the log and inform definitions, ID and DetailId are plain integers
// here: the database numbers neither of them, and the code that inserts a row has to bring both.
// FieldList and FormData are text columns without a length limit in the definition, whereas
// sFilter ends at 80 characters.
QString mastDetailTableJ()
{
    return createTable(tableName(MastDetailTable),
                       {
                           "ID integer",
                           "MField1 varchar(40) NULL",
                           "MField2 varchar(40) NULL",
                           "SecondTable varchar(100) NULL",
                           "FieldList text NULL",
                           "DetailId integer NULL",
                           "FormData text NULL",
                           "DField1 varchar(40) NULL",
                           "DField2 varchar(40) NULL",
                           "DetailTitle varchar(50) NULL",
                           "sFilter varchar(80) NULL",
                       });
}

// GroupName is the only column and is not unique, so adding a group twice gives two equal rows
// that no statement can tell apart by value. Check for the name before inserting it.
QString userGroupTableJ()
{
    return createTable(tableName(UserGroupTable),
                       {
                           "GroupName varchar(50)",
                       });
}

// The Chinese column names are part of the schema, and queries have to spell them exactly so. The
// day is a DateTime while the time beside it is text, so sorting by time within a day follows the
// characters: "9:05" comes after "10:00" unless the hours are written with two digits.
QString logTableJ()
{
    return createTable(tableName(LogTable),
                       {
                           "编号 int IDENTITY (1, 1)",
                           "应用名称 varchar(50) NULL",
                           "类型 varchar(10) NULL",
                           "用户 varchar(10) NULL",
                           "日期 DateTime NULL",
                           "时间 varchar(20) NULL",
                       });
}

// Both time columns are text, so SQL compares them character by character. An order or a range
// over them is right only when every writer uses one format with the largest unit first and fixed
// digits.
QString onlineTableJ()
{
    return createTable(tableName(OnlineTable),
                       {
                           "用户 varchar(12)",
                           "登录时间 varchar(30) NULL",
                           "登录次数 integer NULL",
                           "计算机名称 varchar(20) NULL",
                           "在线情况 bit NULL",
                           "最后一次在线时间 varchar(30) NULL",
                       });
}

// The spelling of attatch and attatchFilename is the same in the P form. It has to stay, since a
// statement using another spelling would not find the columns. The file name sits in its own char
// column because the image column holds only the bytes.
QString informTableJ()
{
    return createTable(tableName(InformTable),
                       {
                           "ID int IDENTITY (1, 1)",
                           "Title varchar(40) NULL",
                           "Content text NULL",
                           "Editor varchar(16) NULL",
                           "InformDate DateTime NULL",
                           "ShareMemo Text NULL",
                           "attatch image NULL",
                           "attatchFilename char(50) NULL",
                       });
}

// ID is a plain integer here and is numbered in the inform table, so it has to be supplied on
// insert. Without a key, a second row for the same ID and UserName is accepted and may contradict
// the first in AlreadyRead.
QString inform1TableJ()
{
    return createTable(tableName(Inform1Table),
                       {
                           "ID integer",
                           "UserName varchar(20) NULL",
                           "AlreadyRead bit NULL",
                       });
}

// The square brackets delimit identifiers, so that a word the database reserves is read as a
// column name and not as a keyword. The port is stored as text like the address and needs
// converting before use as a number.
QString downloadTableJ()
{
    return createTable(tableName(DownloadTable),
                       {
                           "[address] varchar(20) NULL",
                           "[port] varchar(20) NULL",
                           "username varchar(20) NULL",
                           "[password] varchar(20) NULL",
                       });
}

// SetSystemTitle inserts without a column list and GetSystemTitle reads the first column by
// position. A second column here would break that insert, and one placed before title would change
// what is read.
QString setupTableJ()
{
    return createTable(tableName(SetupTable),
                       {
                           "title varchar(120) NULL",
                       });
}

// The database numbers ID, so an insert gives only hints, by name. Numbers of deleted rows are
// normally not used again, so code picking a row by ID should expect gaps.
QString everydayTableJ()
{
    return createTable(tableName(EverydayTable),
                       {
                           "ID int IDENTITY (1, 1)",
                           "hints varchar(200) NULL",
                       });
}

} // namespace

bool IsSystemTableName(const QString& table)
{
    // The whole name is compared, without trimming: "usys_dict" matches the entry USYS_DICT, but
    // the same name with a schema prefix, quotes or blanks around it does not. Pass the bare table
    // name.
    return std::any_of(SystemTableNames.begin(), SystemTableNames.end(),
                       [&](const QString& name) { return name.compare(table, Qt::CaseInsensitive) == 0; });
}

void CreateSystemTables()
{
    // This fits a library that has none of these tables yet. One failing statement, such as the
    // create of a table that is there already, throws DbError and undoes the others, so there is
    // no partly built set to repair.
    runAll(LibraryConnection(), SystemTableStatements());
}

QStringList SystemTableStatements()
{
    // There are 19 statements: one create for each of the 18 enum constants, and the first user.
    // The order matters at one place only: adminRowJ has to come after usersTableJ, which makes
    // the table it fills. No foreign keys are declared, so the other tables may come in any order.
    return {
        systemTableJ(),     usersTableJ(),     adminRowJ(),       dispListTableJ(), dictTableJ(),
        dotabTableJ(),      dotab1TableJ(),    dispFieldTableJ(), xlsTableJ(),      xls1TableJ(),
        mastDetailTableJ(), userGroupTableJ(), logTableJ(),       onlineTableJ(),   informTableJ(),
        inform1TableJ(),    downloadTableJ(),  setupTableJ(),     everydayTableJ(),
    };
}

// ---- P dialect: one table at a time -----------------------------------------------------------

void CreateUsersTable()
{
    const QString& name = tableName(UsersTable);
    try {
        // The table and its first user are created together or not at all, so a library is not
        // left with a users table that nobody can log in to. The insert quotes its text values
        // with double quotes, as the P dialect takes them, where the J form uses single ones.
        createMissing(UsersTable,
                      createTable(name,
                                  {
                                      "id AUTOINC",
                                      "uid char(16)",
                                      "pwd char(8)",
                                      "ulevel char(1)",
                                      "ugroup char(20)",
                                      "descrip char(10)",
                                  }),
                      {QStringLiteral("insert into ") + doubleQuoted(name)
                       + QStringLiteral(" (uid,ulevel,pwd,descrip) values (\"admin\",\"0\",\"\",\"系统用户\")")});
    } catch (const DbError&) {
        // Usually the table exists. The login that follows reads it, and a table that can be
        // neither read nor made fails there.
    }
}

// The rights columns match those of the J form by name, so the same queries serve both. Here a
// failure other than an existing table is thrown as DbError, unlike in CreateUsersTable.
void CreateDispListTable()
{
    createMissing(DispListTable,
                  createTable(doubleQuoted(tableName(DispListTable)),
                              {
                                  "Appid integer",
                                  "UserID char(10)",
                                  "browseRight bit NULL",
                                  "updateRight bit NULL",
                                  "addRight bit NULL",
                                  "deleteRight bit NULL",
                                  "printRight bit NULL",
                                  "exportRight bit NULL",
                              }));
}

// This form has fewer columns than the J one. Of those that UpgradeDictTable adds, readonly,
// choosegrid and choosewindow are here already, while Event, FromTableSQL, EventName and
// EventField are not. Code reading a dictionary made here has to cope with their absence until the
// upgrade has run.
void CreateDictTable()
{
    createMissing(DictTable,
                  createTable(doubleQuoted(tableName(DictTable)),
                              {
                                  "id AUTOINC",          "EField char(20)",        "Type char(8)",
                                  "FieldSize integer",   "Fieldkey char(1)",       "Cfield char(20)",
                                  "EqualField char(40)", "TableName char(100)",    "Range BLOB(100,1)",
                                  "IsNull boolean",      "AutoAdd boolean",        "isUnique boolean",
                                  "readonly bit NULL",   "choosegrid bit NULL",    "IsDefine integer",
                                  "RField Char(20)",     "childField Char(20)",    "DocFile boolean",
                                  "FromTable char(100)", "FromFieldName char(50)", "DefaultValue char(100)",
                                  "ChooseInput boolean", "Maxvalue float",         "Minvalue float",
                                  "Radio boolean",       "CountFlag Boolean",      "DisplayFormat char(20)",
                                  "Digit char(1)",       "choosewindow bit",
                              }));
}

// AUTOINC is this dialect's counterpart of IDENTITY in the J form, so inserts leave Tableid out
// here as well.
void CreateDotabTable()
{
    createMissing(DotabTable,
                  createTable(tableName(DotabTable),
                              {
                                  "Tableid AUTOINC",
                                  "TableName char(100)",
                                  "AppName char(50)",
                                  "DotName char(100)",
                              }));
}

// Tableid is an ordinary integer again, to be filled by the insert. Since each creator checks just
// its own table, this one may be created when the dotab table is missing, and either may be called
// first.
void CreateDotab1Table()
{
    createMissing(Dotab1Table,
                  createTable(tableName(Dotab1Table),
                              {
                                  "Tableid integer",
                                  "Field char(20)",
                                  "BookMark char(20)",
                              }));
}

// The names and order of the columns equal those of xlsTableJ, so a query written for one dialect
// reads the other. Change both definitions together.
void CreateXlsTable()
{
    createMissing(XlsTable,
                  createTable(tableName(XlsTable),
                              {
                                  "Tableid AUTOINC",
                                  "TableName char(100)",
                                  "AppName char(50)",
                                  "xlsFileName char(100)",
                                  "Firstrow integer",
                                  "sheetname char(30)",
                                  "reportname char(40)",
                              }));
}

// Only this table is checked and created; CreateXlsTable has to be called separately for the one
// that numbers Tableid.
void CreateXls1Table()
{
    createMissing(Xls1Table,
                  createTable(tableName(Xls1Table),
                              {
                                  "Tableid integer",
                                  "Field char(20)",
                                  "col integer",
                              }));
}

// WriteRight and ReadRight are boolean here and bit in the J form. Reading them through a boolean
// conversion works for both, while comparing with a literal in SQL may depend on the dialect.
void CreateDispFieldTable()
{
    createMissing(DispFieldTable,
                  createTable(doubleQuoted(tableName(DispFieldTable)),
                              {
                                  "Uid char(10)",
                                  "TableID integer",
                                  "FieldName char(20)",
                                  "WriteRight boolean",
                                  "ReadRight boolean",
                              }));
}

// FieldList and FormData are BLOB columns here and text in the J form, so they should be read as
// whole values and not compared or sorted in SQL.
void CreateMastDetailTable()
{
    createMissing(MastDetailTable,
                  createTable(tableName(MastDetailTable),
                              {
                                  "ID integer",
                                  "MField1 char(40)",
                                  "MField2 char(40)",
                                  "SecondTable char(100)",
                                  "FieldList BLOB(0)",
                                  "DetailId integer",
                                  "FormData BLOB(0)",
                                  "DField1 char(40)",
                                  "DField2 char(40)",
                                  "DetailTitle char(50)",
                                  "sFilter char(80)",
                              }));
}

// The day is a Date here and a DateTime in the J form. A time of day stored with it may therefore
// be lost in this dialect; the text column after it is the one that carries the time in both.
void CreateLogTable()
{
    createMissing(LogTable,
                  createTable(tableName(LogTable),
                              {
                                  "编号 AUTOINC",
                                  "应用名称 char(50)",
                                  "类型 char(10)",
                                  "用户 char(10)",
                                  "日期 Date",
                                  "时间 char(20)",
                              }));
}

// InformDate keeps just the day here, where the J form has a DateTime, so informs of one day
// cannot be ordered by it; ID can serve for that.
void CreateInformTable()
{
    createMissing(InformTable,
                  createTable(tableName(InformTable),
                              {
                                  "ID AUTOINC",
                                  "Title char(40)",
                                  "Content Blob(0)",
                                  "Editor char(16)",
                                  "InformDate Date",
                                  "ShareMemo Blob(0)",
                                  "attatch image NULL",
                                  "attatchFilename char(50) NULL",
                              }));
}

// As in the J form, ID is not numbered by the database and has to be given the number of a row in
// the inform table.
void CreateInform1Table()
{
    createMissing(Inform1Table,
                  createTable(tableName(Inform1Table),
                              {
                                  "ID integer",
                                  "UserName char(20)",
                                  "AlreadyRead bit",
                              }));
}

void ProtectParadoxTable(const QString&, const QString&) {}

// ---- C dialect: recreation when a system library is applied --------------------------------------

void RecreateSystemTable(Connection& connection)
{
    const QString& name = tableName(SystemTable);
    // All rows of the old table go with it, so the caller has to fill the new one. A drop that
    // fails for another reason than a missing table is ignored as well, but shows at once: the
    // table still exists, and the create below then throws.
    tryExecute(connection, QStringLiteral("drop Table ") + name); // fails on a new file, which has none
    // No transaction is opened here, so a create that fails after the drop can leave the
    // connection without the table. A caller that must keep the old one has to wrap the call in a
    // transaction of its own or work on a copy.
    connection.execute(createTable(name,
                                   {
                                       "id IDENTITY(1,1) PRIMARY KEY",
                                       "parent Char(50) NULL",
                                       "child Char(50) NULL",
                                       "AppTitle Char(50) NULL",
                                       "FirstTable Char(100) NULL",
                                       "FirstFieldlist Text NULL",
                                       "SecondTable Char(100) NULL",
                                       "SecondFieldList Text NULL",
                                       "EqualField Char(40) NULL",
                                       "FormData Text NULL",
                                       "FormData1 Text NULL",
                                       "UserName Char(40) NULL",
                                       "Passwd Char(20) NULL",
                                       "DatabasAlias Char(255) NULL",
                                       "ServerType Char(10) NULL",
                                       "CreatePerson Char(12) NULL",
                                       "Owner Char(12) NULL",
                                       "CreateDate DateTime NULL",
                                       "Description Char(255) NULL",
                                       "ShareFlag bit NULL",
                                       "ExeFileName Char(100) NULL",
                                       "OrderID integer NULL",
                                       "dispID integer NULL",
                                       "Flag Char(1) NULL",
                                       "PageField Char(40) NULL",
                                       "PageCount integer NULL",
                                       "PageCaption text NULL",
                                       "ShortCut bit NULL",
                                       "CountFlag bit NULL",
                                       "FormStyle integer NULL",
                                       "ExtTable bit NULL",
                                       "GroupText Char(80) NULL",
                                       "GroupRecn bit NULL",
                                       "sFilter Char(60) NULL",
                                       "hasMenu char(1) NULL",
                                       "Toolbar char(1) NULL",
                                       "button text NULL",
                                       "Navigator char(1) NULL",
                                       "RecordHints char(10) NULL",
                                       "WindowStyle char(10) NULL",
                                       "GroupCoding bit NULL",
                                       "IconIndex integer NULL",
                                       "GroupHints char(20) NULL",
                                       "DDLSQL char(255) NULL",
                                       "DDLHint char(30) NULL",
                                       "QueryField char(255) NULL",
                                       "DetailTable bit NULL",
                                       "QueryMode bit NULL",
                                       "UpdateMode bit NULL",
                                       "ReportTitle char(50)",
                                       "DeptidName char(30)",
                                   }));
}

void RecreateDictTable(Connection& connection)
{
    const QString& name = tableName(DictTable);
    // The same two steps as for the system table, with the same loss of rows. The two functions
    // are independent of each other, and neither uses the library connection: they act on the
    // connection they are given.
    tryExecute(connection, QStringLiteral("drop Table ") + name); // fails on a new file, which has none
    // id is numbered but is no primary key here, unlike in the J form. The column order differs
    // from that form too, with readonly and choosegrid directly after isUnique, so rows have to be
    // copied by column name.
    connection.execute(createTable(name,
                                   {
                                       "id IDENTITY(1,1)",
                                       "EField char(20)",
                                       "Type char(8)",
                                       "FieldSize integer",
                                       "Fieldkey char(1)",
                                       "Cfield char(20)",
                                       "EqualField char(40)",
                                       "TableName char(100)",
                                       "Range text",
                                       "IsNull bit",
                                       "AutoAdd bit",
                                       "isUnique bit",
                                       "readonly bit",
                                       "choosegrid bit",
                                       "Event bit",
                                       "EventName Char(30)",
                                       "IntervalDay integer",
                                       "FromTableSQL Char(255)",
                                       "IsDefine integer",
                                       "RField Char(20)",
                                       "childField Char(20)",
                                       "DocFile bit",
                                       "FromTable char(100)",
                                       "FromFieldName char(50)",
                                       "DefaultValue char(100)",
                                       "ChooseInput bit",
                                       "Maxvalue float",
                                       "Minvalue float",
                                       "Radio bit",
                                       "CountFlag bit",
                                       "DisplayFormat char(20)",
                                       "Digit char(1)",
                                       "choosewindow bit",
                                   }));
}

// ---- Upgrades of older libraries -------------------------------------------------------------------

namespace {

// Adds each column the table lacks, one statement per column. A statement that fails because
// the column is there already is the usual case (a library lacks only some of them); any other
// failure leaves the column missing and is thrown, so that no upgrade is taken for done.
bool addColumns(const QString& table, std::initializer_list<const char*> columns)
{
    // Without an open library the answer is false, the same as when no column was lacking. True
    // means that at least one was added, not that all were.
    Connection* c = OpenLibraryConnection();
    if (!c)
        return false;
    bool added = false;
    // No transaction covers the list, so columns added before a throw may stay. That does no harm
    // to a later call, which finds them in place, passes over them and goes on with the rest.
    for (const char* column : columns) {
        const QString definition = QString::fromUtf8(column);
        try {
            c->execute(QStringLiteral("alter table  ") + table + QStringLiteral(" add ") + definition);
            added = true;
        } catch (const DbError&) {
            // The column name is the text before the first blank: "ReportTitle  char(50) null"
            // gives ReportTitle, even with two blanks after it. A definition must therefore start
            // with the bare name. The plain throw passes on the original error of the alter
            // statement.
            if (!c->columnExists(table, definition.section(QLatin1Char(' '), 0, 0)))
                throw;
        }
    }
    return added;
}

} // namespace

bool UpgradeDictTable()
{
    // In a table made by dictTableJ six of the seven columns exist, and only EventField is added:
    // the first call gives true, the next one false. ChooseGrid is written choosegrid in the
    // create statements, so the check relies on column names being matched without regard to
    // letter case.
    return addColumns(QStringLiteral("usys_dict"),
                      {
                          "readonly bit null",
                          "ChooseGrid bit null",
                          "choosewindow bit null",
                          "Event bit null",
                          "FromTableSQL char(255) null",
                          "EventName char(30) null",
                          "EventField char(255) null",
                      });
}

bool UpgradeSystemTable()
{
    // A table made by systemTableJ lacks only GroupField of these. Existing columns are not
    // altered, so their width depends on where they came from: DDLHint has 30 characters in a
    // created table and 255 when it is added here.
    return addColumns(QStringLiteral("usys_system"),
                      {
                          "DDLSQL char(255) null",
                          "DDLHint char(255) null",
                          "QueryField char(255) null",
                          "DeptIDName char(30) null",
                          "QueryMode bit null",
                          "UpdateMode bit null",
                          "ReportTitle  char(50) null",
                          "GroupField  char(50) null",
                      });
}

void UpgradeUsersTable()
{
    Connection* library = OpenLibraryConnection();
    if (!library)
        return;
    Connection& c = *library;
    // The state column and the activation of the existing users go together: when the update
    // fails the column is not kept, so the next call adds it again.
    try {
        // The order inside the transaction protects the users' states. When the column exists the
        // alter statement throws and the update is skipped; run on its own, that update would set
        // every user back to the initial state on each upgrade.
        zel::db::Transaction work(c);
        c.execute(QStringLiteral("alter table  usys_Users add state char(4) null"));
        c.execute(QStringLiteral("update usys_Users set state =:hoststate "),
                  {{QStringLiteral("hoststate"), QStringLiteral("正常")}});
        work.commit();
    } catch (const DbError&) {
        // The column is there already (the usual case). Any other failure shows in the users
        // query that made the caller upgrade: it runs once more and reports it.
    }
    // This stands outside the transaction so that it is tried even when the state column was there
    // already and the block above ended in its handler. A failure here does not touch the state
    // column either.
    tryExecute(c, QStringLiteral("alter table  usys_Users add username char(20) null")); // the same
}

bool SetAppGroupField(const QString& appId, const QString& field)
{
    Connection* library = OpenLibraryConnection();
    if (!library)
        return false;
    Connection& c = *library;
    const QString update = QStringLiteral("update usys_system set GroupField =:hostGroup where id=:hostID");
    const Params params{{QStringLiteral("hostGroup"), field}, {QStringLiteral("hostID"), appId}};
    // True means that the statement ran, not that a row with this id was found: an update that
    // matches no row is no error in SQL. The first attempt succeeds in a library that has the
    // column, so the alter statement below is normally never reached.
    if (tryExecute(c, update, params))
        return true;
    // An older registry lacks the column; when it has it, the update failed for another reason
    // and the second attempt says so.
    tryExecute(c, QStringLiteral("alter table  usys_system add GroupField char(50) null"));
    // The result of adding the column is not looked at, because this repeat decides: it succeeds
    // if the column was added and fails if the cause was something else.
    return tryExecute(c, update, params);
}

bool SetAppReportTitle(const QString& appId, const QString& title)
{
    Connection* c = OpenLibraryConnection();
    // The null test has to come first, as && then skips the call that dereferences the pointer. A
    // table without ReportTitle gives false; unlike SetAppGroupField, this does not add the
    // column, so UpgradeSystemTable has to have run on an older library.
    return c
        && tryExecute(*c, QStringLiteral("update usys_system set ReportTitle =:HostTitle where id=:hostID"),
                      {{QStringLiteral("HostTitle"), title}, {QStringLiteral("hostID"), appId}});
}

// ---- System title ------------------------------------------------------------------------------

bool SetSystemTitle(const QString& title)
{
    Connection* library = OpenLibraryConnection();
    if (!library)
        return false;
    Connection& c = *library;
    try {
        // Deleting and inserting as one unit leaves exactly one row after success, and the old
        // title after a failure, for instance when the new one is refused for its length. Without
        // the transaction a failed insert would leave the table empty and GetSystemTitle would
        // fall back to its default.
        zel::db::Transaction work(c);
        c.execute(QStringLiteral("delete  from  ") + tableName(SetupTable));
        c.execute(QStringLiteral("insert into ") + tableName(SetupTable) + QStringLiteral(" values(:title)"),
                  {{QStringLiteral("title"), title}});
        work.commit();
        return true;
    } catch (const DbError&) {
        return false; // the stored title is unchanged
    }
}

QString GetSystemTitle()
{
    // The default stands only when the table has no row; a stored title that is blank comes back
    // as an empty string. Errors are not caught here, so a library without this table makes the
    // call throw, unlike SetSystemTitle, which answers false.
    QString title = QStringLiteral("泽尔装备管理系统2018");
    zel::db::Statement query = LibraryConnection().prepare(QStringLiteral("select *  from  ") + tableName(SetupTable));
    // Just the first row is read, which is enough because SetSystemTitle keeps a single one.
    // Column 0 is title, the only column of the setup table.
    if (query.step())
        title = query.value(0).toString().trimmed();
    return title;
}

} // namespace zel
