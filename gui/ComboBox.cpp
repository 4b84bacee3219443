// ComboBox: construction, items, layout, the drop-down's modal loop, keys and drawing.
#include "gui/ComboBox.h"

#include "foundation/String.h"
#include "gui/Menu.h"
#include "gui/Skin.h"
#include "gui/WindowSystem.h"
#include "platform/OsKeys.h"

// Width of the arrow button, which is taken off the right of the field. It is also the arrow
// button's minimum width and height.
static const s32 kArrowWidth = 14;
// While the list is open, keys and mouse events go to this window, and the modal loop ends on
// quit.
static const u32 kComboModal = MODAL_KEYS_TO_WINDOW | MODAL_MOUSE_TO_WINDOW | MODAL_END_ON_QUIT;

// The arrow button.

ComboBox::DropdownButton::DropdownButton(Window* parent) : Button(parent, 0) {}

void ComboBox::DropdownButton::GetMinimumFrameSize(Size* out, Size contentSize)
{
    Window::GetMinimumFrameSize(out, contentSize);
    if (out->width < kArrowWidth) out->width = kArrowWidth;
    if (out->height < kArrowWidth) out->height = kArrowWidth;
}

void ComboBox::DropdownButton::DrawContent()
{
    Skin* skin = WindowSystem::GetSkin();
    if (!skin) return;
    BeginDraw(1, 0);
    skin->DrawDropdownArrow(IsEnabled(), buttonState != BUTTON_NORMAL, -1, 2);
    EndDraw();
}

// Forwards focus to the combo box: the answer carries the parent window.
FocusAnswer ComboBox::DropdownButton::FocusGained(Window*, u32) { return FocusAnswer(uintptr_t(GetParent())); }

// The combo box.

ComboBox::ComboBox(Window* parent, u32 options)
    : Window(WF_VISIBLE | WF_ENABLED | WF_DARKPANEL | WF_FOCUSABLE, parent)
{
    comboOptions = options;
    // An editable box gets a TextBox whose text changes open the list; a fixed box gets a label.
    if (IsEditable()) {
        field = new TextBox(TEXTBOX_LINE, this);
        field->textChanged.Connect<&ComboBox::OnTextChanged>(this);
    } else {
        field = CreateLabel(this, nullptr);
    }
    field->SetTitle("ComboBox Textfield");
    field->focusLost.Connect<&ComboBox::OnFieldFocusLost>(this);
    arrowButton = new DropdownButton(this);
    arrowButton->SetTitle("ComboBox Button");
    arrowButton->clickedWithId.Connect<&ComboBox::OnButtonClicked>(this);
    // Hovering selects a row, a click on one activates it; the selection is never emptied.
    list = new ListWindow(LWS_KEEPSELECTION | LWS_HOVERSELECT, WF_ENABLED | WF_DARKPANEL, this);
    list->SetTitle("ComboBox List");
    list->selectionChanged.Connect<&ComboBox::OnListSelectionChanged>(this);
    list->itemActivated.Connect<&ComboBox::OnListActivated>(this);
    SetWidth(178);
    // The list never takes focus, so keys keep arriving at the field or the box while it is open.
    list->RemoveFlags(WF_FOCUSABLE);
    if (IsEditable()) SetFocusKeeper(field);
    list->SetFocusKeeper(IsEditable() ? static_cast<Window*>(field) : this);
}

ComboBox::~ComboBox() {}

const char* ComboBox::GetClassName() const { return "ComboBox"; }

// The field is at least 16 pixels high, even when the line height is smaller.
s32 ComboBox::FieldHeight()
{
    s32 h = GetLineHeight();
    return h > 16 ? h : 16;
}

// Places the field and the arrow at fieldY and the list at listY. Expand passes (listH, 0) to put
// the list above the field, or (0, field height) to put it below.
void ComboBox::Layout(s32 fieldY, s32 listY)
{
    s32 w = GetContentWidth(), fh = FieldHeight();
    field->SetFrameXYWH(0, fieldY, w - kArrowWidth, fh);
    arrowButton->SetFrameXYWH(w - kArrowWidth, fieldY, kArrowWidth, fh);
    list->SetFrameXYWH(0, listY, w, list->GetFrameHeight());
}

