/*
 * Sorts in several ways: u32 arrays by a quicksort whose pivots come from a caller-held seed and a
 * strict-less order; fixed-width records by a quicksort that compares through a context-taking
 * callback and keeps an explicit stack instead of recursing; short runs of either by selection
 * sort. A linked list is sorted by copying its node pointers into an array, sorting that array
 * with the record sort, and relinking the nodes in the new order.
 */
#include "foundation/Sort.h"

#include <cstdlib>

namespace {

void SwapBytes(char* a, char* b, size_t width)
{
    if (a == b) return;
    for (size_t i = 0; i < width; ++i) {
        char t = a[i];
        a[i] = b[i];
        b[i] = t;
    }
}

}  // namespace

void SelectionSortU32(u32* values, s32 n)
{
    // Quadratic; used for parts under 16 values, where the quicksort would not pay.
    for (s32 i = 0; i + 1 < n; ++i) {
        s32 smallest = i;
        for (s32 k = i + 1; k < n; ++k)
            if (values[k] < values[smallest]) smallest = k;
        u32 t = values[i];
        values[i] = values[smallest];
        values[smallest] = t;
    }
}

void QuickSortU32(u32& seed, u32* values, s32 n, U32Less order)
{
    // The second part is sorted by looping rather than recursing, which keeps the order in
    // which parts consume the seed and halves the stack depth.
    while (n >= 16) {
        // A linear congruential step, so the same seed and input always give the same pivots, the
        // same result and the same final seed.
        seed = seed * 1664525u + 1013904223u;
        u32 p = values[seed % u32(n)];
        s32 i = -1, j = n;
        for (;;) {
            // Hoare partition around the value p: i stops at values not less than p and j at
            // values not greater, so once the scans cross, the first i values are not greater than
            // p.
            do ++i;
            while (order(values[i], p));
            do --j;
            while (order(p, values[j]));
            if (i >= j) break;
            u32 t = values[i];
            values[i] = values[j];
            values[j] = t;
        }
        QuickSortU32(seed, values, i, order);
        values += i;
        n -= i;
    }
    SelectionSortU32(values, n);
}

void FillIota(u32* values, u32 n)
{
    for (u32 i = 0; i < n; ++i) values[i] = i;
}

int CompareU32Diff(void*, const void* a, const void* b)
{
    u32 x = *static_cast<const u32*>(a), y = *static_cast<const u32*>(b);
    // Returns -1, 0 or 1 by comparison, since a subtraction would wrap for values more than 2^31
    // apart.
    return (x > y) - (x < y);
}

void SelectionSortWithContext(void* first, void* last, size_t width, ContextCompare compare,
                              void* context)
{
    char* lo = static_cast<char*>(first);
    char* hi = static_cast<char*>(last);
    // last is the final element itself, not one past it; each pass swaps the largest remaining
    // element to hi.
    while (hi > lo) {
        char* max = lo;
        for (char* p = lo + width; p <= hi; p += width)
            if (compare(context, p, max) > 0) max = p;
        SwapBytes(max, hi, width);
        hi -= width;
    }
}

