/*
 * Fills and copies the state a data window keeps about its application. The two loaders are
 * independent of each other but work from title and appIdText, so those have to be set first. A
 * context from applicationOnly() starts without field rules, rights and hidden fields.
 */
#include "library/directory/AppContext.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"

namespace zel {

AppContext AppContext::applicationOnly() const
{
    // A new application-level member has to be added to this list too, or the copy keeps its
    // default.
    AppContext c;
    c.title = title;
    c.appId = appId;
    c.appIdText = appIdText;
    c.appTable = appTable;
    c.fieldList = fieldList;
    c.appRowFilter = appRowFilter;
    c.deptField = deptField;
    c.groupHints = groupHints;
    c.reportTitle = reportTitle;
    c.recordHints = recordHints;
    c.queryField = queryField;
    c.ddlSql = ddlSql;
    c.ddlHint = ddlHint;
    c.pageCount = pageCount;
    c.pageField = pageField;
    c.pageCaption = pageCaption;
    c.formStyle = formStyle;
    c.shortCut = shortCut;
    c.hasForm = hasForm;
    c.queryMode = queryMode;
    c.updateMode = updateMode;
    c.shareFlag = shareFlag;
    return c;
}

void AppContext::loadFieldRules(const QString& fieldList)
{
    // Reading into a local first means that a read that throws leaves the earlier lists whole.
    FieldRuleLists lists = ReadFieldRuleLists(title, fieldList);
    requiredFieldNames = std::move(lists.requiredNames);
    requiredFieldCaptions = std::move(lists.requiredCaptions);
    uniqueFields = std::move(lists.unique);
    autoAddFields = std::move(lists.autoAdd);
    defaultValues = std::move(lists.defaults);
    defaultRows = std::move(lists.defaultRows);
}

void AppContext::loadRights()
{
    if (session().ExternalSourceMode)
        return;
    const int id = AppIdNumber(appIdText);
    shareFlag = ApplicationShared(id);
    // For UserLevel 0 the rights member stays as it was; hiddenFields is read for every level.
    if (session().UserLevel != 0)
        GetApplicationRights(appIdText, shareFlag, rights);
    hiddenFields = UnreadableFields(id);
}

} // namespace zel
