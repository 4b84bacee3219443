// TextBox as a window: keys, cursor movement, mouse selection, caret blink, drawing, focus,
// CreateLabel and the in-place TextPopup.
#include <string>

#include "gui/Button.h"
#include "gui/Skin.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "gui/core/Font.h"
#include "platform/Clipboard.h"
#include "platform/Os.h"
#include "platform/OsKeys.h"

namespace {

// MoveCursor clamps any character count to the current line's start and end, so this count, or its
// negative, moves the cursor to the line end or the line start.
constexpr s32 kWholeLine = 16777216;
// The mouse selection loop routes both keys and mouse to the box and stops when the program quits.
constexpr u32 kSelectModalFlags = MODAL_KEYS_TO_WINDOW | MODAL_MOUSE_TO_WINDOW | MODAL_END_ON_QUIT;
// The popup loop routes only the mouse to the popup window and also stops when the program quits.
constexpr u32 kPopupModalFlags = MODAL_MOUSE_TO_WINDOW | MODAL_END_ON_QUIT;

// The box whose mouse selection loop runs; cleared when that box is deleted inside it.
TextBox* g_selecting;

bool ShiftHeld() { return (WindowSystem::GetModifiers() & MOD_SHIFT) != 0; }

// The test is half open: a point on the right or bottom edge counts as outside.
bool Inside(const Rect& r, Point p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// Floor division: a pointer above the content is on a line above the top one.
s64 FloorDiv(s64 a, s64 b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

// Only the box currently in the selection loop is cleared; an outer box that MouseButton saved in
// its local variable is left alone and restored when the inner loop returns.
void TextBoxForgetSelecting(TextBox* box)
{
    if (g_selecting == box) g_selecting = nullptr;
}

// Cursor movement.

int TextBox::MoveLines(s32 lines)
{
    int moved = 0;
    for (s32 n = lines; n != 0; n += n < 0 ? 1 : -1) {
        TextParagraph* p = cursor.paragraph;
        if (n < 0) {
            if (cursor.line > 0) --cursor.line;
            else if (p->previous) {
                cursor.paragraph = p->previous;
                // Stepping up out of a paragraph lands on the last line of the previous one.
                cursor.line = cursor.paragraph->lines.count - 1;
            } else break;
        } else {
            if (cursor.line + 1 < p->lines.count) ++cursor.line;
            else if (p->next) {
                cursor.paragraph = p->next;
                cursor.line = 0;
            } else break;
        }
        moved = 1;
    }
    return moved;
}

int TextBox::MoveCursor(s32 characters, s32 lines, int useShift)
{
    // A move extends the selection only when the box is selectable, the caller allows Shift, and
    // Shift is actually held.
    bool extending = selectable && useShift && ShiftHeld();
    if (!extending && HasSelection() && (characters || lines)) {
        // The selection collapses toward its end unless characters is negative or lines is exactly
        // -1.
        bool forward = characters >= 0 && lines != -1;
        CollapseSelection(forward);
    }
    TextPosition old = cursor;
    if (lines) {
        // A line move that cannot go anywhere restores the cursor and returns 0 before the scroll
        // and the blink timer are touched.
        if (!MoveLines(lines)) {
            cursor = old;
            return 0;
        }
        const TextLine& l = cursor.paragraph->lines.data[cursor.line];
        // The remembered x is capped at the largest s32, and IndexAtX then maps it to a character
        // on the new line.
        cursor.character = IndexAtX(cursor.paragraph, l, s32(cursor.x > 0x7FFFFFFFu ? 0x7FFFFFFFu : cursor.x));
    }
    // A pure line move keeps the remembered x, so the column survives short lines.
    if (characters) {
        const TextLine& l = cursor.paragraph->lines.data[cursor.line];
        // The sum is done in 64 bits because adding kWholeLine could overflow 32 bits. For
        // example, character 5 on a line spanning 0..12 with -kWholeLine gives a negative value,
        // which is clamped to 0.
        s64 c = s64(cursor.character) + characters;
        if (c < l.start) c = l.start;
        if (c > l.end) c = l.end;
        cursor.character = u32(c);
        cursor.x = WidthBefore(cursor.paragraph, l, cursor.character);
    }
    bool moved = cursor.paragraph != old.paragraph || cursor.line != old.line || cursor.character != old.character;
    // Without extending, the anchor follows the cursor, which leaves no selection.
    if (moved && !extending) anchor = cursor;
    if (moved) Invalidate(0);
    ScrollToCursor();
    // Resetting the move time keeps the caret solid, because Tick only starts blinking half a
    // second after the last move.
    lastCursorMove = OsGetTime();
    return moved;
}

// Keys.

int TextBox::KeyEvent(Event* event)
{
    if (!IsEnabled()) return 0;
    u32 key = event->Key();
    bool multi = kind == TEXTKIND_MULTILINE;
    // On release, only Enter in a single-line editable box is handled: it emits enterPressed with
    // 0. All other releases are reported as not consumed.
    if (event->Action() == LIBACTION_RELEASE) {
        if (key == KEY_ENTER && editable && !multi) {
            enterPressed.Emit(0);
            return 1;
        }
        return 0;
    }
    bool ctrl = (event->KeyModifiers() & MOD_CTRL_A) != 0;
    int consumed = 1;
    // The line pointer and the neighbour flags are read before the switch. Left and Right read
    // them again after collapsing, because collapsing moves the cursor.
    const TextLine* line = &cursor.paragraph->lines.data[cursor.line];
    bool hasPrevLine = cursor.line > 0 || cursor.paragraph->previous;
    bool hasNextLine = cursor.line + 1 < cursor.paragraph->lines.count || cursor.paragraph->next;
    switch (key) {
    case 'A':
    case 'C':
    case 'V':
    case 'X':
    case 'Y':
    case 'Z':
        // Without Ctrl these letters do nothing here, but the key still counts as consumed.
        if (!ctrl) break;
        if (key == 'A') SelectAll();
        else if (key == 'C') Copy();
        else if (key == 'V') Paste();
        else if (key == 'X') Cut();
        else if (key == 'Y') history.Redo();
        else history.Undo();
        break;
    case KEY_TAB:
        // Character code 9 is the tab character and 10, used under Enter, is the line feed.
        TypeChar(9);
        break;
    case KEY_BACKSPACE:
        Backspace();
        break;
    case KEY_DELETE:
        DeleteForward();
        break;
    case KEY_ENTER:
        // In an editable single-line box, Enter emits enterPressed with 1 instead of inserting a
        // line feed.
        if (editable && !multi) enterPressed.Emit(1);
        else TypeChar(10);
        break;
    case KEY_HOME:
        MoveCursor(-kWholeLine, 0, 1);
        break;
    case KEY_END:
        MoveCursor(kWholeLine, 0, 1);
        break;
    case KEY_PAGEUP:
    case KEY_PAGEDOWN: {
        // A box without a page still moves one line.
        s32 n = GetVPageSize() - 1;
        if (n < 1) n = 1;
        MoveCursor(0, key == KEY_PAGEUP ? -n : n, 1);
        break;
    }
    case KEY_UP:
        // A single-line box has no line to move to, so Up and Down go to the line start and the
        // line end.
        if (multi) MoveCursor(0, -1, 1);
        else MoveCursor(-kWholeLine, 0, 1);
        break;
    case KEY_DOWN:
        if (multi) MoveCursor(0, 1, 1);
        else MoveCursor(kWholeLine, 0, 1);
        break;
    case KEY_LEFT:
        if (!(selectable && ShiftHeld()) && HasSelection()) {
            CollapseSelection(0);
            line = &cursor.paragraph->lines.data[cursor.line];
            hasPrevLine = cursor.line > 0 || cursor.paragraph->previous;
        }
        // At the line start with a line above, the cursor moves up one line, and kWholeLine then
        // takes it to the end of that line.
        if (cursor.character <= line->start && hasPrevLine) MoveCursor(kWholeLine, -1, 1);
        else MoveCursor(-1, 0, 1);
        break;
    case KEY_RIGHT:
        if (!(selectable && ShiftHeld()) && HasSelection()) {
            CollapseSelection(1);
            line = &cursor.paragraph->lines.data[cursor.line];
            hasNextLine = cursor.line + 1 < cursor.paragraph->lines.count || cursor.paragraph->next;
        }
        // At the line end with a line below, the cursor moves down one line and to the start of
        // that line.
        if (cursor.character >= line->end && hasNextLine) MoveCursor(-kWholeLine, 1, 1);
        else MoveCursor(1, 0, 1);
        break;
    default:
        consumed = 0;
        break;
    }
    if (consumed) lastCursorMove = OsGetTime();
    // Change notification and the refused-range report run even when the key was not consumed.
    EmitIfChanged();
    ReportRefusedRange();
    return consumed;
}

void TextBox::CharEvent(Event* event)
{
    if (!IsEnabled()) return;
    // Only events with a nonzero action type a character. Codes above 255 are passed to TypeChar
    // as 0.
    if (event->Action()) {
        u32 c = event->Character();
        TypeChar(c <= 255 ? u8(c) : 0);
        lastCursorMove = OsGetTime();
    }
    EmitIfChanged();
    ReportRefusedRange();
}

// Mouse selection.

void TextBox::MouseButton(Event* event)
{
    // Right-button presses and boxes that are not selectable are ignored.
    if (!IsEnabled() || !selectable || IsRightButton(event)) return;
    if (!event->Pressed()) {
        // A release ends the selection loop only while the box is on the modal stack.
        if (mouseSelecting && WindowSystem::IsOnModalStack(this, 1)) WindowSystem::EndModal(this, 0);
        return;
    }
    // A second press while the loop runs is ignored, so the loops never nest for the same box.
    if (mouseSelecting) return;
    mouseSelecting = 1;
    // Clearing anchorFixed lets the first DragSelection call decide where the anchor goes.
    anchorFixed = 0;
    lastDragScroll = OsGetTime();
    // The press itself places the cursor, also when the release follows before any tick.
    DragSelection();
    // The outer selecting box is saved so that nested loops in different boxes restore it on the
    // way out.
    TextBox* outer = g_selecting;
    g_selecting = this;
    // RunModal blocks until EndModal. During the loop, Tick keeps calling DragSelection.
    WindowSystem::RunModal(this, kSelectModalFlags, nullptr);
    // The box may have been deleted while the loop ran.
    if (g_selecting == this) mouseSelecting = 0;
    g_selecting = outer;
}

void TextBox::DragSelection()
{
    if (!mouseSelecting) return;
    s32 lh = GetLineHeight();
    if (lh <= 0) return;
    Point m = WindowSystem::GetMousePos();
    ScreenToContent(&m, 1);
    // The top visible line's absolute number is its paragraph's firstLine plus topLine.
    s64 top = topParagraph ? s64(topParagraph->firstLine) + topLine : 0;
    s64 n = FloorDiv(m.y, lh) + top;
    if (n < 0) n = 0;
    if (n >= s64(lineCount)) n = s64(lineCount) - 1;
    u32 l = 0;
    TextParagraph* p = FindLine(u32(n), &l);
    const TextLine& tl = p->lines.data[l];
    // Subtracting the line's offset and adding the horizontal scroll turns the pointer x into an x
    // within the line's text.
    s32 x = m.x - LineOffset(tl) + scrollX;
    if (x < 0) x = 0;
    u32 c = IndexAtX(p, tl, x);
    bool moved = cursor.paragraph != p || cursor.line != l || cursor.character != c;
    cursor = TextPosition{p, l, c, WidthBefore(p, tl, c)};
    // On the first call of a drag, Shift keeps the existing anchor so the selection is extended;
    // otherwise the press point becomes the anchor.
    if (!anchorFixed) {
        anchorFixed = 1;
        if (!ShiftHeld()) anchor = cursor;
    } else if (moved && !selectable) {
        anchor = cursor;
    }
    if (moved) {
        Invalidate(0);
        ScrollToCursor();
        lastCursorMove = OsGetTime();
    }
}

void TextBox::Tick()
{
    ScrollableWindow::Tick();
    if (!IsEnabled()) return;
    double now = OsGetTime();
    if (mouseSelecting) {
        Point m = WindowSystem::GetMousePos();
        // Inside the content the selection follows every tick. Outside it, it updates at most 30
        // times a second, which paces the scrolling done by ScrollToCursor.
        if (Inside(content, m) || now - lastDragScroll >= 1.0 / 30.0) {
            lastDragScroll = now;
            DragSelection();
        }
    }
    u32 shown = 0;
    // The caret shows only when the box is focused, selectable and editable. It stays solid for
    // 0.5 s after a move, then toggles every half second: now = 10.3 gives 20 & 1 = 0 (hidden),
    // and 10.6 gives 21 & 1 = 1 (shown).
    if (IsFocused() && selectable && editable) {
        if (now - lastCursorMove < 0.5) shown = 1;
        else shown = u32(s64(now * 2.0) & 1);
    }
    // The box is redrawn only when the caret state actually changes.
    if (shown != cursorShown) {
        cursorShown = shown;
        Invalidate(0);
    }
}

// Drawing.

void TextBox::DrawContent()
{
    if (!topParagraph) return;
    Skin* skin = WindowSystem::GetSkin();
    s32 lh = GetLineHeight();
    s32 width = GetContentWidth(), height = GetContentHeight();
    if (lh <= 0) return;
    BeginDraw(1, 0);
    u32 color = IsEnabled() ? 0xFFFFFFFFu : 0xFF808080u;
    bool selection = HasSelection();
    TextPosition s, e;
    GetSelection(&s, &e);
    String text;
    TextParagraph* p = topParagraph;
    u32 l = topLine;
    // Lines are drawn from the top visible one, one line height apart, until the content height is
    // filled or the paragraphs run out.
    for (s32 y = 0; p && y < height; y += lh) {
        const TextLine& tl = p->lines.data[l];
        s32 offset = LineOffset(tl) - scrollX;
        // The selection band is drawn only on paragraphs whose index lies between the start and
        // end paragraphs of the selection.
        if (selection && skin && p->index >= s.paragraph->index && p->index <= e.paragraph->index) {
            // from and to are the selection clipped to this line's span of characters.
            u32 from = p == s.paragraph && s.character > tl.start ? s.character : tl.start;
            u32 to = p == e.paragraph && e.character < tl.end ? e.character : tl.end;
            if (from <= to) {
                s64 x1 = WidthBefore(p, tl, from), x2 = WidthBefore(p, tl, to);
                bool goesOn = p != e.paragraph || e.character > tl.end;
                bool holdsCursor = p == cursor.paragraph && l == cursor.line;
                // The band reaches 8 pixels past the line end when the selection goes on past this
                // line, or when the stretch is empty on a line without the cursor.
                if (goesOn || (from == to && !holdsCursor)) x2 += 8;
                // The second argument adds 1 when the box has focus.
                skin->DrawSelection(Rect{s32(offset + x1), y, s32(offset + x2), y + lh}, 2 | (IsFocused() ? 1 : 0));
            }
        }
        SetColor(color);
        // Each line's characters are copied into a String so they can be drawn as a terminated
        // string.
        text.Set(p->Chars() + tl.start, tl.end - tl.start);
        DrawText(Rect{offset, y, width, y + lh}, tl.startStyle, text.c_str(), 0x106);
        // The caret is a one-pixel-wide bar placed at the width of the text before the cursor.
        if (p == cursor.paragraph && l == cursor.line && IsEnabled() && editable && cursorShown) {
            s32 cx = offset + s32(WidthBefore(p, tl, cursor.character));
            SetColor(0xFFFFFFFFu);
            FillRect(Rect{cx, y, cx + 1, y + lh});
        }
        if (++l >= p->lines.count) {
            p = p->next;
            l = 0;
        }
    }
    EndDraw();
}

// Focus and flags.

FocusAnswer TextBox::FocusGained(Window* oldFocus, u32 reason)
{
    ScrollableWindow::FocusGained(oldFocus, reason);
    // Focus that arrives by Tab selects the whole text.
    if (IsEnabled() && reason == FOCUS_TAB) SelectAll();
    lastCursorMove = OsGetTime();
    Invalidate(0);
    return FOCUS_TAKEN;
}

void TextBox::FocusLost(Window* newFocus, u32 reason)
{
    ScrollableWindow::FocusLost(newFocus, reason);
    Invalidate(0);
    // Normalising the text happens only when focus leaves by click or Tab, and never for multiline
    // boxes.
    if ((reason != FOCUS_CLICK && reason != FOCUS_TAB) || kind == TEXTKIND_MULTILINE) return;
    String text;
    GetText(&text);
    if (kind == TEXTKIND_INTEGER) {
        s32 v;
        double wide = 0.0;
        // A range past 32 bits takes whole numbers past them too (CheckNumericInput).
        const bool reads = GetInt(&v) || (hasRange && ReadTypedValue(&wide));
        // An empty or unreadable integer is replaced with "0".
        if (text.IsEmpty() || !reads) SetTextf("%d", 0);
    } else if (kind == TEXTKIND_NUMBER) {
        double v;
        // Only an empty or unreadable number is replaced; a valid one stays as typed.
        if (text.IsEmpty() || !GetFloat(&v)) SetFloat(0.0);
    }
    // Resetting the cursor and the anchor to the start of the first paragraph clears any selection
    // and scrolls back to the start.
    cursor = TextPosition{firstParagraph, 0, 0, 0};
    UpdatePosition(&cursor);
    anchor = cursor;
    ScrollToCursor();
}

void TextBox::FlagsChanged(u32 changedBits)
{
    ScrollableWindow::FlagsChanged(changedBits);
    if (!(changedBits & WF_ENABLED)) return;
    // This runs only when the enabled bit changed. The I-beam cursor and focusability both need
    // the box to be enabled.
    SetCursor(IsEnabled() && selectable ? CURSOR_IBEAM : CURSOR_ARROW, 1);
    if (IsEnabled() && (editable || selectable)) AddFlags(WF_FOCUSABLE);
    else RemoveFlags(WF_FOCUSABLE);
}

// Labels.

s32 TextBox::FrameWidthFor(const char* text)
{
    // Searching for the widest digit makes the measured width fit any number with the same count
    // of digits. For example, if '8' is the widest, "12.5" is measured as "88.8".
    char widest = '0';
    s32 widestWidth = -1;
    for (char d = '0'; d <= '9'; ++d) {
        const char digit[2] = {d, 0};
        const s32 w = GetTextWidth(0, digit, 0x106);
        if (w > widestWidth) {
            widestWidth = w;
            widest = d;
        }
    }
    std::string shown(text ? text : "");
    for (char& c : shown)
        if (c >= '0' && c <= '9') c = widest;
    // The cursor bar stands one pixel past the last character; the borders come on top.
    const s32 insets = GetFrameWidth() - GetContentWidth();
    // Negative insets count as 0, so the result is never narrower than the text plus 2.
    return GetTextWidth(0, shown.c_str(), 0x106) + 2 + (insets > 0 ? insets : 0);
}

void TextBox::FitWidthTo(const char* text, s32 minimum)
{
    const s32 w = FrameWidthFor(text);
    SetSize(w > minimum ? w : minimum, GetFrameHeight());
}

TextBox* CreateLabel(Window* parent, const char* text)
{
    // Without text, the label keeps the size its constructor gave it.
    TextBox* box = new TextBox(TEXTBOX_LABEL, parent);
    if (text) {
        box->SetText(text);
        box->SetSize(box->GetTextWidth(0, text, 0x106), box->GetLineHeight());
    }
    return box;
}

// The popup.

namespace {

class TextPopupWindow : public Window {
public:
    // The Window constructor makes the owner the popup's parent.
    TextPopupWindow(Window* owner, TextBox* hosted) noexcept : Window(WF_VISIBLE | WF_ENABLED, owner), box(hosted) {}
    const char* GetClassName() const override { return "TextPopup"; }

    // The box is detached here because deleting a window deletes all its children, and the box has
    // to outlive the popup.
    void Closing() override
    {
        // The owner reads and closes the box after the popup is gone.
        if (box && box->GetParent() == this) box->SetParent(nullptr);
        box = nullptr;
    }
    FocusAnswer FocusGained(Window*, u32) override
    {
        // While it hosts a box, the popup answers with that box rather than FOCUS_TAKEN.
        return box ? reinterpret_cast<FocusAnswer>(static_cast<Window*>(box)) : FOCUS_TAKEN;
    }
    void MouseButton(Event* event) override
    {
        // Releases and presses inside the content are left alone. A press outside is reposted so
        // the window under the pointer gets it, and the loop ends with 1.
        if (!event->Pressed()) return;
        if (Inside(content, event->Pos())) return;
        WindowSystem::RepostEvent(EVENT_BUTTON, event->data);
        WindowSystem::EndModal(this, 1);
    }
    void OnEnter(s32 pressed)
    {
        // Connected to enterPressed: only the press, value 1, ends the loop; the release's 0 is
        // ignored.
        if (pressed && WindowSystem::IsOnModalStack(this, 1)) WindowSystem::EndModal(this, 1);
    }

    TextBox* box;
};

}  // namespace

int TextPopup(Window* owner, const Rect& rect, TextBox* box)
{
    // Returns 0 without an owner or a box. Otherwise it returns 1 unless the popup and the box
    // were both deleted during the loop.
    if (!owner || !box) return 0;
    TextPopupWindow* popup = new TextPopupWindow(owner, box);
    Rect r = rect;
    // The rectangle comes in screen coordinates and is turned into the owner's content
    // coordinates.
    owner->ScreenToContentRects(&r, 1);
    popup->SetFrame(r);
    box->SetParent(popup);
    box->FillParent();
    box->SelectAll();
    // Enter in the box ends the popup loop through OnEnter.
    box->enterPressed.Connect<&TextPopupWindow::OnEnter>(popup);
    Window::SetFocus(box, FOCUS_PROGRAM);
    // The owner (and with it the popup and the box) may be deleted while the loop runs.
    WindowWatch popupAlive(popup), boxAlive(box);
    WindowSystem::RunModal(popup, kPopupModalFlags, nullptr);
    if (!popupAlive.IsAlive()) return boxAlive.IsAlive() ? 1 : 0;
    // The detached box must not keep the keyboard: it goes back to the owner.
    Window* focus = WindowSystem::GetFocus();
    if (focus && popup->Contains(focus)) Window::SetFocus(owner, FOCUS_PROGRAM);
    // Close queues the popup for deletion, and its Closing detaches the box first.
    popup->Close();
    return 1;
}
