/*
 * Shows one frame and view of the editor's sequence and lets the mouse and keys change it. Every
 * placement comes from GetGeometry, which feeds the core's ComputeFrameGeometry with the scroll
 * shift (scrollBase plus offset) and the zoom. The scroll bars span five times the content: offset
 * follows the bar positions, and scrollBase is moved so that a layout or a step keeps the drawing
 * where it should stay. Held keys are polled from KeyEvent and again from Tick. Mouse drags run
 * through BeginTracking into Track, and each change emits the editor's changed signal. Bitmaps are
 * drawn from an owned texture cache.
 */
#include "collection/ui/X256SequenceFrameView.h"

#include <GL/gl.h>

#include <cstdio>

#include "collection/ui/BackgroundPicker.h"
#include "collection/ui/BitmapTextureCache.h"
#include "collection/ui/X256SequenceFrameEdit.h"
#include "gui/Skin.h"
#include "gui/core/RectList.h"
#include "gui/Text.h"
#include "gui/WindowSystem.h"
#include "platform/Clipboard.h"
#include "platform/Os.h"
#include "platform/OsKeys.h"

namespace {

// Seconds between polls of held keys: Tick calls HandleKeys again once this much time has passed
// since the last call, so a held arrow steps about ten times a second.
constexpr double kKeyRepeat = 0.1;
constexpr u32 kMoveModeTextFlags = 262;
constexpr u32 kMoveModeTextColor = 0xFF00FFFFu;

// Converts toward zero, so Trunc(2.5) is 2 and Trunc(-2.5) is -2; pointer moves are cut to whole
// steps with it.
s32 Trunc(double v) { return s32(v); }

// A pick tolerance: the coordinates differ by at most 2, so 10 and 12 are near, while 10 and 13
// are not.
bool Near(s32 a, s32 b) { return (a > b ? a - b : b - a) < 3; }

// A 3 x 3 square of the colour inside a one-pixel side of kMarkerSideColor on each edge, with the
// four corners left open.
void DrawMarker(s32 x, s32 y, u32 colour)
{
    s32 l = x - 3, t = y - 3;
    SetColor(colour);
    FillRect(Rect{l + 1, t + 1, l + 4, t + 4});
    SetColor(kMarkerSideColor);
    FillRect(Rect{l + 1, t, l + 4, t + 1});
    FillRect(Rect{l + 1, t + 4, l + 4, t + 5});
    FillRect(Rect{l, t + 1, l + 1, t + 4});
    FillRect(Rect{l + 4, t + 1, l + 5, t + 4});
}

}  // namespace

// The show flags start with the registration point, key point, selection box, bitmap and shadow
// on, and the contrail and origin off. Fractions of -1 mean no kept scroll fraction, so the first
// layout centres the view. The texture cache is owned and deleted in the destructor.
X256SequenceFrameView::X256SequenceFrameView(X256SequenceFrameEdit* e, Window* parent)
    : ScrollableWindow(WF_VISIBLE | WF_ENABLED | WF_FOCUSABLE, parent),
      backgroundKind(1),
      dragMode(kDragNone),
      grab{0, 0},
      offset{0, 0},
      scrollBase{0, 0},
      layingOut(0),
      originValid(0),
      origin{0, 0},
      contentCache{0, 0},
      fractionX(-1.0f),
      fractionY(-1.0f),
      lastArrowTime(0),
      zoom(1.0f),
      show{1, 1, 1, 1, 1, 0, 0},
      editor(e),
      moveMode(kMoveNone),
      keyGrab{0, 0},
      textures(new BitmapTextureCache())
{
    SetCornerBox(1);
}

X256SequenceFrameView::~X256SequenceFrameView() { delete textures; }

const char* X256SequenceFrameView::GetClassName() const { return "ScrollableWindow"; }

void X256SequenceFrameView::GetMinimumFrameSize(Size* out, Size) { *out = Size{294, 294}; }

