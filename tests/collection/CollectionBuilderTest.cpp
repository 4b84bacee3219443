// Building a collection from a folder of sequence folders, written as a local tag and read
// back with the collection reader.
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include "codex/LocalFolder.h"
#include "collection/Collection.h"
#include "collection/CollectionBuilder.h"
#include "foundation/StringUtil.h"
#include "tests/codex/CodexFixture.h"
#include "tests/collection/BuildSourceFolder.h"

namespace {

// The group code under which built collections are stored; it is used below to find their files
// and tags.
const u32 kColl = FourCC(".256");

// --- Folder names, scripts and name lists ----------------------------------------------------

TEST(SequenceScriptTest, FolderNamesGiveTheSequenceNameAndDimensions)
{
    // ok is the parser's result. On failure the name is still set and both numbers come back 0.
    // Only a final (views,frames) pair counts: text after it, as in "walk(8,10) old", is dropped,
    // earlier parentheses stay in the name, and a single number, as in run(4), is no pair.
    struct Case {
        const char* folder;
        int ok;
        const char* name;
        s32 views, frames;
    } cases[] = {
        {"walk(8,10)", 1, "walk", 8, 10},
        {"walk(8,10) old", 1, "walk", 8, 10},
        {"walk", 0, "walk", 0, 0},
        {"a(b)(2, 3)", 1, "a(b)", 2, 3},
        {"run(4)", 0, "run(4)", 0, 0},
        {"x(-1,2)", 1, "x", -1, 2},
        // Numbers past 32 bits read as the largest value, the same in both builds: the
        // builder then refuses them as sizes.
        {"walk(4294967297,2)", 1, "walk", 2147483647, 2},
        {"walk(2,99999999999999999999999)", 1, "walk", 2, 2147483647},
        {"walk(-4294967297,2)", 1, "walk", -2147483647 - 1, 2},
        {"walk(+3, 4)", 1, "walk", 3, 4},
    };
    for (const Case& c : cases) {
        std::string name;
        // Both numbers start at 7, so the test shows the parser writes them on failure too.
        s32 v = 7, f = 7;
        EXPECT_EQ(ParseFolderDimensions(c.folder, &name, &v, &f), c.ok) << c.folder;
        EXPECT_EQ(name, c.name) << c.folder;
        EXPECT_EQ(v, c.views) << c.folder;
        EXPECT_EQ(f, c.frames) << c.folder;
    }
}

TEST(SequenceScriptTest, ScriptsReadFrameListsOrderAndAlignment)
{
    // Frame numbers are written from 1 and stored from 0, so 0 becomes −1, the same as ~ (a blank
    // frame). Commas and whitespace both separate numbers, a group left open still yields its
    // numbers, and a second "(" continues the same list. FramesThenViews gives order 1,
    // ViewsThenFrames 2, and an unknown or missing word 0. Keywords match in any case.
    struct Case {
        const char* text;
        std::vector<s32> frames;
        u32 order, align;
    } cases[] = {
        {"(1 2 3 2 1)", {0, 1, 2, 1, 0}, 0, 0},
        {"(1 ~ 3)\n", {0, -1, 2}, 0, 0},
        {"  (1,2\r\n(0 12)x", {0, 1, -1, 11}, 0, 0},
        {"(4", {3}, 0, 0},
        {"BitmapOrder FramesThenViews\nalignindividually yes", {}, 1, 1},
        {"bitmaporder viewsthenframes\r\nAlignIndividually 0", {}, 2, 0},
        {"BitmapOrder Sideways\nBitmapOrder\nAlignIndividually T", {}, 0, 1},
        {"(99999999999999)", {0x7FFFFFFE}, 0, 0},
    };
    for (const Case& c : cases) {
        SequenceScript s{};
        ParseScriptText(c.text, strlen(c.text), &s);
        // A frame number too large for 32 bits reads as 0x7FFFFFFF and, made 0-based, gives
        // 0x7FFFFFFE.
        EXPECT_EQ(s.frameList, c.frames) << c.text;
        EXPECT_EQ(s.bitmapOrder, c.order) << c.text;
        EXPECT_EQ(s.alignIndividually, c.align) << c.text;
    }
    // The spellings shown count as true in any case. A longer word such as "yess", or another
    // digit, is false.
    for (const char* t : {"1", "t", "TRUE", "y", "Yes"}) EXPECT_TRUE(ParseBoolCollection(t)) << t;
    for (const char* t : {"0", "", "no", "yess", "2"}) EXPECT_FALSE(ParseBoolCollection(t)) << t;
}

TEST(SequenceScriptTest, TransposeTurnsFramesThenViewsIntoCellOrder)
{
    std::vector<std::string> names = {"v0f0", "v0f1", "v0f2", "v1f0", "v1f1", "v1f2"};
    // With 2 views, a list of view 0's frames followed by view 1's frames becomes, cell by cell,
    // each frame's two views side by side.
    TransposeNameList(names, 2);
    EXPECT_EQ(names, (std::vector<std::string>{"v0f0", "v1f0", "v0f1", "v1f1", "v0f2", "v1f2"}));
    std::vector<std::string> odd = {"a", "b", "c", "d", "e"};
    TransposeNameList(odd, 2);
    // Five names for 2 views make only 2 full frames. The fifth name falls outside them, and its
    // slot comes back empty.
    EXPECT_EQ(odd, (std::vector<std::string>{"a", "c", "b", "d", ""}));
}

TEST(SequenceScriptTest, AlphaNamesAndCleanFolderNames)
{
    // ".alpha" matches in any case, but it needs a stem before it.
    EXPECT_TRUE(IsAlphaImageName("walk01.alpha.bmp"));
    EXPECT_TRUE(IsAlphaImageName("w.ALPHA.png"));
    EXPECT_FALSE(IsAlphaImageName(".alpha.bmp"));
    EXPECT_FALSE(IsAlphaImageName("walk01.bmp"));
    // Slashes become underscores, and ".." or an empty name becomes a single underscore. "..x" is
    // left as it is.
    EXPECT_EQ(CleanFolderName("a/b"), "a_b");
    EXPECT_EQ(CleanFolderName(".."), "_");
    EXPECT_EQ(CleanFolderName(""), "_");
    EXPECT_EQ(CleanFolderName("..x"), "..x");
}

// --- Builds ------------------------------------------------------------------------------------

class CollectionBuilderTest : public CodexTest {
public:
    void SetUp() override
    {
        // Built tags go to the local folder under this test's root. Source folders go in
        // root/source/, which starts empty.
        CodexTest::SetUp();
        ASSERT_TRUE(SetLocalFolder(Local().c_str()));
        source = root + "source/";
        std::filesystem::create_directories(source);
    }
    void TearDown() override
    {
        // The fixture owns read. It is deleted here and before each new build.
        delete read;
        CodexTest::TearDown();
    }

