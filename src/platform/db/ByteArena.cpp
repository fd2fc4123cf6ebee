#include "platform/db/ByteArena.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <utility>

namespace zel::db {

namespace {

constexpr size_t LargeSlab = size_t(2) << 20;
constexpr size_t MaxSlab = size_t(32) << 20;
constexpr size_t PopulateStep = size_t(128) << 10; // made present at once, ahead of use

#ifndef MADV_POPULATE_WRITE
#define MADV_POPULATE_WRITE 23
#endif
std::atomic<bool> populateWorks{true}; // false once the system refused: faults then, as usual

} // namespace

void makePresent(void* start, size_t bytes)
{
    constexpr uintptr_t Page = 4096;
    const uintptr_t from = (reinterpret_cast<uintptr_t>(start) + Page - 1) & ~(Page - 1);
    const uintptr_t to = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(Page - 1);
    if (to <= from || !populateWorks.load(std::memory_order_relaxed))
        return;
    if (madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE) != 0 && errno == EINVAL)
        populateWorks = false; // an older system: no such advice
}

char* mapPresentBlock(size_t bytes)
{
    constexpr size_t Page = 4096;
    bytes = (bytes + Page - 1) & ~(Page - 1);
    void* mem = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        return nullptr;
    // A write to each page, not only the system's making it present: on some virtual machines
    // the first write to a page costs nearly as much as a fault even then.
    auto* p = static_cast<volatile char*>(mem);
    for (size_t at = 0; at < bytes; at += Page)
        p[at] = 0;
    return static_cast<char*>(mem);
}

void unmapBlock(char* block, size_t bytes)
{
    if (block)
        munmap(block, bytes);
}

ByteArena::ByteArena(ByteArena&& other) noexcept
    : slabs_(std::move(other.slabs_)), next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), last_(std::exchange(other.last_, nullptr)),
      populated_(std::exchange(other.populated_, nullptr)), nextSlabSize_(std::exchange(other.nextSlabSize_, 4096)),
      reserved_(std::exchange(other.reserved_, 0))
{
    other.slabs_.clear();
}

ByteArena& ByteArena::operator=(ByteArena&& other) noexcept
{
    if (this != &other) {
        clear();
        slabs_ = std::move(other.slabs_);
        other.slabs_.clear();
        next_ = std::exchange(other.next_, nullptr);
        end_ = std::exchange(other.end_, nullptr);
        last_ = std::exchange(other.last_, nullptr);
        populated_ = std::exchange(other.populated_, nullptr);
        nextSlabSize_ = std::exchange(other.nextSlabSize_, 4096);
        reserved_ = std::exchange(other.reserved_, 0);
    }
    return *this;
}

void ByteArena::clear()
{
    for (const Slab& s : slabs_) {
        if (s.mapped)
            munmap(s.mem, s.length);
        else
            std::free(s.mem);
    }
    slabs_.clear();
    next_ = end_ = last_ = populated_ = nullptr;
    nextSlabSize_ = 4096;
    reserved_ = 0;
}

void ByteArena::newSlab(size_t atLeast)
{
    size_t size = std::max(nextSlabSize_, atLeast);
    nextSlabSize_ = std::min(nextSlabSize_ * 2, MaxSlab);
    Slab slab{nullptr, 0, false};
    char* start = nullptr;
    if (size >= LargeSlab) {
        // Mapped on its own, so that clear() gives it back to the system at once. No huge-page
        // advice: faulting huge pages in may stall on memory compaction for a long time.
        size = (size + LargeSlab - 1) & ~(LargeSlab - 1);
        void* mem = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mem != MAP_FAILED) {
            start = static_cast<char*>(mem);
            slab = Slab{mem, size, true};
        }
    }
    if (!start) {
        void* mem = std::malloc(size);
        if (!mem)
            throw std::bad_alloc();
        start = static_cast<char*>(mem);
        slab = Slab{mem, size, false};
    }
    slabs_.push_back(slab);
    reserved_ += size;
    next_ = start;
    end_ = start + size;
    populated_ = slab.mapped ? start : end_; // a heap block's pages may be present already
}

// Makes the current slab's pages up to upTo, and a step beyond, present.
void ByteArena::populate(const char* upTo)
{
    if (upTo <= populated_ || !populateWorks.load(std::memory_order_relaxed))
        return;
    const size_t ahead = size_t(upTo - populated_) + PopulateStep;
    const size_t length = std::min((ahead + PopulateStep - 1) & ~(PopulateStep - 1), size_t(end_ - populated_));
    if (madvise(populated_, length, MADV_POPULATE_WRITE) != 0) {
        populateWorks = false; // an older system: no such advice
        return;
    }
    populated_ += length;
}

char* ByteArena::allocate(size_t bytes, size_t align)
{
    auto aligned = [align](char* p) {
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(p) + align - 1) & ~(uintptr_t(align) - 1));
    };
    char* p = next_ ? aligned(next_) : nullptr;
    if (!p || size_t(end_ - p) < bytes || p > end_) {
        newSlab(bytes + align);
        p = aligned(next_);
    }
    next_ = p + bytes;
    last_ = p;
    populate(next_);
    return p;
}

char* ByteArena::grow(char* block, size_t used, size_t newSize)
{
    if (block && block == last_ && size_t(end_ - block) >= newSize) {
        next_ = block + newSize;
        populate(next_);
        return block;
    }
    char* p = allocate(newSize, 1);
    if (used)
        std::memcpy(p, block, used);
    return p;
}

void ByteArena::takeSlab(char* block, size_t bytes)
{
    constexpr size_t Page = 4096;
    bytes = (bytes + Page - 1) & ~(Page - 1);
    slabs_.push_back(Slab{block, bytes, true});
    reserved_ += bytes;
    next_ = block;
    end_ = block + bytes;
    populated_ = end_;
    last_ = nullptr; // the last block stays in its slab: it grows by moving
}

void ByteArena::shrink(char* block, size_t used)
{
    if (block && block == last_)
        next_ = block + used;
}

} // namespace zel::db
