// The reader's window, through which large chunks are parsed in place, and chunks larger than it.
#include <gtest/gtest.h>

#include <vector>

#include "model/LwoObject.h"
#include "model/LwoReader.h"
#include "tests/model/LwoFixture.h"

namespace {

u8 ByteAt(s64 i) { return u8((i * 7) % 251); }

// A file of n bytes numbered by ByteAt, opened.
struct NumberedFile {
    LwoScratch scratch;
    LwoReader r;
    explicit NumberedFile(s64 n)
    {
        std::vector<u8> bytes(static_cast<size_t>(n));
        for (s64 i = 0; i < n; ++i) bytes[size_t(i)] = ByteAt(i);
        std::string path = scratch.Write("bytes.bin", bytes);
        ok = LwoOpenReader(&r, path.c_str());
    }
    ~NumberedFile() { LwoCloseReader(&r); }
    bool ok = false;
};

bool HoldsFrom(const LwoBuffer& b, s64 first)
{
    for (s64 i = 0; i < LwoBufferLeft(&b); ++i)
        if (b.pos[i] != ByteAt(first + i)) return false;
    return true;
}

}  // namespace

TEST(LwoReader, ARefillKeepsTheUnreadBytesAndStopsAtTheLimit)
{
    const s64 limit = LWO_WINDOW_BYTES * 2 + 1000;
    NumberedFile f(limit + 50);
    ASSERT_TRUE(f.ok);
    LwoReader* r = &f.r;
    s64 saved = LwoPushLimit(r, limit);
    ASSERT_GE(saved, 0);
    LwoSetReadCount(r, 0);

    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    ASSERT_TRUE(LwoRefill(r, &b, 16));
    EXPECT_EQ(LwoBufferLeft(&b), LWO_WINDOW_BYTES);
    EXPECT_TRUE(HoldsFrom(b, 0));
    // Three bytes left unread come first in the next window.
    b.pos = b.end - 3;
    ASSERT_TRUE(LwoRefill(r, &b, 16));
    EXPECT_EQ(LwoBufferLeft(&b), LWO_WINDOW_BYTES);
    EXPECT_TRUE(HoldsFrom(b, LWO_WINDOW_BYTES - 3));
    EXPECT_EQ(LwoGetReadCount(r), 2 * LWO_WINDOW_BYTES - 3);

    // Enough is there: nothing is read.
    b.pos += 100;
    ASSERT_TRUE(LwoEnsure(r, &b, 100));
    EXPECT_EQ(r->pos, 2 * LWO_WINDOW_BYTES - 3);
    // The last window ends at the limit, not at the end of the file.
    b.pos = b.end;
    ASSERT_TRUE(LwoEnsure(r, &b, 16));
    EXPECT_EQ(LwoBufferLeft(&b), 1003);
    EXPECT_TRUE(HoldsFrom(b, 2 * LWO_WINDOW_BYTES - 3));
    EXPECT_EQ(r->pos, limit);
    // At the limit a short window is the answer, not a failure.
    b.pos = b.end - 1;
    EXPECT_TRUE(LwoEnsure(r, &b, 16));
    EXPECT_EQ(LwoBufferLeft(&b), 1);
    EXPECT_FALSE(LwoReadFailed(r));
    LwoPopLimit(r, saved);
}

TEST(LwoReader, ARefillGrowsForALargeRecordButNeverPastTheBytesThere)
{
    NumberedFile f(LWO_WINDOW_BYTES * 3);
    ASSERT_TRUE(f.ok);
    LwoReader* r = &f.r;
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    ASSERT_TRUE(LwoRefill(r, &b, LWO_WINDOW_BYTES + 10));
    EXPECT_EQ(LwoBufferLeft(&b), LWO_WINDOW_BYTES + 10);
    EXPECT_TRUE(HoldsFrom(b, 0));

    // A record claimed far larger than the file takes no more than what is left.
    b.pos = b.end - 5;
    ASSERT_TRUE(LwoRefill(r, &b, s64(1) << 40));
    EXPECT_EQ(LwoBufferLeft(&b), 2 * LWO_WINDOW_BYTES - 5);
    EXPECT_LE(r->windowSize, 2 * LWO_WINDOW_BYTES - 5);
    EXPECT_TRUE(HoldsFrom(b, LWO_WINDOW_BYTES + 5));
    EXPECT_EQ(r->pos, 3 * LWO_WINDOW_BYTES);
}

