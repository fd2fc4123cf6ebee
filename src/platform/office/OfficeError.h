#pragma once
// The error of the office file readers and writers: a file that cannot be read, written or
// converted, with a message that names the file and says why.

#include "platform/base/Error.h"

#include <QString>

namespace zel::office {

class OfficeError : public zel::Error {
public:
    using Error::Error;
};

// Writes the bytes to the file through a temporary file beside it that replaces the file only
// when everything was written, so a failed write (no space, no permission, a locked or missing
// folder) leaves an older file as it was. Throws OfficeError naming the file.
void writeFileAtomically(const QString& path, const QByteArray& bytes);

// The whole file; throws OfficeError naming the file when it cannot be read.
QByteArray readWholeFile(const QString& path);

} // namespace zel::office
