#include "platform/db/ByteArena.h"

#include <algorithm>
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

} // namespace

ByteArena::ByteArena(ByteArena&& other) noexcept
    : slabs_(std::move(other.slabs_)), next_(std::exchange(other.next_, nullptr)),
      end_(std::exchange(other.end_, nullptr)), last_(std::exchange(other.last_, nullptr)),
      nextSlabSize_(std::exchange(other.nextSlabSize_, 4096)), reserved_(std::exchange(other.reserved_, 0))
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
    next_ = end_ = last_ = nullptr;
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
    return p;
}

char* ByteArena::grow(char* block, size_t used, size_t newSize)
{
    if (block && block == last_ && size_t(end_ - block) >= newSize) {
        next_ = block + newSize;
        return block;
    }
    char* p = allocate(newSize, 1);
    if (used)
        std::memcpy(p, block, used);
    return p;
}

void ByteArena::shrink(char* block, size_t used)
{
    if (block && block == last_)
        next_ = block + used;
}

} // namespace zel::db
