/*
 * Opens addresses, files and folders on the desktop and starts programs, with a message box when a
 * start fails. The outside calls go through the functions held by Desktop(), except LibreOffice,
 * which has its own watched start. Documents and external items end in openOnDesktop or a detached
 * start. Desktop tools take two steps: a lookup turns a tag or purpose into a DesktopProgram with
 * the help of a finder, and StartDesktopProgram then opens or starts it.
 */
#include "shell/DesktopLaunch.h"

#include "library/core/Messages.h"
#include "platform/office/LibreOffice.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

using namespace zel;

// The one set of calls shared by the whole program, made at first use. It is returned by
// reference, so replacing a member changes what later openings and starts do.
DesktopCalls& Desktop()
{
    static DesktopCalls calls{
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](const QString& program, const QStringList& arguments, const QString& folder) {
            return QProcess::startDetached(program, arguments, folder);
        },
    };
    return calls;
}

// Judges by suffix first and by content second. The suffix tests do not touch the file, so
// "Setup.EXE" is Windows even if it does not exist or lacks the execute permission.
ExecutableKind FileExecutableKind(const QString& path)
{
    const QFileInfo info(path);
    // suffix() gives only the part after the last dot, so "report.pdf.exe" is judged as "exe".
    const QString suffix = info.suffix().toLower();
    static const QStringList windows{QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"),
                                     QStringLiteral("cmd"), QStringLiteral("msi"), QStringLiteral("scr"),
                                     QStringLiteral("pif"), QStringLiteral("vbs"), QStringLiteral("lnk")};
    if (windows.contains(suffix))
        return ExecutableKind::Windows;
    if (suffix == QLatin1String("desktop"))
        return ExecutableKind::Launcher;
    // From here on only a regular file with execute permission can count as a program; folders
    // leave here as None.
    if (!info.isFile() || !info.isExecutable())
        return ExecutableKind::None;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return ExecutableKind::None;
    const QByteArray head = file.read(4);
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of "ELF" is one. A file shorter than four bytes simply fails this comparison; "#!" needs
    // only two.
    if (head
            == QByteArray("\x7f"
                          "ELF",
                          4)
        || head.startsWith("#!"))
        return ExecutableKind::Native;
    return ExecutableKind::None;
}

FileFacts RealFileFacts()
{
    return FileFacts{
        [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); },
        [](const QString& path) { return FileExecutableKind(path); },
    };
}

namespace {

// Asks the desktop to open the decision's target; a refusal gets the message of what was tried.
bool openOnDesktop(const ExternalDecision& d, const QUrl& url)
{
    if (Desktop().openUrl(url))
        return true;
    ShowMessageBox(ExternalFailureText(d), MessageIcon::Error);
    return false;
}

} // namespace

// Builds a decision only so that a failure message can name the address; the URL itself is opened
// as given, not parsed again from the text.
bool OpenAddressOnDesktop(const QUrl& url)
{
    ExternalDecision d;
    d.start = ExternalStart::OpenAddress;
    d.target = url.toString();
    return openOnDesktop(d, url);
}

