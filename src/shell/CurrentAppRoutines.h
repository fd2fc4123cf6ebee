#pragma once
// Two shared routines in the form the launcher calls them: for the application it has loaded into
// the current-application variables (AppContext::fromCurrentApp). The data windows pass their own
// application instead.

#include "library/directory/AppContext.h"
#include "library/directory/OrgTree.h"
#include "library/directory/Rights.h"

namespace zel {

inline void BuildDeptFilter(const QString& table, QString& filter)
{
    BuildDeptFilter(AppContext::fromCurrentApp().title, table, filter);
}

inline bool CanUpdateCurrentApp(bool& owner)
{
    const AppContext app = AppContext::fromCurrentApp();
    return CanUpdateApplication(app.title, app.appId, owner);
}

} // namespace zel
