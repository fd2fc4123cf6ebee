#pragma once
// The navigator as data, read from the application registry usys_system for the logged-in user:
// which directories and applications are shown, as which menu items (with their pictures and
// submenus) and outlook buttons, and which titles the user may open (PermittedModules). The
// widgets are built from it by BuildNavigation (Navigator.h); everything here needs only QtCore
// and the library connection.

#include "library/directory/Rights.h"

#include <QList>
#include <QString>
#include <QStringList>

// What a registry row stands for, decided in this order: FirstTable and Flag both empty make a
// directory; Flag "2" an external program, document or web address; Flag "3" a built-in tool;
// FirstTable empty (any other Flag) an entry shown with the folder picture; Flag "1" a table
// window; Flag "0" a record form with its table window; anything else (Flag "5" among them) an
// entry without a picture.
enum class NavigatorKind { Directory, External, BuiltinTool, FolderEntry, TableWindow, RecordForm, Other };
NavigatorKind NavigatorKindOf(const QString& firstTable, const QString& flag);

// Picture numbers shared by the menus, the outlook bar and the trees.
inline constexpr int PictureNone = -1;
inline constexpr int PictureOfFile = -2; // the icon of the entry's own program file
inline constexpr int PictureFolder = 0;
inline constexpr int PictureRecordForm = 1;
inline constexpr int PictureTool = 2;
inline constexpr int PictureTableWindow = 3;
inline constexpr int PictureStatistics = 5;
inline constexpr int PictureList = 6;
inline constexpr int PictureCodeTable = 7;
inline constexpr int PictureWeb = 8;
inline constexpr int PictureProgram = 9;

// The kinds handed to the launcher with a title: "1" table window, "2" statistics, "3" code
// tables, "4" value list, "5" record form; empty follows the application's Flag.
namespace ModuleKind {
inline const QString OwnFlag;
inline const QString TableWindow = QStringLiteral("1");
inline const QString Statistics = QStringLiteral("2");
inline const QString CodeTables = QStringLiteral("3");
inline const QString ValueList = QStringLiteral("4");
inline const QString RecordForm = QStringLiteral("5");
} // namespace ModuleKind

// The picture of an external entry (Flag "2"): PictureWeb for a web address ("http://",
// "https://", "www.") or a page (".htm", ".html", ".mht"); PictureOfFile, with the file's native
// path in *iconFile, when the program file exists (a relative path is taken against ProgramDir);
// PictureProgram otherwise.
int ExternalEntryPicture(const QString& exeFileName, QString* iconFile = nullptr);

// One menu item, in the order the items are made.
struct NavigatorMenuEntry {
    QString name;       // "Menu" + the row's tree code; empty for the items of an application's submenu
    QString parentName; // the item it goes below; empty for the top level
    QString caption;
    int picture = PictureNone;
    QString iconFile;     // with PictureOfFile
    bool submenu = false; // a directory, or an application whose items open its windows
    bool opens = false;   // a click hands caption and kind to the launcher
    QString kind;
};

// One outlook button. Its caption is the application title.
struct NavigatorButton {
    QString caption;
    int picture = 0;
    int tag = 0; // -1 for an external entry
    QString kind;
};

struct NavigatorHeader {
    QString caption;
    int picture = 0;
    bool open = false; // the first header of the bar is open
    QList<NavigatorButton> buttons;
};

struct NavigatorPlan {
    QList<NavigatorMenuEntry> menu;
    QList<NavigatorHeader> headers;
};

// Reads the whole registry from the top level ("0") into a plan and appends every shown
// application's title to PermittedModules. A directory is always shown. An application is shown
// when its Owner equals CurrentUserName (letter case ignored), when UserLevel is 0, or when the
// rights give browse or update (both start as the row's ShareFlag; a rights row of LoggedInUser
// replaces them, see ReadModuleRights). Every row's children are read whether the row is shown
// or not; an error while reading them is ignored. A tree code met a second time (a cycle in the
// parent codes) is not read again. An error reading the top level throws zel::db::DbError.
NavigatorPlan ReadNavigation();

// The restricted web mode: appends the titles of the rows from the parent code down that the
// user may open (directories included, the owner compared with LoggedInUser) to PermittedModules
// and builds nothing. Errors below the parent are ignored; an error reading the parent's own rows
// throws zel::db::DbError.
void BuildNavigationTree(const QString& parent);

// Overwrites the six rights from the usys_dispList row of LoggedInUser on the application (id as
// text); returns whether there was a row. Without a row the record is left as it was. When the
// table cannot be read it is created (when missing) and the record stays.
bool ReadModuleRights(const QString& appId, zel::TAppRights& rights);

// The picture index stored with the application title (IconIndex; empty gives emptyIndex), the
// default when no row has the title, and 1 when the value cannot be read. The navigator's
// headers and buttons pass their kind's picture for both (a folder, a table window...).
int ReadIconIndex(const QString& title, int defaultIndex, int emptyIndex = 0);

// The tree code (child) of the row with the id; empty when there is none. Database errors throw.
QString ChildCodeOfId(int id);

// The captions of the top-level menus with accelerators: the first (the file menu) stays as it
// is; the others get "(&<letter>)" from 'Y' minus the number of items on (at least 'A'), never
// E, F or H; from the 27th item (index 26) on the accelerators are the digits 1, 2, ...
QStringList AcceleratedMenuCaptions(const QStringList& captions);
