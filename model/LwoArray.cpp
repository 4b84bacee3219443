#include "model/LwoArray.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// A sanitizer's allocator must see every block to check the reads against it.
#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_LWO_LIBRARY_ONLY 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_LWO_LIBRARY_ONLY 1
#endif
#endif

#if defined(__linux__) && !defined(TAVIK_LWO_LIBRARY_ONLY)
#include <sys/mman.h>
#define TAVIK_LWO_MAPPED 1
#endif

namespace {

std::atomic<bool> gLwoHugePages{true};

// Every block is preceded by this header: where its memory starts, for a mapped block the
// length of the mapping (0 for a block of the C library), and the bytes the block can hold.
struct Header {
    void* base;
    size_t mapped;
    size_t capacity;
};
constexpr size_t kHeader = 32;
static_assert(sizeof(Header) <= kHeader, "the header grew");

#if defined(TAVIK_LWO_MAPPED)
constexpr size_t kHuge = size_t(2) << 20;
constexpr size_t kPage = size_t(4) << 10;
// From here on a block is mapped: zeroing one 2 MiB page costs less than 64 faults of 4 KiB.
constexpr size_t kMapFrom = size_t(256) << 10;

// The block starts on a 2 MiB boundary, with its header in the page just before it; the
// mapping's excess beyond them is given back at once.
void* MapBlock(size_t bytes)
{
    size_t length = (bytes + kHuge - 1) & ~(kHuge - 1);
    if (length < bytes || length > SIZE_MAX - 2 * kHuge) return nullptr;
    size_t total = length + kHuge;
    void* raw = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    uintptr_t base = reinterpret_cast<uintptr_t>(raw);
    uintptr_t start = (base + kPage + kHuge - 1) & ~uintptr_t(kHuge - 1);
    if (start + length > base + total) {  // the page size was not 4 KiB after all
        munmap(raw, total);
        return nullptr;
    }
    uintptr_t keep = start - kPage;
    if (keep > base) munmap(raw, keep - base);
    uintptr_t end = start + length;
    if (base + total > end) munmap(reinterpret_cast<void*>(end), base + total - end);
#if defined(MADV_HUGEPAGE)
    if (gLwoHugePages.load(std::memory_order_relaxed)) madvise(reinterpret_cast<void*>(start), length, MADV_HUGEPAGE);
#endif
    Header h = {reinterpret_cast<void*>(keep), end - keep, length};
    memcpy(reinterpret_cast<void*>(start - kHeader), &h, sizeof h);
    return reinterpret_cast<void*>(start);
}
#endif

}  // namespace

void LwoArrayUseHugePages(bool use) { gLwoHugePages.store(use, std::memory_order_relaxed); }

void* LwoArrayAlloc(size_t bytes)
{
    if (bytes == 0) bytes = 1;
#if defined(TAVIK_LWO_MAPPED)
    if (bytes >= kMapFrom) return MapBlock(bytes);
#endif
    if (bytes > SIZE_MAX - kHeader) return nullptr;
    unsigned char* raw = static_cast<unsigned char*>(calloc(bytes + kHeader, 1));
    if (!raw) return nullptr;
    Header h = {raw, 0, bytes};
    memcpy(raw, &h, sizeof h);
    return raw + kHeader;
}

void* LwoArrayGrow(void* block, size_t oldBytes, size_t newBytes)
{
    if (block) {
        Header h;
        memcpy(&h, static_cast<unsigned char*>(block) - kHeader, sizeof h);
        // Bytes past those asked for were never written: still zero.
        if (newBytes <= h.capacity) return block;
    }
    // Half as much again as before, so that an object of many small chunks copies its arrays
    // a few times in all rather than once per chunk. Pages never written cost nothing.
    size_t ask = newBytes;
    if (oldBytes <= SIZE_MAX / 2 && ask < oldBytes + oldBytes / 2) ask = oldBytes + oldBytes / 2;
    void* grown = LwoArrayAlloc(ask);
    if (!grown && ask != newBytes) grown = LwoArrayAlloc(newBytes);
    if (!grown) return nullptr;
    if (block && oldBytes) memcpy(grown, block, oldBytes < newBytes ? oldBytes : newBytes);
    LwoArrayFree(block);
    return grown;
}

void LwoArrayFree(void* block)
{
    if (!block) return;
    Header h;
    memcpy(&h, static_cast<unsigned char*>(block) - kHeader, sizeof h);
#if defined(TAVIK_LWO_MAPPED)
    if (h.mapped) {
        munmap(h.base, h.mapped);
        return;
    }
#endif
    free(h.base);
}
