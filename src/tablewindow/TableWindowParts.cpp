#include "tablewindow/TableWindowParts.h"

void InstallTableWindowParts()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // One line per part, each calling that part's installer.
}
