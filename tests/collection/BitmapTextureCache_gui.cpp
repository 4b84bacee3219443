// Bitmaps drawn from kept textures under Xvfb: every pixel the same as through the scratch
// texture (sizes across tile edges, scales, mirrors, tints, shadows, true colour), nothing
// uploaded again until the pixels or colours change, and the opaque tiles reported where a
// draw hides what lies below.
#include <string>

#include "../gui/PixelTestSupport.h"
#include "collection/ui/BitmapDrawing.h"
#include "collection/ui/BitmapTextureCache.h"
#include "gui/core/RectList.h"

using pixeltest::Shot;

namespace {

// At this size a 1000 x 600 bitmap fits at once, and draws with negative origins are clipped at
// the left and top.
constexpr int kW = 1024, kH = 768;

// Each test compares the cache against DrawCollectionBitmap, whose scratch texture serves as the
// reference. Both draw from one collection whose colours and hue change are set in SetUp.
class BitmapTextureCacheTest : public pixeltest::SkinnedScreen {
protected:
    BitmapTextureCacheTest() : SkinnedScreen(kW, kH) {}
    void SetUp() override
    {
        SkinnedScreen::SetUp();
        if (!ready) return;
        ForgetBitmapScratchTexture();
        pixeltest::FlatScreen(kW, kH);
        // Blue is i × 7 kept to 8 bits, so index 40 has blue 24. Neighbouring indices differ in
        // all three channels.
        for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(255 - i), u8(i * 7)};
        // Added in SetUp, it is hue change 0 for every draw in this file. The upload test edits it
        // through GetHueChange(0).
        HueChange* hc = c.AddHueChange("shift");
        hc->replacementMode = 1;
        hc->replacementRed = 0x2000;
        hc->replacementGreen = 0xC000;
    }
    // A backdrop that a translucent pixel shows through, then the draw.
    template <typename DrawFn>
    Shot DrawOverBackdrop(DrawFn draw)
    {
        // A coloured backdrop, not a black one, makes any difference in how translucent or tinted
        // pixels blend show up in the read-back.
        glClearColor(0.8f, 0.1f, 0.6f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        draw();
        return pixeltest::ReadShot(kW, kH);
    }
    // Both ways of drawing the same call: the number of pixels that differ on the screen.
    int Differences(const CollectionBitmap& b, u32 mirror, s32 x, s32 y, s32 w, s32 h, u32 tint)
    {
        Shot scratch = DrawOverBackdrop([&] { DrawCollectionBitmap(c, b, mirror, x, y, w, h, tint); });
        Shot kept = DrawOverBackdrop([&] { cache.Draw(c, b, mirror, x, y, w, h, tint); });
        // Every pixel of the screen is compared, so a draw that spills outside its rectangle also
        // counts as a difference.
        return scratch.Diff(kept, Rect{0, 0, kW, kH});
    }
    Collection c;
    BitmapTextureCache cache;
};

// Alpha steps and indices that change every few pixels, so that a texel off by one shows.
CollectionBitmap* Patterned(Collection& c, u32 w, u32 h, u16 flags = 0)
{
    // Examples: (0, 0) has alpha 0 because 0 % 7 is 0. (1, 0) has alpha 255 and index 1 + 5 = 6.
    // (11, 0) has alpha 120 because 33 % 11 is 0.
    CollectionBitmap* b = c.AddBitmap("p", flags, nullptr, w, h, 2, nullptr);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* p = b->pixels + (size_t(y) * w + x) * 2;
            p[0] = (x + 2 * y) % 7 == 0 ? 0 : (x * 3 + y) % 11 == 0 ? 120 : 255;
            p[1] = u8(1 + (x * 5 + y * 3) % 254);
        }
    return b;
}

CollectionBitmap* TrueColour(Collection& c, u32 w, u32 h)
{
    // Eight bytes a pixel, each stepping with i at its own rate, so neighbouring pixels differ.
    CollectionBitmap* b = c.AddBitmap("t", kBitmapTrueColor, nullptr, w, h, 8, nullptr);
    for (u32 i = 0; i < w * h; ++i) {
        u8* p = b->pixels + size_t(i) * 8;
        p[0] = u8(i * 3);
        p[1] = u8(i >> 2);
        p[2] = u8(i % 5 == 0 ? 1 : 0);  // some pixels blend a second colour
        p[3] = u8((i % 3) << 5 | (i % 4 == 0 ? 17 : 31));
        p[4] = u8(255 - i);
        p[5] = 40;
        p[6] = u8(i * 11);
        p[7] = u8(1 << 5 | (i % 29));
    }
    return b;
}

}  // namespace

