#pragma once
// The launcher's decisions, without widgets: what a request to open a name of a given kind does
// (a command of the main window, a built-in tool, an application window, an external entry, or a
// refusal with its message), the suffix rules of the navigator's sub-items, the tool windows, and
// how an external entry is started. The main window carries the decisions out (TfrmMainLauncher.cpp).

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The launcher's messages (caption "系统提示").
enum class LaunchMessage {
    None,
    M1,       // "数据库已经打开,首先要关闭当前库?" (question)
    M2,       // "当前库已经打开,确定先要关闭吗?" (question)
    M3,       // administrators only
    M4,       // backups of a server database
    M5,       // settings need a login
    M6,       // database maintenance needs a login
    M7,       // style settings need a login
    M8,       // needs a login
    M9,       // information maintenance needs a login
    M10,      // the user may not open the name
    M11,      // no access without a login
    M4Server, // backups of a library on the PostgreSQL server: its own tools
};

// The text of a message; name fills the messages that name what was refused (M3, M10).
QString LaunchMessageText(LaunchMessage message, const QString& name = QString());
// Whether the message is a Yes/No question (M1, M2); the others are errors, M4 and M4Server
// information.
bool LaunchMessageIsQuestion(LaunchMessage message);

// The suffixes of the navigator's sub-items of a record-form application.
inline const QString StatisticsSuffix = QStringLiteral("统计");
inline const QString CodeTableSuffix = QStringLiteral("代码表");
inline const QString ListSuffix = QStringLiteral("列表");

// The title without the suffix when it ends with it, else the title unchanged.
QString WithoutSuffix(const QString& title, const QString& suffix);

// The title of a navigator menu item: its caption, from "(&" on removed when the item has a picture
// (the accelerator given to it).
QString MenuItemTitle(const QString& caption, bool hasPicture);

// The built-in tool names, in the order they are tested.
const QStringList& BuiltinToolNames();

// The window a built-in tool opens; the tools not listed open nothing.
enum class ToolWindow {
    None,
    PhoneLookup,
    WeekPlan,
    PostcodeLookup,
    IdCardCheck,
    WorkloadStatistics,
    DispatchQuery,
    BackupRestore
};
ToolWindow ToolWindowOf(const QString& name);

// The state of the main window that the decisions read.
struct LaunchState {
    bool ready = false;          // a user is logged in to a library (LibraryReady)
    bool administrator = false;  // UserLevel 0
    bool networkMode = false;    // a server database (NetworkMode)
    bool serverLibrary = false;  // the library is on a server (the connection's kind)
    bool externalSource = false; // an open source without system tables (ExternalSourceMode)
    bool openAsGrid = false;     // a record-form application opens as its table window (OpenAsGrid)
    bool musicPlaying = false;   // the background music plays and [Control] music is set
};

// One usys_system row, as far as the decisions read it.
struct AppEntry {
    int id = 0;
    QString title; // trimmed
    QString flag;  // trimmed
    QString firstTable;
    QString exeFileName;
};

// The rows whose title equals the text, in table order.
using AppLookup = std::function<QList<AppEntry>(const QString& title)>;
// Whether the title is in PermittedModules.
using PermittedCheck = std::function<bool(const QString& title)>;

// What a request does.
enum class Launch {
    Nothing,
    Refuse,          // message
    DataSource,      // text: "DBF", "ACCESS", "EXCEL", "PARADOX" or "ODBC"; confirm M1 when ready
    OpenLibraryFile, // confirm M2 when ready
    SwitchMenu,      // the classic menu / the action menu bar
    ResourceList,
    DataExport,
    DataImport,
    BackupLibrary,
    SourceChooser,
    UpgradeSystem,
    SystemSettings,
    BackupRestore,
    StartPicture,
    StyleSettings,
    CloseMainWindow,
    StopMusic,
    PlayMusic,
    ChooseMusic,
    Dictionary,
    UserManager,
    SelectSkin, // number: the skin
    ChangePassword,
    UpdateCheck,
    CodeListEditor,
    Reminders,
    OnlineUsers,
    OperationLog,
    DailyTip,
    MessageComposer,
    MessageHistory,
    BuiltinTool, // text: the tool name
    OrgUsers,
    ReLogin,
    Lock,
    Help,
    // The application path, logged in.
    External,          // title; entry: the row with the program, document or address
    Statistics,        // title: the application (without "统计")
    StatisticsOfTable, // title: the application; the department column is the user's level
    CodeTables,        // title
    ValueList,         // title
    RecordForm,        // title: opened through OpenDataWindow with the wait panel
    TableWindow,       // title; text: the kind handed to the table-window open ("1", "6", or the flag)
    DataWindow,        // title: a record-form application from the general path
    // The application path without a login (the shared applications).
    SharedTable, // title; text: the table
    SharedForm,  // title; text: the table
};

