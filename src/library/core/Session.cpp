// The session of the process.

#include "library/core/Session.h"

namespace zel {

void Session::clearTexts()
{
    CurrentUserName.clear();
    LoggedInUser.clear();
    CurrentUserGroup.clear();
    CurrentLibraryPath.clear();
    TableQuoteOpen.clear();
    TableQuoteClose.clear();
}

Session& session()
{
    static Session current;
    return current;
}

} // namespace zel
