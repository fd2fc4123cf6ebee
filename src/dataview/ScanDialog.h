#pragma once
// Scanning one page for a picture field: the scanners SANE finds, a small set-up dialog of ours
// (device, colour mode, resolution) and the page scanned as JPEG into the temporary folder.

#include "platform/sys/Scanner.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace zel {

// What the dialog calls to list the devices and to scan; empty: the scanner of platform/sys.
// Tests set them so that no scanner is needed. Both run outside the window's thread.
struct ScanDialogSeams {
    std::function<QList<sys::ScanDevice>(int timeoutMs, QString* error)> listDevices;
    std::function<bool(const QString& device, const sys::ScanOptions& options, const QString& jpegPath, int timeoutMs,
                       QString* error)>
        scanPage;
};
ScanDialogSeams& ScanSeams();

// Lists the devices (busy cursor, time-out), asks for the device, colour mode ("彩色", "灰度",
// "黑白") and resolution in the dialog "扫描" (扫描/取消) and scans one page into a new file of the
// temporary folder. True with jpegPath set to that file. No device (or no way to list them): the
// message "没有找到可用的扫描仪。", *noDevice = true, false. 取消, or a failed scan (with a message
// giving the reason, *failed = true): false, and no file is left.
bool ShowScanDialog(QWidget* parent, QString& jpegPath, bool* noDevice = nullptr, bool* failed = nullptr);

} // namespace zel
