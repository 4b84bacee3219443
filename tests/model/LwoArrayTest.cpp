// The blocks a layer's arrays live in: zeroed, kept across growth, on either side of the size
// from which they are mapped on their own.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "model/LwoArray.h"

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