    // Writes count images <stem>01.bmp ... into folder, image k with its box at (k, 0) so that
    // every image differs; the stem's first letter tints the palette.
    void WriteImages(const std::string& folder, u32 count, const char* stem = "img", u32 format = kFileFormatBmp)
    {
        for (u32 k = 0; k < count; ++k) {
            SourceImage s;
            s.width = 40;
            s.height = 8;
            s.fill = 2;
            s.ink = u8(3 + k % 12);
            // The stem's first letter sets the hue, so images of other stems with the same number
            // differ in colour.
            s.hue = u8(stem[0]);
            // Each image's box sits one pixel further right, so the images in a folder differ from
            // one another.
            s.boxX = k;
            s.boxW = 2;
            const char* ext = format == kFileFormatPng ? "png" : format == kFileFormatTiff ? "tif" : "bmp";
            char name[64];
            snprintf(name, sizeof name, "%s%02u.%s", stem, k + 1, ext);
            ASSERT_TRUE(WriteIndexedImage(source + folder + "/" + name, s, format));
        }
    }

    BuildResult Build(const char* name = "Walker", u32 order = kOrderViewsThenFrames, s32 x = 0, s32 y = 0,
                      bool invert = false, u32 id = kNoTagId)
    {
        // CountStep receives this fixture as its context and counts every progress step the
        // builder reports.
        BuildCollectionArgs args{id, name, source.c_str(), order, x, y, invert, &CountStep, this};
        BuildResult r = BuildCollection(args, &written);
        // The previous read-back is dropped first, so a build that writes nothing leaves read
        // null.
        delete read;
        read = nullptr;
        if (r == kBuildWritten) {
            TagHeader h;
            // The written tag is loaded back through the collection reader, so the checks see what
            // the file holds. Its reader is then closed.
            read = LoadCollection(OpenTag(written, &h), &h);
            CloseTagReader(written);
        }
        return r;
    }
    static void CountStep(void* context) { ++static_cast<CollectionBuilderTest*>(context)->steps; }

    // The bitmap index shown in a cell, -1 for none.
    int Cell(u32 sequence, u32 frame, u32 view) const
    {
        CollectionBitmap* b = read->GetSequence(sequence)->GetBitmap(frame, view);
        // IndexOfBitmap gives the bitmap's position in the collection, which BitmapName turns back
        // into a name.
        return b ? read->IndexOfBitmap(b) : -1;
    }
    std::string BitmapName(int index) const { return read->GetBitmap(u32(index))->name; }
    std::vector<std::string> Lines(u32 level) const
    {
        std::vector<std::string> out;
        for (const LogLine& l : logs)
            if (l.level == level && l.category.rfind("BuildCollection", 0) == 0) out.push_back(l.text);
        return out;
    }

