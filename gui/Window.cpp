// Window: construction, destruction, the tree, flags, state and closing.
#include "gui/Window.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/WindowSystemState.h"

Window::Window(u32 f, Window* p)
{
    // A child starts with its parent's font.
    if (p) font = p->font;
    // 15 sets all four bits that SetBorderSides keeps.
    borderSides = 15;
    flags = f;
    // Called from the constructor, this reaches Window::FlagsChanged and not any override.
    if (f) FlagsChanged(f);
    // Windows are always created enabled, whatever flags are passed.
    if (!(flags & WF_ENABLED)) {
        flags |= WF_ENABLED;
        FlagsChanged(WF_ENABLED);
    }
    if (!(f & WF_DETACHED)) {
        // Without a parent, popups go under layer1 and other windows under layer0. Detached
        // windows stay out of the tree.
        Window* target = p ? p : (f & WF_POPUP) ? g_ws.layer1 : g_ws.layer0;
        if (target) SetParent(target);
    }
    SetFrame(Rect{0, 0, 0, 0});
}

Window::~Window()
{
    // The destroying bit is set first, so child destructors skip handing the front and focus on to
    // siblings, and the focus search below skips this window.
    stateBits |= WSB_DESTROYING;
    // A window closed earlier may still wait in the deletion queue while its parent is
    // deleted first: take it out so it is not deleted a second time.
    if (state == WS_CLOSED) {
        s32 queued = g_ws.deferredDeletes.IndexOf(this);
        if (queued >= 0) g_ws.deferredDeletes.RemoveRange(u32(queued), 1);
    }
    // Global references to this window are cleared before it unlinks.
    if (g_ws.focus == this) g_ws.focus = nullptr;
    if (g_ws.hovered == this) {
        g_ws.hovered = nullptr;
        g_ws.hoveredPart = 0;
    }
    if (g_ws.dimWindow == this) g_ws.dimWindow = nullptr;
    if (g_ws.menuBar == this) g_ws.menuBar = nullptr;

    // Tab ring: the neighbours are joined. LinkTabOrder keeps the links paired, so only
    // the neighbours can point at this window.
    if (tabNext || tabPrev) {
        // A self-link counts as no neighbour.
        Window* n = tabNext != this ? tabNext : nullptr;
        Window* pv = tabPrev != this ? tabPrev : nullptr;
        tabNext = tabPrev = nullptr;
        if (pv && pv->tabNext == this) pv->tabNext = nullptr;
        if (n && n->tabPrev == this) n->tabPrev = nullptr;
        // The two former neighbours are joined, closing the gap in the ring. With A→this→B, A's
        // next becomes B.
        if (pv && n && pv != n) LinkTabOrder(pv, n);
        if (n && n->tabNext == n) n->tabNext = n->tabPrev = nullptr;
    }

    // The top-level window is found before unlinking; the focus search later starts from its
    // parent.
    Window* top = GetTopLevel();
    Window* focusSearchFrom = top ? top->parent : nullptr;

    // A front window hands the front and the focus to the next one, unless its parent is
    // going away with all its children. The focus only when it was here (or nowhere): a
    // closed window is deleted steps later, when the focus may have moved on to a message
    // box or dialog that must keep it to take its keys.
    if (parent && parent->firstChild == this && !(parent->stateBits & WSB_DESTROYING)) {
        const bool handFocus = !g_ws.focus || Contains(g_ws.focus);
        for (Window* s = nextSibling; s; s = s->nextSibling) {
            if (s->IsVisible() && s->state != WS_CLOSED) {
                s->BringToFront();
                if (handFocus) SetFocus(s, FOCUS_PROGRAM);
                break;
            }
        }
    }
    // Unlinking also clears this window from the old parent's focusChild and focusKeeper.
    SetParent(nullptr);

    // Out of the tree now, so the hover state computed below cannot pick this window.
    WindowSystem::ReleaseWindow(this);
    // Slots pointing here are set to null rather than removed, so the list keeps its length and
    // order.
    for (u32 i = 0; i < g_ws.handling.count; ++i)
        if (g_ws.handling.data[i] == this) g_ws.handling.data[i] = nullptr;

    // g_ws.deleting names the child being deleted. It is saved and restored so that nested
    // deletions restore it in turn.
    Window* savedDeleting = g_ws.deleting;
    while (firstChild) {
        Window* child = firstChild;
        g_ws.deleting = child;
        delete child;  // its destructor unlinks it
        // If the child's destructor did not unlink it, it is unlinked here so the loop cannot
        // revisit it.
        if (firstChild == child) UnlinkChild(child);
    }
    g_ws.deleting = savedDeleting;

    // If the focus ended up nowhere, it goes to the first window, starting at the top level's
    // parent and going through its next siblings, that is not being destroyed and has a
    // focusChild.
    if (!g_ws.focus && focusSearchFrom) {
        for (Window* w = focusSearchFrom; w; w = w->nextSibling) {
            if (w->stateBits & WSB_DESTROYING) continue;
            if (w->focusChild) {
                SetFocus(w, FOCUS_PROGRAM);
                break;
            }
        }
    }

    // Hover and focus are cleared again once the children are gone.
    if (g_ws.hovered == this) {
        g_ws.hovered = nullptr;
        g_ws.hoveredPart = 0;
    }
    if (g_ws.focus == this) g_ws.focus = nullptr;
    free(title);
    title = nullptr;
    InvalidateFrame(1);
    WindowSystem::AnimateOverview();
    DisconnectAll();
}

