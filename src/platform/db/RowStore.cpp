/*
 * Keeps rows in memory column by column, in chunks of at most ChunkRows rows whose arrays and
 * bytes come from arenas. An append makes a slot in every column, stores the cells under the index
 * rows_ and only then counts the row. Cells that do not fit their column's kind, and texts or
 * binaries changed later, go to a per-column overlay, which reads ask before the chunks. Room can
 * be planned ahead, in the order planRows(), takeRoom(), appends, endPlan(). Chunks filled in
 * another store come over through handOver() and adopt(), and their memory through adoptMemory().
 */
#include "platform/db/RowStore.h"

#include "platform/db/Connection.h"
#include "platform/text/PackedText.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace zel::db {

namespace {
// Memory planned for rows to come at most: beyond, the chunks grow as the rows come. (Rows
// planned that do not come, where rowids were left out, keep their memory until the store goes.)
constexpr uint64_t MostPlannedBytes = uint64_t(8) << 20;
} // namespace

// Works out the blocks of memory for `rows` more rows: first one for the fixed arrays, then one
// for each Text or Blob column in column order, the order takeRoom() relies on. An empty result
// means no plan was made, for example because no row is stored yet to take an average from, or the
// row count would pass the range of int.
std::vector<size_t> RowStore::planRows(int rows)
{
    std::vector<size_t> out;
    if (rows_ == 0 || rows <= 0 || columns_.empty() || rows > std::numeric_limits<int>::max() - rows_)
        return out;
    const int planned = rows_ + rows;
    const int chunksNow = int(columns_.front().chunks.size());
    // The chunk of the last planned row, counted from 1, less the chunks there are: ChunkRows rows
    // in all need one chunk, ChunkRows + 1 need two.
    const int newChunks = ((planned - 1) >> ChunkBits) + 1 - chunksNow;
    // The last chunk may still have a small capacity. It grows when the rows that will fall into
    // it, a full chunk at most, are more than it can hold now.
    const bool lastGrows = columns_.front().chunks.back()->capacity
        < std::min(ChunkRows, planned - ((chunksNow - 1) << ChunkBits));
    // The fixed-size arrays of the chunks to come, and of the last one when it grows.
    uint64_t fixedBytes = uint64_t(newChunks) * (sizeof(Chunk) + alignof(Chunk));
    for (const Column& c : columns_) {
        // Counts the narrow form of each array: four-byte integers and two-byte ends. A chunk that
        // has to widen later takes further memory from fixed_. The 8 bytes added for each array
        // leave space for alignment.
        const size_t cell = c.kind == Kind::Integer ? sizeof(int32_t)
            : c.kind == Kind::Real                  ? sizeof(qint64)
                                                    : sizeof(uint16_t);
        fixedBytes += uint64_t(newChunks + (lastGrows ? 1 : 0)) * (cell * ChunkRows + 8);
    }
    out.push_back(size_t(fixedBytes));
    // The bytes of texts and binaries: as many a row as the rows stored took, and an eighth more.
    // The last chunk moves whole into the new memory when it grows.
    std::vector<uint32_t> rowBytes(columns_.size(), 0);
    uint64_t total = fixedBytes;
    for (size_t i = 0; i < columns_.size(); ++i) {
        const Column& c = columns_[i];
        if (c.kind != Kind::Text && c.kind != Kind::Blob)
            continue;
        uint64_t used = 0;
        for (const Chunk* k : c.chunks)
            used += k->used;
        // Example: 100 rows that took 4000 bytes average 40 a row, so 40 + 5 + 1 = 46 are planned.
        // The 1 keeps the figure above zero for columns that have been empty so far.
        const uint64_t perRow = used / uint64_t(rows_);
        const uint64_t bytes = (perRow + perRow / 8 + 1) * uint64_t(rows) + c.chunks.back()->used + 8;
        total += bytes;
        // Gives up before any member has changed, so the store goes on growing as if no plan had
        // been asked for.
        if (total > MostPlannedBytes)
            return {};
        rowBytes[i] = uint32_t(perRow + perRow / 8 + 1);
        out.push_back(size_t(bytes));
    }
    // From here the plan is in force: appendBytes() reads plannedRows_ and rowBytes to size a
    // chunk's bytes in one step.
    plannedRows_ = planned;
    for (size_t i = 0; i < columns_.size(); ++i)
        columns_[i].rowBytes = rowBytes[i];
    return out;
}

