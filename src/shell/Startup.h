#pragma once
// The program entry: settings, single instance, icon, splash, data module and main window.

#include <QString>
#include <QStringList>

// What the entry reads from "ini\zel2000.ini" before any window exists.
struct StartupSettings {
    bool Mutex = false;
    QString IconFile; // as stored; empty means "<program folder>zel.ico"
    int SplashWidth = 344;
    int SplashHeight = 233;
    QString SplashFileName;
    bool SplashDisplay = true;
};

// The folder of the running executable, with a trailing separator.
QString ExecutableDir();

StartupSettings ReadStartupSettings(const QString& programDir);

// A first parameter "s", "-s" or "/s" in any letter case suppresses the splash.
bool SplashSuppressed(const QStringList& arguments);

// The icon file to load: the configured one when it exists, else "<program folder>zel.ico".
QString ChooseIconFile(const QString& iconSetting, const QString& programDir);

// The splash file to show, or empty when there is to be no splash.
QString SplashFileToShow(const StartupSettings& s, const QStringList& arguments);

class TfrmMain;

// Qt's own dates in Chinese whatever the desktop's language: the widgets' locale (calendars, date
// fields) and the date column of every file dialog. Needs the application object.
void UseChineseLocale();

// Loads Qt's own Simplified Chinese texts (standard buttons, file dialogs, context menus) from
// Qt's translations folder; false when they are not installed.
bool LoadQtTranslations();

// Sets the application up as the program runs it: Qt's Chinese texts, message boxes for the
// shared routines' messages, and no end when the last visible window closes, since the main
// window is hidden while the login dialog shows. The program ends when the main window closes
// (EndProgramWith) or through TerminateApplication, nowhere else.
void SetUpApplication();

// The main loop ends with exit code 0 once the main window has closed.
void EndProgramWith(TfrmMain& main);

// Runs the program; returns its exit code.
int RunProgram(int argc, char* argv[]);