    std::string source;
    TagEntry* written = nullptr;
    Collection* read = nullptr;
    u32 steps = 0;
};

// A build that fails says why, for the box after "Failed to create the new collection.": the
// folder or file at fault and what was expected, so that a folder of plain images is not just
// "failed".
TEST_F(CollectionBuilderTest, AFailedBuildNamesItsCause)
{
    // A true-colour image, as most programs save them: no palette.
    auto writePlain = [](const std::string& path, u32 format) {
        // The folder is made first; the image is 8 x 8 RGB with every byte 200, saved in the given
        // format.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        FileRecord r(path.c_str());
        r.kind = kFileKindImage;
        r.format = format;
        std::vector<u8> pixels(8 * 8 * 3, 200);
        ASSERT_TRUE(r.image.Create(8, 8, kImageRgb, pixels.data()));
        ASSERT_TRUE(r.Save());
    };
    // The tail shared by the messages for a folder without sequence folders. When files are
    // present, their count comes first, as in "holds 2 files but".
    const std::string noSequences =
        "no sequence folders: the images go in sub-folders named after their sequence, views and frames, as in "
        "walk(8,10), holding 8-bit color indexed images.";
    struct Case {
        const char* what;
        std::function<void(const std::string&)> write;
        std::string cause;  // with "<source>" for the source folder
    } cases[] = {
        {"plain images in the folder itself",
         [&](const std::string& s) {
             writePlain(s + "walk01.png", kFileFormatPng);
             writePlain(s + "walk02.bmp", kFileFormatBmp);
         },
         "The folder '<source>' holds 2 files but " + noSequences},
        {"an empty folder", [](const std::string&) {}, "The folder '<source>' holds " + noSequences},
        {"plain images in a sequence folder",
         [&](const std::string& s) {
             writePlain(s + "walk(1,2)/walk01.png", kFileFormatPng);
             writePlain(s + "walk(1,2)/walk02.png", kFileFormatPng);
         },
         "The color bitmap file '<source>walk(1,2)/walk01.png' was not 8-bit color indexed."},
        {"a sequence folder without views and frames",
         [](const std::string& s) { ASSERT_TRUE(WriteIndexedImage(s + "pngs/walk01.bmp", SourceImage{})); },
         "The sub-folder 'pngs' of '<source>' is no sequence folder: its name must end in the sequence's views and "
         "frames, as in walk(8,10)."},
        {"alpha images missing",
         [](const std::string& s) {
             ASSERT_TRUE(WriteIndexedImage(s + "walk(2,1)/w0.bmp", SourceImage{}));
             ASSERT_TRUE(WriteIndexedImage(s + "walk(2,1)/w1.bmp", SourceImage{}));
             ASSERT_TRUE(WriteAlphaImage(s + "walk(2,1)/w0.alpha.bmp", SourceImage{}, 255));
         },
         "Found 1 alphas for sequence 'walk', expected 2."},
        {"two sequences refused",
         [&](const std::string& s) {
             // Both folders fail. The expected cause names run, which comes first, and counts
             // walk's failure as one more problem.
             writePlain(s + "run(1,1)/run01.bmp", kFileFormatBmp);
             writePlain(s + "walk(1,1)/walk01.bmp", kFileFormatBmp);
         },
         "The color bitmap file '<source>run(1,1)/run01.bmp' was not 8-bit color indexed. The Log Viewer names 1 "
         "more problem."},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string folder = root + "case" + std::to_string(n++) + "/";
        std::filesystem::create_directories(folder);
        c.write(folder);
        std::string expected = c.cause;
        // Replaces every "<source>" (8 characters) with this case's folder. The folder ends in
        // "/", so paths read "<folder>walk(1,2)/...".
        for (size_t at; (at = expected.find("<source>")) != std::string::npos;) expected.replace(at, 8, folder);
        // No progress callback or context for these builds.
        BuildCollectionArgs args{kNoTagId, "Walker", folder.c_str(), kOrderViewsThenFrames, 0, 0, false, nullptr,
                                 nullptr};
        std::string cause;
        // Cleared so that Lines(1) sees only this build's error lines.
        logs.clear();
        // Every case ends as nothing to build, and the reason comes back through the third
        // argument.
        EXPECT_EQ(kBuildNothingToBuild, BuildCollection(args, &written, &cause));
        EXPECT_EQ(expected, cause);
        EXPECT_FALSE(Lines(1).empty()) << "the cause is logged too, and the Log Viewer comes forward";
    }
}

TEST_F(CollectionBuilderTest, SequencesBecomeCellsInViewOrderWithNamesAndLogLines)
{
    // By Build's default order, views then frames, img01 and img02 are frame 0's two views.
    WriteImages("walk(2,3)", 6);
    // Text after the parentheses is accepted, and PNG sources are read as well.
    WriteImages("idle(1,1) old", 1, "still", kFileFormatPng);
    // A folder without dimensions is logged as an error and skipped, and the build still succeeds.
    WriteImages("notes", 1);
    ASSERT_EQ(Build(), kBuildWritten);
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->name), "Walker");
    ASSERT_EQ(read->GetSequenceCount(), 2u);
    // Sequences come in name order, so idle comes before walk.
    EXPECT_STREQ(read->GetSequence(0)->name, "idle");
    EXPECT_STREQ(read->GetSequence(1)->name, "walk");
    EXPECT_EQ(read->GetBitmapCount(), 7u);
    Sequence* walk = read->GetSequence(1);
    EXPECT_EQ(walk->GetViewCount(), 2u);
    EXPECT_EQ(walk->GetFrameCount(), 3u);
    for (u32 f = 0; f < 3; ++f)
        for (u32 v = 0; v < 2; ++v) EXPECT_EQ(BitmapName(Cell(1, f, v)), FormatString("img%02u", f * 2 + v + 1).c_str());
    EXPECT_EQ(BitmapName(Cell(0, 0, 0)), "still01");
    // One step per imported image: 6 from walk and 1 from idle. The image in notes adds none.
    EXPECT_EQ(steps, 7u);
    EXPECT_TRUE(Logged("Begin BuildCollection log for 'Walker'"));
    EXPECT_TRUE(Logged("scanning sequence folder 'walk'\n"));
    EXPECT_TRUE(Logged("ERROR: the sequence folder 'notes' had invalid dimensions"));
    EXPECT_TRUE(Logged("Writing collection data to disk..."));
    EXPECT_TRUE(Logged("ok.\n"));
    // "elpased" is matched as the log spells it.
    EXPECT_TRUE(Logged("elpased"));
}

