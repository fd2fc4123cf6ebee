/*
 * Registers the separately built parts of the table window by calling their installers, once per
 * run of the program. OpenApplication calls it before it creates a window.
 */
#include "tablewindow/TableWindowParts.h"

#include "tablewindow/AppCommands.h"
#include "tablewindow/CalcColumns.h"
#include "tablewindow/DetailPageSeams.h"
#include "tablewindow/FileCellCommands.h"
#include "tablewindow/FindBars.h"
#include "tablewindow/GridOutput.h"
#include "tablewindow/GridRowKeys.h"
#include "tablewindow/GroupTreePanel.h"
#include "tablewindow/ImportWindow.h"
#include "tablewindow/RecordEditing.h"

using namespace zel;

void InstallTableWindowParts()
{
    static bool installed = false;
    if (installed)
        return;
    // The flag is set before the installers run, so a nested call returns at once.
    installed = true;
    // One line per part, each calling that part's installer.
    InstallGroupTreePanel();
    InstallCalcColumns();
    InstallGridOutput();
    InstallImport();
    InstallFindBars();
    InstallDetailPages();
    InstallGridRowKeys();
    InstallFileCells();
    InstallRecordEditing();
    InstallAppCommands();
}
