#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/AllocatorTuning.h"
#include "foundation/Image.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__)
// Bytes of the heap asked to have huge pages, read from the process's own map.
u64 HugePageHeapBytes()
{
    FILE* f = fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    char line[512];
    u64 total = 0, size = 0;
    bool heap = false;
    while (fgets(line, sizeof(line), f)) {
        unsigned long long from, to;
        if (sscanf(line, "%llx-%llx ", &from, &to) == 2) {
            heap = strstr(line, "[heap]") != nullptr;
            size = to - from;
        } else if (heap && strncmp(line, "VmFlags:", 8) == 0 && strstr(line, " hg")) {
            total += size;
        }
    }
    fclose(f);
    return total;
}
#endif

// The tuning is switched on before main by the image code, which this program links; the
// image made here keeps that code in the program.
TEST(AllocatorTuning, ImageSizedBlocksComeFromTheHeapAndStayThereWhenFreed)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library has no such tuning, or a sanitizer's allocator stands in for it";
#else
    Image image;
    image.Init();
    ASSERT_TRUE(image.Create(64, 64, kImageIndexed, nullptr));
    image.Free();

    struct mallinfo2 before = mallinfo2();
    // Blocks of 96 KiB grow the heap; freed at its top, the megabyte they took stays for the
    // next image instead of being returned (the library's own trim threshold is 128 KiB). This
    // comes first: freeing a mapped block would lift the library's own thresholds.
    void* small[12];
    for (void*& b : small) b = malloc(96 << 10);
    size_t grown = mallinfo2().arena;
    for (void* b : small) free(b);
    EXPECT_EQ(mallinfo2().arena, grown);

    // A 1 MiB bitmap lies far above the library's own mapping threshold of 128 KiB.
    void* block = malloc(1 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, before.hblks) << "the block was mapped on its own";
    free(block);

    // Calling it again changes nothing.
    TuneAllocator();
    block = malloc(4 << 20);
    EXPECT_EQ(mallinfo2().hblks, before.hblks);
    free(block);
#endif
}

TEST(AllocatorTuning, TheHeapsFreeTopAsksForHugePages)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the C library has no such tuning, or a sanitizer's allocator stands in for it";
#else
    if (sizeof(void*) != 8) GTEST_SKIP() << "the 32-bit tests run in an emulator, whose process map is its own";
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages";
    // Fresh image buffers are carved from there: 200 bitmaps of 128 KiB fault in 2 MiB at a
    // time. The stretch is 48 MiB with its unaligned ends cut off.
    EXPECT_GE(HugePageHeapBytes(), u64(44) << 20);
#endif
}

}  // namespace
