#pragma once
// What the file-reading fuzz targets share: the input written as a file of a fixed name in a
// folder of their own (in memory when /dev/shm is there), and every cell of a table read.

#include "platform/sources/ExternalTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace fuzzsupport {

// The input as the file `name` in the target's own folder; the same path on every run.
inline QString inputFile(const char* tag, const QString& name, QByteArrayView bytes)
{
    static const QString shm = QStringLiteral("/dev/shm");
    static const QString base = QFileInfo(shm).isWritable() ? shm : QDir::tempPath();
    static QTemporaryDir dir(base + QStringLiteral("/zel-fuzz-%1-XXXXXX").arg(QLatin1StringView(tag)));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(bytes.data(), bytes.size()) != bytes.size())
        abort();
    return path;
}

// Every cell of every row; the rows must be as many as the table says it has.
inline void readEveryCell(zel::sources::ExternalTable& table)
{
    const int columns = int(table.columns().size());
    const std::unique_ptr<zel::sources::RowCursor> cursor = table.rows();
    qint64 rows = 0;
    while (cursor->next()) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            cursor->value(c);
    }
    if (rows != table.rowCountHint())
        abort();
}

} // namespace fuzzsupport
