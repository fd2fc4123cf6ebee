// Definitions and start values of the program's run-time state.

#include "library/core/Globals.h"
#include "library/core/Session.h"

namespace zel {

TDModule* DModule = nullptr;
TfrmMain* frmMain = nullptr;
TfrmDBGrid* frmDBGrid = nullptr;
bool AppLocked = false;
QString StartTimeText;
QString ProgramDir;
bool FullUIMode = true;
TAppInfo SystemSettings;
QString DefaultDatabaseAlias;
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
QString ExtraCondition;
bool FieldRuleReadOnly = false;
bool ChooseGridFlag = false;
int QueryRecordCount = 0;
bool OutputUseTemplate = false;
QString PictureFileName;
bool StatDirectSource = false;
bool GridWindowActive = false;
bool GridAlreadyOpen = false;
QString OpenWindowTitle;
quint8 TreeDateGrouping = 0;
bool TreeHasDateLevel = false;
QString GroupPresetTable;
QString GroupPresetFields;
bool IdCardAutoFill = true;
bool BatchAgeUpdate = false;
bool ToolEntryShowPanel = false;
QString LayoutFileName;
bool ShowDesignToolbar = false;
bool GroupCodingChecked = false;
QString FormControlFont;
int DefaultControlWidth = 180;
QString RunModeCaption;
bool ClosingForRelogin = false;
int ImportMode = 0;
int FileSizeLimitKB = 0;

const std::array<QString, 26> SystemTableNames = {
    QStringLiteral("USYS_SYSTEM"),
    QStringLiteral("USYS_DICT"),
    QStringLiteral("USYS_USERS"),
    QStringLiteral("USYS_ORDERLIST"),
    QStringLiteral("USYS_DISPLIST"),
    QStringLiteral("USYS_DOTAB"),
    QStringLiteral("USYS_DOTAB1"),
    QStringLiteral("USYS_DISPFIELD"),
    QStringLiteral("USYS_XLSTAB"),
    QStringLiteral("USYS_XLSTAB1"),
    QStringLiteral("USYS_MASTDETAIL"),
    QStringLiteral("USYS_USERGROUP"),
    QStringLiteral("USYS_LOG"),
    QStringLiteral("USYS_ONLINE"),
    QStringLiteral("USYS_INFORM"),
    QStringLiteral("USYS_INFORM1"),
    QStringLiteral("USYS_DOWNLOAD"),
    QStringLiteral("USYS_SETUP"),
    QStringLiteral("USYS_EVERYDAY"),
    QStringLiteral("usys_org"),
    QStringLiteral("usys_orginfo"),
    QStringLiteral("usys_backup"),
    QStringLiteral("sfz"),
    QStringLiteral("USYS_DBStru"),
    QStringLiteral("TJTmp"),
    QStringLiteral("一周工作安排"),
};

const std::array<QString, 17> ToolPrograms = {
    QStringLiteral("Explorer.exe"),
    QStringLiteral("Explorer.exe ::{20D04FE0-3AEA-1069-A2D8-08002B30309D}"),
    QStringLiteral("Control.exe printers"),
    QStringLiteral("Control.exe TimeDate.cpl"),
    QStringLiteral("notepad.exe"),
    QStringLiteral("write.exe"),
    QStringLiteral("calc.exe"),
    QStringLiteral("MPLAYER.EXE"),
    QStringLiteral("CDPLAYER.EXE"),
    QStringLiteral("command.com"),
    QStringLiteral("WINMINE.EXE"),
    QStringLiteral("MSHEARTS.EXE"),
    QStringLiteral("sol.exe"),
    QStringLiteral("FREECELL.EXE"),
    QStringLiteral("pbrush.exe"),
    QStringLiteral("SNDREC32.EXE"),
    QStringLiteral("Control.exe"),
};

void ResetGlobalState()
{
    session() = Session{};
    DModule = nullptr;
    frmMain = nullptr;
    frmDBGrid = nullptr;
    AppLocked = false;
    StartTimeText = {};
    ProgramDir = {};
    FullUIMode = true;
    SystemSettings = {};
    DefaultDatabaseAlias = {};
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
    ExtraCondition = {};
    FieldRuleReadOnly = false;
    ChooseGridFlag = false;
    QueryRecordCount = 0;
    OutputUseTemplate = false;
    PictureFileName = {};
    StatDirectSource = false;
    GridWindowActive = false;
    GridAlreadyOpen = false;
    OpenWindowTitle = {};
    TreeDateGrouping = 0;
    TreeHasDateLevel = false;
    GroupPresetTable = {};
    GroupPresetFields = {};
    IdCardAutoFill = true;
    BatchAgeUpdate = false;
    ToolEntryShowPanel = false;
    LayoutFileName = {};
    ShowDesignToolbar = false;
    GroupCodingChecked = false;
    FormControlFont = {};
    DefaultControlWidth = 180;
    RunModeCaption = {};
    ClosingForRelogin = false;
    ImportMode = 0;
    FileSizeLimitKB = 0;
}

void ClearGlobalTexts()
{
    session().clearTexts();
    StartTimeText.clear();
    ProgramDir.clear();
    DefaultDatabaseAlias.clear();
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
    ExtraCondition.clear();
    PictureFileName.clear();
    OpenWindowTitle.clear();
    GroupPresetTable.clear();
    GroupPresetFields.clear();
    LayoutFileName.clear();
    FormControlFont.clear();
    RunModeCaption.clear();
    CurAppDBInfo = {};
    SystemSettings = {};
}

} // namespace zel