void Window::SetFlags(u32 f)
{
    // XOR leaves only the bits that differ, and FlagsChanged receives just those.
    u32 changed = flags ^ f;
    if (!changed) return;
    flags = f;
    FlagsChanged(changed);
}

void Window::SetBorderSides(u32 sides)
{
    // Only windows with a thin border or thick frame take sides. Passing the border bits to
    // FlagsChanged forces the frame to be applied again.
    if (!(flags & (WF_THINBORDER | WF_THICKFRAME))) return;
    borderSides = sides & 15;
    FlagsChanged(WF_THINBORDER | WF_THICKFRAME);
}

void Window::FlagsChanged(u32 changed)
{
    // The content size and offsets are taken before any change so they can be kept afterwards.
    Size contentOnEntry = GetContentSize();
    Point originOnEntry = GetContentOrigin();
    Point frameOnEntry = Point{frame.left, frame.top};

    if (changed & WF_VISIBLE) {
        if (flags & WF_VISIBLE) {
            InvalidateFrame(0);
            WindowSystem::UpdateHover();
        } else {
            InvalidateFrame(1);
            // Only a window in front of its siblings or holding the focus hands them on:
            // hiding some other child leaves the focus where the user put it.
            Window* f = g_ws.focus;
            bool holdsFocus = f && Contains(f);
            // Focus goes to the first later sibling that is visible and not closed, which is also
            // brought to the front.
            if (parent && (!prevSibling || holdsFocus)) {
                for (Window* s = nextSibling; s; s = s->nextSibling) {
                    if (s->IsVisible() && s->state != WS_CLOSED) {
                        s->BringToFront();
                        SetFocus(s, FOCUS_PROGRAM);
                        break;
                    }
                }
            }
            WindowSystem::UpdateHover();
        }
    } else if (changed & WF_ENABLED) {
        InvalidateFrame(0);
    }
    // The shadow's area reaches 16 pixels past the right and bottom edges.
    if ((changed & WF_SHADOW) && IsShownInTree()) InvalidateRect(Rect{frame.left, frame.top, frame.right + 16, frame.bottom + 16}, 0);
    if (changed & (WF_VISIBLE | WF_ENABLED | WF_TITLEBAR | WF_THINBORDER | WF_THICKFRAME)) {
        ReapplyFrame();
        if (changed & (WF_TITLEBAR | WF_THINBORDER | WF_THICKFRAME)) {
            // Children keep their place inside the content when the insets change.
            s32 dx = (content.left - frame.left) - (originOnEntry.x - frameOnEntry.x);
            s32 dy = (content.top - frame.top) - (originOnEntry.y - frameOnEntry.y);
            if (dx || dy) MoveChildren(dx, dy);
            // The content size is kept, so the frame grows or shrinks around it instead.
            SetContentSize(contentOnEntry.width, contentOnEntry.height);
        }
    }
    // Any change to focusability drops this window as its parent's focusChild.
    if ((changed & WF_FOCUSABLE) && parent && parent->focusChild == this) parent->focusChild = nullptr;
}

// Tree.

