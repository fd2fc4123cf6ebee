/*
 * Provides folders for three lifetimes: working files that go with the program, cached documents
 * removed by age, and saved documents that stay. The working folder is held by one static object,
 * made on first need and deleted by an explicit call. The two document folders are made on
 * request, and an empty string tells the caller that this failed.
 */
#include "platform/sys/TempFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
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
    // A folder that could not be made is tried again on the next call; until then the system's
    // temp folder is handed out.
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
    // Otherwise the file would be deleted when the object goes out of scope, and its name would be
    // free again.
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

namespace {

// The folder of the name in the root, made when missing; empty without a root or when it cannot be made.
QString madeFolder(const QString& root, const QString& name)
{
    if (root.isEmpty())
        return {};
    const QString dir = QDir(root).filePath(name);
    if (!QDir().mkpath(dir))
        return {};
    return dir;
}

} // namespace

QString documentsDir()
{
    return madeFolder(QStandardPaths::writableLocation(QStandardPaths::CacheLocation), QStringLiteral("documents"));
}

void removeOldDocuments(int days)
{
    const QString root = documentsDir();
    if (root.isEmpty())
        return;
    const QDateTime limit = QDateTime::currentDateTime().addDays(-days);
    // Each document has a folder of its own; one that nothing in it is younger than the limit goes.
    for (const QFileInfo& folder : QDir(root).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        // Changing a file in place leaves the folder's own time alone, so the files are checked
        // too: with 7 days, a folder from 10 days ago holding a file saved yesterday stays. Files
        // in subfolders are not looked at.
        bool old = folder.lastModified() < limit;
        for (const QFileInfo& f : QDir(folder.filePath()).entryInfoList(QDir::Files | QDir::Hidden))
            old = old && f.lastModified() < limit;
        if (old)
            QDir(folder.filePath()).removeRecursively();
    }
}

QString savedDocumentsDir()
{
    QString root = qEnvironmentVariable("ZEL_DOCUMENTS_DIR");
    if (root.isEmpty())
        root = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return madeFolder(root, QStringLiteral("zel2000"));
}

QString unusedFilePath(const QString& folder, const QString& fileName)
{
    const QDir dir(folder);
    QString path = dir.filePath(fileName);
    const QFileInfo info(fileName);
    const QString base = info.completeBaseName();
    // "plan.v1.xlsx" splits into "plan.v1" and ".xlsx", so the first alternative is
    // "plan.v1(2).xlsx"; a name without a suffix gets no dot.
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1(%2)%3").arg(base).arg(n).arg(suffix));
    return path;
}

} // namespace zel::sys