TEST_F(CollectionBuilderTest, RegistrationPointsKeepTheDialogPointOnTheUncroppedImage)
{
    SourceImage s;
    s.width = 20;
    s.height = 20;
    s.ink = 9;
    s.boxX = 5;
    s.boxY = 7;
    s.boxW = 4;
    s.boxH = 3;
    ASSERT_TRUE(WriteIndexedImage(source + "hit(1,1)/bitmaps/hit.bmp", s));
    // An alphas folder beside the bitmaps folder supplies the alpha plane, here as a TIFF.
    ASSERT_TRUE(WriteAlphaImage(source + "hit(1,1)/alphas/hit.tif", s, 200, kFileFormatTiff));
    // Dialog point (40, 60).
    ASSERT_EQ(Build("Hits", kOrderViewsThenFrames, 40, 60), kBuildWritten);
    FrameView& view = read->GetSequence(0)->GetFrameView(0, 0);
    // Cropping to the box at (5, 7) moves the origin, so the point becomes 40 − 5 = 35 and 60 − 7
    // = 53 in the 4 x 3 bitmap.
    EXPECT_EQ(view.registrationX, 35);
    EXPECT_EQ(view.registrationY, 53);
    CollectionBitmap* b = read->GetBitmap(0);
    EXPECT_EQ(b->width, 4u);
    EXPECT_EQ(b->height, 3u);
}

TEST_F(CollectionBuilderTest, InvertedAlphaBesideTheColourImagesCropsToTheInvertedBox)
{
    SourceImage s;
    s.width = 10;
    s.height = 10;
    s.ink = 9;
    s.boxX = 2;
    s.boxY = 2;
    s.boxW = 3;
    s.boxH = 3;
    ASSERT_TRUE(WriteIndexedImage(source + "a(1,1)/a.bmp", s));
    // 255 inside the box, 0 outside: inverted, everything but the box is visible.
    ASSERT_TRUE(WriteAlphaImage(source + "a(1,1)/a.alpha.bmp", s, 255));
    // Inverted, the visible area surrounds the box and reaches every edge of the image, so nothing
    // is cropped.
    ASSERT_EQ(Build("Inv", kOrderViewsThenFrames, 0, 0, true), kBuildWritten);
    ASSERT_EQ(read->GetBitmapCount(), 1u);
    EXPECT_EQ(read->GetBitmap(0)->width, 10u);
    EXPECT_EQ(read->GetBitmap(0)->height, 10u);
}

// Source images of every index (markers included) under ragged alpha planes, with and
// without inversion: each built bitmap must hold exactly the pixels of its image made whole
// as {alpha, index}, cropped to the box of its visible pixels and imported on its own.
struct RaggedSource {
    // With withAlpha false no alphas folder is written and alpha is never called.
    const char* folder;
    u32 width, height;
    bool withAlpha;
    // The alpha value at (x, y) given a pseudo-random byte.
    u8 (*alpha)(u32 x, u32 y, u32 w, u32 h, u8 noise);
};

// Each source is a one-cell sequence, and its place in this list is k in the test.
const RaggedSource kRaggedSources[] = {
    // Margins that change from row to row, an empty row inside the box, every alpha value.
    {"a(1,1)", 23, 17, true,
     [](u32 x, u32 y, u32 w, u32, u8 noise) -> u8 {
         // Rows 0–2 and row 10 are empty. The left margin (y × 5) % 7 and the right margin y % 4
         // change from row to row. Row 4, for example, keeps x 6 to 22.
         if (y < 3 || y == 10 || x < (y * 5) % 7 || x + (y % 4) >= w) return 0;
         // noise can be 0, so a pixel inside the margins may still be transparent.
         return noise % 3 ? noise : 255;
     }},
    // No alpha image: every pixel opaque.
    {"b(1,1)", 9, 30, false, nullptr},
    // One visible pixel in the far corner, partly transparent.
    {"c(1,1)", 31, 5, true, [](u32 x, u32 y, u32 w, u32 h, u8) -> u8 { return x == w - 1 && y == h - 1 ? 7 : 0; }},
    // A hollow frame: rows and columns with visible pixels only at their ends.
    {"d(1,1)", 12, 12, true,
     [](u32 x, u32 y, u32 w, u32 h, u8 noise) -> u8 {
         // noise | 1 is never 0, so every frame pixel is visible. The box therefore spans columns
         // 1 to w − 2 and rows 2 to h − 1.
         return (x == 1 || y == 2 || x == w - 2 || y == h - 1) ? u8(noise | 1) : 0;
     }},
};

