#pragma once
// The permissions a new file gets under the user's umask, for files the program writes through a
// private temporary file (created owner-only) and then renames into place.

#include <QFileDevice>

namespace zel::sys {

// 0666 (0777 for an executable) less the process's umask; the owner always reads and writes.
QFileDevice::Permissions permissionsUnderUmask(bool executable = false);

} // namespace zel::sys
