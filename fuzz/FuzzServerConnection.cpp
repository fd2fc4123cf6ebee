// Server connection strings: the input is the text as typed. A string that parses is built again
// from its parts, and that text must parse to the same parts.

#include "library/core/ServerConnection.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    zel::IsServerConnectionString(text);
    QString error;
    const auto parts = zel::ParseServerConnectionString(text, &error);
    if (!parts)
        return 0;
    const auto again = zel::ParseServerConnectionString(zel::BuildServerConnectionString(*parts), &error);
    if (!again || !(*again == *parts))
        abort();
    return 0;
}