void Window::UnlinkChild(Window* child)
{
    // The first and last pointers change only when the child really is at that end. childCount
    // never drops below zero.
    if (child->prevSibling)
        child->prevSibling->nextSibling = child->nextSibling;
    else if (firstChild == child)
        firstChild = child->nextSibling;
    if (child->nextSibling)
        child->nextSibling->prevSibling = child->prevSibling;
    else if (lastChild == child)
        lastChild = child->prevSibling;
    child->prevSibling = child->nextSibling = nullptr;
    if (childCount) --childCount;
}

void Window::SetParent(Window* newParent)
{
    if (newParent == parent) return;
    Window* old = parent;
    if (old) {
        if (old->focusChild == this) old->focusChild = nullptr;
        if (old->focusKeeper == this) old->focusKeeper = nullptr;
    }
    // A focusable window becomes the new parent's focusChild, replacing any earlier one.
    if (newParent && (flags & WF_FOCUSABLE)) newParent->focusChild = this;
    // ParentChanging runs while the window is still linked under its old parent.
    ParentChanging(old, newParent);
    if (old) {
        old->ChildRemoved(this);
        old->UnlinkChild(this);
    }
    parent = newParent;
    if (newParent) {
        // The window is appended last, then BringToFront makes it the front child. Detached
        // windows stay last, because BringToFront returns early for them.
        prevSibling = newParent->lastChild;
        nextSibling = nullptr;
        if (newParent->lastChild)
            newParent->lastChild->nextSibling = this;
        else
            newParent->firstChild = this;
        newParent->lastChild = this;
        ++newParent->childCount;
        BringToFront();
        newParent->ChildAdded(this);
    }
}

void Window::BringToFront()
{
    // The front is the first child. UnlinkChild lowers childCount, so relinking raises it again.
    if ((flags & WF_DETACHED) || !parent || parent->firstChild == this) return;
    Window* oldFront = parent->firstChild;
    Window* p = parent;
    p->UnlinkChild(this);
    nextSibling = p->firstChild;
    prevSibling = nullptr;
    if (p->firstChild) p->firstChild->prevSibling = this;
    p->firstChild = this;
    if (!p->lastChild) p->lastChild = this;
    ++p->childCount;
    InvalidateFrame(0);
    if (oldFront) oldFront->InvalidateFrame(0);
}

void Window::SendToBack()
{
    // The back is the last child. The count is restored the same way after relinking.
    if ((flags & WF_DETACHED) || !parent || parent->lastChild == this) return;
    Window* oldBack = parent->lastChild;
    Window* p = parent;
    p->UnlinkChild(this);
    prevSibling = p->lastChild;
    nextSibling = nullptr;
    if (p->lastChild) p->lastChild->nextSibling = this;
    p->lastChild = this;
    if (!p->firstChild) p->firstChild = this;
    ++p->childCount;
    InvalidateFrame(0);
    if (oldBack) oldBack->InvalidateFrame(0);
}

Window* Window::GetTopLevel()
{
    Window* w = this;
    while (w->parent && !(w->parent->flags & WF_DETACHED)) w = w->parent;
    return w;
}

bool Window::Contains(const Window* w) const
{
    // A window also counts as containing itself.
    for (; w; w = w->parent)
        if (w == this) return true;
    return false;
}

intptr_t Window::WalkPostOrder(Window* first, WindowWalkFun fun, void* argument)
{
    // next is read before visiting, so the callback may unlink or delete w. The first nonzero
    // result stops the walk and is returned.
    for (Window* w = first; w;) {
        Window* next = w->nextSibling;
        if (intptr_t r = WalkPostOrder(w->firstChild, fun, argument)) return r;
        if (intptr_t r = fun(w, argument)) return r;
        w = next;
    }
    return 0;
}

intptr_t Window::WalkPreOrder(Window* first, WindowWalkFun fun, void* argument)
{
    // Pre-order: the callback runs on a window before its children.
    for (Window* w = first; w;) {
        Window* next = w->nextSibling;
        if (intptr_t r = fun(w, argument)) return r;
        if (intptr_t r = WalkPreOrder(w->firstChild, fun, argument)) return r;
        w = next;
    }
    return 0;
}

intptr_t Window::ForEachWindow(WindowWalkFun fun, void* argument)
{
    // The children are visited first and this window last.
    if (intptr_t r = WalkPostOrder(firstChild, fun, argument)) return r;
    return fun(this, argument);
}

