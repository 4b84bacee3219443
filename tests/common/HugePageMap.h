#pragma once
// What the process's own map says about huge pages, for tests of the memory that asks for them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "foundation/Types.h"

// Bytes asked to have huge pages (the "hg" flag of /proc/self/smaps): of the heap when heapOnly,
// else of the mappings' parts inside [from, to). 0 when the map cannot be read.
inline u64 HugePageBytes(bool heapOnly, uintptr_t from = 0, uintptr_t to = 0)
{
    FILE* f = fopen("/proc/self/smaps", "r");
    if (!f) return 0;
    char line[512];
    u64 total = 0, start = 0, end = 0;
    bool counted = false;
    while (fgets(line, sizeof(line), f)) {
        unsigned long long a, b;
        if (sscanf(line, "%llx-%llx ", &a, &b) == 2) {
            start = std::max<u64>(a, heapOnly ? a : from);
            end = std::min<u64>(b, heapOnly ? b : to);
            counted = heapOnly ? strstr(line, "[heap]") != nullptr : start < end;
        } else if (counted && strncmp(line, "VmFlags:", 8) == 0 && strstr(line, " hg")) {
            total += end - start;
        }
    }
    fclose(f);
    return total;
}