// Hands the blocks to the arenas in the order planRows() listed their sizes. The kinds tested here
// must stay the same as there, or a column would get the block meant for another.
void RowStore::takeRoom(const std::vector<std::pair<char*, size_t>>& blocks)
{
    if (blocks.empty())
        return;
    fixed_.takeSlab(blocks[0].first, blocks[0].second);
    size_t next = 1;
    for (Column& c : columns_)
        if ((c.kind == Kind::Text || c.kind == Kind::Blob) && next < blocks.size()) {
            c.text.takeSlab(blocks[next].first, blocks[next].second);
            ++next;
        }
}

// Ends the plan, whether or not all its rows came, and gives back what the last chunk did not use.
// With room equal to used, the next bytes appended to that chunk go through grow() again. Without
// a plan it does nothing.
void RowStore::endPlan()
{
    if (plannedRows_ == 0)
        return;
    plannedRows_ = 0;
    for (Column& c : columns_) {
        c.rowBytes = 0;
        if (!c.chunks.empty()) {
            Chunk& last = *c.chunks.back();
            c.text.shrink(last.bytes, last.used);
            last.room = last.used;
        }
    }
}

// Sorts a QVariant into a storage class. For texts and binaries the cell only views the bytes in
// `holder`, so the holder must outlive the cell and must not be shared by two cells in use
// together.
RowStore::Cell RowStore::cellOf(const QVariant& v, QByteArray& holder)
{
    Cell c;
    if (!v.isValid() || v.isNull())
        return c;
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        c.cls = StorageClass::Integer;
        c.i = v.toBool() ? -1 : 0;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        c.cls = StorageClass::Integer;
        c.i = v.toLongLong();
        break;
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        c.cls = StorageClass::Integer;
        // Values above the signed range wrap to negative numbers: the largest unsigned one becomes
        // -1.
        c.i = qint64(v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        c.cls = StorageClass::Real;
        c.r = v.toDouble();
        break;
    case QMetaType::QByteArray:
        c.cls = StorageClass::Blob;
        holder = v.toByteArray();
        c.bytes = holder;
        break;
    // Every other type, dates among them, is kept as the text QVariant makes of it.
    default:
        c.cls = StorageClass::Text;
        holder = v.toString().toUtf8();
        c.bytes = holder;
        break;
    }
    return c;
}

void RowStore::reset(const std::vector<Kind>& kinds)
{
    // The columns hold pointers into the arenas, so they are dropped together with them. Cells and
    // views taken from the store earlier are invalid after this.
    columns_.clear();
    fixed_.clear();
    adopted_.clear();
    handedChunks_ = 0;
    columns_.resize(kinds.size());
    for (size_t i = 0; i < kinds.size(); ++i)
        columns_[i].kind = kinds[i];
    deleted_.clear();
    rows_ = 0;
    plannedRows_ = 0;
}

