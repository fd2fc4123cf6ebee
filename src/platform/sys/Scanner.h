#pragma once
// Scanning through SANE's command-line front end `scanimage` (package sane-utils): the devices it
// finds and one page scanned as JPEG. The program is run with an argument list (never a shell) and
// a time-out that ends it.

#include <QList>
#include <QString>

namespace zel::sys {

struct ScanDevice {
    QString name;        // what `-d` takes, e.g. "test:0"
    QString description; // vendor, model and type as scanimage words them
};

struct ScanOptions {
    QString mode;       // "Color", "Gray", "Lineart"...; empty: the device's default
    int resolution = 0; // dots per inch; 0 or less: the device's default
};

// The device lines of `scanimage -L` output ("device `test:0' is a Noname frontend-tester virtual
// device"); every other line (the "No scanners were identified" notice, noise) is skipped, and so
// is a device line without a name.
QList<ScanDevice> ParseScanDevices(const QString& output);

// The devices `scanimage -L` lists. It exits 0 when it finds none, so an empty list with an empty
// error means no device; a missing scanimage, a time-out (the process is killed) or a failure
// gives an empty list and the reason in *error.
QList<ScanDevice> ScanDevices(int timeoutMs, QString* error);

// Scans one page of the device as JPEG into jpegPath (replacing a file of that name). False with
// the reason in *error when scanimage is missing, fails, times out (it is killed) or sends no
// JPEG; jpegPath then does not exist. The page is written beside jpegPath first and takes its
// name only when complete.
bool ScanPage(const QString& device, const ScanOptions& options, const QString& jpegPath, int timeoutMs,
              QString* error);

} // namespace zel::sys
