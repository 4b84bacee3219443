// Render models written as LWO2 objects with PNG pictures, read back by our reader and by
// assimp.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/DirectoryStack.h"
#include "model/LwoExport.h"
#include "model/ModelImport.h"
#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"
#include "tests/model/AssimpInfo.h"
#include "tests/model/ModelFixture.h"

namespace {

// Reads four bytes at `at` as a big-endian unsigned value, so the bytes 00 00 00 14 give 20.
// Nothing checks the bounds, so `at + 3` must lie inside `b`.
u32 Be32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | b[at + 3];
}
// Reads a two-byte big-endian value, which is the size field of a sub-chunk. It returns u32 so
// that sums with it cannot wrap in 16 bits.
u32 Be16(const std::vector<u8>& b, size_t at) { return u32(b[at]) << 8 | b[at + 1]; }
// Takes the four raw bytes at `at` as a chunk id. It copies them as they are, with no check for a
// terminator.
std::string Id(const std::vector<u8>& b, size_t at) { return std::string(reinterpret_cast<const char*>(&b[at]), 4); }

// Length of the S0 string at `at`, pad included.
size_t S0Length(const std::vector<u8>& b, size_t at)
{
    // strnlen is bounded by the bytes left, so a string with no terminator stops at the end of the
    // buffer instead of reading past it. The `+ 1` counts the terminator.
    size_t n = strnlen(reinterpret_cast<const char*>(&b[at]), b.size() - at) + 1;
    // Rounds an odd length up to even. "Skin" gives 4 + 1 = 5, then 6; "Bone2" gives 5 + 1 = 6 and
    // stays 6.
    return n + (n & 1);
}

// Walks sub-chunks from `at` to `end`; every one must end exactly where its size says, and
// the ones that hold sub-chunks of their own are walked too. Appends what it met to ids.
void WalkSubChunks(const std::vector<u8>& b, size_t at, size_t end, std::vector<std::string>* ids)
{
    while (at < end) {
        // A sub-chunk header is a four-byte id and a two-byte size, so six bytes must fit before
        // `end`. ASSERT returns only from this helper, so the caller goes on walking.
        ASSERT_LE(at + 6, end);
        std::string id = Id(b, at);
        u32 size = Be16(b, at + 4);
        ASSERT_EQ(0u, size & 1) << id << " is not padded";
        // The body must fit inside the parent, which keeps the recursive walks and the final check
        // inside their own range.
        ASSERT_LE(at + 6 + size, end) << id;
        ids->push_back(id);
        size_t body = at + 6;
        // BLOK holds nothing but sub-chunks, so its whole body is walked.
        if (id == "BLOK") WalkSubChunks(b, body, body + size, ids);
        // IMAP starts with an S0 string before its sub-chunks, so that padded string is skipped
        // first.
        if (id == "IMAP") WalkSubChunks(b, body + S0Length(b, body), body + size, ids);
        at = body + size;
    }
    ASSERT_EQ(at, end);
}

// The top-level chunk ids of the file and, for CLIP and SURF, the sub-chunks inside them.
std::vector<std::string> WalkObject(const std::vector<u8>& b)
{
    std::vector<std::string> ids;
    // The function returns a value, so it uses EXPECT, because ASSERT needs a void function. The
    // explicit early return stands in for ASSERT and keeps the 12-byte FORM header reads in
    // bounds.
    EXPECT_GE(b.size(), 12u);
    if (b.size() < 12) return ids;
    EXPECT_EQ("FORM", Id(b, 0));
    EXPECT_EQ("LWO2", Id(b, 8));
    // The FORM size counts every byte after its own id and size field, which is the whole file
    // less 8.
    EXPECT_EQ(b.size() - 8, Be32(b, 4));
    size_t at = 12;
    while (at < b.size()) {
        EXPECT_LE(at + 8, b.size());
        // Stops before reading an eight-byte chunk header that would run past the data.
        if (at + 8 > b.size()) break;
        std::string id = Id(b, at);
        u32 size = Be32(b, at + 4);
        EXPECT_EQ(0u, size & 1) << id << " is not padded";
        EXPECT_LE(at + 8 + size, b.size()) << id;
        ids.push_back(id);
        size_t body = at + 8, end = body + size;
        // A CLIP body begins with a four-byte index, and its sub-chunks follow.
        if (id == "CLIP") WalkSubChunks(b, body + 4, end, &ids);
        if (id == "SURF") {
            size_t name = S0Length(b, body);
            // A SURF body begins with two padded S0 strings, and its sub-chunks follow. `name` is
            // the length of the first string, so the second string's length is measured from
            // there.
            WalkSubChunks(b, body + name + S0Length(b, body + name), end, &ids);
        }
        at = end;
    }
    // Holds only if the last chunk ends exactly at the end of the file.
    EXPECT_EQ(at, b.size());
    return ids;
}

