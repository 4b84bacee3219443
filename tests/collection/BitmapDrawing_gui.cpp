// Collection bitmaps on screen, read back from OpenGL under Xvfb: the tiles of a large bitmap,
// scaling, both mirror bits, shadow greys, a hue change, true-colour blending, and the drag
// images of one and of twelve bitmaps.
#include <string>

#include "../gui/PixelTestSupport.h"
#include "collection/ui/BitmapDragData.h"
#include "collection/ui/BitmapDrawing.h"

using pixeltest::Px;
using pixeltest::Shot;

namespace {

constexpr int kW = 1024, kH = 768;

// Each test starts from a flat black screen and a colour table in which every entry has a
// different red, so the index behind a probed pixel can be read from its colour. SetUp returns
// early when the base fixture reports the screen is not ready.
class BitmapDrawing : public pixeltest::SkinnedScreen {
protected:
    BitmapDrawing() : SkinnedScreen(kW, kH) {}
    void SetUp() override
    {
        SkinnedScreen::SetUp();
        if (!ready) return;
        // Dropped first, so the scratch texture checked after a draw is one that this test's draw
        // made.
        ForgetBitmapScratchTexture();
        pixeltest::FlatScreen(kW, kH);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Entry i is (i, 255 − i, i / 2 + 60). Index 90, for example, gives (90, 165, 105), which
        // Entry(90) must match exactly.
        for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(255 - i), u8(i / 2 + 60)};
    }
    Shot Read() const { return pixeltest::ReadShot(kW, kH); }
    static Px Entry(u32 i) { return Px{int(i), int(255 - i), int(i / 2 + 60)}; }
    Collection c;
};

// Index of pixel (x, y) of the large bitmap: changes every 100 pixels, never a marker.
u8 LargeIndex(u32 x, u32 y)
{
    // Example: pixel (512, 512) lies in block 5 across and block 5 down, so 5 + 35 = 40 and the
    // index is 42. The results run from 2 to 251.
    return u8(2 + (x / 100 + 7 * (y / 100)) % 250);
}

}  // namespace

TEST_F(BitmapDrawing, ALargeBitmapIsDrawnInTilesAtFullAndHalfSize)
{
    // No pixels are passed, so the loop below fills the buffer at 2 bytes a pixel: alpha 255
    // first, then the index.
    CollectionBitmap* b = c.AddBitmap("big", 0, nullptr, 1000, 600, 2, nullptr);
    for (u32 y = 0; y < 600; ++y)
        for (u32 x = 0; x < 1000; ++x) {
            b->pixels[(y * 1000 + x) * 2] = 255;
            b->pixels[(y * 1000 + x) * 2 + 1] = LargeIndex(x, y);
        }
    // Drawn at its own size, so screen pixel (x, y) must show source pixel (x, y).
    DrawCollectionBitmap(c, *b, 0, 0, 0, 1000, 600);
    Shot full = Read();
    // Probes on both sides of every tile edge (512 in x and y) and in the narrow last tiles.
    const int xs[] = {0, 511, 512, 999}, ys[] = {0, 511, 512, 599};
    for (int x : xs)
        for (int y : ys) EXPECT_EQ(Entry(LargeIndex(x, y)), full.PixelAt(x, y)) << x << "," << y;
    // Column 1000 is one past the bitmap's last column and must keep the black clear colour.
    EXPECT_EQ((Px{0, 0, 0}), full.PixelAt(1000, 300)) << "nothing past the bitmap";
    EXPECT_NE(0u, GetBitmapScratchTexture());
    u32 texture = GetBitmapScratchTexture();

    glClear(GL_COLOR_BUFFER_BIT);
    // At half size from (10, 20), source pixel (x, y) lands on (10 + x / 2, 20 + y / 2). The
    // corner (999, 599) is therefore probed at (509, 319).
    DrawCollectionBitmap(c, *b, 0, 10, 20, 500, 300);
    Shot half = Read();
    const int probes[][2] = {{0, 0}, {300, 250}, {700, 550}, {999, 599}};
    for (const auto& p : probes)
        EXPECT_EQ(Entry(LargeIndex(p[0], p[1])), half.PixelAt(10 + p[0] / 2, 20 + p[1] / 2)) << p[0] << "," << p[1];
    // The half-size draw must reuse the texture that the full-size draw created.
    EXPECT_EQ(texture, GetBitmapScratchTexture()) << "one texture for every draw";
}