struct LaunchAction {
    Launch what = Launch::Nothing;
    QString title;                               // the application, or the name the command was asked for by
    QString text;                                // see Launch
    int number = 0;                              // see Launch
    AppEntry entry;                              // External, and the row found for the application path
    LaunchMessage message = LaunchMessage::None; // Refuse: the message; else a question asked first
    QString messageText;                         // Refuse with a message of its own
};

// OpenModule's decision for a name and a kind ("1" table window, "2" statistics, "3" code tables,
// "4" value list, "5" record form, "6" table window in query mode; anything else follows the
// application's Flag). The command names come first, in the launcher's order; then the built-in
// tools (unless the kind is "2"); then the application path, which finds the application's rows
// through lookup and checks titles through permitted.
LaunchAction DecideLaunch(const QString& name, const QString& kind, const LaunchState& state, const AppLookup& lookup,
                          const PermittedCheck& permitted);

// The row an application opens in the table window or its record form: the first row of the
// title that has a table and the flag ("1" for the kinds "1" and "6", else "0"), else one with a
// table and a flag, else the first with a table; no row when none has a table.
bool ChooseApplicationRow(const QList<AppEntry>& rows, const QString& kind, AppEntry& row);

// The department condition of a statistics request, appended to the row filter: for a user who is
// no administrator and whose department column exists in the table, "<column>='<group>'" (the
// column bracketed when it is no plain name, the group quoted), joined to a row filter by " and ".
QString StatisticsCondition(const QString& rowFilter, const QString& deptField, const QString& group,
                            bool administrator, bool columnUsable);

// ---- External entries ----

// How the desktop starts an external entry (a program, document, folder, web or mail address).
enum class ExternalStart {
    Nothing,     // no path
    PlayMedia,   // target: the media file, played in the program's player
    OpenAddress, // target: a web or mail address, opened by the desktop's default program
    OpenFile,    // target: a document or folder, opened by the desktop's default program
    RunProgram,  // target: a program of this system, started with its folder as working folder
    Missing,     // target: the file that does not exist
    Refused,     // target: a file that cannot be started here (a Windows program or a launcher)
};

// What kind of executable a file is: none, a program of this system (a native binary or a script
// with "#!", marked executable), a desktop launcher (".desktop") or a Windows program (by its
// extension: ".exe", ".com", ".bat", ".cmd", ".msi", ".scr", ".pif", ".vbs", ".lnk").
enum class ExecutableKind { None, Native, Launcher, Windows };

struct ExternalDecision {
    ExternalStart start = ExternalStart::Nothing;
    QString target;
    QString workingFolder; // RunProgram
};

// The file facts the decision needs; the main window gives the real file system, tests a fake.
struct FileFacts {
    std::function<bool(const QString& path)> exists;
    std::function<ExecutableKind(const QString& path)> executableKind;
};

// An external entry's stored path (trimmed ExeFileName): a media file (".mid", ".wav", ".mp3",
// ".rmi") plays; "http://", "https://", "www." (opened as http) and "mailto:" addresses open as
// addresses; otherwise the path is taken below the program folder when that file exists, else as
// it is (Windows separators made native): a program of this system runs, a Windows program or a
// launcher is refused, anything else opens as a document or folder.
ExternalDecision DecideExternalStart(const QString& storedPath, const QString& programDir, const FileFacts& files);

// The message of a refused or missing external file.
QString ExternalRefusalText(const ExternalDecision& decision);
// The message when the desktop did not start what the decision names (an address, a document or
// folder, a program), saying what was tried; empty for the other kinds.
QString ExternalFailureText(const ExternalDecision& decision);
