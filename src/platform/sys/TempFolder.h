#pragma once
// The program's own temporary folder: every working file goes there, and nothing outside it is
// ever deleted by the program.

#include <QString>

namespace zel::sys {

// The folder, created on first use (a fresh private folder under the system temp folder).
QString programTempDir();

// Creates a new empty file with a unique name in the folder and returns its path; the file
// exists when the name is returned, so no other process can take the same name.
// Returns an empty string when no file could be created.
QString createTempFile(const QString& prefix, const QString& suffix = QString());

// Deletes the folder and everything in it (at program exit).
void removeProgramTempDir();

} // namespace zel::sys
