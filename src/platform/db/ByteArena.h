#pragma once
// A bump allocator for the row store: memory comes in slabs that double in size (large slabs
// are mapped on their own) and is given back only all at once. The pages of a mapped slab are
// made present a little ahead of use, many in one system call rather than one fault each.

#include <cstddef>
#include <vector>

namespace zel::db {

// Makes the pages that lie wholly within the given memory present, in one system call (not
// where the system has no such call). The memory's contents do not change.
void makePresent(void* start, size_t bytes);

// A block of whole pages mapped on its own, every page present (written once), for an arena to
// take (ByteArena::takeSlab). Null when the system has no memory to give. unmapBlock() gives
// back one that no arena took.
char* mapPresentBlock(size_t bytes);
void unmapBlock(char* block, size_t bytes);

class ByteArena {
public:
    ByteArena() = default;
    ~ByteArena() { clear(); }
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;
    ByteArena(ByteArena&& other) noexcept;
    ByteArena& operator=(ByteArena&& other) noexcept;

    // A block that stays where it is until the arena is cleared. Throws std::bad_alloc.
    char* allocate(size_t bytes, size_t align = 8);
    // Makes the block of the last allocate() or grow() newSize bytes long: in place when its
    // slab has room, else moved (its first `used` bytes) to a new slab. Returns its address.
    char* grow(char* block, size_t used, size_t newSize);
    // Gives back the end of the last block beyond `used` bytes.
    void shrink(char* block, size_t used);
    // Takes a block of mapPresentBlock() as the slab the next blocks come from; it is unmapped
    // with the arena. The last block, if it grows, moves there.
    void takeSlab(char* block, size_t bytes);

    void clear();
    size_t reserved() const { return reserved_; }

private:
    struct Slab {
        void* mem;
        size_t length;
        bool mapped;
    };
    void newSlab(size_t atLeast);
    void populate(const char* upTo);

    std::vector<Slab> slabs_;
    char* next_ = nullptr;
    char* end_ = nullptr;
    char* last_ = nullptr;
    char* populated_ = nullptr; // the current slab's pages before this are present
    size_t nextSlabSize_ = 4096;
    size_t reserved_ = 0;
};

} // namespace zel::db