// Gives a chunk arrays for `capacity` rows in the form it has now, copying what it holds. It
// serves new chunks, which have no arrays yet, and growing ones. k.capacity must still be the old
// value during the copies, which is why it is set last.
void RowStore::allocateArrays(Column& c, Chunk& k, int capacity)
{
    // A new Integer chunk starts with four-byte words; one that was widened has `words` and no
    // smallWords, and takes the next branch so that it stays wide.
    if (c.kind == Kind::Integer && (k.smallWords || !k.words)) {
        auto* words = reinterpret_cast<int32_t*>(fixed_.allocate(sizeof(int32_t) * size_t(capacity), alignof(int32_t)));
        std::memset(words, 0, sizeof(int32_t) * size_t(capacity)); // widening copies every slot
        if (k.smallWords)
            std::memcpy(words, k.smallWords, sizeof(int32_t) * size_t(k.capacity));
        k.smallWords = words;
    } else if (c.kind == Kind::Integer || c.kind == Kind::Real) {
        auto* words = reinterpret_cast<qint64*>(fixed_.allocate(sizeof(qint64) * size_t(capacity)));
        if (k.words)
            std::memcpy(words, k.words, sizeof(qint64) * size_t(k.capacity));
        k.words = words;
    } else if (k.wideEnds) {
        auto* ends = reinterpret_cast<uint32_t*>(fixed_.allocate(sizeof(uint32_t) * size_t(capacity)));
        std::memcpy(ends, k.wideEnds, sizeof(uint32_t) * size_t(k.capacity));
        k.wideEnds = ends;
    } else {
        auto* ends = reinterpret_cast<uint16_t*>(
            fixed_.allocate(sizeof(uint16_t) * size_t(capacity), alignof(uint16_t)));
        if (k.ends)
            std::memcpy(ends, k.ends, sizeof(uint16_t) * size_t(k.capacity));
        k.ends = ends;
    }
    k.capacity = capacity;
}

// A number of an Integer column; the first that needs eight bytes widens the chunk.
void RowStore::setInteger(Chunk& k, int slot, qint64 v)
{
    if (k.smallWords) {
        // Example: 2147483647 still fits, while 3000000000 moves the whole chunk to eight bytes. A
        // chunk never goes back to the narrow form.
        if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) {
            k.smallWords[slot] = int32_t(v);
            return;
        }
        auto* wide = reinterpret_cast<qint64*>(fixed_.allocate(sizeof(qint64) * size_t(k.capacity)));
        // Copies the full capacity, not just the rows so far, because setValue() can widen a chunk
        // at any slot while others after it are in use.
        for (int s = 0; s < k.capacity; ++s)
            wide[s] = k.smallWords[s];
        k.words = wide;
        k.smallWords = nullptr;
    }
    k.words[slot] = v;
}

// Row `slot` of the chunk ends where its bytes end now.
void RowStore::setEnd(Chunk& k, int slot)
{
    // Ends are kept relative to the start of their group of 64 rows, so that two bytes do for
    // them. If row 63 ended at byte 5000 and row 64 adds 30, groups[1] is 5000 and ends[64] is 30.
    // Rows must be closed in order, since a new group starts from the end of the row before.
    const int group = slot >> 6;
    if ((slot & 63) == 0)
        k.groups[group] = slot ? k.end(slot - 1) : 0;
    if (k.wideEnds) {
        k.wideEnds[slot] = k.used;
        return;
    }
    const uint32_t inGroup = k.used - k.groups[group];
    if (inGroup <= 0xFFFF) {
        k.ends[slot] = uint16_t(inGroup);
        return;
    }
    // The group is too long for two-byte ends: every row's end in four bytes from now on.
    auto* wide = reinterpret_cast<uint32_t*>(fixed_.allocate(sizeof(uint32_t) * size_t(k.capacity)));
    // The old ends are read through k.end(), so the chunk switches to the wide array only after
    // this loop. Wide ends count from the start of the chunk, not of the group.
    for (int s = 0; s < slot; ++s)
        wide[s] = k.end(s);
    wide[slot] = k.used;
    k.wideEnds = wide;
    k.ends = nullptr;
}

