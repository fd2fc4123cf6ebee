#pragma once
// Points the office output's hooks at the desktop: documents open with the desktop's program,
// questions are message boxes, and documents print through LibreOffice in headless mode when it
// is installed and a printer is set up (otherwise the output shows them with a message).

#include <QString>
#include <QStringList>

void InstallDesktopOfficeHooks();

// The soffice arguments that print the file on the printer (the default printer when empty),
// with the private profile folder given.
QStringList PrintDocumentArguments(const QString& file, const QString& printer, const QString& profileDir);
// Prints the file through LibreOffice; false when LibreOffice or a printer is missing or the
// print did not finish within the time-out.
bool PrintDocumentWithLibreOffice(const QString& file);