// State.

void Window::ToggleZoom()
{
    // From zoomed, the frame goes back to restoreFrame. From collapsed, the window expands. From
    // normal, it zooms only when it has both a thick frame and WF_RESIZABLE.
    if (state == WS_ZOOMED) {
        state = WS_NORMAL;
        SetFrame(restoreFrame);
    } else if (state == WS_COLLAPSED) {
        SetCollapsed(0);
    } else if (state == WS_NORMAL && (flags & (WF_THICKFRAME | WF_RESIZABLE)) == (WF_THICKFRAME | WF_RESIZABLE)) {
        state = WS_ZOOMED;
        FillParent();
    }
}

void Window::SetCollapsed(int collapse)
{
    // A negative argument toggles the collapsed state.
    if (collapse < 0) collapse = state == WS_COLLAPSED ? 0 : 1;
    if (!collapse) {
        if (state != WS_COLLAPSED) return;
        state = WS_NORMAL;
        // Expanding restores only the size from restoreFrame; the position stays.
        SetSize(restoreFrame.Width(), restoreFrame.Height());
        return;
    }
    // Closed windows are not collapsed, and a zoomed window is unzoomed before collapsing.
    if (state == WS_CLOSED || state == WS_COLLAPSED) return;
    if (state == WS_ZOOMED) ToggleZoom();
    state = WS_COLLAPSED;
    // A collapsed window keeps its width and is 30 pixels high.
    SetSize(frame.Width(), 30);
}

void Window::SetWindowState(u32 newState)
{
    if (newState == state) return;
    // WS_NORMAL goes through ToggleZoom, which undoes a zoom or a collapse. WS_COLLAPSED toggles,
    // and since the state differs it collapses. Unknown states set WS_NORMAL without touching the
    // frame.
    switch (newState) {
    case WS_NORMAL:
        ToggleZoom();
        break;
    case WS_COLLAPSED:
        SetCollapsed(-1);
        break;
    case WS_ZOOMED:
        if ((flags & (WF_THICKFRAME | WF_RESIZABLE)) == (WF_THICKFRAME | WF_RESIZABLE)) {
            // Zooming from collapsed first expands the window.
            if (state == WS_COLLAPSED) SetCollapsed(0);
            state = WS_ZOOMED;
            FillParent();
        }
        break;
    default:
        state = WS_NORMAL;
        break;
    }
}

void Window::Close()
{
    // Closing may close the window itself, which the second check catches. Deletion waits in
    // deferredDeletes, and the destructor takes the window out of that queue if it is deleted
    // sooner.
    if (state == WS_CLOSED) return;
    Closing();
    if (state == WS_CLOSED) return;  // Closing closed it already
    DisconnectAll();
    state = WS_CLOSED;
    g_ws.deferredDeletes.Push(this);
}

int Window::TryClose(u32 reason)
{
    // CanClose may refuse, and then the window stays open and 0 is returned.
    if (!CanClose(reason)) return 0;
    Close();
    return 1;
}

void Window::CloseAllChildren()
{
    // Children are unlinked by hand, not through SetParent, then closed and queued for deletion.
    // ParentChanging still runs before the unlink.
    while (Window* child = firstChild) {
        if (focusChild == child) focusChild = nullptr;
        if (focusKeeper == child) focusKeeper = nullptr;
        child->ParentChanging(this, nullptr);
        ChildRemoved(child);
        UnlinkChild(child);
        child->parent = nullptr;
        child->Close();
    }
}

// Titles and small accessors.

void Window::SetTitle(const char* text)
{
    free(title);
    title = nullptr;
    // The copy includes the terminator. If malloc fails, the program aborts.
    if (text) {
        size_t n = strlen(text) + 1;
        title = static_cast<char*>(malloc(n));
        if (!title) abort();
        memcpy(title, text, n);
    }
    // The area redrawn is the title bar strip: the inset plus the title bar height.
    s32 e = Inset();
    s32 t = g_ws.metrics.titleBarHeight;
    InvalidateRect(Rect{frame.left + e, frame.top + e, frame.left + e + content.Width(), frame.top + e + t}, 0);
}

const char* Window::GetTitle() { return title; }

