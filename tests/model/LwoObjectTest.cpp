// The LWO2 chunk loop, geometry chunks and the passes after reading.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "model/LwoList.h"
#include "model/LwoObject.h"
#include "model/LwoPostPass.h"
#include "model/LwoReader.h"
#include "tests/model/LwoFixture.h"

namespace {

struct Pt {
    float x, y, z;
};

// Writes a PNTS chunk of three floats per point.
void Points(LwoBytes& b, std::initializer_list<Pt> pts)
{
    b.Begin("PNTS");
    for (const Pt& p : pts) b.F4(p.x).F4(p.y).F4(p.z);
    b.End();
}

// Writes a POLS chunk. Each polygon's corner-count word is ORed with `flags`, followed by one VX
// index per corner.
void Polygons(LwoBytes& b, std::initializer_list<std::initializer_list<u32>> pols, const char* type = "FACE",
              u32 flags = 0)
{
    b.Begin("POLS").Id(type);
    for (auto& pol : pols) {
        b.U2(u32(pol.size()) | flags);
        for (u32 i : pol) b.VX(i);
    }
    b.End();
}

void UnitSquare(LwoBytes& b)
{
    // The corners are counter-clockwise when seen from +z.
    Points(b, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Polygons(b, {{0, 1, 2, 3}});
}

using Read = LwoRead;

}  // namespace

TEST(LwoObject, AFileWithoutLayerChunksHoldsItsGeometryInOneLayer)
{
    LwoBytes body;
    UnitSquare(body);
    // The reader fixture parses the bytes. `object` stays null when reading fails.
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.object->nlayers, 1);
    LwoLayer* layer = r.object->layer;
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->next, nullptr);
    EXPECT_EQ(layer->point.count, 4);
    ASSERT_EQ(layer->polygon.count, 1);
    EXPECT_EQ(layer->polygon.pol[0].type, FourCC("FACE"));
    EXPECT_EQ(layer->polygon.pol[0].nverts, 4);
    EXPECT_EQ(layer->polygon.pol[0].v[2].index, 2);
    // Counter-clockwise seen from +z: the normal points at +z.
    EXPECT_FLOAT_EQ(layer->polygon.pol[0].norm[2], 1.0f);
    // The box is stored as the minimum x, y and z, followed by the maximum x, y and z.
    float expected[6] = {0, 0, 0, 1, 1, 0};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(layer->bbox[k], expected[k]) << k;
}

TEST(LwoObject, LayersKeepTheirNumberParentPivotAndName)
{
    LwoBytes body;
    // The LAYR fields are the number, the flags, the three pivot floats and the name. This layer
    // has no trailing parent field.
    body.Begin("LAYR").U2(0).U2(1).F4(0.5f).F4(-1).F4(2).S0("Base").End();
    UnitSquare(body);
    // The trailing U2(1) is the parent field, read back as `parent` 1.
    body.Begin("LAYR").U2(1).U2(0).F4(0).F4(0).F4(0).S0("Child").U2(1).End();
    UnitSquare(body);
    // An empty name is read back as a null name. No geometry follows this layer, so it has no
    // points.
    body.Begin("LAYR").U2(2).U2(0).F4(0).F4(0).F4(0).S0("").End();
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.object->nlayers, 3);
    LwoLayer* a = r.object->layer;
    LwoLayer* b = a->next;
    ASSERT_NE(b, nullptr);
    LwoLayer* c = b->next;
    ASSERT_NE(c, nullptr);
    EXPECT_STREQ(a->name, "Base");
    EXPECT_EQ(a->flags, 1);
    EXPECT_EQ(a->parent, 0);
    EXPECT_EQ(a->pivot[0], 0.5f);
    EXPECT_EQ(a->pivot[1], -1.0f);
    EXPECT_EQ(a->pivot[2], 2.0f);
    EXPECT_STREQ(b->name, "Child");
    EXPECT_EQ(b->index, 1);
    EXPECT_EQ(b->parent, 1);
    EXPECT_EQ(b->polygon.count, 1);
    EXPECT_EQ(c->name, nullptr);
    EXPECT_EQ(c->point.count, 0);
    EXPECT_EQ(c->prev, b);
}

