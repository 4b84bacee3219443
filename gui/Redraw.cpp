// Redraw: invalidation into the dirty list, the visibility pass, the drawing pass and the
// base drawing of every window.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "foundation/String.h"
#include "gui/WindowSystemState.h"
#include "platform/Clipboard.h"
#include "platform/GLTexture.h"

void WindowSystem::SetFramePainter(const FramePainter& painter) { g_ws.painter = painter; }

// A full redraw covers the screen, so the dirty list is dropped; InvalidateRect ignores new
// rectangles until RenderFrame clears the flag.
void WindowSystem::InvalidateAll()
{
    g_ws.sysFlags |= SYS_FULLREDRAW;
    g_ws.dirty.Clear();
}

u32 WindowSystem::GetDirtyRectCount() { return g_ws.dirty.count; }
const Rect* WindowSystem::GetDirtyRects() { return g_ws.dirty.rects; }
bool WindowSystem::IsFullRedrawPending() { return (g_ws.sysFlags & SYS_FULLREDRAW) != 0; }

// With force 0 a window hidden in its tree adds nothing. A rectangle wholly off screen is dropped,
// and when dirty-rect mode is off or the list refuses it, the whole screen is invalidated instead.
void Window::InvalidateRect(const Rect& r, int force)
{
    if (g_ws.sysFlags & SYS_FULLREDRAW) return;
    if (!force && !IsShownInTree()) return;
    Rect clipped;
    if (!ClipToScreen(r, g_ws.screenWidth, g_ws.screenHeight, &clipped)) return;
    if (g_ws.dirtyRectMode && g_ws.dirty.Add(clipped)) return;
    WindowSystem::InvalidateAll();
}

void Window::InvalidateFrame(int force)
{
    // 16 matches the shadow margin UpdateVisibility claims on the right and bottom.
    s32 s = (flags & WF_SHADOW) ? 16 : 0;
    InvalidateRect(Rect{frame.left, frame.top, frame.right + s, frame.bottom + s}, force);
}

bool Window::IsContentRectVisible(const Rect& r) const
{
    return RectsOverlap(OffsetRect(r, content.left, content.top), visibleClip);
}

// WSB_UNCOVERED is set when Claim answers true for part of the window, and visibleClip takes the
// bounds Claim gives; windows are visited front to back, so nearer ones claim first.
void Window::UpdateVisibility()
{
    stateBits &= ~WSB_UNCOVERED;
    if (!IsShownInTree()) return;
    // In overview every shown window counts as uncovered, with its whole frame as clip.
    if (g_ws.sysFlags & SYS_OVERVIEW) {
        visibleClip = frame;
        stateBits |= WSB_UNCOVERED;
        return;
    }
    // Only panel windows pass opaque 1 to Claim.
    int opaque = (flags & (WF_PANEL | WF_DARKPANEL)) ? 1 : 0;
    Rect bounds;
    if (flags & WF_SHADOW) {
        Rect withShadow = {frame.left, frame.top, frame.right + 16, frame.bottom + 16};
        // The shadowed frame is claimed first, not opaque. When Claim answers false the window
        // returns with no flags set and its old visibleClip; otherwise WSB_DRAWFRAME makes
        // DrawTree draw frame and shadow even if the frame itself is covered.
        if (!g_ws.region.Claim(withShadow, &bounds, 0)) return;
        stateBits |= WSB_UNCOVERED | WSB_DRAWFRAME;
    }
    if (g_ws.region.Claim(frame, &bounds, opaque)) stateBits |= WSB_UNCOVERED;
    visibleClip = bounds;
}

static intptr_t UpdateVisibilityOne(Window* w, void*)
{
    w->UpdateVisibility();
    return 0;
}