TEST(LwoReader, SeekingBackStaysWithinTheCountedBytes)
{
    NumberedFile f(64);
    ASSERT_TRUE(f.ok);
    LwoReader* r = &f.r;
    LwoReadU4(r);
    LwoSetReadCount(r, 0);
    LwoReadU4(r);
    LwoReadU4(r);
    ASSERT_TRUE(LwoSeekBack(r, 6));
    EXPECT_EQ(LwoGetReadCount(r), 2);
    EXPECT_EQ(LwoReadU1(r), ByteAt(6));
    // Before the bytes counted since the reset, or ahead of the stream: refused.
    EXPECT_FALSE(LwoSeekBack(r, 3));
    EXPECT_TRUE(LwoReadFailed(r));
    LwoSetReadCount(r, 0);
    EXPECT_FALSE(LwoSeekBack(r, r->pos + 1));
}

namespace {

// 70,000 points (indices past 0xFF00 take four bytes), polygons of 1 to 1023 corners, a tag for
// each polygon and maps over every point and many corners: every chunk spans several windows.
struct LargeObject {
    static constexpr s32 kPoints = 70000;
    std::vector<std::vector<u32>> polygons;
    LwoBytes body;

    LargeObject()
    {
        body.Begin("TAGS").S0("A").S0("B").S0("C").End();
        body.Begin("PNTS");
        for (s32 i = 0; i < kPoints; ++i) body.F4(float(i)).F4(float(i % 13)).F4(-float(i));
        body.End();
        u32 next = 0;
        for (s32 p = 0; next < u32(kPoints) * 6; ++p) {
            u32 n = p % 997 == 5 ? 1023 : 3 + u32(p % 4);
            std::vector<u32> pol;
            for (u32 k = 0; k < n; ++k) pol.push_back((next + k * 37) % u32(kPoints));
            next += n;
            polygons.push_back(pol);
        }
        body.Begin("POLS").Id("FACE");
        for (const auto& pol : polygons) {
            body.U2(u32(pol.size()));
            for (u32 i : pol) body.VX(i);
        }
        body.End();
        body.Begin("PTAG").Id("SURF");
        for (u32 p = 0; p < u32(polygons.size()); ++p) body.VX(p).VX(p % 3);
        body.End();
        body.Begin("VMAP").Id("TXUV").U2(2).S0("UV");
        for (s32 i = 0; i < kPoints; ++i) body.VX(u32(i)).F4(float(i) / 4).F4(1.0f);
        body.End();
        body.Begin("VMAD").Id("TXUV").U2(2).S0("UV");
        for (u32 p = 0; p < u32(polygons.size()); p += 2) body.VX(polygons[p][0]).VX(p).F4(float(p)).F4(0.5f);
        body.End();
    }
};

}  // namespace

