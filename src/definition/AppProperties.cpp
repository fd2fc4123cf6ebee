/*
 * Reads and saves an application's settings in the library database: its registry row, the users'
 * rights on it and their rights on its fields. Reading falls back to defaults where nothing is
 * stored, and saving rights deletes the old rows and inserts the new ones, which is why those
 * steps belong in one transaction. Some functions find the application by id and others by title,
 * so callers must pass both from the same registry row. Field lists are tested by letting the
 * database resolve the names in a select that returns no rows.
 */
#include "definition/AppProperties.h"

#include "definition/ValueLists.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/SqlText.h"
#include "library/core/TextUtils.h"
#include "library/directory/Rights.h"
#include "library/store/LibraryQuery.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"

using zel::db::Connection;
using zel::db::DbError;

namespace zel::def {

namespace {

// A Boolean as a parameter: 0 or 1, which every dialect stores.
int bit(bool on)
{
    return on ? 1 : 0;
}

// The rights that bring Browse with them when ticked; Add and Update do not.
bool linksBrowse(AppRight right)
{
    return right == AppRight::Delete || right == AppRight::Print || right == AppRight::Export;
}

// A name as the check statement writes it, or empty when it cannot stand there.
QString checkedName(const QString& name)
{
    // Trimmed outside and again inside the brackets, so "[ 编号 ]" and "编号" end up as the same name.
    const QString bare = zel::db::unbracketed(name.trimmed()).trimmed();
    // A "]" inside would end the bracketed name early and turn the rest into statement text.
    if (bare.isEmpty() || bare.contains(QLatin1Char(']')))
        return {};
    return BracketName(bare);
}

} // namespace

void TickAppRight(AppRights& rights, AppRight right, bool on)
{
    // The enum value is the array index, so the order of AppRight and the size of AppRights belong
    // together. Ticking Delete sets Browse too; clearing Browse later leaves Delete set.
    rights[size_t(right)] = on;
    if (on && linksBrowse(right))
        rights[size_t(AppRight::Browse)] = true;
}

bool IsAppOwner(int appId, const QString& userName)
{
    // count(*) returns a row even without a match, so an unknown id or another owner simply gives
    // 0.
    const QVariant n = LibraryConnection().scalar(
        QStringLiteral("select count(*) FROM  usys_system where ID=:AppId and owner=:hostowner"),
        {{QStringLiteral("AppId"), appId}, {QStringLiteral("hostowner"), userName}});
    return n.toLongLong() > 0;
}

QString AppUserRow::role() const
{
    // Ownership is tested before the level, so an owner with level "0" shows as "S/O" and not as
    // "System". An owner with level "1" or an unlisted level shows as "Owner".
    if (owner) {
        if (level == QLatin1String("0"))
            return QStringLiteral("S/O");
        if (level == QLatin1String("2"))
            return QStringLiteral("G/O");
        return QStringLiteral("Owner");
    }
    if (system())
        return QStringLiteral("System");
    if (level == QLatin1String("1"))
        return QStringLiteral("User");
    if (level == QLatin1String("2"))
        return QStringLiteral("Guest");
    // A user who is no owner and has an unlisted level gets no role text.
    return {};
}

AppRights ReadAppUserRights(int appId, const QString& uid, bool shared)
{
    AppRights rights;
    // Filled before anything is read, so both early returns below hand back the default: all six
    // rights equal to shared.
    rights.fill(shared);
    if (!LibraryConnection().tableExists(QStringLiteral("usys_displist")))
        return rights; // an older library: nobody has a row yet
    LibraryQuery q(QStringLiteral("SELECT * FROM usys_displist where appid =:appid and UserID=:UserID"),
                   {{QStringLiteral("appid"), appId}, {QStringLiteral("UserID"), uid}});
    if (q.isEmpty())
        return rights;
    // Once a row exists it decides all six rights, and shared no longer counts, even for a right
    // stored as false.
    rights[size_t(AppRight::Browse)] = q.flag(QStringLiteral("browseRight"));
    rights[size_t(AppRight::Update)] = q.flag(QStringLiteral("updateRight"));
    rights[size_t(AppRight::Add)] = q.flag(QStringLiteral("addRight"));
    rights[size_t(AppRight::Delete)] = q.flag(QStringLiteral("deleteRight"));
    rights[size_t(AppRight::Print)] = q.flag(QStringLiteral("printRight"));
    rights[size_t(AppRight::Export)] = q.flag(QStringLiteral("exportRight"));
    return rights;
}

QList<AppUserRow> ListAppUsers(int appId, const QString& title, bool shared)
{
    QList<AppUserRow> users;
    {
        // The users are collected first and the block closes this query, before the loop below
        // runs further queries for each user.
        LibraryQuery q(QStringLiteral("SELECT * FROM  usys_users order by Ulevel "));
        for (q.first(); !q.eof(); q.next()) {
            AppUserRow row;
            row.uid = q.trimmed(QStringLiteral("uid"));
            row.level = q.trimmed(QStringLiteral("Ulevel"));
            users << row;
        }
    }
    for (AppUserRow& row : users) {
        // fixed() looks at both level and owner, so owner has to be set before it is asked.
        // Ownership goes by title while the stored rights go by appId.
        row.owner = IsApplicationOwner(title, row.uid);
        // System users and owners get all six rights without a look at usys_displist, where
        // SaveAppUserRights stores no row for them.
        if (row.fixed())
            row.rights.fill(true);
        else
            row.rights = ReadAppUserRights(appId, row.uid, shared);
    }
    return users;
}

QList<FieldRightRow> ReadFieldRights(const QString& uid, int appId, const QString& title)
{
    Connection& c = LibraryConnection();
    if (!c.tableExists(QStringLiteral("usys_dispfield")))
        CreateDispFieldTable();
    QList<FieldRightRow> rows;
    {
        LibraryQuery q(QStringLiteral("SELECT * FROM usys_dispfield where UID=:HostUId and TableID =:HostTableID"),
                       {{QStringLiteral("HostUId"), uid}, {QStringLiteral("HostTableID"), appId}});
        for (q.first(); !q.eof(); q.next())
            rows.append({q.trimmed(QStringLiteral("FieldName")), q.flag(QStringLiteral("ReadRight")),
                         q.flag(QStringLiteral("WriteRight"))});
    }
    // Any stored row ends the search. The defaults are not merged in, so a column added to the
    // table after the save does not appear in this result.
    if (!rows.isEmpty())
        return rows;

    LibraryQuery app(QStringLiteral("SELECT * FROM usys_system where Apptitle=:HostTitle "),
                     {{QStringLiteral("HostTitle"), title}});
    // No registry row with this title: there is nothing to derive defaults from, and the result is
    // empty.
    if (app.isEmpty())
        return rows;
    const QString list = app.trimmed(QStringLiteral("FirstFieldList"));
    // An explicit list takes precedence over the table's columns. Empty items are skipped, so
    // "编号,,名称" gives two rows, each readable and writable through the defaults of FieldRightRow.
    if (!list.isEmpty() && list != QLatin1String("*")) {
        for (const QString& item : SplitString(list, QLatin1Char(',')))
            if (const QString name = item.trimmed(); !name.isEmpty())
                rows.append({name});
        return rows;
    }
    const QString table = app.trimmed(QStringLiteral("FirstTable"));
    // The table's existence is checked before its columns are asked for; a missing table gives an
    // empty result.
    if (table.isEmpty() || !c.tableExists(table))
        return rows;
    for (const zel::db::ColumnInfo& column : c.columns(table)) {
        // Trimmed and upper-cased for the comparison only; the row keeps the column's name as the
        // database gives it.
        const QString upper = column.name.trimmed().toUpper();
        if (upper != QLatin1String("USERID") && upper != QLatin1String("SHAREMEMO"))
            rows.append({column.name});
    }
    return rows;
}

// An empty list removes the user's rows, and ReadFieldRights then gives the defaults again, with
// every field readable and writable.
void SaveFieldRights(const QString& uid, int appId, const QList<FieldRightRow>& rows)
{
    Connection& c = LibraryConnection();
    // Opened before the delete, so that a failing insert also brings the old rows back.
    zel::db::Transaction work(c);
    c.execute(QStringLiteral("delete FROM usys_dispField where UId=:hostUid and Tableid=:hostTableID "),
              {{QStringLiteral("hostUid"), uid}, {QStringLiteral("hostTableID"), appId}});
    // The two texts differ only in the brackets around TableID, used in Jet mode; the parameters
    // are the same for both.
    const QString insert = (session().JetSqlMode
                                ? QStringLiteral(
                                    "insert into usys_dispField (Uid,[TableID],FieldName,WriteRight,ReadRight)")
                                : QStringLiteral(
                                    "insert into usys_dispField (Uid,TableID,FieldName,WriteRight,ReadRight)"))
        + QStringLiteral(" Values(:HostUserName,:HostAppID,:HostField,:HostWrite,:HostRead)");
    for (const FieldRightRow& row : rows)
        c.execute(insert,
                  {{QStringLiteral("HostUserName"), uid},
                   {QStringLiteral("HostAppID"), appId},
                   {QStringLiteral("HostField"), row.field},
                   {QStringLiteral("HostWrite"), bit(row.write)},
                   {QStringLiteral("HostRead"), bit(row.read)}});
    work.commit();
}

QStringList FieldListNames(const QString& list)
{
    // Empty items are kept on purpose for the check: "编号,,名称" gives three names, and
    // CheckFieldList refuses the empty one instead of passing over it.
    QStringList names = list.split(QLatin1Char(','));
    for (QString& name : names)
        name = name.trimmed();
    return names;
}

QStringList GroupingNames(const QString& text)
{
    QStringList names;
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (const QString name = line.trimmed(); !name.isEmpty())
            names << name;
    return names;
}

bool CheckFieldList(const QStringList& names, const QString& table)
{
    return CheckFieldList(LibraryConnection(), names, table);
}

bool CheckFieldList(Connection& c, const QStringList& names, const QString& table)
{
    const QString from = checkedName(table);
    if (names.isEmpty() || from.isEmpty())
        return false;
    QStringList columns;
    // The star is special only when it stands alone. In "*,编号" it is bracketed like any other name
    // and so has to be a real column.
    if (names.size() == 1 && names.first().trimmed() == QLatin1String("*")) {
        columns << QStringLiteral("*");
    } else {
        for (const QString& name : names) {
            const QString column = checkedName(name);
            if (column.isEmpty())
                return false;
            columns << column;
        }
    }
    try {
        // "where 1=2" selects no rows, but the database still has to resolve the table and every
        // column.
        zel::db::Statement st = c.prepare(QStringLiteral("select ") + columns.join(QLatin1Char(','))
                                          + QStringLiteral(" FROM  ") + from + QStringLiteral(" where 1=2"));
        // Whether a row comes back does not matter; an error from prepare or from this step is the
        // answer.
        st.step();
        return true;
    } catch (const DbError&) {
        // Any database error counts as a failed check, so false does not prove that a name is
        // wrong.
        return false;
    }
}

void SaveAppUserRights(Connection& c, int appId, const QList<AppUserRow>& users)
{
    // Removes the rows of all users of the application, fixed ones included. No transaction is
    // opened here, so the caller should hold one, as SaveAppSettings does.
    c.execute(QStringLiteral("delete FROM usys_dispList where AppId=:AppId"), {{QStringLiteral("AppId"), appId}});
    for (const AppUserRow& user : users) {
        // A user who later stops being fixed therefore has no row, and ReadAppUserRights gives the
        // shared default until the next save.
        if (user.fixed())
            continue;
        const auto has = [&user](AppRight r) { return bit(user.rights[size_t(r)]); };
        // Values are bound by name, so the column list and the value list must agree with each
        // other, while the order of the bindings is free.
        c.execute(QStringLiteral(
                      "insert into  usys_dispList (Appid,browseRight,updateRight,addright,exportright,printright,"
                      "deleteright,UserId) Values(:appid,:R,:w,:a,:e,:p,:d,:UserID)"),
                  {{QStringLiteral("appid"), appId},
                   {QStringLiteral("R"), has(AppRight::Browse)},
                   {QStringLiteral("w"), has(AppRight::Update)},
                   {QStringLiteral("a"), has(AppRight::Add)},
                   {QStringLiteral("e"), has(AppRight::Export)},
                   {QStringLiteral("p"), has(AppRight::Print)},
                   {QStringLiteral("d"), has(AppRight::Delete)},
                   {QStringLiteral("UserID"), user.uid}});
    }
}

void SaveAppProperties(Connection& c, const QString& title, const AppPropertyValues& v)
{
    // Trimmed once for both updates, so they address the same rows. A title that matches no row
    // changes nothing and raises no error.
    const QString appTitle = title.trimmed();
    c.execute(QStringLiteral("Update  usys_system  set firstFieldList=:FieldList  where AppTitle=:AppTitle"),
              {{QStringLiteral("FieldList"), v.fieldList.trimmed()}, {QStringLiteral("AppTitle"), appTitle}});
    // The field list above and the texts here are written without a call to CheckFieldList; a
    // caller that wants them checked does so before saving. The grouping text is trimmed before
    // StoredListText converts it, so blank lines at either end are not stored.
    c.execute(QStringLiteral(
                  "Update  usys_system  set GroupHints=:GroupHints,RecordHints=:RecordHints,sFilter=:sFilter,"
                  "ReportTitle=:ReportTitle,DDLSQL=:DDLSQL,DDLHint=:DDLHint,DeptIDName=:DeptIDName,"
                  "QueryMode=:QueryMode,UpdateMode=:UpdateMode,ShareFlag=:ShareFlag,Grouptext=:group "
                  " where AppTitle=:AppTitle"),
              {{QStringLiteral("GroupHints"), v.groupHints.trimmed()},
               {QStringLiteral("RecordHints"), v.recordHints.trimmed()},
               {QStringLiteral("sFilter"), v.sFilter.trimmed()},
               {QStringLiteral("ReportTitle"), v.reportTitle.trimmed()},
               {QStringLiteral("DDLSQL"), v.ddlSql.trimmed()},
               {QStringLiteral("DDLHint"), v.ddlHint.trimmed()},
               {QStringLiteral("DeptIDName"), v.deptIdName.trimmed()},
               {QStringLiteral("QueryMode"), bit(v.queryMode)},
               {QStringLiteral("UpdateMode"), bit(v.updateMode)},
               {QStringLiteral("ShareFlag"), bit(v.shareFlag)},
               {QStringLiteral("group"), StoredListText(v.groupText.trimmed())},
               {QStringLiteral("AppTitle"), appTitle}});
}

void SaveAppSettings(int appId, const QString& title, const QList<AppUserRow>& users, const AppPropertyValues& values)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    // Both calls get the connection that holds the transaction, so an error in the second also
    // undoes the rights written by the first. The rights are keyed by appId and the properties by
    // title.
    SaveAppUserRights(c, appId, users);
    SaveAppProperties(c, title, values);
    work.commit();
}

