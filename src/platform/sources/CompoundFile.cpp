/*
 * Reads named streams out of a compound file, the container of Excel 97-2003 workbooks. The
 * constructor checks the header, then loads the sector table into fat_ and the directory into
 * entries_. stream searches the entries under the root and collects the data by following sector
 * numbers through a table, in regular sectors or, for small streams, in the mini stream. Bounds
 * and loops are checked along the way, and bad input ends in a SourceError that says either
 * truncated or damaged.
 */
#include "platform/sources/CompoundFile.h"

#include <QtEndian>

#include <algorithm>

namespace zel::sources {

namespace {

// Ends a chain in a sector table. NoEntry below marks an absent link between directory entries.
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 NoEntry = 0xFFFFFFFF;
constexpr int HeaderSize = 512;
constexpr int EntrySize = 128;
constexpr int MiniSectorSize = 64;
constexpr quint32 MiniCutoff = 4096; // smaller streams live in the mini stream

// Little-endian: the bytes FE FF give 0xFFFE. There is no bounds check of its own, so callers make
// sure that the bytes are there.
quint16 u16(QByteArrayView b, qsizetype at)
{
    return quint16(uchar(b[at]) | uchar(b[at + 1]) << 8);
}

quint32 u32(QByteArrayView b, qsizetype at)
{
    // The upper half is widened before the shift, so that its top bit does not land in a signed
    // int.
    return quint32(u16(b, at)) | quint32(u16(b, at + 2)) << 16;
}

[[noreturn]] void truncated()
{
    throw SourceError(QStringLiteral("文件不完整（可能被截断）"));
}

[[noreturn]] void damaged(const QString& part)
{
    throw SourceError(QStringLiteral("文件已损坏（%1）").arg(part));
}

} // namespace

bool CompoundFile::hasSignature(QByteArrayView bytes)
{
    return bytes.startsWith(QByteArrayView("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
}

CompoundFile::CompoundFile(QByteArrayView bytes) : bytes_(bytes)
{
    // The signature comes before the length, so a short file of another kind is reported as not a
    // workbook rather than as truncated.
    if (!hasSignature(bytes))
        throw SourceError(QStringLiteral("不是Excel 97-2003工作簿"));
    if (bytes.size() < HeaderSize)
        truncated();
    // A shift of 9 means sectors of 512 bytes, 12 means 4096. The shift must pass this check
    // before any sector size is computed from it.
    sectorShift_ = u16(bytes, 30);
    if (u16(bytes, 28) != 0xFFFE || (sectorShift_ != 9 && sectorShift_ != 12) || u16(bytes, 32) != 6)
        damaged(QStringLiteral("文件头"));
    // Sector n lies at (n + 1) sectors from the start (the header fills the first); a last sector
    // cut short still counts, and reads stop at the end of the bytes.
    const qint64 sectorSize = qint64(1) << sectorShift_;
    // With 512-byte sectors, 1536 bytes give 1535 / 512 = 2 sectors after the header and 1537
    // bytes give 3, the last one byte long. The cap keeps the count below the special values
    // EndOfChain and NoEntry.
    sectorCount_ = bytes.size() > sectorSize ? quint32(std::min<qint64>((bytes.size() - 1) / sectorSize, 0xFFFFFFF0))
                                             : 0;
    // stream chooses between the two kinds of storage by the constant MiniCutoff, so a file
    // stating another limit is refused.
    if (u32(bytes, 56) != MiniCutoff)
        damaged(QStringLiteral("文件头"));
    miniFatStart_ = u32(bytes, 60);
    // The table has to come first, because the directory is itself a chain followed through fat_.
    readSectorTable();
    readDirectory(u32(bytes, 48));
}

QByteArrayView CompoundFile::sector(quint32 index) const
{
    const qint64 size = qint64(1) << sectorShift_;
    const qint64 at = (qint64(index) + 1) * size;
    if (index >= sectorCount_ || at >= bytes_.size())
        truncated();
    // The view may be shorter than a sector at the end of the file; callers that need a whole
    // sector or a certain length test for it.
    return bytes_.sliced(at, std::min(size, bytes_.size() - at));
}

void CompoundFile::readSectorTable()
{
    const qsizetype sectorSize = qsizetype(1) << sectorShift_;
    const quint32 fatSectors = u32(bytes_, 44);
    // Checked before the count is used to reserve memory or read lists.
    if (fatSectors > sectorCount_)
        damaged(QStringLiteral("扇区表"));
    // The sectors of the table: 109 in the header, the rest in a chain of further lists whose
    // last entry names the next list.
    std::vector<quint32> list;
    list.reserve(fatSectors);
    // 76 + 4 * 109 = 512, so these entries run exactly to the end of the header.
    for (int i = 0; i < 109 && list.size() < fatSectors; ++i)
        list.push_back(u32(bytes_, 76 + 4 * i));
    quint32 next = u32(bytes_, 68);
    for (quint32 steps = 0; list.size() < fatSectors; ++steps) {
        // Limits the number of lists followed, which ends a chain of lists that loops.
        if (steps >= sectorCount_)
            damaged(QStringLiteral("扇区表"));
        const QByteArrayView s = sector(next);
        if (s.size() < sectorSize)
            truncated();
        // Stops before the last entry, which is the link to the next list: a 512-byte sector holds
        // 127 table sectors and one link.
        for (qsizetype at = 0; at + 4 < sectorSize && list.size() < fatSectors; at += 4)
            list.push_back(u32(s, at));
        next = u32(s, sectorSize - 4);
    }
    fat_.reserve(size_t(fatSectors) * size_t(sectorSize / 4));
    // The table sectors are joined in list order, so that fat_[n] names the sector that follows
    // sector n.
    for (quint32 index : list) {
        const QByteArrayView s = sector(index);
        if (s.size() < sectorSize)
            truncated();
        for (qsizetype at = 0; at < sectorSize; at += 4)
            fat_.push_back(u32(s, at));
    }
}

// Follows the links from start: with table[5] = 6 and table[6] = EndOfChain, start 5 gives 5 and
// 6. It stops after wanted sectors, so a longer chain is accepted and a shorter one is left for
// the caller to detect. When wanted is 0, start is not looked at.
std::vector<quint32> CompoundFile::chain(const std::vector<quint32>& table, quint32 start, quint64 wanted) const
{
    std::vector<quint32> sectors;
    std::vector<bool> seen(table.size(), false);
    for (quint32 s = start; s != EndOfChain && sectors.size() < wanted; s = table[s]) {
        // A sector met twice would repeat its bytes in the stream: the chain loops.
        if (s >= table.size() || seen[s])
            damaged(QStringLiteral("扇区链"));
        seen[s] = true;
        sectors.push_back(s);
    }
    return sectors;
}

QByteArray CompoundFile::regularStream(quint32 start, quint64 size) const
{
    const qint64 sectorSize = qint64(1) << sectorShift_;
    // Rounded up to whole sectors: 5000 bytes in 512-byte sectors need 10, and the last one gives
    // 392 bytes.
    const quint64 wanted = (size + quint64(sectorSize) - 1) / quint64(sectorSize);
    if (wanted > sectorCount_)
        truncated(); // more than the whole file holds
    const std::vector<quint32> sectors = chain(fat_, start, wanted);
    if (sectors.size() < wanted)
        damaged(QStringLiteral("数据流比它的扇区链长"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 s : sectors) {
        const QByteArrayView data = sector(s);
        const qint64 take = std::min<qint64>(sectorSize, qint64(size) - out.size());
        // A short last sector of the file is accepted as long as it holds the bytes still needed.
        if (data.size() < take)
            truncated();
        out.append(data.first(take));
    }
    return out;
}

QByteArray CompoundFile::miniStream(quint32 start, quint64 size) const
{
    const qint64 sectorSize = qint64(1) << sectorShift_;
    const Entry& root = entries_.front();
    // The root entry's stream holds all mini sectors. It is read as a regular stream whatever its
    // size; going through stream's size test could lead back here.
    const QByteArray container = regularStream(root.start, root.size);
    // The table of the mini sectors is a chain of regular sectors of its own.
    std::vector<quint32> table;
    // The length of this chain is not stated, so the number of sectors in the file serves as the
    // upper bound.
    for (quint32 s : chain(fat_, miniFatStart_, sectorCount_)) {
        const QByteArrayView data = sector(s);
        if (data.size() < sectorSize)
            truncated();
        for (qsizetype at = 0; at < sectorSize; at += 4)
            table.push_back(u32(data, at));
    }
    const quint64 wanted = (size + MiniSectorSize - 1) / MiniSectorSize;
    const std::vector<quint32> sectors = chain(table, start, wanted);
    if (wanted > table.size() || sectors.size() < wanted)
        damaged(QStringLiteral("数据流比它的扇区链长"));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 s : sectors) {
        // Mini sectors count from the start of the container, with no header before them as in
        // sector. For 100 bytes, two are used and the second gives 36 bytes.
        const qint64 at = qint64(s) * MiniSectorSize;
        const qint64 take = std::min<qint64>(MiniSectorSize, qint64(size) - out.size());
        if (at + take > container.size())
            damaged(QStringLiteral("小数据流"));
        out.append(container.constData() + at, take);
    }
    return out;
}

void CompoundFile::readDirectory(quint32 start)
{
    const qsizetype sectorSize = qsizetype(1) << sectorShift_;
    for (quint32 s : chain(fat_, start, sectorCount_)) {
        const QByteArrayView data = sector(s);
        if (data.size() < sectorSize)
            truncated();
        // Four entries fit a 512-byte sector and 32 a 4096-byte one. Each is stored, even an
        // unused one, because the links name entries by position.
        for (qsizetype at = 0; at < sectorSize; at += EntrySize) {
            const QByteArrayView e = data.sliced(at, EntrySize);
            Entry entry;
            entry.type = uchar(e[66]);
            // The length is in bytes and includes the closing null: "Workbook" has 18, which gives
            // 18 / 2 - 1 = 8 characters. A length out of range leaves the name empty, which
            // matters only if stream reaches the entry.
            entry.nameBytes = u16(e, 64);
            if (entry.nameBytes >= 2 && entry.nameBytes <= 64 && entry.nameBytes % 2 == 0) {
                entry.name.resize(entry.nameBytes / 2 - 1);
                qFromLittleEndian<quint16>(e.data(), entry.name.size(), entry.name.data());
            }
            entry.left = u32(e, 68);
            entry.right = u32(e, 72);
            entry.child = u32(e, 76);
            entry.start = u32(e, 116);
            // Version 3 files use only the low half of the size (writers leave the rest undefined).
            entry.size = sectorShift_ == 9 ? u32(e, 120) : (quint64(u32(e, 124)) << 32 | u32(e, 120));
            entries_.push_back(std::move(entry));
        }
    }
    // stream and miniStream take the first entry as the root (type 5) without testing again.
    if (entries_.empty() || entries_.front().type != 5)
        damaged(QStringLiteral("目录"));
}

std::optional<QByteArray> CompoundFile::stream(QStringView name) const
{
    // The root's children form a tree through their left and right links; each entry is
    // visited once, so a link back cannot loop.
    std::vector<bool> seen(entries_.size(), false);
    std::vector<quint32> pending{entries_.front().child};
    while (!pending.empty()) {
        const quint32 index = pending.back();
        pending.pop_back();
        if (index == NoEntry)
            continue;
        // In a proper tree each entry is reached by one link, so meeting one twice is treated as
        // damage.
        if (index >= entries_.size() || seen[index])
            damaged(QStringLiteral("目录"));
        seen[index] = true;
        const Entry& e = entries_[index];
        // Type 1 is a storage and type 2 a stream. The child link of a storage is not followed, so
        // only streams directly under the root are found.
        if ((e.type != 1 && e.type != 2) || e.name.isEmpty())
            damaged(QStringLiteral("目录"));
        // 4095 bytes are read from the mini stream, 4096 from regular sectors.
        if (e.type == 2 && e.name.compare(name, Qt::CaseInsensitive) == 0)
            return e.size < MiniCutoff ? miniStream(e.start, e.size) : regularStream(e.start, e.size);
        // Both sides are searched instead of relying on the sort order of the names.
        pending.push_back(e.left);
        pending.push_back(e.right);
    }
    // No such stream is not an error, and it differs from an empty stream, which returns an empty
    // array.
    return std::nullopt;
}

} // namespace zel::sources
