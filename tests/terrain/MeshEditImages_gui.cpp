// The terrain editor's detail images through the fake backend: export and import in each
// file format, the dialogs and messages, blocks that are not uniform, the image's palette
// taken as the highlight table, and files that are refused without changing anything.
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "foundation/ActFile.h"
#include "foundation/FileRecord.h"
#include "platform/OsFake.h"
#include "terrain/DetailImages.h"
#include "tests/common/ThirdPartyTools.h"
#include "tests/terrain/MeshEditSupport.h"

namespace {

using mesh_test::MeshEditFixture;
using mesh_test::OpenPopup;

// 512 pixels per side. The error texts "(512,512)" and the identify output "512x512" below both
// depend on this value.
constexpr u32 kSide = 64 * 8;  // the Delta's 64 x 64 vertices as 8 x 8 blocks

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Copies the grid's bytes so that a later edit cannot change a snapshot, and so that two grids
// compare with == byte for byte.
std::vector<u8> GridBytes(const DetailGrid* g) { return std::vector<u8>(g->Bytes(), g->Bytes() + g->ByteCount()); }

// The filter the dialog answer picks for a file name (its extension is appended otherwise).
u32 FilterOf(const std::string& path)
{
    const u32 format = FindFormatByExtension(path.c_str());
    // For example, "vertex.tiff" gives 2 and "vertex.bmp" gives 0.
    return format == kFileFormatPng ? 1 : format == kFileFormatTiff ? 2 : 0;
}

// Writes an image file of the given pixels (format from the extension); palette of count entries.
void WriteImageFile(const std::string& path, u32 width, u32 height, u32 format, const u8* pixels,
                    const Rgb* palette = nullptr, u32 count = 0)
{
    FileRecord out(path.c_str());
    out.kind = kFileKindImage;
    out.format = FindFormatByExtension(path.c_str());
    // An ASSERT in a void function only returns from it, so a failed Create skips the save and the
    // calling test goes on.
    ASSERT_TRUE(out.image.Create(width, height, format, pixels));
    // Only paletted files get a palette. Grey and RGB files are written without one, which the
    // grey-table test relies on.
    if (count) {
        ASSERT_TRUE(out.image.SetPalette(count, palette));
    }
    ASSERT_TRUE(out.Save()) << path;
}

// Unmirrored block coordinates to the image's byte: column c of the file holds 8W - 1 - c.
size_t At(u32 blockX, u32 blockZ, u32 p, u32 r) { return size_t(blockZ * 8 + r) * kSide + (kSide - 1 - (blockX * 8 + p)); }

class MeshEditImagesTest : public MeshEditFixture {
protected:
    // Queues one fake answer for the dialog the tool choice opens. The choice then runs
    // synchronously, so path's string is still alive when the answer's path is read. Passing ok =
    // 0 stands for Cancel.
    void Choose(MeshEdit* e, s32 choice, const std::string& path, int ok = 1)
    {
        FakeOsDialogAnswer answer;
        answer.ok = ok;
        answer.filterIndex = FilterOf(path);
        answer.paths[0] = path.c_str();
        FakeOsQueueDialogAnswer(answer);
        e->RunToolChoice(choice);
    }
    // Random materials in both grids, taken as the editor's own.
    static void Scramble(MeshEdit* e, unsigned seed)
    {
        // A fixed seed gives the same grids on every run, so a failure can be reproduced.
        std::mt19937 random(seed);
        for (DetailGrid* g : {e->model.vertexGrid, e->model.triangleGrid})
            for (u32 i = 0; i < g->ByteCount(); ++i) g->Bytes()[i] = u8(random() % 128);
        // Commits the scrambled bytes so the saved copies start equal to the grids. The import
        // test then checks that vertexSaved follows the imported bytes.
        e->model.CommitDetailGrids();
    }
    // One stroke, so the undo history has something to lose; the editor counts as unmodified.
    void PaintOnce(MeshEdit* e)
    {
        PlaceBrush(e, 30, 30);
        HoverView(e);
        e->model.brush.material = 9;
        Drag(2);
        // Exactly one undo entry. The refusal tests expect it to survive, while a successful
        // import drops it to 0.
        ASSERT_EQ(UndoEntries(e), 1u);
        // Cleared so that IsModified afterwards reflects only the command under test.
        e->SetModified(0);
    }
    // The highlight colour table file. A paletted import rewrites it, and a refused file must
    // leave its bytes as they were.
    std::string Table() const { return root + "res/dtex.act"; }
};

TEST_F(MeshEditImagesTest, EachFormatRoundTripsBothGridsUnchanged)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    Scramble(e, 11);
    const std::vector<u8> vertices = GridBytes(e->model.vertexGrid), triangles = GridBytes(e->model.triangleGrid);
    Rgb highlight[kHighlightColors];
    memcpy(highlight, e->materials.highlight, sizeof highlight);
    // Without the identify tool, the checks that rely on another reader are skipped and the rest
    // still run.
    const bool identify = RequireThirdPartyTool("identify");

