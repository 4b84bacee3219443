#pragma once
// The pixel data of a large 8-bit PNG, compressed on several threads. Rows are filtered as
// libpng's writer does by default (palette images unfiltered, the others with the filter of
// least absolute sum per row) and cut into bands of whole rows of about bandBytes each; each
// band is deflated on its own at libpng's default level and strategy, its dictionary primed
// with the 32 KiB of filtered data before it, and the bands are joined into one zlib stream.
// The bands depend on the image alone, so the bytes written are the same on any machine and
// with any number of threads.
#include <cstdio>

#include "foundation/Image.h"

struct PngBandOptions {
    // Threads compressing bands; 0 picks the processor count, at most kMaxThreads.
    u32 threads = 0;
    // Filtered bytes per band, rounded down to whole rows (at least one row).
    u64 bandBytes = u64(256) << 10;

    static constexpr u32 kMaxThreads = 8;
};

class PngBandWriter {
public:
    // The image must be 8-bit grey, RGB, RGBA or indexed, with pixels, and stay unchanged
    // while Write runs.
    PngBandWriter(const Image& image, const PngBandOptions& options);

    // Writes the IDAT chunks to f, which stands just after the chunks that precede the image
    // data. Answers 0 when memory, zlib or a write fails; the stream is then left partly
    // written and no thread is left running.
    u32 Write(FILE* f);

    u32 BandCount() const { return bands; }
    u32 ThreadCount() const { return threads; }

private:
    struct Band;

    // Filters the rows of band b (and the rows before it that make its dictionary) and
    // deflates them into out, reusing the calling thread's scratch; answers 0 when memory or
    // zlib fails.
    u32 Compress(u32 b, Band& out, void* scratch) const;
    void FilterRow(u32 y, u8* out) const;
    u32 WriteBand(FILE* f, u32 b, const Band& band, u32& adler) const;

    const Image& image;
    u64 rowBytes = 0;       // unfiltered bytes per row
    u32 bpp = 0;            // bytes per pixel, the distance the Sub filter looks back
    u32 filters = 0;        // libpng's PNG_FILTER_* mask for this image
    int strategy = 0;       // zlib strategy libpng picks for this filter mask
    u32 rowsPerBand = 0;
    u32 dictionaryRows = 0; // rows before a band that cover its 32 KiB dictionary
    u32 bands = 0;
    u32 threads = 1;
};