// The shift is scrollBase minus the scroll position. Centred, both are the middle and the shift is
// 0; scrolling 10 pixels right makes it -10, which draws everything 10 pixels further left.
FrameGeometry X256SequenceFrameView::GetGeometry()
{
    FrameStep shown{editor->GetSequence(), editor->GetFrame(), editor->GetView()};
    FrameStep previous = editor->GetPreviousStep();
    return ComputeFrameGeometry(shown, previous, GetContentWidth(), GetContentHeight(), scrollBase.x + offset.x,
                                scrollBase.y + offset.y, zoom, show[kShowBitmap] != 0);
}

Point X256SequenceFrameView::GetRegistrationPoint()
{
    FrameGeometry g = GetGeometry();
    if (g.hasBitmap) return Point{g.regX, g.regY};
    // Without a bitmap the point is where a bitmap's would be: the content's centre.
    return Point{GetContentWidth() / 2 + scrollBase.x + offset.x, GetContentHeight() / 2 + scrollBase.y + offset.y};
}

u32 X256SequenceFrameView::HitTestBitmap(Point p)
{
    FrameStep shown{editor->GetSequence(), editor->GetFrame(), editor->GetView()};
    return HitTestFrame(shown, GetGeometry(), zoom, show[kShowBitmap] != 0, show[kShowShadow] != 0, p.x, p.y);
}

// ---- scrolling ----

void X256SequenceFrameView::UpdateScrollRange(bool recenter)
{
    // The guard stops re-entry: SetScrollInfo can change the content size, which calls Resized and
    // so this method again. HScrolled and VScrolled also read it to skip recording fractions.
    if (layingOut) return;
    layingOut = 1;
    // The bars take room from the content: lay out twice so the second pass sees the final size.
    for (int pass = 0; pass < 2; ++pass) {
        s32 cw = GetContentWidth(), ch = GetContentHeight();
        // With no content area there is nothing to lay out; the fields from before are kept.
        if (cw < 1 || ch < 1) break;
        Point shift{scrollBase.x + offset.x, scrollBase.y + offset.y};
        // Worked example: content 300 wide gives a total of 1500 and a middle of (1500 - 300) / 2
        // = 600.
        s32 hTotalNew = 5 * cw, vTotalNew = 5 * ch;
        s32 hMiddle = (hTotalNew - cw) / 2, vMiddle = (vTotalNew - ch) / 2;
        s32 hp = hMiddle, vp = vMiddle;
        if (!recenter) {
            // A kept fraction is applied to the new total: 0.25 of 1500 gives a position of 375.
            if (fractionX >= 0) hp = Trunc(double(fractionX) * hTotalNew);
            if (fractionY >= 0) vp = Trunc(double(fractionY) * vTotalNew);
        }
        SetScrollInfo(SCROLLINFO_VTOTAL | SCROLLINFO_VPOS | SCROLLINFO_VPAGE | SCROLLINFO_HTOTAL | SCROLLINFO_HPOS |
                          SCROLLINFO_HPAGE,
                      vTotalNew, vp, ch, hTotalNew, hp, cw);
        // The offset is read back from the bars rather than taken from hp and vp.
        offset = Point{-GetHScrollPos(), -GetVScrollPos()};
        if (recenter) {
            scrollBase = Point{hMiddle, vMiddle};
            fractionX = fractionY = -1.0f;
        } else {
            // scrollBase absorbs the change of position so the shift stays what it was before the
            // layout. If the shift was -10 and the new offset is -375, scrollBase becomes 365, and
            // the frame keeps its place on screen.
            scrollBase = Point{shift.x - offset.x, shift.y - offset.y};
        }
    }
    // A non-zero contentCache marks the first layout as done for Resized.
    contentCache = GetContentSize();
    originValid = 0;
    layingOut = 0;
    Invalidate(0);
}