TEST(LwoObject, ASecondPointChunkIsAddressedFromItsOwnFirstPoint)
{
    LwoBytes body;
    Points(body, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
    Polygons(body, {{0, 1, 2}});
    Points(body, {{5, 0, 0}, {6, 0, 0}, {6, 1, 0}});
    Polygons(body, {{0, 1, 2}});
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoLayer* layer = r.object->layer;
    EXPECT_EQ(layer->point.count, 6);
    // `offset` is where the last PNTS chunk began, and the indices of the following polygons are
    // added to it: 0 becomes 3 and 2 becomes 5.
    EXPECT_EQ(layer->point.offset, 3);
    ASSERT_EQ(layer->polygon.count, 2);
    EXPECT_EQ(layer->polygon.pol[1].v[0].index, 3);
    EXPECT_EQ(layer->polygon.pol[1].v[2].index, 5);
    // The corner array moved when it grew: the first polygon still points at its own corners.
    EXPECT_EQ(layer->polygon.pol[0].v, layer->polygon.corners);
    EXPECT_EQ(layer->polygon.pol[1].v, layer->polygon.corners + 3);
    // Point 4, the second point of the second chunk, lists only polygon 1.
    EXPECT_EQ(layer->point.pt[4].npols, 1);
    EXPECT_EQ(layer->point.pt[4].pol[0], 1);
}

// Thousands of point and polygon chunks in one layer: the arrays grow many times, moving only
// now and then, and every polygon must still point at its own corners whichever happened.
TEST(LwoObject, ManySmallChunksKeepEveryPolygonOnItsCorners)
{
    // With 12000 chunks the arrays are reallocated many times during the read.
    const u32 kChunks = 12000;
    LwoBytes body;
    for (u32 i = 0; i < kChunks; ++i) {
        float x = float(i);
        Points(body, {{x, 0, 0}, {x + 1, 0, 0}, {x + 1, 1, 0}});
        Polygons(body, {{0, 1, 2}});
    }
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoLayer* layer = r.object->layer;
    ASSERT_EQ(layer->point.count, s32(3 * kChunks));
    ASSERT_EQ(layer->polygon.count, s32(kChunks));
    ASSERT_EQ(layer->polygon.vcount, s32(3 * kChunks));
    s32 wrong = 0;
    for (u32 i = 0; i < kChunks; ++i) {
        const LwoPolygon& pol = layer->polygon.pol[i];
        // All checks for one polygon fold into one flag, so a fault gives a single count instead
        // of thousands of failure messages.
        bool ok = pol.v == layer->polygon.corners + 3 * i && pol.nverts == 3 &&
                  pol.v[0].index == s32(3 * i) && pol.v[2].index == s32(3 * i + 2) &&
                  layer->point.pt[3 * i].pos[0] == float(i) && pol.norm[2] == 1.0f &&
                  layer->point.pt[3 * i + 1].npols == 1 && layer->point.pt[3 * i + 1].pol[0] == s32(i);
        wrong += !ok;
    }
    EXPECT_EQ(wrong, 0);
}

TEST(LwoObject, FlagBitsOfTheCornerCountWordAreKeptApart)
{
    LwoBytes body;
    UnitSquare(body);
    // The count word is 3 | 0x8400 = 0x8403. The reader has to split it into 3 corners and the
    // flags 0x8400.
    Polygons(body, {{0, 1, 2}}, "PTCH", 0x8400);
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoPolygon* pol = &r.object->layer->polygon.pol[1];
    EXPECT_EQ(pol->type, FourCC("PTCH"));
    EXPECT_EQ(pol->nverts, 3);
    EXPECT_EQ(pol->flags, 0x8400);
}

TEST(LwoObject, TwoCornerPolygonsGetAZeroNormalOnUnsmoothedSurfaces)
{
    LwoBytes body;
    Points(body, {{0, 0, 0}, {1, 2, 3}});
    // A two-corner curve has no plane. With no surface smoothing, the face normal and both corner
    // normals stay zero.
    Polygons(body, {{0, 1}}, "CURV");
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoPolygon* pol = &r.object->layer->polygon.pol[0];
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(pol->norm[k], 0.0f);
        EXPECT_EQ(pol->v[0].norm[k], 0.0f);
        EXPECT_EQ(pol->v[1].norm[k], 0.0f);
    }
}

TEST(LwoObject, AnAllZeroBoundingBoxIsRecomputedAndAnyOtherIsKept)
{
    LwoBytes zero;
    zero.Begin("BBOX");
    for (int i = 0; i < 6; ++i) zero.F4(0);
    zero.End();
    Points(zero, {{-1, 2, 3}, {4, -5, 6}});
    Read a(LwoForm("LWO2", zero));
    ASSERT_NE(a.object, nullptr);
    // For the points (-1, 2, 3) and (4, -5, 6), the minimum is (-1, -5, 3) and the maximum is (4,
    // 2, 6).
    float computed[6] = {-1, -5, 3, 4, 2, 6};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(a.object->layer->bbox[k], computed[k]) << k;

    LwoBytes given;
    given.Begin("BBOX");
    for (int i = 0; i < 6; ++i) given.F4(float(i));
    given.End();
    Points(given, {{-1, 2, 3}, {4, -5, 6}});
    Read b(LwoForm("LWO2", given));
    ASSERT_NE(b.object, nullptr);
    // A box with any non-zero value is kept even though it does not match the points.
    for (int k = 0; k < 6; ++k) EXPECT_EQ(b.object->layer->bbox[k], float(k)) << k;
}

TEST(LwoObject, AVariableLengthIndexWithALeadingFFTakesFourBytes)
{
    // FF 00 01 02 is the long form of 0x000102, and 12 34 is the short form of 0x1234. AB alone is
    // too short, so the third read gives 0 and marks the buffer failed.
    const u8 bytes[] = {0xFF, 0x00, 0x01, 0x02, 0x12, 0x34, 0xAB};
    LwoBuffer b = LwoMakeBuffer(bytes, sizeof bytes);
    EXPECT_EQ(LwoGetVX(&b), 0x000102);
    EXPECT_EQ(LwoBufferLeft(&b), 3);
    EXPECT_EQ(LwoGetVX(&b), 0x1234);
    EXPECT_EQ(LwoGetVX(&b), 0);
    EXPECT_TRUE(b.failed);

    // The same through a file: a polygon naming point 0xFF00 uses the long form.
    LwoBytes body;
    body.Begin("PNTS");
    // 0xFF01 points make index 0xFF00 valid, which forces the long form.
    for (int i = 0; i < 0xFF01; ++i) body.F4(float(i)).F4(0).F4(0);
    body.End();
    Polygons(body, {{0xFF00, 1, 0}});
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.object->layer->polygon.pol[0].v[0].index, 0xFF00);
    EXPECT_EQ(r.object->layer->polygon.pol[0].v[1].index, 1);
}

