/*
 * Writes a bitmap record to a stdio stream and reads one back: a header, a skipped row table, then
 * the pixels in one of three stored forms. Indexed bitmaps hold {alpha, index} pairs in memory and
 * are stored as raw rows or as span rows. True colour bitmaps hold 8-byte pixels and are stored as
 * a run-coded stream of control bytes and colour groups. The writers return the bytes they added,
 * or 0 on failure. ReadBitmap checks the header and the claimed sizes before it allocates, then
 * decodes with the reader that matches each encoder, and returns a new bitmap that owns its
 * pixels.
 */
#include "collection/BitmapCoding.h"

#include <cstdlib>
#include <cstring>

#include "foundation/PixelLoop.h"

namespace {

// Appends v's low 16 bits, high byte first: 300 gives 01 2C. GetU16 reads them back in the same
// order.
void PutU16(DynArray<u8>& out, u32 v)
{
    u8* p = out.InsertGap(out.count, 2);
    p[0] = u8(v >> 8);
    p[1] = u8(v);
}

u16 GetU16(const u8* p)
{
    return u16((p[0] << 8) | p[1]);
}

// Alpha is kept as a 4-bit transparency level, so 255 gives 0 and 0 gives 15. A quantized level
// 17k reads back exactly through 17 * (15 - stored), since 17k / 16 = k for k up to 15: 136 gives
// 8, which is stored as 7 and read back as 136.
TAVIK_PIXEL_LOOP u8 StoredTransparency(u8 alpha)
{
    return u8(15 - alpha / 16);
}

// An empty block writes nothing and still counts as success.
bool WriteBlock(FILE* stream, const DynArray<u8>& bytes)
{
    return bytes.count == 0 || fwrite(bytes.data, bytes.count, 1, stream) == 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Writing

u64 WriteBitmapHeader(FILE* stream, CollectionBitmapHeader& h, const CollectionBitmap& bitmap)
{
    // The header is zeroed first, so any field not set below (such as shift for 1-byte pixels) is
    // stored as 0.
    memset(&h, 0, sizeof(h));
    h.width = bitmap.width;
    h.height = bitmap.height;
    // ReadBitmap keeps pixelType 1, and so the true colour decoder, only when the stored flags
    // include kBitmapTrueColor.
    if (bitmap.bytesPerPixel == 8) {
        h.flags = kStoredTrueColorFlags;
        h.depth = 64;
        h.pixelType = 1;
        h.bytesPerRow = u16(8u * bitmap.width);
    } else {
        // The layout flags are cleared and then set again from this bitmap, so kStoredNoRowTable
        // never survives here and a row table is always reserved. Span rows always carry
        // kBitmapPaddedRows, which makes the reader skip the pad byte after an odd row.
        h.flags = bitmap.flags & u16(~(kBitmapSpanRows | kBitmapPartialAlpha | kStoredNoRowTable | kBitmapPaddedRows));
        if (bitmap.flags & kBitmapSpanRows) h.flags |= kBitmapSpanRows | kBitmapPaddedRows;
        // Shift 1 makes ReadBitmap expect depth 8 * 1 + 8 = 16 and read pixel data 2 bytes apart.
        if (bitmap.flags & kBitmapPartialAlpha) {
            h.flags |= kBitmapPartialAlpha;
            h.shift = 1;
            h.depth = 16;
            h.bytesPerRow = u16(2u * bitmap.width);
        } else {
            h.depth = 8;
            h.bytesPerRow = bitmap.width;
        }
    }
    if (!WriteRecords(&h, 1, kCollectionBitmapHeaderDescriptor, stream)) return 0;
    u64 bytes = kCollectionBitmapHeaderSize;
    // The row table takes 4 bytes per row after the first and is skipped with fseek, not written.
    // ReadBitmap skips the same height * 4 - 4 bytes, so a bitmap 10 rows high adds 36 bytes.
    if (!(h.flags & kStoredNoRowTable) && bitmap.height > 1) {
        long table = long(bitmap.height) * 4 - 4;
        if (fseek(stream, table, SEEK_CUR) != 0) return 0;
        bytes += u64(table);
    }
    return bytes;
}

TAVIK_PIXEL_LOOP u64 WriteBitmapPixelsRaw(FILE* stream, const CollectionBitmap& bitmap)
{
    u64 n = u64(bitmap.width) * bitmap.height;
    if (!bitmap.pixels || n == 0) return 0;
    bool twoBytes = (bitmap.flags & kBitmapPartialAlpha) != 0;
    // Coded a piece at a time through one small buffer: a copy of the whole bitmap cost a
    // fresh allocation, and its pages, on every save.
    u8 out[16384];
    // Partial alpha stores {transparency level, index} for each pixel, while the other form stores
    // only the index. The buffer therefore takes 8192 or 16384 pixels per piece.
    const u64 perPiece = twoBytes ? sizeof out / 2 : sizeof out;
    const u8* p = bitmap.pixels;
    for (u64 done = 0; done < n;) {
        const u64 count = n - done < perPiece ? n - done : perPiece;
        u8* o = out;
        if (twoBytes) {
            for (u64 i = 0; i < count; ++i, p += 2, o += 2) {
                o[0] = StoredTransparency(p[0]);
                o[1] = p[1];
            }
        } else {
            // A transparent pixel stores index 0: mask the index by whether alpha is non-zero.
            for (u64 i = 0; i < count; ++i, p += 2) *o++ = u8(p[1] & -u8((p[0] + 255u) >> 8));
        }
        if (fwrite(out, size_t(o - out), 1, stream) != 1) return 0;
        done += count;
    }
    // The result matches the bytes written: n pixels of 2 bytes or 1 byte each.
    return twoBytes ? 2 * n : n;
}

// Appends one span row. It writes a 4-byte header with the span count and the pixel count, then
// each span as (start, end) with end exclusive, then the visible pixels' bytes, then a zero pad
// when those bytes are odd. A 1-byte row with alpha 0,255,255,0,255 and non-zero indexes gives
// spans (1,3) and (4,5) with 3 pixels: 4 + 8 + 3 + 1 = 16 bytes.
void EncodeBitmapSpanRow(const CollectionBitmap& bitmap, u32 row, DynArray<u8>& out)
{
    const u32 w = bitmap.width;
    const u8* line = bitmap.pixels + u64(row) * w * 2;
    bool twoBytes = (bitmap.flags & kBitmapPartialAlpha) != 0;
    // A one-byte pixel of index 0 reads back transparent, as in raw rows: it stays out of
    // the spans, or the bytes written after a read would differ from these.
    auto visible = [&](u32 x) { return line[2 * x] != 0 && (twoBytes || line[2 * x + 1] != 0); };
    // The header's place is kept as an offset into out and filled in through out.data once the
    // counts are known.
    u32 head = out.count;
    PutU16(out, 0);
    PutU16(out, 0);
    u32 spans = 0, pixels = 0;
    for (u32 x = 0; x < w;) {
        if (!visible(x)) {
            ++x;
            continue;
        }
        // A span runs until the first hidden pixel or the end of the row.
        u32 start = x;
        while (x < w && visible(x)) ++x;
        PutU16(out, start);
        PutU16(out, x);
        ++spans;
        pixels += x - start;
    }
    for (u32 x = 0; x < w; ++x) {
        const u8* p = line + 2 * x;
        if (!visible(x)) continue;
        if (twoBytes) {
            u8* o = out.InsertGap(out.count, 2);
            o[0] = StoredTransparency(p[0]);
            o[1] = p[1];
        } else {
            *out.InsertGap(out.count, 1) = p[1];
        }
    }
    u64 pixelBytes = twoBytes ? 2ull * pixels : pixels;
    // The pad keeps each row's length even. DecodeIndexedBitmap skips it because the header pairs
    // kBitmapPaddedRows with kBitmapSpanRows.
    if (pixelBytes & 1) *out.InsertGap(out.count, 1) = 0;
    out.data[head] = u8(spans >> 8);
    out.data[head + 1] = u8(spans);
    out.data[head + 2] = u8(pixels >> 8);
    out.data[head + 3] = u8(pixels);
}

u64 WriteBitmapSpanRows(FILE* stream, const CollectionBitmap& bitmap)
{
    if (!bitmap.pixels) return 0;
    ScopedDynArray<u8> out;
    // All rows go into one buffer and one fwrite. The count is non-zero whenever the height is,
    // because every row has its 4-byte header.
    for (u32 y = 0; y < bitmap.height; ++y) EncodeBitmapSpanRow(bitmap, y, out);
    return WriteBlock(stream, out) ? out.count : 0;
}

// Stores three colour bytes of an 8-byte pixel in the order p[2], p[1], p[0]. Four more (p[6],
// p[5], p[4], p[7]) follow only when bit 0 of p[2] is set. Byte 3, the control byte, is never part
// of a group.
static void PutColorGroup(const u8* p, DynArray<u8>& out)
{
    bool second = (p[2] & 1) != 0;
    u8* o = out.InsertGap(out.count, second ? 7 : 3);
    o[0] = p[2];
    o[1] = p[1];
    o[2] = p[0];
    if (second) {
        o[3] = p[6];
        o[4] = p[5];
        o[5] = p[4];
        o[6] = p[7];
    }
}

// The kind of each item depends on the previous control byte, which starts at 0. After a control
// whose low 5 bits are 0 or 31, the item is a count of up to 255 following pixels whose control
// equals it exactly, followed by their groups only for 31. Otherwise the item is one pixel's
// control byte, plus its group when the low bits are non-zero. Controls 0,0,0,31,31,5 give 03, 31
// with a group, 01 with a group, 05 with a group, then the closing 0.
void EncodeTrueColorBitmap(const u8* pixels, u64 count, DynArray<u8>& out)
{
    u8 control = 0;  // the last control byte; 1 after a run item
    u64 i = 0;
    while (i < count) {
        u8 low = control & 31;
        if (low == 0 || low == 31) {
            // The count may be 0 when the next pixel's control differs. Colour bytes of pixels
            // whose control has low bits 0 are never stored and read back as 0.
            u32 n = 0;
            while (n < 255 && i + n < count && pixels[(i + n) * 8 + 3] == control) ++n;
            *out.InsertGap(out.count, 1) = u8(n);
            if (low == 31)
                for (u32 k = 0; k < n; ++k) PutColorGroup(pixels + (i + k) * 8, out);
            i += n;
            // Control 1 has low bits that are neither 0 nor 31, so the next item is always a
            // single pixel. A run cut at 255 continues through that item.
            control = 1;
        } else {
            const u8* p = pixels + i * 8;
            *out.InsertGap(out.count, 1) = p[3];
            if (p[3] & 31) PutColorGroup(p, out);
            control = p[3];
            ++i;
        }
    }
    *out.InsertGap(out.count, 1) = 0;
}

u64 WriteTrueColorBitmap(FILE* stream, const CollectionBitmap& bitmap)
{
    if (!bitmap.pixels) return 0;
    ScopedDynArray<u8> out;
    EncodeTrueColorBitmap(bitmap.pixels, u64(bitmap.width) * bitmap.height, out);
    return WriteBlock(stream, out) ? out.count : 0;
}

u64 WriteBitmap(FILE* stream, const CollectionBitmap& bitmap)
{
    // The record cannot hold larger sides; writing one would lose the bitmap on reading.
    if (bitmap.width > 32767 || bitmap.height > 32767) return 0;
    CollectionBitmapHeader header;
    u64 total = WriteBitmapHeader(stream, header, bitmap);
    if (!total) return 0;
    u64 pixels = 0;
    // A bitmap without pixels, or with a zero side, gets its header only.
    bool hasPixels = bitmap.pixels && bitmap.width && bitmap.height;
    if (bitmap.bytesPerPixel == 2 && hasPixels) {
        pixels = (bitmap.flags & kBitmapSpanRows) ? WriteBitmapSpanRows(stream, bitmap)
                                                   : WriteBitmapPixelsRaw(stream, bitmap);
        if (!pixels) return 0;
    } else if (bitmap.bytesPerPixel == 8 && hasPixels) {
        pixels = WriteTrueColorBitmap(stream, bitmap);
        if (!pixels) return 0;
    }
    total += pixels;
    // ReadBitmap takes the record size as a u32, so a larger total is reported as failure.
    return total > 0xFFFFFFFFull ? 0 : total;
}

// ---------------------------------------------------------------------------------------
// Reading

namespace {

// Stored pixels, `stride` bytes apart, to (alpha, index) pairs. The choice of stored form
// is made once per call rather than per pixel, so each loop is a plain pass.
TAVIK_PIXEL_LOOP void DecodePixels(const u8* p, u64 count, u32 stride, bool twoBytes, bool fromBrightness,
                                   const ColorTableRecord& table, u8* o)
{
    if (twoBytes) {
        for (u64 i = 0; i < count; ++i, p += stride, o += 2) {
            // This reverses StoredTransparency: stored 0 gives 255 and stored 15 gives 0.
            o[0] = u8(17 * (15 - (p[0] & 15)));
            o[1] = p[1];
        }
    } else if (fromBrightness) {
        for (u64 i = 0; i < count; ++i, p += stride, o += 2) {
            // Alpha is the largest high byte of the index's table colour. For example, the entry
            // (0x8000, 0x4000, 0xFF00) gives 255.
            const u16* c = table.entries[p[0]];
            const u8 r = u8(c[0] >> 8), g = u8(c[1] >> 8), b = u8(c[2] >> 8);
            const u8 m = r > g ? r : g;
            o[0] = m > b ? m : b;
            o[1] = p[0];
        }
    } else {
        for (u64 i = 0; i < count; ++i, p += stride, o += 2) {
            // Index 0 reads as transparent and any other index as fully opaque, because -u8(1)
            // converts to 255.
            o[0] = u8(-u8(p[0] != 0));
            o[1] = p[0];
        }
    }
}

// Whether a record's bytes can hold the rows its header claims (a span row takes at least its
// four counting bytes): checked before any pixels are allocated for it.
bool IndexedRowsFit(const CollectionBitmapHeader& h, u64 left)
{
    if (h.flags & kBitmapSpanRows) return u64(h.height) * 4 <= left;
    const u64 stride = h.depth / 8;
    // A depth below 8 gives stride 0 and fails.
    return stride && u64(h.width) * stride * h.height <= left;
}

}  // namespace

bool DecodeIndexedBitmap(const CollectionBitmapHeader& h, const ColorTableRecord& table, const u8* data, u64 size,
                         u8* out)
{
    const u32 w = h.width, ht = h.height, shift = h.shift;
    if (shift > 2) return false;
    const bool fromBrightness = (h.flags & kStoredAlphaFromBrightness) != 0;
    // The stored form of a pixel is chosen by flag 16 alone; the shift and depth only give
    // the distances between pixels. A 2-byte read from 1-byte slots needs one byte past the
    // last slot, which must still lie in the record.
    const bool twoBytes = (h.flags & kBitmapPartialAlpha) != 0;
    const u32 readBytes = twoBytes ? 2 : 1;
    if (!(h.flags & kBitmapSpanRows)) {
        const u32 stride = h.depth / 8;
        if (stride == 0) return false;
        const u64 rowBytes = u64(w) * stride;
        // With depth 8 and partial alpha, rows take w bytes each, but the last pixel's 2-byte read
        // reaches one byte further.
        const u64 overhang = readBytes > stride ? readBytes - stride : 0;
        if (rowBytes * ht + overhang > size) return false;
        DecodePixels(data, u64(w) * ht, stride, twoBytes, fromBrightness, table, out);
        return true;
    }
    const u32 stride = 1u << shift;
    const u64 overhang = readBytes > stride ? readBytes - stride : 0;
    // Pixels outside every span stay {0, 0}, which is transparent with index 0.
    memset(out, 0, size_t(u64(w) * ht * 2));
    u64 at = 0;
    for (u32 y = 0; y < ht; ++y) {
        // at never passes size, so each size - at comparison stays in range and no sum can wrap.
        if (size - at < 4) return false;
        u32 spans = GetU16(data + at), pixels = GetU16(data + at + 2);
        at += 4;
        u64 spanBytes = u64(spans) * 4;
        u64 pixelBytes = u64(pixels) << shift;
        u64 pad = ((h.flags & kBitmapPaddedRows) && (pixelBytes & 1)) ? 1 : 0;
        if (size - at < spanBytes + pixelBytes + pad) return false;
        if (pixels && size - at - spanBytes - pixelBytes < overhang) return false;
        const u8* spanData = data + at;
        const u8* p = data + at + spanBytes;
        u8* line = out + u64(y) * w * 2;
        u32 covered = 0, previousEnd = 0;
        for (u32 s = 0; s < spans; ++s) {
            u32 start = GetU16(spanData + 4 * s), end = GetU16(spanData + 4 * s + 2);
            // Spans must be ordered, must not overlap and must lie inside the row. Their lengths
            // must add up exactly to the row's pixel count, which is checked after the loop.
            if (start < previousEnd || end < start || end > w) return false;
            // covered never exceeds pixels, so pixels - covered cannot wrap.
            if (end - start > pixels - covered) return false;
            DecodePixels(p, end - start, stride, twoBytes, fromBrightness, table, line + 2 * start);
            p += u64(end - start) * stride;
            covered += end - start;
            previousEnd = end;
        }
        if (covered != pixels) return false;
        at += spanBytes + pixelBytes + pad;
    }
    return true;
}

// Decodes with the same control state as EncodeTrueColorBitmap. Every pixel is zeroed first, so
// pixels without a group read back as zeros apart from their control byte. It returns false when
// the data ends early or a run overruns count; bytes after the last pixel are ignored.
bool DecodeTrueColorBitmap(u8* out, const u8* data, u64 size, u64 count)
{
    u64 at = 0, i = 0;
    u8 control = 0;
    // Reads one colour group into pixel p; false when the data ends first.
    auto group = [&](u8* p) -> bool {
        if (size - at < 3) return false;
        p[2] = data[at];
        p[1] = data[at + 1];
        p[0] = data[at + 2];
        at += 3;
        if (p[2] & 1) {
            if (size - at < 4) return false;
            p[6] = data[at];
            p[5] = data[at + 1];
            p[4] = data[at + 2];
            p[7] = data[at + 3];
            at += 4;
        }
        return true;
    };
    while (i < count) {
        if (at >= size) return false;
        u8 low = control & 31;
        if (low == 0 || low == 31) {
            u32 n = data[at++];
            if (n > count - i) return false;
            u8* p = out + i * 8;
            memset(p, 0, size_t(n) * 8);
            if (low == 31) {
                for (u32 k = 0; k < n; ++k, p += 8) {
                    p[3] = control;
                    if (!group(p)) return false;
                }
            }
            i += n;
            control = 1;
        } else {
            u8* p = out + i * 8;
            memset(p, 0, 8);
            u8 k = data[at++];
            p[3] = k;
            if ((k & 31) && !group(p)) return false;
            control = k;
            ++i;
        }
    }
    return true;
}

CollectionBitmap* ReadBitmap(FILE* stream, u32 size, const ColorTableRecord& table)
{
    if (size < kCollectionBitmapHeaderSize) return nullptr;
    CollectionBitmapHeader h;
    if (!ReadRecords(&h, 1, kCollectionBitmapHeaderDescriptor, stream)) return nullptr;
    // Sides read as signed 16 bits must be positive, which keeps them to 1..32767, the range
    // WriteBitmap accepts.
    if (s16(h.width) <= 0 || s16(h.height) <= 0 || h.shift > 2) return nullptr;
    h.flags &= kStoredFlagMask;
    if (!(h.flags & kBitmapTrueColor)) h.pixelType = 0;
    // Indexed depth must match the shift: 8, 16 or 24 for shifts 0, 1 and 2.
    if (h.pixelType == 0 && h.depth != 8 * h.shift + 8) return nullptr;
    if (h.pixelType > 1) return nullptr;
    u64 pixelCount = u64(h.width) * h.height;
    if (pixelCount > kMaxBitmapPixels) return nullptr;

    u64 left = size - kCollectionBitmapHeaderSize;
    if (!(h.flags & kStoredNoRowTable)) {
        // Height is at least 1 here, so this cannot wrap.
        u64 table = u64(h.height) * 4 - 4;
        if (table > left) return nullptr;
        if (table && fseek(stream, long(table), SEEK_CUR) != 0) return nullptr;
        left -= table;
    }
    // The flag is cleared so that it never reaches the returned bitmap's flags.
    h.flags &= u16(~kStoredNoRowTable);
    // Zero runs code at most 256 pixels in two bytes: a longer claim cannot be real.
    if (h.pixelType == 1 && pixelCount > left * 128 + 256) return nullptr;
    if (h.pixelType == 0 && !IndexedRowsFit(h, left)) return nullptr;

    // An empty remainder still allocates 1 byte, so a null result means only that allocation
    // failed.
    u8* data = static_cast<u8*>(malloc(left ? size_t(left) : 1));
    if (!data) return nullptr;
    if (left && fread(data, size_t(left), 1, stream) != 1) {
        free(data);
        return nullptr;
    }
    u32 bytesPerPixel = h.pixelType == 1 ? 8 : 2;
    u8* pixels = static_cast<u8*>(malloc(size_t(pixelCount * bytesPerPixel)));
    bool ok = pixels != nullptr;
    if (ok) {
        ok = h.pixelType == 1 ? DecodeTrueColorBitmap(pixels, data, left, pixelCount)
                              : DecodeIndexedBitmap(h, table, data, left, pixels);
    }
    free(data);
    if (!ok) {
        free(pixels);
        return nullptr;
    }
    CollectionBitmap* b = new CollectionBitmap();
    b->pixels = pixels;
    b->width = h.width;
    b->height = h.height;
    b->bytesPerPixel = u16(bytesPerPixel);
    // Alpha is already decoded, so the brightness flag is dropped. QuantizeAlpha then snaps alpha
    // to 16 levels and sets kBitmapPartialAlpha from the pixels; it returns at once for 8-byte
    // bitmaps.
    b->flags = h.flags & u16(~kStoredAlphaFromBrightness);
    b->QuantizeAlpha();
    // The caller owns b, and its destructor frees pixels.
    return b;
}