void X256SequenceFrameView::OnFrameViewChanged(Point oldPoint)
{
    // The new point must be read before the offset changes. If it moved from (100, 80) to (110,
    // 80), offset.x drops by 10 and the point is drawn at x 100 again.
    Point now = GetRegistrationPoint();
    offset.x += oldPoint.x - now.x;
    offset.y += oldPoint.y - now.y;
    s32 cw = GetContentWidth(), ch = GetContentHeight();
    // This is the same middle that UpdateScrollRange computes, so an unscrolled view reads exactly
    // the middle here.
    s32 hMiddle = (5 * cw - cw) / 2, vMiddle = (5 * ch - ch) / 2;
    if (GetHScrollPos() != hMiddle || GetVScrollPos() != vMiddle) {
        // A scrolled view is centred again rather than kept: its scroll position told where
        // the user was looking, which a step makes meaningless.
        UpdateScrollRange(true);
        return;
    }
    scrollBase = Point{hMiddle, vMiddle};
    originValid = 0;
    Invalidate(0);
}

void X256SequenceFrameView::Resized()
{
    ScrollableWindow::Resized();
    if (layingOut) return;
    // Until a layout has stored a content size, the view is centred; after that, resizes keep the
    // scroll fractions.
    bool first = contentCache.width == 0 && contentCache.height == 0;
    UpdateScrollRange(first);
}

// The bars tell a new position before they store the new totals: a fraction taken during a
// layout would be of the old total, and the next resize would move the position by it (off
// the middle, so that the next step centres the bitmap instead of keeping the registration
// point). The layout places the positions by the fractions itself and leaves them as they were.
void X256SequenceFrameView::HScrolled(s32 position)
{
    offset.x = -position;
    // A position of 600 in a total of 1500 records a fraction of 0.4.
    if (!layingOut && GetHTotal() > 0) fractionX = float(position) / float(GetHTotal());
    originValid = 0;
    Invalidate(0);
}

void X256SequenceFrameView::VScrolled(s32 position)
{
    offset.y = -position;
    if (!layingOut && GetVTotal() > 0) fractionY = float(position) / float(GetVTotal());
    originValid = 0;
    Invalidate(0);
}

// The corner box, turned on in the constructor, centres the view and drops the kept fractions.
void X256SequenceFrameView::CornerClicked() { UpdateScrollRange(true); }

void X256SequenceFrameView::SetZoom(float z)
{
    // A zero or negative zoom falls back to 1, because Track divides pointer moves by the zoom.
    zoom = z > 0 ? z : 1.0f;
    originValid = 0;
    Invalidate(0);
}

void X256SequenceFrameView::SetBackgroundKind(u32 kind)
{
    backgroundKind = kind;
    Invalidate(0);
}

// ---- drawing ----

u32 X256SequenceFrameView::AddBitmapCover(RectList* out)
{
    // Each early 0 makes DrawBackground fill the whole content area. The cover uses the same
    // geometry and bitmap that DrawContent draws.
    if (editor->GetState() == WS_CLOSED || !show[kShowBitmap]) return 0;
    Sequence* s = editor->GetSequence();
    Collection* c = editor->GetCollection();
    FrameGeometry g = GetGeometry();
    if (!g.hasBitmap || !s || !c) return 0;
    FrameView& view = s->GetFrameView(editor->GetFrame(), editor->GetView());
    if (!view.bitmap) return 0;
    return textures->AddOpaqueRects(*c, *view.bitmap, g.flip, g.originX, g.originY, g.width, g.height, 0xFFFFFFFFu,
                                    out);
}