TEST(LwoObject, AFailedReadSticksUntilTheCountIsReset)
{
    LwoScratch scratch;
    // The bytes are 12 34 56 'a' 'b' 00 78.
    std::string path = scratch.Write("bytes.bin", std::vector<u8>{0x12, 0x34, 0x56, 'a', 'b', 0, 0x78});
    LwoReader r;
    ASSERT_TRUE(LwoOpenReader(&r, path.c_str()));
    EXPECT_EQ(LwoReadU2(&r), 0x1234);
    EXPECT_EQ(LwoGetReadCount(&r), 2);
    // A sub-range of 3 bytes: a 4-byte read crosses it and fails without consuming anything.
    s64 saved = LwoPushLimit(&r, 3);
    ASSERT_GE(saved, 0);
    // The range holds 3 bytes from position 2, so a four-byte read crosses it and fails.
    EXPECT_EQ(LwoReadI4(&r), 0);
    EXPECT_EQ(LwoGetReadCount(&r), LWO_READ_ERROR);
    // After a failure, reads return 0 and the position does not move until the count is reset.
    EXPECT_EQ(LwoReadU1(&r), 0);
    EXPECT_EQ(r.pos, 2);
    LwoSetReadCount(&r, 0);
    // Resetting the count clears the failure, and the byte 0x56 at position 2 can be read.
    EXPECT_EQ(LwoReadU1(&r), 0x56);
    // The string "ab" has its terminator outside the range.
    EXPECT_EQ(LwoReadS0(&r), nullptr);
    EXPECT_TRUE(LwoReadFailed(&r));
    LwoPopLimit(&r, saved);
    LwoSetReadCount(&r, 0);
    // With the limit popped and the count cleared, the last two bytes 00 78 are read.
    EXPECT_EQ(LwoReadU2(&r), 0x0078);
    EXPECT_EQ(LwoGetReadCount(&r), 2);
    // A negative length fails.
    EXPECT_EQ(LwoReadBytes(&r, -1), nullptr);
    EXPECT_TRUE(LwoReadFailed(&r));
    LwoSetReadCount(&r, 0);
    EXPECT_EQ(LwoReadBytes(&r, 1), nullptr);  // nothing is left
    LwoCloseReader(&r);
}

TEST(LwoObject, StringsAreReadPaddedAndEmptyOnesAreNull)
{
    // "abc\0" is 4 bytes and already even. "\0\0" is an empty string plus its pad, which gives
    // null. "x\0" comes next, and "yz" is left with no terminator.
    const u8 bytes[] = {'a', 'b', 'c', 0, 0, 0, 'x', 0, 'y', 'z'};
    LwoBuffer b = LwoMakeBuffer(bytes, sizeof bytes);
    char* s = LwoGetS0(&b);
    EXPECT_STREQ(s, "abc");
    free(s);
    EXPECT_EQ(LwoGetS0(&b), nullptr);
    EXPECT_EQ(LwoBufferLeft(&b), 4);
    s = LwoGetS0(&b);
    EXPECT_STREQ(s, "x");
    free(s);
    EXPECT_EQ(LwoGetS0(&b), nullptr);  // "yz" has no terminator inside the block
    EXPECT_TRUE(b.failed);
}

TEST(LwoObject, PolygonTagsGiveSurfacesPartsAndSmoothingGroups)
{
    LwoBytes body;
    body.Begin("TAGS").S0("Red").S0("Blue").S0("").End();
    Points(body, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    Polygons(body, {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}});
    // Polygon 1 takes tag 1 ("Blue") and polygon 2 takes tag 2 (""). Polygon 0 has no SURF tag.
    body.Begin("PTAG").Id("SURF").VX(1).VX(1).VX(2).VX(2).End();
    // A PART tag sets polygon 0's `part` to 2, and the SMGP tag below puts polygon 2 into
    // smoothing group 1.
    body.Begin("PTAG").Id("PART").VX(0).VX(2).End();
    body.Begin("PTAG").Id("SMGP").VX(2).VX(1).End();
    body.Begin("PTAG").Id("COLR").VX(0).VX(7).End();  // unknown types are skipped
    body.Begin("SURF").S0("Blue").S0("").Sub("SMAN").F4(0.5f).End().End();
    // SIDE 3 on the surface with the empty name is what shows that the empty tag found it.
    body.Begin("SURF").S0("").S0("").Sub("SIDE").U2(3).End().End();
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoPolygon* pol = r.object->layer->polygon.pol;
    // Polygon 0 has no SURF tag: it takes the first tag's surface, made as a default named "Red".
    ASSERT_NE(pol[0].surf, nullptr);
    EXPECT_STREQ(pol[0].surf->name, "Red");
    EXPECT_EQ(pol[0].surf->diffuse.val, 1.0f);
    EXPECT_EQ(pol[0].part, 2);
    ASSERT_NE(pol[1].surf, nullptr);
    EXPECT_STREQ(pol[1].surf->name, "Blue");
    EXPECT_EQ(pol[1].surf->smooth, 0.5f);
    // The empty tag matches the surface with the empty name without comparing through null.
    ASSERT_NE(pol[2].surf, nullptr);
    EXPECT_EQ(pol[2].surf->name, nullptr);
    EXPECT_EQ(pol[2].surf->sideflags, 3);
    EXPECT_EQ(pol[2].smoothgrp, 1);
    // Blue and the unnamed surface are given in the file, and "Red" is made as a default, which
    // makes 3.
    EXPECT_EQ(r.object->nsurfs, 3);
}

