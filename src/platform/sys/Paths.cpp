/*
 * Converts file paths between a stored backslash form and the machine's own form. Going native,
 * the separators are changed, a relative path is joined to the base folder, and the disk is
 * searched for another letter case when the exact spelling is missing. Going back, the path is
 * made absolute and the base folder is cut off its front. Folders are read, but nothing on disk is
 * changed.
 */
#include "platform/sys/Paths.h"

#include <QDir>
#include <QFileInfo>

namespace zel::sys {

namespace {

QString withSlashes(QString p)
{
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return p;
}

// Finds an existing entry of dir whose name equals name ignoring case.
QString findEntry(const QString& dir, const QString& name)
{
    const QStringList entries = QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System
                                                    | QDir::NoDotAndDotDot);
    for (const QString& e : entries) {
        if (e.compare(name, Qt::CaseInsensitive) == 0)
            return e;
    }
    return {};
}

} // namespace

QString joinPath(const QString& dir, const QString& name)
{
    const QString d = withSlashes(dir);
    const QString n = withSlashes(name);
    if (d.isEmpty())
        return n;
    if (d.endsWith(QLatin1Char('/')))
        return d + n;
    return d + QLatin1Char('/') + n;
}

QString nativePath(const QString& stored, const QString& baseDir)
{
    QString p = withSlashes(stored.trimmed());
    if (p.isEmpty())
        return p;
    if (QDir::isRelativePath(p))
        p = joinPath(baseDir, p);
    p = QDir::cleanPath(p);
    if (QFileInfo::exists(p))
        return p;

    // Walk the components, replacing each missing one by an entry that differs only in case.
    const QStringList parts = p.split(QLatin1Char('/'));
    // An absolute path splits into an empty first part, which the loop skips, so its root "/" has
    // to be put in here.
    QString current = p.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    auto child = [&current](const QString& name) {
        return current.isEmpty() || current.endsWith(QLatin1Char('/')) ? current + name
                                                                       : current + QLatin1Char('/') + name;
    };
    for (int i = 0; i < parts.size(); ++i) {
        const QString& part = parts.at(i);
        if (part.isEmpty())
            continue;
        QString candidate = child(part);
        if (!QFileInfo::exists(candidate)) {
            const QString found = findEntry(current.isEmpty() ? QStringLiteral(".") : current, part);
            // One name without a match drops the corrections made so far, so the caller gets the
            // path it asked for, not a half-corrected one.
            if (found.isEmpty())
                return p;
            candidate = child(found);
        }
        current = candidate;
    }
    return current;
}

QString storedPath(const QString& native, const QString& baseDir)
{
    if (native.isEmpty() || baseDir.isEmpty())
        return native;
    const QString file = QDir::cleanPath(QFileInfo(native).absoluteFilePath());
    QString base = QDir::cleanPath(QFileInfo(withSlashes(baseDir)).absoluteFilePath());
    // The closing "/" keeps "/data/app2/x" from counting as below "/data/app"; with it
    // "/data/app/db/a.mdb" gives "db\a.mdb".
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    if (!file.startsWith(base))
        return native;
    QString rel = file.mid(base.size());
    rel.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return rel;
}

} // namespace zel::sys
