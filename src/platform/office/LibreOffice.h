#pragma once
// LibreOffice in headless mode, when it is installed: converts Word 97 and Excel 97 files (and
// WPS documents) into docx and xlsx once, so that the template code reads only those formats.
// It runs with an argument list, a private user profile in the program's temporary folder (so
// that a LibreOffice the user has open is neither used nor disturbed) and a time-out.

#include <QString>
#include <QStringList>
#include <functional>

namespace zel::office {

class LibreOffice {
public:
    // The soffice program, or empty when LibreOffice is not installed.
    static QString program();
    // Uses this program instead of searching for it (tests); an empty text searches again.
    static void setProgram(const QString& path);
    static bool isInstalled() { return !program().isEmpty(); }

    // Converts the file with soffice --convert-to <filter> into the folder and returns the file
    // made. Throws OfficeError naming the file: LibreOffice missing, conversion failed or timed out.
    static QString convert(const QString& source, const QString& filter, const QString& outputDir,
                           int timeoutMs = 180000);

    // The file in a format the template code reads: a docx or xlsx package as it is (whatever
    // its name says), a .doc, .dot, .wps, .xls, .xlt or .et file converted into the program's
    // temporary folder, once per file version. Throws OfficeError naming the file and saying
    // what to install when LibreOffice is missing.
    static QString openXmlFile(const QString& file);

    // Whether the file is a legacy binary Office file (by its first bytes).
    static bool isLegacyBinary(const QString& file);

    // Whether the LibreOffice of the program can show windows: its program folder holds a desktop
    // plug-in ("libvclplug_..."). The "-nogui" packages have none and run without any window.
    static bool canShowWindows(const QString& soffice = program());
    // Starts LibreOffice (the program soffice or libreoffice) with the arguments (a document,
    // "--writer", ...) to show them in a window of its own, which stays when this program ends.
    // `failed` gets the reason, as the user reads it: at once, with the result false, when the
    // program is missing, cannot show windows or does not start; later, from the event loop, when
    // it ends with a failure within its first `watchMs` (a LibreOffice already running takes the
    // work over and ends with success).
    static bool showInWindow(const QString& soffice, const QStringList& arguments,
                             const std::function<void(const QString& reason)>& failed, int watchMs = 30000);
};

} // namespace zel::office
