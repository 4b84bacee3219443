// The skin and the font drawn with OpenGL under a display server, checked by reading pixels
// back at positions computed from the pack's own images. The last case writes a sheet of
// every part and text style to <build>/skin-sheet.png for people to look at.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <cstdlib>
#include <string>
#include <vector>

#include "foundation/FileRecord.h"
#include "gui/PackTextures.h"
#include "gui/Skin.h"
#include "gui/Text.h"
#include "platform/Os.h"
#include "tests/gui/PixelTestSupport.h"
#include "tests/common/TestDirs.h"

namespace {

const int kWidth = 800;
const int kHeight = 600;

struct Px {
    int r, g, b;
};

using pixeltest::BuildPath;

// One OpenGL window and one set of skin, font and reference pack serve every case in the suite;
// SetUpTestSuite creates them once, and SetUp skips each case when the window could not be opened.
class SkinDrawTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OsUseRealBackend();
        // On failure it returns before any GL call, so skin, font and reference stay null and
        // every case is skipped by SetUp rather than failing.
        if (!OsInit() || !OsOpenWindow(kWidth, kHeight, 0, 0)) {
            windowFailed = true;
            return;
        }
        pixeltest::ScreenProjection(kWidth, kHeight);
        glDisable(GL_DEPTH_TEST);
        glEnable(GL_BLEND);
        // Source-alpha blending composites straight alpha, the same formula Image uses to predict
        // a pixel, so expected and read values agree to rounding.
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        // Reading the back buffer sees what was just drawn without a buffer swap.
        glReadBuffer(GL_BACK);
        skin = new Skin(BuildPath("res/texturepack").c_str());
        font = LoadFont(BuildPath("res/dravell.tavikfont").c_str());
        // A second, separately loaded copy of the pack supplies the expected pixels, independent
        // of the textures the skin uploaded.
        reference = NewTexturePack();
        LoadTexturePack(reference, BuildPath("res/texturepack").c_str());
    }
    static void TearDownTestSuite()
    {
        delete skin;
        skin = nullptr;
        FreeFont(font);
        font = nullptr;
        FreeTexturePack(reference);
        reference = nullptr;
        OsTerminate();
        OsResetState();
    }
    void SetUp() override
    {
        // Every case starts on the clear colour 20, 200, 40, which is also Image's default
        // `under`, so the expectations need no extra argument.
        if (windowFailed) GTEST_SKIP() << "no OpenGL window (no display)";
        ASSERT_NE(font, nullptr);
        Clear(20, 200, 40);
    }

    static void Clear(int r, int g, int b)
    {
        // Clear also resets the current colour to opaque white, so a case that left a tint behind
        // does not colour the next draw.
        glClearColor(r / 255.0f, g / 255.0f, b / 255.0f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glColor4ub(255, 255, 255, 255);
    }
    static Px Read(int x, int y)
    {
        // glFinish waits for queued drawing before the read. The read flips the top-down y used by
        // the tests into GL's bottom-up rows: y 0 reads row 599. Alpha is dropped.
        glFinish();
        u8 p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(x, kHeight - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    // Pixel (u, v) of skin image n as drawn opaquely over the clear colour.
    static Px Image(u32 n, int u, int v, Px under = {20, 200, 40})
    {
        PackImage* img = FindPackImage(reference, n);
        // Returns -1 in every channel when the image is missing or (u, v) lies outside it.
        if (!img || u < 0 || v < 0 || u >= img->width || v >= img->height) return {-1, -1, -1};
        // Pixels are RGBA bytes in rows: offset (v * width + u) * 4.
        const u8* p = img->pixels + (size_t(v) * img->width + u) * 4;
        int a = p[3];
        // Straight-alpha blend over `under` with truncating integer division: red 255 at alpha 128
        // over red 20 gives (32640 + 2540) / 255 = 137. GL rounds instead, hence Near's default
        // tolerance of 2.
        return {(p[0] * a + under.r * (255 - a)) / 255, (p[1] * a + under.g * (255 - a)) / 255,
                (p[2] * a + under.b * (255 - a)) / 255};
    }
    // Takes no bounds check, so callers pass coordinates inside the image. The loops below compare
    // only pixels at alpha 255, where the clear colour cannot show through and the drawn pixel
    // must equal the image exactly.
    static u8 Alpha(u32 n, int u, int v)
    {
        PackImage* img = FindPackImage(reference, n);
        return img->pixels[(size_t(v) * img->width + u) * 4 + 3];
    }
    static ::testing::AssertionResult Near(Px got, Px want, int tolerance = 2)
    {
        // Passes when each of red, green and blue differs by at most `tolerance`; a failure prints
        // both colours.
        if (abs(got.r - want.r) <= tolerance && abs(got.g - want.g) <= tolerance && abs(got.b - want.b) <= tolerance)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "got " << got.r << "," << got.g << "," << got.b << " want " << want.r
                                             << "," << want.g << "," << want.b;
    }

    static inline bool windowFailed = false;
    static inline Skin* skin = nullptr;
    static inline Font* font = nullptr;
    static inline TexturePack* reference = nullptr;
};

}  // namespace

TEST_F(SkinDrawTest, TheBackgroundTilesItsImageFromTheRectanglesCorner)
{
    skin->DrawBackground({10, 10, 110, 60});
    // The background tiles the 32-wide image 0 from the rectangle's own corner: x 43 is 33 pixels
    // in, and 33 % 32 = 1. The last pixel, (109, 59), is offset (99, 49). Right and bottom are
    // exclusive, so x 110 keeps the clear colour.
    EXPECT_TRUE(Near(Read(10 + 33, 10 + 5), Image(0, 1, 5), 0));
    EXPECT_TRUE(Near(Read(109, 59), Image(0, 99 % 32, 49 % 32), 0));
    EXPECT_TRUE(Near(Read(5, 5), {20, 200, 40}, 0));
    EXPECT_TRUE(Near(Read(110, 30), {20, 200, 40}, 0));
    skin->DrawDarkBackground({200, 10, 300, 60});
    Px plain = Image(0, 7, 7);
    // The dark background is the plain image scaled by 96 / 255 per channel, within 1.
    EXPECT_TRUE(Near(Read(207, 17), {plain.r * 96 / 255, plain.g * 96 / 255, plain.b * 96 / 255}, 1));
}

TEST_F(SkinDrawTest, FrameEdgesShowTheirOuterRowOutsideAndCornersFollowTheMask)
{
    const Rect r = {100, 100, 200, 180};
    skin->DrawFrame(r, 0xF);
    // Border width e is read from the skin, so the checks hold for any edge image height.
    s32 e = Skin::GetBorderWidth();
    // Row e - 1 of the edge image is the outside on all four sides; row 0 lies inside.
    EXPECT_TRUE(Near(Read(100, 140), Image(1, 0, e - 1)));
    EXPECT_TRUE(Near(Read(100 + e - 1, 140), Image(1, 0, 0)));
    EXPECT_TRUE(Near(Read(150, 100), Image(1, 0, e - 1)));
    EXPECT_TRUE(Near(Read(150, 100 + e - 1), Image(1, 0, 0)));
    EXPECT_TRUE(Near(Read(199, 140), Image(1, 0, e - 1)));
    EXPECT_TRUE(Near(Read(150, 179), Image(1, 0, e - 1)));
    // The middle of the rectangle stays the clear colour: the frame fills nothing inside its
    // border.
    EXPECT_TRUE(Near(Read(150, 140), {20, 200, 40}, 0));

    // Corners only: image 16 at the top (its outermost pixel is clear), 17 at the bottom.
    Clear(20, 200, 40);
    skin->DrawFrame(r, 0x30 | 0xC00);
    EXPECT_TRUE(Near(Read(100, 100), Image(16, 0, 0)));
    EXPECT_TRUE(Near(Read(199, 100), Image(16, 0, 0)));
    EXPECT_TRUE(Near(Read(100, 179), Image(17, 0, 0)));
    EXPECT_TRUE(Near(Read(199, 179), Image(17, 0, 0)));
    EXPECT_TRUE(Near(Read(101, 100), Image(16, 1, 0)));
    // A mirrored corner: the top-right shows the image's column 1 one pixel in from the right.
    EXPECT_TRUE(Near(Read(198, 100), Image(16, 1, 0)));
}

TEST_F(SkinDrawTest, AButtonIsLeftCapMiddleAndRightCap)
{
    skin->DrawButton({300, 100, 400, 140}, 0);
    Size left = {0, 0}, right = {0, 0};
    GetPackImageSize(FindPackImage(reference, 6), &left.width, &left.height);
    GetPackImageSize(FindPackImage(reference, 8), &right.width, &right.height);
    // The left cap ends at x 300 + width - 1 with its last column. The middle image 4 tiles 8 wide
    // from the end of the left cap, and the right cap starts right-width pixels before the right
    // edge.
    EXPECT_TRUE(Near(Read(300 + left.width - 1, 110), Image(6, left.width - 1, 10)));
    EXPECT_TRUE(Near(Read(350, 110), Image(4, (350 - 300 - left.width) % 8, 10)));
    EXPECT_TRUE(Near(Read(400 - right.width, 110), Image(8, 0, 10)));
    // As high as the caps, whatever the rectangle.
    EXPECT_TRUE(Near(Read(350, 100 + left.height), {20, 200, 40}, 0));
    skin->DrawButton({300, 200, 400, 240}, 1);
    // State 1 swaps the middle image 4 for image 5, with the same tiling.
    EXPECT_TRUE(Near(Read(350, 210), Image(5, (350 - 300 - left.width) % 8, 10)));
}

TEST_F(SkinDrawTest, ACheckBoxInStateTwoShowsImageFourteen)
{
    skin->DrawCheckBox({20, 300, 36, 316}, 2);
    int compared = 0;
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            if (Alpha(14, u, v) == 255) {
                ++compared;
                EXPECT_TRUE(Near(Read(20 + u, 300 + v), Image(14, u, v))) << u << "," << v;
            }
    // Requiring more than 50 compared pixels keeps the loop from passing with nothing checked.
    EXPECT_GT(compared, 50);
}

TEST_F(SkinDrawTest, ScrollTracksPutTheArrowsAtTheEndsAndTurnThemForHorizontalBars)
{
    skin->DrawScrollTrack({500, 100, 514, 300}, 0, 0, 0, 1);
    // For the vertical track, the top arrow, image 40, covers y 100 to 113. The bottom arrow,
    // image 43, starts at 300 - 14 = 286, so y 296 is its row 10.
    EXPECT_TRUE(Near(Read(507, 103), Image(40, 7, 3)));
    EXPECT_TRUE(Near(Read(507, 300 - 14 + 10), Image(43, 7, 10)));
    // Between the arrows image 38 tiles 16 high from y 114: (200 - 114) % 16 = 6.
    EXPECT_TRUE(Near(Read(507, 200), Image(38, 7, (200 - 114) % 16)));
    // Horizontal: turned and mirrored left-right, i.e. transposed.
    skin->DrawScrollTrack({300, 400, 500, 414}, 1, 1, 0, 1);
    for (int u = 2; u < 12; u += 3)
        for (int v = 2; v < 12; v += 3) {
            // The arrows are transposed, so screen offset (u, v) shows image pixel (v, u). The
            // right arrow starts at 500 - 14 = 486.
            EXPECT_TRUE(Near(Read(300 + u, 400 + v), Image(42, v, u))) << u << "," << v;
            EXPECT_TRUE(Near(Read(486 + u, 400 + v), Image(43, v, u))) << u << "," << v;
        }
    EXPECT_TRUE(Near(Read(400, 400 + 5), Image(38, 5, (400 - 314) % 16)));
    // Disabled arrows.
    skin->DrawScrollTrack({600, 100, 614, 300}, 0, 0, 0, 0);
    // The last argument 0 draws the arrows with image 41 in place of 40.
    EXPECT_TRUE(Near(Read(607, 107), Image(41, 7, 7)));
}

TEST_F(SkinDrawTest, AThumbHasEndsAtBothSidesAndTheGripInTheMiddle)
{
    skin->DrawScrollThumb({500, 100, 514, 200}, 0, 0);
    // The thumb's end images, 74 at the top and 76 at the bottom, are 4 high. y 198 is row 2 of
    // the bottom end, which starts at 196.
    EXPECT_TRUE(Near(Read(507, 101), Image(74, 7, 1)));
    EXPECT_TRUE(Near(Read(507, 198), Image(76, 7, 2)));
    // The 14-high grip, image 70, is centred: its top is 150 - 7 = 143, so y 147 is row 4.
    EXPECT_TRUE(Near(Read(507, 150 - 7 + 4), Image(70, 7, 4)));
    // The middle image 71 tiles 8 high in phase with the rectangle's top: y 120 is 20 below it,
    // row 20 % 8 = 4.
    EXPECT_TRUE(Near(Read(507, 120), Image(71, 7, 20 % 8)));
}

TEST_F(SkinDrawTest, TitleBarsTabsAndTitleButtonsUseTheirImages)
{
    skin->DrawTitleBar({10, 400, 210, 422}, 1);
    // State 1 draws the active bar from image 10 and state 0 the inactive bar from image 11, each
    // tiled 16 wide from the bar's left edge: x 50 is 40 in.
    EXPECT_TRUE(Near(Read(50, 410), Image(10, 40 % 16, 10)));
    skin->DrawTitleBar({10, 430, 210, 452}, 0);
    EXPECT_TRUE(Near(Read(50, 440), Image(11, 40 % 16, 10)));
    skin->DrawTab({220, 0, 300, 20}, 1);
    // The tab's middle image 65 tiles 8 wide from x 226, 6 pixels inside the tab.
    EXPECT_TRUE(Near(Read(260, 10), Image(65, (260 - 226) % 8, 10)));
    skin->DrawTitleButton({320, 400, 334, 414}, 0, 0);
    skin->DrawTitleButton({340, 400, 354, 414}, 1, 1);
    // The title buttons are checked only after FlushPackDraws(1), which the reads here wait for.
    FlushPackDraws(1);
    EXPECT_TRUE(Near(Read(327, 407), Image(52, 7, 7)));
    EXPECT_TRUE(Near(Read(347, 407), Image(63, 7, 7)));
}

TEST_F(SkinDrawTest, BordersArrowsIconsAndMenusLandWhereTheirImagesSay)
{
    skin->DrawThinBorder({10, 10, 60, 40});
    // The thin border uses image 2 on the left, right and bottom edges and image 3 in the
    // bottom-right corner. The inside at (30, 20) stays clear.
    EXPECT_TRUE(Near(Read(10, 20), Image(2, 0, 0)));
    EXPECT_TRUE(Near(Read(59, 20), Image(2, 0, 0)));
    EXPECT_TRUE(Near(Read(30, 39), Image(2, 0, 0)));
    EXPECT_TRUE(Near(Read(59, 39), Image(3, 0, 0)));
    EXPECT_TRUE(Near(Read(30, 20), {20, 200, 40}, 0));

    skin->DrawGroupFrame({100, 10, 200, 60});
    // The group frame uses image 21 in the top-left corner, 19 for the left and top edges, 18 for
    // the right edge and 22 in the bottom-right corner.
    EXPECT_TRUE(Near(Read(100, 10), Image(21, 0, 0)));
    EXPECT_TRUE(Near(Read(101, 30), Image(19, 1, 5)));  // left edge, stretched
    EXPECT_TRUE(Near(Read(150, 11), Image(19, 1, 0)));  // top edge, turned: columns become rows
    EXPECT_TRUE(Near(Read(198, 30), Image(18, 0, 5)));
    EXPECT_TRUE(Near(Read(199, 59), Image(22, 1, 1)));

    skin->DrawMenuBackground({220, 10, 300, 60});
    EXPECT_TRUE(Near(Read(230, 20), Image(26, 10, 10), 0));

    skin->DrawIcon(28, 320, 10);
    // DrawIcon puts an image at its natural size with its top-left corner at (x, y): pixel (7, 7)
    // lands at (327, 17).
    EXPECT_TRUE(Near(Read(327, 17), Image(28, 7, 7), 0));

    // The submenu arrow is centred in its rectangle.
    skin->DrawSubmenuArrow({400, 10, 420, 30});
    Size sub = Skin::GetSubmenuArrowSize();
    // Centring uses integer halves of the spare space, so for an odd spare the extra pixel falls
    // right or below.
    int sx = 400 + (20 - sub.width) / 2, sy = 10 + (20 - sub.height) / 2;
    for (int v = 0; v < sub.height; ++v)
        for (int u = 0; u < sub.width; ++u)
            if (Alpha(27, u, v) == 255) {
                EXPECT_TRUE(Near(Read(sx + u, sy + v), Image(27, u, v))) << u << "," << v;
            }

    // Expanded the tree arrow is upright; collapsed it is turned a quarter clockwise.
    skin->DrawTreeArrow({440, 10, 456, 26}, 1);
    skin->DrawTreeArrow({460, 10, 476, 26}, 0);
    for (int v = 0; v < 16; ++v)
        for (int u = 0; u < 16; ++u)
            if (Alpha(25, u, v) == 255) {
                EXPECT_TRUE(Near(Read(440 + u, 10 + v), Image(25, u, v))) << u << "," << v;
                // Image pixel (u, v) turned lands at (15 - v, u).
                EXPECT_TRUE(Near(Read(460 + 15 - v, 10 + u), Image(25, u, v))) << u << "," << v;
            }

    // The drop-down arrow is cut one pixel short of the arrow size.
    skin->DrawDropdownArrow(1, 1, 500, 10);
    EXPECT_TRUE(Near(Read(506, 16), Image(45, 6, 6)));
    EXPECT_TRUE(Near(Read(513, 16), {20, 200, 40}, 0));
    EXPECT_TRUE(Near(Read(506, 23), {20, 200, 40}, 0));

    Clear(0, 0, 0);
    skin->DrawRubberBand({10, 100, 60, 140});
    // Over black the rubber band leaves a 96 grey, within 1; the untouched corner (0, 0) stays
    // black.
    EXPECT_TRUE(Near(Read(30, 120), {96, 96, 96}, 1));
    EXPECT_EQ(Read(0, 0).r, 0);
}

// A grid draws a row's borders in one call: the same pixels as one border at a time, also
// where a small rectangle's corners overlap.
TEST_F(SkinDrawTest, ThinBordersDrawnTogetherShowThePixelsOfOneAtATime)
{
    // Besides ordinary rectangles the list holds tiny ones, 3 by 3, 4 by 9, 5 by 2 and 2 by 390,
    // where the corner pieces of opposite sides overlap.
    const Rect rects[] = {{10, 10, 60, 40}, {70, 10, 73, 13}, {80, 10, 84, 19}, {90, 10, 95, 12},
                          {100, 10, 300, 200}, {310, 10, 312, 400}, {320, 10, 341, 31}};
    auto screen = [] {
        std::vector<u8> px(size_t(kWidth) * kHeight * 4);
        glFinish();
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // The whole frame is read bottom-up both times, so the two buffers compare directly with
        // no flip.
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        return px;
    };
    for (const Rect& r : rects) skin->DrawThinBorder(r);
    std::vector<u8> one = screen();
    Clear(20, 200, 40);
    skin->DrawThinBorders(rects, sizeof(rects) / sizeof(rects[0]));
    std::vector<u8> together = screen();
    // Byte-for-byte equality, alpha included: batching may not change a single pixel.
    EXPECT_TRUE(one == together);
    EXPECT_TRUE(Near(Read(10, 20), Image(2, 0, 0)));
    EXPECT_TRUE(Near(Read(299, 199), Image(3, 0, 0)));
}

TEST_F(SkinDrawTest, AShadowDarkensRightOfAndBelowTheRectangleFadingOutwards)
{
    Clear(255, 255, 255);
    // Drawn in black over white, the red channel measures darkness: the lower it is, the darker
    // the shadow.
    glColor4ub(0, 0, 0, 255);
    skin->DrawShadow({100, 100, 200, 200}, 1);
    glColor4ub(255, 255, 255, 255);
    EXPECT_LT(Read(200, 150).r, 200);
    // x 200 is the first column right of the rectangle, since right is exclusive. x 214 is lighter
    // than x 201, so the shadow fades outwards.
    EXPECT_GT(Read(214, 150).r, Read(201, 150).r);
    EXPECT_LT(Read(150, 200).r, 200);
    EXPECT_GT(Read(150, 214).r, Read(150, 201).r);
    // The inside, the left and the top stay pure white: the shadow draws neither under the
    // rectangle nor on those sides.
    EXPECT_EQ(Read(150, 150).r, 255);
    EXPECT_EQ(Read(99, 150).r, 255);
    EXPECT_EQ(Read(150, 99).r, 255);
}

TEST_F(SkinDrawTest, SelectionsFillAndOutlineInTheHighlightColour)
{
    Clear(0, 0, 0);
    skin->DrawSelection({10, 10, 60, 40}, 1 | 2 | 4);
    // Outline: 0, 64, 192 at alpha 192 over black; fill inside at alpha 128.
    EXPECT_TRUE(Near(Read(10, 20), {0, 64 * 192 / 255, 192 * 192 / 255}));
    EXPECT_TRUE(Near(Read(30, 25), {0, 64 * 128 / 255, 192 * 128 / 255}));
    // x 60 is just past the exclusive right edge and stays black.
    EXPECT_TRUE(Near(Read(60, 25), {0, 0, 0}, 0));
}

TEST_F(SkinDrawTest, TextDrawsInsideItsMeasuredWidthInTheCurrentColour)
{
    Clear(0, 0, 0);
    const char* text = "Hello |bBold|p World";
    s32 measured = MeasureTextWidth(font, text, 0, 0);
    Rect r = {50, 50, 400, 80};
    glColor4ub(255, 255, 255, 255);
    // DrawText returns the same width that MeasureTextWidth gives for the styled text.
    EXPECT_EQ(DrawText(font, text, 0, 0, &r), measured);
    int lit = 0, litOutside = 0;
    for (int y = 45; y < 85; ++y)
        for (int x = 45; x < 420; ++x) {
            Px p = Read(x, y);
            // A lit pixel counts as inside when it lies within the measured width plus 2 columns
            // of slack and within one font height below the top.
            if (p.r > 0) (x >= 50 && x < 50 + measured + 2 && y >= 50 && y < 50 + GetFontHeight(font) ? lit : litOutside)++;
        }
    EXPECT_GT(lit, 100);
    EXPECT_EQ(litOutside, 0);
    // Measuring only draws nothing.
    Clear(0, 0, 0);
    Rect r2 = {50, 100, 400, 130};
    EXPECT_EQ(DrawText(font, text, 0, kTextMeasureOnly, &r2), measured);
    // kTextMeasureOnly still returns the width but leaves row 110 black; every third column is
    // sampled.
    for (int x = 50; x < 50 + measured; x += 3) EXPECT_EQ(Read(x, 110).r, 0);
}

// Fills go through the skin's white pixel, in the drawing state of its images and the text:
// in any colour and alpha they give exactly what an untextured fill gives.
TEST_F(SkinDrawTest, FillsThroughTheWhitePixelMatchAnUntexturedFillExactly)
{
    ASSERT_NE(GetSkinFillImage(), nullptr);
    // The colours cover full, mid, near-zero and near-full alpha, where a blend or rounding
    // difference would show first.
    const u8 colours[][4] = {{0, 64, 192, 128}, {255, 255, 255, 255}, {12, 250, 99, 37}, {200, 0, 0, 1}, {7, 7, 7, 254}};
    Clear(20, 200, 40);
    int x = 10;
    for (const auto& c : colours) {
        glColor4ub(c[0], c[1], c[2], c[3]);
        FillRect({x, 10, x + 20, 30});
        glBegin(GL_QUADS);
        glVertex2i(x, 40);
        glVertex2i(x + 20, 40);
        glVertex2i(x + 20, 60);
        glVertex2i(x, 60);
        glEnd();
        // Each colour gets a FillRect at y 10 to 30 and an untextured immediate-mode quad directly
        // below at y 40 to 60, so the pairs share x.
        x += 30;
    }
    glColor4ub(255, 255, 255, 255);
    for (int i = 0; i < 5; ++i)
        for (int dx : {0, 9, 19})
            for (int dy : {0, 19}) {
                Px fill = Read(10 + 30 * i + dx, 10 + dy), plain = Read(10 + 30 * i + dx, 40 + dy);
                // Corners and the middle of each pair are compared with tolerance 0.
                EXPECT_TRUE(Near(fill, plain, 0)) << "colour " << i;
            }
    // x 30 is the first column past the first fill, in the gap before the next at x 40.
    EXPECT_TRUE(Near(Read(30, 20), {20, 200, 40}, 0)) << "nothing past the right edge";
}

// At one to one the glyphs' texels land on pixels and are sampled nearest, in the state of the
// skin's images; scaled text (the window overview) or text off the pixel grid stays linear.
TEST_F(SkinDrawTest, TextIsSampledNearestAtOneToOneAndLinearlyOtherwise)
{
    auto filter = [] {
        GLint previous = 0, f = 0;
        // The lambda reads the magnification filter of the font's first page and restores the
        // previous binding, so checking does not disturb later drawing.
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
        glBindTexture(GL_TEXTURE_2D, font->pages[0].texture);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &f);
        glBindTexture(GL_TEXTURE_2D, GLuint(previous));
        return f;
    };
    struct Case {
        const char* what;
        float scale, dx, dy;
        GLint filter;
    } cases[] = {
        {"one to one", 1, 0, 0, GL_NEAREST},
        {"moved by whole pixels", 1, 3, 7, GL_NEAREST},
        {"scaled down", 0.5f, 0, 0, GL_LINEAR},
        {"half a pixel off", 1, 0.5f, 0, GL_LINEAR},
        {"scaled up", 1.5f, 0, 0, GL_LINEAR},
    };
    Rect r = {50, 50, 400, 80};
    for (const Case& c : cases) {
        glPushMatrix();
        glTranslatef(c.dx, c.dy, 0);
        glScalef(c.scale, c.scale, 1);
        // The filter is read after each draw, so each case is judged by the state its own DrawText
        // left on the page.
        DrawText(font, "Filtering", 0, 0, &r);
        glPopMatrix();
        EXPECT_EQ(filter(), c.filter) << c.what;
    }
}

