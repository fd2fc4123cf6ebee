/*
 * Finds the scanners, asks for device, colour and resolution, and scans one page into a temporary
 * JPEG file whose path goes to the caller. ShowScanDialog takes these steps in order and stops at
 * the first that fails or is cancelled. Listing and scanning each run on a worker thread behind a
 * busy note and fill locals of ShowScanDialog, which are read once the thread has ended. The
 * functions in ScanSeams(), where set, take the place of the real scanner calls.
 */
#include "dataview/ScanDialog.h"

#include "library/core/Messages.h"
#include "platform/sys/TempFolder.h"
#include "platform/ui/DialogButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEventLoop>
#include <QFile>
#include <QFormLayout>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QVBoxLayout>

#include <memory>

namespace zel {

namespace {

// Listing asks every configured backend, network ones too; a page at 600 dpi takes its time.
constexpr int ScanListTimeoutMs = 30000;
constexpr int ScanPageTimeoutMs = 180000;

// Runs the work on a thread of its own while the window shows a busy note and keeps painting; the
// work ends by itself (the scanner's time-out), so there is nothing to cancel.
void runWhileBusy(QWidget* parent, const QString& label, const std::function<void()>& work)
{
    // The null button text leaves out a cancel button, and the range 0 to 0 makes the bar show
    // activity instead of a percentage.
    QProgressDialog busy(label, QString(), 0, 0, parent);
    busy.setWindowTitle(QStringLiteral("系统提示"));
    busy.setWindowModality(Qt::WindowModal);
    // Work that ends within 0.4 seconds shows no window at all.
    busy.setMinimumDuration(400);
    busy.setAutoClose(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    std::unique_ptr<QThread> thread(QThread::create(work));
    QEventLoop loop;
    // Connected before the start so that the end cannot be missed. The signal comes from another
    // thread and is queued, so even work that ends before exec() still stops the loop.
    QObject::connect(thread.get(), &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    // Painting and timers go on, while clicks and keys are held back, so the user cannot start a
    // second scan meanwhile.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // finished is emitted shortly before the thread has really ended, and destroying a QThread
    // that still runs aborts the program.
    thread->wait();
    QApplication::restoreOverrideCursor();
}

// Filled by askScanOptions when the user accepts; after a cancel it keeps its initial values.
struct ScanChoice {
    QString device;
    sys::ScanOptions options;
};

// The set-up dialog; false on 取消.
bool askScanOptions(QWidget* parent, const QList<sys::ScanDevice>& devices, ScanChoice& choice)
{
    QDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("TfrmScan"));
    dialog.setWindowTitle(QStringLiteral("扫描"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* device = new QComboBox(&dialog);
    device->setObjectName(QStringLiteral("cbDevice"));
    // The caption is for the reader, such as "Flatbed (dev0)"; the data holds the bare name
    // "dev0", which is what the scan is given.
    for (const sys::ScanDevice& d : devices)
        device->addItem(d.description.isEmpty() ? d.name : QStringLiteral("%1 (%2)").arg(d.description, d.name),
                        d.name);
    form->addRow(QStringLiteral("扫描仪："), device);
    auto* mode = new QComboBox(&dialog);
    mode->setObjectName(QStringLiteral("cbMode"));
    mode->addItem(QStringLiteral("彩色"), QStringLiteral("Color"));
    mode->addItem(QStringLiteral("灰度"), QStringLiteral("Gray"));
    mode->addItem(QStringLiteral("黑白"), QStringLiteral("Lineart"));
    form->addRow(QStringLiteral("色彩："), mode);
    auto* resolution = new QComboBox(&dialog);
    resolution->setObjectName(QStringLiteral("cbResolution"));
    for (int dpi : {75, 150, 300, 600})
        resolution->addItem(QStringLiteral("%1 dpi").arg(dpi), dpi);
    resolution->setCurrentIndex(1); // 150 dpi: a page that still fits a picture field
    form->addRow(QStringLiteral("分辨率："), resolution);
    layout->addLayout(form);
    const ui::DialogButtons buttons = ui::addDialogButtons(&dialog, layout, QStringLiteral("扫描"));
    QObject::connect(buttons.ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    choice.device = device->currentData().toString();
    choice.options.mode = mode->currentData().toString();
    choice.options.resolution = resolution->currentData().toInt();
    return true;
}

} // namespace

// One object for the whole program, made at the first call. Callers get a reference, so what they
// set holds for later scans too.
ScanDialogSeams& ScanSeams()
{
    static ScanDialogSeams seams;
    return seams;
}

bool ShowScanDialog(QWidget* parent, QString& jpegPath, bool* noDevice, bool* failed)
{
    // Both pointers may be null. The flags are cleared first, so a false result with neither flag
    // set means that the user cancelled the set-up dialog.
    if (noDevice)
        *noDevice = false;
    if (failed)
        *failed = false;
    // A copy, so listing and scanning use the same set of functions even if the shared one changes
    // while a dialog is open.
    const ScanDialogSeams seams = ScanSeams();

    QList<sys::ScanDevice> devices;
    QString error;
    runWhileBusy(parent, QStringLiteral("正在查找扫描仪……"), [&] {
        devices = seams.listDevices ? seams.listDevices(ScanListTimeoutMs, &error)
                                    : sys::ScanDevices(ScanListTimeoutMs, &error);
    });
    if (devices.isEmpty()) {
        QString text = QStringLiteral("没有找到可用的扫描仪。");
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        ShowMessageBox(text, MessageIcon::Information);
        if (noDevice)
            *noDevice = true;
        return false;
    }

    ScanChoice choice;
    if (!askScanOptions(parent, devices, choice))
        return false;

    // Created after the choice, so a cancel leaves no file behind.
    const QString file = sys::createTempFile(QStringLiteral("scan"), QStringLiteral(".jpg"));
    if (file.isEmpty()) {
        ShowMessageBox(QStringLiteral("临时文件夹不能写入，扫描没有进行。"), MessageIcon::Warning);
        if (failed)
            *failed = true;
        return false;
    }
    bool scanned = false;
    // Listing can leave a message although it found devices; it must not show up as the reason of
    // a failed scan.
    error.clear();
    runWhileBusy(parent, QStringLiteral("正在扫描……"), [&] {
        scanned = seams.scanPage ? seams.scanPage(choice.device, choice.options, file, ScanPageTimeoutMs, &error)
                                 : sys::ScanPage(choice.device, choice.options, file, ScanPageTimeoutMs, &error);
    });
    if (!scanned) {
        // The file already exists, empty or half written, so a failed scan removes it; jpegPath is
        // left unchanged.
        QFile::remove(file);
        ShowMessageBox(QStringLiteral("扫描没有完成。\n%1").arg(error), MessageIcon::Warning);
        if (failed)
            *failed = true;
        return false;
    }
    // From here on the file is the caller's to delete.
    jpegPath = file;
    return true;
}

} // namespace zel
