#include "library/directory/AppContext.h"

#include "library/core/Globals.h"
#include "library/core/Session.h"
#include "library/directory/AppRegistry.h"
#include "library/directory/Dictionary.h"
#include "library/directory/Rights.h"

namespace zel {

void AppContext::publish() const
{
    CurAppTitle = title;
    CurAppID = appId;
    CurAppIDText = appIdText;
    CurAppRowFilter = appRowFilter;
    CurAppDeptField = deptField;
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
