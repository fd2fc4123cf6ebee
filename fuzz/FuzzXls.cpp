// Excel 97-2003 workbooks: the input is an .xls file, opened as the program opens a chosen file,
// or, when it is no compound file, the workbook stream itself, so that mutations reach the
// records without first breaking the container. Every cell of every sheet is read. A workbook
// that cannot be read must end in SourceError, never in a crash or a read outside the input.

#include "FuzzSupport.h"

#include "platform/sources/CompoundFile.h"
#include "platform/sources/XlsWorkbook.h"

using namespace zel;

using namespace zel::sources;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        if (CompoundFile::hasSignature(bytes)) {
            const std::unique_ptr<ExternalSource> source = openSourceFile(
                fuzzsupport::inputFile("xls", QStringLiteral("工作簿.xls"), bytes));
            for (const QString& name : source->tableNames())
                fuzzsupport::readEveryCell(*source->table(name));
        } else {
            const XlsWorkbook book(bytes);
            const QStringList names = book.sheetNames();
            for (int i = 0; i < names.size(); ++i)
                fuzzsupport::readEveryCell(*book.sheetTable(i, QStringLiteral("只读")));
        }
    } catch (const SourceError&) {
    }
    return 0;
}
