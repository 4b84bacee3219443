// The sequence pages on screen under Xvfb: the frame view's bitmap, shadow (five times its
// size), contrail (half transparent), selection box and point markers at 100% and 200%, and
// the sequence editor's cells drawn mirrored as their views are.
#include "../gui/PixelTestSupport.h"
#include "collection/ui/BitmapDrawing.h"
#include "collection/ui/BitmapTextureCache.h"
#include "collection/ui/X256SequenceEdit.h"
#include "collection/ui/X256SequenceFrameEdit.h"
#include "collection/ui/X256SequenceFrameView.h"
#include "gui/Button.h"
#include "gui/GridWindow.h"
#include "gui/TextBox.h"

using pixeltest::Px;
using pixeltest::Shot;

namespace {

constexpr int kW = 1024, kH = 768;

std::vector<u8> Solid(u32 w, u32 h, u8 index)
{
    std::vector<u8> px(size_t(w) * h * 2);
    for (size_t i = 0; i < px.size(); i += 2) {
        px[i] = 255;
        px[i + 1] = index;
    }
    return px;
}

bool Near(Px p, int r, int g, int b, int tolerance = 12)
{
    return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
}

// Clears r (screen coordinates, top-left origin) of the back buffer to a colour.
void ClearTo(const Rect& r, float red, float green, float blue)
{
    glEnable(GL_SCISSOR_TEST);
    glScissor(r.left, kH - r.bottom, r.right - r.left, r.bottom - r.top);
    glClearColor(red, green, blue, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

std::string Show(Px p) { return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b); }

class SequencePagesPixels : public pixeltest::SkinnedScreen {
protected:
    SequencePagesPixels() : SkinnedScreen(kW, kH) {}
    void SetUp() override
    {
        SkinnedScreen::SetUp();
        if (ready) ForgetBitmapScratchTexture();
        c.colorTable.entries[5] = ColorTableEntry{40, 40, 200};
        c.colorTable.entries[6] = ColorTableEntry{10, 250, 10};
        c.colorTable.entries[7] = ColorTableEntry{250, 10, 10};
    }
    Collection c;
};

}  // namespace

TEST_F(SequencePagesPixels, TheFrameViewDrawsBitmapShadowContrailBoxAndMarkers)
{
    std::vector<u8> blue = Solid(10, 10, 5), green = Solid(10, 10, 6), shade = Solid(2, 2, 200);
    CollectionBitmap* shown = c.AddBitmap("shown", 0, blue.data(), 10, 10, 2, nullptr);
    CollectionBitmap* before = c.AddBitmap("before", 0, green.data(), 10, 10, 2, nullptr);
    CollectionBitmap* shadow = c.AddBitmap("shadow", kBitmapShadow, shade.data(), 2, 2, 2, nullptr);
    Sequence* s = c.AddSequence("Roll");
    s->Resize(1, 2);
    s->selectionHalfWidth = 40 * 65536;
    s->selectionTop = 60 * 65536;
    s->selectionBottom = -30 * 65536;
    FrameView& v0 = s->GetFrameView(0, 0);
    v0.bitmap = shown;
    v0.registrationX = v0.registrationY = 5;
    v0.keyX = v0.keyY = 2;
    FrameView& v1 = s->GetFrameView(1, 0);
    v1.bitmap = before;
    v1.registrationX = 3;
    v1.registrationY = 5;
    s->GetFrame(0).shadowBitmap = shadow;
    s->GetFrame(0).shadow.offsetX = 4 * 65536;  // 20 pixels drawn

    X256SequenceFrameEdit* e = new X256SequenceFrameEdit(&c, s, 0, 1);
    X256SequenceFrameView* view = e->GetFrameView();
    view->SetBackgroundKind(3);
    e->showBoxes[6]->SetState(1, 0);  // "Show Contrail"
    e->SetFrame(0);                   // the previous step is frame 1
    ASSERT_TRUE(view->GetShowFlag(kShowContrail));
    FrameGeometry g = view->GetGeometry();
    ASSERT_TRUE(g.hasBitmap);
    Shot shot = Render();
    Rect r = view->GetContentRect();
    const int ox = r.left + g.originX, oy = r.top + g.originY;
    auto at = [&](int x, int y) { return shot.PixelAt(ox + x, oy + y); };

    EXPECT_TRUE(Near(at(8, 8), 40, 40, 200)) << "bitmap " << Show(at(8, 8));
    EXPECT_TRUE(Near(at(-40, 8), 255, 255, 255)) << "background " << Show(at(-40, 8));
    // The contrail: the previous bitmap, its registration point on the shown one, 2 pixels
    // further right, half transparent over white.
    EXPECT_TRUE(Near(at(11, 8), 132, 252, 132, 20)) << "contrail " << Show(at(11, 8));
    EXPECT_TRUE(Near(at(12, 8), 255, 255, 255)) << "past the contrail " << Show(at(12, 8));
    // The shadow: 2 x 2 drawn 10 x 10, its left edge 20 pixels left of the registration point.
    Px inShadow = at(-14, 14), pastShadow = at(-16, 14), belowShadow = at(-10, 16);
    EXPECT_LT(inShadow.r + inShadow.g + inShadow.b, 600) << "shadow " << Show(inShadow);
    EXPECT_TRUE(Near(pastShadow, 255, 255, 255)) << Show(pastShadow);
    EXPECT_TRUE(Near(belowShadow, 255, 255, 255)) << Show(belowShadow);
    // The markers' centres and a side.
    EXPECT_TRUE(Near(at(4, 4), 0, 170, 0)) << "registration point " << Show(at(4, 4));
    EXPECT_TRUE(Near(at(1, 1), 255, 0, 0)) << "key point " << Show(at(1, 1));
    EXPECT_TRUE(Near(at(2, 4), 0x5A, 0x5A, 0x5A)) << "marker side " << Show(at(2, 4));
    // The selection box: half-transparent yellow over white, 2 pixels wide.
    EXPECT_TRUE(Near(at(-35, -20), 255, 255, 127, 20)) << "box " << Show(at(-35, -20));
    EXPECT_TRUE(Near(at(-34, -20), 255, 255, 127, 20)) << "box " << Show(at(-34, -20));
    EXPECT_TRUE(Near(at(-33, -20), 255, 255, 255)) << "inside the box " << Show(at(-33, -20));

    // At 200% the bitmap is twice as large.
    view->SetZoom(2.0f);
    g = view->GetGeometry();
    shot = Render();
    const int zx = r.left + g.originX, zy = r.top + g.originY;
    EXPECT_EQ(g.width, 20);
    EXPECT_TRUE(Near(shot.PixelAt(zx + 19, zy + 19), 40, 40, 200)) << Show(shot.PixelAt(zx + 19, zy + 19));
    EXPECT_TRUE(Near(shot.PixelAt(zx + 19, zy + 21), 255, 255, 255)) << Show(shot.PixelAt(zx + 19, zy + 21));
    e->Close();
}

// A drag step redraws the view alone, from the textures it has, and the screen is then the
// one a full redraw shows: over every background, with an opaque bitmap (the background left
// out under it) and a partly transparent one, shadow and contrail shown, at 100% and 200%.
TEST_F(SequencePagesPixels, ADraggedFrameViewRedrawsItselfAloneAsAFullRedrawWould)
{
    if (!ready) return;
    for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(255 - i), u8(i * 7)};
    std::vector<u8> px(700 * 560 * 2);
    for (u32 i = 0; i < 700 * 560; ++i) {
        px[2 * i] = 255;
        px[2 * i + 1] = u8(2 + (i % 700 / 9 + i / 7000 * 3) % 250);
    }
    CollectionBitmap* opaque = c.AddBitmap("opaque", 0, px.data(), 700, 560, 2, nullptr);
    for (u32 y = 520; y < 560; ++y)
        for (u32 x = 0; x < 30; ++x) px[2 * (y * 700 + x)] = (x + y) % 3 ? 0 : 128;
    CollectionBitmap* holed = c.AddBitmap("holed", 0, px.data(), 700, 560, 2, nullptr);
    std::vector<u8> shade = Solid(40, 40, 90);
    CollectionBitmap* shadow = c.AddBitmap("shadow", kBitmapShadow, shade.data(), 40, 40, 2, nullptr);
    Sequence* s = c.AddSequence("Drag");
    s->Resize(1, 2);
    s->GetFrame(0).shadowBitmap = shadow;
    WindowSystem::SetDirtyRectMode(1);
    struct Case {
        CollectionBitmap* bitmap;
        u32 background;
        float zoom;
    } cases[] = {{opaque, 0, 1.0f}, {opaque, 1, 2.0f}, {opaque, 2, 1.0f}, {opaque, 3, 2.0f},
                 {holed, 1, 1.0f},  {holed, 3, 2.0f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.bitmap->name) + " over background " + std::to_string(k.background) + " at " +
                     std::to_string(k.zoom));
        for (u32 f = 0; f < 2; ++f) {
            FrameView& v = s->GetFrameView(f, 0);
            v.bitmap = k.bitmap;
            v.registrationX = 350 + 20 * f;
            v.registrationY = 280;
        }
        X256SequenceFrameEdit* e = new X256SequenceFrameEdit(&c, s, 0, 1);
        X256SequenceFrameView* view = e->GetFrameView();
        view->SetZoom(k.zoom);
        view->SetBackgroundKind(k.background);
        e->showBoxes[5]->SetState(1, 0);  // "Show Shadow"
        e->showBoxes[6]->SetState(1, 0);  // "Show Contrail"
        e->SetFrame(0);
        view->moveMode = kMoveBitmap;
        view->dragMode = kDragBitmap;
        const Rect r = view->GetContentRect();
        const Point start{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        view->grab = start;
        Render();
        const u64 uploads = view->GetTextures()->GetUploadCount();
        // The last step follows a change of colour, which the partial redraw must show too.
        const s32 steps[] = {6, -4, 40, -300, 12};
        for (s32 d : steps) {
            if (d == 12) {
                EXPECT_EQ(uploads, view->GetTextures()->GetUploadCount()) << "a move uploads nothing";
                c.colorTable.entries[px[1]].red ^= 0xFF;
            }
            view->Track(start, Point{start.x + d, start.y + d / 2}, TRACK_MOVE);
            ASSERT_FALSE(WindowSystem::IsFullRedrawPending());
            ASSERT_EQ(1u, WindowSystem::GetDirtyRectCount());
            const Rect dirty = WindowSystem::GetDirtyRects()[0];
            EXPECT_TRUE(dirty.left == r.left && dirty.top == r.top && dirty.right == r.right && dirty.bottom == r.bottom);
            // A pixel that neither redraw paints stays magenta in one and green in the other.
            ClearTo(dirty, 1.0f, 0.0f, 1.0f);
            const u64 checks = view->GetTextures()->GetCheckCount();
            WindowSystem::RenderFrame();
            // The bitmap (its own and the contrail's) and the shadow: each compared with its
            // textures once in the frame, though the bitmap is asked for three times.
            EXPECT_EQ(checks + 2, view->GetTextures()->GetCheckCount()) << "step " << d;
            Shot partial = pixeltest::ReadShot(kW, kH);
            ClearTo(Rect{0, 0, kW, kH}, 0.0f, 1.0f, 0.0f);
            Shot whole = Render();
            EXPECT_EQ(0, partial.Diff(whole, Rect{0, 0, kW, kH})) << "step " << d;
        }
        EXPECT_LT(uploads, view->GetTextures()->GetUploadCount()) << "a changed colour is uploaded";
        c.colorTable.entries[px[1]].red ^= 0xFF;
        view->Track(start, start, TRACK_END);
        e->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
}

TEST_F(SequencePagesPixels, CellsAreDrawnMirroredAsTheirViews)
{
    // 8 x 4: the left half red, the right half blue.
    std::vector<u8> px = Solid(8, 4, 5);
    for (u32 y = 0; y < 4; ++y)
        for (u32 x = 0; x < 4; ++x) px[(y * 8 + x) * 2 + 1] = 7;
    CollectionBitmap* b = c.AddBitmap("halves", 0, px.data(), 8, 4, 2, nullptr);
    Sequence* s = c.AddSequence("Roll");
    s->Resize(2, 1);
    s->GetFrameView(0, 0).bitmap = b;
    s->GetFrameView(0, 1).bitmap = b;
    s->GetFrameView(0, 1).flags = kViewMirrorX;
    X256SequenceEdit* e = new X256SequenceEdit(&c, s);
    GridWindow* grid = e->GetGrid();
    // The cells' pictures are kept between frames: flipping the other view, then a colour of
    // the table changing, must still show in the next frame.
    struct Step { const char* what; u32 mirroredView; int red[3]; } steps[] = {
        {"view 1 mirrored", 1, {250, 10, 10}},
        {"view 0 mirrored instead", 0, {250, 10, 10}},
        {"the red half turned green", 0, {10, 250, 10}},
    };
    for (const Step& k : steps) {
        SCOPED_TRACE(k.what);
        s->GetFrameView(0, k.mirroredView).flags = kViewMirrorX;
        s->GetFrameView(0, 1 - k.mirroredView).flags = 0;
        c.colorTable.entries[7] = ColorTableEntry{u8(k.red[0]), u8(k.red[1]), u8(k.red[2])};
        e->RedrawCells();
        Shot shot = Render();
        Rect content = grid->GetContentRect();
        for (u32 column = 1; column <= 2; ++column) {
            Rect image = grid->ImageRect(column);
            const int y = content.top + (image.top + image.bottom) / 2;
            Px left = shot.PixelAt(content.left + image.left + image.Width() / 8, y);
            Px right = shot.PixelAt(content.left + image.right - image.Width() / 8, y);
            const bool mirrored = column - 1 == k.mirroredView;
            Px red{k.red[0], k.red[1], k.red[2]}, blue{40, 40, 200};
            Px wantLeft = mirrored ? blue : red, wantRight = mirrored ? red : blue;
            EXPECT_TRUE(Near(left, wantLeft.r, wantLeft.g, wantLeft.b)) << column << " " << Show(left);
            EXPECT_TRUE(Near(right, wantRight.r, wantRight.g, wantRight.b)) << column << " " << Show(right);
        }
    }
    e->Close();
}

// With the program's font the sequence editor's number fields show their longest value whole,
// with room for the cursor bar after it: 70000 frames once showed as "7000".
TEST_F(SequencePagesPixels, TheNumberFieldsAreWideEnoughForTheirLongestValue)
{
    Sequence* s = c.AddSequence("Roll");
    s->Resize(2, 1);
    X256SequenceEdit* e = new X256SequenceEdit(&c, s);
    for (TextBox* field : {e->framesField, e->viewsField, e->ticksField, e->keyFrameField, e->transferField,
                           e->loopFrameField}) {
        field->SetText("65535");
        EXPECT_LE(field->GetTextWidth(0, "65535", 0x106) + 1, field->GetContentWidth());
        EXPECT_LE(field->GetTextWidth(0, "88888", 0x106) + 1, field->GetContentWidth());
    }
    // The fields of a row do not overlap.
    const Rect frames = e->framesField->GetFrameInParent(), views = e->viewsField->GetFrameInParent();
    EXPECT_LT(frames.right, views.left);
    e->Close();
}