void X256SequenceFrameView::DrawBackground()
{
    ScrollableWindow::DrawBackground();
    BeginDraw(1, 0);
    const Rect bounds = GetContentBounds();
    RectList covered = {};
    if (!AddBitmapCover(&covered)) {
        BackgroundPicker::FillBackground(backgroundKind, bounds);
        EndDraw();
        return;
    }
    // Where the bitmap will cover every pixel, the background would only be drawn over: it is
    // filled around it, piece by piece through the scissor, in the same pattern.
    const Rect screen = WindowSystem::GetScreenRect();
    RectList pieces = {};
    // The area to fill is the visible clip within the content and the screen, minus each covered
    // rectangle moved from content into screen coordinates.
    pieces.Add(IntersectRect(IntersectRect(visibleClip, content), screen));
    Rect overlap = {};
    for (RectNode* n = covered.first; n; n = n->next)
        pieces.SubtractAll(&overlap, OffsetRect(n->rect, content.left, content.top), 1);
    GLint saved[4];
    glGetIntegerv(GL_SCISSOR_BOX, saved);
    for (RectNode* n = pieces.first; n; n = n->next) {
        const Rect& p = n->rect;
        // GL scissor y counts up from the screen's bottom. With a screen bottom of 600 and a piece
        // whose bottom is 500 and height is 100, the scissor starts at y 100.
        glScissor(p.left, screen.bottom - p.bottom, p.Width(), p.Height());
        // Each piece fills the whole bounds and lets the scissor cut it, so a patterned background
        // lines up across pieces.
        BackgroundPicker::FillBackground(backgroundKind, bounds);
    }
    // The saved scissor is put back so later drawing is not confined to the last piece.
    glScissor(saved[0], saved[1], saved[2], saved[3]);
    pieces.Clear();
    covered.Clear();
    EndDraw();
}

// The backgrounds are opaque (the skin's, as every panel's, or white), so the editor's panel
// need not be drawn where they are: while the scroll bars and edges are not being drawn too,
// the view's visible part is all background.
bool X256SequenceFrameView::ClearsVisibleFrame() const
{
    // This holds only with GL drawing, a non-empty content rectangle and the whole visible clip
    // inside it.
    return WindowSystem::IsGLEnabled() && !content.IsEmpty() && RectContains(content, visibleClip);
}

void X256SequenceFrameView::DrawContent()
{
    // A closed editor waits for deletion while what it shows may already be gone.
    if (editor->GetState() == WS_CLOSED) return;
    BeginDraw(1, 0);
    Sequence* s = editor->GetSequence();
    FrameGeometry g = GetGeometry();
    Collection* c = editor->GetCollection();
    if (g.hasBitmap && s && c) {
        // The layers are drawn in order of depth: shadow, contrail, bitmap, then the box, markers
        // and origin on top.
        SequenceFrame& frame = s->GetFrame(editor->GetFrame());
        FrameView& view = s->GetFrameView(editor->GetFrame(), editor->GetView());
        if (show[kShowShadow] && g.hasShadow)
            textures->Draw(*c, *frame.shadowBitmap, g.shadowFlip, g.shadowX, g.shadowY, g.shadowWidth,
                                 g.shadowHeight);
        if (show[kShowContrail] && g.hasContrail) {
            // The contrail shows the previous step's view, or the shown view when there is no
            // previous one.
            FrameView* before = ViewOf(editor->GetPreviousStep());
            if (!before) before = &view;
            if (before->bitmap)
                textures->Draw(*c, *before->bitmap, g.contrailFlip, g.contrailX, g.contrailY, g.contrailWidth,
                                     g.contrailHeight, 0x80FFFFFFu);
        }
        if (show[kShowBitmap]) textures->Draw(*c, *view.bitmap, g.flip, g.originX, g.originY, g.width, g.height);
        if (show[kShowSelectionBox]) {
            SetColor(kSelectionBoxColor);
            DrawRectOutline(Rect{g.boxLeft, g.boxTop, g.boxRight, g.boxBottom}, 2, 0);
        }
        if (show[kShowRegPoint]) DrawMarker(g.regX, g.regY, kRegPointColor);
        if (show[kShowKeyPoint]) DrawMarker(g.keyX, g.keyY, kKeyPointColor);
        if (show[kShowOrigin]) {
            SetColor(kOriginColor);
            // The origin is a cross: a horizontal line and a vertical line, each five pixels long,
            // meeting at the origin.
            FillRect(Rect{g.originX - 2, g.originY, g.originX + 3, g.originY + 1});
            FillRect(Rect{g.originX, g.originY - 2, g.originX + 1, g.originY + 3});
        }
    }
    // The move mode label and the selection frame appear only while focused; FocusLost and
    // FocusGained invalidate so they come and go.
    if (IsFocused()) {
        Rect inner = GetContentBounds();
        if (moveMode != kMoveNone) {
            char text[64];
            snprintf(text, sizeof(text), "Mouse / Arrow Keys: %s", MoveModeLabel(moveMode));
            Rect r{inner.left + 4, inner.top + 4, inner.right - 4, inner.bottom - 4};
            SetColor(kMoveModeTextColor);
            ::DrawText(GetFont(), text, 0, kMoveModeTextFlags, &r);
        }
        if (Skin* skin = WindowSystem::GetSkin()) skin->DrawSelection(inner, 5);
    }
    EndDraw();
}

