/*
 * Round-trip tests for the collection bitmap coder. Each test builds either a CollectionBitmap or
 * a big-endian record by hand. Writes go through WriteBitmap into a temporary file and are
 * compared byte for byte. Reads go through ReadBitmap and are compared by pixels and flags. Pixels
 * are {alpha, index} pairs, or eight bytes for true colour, and records are a 52-byte header
 * followed by raw rows, span rows or a run-coded true-colour stream.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "BeBuilder.h"
#include "collection/BitmapCoding.h"
#include "collection/Collection.h"

namespace {

using Bytes = std::vector<u8>;

// Lets BitmapPtr own both the bitmaps built here and the ones ReadBitmap returns.
struct BitmapDeleter {
    void operator()(CollectionBitmap* b) const { delete b; }
};
using BitmapPtr = std::unique_ptr<CollectionBitmap, BitmapDeleter>;

// Sides and pixel size are narrowed to u16 here, so values past 65535 would wrap before the coder
// sees them. The buffer gets at least one byte so that malloc is never asked for zero.
BitmapPtr MakeBitmap(u32 w, u32 h, u16 flags, u32 bpp, const Bytes& pixels)
{
    BitmapPtr b(new CollectionBitmap());
    b->width = u16(w);
    b->height = u16(h);
    b->flags = flags;
    b->bytesPerPixel = u16(bpp);
    b->pixels = static_cast<u8*>(malloc(pixels.size() ? pixels.size() : 1));
    if (!pixels.empty()) memcpy(b->pixels, pixels.data(), pixels.size());
    return b;
}

// WriteBitmap's count goes to result when asked; the tests compare it with the bytes found in the
// file and read 0 as a refused write.
Bytes Write(const CollectionBitmap& b, u64* result = nullptr)
{
    FILE* f = tmpfile();
    u64 n = WriteBitmap(f, b);
    if (result) *result = n;
    Bytes out = ContentOf(f);
    fclose(f);
    return out;
}

// Every read uses this table: 256 entries, all zero but entry 5, whose 16-bit channels hold 10,
// 200 and 30 in their high bytes. The brightness test draws its alpha from entry 5.
ColorTableRecord Table()
{
    ColorTableRecord t;
    memset(&t, 0, sizeof(t));
    t.count = 256;
    t.entries[5][0] = 10 << 8;
    t.entries[5][1] = 200 << 8;
    t.entries[5][2] = 30 << 8;
    return t;
}

// The whole record length is the size limit given to ReadBitmap; a null result means the record
// was refused.
BitmapPtr Read(const Bytes& record)
{
    FILE* f = StreamOf(record);
    ColorTableRecord t = Table();
    BitmapPtr b(ReadBitmap(f, u32(record.size()), t));
    fclose(f);
    return b;
}

// A 52-byte header written field by field.
BeBuilder Header(u32 w, u32 h, u32 bytesPerRow, u32 flags, u32 depth, u32 shift, u32 type)
{
    BeBuilder b;
    // Field offsets are width 0, height 2, bytes per row 4, flags 6, depth 8, shift 14 and type
    // 16. Nine fields take 18 bytes and 34 zeros finish the 52. The malformed-record cases patch
    // these offsets directly.
    b.U16(w).U16(h).U16(bytesPerRow).U16(flags).U16(depth).U16(0).U16(0).U16(shift).U16(type).Zero(34);
    return b;
}

Bytes Pixels(const CollectionBitmap& b)
{
    // Copies PixelByteCount bytes, so the comparisons also cover bytes the reader must clear, such
    // as the index under a transparent pixel.
    return Bytes(b.pixels, b.pixels + b.PixelByteCount());
}

}  // namespace

TEST(BitmapCoding, SpanRowsStoreOnlyTheVisibleRunsAndPadOddRows)
{
    // A span row is a span count, a pixel count, one {start, end} pair per run with end exclusive,
    // the indices of the visible pixels, and a zero byte when that count is odd. All counts are
    // 16-bit big-endian. For example, the second case is 1 span, 1 pixel, span 0 to 1, index 9,
    // then pad 0.
    struct Case {
        Bytes pixels;  // {alpha, index} x 4
        Bytes row;
    } cases[] = {
        {{0, 0, 255, 9, 255, 8, 0, 0}, {0, 1, 0, 2, 0, 1, 0, 3, 9, 8}},
        {{255, 9, 0, 0, 0, 0, 0, 0}, {0, 1, 0, 1, 0, 0, 0, 1, 9, 0}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
        {{255, 1, 0, 0, 255, 2, 255, 3}, {0, 2, 0, 3, 0, 0, 0, 1, 0, 2, 0, 4, 1, 2, 3, 0}},
    };
    for (const Case& c : cases) {
        BitmapPtr b = MakeBitmap(4, 1, kBitmapSpanRows, 2, c.pixels);
        // A one-row record has no row-offset table (height x 4 - 4 is 0), so the row follows the
        // header. The writer adds the padded-rows flag, and since every alpha is 0 or 255 the
        // record uses the one-byte form: depth 8, shift 0.
        Bytes expect = Header(4, 1, 4, kBitmapSpanRows | kBitmapPaddedRows, 8, 0, 0).bytes;
        expect.insert(expect.end(), c.row.begin(), c.row.end());
        u64 n = 0;
        EXPECT_EQ(Write(*b, &n), expect);
        EXPECT_EQ(n, expect.size());
        BitmapPtr back = Read(expect);
        ASSERT_TRUE(back);
        EXPECT_EQ(Pixels(*back), c.pixels);
        EXPECT_EQ(back->flags, kBitmapSpanRows | kBitmapPaddedRows);
    }
}

// One-byte pixels keep index 0 for transparency, so a visible pixel of index 0 reads back
// transparent whichever coding stores it; span rows leave it out of their spans, so that
// what a read gives back writes the same bytes again.
TEST(BitmapCoding, VisibleIndexZeroIsStoredAsTransparentAndWritesStably)
{
    // The second pixel is the visible index 0; asRead shows it coming back as {0, 0}.
    const Bytes pixels = {255, 1, 255, 0, 255, 2, 0, 0};
    const Bytes asRead = {255, 1, 0, 0, 255, 2, 0, 0};
    struct Case {
        const char* what;
        u16 flags;
        Bytes stored;
    } cases[] = {
        {"span rows", kBitmapSpanRows,
         Header(4, 1, 4, kBitmapSpanRows | kBitmapPaddedRows, 8, 0, 0).U16(2).U16(2).U16(0).U16(1).U16(2).U16(3).U8(1).U8(2).bytes},
        {"raw rows", 0, Header(4, 1, 4, 0, 8, 0, 0).Bytes({1, 0, 2, 0}).bytes},
    };
    for (const Case& c : cases) {
        BitmapPtr b = MakeBitmap(4, 1, c.flags, 2, pixels);
        EXPECT_EQ(Write(*b), c.stored) << c.what;
        BitmapPtr back = Read(c.stored);
        ASSERT_TRUE(back) << c.what;
        EXPECT_EQ(Pixels(*back), asRead) << c.what;
        // Rewriting what was read must give the stored bytes again. For span rows the stored form
        // already had 2 spans over 2 pixels, [0,1) and [2,3), with the index-0 pixel outside both.
        EXPECT_EQ(Write(*back), c.stored) << c.what;
    }
}

TEST(BitmapCoding, PartialAlphaIsQuantisedStoredAsTransparencyAndReadBackUnchanged)
{
    // Alphas 200, 0, 255 and 16 quantise to 204, 0, 255 and 17. The invisible pixel loses index 7,
    // and the levels between the ends set the partial-alpha flag.
    BitmapPtr b = MakeBitmap(2, 2, kBitmapSpanRows, 2, {200, 4, 0, 7, 255, 5, 16, 6});
    b->QuantizeAlpha();
    EXPECT_EQ(Pixels(*b), (Bytes{204, 4, 0, 0, 255, 5, 17, 6}));
    EXPECT_TRUE(b->flags & kBitmapPartialAlpha);
    // Partial alpha selects the two-byte form: depth 16, shift 1, each visible pixel stored as {t,
    // index} with t = 15 - alpha / 17. Height 2 brings a 4-byte row-offset table, written here as
    // zeros.
    BeBuilder e = Header(2, 2, 4, kBitmapSpanRows | kBitmapPaddedRows | kBitmapPartialAlpha, 16, 1, 0);
    e.Zero(4);                                             // row-offset table of height x 4 - 4
    e.U16(1).U16(1).U16(0).U16(1).U8(3).U8(4);             // alpha 204 is t = 3
    // The second row keeps both pixels in one span from 0 to 2: alpha 255 gives t 0 and alpha 17
    // gives t 14.
    e.U16(1).U16(2).U16(0).U16(2).U8(0).U8(5).U8(14).U8(6);
    EXPECT_EQ(Write(*b), e.bytes);
    BitmapPtr back = Read(e.bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(*back), Pixels(*b));
    // Span rows are always stored padded, and the reader keeps that flag.
    EXPECT_EQ(back->flags, b->flags | kBitmapPaddedRows);
}

TEST(BitmapCoding, RawRowsStoreIndicesOrTransparencyPairs)
{
    // Without partial alpha a raw row holds one index per pixel, so bytes per row equals the
    // width. The transparent middle pixel is stored as index 0.
    BitmapPtr opaque = MakeBitmap(3, 1, 0, 2, {255, 1, 0, 0, 255, 3});
    Bytes expect = Header(3, 1, 3, 0, 8, 0, 0).Bytes({1, 0, 3}).bytes;
    EXPECT_EQ(Write(*opaque), expect);
    BitmapPtr back = Read(expect);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(*back), Pixels(*opaque));

    BitmapPtr partial = MakeBitmap(2, 1, kBitmapPartialAlpha, 2, {255, 1, 119, 2});
    // With partial alpha each pixel takes a {t, index} pair, so 2 pixels need 4 bytes per row: 255
    // is t 0 and 119 (level 7) is t 8.
    expect = Header(2, 1, 4, kBitmapPartialAlpha, 16, 1, 0).Bytes({0, 1, 8, 2}).bytes;
    EXPECT_EQ(Write(*partial), expect);
    back = Read(expect);
    ASSERT_TRUE(back);
    EXPECT_EQ(Pixels(*back), Pixels(*partial));
}

TEST(BitmapCoding, OneBytePixelsCanTakeAlphaFromBrightness)
{
    // One raw byte per pixel: index 5, then index 0. With flag 0x800 set, the visible index 5 gets
    // its alpha from table entry 5, while index 0 still reads as transparent.
    Bytes record = Header(2, 1, 2, 0x800 | 32, 8, 0, 0).Bytes({5, 0}).bytes;
    BitmapPtr b = Read(record);
    ASSERT_TRUE(b);
    // Brightest channel of (10, 200, 30) is 200, quantised on reading like every alpha.
    EXPECT_EQ(Pixels(*b), (Bytes{204, 5, 0, 0}));
    // The reader drops 0x800 once used, and sets partial alpha because 204 lies between the ends.
    EXPECT_EQ(b->flags & 0x800, 0);
    EXPECT_TRUE(b->flags & kBitmapPartialAlpha);
}

TEST(BitmapCoding, ReaderKeepsOnlyTheKnownHeaderFlags)
{
    // Flag 16 among them reads the pixel as {t, index}: the record holds both bytes.
    Bytes record = Header(1, 1, 1, 0xFFFF & ~0x4000 & ~kBitmapSpanRows, 8, 0, 0).Bytes({0, 7}).bytes;
    // Every unlisted bit must be dropped without refusing the record; only the flags in the
    // expected value survive.
    BitmapPtr b = Read(record);
    ASSERT_TRUE(b);
    // 0xC8F4 less true colour, span rows, the table and brightness flags, and partial alpha,
    // which the quantisation clears for an opaque pixel.
    EXPECT_EQ(b->flags, 0x8000 | kBitmapShadow | kBitmapPaddedRows);
}

TEST(BitmapCoding, TrueColourRunCodingGoldenVectors)
{
    struct Case {
        const char* what;
        Bytes pixels;
        Bytes stream;
    } cases[] = {
        {"300 transparent pixels", Bytes(300 * 8, 0), {255, 0, 44, 0}},
        {"starts opaque", {10, 20, 30, 31, 0, 0, 0, 0}, {0, 31, 30, 20, 10, 0}},
        {"opaque then clear", {10, 20, 30, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 31, 30, 20, 10, 0, 0, 0}},
        {"opaque run, then partial, then clear",
         {1, 2, 4, 31, 0, 0, 0, 0, 5, 6, 8, 31, 0, 0, 0, 0, 7, 7, 6, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
         {0, 31, 4, 2, 1, 1, 8, 6, 5, 0x2F, 6, 7, 7, 0, 0}},
        {"second colour", {1, 2, 5, 16, 9, 8, 7, 0x45, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 16, 5, 2, 1, 7, 8, 9, 0x45, 0, 0}},
    };
    for (const Case& c : cases) {
        // The streams are fixed byte vectors checked in both directions: encoding must reproduce
        // each stream exactly, and decoding it must rebuild every pixel.
        ScopedDynArray<u8> out;
        // The pixel count is the byte count over 8, e.g. 2400 bytes give 300 pixels.
        EncodeTrueColorBitmap(c.pixels.data(), c.pixels.size() / 8, out);
        EXPECT_EQ(Bytes(out.begin(), out.end()), c.stream) << c.what;
        // Prefilling with 0xEE exposes any pixel byte the decoder leaves unwritten, including
        // those of transparent pixels, which must come back as zeros.
        Bytes decoded(c.pixels.size(), 0xEE);
        EXPECT_TRUE(DecodeTrueColorBitmap(decoded.data(), c.stream.data(), c.stream.size(), c.pixels.size() / 8))
            << c.what;
        EXPECT_EQ(decoded, c.pixels) << c.what;
    }
}

TEST(BitmapCoding, TrueColourRecordsIgnoreTheBitmapFlagsAndReadAsEightBytePixels)
{
    Bytes px = {10, 20, 30, 31, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    BitmapPtr b = MakeBitmap(2, 1, kBitmapShadow | kBitmapTrueColor | kBitmapSpanRows, 8, px);
    // The shadow and span-row flags of the bitmap do not reach the record. It carries flags
    // 0x4020, 2 x 8 = 16 bytes per row, depth 64 and type 1, followed by the run-coded stream.
    Bytes expect = Header(2, 1, 16, 0x4020, 64, 0, 1).Bytes({0, 31, 30, 20, 10, 0, 0, 0}).bytes;
    EXPECT_EQ(Write(*b), expect);
    BitmapPtr back = Read(expect);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytesPerPixel, 8);
    // Only kBitmapTrueColor comes back, so shadow and span rows are not restored.
    EXPECT_EQ(back->flags, kBitmapTrueColor);
    EXPECT_EQ(Pixels(*back), px);
    // The depth field does not change the pixel size of a true-colour record.
    Bytes odd = expect;
    // Byte 9 is the low byte of the depth field, changed from 64 to 16.
    odd[9] = 16;
    back = Read(odd);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->bytesPerPixel, 8);
    EXPECT_EQ(Pixels(*back), px);
}

TEST(BitmapCoding, SidesTheRecordCannotHoldFailTheWrite)
{
    // A side of 32768 is past what the record holds, so the write reports 0 bytes; n starts at 1
    // so that 0 shows WriteBitmap set it.
    BitmapPtr wide = MakeBitmap(32768, 1, 0, 2, Bytes(2 * 32768, 255));
    u64 n = 1;
    Write(*wide, &n);
    EXPECT_EQ(n, 0u);
    BitmapPtr widest = MakeBitmap(32767, 1, 0, 2, Bytes(2 * 32767, 255));
    Write(*widest, &n);
    // 32767 opaque pixels in one raw row at one byte each, with no row-offset table for height 1,
    // make 52 + 32767 bytes.
    EXPECT_EQ(n, 52u + 32767u);
}

TEST(BitmapCoding, MalformedRecordsAreRefused)
{
    // A 2x2 span record with a 4-byte row table. Row one starts at offset 56: span count, pixel
    // count at 58, span start at 60, end at 62, then the pair 3, 4. Row two, at 66, has no spans.
    Bytes good = Header(2, 2, 4, kBitmapSpanRows | kBitmapPaddedRows | kBitmapPartialAlpha, 16, 1, 0)
                     .Zero(4).U16(1).U16(1).U16(0).U16(1).U8(3).U8(4).U16(0).U16(0).bytes;
    ASSERT_TRUE(Read(good));
    // Replaces the big-endian 16-bit value at a byte offset in a copy of good.
    auto withU16 = [&](size_t at, u32 v) {
        Bytes b = good;
        b[at] = u8(v >> 8);
        b[at + 1] = u8(v);
        return b;
    };
    struct Case {
        const char* what;
        Bytes record;
    } cases[] = {
        {"shorter than a header", Bytes(good.begin(), good.begin() + 51)},
        {"width 0", withU16(0, 0)},
        {"height past 32767", withU16(2, 0x8000)},
        {"shift 2 with depth 16", withU16(14, 2)},
        {"shift 3", withU16(14, 3)},
        {"depth does not match the shift", withU16(8, 8)},
        {"unknown pixel type", [&] { Bytes b = withU16(6, 0x4000 | 4 | 16 | 64); b[17] = 2; return b; }()},
        {"row table longer than the record", withU16(2, 100)},
        {"span past the width", withU16(52 + 4 + 6, 3)},
        {"spans out of order", Header(4, 1, 8, 4 | 16, 16, 1, 0).U16(2).U16(2).U16(2).U16(3).U16(0).U16(1)
                                   .U8(0).U8(1).U8(0).U8(2).bytes},
        {"pixel count not the spans' sum", withU16(52 + 4 + 2, 2)},
        {"span count past the data", withU16(52 + 4, 40)},
        {"rows missing", Bytes(good.begin(), good.end() - 4)},
        {"raw rows cut short", Header(4, 4, 4, 0, 8, 0, 0).Zero(12).Zero(15).bytes},
        {"true colour cut short", Header(2, 1, 16, 0x4020, 64, 0, 1).Bytes({0, 31, 30, 20}).bytes},
        {"true colour run past the last pixel", Header(2, 1, 16, 0x4020, 64, 0, 1).Bytes({3, 0}).bytes},
        {"true colour claims more pixels than its bytes can code",
         Header(4096, 4096, 0, 0x4020, 64, 0, 1).Bytes({255, 0, 255, 0}).bytes},
    };
    // Each record must be refused outright. Some cases need sums: height 100 asks for a 396-byte
    // row table; the raw 4x4 record has its 12-byte row table but only 15 of its 16 index bytes;
    // 4096 x 4096 pixels are claimed from four stream bytes.
    for (const Case& c : cases) EXPECT_FALSE(Read(c.record)) << c.what;
}

TEST(BitmapCoding, FlagSixteenAloneChoosesTheTwoByteReadingAndTheShiftOnlyTheSpacing)
{
    struct Case {
        const char* what;
        Bytes record;
        bool reads;
        Bytes pixels;  // {alpha, index} x 2 when read
    } cases[] = {
        {"shift 2, depth 24, flag 16: 3-byte slots read as {t, index}",
         Header(2, 1, 6, kBitmapPartialAlpha, 24, 2, 0).Bytes({0, 5, 77, 8, 6, 77}).bytes, true,
         {255, 5, 119, 6}},
        {"shift 2 span row: 4-byte slots",
         Header(2, 1, 6, kBitmapSpanRows | kBitmapPartialAlpha, 24, 2, 0).U16(1).U16(2).U16(0).U16(2)
             .Bytes({0, 5, 77, 77, 8, 6, 77, 77}).bytes,
         true, {255, 5, 119, 6}},
        {"shift 1 without flag 16 reads one index byte per 2-byte slot",
         Header(2, 1, 4, 0, 16, 1, 0).Bytes({7, 99, 0, 42}).bytes, true, {255, 7, 0, 0}},
        {"shift 0 with flag 16 needs the byte after the last slot",
         Header(2, 1, 2, kBitmapPartialAlpha, 8, 0, 0).Bytes({0, 9}).bytes, false, {}},
        {"shift 0 with flag 16 and that byte present",
         Header(2, 1, 2, kBitmapPartialAlpha, 8, 0, 0).Bytes({0, 9, 3}).bytes, true, {255, 9, 102, 3}},
        {"shift 0 span row with flag 16 and no byte past the slots",
         Header(1, 1, 1, kBitmapSpanRows | kBitmapPartialAlpha, 8, 0, 0).U16(1).U16(1).U16(0).U16(1)
             .Bytes({0}).bytes,
         false, {}},
        {"shift 3 is refused", Header(2, 1, 2, 0, 32, 3, 0).Zero(8).bytes, false, {}},
    };
    // A stored t reads back as alpha (15 - t) x 17, so t 8 gives 119 and t 9 gives 102. With flag
    // 16 and shift 0 the slots are one byte but each pixel reads two. The last pixel takes t from
    // its slot and its index from the byte after it, which must lie inside the record. Slot bytes
    // past the two read, such as 77, are skipped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BitmapPtr b = Read(c.record);
        ASSERT_EQ(c.reads, b != nullptr);
        if (!b) continue;
        Bytes px = Pixels(*b);
        // The second pixel is 2 wide in every case; compare the first two pixels.
        EXPECT_EQ(Bytes(px.begin(), px.begin() + 4), c.pixels);
    }
}

TEST(BitmapCoding, QuantizeAlphaClearsIndicesOfInvisiblePixelsAndTracksPartialAlpha)
{
    // Alpha 15 falls to level 0 and loses index 9, while 240 lands on level 15, which is 255. With
    // no middle level left the flag is cleared.
    BitmapPtr b = MakeBitmap(3, 1, kBitmapPartialAlpha, 2, {15, 9, 255, 3, 240, 2});
    b->QuantizeAlpha();
    EXPECT_EQ(Pixels(*b), (Bytes{0, 0, 255, 3, 255, 2}));
    EXPECT_FALSE(b->flags & kBitmapPartialAlpha);
    // A bitmap with only its pixel size set still has the partial-alpha flag cleared.
    BitmapPtr none(new CollectionBitmap());
    none->bytesPerPixel = 2;
    none->flags = kBitmapPartialAlpha;
    none->QuantizeAlpha();
    EXPECT_EQ(none->flags, 0);
    // Eight-byte true-colour pixels are left as they are.
    Bytes tc(8, 0x11);
    BitmapPtr trueColor = MakeBitmap(1, 1, 0, 8, tc);
    trueColor->QuantizeAlpha();
    EXPECT_EQ(Pixels(*trueColor), tc);
}

// Every stored alpha: 16 levels, no index under full transparency, and partial alpha seen
// exactly when a level between the two ends is left.
TEST(BitmapCoding, QuantizeAlphaTakesEveryAlphaToItsLevel)
{
    Bytes px;
    // Each alpha v is paired with index 1 + v % 200, which is never 0, so any cleared index can
    // only come from the quantiser.
    for (u32 v = 0; v < 256; ++v) px.insert(px.end(), {u8(v), u8(1 + v % 200)});
    BitmapPtr all = MakeBitmap(256, 1, 0, 2, px);
    all->QuantizeAlpha();
    for (u32 v = 0; v < 256; ++v) {
        // The level is (v >> 4) x 17, e.g. 200 gives 12 and then 204, and 255 gives 15 and then
        // 255.
        const u8 level = u8((v >> 4) * 17);
        EXPECT_EQ(all->pixels[2 * v], level) << v;
        EXPECT_EQ(all->pixels[2 * v + 1], level ? u8(1 + v % 200) : 0) << v;
    }
    EXPECT_TRUE(all->flags & kBitmapPartialAlpha);
    for (u32 v = 0; v < 256; ++v) {
        BitmapPtr one = MakeBitmap(1, 1, kBitmapPartialAlpha, 2, {u8(v), 9});
        one->QuantizeAlpha();
        // Only alphas 16 to 239 land on levels 1 to 14, the ones that count as partial.
        const bool partial = v >= 16 && v < 240;
        EXPECT_EQ((one->flags & kBitmapPartialAlpha) != 0, partial) << v;
    }
}

// Raw rows are coded through a buffer a piece at a time: a bitmap of many pieces, in the
// one-byte and the two-byte form, reads back pixel for pixel.
TEST(BitmapCoding, RawRowsLargerThanOnePieceReadBackWhole)
{
    // 301 x 97 gives 29197 pixels.
    const u32 w = 301, h = 97;  // 29197 pixels: more than one piece in either form
    for (const bool partial : {false, true}) {
        SCOPED_TRACE(partial ? "two bytes" : "one byte");
        Bytes px;
        for (u32 i = 0; i < w * h; ++i) {
            const u8 index = u8(1 + (i * 7) % 251);
            // Partial alphas are already on the 17-step levels and transparent pixels carry index
            // 0, so the bitmap is exactly what the reader can return.
            const u8 alpha = partial ? u8(((i / 3) % 16) * 17) : (i % 5 ? 255 : 0);
            px.insert(px.end(), {alpha, alpha ? index : u8(0)});
        }
        BitmapPtr b = MakeBitmap(w, h, partial ? kBitmapPartialAlpha : 0, 2, px);
        u64 n = 0;
        const Bytes stored = Write(*b, &n);
        EXPECT_EQ(n, stored.size());
        BitmapPtr back = Read(stored);
        ASSERT_TRUE(back);
        EXPECT_EQ(Pixels(*back), px);
        // A second write from the read-back bitmap must match the first byte for byte.
        EXPECT_EQ(Write(*back), stored);
    }
}

TEST(BitmapCoding, MakeAlphaBinaryOnlyActsOnPartialAlpha)
{
    BitmapPtr plain = MakeBitmap(2, 1, 0, 2, {255, 0, 0, 0});
    // Without the partial-alpha flag it reports false and leaves the pixels alone.
    EXPECT_FALSE(plain->MakeAlphaBinary());
    EXPECT_EQ(Pixels(*plain), (Bytes{255, 0, 0, 0}));
    BitmapPtr partial = MakeBitmap(3, 1, kBitmapPartialAlpha, 2, {17, 4, 136, 0, 0, 0});
    // In the expected bytes, the faint alpha 17 over index 4 turns fully opaque, while index 0
    // ends transparent even at alpha 136; the flag is then cleared.
    EXPECT_TRUE(partial->MakeAlphaBinary());
    EXPECT_EQ(Pixels(*partial), (Bytes{255, 4, 0, 0, 0, 0}));
    EXPECT_FALSE(partial->flags & kBitmapPartialAlpha);
}
