#include "library/directory/CurrentApplication.h"

#include "library/core/FilterMacros.h"
#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/core/Settings.h"
#include "library/store/LibraryQuery.h"
#include "platform/db/Field.h"
#include "platform/text/IniFile.h"

#include <QRegularExpression>

using zel::db::Field;

namespace zel {

QString ApplicationRowFilter(const QString& sFilter)
{
    if (session().UserLevel >= 0 && session().UserLevel <= 2
        && sFilter.trimmed().compare(QStringLiteral("USERID=USERNAME"), Qt::CaseInsensitive) == 0)
        return {};
    QString filter;
    ExpandMacros(sFilter, filter);
    return filter;
}

void ApplyGroupFields(const QString& groupField)
{
    if (groupField.trimmed().isEmpty())
        return;
    const QStringList lines = groupField.trimmed().split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    zel::text::IniFile ini(settings::viewFilePath());
    for (int i = 0; i < 3 && i < lines.size(); ++i)
        ini.writeString(CurAppTitle, QString::fromLatin1(settings::ClassFieldKeys[i]), lines[i]);
}

namespace {

// The row to open: one with a table and the wanted flag, else one with a table and flag "1", else
// the first row of the title.
int chooseRow(LibraryQuery& q, const QString& flag)
{
    int firstRow = -1;
    int flagOne = -1;
    for (q.first(); !q.eof(); q.next()) {
        if (firstRow < 0)
            firstRow = q.recNo();
        if (q.trimmed(QStringLiteral("FirstTable")).isEmpty())
            continue;
        const QString f = q.trimmed(QStringLiteral("Flag"));
        if (f == flag)
            return q.recNo();
        if (f == QStringLiteral("1") && flagOne < 0)
            flagOne = q.recNo();
    }
    return flagOne >= 0 ? flagOne : firstRow;
}

} // namespace

bool LoadTableApplication(const QString& title, const QString& kind, QString& firstTable)
{
    LibraryQuery q(QStringLiteral("select * from usys_system where AppTitle=:AppTitle"),
                   {{QStringLiteral("AppTitle"), title}});
    const bool gridKind = kind == QStringLiteral("1") || kind == QStringLiteral("6");
    const int row = chooseRow(q, gridKind ? QStringLiteral("1") : QStringLiteral("0"));
    if (row < 0)
        return false;
    q.setRecNo(row);

    CurAppFormStyle = 0;
    CurAppTitle = title;
    CurAppID = int(q.fieldByName(QStringLiteral("ID"))->asInteger());
    CurAppIDText = QString::number(CurAppID);
    firstTable = q.trimmed(QStringLiteral("FirstTable"));
    CurAppTable = firstTable.startsWith(QStringLiteral("dbo."), Qt::CaseInsensitive) ? firstTable.mid(4) : firstTable;
    CurAppFieldList = q.text(QStringLiteral("FirstFieldlist"));
    CurAppPageCount = int(q.fieldByName(QStringLiteral("PageCount"))->asInteger());
    CurAppPageCaption = q.text(QStringLiteral("PageCaption"));
    CurAppPageField = q.text(QStringLiteral("PageField"));
    CurAppHasForm = q.trimmed(QStringLiteral("Flag")) == QStringLiteral("0");
    CurAppShareFlag = q.flag(QStringLiteral("ShareFlag"));
    CurAppRowFilter = ApplicationRowFilter(q.text(QStringLiteral("sFilter")));
    if (Field* group = q.findField(QStringLiteral("GroupField")))
        ApplyGroupFields(group->asString());

    // Columns that older registries lack: read in order, up to the first one missing.
    auto text = [&q](const char* name, QString& target, bool trim) {
        Field* f = q.findField(QString::fromLatin1(name));
        if (!f)
            return false;
        target = trim ? f->asString().trimmed() : f->asString();
        return true;
    };
    auto flag = [&q](const char* name, bool& target) {
        Field* f = q.findField(QString::fromLatin1(name));
        if (!f)
            return false;
        target = f->asBoolean();
        return true;
    };
    // What an older registry lacks is empty rather than left from the application opened before.
    CurAppDDLSQL.clear();
    CurAppDDLHint.clear();
    CurAppQueryField.clear();
    CurAppQueryMode = false;
    CurAppRecordHints.clear();
    CurAppGroupHints.clear();
    CurAppUpdateMode = false;
    CurAppDeptField.clear();
    CurAppReportTitle.clear();
    (void)(text("DDLSQL", CurAppDDLSQL, false) && text("DDLHint", CurAppDDLHint, false)
           && text("QueryField", CurAppQueryField, true) && flag("QueryMode", CurAppQueryMode)
           && text("RecordHints", CurAppRecordHints, false) && text("GroupHints", CurAppGroupHints, true)
           && flag("UpdateMode", CurAppUpdateMode) && text("DeptIDName", CurAppDeptField, true)
           && text("ReportTitle", CurAppReportTitle, false));
    if (kind == QStringLiteral("6"))
        CurAppQueryMode = true;
    return true;
}

} // namespace zel
