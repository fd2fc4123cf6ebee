// Paradox tables: the input is a .db file, read as the program opens a chosen table (the header
// and block chain checked first, then pxlib). Every cell of every row is read. A table that
// cannot be read must end in SourceError, never in a crash.

#include "FuzzSupport.h"

#include "platform/sources/ParadoxSource.h"

using namespace zel;

using namespace zel::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        fuzzsupport::readEveryCell(
            *ParadoxSource::openTable(fuzzsupport::inputFile("paradox", QStringLiteral("表.db"), bytes)));
    } catch (const SourceError&) {
    }
    return 0;
}
