#pragma once
// Openers of the shell's own windows. Those not built yet show the window's stand-in
// (platform/ui/StandInWindow.h), named as the window, and change nothing.

// The export of all applications to Excel "数据导出" (TfrmExport).
void ShowDataExport();
// The import of all applications from Excel "数据导入" (TfrmDataInput).
void ShowDataImport();
// Backup and restore "数据备份/恢复" (Tfrmbfhf).
void ShowBackupRestore();
// The system-file update "系统文件更新" (TfrmUpdateSystem).
void ShowSystemFileUpdate();
// The system settings dialog "系统设置" (TfrmSysSet.cpp) with a page set (0 all, 2 the style page, 3 the
// start picture); true when closed with "确定".
bool ShowSystemSettings(int pageSet);
// The online update check (TfrmUpdate.cpp): its notice window "在线升级", not modal; the fetch
// runs from the event loop with time-outs.
void CheckForUpdate();
// The About box "关于" (TfrmAbout.cpp).
void ShowAbout();
