/*
 * Produces a PNG's IDAT chunks by filtering rows as libpng does and deflating bands of rows
 * independently, so several threads can compress at once while the output stays one zlib stream.
 * The constructor derives the filter mask, band size, dictionary rows and thread count from the
 * image alone. Compress filters a band plus the rows before it that seed its dictionary, and
 * deflates it raw. WriteBand wraps each result in an IDAT chunk, adding the zlib header to the
 * first band and the combined adler32 to the last. Write runs workers that fill per-band slots
 * under one mutex while the calling thread writes the slots in order.
 */
#include "foundation/PngBandWriter.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

// libpng's filter choices, in the order it tries them: on equal sums the earlier one wins.
enum : u32 { kNone = 1, kSub = 2, kUp = 4, kAvg = 8, kPaeth = 16, kAll = 31 };

// The 32 KiB deflate window, the most history a band's dictionary can hold.
constexpr u64 kWindow = 32768;

// libpng's measure of a filtered byte: its distance from zero, bytes from 128 up counting as
// negative.
inline u32 Cost(u8 v)
{
    // For example, 0x05 costs 5, 0xFB (that is, -5) costs 5, and 0x80 costs 128.
    return v < 128 ? v : 256u - v;
}

inline int Paeth(int a, int b, int c)
{
    int p = b - c, pc = a - c;
    int pa = abs(p), pb = abs(pc);
    pc = abs(p + pc);
    // pa, pb and pc are the distances |b-c|, |a-c| and |a+b-2c| of the prediction a+b-c from a, b
    // and c; ties prefer a, then b.
    return (pa <= pb && pa <= pc) ? a : (pb <= pc) ? b : c;
}

// The row filtered by type t (1 Sub, 2 Up, 3 Average, 4 Paeth) into out; prev is the row
// above, all zero for the first row.
template <bool kFirst>
void ApplyFilter(int t, const u8* cur, const u8* prev, u64 n, u32 bpp, u8* out)
{
    for (u64 i = 0; i < n; ++i) {
        // Bytes left of the first pixel and the row above the first row count as zero, as PNG
        // defines.
        int a = i >= bpp ? cur[i - bpp] : 0;
        int b = kFirst ? 0 : prev[i];
        int c = kFirst || i < bpp ? 0 : prev[i - bpp];
        int p = t == 1 ? a : t == 2 ? b : t == 3 ? (a + b) >> 1 : Paeth(a, b, c);
        // The subtraction wraps modulo 256; a decoder undoes it by adding the same predictor.
        out[i] = u8(cur[i] - p);
    }
}

// The sums of every filter over the row, indexed by filter type.
template <bool kFirst>
void FilterSums(const u8* cur, const u8* prev, u64 n, u32 bpp, u64 sums[5])
{
    u64 s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
    for (u64 i = 0; i < n; ++i) {
        int x = cur[i];
        int a = i >= bpp ? cur[i - bpp] : 0;
        int b = kFirst ? 0 : prev[i];
        int c = kFirst || i < bpp ? 0 : prev[i - bpp];
        s0 += Cost(u8(x));
        s1 += Cost(u8(x - a));
        s2 += Cost(u8(x - b));
        s3 += Cost(u8(x - ((a + b) >> 1)));
        s4 += Cost(u8(x - Paeth(a, b, c)));
    }
    sums[0] = s0, sums[1] = s1, sums[2] = s2, sums[3] = s3, sums[4] = s4;
}

void Put32(u8* p, u32 v)
{
    // Big-endian, the byte order of PNG chunk lengths, CRCs and the adler32 trailer.
    p[0] = u8(v >> 24), p[1] = u8(v >> 16), p[2] = u8(v >> 8), p[3] = u8(v);
}

// What each compressing thread keeps between bands: the deflate state and the filtered rows.
struct Scratch {
    z_stream z = {};
    // True once deflateInit2 has succeeded, so the destructor knows deflateEnd is owed.
    bool ready = false;
    u8* rows = nullptr;
    u64 capacity = 0;