TEST_F(BitmapTextureCacheTest, KeptTexturesDrawEveryPixelAsTheScratchTextureDoes)
{
    // Without a usable screen the test returns before checking anything.
    if (!ready) return;
    CollectionBitmap* odd = Patterned(c, 37, 5);
    CollectionBitmap* large = Patterned(c, 1000, 600);
    CollectionBitmap* tall = Patterned(c, 3, 700);
    CollectionBitmap* shadow = Patterned(c, 20, 30, kBitmapShadow);
    CollectionBitmap* colour = TrueColour(c, 33, 17);
    // The cases cross the 512-pixel tile edge in x (1000 wide) and in y (3 x 700 drawn 2100 tall).
    // They also start off screen, scale up and down, mirror each way, and use translucent and
    // coloured tints, a shadow bitmap and a true-colour bitmap.
    struct Case {
        const CollectionBitmap* bitmap;
        u32 mirror;
        s32 x, y, w, h;
        u32 tint;
    } cases[] = {
        {odd, 0, 10, 10, 37, 5, 0xFFFFFFFFu},
        {odd, kBitmapMirrorX, 3, 7, 111, 15, 0xFFFFFFFFu},
        {odd, kBitmapMirrorY, 50, 60, 18, 2, 0x80FFFFFFu},
        {large, 0, 0, 0, 1000, 600, 0xFFFFFFFFu},
        {large, 0, -300, -200, 2000, 1200, 0xFFFFFFFFu},
        {large, kBitmapMirrorX | kBitmapMirrorY, 7, 9, 500, 300, 0xFFFFFFFFu},
        {large, kBitmapMirrorX, -1000, 5, 3000, 1800, 0x80FFFFFFu},
        {large, 0, 11, 13, 333, 201, 0xFF40C0FFu},
        {tall, kBitmapMirrorY, 400, 10, 9, 2100, 0xFFFFFFFFu},
        {shadow, 0, 100, 100, 100, 150, 0x80FFFFFFu},
        {colour, kBitmapMirrorX, 200, 300, 66, 34, 0xFFFFFFFFu},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.bitmap->width) + " x " + std::to_string(k.bitmap->height) + " into " +
                     std::to_string(k.w) + " x " + std::to_string(k.h) + ", mirror " + std::to_string(k.mirror));
        // Zero differing pixels are required: kept textures must match the scratch path exactly,
        // not approximately.
        EXPECT_EQ(0, Differences(*k.bitmap, k.mirror, k.x, k.y, k.w, k.h, k.tint));
    }
}

TEST_F(BitmapTextureCacheTest, ABitmapIsUploadedAgainOnlyWhenItsPixelsOrColoursChange)
{
    if (!ready) return;
    // 600 columns need two 512-wide tiles, hence two uploads for the first draw.
    CollectionBitmap* b = Patterned(c, 600, 40);  // two tiles
    cache.Draw(c, *b, 0, 0, 0, 600, 40);
    EXPECT_EQ(2u, cache.GetUploadCount());
    // Four draws at other places, at double size and with mirror values 0 and 1 in turn, must all
    // reuse both tiles.
    for (s32 x = 1; x < 5; ++x) cache.Draw(c, *b, x & 1, x, 2 * x, 1200, 80);
    EXPECT_EQ(2u, cache.GetUploadCount()) << "moved, scaled and mirrored from the same textures";

    // Pixel (599, 35) lies in the second tile, and the top bit of its index is flipped. The count
    // then rises by 2, not 1, so both tiles go up again during the cache draw inside Differences.
    b->pixels[2 * (35 * 600 + 599) + 1] ^= 0x80;  // one index, the last pixel's row
    EXPECT_EQ(0, Differences(*b, 0, 0, 0, 600, 40, 0xFFFFFFFFu)) << "a changed pixel shows";
    EXPECT_EQ(4u, cache.GetUploadCount());

    // The red of the colour used by pixel (0, 0)'s index is inverted. Again both tiles are
    // uploaded anew.
    c.colorTable.entries[b->pixels[1]].red ^= 0xFF;
    EXPECT_EQ(0, Differences(*b, 0, 0, 0, 600, 40, 0xFFFFFFFFu)) << "a changed colour shows";
    EXPECT_EQ(6u, cache.GetUploadCount());

    CollectionBitmap* t = TrueColour(c, 40, 30);
    cache.Draw(c, *t, 0, 0, 0, 40, 30);
    cache.Draw(c, *t, 0, 5, 5, 80, 60);
    // 40 x 30 fits one tile: one upload for the first draw and none for the scaled second draw.
    EXPECT_EQ(7u, cache.GetUploadCount());
    c.GetHueChange(0)->replacementRed = 0xE000;
    EXPECT_EQ(0, Differences(*t, 0, 0, 0, 40, 30, 0xFFFFFFFFu)) << "a changed hue change shows";
    // Two entries for two bitmaps, although b has two tiles, so entries are counted per bitmap.
    EXPECT_EQ(8u, cache.GetUploadCount());
    EXPECT_EQ(2u, cache.GetEntryCount());
}