// Visibility runs front to back: each top-level window after its descendants, then the next
// sibling, and the root last. DrawTree paints the reverse way.
void WindowSystem::ComputeVisibility(const Rect& dirty)
{
    // Kept for DrawTree, the dim overlay and shadows, which clip to the rectangle being drawn.
    g_ws.currentClip = dirty;
    g_ws.region.Reset();
    Rect bounds;
    // The region is seeded with the dirty rectangle before any window claims.
    g_ws.region.Claim(dirty, &bounds, 1);
    if (!g_ws.root) return;
    for (Window* c = g_ws.root->firstChild; c; c = c->nextSibling) {
        Window::WalkPostOrder(c->firstChild, UpdateVisibilityOne, nullptr);
        c->UpdateVisibility();
    }
    g_ws.root->UpdateVisibility();
}

void WindowSystem::DrawTree(Window* start)
{
    // Back to front through prevSibling, each window before its children, so nearer windows paint
    // over farther ones.
    for (Window* w = start; w; w = w->prevSibling) {
        // The overlay goes down just before the dimmed window: everything already drawn behind it
        // is darkened, while that window and those in front are not.
        if (w == g_ws.dimWindow) DrawDimOverlay();
        if (!w->IsVisible()) continue;
        bool full = (g_ws.sysFlags & SYS_OVERVIEW) || (w->stateBits & WSB_DRAWFRAME);
        if ((w->stateBits & WSB_UNCOVERED) || full) {
            // Collapsed windows skip background and content; otherwise content is drawn only when
            // the visible clip reaches it, unless a full draw is forced.
            if (w->state != WS_COLLAPSED && (full || RectsOverlap(w->visibleClip, w->content))) {
                w->DrawBackground();
                w->DrawContent();
            }
            // The frame and its shadow lie outside the content and are drawn within the dirty
            // rectangle: one inside the content (a view redrawing itself) leaves them nothing.
            const bool frameClipped = !(g_ws.sysFlags & SYS_OVERVIEW) && RectContains(w->content, g_ws.currentClip);
            if ((full || !RectContains(w->content, w->visibleClip)) && !frameClipped) w->DrawFrame();
        }
        // Both bits are cleared on every visited window, so the next visibility pass starts fresh.
        w->stateBits &= ~(WSB_UNCOVERED | WSB_DRAWFRAME);
        if (w->state != WS_COLLAPSED) DrawTree(w->lastChild);
        // The copy is taken after the children are drawn, so it includes them; value 2 asks for
        // the content only.
        if (w->clipboardRequest) {
            w->CopyImageToClipboard(w->clipboardRequest == 2);
            w->clipboardRequest = 0;
        }
    }
}

// An untextured quad; the colour is reset to opaque white afterwards because later textured draws
// take the current colour.
static void FillScreenRect(const Rect& r, u8 red, u8 green, u8 blue, u8 alpha)
{
    if (!g_ws.useGL) return;
    glDisable(GL_TEXTURE_2D);
    glColor4ub(red, green, blue, alpha);
    glBegin(GL_QUADS);
    glVertex2i(r.left, r.top);
    glVertex2i(r.right, r.top);
    glVertex2i(r.right, r.bottom);
    glVertex2i(r.left, r.bottom);
    glEnd();
    glColor4ub(255, 255, 255, 255);
}

void WindowSystem::DrawDimOverlay()
{
    Window* layer = g_ws.layer1;
    if (!layer) return;
    layer->visibleClip = g_ws.currentClip;
    layer->BeginDraw(0, 0);
    // Black at alpha 128 over the whole dirty rectangle, drawn on layer1 clipped to it.
    FillScreenRect(g_ws.currentClip, 0, 0, 0, 128);
    layer->EndDraw();
}

static void DrawOneDirtyRect(const Rect& r)
{
    WindowSystem::ComputeVisibility(r);
    // Each dirty rectangle gets its own visibility pass and its own walk of the tree.
    if (g_ws.root) WindowSystem::DrawTree(g_ws.root->lastChild);
}

static void AppendTitle(String* out, Window* w)
{
    const char* t = w ? w->GetTitle() : nullptr;
    out->Append(t ? t : "?");
}