    for (const char* ext : {"bmp", "png", "tiff"}) {
        SCOPED_TRACE(ext);
        const std::string vertexFile = root + "vertex." + ext, triangleFile = root + "triangle." + ext;
        Choose(e, kMeshMenuExportVertex, vertexFile);
        ASSERT_TRUE(FakeOsLastDialog());
        // Kind 0 is the export (save) dialog; the imports below expect kind 1.
        EXPECT_EQ(FakeOsLastDialog()->kind, 0);
        EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Export Per-Vertex Details");
        Choose(e, kMeshMenuExportTriangle, triangleFile);
        EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Export Per-Triangle Details");

        FileRecord read(vertexFile.c_str());
        ASSERT_TRUE(read.Load());
        EXPECT_EQ(read.image.format, u32(kImageIndexed));
        EXPECT_EQ(read.image.width, kSide);
        EXPECT_EQ(read.image.height, kSide);
        ASSERT_TRUE(read.image.palette);
        EXPECT_EQ(read.image.paletteCount, 256u);
        EXPECT_EQ(0, memcmp(read.image.palette, highlight, sizeof highlight)) << "the palette is the highlight table";
        // Row 0's columns run mirrored. Column 0 lies in block 63's last column (8 × 64 − 1 − 0 =
        // 511, the last column of vertex 63), so it holds vertex 63.
        EXPECT_EQ(read.image.pixels[0], vertices[63]) << "column 0 holds vertex W - 1";
        // Column 511 maps to 8 × 64 − 1 − 511 = 0, the first column of vertex 0's block.
        EXPECT_EQ(read.image.pixels[kSide - 1], vertices[0]);
        if (identify) {
            // Another reader sees an 8-bit paletted picture whose top-left pixel has the colour
            // of the last vertex's material.
            for (const std::string& file : {vertexFile, triangleFile})
                EXPECT_EQ(ToolOutput("identify -format '%wx%h %z %r' '" + file + "' 2>/dev/null"),
                          "512x512 8 PseudoClass sRGB ")
                    << file;
            // Pixel (0,0) holds vertex 63's material, so another reader should see that material's
            // table colour there.
            const Rgb c = highlight[vertices[63]];
            EXPECT_EQ(ToolOutput("identify -format '%[fx:int(255*p{0,0}.r)],%[fx:int(255*p{0,0}.g)],"
                                 "%[fx:int(255*p{0,0}.b)]' '" +
                                 vertexFile + "' 2>/dev/null"),
                      std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
        }

        // The grids are zeroed so that only a correct import can bring the original bytes back.
        memset(e->model.vertexGrid->Bytes(), 0, vertices.size());
        memset(e->model.triangleGrid->Bytes(), 0, triangles.size());
        e->SetModified(0);
        Choose(e, kMeshMenuImportVertex, vertexFile);
        EXPECT_EQ(FakeOsLastDialog()->kind, 1);
        EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Import Per-Vertex Details");
        Choose(e, kMeshMenuImportTriangle, triangleFile);
        EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Import Per-Triangle Details");
        EXPECT_EQ(GridBytes(e->model.vertexGrid), vertices);
        EXPECT_EQ(GridBytes(e->model.triangleGrid), triangles);
        EXPECT_EQ(GridBytes(e->model.vertexSaved), vertices) << "the saved copies follow";
        EXPECT_TRUE(e->IsModified());
        // The file's palette is the table itself, so taking it over leaves the table unchanged.
        EXPECT_EQ(0, memcmp(e->materials.highlight, highlight, sizeof highlight));
    }
    // Seen gathers every message the editor showed. After all three formats, no Partial Success or
    // Error may have appeared.
    EXPECT_TRUE(tetest::Seen().empty()) << "no partial success, no error";
    EXPECT_EQ(FakeOsUnexpectedDialogCount(), 0u);
    e->SetModified(0);
}

TEST_F(MeshEditImagesTest, TheDialogsProposeTheColourMapsNameAndCancelDoesNothing)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    PaintOnce(e);
    const std::vector<u8> vertices = GridBytes(e->model.vertexGrid);
    const std::string file = root + "cancelled.png";
    const struct {
        s32 choice;
        const char* name;
    } cases[] = {{kMeshMenuExportVertex, "vertex detail"},
                 {kMeshMenuImportVertex, "vertex detail"},
                 {kMeshMenuExportTriangle, "triangle detail"},
                 {kMeshMenuImportTriangle, "triangle detail"}};
    for (const auto& c : cases) {
        Choose(e, c.choice, file, 0);
        ASSERT_TRUE(FakeOsLastDialog());
        // The proposed file name is the mesh's name followed by "vertex detail" or "triangle
        // detail", for both export and import.
        EXPECT_EQ(std::string(FakeOsLastDialog()->fileName.c_str()), std::string("Eastern Delta ") + c.name);
    }
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(GridBytes(e->model.vertexGrid), vertices);
    // Cancelling leaves PaintOnce's single undo entry and the unmodified state.
    EXPECT_EQ(UndoEntries(e), 1u);
    EXPECT_FALSE(e->IsModified());
    EXPECT_TRUE(tetest::Seen().empty());
}