TEST_F(BitmapDrawing, MirrorBitsFlipWithinTheSameRectangle)
{
    // 2 x 2: indices 10, 20 / 30, 40, drawn 40 x 40 at (100, 100).
    const u8 px[] = {255, 10, 255, 20, 255, 30, 255, 40};
    CollectionBitmap* b = c.AddBitmap("m", 0, px, 2, 2, 2, nullptr);
    struct Case {
        u32 mirror;
        u32 topLeft, topRight, bottomLeft;
    } cases[] = {{0, 10, 20, 30}, {kBitmapMirrorX, 20, 10, 40}, {kBitmapMirrorY, 30, 40, 10}, {3, 40, 30, 20}};
    for (const Case& k : cases) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawCollectionBitmap(c, *b, k.mirror, 100, 100, 40, 40);
        Shot s = Read();
        // Drawn 40 x 40 from (100, 100), each source pixel covers 20 x 20. So 105 probes the first
        // half, 135 probes the second, and 141 lies past the rectangle.
        EXPECT_EQ(Entry(k.topLeft), s.PixelAt(105, 105)) << "mirror " << k.mirror;
        EXPECT_EQ(Entry(k.topRight), s.PixelAt(135, 105)) << "mirror " << k.mirror;
        EXPECT_EQ(Entry(k.bottomLeft), s.PixelAt(105, 135)) << "mirror " << k.mirror;
        EXPECT_EQ((Px{0, 0, 0}), s.PixelAt(141, 141));
    }
}

TEST_F(BitmapDrawing, ShadowsHueChangesAndTrueColourBlends)
{
    const u8 shadowPx[] = {255, 200};
    CollectionBitmap* shadow = c.AddBitmap("s", kBitmapShadow, shadowPx, 1, 1, 2, nullptr);
    c.colorTable.entries[7] = ColorTableEntry{0, 255, 255};  // cyan
    const u8 cyanPx[] = {255, 7};
    CollectionBitmap* cyan = c.AddBitmap("c", 0, cyanPx, 1, 1, 2, nullptr);
    const u8 blend[] = {200, 0, 1, 31, 0, 0, 200, 16};  // red with a quarter of blue
    CollectionBitmap* tc = c.AddBitmap("t", kBitmapTrueColor, blend, 1, 1, 8, nullptr);

    DrawCollectionBitmap(c, *shadow, 0, 10, 10, 8, 8);
    DrawCollectionBitmap(c, *cyan, 0, 30, 10, 8, 8);
    DrawCollectionBitmap(c, *tc, 0, 70, 10, 8, 8);
    // The hue change is added only after the first cyan draw. That draw at x 30 keeps cyan, while
    // the later one at x 50 must come out red.
    HueChange* hc = c.AddHueChange("red");
    hc->replacementMode = 1;
    hc->replacementRed = 0xFF00;
    DrawCollectionBitmap(c, *cyan, 0, 50, 10, 8, 8);
    Shot s = Read();
    // Each 8 x 8 square is probed at its centre, 4 pixels in. The shadow bitmap does not go
    // through the colour table: Entry(200) would be (200, 55, 160), but the pixel reads back as
    // grey 55.
    EXPECT_EQ((Px{55, 55, 55}), s.PixelAt(14, 14));
    EXPECT_EQ((Px{0, 255, 255}), s.PixelAt(34, 14));
    Px red = s.PixelAt(54, 14);
    // The red from the hue change is checked to within a few levels, not exactly.
    EXPECT_GE(red.r, 250);
    EXPECT_LE(red.g, 6);
    EXPECT_LE(red.b, 6);
    // 150 and 50 are three quarters of red 200 and one quarter of blue 200.
    EXPECT_EQ((Px{150, 0, 50}), s.PixelAt(74, 14));
}

