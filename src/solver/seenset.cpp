/*
 * Gets, frees and doubles the slot table behind KeySet, from the heap below kHugePage bytes and by
 * mmap from there on. A non-null map_ marks a mapped table, which decides how it is freed.
 */
#include "seenset.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>

namespace solver {

uint64_t *KeySet::allocate(size_t slots) {
    size_ = slots;
    const size_t bytes = slots * sizeof(uint64_t);
    if (bytes < kHugePage) {
        map_ = nullptr;
        void *p = std::aligned_alloc(64, bytes); // the eight slots of a line together
        if (!p)
            throw std::bad_alloc();
        std::memset(p, 0, bytes);
        return static_cast<uint64_t *>(p);
    }
    // One huge page extra, so that rounding the start up still leaves room for all the slots.
    mapped_ = bytes + kHugePage;
    map_ = mmap(nullptr, mapped_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (map_ == MAP_FAILED) {
        map_ = nullptr;
        throw std::bad_alloc();
    }
    const uintptr_t at = ((uintptr_t)map_ + kHugePage - 1) & ~(uintptr_t)(kHugePage - 1);
#ifdef MADV_HUGEPAGE
    madvise((void *)at, bytes, MADV_HUGEPAGE);
#endif
    return reinterpret_cast<uint64_t *>(at);
}

void KeySet::release() {
    if (map_)
        munmap(map_, mapped_);
    else
        std::free(slots_);
}

void KeySet::grow() {
    // allocate() overwrites size_, map_ and mapped_, so the old values are kept to read and free
    // the old table.
    uint64_t *old = slots_;
    const size_t oldSize = size_;
    void *oldMap = map_;
    const size_t oldMapped = mapped_;
    slots_ = allocate(oldSize * 2);
    for (size_t i = 0; i < oldSize; i++)
        if (old[i])
            place(slots_, size_, old[i]);
    if (oldMap)
        munmap(oldMap, oldMapped);
    else
        std::free(old);
}

} // namespace solver