// ---- keys ----

void X256SequenceFrameView::HandleKeys()
{
    // Every call restarts the repeat clock, so after KeyEvent handles a press, Tick waits a full
    // kKeyRepeat before repeating it.
    lastArrowTime = OsGetTime();
    bool fn[5];
    for (u32 i = 0; i < 5; ++i) fn[i] = WindowSystem::IsKeyDown(KEY_F1 + i);
    u32 mode = MoveModeForKeys(WindowSystem::IsKeyDown(KEY_SHIFT), WindowSystem::IsKeyDown(KEY_ALT),
                               WindowSystem::IsKeyDown(KEY_CTRL), fn);
    // The view is redrawn only when the mode changes, since the label shows the mode.
    if (mode != moveMode) {
        moveMode = mode;
        Invalidate(0);
    }
    // Each axis comes out as -1, 0 or 1, and opposite arrows held together cancel out.
    s32 dx = s32(WindowSystem::IsKeyDown(KEY_RIGHT)) - s32(WindowSystem::IsKeyDown(KEY_LEFT));
    s32 dy = s32(WindowSystem::IsKeyDown(KEY_DOWN)) - s32(WindowSystem::IsKeyDown(KEY_UP));
    if (dx == 0 && dy == 0) return;
    if (moveMode != kMoveNone) {
        MoveByMode(dx, dy, moveMode);
        editor->changed.Emit(editor->GetSequence());
    } else {
        // Up and down step the frame, left and right step the view. s64 lets frame 0 minus 1 reach
        // SetFrame as -1 instead of wrapping around.
        if (dy) editor->SetFrame(s64(editor->GetFrame()) + dy);
        if (dx) editor->SetView(s64(editor->GetView()) + dx);
    }
    Invalidate(0);
}

int X256SequenceFrameView::KeyEvent(Event* event)
{
    // Auto-repeated key events are ignored; Tick repeats on its own timer instead.
    if (!(event->KeyModifiers() & MOD_REPEAT)) HandleKeys();
    return 0;
}

void X256SequenceFrameView::Tick()
{
    ScrollableWindow::Tick();
    if (editor->GetState() == WS_CLOSED) return;
    // A closed editor is not polled, since what it shows may already be gone.
    if (IsFocused() && OsGetTime() - lastArrowTime >= kKeyRepeat) HandleKeys();
}

void X256SequenceFrameView::FocusLost(Window* newFocus, u32 reason)
{
    ScrollableWindow::FocusLost(newFocus, reason);
    Invalidate(0);
}

FocusAnswer X256SequenceFrameView::FocusGained(Window* oldFocus, u32 reason)
{
    FocusAnswer a = ScrollableWindow::FocusGained(oldFocus, reason);
    Invalidate(0);
    return a;
}

