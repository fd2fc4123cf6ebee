// Access databases: the input is an .mdb file, opened as the program opens a chosen file; every
// cell of every table is read. A file that cannot be read must end in SourceError, never in a
// crash.

#include "FuzzSupport.h"

using namespace zel;

using namespace zel::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const std::unique_ptr<ExternalSource> source = openSourceFile(
            fuzzsupport::inputFile("mdb", QStringLiteral("库.mdb"), bytes));
        for (const QString& name : source->tableNames())
            fuzzsupport::readEveryCell(*source->table(name));
    } catch (const SourceError&) {
    }
    return 0;
}
