// Office packages (docx and xlsx templates): the input is a zip archive. Its parts are read
// within ZipPackage's limits; each XML part is parsed into the element tree, written, and parsed
// again, which must give the same text; the package written again must read back with the same
// parts. A package that cannot be read must end in OfficeError, never in a crash or in memory
// beyond its limits.

#include "platform/office/OfficeError.h"
#include "platform/office/XmlTree.h"
#include "platform/office/ZipPackage.h"

#include <cstdint>
#include <cstdlib>

using namespace zel::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    ZipPackage package;
    try {
        package = ZipPackage::fromBytes(bytes, QStringLiteral("模板.docx"));
    } catch (const OfficeError&) {
        return 0;
    }
    if (package.partNames().isEmpty())
        return 0; // an empty archive: nothing to write back
    for (const QString& name : package.partNames()) {
        if (!name.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive)
            && !name.endsWith(QLatin1String(".rels"), Qt::CaseInsensitive))
            continue;
        try {
            const XmlDocument doc = XmlDocument::parse(package.part(name), name);
            const QByteArray written = XmlDocument(doc).toBytes();
            if (XmlDocument::parse(written, name).toBytes() != written)
                abort(); // what the tree writes does not read back the same
            package.setPart(name, written);
        } catch (const OfficeError&) {
        }
    }
    const ZipPackage again = ZipPackage::fromBytes(package.toBytes(), QStringLiteral("模板.docx"));
    if (again.partNames() != package.partNames())
        abort();
    for (const QString& name : package.partNames()) {
        if (again.part(name) != package.part(name))
            abort();
    }
    return 0;
}