void SortWithContext(void* base, size_t count, size_t width, void* context, ContextCompare compare)
{
    if (count < 2 || width == 0) return;

    // Pushing the larger part bounds the depth by log2(count), far below 62 for any count.
    enum { kStackSize = 62 };
    char* loStack[kStackSize];
    char* hiStack[kStackSize];
    int depth = 0;

    char* lo = static_cast<char*>(base);
    // hi points at the last element, inclusive, as everywhere below.
    char* hi = lo + width * (count - 1);

    for (;;) {
        size_t size = size_t(hi - lo) / width + 1;
        if (size <= 8) {
            SelectionSortWithContext(lo, hi, width, compare, context);
        } else {
            // Median of three: after these swaps the values at lo, mid and hi are in order, so the
            // values at lo and hi bound both scans.
            char* mid = lo + (size / 2) * width;
            if (compare(context, lo, mid) > 0) SwapBytes(lo, mid, width);
            if (compare(context, lo, hi) > 0) SwapBytes(lo, hi, width);
            if (compare(context, mid, hi) > 0) SwapBytes(mid, hi, width);

            char* loGuy = lo;
            char* hiGuy = hi;
            for (;;) {
                // loGuy scans up to mid and, once past it, up to hi, stopping at an element
                // greater than the partition element.
                if (mid > loGuy) {
                    do loGuy += width;
                    while (loGuy < mid && compare(context, loGuy, mid) <= 0);
                }
                if (mid <= loGuy) {
                    do loGuy += width;
                    while (loGuy <= hi && compare(context, loGuy, mid) <= 0);
                }
                // hiGuy stops at an element not greater than the partition element and does not
                // pass below mid.
                do hiGuy -= width;
                while (hiGuy > mid && compare(context, hiGuy, mid) > 0);
                if (hiGuy < loGuy) break;
                SwapBytes(loGuy, hiGuy, width);
                // The partition element may be swapped away; mid follows it so later comparisons
                // keep using the same value.
                if (mid == hiGuy) mid = loGuy;
            }

            // Elements equal to the partition element need no further sorting.
            hiGuy += width;
            if (mid < hiGuy) {
                do hiGuy -= width;
                while (hiGuy > mid && compare(context, hiGuy, mid) == 0);
            }
            if (mid >= hiGuy) {
                do hiGuy -= width;
                while (hiGuy > lo && compare(context, hiGuy, mid) == 0);
            }

            // The larger of the parts lo..hiGuy and loGuy..hi is pushed and the smaller continues;
            // for example, a 70/30 split pushes the 70 and sorts the 30 next.
            if (hiGuy - lo >= hi - loGuy) {
                if (lo < hiGuy && depth < kStackSize) {
                    loStack[depth] = lo;
                    hiStack[depth] = hiGuy;
                    ++depth;
                }
                if (loGuy < hi) {
                    lo = loGuy;
                    continue;
                }
            } else {
                if (loGuy < hi && depth < kStackSize) {
                    loStack[depth] = loGuy;
                    hiStack[depth] = hi;
                    ++depth;
                }
                if (lo < hiGuy) {
                    hi = hiGuy;
                    continue;
                }
            }
        }
        // Both parts are done or empty, so the most recently pushed part resumes, or the sort
        // ends.
        if (depth == 0) return;
        --depth;
        lo = loStack[depth];
        hi = hiStack[depth];
    }
}

namespace {

// Carries the caller's compare and context through the single context pointer of SortWithContext.
struct NodeCompareContext {
    void* context;
    ContextCompare compare;
};

int CompareNodeEntries(void* context, const void* a, const void* b)
{
    const NodeCompareContext* c = static_cast<const NodeCompareContext*>(context);
    return c->compare(c->context, *static_cast<LinkedListNode* const*>(a),
                      *static_cast<LinkedListNode* const*>(b));
}

}  // namespace

void LinkedListAppend(LinkedList* list, LinkedListNode* node)
{
    node->next = nullptr;
    node->previous = list->last;
    if (list->last)
        list->last->next = node;
    else
        list->first = node;
    list->last = node;
    list->count++;
}

void SortLinkedList(LinkedList* list, void* context, ContextCompare compare)
{
    if (!list || !list->first || list->count == 0) return;
    LinkedListNode** nodes =
        static_cast<LinkedListNode**>(malloc((size_t(list->count) + 1) * sizeof(LinkedListNode*)));
    if (!nodes) return;
    u32 n = 0;
    // At most count nodes are taken, stopping early at a null link; count is later set to the
    // number taken.
    for (LinkedListNode* node = list->first; node && n < list->count; node = node->next) nodes[n++] = node;
    // The trailing null gives the last node a null next in the relinking loop without a special
    // case.
    nodes[n] = nullptr;

    NodeCompareContext c = {context, compare};
    // The sorted elements are node pointers, so CompareNodeEntries dereferences each slot before
    // calling the caller's compare.
    SortWithContext(nodes, n, sizeof(LinkedListNode*), &c, CompareNodeEntries);

    for (u32 i = 0; i < n; ++i) {
        nodes[i]->previous = i ? nodes[i - 1] : nullptr;
        nodes[i]->next = nodes[i + 1];
    }
    list->first = nodes[0];
    list->last = nodes[n - 1];
    list->count = n;
    free(nodes);
}