class BuiltPixelsTest : public CollectionBuilderTest {
public:
    void WriteRaggedSources()
    {
        Rgb palette[256];
        // Entry i is (i, 3i, 255 − i), the same in every source.
        for (u32 i = 0; i < 256; ++i) palette[i] = Rgb{u8(i), u8(i * 3), u8(255 - i)};
        u32 seed = 12345;
        // A fixed seed gives the same images on every run. The high bits are taken from each step
        // of the generator.
        auto noise = [&seed] {
            seed = seed * 1103515245u + 12345u;
            return u8(seed >> 16);
        };
        for (const RaggedSource& r : kRaggedSources) {
            FileRecord colour((source + r.folder + "/bitmaps/img.png").c_str());
            FileRecord alpha((source + r.folder + "/alphas/img.png").c_str());
            colour.kind = alpha.kind = kFileKindImage;
            colour.format = alpha.format = kFileFormatPng;
            std::filesystem::create_directories(source + r.folder + "/bitmaps");
            ASSERT_TRUE(colour.image.Create(r.width, r.height, kImageIndexed, nullptr));
            ASSERT_TRUE(colour.image.SetPalette(256, palette));
            ASSERT_TRUE(alpha.image.Create(r.width, r.height, kImageAlpha, nullptr));
            for (u32 y = 0; y < r.height; ++y)
                for (u32 x = 0; x < r.width; ++x) {
                    // Colour and alpha draw in turn from one sequence, and the index takes every
                    // byte value, markers included.
                    colour.image.pixels[y * r.width + x] = noise();
                    if (r.withAlpha) alpha.image.pixels[y * r.width + x] = r.alpha(x, y, r.width, r.height, noise());
                }
            ASSERT_TRUE(colour.Save());
            // The alphas folder is made only when the source has alpha, so b(1,1) is built with
            // every pixel opaque.
            if (r.withAlpha) {
                std::filesystem::create_directories(source + r.folder + "/alphas");
                ASSERT_TRUE(alpha.Save());
            }
        }
    }

    // The collection the straightforward way: whole image, Image::GetAlphaBounds, Image::Crop.
    // Cells of fully transparent images get no bitmap (-1).
    void Expected(bool invert, Collection& out, std::vector<int>& cells, std::vector<std::pair<s32, s32>>& points)
    {
        // Per source: make an {alpha, index} image, find its visible box, crop it, and import it
        // on its own. The cell gets the new bitmap's index, and the point is the negated box
        // corner, since the dialog point is (0, 0).
        for (const RaggedSource& r : kRaggedSources) {
            FileRecord colour((source + r.folder + "/bitmaps/img.png").c_str());
            FileRecord alpha((source + r.folder + "/alphas/img.png").c_str());
            ASSERT_TRUE(colour.Load());
            if (r.withAlpha) {
                ASSERT_TRUE(alpha.Load());
            }
            Image whole{};
            ASSERT_TRUE(whole.Create(r.width, r.height, kImageAlphaIndex, nullptr));
            ASSERT_TRUE(whole.SetPalette(colour.image.paletteCount, colour.image.palette));
            for (u32 i = 0; i < r.width * r.height; ++i) {
                // A missing alpha image counts as 255. Inversion maps a to 255 − a, so 7 becomes
                // 248.
                u8 a = r.withAlpha ? alpha.image.pixels[i] : 255;
                whole.pixels[2 * i] = invert ? u8(255 - a) : a;
                whole.pixels[2 * i + 1] = colour.image.pixels[i];
            }
            ImageRect box = whole.GetAlphaBounds();
            // GetAlphaBounds returns x0 greater than x1 when no pixel is visible.
            if (box.x0 > box.x1) {
                // Fully transparent: no bitmap.
                cells.push_back(-1);
                points.push_back({0, 0});
            } else {
                ASSERT_TRUE(whole.Crop(box));
                ASSERT_NE(out.ImportImage(whole, "img", nullptr, false), nullptr);
                // Imports are appended, so the last index belongs to the new bitmap.
                cells.push_back(int(out.GetBitmapCount()) - 1);
                points.push_back({-box.x0, -box.y0});
            }
            whole.Free();
        }
    }
};

TEST_F(BuiltPixelsTest, BuiltBitmapsHoldTheVisibleBoxOfEachSourcePixelForPixel)
{
    WriteRaggedSources();
    for (bool invert : {false, true}) {
        SCOPED_TRACE(invert ? "inverted" : "as stored");
        Collection expected;
        std::vector<int> cells;
        std::vector<std::pair<s32, s32>> points;
        Expected(invert, expected, cells, points);
        // Compared before writing: the file keeps alphas in fewer bits.
        BuildContext context{};
        // The dialog's order and inversion go in as the context's defaults, since no dialog runs
        // here.
        context.defaults.bitmapOrder = kOrderViewsThenFrames;
        context.defaults.invertAlphas = invert ? 1 : 0;
        ASSERT_TRUE(ScanSourceFolder(context, "pixels", source.c_str()));
        Collection built;
        FillBuiltCollection(built, context, "pixels", 0, 0);
        ASSERT_EQ(built.GetSequenceCount(), std::size(kRaggedSources));
        ASSERT_EQ(built.GetBitmapCount(), expected.GetBitmapCount());
        // The colour tables are compared byte for byte, so both paths must produce the same table.
        EXPECT_EQ(memcmp(&built.colorTable, &expected.colorTable, sizeof(ColorTable)), 0);
        for (u32 k = 0; k < std::size(kRaggedSources); ++k) {
            SCOPED_TRACE(kRaggedSources[k].folder);
            const FrameView& view = built.GetSequence(k)->GetFrameView(0, 0);
            // A fully transparent source must leave the cell empty on both sides; the remaining
            // checks need a bitmap.
            ASSERT_EQ(view.bitmap ? built.IndexOfBitmap(view.bitmap) : -1, cells[k]);
            if (cells[k] < 0) continue;
            const CollectionBitmap* got = view.bitmap;
            const CollectionBitmap* want = expected.GetBitmap(u32(cells[k]));
            ASSERT_EQ(got->width, want->width);
            ASSERT_EQ(got->height, want->height);
            EXPECT_EQ(got->flags, want->flags);
            EXPECT_EQ(memcmp(got->pixels, want->pixels, size_t(want->PixelByteCount())), 0);
            EXPECT_EQ(view.registrationX, points[k].first);
            // The built point is compared with the negated box corner from Expected.
            EXPECT_EQ(view.registrationY, points[k].second);
        }
    }
}

