// The row store's packed texts: any bytes read from a library pack and read back byte for byte,
// packed texts compare as their UTF-8 does, and bytes that are no packed text read without harm.

#include "platform/text/JetCompare.h"
#include "platform/text/PackedText.h"

#include <cstdint>
#include <cstdlib>
#include <string>

using namespace zel::text;

namespace {

int sign(int v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // A text as SQLite gives it.
    const QByteArray packed = packText(bytes);
    if (packed.size() > bytes.size() + 1)
        abort();
    QByteArray back;
    unpackText(packed, back);
    if (back != bytes)
        abort();
    if (unpackedString(packed) != QString::fromUtf8(bytes))
        abort();
    if (packedIsUtf8(packed) && packedUtf8View(packed) != bytes)
        abort();

    // Two texts: the order of the packed ones is the order of their UTF-8.
    const qsizetype half = bytes.size() / 2;
    const QByteArrayView a = bytes.first(half);
    const QByteArrayView b = bytes.sliced(half);
    if (sign(compareJetPacked(packText(a), packText(b))) != sign(compareJetUtf8(a, b)))
        abort();
    std::u32string keyA;
    std::u32string keyB;
    if (packedTextKey(packText(a), keyA) && packedTextKey(packText(b), keyB)
        && (keyA == keyB) != (compareJetUtf8(a, b) == 0))
        abort();

    // Bytes that no packing wrote.
    unpackText(bytes, back);
    (void)unpackedString(bytes);
    (void)compareJetPacked(a, b);
    (void)packedTextKey(bytes, keyA);
    return 0;
}