TEST_F(SkinDrawTest, GlyphsStoredTurnedOnTheirPageAreShownUpright)
{
    // `font` supplies the pack flags that tell which glyph is stored turned; `file`, read directly
    // from the font file, supplies the glyph's pixels as the expected upright picture.
    Font* file = ReadFontFile(BuildPath("res/dravell.tavikfont").c_str());
    ASSERT_NE(file, nullptr);
    // A tall glyph the packer turned, e.g. 'l' or '|'.
    int chosen = -1;
    // Printable ASCII from 33 to 126; index c - 32 because the glyph tables start at the space.
    for (int c = 33; c < 127 && chosen < 0; ++c)
        if (font->styles[0].glyphs[c - 32].packFlags & kPackRotated) chosen = c;
    ASSERT_GE(chosen, 0);
    const Glyph& g = file->styles[0].glyphs[chosen - 32];
    Clear(0, 0, 0);
    char text[2] = {char(chosen), 0};
    Rect r = {100, 100, 200, 140};
    glColor4ub(255, 255, 255, 255);
    DrawText(font, text, 0, 0, &r);
    // The glyph's top-left corner lies at the rectangle's left plus xOffset, and at its top plus
    // the ascent plus yOffset.
    s32 x0 = 100 + g.xOffset, y0 = 100 + s32(font->header[kFontAscent]) + g.yOffset;
    for (int v = 0; v < g.height; ++v)
        for (int u = 0; u < g.width; ++u)
            EXPECT_NEAR(Read(x0 + u, y0 + v).r, g.pixels[v * g.width + u], 2) << u << "," << v;
    FreeFont(file);
}

