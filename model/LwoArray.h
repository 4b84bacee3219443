#pragma once
// The large arrays of a LightWave layer: points, polygons, corners, vertex map entries and the
// lists hanging from points and corners. A million-point object needs a few hundred MiB of them,
// all fresh memory, and faulting that in 4 KiB at a time was most of the reading time. A large
// block is therefore mapped on its own, aligned to 2 MiB and advised for huge pages over its
// whole length before anything is written, so that it faults in 2 MiB at a time; a small one
// comes from the C library. On a busy machine most of the read's time is then the kernel zeroing
// those pages, yet the same read in 4 KiB pages takes about twice the CPU and wall time, busy or
// quiet (tools/bench-peers.sh weighs both). Blocks are zeroed either way and must be freed with
// LwoArrayFree, never with free. Only the bytes asked for may be written: growth relies on the
// rest staying zero.
#include <cstddef>

// Whether the large blocks made from now on ask for huge pages (yes unless told otherwise).
// Process-wide; only a benchmark turns it off, to measure what the advice is worth.
void LwoArrayUseHugePages(bool use);

// A zeroed block of bytes (at least 1); null when out of memory.
void* LwoArrayAlloc(size_t bytes);
// A zeroed block of newBytes holding the first oldBytes of block (which may be null with
// oldBytes 0), oldBytes being the size block was last asked for. Answers block itself when it
// has room; otherwise room to grow by half again is taken, block is freed on success and kept
// on failure (null answer).
void* LwoArrayGrow(void* block, size_t oldBytes, size_t newBytes);
// Frees a block of LwoArrayAlloc or LwoArrayGrow; null is allowed.
void LwoArrayFree(void* block);

template <typename T>
T* LwoArrayNew(size_t n)
{
    if (n > size_t(-1) / sizeof(T)) return nullptr;
    return static_cast<T*>(LwoArrayAlloc(n * sizeof(T)));
}