TEST_F(MeshEditImagesTest, BlocksThatAreNotUniformTakeTheirMostFrequentValueAndSaySo)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    PaintOnce(e);
    // Entry 20 lies past the file's 16 palette colours, so the import must leave it alone.
    const Rgb kept = e->materials.highlight[20];

    // Vertices: (10, 20) half 3 and half 5, (11, 20) all 200; the rest 4.
    std::vector<u8> image(size_t(kSide) * kSide, 4);
    for (u32 r = 0; r < 8; ++r)
        for (u32 p = 0; p < 8; ++p) {
            // Rows 0–3 are 5 and rows 4–7 are 3, so each value has 32 pixels: a tie.
            image[At(10, 20, p, r)] = r < 4 ? 5 : 3;
            // 200 is past the materials' range and is read back as 127 (checked below).
            image[At(11, 20, p, r)] = 200;
        }
    Rgb palette[16];
    // Sixteen distinct colours, so entries 0–15 of the table can be told from the old ones.
    for (u32 i = 0; i < 16; ++i) palette[i] = Rgb{u8(i * 10), u8(i * 5), u8(255 - i)};
    const std::string file = root + "uneven.png";
    WriteImageFile(file, kSide, kSide, kImageIndexed, image.data(), palette, 16);
    // Queued before each command that should raise one message, here Partial Success.
    Answer(0);
    Choose(e, kMeshMenuImportVertex, file);
    ASSERT_EQ(tetest::Seen().size(), 1u);
    EXPECT_EQ(tetest::Seen()[0].title, "Partial Success");
    EXPECT_EQ(tetest::Seen()[0].text, "The map wasn't 100% perfect, so please carefully check the results.");
    EXPECT_EQ(tetest::Seen()[0].labels, std::vector<std::string>{"OK"});
    EXPECT_EQ(Vertex(e, 10, 20), 3) << "a tie goes to the smaller value";
    EXPECT_EQ(Vertex(e, 11, 20), 127);
    EXPECT_EQ(Vertex(e, 30, 30), 4);
    EXPECT_EQ(UndoEntries(e), 0u) << "an import cannot be undone";
    // The import cleared PaintOnce's entry, and historyStarts records the new start.
    EXPECT_EQ(e->model.historyStarts, 1u);
    EXPECT_TRUE(e->IsModified());

    // The file's 16 colours replaced only the first 16 of the table, and the table's file has them.
    EXPECT_EQ(e->materials.highlight[3], palette[3]);
    EXPECT_EQ(e->materials.highlight[20], kept);
    Rgb written[256];
    u32 count = 0;
    ASSERT_EQ(ReadColorTableFile(Table().c_str(), written, &count), 1u);
    // 128 entries are written, although the file gave only 16 colours.
    EXPECT_EQ(count, 128u);
    EXPECT_EQ(written[15], palette[15]);

    // Triangles: square (4, 5) is odd; one stray pixel in triangle 0's 36, triangle 1 all 200.
    std::fill(image.begin(), image.end(), 1);
    for (u32 r = 0; r < 8; ++r)
        for (u32 p = 0; p < 8; ++p) image[At(4, 5, p, r)] = InTriangleOne(1, p, r) ? 200 : 6;
    // Pixel (0,0) is triangle 0's stray. Its 35 remaining pixels of 6 still outvote the single 9.
    image[At(4, 5, 0, 0)] = 9;
    const std::string triangles = root + "uneven.bmp";
    WriteImageFile(triangles, kSide, kSide, kImageIndexed, image.data(), palette, 16);
    Answer(0);
    Choose(e, kMeshMenuImportTriangle, triangles);
    ASSERT_EQ(tetest::Seen().size(), 2u);
    EXPECT_EQ(tetest::Seen()[1].title, "Partial Success");
    // The triangle grid has two bytes per square, 64 squares per row: byte 0 is triangle 0 and
    // byte 1 is triangle 1.
    const u8* square = e->model.triangleGrid->Bytes() + (5 * 64 + 4) * 2;
    EXPECT_EQ(square[0], 6);
    EXPECT_EQ(square[1], 127);
    // Every other square came from the uniform fill of 1.
    EXPECT_EQ(e->model.triangleGrid->Bytes()[0], 1);
    e->SetModified(0);
}

