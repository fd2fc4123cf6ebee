// Definitions and start values of the program's run-time state.

#include "library/core/Globals.h"
#include "library/core/Session.h"

namespace zel {

TDModule* DModule = nullptr;
TfrmMain* frmMain = nullptr;
TfrmDBGrid* frmDBGrid = nullptr;
QString ProgramDir;
bool FullUIMode = true;
TAppInfo SystemSettings;
int CurAppID = 0;
QString CurAppIDText;
QString CurAppTitle;
QString CurAppRowFilter;
QString CurAppDeptField;
bool CurAppShareFlag = false;
bool ShowDesignToolbar = false;
QString RunModeCaption;

// Repeats the start values of the definitions above, so a variable added there needs a line here
// too. The window and module pointers are only set to null; the objects behind them are not
// deleted.
void ResetGlobalState()
{
    session() = Session{};
    DModule = nullptr;
    frmMain = nullptr;
    frmDBGrid = nullptr;
    ProgramDir = {};
    FullUIMode = true;
    SystemSettings = {};
    CurAppID = 0;
    CurAppIDText = {};
    CurAppTitle = {};
    CurAppRowFilter = {};
    CurAppDeptField = {};
    CurAppShareFlag = false;
    ShowDesignToolbar = false;
    RunModeCaption = {};
}

// Leaves the pointers, CurAppID and the separate flags as they are. SystemSettings is replaced
// whole, so its ConfirmExit also returns to false.
void ClearGlobalTexts()
{
    session().clearTexts();
    ProgramDir.clear();
    CurAppIDText.clear();
    CurAppTitle.clear();
    CurAppRowFilter.clear();
    CurAppDeptField.clear();
    RunModeCaption.clear();
    SystemSettings = {};
}

} // namespace zel
