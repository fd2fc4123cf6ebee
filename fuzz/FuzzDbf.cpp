// dBase tables: the input is a .dbf file, optionally followed by the marker "\n--memo--\n" and its
// memo file (.fpt for a FoxPro table, .dbt otherwise). The file is opened as a source the way the
// program opens a chosen file, and every cell of every row is read; rows found by reading must be
// found again by their ids. A file that cannot be read must end in SourceError, never in a crash.

#include "platform/sources/DbfTable.h"
#include "platform/sources/ExternalTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

using namespace zel::sources;

namespace {

void writeFile(const QString& path, QByteArrayView bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        abort();
    file.write(bytes.data(), bytes.size());
}

// The current row's cells, byte for byte (a NaN equals itself here).
QByteArray rowBytes(RowCursor& cursor, int columns)
{
    QByteArray out;
    for (int c = 0; c < columns; ++c) {
        const Cell cell = cursor.cell(c);
        out.append(char(cell.kind));
        out.append(reinterpret_cast<const char*>(&cell.integer), sizeof cell.integer);
        out.append(reinterpret_cast<const char*>(&cell.real), sizeof cell.real);
        out.append(cell.bytes.data(), cell.bytes.size());
        out.append('\0');
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-dbf-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("表.dbf"));
    static const QString dbt = dir.filePath(QStringLiteral("表.dbt"));
    static const QString fpt = dir.filePath(QStringLiteral("表.fpt"));

    const QByteArrayView input(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArrayView marker("\n--memo--\n");
    const qsizetype split = input.indexOf(marker);
    const QByteArrayView table = split < 0 ? input : input.first(split);
    writeFile(path, table);
    QFile::remove(dbt);
    QFile::remove(fpt);
    if (split >= 0) {
        const uchar version = table.isEmpty() ? 0 : uchar(table[0]);
        const bool fox = version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
        writeFile(fox ? fpt : dbt, input.sliced(split + marker.size()));
    }

    try {
        const std::unique_ptr<ExternalSource> source = openSourceFile(path);
        const std::shared_ptr<ExternalTable> t = source->table(tableNameOfFile(path));
        const int columns = int(t->columns().size());
        QList<qint64> ids;
        QByteArray last;
        const std::unique_ptr<RowCursor> cursor = t->rows();
        while (cursor->next()) {
            ids.append(cursor->rowId());
            last = rowBytes(*cursor, columns);
        }
        if (ids.size() > t->rowCountHint())
            abort(); // more rows than the header says
        if (!ids.isEmpty()) {
            const std::unique_ptr<RowCursor> again = t->rows();
            for (qint64 id : ids) {
                if (!again->seek(id))
                    abort(); // a row read by next() is not found by its id
            }
            if (rowBytes(*again, columns) != last)
                abort(); // the same row reads differently
        }
    } catch (const SourceError&) {
    }
    return 0;
}