    ~Scratch()
    {
        if (ready) deflateEnd(&z);
        free(rows);
    }
    // The buffer only grows, so one buffer serves every band a thread compresses; if malloc fails,
    // capacity drops to 0 and null is returned.
    u8* Rows(u64 n)
    {
        if (n > capacity) {
            free(rows);
            rows = static_cast<u8*>(malloc(size_t(n)));
            capacity = rows ? n : 0;
        }
        return rows;
    }
};

}  // namespace

struct PngBandWriter::Band {
    u8* data = nullptr;  // malloc'd deflate output
    u64 size = 0;
    // The count of filtered bytes deflated, which adler32_combine needs when appending this band's
    // checksum.
    u64 inputSize = 0;
    u32 adler = 1;
    // Set only by a successful Compress; the writer waits on it under the mutex.
    bool ready = false;

    Band() = default;
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;
    ~Band() { free(data); }
    // Frees any buffer held here and takes from's. Clearing from.data means the worker's next
    // Compress frees nothing that the slot now owns.
    void Take(Band& from)
    {
        free(data);
        data = from.data, size = from.size, inputSize = from.inputSize, adler = from.adler;
        ready = from.ready;
        from.data = nullptr, from.ready = false;
    }
};

PngBandWriter::PngBandWriter(const Image& image, const PngBandOptions& options) : image(image)
{
    bpp = u32(Image::BytesPerPixel(image.format));
    rowBytes = u64(image.width) * bpp;
    // libpng leaves palette images unfiltered and tries every filter on the others, except
    // those that would only look at the zeros around a single row or column.
    filters = image.format == kImageIndexed ? kNone : kAll;
    // With one row there is no row above, so Up, Average and Paeth see only zeros. With one column
    // there is no left neighbour, which rules out Sub, Average and Paeth for the same reason.
    if (image.height == 1) filters &= ~(kUp | kAvg | kPaeth);
    if (image.width == 1) filters &= ~(kSub | kAvg | kPaeth);
    strategy = filters == kNone ? Z_DEFAULT_STRATEGY : Z_FILTERED;
    u64 stride = rowBytes + 1;
    // Example with the default 262144 bytes and a 1000x1000 RGB image: stride 3001, 87 rows per
    // band, 11 dictionary rows (ceil(32768/3001)), and 12 bands.
    u64 perBand = std::max<u64>(1, options.bandBytes / stride);
    rowsPerBand = u32(std::min<u64>(perBand, image.height));
    dictionaryRows = u32(std::min<u64>((kWindow + stride - 1) / stride, image.height));
    bands = u32((u64(image.height) + rowsPerBand - 1) / rowsPerBand);
    u32 want = options.threads;
    if (!want) want = std::min(std::max(1u, std::thread::hardware_concurrency()), PngBandOptions::kMaxThreads);
    // Never more threads than bands, so no worker starts with nothing to take.
    threads = std::max(1u, std::min(want, bands));
}

void PngBandWriter::FilterRow(u32 y, u8* out) const
{
    const u8* cur = image.pixels + u64(y) * rowBytes;
    // A null prev selects the variants that treat the row above as zeros.
    const u8* prev = y ? cur - rowBytes : nullptr;
    int chosen = 0;
    if (filters != kNone) {
        u64 sums[5];
        if (prev) FilterSums<false>(cur, prev, rowBytes, bpp, sums);
        else FilterSums<true>(cur, prev, rowBytes, bpp, sums);
        u64 best = sums[0];
        // best starts at None's sum, and only a strictly smaller sum replaces it, so a tie keeps
        // the earlier filter.
        for (int t = 1; t < 5; ++t)
            if ((filters & (1u << t)) && sums[t] < best) best = sums[t], chosen = t;
    }
    // The filter type byte leads each row, hence the stride rowBytes + 1.
    out[0] = u8(chosen);
    if (!chosen) memcpy(out + 1, cur, size_t(rowBytes));
    else if (prev) ApplyFilter<false>(chosen, cur, prev, rowBytes, bpp, out + 1);
    else ApplyFilter<true>(chosen, cur, prev, rowBytes, bpp, out + 1);
}

