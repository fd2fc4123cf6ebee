// The device list of `scanimage -L`: the input is its output, decoded as the scanner code decodes
// it. Every device read has a name, and both its texts come from the input.

#include "platform/sys/Scanner.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString output = QString::fromLocal8Bit(bytes);
    const QList<zel::sys::ScanDevice> devices = zel::sys::ParseScanDevices(output);
    if (devices.size() > output.count(QLatin1Char('\n')) + 1)
        abort(); // more devices than lines
    for (const zel::sys::ScanDevice& device : devices) {
        if (device.name.isEmpty() || !output.contains(device.name) || !output.contains(device.description))
            abort();
    }
    return 0;
}