static void DrawDebugOverlay()
{
    Window* layer = g_ws.layer1;
    if (!layer || !g_ws.painter.drawText) return;
    char line[64];
    snprintf(line, sizeof line, "frames rendered: %u\n", g_ws.frameCounter);
    String text(line);
    text.Append("focus: ");
    if (!g_ws.focus) {
        text.Append("?");
    } else {
        // The path from the root down to the focused window.
        Window* path[256];
        u32 n = 0;
        // At most 256 windows of the focus chain are collected, then printed from the outermost
        // down to the focus.
        for (Window* w = g_ws.focus; w && n < 256; w = w->parent) path[n++] = w;
        while (n--) {
            AppendTitle(&text, path[n]);
            if (n) text.Append(" -> ");
        }
    }
    text.Append("\nmodal stack: ");
    // Entry 0 of the modal stack is skipped here, as in RenderFrame's dim search.
    for (u32 i = 1; i < g_ws.modalStack.count; ++i) {
        if (i > 1) text.Append(" -> ");
        AppendTitle(&text, g_ws.modalStack.data[i].window);
    }
    layer->visibleClip = layer->frame;
    layer->BeginDraw(0, 0);
    Rect area = {4, g_ws.screenHeight - 48, g_ws.screenWidth, g_ws.screenHeight};
    g_ws.painter.drawText(layer, area, text.c_str(), 0x106, 0xFFFFFFFF);
    layer->EndDraw();
}

int WindowSystem::RenderFrame()
{
    g_ws.dimWindow = nullptr;
    // Searches from the top of the modal stack down to index 1; the topmost entry with MODAL_DIM
    // picks the dimmed window.
    for (u32 i = g_ws.modalStack.count; i-- > 1;) {
        if (g_ws.modalStack.data[i].flags & MODAL_DIM) {
            g_ws.dimWindow = g_ws.modalStack.data[i].window;
            break;
        }
    }
    // Invalidations made while drawing belong to the next frame: take the list first.
    int drawn = 0;
    Rect screen = GetScreenRect();
    // A pending full redraw draws the screen as one rectangle and drops the dirty list.
    if (g_ws.sysFlags & SYS_FULLREDRAW) {
        g_ws.sysFlags &= ~SYS_FULLREDRAW;
        g_ws.dirty.Clear();
        DrawOneDirtyRect(screen);
        drawn = 1;
    } else if (g_ws.dirty.count) {
        Rect rects[kMaxDirtyRects];
        u32 n = g_ws.dirty.count;
        memcpy(rects, g_ws.dirty.rects, n * sizeof(Rect));
        g_ws.dirty.Clear();
        drawn = 1;
        if (g_ws.debugOverlay) {
            Rect overlay;
            // Redrawing the overlay's own area on each such frame puts fresh window pixels under
            // the text DrawDebugOverlay writes at the end.
            if (ClipToScreen(Rect{4, g_ws.screenHeight - 48, g_ws.screenWidth, g_ws.screenHeight}, g_ws.screenWidth,
                             g_ws.screenHeight, &overlay))
                DrawOneDirtyRect(overlay);
        }
        for (u32 i = 0; i < n; ++i) DrawOneDirtyRect(rects[i]);
        // Debug aid: outlines each rectangle just drawn, with the scissor off so whole outlines
        // show.
        if (g_ws.debugDirtyRects && g_ws.root && g_ws.painter.drawSelection) {
            g_ws.root->visibleClip = screen;
            g_ws.root->BeginDraw(0, 0);
            if (g_ws.useGL) glDisable(GL_SCISSOR_TEST);
            for (u32 i = 0; i < n; ++i) g_ws.painter.drawSelection(rects[i], 3);
            g_ws.root->EndDraw();
        }
    }
    // The drag image is drawn over all windows, its clip the drag image rectangle moved to the
    // pointer.
    if (g_ws.captureWindow && g_ws.dragMode && g_ws.dragPainter && g_ws.layer1) {
        g_ws.layer1->visibleClip = OffsetRect(g_ws.dragImageRect, g_ws.trackCurrent.x, g_ws.trackCurrent.y);
        g_ws.layer1->BeginDraw(0, 0);
        g_ws.dragPainter(nullptr, g_ws.trackCurrent, g_ws.dragData);
        g_ws.layer1->EndDraw();
    }
    // While the system is not running, the whole screen is dimmed after everything else.
    if (!g_ws.running) {
        g_ws.currentClip = screen;
        DrawDimOverlay();
    }
    if (g_ws.debugOverlay) {
        // Only frames that drew something are counted.
        g_ws.frameCounter += u32(drawn);
        DrawDebugOverlay();
    }
    // 1 when any rectangle was drawn this frame, else 0.
    return drawn;
}

