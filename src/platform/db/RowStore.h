#pragma once
// Column-wise storage of a dataset's rows. Each column keeps its values in fixed-size chunks of
// one machine type (integers in 32 bits until one needs 64, doubles, or texts / binary bytes
// behind an offset table) with a null bitmap, so a million rows cost little more than their
// values and loading never copies a whole column to grow it. Texts are kept packed
// (platform/text/PackedText.h: Chinese in two bytes instead of UTF-8's three) and read back as
// the UTF-8 they were given. A cell whose value does not fit its column's type (text in an
// integer column, say) lives in a small per-column overlay instead. Rows are addressed by their
// index, which stays stable while the store lives; deleted rows are only marked.

#include "platform/db/Backend.h"
#include "platform/db/ByteArena.h"
#include "platform/db/DbTypes.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace zel::db {

class Statement;

class RowStore {
public:
    enum class Kind : uint8_t { Integer, Real, Text, Blob };

    // A cheap view of one cell. For Text the bytes are UTF-8; views stay valid until the cell
    // or the store changes, and as long as the cell (or a copy of it) lives: a text with
    // characters the store keeps packed is decoded into the cell's own bytes.
    struct Cell {
        Cell() = default;
        Cell(StorageClass cls, qint64 i, double r, QByteArrayView bytes) : cls(cls), i(i), r(r), bytes(bytes) {}
        StorageClass cls = StorageClass::Null;
        qint64 i = 0;
        double r = 0;
        QByteArrayView bytes;
        QByteArray owned; // the bytes viewed, when they are not the store's
    };

    // A stored value (see value()) as a cell: Booleans as -1/0, other integers, doubles, bytes
    // as Blob and anything else as its text. holder keeps the bytes the cell points to.
    static Cell cellOf(const QVariant& value, QByteArray& holder);

    RowStore() = default;
    RowStore(const RowStore&) = delete;
    RowStore& operator=(const RowStore&) = delete;
    RowStore(RowStore&&) noexcept = default;
    RowStore& operator=(RowStore&&) noexcept = default;

    // Drops every row and sets the columns.
    void reset(const std::vector<Kind>& kinds);
    void clear() { reset({}); }

    int columnCount() const { return int(columns_.size()); }
    int rowCount() const { return rows_; }
    Kind kind(int col) const { return columns_[col].kind; }

    // Appends the statement's current row; column c of the store takes the statement's column c.
    void appendFrom(const Statement& st);
    // Appends a row of stored values (see value()); missing trailing values are Null.
    int appendRow(const QVariantList& values);
    // Appends a row of cells, one per column.
    int appendRow(const std::vector<Cell>& cells);

    // About `rows` more rows like the ones stored follow: each chunk of a text or binary column
    // then takes the room its rows are expected to need at once, rather than doubling and
    // copying itself. Returns the memory they are expected to take: the fixed-size arrays',
    // then each text or binary column's bytes. Empty, and nothing changes, with no rows stored
    // or when that would be a lot of memory.
    std::vector<size_t> planRows(int rows);
    // Takes blocks of mapPresentBlock(), one of each size planRows() returned, as the memory the
    // rows planned go to.
    void takeRoom(const std::vector<std::pair<char*, size_t>>& blocks);
    // The rows planned are stored: the last chunk keeps only the room its bytes take. (What
    // the plan set aside beyond stays with the store: giving back a few pages costs more than
    // they are worth.)
    void endPlan();

    Cell cell(int row, int col) const;
    // The same cell with a text in its packed form (zel::text::compareJetPacked compares it),
    // read without decoding.
    Cell packedCell(int row, int col) const;
    bool isNull(int row, int col) const;
    // The stored value: an invalid QVariant for Null, else qint64, double, QString (text) or
    // QByteArray (binary).
    QVariant value(int row, int col) const;
    void setValue(int row, int col, const QVariant& value);

    // Adds up the numbers of a column over the given rows: the sum, the number of cells that
    // hold a number (texts count when they read as one), and the number of cells not Null.
    void sum(int col, const int* rows, size_t n, double& sum, qint64& numbers, qint64& values) const;

    bool isDeleted(int row) const { return deleted_[size_t(row)]; }

