#pragma once
// Opening and closing libraries and data sources: the rules the main window follows, without
// widgets. The main window's commands themselves (OpenDBExecute, OpenSystemLibrary,
// CloseLibrary, ConfirmCloseProject, CreateLibExecute, the recent-file menu and the resource-file
// tree) are TfrmMain methods, defined in LibraryOpening.cpp.
//
// Source kinds: 1 system library file (".zel"), 2 Access file, 3 dBase/Visual FoxPro folder,
// 4 Paradox folder, 5 Excel workbook, 6 file data source; -1 not chosen yet.

#include "library/core/ServerConnection.h"

#include <QString>
#include <QStringList>

namespace zel::text {
class IniFile;
}

inline constexpr int SourceKindNone = -1;
inline constexpr int SourceKindLibrary = 1;
inline constexpr int SourceKindLast = 6;

// The filter of the open dialog for a kind (1 to 6), "描述|*.ext" ...
QString SourceKindFilter(int kind);
// The combined filter of every kind, in kind order; the chosen filter's 1-based index is the kind.
QString CombinedSourceFilter();
// Whether this system opens sources of the kind (1 to 6).
bool SourceKindAvailable(int kind);
// A short name of a kind for messages ("Access(*.mdb)").
QString SourceKindName(int kind);
// The kind of a file by its extension, letter case ignored: ".ZEL" 1, ".MDB" 2, ".DBF" 3, ".DB" 4,
// ".XLS" 5; -1 for any other.
int SourceKindOfFile(const QString& path);
// The picture of a file in the resource-file tree: 1 ".ZEL", 2 ".MDB", 3 ".DBF", 4 ".DB",
// 5 ".XLS" or ".CSV", 2 for any other extension.
int ResourceFileImage(const QString& path);

// ---- Recent files ("历史打开") ----
// At most RecentFileLimit files, the most recently opened first. In the menu each file shows as
// its number (its position from 1), ". " and its path.

inline constexpr int RecentFileLimit = 20;

// One menu item: its number and the file.
struct RecentFileItem {
    int number = 0;
    QString path;
    bool operator==(const RecentFileItem&) const = default;
};

// The items of a list of paths: the first RecentFileLimit entries, trimmed, each numbered by its
// position; an entry whose trimmed path an earlier item already has is left out, and its number
// is not given to another.
QList<RecentFileItem> RecentFileItems(const QStringList& paths);

// The list after a file was opened: the same path already listed (letter case ignored) is taken
// out, the path goes first, and the list is cut to its items.
QStringList AddRecentPath(const QStringList& paths, const QString& path);

// The caption of an item, "<number>. <path>", and the path back from a caption.
QString RecentFileCaption(const RecentFileItem& item);
QString PathOfRecentCaption(const QString& caption);

// [OpenFile] RecentFile0 .. RecentFile19 of the settings file: stored paths ("\" separators,
// relative to the program folder when below it) read back as native paths, empty values skipped,
// every "&" removed. The writer stores each item's path at the key of its position and removes
// the keys after the last.
QStringList ReadRecentFiles(const zel::text::IniFile& ini, const QString& programDir);
void WriteRecentFiles(zel::text::IniFile& ini, const QStringList& paths, const QString& programDir);

// ---- Titles ----

inline const QString SystemCaption = QStringLiteral("泽尔装备管理系统2018");
inline const QString ToolCaption = QStringLiteral("泽尔数据库管理工具2017");

// The system title, or when it is empty the library's file name with the first ".ZEL" removed
// (letter case ignored).
QString LibraryBaseTitle(const QString& systemTitle, const QString& path);
// The window title of an open library: LibraryBaseTitle, followed by "-" and the path unless the
// library is the default one: the program folder's "data/vobn.zel", "data/vobn.zel" or "vobn.zel".
QString LibraryTitle(const QString& systemTitle, const QString& path, const QString& programDir);

// How a library on a server is named in titles and messages: "host:port/database".
QString ServerLibraryLabel(const zel::ServerConnection& server);

// The default libraries the first activation looks for, relative to the current folder.
QStringList DefaultLibraryPaths();