u32 PngBandWriter::Compress(u32 b, Band& out, void* scratchPtr) const
{
    Scratch& s = *static_cast<Scratch*>(scratchPtr);
    u64 stride = rowBytes + 1;
    u32 r0 = b * rowsPerBand;
    u32 r1 = u32(std::min<u64>(u64(r0) + rowsPerBand, image.height));
    // Dictionary rows are filtered again rather than shared: a row's filtering depends only on
    // itself and the row above, so the bytes match those the previous band compressed. In the
    // example above, band 2 covers rows 174 to 260 and filters from row 163.
    u32 d0 = r0 >= dictionaryRows ? r0 - dictionaryRows : 0;
    u8* rows = s.Rows(u64(r1 - d0) * stride);
    if (!rows) return 0;
    for (u32 y = d0; y < r1; ++y) FilterRow(y, rows + u64(y - d0) * stride);
    const u8* in = rows + u64(r0 - d0) * stride;
    u64 inSize = u64(r1 - r0) * stride;
    // For band 2, 11 * 3001 = 33011 bytes precede it, and the last 32768 of them become the
    // dictionary; band 0 gets none.
    u64 dictionary = std::min(kWindow, u64(r0 - d0) * stride);

    if (!s.ready) {
        // Negative window bits select raw deflate with no header or trailer; WriteBand supplies
        // those once for the whole stream.
        if (deflateInit2(&s.z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -15, 8, strategy) != Z_OK) return 0;
        s.ready = true;
    } else if (deflateReset(&s.z) != Z_OK) {
        return 0;
    }
    if (dictionary && deflateSetDictionary(&s.z, in - dictionary, uInt(dictionary)) != Z_OK) return 0;
    out.inputSize = inSize;
    out.adler = u32(adler32_z(1, in, size_t(inSize)));
    // Room for the worst case plus the sync marker; grown should zlib still want more.
    u64 room = deflateBound(&s.z, uLong(inSize)) + 64;
    free(out.data);
    out.data = static_cast<u8*>(malloc(size_t(room)));
    if (!out.data) return 0;
    // Only the last band finishes the stream. The others end with a sync flush, which stops on a
    // byte boundary so the next band's deflate data can follow directly.
    bool last = b + 1 == bands;
    s.z.next_in = const_cast<u8*>(in);
    s.z.avail_in = uInt(inSize);
    s.z.next_out = out.data;
    s.z.avail_out = uInt(room);
    for (;;) {
        int r = deflate(&s.z, last ? Z_FINISH : Z_SYNC_FLUSH);
        if (r == Z_STREAM_END) break;
        // Z_BUF_ERROR only means no progress was possible with the room left; the growth below
        // provides more.
        if (r != Z_OK && r != Z_BUF_ERROR) return 0;
        // A sync flush is complete once all input is consumed and output room is still left.
        if (!last && s.z.avail_in == 0 && s.z.avail_out > 0) break;
        if (s.z.avail_out == 0) {
            u64 used = room;
            room *= 2;
            u8* grown = static_cast<u8*>(realloc(out.data, size_t(room)));
            if (!grown) return 0;
            out.data = grown;
            // realloc may move the buffer, so next_out is rebuilt from the count of bytes already
            // produced.
            s.z.next_out = grown + used;
            s.z.avail_out = uInt(room - used);
        }
    }
    out.size = room - s.z.avail_out;
    out.ready = true;
    return 1;
}