TEST_F(MeshEditImagesTest, AGreyBitmapSetsAGreyHighlightTable)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    std::vector<u8> image(size_t(kSide) * kSide, 2);
    const std::string file = root + "grey.bmp";
    // A grey file has no palette, so entry i of the table becomes (i, i, i).
    WriteImageFile(file, kSide, kSide, kImageAlpha, image.data());
    Choose(e, kMeshMenuImportVertex, file);
    EXPECT_EQ(Vertex(e, 0, 0), 2);
    EXPECT_EQ(e->materials.highlight[5], (Rgb{5, 5, 5}));
    EXPECT_EQ(e->materials.highlight[200], (Rgb{200, 200, 200}));
    EXPECT_TRUE(tetest::Seen().empty());
    e->SetModified(0);
}

TEST_F(MeshEditImagesTest, RefusedFilesLeaveGridsUndoAndTableAsTheyWere)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    PaintOnce(e);
    const std::vector<u8> vertices = GridBytes(e->model.vertexGrid), triangles = GridBytes(e->model.triangleGrid);
    Rgb highlight[kHighlightColors];
    memcpy(highlight, e->materials.highlight, sizeof highlight);
    // The table file's bytes before any refusal, compared after each case.
    const std::string table = FileBytes(Table());

    // rgb has three bytes per pixel, which is the wrong kind. small is 16 × 8, which is the wrong
    // size. right is a correct indexed picture.
    const std::vector<u8> rgb(size_t(kSide) * kSide * 3, 1), small(16 * 8, 1), right(size_t(kSide) * kSide, 1);
    WriteImageFile(root + "rgb.png", kSide, kSide, kImageRgb, rgb.data());
    WriteImageFile(root + "small.png", 16, 8, kImageIndexed, small.data(), highlight, 256);
    // The height is 8 more than expected, so the size is wrong and the pixels do not matter.
    WriteImageFile(root + "tall.tiff", kSide, kSide + 8, kImageAlpha, nullptr);
    // Its header promises the right picture, but the pixels stop short.
    WriteImageFile(root + "cut.png", kSide, kSide, kImageIndexed, right.data(), highlight, 256);
    const std::string whole = FileBytes(root + "cut.png");
    // Keeps the first half of the PNG. The header, with its correct size, survives, but reading
    // the pixels fails.
    std::ofstream(root + "cut.png", std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);

    const struct {
        const char* file;
        s32 choice;
        const char* text;
    } cases[] = {
        {"rgb.png", kMeshMenuImportVertex, "Image must be 8-bit paletted or greyscale."},
        {"rgb.png", kMeshMenuImportTriangle, "Image must be 8-bit paletted or greyscale."},
        {"small.png", kMeshMenuImportVertex, "Image dimensions (16,8) do not match mesh dimensions (512,512)"},
        {"small.png", kMeshMenuImportTriangle, "Image dimensions (16,8) do not match expected dimensions (512,512)"},
        {"tall.tiff", kMeshMenuImportVertex, "Image dimensions (512,520) do not match mesh dimensions (512,512)"},
        {"cut.png", kMeshMenuImportVertex, "Unable to read the file"},
        {"cut.png", kMeshMenuImportTriangle, "Unable to read the file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // Each refused file must add exactly one Error box, counted from here.
        const size_t seen = tetest::Seen().size();
        Answer(0);
        Choose(e, c.choice, root + c.file);
        ASSERT_EQ(tetest::Seen().size(), seen + 1);
        EXPECT_EQ(tetest::Seen().back().title, "Error");
        EXPECT_EQ(tetest::Seen().back().text, c.text);
        EXPECT_EQ(tetest::Seen().back().labels, std::vector<std::string>{"OK"});
        EXPECT_EQ(GridBytes(e->model.vertexGrid), vertices);
        EXPECT_EQ(GridBytes(e->model.triangleGrid), triangles);
        EXPECT_EQ(UndoEntries(e), 1u);
        EXPECT_EQ(0, memcmp(e->materials.highlight, highlight, sizeof highlight));
        EXPECT_EQ(FileBytes(Table()), table);
        EXPECT_FALSE(e->IsModified());
    }

    // A file that is no image at all: the open dialog says so itself.
    std::ofstream(root + "notes.png") << "not a picture";
    // Counts the platform's own message boxes, which are separate from the editor's messages in
    // Seen.
    const u32 boxes = FakeOsMessageBoxCount();
    Choose(e, kMeshMenuImportVertex, root + "notes.png");
    EXPECT_EQ(FakeOsMessageBoxCount(), boxes + 1);
    EXPECT_EQ(GridBytes(e->model.vertexGrid), vertices);
    EXPECT_EQ(UndoEntries(e), 1u);
    EXPECT_EQ(FakeOsUnexpectedDialogCount(), 0u);
}