void AddVertex(RenderModel* m, float x, float y, float z)
{
    // Zero-initialises the vertex so that every field other than the position is zero.
    RenderVertex v = {};
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    m->vertices.Push(v);
}

// Gives corner k the u value 0.125 × (k + 1), so the three corners get 0.125, 0.25 and 0.375. All
// three corners share `v`. A material of -1 means no material.
void AddTriangle(RenderModel* m, s32 material, u32 a, u32 b, u32 c, float v = 0.25f)
{
    RenderTriangle t = {};
    t.model = m;
    t.material = material;
    t.color = 0xFFFFFFFFu;
    const u32 corners[3] = {a, b, c};
    for (int k = 0; k < 3; ++k) {
        t.corner[k].vertex = s32(corners[k]);
        t.corner[k].u = 0.125f * float(k + 1);
        t.corner[k].v = v;
    }
    m->triangles.Push(t);
}

void SetPicture(RenderMaterial* m, u8 seed)
{
    // A 2×2 indexed picture whose last pixel is `seed`. Equal seeds give equal pictures and
    // different seeds give different ones, which the picture-naming test relies on.
    u8 px[4] = {0, 1, 2, seed};
    m->image.Create(2, 2, kImageIndexed, px);
    Rgb palette[4] = {{1, 2, 3}, {40, 50, 60}, {200, 100, 0}, {9, 9, 9}};
    m->image.SetPalette(4, palette);
    m->imageLoaded = 1;
}

// A model with two textured materials ("Skin", odd with its zero, and "Bone2") and a triangle
// without material.
RenderModel* SampleModel()
{
    // The triangles are added before the materials, so indices 0 and 1 refer to materials created
    // later in this function. Triangle 2 uses -1.
    RenderModel* m = NewRenderModel();
    AddVertex(m, 1, 2, 3);
    AddVertex(m, -1, 0, 0.5f);
    AddVertex(m, 0, -4, 1);
    AddVertex(m, 2, 2, 2);
    AddTriangle(m, 0, 0, 1, 2);
    AddTriangle(m, 1, 1, 2, 3, 0.75f);
    AddTriangle(m, -1, 0, 2, 3);
    RenderMaterial* skin = AddRenderMaterial(m);
    skin->surfaceName = "Skin";
    // Has no extension, so the export adds ".png". The "bone.png" below already has one.
    skin->textureFileName = "skin";
    SetPicture(skin, 0);
    RenderMaterial* bone = AddRenderMaterial(m);
    bone->surfaceName = "Bone2";
    bone->textureFileName = "bone.png";
    SetPicture(bone, 3);
    // Only x of the pivot is set. It comes back negated in the file, as the read-back test checks.
    m->pivot[0] = 0.5f;
    return m;
}