// Makes room for row rows_ in every column.
void RowStore::addRowSlot()
{
    const int slot = rows_ & ChunkMask;
    if (slot == 0) {
        // The very first chunk starts small, so that a result of a few rows takes little memory;
        // when filling_ is set, or later on, chunks get their full size at once.
        const bool first = rows_ == 0 && !filling_;
        for (Column& c : columns_) {
            if (!c.chunks.empty()) {
                // A full chunk gives back the room its bytes did not take.
                Chunk& done = *c.chunks.back();
                c.text.shrink(done.bytes, done.used);
                done.room = done.used;
            }
            auto* k = new (fixed_.allocate(sizeof(Chunk), alignof(Chunk))) Chunk;
            allocateArrays(c, *k, first ? FirstChunkRows : ChunkRows);
            c.chunks.push_back(k);
        }
        return;
    }
    for (Column& c : columns_) {
        Chunk& k = *c.chunks.back();
        // Capacity grows fourfold up to ChunkRows, so a chunk's arrays are copied only a few
        // times.
        if (slot == k.capacity)
            allocateArrays(c, k, std::min(k.capacity * 4, ChunkRows));
    }
}

inline void RowStore::appendNull(Column& c, Chunk& k, int slot)
{
    k.nulls[slot >> 6] |= uint64_t(1) << (slot & 63);
    // A null takes no bytes but still needs its end, or the next row's start would be wrong.
    if (c.kind == Kind::Text || c.kind == Kind::Blob)
        setEnd(k, slot);
}

inline void RowStore::appendInt(Column& c, Chunk& k, int slot, qint64 v)
{
    switch (c.kind) {
    case Kind::Integer:
        setInteger(k, slot, v);
        return;
    case Kind::Real:
        // Real columns keep the bits of the double in the eight-byte words. Integers beyond 2^53
        // may be rounded here.
        k.words[slot] = std::bit_cast<qint64>(double(v));
        return;
    case Kind::Text:
        // A Text column takes the number as its digits: 42 is stored, and read back, as the text
        // "42".
        appendBytes(c, k, slot, QByteArray::number(v));
        return;
    case Kind::Blob:
        appendExtra(c, k, slot, Extra{StorageClass::Integer, v, 0, {}});
        return;
    }
}

inline void RowStore::appendReal(Column& c, Chunk& k, int slot, double v)
{
    switch (c.kind) {
    case Kind::Integer:
        // A whole number becomes an integer, 3.0 as 3, while 2.5 goes to the overlay and stays a
        // Real. The limit of 9.0e18 keeps the conversion within the range of qint64, which ends
        // near 9.22e18.
        if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 9.0e18) {
            setInteger(k, slot, qint64(v));
            return;
        }
        appendExtra(c, k, slot, Extra{StorageClass::Real, 0, v, {}});
        return;
    case Kind::Real:
        k.words[slot] = std::bit_cast<qint64>(v);
        return;
    case Kind::Text:
        // Seventeen digits are enough to read the same double back, at the price of texts such as
        // 0.10000000000000001 for 0.1.
        appendBytes(c, k, slot, QByteArray::number(v, 'g', 17));
        return;
    case Kind::Blob:
        appendExtra(c, k, slot, Extra{StorageClass::Real, 0, v, {}});
        return;
    }
}

// Texts go in packed, which takes at most one byte more than their UTF-8; bytes as they are.
inline void RowStore::appendBytes(Column& c, Chunk& k, int slot, QByteArrayView v)
{
    const bool text = c.kind == Kind::Text;
    const uint64_t need = uint64_t(k.used) + uint64_t(v.size()) + (text ? 1 : 0);
    // Offsets are 32 bits wide. Stopping a chunk at half their range lets the room below be
    // doubled without overflow; a value that would pass it goes to the overlay.
    if (need > std::numeric_limits<uint32_t>::max() / 2) {
        appendExtra(c, k, slot,
                    Extra{c.kind == Kind::Blob ? StorageClass::Blob : StorageClass::Text, 0, 0, v.toByteArray()});
        return;
    }
    if (need > k.room) {
        uint64_t wanted = std::max<uint64_t>({uint64_t(k.room) * 2, need, 256});
        if (c.rowBytes > 0 && rows_ < plannedRows_) {
            // The room the chunk's rows are expected to take, while it holds them.
            const int chunkEnd = std::min((rows_ & ~ChunkMask) + ChunkRows, plannedRows_);
            const uint64_t planned = uint64_t(k.used) + uint64_t(chunkEnd - rows_) * c.rowBytes;
            if (planned >= need)
                wanted = planned;
        }
        const uint32_t room = uint32_t(wanted);
        k.bytes = c.text.grow(k.bytes, k.used, room);
        k.room = room;
    }
    if (text) {
        // Packing may take fewer bytes than were reserved, so `used` moves on by what packText()
        // reports.
        k.used += uint32_t(text::packText(v, k.bytes + k.used));
    } else {
        // An empty view may have a null pointer, which memcpy must not be given even for a length
        // of zero.
        if (!v.isEmpty())
            std::memcpy(k.bytes + k.used, v.data(), size_t(v.size()));
        k.used = uint32_t(need);
    }
    // Comes after `used` has moved, since setEnd() records its current value as the end of the
    // row.
    setEnd(k, slot);
}