void X256SequenceFrameView::MoveByMode(s32 dx, s32 dy, u32 mode)
{
    Sequence* s = editor->GetSequence();
    // When the core reports that nothing moved, the view stays where it is.
    if (!s || !::MoveByMode(*s, editor->GetFrame(), editor->GetView(), dx, dy, mode)) return;
    if (mode == kMoveKeyPoint) return;
    // The view follows the move in screen pixels: at zoom 2, one bitmap pixel shifts the offset by
    // 2. grab shifts too, so a drag in progress measures from the new place.
    s32 mx = Trunc(dx * double(zoom)), my = Trunc(dy * double(zoom));
    offset.x += mx;
    offset.y += my;
    grab.x += mx;
    grab.y += my;
    originValid = 0;
}

// ---- mouse ----

u32 X256SequenceFrameView::DragModeAt(Point p)
{
    FrameGeometry g = GetGeometry();
    if (!g.hasBitmap) return kDragNone;
    bool enabled = IsEnabled();
    // The first match wins: key point, then box edges, then shadow, then bitmap. Box edges are
    // offered even when the view is disabled.
    if (show[kShowKeyPoint] && enabled && Near(p.x, g.keyX) && Near(p.y, g.keyY)) return kDragKeyPoint;
    if (show[kShowSelectionBox]) {
        // The box's top and bottom may come either way round, so they are ordered before the span
        // test.
        s32 top = g.boxTop < g.boxBottom ? g.boxTop : g.boxBottom, bottom = g.boxTop < g.boxBottom ? g.boxBottom : g.boxTop;
        if (p.y >= top && p.y <= bottom) {
            // An edge matches only within the box's other span. When the two edges lie within the
            // tolerance of each other, the left or top edge wins.
            if (Near(p.x, g.boxLeft)) return kDragLeftEdge;
            if (Near(p.x, g.boxRight)) return kDragRightEdge;
        }
        if (p.x >= g.boxLeft && p.x <= g.boxRight) {
            if (Near(p.y, g.boxTop)) return kDragTopEdge;
            if (Near(p.y, g.boxBottom)) return kDragBottomEdge;
        }
    }
    if (enabled && HitTestBitmap(p) == 5) return kDragShadow;
    // Dragging the bitmap needs both the bitmap and the registration point shown.
    if (enabled && show[kShowBitmap] && show[kShowRegPoint]) return kDragBitmap;
    return kDragNone;
}

u32 X256SequenceFrameView::ShownScale()
{
    FrameView* shown = ViewOf(FrameStep{editor->GetSequence(), editor->GetFrame(), editor->GetView()});
    // With no shown view, the standard scale is used.
    return shown ? shown->activeScale : kStandardScale;
}

void X256SequenceFrameView::SetCursorFor(u32 mode)
{
    switch (mode) {
    case kDragKeyPoint: SetCursor(CURSOR_CROSSHAIR, 1); break;
    case kDragLeftEdge:
    case kDragRightEdge: SetCursor(CURSOR_RESIZE_WE, 1); break;
    case kDragTopEdge:
    case kDragBottomEdge: SetCursor(CURSOR_RESIZE_NS, 1); break;
    case kDragShadow: SetCursor(CURSOR_HAND_DARK, 1); break;
    case kDragBitmap: SetCursor(CURSOR_HAND_DRAG, 1); break;
    default: SetCursor(CURSOR_ARROW, 1); break;
    }
}

void X256SequenceFrameView::MouseMove(Event* event)
{
    if (dragMode != kDragNone) return;
    Point p = event->Pos();
    ScreenToContent(&p, 1);
    SetCursorFor(DragModeAt(p));
}

void X256SequenceFrameView::MouseLeave()
{
    SetCursor(CURSOR_ARROW, 1);
    ScrollableWindow::MouseLeave();
}