void Window::SetTitleF(const char* format, ...)
{
    char buffer[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf truncates the title to 1023 characters. An encoding error gives an empty title.
    int n = vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (n < 0) buffer[0] = 0;
    SetTitle(buffer);
}

// A window also counts as focused when the global focus is its focusKeeper.
bool Window::IsFocused() const { return g_ws.focus && (g_ws.focus == this || g_ws.focus == focusKeeper); }

bool Window::IsHovered() const { return g_ws.hovered == this; }

void Window::LinkTabOrder(Window* a, Window* b)
{
    // Links stay paired (a.tabNext == b exactly when b.tabPrev == a): the windows a and b
    // were linked to before let go of them.
    if (a->tabNext && a->tabNext->tabPrev == a) a->tabNext->tabPrev = nullptr;
    if (b->tabPrev && b->tabPrev->tabNext == b) b->tabPrev->tabNext = nullptr;
    a->tabNext = b;
    b->tabPrev = a;
}

Window* Window::SetFocusKeeper(Window* keeper)
{
    Window* old = focusKeeper;
    focusKeeper = keeper;
    return old;
}

void Window::SetCursor(u32 kind, int updateNow)
{
    // The cursor kind is stored; updateNow applies it through a hover update at once.
    cursor = kind;
    if (updateNow) WindowSystem::UpdateHover();
}

intptr_t Window::TickWindow(Window* w, void*)
{
    HandlerScope running(w);
    // TickWindow always returns 0, so a walk that uses it visits every window.
    w->Tick();
    return 0;
}

// Base operations that do nothing.
const char* Window::GetClassName() const { return "Window"; }
void Window::Closing() {}
void Window::Tick() {}
void Window::Moved(Point, Point) {}
void Window::Resized() {}
void Window::DrawContent() {}
int Window::KeyEvent(Event*) { return 0; }
void Window::CharEvent(Event*) {}
void Window::MouseButton(Event*) {}
void Window::DoubleClick(Event*) {}
void Window::MouseMove(Event*) {}
void Window::FrameMouseMove(Event*) {}
void Window::MouseWheel(Event*) {}
void Window::FrameMouseWheel(Event*) {}
void Window::Reserved24(void*) {}
void Window::Reserved25(void*) {}
void Window::MouseLeave() {}
void Window::FrameMouseLeave() {}
void Window::ChildAdded(Window*) {}
void Window::ChildRemoved(Window*) {}
void Window::FocusLost(Window*, u32) {}
FocusAnswer Window::FocusGained(Window*, u32) { return FOCUS_TAKEN; }
void Window::ParentChanging(Window*, Window*) {}
void Window::Track(Point, Point, u32) {}
int Window::DragDrop(Point, u32, DragDropData*) { return 0; }

int Window::AskToClose(u32) { return 1; }

void Window::ForgetCloseAnswer() {}

bool Window::CloseAnswerSaves() const { return false; }

int Window::CanClose(u32)
{
    // The base CanClose ends this window's modal loop if it is on the modal stack, then allows
    // closing.
    if (WindowSystem::IsOnModalStack(this, 0)) WindowSystem::EndModal(this, 0);
    return 1;
}

void Window::FrameDoubleClick(Event* event)
{
    if (event->Part() == HIT_TITLE) ToggleZoom();
}

void Window::DefaultTracker(Window* w, Point start, Point current, u32 phase) { w->Track(start, current, phase); }

static void LinkRing(Window** windows, u32 count)
{
    if (!count) return;
    // Each window is linked to the next and the last back to the first: with 3 windows, 0→1, 1→2
    // and 2→0. The first window then gets Tab focus.
    for (u32 i = 0; i < count; ++i) Window::LinkTabOrder(windows[i], windows[(i + 1) % count]);
    Window::SetFocus(windows[0], FOCUS_TAB);
}

void SetTabOrder(Window* first, ...)
{
    DynArray<Window*> list = {};
    va_list args;
    va_start(args, first);
    // The list ends at the first null argument, so callers must end it with nullptr.
    for (Window* w = first; w; w = va_arg(args, Window*)) list.Push(w);
    va_end(args);
    LinkRing(list.data, list.count);
    // The array is freed after linking; the windows keep their links.
    list.Free();
}

void SetTabOrderArray(Window** windows, u32 count) { LinkRing(windows, count); }