void ComboBox::SetWidth(s32 width)
{
    s32 fh = FieldHeight();
    SetContentSize(width, fh);
    field->SetFrameXYWH(0, 0, width - kArrowWidth, fh);
    arrowButton->SetFrameXYWH(GetFrameWidth() - kArrowWidth, 0, kArrowWidth, fh);
    // Here the list is as wide as the field, while Resized makes it as wide as the whole box.
    list->SetFrameXYWH(0, field->GetFrameHeight(), width - kArrowWidth, list->GetFrameHeight());
}

void ComboBox::Resized()
{
    Window::Resized();
    // Skipped until all three children exist.
    if (!field || !arrowButton || !list) return;
    s32 w = GetContentWidth();
    field->SetWidth(w - kArrowWidth);
    list->Window::SetWidth(w);
    Rect a = arrowButton->GetFrameInParent();
    arrowButton->MoveTo(w - kArrowWidth, a.top);
}

void ComboBox::SetVisibleRows(u32 rows, int fitWidth)
{
    // Example: 10 rows asked with 3 items gives a limit of 4, so the list is 4 line heights tall.
    // Asking for 0 rows gives 1.
    u32 n = rows ? rows : 1;
    u32 limit = list->GetItemCount() + 1;
    if (n > limit) n = limit;
    list->SetHeight(s32(n) * GetLineHeight());
    if (!fitWidth) return;
    s32 widest = 0;
    for (ListItem* it = list->GetFirstItem(); it; it = ListWindow::NextRow(it)) {
        s32 w = GetTextWidth(0, it->text, 0x106);
        if (w > widest) widest = w;
    }
    SetWidth(widest + 18);
}

// Items.

ListItem* ComboBox::AddItem(u32 data, const char* text, int atFront)
{
    u32 flags = LIF_TEXT | (atFront ? u32(LIF_INSERTFIRST) : 0u);
    ListItem* item = list->AddItem(nullptr, 0, flags, reinterpret_cast<void*>(uintptr_t(data)), text);
    // listChanged makes the next Expand update the scroll range once, rather than once per added
    // item.
    listChanged = 1;
    return item;
}

void ComboBox::Clear()
{
    // While updating is set, the list and field changes made here do not reach OnTextChanged or
    // OnListSelectionChanged.
    updating = 1;
    list->Clear();
    field->SetText("");
    listChanged = 1;
    updating = 0;
}

void ComboBox::SortItems() { list->Sort(); }

void ComboBox::SelectItem(ListItem* item)
{
    if (!item) return;
    updating = 1;
    list->SelectItem(item, 0);
    list->EnsureVisible(item);
    field->SetText(item->text ? item->text : "");
    if (IsFocused() && IsEditable()) field->SelectAll();
    Invalidate(0);
    updating = 0;
}

void ComboBox::SelectByData(u32 data)
{
    ListItem* item = list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(data)), nullptr);
    if (item) SelectItem(item);
}

u32 ComboBox::GetSelectedData() const
{
    ListItem* item = list->GetCurrentItem();
    // An item's data is stored in its userData pointer. With no current item the answer is 0, the
    // same as an item whose data is 0.
    return item ? u32(reinterpret_cast<uintptr_t>(item->userData)) : 0;
}

ListItem* ComboBox::GetTopItem() const { return list->GetTopRow(); }

// Opening and closing.

