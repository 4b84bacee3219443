// The user's side of bitmap import and export through the fake backend: every check and
// question with its exact text, the scripted answers, and the remembered matching mode.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "ImageFileFixture.h"
#include "collection/BitmapExport.h"
#include "collection/ImageImport.h"
#include "collection/ui/ImageFileDialogs.h"
#include "foundation/PrefStore.h"
#include "platform/FileDialogs.h"

using boxscript::Answers;
using boxscript::Seen;

namespace {

// Drives bitmap import, alpha-mask, export and file-dialog calls against the fake backend and
// checks every message box by its exact title, text and button labels. Tests clear Seen() before
// the call whose boxes they inspect and queue replies with Answers() or FakeOsQueueDialogAnswer
// before the call that asks, so the question finds its answer waiting. The fixture supplies the
// scratch folder `dir` and Write, which saves test images in the format their extension names.
// FullTable leaves no room for new colours, so imports must ask or refuse, and the matching-mode
// test resets preferences on both ends so its stored choice does not reach other tests.
class ImageFileDialogs : public boxscript::ImageFileFixture {};

// A collection whose table holds 256 distinct colours: nothing new fits.
void FullTable(Collection& c)
{
    // Red alone is i, so all 256 entries differ and none repeats an earlier entry that a new
    // colour could take.
    for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(i / 2), 7};
    // Adding a bitmap keeps the table from counting as fresh, which would let an import take the
    // file's palette without asking.
    c.AddBitmap("first", 0, nullptr, 1, 1, 2, nullptr);
}

}  // namespace

