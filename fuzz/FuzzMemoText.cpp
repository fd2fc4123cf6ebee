// The memo panel's loaded file text (GBK, UTF-8 or RTF) and its saved bytes: any file loads.

#include "recordform/core/DesignElements.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const bool rtf : {false, true})
        zel::form::MemoSaveBytes(zel::form::MemoFileText(bytes, rtf));
    return 0;
}