    // Filling a store on one thread while another store takes its rows: the filling store
    // hands over whole chunks that it no longer touches, the taking store adds them to its own
    // rows (it must end on a chunk boundary then), and once the filling is over the taking
    // store takes over the memory too. The filling store starts with a full-size chunk.
    struct Handover;
    void setFilling(bool on) { filling_ = on; }
    Handover handOver(bool all); // the chunks done since the last call; with `all` the last one too
    void adopt(Handover&& h);
    void adoptMemory(RowStore&& filled);
    bool onChunkBoundary() const { return (rows_ & ChunkMask) == 0; }
    void markDeleted(int row) { deleted_[size_t(row)] = true; }

private:
    std::vector<CellView> views_; // appendFrom's row of cells, kept from row to row
    static constexpr int ChunkBits = 12;
    static constexpr int ChunkRows = 1 << ChunkBits;
    static constexpr int ChunkMask = ChunkRows - 1;
    static constexpr int FirstChunkRows = 64; // the first chunk grows, so a small result stays small

    // One chunk of one column; its arrays live in the store's arenas. An Integer column keeps its
    // numbers in four bytes until one needs eight. The rows' bytes (Text and Blob) are located in
    // groups of 64 rows: where each group starts, and where each row ends counted from there in
    // two bytes, until a group holds 64 KiB or more: then the chunk keeps the end of each row in
    // four bytes.
    struct Chunk {
        int capacity = 0;                     // rows
        qint64* words = nullptr;              // Real (bit pattern) columns, and Integer ones once wide
        int32_t* smallWords = nullptr;        // instead, Integer columns while every number fits
        uint16_t* ends = nullptr;             // Text and Blob: end of each row's bytes in its group
        uint32_t* wideEnds = nullptr;         // instead, once a group is too long: end of each row's bytes
        char* bytes = nullptr;                // Text and Blob
        uint32_t used = 0;                    // bytes
        uint32_t room = 0;                    // bytes
        uint32_t groups[ChunkRows / 64] = {}; // start of each group's bytes
        uint64_t nulls[ChunkRows / 64] = {};

        uint32_t end(int slot) const { return wideEnds ? wideEnds[slot] : groups[slot >> 6] + ends[slot]; }
        qint64 integer(int slot) const { return smallWords ? smallWords[slot] : words[slot]; }
        uint32_t start(int slot) const { return (slot & 63) ? end(slot - 1) : groups[slot >> 6]; }
    };

    struct Extra {
        StorageClass cls = StorageClass::Null;
        qint64 i = 0;
        double r = 0;
        QByteArray bytes;
    };

    struct Column {
        Kind kind = Kind::Text;
        std::vector<Chunk*> chunks;
        ByteArena text;                       // the bytes of Text and Blob chunks
        uint32_t rowBytes = 0;                // Text and Blob: the bytes a row is expected to take
        std::unordered_map<int, Extra> extra; // cells that do not fit the column's type
    };

    void addRowSlot();
    void allocateArrays(Column& c, Chunk& k, int capacity);
    void setEnd(Chunk& k, int slot);
    void setInteger(Chunk& k, int slot, qint64 v);
    void appendNull(Column& c, Chunk& k, int slot);
    void appendInt(Column& c, Chunk& k, int slot, qint64 v);
    void appendReal(Column& c, Chunk& k, int slot, double v);
    void appendBytes(Column& c, Chunk& k, int slot, QByteArrayView v);
    void appendExtra(Column& c, Chunk& k, int slot, Extra e);
    void appendCell(int col, const Cell& cell);
    static const Extra* overlay(const Column& c, int row);
    static Cell chunkCell(const Column& c, int row);

    ByteArena fixed_; // chunks and their fixed-size arrays
    std::vector<Column> columns_;
    std::vector<bool> deleted_;
    int rows_ = 0;
    int plannedRows_ = 0; // rows expected in all (planRows): the chunks' byte room follows it
    bool filling_ = false;
    int handedChunks_ = 0;           // chunks handed over so far
    std::vector<ByteArena> adopted_; // memory of stores whose chunks were adopted

public:
    struct Handover {
        int rows = 0;
        std::vector<std::vector<Chunk*>> chunks;                // per column
        std::vector<std::vector<std::pair<int, Extra>>> extras; // per column, rows from 0
    };
};

} // namespace zel::db
