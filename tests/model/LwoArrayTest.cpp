// The blocks a layer's arrays live in: zeroed, kept across growth, on either side of the size
// from which they are mapped on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include <unistd.h>

#include "model/LwoArray.h"
#include "tests/common/HugePageMap.h"
#include "tests/common/main/BuildSkip.h"

#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_TEST_LIBRARY_BLOCKS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer) || __has_feature(thread_sanitizer)
#define TAVIK_TEST_LIBRARY_BLOCKS 1
#endif
#endif

namespace {

bool AllZero(const unsigned char* p, size_t n)
{
    for (size_t i = 0; i < n; ++i)
        if (p[i]) return false;
    return true;
}

TEST(LwoArray, BlocksOfEverySizeAreZeroedAndGrowKeepingTheirBytes)
{
    // Small blocks, around the mapping threshold, and several huge pages with an odd tail.
    const size_t sizes[] = {0, 1, 48, (size_t(256) << 10) - 1, size_t(256) << 10, (size_t(5) << 20) + 12};
    for (size_t bytes : sizes) {
        SCOPED_TRACE(bytes);
        auto* p = static_cast<unsigned char*>(LwoArrayAlloc(bytes));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 16, 0u);
        EXPECT_TRUE(AllZero(p, bytes));
        for (size_t i = 0; i < bytes; ++i) p[i] = static_cast<unsigned char>(i * 7 + 1);
        size_t more = bytes + bytes / 2 + (size_t(300) << 10);
        auto* q = static_cast<unsigned char*>(LwoArrayGrow(p, bytes, more));
        ASSERT_NE(q, nullptr);
        bool kept = true;
        for (size_t i = 0; i < bytes && kept; ++i) kept = q[i] == static_cast<unsigned char>(i * 7 + 1);
        EXPECT_TRUE(kept);
        EXPECT_TRUE(AllZero(q + bytes, more - bytes));
        LwoArrayFree(q);
    }
    LwoArrayFree(nullptr);
    void* first = LwoArrayGrow(nullptr, 0, 100);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(AllZero(static_cast<unsigned char*>(first), 100));
    LwoArrayFree(first);
}

// Growing an array one record at a time, as a file of many small chunks does, moves it a few
// dozen times in all, not once per record; in between it stays where it is, its new bytes zero.
TEST(LwoArray, GrowingByOneRecordAtATimeRarelyMoves)
{
    const size_t kRecord = 40, kRecords = 200000;
    unsigned char* p = nullptr;
    int moves = 0;
    bool zero = true, kept = true;
    for (size_t n = 0; n < kRecords; ++n) {
        auto* q = static_cast<unsigned char*>(LwoArrayGrow(p, n * kRecord, (n + 1) * kRecord));
        ASSERT_NE(q, nullptr);
        moves += q != p;
        p = q;
        zero = zero && AllZero(p + n * kRecord, kRecord);
        p[n * kRecord] = static_cast<unsigned char>(n | 1);
        if (n % 1000 == 999) kept = kept && p[(n / 2) * kRecord] == static_cast<unsigned char>((n / 2) | 1);
    }
    EXPECT_TRUE(zero);
    EXPECT_TRUE(kept);
    EXPECT_LE(moves, 40);
    LwoArrayFree(p);
}

// A large block asks for huge pages over its whole length, a small one (from the C library)
// never; told not to, as a benchmark does to measure what the advice is worth, the blocks made
// from then on ask for none, growth included.
TEST(LwoArray, LargeBlocksAskForHugePagesUnlessTheProcessSaysNot)
{
#if defined(TAVIK_TEST_LIBRARY_BLOCKS)
    SKIP_IN_THIS_BUILD("a sanitizer's allocator gives every block");
#else
    if (sizeof(void*) != 8) SKIP_IN_THIS_BUILD("the 32-bit tests run in an emulator, whose process map is its own");
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) GTEST_SKIP() << "no huge pages";
    auto advised = [](void* p, size_t bytes) {
        const uintptr_t from = reinterpret_cast<uintptr_t>(p);
        return HugePageBytes(false, from, from + bytes);
    };
    const size_t large = (size_t(5) << 20) + 12, small = size_t(100) << 10;
    struct Case {
        const char* what;
        bool hugePages;
        size_t bytes;
        bool grown;  // made by growing a small block
        bool asks;
    } cases[] = {
        {"large, by default", true, large, false, true},
        {"grown large, by default", true, large, true, true},
        {"small, by default", true, small, false, false},
        {"large, told not to", false, large, false, false},
        {"grown large, told not to", false, large, true, false},
        {"small, told not to", false, small, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LwoArrayUseHugePages(c.hugePages);
        void* p = c.grown ? LwoArrayGrow(LwoArrayAlloc(64), 64, c.bytes) : LwoArrayAlloc(c.bytes);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(advised(p, c.bytes), c.asks ? u64(c.bytes) : 0u);
        LwoArrayFree(p);
    }
    LwoArrayUseHugePages(true);
#endif
}

TEST(LwoArray, ImpossibleSizesFailWithoutAllocating)
{
    EXPECT_EQ(LwoArrayAlloc(SIZE_MAX), nullptr);
    EXPECT_EQ(LwoArrayAlloc(SIZE_MAX - 8), nullptr);
    EXPECT_EQ(LwoArrayNew<double>(SIZE_MAX / 4), nullptr);
    void* p = LwoArrayAlloc(64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(LwoArrayGrow(p, 64, SIZE_MAX), nullptr);  // p is kept on failure
    LwoArrayFree(p);
}

}  // namespace
