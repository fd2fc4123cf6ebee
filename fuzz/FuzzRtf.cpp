// RTF to plain text: malformed documents never fail.

#include "platform/text/RtfText.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    zel::text::isRtf(bytes);
    zel::text::rtfToPlainText(bytes);
    return 0;
}
