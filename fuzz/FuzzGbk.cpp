// GBK codec: any bytes decode, and text that GBK holds exactly encodes back to the same text.

#include "platform/text/GbkCodec.h"

#include <cstdint>
#include <cstdlib>

using zel::text::Gbk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Bytes read from a file.
    const QString decoded = Gbk::decode(bytes);
    bool exact = false;
    const QByteArray encoded = Gbk::encode(decoded, &exact);
    if (Gbk::byteLength(decoded) != encoded.size())
        abort();
    if (exact && Gbk::decode(encoded) != decoded)
        abort();

    // Text typed by a user, to be written to a file.
    const QString typed = QString::fromUtf8(bytes);
    const QByteArray written = Gbk::encode(typed, &exact);
    if (exact && Gbk::decode(written) != typed)
        abort();
    return 0;
}
