#pragma once
// The session of the process: who is logged in, what the login lets them reach, and the SQL
// dialect of the open library. There is one per process (session()); a routine that a batch or
// server-side caller reuses takes the session it works for as a parameter.

#include <QString>
#include <QStringList>

namespace zel {

struct Session {
    // Login state.
    int UserLevel = 0; // 0 system administrator, 1 management user, 2 ordinary user, 3 nobody
    QString CurrentUserName;
    QString LoggedInUser;
    QString CurrentUserGroup;
    QStringList PermittedModules;

    // Department state of the user.
    QStringList UserDeptChain;
    QStringList OrgLevelFields;
    bool DeptFilterActive = false;
    int OrgLevelCount = 0;
    bool EnterForOtherDept = false;

    // The open library: its file, whether a user is logged in to it, whether it is an external
    // data source rather than a library.
    QString CurrentLibraryPath;
    bool LibraryReady = false;
    bool ExternalSourceMode = false;

    // SQL dialect of the open library.
    bool NetworkMode = true;
    bool OracleMode = false;
    bool JetSqlMode = true;
    bool XBaseDateMode = false;
    bool PlainFieldNames = false;
    QString TableQuoteOpen;
    QString TableQuoteClose;

    // Program exit: every text is cleared.
    void clearTexts();
};

// The session of this process.
Session& session();

} // namespace zel
