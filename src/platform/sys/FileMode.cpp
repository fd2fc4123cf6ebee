/*
 * Works out, from the umask of the process, the permissions a plain or an executable file should
 * have, as Qt flags.
 */
#include "platform/sys/FileMode.h"

#include <QFile>

#include <sys/stat.h>

namespace zel::sys {

namespace {

// The umask, read without changing it where the kernel shows it (another thread may be creating
// a file); otherwise set and restored at once.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine(256);
            if (line.startsWith("Umask:")) {
                bool ok = false;
                // The field is read as octal: "0022" gives 18, the write bits of group and others.
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask & 0777);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

QFileDevice::Permissions permissionsUnderUmask(bool executable)
{
    // With umask 022 a plain file gets 0666 & ~022 = 0644, and an executable one 0755.
    const mode_t mode = (executable ? 0777 : 0666) & ~currentUmask();
    // The owner can read and write whatever the umask says; mode decides only the bits of group
    // and others.
    QFileDevice::Permissions p = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
        | QFileDevice::WriteUser;
    if (executable)
        p |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP)
        p |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP)
        p |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP)
        p |= QFileDevice::ExeGroup;
    if (mode & S_IROTH)
        p |= QFileDevice::ReadOther;
    if (mode & S_IWOTH)
        p |= QFileDevice::WriteOther;
    if (mode & S_IXOTH)
        p |= QFileDevice::ExeOther;
    return p;
}

} // namespace zel::sys
