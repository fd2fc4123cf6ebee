#pragma once
// Paths as the system stores them ("\" separators, relative to the program folder) and as this
// machine needs them.

#include <QString>

namespace zel::sys {

// Turns a stored path into a native one: "\" become "/", a relative path is taken against
// baseDir, and when the exact name does not exist an existing file or folder whose name differs
// only in letter case is found component by component. A path that exists in no spelling is
// returned with its separators converted.
QString nativePath(const QString& storedPath, const QString& baseDir);

// The stored form of a native path: relative with "\" separators when it lies below baseDir,
// else the native path unchanged.
QString storedPath(const QString& nativePath, const QString& baseDir);

// Joins a folder (with or without a trailing separator) and a stored relative name.
QString joinPath(const QString& dir, const QString& name);

} // namespace zel::sys