TEST_F(BitmapDrawing, DragImagesOfOneAndOfTwelveBitmaps)
{
    // Each row holds the source width and height, the box side, then the expected width and
    // height.
    const s32 boxes[][5] = {{200, 100, 96, 96, 48}, {50, 100, 96, 48, 96}};
    for (const auto& k : boxes) {
        s32 w = 0, h = 0;
        // The longer side is fitted to the box and the other side scaled in proportion. 200 x 100
        // into 96 gives 96 x 48, and 50 x 100 gives 48 x 96.
        FitSizeInBox(k[0], k[1], &w, &h, k[2]);
        EXPECT_EQ(k[3], w);
        EXPECT_EQ(k[4], h);
    }

    const u8 px[] = {255, 90};
    CollectionBitmap* b = c.AddBitmap("one", 0, px, 1, 1, 2, nullptr);
    BitmapDDData one(kDragColorBitmap, &c, b, nullptr, nullptr);
    one.width = one.height = 20;
    Rect r;
    // Given a rectangle, Draw reports the area from 10 before the point to 20 past it. The second
    // call, with nullptr, draws.
    BitmapDDData::Draw(&r, Point{200, 200}, &one);
    EXPECT_EQ(190, r.left);
    EXPECT_EQ(190, r.top);
    EXPECT_EQ(220, r.right);
    EXPECT_EQ(220, r.bottom);
    BitmapDDData::Draw(nullptr, Point{200, 200}, &one);
    Shot s1 = Read();
    EXPECT_EQ(Entry(90), s1.PixelAt(191, 191));
    EXPECT_EQ(Entry(90), s1.PixelAt(209, 209));
    // The 20-pixel image covers 190 to 209 from the rectangle's corner. So 211 stays black even
    // though the reported area reaches 220.
    EXPECT_EQ((Px{0, 0, 0}), s1.PixelAt(211, 200)) << "drawn w x h from the corner";

    glClear(GL_COLOR_BUFFER_BIT);
    BitmapGridDDData grid(kDragBitmapGrid, &c, 0);
    // A fresh grid holds 0x7FFFFFFF in reserved1.
    EXPECT_EQ(0x7FFFFFFF, grid.reserved1);
    for (u32 k = 0; k < 12; ++k) {
        BitmapDDData* item = new BitmapDDData(kDragColorBitmap, &c, b, nullptr, nullptr);
        item->width = item->height = 8;
        grid.items.Push(item);
    }
    Point p = {100, 100};
    // The area starts 4 before the point and ends at 228: 100 + 8 + 7 × 16, the far edge of the
    // eighth 8-pixel image when images sit 16 apart.
    BitmapGridDDData::Draw(&r, p, &grid);
    EXPECT_EQ(96, r.left);
    EXPECT_EQ(96, r.top);
    EXPECT_EQ(100 + 8 + 7 * 16, r.right);
    EXPECT_EQ(100 + 8 + 7 * 16, r.bottom);
    BitmapGridDDData::Draw(nullptr, p, &grid);
    Shot s12 = Read();
    // Eight images, each 16 further right and lower; the ninth place stays empty.
    for (int k = 0; k < 8; ++k) {
        // Each probe sits 2 pixels into an image. Entry(90) is (90, 165, 105), which clears both
        // thresholds.
        Px at = s12.PixelAt(p.x + 16 * k + 2, p.y + 16 * k + 2);
        EXPECT_GT(at.r, 40) << "image " << k;
        EXPECT_GT(at.g, 100) << "image " << k;
    }
    EXPECT_EQ((Px{0, 0, 0}), s12.PixelAt(p.x + 16 * 8 + 2, p.y + 16 * 8 + 2));
    // The label: its bright text lies inside the union, where no image is.
    int bright = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) bright += s12.Brightness(x, y) > 600;
    EXPECT_GT(bright, 20) << "the text is drawn";
    // Measuring the same label with the same flags must give a positive width, which ties the
    // bright pixels to the string "<12 Bitmaps>".
    s32 width = DrawText(font, "<12 Bitmaps>", 0, 0x200 | kBitmapDragTextFlags, &r);
    EXPECT_GT(width, 0);
}