TEST(LwoExport, EveryChunkSizeCountsItsBytesAndPadAndTheChunksComeInOrder)
{
    RenderModel* m = SampleModel();
    TempFolder dir;
    // "Thing" has no extension, so the file is named Thing.lwo. The "Bare.lwo" further down keeps
    // its own extension and does not gain a second one.
    ASSERT_EQ(1, ExportModelToLwo(m, dir.path.c_str(), "Thing"));
    const std::vector<u8> bytes = ReadFile(dir / "Thing.lwo");
    const std::vector<std::string> expected = {
        "TAGS", "LAYR", "PNTS", "POLS", "PTAG", "VMAD", "VMAD", "CLIP", "STIL", "CLIP", "STIL",
        "SURF", "COLR", "SIDE", "BLOK", "IMAP", "CHAN", "ENAB", "NEGA", "PROJ", "IMAG", "VMAP",
        "SURF", "COLR", "SIDE", "BLOK", "IMAP", "CHAN", "ENAB", "NEGA", "PROJ", "IMAG", "VMAP",
        "SURF", "COLR", "SIDE"};
    // The expected list gives two VMAD chunks, one for each textured material. It also gives two
    // CLIP/STIL pairs for the two pictures, and three SURF chunks, the last of which is for the
    // triangle with no material and has no BLOK.
    EXPECT_EQ(expected, WalkObject(bytes));
    // TAGS: "Skin" padded, "Bone2" not, then the surface for the triangle without material.
    const char tags[] = "TAGS\0\0\0\x14Skin\0\0Bone2\0Default\0";
    // `sizeof tags - 1` drops the literal's own terminator but keeps the embedded ones: 8 header
    // bytes plus 6 for "Skin\0\0", 6 for "Bone2\0" and 8 for "Default\0", which is 28. The 20 body
    // bytes match the 0x14 size.
    ASSERT_GE(bytes.size(), 12u + sizeof tags - 1);
    EXPECT_EQ(0, memcmp(&bytes[12], tags, sizeof tags - 1));
    DeleteRenderModel(m);

    RenderModel* bare = NewRenderModel();
    AddVertex(bare, 0, 0, 0);
    AddVertex(bare, 1, 0, 0);
    AddVertex(bare, 0, 1, 0);
    // The bare model has points but no triangles or materials. The expected list shows that only
    // TAGS, LAYR, PNTS, POLS and PTAG are written for it.
    ASSERT_EQ(1, ExportModelToLwo(bare, dir.path.c_str(), "Bare.lwo"));
    EXPECT_EQ((std::vector<std::string>{"TAGS", "LAYR", "PNTS", "POLS", "PTAG"}), WalkObject(ReadFile(dir / "Bare.lwo")));
    DeleteRenderModel(bare);
}