TEST(LwoObject, ManySurfacesAreFoundByNameTheFirstOfEachNameWinning)
{
    // Enough names to make the lookup grow several times; every third name has a second
    // surface after the first, and every fifth tag has none, so a default is made for it.
    const int kTags = 100;
    LwoBytes body;
    body.Begin("TAGS");
    for (int t = 0; t < kTags; ++t) body.S0(("s" + std::to_string(t)).c_str());
    body.End();
    body.Begin("PNTS").F4(0).F4(0).F4(0).F4(1).F4(0).F4(0).F4(0).F4(1).F4(0).End();
    // Two polygons per tag, the second pass in the reverse order, so that repeated tags come
    // back out of runs.
    body.Begin("POLS").Id("FACE");
    for (int i = 0; i < 2 * kTags; ++i) body.U2(3).VX(0).VX(1).VX(2);
    body.End();
    body.Begin("PTAG").Id("SURF");
    // Polygon i takes tag i for the first 100 polygons. The next 100 take the tags in reverse, 99
    // down to 0.
    for (int i = 0; i < 2 * kTags; ++i) body.VX(u32(i)).VX(u32(i < kTags ? i : 2 * kTags - 1 - i));
    body.End();
    for (int pass = 0; pass < 2; ++pass)
        for (int t = 0; t < kTags; ++t) {
            // Tags that are multiples of 5 get no surface. Pass 1 writes a second surface, with
            // SMAN 2, only for multiples of 3.
            if (t % 5 == 0 || (pass == 1 && t % 3 != 0)) continue;
            body.Begin("SURF").S0(("s" + std::to_string(t)).c_str()).S0("");
            body.Sub("SMAN").F4(float(pass + 1)).End().End();
        }
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    const LwoPolygon* pol = r.object->layer->polygon.pol;
    for (int i = 0; i < 2 * kTags; ++i) {
        int t = i < kTags ? i : 2 * kTags - 1 - i;
        ASSERT_NE(pol[i].surf, nullptr) << i;
        EXPECT_EQ(pol[i].surf->name, "s" + std::to_string(t)) << i;
        // The first surface of a name has SMAN 1; a made default has none.
        EXPECT_EQ(pol[i].surf->smooth, t % 5 == 0 ? 0.0f : 1.0f) << i;
        if (i >= kTags) {
            // A polygon in the reversed half must share its surface object with the polygon that
            // has the same tag.
            EXPECT_EQ(pol[i].surf, pol[2 * kTags - 1 - i].surf) << i;
        }
    }
    // Pass 0 writes 100 - 20 = 80 surfaces. Pass 1 writes 34 multiples of 3 less 7 multiples of
    // 15, which is 27, for 107 in all. The 20 defaults bring the total to 127.
    const int given = kTags - kTags / 5 + (kTags / 3 + 1) - (kTags / 15 + 1);
    EXPECT_EQ(r.object->nsurfs, given + kTags / 5);
}

TEST(LwoObject, PolygonsOfAnObjectWithoutTagsShareOneDefaultSurface)
{
    LwoBytes body;
    body.Begin("LAYR").U2(0).U2(0).F4(0).F4(0).F4(0).S0("a").End();
    UnitSquare(body);
    body.Begin("LAYR").U2(1).U2(0).F4(0).F4(0).F4(0).S0("b").End();
    UnitSquare(body);
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    // With no TAGS, the polygons of both layers fall back to one default surface.
    EXPECT_EQ(r.object->nsurfs, 1);
    LwoSurface* s = r.object->layer->polygon.pol[0].surf;
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->name, nullptr);
    EXPECT_FLOAT_EQ(s->color.rgb[0], 0.78431f);
    EXPECT_EQ(r.object->layer->next->polygon.pol[0].surf, s);
}

namespace {

// Three faces around point 0 of a fan: two nearly coplanar, one folded up at 90 degrees.
LwoBytes FoldedFan(float smoothingAngle, bool splitGroups)
{
    LwoBytes body;
    body.Begin("TAGS").S0("S").End();
    // Point 2 is raised by 0.1, so polygons 0 and 1 are nearly flat. Polygon 2 uses the points
    // (0,0,0), (0,0,1) and (1,0,0), which lie in the plane y = 0, so its normal is about 90
    // degrees from theirs.
    Points(body, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0.1f}, {-1, 0, 0}, {0, 0, 1}});
    Polygons(body, {{0, 1, 2}, {0, 2, 3}, {0, 4, 1}});
    // Puts polygon 1 into smoothing group 1, apart from polygons 0 and 2.
    if (splitGroups) body.Begin("PTAG").Id("SMGP").VX(1).VX(1).End();
    body.Begin("SURF").S0("S").S0("").Sub("SMAN").F4(smoothingAngle).End().End();
    return body;
}

}  // namespace

TEST(LwoObject, CornerNormalsAverageTheNeighboursWithinTheSmoothingAngle)
{
    // The smoothing angle is in radians: 0.5 keeps out the 90-degree neighbour, and 2.0 below lets
    // it in.
    Read r(LwoForm("LWO2", FoldedFan(0.5f, false)));
    ASSERT_NE(r.object, nullptr);
    LwoPolygon* pol = r.object->layer->polygon.pol;
    float sum[3];
    for (int k = 0; k < 3; ++k) sum[k] = pol[0].norm[k] + pol[1].norm[k];
    LwoNormalize(sum);
    // Corner 0 of polygon 0 (point 0) takes polygons 0 and 1, not the folded polygon 2.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pol[0].v[0].norm[k], sum[k], 1e-6) << k;
    // Corner 1 of polygon 0 (point 1) is shared with polygon 2 only, which is too steep.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pol[0].v[1].norm[k], pol[0].norm[k], 1e-6) << k;
    // The folded polygon keeps its own normal at point 0.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(pol[2].v[0].norm[k], pol[2].norm[k], 1e-6) << k;

    Read wide(LwoForm("LWO2", FoldedFan(2.0f, false)));
    ASSERT_NE(wide.object, nullptr);
    LwoPolygon* w = wide.object->layer->polygon.pol;
    for (int k = 0; k < 3; ++k) sum[k] = w[0].norm[k] + w[1].norm[k] + w[2].norm[k];
    LwoNormalize(sum);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(w[0].v[0].norm[k], sum[k], 1e-6) << k;

    Read split(LwoForm("LWO2", FoldedFan(0.5f, true)));
    ASSERT_NE(split.object, nullptr);
    LwoPolygon* s = split.object->layer->polygon.pol;
    // Polygon 1 is now in another group and polygon 2 is too steep, so polygon 0 keeps its own
    // normal at point 0.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(s[0].v[0].norm[k], s[0].norm[k], 1e-6) << k;
}