u32 PngBandWriter::WriteBand(FILE* f, u32 b, const Band& band, u32& adler) const
{
    // The zlib header of a 32 KiB window at the default level leads the first band; the
    // adler32 of all the filtered data ends the last.
    static const u8 kZlibHeader[2] = {0x78, 0x9C};
    bool first = b == 0, last = b + 1 == bands;
    // The first band starts the running checksum; each later one is appended using its own input
    // length.
    adler = first ? band.adler : u32(adler32_combine(adler, band.adler, z_off_t(band.inputSize)));
    u8 tail[4];
    Put32(tail, adler);
    u64 length = band.size + (first ? 2 : 0) + (last ? 4 : 0);
    // A PNG chunk length must fit in 31 bits.
    if (length > 0x7FFFFFFF) return 0;
    u8 head[8];
    Put32(head, u32(length));
    memcpy(head + 4, "IDAT", 4);
    // The CRC covers the chunk type and data but not the length, so it is built from the same
    // pieces, in the same order, as the writes below.
    uLong crc = crc32(0, head + 4, 4);
    if (first) crc = crc32(crc, kZlibHeader, 2);
    crc = crc32_z(crc, band.data, size_t(band.size));
    if (last) crc = crc32(crc, tail, 4);
    u8 crcBytes[4];
    Put32(crcBytes, u32(crc));
    return fwrite(head, 1, 8, f) == 8 && (!first || fwrite(kZlibHeader, 1, 2, f) == 2) &&
           fwrite(band.data, 1, size_t(band.size), f) == band.size && (!last || fwrite(tail, 1, 4, f) == 4) &&
           fwrite(crcBytes, 1, 4, f) == 4;
}

u32 PngBandWriter::Write(FILE* f)
{
    if (!image.pixels || !bands || !bpp) return 0;
    u32 adler = 1;
    Band band;
    std::vector<Band> slots;
    std::vector<std::thread> pool;
    // A failed allocation is swallowed here; if no thread is started below, the single-thread path
    // runs instead.
    try {
        if (threads > 1) {
            slots = std::vector<Band>(bands);
            pool.reserve(threads);
        }
    } catch (...) {
        pool.clear();
    }

    std::mutex m;
    std::condition_variable cv;
    u32 next = 0, written = 0;
    bool stop = false, failed = false;
    // Threads run ahead of the writer by a few bands only, so that a slow disk does not gather
    // the whole compressed image in memory.
    u32 ahead = 2 * threads;
    auto work = [&] {
        Scratch scratch;
        Band done;
        for (;;) {
            u32 b;
            {
                std::unique_lock<std::mutex> lock(m);
                cv.wait(lock, [&] { return stop || next >= bands || next < written + ahead; });
                if (stop || next >= bands) return;
                b = next++;
            }
            bool ok = Compress(b, done, &scratch);
            {
                std::lock_guard<std::mutex> lock(m);
                // Slots are filled only under the mutex, and the writer reads one only after
                // seeing it ready under the same mutex.
                if (ok) slots[b].Take(done);
                else failed = stop = true;
            }
            cv.notify_all();
            if (!ok) return;
        }
    };
    if (!slots.empty()) {
        for (u32 i = 0; i < threads; ++i) {
            try {
                pool.emplace_back(work);
            } catch (...) {
                break;  // the threads that did start share the bands
            }
        }
    }

    // Also reached when no thread could start; Compress and WriteBand then alternate on one
    // scratch and one band buffer.
    if (pool.empty()) {
        Scratch scratch;
        for (u32 b = 0; b < bands; ++b)
            if (!Compress(b, band, &scratch) || !WriteBand(f, b, band, adler)) return 0;
        return 1;
    }
    for (u32 b = 0; b < bands; ++b) {
        {
            std::unique_lock<std::mutex> lock(m);
            cv.wait(lock, [&] { return slots[b].ready || failed; });
            if (failed) break;
            // Taking the buffer empties the slot, so at most about ahead compressed bands are held
            // at any time.
            band.Take(slots[b]);
        }
        bool ok = WriteBand(f, b, band, adler);
        {
            std::lock_guard<std::mutex> lock(m);
            // Raising written releases workers held back by the ahead limit.
            if (ok) written = b + 1;
            else failed = stop = true;
        }
        cv.notify_all();
        if (!ok) break;
    }
    {
        std::lock_guard<std::mutex> lock(m);
        // On success or failure alike, setting stop wakes every waiting worker so that it returns,
        // which lets the joins below complete.
        stop = true;
    }
    cv.notify_all();
    for (std::thread& t : pool) t.join();
    return failed ? 0 : 1;
}
