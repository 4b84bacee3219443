// The lists the passes after reading hang from points and corners.
#include <gtest/gtest.h>

#include <vector>

#include "model/LwoObject.h"
#include "model/LwoPostPass.h"
#include "tests/model/LwoFixture.h"

namespace {

// Five points on a line; the polygons given, of any corner count.
LwoBytes Geometry(std::initializer_list<std::initializer_list<u32>> pols)
{
    LwoBytes b;
    b.Begin("PNTS");
    for (int i = 0; i < 5; ++i) b.F4(float(i)).F4(float(i * i)).F4(0);
    b.End();
    b.Begin("POLS").Id("FACE");
    for (auto& pol : pols) {
        b.U2(u32(pol.size()));
        for (u32 i : pol) b.VX(i);
    }
    b.End();
    return b;
}

std::vector<s32> PolygonsOf(const LwoPoint& p) { return std::vector<s32>(p.pol, p.pol + p.npols); }

}  // namespace

TEST(LwoPostPass, EveryPointListsItsPolygonsInOrderOncePerCorner)
{
    LwoRead r(LwoForm("LWO2", Geometry({{0, 1, 2}, {1, 3, 1}, {2, 3, 0}})));
    ASSERT_NE(r.object, nullptr);
    LwoLayer* layer = r.object->layer;
    const std::vector<std::vector<s32>> expected = {{0, 2}, {0, 1, 1}, {0, 2}, {1, 2}, {}};
    for (int pass = 0; pass < 2; ++pass) {
        for (s32 i = 0; i < 5; ++i) EXPECT_EQ(PolygonsOf(layer->point.pt[i]), expected[size_t(i)]) << i;
        // A point no polygon uses has no list.
        EXPECT_EQ(layer->point.pt[4].pol, nullptr);
        // Made again, the lists come out the same (and the first ones are not leaked).
        ASSERT_TRUE(LwoGetPointPolygons(&layer->point, &layer->polygon));
    }
}

TEST(LwoPostPass, CornerMapsFollowTheMapOrderAndReachTheFirstCornerOfTheirPoint)
{
    LwoBytes body = Geometry({{0, 1, 2}, {2, 1, 3}, {3, 0, 3}});
    // Map A: point 1 of polygon 1, point 2 of polygon 0, point 3 of polygon 0 (which does not
    // use it: no corner), point 3 of polygon 2 (its first corner on point 3 only).
    body.Begin("VMAD").Id("TXUV").U2(2).S0("A");
    body.VX(1).VX(1).F4(0.1f).F4(0.1f).VX(2).VX(0).F4(0.2f).F4(0.2f);
    body.VX(3).VX(0).F4(0.3f).F4(0.3f).VX(3).VX(2).F4(0.4f).F4(0.4f);
    body.End();
    body.Begin("VMAD").Id("WGHT").U2(1).S0("B").VX(1).VX(1).F4(1.0f).End();
    LwoRead r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    LwoLayer* layer = r.object->layer;
    const LwoVMap* a = layer->vmap;
    ASSERT_NE(a, nullptr);
    const LwoVMap* b = a->next;
    ASSERT_NE(b, nullptr);

    struct Ref {
        const LwoVMap* map;
        s32 index;
    };
    // Corner by corner: polygon 0 (0, 1, 2), polygon 1 (2, 1, 3), polygon 2 (3, 0, 3).
    const std::vector<std::vector<Ref>> expected = {{}, {}, {{a, 1}}, {}, {{a, 0}, {b, 0}}, {}, {{a, 3}}, {}, {}};
    ASSERT_EQ(layer->polygon.vcount, 9);
    for (s32 c = 0; c < 9; ++c) {
        s32 n = -1;
        const LwoVMapRef* refs = LwoCornerVMaps(&layer->polygon, &layer->polygon.corners[c], &n);
        const std::vector<Ref>& want = expected[size_t(c)];
        ASSERT_EQ(n, s32(want.size())) << c;
        EXPECT_EQ(refs == nullptr, want.empty()) << c;
        for (s32 k = 0; k < n; ++k) {
            EXPECT_EQ(refs[k].vmap, want[size_t(k)].map) << c << "," << k;
            EXPECT_EQ(refs[k].index, want[size_t(k)].index) << c << "," << k;
        }
    }
}

TEST(LwoPostPass, WithoutPerPolygonMapsNoCornerHasReferences)
{
    LwoBytes body = Geometry({{0, 1, 2}});
    body.Begin("VMAP").Id("TXUV").U2(2).S0("UV").VX(1).F4(0.5f).F4(0.5f).End();
    LwoRead r(LwoForm("LWO2", body));
    ASSERT_NE(r.object, nullptr);
    const LwoPolygonList& polygons = r.object->layer->polygon;
    EXPECT_EQ(polygons.vmStart, nullptr);
    for (s32 c = 0; c < polygons.vcount; ++c) {
        s32 n = -1;
        EXPECT_EQ(LwoCornerVMaps(&polygons, &polygons.corners[c], &n), nullptr);
        EXPECT_EQ(n, 0);
    }
    EXPECT_EQ(r.object->layer->point.pt[1].nvmaps, 1);
    EXPECT_EQ(r.object->layer->point.pt[0].vm, nullptr);
}
