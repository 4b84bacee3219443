#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/AllocatorTuning.h"
#include "foundation/Image.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/HugePageMap.h"
#include "tests/common/main/BuildSkip.h"

#if defined(__GLIBC__)
#include <malloc.h>
#include <unistd.h>
#endif

namespace {

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
u64 HugePageHeapBytes() { return HugePageBytes(true); }
#endif

// The heap is a process's own choice: a program that links the image code (every test, tool
// and benchmark does) but does not ask for the tuning keeps the C library's behaviour, in which
// a 1 MiB block is mapped on its own and the heap asks for no huge pages.
TEST(AllocatorTuning, AProgramThatDoesNotAskForItKeepsTheLibrarysOwnHeap)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    SKIP_IN_THIS_BUILD("the C library has no such tuning, or a sanitizer's allocator stands in for it");
#else
    // Alone in a process, so that no other test of this program has asked for it first.
    if (!InFreshProcess()) {
        EXPECT_EQ(RunThisTestInFreshProcess(), 0);
        return;
    }
    Image image;
    image.Init();
    ASSERT_TRUE(image.Create(64, 64, kImageIndexed, nullptr));
    image.Free();
    const size_t mapped = mallinfo2().hblks;
    void* block = malloc(1 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped + 1);
    free(block);
    if (sizeof(void*) == 8) {
        EXPECT_EQ(HugePageHeapBytes(), 0u);
    }
#endif
}

// Asked for (as the programs do first thing in main), the tuning keeps image-sized blocks on
// the heap.
TEST(AllocatorTuning, ImageSizedBlocksComeFromTheHeapAndStayThereWhenFreed)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    SKIP_IN_THIS_BUILD("the C library has no such tuning, or a sanitizer's allocator stands in for it");
#else
    KeepImageBuffersOnHeap();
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
    KeepImageBuffersOnHeap();
    block = malloc(4 << 20);
    EXPECT_EQ(mallinfo2().hblks, before.hblks);
    free(block);
#endif
}

TEST(AllocatorTuning, TheHeapsFreeTopAsksForHugePages)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    SKIP_IN_THIS_BUILD("the C library has no such tuning, or a sanitizer's allocator stands in for it");
#else
    if (sizeof(void*) != 8) SKIP_IN_THIS_BUILD("the 32-bit tests run in an emulator, whose process map is its own");
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages";
    KeepImageBuffersOnHeap();
    // Fresh image buffers are carved from there: 200 bitmaps of 128 KiB fault in 2 MiB at a
    // time. The stretch is 48 MiB with its unaligned ends cut off.
    EXPECT_GE(HugePageHeapBytes(), u64(44) << 20);
#endif
}

// Without huge pages, as a benchmark asks to weigh that advice, the heap is tuned all the same
// (image-sized blocks stay on it) but its free top asks for none; the first call decides.
TEST(AllocatorTuning, WithoutHugePagesTheHeapIsTunedButItsTopAsksForNone)
{
#if !defined(__GLIBC__) || defined(__SANITIZE_ADDRESS__)
    SKIP_IN_THIS_BUILD("the C library has no such tuning, or a sanitizer's allocator stands in for it");
#else
    if (!InFreshProcess()) {
        EXPECT_EQ(RunThisTestInFreshProcess(), 0);
        return;
    }
    KeepImageBuffersOnHeapWithoutHugePages();
    KeepImageBuffersOnHeap();
    const size_t mapped = mallinfo2().hblks;
    void* block = malloc(4 << 20);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(mallinfo2().hblks, mapped) << "the block was mapped on its own";
    free(block);
    if (sizeof(void*) == 8) {
        EXPECT_EQ(HugePageHeapBytes(), 0u);
    }
#endif
}

// A large array filled once (a model's polygons) asks for huge pages over the whole 2 MiB pages
// inside it, and nothing outside it; a small block is left alone.
TEST(AllocatorTuning, ALargeBlockAsksForHugePagesOverItsWholeHugePagesOnly)
{
#if !defined(__GLIBC__)
    SKIP_IN_THIS_BUILD("the C library has no such advice");
#else
    if (sizeof(void*) != 8) SKIP_IN_THIS_BUILD("the 32-bit tests run in an emulator, whose process map is its own");
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages";
    constexpr size_t kHuge = size_t(2) << 20;
    const size_t bytes = 40 * kHuge + 12345;
    u8* block = static_cast<u8*>(malloc(bytes));
    ASSERT_NE(block, nullptr);
    const uintptr_t from = reinterpret_cast<uintptr_t>(block), to = from + bytes;
    const u64 before = HugePageBytes(false, from, to);
    AdviseHugePages(block, bytes);
    const uintptr_t inFrom = (from + kHuge - 1) & ~(kHuge - 1), inTo = to & ~(kHuge - 1);
    EXPECT_EQ(HugePageBytes(false, inFrom, inTo), u64(inTo - inFrom));
    EXPECT_EQ(HugePageBytes(false, from, to) - before, u64(inTo - inFrom)) << "nothing past the block's whole pages";
    free(block);

    u8* small = static_cast<u8*>(malloc(3 * kHuge));
    ASSERT_NE(small, nullptr);
    const uintptr_t s = reinterpret_cast<uintptr_t>(small);
    const u64 smallBefore = HugePageBytes(false, s, s + 3 * kHuge);
    AdviseHugePages(small, 3 * kHuge);
    EXPECT_EQ(HugePageBytes(false, s, s + 3 * kHuge), smallBefore);
    free(small);
#endif
}

}  // namespace