// Two triangles on the same three points, each with the face normal given, under one surface
// of the smoothing angle given: what the corner normals come out as.
struct TwoTrianglesOnThreePoints {
    // Three points, the six corners of the two triangles, the two polygons and one shared surface.
    // They are filled by the constructor and read back by the tests.
    LwoPoint pts[3] = {};
    LwoPolygonVertex corners[6] = {};
    LwoPolygon pols[2] = {};
    LwoSurface surf = {};
    // Both points' polygon lists point at this array, so every point is used by polygons 0 and 1.
    s32 pol01[2] = {0, 1};

    TwoTrianglesOnThreePoints(float smooth, const float (&normals)[2][3])
    {
        surf.smooth = smooth;
        for (int i = 0; i < 2; ++i) {
            pols[i].surf = &surf;
            pols[i].nverts = 3;
            pols[i].v = corners + 3 * i;
            for (int k = 0; k < 3; ++k) pols[i].norm[k] = normals[i][k];
            // Both triangles use the points 0, 1 and 2 in the same order, so each corner has the
            // other triangle as a neighbour.
            for (int j = 0; j < 3; ++j) corners[3 * i + j].index = j;
        }
        for (auto& p : pts) {
            p.npols = 2;
            p.pol = pol01;
        }
        LwoPointList points = {3, 0, pts, nullptr, nullptr};
        LwoPolygonList polygons = {2, 0, 6, 0, pols, corners, nullptr, nullptr};
        // Computes the corner normals in place from the face normals, the point lists and the
        // surface's angle.
        LwoGetVertexNormals(&points, &polygons);
    }
};

TEST(LwoObject, ParallelNormalsWhoseDotProductRoundsAboveOneStillSmooth)
{
    // Normals a hair longer than 1 make the dot product exceed 1, where acos has no value.
    TwoTrianglesOnThreePoints t(0.1f, {{1.0000001f, 0, 0}, {1.0000001f, 0, 0}});
    // The dot product is a little above 1, yet the corner must still come out as the normalised
    // sum, which is 1.
    EXPECT_FLOAT_EQ(t.corners[0].norm[0], 1.0f);
    EXPECT_FALSE(std::isnan(t.corners[0].norm[0]));
}

TEST(LwoObject, OpposedNormalsWhoseDotProductRoundsBelowMinusOneSmoothWhenEveryAngleDoes)
{
    // With a smoothing angle past 180 degrees every neighbour counts, even one whose dot product
    // rounds below -1: the two opposed normals cancel.
    TwoTrianglesOnThreePoints t(4.0f, {{1.0000001f, 0, 0}, {-1.0000001f, 0, 0}});
    // 4 radians is more than pi, so even the opposed neighbour counts. The sum is zero, and the
    // normalised result must stay zero, not NaN.
    EXPECT_EQ(t.corners[0].norm[0], 0.0f);
    EXPECT_EQ(t.corners[3].norm[0], 0.0f);
}

// The corner normals as first written: every neighbour's dot product clamped to [-1, 1] and
// compared, in double, with the smoothing cosine.
static void ReferenceVertexNormals(LwoPointList* points, LwoPolygonList* polygons)
{
    for (s32 j = 0; j < polygons->count; ++j) {
        LwoPolygon* pol = &polygons->pol[j];
        float smooth = pol->surf ? pol->surf->smooth : 0.0f;
        // The limit of 2.0 is never used, because a smoothing angle of 0 or less skips the
        // neighbours below. A NaN angle fails `<= 0` and falls through to the cosine.
        double limit = smooth <= 0 ? 2.0 : LwoSmoothingCosine(smooth);
        for (s32 n = 0; n < pol->nverts; ++n) {
            LwoPolygonVertex* corner = &pol->v[n];
            for (int k = 0; k < 3; ++k) corner->norm[k] = pol->norm[k];
            if (smooth <= 0) continue;
            const LwoPoint* pt = &points->pt[corner->index];
            for (s32 g = 0; g < pt->npols; ++g) {
                s32 h = pt->pol[g];
                if (h == j) continue;
                const LwoPolygon* other = &polygons->pol[h];
                // Only neighbours in the same smoothing group count.
                if (pol->smoothgrp != other->smoothgrp) continue;
                double d = double(LwoDot(pol->norm, other->norm));
                // The clamp keeps products that rounding pushed past ±1 comparable. A NaN product
                // fails both clamps and the `< limit` test, so it is added to the sum.
                if (d > 1.0) d = 1.0;
                if (d < -1.0) d = -1.0;
                if (d < limit) continue;
                for (int k = 0; k < 3; ++k) corner->norm[k] += other->norm[k];
            }
            LwoNormalize(corner->norm);
        }
    }
}

