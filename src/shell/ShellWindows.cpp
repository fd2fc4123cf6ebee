/*
 * Opens the shell's export, import, backup and system-update windows; the last three are local
 * objects that live until their exec() returns.
 */
#include "shell/ShellWindows.h"

#include "shell/BackupWindows.h"
#include "shell/TfrmDataInput.h"

#include "dataview/TfrmExport.h"
#include "platform/ui/StandInWindow.h"

using zel::ui::execStandIn;

using namespace zel;

void ShowDataExport()
{
    ShowDataExportWindow();
}

void ShowDataImport()
{
    TfrmDataInput window;
    window.exec();
}

void ShowBackupRestore()
{
    Tfrmbfhf window;
    window.exec();
}

void ShowSystemFileUpdate()
{
    TfrmUpdateSystem window;
    window.exec();
}
