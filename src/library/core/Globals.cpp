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
QString CurAppTable;
QString CurAppFieldList;
QString CurAppRowFilter;
QString CurAppDeptField;
QString CurAppGroupHints;
QString CurAppReportTitle;
QString CurAppRecordHints;
QString CurAppQueryField;
QString CurAppDDLSQL;
QString CurAppDDLHint;
int CurAppPageCount = 0;
QString CurAppPageField;
QString CurAppPageCaption;
quint8 CurAppFormStyle = 0;
bool CurAppShortCut = false;
bool CurAppQueryMode = false;
bool CurAppUpdateMode = false;
bool CurAppShareFlag = false;
bool CurAppHasForm = false;
bool CurAppExtTable = false;
bool CurAppInLibrary = false;
TDBInfo CurAppDBInfo;
QString CurAppDescription;
QString CurAppExeFileName;
QString GroupPresetTable;
QString GroupPresetFields;
bool ShowDesignToolbar = false;
QString RunModeCaption;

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
    CurAppTable = {};
    CurAppFieldList = {};
    CurAppRowFilter = {};
    CurAppDeptField = {};
    CurAppGroupHints = {};
    CurAppReportTitle = {};
    CurAppRecordHints = {};
    CurAppQueryField = {};
    CurAppDDLSQL = {};
    CurAppDDLHint = {};
    CurAppPageCount = 0;
    CurAppPageField = {};
    CurAppPageCaption = {};
    CurAppFormStyle = 0;
    CurAppShortCut = false;
    CurAppQueryMode = false;
    CurAppUpdateMode = false;
    CurAppShareFlag = false;
    CurAppHasForm = false;
    CurAppExtTable = false;
    CurAppInLibrary = false;
    CurAppDBInfo = {};
    CurAppDescription = {};
    CurAppExeFileName = {};
    GroupPresetTable = {};
    GroupPresetFields = {};
    ShowDesignToolbar = false;
    RunModeCaption = {};
}

void ClearGlobalTexts()
{
    session().clearTexts();
    ProgramDir.clear();
    CurAppIDText.clear();
    CurAppTitle.clear();
    CurAppTable.clear();
    CurAppFieldList.clear();
    CurAppRowFilter.clear();
    CurAppDeptField.clear();
    CurAppGroupHints.clear();
    CurAppReportTitle.clear();
    CurAppRecordHints.clear();
    CurAppQueryField.clear();
    CurAppDDLSQL.clear();
    CurAppDDLHint.clear();
    CurAppPageField.clear();
    CurAppPageCaption.clear();
    CurAppDescription.clear();
    CurAppExeFileName.clear();
    GroupPresetTable.clear();
    GroupPresetFields.clear();
    RunModeCaption.clear();
    CurAppDBInfo = {};
    SystemSettings = {};
}

} // namespace zel
