#pragma once
// Starting things on the desktop: documents, folders and addresses with the desktop's default
// program (QDesktopServices), programs with QProcess::startDetached and an argument list (never
// a command line for a shell), and the desktop equivalents of the Windows tools of ToolPrograms.

#include "shell/LaunchRules.h"

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <optional>

// The two ways out to the desktop. Tests replace them to record what would start.
struct DesktopCalls {
    std::function<bool(const QUrl& url)> openUrl;
    std::function<bool(const QString& program, const QStringList& arguments, const QString& workingFolder)>
        startDetached;
};
// The calls in use; they start with QDesktopServices::openUrl and QProcess::startDetached.
DesktopCalls& Desktop();

// What kind of executable a file is (see ExecutableKind): the extension names a Windows program
// or a launcher; otherwise a file marked executable that begins with the ELF mark or "#!" is a
// program of this system.
ExecutableKind FileExecutableKind(const QString& path);

// The real file system for DecideExternalStart.
FileFacts RealFileFacts();

// Opens a stored document path with the desktop's default program. An executable file is never
// opened this way, and a missing file is not either: both are refused with a message (caption
// "系统提示"). False when refused or when the desktop could not open it (then with a message
// saying what was tried).
bool OpenDocumentPath(const QString& path);

// Starts the external decision: addresses and documents through the desktop, programs detached
// in their folder; missing and refused files get their message, and so does a start that the
// desktop did not carry out (ExternalFailureText). Media files are not played here (the
// caller's player does that); false for them.
bool StartExternal(const ExternalDecision& decision);

// Opens a web address in the desktop's browser; false, with a message saying what was tried,
// when the desktop could not.
bool OpenAddressOnDesktop(const QUrl& url);

// A program of the desktop and its arguments.
struct DesktopProgram {
    QString program; // empty: open `folder` with the desktop's file manager
    QStringList arguments;
    QString folder;
};

// Finds a program on the PATH (QStandardPaths::findExecutable); empty when it is not there.
using ProgramFinder = std::function<QString(const QString& name)>;

// The desktop equivalent of the ToolPrograms entry at a tag: 0 explorer and 1 "my computer" the
// file manager on the home folder and on "/", 2 the printer settings, 4 a text editor, 5 a word
// processor, 6 a calculator, 9 a terminal, 16 the settings centre; the first candidate that the
// finder finds. None for the other tags (the date and time applet, the CD player, the games,
// ...) and when no candidate is installed: the command is then hidden.
std::optional<DesktopProgram> DesktopToolProgram(int tag, const ProgramFinder& find);

// The character map (for "charmap.exe"), the word processor (Word) and the spreadsheet (Excel).
std::optional<DesktopProgram> CharacterMapProgram(const ProgramFinder& find);
std::optional<DesktopProgram> WordProcessorProgram(const ProgramFinder& find);
std::optional<DesktopProgram> SpreadsheetProgram(const ProgramFinder& find);

// Starts a desktop program (or opens its folder); false when it could not be started. A failure
// is reported with what was tried, after `failure` when one is given ("启动Microsoft Word失败!").
// LibreOffice is started to show its window (zel::office::LibreOffice::showInWindow): when it
// cannot show one, or ends with a failure as it starts, that is reported too.
bool StartDesktopProgram(const DesktopProgram& program, const QString& failure = QString());

// The finder on the real PATH.
QString FindProgramOnPath(const QString& name);
