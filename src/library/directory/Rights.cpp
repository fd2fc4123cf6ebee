/*
 * Answers what a user may do with applications and their fields by querying usys_system,
 * usys_dispList and usys_dispField. Rights rows are looked up by session().LoggedInUser, while
 * ownership goes by CurrentUserName or a name the caller passes, so the session has to be filled
 * first. A single field right is read through readFieldRight, and FieldRights holds a snapshot of
 * a whole application; both apply the same defaults. On a database error the field rights fall
 * back to granting, while MayDefineApplication refuses.
 */
#include "library/directory/Rights.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/TextUtils.h"
#include "library/directory/AppRegistry.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"
#include "platform/db/FieldValues.h"

using zel::db::Connection;
using zel::db::DbError;
using zel::db::Params;
using zel::db::Statement;

namespace zel {

namespace {

bool rightColumn(const Statement& st, const QString& name)
{
    // A column that the table lacks gives a negative index and reads as no right; the test has to
    // come before value(), which needs a real index.
    const int i = st.columnIndex(name);
    return i >= 0 && zel::db::storedTruth(st.value(i));
}

bool dispListMissing(Connection& db)
{
    // Index 4 has to stay the entry of the rights table that GetApplicationRights queries, or its
    // handler would test the wrong table.
    return !db.tableExists(SystemTableNames[4]);
}

// The field-right row of the current user on a field: whether one exists, and its right.
struct FieldRight {
    bool found = false;
    bool right = false;
};

FieldRight readFieldRight(const QString& column, int tableId, const QString& field)
{
    FieldRight result;
    try {
        // Only the column name is spliced into the SQL; the three values are bound under the host
        // names that FieldRightSql writes, so both places must change together.
        Statement st = LibraryConnection().prepare(FieldRightSql(column),
                                                   Params{
                                                       {QStringLiteral("hostUid"), session().LoggedInUser},
                                                       {QStringLiteral("hostTableID"), tableId},
                                                       {QStringLiteral("HostFieldName"), field},
                                                   });
        // Only the first row is looked at; FieldRights keeps the same row when a field has
        // several.
        if (st.step()) {
            result.found = true;
            result.right = zel::db::storedTruth(st.value(0));
        }
    } catch (const DbError&) {
        // An unreadable rights table counts as no row: it neither hides a field nor locks it.
        result = FieldRight{};
    }
    return result;
}

} // namespace

bool ApplicationShared(int appId)
{
    Statement st = LibraryConnection().prepare(QStringLiteral("select ShareFlag from usys_system where ID=:id"),
                                               Params{{QStringLiteral("id"), appId}});
    return st.step() && zel::db::storedTruth(st.value(0));
}

void GetApplicationRights(const QString& appId, bool shared, TAppRights& rights)
{
    Connection& db = LibraryConnection();
    // Converted outside the try block, so the error for an id that is no number goes straight to
    // the caller and never reaches the handler that may create the table.
    const int id = AppIdNumber(appId);
    bool found = false;
    try {
        Statement st = db.prepare(QStringLiteral("select * from  usys_dispList where UserId=:UserID and AppId=:AppID"),
                                  Params{{QStringLiteral("UserID"), session().LoggedInUser},
                                         {QStringLiteral("AppID"), id}});
        if (st.step()) {
            // Set before the columns are read: a row that grants nothing still counts as found,
            // and the shared default below must not replace it.
            found = true;
            rights.Browse = rightColumn(st, QStringLiteral("browseRight"));
            rights.Update = rightColumn(st, QStringLiteral("updateRight"));
            rights.Add = rightColumn(st, QStringLiteral("addRight"));
            rights.Export = rightColumn(st, QStringLiteral("exportRight"));
            rights.Print = rightColumn(st, QStringLiteral("printRight"));
            rights.Delete = rightColumn(st, QStringLiteral("deleteRight"));
        }
    } catch (const DbError&) {
        // Only a missing rights table is made here (and means no row); other errors are thrown.
        if (!dispListMissing(db))
            throw;
        CreateDispListTable();
    }
    // Also reached after the table was just created. A user without a row gets all six rights on a
    // shared application; on any other one the caller's record keeps its previous values, so it
    // should arrive initialised.
    if (!found && shared)
        rights = TAppRights{true, true, true, true, true, true};
}

bool CanUpdateApplication(const QString& title, int appId, bool& owner)
{
    // Cleared first, so a caller that gets true with owner still false knows that the right came
    // from the rights row.
    owner = false;
    if (session().ExternalSourceMode) {
        owner = true;
        return true;
    }
    Connection& db = LibraryConnection();
    {
        Statement st = db.prepare(
            QStringLiteral(
                "select AppTitle,UserName from usys_system  where apptitle=:HostTitle and Owner=:HostOwner "),
            Params{{QStringLiteral("HostTitle"), title}, {QStringLiteral("HostOwner"), session().CurrentUserName}});
        // Ownership is decided by title and name before the rights row is asked, so an owner needs
        // no row and a row with UpdateRight false does not restrict him.
        if (st.step()) {
            owner = true;
            return true;
        }
    }
    Statement st = db.prepare(QStringLiteral("select * from usys_displist where appId=:Appid and UserId=:HostID "),
                              Params{{QStringLiteral("Appid"), appId},
                                     {QStringLiteral("HostID"), session().LoggedInUser}});
    // Unlike GetApplicationRights, this neither creates a missing rights table nor considers
    // ShareFlag: without a row the answer is no, even for a shared application.
    return st.step() && rightColumn(st, QStringLiteral("UpdateRight"));
}

bool IsApplicationOwner(const QString& title, const QString& userName)
{
    Statement st = LibraryConnection().prepare(
        QStringLiteral("SELECT AppTitle,owner FROM  usys_system where AppTitle=:HostTitle  and owner=:HostOwner"),
        Params{{QStringLiteral("HostTitle"), title}, {QStringLiteral("HostOwner"), userName}});
    return st.step();
}

bool MayDefineApplication(int appId)
{
    // Level 0 is answered without a query, so an administrator keeps this right even when the
    // registry cannot be read.
    if (session().UserLevel == 0)
        return true;
    try {
        Statement st = LibraryConnection().prepare(
            QStringLiteral("select AppTitle from usys_system where ID=:id and Owner=:owner"),
            Params{{QStringLiteral("id"), appId}, {QStringLiteral("owner"), session().CurrentUserName}});
        return st.step();
    } catch (const DbError&) {
        return false;
    }
}

QString FieldRightSql(const QString& rightColumn)
{
    // In Oracle an unquoted uid is the built-in function UID, so the column is reached only
    // through the quoted lower-case name.
    const QString user = session().OracleMode ? QStringLiteral("\"uid\"") : QStringLiteral("uId");
    // A column name cannot be a bound parameter, so rightColumn enters the text as it stands and
    // has to be a fixed name from the code, never user input.
    return QStringLiteral("Select %1 FROM  usys_dispField where %2=:hostUid and Tableid=:hostTableID "
                          "and FieldName=:HostFieldName")
        .arg(rightColumn, user);
}

bool FieldWriteDenied(int appId, const QString& field)
{
    const FieldRight r = readFieldRight(QStringLiteral("WriteRight"), appId, field);
    // Without a row the answer is false, with WriteRight true it is false, and with WriteRight
    // false it is true.
    return r.found && !r.right;
}

bool FieldReadAllowed(int appId, const QString& field)
{
    const FieldRight r = readFieldRight(QStringLiteral("ReadRight"), appId, field);
    return !r.found || r.right;
}

// Takes the rights once: changes made to usys_dispField later are seen only by a newly built
// object.
FieldRights::FieldRights(int appId)
{
    const QString user = session().OracleMode ? QStringLiteral("\"uid\"") : QStringLiteral("uId");
    try {
        Statement st = LibraryConnection().prepare(
            QStringLiteral("Select FieldName, ReadRight, WriteRight FROM  usys_dispField where %1=:hostUid and "
                           "Tableid=:hostTableID")
                .arg(user),
            Params{{QStringLiteral("hostUid"), session().LoggedInUser}, {QStringLiteral("hostTableID"), appId}});
        while (st.step()) {
            // The map is keyed by the normalised name, so lookups must pass through NameKey as
            // well; the row keeps the trimmed original spelling for unreadable().
            const QString key = NameKey(st.value(0).toString());
            if (!rows_.contains(key)) // the first row of a field counts, as a single read finds it
                rows_.insert(key,
                             Row{st.value(0).toString().trimmed(), zel::db::storedTruth(st.value(1)),
                                 zel::db::storedTruth(st.value(2))});
        }
    } catch (const DbError&) {
        // An unreadable rights table counts as no row: it neither hides a field nor locks it.
        rows_.clear();
    }
}

bool FieldRights::writeDenied(const QString& field) const
{
    const auto it = rows_.constFind(NameKey(field));
    // The iterator may be dereferenced only after the end test, which also makes a field without a
    // row writable.
    return it != rows_.cend() && !it->write;
}

bool FieldRights::readAllowed(const QString& field) const
{
    const auto it = rows_.constFind(NameKey(field));
    return it == rows_.cend() || it->read;
}

QStringList FieldRights::unreadable() const
{
    QStringList names;
    for (const Row& row : rows_)
        if (!row.read)
            names << row.name;
    // QHash iterates in no fixed order; sorting gives callers the same list on each call.
    names.sort();
    return names;
}

QStringList UnreadableFields(int appId)
{
    // This exemption exists only here: FieldReadAllowed and FieldRights apply the rows to an
    // administrator too, so their callers have to check the level themselves if they want it.
    if (session().UserLevel == 0 || session().ExternalSourceMode)
        return {};
    return FieldRights(appId).unreadable();
}

void LoadSharedApps()
{
    // Cleared before the query, so a failure at the start leaves an empty list and not the titles
    // of an earlier load.
    session().PermittedModules.clear();
    try {
        Statement st = LibraryConnection().prepare(
            QStringLiteral("Select * from   usys_system where ShareFlag=:hostShareFlag1 or ShareFlag=:hostShareFlag2"),
            Params{{QStringLiteral("hostShareFlag1"), 1}, {QStringLiteral("hostShareFlag2"), -1}});
        const int title = st.columnIndex(QStringLiteral("AppTitle"));
        while (st.step())
            session().PermittedModules << (title >= 0 ? st.value(title).toString().trimmed() : QString());
    } catch (const DbError&) {
        // The titles read so far stay: the list only grants, so a short one opens fewer
        // applications, never more.
    }
}

} // namespace zel
