#pragma once
// Template files fetched from the FTP server named in the settings ([download] of
// "ini\zel2000.ini"): the transfer itself (libcurl, with connect and transfer time-outs and
// progress), the settings, and FtpGetDocument, which fetches a missing template.
//
// A download goes into a temporary file beside the target and becomes the target only when it
// is complete: a failed or cancelled download leaves no file behind, and an existing file is
// never overwritten.

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace zel {

struct FtpSettings {
    QString address = QStringLiteral("localhost");
    QString port = QStringLiteral("21");
    QString username = QStringLiteral("administrator");
    QString password;
    bool confirmed = false; // DOCDIR: the user has confirmed them in the download dialog
};

// [download] of the program settings file (of the program folder given, ProgramDir when empty).
FtpSettings ReadFtpSettings(const QString& programDir = QString());
// Writes address, port, username and password as typed, and DOCDIR = True; false when the file
// could not be written.
bool WriteFtpSettings(const FtpSettings& settings, const QString& programDir = QString());

struct FtpOptions {
    int connectTimeoutMs = 15000;
    // The transfer fails when it moves fewer than 1 byte per second for this long.
    int stallTimeoutMs = 30000;
    // Told the bytes received and the total (0 when unknown); returns false to cancel.
    std::function<bool(qint64 done, qint64 total)> progress;
};

struct FtpResult {
    bool ok = false;
    QString error; // why it failed, in the user's words
};

// Downloads the remote file (in the account's start folder) into the local path. Fails, leaving
// the local file as it was, when the local file exists already.
FtpResult FtpDownload(const FtpSettings& settings, const QString& remoteName, const QString& localPath,
                      const FtpOptions& options = {});
// The names of the files in the account's start folder.
FtpResult FtpListNames(const FtpSettings& settings, QStringList* names, const FtpOptions& options = {});

// The download dialog (ShowTemplateDownload), shown modally; empty: not shown.
extern std::function<void()> ShowTemplateDownloadHook;
// Shown while a file downloads: made for the file name, it returns the progress function of the
// download (returning false cancels). Empty: no progress display.
extern std::function<std::function<bool(qint64, qint64)>(const QString& fileName)> DownloadProgressHook;

// Fetches the file named like the path's file name from the FTP server into the path. The first
// time (DOCDIR false) the download dialog is shown before connecting. A failed download is
// shown with its reason and the download dialog is shown again; true when the file is there.
bool FtpGetDocument(const QString& path);

} // namespace zel