TEST_F(CollectionBuilderTest, IdenticalImagesShareOneBitmapUnlessTheirPalettesDiffer)
{
    SourceImage s;
    // a and b hold the same default image, so they share one bitmap. c has the same pixels in
    // another palette and gets its own bitmap, named z after its file.
    ASSERT_TRUE(WriteIndexedImage(source + "a(1,1)/x.bmp", s));
    ASSERT_TRUE(WriteIndexedImage(source + "b(1,1)/y.bmp", s));
    s.hue = 90;  // same pixels, other colours
    ASSERT_TRUE(WriteIndexedImage(source + "c(1,1)/z.bmp", s));
    ASSERT_EQ(Build(), kBuildWritten);
    ASSERT_EQ(read->GetBitmapCount(), 2u);
    // Sequences a, b and c are 0, 1 and 2.
    EXPECT_EQ(Cell(0, 0, 0), Cell(1, 0, 0));
    EXPECT_NE(Cell(2, 0, 0), Cell(0, 0, 0));
    EXPECT_EQ(BitmapName(Cell(2, 0, 0)), "z");
}

TEST_F(CollectionBuilderTest, FrameListsRepeatAndBlankFrames)
{
    WriteImages("walk(2,5)", 6);
    WriteText(source + "walk(2,5)/script.txt", "(1 2 3 2 1)\n");
    // The stem j names jump's bitmaps j01 to j06 and gives them colours unlike walk's.
    WriteImages("jump(2,3)", 6, "j");
    WriteText(source + "jump(2,3)/script.txt", "(1 ~ 3)\n");
    ASSERT_EQ(Build(), kBuildWritten);
    // jump sorts first.
    EXPECT_EQ(BitmapName(Cell(0, 0, 1)), "j02");
    EXPECT_EQ(Cell(0, 1, 0), -1);
    EXPECT_EQ(Cell(0, 1, 1), -1);
    EXPECT_EQ(BitmapName(Cell(0, 2, 0)), "j05");
    // Two listed frames × 2 views use 4 of the 6 images. Extra images cause only a warning.
    EXPECT_TRUE(Logged("WARNING: sequence folder 'jump' contains 6 bitmaps, expected 4. Some bitmaps will not be used.\n"));
    // 12 = 6 + 6: images the script leaves out still become bitmaps.
    EXPECT_EQ(read->GetBitmapCount(), 12u);  // all images still become bitmaps
    // walk's "(1 2 3 2 1)" makes frame 3 reuse pair 2 and frame 4 reuse pair 1, so those cells
    // share bitmaps. Frame 2, view 1 is img06.
    EXPECT_EQ(Cell(1, 3, 0), Cell(1, 1, 0));
    EXPECT_EQ(Cell(1, 4, 1), Cell(1, 0, 1));
    EXPECT_EQ(BitmapName(Cell(1, 2, 1)), "img06");
}

TEST_F(CollectionBuilderTest, TheScriptOrderOverridesTheDialogForItsSequenceOnly)
{
    WriteImages("a(2,2)", 4);
    WriteText(source + "a(2,2)/script.txt", "BitmapOrder FramesThenViews\n");
    WriteImages("b(2,2)", 4);
    ASSERT_EQ(Build(), kBuildWritten);
    // a: img01 img02 are view 0's frames.
    EXPECT_EQ(BitmapName(Cell(0, 0, 0)), "img01");
    EXPECT_EQ(BitmapName(Cell(0, 1, 0)), "img02");
    EXPECT_EQ(BitmapName(Cell(0, 0, 1)), "img03");
    // b has no script and keeps the dialog's views-then-frames order: img02 is frame 0, view 1,
    // and img03 is frame 1, view 0.
    EXPECT_EQ(BitmapName(Cell(1, 0, 1)), "img02");
    EXPECT_EQ(BitmapName(Cell(1, 1, 0)), "img03");
}

