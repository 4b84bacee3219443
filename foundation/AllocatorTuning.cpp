#include "foundation/AllocatorTuning.h"

// __GLIBC__ comes from the C library's own headers: asked before any of them is read, the
// answer is always no and the tuning silently compiles to nothing.
#include <cstdint>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_OWN_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_OWN_ALLOCATOR 1
#endif
#endif

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(TAVIK_OWN_ALLOCATOR) && defined(MADV_HUGEPAGE)
constexpr uintptr_t kHugePage = uintptr_t(2) << 20;
constexpr size_t kHugeStretch = size_t(48) << 20;
constexpr size_t kDefaultTopPad = size_t(128) << 10;

// Grows the heap by 48 MiB at once and asks for huge pages over that stretch, which stays as
// the heap's free top (under the trim threshold). The buffers of the next images are carved
// from it: a fresh bitmap is faulted in 2 MiB at a time instead of 4 KiB, which was most of
// the cost of importing a few hundred files into a new collection. Nothing in the stretch is
// touched here, as a 2 MiB range with one small page already in it can no longer become a huge
// page; memory is taken only as the heap is used. Where the kernel gives huge pages to every
// mapping, or to none, this changes nothing. Beside busy loops it still pays: opening a large
// collection or quantising a photograph in 4 KiB pages took as much CPU time or more.
void AdviseHugePagesAtHeapTop()
{
    // The growth is asked through the top pad, so that the library writes only the header of
    // its free top, just past the block; a block larger than any freed at start comes from
    // the top.
    mallopt(M_TOP_PAD, int(kHugeStretch));
    void* block = malloc(kDefaultTopPad);
    mallopt(M_TOP_PAD, int(kDefaultTopPad));
    if (!block) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kDefaultTopPad + 4096 + kHugePage - 1) & ~(kHugePage - 1);
    uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0)) & ~(kHugePage - 1);
    if (end > start && end - start <= kHugeStretch)
        madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
    free(block);
}
#endif

void TuneHeap(bool hugePages)
{
#if defined(__GLIBC__)
    static bool tuned = false;
    if (tuned) return;
    tuned = true;
    // Blocks below 32 MiB come from the heap (16 MiB in 32-bit programs, the most the library
    // takes there). Fixing the threshold also stops glibc's own adjustment, which never lifts
    // it past a block of exactly the threshold's size: a bitmap of 128 KiB was mapped and
    // unmapped on every allocation.
    if (!mallopt(M_MMAP_THRESHOLD, 32 << 20)) mallopt(M_MMAP_THRESHOLD, 16 << 20);
    // Up to 64 MiB free at the top of the heap stays for the next image instead of being
    // returned and faulted in again.
    mallopt(M_TRIM_THRESHOLD, 64 << 20);
#if !defined(TAVIK_OWN_ALLOCATOR) && defined(MADV_HUGEPAGE)
    if (hugePages) AdviseHugePagesAtHeapTop();
#endif
#endif
    (void)hugePages;
}

}  // namespace

void KeepImageBuffersOnHeap() { TuneHeap(true); }

void KeepImageBuffersOnHeapWithoutHugePages() { TuneHeap(false); }

void AdviseHugePages(void* block, size_t bytes)
{
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t kHuge = uintptr_t(2) << 20;
    if (!block || bytes < 4 * kHuge) return;
    uintptr_t start = (reinterpret_cast<uintptr_t>(block) + kHuge - 1) & ~(kHuge - 1);
    uintptr_t end = (reinterpret_cast<uintptr_t>(block) + bytes) & ~(kHuge - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), size_t(end - start), MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}