TEST_F(MeshEditImagesTest, ExportsThatCannotBeMadeOrWrittenSayOnlyError)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    Answer(0);
    // The folder does not exist, so the write fails.
    Choose(e, kMeshMenuExportVertex, root + "no/such/folder/vertex.png");
    ASSERT_EQ(tetest::Seen().size(), 1u);
    EXPECT_EQ(tetest::Seen()[0].title, "Error");
    EXPECT_EQ(tetest::Seen()[0].text, "Unable to write the image");

    // A grid whose image would pass what may be allocated (8W x 8H is reckoned in 64 bits):
    // refused before any pixel is touched. Only the size is claimed; the grids stay small.
    const u32 width = e->model.width, height = e->model.height;
    // With 0x20000000, one side alone is 8 × 2^29 = 2^32, past u32. With 0x10000, a side is 524288
    // and the picture 2^38 pixels; a 32-bit product would wrap that to 0.
    for (u32 side : {0x20000000u, 0x10000u}) {
        e->model.width = e->model.height = side;
        Answer(0);
        Choose(e, kMeshMenuExportTriangle, root + "huge.png");
        // Restored before the expectations, so a failing one cannot leave the model claiming the
        // huge size.
        e->model.width = width, e->model.height = height;
        EXPECT_EQ(tetest::Seen().back().title, "Error");
        EXPECT_EQ(tetest::Seen().back().text, "There is not enough memory for the image.");
    }
    // One write failure plus two size refusals.
    EXPECT_EQ(tetest::Seen().size(), 3u);
    EXPECT_FALSE(std::filesystem::exists(root + "huge.png"));
    EXPECT_FALSE(e->IsModified());
}