void ComboBox::Expand(int byTyping)
{
    openedByTyping = byTyping ? 1 : 0;
    String text;
    // Typing picks the first row matching the field's text and reports it as chosen before the
    // list opens.
    if (byTyping && field->IsFocused() && field->GetText(&text) && !text.IsEmpty()) {
        if (ListItem* found = list->TypeAheadFind(text.c_str(), false)) {
            // A slot may close the combo box: nothing of it is touched after a closing emit.
            WindowWatch watch(this);
            itemChosen.Emit(found, u32(reinterpret_cast<uintptr_t>(found->userData)));
            if (!watch.IsAlive()) return;
        }
    }
    // The row the typing found (or the one shown as the list opens) is where looking starts.
    browsed = 0;
    // Already open (typing again, for example): only the type-ahead above runs, and no second
    // modal loop is started.
    if (!expanded) {
        expanded = 1;
        arrowButton->SetState(BUTTON_PRESSED, 1);
        if (IsEditable()) {
            Window::SetFocus(field, FOCUS_PROGRAM);
            if (!byTyping) field->SelectAll();
        }
        s32 listH = list->GetFrameHeight(), fh = FieldHeight();
        InvalidateFrame(0);
        SetContentSize(GetContentWidth(), fh + listH);
        // savedPosition is what Collapse moves back to. The second candidate is the grown frame
        // shifted up by the list's height. When it is more visible on screen, the list goes above
        // the field and the window moves up by listH.
        savedPosition = GetPosition();
        Rect here = GetFrameRect();
        Rect candidates[2] = {here, Rect{here.left, here.top - listH, here.right, here.bottom - listH}};
        if (PickMostVisibleRect(candidates, 2, WindowSystem::GetScreenRect()) == 1) {
            Layout(listH, 0);
            MoveTo(savedPosition.x, savedPosition.y - listH);
        } else {
            Layout(0, fh);
        }
        if (listChanged) {
            list->UpdateScrollRange();
            listChanged = 0;
        }
        AddFlags(WF_SHADOW);
        list->SetVisible(1);
        InvalidateFrame(0);
    }
    // RunModal blocks until EndModal, from Collapse or an outside click. When the box is still
    // alive afterwards, it is collapsed.
    if (!WindowSystem::IsOnModalStack(this, 0)) {
        // An owner may close the combo box (or its dialog) from a slot while the list is open.
        WindowWatch watch(this);
        WindowSystem::RunModal(this, kComboModal, nullptr);
        if (watch.IsAlive()) Collapse();
    }
}

void ComboBox::Collapse()
{
    // Does nothing when already closed, so the several paths that close the box may each call it.
    if (!expanded) return;
    expanded = 0;
    arrowButton->SetState(BUTTON_NORMAL, 1);
    InvalidateFrame(0);
    list->SetVisible(0);
    SetContentSize(GetContentWidth(), FieldHeight());
    RemoveFlags(WF_SHADOW);
    Layout(0, FieldHeight());
    MoveTo(savedPosition.x, savedPosition.y);
    // An emptied editable field falls back to the first row; otherwise the row current in the
    // list wins (a fixed field starts empty, and the first pick must not become the top row).
    String text;
    field->GetText(&text);
    ListItem* current = list->GetCurrentItem();
    // Example: an editable box whose field was emptied shows the top row. A fixed box shows the
    // list's current row, or the top row when none is current.
    SelectItem((IsEditable() && text.IsEmpty()) || !current ? list->GetTopRow() : current);
    // The modal loop ends only after the layout and the selection are restored, and listClosed is
    // emitted last.
    if (WindowSystem::IsOnModalStack(this, 1)) WindowSystem::EndModal(this, 0);
    listClosed.Emit();
}

// Input.

int ComboBox::HandleKey(Event* event)
{
    u32 key = event->Key();
    bool pressed = event->Action() != 0;
    switch (key) {
    case KEY_ESC:
        // Closed, the box has no use for Escape: it goes on to the dialog (its Cancel).
        if (!expanded) return 0;
        [[fallthrough]];
    case KEY_ENTER:
    case KEY_TAB:
        // Releases are consumed, so only the press acts.
        if (!pressed) return 1;
        // Enter and Tab choose the row the list was moved to (the typing chose its own row
        // already); Esc chooses nothing. The list's current item stays selected, also for Esc.
        if (key != KEY_ESC && expanded && browsed) {
            if (ListItem* item = list->GetCurrentItem()) {
                WindowWatch watch(this);
                itemChosen.Emit(item, u32(reinterpret_cast<uintptr_t>(item->userData)));
                if (!watch.IsAlive()) return 1;
            }
        }
        Collapse();
        if (key == KEY_TAB) {
            field->ClearSelection();
            // Tab moves focus onward, and Shift+Tab moves it backward.
            Window::FocusNext(this, (event->KeyModifiers() & MOD_SHIFT) != 0);
        }
        return 1;
    case KEY_UP:
    case KEY_DOWN:
        if (!pressed) return 1;
        // Up or Down opens a closed list; once it is open, they move through it.
        if (expanded)
            list->KeyEvent(event);
        else
            Expand(0);
        return 1;
    case KEY_PAGEUP:
    case KEY_PAGEDOWN:
        // A page at a time through the open list; a one-line field has no use for them.
        if (!expanded) return 0;
        if (pressed) list->KeyEvent(event);
        return 1;
    }
    return 0;
}