void RowStore::appendExtra(Column& c, Chunk& k, int slot, Extra e)
{
    // The typed slot holds an empty value; the overlay answers for the cell.
    if (c.kind == Kind::Text || c.kind == Kind::Blob)
        setEnd(k, slot);
    else if (c.kind == Kind::Integer)
        setInteger(k, slot, 0);
    else
        k.words[slot] = 0;
    // The overlay is keyed by the row's index in the whole store, not by its slot. That is rows_
    // here because the row being appended is not counted yet.
    c.extra[rows_] = std::move(e);
}

// Stores one cell of the row being appended, by the cell's class and then the column's kind. Each
// path must fill the slot or its end, even for values that go to the overlay.
void RowStore::appendCell(int col, const Cell& cell)
{
    Column& c = columns_[size_t(col)];
    Chunk& k = *c.chunks.back();
    const int slot = rows_ & ChunkMask;
    switch (cell.cls) {
    case StorageClass::Null:
        appendNull(c, k, slot);
        break;
    case StorageClass::Integer:
        appendInt(c, k, slot, cell.i);
        break;
    case StorageClass::Real:
        appendReal(c, k, slot, cell.r);
        break;
    case StorageClass::Text:
        // A text in a Blob column is stored as its plain UTF-8 bytes and reads back as a Blob. In
        // a number column it is kept in the overlay as Text.
        if (c.kind == Kind::Text || c.kind == Kind::Blob)
            appendBytes(c, k, slot, cell.bytes);
        else
            appendExtra(c, k, slot, Extra{StorageClass::Text, 0, 0, cell.bytes.toByteArray()});
        break;
    case StorageClass::Blob:
        if (c.kind == Kind::Blob)
            appendBytes(c, k, slot, cell.bytes);
        else
            appendExtra(c, k, slot, Extra{StorageClass::Blob, 0, 0, cell.bytes.toByteArray()});
        break;
    }
}

void RowStore::appendFrom(const Statement& st)
{
    addRowSlot();
    const int n = columnCount();
    // One call for the row's cells, then each stored.
    if (int(views_.size()) < n)
        views_.resize(size_t(n));
    st.readRow(views_.data(), n);
    for (int col = 0; col < n; ++col) {
        const CellView& v = views_[size_t(col)];
        appendCell(col, Cell(v.cls, v.i, v.r, v.bytes));
    }
    deleted_.push_back(false);
    // Counted last: the appends above use rows_ as the index of the new row.
    ++rows_;
}

// Returns the index of the new row. Columns beyond the end of the list become null, and values
// beyond the columns are ignored.
int RowStore::appendRow(const QVariantList& values)
{
    addRowSlot();
    for (int col = 0; col < columnCount(); ++col) {
        QByteArray holder;
        appendCell(col, col < values.size() ? cellOf(values[col], holder) : Cell{});
    }
    deleted_.push_back(false);
    return rows_++;
}

