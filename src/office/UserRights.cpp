/*
 * Carries one user's application rights from the library to the dialog's rows and back. Loading
 * first gives every listed application a default taken from its share flag, then lays the user's
 * stored rights over it. The tick functions change only the row in memory; nothing reaches the
 * library until the save, which deletes all the user's rows and inserts the given ones. The save
 * therefore needs the full list: an application left out of it loses its stored row.
 */
#include "office/UserRights.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/store/LibraryQuery.h"
#include "library/store/SystemTables.h"
#include "library/store/TDModule.h"
#include "platform/db/Connection.h"

#include <QHash>

using zel::db::Connection;

using namespace zel;

namespace {

bool linksBrowse(Right right)
{
    return right == Right::Update || right == Right::Delete || right == Right::Print || right == Right::Export;
}

// A right as a parameter of the dialect: integers on Oracle, Booleans otherwise.
QVariant bit(bool on)
{
    return session().OracleMode ? QVariant(on ? 1 : 0) : QVariant(on);
}

} // namespace

void TickRight(RightsRow& row, Right right, bool on)
{
    row.rights[size_t(right)] = on;
    if (on && linksBrowse(right))
        row.rights[size_t(Right::Browse)] = true;
}

// The cast from 0 to 5 relies on Right keeping its default numbering and RightCount matching it.
// Clearing follows no link, so Browse, cleared first, stays cleared while the others follow.
void TickAllRights(RightsRow& row, bool on)
{
    row.all = on;
    for (int i = 0; i < RightCount; ++i)
        TickRight(row, Right(i), on);
}

bool RightsRowSkipped(const RightsRow& row)
{
    if (row.shared)
        return false;
    for (bool r : row.rights)
        if (r)
            return false;
    return true;
}

// Each query sits in its own block, so the first is destroyed before the rights table may be
// created.
QList<RightsRow> LoadRightsRows(const QString& loginId)
{
    QList<RightsRow> rows;
    {
        LibraryQuery q(QStringLiteral("SELECT ID,apptitle,shareflag FROM usys_system where Flag<>'' order by ID"));
        for (q.first(); !q.eof(); q.next()) {
            RightsRow row;
            row.appId = int(q.fieldByName(QStringLiteral("ID"))->asInteger());
            row.title = q.text(QStringLiteral("apptitle"));
            row.shared = q.flag(QStringLiteral("shareflag"));
            // This default survives only where no stored row is found below.
            row.rights.fill(row.shared);
            rows << row;
        }
    }
    if (!LibraryConnection().tableExists(QStringLiteral("usys_displist")))
        CreateDispListTable(); // an older library without rights rows: nobody has a row yet
    QHash<int, std::array<bool, RightCount>> stored;
    {
        LibraryQuery q(QStringLiteral("SELECT * FROM usys_displist where UserID=:UserID"),
                       {{QStringLiteral("UserID"), loginId}});
        for (q.first(); !q.eof(); q.next()) {
            const int appId = int(q.fieldByName(QStringLiteral("Appid"))->asInteger());
            if (stored.contains(appId))
                continue; // the first row of an application counts, as a lookup by id finds it
            std::array<bool, RightCount> r{};
            r[size_t(Right::Browse)] = q.flag(QStringLiteral("browseRight"));
            r[size_t(Right::Add)] = q.flag(QStringLiteral("addRight"));
            r[size_t(Right::Update)] = q.flag(QStringLiteral("updateRight"));
            r[size_t(Right::Delete)] = q.flag(QStringLiteral("deleteRight"));
            r[size_t(Right::Print)] = q.flag(QStringLiteral("printRight"));
            r[size_t(Right::Export)] = q.flag(QStringLiteral("exportRight"));
            stored.insert(appId, r);
        }
    }
    // A stored row replaces all six defaults instead of merging with them: a shared application
    // starts with six true, but a stored row with only Browse set leaves Browse alone true. Stored
    // rows of applications not listed above are ignored.
    for (RightsRow& row : rows) {
        const auto found = stored.constFind(row.appId);
        if (found != stored.constEnd())
            row.rights = *found;
    }
    return rows;
}

void SaveUserRights(const QString& loginId, const QList<RightsRow>& rows)
{
    Connection& c = LibraryConnection();
    zel::db::Transaction work(c);
    // The delete comes first because loading counts only the first row per application, so an old
    // row left behind could hide the new one. If every row is skipped, the user ends with no rows.
    c.execute(QStringLiteral("delete FROM  usys_dispList where userid=:hostuserid"),
              {{QStringLiteral("hostuserid"), loginId}});
    for (const RightsRow& row : rows) {
        if (RightsRowSkipped(row))
            continue;
        c.execute(QStringLiteral(
                      "insert into  usys_dispList (Appid,browseRight,updateRight,addright,exportright,printright,"
                      "deleteright,UserId) Values(:appid,:R,:w,:a,:e,:p,:d,:UserID)"),
                  {{QStringLiteral("appid"), row.appId},
                   {QStringLiteral("R"), bit(row.has(Right::Browse))},
                   {QStringLiteral("w"), bit(row.has(Right::Update))},
                   {QStringLiteral("a"), bit(row.has(Right::Add))},
                   {QStringLiteral("e"), bit(row.has(Right::Export))},
                   {QStringLiteral("p"), bit(row.has(Right::Print))},
                   {QStringLiteral("d"), bit(row.has(Right::Delete))},
                   {QStringLiteral("UserID"), loginId}});
    }
    work.commit();
}
