/*
 * Reads and writes TIFF images through libtiff, using the record's own FILE stream for all input
 * and output. The stream procedures adapt stdio to libtiff's client callbacks. OpenTiff builds
 * open options that cap any single allocation and silence messages, then opens in the given mode
 * with mapping turned off. ReadTiff serves both the header read and the full read: it checks the
 * first directory's layout, records the image shape and, when pixels are wanted, decodes one
 * scanline at a time into the record's image. WriteTiff sets the tags for an 8-bit contiguous
 * Deflate image and writes it strip by strip through one reused copy buffer. Every libtiff call
 * goes through the table that GetTiffModule returns.
 */
#include "foundation/TiffFile.h"

#include <sys/stat.h>
#include <cstdlib>
#include <cstring>

#include "foundation/TiffModule.h"

namespace {

// No TIFF compression turns one byte into more than about 2730 (LZW); rows that could not
// come from the file's bytes mean a forged header.
constexpr u64 kMaxCompressionRatio = 4096;
// Largest single allocation libtiff may make for one file.
constexpr tmsize_t kMaxTiffAlloc = tmsize_t(256) << 20;

// All or nothing: a short read answers 0 rather than the count actually read, so libtiff treats a
// partly read block as a failed read.
tmsize_t TiffRead(thandle_t h, void* data, tmsize_t size)
{
    FILE* f = static_cast<FILE*>(h);
    if (size <= 0) return 0;
    return fread(data, 1, size_t(size), f) == size_t(size) ? size : 0;
}

// Same all-or-nothing rule as TiffRead: a partial write is reported to libtiff as 0 bytes written.
tmsize_t TiffWrite(thandle_t h, void* data, tmsize_t size)
{
    FILE* f = static_cast<FILE*>(h);
    if (size <= 0) return 0;
    return fwrite(data, 1, size_t(size), f) == size_t(size) ? size : 0;
}

// Offsets above the signed off_t range are refused before the cast could turn them negative. The
// answer is the position ftello reports after the seek, or toff_t(-1) on any failure.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence)
{
    FILE* f = static_cast<FILE*>(h);
    if (offset > toff_t(0x7FFFFFFFFFFFFFFFll)) return toff_t(-1);
    if (fseeko(f, off_t(offset), whence) != 0) return toff_t(-1);
    off_t at = ftello(f);
    return at < 0 ? toff_t(-1) : toff_t(at);
}

// Leaves the stream open: the FILE belongs to the record and is not closed here.
int TiffClose(thandle_t)
{
    return 0;
}

// A failed fstat reports the size as 0.
toff_t TiffSize(thandle_t h)
{
    FILE* f = static_cast<FILE*>(h);
    struct stat st;
    if (fstat(fileno(f), &st) != 0) return 0;
    return toff_t(st.st_size);
}

// Answering 0 means no mapping, so every read goes through TiffRead.
int TiffMap(thandle_t, void**, toff_t*)
{
    return 0;
}

void TiffUnmap(thandle_t, void*, toff_t)
{
}

int TiffQuiet(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;  // handled: nothing is printed
}

// Answers null when the options object cannot be allocated or the open fails. The options are
// freed in both cases once the open returns.
TIFF* OpenTiff(const TiffModuleApi* api, FILE* f, const char* mode)
{
    TIFFOpenOptions* opts = api->openOptionsAlloc();
    if (!opts) return nullptr;
    api->openOptionsSetMaxSingleMemAlloc(opts, kMaxTiffAlloc);
    api->openOptionsSetErrorHandler(opts, TiffQuiet, nullptr);
    api->openOptionsSetWarningHandler(opts, TiffQuiet, nullptr);
    // "m": no memory mapping; the stream procedures serve every read.
    char m[8];
    // Appends the no-mapping flag to the mode, so "r" becomes "rm" and "w" becomes "wm".
    snprintf(m, sizeof(m), "%sm", mode);
    // The name is empty because all data comes from f through the callbacks.
    TIFF* tif = api->clientOpenExt("", m, f, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap,
                                  opts);
    api->openOptionsFree(opts);
    return tif;
}

// The do/while(false) lets every refusal break to the shared cleanup, which frees the row buffer
// and closes the handle. result stays 0 unless the header-only path or a complete pixel read sets
// it.
u32 ReadTiff(FileRecord& record, bool pixels)
{
    FILE* f = record.stream;
    if (!f) return 0;
    // Kind and format are set before any check, so they stay set even when the read then fails.
    record.kind = kFileKindImage;
    record.format = kFileFormatTiff;
    // Rewinds so that libtiff starts at the file's first byte, whatever was read from the stream
    // before.
    if (fseeko(f, 0, SEEK_SET) != 0) return 0;
    const TiffModuleApi* api = GetTiffModule();
    if (!api) return 0;
    TIFF* tif = OpenTiff(api, f, "r");
    if (!tif) return 0;
    u32 result = 0;
    Image& img = record.image;
    u8* row = nullptr;
    do {
        // getField leaves bits untouched when the tag is absent, so a file without the tag counts
        // as 8-bit. Only an explicit value other than 8 is refused.
        uint16_t bits = 8;
        if (api->getField(tif, TIFFTAG_BITSPERSAMPLE, &bits) && bits != 8) break;
        uint32_t w = 0, h = 0;
        uint16_t samples = 1, photometric = 0, planar = PLANARCONFIG_CONTIG;
        if (!api->getField(tif, TIFFTAG_IMAGEWIDTH, &w) || !api->getField(tif, TIFFTAG_IMAGELENGTH, &h)) break;
        api->getFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
        api->getFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &planar);
        // Photometric has no default here: a file without the tag is refused.
        if (!api->getField(tif, TIFFTAG_PHOTOMETRIC, &photometric)) break;
        // A planar file with a single sample lays out like a contiguous one, so only planar files
        // with several samples are refused.
        if (api->isTiled(tif) || (planar != PLANARCONFIG_CONTIG && samples > 1)) break;
        u32 format = 0;
        // Grey with alpha (two samples) matches no branch, so format stays 0 and the check below
        // refuses it.
        if (photometric == PHOTOMETRIC_MINISBLACK && samples == 1) format = kImageAlpha;
        else if (photometric == PHOTOMETRIC_RGB && samples == 3) format = kImageRgb;
        else if (photometric == PHOTOMETRIC_RGB && samples == 4) format = kImageRgba;
        else if (photometric == PHOTOMETRIC_PALETTE && samples == 1) format = kImageIndexed;
        if (!format || !w || !h) break;
        // Example: a 1000-byte file may claim at most 1000 * 4096 + 1048576 = 5144576 bytes of
        // pixels. A header claiming 10000 x 10000 RGB (300000000 bytes) is refused before anything
        // is allocated.
        u64 bytes = Image::ByteSizeFor(w, h, format);
        if (bytes == kBadImageSize || bytes > u64(record.info.size) * kMaxCompressionRatio + (1 << 20)) break;
        // One row takes width times samples bytes, because every sample is one byte; for example,
        // 640 RGB pixels take 1920 bytes.
        u64 lineBytes = u64(w) * samples;
        // The row buffer is exactly one decoded scanline; any layout whose scanline is not
        // width x samples bytes would overrun it.
        if (u64(api->scanlineSize64(tif)) != lineBytes) break;
        uint16_t *mr = nullptr, *mg = nullptr, *mb = nullptr;
        // The three colour-map pointers are owned by libtiff and stay valid only until the handle
        // is closed.
        if (format == kImageIndexed && !api->getField(tif, TIFFTAG_COLORMAP, &mr, &mg, &mb)) break;
        // The shape is recorded before the pixel stage, so a header-only read also reports it.
        record.SetImageShape(w, h, format);
        if (!pixels) {
            result = 1;
            break;
        }
        if (!img.Create(w, h, format, nullptr)) break;
        // A colour map that libtiff has accepted for an 8-bit palette image has 256 entries per
        // channel. Each 16-bit entry is scaled to 8 bits; for example, 65535 becomes 255 and 32768
        // becomes 127.
        if (format == kImageIndexed && (!img.palette || !img.paletteCount)) {
            Rgb pal[256];
            for (int i = 0; i < 256; ++i)
                pal[i] = {u8(u32(mr[i]) * 255 / 65535), u8(u32(mg[i]) * 255 / 65535), u8(u32(mb[i]) * 255 / 65535)};
            if (!img.SetPalette(256, pal)) break;
        }
        row = static_cast<u8*>(malloc(size_t(lineBytes)));
        if (!row) break;
        u32 y = 0;
        // Row y lands at y * lineBytes in the image. A failed scanline ends the loop with y below
        // h, so result is 0 even though earlier rows were already copied.
        for (; y < h; ++y) {
            if (api->readScanline(tif, row, y, 0) < 0) break;
            memcpy(img.pixels + y * lineBytes, row, size_t(lineBytes));
        }
        result = y == h;
    } while (false);
    // row is still null on the header-only path and on early refusals.
    free(row);
    api->close(tif);
    return result;
}

}  // namespace