TEST_F(CollectionBuilderTest, ProblemsOfASequenceDropOnlyThatSequence)
{
    struct Case {
        const char* folder;
        std::function<void(CollectionBuilderTest*, const std::string&)> make;
        const char* line;
    };
    auto images = [](u32 n) {
        return [n](CollectionBuilderTest* t, const std::string& f) { t->WriteImages(f, n); };
    };
    // Each case puts one faulty sequence beside good(1,1). Only good may be written, with exactly
    // one error line, which must contain the case's text.
    std::vector<Case> cases = {
        {"nodims", images(1), "ERROR: the sequence folder 'nodims' had invalid dimensions"},
        {"zero(0,3)", images(1), "ERROR: the sequence folder 'zero(0,3)' had invalid dimensions"},
        {"huge(65536,1)", images(1), "ERROR: the sequence folder 'huge(65536,1)' had invalid dimensions"},
        {"cells(300,300)", images(1), "ERROR: the sequence folder 'cells(300,300)' had invalid dimensions"},
        {"alphas(1,2)",
         [](CollectionBuilderTest* t, const std::string& f) {
             t->WriteImages(f, 2);
             // One alpha image in an alphas folder for two colour images.
             ASSERT_TRUE(WriteAlphaImage(t->source + f + "/alphas/a.bmp", SourceImage{}, 255));
         },
         "ERROR: found 1 alphas for sequence 'alphas', expected 2\n"},
        {"len(1,2)",
         [](CollectionBuilderTest* t, const std::string& f) {
             t->WriteImages(f, 2);
             // The script lists 3 frames for a sequence of 2.
             WriteText(t->source + f + "/script.txt", "(1 2 1)");
         },
         "ERROR: script.txt in sequence folder 'len' specifies 3 frames, expected 2\n"},
        {"few(2,2)",
         [](CollectionBuilderTest* t, const std::string& f) {
             // With a script, too few images is an error that drops the sequence. In the next
             // test, without a script, missing images only leave cells empty.
             t->WriteImages(f, 3);
             WriteText(t->source + f + "/script.txt", "(1 2)");
         },
         "ERROR: sequence folder 'few' contains 3 bitmaps, expected 4\n"},
        {"grey(1,1)",
         [](CollectionBuilderTest* t, const std::string& f) {
             // A greyscale image where a colour image is expected.
             ASSERT_TRUE(WriteAlphaImage(t->source + f + "/g.bmp", SourceImage{}, 255));
         },
         "was not 8-bit color indexed.\n"},
        {"broken(1,1)",
         [](CollectionBuilderTest* t, const std::string& f) { WriteText(t->source + f + "/b.bmp", "BMnonsense"); },
         "could not be loaded.\n"},
        {"alphasize(1,1)",
         [](CollectionBuilderTest* t, const std::string& f) {
             t->WriteImages(f, 1);
             SourceImage s;
             s.width = 3;
             // An alpha 3 wide beside a 40-wide colour image.
             ASSERT_TRUE(WriteAlphaImage(t->source + f + "/img01.alpha.bmp", s, 255));
         },
         "had different dimensions than its color counterpart"},
        {"alphacolour(1,1)",
         [](CollectionBuilderTest* t, const std::string& f) {
             t->WriteImages(f, 1);
             SourceImage s;
             s.width = 40;
             // An indexed image where a greyscale alpha is expected.
             ASSERT_TRUE(WriteIndexedImage(t->source + f + "/img01.alpha.bmp", s));
         },
         "was not 8-bit grayscale.\n"},
    };
    for (const Case& c : cases) {
        // The source is emptied for each case, so only this case's folders are scanned.
        std::filesystem::remove_all(source);
        logs.clear();
        WriteImages("good(1,1)", 1);
        c.make(this, c.folder);
        ASSERT_EQ(Build(), kBuildWritten) << c.folder;
        EXPECT_EQ(read->GetSequenceCount(), 1u) << c.folder;
        EXPECT_STREQ(read->GetSequence(0)->name, "good") << c.folder;
        std::vector<std::string> errors = Lines(1);
        ASSERT_EQ(errors.size(), 1u) << c.folder;
        EXPECT_NE(errors[0].find(c.line), std::string::npos) << c.folder << ": " << errors[0];
    }
}

TEST_F(CollectionBuilderTest, CellsWithoutASourceStayEmptyWithAWarning)
{
    // 4 images for 2 × 3 cells leave frame 2 with no source in either view.
    WriteImages("short(2,3)", 4);
    WriteImages("past(1,2)", 2, "p");
    // The script uses image 1 for both frames.
    WriteText(source + "past(1,2)/script.txt", "(1 1)");
    SourceImage clear;
    ASSERT_TRUE(WriteIndexedImage(source + "clear(1,2)/c1.bmp", clear));
    // c1's alpha is 0 everywhere, so it has no visible box; c2's alpha is 255 everywhere.
    ASSERT_TRUE(WriteAlphaImage(source + "clear(1,2)/c1.alpha.bmp", clear, 0));
    ASSERT_TRUE(WriteIndexedImage(source + "clear(1,2)/c2.bmp", clear));
    ASSERT_TRUE(WriteAlphaImage(source + "clear(1,2)/c2.alpha.bmp", clear, 255));
    ASSERT_EQ(Build(), kBuildWritten);
    ASSERT_EQ(read->GetSequenceCount(), 3u);
    // Sequences sort as clear, past and short, giving 0, 1 and 2.
    EXPECT_EQ(Cell(0, 0, 0), -1);  // clear: fully transparent
    EXPECT_NE(Cell(0, 1, 0), -1);
    EXPECT_TRUE(Logged(("WARNING: the bitmap file '" + source + "clear(1,2)/c1.bmp' is fully transparent").c_str()));
    EXPECT_NE(Cell(2, 1, 1), -1);
    EXPECT_EQ(Cell(2, 2, 0), -1);
    EXPECT_EQ(Cell(2, 2, 1), -1);
    EXPECT_TRUE(Logged("WARNING: sequence folder 'short' leaves 2 cells without a source bitmap; they stay empty.\n"));
}