TEST_F(SkinDrawTest, WritesASheetOfEveryPartAndTextStyle)
{
    Clear(30, 32, 36);
    skin->DrawBackground({0, 0, kWidth, kHeight});
    // Every image at its natural size with its number.
    for (u32 n = 0; n < kSkinImageCount; ++n) {
        // Sixteen images per row at a 48-pixel pitch, each on a dark square 2 pixels larger on
        // every side with its number 34 pixels below it.
        s32 x = 10 + s32(n % 16) * 48, y = 10 + s32(n / 16) * 48;
        skin->DrawDarkBackground({x - 2, y - 2, x + 38, y + 38});
        skin->DrawIcon(n, x, y);
        char label[8];
        snprintf(label, sizeof(label), "%u", n);
        Rect lr = {x, y + 34, x + 40, y + 48};
        DrawText(font, label, 0, kTextShadow, &lr);
    }
    // Parts.
    s32 top = 270;
    glColor4ub(0, 0, 0, 255);
    skin->DrawShadow({10, top, 250, top + 120}, 1);
    skin->DrawMenuBackground({10, top, 250, top + 120});
    skin->DrawFrame({10, top, 250, top + 120}, 0xF0F);
    skin->DrawTitleBar({14, top + 4, 246, top + 26}, 1);
    Rect title = {14, top + 4, 246, top + 26};
    DrawText(font, "Active window", 0, 0x156, &title);
    skin->DrawTitleButton({226, top + 8, 240, top + 22}, 0, 0);
    skin->DrawTitleButton({210, top + 8, 224, top + 22}, 1, 0);
    skin->DrawTitleButton({194, top + 8, 208, top + 22}, 2, 0);
    FlushPackDraws(1);
    skin->DrawButton({24, top + 40, 104, top + 60}, 0);
    Rect ok = {24, top + 40, 104, top + 60};
    DrawText(font, "OK", 0, 0x156, &ok);
    skin->DrawButton({114, top + 40, 194, top + 60}, 1);
    Rect cancel = {114, top + 40, 194, top + 60};
    DrawText(font, "Cancel", 0, 0x156, &cancel);
    for (u32 s = 0; s < 4; ++s) skin->DrawCheckBox({24 + s32(s) * 24, top + 70, 40 + s32(s) * 24, top + 86}, s);
    skin->DrawGroupFrame({130, top + 66, 240, top + 110});
    skin->DrawSelection({140, top + 74, 230, top + 90}, 7);
    skin->DrawTreeArrow({24, top + 92, 40, top + 108}, 1);
    skin->DrawTreeArrow({44, top + 92, 60, top + 108}, 0);
    skin->DrawSubmenuArrow({64, top + 92, 80, top + 108});
    skin->DrawThinBorder({270, top, 390, top + 60});
    skin->DrawRubberBand({280, top + 10, 380, top + 50});
    skin->DrawScrollTrack({400, top, 414, top + 120}, 0, 0, 0, 1);
    skin->DrawScrollThumb({400, top + 30, 414, top + 70}, 0, 0);
    skin->DrawScrollTrack({420, top + 106, 620, top + 120}, 1, 0, 1, 1);
    skin->DrawScrollThumb({480, top + 106, 540, top + 120}, 1, 1);
    skin->DrawScrollTrack({630, top, 644, top + 120}, 0, 0, 0, 0);
    Rect tab, tabText;
    Skin::GetTabRect(60, &tab, &tabText);
    // Tab rectangles start at top 0 in their widget's coordinates.
    glPushMatrix();
    // The translation moves the tab group to (420, top), because tab rectangles start at 0 in
    // their own coordinates.
    glTranslatef(420, float(top), 0);
    skin->DrawTab({0, 0, tab.right, tab.bottom}, 0);
    Rect firstText = tabText;
    DrawText(font, "Inactive", 0, 0x106, &firstText);
    // The second tab starts 8 pixels before the first one ends, so the two overlap; its text
    // rectangle is shifted by the same amount.
    skin->DrawTab({tab.right - 8, 0, 2 * tab.right - 8, tab.bottom}, 1);
    Rect secondText = {tabText.left + tab.right - 8, tabText.top, tabText.right + tab.right - 8, tabText.bottom};
    DrawText(font, "Active", 0, 0x106, &secondText);
    skin->DrawFrame({0, tab.bottom, 200, 100}, 2);
    glPopMatrix();
    skin->DrawDropdownArrow(1, 0, 660, top);
    skin->DrawDropdownArrow(1, 1, 680, top);
    skin->DrawDropdownArrow(0, 0, 700, top);
    // Text styles.
    Rect lines = {10, 410, 790, 590};
    DrawText(font,
             "Plain: The quick brown fox jumps over the lazy dog. 0123456789 \xa1 \x8e\x8f\n"
             "|bBold: The quick brown fox jumps over the lazy dog.\n"
             "|iItalic: The quick brown fox jumps over the lazy dog.\n"
             "|oOther: The quick brown fox jumps over the lazy dog.\n"
             "|pTabs:\tone\ttwo\tthree\n"
             "Wrapped text: this line is long enough that it wraps at the right edge of the rectangle when word "
             "wrap is on, which it is here; it goes on and on to show how the lines fall.",
             0, kTextWordWrap | kTextShadow, &lines);
    glFinish();

    std::vector<u8> pixels(size_t(kWidth) * kHeight * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    FileRecord rec(BuildPath("skin-sheet.png").c_str());
    rec.kind = kFileKindImage;
    rec.format = kFileFormatPng;
    ASSERT_TRUE(rec.image.Create(kWidth, kHeight, kImageRgba, nullptr));
    // glReadPixels returns rows bottom-up while the image's rows run top-down, so row y takes
    // framebuffer row kHeight - 1 - y.
    for (int y = 0; y < kHeight; ++y)
        memcpy(rec.image.pixels + size_t(y) * kWidth * 4, pixels.data() + size_t(kHeight - 1 - y) * kWidth * 4,
               size_t(kWidth) * 4);
    // Alpha is forced to 255 so the saved PNG is opaque whatever alpha the framebuffer held.
    for (size_t i = 3; i < pixels.size(); i += 4) rec.image.pixels[i] = 255;
    EXPECT_TRUE(rec.Save());
}
