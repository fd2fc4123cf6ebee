#include "shell/ShellWindows.h"

#include "shell/BackupWindows.h"
#include "shell/TfrmDataInput.h"

#include "platform/ui/StandInWindow.h"
#include "tablewindow/TfrmExport.h"

using zel::ui::execStandIn;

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

bool ShowSystemSettings(int pageSet)
{
    Q_UNUSED(pageSet);
    execStandIn(QStringLiteral("frmSysSet"), QStringLiteral("系统设置"));
    return false;
}

void CheckForUpdate()
{
    zel::ui::showStandIn(QStringLiteral("frmUpdate"), QStringLiteral("在线升级"));
}

void ShowAbout()
{
    execStandIn(QStringLiteral("frmAbout"), QStringLiteral("关于"));
}