TEST_F(CollectionBuilderTest, EachBuildTakesTheNextNumberAndEmptyFoldersWriteNothing)
{
    ASSERT_EQ(Build("First"), kBuildNothingToBuild);
    EXPECT_EQ(LocalTagFileExists(kColl, "First"), false);
    // The category carries a run number. The next build must take n + 1 even though this one wrote
    // nothing.
    std::string first = LastBuildCollectionCategory();
    int n = 0;
    ASSERT_EQ(sscanf(first.c_str(), "BuildCollection %d (First)", &n), 1);
    WriteImages("a(1,1)", 1);
    ASSERT_EQ(Build("Second"), kBuildWritten);
    EXPECT_EQ(std::string(LastBuildCollectionCategory()), FormatString("BuildCollection %d (Second)", n + 1).c_str());
}

TEST_F(CollectionBuilderTest, AnEarlierLocalCollectionStaysUntilTheNewOneIsWritten)
{
    WriteImages("a(1,1)", 1);
    ASSERT_EQ(Build("Keep"), kBuildWritten);
    TagEntry* first = written;
    u32 id = first->tag;
    // Kept to compare against after the build that has nothing to write.
    Bytes before = TagData(first);
    // Nothing to build: the earlier file stays whole.
    std::filesystem::remove_all(source + "a(1,1)");
    std::filesystem::create_directories(source);
    EXPECT_EQ(Build("Keep"), kBuildNothingToBuild);
    EXPECT_EQ(TagData(FindTag(kColl, id)), before);
    // A new build replaces it in its own file and keeps its id.
    WriteImages("b(1,2)", 2);
    ASSERT_EQ(Build("Keep"), kBuildWritten);
    // Built under the same name, the new collection keeps the earlier id.
    EXPECT_EQ(written->tag, id);
    EXPECT_EQ(read->GetSequenceCount(), 1u);
    EXPECT_STREQ(read->GetSequence(0)->name, "b");
}

// While it lives, files written by this process stop at limit bytes (a full disk, in effect).
class FileSizeLimit {
public:
    // Only the soft limit changes. SIGXFSZ, whose default action ends the process, is ignored, so
    // a write past the limit fails instead.
    explicit FileSizeLimit(rlim_t limit)
    {
        getrlimit(RLIMIT_FSIZE, &saved);
        previous = signal(SIGXFSZ, SIG_IGN);
        rlimit r = saved;
        r.rlim_cur = limit;
        setrlimit(RLIMIT_FSIZE, &r);
    }
    ~FileSizeLimit()
    {
        // The saved limit is restored before the earlier handler.
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previous);
    }

private:
    rlimit saved;
    void (*previous)(int);
};

TEST_F(CollectionBuilderTest, CollectionsInTheWayStayWholeUntilTheNewOneIsWritten)
{
    const u32 walk = FourCC("Walk");
    struct Case {
        const char* what;
        const char* oldName;
        u32 oldId;
        const char* newName;
    };
    // In each case an existing collection clashes with the new one, either by id under another
    // file name or by file name under another id.
    const Case cases[] = {
        {"the chosen id in a file of another name", "Old", walk, "New"},
        {"another collection in the file of the name", "Same", FourCC("Othr"), "Same"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::filesystem::remove_all(source);
        WriteImages("a(1,1)", 1);
        ASSERT_EQ(Build(k.oldName, kOrderViewsThenFrames, 0, 0, false, k.oldId), kBuildWritten);
        const Bytes before = TagData(written);
        WriteImages("b(1,2)", 2, "b");
        {
            // With files held to 200 bytes the new build must report a failed write. The block
            // lifts the limit before the checks that follow.
            FileSizeLimit full(200);
            EXPECT_EQ(Build(k.newName, kOrderViewsThenFrames, 0, 0, false, walk), kBuildWriteFailed);
        }
        ASSERT_NE(FindTag(kColl, k.oldId), nullptr);
        // The collection in the way must keep every byte.
        EXPECT_EQ(TagData(FindTag(kColl, k.oldId)), before);
        EXPECT_TRUE(LocalTagFileExists(kColl, k.oldName));
        const bool renamed = strcmp(k.oldName, k.newName) != 0;
        if (renamed) {
            EXPECT_FALSE(LocalTagFileExists(kColl, k.newName));
        }
        // With room on the disk the new one takes the name and the id, and the other goes.
        ASSERT_EQ(Build(k.newName, kOrderViewsThenFrames, 0, 0, false, walk), kBuildWritten);
        EXPECT_EQ(written->tag, walk);
        ASSERT_TRUE(HasLocalCopy(written));
        EXPECT_STREQ(written->local_copy->file_name.c_str(), k.newName);
        EXPECT_EQ(read->GetSequenceCount(), 2u);
        if (renamed) {
            EXPECT_FALSE(LocalTagFileExists(kColl, k.oldName));
        } else {
            EXPECT_EQ(FindTag(kColl, k.oldId), nullptr);
        }
        // The group folder must hold exactly one file, the new collection.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(GetGroupFolderPath(Local().c_str(), kColl).c_str()),
                                std::filesystem::directory_iterator()),
                  1);
        // Deleted so that the next case starts without it.
        ASSERT_TRUE(DeleteLocalTag(written));
    }
}

}  // namespace