TEST_F(ImageFileDialogs, FileChecksNameTheFileAndTheFault)
{
    const u8 rgb[12] = {};
    const u8 grey[4] = {1, 2, 3, 4};
    Rgb ramp[4] = {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    Rgb colours[2] = {{9, 0, 0}, {0, 9, 0}};
    const u8 idx[4] = {0, 1, 1, 0};
    std::string text = dir / "notes.txt";
    FILE* f = fopen(text.c_str(), "w");
    fputs("not an image", f);
    fclose(f);
    // A real PNG cut off after its header.
    u8 noise[64 * 64];
    // Varied bytes keep the compressed pixel data from shrinking to a few bytes, so cutting the
    // file at 60 bytes lands after the header but inside the image data.
    for (u32 i = 0; i < sizeof(noise); ++i) noise[i] = u8(i * 7919 >> 3);
    std::string broken = Write("broken.png", 64, 64, kImageAlpha, noise);
    // truncate answers 0 on success and keeps only the first 60 bytes.
    ASSERT_EQ(0, truncate(broken.c_str(), 60));
    struct Case {
        std::string path;
        bool greyscale;  // which check
        int expect;
        const char* message;  // null: none
    };
    // Each check answers 1 for a usable file and 0 otherwise; only refusals show an Error box,
    // whose text starts with the file name in quotes.
    const Case cases[] = {
        {text, false, 0, "'notes.txt': The file is not of the right format."},
        {broken, false, 0, "'broken.png': An error occurred while reading the image data."},
        {Write("rgb.png", 2, 2, kImageRgb, rgb), false, 0, "'rgb.png': The image is not 8-bit paletted."},
        {Write("rgb.bmp", 2, 2, kImageRgb, rgb), true, 0, "'rgb.bmp': The image is not 8-bit greyscale."},
        {Write("pal.png", 2, 2, kImageIndexed, idx, colours, 2), false, 1, nullptr},
        {Write("pal.tiff", 2, 2, kImageIndexed, idx, colours, 2), true, 0,
         "'pal.tiff': The image is not 8-bit greyscale."},
        {Write("grey.png", 2, 2, kImageAlpha, grey), true, 1, nullptr},
        // A grey-ramp indexed file loads as grey and still counts as paletted.
        {Write("ramp.png", 2, 2, kImageIndexed, idx, ramp, 4), false, 1, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.path);
        Seen().clear();
        FileRecord file(k.path.c_str());
        // Both checks report through the fake backend, so Seen() records the box they show.
        int got = k.greyscale ? CheckGreyscaleImageFile(file) : CheckPalettedImageFile(file);
        EXPECT_EQ(k.expect, got);
        if (k.message) {
            // ASSERT stops the case before Seen()[0] is read from an empty list.
            ASSERT_EQ(1u, Seen().size());
            EXPECT_EQ("Error", Seen()[0].title);
            EXPECT_EQ(k.message, Seen()[0].text);
        } else {
            EXPECT_TRUE(Seen().empty());
        }
    }
}

TEST_F(ImageFileDialogs, ColoursThatDoNotFitAskToReplaceTheTable)
{
    Rgb colours[3] = {{200, 1, 1}, {201, 1, 1}, {202, 1, 1}};
    // Pixels use palette entries 2 and 1, red 202 and 201; neither is in the full table.
    const u8 idx[3] = {2, 2, 1};
    std::string path = Write("new colours.png", 3, 1, kImageIndexed, idx, colours, 3);
    const std::string question =
        "'new colours.png': The image is not compatible with the existing color table.\n"
        "Would you like to replace the color table in the tag with the one in the file?";
    struct Case {
        const char* what;
        int answer;  // 0 Replace, 1 Cancel
        bool expectBitmap;
    };
    const Case cases[] = {{"Cancel keeps everything", 1, false}, {"Replace takes the file's table", 0, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Seen().clear();
        Collection c;
        FullTable(c);
        ColorTable before = c.colorTable;
        FileRecord file(path.c_str());
        ASSERT_TRUE(file.Load());
        // The queued 0 or 1 picks the button by position among Replace and Cancel.
        Answers().push_back(k.answer);
        CollectionBitmap* b = ImportBitmapFile(c, file, nullptr);
        ASSERT_EQ(1u, Seen().size());
        // The question has an empty title, unlike the Error boxes.
        EXPECT_EQ("", Seen()[0].title);
        EXPECT_EQ(question, Seen()[0].text);
        EXPECT_EQ((std::vector<std::string>{"Replace", "Cancel"}), Seen()[0].labels);
        EXPECT_EQ(k.expectBitmap, b != nullptr);
        if (b) {
            EXPECT_STREQ("new colours", b->name);
            // After Replace, table entry 2 holds the file's third palette colour, red 202: the
            // palette is copied by position.
            EXPECT_EQ(202, c.colorTable.entries[2].red);
            // FullTable already added one bitmap, so a successful import makes two.
            EXPECT_EQ(2u, c.GetBitmapCount());
        } else {
            // Cancel leaves the table byte for byte as before and adds no bitmap.
            EXPECT_EQ(0, memcmp(&before, &c.colorTable, sizeof(before)));
            EXPECT_EQ(1u, c.GetBitmapCount());
        }
    }
}

TEST_F(ImageFileDialogs, AnImageThatFitsIsImportedWithoutAQuestion)
{
    Rgb colours[3] = {{0, 0, 0}, {1, 1, 1}, {50, 60, 70}};
    const u8 idx[2] = {2, 0};
    std::string path = Write("fits.bmp", 2, 1, kImageIndexed, idx, colours, 3);
    Collection c;
    FileRecord file(path.c_str());
    ASSERT_TRUE(file.Load());
    // A new Collection has no bitmaps, so its table is taken without a question.
    CollectionBitmap* b = ImportBitmapFile(c, file, nullptr);
    ASSERT_NE(nullptr, b);
    EXPECT_TRUE(Seen().empty());
    // Pixel 1 uses palette index 0, which lands on table entry 0 and so makes the bitmap
    // span-coded.
    EXPECT_EQ(kBitmapSpanRows, b->flags);
}

TEST_F(ImageFileDialogs, AlphaMaskOfTheWrongSizeIsRefusedWithBothSizes)
{
    Collection c;
    // The bitmap is 4 x 3 with 2 bytes per pixel, against a 3 x 2 mask.
    CollectionBitmap* b = c.AddBitmap("b", 0, nullptr, 4, 3, 2, nullptr);
    const u8 mask[6] = {0, 255, 128, 0, 255, 128};
    std::string path = Write("mask.png", 3, 2, kImageAlpha, mask);
    FileRecord file(path.c_str());
    ASSERT_TRUE(file.Load());
    // 0 means refused; the first byte, pixel 0's alpha, stays 0.
    EXPECT_EQ(0, ApplyAlphaMaskFile(c, *b, file));
    ASSERT_EQ(1u, Seen().size());
    // The size found in the file comes first, then the bitmap's, each as width x height.
    EXPECT_EQ("'mask.png': The alpha mask must have the same dimensions as the image. Found: 3 x 2. Expected: 4 x 3.",
              Seen()[0].text);
    EXPECT_EQ(0, b->pixels[0]);
}

TEST_F(ImageFileDialogs, FailedExportsNameTheFile)
{
    Collection c;
    CollectionBitmap* t = c.AddBitmap("t", kBitmapTrueColor, nullptr, 2, 2, 8, nullptr);
    CollectionBitmap* b = c.AddBitmap("b", 0, nullptr, 2, 2, 2, nullptr);
    // The folder does not exist, so the write itself fails.
    std::string missing = dir / "no such folder/out.png";
    FileRecord a(missing.c_str());
    a.format = kFileFormatPng;
    // The true-colour bitmap is refused before any write; the 2-byte bitmap reaches the save and
    // fails on the missing folder.
    EXPECT_EQ(0, ExportBitmapFile(c, *t, a, false));
    EXPECT_EQ(0, ExportBitmapFile(c, *b, a, true));
    // One text per failed export, in the order shown, each naming only the file and not its
    // folder.
    EXPECT_EQ((std::vector<std::string>{"'out.png': True-color bitmaps cannot be exported as 8-bit images.",
                                        "'out.png': The image could not be saved."}),
              Texts());
}

// Exporting every bitmap (a collection's Export All, a sequence's frames) into a folder that
// holds an earlier export writes nothing over unasked: one question for the set.
TEST_F(ImageFileDialogs, ExportingManyBitmapsAsksBeforeReplacingFiles)
{
    Collection c;
    const CollectionBitmap* list[2] = {c.AddBitmap("a", 0, nullptr, 2, 2, 2, nullptr),
                                       c.AddBitmap("b", 0, nullptr, 2, 2, 2, nullptr)};
    const std::string mine = "my own picture";
    // Reads the whole file, or answers an empty string when it cannot be opened.
    auto read = [](const std::string& path) {
        std::string text;
        if (FILE* f = fopen(path.c_str(), "rb")) {
            char buffer[256];
            size_t n;
            while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
            fclose(f);
        }
        return text;
    };
    struct Case {
        const char* what;
        int button;
        u32 written;
        bool replaced, otherWritten;
    } cases[] = {{"Cancel", 2, 0, false, false}, {"Skip", 1, 1, false, true}, {"Replace", 0, 2, true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each case has its own folder, named after it, so files from an earlier case do not
        // already exist here.
        const std::string folder = dir / k.what;
        ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
        const std::vector<std::string> paths = {folder + "/a.png", folder + "/b.png"};
        // Only a.png exists beforehand, so exactly one question is asked and it names a.png.
        FILE* f = fopen(paths[0].c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fputs(mine.c_str(), f);
        fclose(f);
        Seen().clear();
        Answers().push_back(k.button);
        EXPECT_EQ(k.written, ExportBitmapFiles(c, list, paths, kFileFormatPng, false));
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Confirm Replacement");
        // The folder in the text is the full path as passed in.
        EXPECT_EQ(Seen()[0].text, "'a.png' already exists in '" + folder + "'. Do you want to replace it?");
        EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Replace", "Skip", "Cancel"}));
        // a.png still holds the placeholder text unless Replace was chosen.
        EXPECT_EQ(read(paths[0]) == mine, !k.replaced);
        // access with F_OK answers 0 when b.png exists.
        EXPECT_EQ(access(paths[1].c_str(), F_OK) == 0, k.otherWritten);
    }
    // Nothing there yet: no question.
    Seen().clear();
    const std::string fresh = dir / "fresh";
    ASSERT_EQ(0, mkdir(fresh.c_str(), 0755));
    // An empty folder: both files are written and nothing is asked.
    EXPECT_EQ(2u, ExportBitmapFiles(c, list, {fresh + "/a.png", fresh + "/b.png"}, kFileFormatPng, false));
    EXPECT_TRUE(Seen().empty());
}

TEST_F(ImageFileDialogs, TheMatchingModeIsOfferedAndRemembered)
{
    // No stored preference, so the dialog shows its default choice.
    ResetPrefs();
    std::string one = Write("one.png", 1, 1, kImageAlpha, "\x05");
    FakeOsDialogAnswer answer;
    answer.paths[0] = one.c_str();
    // Option 0 answers choice 1, By Name.
    answer.options[0] = 1;
    FakeOsQueueDialogAnswer(answer);
    ScopedDynArray<FileRecord*> files;
    u32 mode = 0;
    // 1 means OK; files and mode are filled from the answer.
    ASSERT_EQ(1, ImportBitmapsDialog("Import Bitmaps", &files, &mode));
    const FakeOsDialogRecord* shown = FakeOsLastDialog();
    ASSERT_EQ(1u, shown->options.count);
    EXPECT_STREQ("Replace:", shown->options.data[0].label.c_str());
    EXPECT_STREQ("By Order", shown->options.data[0].choices.data[0].text.c_str());
    EXPECT_STREQ("By Name", shown->options.data[0].choices.data[1].text.c_str());
    // With nothing stored the dialog offers By Order, index 0, by default.
    EXPECT_EQ(0u, shown->options.data[0].defaultIndex);
    EXPECT_EQ(1u, mode);
    // The 9 shows that GetPrefInt wrote the value.
    u32 stored = 9;
    ASSERT_TRUE(GetPrefInt("BitmapImportMappingMode", &stored));
    EXPECT_EQ(1u, stored);
    EXPECT_EQ(1u, files.count);
    // Frees the records the dialog added before files is used again.
    files.DeleteAll();

    // The next dialog starts from the stored choice; cancelling stores nothing.
    FakeOsDialogAnswer cancel;
    // ok 0 makes the dialog a cancel.
    cancel.ok = 0;
    FakeOsQueueDialogAnswer(cancel);
    mode = 0;
    EXPECT_EQ(0, ImportBitmapsDialog("Import Bitmaps", &files, &mode));
    // The dialog opens on the remembered By Name even though mode was set back to 0.
    EXPECT_EQ(1u, FakeOsLastDialog()->options.data[0].selectedIndex);
    ASSERT_TRUE(GetPrefInt("BitmapImportMappingMode", &stored));
    EXPECT_EQ(1u, stored);
    // Clears the stored choice so later tests start from By Order.
    ResetPrefs();
}

TEST_F(ImageFileDialogs, ImportsCheckTheFileFirst)
{
    std::string text = dir / "notes.txt";
    FILE* f = fopen(text.c_str(), "w");
    fputs("not an image", f);
    fclose(f);
    const u8 rgb[12] = {};
    std::string colour = Write("colour.png", 2, 2, kImageRgb, rgb);
    Collection c;
    CollectionBitmap* b = c.AddBitmap("b", 0, nullptr, 2, 2, 2, nullptr);
    FileRecord notImage(text.c_str());
    // The text file fails the format check before any import, so no bitmap is added.
    EXPECT_EQ(nullptr, ImportBitmapFile(c, notImage, nullptr));
    FileRecord notGrey(colour.c_str());
    // colour.png is 2 x 2 like the bitmap, so only the greyscale check can refuse it.
    EXPECT_EQ(0, ApplyAlphaMaskFile(c, *b, notGrey));
    EXPECT_EQ((std::vector<std::string>{"'notes.txt': The file is not of the right format.",
                                        "'colour.png': The image is not 8-bit greyscale."}),
              Texts());
    EXPECT_EQ(1u, c.GetBitmapCount());
}

TEST_F(ImageFileDialogs, AnImageTooLargeForABitmapSaysSoInsteadOfAskingAboutColours)
{
    Rgb colours[2] = {{200, 1, 1}, {201, 1, 1}};
    // 32768 pixels wide is past the largest bitmap size.
    std::vector<u8> idx(32768, 1);
    std::string path = Write("wide.png", 32768, 1, kImageIndexed, idx.data(), colours, 2);
    Collection c;
    FullTable(c);
    ColorTable before = c.colorTable;
    const u32 count = c.GetBitmapCount();
    FileRecord file(path.c_str());
    ASSERT_TRUE(file.Load());
    EXPECT_EQ(nullptr, ImportBitmapFile(c, file, nullptr));
    // Only one box: the size error comes before the colour question, although the full table could
    // not hold reds 200 and 201.
    ASSERT_EQ(1u, Seen().size());
    EXPECT_EQ("Error", Seen()[0].title);
    EXPECT_EQ("'wide.png': The image is too large for a bitmap.", Seen()[0].text);
    EXPECT_EQ(count, c.GetBitmapCount());
    // Neither the bitmaps nor the table change.
    EXPECT_EQ(0, memcmp(&before, &c.colorTable, sizeof(before)));
}