TEST_F(BitmapTextureCacheTest, BitmapsPastTheCapacityGoFirstOrThroughTheScratchTexture)
{
    if (!ready) return;
    // 2 × 512 × 512 × 4 bytes is 2,097,152, room for two full tiles at 4 bytes a texel.
    BitmapTextureCache small(2 * 512 * 512 * 4);  // two full tiles
    CollectionBitmap* a = Patterned(c, 512, 512);
    CollectionBitmap* b = Patterned(c, 300, 200);
    CollectionBitmap* huge = Patterned(c, 1100, 1100);
    small.Draw(c, *a, 0, 0, 0, 512, 512);
    small.Draw(c, *b, 0, 0, 0, 300, 200);
    EXPECT_EQ(2u, small.GetEntryCount());
    small.Draw(c, *a, 0, 0, 0, 512, 512);
    // a is drawn again just before the 400 x 400 bitmap needs room. So b, drawn longer ago, is the
    // one dropped.
    small.Draw(c, *Patterned(c, 400, 400), 0, 0, 0, 400, 400);
    EXPECT_EQ(2u, small.GetEntryCount()) << "the least recently drawn went";
    const u64 uploads = small.GetUploadCount();
    small.Draw(c, *a, 0, 0, 0, 512, 512);
    EXPECT_EQ(uploads, small.GetUploadCount()) << "the recently drawn stayed";

    Shot scratch = DrawOverBackdrop([&] { DrawCollectionBitmap(c, *huge, 0, -5, -5, 1100, 1100); });
    // 1100 needs 3 tiles each way, 9 in all, more than this cache holds. Such a draw must still
    // match the scratch path and leave the cache's entries and upload count untouched.
    Shot through = DrawOverBackdrop([&] { small.Draw(c, *huge, 0, -5, -5, 1100, 1100); });
    EXPECT_EQ(0, scratch.Diff(through, Rect{0, 0, kW, kH}));
    EXPECT_EQ(uploads, small.GetUploadCount()) << "nine tiles never fit: nothing kept";
    EXPECT_EQ(2u, small.GetEntryCount());
}

TEST_F(BitmapTextureCacheTest, OnlyTilesWhoseTexelsAreAllOpaqueAreReportedAsCovering)
{
    if (!ready) return;
    // 600 x 520 splits at 512 into four tiles: two 512 high and two 8 high, with the right-hand
    // pair 88 wide.
    CollectionBitmap* b = c.AddBitmap("o", 0, nullptr, 600, 520, 2, nullptr);
    for (u32 i = 0; i < 600u * 520u; ++i) {
        b->pixels[2 * i] = 255;
        b->pixels[2 * i + 1] = u8(2 + i % 200);
    }
    // Alpha 254 at (10, 515) lies in the left tile of the 8-row strip.
    b->pixels[2 * (515 * 600 + 10)] = 254;  // the bottom-left tile is not wholly opaque
    // At double size from (10, 20), the tile edges fall at 10 + 1024 = 1034 and 20 + 1024 = 1044,
    // and the far edges at 1210 and 1060. Mirrored both ways, source x 0..512 lands on 88..600 and
    // y 512..520 lands on 0..8, which is the tile left out. A tint with 0xFE in its top byte
    // reports no tile at all.
    struct Case {
        u32 mirror;
        s32 x, y, w, h;
        u32 tint;
        std::vector<Rect> expected;
    } cases[] = {
        {0, 0, 0, 600, 520, 0xFFFFFFFFu, {{0, 0, 512, 512}, {512, 0, 600, 512}, {512, 512, 600, 520}}},
        {0, 10, 20, 1200, 1040, 0xFF8080FFu, {{10, 20, 1034, 1044}, {1034, 20, 1210, 1044}, {1034, 1044, 1210, 1060}}},
        {kBitmapMirrorX | kBitmapMirrorY, 0, 0, 600, 520, 0xFFFFFFFFu, {{88, 8, 600, 520}, {0, 8, 88, 520}, {0, 0, 88, 8}}},
        {0, 0, 0, 600, 520, 0xFEFFFFFFu, {}},
    };
    for (const Case& k : cases) {
        RectList out = {};
        // The return value is the number of rectangles added, so it must match the list's length.
        // The list is compared in order.
        EXPECT_EQ(k.expected.size(), cache.AddOpaqueRects(c, *b, k.mirror, k.x, k.y, k.w, k.h, k.tint, &out));
        std::vector<Rect> got;
        for (RectNode* n = out.first; n; n = n->next) got.push_back(n->rect);
        // Frees the list's nodes before the next case starts a new list.
        out.Clear();
        ASSERT_EQ(k.expected.size(), got.size()) << "mirror " << k.mirror;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(k.expected[i].left, got[i].left) << i;
            EXPECT_EQ(k.expected[i].top, got[i].top) << i;
            EXPECT_EQ(k.expected[i].right, got[i].right) << i;
            EXPECT_EQ(k.expected[i].bottom, got[i].bottom) << i;
        }
    }
    // Four is one upload per tile. The later cases, with other mirrors, scales and tints, add
    // none.
    EXPECT_EQ(4u, cache.GetUploadCount()) << "asking again uploads nothing";
}
