#pragma once
// The navigator of the main window: after a login the applications the user may open become
// drop-down menus and outlook bar groups (directories) with their items and buttons
// (applications); a click hands the item to the launcher. In the
// restricted web mode nothing is built and only PermittedModules is filled.

#include "shell/NavigatorModel.h"

#include <QString>
#include <functional>

class QMenu;
class QMenuBar;
class QTreeWidget;
namespace zel::text {
class IniFile;
}
namespace zel::ui {
class OutlookBar;
}

// What the main window gives the navigator to fill. Null members are left alone.
struct NavigatorTargets {
    QMenuBar* menuBar = nullptr;               // emptied and refilled by every build
    zel::ui::OutlookBar* outlookBar = nullptr; // every group removed and refilled
    QTreeWidget* tree = nullptr;               // the navigator panel's tree: only emptied
    QMenu* fileMenu = nullptr;                 // first item of the menu bar
    QMenu* helpMenu = nullptr;                 // appended by AssignMenuAccelerators
    QMenu* headerMenu = nullptr;               // popup menu of the outlook headers
    zel::text::IniFile* settingsIni = nullptr; // "ini\zel2000.ini": [Outlook] style, [Control] color and menu
    // A click on a menu item of an application (the launcher's MenuItemClick): its caption (for
    // the sub-items of a record-form application "<title>代码表", "<title>列表", "<title>统计") and
    // its picture.
    std::function<void(const QString& caption, int picture)> menuItemClick;
    // A click on an outlook button of an application (OutLookItemClick): its caption and tag (-1
    // for an external entry).
    std::function<void(const QString& caption, int tag)> outlookItemClick;
    // Appends the system-management group to the outlook bar; run after the applications.
    std::function<void()> addSystemHeader;
    // Run by AssignMenuAccelerators when the menu bar has more than two top-level items: the
    // main window may make it its menu (when its action bar is hidden).
    std::function<void()> useClassicMenu;
};

// Rebuilds the navigator for the current user: empties the tree; in the web mode
// (FullUIMode false) fills PermittedModules only. Otherwise: a new menu bar content with the file
// menu first, the outlook look from [Outlook] style (2, 5, 8 or 9; any other value gives 8) and,
// unless the stored style is 2 or 5, the colour [Control] color; every outlook group removed;
// the registry read (ReadNavigation) into menu items and outlook groups, the first group open;
// the system group; and, when [Control] menu is true, the accelerators. PermittedModules is
// appended to, not cleared (the re-login clears it). When the registry cannot be read the error
// is shown, the old menus and groups are gone all the same, and the result is false.
bool BuildNavigation(NavigatorTargets& targets);

// Gives the top-level menus after the first their accelerators (AcceleratedMenuCaptions; an
// accelerator given before is replaced), calls useClassicMenu when there are more than two
// top-level items (not in the web mode) and appends the help menu once.
void AssignMenuAccelerators(NavigatorTargets& targets);
