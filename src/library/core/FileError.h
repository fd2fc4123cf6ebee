#pragma once

#include "platform/base/Error.h"

#include <QString>

namespace zel {

// A file that cannot be opened, read or written, or that holds no picture.
class FileError : public zel::Error {
public:
    using Error::Error;
};

} // namespace zel
