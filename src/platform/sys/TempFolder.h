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

// The folder of the documents handed to the desktop's programs (a new workbook, a filled
// template): the user may still be working on them when the program ends, so they stay there
// (below the user's cache folder) and are removed only once they are older than the given days,
// at the next start. Empty when no such folder can be made.
QString documentsDir();
void removeOldDocuments(int days = 7);

// The folder the documents a user keeps (those filled from a template) are saved in: "zel2000" in
// the user's documents folder, which ZEL_DOCUMENTS_DIR names instead when it is set. Made when
// missing; empty when it cannot be made.
QString savedDocumentsDir();
// A path in the folder for the file name that names no existing file: the name itself, else the
// name with "(2)", "(3)", ... before its suffix.
QString unusedFilePath(const QString& folder, const QString& fileName);

} // namespace zel::sys