u32 ReadTiffHeader(FileRecord& record)
{
    return ReadTiff(record, false);
}

u32 ReadTiffImage(FileRecord& record)
{
    return ReadTiff(record, true);
}

// Records that are not images, have no pixels or have a zero dimension, and formats outside the
// four cases, answer 0 before the module is ever loaded.
u32 WriteTiff(FileRecord& record)
{
    FILE* f = record.stream;
    const Image& img = record.image;
    if (!f || record.kind != kFileKindImage || !img.pixels || !img.width || !img.height) return 0;
    uint16_t photometric, samples;
    switch (img.format) {
    case kImageIndexed: photometric = PHOTOMETRIC_PALETTE, samples = 1; break;
    case kImageAlpha: photometric = PHOTOMETRIC_MINISBLACK, samples = 1; break;
    case kImageRgb: photometric = PHOTOMETRIC_RGB, samples = 3; break;
    case kImageRgba: photometric = PHOTOMETRIC_RGB, samples = 4; break;
    default: return 0;
    }
    const TiffModuleApi* api = GetTiffModule();
    if (!api) return 0;
    TIFF* tif = OpenTiff(api, f, "w");
    if (!tif) return 0;
    // ok collects the result of every setField call. One rejected tag fails the whole write,
    // although the remaining tags are still set.
    u32 ok = 1;
    ok &= api->setField(tif, TIFFTAG_IMAGEDEPTH, 1) == 1;
    ok &= api->setField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(img.width)) == 1;
    ok &= api->setField(tif, TIFFTAG_IMAGELENGTH, uint32_t(img.height)) == 1;
    ok &= api->setField(tif, TIFFTAG_COMPRESSION, COMPRESSION_DEFLATE) == 1;
    ok &= api->setField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) == 1;
    ok &= api->setField(tif, TIFFTAG_BITSPERSAMPLE, 8) == 1;
    ok &= api->setField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) == 1;
    ok &= api->setField(tif, TIFFTAG_PHOTOMETRIC, photometric) == 1;
    // Strips of about 1 MiB: small enough to be read back piecewise, large enough that the
    // deflate stream of each finds its repeats (smaller strips make a larger file).
    const u64 rowBytes = u64(img.width) * samples;
    // Example: a 640-pixel RGB row is 1920 bytes, giving 1048576 / 1920 = 546 rows per strip. A
    // row of 1 MiB or more gets one row per strip, and the count is never larger than the image
    // height.
    const u64 rows = rowBytes >= (1u << 20) ? 1 : (1u << 20) / rowBytes;
    ok &= api->setField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(rows < img.height ? rows : img.height)) == 1;
    // Colour and grey values change smoothly: stored as differences from the left neighbour
    // they deflate to about half. Palette indices have no such order.
    if (img.format != kImageIndexed) ok &= api->setField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) == 1;
    if (img.format == kImageRgba) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        // One extra sample, declared as unassociated alpha.
        ok &= api->setField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra) == 1;
    }
    if (img.format == kImageIndexed) {
        // Without a palette the map is a grey ramp (i, i, i). Each 8-bit value becomes 16 bits;
        // for example, 255 becomes 65535 and 128 becomes 32896.
        uint16_t map[3][256] = {};
        for (int i = 0; i < 256; ++i) {
            Rgb c = img.palette ? img.palette[i] : Rgb{u8(i), u8(i), u8(i)};
            map[0][i] = uint16_t(u32(c.r) * 65535 / 255);
            map[1][i] = uint16_t(u32(c.g) * 65535 / 255);
            map[2][i] = uint16_t(u32(c.b) * 65535 / 255);
        }
        ok &= api->setField(tif, TIFFTAG_COLORMAP, map[0], map[1], map[2]) == 1;
    }
    // Whole strips, so that the codec compresses each in one call (row by row it streams
    // through a slower path). The predictor rewrites what it is given: a copy goes in.
    const u64 stripRows = rows < img.height ? rows : img.height;
    // The buffer is allocated only when every tag was accepted. It holds one full strip of
    // stripRows rows.
    u8* strip = ok ? static_cast<u8*>(malloc(size_t(stripRows * rowBytes))) : nullptr;
    if (!strip) ok = 0;
    // Example: height 1000 with 546 rows per strip gives strip 0 with rows 0 to 545 and strip 1
    // with the remaining 454 rows. s counts the strips.
    for (u32 y = 0, s = 0; ok && y < img.height; y += u32(stripRows), ++s) {
        const u64 n = (img.height - y < stripRows ? img.height - y : stripRows) * rowBytes;
        memcpy(strip, img.pixels + u64(y) * rowBytes, size_t(n));
        if (api->writeEncodedStrip(tif, s, strip, tmsize_t(n)) < 0) ok = 0;
    }
    free(strip);
    // Flushes only when every strip was written; the handle is closed either way.
    if (ok && !api->flush(tif)) ok = 0;
    api->close(tif);
    return ok;
}
