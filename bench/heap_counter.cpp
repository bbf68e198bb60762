/*
 * Replaces the program's global new and delete with versions that keep two shared atomic totals,
 * the bytes held now and their highest value. Each block is allocated with a header holding its
 * requested size, and the caller gets the address behind it, so the allocating and freeing sides
 * must agree on that layout. Memory taken straight from malloc is not counted.
 */
#include "bench/heap_counter.h"

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long long> gLiveBytes{0};
std::atomic<long long> gPeakBytes{0};

// Each block carries its size in front so that delete can subtract it.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* CountedAlloc(std::size_t size) {
    void* raw = std::malloc(size + kHeader);
    if (!raw) throw std::bad_alloc();
    *static_cast<std::size_t*>(raw) = size;
    const long long now =
        gLiveBytes.fetch_add(static_cast<long long>(size), std::memory_order_relaxed) + static_cast<long long>(size);
    long long peak = gPeakBytes.load(std::memory_order_relaxed);
    // A failed exchange reloads peak, so the loop ends once this value is stored or another thread
    // has recorded one at least as high.
    while (now > peak && !gPeakBytes.compare_exchange_weak(peak, now, std::memory_order_relaxed)) {}
    return static_cast<char*>(raw) + kHeader;
}

void CountedFree(void* p) noexcept {
    if (!p) return;
    void* raw = static_cast<char*>(p) - kHeader;
    gLiveBytes.fetch_sub(static_cast<long long>(*static_cast<std::size_t*>(raw)), std::memory_order_relaxed);
    std::free(raw);
}

}  // namespace

namespace echo::bench {

long long HeapLiveBytes() {
    return gLiveBytes.load();
}

long long HeapPeakBytes() {
    return gPeakBytes.load();
}

void ResetHeapPeak() {
    gPeakBytes = gLiveBytes.load();
}

}  // namespace echo::bench

void* operator new(std::size_t size) {
    return CountedAlloc(size);
}
void* operator new[](std::size_t size) {
    return CountedAlloc(size);
}
// This form must report failure as null, so the bad_alloc from CountedAlloc is caught here.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return CountedAlloc(size);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    CountedFree(p);
}
void operator delete[](void* p) noexcept {
    CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    CountedFree(p);
}