TEST(LwoExport, TheObjectReadsBackWithItsPointsSurfacesUvsAndPictures)
{
    RenderModel* m = SampleModel();
    TempFolder dir;
    ASSERT_EQ(1, ExportModelToLwo(m, dir.path.c_str(), "Thing"));
    LwoObject* o = LwoReadObject((dir / "Thing.lwo").c_str(), nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    const LwoLayer* layer = o->layer;
    ASSERT_EQ(4, layer->point.count);
    for (s32 i = 0; i < 4; ++i) {
        // The exporter writes x negated; y and z go through unchanged.
        EXPECT_EQ(-m->vertices.data[i].position[0], layer->point.pt[i].pos[0]);
        EXPECT_EQ(m->vertices.data[i].position[1], layer->point.pt[i].pos[1]);
        EXPECT_EQ(m->vertices.data[i].position[2], layer->point.pt[i].pos[2]);
    }
    EXPECT_EQ(-0.5f, layer->pivot[0]);
    ASSERT_EQ(3, layer->polygon.count);
    const char* surfaces[3] = {"Skin", "Bone2", "Default"};
    for (s32 p = 0; p < 3; ++p) {
        const LwoPolygon& poly = layer->polygon.pol[p];
        ASSERT_EQ(3, poly.nverts);
        EXPECT_STREQ(surfaces[p], poly.surf->name);
        // The corner order and the point indices survive the round trip unchanged.
        for (s32 k = 0; k < 3; ++k) EXPECT_EQ(m->triangles.data[p].corner[k].vertex, poly.v[k].index);
    }
    // UVs of triangle 1 through its surface's own per-polygon map, v turned over.
    const LwoPolygon& second = layer->polygon.pol[1];
    for (s32 k = 0; k < 3; ++k) {
        s32 n = 0;
        // Each corner of triangle 1 carries exactly one per-polygon map, the one named after its
        // surface.
        const LwoVMapRef* refs = LwoCornerVMaps(&layer->polygon, &second.v[k], &n);
        ASSERT_EQ(1, n);
        const LwoVMapRef& ref = refs[0];
        EXPECT_STREQ("Bone2", ref.vmap->name);
        EXPECT_EQ(0.125f * float(k + 1), ref.vmap->val[ref.index][0]);
        // v is written turned over, as 1 - v: triangle 1 was built with v = 0.75, so 0.25 is read
        // back.
        EXPECT_EQ(0.25f, ref.vmap->val[ref.index][1]);
    }
    // The first surface's colour: the generator's first three values after seed 0, / 32768.
    const LwoSurface* skin = layer->polygon.pol[0].surf;
    EXPECT_EQ(38.0f / 32768, skin->color.rgb[0]);
    EXPECT_EQ(7719.0f / 32768, skin->color.rgb[1]);
    EXPECT_EQ(21238.0f / 32768, skin->color.rgb[2]);
    ASSERT_NE(skin->color.tex, nullptr);
    EXPECT_EQ(5, skin->color.tex->param.imap.projection);
    // The texture's clip index has to resolve to one of the CLIP chunks written into the same
    // object.
    const LwoClip* clip = LwoFindClip(o->clip, skin->color.tex->param.imap.cindex);
    ASSERT_NE(clip, nullptr);
    // The texture name "skin" has gained ".png" in the clip's file name.
    EXPECT_STREQ("skin.png", clip->source.still.name);
    LwoFreeObject(o);

    // Both pictures went beside the object as 8-bit paletted PNGs.
    for (const char* name : {"skin.png", "bone.png"}) {
        FileRecord r((dir / name).c_str());
        ASSERT_TRUE(r.Load()) << name;
        EXPECT_EQ(u32(kImageIndexed), r.image.format);
        EXPECT_EQ(2u, r.image.width);
    }
    // This check runs only when the external tool is available. The test compares only the first
    // 11 characters of its output, which are the width, the height and the type.
    if (RequireThirdPartyTool("identify")) {
        std::string out = ToolOutput("identify -format '%w %h %[type]' " + ShellQuote(dir / "skin.png") + " 2>/dev/null");
        EXPECT_EQ(0, out.compare(0, 11, "2 2 Palette")) << out;
    }
    DeleteRenderModel(m);
}

TEST(LwoExport, AssimpReadsTheObjectsFacesAndBox)
{
    if (!RequireAssimp()) return;
    RenderModel* m = SampleModel();
    TempFolder dir;
    ASSERT_EQ(1, ExportModelToLwo(m, dir.path.c_str(), "Thing"));
    Summary s = RunAssimp(dir / "Thing.lwo");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(3, s.faces);
    // Three triangles with three corners each give 9 corners.
    EXPECT_EQ(9, s.corners);
    // In the file x is the model's -x; assimp turns z over. Every point is used.
    const float lo[3] = {-2, -4, -3}, hi[3] = {1, 2, -0.5f};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(lo[k], s.min[k], 1e-4) << k;
        EXPECT_NEAR(hi[k], s.max[k], 1e-4) << k;
    }
    DeleteRenderModel(m);
}

// One case: the material's texture name and the picture file name expected for it.
struct NameCase {
    const char* texture;
    const char* file;
};

