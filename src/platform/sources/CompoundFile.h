#pragma once
// The streams of an OLE compound file, the container of Excel 97-2003 workbooks. Every sector
// number, chain and size is checked against the file before it is followed: a chain that leaves
// the file or loops, a stream longer than its chain, or a directory entry that lies gives
// SourceError with the reason (the caller names the file), never a read outside the bytes.

#include "platform/sources/ExternalTable.h"

#include <QByteArray>
#include <QByteArrayView>
#include <optional>
#include <vector>

namespace zel::sources {

class CompoundFile {
public:
    // Reads the header, the sector table and the directory of the bytes, which must outlive
    // this object. Throws SourceError.
    explicit CompoundFile(QByteArrayView bytes);

    static bool hasSignature(QByteArrayView bytes);

    // The stream of that name (letter case ignored) directly below the root; nothing when there
    // is none. Throws SourceError when the stream or its chain is damaged.
    std::optional<QByteArray> stream(QStringView name) const;

private:
    struct Entry {
        int type = 0; // 0 unused, 1 storage, 2 stream, 5 root
        int nameBytes = 0;
        QString name;
        quint32 left = 0, right = 0, child = 0;
        quint32 start = 0;
        quint64 size = 0;
    };

    QByteArrayView sector(quint32 index) const;
    // The sectors of a chain of the table, at most `wanted` of them.
    std::vector<quint32> chain(const std::vector<quint32>& table, quint32 start, quint64 wanted) const;
    QByteArray regularStream(quint32 start, quint64 size) const;
    QByteArray miniStream(quint32 start, quint64 size) const;
    void readSectorTable();
    void readDirectory(quint32 start);

    QByteArrayView bytes_;
    int sectorShift_ = 9;
    quint32 sectorCount_ = 0;
    quint32 miniFatStart_ = 0;
    std::vector<quint32> fat_;
    std::vector<Entry> entries_;
};

} // namespace zel::sources