// Opens a document or folder but never a program. A folder has the kind None and passes, unless
// its name ends in one of the suffixes FileExecutableKind knows.
bool OpenDocumentPath(const QString& path)
{
    ExternalDecision d;
    d.target = path;
    // Existence comes first, so a missing "a.exe" is reported as missing and not as refused.
    // Trimming serves only this test; the path is used with its spaces.
    if (path.trimmed().isEmpty() || !QFileInfo::exists(path)) {
        d.start = ExternalStart::Missing;
        ShowMessageBox(ExternalRefusalText(d), MessageIcon::Error);
        return false;
    }
    if (FileExecutableKind(path) != ExecutableKind::None) {
        d.start = ExternalStart::Refused;
        ShowMessageBox(ExternalRefusalText(d), MessageIcon::Error);
        return false;
    }
    d.start = ExternalStart::OpenFile;
    // Made absolute because a file URL has no current folder against which a relative path could
    // be resolved.
    return openOnDesktop(d, QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

// Carries out a decision already made, so the target must have been judged before the call. True
// means that the desktop or the system accepted the start.
bool StartExternal(const ExternalDecision& d)
{
    switch (d.start) {
    // These two show no message: false here means that nothing was started, not that something
    // failed, and the caller has to tell the cases apart.
    case ExternalStart::Nothing:
    case ExternalStart::PlayMedia:
        return false;
    case ExternalStart::OpenAddress:
        return openOnDesktop(d, QUrl(d.target));
    case ExternalStart::OpenFile:
        return openOnDesktop(d, QUrl::fromLocalFile(QFileInfo(d.target).absoluteFilePath()));
    case ExternalStart::RunProgram:
        // The target is passed as the program alone with no arguments; it is not split at spaces,
        // so a path containing spaces works.
        if (Desktop().startDetached(d.target, {}, d.workingFolder))
            return true;
        ShowMessageBox(ExternalFailureText(d), MessageIcon::Error);
        return false;
    case ExternalStart::Missing:
    case ExternalStart::Refused:
        ShowMessageBox(ExternalRefusalText(d), MessageIcon::Error);
        return false;
    }
    // Reached only if d.start holds a value that has no case above.
    return false;
}

namespace {

// Both members only point at data in the caller's braces, and the argument array ends with the
// calling statement, so a Candidate must not be stored.
struct Candidate {
    const char* program;
    std::initializer_list<const char*> arguments;
};

// Takes the first candidate the finder knows, so the order of a list is the order of preference.
// The result holds the path found, not the name asked for, with the arguments copied into strings.
std::optional<DesktopProgram> firstFound(std::initializer_list<Candidate> candidates, const ProgramFinder& find)
{
    for (const Candidate& c : candidates) {
        const QString found = find(QString::fromLatin1(c.program));
        if (found.isEmpty())
            continue;
        DesktopProgram p;
        p.program = found;
        for (const char* a : c.arguments)
            p.arguments << QString::fromLatin1(a);
        return p;
    }
    return std::nullopt;
}

// Leaves program empty, which is how StartDesktopProgram tells a folder to open from a program to
// start.
DesktopProgram folder(const QString& path)
{
    DesktopProgram p;
    p.folder = path;
    return p;
}

} // namespace

// The folder tags always give a result without asking the finder. For the others, nothing comes
// back both for an unknown tag and for a known one when none of its programs is found.
std::optional<DesktopProgram> DesktopToolProgram(int tag, const ProgramFinder& find)
{
    switch (tag) {
    case 0:
        return folder(QDir::homePath());
    case 1:
        return folder(QDir::rootPath());
    case 2:
        return firstFound({{"system-config-printer", {}}}, find);
    case 4:
        return firstFound({{"gnome-text-editor", {}},
                           {"gedit", {}},
                           {"kate", {}},
                           {"mousepad", {}},
                           {"xed", {}},
                           {"pluma", {}},
                           {"featherpad", {}},
                           {"leafpad", {}}},
                          find);
    case 5:
        return WordProcessorProgram(find);
    case 6:
        return firstFound({{"gnome-calculator", {}},
                           {"kcalc", {}},
                           {"galculator", {}},
                           {"mate-calc", {}},
                           {"qalculate-gtk", {}},
                           {"xcalc", {}}},
                          find);
    case 9:
        return firstFound({{"x-terminal-emulator", {}},
                           {"gnome-terminal", {}},
                           {"konsole", {}},
                           {"xfce4-terminal", {}},
                           {"xterm", {}}},
                          find);
    case 16:
        return firstFound({{"gnome-control-center", {}},
                           {"systemsettings", {}},
                           {"xfce4-settings-manager", {}},
                           {"mate-control-center", {}}},
                          find);
    default:
        return std::nullopt;
    }
}

std::optional<DesktopProgram> CharacterMapProgram(const ProgramFinder& find)
{
    return firstFound({{"gucharmap", {}}, {"kcharselect", {}}}, find);
}

std::optional<DesktopProgram> WordProcessorProgram(const ProgramFinder& find)
{
    // Both LibreOffice names are tried with the switch that opens a text document directly; the
    // last choice needs no switch.
    return firstFound({{"libreoffice", {"--writer"}}, {"soffice", {"--writer"}}, {"abiword", {}}}, find);
}

std::optional<DesktopProgram> SpreadsheetProgram(const ProgramFinder& find)
{
    return firstFound({{"libreoffice", {"--calc"}}, {"soffice", {"--calc"}}, {"gnumeric", {}}}, find);
}

namespace {

// The message of a failed start: what failed (the caller's words, else `lead`), then what was tried.
void reportStartFailure(const QString& failure, const QString& lead, const QString& tried)
{
    ShowMessageBox((failure.isEmpty() ? lead : failure) + QLatin1Char('\n') + tried, MessageIcon::Error);
}

// Compares the file name alone, since a finder may return a full path: "/usr/bin/soffice" matches,
// "soffice.bin" does not.
bool isLibreOffice(const QString& program)
{
    const QString name = QFileInfo(program).fileName();
    return name == QLatin1String("soffice") || name == QLatin1String("libreoffice");
}

} // namespace

// Takes one of three ways: a folder goes to the desktop, LibreOffice to its watched start,
// anything else to a detached start. Failures are reported here, so the caller need not show a
// message of its own.
bool StartDesktopProgram(const DesktopProgram& program, const QString& failure)
{
    const QString folder = QDir::toNativeSeparators(program.folder);
    if (program.program.isEmpty()) {
        if (Desktop().openUrl(QUrl::fromLocalFile(program.folder)))
            return true;
        reportStartFailure(failure, QStringLiteral("没能打开文件夹“%1”。").arg(folder),
                           QStringLiteral(
                               "已试过：交给桌面的文件管理器打开，但桌面没有设定文件管理器，或它没有启动。"));
        return false;
    }
    // This joined text is only for the messages. The start gets the program and its argument list
    // separately, so spaces need no quoting.
    const QString command = (QStringList{QDir::toNativeSeparators(program.program)} + program.arguments)
                                .join(QLatin1Char(' '));
    if (isLibreOffice(program.program)) {
        // LibreOffice may start and show nothing (a version without windows, no display): it is
        // watched as it starts.
        return zel::office::LibreOffice::showInWindow(
            program.program, program.arguments, [failure, command](const QString& why) {
                reportStartFailure(failure, QStringLiteral("没能用 LibreOffice 打开。"),
                                   QStringLiteral("已试过：启动“%1”。").arg(command) + QLatin1Char('\n') + why);
            });
    }
    // True says that the process was started, not that a window appeared. The home folder becomes
    // its working folder.
    if (Desktop().startDetached(program.program, program.arguments, QDir::homePath()))
        return true;
    reportStartFailure(failure, QStringLiteral("没能启动程序。"),
                       QStringLiteral("已试过：启动“%1”，但它没有启动。").arg(command));
    return false;
}

// Searches the directories of PATH and gives an empty string when nothing is found, the sign on
// which firstFound moves to its next candidate.
QString FindProgramOnPath(const QString& name)
{
    return QStandardPaths::findExecutable(name);
}