TEST(LwoExport, PictureNamesStayInTheFolderGetPngOnceAndDifferForDifferentPictures)
{
    // Path separators and ".." become '_', an empty name becomes "Texture.png", and ".png" is
    // added only when the name does not already end in it.
    const NameCase cases[] = {
        {"skin", "skin.png"},         {"skin.png", "skin.png"}, {"a.png.old", "a.png.old"},
        {"../up/x", "___up_x.png"},   {"", "Texture.png"},      {"C:\\maps\\y", "C:_maps_y.png"},
    };
    for (const NameCase& c : cases) {
        RenderModel* m = NewRenderModel();
        AddRenderMaterial(m)->textureFileName = c.texture;
        DynArray<String> names = {};
        LwoExportPictureNames(m, &names);
        ASSERT_EQ(1u, names.count);
        EXPECT_STREQ(c.file, names.data[0].c_str()) << c.texture;
        names.Clear();
        names.Free();
        DeleteRenderModel(m);
    }
    RenderModel* m = NewRenderModel();
    // Pictures from seeds 0 and 1 differ, so the second "wall" gets " 2". The third picture equals
    // the first, so it reuses the first name.
    for (u8 seed : {0, 1, 0}) {
        RenderMaterial* mat = AddRenderMaterial(m);
        mat->textureFileName = "wall";
        SetPicture(mat, seed);
    }
    DynArray<String> names = {};
    LwoExportPictureNames(m, &names);
    EXPECT_STREQ("wall.png", names.data[0].c_str());
    EXPECT_STREQ("wall 2.png", names.data[1].c_str());
    EXPECT_STREQ("wall.png", names.data[2].c_str());  // the same picture as the first
    names.Clear();
    names.Free();

    // Surface names are never empty or repeated.
    const char* surfaces[4] = {"", "Skin", "Skin", ""};
    // Only the first three materials are renamed. The fourth, added next, keeps the default
    // surface name and takes the empty-name path, becoming "Surface 2".
    for (u32 i = 0; i < 3; ++i) m->materials.data[i].surfaceName = surfaces[i];
    AddRenderMaterial(m);
    // Starts as true to check that the call clears it when no triangle falls outside the
    // materials.
    bool extra = true;
    LwoExportSurfaceNames(m, &names, &extra);
    EXPECT_FALSE(extra);
    ASSERT_EQ(4u, names.count);
    const char* expected[4] = {"Surface", "Skin", "Skin 2", "Surface 2"};
    for (u32 i = 0; i < 4; ++i) EXPECT_STREQ(expected[i], names.data[i].c_str());
    names.Clear();
    names.Free();
    DeleteRenderModel(m);
}

// Names already taken, in any case, are skipped: a name given twice, a name that is some
// other's numbered form, and thousands of one name.
TEST(LwoExport, SurfaceNamesAreMadeDifferentInOrder)
{
    struct Case {
        // `given` holds the surface names set on the materials in order; `expected` holds the
        // names the export must produce.
        std::vector<const char*> given, expected;
    } cases[] = {
        {{"Skin", "Skin 2", "Skin", "Skin"}, {"Skin", "Skin 2", "Skin 3", "Skin 4"}},
        {{"Skin", "Skin", "Skin 2"}, {"Skin", "Skin 2", "Skin 2 2"}},
        {{"skin", "SKIN", "Skin 2", "sKiN"}, {"skin", "SKIN 2", "Skin 2 2", "sKiN 3"}},
        {{"", "Surface", "Default"}, {"Surface", "Surface 2", "Default"}},
    };
    for (const Case& c : cases) {
        RenderModel* m = NewRenderModel();
        for (const char* name : c.given) AddRenderMaterial(m)->surfaceName = name;
        DynArray<String> names = {};
        bool extra = false;
        LwoExportSurfaceNames(m, &names, &extra);
        ASSERT_EQ(c.expected.size(), names.count);
        for (u32 i = 0; i < names.count; ++i) EXPECT_STREQ(c.expected[i], names.data[i].c_str()) << i;
        names.Clear();
        names.Free();
        DeleteRenderModel(m);
    }
    RenderModel* m = NewRenderModel();
    for (int i = 0; i < 3000; ++i) AddRenderMaterial(m)->surfaceName = "Rock";
    // The vertices 0, 1 and 2 are never added. Only the material index -1 matters here, because it
    // asks for the extra "Default" surface.
    AddTriangle(m, -1, 0, 1, 2);  // outside the materials: the extra surface
    DynArray<String> names = {};
    bool extra = false;
    LwoExportSurfaceNames(m, &names, &extra);
    EXPECT_TRUE(extra);
    ASSERT_EQ(3001u, names.count);
    EXPECT_STREQ("Rock", names.data[0].c_str());
    // Each repeat takes the next free number, so the 3000th "Rock" becomes "Rock 3000".
    EXPECT_STREQ("Rock 3000", names.data[2999].c_str());
    EXPECT_STREQ("Default", names.data[3000].c_str());
    names.Clear();
    names.Free();
    DeleteRenderModel(m);
}

