/*
 * Gives the office output's hook variables their desktop implementations.
 * InstallDesktopOfficeHooks assigns them, so it has to run before the output first calls a hook. A
 * print goes through PrintDocumentWithLibreOffice, which finds the program and the default
 * printer, builds the argument list and waits in the calling thread for the process to end.
 */
#include "shell/DesktopOfficeHooks.h"

#include "library/core/OfficeHooks.h"
#include "library/output/FtpDocument.h"
#include "platform/office/LibreOffice.h"
#include "shell/TfrmDownload.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QMessageBox>
#include <QPrinterInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

using namespace zel;

QStringList PrintDocumentArguments(const QString& file, const QString& printer, const QString& profileDir)
{
    // A profile of its own keeps this run apart from a LibreOffice the user already has open,
    // which would otherwise take over the request. The option expects a file URL, not a plain
    // path.
    QStringList args{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profileDir).toString(),
                     QStringLiteral("--headless"), QStringLiteral("--norestore")};
    if (printer.isEmpty())
        args << QStringLiteral("-p");
    else
        args << QStringLiteral("--pt") << printer;
    args << QDir::toNativeSeparators(file);
    return args;
}

bool PrintDocumentWithLibreOffice(const QString& file)
{
    const QString program = zel::office::LibreOffice::program();
    if (program.isEmpty())
        return false;
    const QPrinterInfo printer = QPrinterInfo::defaultPrinter();
    if (printer.isNull())
        return false;
    // Declared before the process, so the folder is deleted only after the process object is gone.
    QTemporaryDir profile;
    if (!profile.isValid())
        return false;
    QProcess process;
    process.start(program, PrintDocumentArguments(file, printer.printerName(), profile.path()));
    // Waits up to 180000 ms, three minutes. A program that failed to start also ends here with
    // false. After kill, the short second wait lets the process end before its profile folder is
    // removed.
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void InstallDesktopOfficeHooks()
{
    OpenDocumentHook = [](const QString& file) { return QDesktopServices::openUrl(QUrl::fromLocalFile(file)); };
    AskYesNoHook = [](const QString& text, const QString& caption, MessageIcon icon) {
        const QMessageBox::Icon shown = icon == MessageIcon::Error ? QMessageBox::Critical
            : icon == MessageIcon::Warning                         ? QMessageBox::Warning
            : icon == MessageIcon::Question                        ? QMessageBox::Question
                                                                   : QMessageBox::Information;
        QMessageBox box(shown, caption, text, QMessageBox::Yes | QMessageBox::No, QApplication::activeWindow());
        box.setDefaultButton(QMessageBox::Yes);
        return box.exec() == QMessageBox::Yes;
    };
    PrintDocumentHook = PrintDocumentWithLibreOffice;
    ShowTemplateDownloadHook = [] { ShowTemplateDownload(); };
    DownloadProgressHook = ShowDownloadProgress;
}
