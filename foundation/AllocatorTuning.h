#pragma once

#include <cstddef>

// Raises the C library's thresholds for serving blocks from fresh mappings and for giving
// freed memory back, so that the many image buffers of a few hundred KiB to a few MiB (bitmaps,
// renderings, decoded files) are reused from the heap instead of being mapped, faulted in page
// by page, zeroed by the kernel and unmapped each time. The first 48 MiB of heap growth are
// asked for at once, untouched, with huge pages, so that fresh image buffers fault in 2 MiB at a
// time. Idempotent; does nothing where the allocator has no such tuning (or a sanitizer's
// stands in for it). Process-wide and not for a library to decide: the programs call it first
// thing in main, and so do the benchmarks that time the programs' operations; tests and tools
// that do not call it keep the C library's own behaviour.
void KeepImageBuffersOnHeap();
// The same tuning with the heap's top asking for no huge pages, for a benchmark to weigh that
// advice against the tuning as the programs have it. Whichever of the two a process calls first
// decides; the other then does nothing.
void KeepImageBuffersOnHeapWithoutHugePages();

// Asks for huge pages over the whole 2 MiB pages inside a block not yet written, so that a
// large array filled once (a model's polygons and corners) faults in 2 MiB at a time instead of
// 4 KiB. Only worth it for blocks of several MiB; does nothing for smaller ones or where the
// system has no such advice.
void AdviseHugePages(void* block, size_t bytes);