TEST(LwoObject, CornerNormalsMatchTheDoublePrecisionComparisonBitForBit)
{
    // A crumpled fan: many polygons round one point, normals at every angle, two smoothing
    // groups, a NaN normal, and surfaces whose angles sit on and around the products' cosines.
    const int kPolygons = 64;
    std::vector<LwoPolygon> pols(kPolygons);
    std::vector<LwoPolygonVertex> corners(3 * kPolygons), expected;
    std::vector<LwoPoint> pts(2 * kPolygons + 1);
    std::vector<s32> lists;
    LwoSurface surfs[6] = {};
    const float angles[6] = {0.0f, 1e-7f, 0.5f, 1.5707964f, 3.1415927f, std::nanf("")};
    for (int i = 0; i < 6; ++i) surfs[i].smooth = angles[i];
    u32 seed = 12345;
    // Steps a 32-bit linear congruential generator and keeps its top 24 bits. Dividing by 2^24
    // gives [0, 1), which is then mapped to [-1, 1).
    auto next = [&seed] { return float((seed = seed * 1664525u + 1013904223u) >> 8) / float(1 << 24) * 2 - 1; };
    for (int i = 0; i < kPolygons; ++i) {
        LwoPolygon& pol = pols[size_t(i)];
        pol.surf = &surfs[i % 6];
        // Every seventh polygon goes into group 1.
        pol.smoothgrp = i % 7 == 0;
        pol.nverts = 3;
        pol.v = &corners[size_t(3 * i)];
        for (int k = 0; k < 3; ++k) pol.norm[k] = next();
        // Every fifth polygon keeps its raw random normal, so its length can be anything up to √3.
        if (i % 5) LwoNormalize(pol.norm);  // some a hair off unit length, or longer
        if (i == 33) pol.norm[1] = std::nanf("");
        pol.v[0].index = 0;
        pol.v[1].index = 1 + 2 * i;
        // Point 0 is the hub, and each polygon's third corner is the next polygon's second.
        // Polygon 63 wraps back to point 1, and the even points from 2 up are never used.
        pol.v[2].index = 1 + (2 * i + 2) % (2 * kPolygons);
    }
    // Every point lists its polygons, one entry per corner.
    std::vector<std::vector<s32>> uses(pts.size());
    for (int i = 0; i < kPolygons; ++i)
        for (int n = 0; n < 3; ++n) uses[size_t(corners[size_t(3 * i + n)].index)].push_back(i);
    for (auto& u : uses) lists.insert(lists.end(), u.begin(), u.end());
    // All lists share one vector, filled before any pointer is taken into it, so the pointers stay
    // valid.
    s32* at = lists.data();
    for (size_t i = 0; i < pts.size(); ++i) {
        pts[i].npols = s32(uses[i].size());
        pts[i].pol = at;
        at += uses[i].size();
    }
    LwoPointList points = {s32(pts.size()), 0, pts.data(), nullptr, nullptr};
    LwoPolygonList polygons = {kPolygons, 0, 3 * kPolygons, 0, pols.data(), corners.data(), nullptr, nullptr};
    ReferenceVertexNormals(&points, &polygons);
    expected = corners;
    // Fills the corners with -7 so that any corner the function fails to write shows up as a
    // mismatch.
    for (auto& c : corners) c.norm[0] = c.norm[1] = c.norm[2] = -7.0f;
    LwoGetVertexNormals(&points, &polygons);
    for (size_t i = 0; i < corners.size(); ++i)
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(0, memcmp(&corners[i].norm[k], &expected[i].norm[k], sizeof(float)))
                << "corner " << i << " axis " << k << ": " << corners[i].norm[k] << " against " << expected[i].norm[k];
}

TEST(LwoObject, CornerNormalsDecideProductsBesideTheCosineAsTheDoubleComparison)
{
    // Two triangles on the same points whose dot product is each float next to the cosine.
    for (float smooth : {0.01f, 0.5f, 1.0f, 1.5707964f, 2.5f, 3.1f}) {
        const double c = LwoSmoothingCosine(smooth);
        // The float nearest the cosine, together with its neighbours on each side, gives products
        // just inside, on and just outside the limit.
        const float near = float(c);
        for (float d : {nextafterf(near, -2.0f), near, nextafterf(near, 2.0f)}) {
            if (d < -1.0f || d > 1.0f) continue;
            // The second normal is unit length with x = d, so its dot product with (1, 0, 0) is d.
            TwoTrianglesOnThreePoints t(smooth, {{1, 0, 0}, {d, float(sqrt(1.0 - double(d) * d)), 0}});
            const bool smoothed = double(d) >= c;
            // A smoothed corner is the normalised sum of two different normals, so its x is no
            // longer exactly 1.
            EXPECT_EQ(t.corners[0].norm[0] != 1.0f, smoothed) << "smooth " << smooth << " d " << d;
        }
    }
}

TEST(LwoObject, SmoothingCosineDecidesEveryDotProductAsTheAngleWould)
{
    // Each limit at and around its boundary, where the float rounding of acos decides, and
    // on a sweep of every dot product a pair of float normals can give.
    const float limits[] = {1e-7f, 0.01f, 0.5f, 1.0f, 1.5707963f, 1.5707964f, 2.0f, 3.1415925f, 3.1415927f, 4.0f};
    for (float smooth : limits) {
        const double c = LwoSmoothingCosine(smooth);
        // A product counts as too wide when its acos, rounded to float, exceeds the limit.
        auto wider = [smooth](double d) { return float(acos(d)) > smooth; };
        std::vector<double> probes;
        // Collects 32 doubles stepping up from the cosine and 32 stepping down from it.
        for (double d = c, down = c; probes.size() < 64; d = nextafter(d, 3.0), down = nextafter(down, -3.0)) {
            probes.push_back(d);
            probes.push_back(down);
        }
        // A sweep from -1 to 1 in steps of 1/4096, which gives 8193 further probes.
        for (float d = -1.0f; d <= 1.0f; d += 1.0f / 4096) probes.push_back(d);
        for (double d : probes) {
            if (d < -1.0 || d > 1.0) continue;
            EXPECT_EQ(d < c, wider(d)) << "smooth " << smooth << " d " << d;
        }
    }
    // A NaN angle gives -1, so every dot product of at least -1 counts.
    EXPECT_EQ(LwoSmoothingCosine(std::nanf("")), -1.0);
}

