#pragma once
// The program's run-time state: process-wide variables read and written by the windows and the
// shared routines on the one GUI thread. Each keeps the name by which the whole system knows it.

#include "platform/db/DbTypes.h"

#include <QString>
#include <QStringList>

// The main window and the table window, which the shell makes.
class TfrmMain;
class TfrmDBGrid;

namespace zel {

class TDModule;

// System title and pane caption chosen in the settings dialog.
struct TAppInfo {
    QString Title;
    QString PaneCaption;
    bool ConfirmExit = false;
};

// Login of an application's external database.
struct TDBInfo {
    QString UserName;
    QString PassWd;
    QString DatabasAlias;
};

// Instance variables of the window and module units.
extern TDModule* DModule;
extern TfrmMain* frmMain;
extern TfrmDBGrid* frmDBGrid;

// Program state (the login, the open library and its dialect are the session's: Session.h).
extern QString ProgramDir; // program folder with a trailing separator
extern bool FullUIMode;
extern TAppInfo SystemSettings;

// Current application: the launcher's title, and the application of the data window that last
// wrote its own back before a routine that reads these.
extern int CurAppID;
extern QString CurAppIDText;
extern QString CurAppTitle;
extern QString CurAppRowFilter;
extern QString CurAppDeptField;
extern bool CurAppShareFlag;

// Hand-over variables between a dialog and the window that opened it.

// Record forms.
extern bool ShowDesignToolbar; // the next record form shows its design tool bar
extern QString RunModeCaption; // "运行" while the data dictionary runs a record form

// Puts every variable and the session back to their start values (program start; also used by
// tests).
void ResetGlobalState();
// Program exit: every text variable and the session's texts are cleared.
void ClearGlobalTexts();

} // namespace zel
