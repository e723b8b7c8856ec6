// Replaces the global operator new and delete (not the aligned ones) to count the bytes
// in use and their peak.

#include "tests/vcard/heap_probe.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

// Both counters are constant-initialised, so they are ready for allocations made while other
// static objects are being built.
std::atomic<std::size_t> inUse{0};
std::atomic<std::size_t> peak{0};

void* allocate(std::size_t n) noexcept {
    // malloc(0) may return null, which would pass for a failure; operator new owes a pointer even
    // for zero bytes.
    void* p = std::malloc(n ? n : 1);
    if (!p) return nullptr;
    // Counts the usable size, not n, because release() is given no size and must subtract the same
    // figure. fetch_add returns the old total, hence the second addition.
    std::size_t now = inUse.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t seen = peak.load();
    // A failed exchange reloads seen, so a higher peak set by another thread is never lowered.
    while (now > seen && !peak.compare_exchange_weak(seen, now)) {
    }
    return p;
}

void release(void* p) noexcept {
    if (!p) return;
    // Has to come before free(), after which the block's size may not be asked.
    inUse.fetch_sub(malloc_usable_size(p));
    std::free(p);
}

}  // namespace

namespace vcard_test {
std::size_t heapInUse() { return inUse.load(); }
std::size_t heapPeak() { return peak.load(); }
void resetHeapPeak() { peak.store(inUse.load()); }
}  // namespace vcard_test

void* operator new(std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    if (void* p = allocate(n)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
