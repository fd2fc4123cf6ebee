#include "platform/sys/SingleInstance.h"

#include <QDir>
#include <QLockFile>
#include <QStandardPaths>

namespace zel::sys {

SingleInstance::SingleInstance(const QString& name)
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    QDir().mkpath(dir);
    path_ = QDir(dir).filePath(name + QStringLiteral(".lock"));
    lock_ = std::make_unique<QLockFile>(path_);
    // Never treat a lock of a live process as stale, whatever its age; a dead holder's lock is
    // recognised by its process id and removed by QLockFile itself.
    lock_->setStaleLockTime(0);
}

SingleInstance::~SingleInstance() = default;

bool SingleInstance::tryAcquire()
{
    if (lock_->isLocked())
        return true;
    // QLockFile takes over a lock whose recorded process no longer runs on this host.
    return lock_->tryLock(0);
}

bool SingleInstance::isHeld() const
{
    return lock_->isLocked();
}

} // namespace zel::sys