TEST(LwoReader, ChunksLargerThanTheWindowReadAsWholeOnesWould)
{
    LargeObject o;
    ASSERT_GT(o.body.Size(), size_t(4 * LWO_WINDOW_BYTES));
    LwoRead r(LwoForm("LWO2", o.body));
    ASSERT_NE(r.object, nullptr);
    const LwoLayer* layer = r.object->layer;
    ASSERT_EQ(layer->point.count, LargeObject::kPoints);
    for (s32 i = 0; i < LargeObject::kPoints; ++i) {
        const float* p = layer->point.pt[i].pos;
        ASSERT_TRUE(p[0] == float(i) && p[1] == float(i % 13) && p[2] == -float(i)) << i;
    }
    ASSERT_EQ(layer->polygon.count, s32(o.polygons.size()));
    const char* names[3] = {"A", "B", "C"};
    for (s32 p = 0; p < layer->polygon.count; ++p) {
        const LwoPolygon& pol = layer->polygon.pol[p];
        const auto& want = o.polygons[size_t(p)];
        ASSERT_EQ(pol.nverts, s32(want.size())) << p;
        for (s32 k = 0; k < pol.nverts; ++k) ASSERT_EQ(pol.v[k].index, s32(want[size_t(k)])) << p << "," << k;
        ASSERT_STREQ(pol.surf->name, names[p % 3]) << p;
    }
    const LwoVMap* uv = layer->vmap;
    ASSERT_NE(uv, nullptr);
    ASSERT_EQ(uv->count, LargeObject::kPoints);
    for (s32 i = 0; i < uv->count; ++i)
        ASSERT_TRUE(uv->vindex[i] == i && uv->val[i][0] == float(i) / 4 && uv->val[i][1] == 1.0f) << i;
    const LwoVMap* vmad = uv->next;
    ASSERT_NE(vmad, nullptr);
    ASSERT_EQ(vmad->count, s32((o.polygons.size() + 1) / 2));
    for (s32 i = 0; i < vmad->count; ++i)
        ASSERT_TRUE(vmad->pindex[i] == 2 * i && vmad->vindex[i] == s32(o.polygons[size_t(2 * i)][0]) &&
                    vmad->val[i][0] == float(2 * i))
            << i;
}

namespace {

// Where the chunk id starts in body, and its size.
size_t FindChunk(const LwoBytes& body, const char* id, size_t* size)
{
    const std::vector<u8>& b = body.b;
    for (size_t at = 0; at + 8 <= b.size();) {
        *size = (size_t(b[at + 4]) << 24) | (size_t(b[at + 5]) << 16) | (size_t(b[at + 6]) << 8) | b[at + 7];
        if (memcmp(&b[at], id, 4) == 0) return at;
        at += 8 + *size + (*size & 1);
    }
    return b.size();
}

u32 Id(const char* id) { return (u32(u8(id[0])) << 24) | (u32(u8(id[1])) << 16) | (u32(u8(id[2])) << 8) | u8(id[3]); }

}  // namespace

TEST(LwoReader, ADamagedLargeChunkStopsTheReadAtItsEnd)
{
    // Each chunk is cut so that its last record needs more bytes than are left in it (the size
    // word says so: only the record is damaged), or names a polygon that is not there early on,
    // long before the window has reached the chunk's end.
    struct Case {
        const char* id;
        size_t cut;     // bytes taken off the end of the chunk
        size_t damage;  // or else: the offset in the chunk of a VX made to name polygon 0xFFFFFF
    };
    const Case cases[] = {{"POLS", 2, 0}, {"PTAG", 2, 0}, {"VMAP", 4, 0}, {"VMAD", 2, 0}, {"PTAG", 0, 4 + 4 * 1000}};
    for (const Case& c : cases) {
        LargeObject o;
        size_t size = 0;
        size_t at = FindChunk(o.body, c.id, &size);
        ASSERT_GT(size, size_t(LWO_WINDOW_BYTES)) << c.id;
        if (c.cut) {
            size -= c.cut;
            o.body.b.resize(at + 8 + size);
            o.body.PatchU4(at + 4, u32(size));
        } else {
            // Pair 1000 of the tags: VX(1000) VX(1), both two bytes.
            ASSERT_EQ(o.body.b[at + 8 + c.damage], 0x03);
            o.body.b.insert(o.body.b.begin() + long(at + 8 + c.damage), {0xFF, 0xFF});
            o.body.PatchU2(at + 8 + c.damage + 2, 0xFFFF);
            size += 2;
            o.body.PatchU4(at + 4, u32(size));
        }
        LwoRead r(LwoForm("LWO2", o.body));
        EXPECT_EQ(r.object, nullptr) << c.id;
        EXPECT_EQ(r.failId, Id(c.id)) << c.id;
        EXPECT_EQ(r.failPos, s32(12 + at + 8 + size)) << c.id;
    }
}
