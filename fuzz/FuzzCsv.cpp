// CSV files: the input is the file's bytes, read both as a file chosen by the user (GBK checks
// included) and from memory as an import does. Every value of every row is read; values are
// UTF-8 text, no row has more values than there are captions, and when both ways accept the
// bytes they read the same rows. A file that cannot be read must end in SourceError.

#include "platform/sources/CsvTable.h"
#include "platform/sources/ExternalTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <optional>

using namespace zel::sources;

namespace {

// Every row's values, each checked to be UTF-8 text.
QList<QVariantList> readRows(ExternalTable& t)
{
    const int columns = int(t.columns().size());
    if (columns < 1)
        abort(); // a table without its caption line
    QList<QVariantList> rows;
    const std::unique_ptr<RowCursor> cursor = t.rows();
    while (cursor->next()) {
        if (t.columns().size() != columns)
            abort();
        for (int c = 0; c < columns; ++c) {
            const Cell cell = cursor->cell(c);
            if (cell.kind != Cell::Kind::Null && cell.kind != Cell::Kind::Text)
                abort(); // CSV values are texts
            if (cell.kind == Cell::Kind::Text && QString::fromUtf8(cell.bytes).toUtf8() != cell.bytes)
                abort(); // not UTF-8
        }
        if (!cursor->cell(columns).isNull())
            abort(); // a value beyond the captions
        rows.append(cursor->values(columns));
    }
    if (rows.size() != t.rowCountHint())
        abort();
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-csv-XXXXXX"));
    static const QString path = dir.filePath(QStringLiteral("通讯录.csv"));
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            abort();
        file.write(bytes);
    }

    std::optional<QList<QVariantList>> fromFile, fromMemory;
    try {
        const std::unique_ptr<ExternalSource> source = openSourceFile(path);
        fromFile = readRows(*source->table(tableNameOfFile(path)));
    } catch (const SourceError&) {
    }
    try {
        fromMemory = readRows(*CsvTable::fromBytes(bytes, QStringLiteral("导入")));
    } catch (const SourceError&) {
    }
    if (fromFile && !fromMemory)
        abort(); // the file reads, the same bytes from memory do not
    if (fromFile && fromMemory && *fromFile != *fromMemory)
        abort();
    return 0;
}