AppRegistryFacts ReadAppRegistryFacts(int appId)
{
    AppRegistryFacts f;
    zel::db::Statement st = LibraryConnection().prepare(QStringLiteral("select * from usys_system where ID=:id"),
                                                        {{QStringLiteral("id"), appId}});
    if (!st.step()) {
        // Without a row the creation date still reads "未知"; the other members keep their empty or
        // false defaults.
        f.createDate = QStringLiteral("未知");
        return f;
    }
    // A column the library's table lacks gives an empty text instead of an error, so a misspelt
    // name here would also go unnoticed.
    const auto text = [&st](const char* name) {
        const int i = st.columnIndex(QString::fromLatin1(name));
        return i < 0 ? QString() : st.value(i).toString();
    };
    // A missing column and a null both count as false; other values are judged by storedTruth.
    const auto truth = [&st](const char* name) {
        const int i = st.columnIndex(QString::fromLatin1(name));
        return i >= 0 && !st.isNull(i) && zel::db::storedTruth(st.value(i));
    };
    f.owner = text("Owner");
    f.table = text("FirstTable");
    f.exeFileName = text("ExeFileName");
    f.databasAlias = text("DatabasAlias");
    f.createPerson = text("CreatePerson");
    // Read apart from the other texts because a missing or null date becomes "未知" rather than an
    // empty text.
    const int created = st.columnIndex(QStringLiteral("CreateDate"));
    f.createDate = created >= 0 && !st.isNull(created) ? st.value(created).toString() : QStringLiteral("未知");
    f.description = text("Description");
    f.groupHints = text("GroupHints");
    f.recordHints = text("RecordHints");
    f.sFilter = text("sFilter");
    f.reportTitle = text("ReportTitle");
    f.deptIdName = text("DeptIDName");
    f.ddlSql = text("DDLSQL");
    f.ddlHint = text("DDLHint");
    f.fieldList = text("FirstFieldList");
    f.groupText = text("GroupText");
    f.shareFlag = truth("ShareFlag");
    f.queryMode = truth("QueryMode");
    f.updateMode = truth("UpdateMode");
    return f;
}

} // namespace zel::def