// Texts must come as UTF-8, the form cell() gives; those of packedCell() would be packed a second
// time.
int RowStore::appendRow(const std::vector<Cell>& cells)
{
    addRowSlot();
    for (int col = 0; col < columnCount(); ++col)
        appendCell(col, size_t(col) < cells.size() ? cells[size_t(col)] : Cell{});
    deleted_.push_back(false);
    return rows_++;
}

// Passes on the chunks not handed over before. With three chunks and one already handed, it gives
// the second, or the second and third when `all` is set. The pointers are copied, so the memory
// still belongs to this store until adoptMemory() takes it. `all` is for the end of the filling:
// rows added afterwards to a partly filled last chunk would not be handed over.
RowStore::Handover RowStore::handOver(bool all)
{
    Handover h;
    const int chunkCount = columns_.empty() ? 0 : int(columns_.front().chunks.size());
    // The last chunk stays while it may still grow (or still has its room to give back).
    const int upTo = all ? chunkCount : chunkCount - 1;
    if (upTo <= handedChunks_)
        return h;
    const int firstRow = handedChunks_ << ChunkBits;
    const int endRow = std::min(rows_, upTo << ChunkBits);
    if (all && !columns_.empty() && chunkCount > 0) {
        for (Column& c : columns_) {
            Chunk& last = *c.chunks.back();
            c.text.shrink(last.bytes, last.used);
            last.room = last.used;
        }
    }
    h.rows = endRow - firstRow;
    h.chunks.resize(columns_.size());
    h.extras.resize(columns_.size());
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& col = columns_[c];
        h.chunks[c].assign(col.chunks.begin() + handedChunks_, col.chunks.begin() + upTo);
        for (auto it = col.extra.begin(); it != col.extra.end();) {
            if (it->first >= firstRow && it->first < endRow) {
                // Rows are renumbered from the first one handed over, since the receiver adds its
                // own row count. The extras are moved out, so this store no longer answers
                // correctly for those cells.
                h.extras[c].emplace_back(it->first - firstRow, std::move(it->second));
                it = col.extra.erase(it);
            } else {
                ++it;
            }
        }
    }
    handedChunks_ = upTo;
    return h;
}

// Appends the chunks behind this store's own. Rows are found by shifting their index, so rows_
// must be a multiple of ChunkRows here, and handovers must be adopted in the order they were made.
// One without rows, or with another number of columns, is ignored.
void RowStore::adopt(Handover&& h)
{
    if (h.rows == 0 || h.chunks.size() != columns_.size())
        return;
    // This store's last chunk is full: it gives back the room its bytes did not take.
    if (rows_ > 0) {
        for (Column& c : columns_) {
            Chunk& done = *c.chunks.back();
            c.text.shrink(done.bytes, done.used);
            done.room = done.used;
        }
    }
    for (size_t c = 0; c < columns_.size(); ++c) {
        Column& col = columns_[c];
        col.chunks.insert(col.chunks.end(), h.chunks[c].begin(), h.chunks[c].end());
        for (auto& [row, extra] : h.extras[c])
            col.extra[rows_ + row] = std::move(extra);
    }
    deleted_.resize(deleted_.size() + size_t(h.rows), false);
    // Raised only now, because the overlay keys above are counted from the old number of rows.
    rows_ += h.rows;
}

// Adopted chunks point into the arenas of the store that filled them, so those arenas are kept
// here until reset(). Call it when the last handover has been adopted: the other store is left
// without columns and needs a reset() before it can take rows.
void RowStore::adoptMemory(RowStore&& filled)
{
    adopted_.push_back(std::move(filled.fixed_));
    for (Column& c : filled.columns_)
        adopted_.push_back(std::move(c.text));
    for (ByteArena& a : filled.adopted_)
        adopted_.push_back(std::move(a));
    filled.columns_.clear();
    filled.adopted_.clear();
    filled.deleted_.clear();
    filled.rows_ = 0;
    filled.handedChunks_ = 0;
}

