#include "platform/sys/TempFolder.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <memory>

namespace zel::sys {

namespace {

std::unique_ptr<QTemporaryDir>& tempDir()
{
    static std::unique_ptr<QTemporaryDir> dir;
    return dir;
}

} // namespace

QString programTempDir()
{
    auto& dir = tempDir();
    if (!dir || !dir->isValid()) {
        dir = std::make_unique<QTemporaryDir>(QDir(QDir::tempPath()).filePath(QStringLiteral("zel2000-XXXXXX")));
        if (!dir->isValid())
            return QDir::tempPath();
    }
    return dir->path();
}

QString createTempFile(const QString& prefix, const QString& suffix)
{
    QTemporaryFile file(QDir(programTempDir()).filePath(prefix + QStringLiteral("XXXXXX") + suffix));
    file.setAutoRemove(false);
    if (!file.open())
        return {};
    const QString name = file.fileName();
    file.close();
    return name;
}

void removeProgramTempDir()
{
    tempDir().reset(); // QTemporaryDir removes its folder recursively
}

} // namespace zel::sys