TEST(LwoObject, VertexMapsAreReferencedFromPointsAndCorners)
{
    LwoBytes body;
    UnitSquare(body);
    // The UV map gives values to points 0 and 2. The PICK map, with dimension 0, lists point 2
    // only. The VMAD gives values to points 2 and 3, in polygon 0 only.
    body.Begin("VMAP").Id("TXUV").U2(2).S0("UV").VX(0).F4(0).F4(0).VX(2).F4(1).F4(1).End();
    body.Begin("VMAP").Id("PICK").U2(0).S0("Sel").VX(2).End();
    body.Begin("VMAD").Id("TXUV").U2(2).S0("UV").VX(2).VX(0).F4(0.25f).F4(0.75f).VX(3).VX(0).F4(-1).F4(2).End();
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoLayer* layer = r.object->layer;
    EXPECT_EQ(layer->nvmaps, 3);
    LwoVMap* uv = layer->vmap;
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->type, FourCC("TXUV"));
    EXPECT_STREQ(uv->name, "UV");
    EXPECT_EQ(uv->dim, 2);
    EXPECT_EQ(uv->count, 2);
    EXPECT_EQ(uv->val[1][0], 1.0f);
    LwoVMap* pick = uv->next;
    EXPECT_EQ(pick->dim, 0);
    EXPECT_EQ(pick->val, nullptr);
    LwoVMap* vmad = pick->next;
    EXPECT_EQ(vmad->perpoly, 1);
    EXPECT_EQ(vmad->pindex[1], 0);

    LwoPoint* p2 = &layer->point.pt[2];
    // Point 2 is in both VMAPs, in file order, with its index inside each map. The per-polygon
    // VMAD is not listed here.
    ASSERT_EQ(p2->nvmaps, 2);
    EXPECT_EQ(p2->vm[0].vmap, uv);
    EXPECT_EQ(p2->vm[0].index, 1);
    EXPECT_EQ(p2->vm[1].vmap, pick);
    EXPECT_EQ(p2->vm[1].index, 0);
    EXPECT_EQ(layer->point.pt[1].nvmaps, 0);

    LwoPolygonVertex* v = layer->polygon.pol[0].v;
    s32 n = -1;
    // Point 0 has only a per-point UV value, so its corner has no per-polygon maps: the call
    // returns null with a count of 0.
    EXPECT_EQ(LwoCornerVMaps(&layer->polygon, &v[0], &n), nullptr);
    EXPECT_EQ(n, 0);
    const LwoVMapRef* vm = LwoCornerVMaps(&layer->polygon, &v[2], &n);
    ASSERT_EQ(n, 1);
    EXPECT_EQ(vm[0].vmap, vmad);
    EXPECT_EQ(vm[0].index, 0);
    vm = LwoCornerVMaps(&layer->polygon, &v[3], &n);
    ASSERT_EQ(n, 1);
    // Point 3's entry was written as (-1, 2).
    EXPECT_EQ(vmad->val[vm[0].index][1], 2.0f);
}

TEST(LwoObject, UnknownChunksAreSkipped)
{
    LwoBytes body;
    body.Begin("DESC").S0("made by hand").End();
    // A body of one byte is followed by a pad byte that the reader must skip.
    body.Begin("ODD!").U1(7).End();  // odd size, padded
    UnitSquare(body);
    Read r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    EXPECT_EQ(r.object->layer->polygon.count, 1);
}

namespace {

// A named case of file bytes that the reader must reject.
struct BadFile {
    const char* name;
    std::vector<u8> bytes;
};

// Builds a chunk body with `build` and wraps it in a complete LWO2 FORM.
std::vector<u8> Body(void (*build)(LwoBytes&)) 
{
    LwoBytes b;
    build(b);
    return LwoForm("LWO2", b).b;
}

}  // namespace

