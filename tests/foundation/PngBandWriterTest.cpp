/*
 * Checks that a PNG written in bands has IDAT data that inflates to the same filtered rows as a
 * plain libpng write, and the same other chunks, for each image format and for shapes around the
 * band size. Chunks walks and CRC-checks a file's chunks. ImageData joins and inflates the IDAT
 * payloads. MakeMixedPicture gives rows on which libpng picks different filters. The fixture
 * writes through WritePngWith into its temporary folder with banded or libpng-only options, and
 * ExpectReadsBack loads each result with the project's reader and, where installed, ImageMagick
 * and pngcheck.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <csignal>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "foundation/FileRecord.h"
#include "foundation/PngFile.h"
#include "tests/foundation/FileTestSupport.h"

namespace {

// One PNG chunk: its four-letter type and its payload, without the length and CRC fields around
// them.
struct Chunk {
    std::string type;
    Bytes data;
};

// Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths and CRCs; p must
// point at four readable bytes.
u32 Get32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// The chunks of a PNG file; a bad signature, length or CRC fails the calling test.
std::vector<Chunk> Chunks(const Bytes& file)
{
    std::vector<Chunk> out;
    static const u8 kSignature[8] = {0x89, 'P', 'N', 'G', 13, 10, 26, 10};
    EXPECT_TRUE(file.size() >= 8 && memcmp(file.data(), kSignature, 8) == 0);
    size_t p = 8;
    // Besides its payload, each chunk takes 12 bytes: length, type and CRC, four bytes each. The
    // loop stops when fewer than that remain.
    while (p + 12 <= file.size()) {
        u32 n = Get32(&file[p]);
        // A length that runs past the end stops the walk, and the check after the loop then
        // reports the leftover bytes. Writing it as a subtraction keeps a huge n from overflowing
        // p + 12 + n.
        if (n > file.size() - p - 12) break;
        Chunk c{std::string(reinterpret_cast<const char*>(&file[p + 4]), 4), Bytes(&file[p + 8], &file[p + 8] + n)};
        // The CRC covers the type and the payload, n + 4 bytes starting at the type, but not the
        // length field.
        EXPECT_EQ(Get32(&file[p + 8 + n]), u32(crc32(0, &file[p + 4], n + 4))) << c.type << " at " << p;
        out.push_back(c);
        p += 12 + n;
    }
    EXPECT_EQ(p, file.size()) << "bytes after the last whole chunk";
    return out;
}

// The zlib stream of the IDAT chunks inflated; empty when it is not one valid stream.
Bytes ImageData(const std::vector<Chunk>& chunks)
{
    // The IDAT payloads are joined in file order, because a banded file splits one zlib stream
    // across several chunks.
    Bytes z;
    for (const Chunk& c : chunks)
        if (c.type == "IDAT") z.insert(z.end(), c.data.begin(), c.data.end());
    z_stream s = {};
    if (inflateInit(&s) != Z_OK) return Bytes();
    Bytes out;
    u8 buf[65536];
    s.next_in = z.data();
    s.avail_in = uInt(z.size());
    int r;
    // Inflates into a 64 KiB buffer at a time and keeps whatever each call produced, until inflate
    // returns anything other than Z_OK.
    do {
        s.next_out = buf;
        s.avail_out = sizeof(buf);
        r = inflate(&s, Z_NO_FLUSH);
        out.insert(out.end(), buf, buf + (sizeof(buf) - s.avail_out));
    } while (r == Z_OK);
    // Only a stream that reached its end with no input left over counts. Trailing bytes or a
    // truncated stream give an empty result.
    bool whole = r == Z_STREAM_END && s.avail_in == 0;
    inflateEnd(&s);
    return whole ? out : Bytes();
}

// A picture whose rows suit different filters: smooth ramps, noise, flat runs and stripes.
void MakeMixedPicture(Image& img, u32 w, u32 h, u32 format)
{
    ASSERT_TRUE(img.Create(w, h, format, nullptr));
    u32 bpp = u32(Image::BytesPerPixel(format));
    u32 seed = 12345;
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < bpp; ++c) {
                // A linear congruential step, taken for every byte from the fixed start 12345, so
                // the noise rows are the same on every call.
                seed = seed * 1103515245u + 12345u;
                u8 v;
                // Rows come in groups of three and cycle through four kinds: rows 0-2 are a ramp,
                // 3-5 noise, 6-8 steps nine pixels wide, and 9-11 alternating stripes.
                switch ((y / 3) % 4) {
                case 0: v = u8(x * 3 + y * 2 + c * 40); break;
                case 1: v = u8(seed >> 16); break;
                case 2: v = u8(c * 60 + (x / 9) * 5); break;
                default: v = u8((x % 2) * 200 + y); break;
                }
                // Along a single row or column, values that halve at each step: the Average
                // filter would win there, but libpng leaves it out for such images.
                if (w == 1 || h == 1) v = u8((200 + c * 10) >> ((x + y) % 8));
                // Indexed values are kept below 32, so each one names an entry of the 32-colour
                // palette set below.
                if (format == kImageIndexed) v &= 31;
                img.pixels[(u64(y) * w + x) * bpp + c] = v;
            }
    if (format == kImageIndexed) {
        Rgb pal[32];
        for (int i = 0; i < 32; ++i) pal[i] = {u8(i * 8), u8(255 - i * 7), u8(i * 3 + 1)};
        ASSERT_TRUE(img.SetPalette(32, pal));
    }
}

// Writes images into its temporary folder under names made unique by the counter n.
class PngBandWriterTest : public TempFolderTest {
protected:
    // The bytes WritePngWith writes for the image; empty when it fails.
    Bytes Write(const Image& img, const PngWriteOptions& options)
    {
        std::string path = Path(("w" + std::to_string(n++) + ".png").c_str());
        FileRecord rec;
        rec.kind = kFileKindImage;
        rec.format = kFileFormatPng;
        EXPECT_TRUE(rec.image.CopyFrom(img, img.format));
        rec.stream = fopen(path.c_str(), "wb");
        EXPECT_NE(rec.stream, nullptr);
        // WritePngWith runs only with an open stream. A failed fclose also counts as a failure,
        // since buffered bytes may not have reached the file.
        u32 ok = rec.stream && WritePngWith(rec, options);
        if (rec.stream && fclose(rec.stream) != 0) ok = 0;
        rec.stream = nullptr;
        return ok ? ReadFile(path) : Bytes();
    }
    // Options that band every image (bandedFrom 0), with the given band size in bytes and the
    // given thread count.
    static PngWriteOptions Banded(u64 bandBytes, u32 threads)
    {
        PngWriteOptions o;
        o.bandedFrom = 0;
        o.bands.bandBytes = bandBytes;
        o.bands.threads = threads;
        return o;
    }
    // With bandedFrom at the largest u64, no image is large enough for bands, so the write goes
    // through libpng alone.
    static PngWriteOptions LibpngAlone()
    {
        PngWriteOptions o;
        o.bandedFrom = ~u64(0);
        return o;
    }
    std::string Keep(const Bytes& file)
    {
        std::string path = Path(("k" + std::to_string(n++) + ".png").c_str());
        WriteFile(path, file);
        return path;
    }
    // Checks that our reader, ImageMagick and pngcheck (where installed) all read img back.
    void ExpectReadsBack(const Bytes& file, const Image& img)
    {
        std::string path = Keep(file);
        FileRecord rec(path.c_str());
        ASSERT_TRUE(rec.Load());
        EXPECT_EQ(rec.image.format, img.format);
        EXPECT_TRUE(Image::Equals(rec.image, img));
        if (RequireThirdPartyTool("convert")) {
            std::string raw = path + ".rgba";
            // ImageMagick writes raw 8-bit RGBA, which is compared with what Rgba builds from img.
            ASSERT_TRUE(RunQuiet("convert '" + path + "' -depth 8 rgba:'" + raw + "'"));
            EXPECT_TRUE(ReadFile(raw) == Rgba(img)) << "ImageMagick reads other pixels from " << path;
        }
        if (RequireThirdPartyTool("pngcheck")) {
            EXPECT_TRUE(RunQuiet("pngcheck -q '" + path + "'")) << Capture("pngcheck '" + path + "'");
        }
    }
    // Expands each format to four bytes per pixel with opaque alpha: a palette entry's colour, a
    // grey value repeated three times, or RGB. Any other format is copied as four bytes.
    static Bytes Rgba(const Image& img)
    {
        Bytes out;
        u64 n = u64(img.width) * img.height;
        for (u64 i = 0; i < n; ++i) {
            const u8* p = img.pixels + i * u32(Image::BytesPerPixel(img.format));
            switch (img.format) {
            case kImageIndexed: {
                Rgb c = img.palette[*p];
                out.insert(out.end(), {c.r, c.g, c.b, 255});
                break;
            }
            case kImageAlpha: out.insert(out.end(), {p[0], p[0], p[0], 255}); break;
            case kImageRgb: out.insert(out.end(), {p[0], p[1], p[2], 255}); break;
            default: out.insert(out.end(), p, p + 4); break;
            }
        }
        return out;
    }

    // Counter for file names, so each write and each kept file in a test gets its own path.
    int n = 0;
};

const u32 kFormats[] = {kImageIndexed, kImageAlpha, kImageRgb, kImageRgba};

}  // namespace

TEST_F(PngBandWriterTest, BandedFilesHoldLibpngsFilteredRowsAndItsOtherChunks)
{
    // Sizes around the band of 8 rows of 20 pixels (bandBytes is a whole number of rows, so
    // 8 rows fill it exactly), a single row and a single column, which libpng filters with
    // fewer filters.
    struct Case { u32 w, h, bands; } cases[] = {
        {20, 8, 1}, {20, 9, 2}, {20, 16, 2}, {20, 17, 3}, {37, 40, 0}, {300, 1, 1}, {1, 300, 0}, {1, 1, 1},
    };
    for (u32 format : kFormats) {
        // A row of 20 pixels plus its filter byte; eight such rows make one band. For RGB that is
        // 20 * 3 + 1 = 61 bytes a row and a band of 488 bytes.
        u64 stride = 20u * u32(Image::BytesPerPixel(format)) + 1;
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "format " << format << ", " << c.w << " x " << c.h);
            Image img = {};
            MakeMixedPicture(img, c.w, c.h, format);
            PngWriteOptions banded = Banded(stride * 8, 3);
            // A bands value of 0 skips the count check for that case.
            if (c.bands) {
                EXPECT_EQ(PngBandWriter(img, banded.bands).BandCount(), c.bands);
            }
            Bytes ours = Write(img, banded);
            Bytes theirs = Write(img, LibpngAlone());
            ASSERT_FALSE(ours.empty());
            std::vector<Chunk> a = Chunks(ours), b = Chunks(theirs);
            // Compares the non-IDAT chunks first by the order of their types and then payload by
            // payload, since only the IDAT split may differ between the two files.
            auto withoutIdat = [](std::vector<Chunk> v) {
                std::string types;
                std::vector<Chunk> rest;
                for (Chunk& k : v)
                    if (k.type != "IDAT") rest.push_back(k);
                for (const Chunk& k : rest) types += k.type + " ";
                return std::make_pair(types, rest);
            };
            auto ra = withoutIdat(a), rb = withoutIdat(b);
            EXPECT_EQ(ra.first, rb.first);
            for (size_t i = 0; i < ra.second.size() && i < rb.second.size(); ++i)
                EXPECT_TRUE(ra.second[i].data == rb.second[i].data) << ra.second[i].type;
            // The banded IDAT data must inflate as one stream to the same rows as libpng's, filter
            // bytes included.
            Bytes rows = ImageData(a);
            ASSERT_FALSE(rows.empty()) << "the joined bands are not one zlib stream";
            EXPECT_TRUE(rows == ImageData(b)) << "other filters than libpng's";
            ExpectReadsBack(ours, img);
            img.Free();
        }
    }
}

TEST_F(PngBandWriterTest, TheFilterChoiceIsExercisedByTheMixedPicture)
{
    Image img = {};
    MakeMixedPicture(img, 64, 48, kImageRgb);
    Bytes rows = ImageData(Chunks(Write(img, Banded(4096, 2))));
    ASSERT_EQ(rows.size(), 48u * (64 * 3 + 1));
    std::set<u8> used;
    // The first byte of each inflated row is that row's filter type; each row is 64 * 3 + 1 = 193
    // bytes.
    for (u32 y = 0; y < 48; ++y) used.insert(rows[y * (64 * 3 + 1)]);
    EXPECT_GE(used.size(), 3u) << "the picture should make libpng pick several filters";
    img.Free();
}

TEST_F(PngBandWriterTest, TheBytesAreTheSameWhateverTheThreadCount)
{
    for (u32 format : kFormats) {
        SCOPED_TRACE(format);
        Image img = {};
        MakeMixedPicture(img, 301, 97, format);
        PngWriteOptions one = Banded(2000, 1);
        // A band size of 2000 with 301-pixel rows gives more than ten bands, so even 8 threads
        // have more bands than threads.
        ASSERT_GT(PngBandWriter(img, one.bands).BandCount(), 10u);
        EXPECT_EQ(PngBandWriter(img, one.bands).ThreadCount(), 1u);
        Bytes single = Write(img, one);
        ASSERT_FALSE(single.empty());
        for (u32 threads : {2u, 3u, 8u, 0u}) {
            SCOPED_TRACE(threads);
            // Every thread count must give the same file as one thread, byte for byte.
            EXPECT_TRUE(Write(img, Banded(2000, threads)) == single);
        }
        img.Free();
    }
}

TEST_F(PngBandWriterTest, LargeImagesAreBandedByDefaultAndStayAboutAsSmall)
{
    // A little over the size from which bands pay, with the default band size.
    Image img = {};
    MakeMixedPicture(img, 700, 520, kImageRgb);
    PngWriteOptions defaults;
    // The filtered data, 2101-byte rows times 520 rows = 1,092,520 bytes, must be above the
    // default threshold.
    ASSERT_GT(u64(700 * 3 + 1) * 520, defaults.bandedFrom);
    EXPECT_GT(PngBandWriter(img, defaults.bands).BandCount(), 1u);
    Bytes ours = Write(img, defaults);
    Bytes theirs = Write(img, LibpngAlone());
    ASSERT_FALSE(ours.empty());
    std::vector<Chunk> chunks = Chunks(ours);
    EXPECT_GT(chunks.size(), 4u) << "one IDAT chunk per band";
    EXPECT_TRUE(ImageData(chunks) == ImageData(Chunks(theirs)));
    // The banded file may be at most 1% larger than libpng's single stream.
    EXPECT_LE(ours.size(), theirs.size() + theirs.size() / 100);
    ExpectReadsBack(ours, img);
    img.Free();
}

TEST_F(PngBandWriterTest, AWriteThatFailsIsReportedWithEveryThreadStopped)
{
    Image img = {};
    MakeMixedPicture(img, 400, 300, kImageRgba);
    for (u32 threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        FileRecord rec;
        rec.kind = kFileKindImage;
        rec.format = kFileFormatPng;
        ASSERT_TRUE(rec.image.CopyFrom(img, img.format));
        // Writes to /dev/full fail with no space left, so both the one-thread and the four-thread
        // path must report failure.
        rec.stream = fopen("/dev/full", "wb");
        ASSERT_NE(rec.stream, nullptr);
        EXPECT_FALSE(WritePngWith(rec, Banded(4096, threads)));
        fclose(rec.stream);
        rec.stream = nullptr;
    }
    img.Free();
}

TEST_F(PngBandWriterTest, ASaveThatFillsTheDiskKeepsThePreviousFile)
{
    std::string target = Path("keep.png");
    WriteFile(target, Bytes{'o', 'l', 'd'});
    FileRecord rec(target.c_str());
    rec.kind = kFileKindImage;
    rec.format = kFileFormatPng;
    MakeMixedPicture(rec.image, 800, 600, kImageRgba);
    ASSERT_GT(PngBandWriter(rec.image, PngBandOptions()).BandCount(), 4u);
    // Caps the file size at 100000 bytes so the save fails partway. SIGXFSZ is ignored so that
    // going over the limit fails the write instead of ending the process.
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit small = old;
    small.rlim_cur = 100000;
    void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    u32 ok = rec.Save();
    // The limit and the signal handler are restored before the checks run.
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok);
    // The old contents must survive, and no temporary file may remain beside keep.png.
    EXPECT_TRUE(ReadFile(target) == (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(Capture("ls -A '" + dir + "'"), "keep.png\n");
}
