#include "library/directory/AppContext.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"

namespace zel {

AppContext AppContext::fromCurrentApp()
{
    AppContext c;
    c.title = CurAppTitle;
    c.appId = CurAppID;
    c.appIdText = CurAppIDText;
    c.appTable = CurAppTable;
    c.fieldList = CurAppFieldList;
    c.appRowFilter = CurAppRowFilter;
    c.deptField = CurAppDeptField;
    c.groupHints = CurAppGroupHints;
    c.reportTitle = CurAppReportTitle;
    c.recordHints = CurAppRecordHints;
    c.queryField = CurAppQueryField;
    c.ddlSql = CurAppDDLSQL;
    c.ddlHint = CurAppDDLHint;
    c.pageCount = CurAppPageCount;
    c.pageField = CurAppPageField;
    c.pageCaption = CurAppPageCaption;
    c.formStyle = CurAppFormStyle;
    c.shortCut = CurAppShortCut;
    c.hasForm = CurAppHasForm;
    c.queryMode = CurAppQueryMode;
    c.updateMode = CurAppUpdateMode;
    c.shareFlag = CurAppShareFlag;
    return c;
}

void AppContext::publish() const
{
    CurAppTitle = title;
    CurAppID = appId;
    CurAppIDText = appIdText;
    CurAppTable = appTable;
    CurAppFieldList = fieldList;
    CurAppRowFilter = appRowFilter;
    CurAppDeptField = deptField;
    CurAppGroupHints = groupHints;
    CurAppReportTitle = reportTitle;
    CurAppRecordHints = recordHints;
    CurAppQueryField = queryField;
    CurAppDDLSQL = ddlSql;
    CurAppDDLHint = ddlHint;
    CurAppPageCount = pageCount;
    CurAppPageField = pageField;
    CurAppPageCaption = pageCaption;
    CurAppFormStyle = formStyle;
    CurAppShortCut = shortCut;
    CurAppHasForm = hasForm;
    CurAppQueryMode = queryMode;
    CurAppUpdateMode = updateMode;
    CurAppShareFlag = shareFlag;
}

void AppContext::loadFieldRules(const QString& fieldList)
{
    FieldRuleLists lists = ReadFieldRuleLists(title, fieldList);
    requiredFieldNames = std::move(lists.requiredNames);
    requiredFieldCaptions = std::move(lists.requiredCaptions);
    uniqueFields = std::move(lists.unique);
    autoAddFields = std::move(lists.autoAdd);
    defaultValues = std::move(lists.defaults);
}

void AppContext::loadRights()
{
    if (session().ExternalSourceMode)
        return;
    const int id = AppIdNumber(appIdText);
    shareFlag = ApplicationShared(id);
    if (session().UserLevel != 0)
        GetApplicationRights(appIdText, shareFlag, rights);
    hiddenFields = UnreadableFields(id);
}

} // namespace zel