TEST_F(MeshEditImagesTest, ShiftAtTheLastPressKeepsElementsOfLockedMaterials)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    e->model.vertexGrid->Bytes()[5 * 64 + 5] = 12;
    e->model.CommitDetailGrids();
    e->model.locked[12] = 1;
    const std::vector<u8> zeros(size_t(kSide) * kSide, 0);
    const std::string file = root + "zeros.png";
    WriteImageFile(file, kSide, kSide, kImageIndexed, zeros.data(), e->materials.highlight, 256);

    // With Shift held at the last press, the all-zero import keeps the locked material's vertex
    // and replaces the others.
    e->modifiersAtPress = MOD_SHIFT;
    Choose(e, kMeshMenuImportVertex, file);
    EXPECT_EQ(Vertex(e, 5, 5), 12);
    EXPECT_EQ(Vertex(e, 6, 5), 0);
    // Without Shift, the locked vertex is overwritten like the rest.
    e->modifiersAtPress = 0;
    Choose(e, kMeshMenuImportVertex, file);
    EXPECT_EQ(Vertex(e, 5, 5), 0);
    e->SetModified(0);
}

TEST_F(MeshEditImagesTest, TheToolMenuReachesTheCommandsOnlyWithADetailMap)
{
    MeshEdit* e = Open("Eastern Delta");
    ASSERT_TRUE(e);
    // The pointer must be over the view so that the press opens the tool popup.
    HoverView(e);
    // The popup ends with its chosen item, as a click on "Export Vertex Detail" ends it.
    mesh_test::BeforeStep() = [] {
        if (Menu* m = OpenPopup())
            for (MenuItem* item = m->FirstItem(); item; item = MenuItem::NextItem(item))
                if (item->GetId() == u32(kMeshMenuExportVertex)) {
                    EXPECT_STREQ(item->GetTitle(), "Export Vertex Detail");
                    WindowSystem::EndModal(m, u64(uintptr_t(item)));
                }
    };
    FakeOsDialogAnswer answer;
    // Filter 1 is PNG, matching menu.png.
    answer.filterIndex = 1;
    const std::string file = root + "menu.png";
    answer.paths[0] = file.c_str();
    FakeOsQueueDialogAnswer(answer);
    Press(1);
    Run();
    Release(1);
    Run();
    RunSteps(2);
    // Cleared so that later steps stop closing popups.
    mesh_test::BeforeStep() = nullptr;
    EXPECT_TRUE(std::filesystem::exists(file));
    e->Close();
    Settle();

    // Queued for the warning that opening Valley raises.
    Answer(0);  // the dimension warning
    MeshEdit* valley = Open("Valley");
    ASSERT_TRUE(valley);
    const u32 dialogs = FakeOsDialogCount();
    for (s32 choice : {kMeshMenuExportVertex, kMeshMenuImportVertex, kMeshMenuExportTriangle, kMeshMenuImportTriangle})
        valley->RunToolChoice(choice);
    // None of the four commands opens a file dialog for this mesh.
    EXPECT_EQ(FakeOsDialogCount(), dialogs);
}

}  // namespace