// The clip limited to the screen, so that the scissor arithmetic cannot overflow.
static Rect LimitToScreen(const Rect& r)
{
    // Each edge is clamped to the screen: with width 1920, left −5 becomes 0 and right 5000
    // becomes 1920.
    auto limit = [](s32 v, s32 high) { return v < 0 ? 0 : v > high ? high : v; };
    const s32 sh = g_ws.screenHeight;
    return Rect{limit(r.left, g_ws.screenWidth), limit(r.top, sh), limit(r.right, g_ws.screenWidth), limit(r.bottom, sh)};
}

void Window::BeginDraw(int contentOnly, int threeD)
{
    if (!g_ws.useGL) return;
    glColor4ub(255, 255, 255, 255);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    Rect real = contentOnly ? content : frame;
    Rect ov = contentOnly ? overviewContent : overviewFrame;
    bool overview = (g_ws.sysFlags & SYS_OVERVIEW) != 0;
    float t = overview ? g_ws.overviewProgress : 0.0f;
    s64 k = s64(t * -65535.0f);
    // k is −t in 16.16 fixed point, so lerp gives r + (o − r)·t rounded down. With t = 0.5, k =
    // −32767, so r = 100 and o = 300 give (6553600 + 200·32767) >> 16 = 199.
    auto lerp = [k](s32 r, s32 o) { return s32((s64(r) * 65536 - s64(o - r) * k) >> 16); };
    Rect d = {lerp(real.left, ov.left), lerp(real.top, ov.top), lerp(real.right, ov.right), lerp(real.bottom, ov.bottom)};
    // An empty drawing rectangle returns with both matrices pushed and nothing else set; EndDraw
    // still pops them.
    if (d.IsEmpty()) return;
    s32 sh = g_ws.screenHeight;
    // In overview the scissor is the window's moving rectangle; otherwise it is the clip from the
    // visibility pass.
    Rect sc = overview ? d : visibleClip;
    // The clip may be unbounded or an empty one at the extremes: limit it to the screen so
    // that the scissor arithmetic below cannot overflow.
    sc = LimitToScreen(sc);
    s32 sw = sc.Width() > 0 ? sc.Width() : 0, shh = sc.Height() > 0 ? sc.Height() : 0;
    glEnable(GL_SCISSOR_TEST);
    // GL counts y from the bottom: with screen height 600 and a clip from top 100 to bottom 200,
    // the scissor starts at y 400 and is 100 high.
    glScissor(sc.left, sh - sc.bottom, sw, shh);
    if (g_ws.intelVendor && GLAddSwapHintRectWIN) GLAddSwapHintRectWIN(sc.left, sh - sc.bottom, sw, shh);
    glViewport(d.left, sh - d.bottom, d.Width(), d.Height());
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    if (threeD) {
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
        // fieldOfView is vertical and in degrees; fov/360·π is half of it in radians, so 90 gives
        // y equal to nearPlane, and x scales y by width over height.
        double y = tan(g_ws.fieldOfView / 360.0 * M_PI) * g_ws.nearPlane;
        double x = real.Height() ? y * real.Width() / real.Height() : y;
        glFrustum(-x, x, -y, y, g_ws.nearPlane, g_ws.farPlane);
    } else {
        // Top-left origin with y down, in the window's own pixels, however the viewport scales
        // them in overview.
        glOrtho(0, real.Width(), real.Height(), 0, -1, 1);
        glDepthMask(GL_FALSE);
        glDisable(GL_DEPTH_TEST);
    }
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void Window::EndDraw()
{
    if (!g_ws.useGL) return;
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

// Answering false keeps a window out of CollectClearedClips.
bool Window::ClearsVisibleFrame() const { return false; }

// Adds the scissor of every window below w that the drawing pass after w's background will
// clear whole with its content: drawn (shown under every ancestor, uncovered, not collapsed,
// its content overlapping its visible part) and answering ClearsVisibleFrame. Answers false
// when a window below w copies its picture in this pass (it may read what lies under one).
static bool CollectClearedClips(const Window* w, RectList* out)
{
    for (const Window* c = w->firstChild; c; c = c->nextSibling) {
        // A pending copy anywhere below aborts the whole collection.
        if (c->clipboardRequest) return false;
        if (!c->IsVisible() || c->state == WS_COLLAPSED) continue;
        if ((c->stateBits & WSB_UNCOVERED) && RectsOverlap(c->visibleClip, c->content) && c->ClearsVisibleFrame())
            out->Add(LimitToScreen(c->visibleClip));
        // The walk goes on into the children whether or not c clears its own area.
        if (!CollectClearedClips(c, out)) return false;
    }
    return true;
}

void Window::DrawBackground()
{
    if (!(flags & (WF_PANEL | WF_DARKPANEL))) return;
    BeginDraw(0, 0);
    const Rect bounds = GetFrameBounds();
    const int dark = (flags & WF_PANEL) ? 0 : 1;
    // A panel's background is drawn before everything in it (a layer's takes the whole dirty
    // rectangle): where a window in it clears its part again, it is left out (the same
    // pixels, fewer filled).
    RectList cleared = {};
    // Collection runs only with a background painter, GL, no overview, a frame and no pending
    // copy; when it fails, the partial list is dropped and the background is drawn whole.
    if (g_ws.painter.drawBackground && g_ws.useGL && !(g_ws.sysFlags & SYS_OVERVIEW) &&
        !frame.IsEmpty() && !clipboardRequest && !CollectClearedClips(this, &cleared))
        cleared.Clear();
    if (!cleared.count) {
        if (g_ws.painter.drawBackground) g_ws.painter.drawBackground(bounds, dark);
    } else {
        const Rect sc = LimitToScreen(visibleClip);
        RectList pieces = {};
        pieces.Add(sc);
        Rect overlap = {};
        // pieces ends as the visible clip minus every cleared rectangle; each remaining piece gets
        // its own scissor and a full background draw, so only the pixels left uncleared are
        // filled.
        for (RectNode* n = cleared.first; n; n = n->next) pieces.SubtractAll(&overlap, n->rect, 1);
        const s32 sh = g_ws.screenHeight;
        for (RectNode* n = pieces.first; n; n = n->next) {
            const Rect& p = n->rect;
            glScissor(p.left, sh - p.bottom, p.Width(), p.Height());
            g_ws.painter.drawBackground(bounds, dark);
        }
        // The window's full scissor is restored for whatever draws next.
        glScissor(sc.left, sh - sc.bottom, sc.Width(), sc.Height());
        pieces.Clear();
        cleared.Clear();
    }
    EndDraw();
}

void Window::DrawFrame()
{
    const FramePainter& p = g_ws.painter;
    BeginDraw(0, 0);
    s32 e = Inset();
    s32 t = g_ws.metrics.titleBarHeight;
    Window* top = GetTopLevel();
    // A top-level window is active when it is its parent's first child, the front one.
    bool active = top && top->parent && top->parent->firstChild == top;
    if (flags & WF_TITLEBAR) {
        Rect bar = {e, e, content.Width() + e, t + e};
        if (p.drawTitleBar) p.drawTitleBar(bar, active);
        const char* text = GetTitle();
        if (text && p.drawText) {
            s32 boxes = 0;
            for (u32 i = 0; i < 3; ++i)
                if (flags & (WF_CLOSEBOX << i)) ++boxes;
            s32 tw = p.titleTextWidth ? p.titleTextWidth(this, text) : 0;
            // Twice the buttons' width plus the text width, minus the content width, is cut from
            // the title: 3 boxes, button width 16, e 2, content 300 and text 250 give 2·3·20 − 300
            // + 250 = 70, clamped to 0…300.
            s32 cut = 2 * boxes * (g_ws.metrics.titleButtonWidth + 2 * e) - content.Width() + tw;
            if (cut < 0) cut = 0;
            if (cut > content.Width()) cut = content.Width();
            Rect textRect = bar;
            textRect.right -= cut;
            p.drawText(this, textRect, text, 0x156, 0xFFFFFFFF);
        }
        if ((flags & WF_THICKFRAME) && p.drawFrame) p.drawFrame(Rect{bar.left, bar.top, bar.right, bar.bottom + e}, 8);
        for (u32 i = 0; i < 3; ++i) {
            Rect r = GetTitleButtonRect(i);
            if (r.IsEmpty()) continue;
            if (p.drawTitleButton) p.drawTitleButton(r, i, (pressedTitleButton & (WF_CLOSEBOX << i)) != 0);
            if (p.drawFrame) p.drawFrame(Rect{r.left - e, r.top - e, r.right + e, r.bottom + e}, 0xF0F);
        }
    }
    if (flags & WF_THICKFRAME) {
        // A grow margin with no title boxes picks 0xC3F instead of 0xF0F; each side missing from
        // borderSides then clears its own group of mask bits.
        u32 mask = ((flags & WF_GROWMARGIN) && !(flags & (WF_CLOSEBOX | WF_ZOOMBOX | WF_COLLAPSEBOX))) ? 0xC3F : 0xF0F;
        if (!(borderSides & 1)) mask &= ~0x901u;
        if (!(borderSides & 4)) mask &= ~0x604u;
        if (!(borderSides & 2)) mask &= ~0x302u;
        if (!(borderSides & 8)) mask &= ~0xC08u;
        if (p.drawFrame) p.drawFrame(GetFrameBounds(), mask);
    } else if (flags & WF_THINBORDER) {
        if (p.drawThinBorder) p.drawThinBorder(GetFrameBounds());
    }
    EndDraw();
    // The shadow lies outside the frame, so it is drawn on layer1 clipped to the dirty rectangle;
    // in overview the rectangle moves toward overviewFrame by the progress, as in BeginDraw.
    if ((flags & WF_SHADOW) && g_ws.layer1 && p.drawShadow) {
        Window* layer = g_ws.layer1;
        layer->visibleClip = g_ws.currentClip;
        layer->BeginDraw(0, 0);
        Rect r = frame;
        if (g_ws.sysFlags & SYS_OVERVIEW) {
            float pr = g_ws.overviewProgress;
            r.left += s32((overviewFrame.left - frame.left) * pr);
            r.top += s32((overviewFrame.top - frame.top) * pr);
            r.right += s32((overviewFrame.right - frame.right) * pr);
            r.bottom += s32((overviewFrame.bottom - frame.bottom) * pr);
        }
        p.drawShadow(r, active);
        layer->EndDraw();
    }
}

void Window::CopyImageToClipboard(int contentOnly)
{
    if (!g_ws.useGL) return;
    Rect r = contentOnly ? content : frame;
    Rect c;
    if (!ClipToScreen(r, g_ws.screenWidth, g_ws.screenHeight, &c)) return;
    // Rows hold 3 bytes per pixel (width 5 gives 15), so pack alignment 1 keeps them unpadded.
    u32 w = u32(c.Width()), h = u32(c.Height());
    u64 rowBytes = u64(w) * 3;
    u8* pixels = static_cast<u8*>(malloc(size_t(rowBytes * h)));
    u8* flipped = static_cast<u8*>(malloc(size_t(rowBytes * h)));
    if (pixels && flipped) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // GL rows run bottom-up from y = screen height − bottom; the loop below turns them
        // top-down for the clipboard.
        glReadPixels(c.left, g_ws.screenHeight - c.top - s32(h), s32(w), s32(h), GL_RGB, GL_UNSIGNED_BYTE, pixels);
        for (u32 y = 0; y < h; ++y) memcpy(flipped + y * rowBytes, pixels + (h - 1 - y) * rowBytes, size_t(rowBytes));
        ClipboardSetImage(flipped, w, h);
    }
    // Both buffers are freed on every path, including when only one allocation succeeded.
    free(pixels);
    free(flipped);
}