int ComboBox::HandleEvent(Window* target, u32 type, Event* event)
{
    if (type == EVENT_KEY && (target == this || target == field) && HandleKey(event)) return 1;
    // A click on a fixed box's label focuses the box itself, so the label never holds focus.
    if (type == EVENT_BUTTON && target == field && !IsEditable()) {
        Window::SetFocus(this, FOCUS_CLICK);
        return 1;
    }
    return Window::HandleEvent(target, type, event);
}

void ComboBox::MouseButton(Event* event)
{
    // Only presses close the list: a stray release outside must not.
    if (!expanded || !event->Pressed()) return;
    Point p = event->Pos();
    Rect f = GetFrameRect();
    // Presses inside the box's frame are left alone.
    if (p.x >= f.left && p.x < f.right && p.y >= f.top && p.y < f.bottom) return;
    if (!WindowSystem::IsOnModalStack(this, 1)) return;
    WindowSystem::EndModal(this, 0);
    // The press belongs to the window under the pointer.
    u32 payload[6] = {0, 0, 0, 0, event->Button(), 1};
    // Reposted after the modal loop ends, so the click reaches the window under the pointer.
    WindowSystem::RepostEvent(EVENT_BUTTON, payload);
}

void ComboBox::DoubleClick(Event* event) { ComboBox::MouseButton(event); }

FocusAnswer ComboBox::FocusGained(Window*, u32)
{
    Invalidate(0);
    // An editable box passes focus on to its field. All text is selected unless the list was
    // opened by typing, so typed text is not selected for overwriting.
    if (IsEditable()) {
        if (!openedByTyping) field->SelectAll();
        return FocusAnswer(uintptr_t(field));
    }
    openedByTyping = 0;
    return FOCUS_TAKEN;
}

void ComboBox::FocusLost(Window* newFocus, u32 reason)
{
    // Only Tab closes the list on losing focus; other reasons leave it open.
    if (reason == FOCUS_TAB) {
        Collapse();
        field->ClearSelection();
    }
    Window::FocusLost(newFocus, reason);
    Invalidate(0);
}

void ComboBox::FlagsChanged(u32 changed)
{
    // The enabled state is passed on to all three children. The null checks skip changes that
    // arrive before the children exist.
    if ((changed & WF_ENABLED) && field && list && arrowButton) {
        int on = IsEnabled() ? 1 : 0;
        field->SetEnabled(on);
        list->SetEnabled(on);
        arrowButton->SetEnabled(on);
    }
    Window::FlagsChanged(changed);
}

void ComboBox::DrawContent()
{
    Skin* skin = WindowSystem::GetSkin();
    if (!skin) return;
    BeginDraw(1, 0);
    s32 top = field->GetFrameInParent().top;
    Rect row = {0, top, GetContentWidth(), top + field->GetFrameHeight()};
    // A focused, closed box draws its field row as a selection; otherwise the row gets the dark
    // background.
    if (!expanded && IsFocused())
        skin->DrawSelection(row, 5);
    else
        skin->DrawDarkBackground(row);
    EndDraw();
}

// Slots.

void ComboBox::OnTextChanged()
{
    // Text set by the code (SelectItem, Clear) happens while updating is set, so only typing opens
    // the list.
    if (!updating) Expand(1);
}

void ComboBox::OnFieldFocusLost(int) { Invalidate(0); }

void ComboBox::OnButtonClicked(s32)
{
    if (expanded)
        Collapse();
    else
        Expand(0);
}

void ComboBox::OnListSelectionChanged()
{
    if (updating) return;
    // browsed lets Enter and Tab choose the row that was moved to.
    if (expanded) browsed = 1;
    // When an editable box's field is not focused, a change of selection closes the list.
    if (IsEditable() && !field->IsFocused()) Collapse();
    ListItem* item = list->GetCurrentItem();
    if (item) selectionChanged.Emit(item, u32(reinterpret_cast<uintptr_t>(item->userData)));
}

void ComboBox::OnListActivated(ListItem* item)
{
    // The box is collapsed only when the itemChosen slots left it alive.
    WindowWatch watch(this);
    if (item) itemChosen.Emit(item, u32(reinterpret_cast<uintptr_t>(item->userData)));
    if (watch.IsAlive()) Collapse();
}