// The empty test spares the lookup in columns where every cell fits its kind. The pointer lasts
// until that entry is erased.
const RowStore::Extra* RowStore::overlay(const Column& c, int row)
{
    if (c.extra.empty())
        return nullptr;
    auto it = c.extra.find(row);
    return it != c.extra.end() ? &it->second : nullptr;
}

// A cell of the chunks, a text as it is kept (packed).
RowStore::Cell RowStore::chunkCell(const Column& c, int row)
{
    const Chunk& k = *c.chunks[size_t(row >> ChunkBits)];
    const int slot = row & ChunkMask;
    Cell out;
    // Tested first, since the slot of a null holds no meaningful value.
    if ((k.nulls[slot >> 6] >> (slot & 63)) & 1)
        return out;
    switch (c.kind) {
    case Kind::Integer:
        out.cls = StorageClass::Integer;
        out.i = k.integer(slot);
        break;
    case Kind::Real:
        out.cls = StorageClass::Real;
        out.r = std::bit_cast<double>(k.words[slot]);
        break;
    case Kind::Text:
    case Kind::Blob: {
        const uint32_t start = k.start(slot);
        out.cls = c.kind == Kind::Text ? StorageClass::Text : StorageClass::Blob;
        // The view points into the chunk and can be invalid after an append, which may move the
        // bytes of the last chunk.
        out.bytes = QByteArrayView(k.bytes + start, qsizetype(k.end(slot) - start));
        break;
    }
    }
    return out;
}

// Gives texts as UTF-8. One whose packed form is UTF-8 already is viewed in place; another is
// unpacked into the cell's own buffer, which `bytes` then views. Only that second kind is
// independent of the store.
RowStore::Cell RowStore::cell(int row, int col) const
{
    const Column& c = columns_[size_t(col)];
    if (const Extra* e = overlay(c, row))
        return Cell{e->cls, e->i, e->r, e->bytes};
    Cell out = chunkCell(c, row);
    if (out.cls == StorageClass::Text) {
        if (text::packedIsUtf8(out.bytes)) {
            out.bytes = text::packedUtf8View(out.bytes);
        } else {
            text::unpackText(out.bytes, out.owned);
            out.bytes = out.owned;
        }
    }
    return out;
}

// Texts of the overlay are UTF-8: packed here, into the cell's own bytes.
RowStore::Cell RowStore::packedCell(int row, int col) const
{
    const Column& c = columns_[size_t(col)];
    if (const Extra* e = overlay(c, row)) {
        Cell out{e->cls, e->i, e->r, e->bytes};
        if (out.cls == StorageClass::Text) {
            out.owned = text::packText(out.bytes);
            out.bytes = out.owned;
        }
        return out;
    }
    return chunkCell(c, row);
}

bool RowStore::isNull(int row, int col) const
{
    const Column& c = columns_[size_t(col)];
    if (const Extra* e = overlay(c, row))
        return e->cls == StorageClass::Null;
    const Chunk& k = *c.chunks[size_t(row >> ChunkBits)];
    const int slot = row & ChunkMask;
    return (k.nulls[slot >> 6] >> (slot & 63)) & 1;
}

QVariant RowStore::value(int row, int col) const
{
    const Column& column = columns_[size_t(col)];
    const Extra* e = overlay(column, row);
    // Remembers through `e` where the cell came from, because the same class Text is encoded
    // differently in the overlay and in the chunks.
    const Cell c = e ? Cell{e->cls, e->i, e->r, e->bytes} : chunkCell(column, row);
    switch (c.cls) {
    case StorageClass::Null:
        return {};
    case StorageClass::Integer:
        return QVariant(c.i);
    case StorageClass::Real:
        return QVariant(c.r);
    case StorageClass::Text: // UTF-8 in the overlay, packed in the chunks
        return QVariant(e ? QString::fromUtf8(c.bytes) : text::unpackedString(c.bytes));
    case StorageClass::Blob:
        return QVariant(c.bytes.toByteArray());
    }
    return {};
}

