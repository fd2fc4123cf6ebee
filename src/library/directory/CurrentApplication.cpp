/*
 * Turns a row of usys_system into an ApplicationRow for the code that opens windows.
 * ReadApplication queries the rows of a title, lets chooseRow pick one by record number, moves the
 * query back to it and hands it to ReadApplicationRow, which also serves a caller that already
 * stands on a row. The stored filter passes through ApplicationRowFilter on the way, so its result
 * depends on the user level in the session at the time of reading. ApplyGroupFields stands apart:
 * a caller passes it the groupFields text when the settings file is to follow the registry.
 */
#include "library/directory/CurrentApplication.h"

#include "library/core/FilterMacros.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"

#include <QRegularExpression>

using zel::db::DataSet;
using zel::db::Field;

namespace zel {

QString ApplicationRowFilter(const QString& sFilter)
{
    // The whole trimmed text must match: a longer filter such as "USERID=USERNAME and A=1" is
    // still expanded for these levels.
    if (session().UserLevel >= 0 && session().UserLevel <= 2
        && sFilter.trimmed().compare(QStringLiteral("USERID=USERNAME"), Qt::CaseInsensitive) == 0)
        return {};
    QString filter;
    ExpandMacros(sFilter, filter);
    return filter;
}

void ApplyGroupFields(const QString& title, const QString& groupField)
{
    if (groupField.trimmed().isEmpty())
        return;
    // CR LF comes first in the pattern so that it counts as one break, not two. Trimming before
    // the split drops blank lines at the start, so the first key gets the first line with text.
    const QStringList lines = groupField.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    zel::text::IniFile ini(settings::viewFilePath());
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        ini.writeString(title, QString::fromLatin1(settings::ClassFieldKeys[i]), lines[i]);
}

namespace {

// The row to open: one with a table and the wanted flag, else one with a table and flag "1", else
// the first row of the title.
int chooseRow(LibraryQuery& q, const QString& flag)
{
    // Record numbers, with -1 for none found yet.
    int firstRow = -1;
    int flagOne = -1;
    for (q.first(); !q.eof(); q.next()) {
        if (firstRow < 0)
            firstRow = q.recNo();
        if (q.trimmed(QStringLiteral("FirstTable")).isEmpty())
            continue;
        const QString f = q.trimmed(QStringLiteral("Flag"));
        // The first row with the wanted flag ends the search. The fallbacks wait until all rows
        // are seen, since a better row may follow.
        if (f == flag)
            return q.recNo();
        if (f == QStringLiteral("1") && flagOne < 0)
            flagOne = q.recNo();
    }
    return flagOne >= 0 ? flagOne : firstRow;
}

} // namespace

ApplicationRow ReadApplicationRow(const DataSet& row, const QString& title, const QString& kind)
{
    const bool gridKind = kind == QStringLiteral("1") || kind == QStringLiteral("6");
    // A column the registry lacks reads as empty (ExtTable as set).
    auto text = [&row](const char* name) {
        Field* f = row.findField(QString::fromLatin1(name));
        return f ? f->asString() : QString();
    };
    auto number = [&row](const char* name) {
        Field* f = row.findField(QString::fromLatin1(name));
        return f ? int(f->asInteger()) : 0;
    };
    auto truth = [&row](const char* name, bool absent) {
        Field* f = row.findField(QString::fromLatin1(name));
        return f ? f->asBoolean() : absent;
    };

    ApplicationRow r;
    AppContext& app = r.app;
    app.title = title;
    app.appId = int(row.fieldByName(QStringLiteral("ID"))->asInteger());
    app.appIdText = QString::number(app.appId);
    r.flag = text("Flag").trimmed();
    r.firstTable = text("FirstTable").trimmed();
    // The table name without its owner: "dbo.Orders" becomes "Orders", while firstTable keeps the
    // full form.
    app.appTable = r.firstTable.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive) ? r.firstTable.mid(4)
                                                                                        : r.firstTable;
    app.fieldList = text("FirstFieldlist");
    app.pageCount = number("PageCount");
    if (!gridKind && app.pageCount == 0)
        app.pageCount = 1;
    app.pageCaption = text("PageCaption");
    app.pageField = text("PageField");
    app.formStyle = gridKind ? 0 : quint8(number("FormStyle"));
    app.shortCut = truth("ShortCut", false);
    app.hasForm = r.flag == QStringLiteral("0");
    app.shareFlag = truth("ShareFlag", false);
    app.appRowFilter = ApplicationRowFilter(text("sFilter"));
    r.groupFields = text("GroupField");
    r.extTable = truth("ExtTable", true);
    r.databaseAlias = text("DatabasAlias").trimmed();

    // Columns that older registries lack: read in order, up to the first one missing; those not
    // read stay empty.
    auto read = [&row](const char* name, QString& target, bool trim) {
        // A false result ends the && chain below: where QueryField is missing, QueryMode and all
        // columns after it stay unread, even if the registry has them.
        Field* f = row.findField(QString::fromLatin1(name));
        if (!f)
            return false;
        target = trim ? f->asString().trimmed() : f->asString();
        return true;
    };
    auto flag = [&row](const char* name, bool& target) {
        Field* f = row.findField(QString::fromLatin1(name));
        if (!f)
            return false;
        target = f->asBoolean();
        return true;
    };
    (void)(read("DDLSQL", app.ddlSql, false) && read("DDLHint", app.ddlHint, false)
           && read("QueryField", app.queryField, true) && flag("QueryMode", app.queryMode)
           && read("RecordHints", app.recordHints, false) && read("GroupHints", app.groupHints, true)
           && flag("UpdateMode", app.updateMode) && read("DeptIDName", app.deptField, true)
           && read("ReportTitle", app.reportTitle, false));
    // Must follow the chain above, which would otherwise overwrite the forced mode with the stored
    // QueryMode.
    if (kind == QStringLiteral("6"))
        app.queryMode = true;
    return r;
}

std::optional<ApplicationRow> ReadApplication(const QString& title, const QString& kind)
{
    LibraryQuery q(QStringLiteral("select * from usys_system where AppTitle=:AppTitle"),
                   {{QStringLiteral("AppTitle"), title}});
    const bool gridKind = kind == QStringLiteral("1") || kind == QStringLiteral("6");
    const int row = chooseRow(q, gridKind ? QStringLiteral("1") : QStringLiteral("0"));
    // chooseRow gives -1 just when the title has no row; a row without a table is still opened as
    // the last choice.
    if (row < 0)
        return std::nullopt;
    // The search leaves the query wherever it stopped, possibly past the end, so it is set back to
    // the chosen row before reading.
    q.setRecNo(row);
    return ReadApplicationRow(q, title, kind);
}

} // namespace zel