TEST(LwoObject, DamagedFilesFailWithoutReadingOutsideTheirChunks)
{
    std::vector<BadFile> cases = {
        {"empty file", {}},
        {"short FORM header", {'F', 'O', 'R', 'M', 0, 0}},
        {"not a FORM", LwoForm("LWO2", LwoBytes()).b},
        {"a polygon corner names a missing point", Body([](LwoBytes& b) {
             Points(b, {{0, 0, 0}, {1, 0, 0}});
             Polygons(b, {{0, 1, 2}});
         })},
        {"polygons before any point", Body([](LwoBytes& b) { Polygons(b, {{0, 1, 2}}); })},
        {"a polygon record crosses the chunk's end", Body([](LwoBytes& b) {
             Points(b, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}});
             b.Begin("POLS").Id("FACE").U2(3).VX(0).VX(1).End();
         })},
        {"a PTAG names a missing polygon", Body([](LwoBytes& b) {
             b.Begin("TAGS").S0("A").End();
             UnitSquare(b);
             b.Begin("PTAG").Id("SURF").VX(1).VX(0).End();
         })},
        {"a PTAG names a missing tag", Body([](LwoBytes& b) {
             b.Begin("TAGS").S0("A").End();
             UnitSquare(b);
             b.Begin("PTAG").Id("SURF").VX(0).VX(1).End();
         })},
        {"a PTAG record crosses the chunk's end", Body([](LwoBytes& b) {
             b.Begin("TAGS").S0("A").End();
             UnitSquare(b);
             b.Begin("PTAG").Id("SURF").VX(0).End();
         })},
        {"a tag string runs past its chunk", Body([](LwoBytes& b) {
             b.Begin("TAGS").Raw("ABCD", 4).End();
             UnitSquare(b);
         })},
        {"a layer name runs past its chunk", Body([](LwoBytes& b) {
             b.Begin("LAYR").U2(0).U2(0).F4(0).F4(0).F4(0).Raw("name", 4).End();
             b.Begin("TAGS").S0("A").End();
         })},
        {"a vertex map names a missing point", Body([](LwoBytes& b) {
             UnitSquare(b);
             b.Begin("VMAP").Id("WGHT").U2(1).S0("W").VX(4).F4(1).End();
         })},
        {"a VMAD names a missing polygon", Body([](LwoBytes& b) {
             UnitSquare(b);
             b.Begin("VMAD").Id("TXUV").U2(2).S0("UV").VX(0).VX(1).F4(0).F4(0).End();
         })},
        {"a vertex map entry is cut short", Body([](LwoBytes& b) {
             UnitSquare(b);
             b.Begin("VMAP").Id("TXUV").U2(2).S0("UV").VX(0).F4(0).End();
         })},
        {"a BBOX chunk is too short", Body([](LwoBytes& b) {
             b.Begin("BBOX").F4(0).F4(0).End();
             UnitSquare(b);
         })},
        {"a surface sub-chunk claims more than its chunk", Body([](LwoBytes& b) {
             b.Begin("SURF").S0("A").S0("").Sub("SMAN").F4(1).End().End();
             // The last six bytes are the SMAN size word and its float. The size is patched to
             // claim 40 bytes where only 4 remain.
             b.PatchU2(b.Size() - 6, 40);
         })},
    };
    // A chunk claiming far more than the file holds must fail before allocating for it.
    {
        LwoBytes b;
        b.Begin("PNTS").F4(0).F4(0).F4(0).End();
        // Offset 4 is the PNTS size field. The chunk now claims almost 2 GB in a file of a few
        // dozen bytes.
        b.PatchU4(4, 0x7FFFFFF0);
        cases.push_back({"a point chunk claims 2 GB", LwoForm("LWO2", b).b});
    }
    {
        LwoBytes b;
        UnitSquare(b);
        std::vector<u8> bytes = LwoForm("LWO2", b).b;
        // Removes the last five bytes, which cuts into the final chunk.
        bytes.resize(bytes.size() - 5);
        cases.push_back({"the file is cut inside a chunk", bytes});
    }
    {
        LwoBytes b;
        UnitSquare(b);
        LwoBytes f = LwoForm("LWO2", b);
        // Offset 4 of the whole file is the FORM size.
        f.PatchU4(4, 0x100000);  // the FORM promises more chunks than there are
        cases.push_back({"the FORM claims more than the file", f.b});
    }
    // Changes "FORM" to "XORM" in the "not a FORM" case.
    cases[2].bytes[0] = 'X';

    LwoScratch scratch;
    for (const BadFile& c : cases) {
        std::string path = scratch.Write("bad.lwo", c.bytes);
        LwoObject* object = LwoReadObject(path.c_str(), nullptr, nullptr);
        EXPECT_EQ(object, nullptr) << c.name;
        // Freeing a null object is accepted, as the missing-file test also shows.
        LwoFreeObject(object);
    }
}

TEST(LwoObject, FailuresReportTheLastChunkAndThePosition)
{
    LwoBytes body;
    UnitSquare(body);
    // A four-byte BBOX is too short, so reading fails on this chunk after the geometry chunks.
    body.Begin("BBOX").F4(0).End();
    Read r(LwoForm("LWO2", body));
    EXPECT_EQ(r.object, nullptr);
    EXPECT_EQ(r.failId, FourCC("BBOX"));
    // The position is past the 12-byte FORM header, because the failure lies inside the chunks.
    EXPECT_GT(r.failPos, 12);

    LwoBytes none;
    LwoBytes other = LwoForm("LXOB", none);
    Read x(other);
    EXPECT_EQ(x.object, nullptr);
    // An unknown form type fails right after the 12-byte header.
    EXPECT_EQ(x.failPos, 12);
}

TEST(LwoObject, AMissingFileAnswersNullAndLeavesTheOutputsAlone)
{
    u32 id = 7;
    s32 pos = 9;
    EXPECT_EQ(LwoReadObject("/nonexistent/tavik/object.lwo", &id, &pos), nullptr);
    // A file that cannot be opened must leave both outputs as they were.
    EXPECT_EQ(id, 7u);
    EXPECT_EQ(pos, 9);
    LwoFreeObject(nullptr);
}

namespace {

// A list node with the next and prev links the list functions use. `order` records the insertion
// index so that the order of equal keys can be checked.
struct Node {
    Node* next;
    Node* prev;
    int key;
    int order;
};

// The keys range from 0 to 12, so the difference cannot overflow.
int CompareNodes(const Node* a, const Node* b) { return a->key - b->key; }

}  // namespace

TEST(LwoObject, SortingAListGivesTheOrderOfInsertingEachNodeInTurn)
{
    for (int n : {0, 1, 2, 3, 7, 64, 1000}) {
        std::vector<Node> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
        Node* sorted = nullptr;
        Node* inserted = nullptr;
        LwoListBuilder<Node> build(&sorted);
        for (int i = 0; i < n; ++i) {
            // Thirteen key values across up to 1000 nodes give many equal keys.
            int key = int((i * 7919u) % 13u);  // many equal keys
            a[size_t(i)] = {nullptr, nullptr, key, i};
            b[size_t(i)] = {nullptr, nullptr, key, i};
            build.Add(&a[size_t(i)]);
            LwoListInsert(&inserted, &b[size_t(i)], CompareNodes);
        }
        LwoListSort(&sorted, CompareNodes);
        Node* x = sorted;
        Node* y = inserted;
        Node* prev = nullptr;
        for (int i = 0; i < n; ++i, prev = x, x = x->next, y = y->next) {
            ASSERT_NE(x, nullptr);
            // Sorting must place equal keys in the same order as inserting the nodes one by one.
            EXPECT_EQ(x->order, y->order) << n << " " << i;
            // Sorting must also rebuild each node's prev link.
            EXPECT_EQ(x->prev, prev);
        }
        EXPECT_EQ(x, nullptr);
    }
}
