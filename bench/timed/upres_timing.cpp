// The high-res build of 300 renderings of 1024 x 1024, timed, for the builds that have no
// Google Benchmark (i386, run through the emulator). Prints the time of the build (wall, and
// the CPU time of all threads, which a busy machine disturbs less), the page faults taken
// during it, the peak resident size of the process and a hash of the written collection, so
// that two builds can be compared for their output too. It runs on the heap the programs have (the same
// KeepImageBuffersOnHeap call as their main) unless told to leave the C library's own.
//
//   upres_timing [--library-heap] [folder]
//       folder: the renderings (written there when missing; reused when present), else a
//       fresh folder under /tmp
//       --library-heap: no KeepImageBuffersOnHeap, to measure what it is worth
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "bench/UpResScene.h"
#include "codex/TagHeader.h"
#include "foundation/AllocatorTuning.h"

namespace {

// FNV-1a over the collection as written.
u64 CollectionHash(Collection& c)
{
    FILE* f = tmpfile();
    if (!f) return 0;
    TagHeader h = {};
    if (!c.Write(f, &h)) {
        fclose(f);
        return 0;
    }
    rewind(f);
    u64 hash = 1469598103934665603ull;
    int ch;
    while ((ch = fgetc(f)) != EOF) hash = (hash ^ u8(ch)) * 1099511628211ull;
    fclose(f);
    return hash;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool libraryHeap = argc > 1 && strcmp(argv[1], "--library-heap") == 0;
    if (libraryHeap) {
        --argc;
        ++argv;
    } else {
        KeepImageBuffersOnHeap();
    }
    std::string folder;
    if (argc > 1) {
        folder = argv[1];
        if (folder.empty() || folder.back() != '/') folder += '/';
    } else {
        char pattern[] = "/tmp/tavik-upres-XXXXXX";
        if (!mkdtemp(pattern)) return 1;
        folder = std::string(pattern) + "/";
    }
    if (!WriteUpResRenderings(folder)) {
        fprintf(stderr, "upres_timing: the renderings could not be written to %s\n", folder.c_str());
        return 1;
    }
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    auto start = std::chrono::steady_clock::now();
    Collection c;
    if (!BuildUpResScene(folder, c)) {
        fprintf(stderr, "upres_timing: the build found no scale\n");
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto cpu = [](const rusage& u) {
        return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
    };
    printf("%u renderings %ux%u, %s heap: %u bitmaps, %.1f s (CPU %.1f s), %ld page faults, peak %.0f MB resident, "
           "collection hash %016llx\n",
           kUpResFrames, kUpResSide, kUpResSide, libraryHeap ? "the C library's" : "the programs'", c.GetBitmapCount(),
           seconds, cpu(usage) - cpu(before), long(usage.ru_minflt - before.ru_minflt), double(usage.ru_maxrss) / 1024.0,
           (unsigned long long)CollectionHash(c));
    return 0;
}