// The variable-length index holds 24 bits in its 4-byte form; a larger one cannot be written
// and fails the object instead of losing its top byte.
TEST(LwoExport, IndicesTakeTheirShortOrLongFormAndThoseOf24BitsAndMoreFail)
{
    // One case: an index and the bytes VX must write for it. An empty list means VX writes nothing
    // and fails.
    struct Case {
        u32 index;
        std::vector<u8> bytes;
    } cases[] = {
        {0, {0, 0}},
        {0xFEFF, {0xFE, 0xFF}},
        {0xFF00, {0xFF, 0x00, 0xFF, 0x00}},
        {0x123456, {0xFF, 0x12, 0x34, 0x56}},
        {0xFFFFFF, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x1000000, {}},
        {0x12345678, {}},
    };
    // Values below 0xFF00 take two bytes. From 0xFF00 up to 0xFFFFFF they take four, a leading
    // 0xFF followed by 24 bits. Anything larger writes nothing and sets `failed`.
    for (const Case& c : cases) {
        LwoWriter w;
        w.VX(c.index);
        EXPECT_EQ(c.bytes, std::vector<u8>(w.bytes.data, w.bytes.data + w.bytes.count)) << c.index;
        EXPECT_EQ(c.bytes.empty() ? 1u : 0u, w.failed) << c.index;
    }
}

TEST(LwoExport, LargeModelsUseFourByteIndicesAndGrowTheBuffer)
{
    // 65300 is above 0xFF00 (65280), so some polygon indices need the four-byte form. The point
    // array also grows past any small initial size.
    const u32 points = 65300;
    RenderModel* m = NewRenderModel();
    for (u32 i = 0; i < points; ++i) AddVertex(m, float(i % 100), float(i / 100), 0);
    AddRenderMaterial(m)->surfaceName = "Big";
    AddTriangle(m, 0, points - 1, points - 2, 0);
    // This triangle straddles the boundary: 65279 takes the short form and 65280 the long one.
    AddTriangle(m, 0, 65279, 65280, 1);
    TempFolder dir;
    ASSERT_EQ(1, ExportModelToLwo(m, dir.path.c_str(), "Big"));
    LwoObject* o = LwoReadObject((dir / "Big.lwo").c_str(), nullptr, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(s32(points), o->layer->point.count);
    ASSERT_EQ(2, o->layer->polygon.count);
    for (s32 p = 0; p < 2; ++p)
        for (s32 k = 0; k < 3; ++k)
            EXPECT_EQ(m->triangles.data[p].corner[k].vertex, o->layer->polygon.pol[p].v[k].index);
    // Point 65299 was given y = 65299 / 100, which is 652 in integer division.
    EXPECT_EQ(float((points - 1) / 100), o->layer->point.pt[points - 1].pos[1]);
    LwoFreeObject(o);
    DeleteRenderModel(m);
}

TEST(LwoExport, AnObjectThatCannotBeWrittenAnswersZeroAndKeepsTheEarlierFile)
{
    RenderModel* m = SampleModel();
    TempFolder dir;
    ASSERT_EQ(1, ExportModelToLwo(m, dir.path.c_str(), "Thing"));
    const std::vector<u8> before = ReadFile(dir / "Thing.lwo");
    // Changes the model so that any file written after this point would differ from `before`.
    m->vertices.data[0].position[0] = 42;
    // A folder path that is a file cannot hold the object.
    EXPECT_EQ(0, ExportModelToLwo(m, (dir / "Thing.lwo").c_str(), "Inner"));
    EXPECT_EQ(before, ReadFile(dir / "Thing.lwo"));
    // Leaves the folder with read and search permission only. The access check skips this part
    // when writing is still allowed, as it is for a privileged user.
    chmod(dir.path.c_str(), 0500);
    if (access(dir.path.c_str(), W_OK) != 0) {
        EXPECT_EQ(0, ExportModelToLwo(m, dir.path.c_str(), "Thing"));
        EXPECT_EQ(before, ReadFile(dir / "Thing.lwo"));
    }
    // Gives write permission back so that the temporary folder can be removed.
    chmod(dir.path.c_str(), 0700);
    DeleteRenderModel(m);
}

}  // namespace