void X256SequenceFrameView::MouseButton(Event* event)
{
    if (!event->Pressed() || IsRightButton(event)) return;
    Window::SetFocus(this, FOCUS_CLICK);
    Point p = event->Pos();
    ScreenToContent(&p, 1);
    dragMode = DragModeAt(p);
    if (dragMode == kDragNone) return;
    if (dragMode == kDragKeyPoint) {
        FrameGeometry g = GetGeometry();
        // The pointer's distance from the key point is kept, so the point does not jump to the
        // pointer when grabbed.
        keyGrab = Point{g.keyX - p.x, g.keyY - p.y};
    }
    // grab is in screen coordinates, the same as the current point Track receives.
    grab = event->Pos();
    SetCursorFor(dragMode == kDragShadow ? kDragShadow : dragMode);
    // While pressed, the closed-hand cursors replace the open-hand ones the hover set.
    if (dragMode == kDragShadow) SetCursor(CURSOR_GRAB_DARK, 1);
    if (dragMode == kDragBitmap) SetCursor(CURSOR_GRAB, 1);
    BeginTracking(DefaultTracker);
}

void X256SequenceFrameView::Track(Point, Point current, u32 phase)
{
    Sequence* s = editor->GetSequence();
    if (phase == TRACK_END) {
        // Ending a drag restores the hover cursor and clears dragMode, so MouseMove updates the
        // cursor again.
        if (dragMode == kDragBitmap) SetCursor(CURSOR_HAND_DRAG, 1);
        if (dragMode == kDragShadow) SetCursor(CURSOR_HAND_DARK, 1);
        dragMode = kDragNone;
        return;
    }
    if (!s || dragMode == kDragNone) {
        Invalidate(0);
        return;
    }
    // Moves are counted in bitmap pixels: at zoom 2 a 5-pixel move gives dx 2, uses 4 pixels and
    // keeps 1 for the next move.
    s32 dx = Trunc((current.x - grab.x) / double(zoom)), dy = Trunc((current.y - grab.y) / double(zoom));
    // The pointer's move is used up in whole bitmap pixels: the rest stays for the next move.
    Point used{Trunc(dx * double(zoom)), Trunc(dy * double(zoom))};
    switch (dragMode) {
    case kDragShadow:
        SetCursor(CURSOR_GRAB_DARK, 1);
        DragShadowOffset(*s, editor->GetFrame(), dx, dy);
        grab.x += used.x;
        grab.y += used.y;
        break;
    case kDragBitmap:
        SetCursor(CURSOR_GRAB, 1);
        // A bitmap drag moves anything only in the move modes from kMoveSequence to kMoveBitmap;
        // MoveByMode advances grab itself.
        if (moveMode >= kMoveSequence && moveMode <= kMoveBitmap) MoveByMode(dx, dy, moveMode);
        break;
    case kDragKeyPoint: {
        SetCursor(CURSOR_CROSSHAIR, 1);
        Point c = current;
        ScreenToContent(&c, 1);
        FrameGeometry g = GetGeometry();
        if (g.hasBitmap) {
            FrameView& v = s->GetFrameView(editor->GetFrame(), editor->GetView());
            // The key point is placed from the pointer, not moved by a delta. At zoom 2, pointer x
            // 110 plus keyGrab 2 minus origin 100 is 12, which gives a keyX of 6 before clamping.
            v.keyX = ClampPoint(s64((c.x + keyGrab.x - g.originX) / double(zoom)));
            v.keyY = ClampPoint(s64((c.y + keyGrab.y - g.originY) / double(zoom)));
        }
        break;
    }
    default:
        SetCursorFor(dragMode);
        // The core returns the drag mode to carry on with, and it replaces dragMode.
        dragMode = DragSelectionEdge(*s, dragMode, dx, dy, ShownScale());
        grab.x += used.x;
        grab.y += used.y;
        break;
    }
    // changed is emitted after every tracked move, whether or not a value actually changed.
    editor->changed.Emit(s);
    Invalidate(0);
}
