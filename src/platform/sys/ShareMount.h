#pragma once
// Mapping a Windows (SMB) share in place of "net use": the share smb://server/share is mounted for
// the desktop's user through GIO/GVfs (`gio mount`), and the file is then read through the mount's
// local path. The password goes to gio on its standard input, as the answer to its prompt: never
// on a command line, in the environment or in a log.

#include <QString>

namespace zel::sys {

// "share\folder\file.mdb" (or with "/") split into the share and the path inside it; both empty
// when the text names no share and file below it.
struct SharePath {
    QString share;
    QString inside; // with "/" separators
};
SharePath SplitSharePath(const QString& databaseField);

struct ShareMount {
    bool ok = false;
    QString localPath; // the share's folder on this machine (GVfs's FUSE folder)
    QString reason;    // when not ok: why, for the user (names the share)
    QString detail;    // when not ok: what gio said, for the log
};

// Mounts smb://server/share with the user name and password (an empty user: gio's default, the
// login name) unless it is mounted already, and finds its local folder. gio is looked up on PATH;
// each run of it is ended after timeoutMs. The event loop runs meanwhile.
ShareMount MountSmbShare(const QString& server, const QString& share, const QString& user, const QString& password,
                         int timeoutMs = 30000);

} // namespace zel::sys