// Adds up the listed rows, leaving the choice of rows, deleted ones included, to the caller.
// `numbers` counts cells that read as a number and `values` those that are not null: the texts
// "2", "3.5", "abc" and a null give 5.5, 2 and 3.
void RowStore::sum(int col, const int* rows, size_t n, double& sum, qint64& numbers, qint64& values) const
{
    const Column& c = columns_[size_t(col)];
    qint64 whole = 0;
    double real = 0;
    qint64 found = 0;
    qint64 notNull = 0;
    // A single overlay entry sends the whole column the slower way, since its cell's slot holds
    // only a placeholder.
    if ((c.kind == Kind::Integer || c.kind == Kind::Real) && c.extra.empty()) {
        // Straight from the chunks: a million rows take a few milliseconds.
        const bool integers = c.kind == Kind::Integer;
        for (size_t i = 0; i < n; ++i) {
            const int r = rows[i];
            const Chunk& k = *c.chunks[size_t(r >> ChunkBits)];
            const int slot = r & ChunkMask;
            if ((k.nulls[slot >> 6] >> (slot & 63)) & 1)
                continue;
            ++found;
            ++notNull;
            if (integers)
                whole += k.integer(slot);
            else
                real += std::bit_cast<double>(k.words[slot]);
        }
    } else {
        // Texts packed: a text that reads as a number is ASCII, the same either way.
        for (size_t i = 0; i < n; ++i) {
            const Cell x = packedCell(rows[i], col);
            if (x.cls != StorageClass::Null)
                ++notNull;
            switch (x.cls) {
            case StorageClass::Integer:
                whole += x.i;
                ++found;
                break;
            case StorageClass::Real:
                real += x.r;
                ++found;
                break;
            case StorageClass::Text: {
                bool ok = false;
                // The view is copied so that blanks around the number can be trimmed before it is
                // read.
                const double v = QByteArray(x.bytes.data(), x.bytes.size()).trimmed().toDouble(&ok);
                if (ok) {
                    real += v;
                    ++found;
                }
                break;
            }
            default:
                break;
            }
        }
    }
    // Integers are summed apart and turned into a double once, so small ones are not lost to
    // rounding along the way.
    sum = double(whole) + real;
    numbers = found;
    values = notNull;
}

void RowStore::setValue(int row, int col, const QVariant& value)
{
    Column& c = columns_[size_t(col)];
    Chunk& k = *c.chunks[size_t(row >> ChunkBits)];
    const int slot = row & ChunkMask;
    QByteArray holder;
    const Cell v = cellOf(value, holder);
    const uint64_t bit = uint64_t(1) << (slot & 63);

    // Nulls fit any column, and numbers fit a slot of their own size. A Real set in an Integer
    // column goes to the overlay even when it is whole.
    const bool inPlace = v.cls == StorageClass::Null || (c.kind == Kind::Integer && v.cls == StorageClass::Integer)
        || (c.kind == Kind::Real && (v.cls == StorageClass::Real || v.cls == StorageClass::Integer));
    if (inPlace) {
        // An older overlay entry must go, or reads would keep finding it before the new value in
        // the slot.
        c.extra.erase(row);
        if (v.cls == StorageClass::Null) {
            // The bytes of a former text stay where they are; the null bit alone hides them.
            k.nulls[slot >> 6] |= bit;
            return;
        }
        k.nulls[slot >> 6] &= ~bit;
        if (c.kind == Kind::Integer)
            setInteger(k, slot, v.i);
        else
            k.words[slot] = std::bit_cast<qint64>(v.cls == StorageClass::Real ? v.r : double(v.i));
        return;
    }
    // Bytes cannot grow inside a packed chunk: the new value goes to the overlay.
    k.nulls[slot >> 6] &= ~bit;
    // Copies the bytes, as `v` only views `holder`, which ends with this call. The old bytes in
    // the chunk stay unused.
    c.extra[row] = Extra{v.cls, v.i, v.r, v.bytes.toByteArray()};
}

} // namespace zel::db
