// The pickers' lists as a user's hands work them: the pointer moved over rows without a click,
// the wheel, the list keys, a click outside, the field erased or typed to name no entry; and
// what each means to the model. Moving through a list is looking: a picker stores when the
// user chooses (a click on a row, Enter or Tab on the row the keys reached, a name typed), and
// a picker whose text names no entry as it is left shows what the record holds, or stores
// what it then shows: never one entry shown and another saved.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "foundation/String.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/StructEditor.h"
#include "tagedit/Table.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

bool IsPickerKind(Control k)
{
    return k == Control::EnumPicker || k == Control::TagPicker || k == Control::SequencePicker;
}

const char* const kListKeys[] = {"Down", "Up", "Home", "End", "PageDown", "PageUp"};

int LibKeyOf(const std::string& name)
{
    if (name == "Down") return LIBKEY_DOWN;
    if (name == "Up") return LIBKEY_UP;
    if (name == "Home") return LIBKEY_HOME;
    if (name == "End") return LIBKEY_END;
    if (name == "PageDown") return LIBKEY_PAGE_DOWN;
    if (name == "PageUp") return LIBKEY_PAGE_UP;
    return -1;
}

// Whether a window is a control or inside one: a click there is not a click on nothing.
bool InControl(Window* w, Window* stop)
{
    for (Window* c = w; c && c != stop; c = c->GetParent()) {
        if (c->GetFlags() & WF_FOCUSABLE) return true;
        const char* k = c->GetClassName();
        if (!strcmp(k, "Button") || !strcmp(k, "CheckBox") || !strcmp(k, "ComboBox") || !strcmp(k, "ListWindow") ||
            !strcmp(k, "TextBox") || !strcmp(k, "SubStructArrayEdit"))
            return true;
    }
    return false;
}

}  // namespace

int ExploreRun::EntryIndex(int depth, int item, u32 value) const
{
    const auto entries = EntriesOf(depth, item);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].first == value) return int(i);
    return -1;
}

void ExploreRun::OpenList(int depth, int item)
{
    if (list.open && list.depth == depth && list.item == item) return;
    list = ListView();
    list.open = true;
    list.depth = depth;
    list.item = item;
    list.highlight = EntryIndex(depth, item, ShownEntry(depth, item));
}

void ExploreRun::CloseList() { list = ListView(); }

// A picker left with a text that names no entry: it shows the record's entry again, or it
// stores the entry it shows (with "*"); the model takes the product's word only between those.
void ExploreRun::LeaveNameless()
{
    ComboBox* combo = static_cast<ComboBox*>(ControlOf(list.depth, list.item));
    if (!combo || combo->IsExpanded()) return;
    const u32 shown = combo->GetSelectedData();
    if (EntryIndex(list.depth, list.item, shown) >= 0 && shown != ShownEntry(list.depth, list.item))
        Choose(list.depth, list.item, shown);
}

// Text that is the start of no entry's name, in any case: its first letter starts none.
std::string ExploreRun::JunkText(int depth, int item)
{
    const auto entries = EntriesOf(depth, item);
    std::string letters;
    for (char c = 'a'; c <= 'z'; ++c) {
        bool starts = false;
        for (const auto& e : entries) starts = starts || (!e.second.empty() && tolower(u8(e.second[0])) == c);
        if (!starts) letters += c;
    }
    if (letters.empty()) return "";
    std::string t(1, letters[random.Below(u32(letters.size()))]);
    if (random.Chance(50)) t[0] = char(toupper(u8(t[0])));
    // A second letter unlike the first: a repeated letter steps through the entries it starts.
    for (u32 n = random.Below(3); n > 0; --n) {
        char c = char('a' + random.Below(26));
        if (tolower(u8(c)) == tolower(u8(t.back()))) c = c == 'z' ? 'y' : char(c + 1);
        t += c;
    }
    return t;
}

// A point of the dialog in front where a click lands on no control.
bool ExploreRun::BlankPoint(Point* out) const
{
    const int top = int(frames.size()) - 1;
    Window* in = frames[size_t(top)].editor;
    if (top == 0 && subDialogOpen && frames[0].editor) in = frames[0].editor->SubDialogAt(0);
    if (!in) return false;
    Window* root = WindowSystem::GetLayerRoot(-1);
    const Rect r = in->GetFrameRect();
    for (s32 y = r.top + 8; y < r.bottom - 4; y += 5)
        for (s32 x = r.left + 6; x < r.right - 4; x += 9) {
            u32 part = 0;
            const Point p{x, y};
            Window* under = root ? WindowSystem::FindWindowAt(root->GetFirstChild(), p, &part) : nullptr;
            if (!under || part != 1 || (under != in && !in->Contains(under)) || InControl(under, in)) continue;
            *out = p;
            return true;
        }
    return false;
}

void ExploreRun::OfferListActions(const Observation& o, const std::function<void(u32, Act)>& offer)
{
    const auto make = [](auto&&... args) { return MakeAct(std::forward<decltype(args)>(args)...); };
    if (o.expandedDepth >= 0) {
        const u32 rows = u32(EntriesOf(o.expandedDepth, o.expandedItem).size());
        if (rows) offer(14, make("hover", 0, -1, int(random.Below(rows)), ""));
        offer(3, make("lwheel", 0, -1, random.Chance(50) ? 1 : -1, ""));
        if (!list.looked) offer(14, make("lkey", 0, -1, 0, kListKeys[random.Below(random.Chance(60) ? 2 : 6)]));
        offer(5, make("away", 0, -1, 0, ""));
        offer(2, make("erase", 0, -1, 0, ""));
        if (o.expandedDepth == int(frames.size()) - 1) {
            ComboBox* combo = static_cast<ComboBox*>(ControlOf(o.expandedDepth, o.expandedItem));
            String shown;
            if (combo) combo->field->GetText(&shown);
            offer(3, make("pedit", 0, -1, 0, PickerEditKeys(shown.c_str())));
        }
        const std::string junk = JunkText(o.expandedDepth, o.expandedItem);
        if (!junk.empty()) offer(2, make("junk", 0, -1, 0, junk));
        return;
    }
    const int top = int(frames.size()) - 1;
    if (o.focusDepth == top && IsPickerKind(KindOf(o.focusDepth, o.focusItem))) {
        ComboBox* combo = static_cast<ComboBox*>(ControlOf(o.focusDepth, o.focusItem));
        String shown;
        if (combo) combo->field->GetText(&shown);
        offer(6, make("pedit", 0, -1, 0, PickerEditKeys(shown.c_str())));
        offer(5, make("lkey", 0, -1, 0, kListKeys[random.Below(6)]));
        offer(4, make("erase", 0, -1, 0, ""));
        const std::string junk = JunkText(o.focusDepth, o.focusItem);
        if (!junk.empty()) offer(4, make("junk", 0, -1, 0, junk));
    }
    const Frame& f = frames[size_t(top)];
    for (size_t i = 0; i < f.layout->items.size(); ++i) {
        if (top == 0 && f.layout->items[i].subDialog != (subDialogOpen ? 0 : -1)) continue;
        if (!IsPickerKind(KindOf(top, int(i)))) continue;
        offer(1, make("wheel", top, int(i), random.Chance(50) ? 1 : -1, ""));
    }
}

// The middle of row `row` of the open picker's list on screen; out of sight, the list is
// scrolled to it first, as the user scrolls to it (scrolling is looking too).
bool ExploreRun::OpenListRowPoint(u32 row, Point* at)
{
    if (before.expandedDepth < 0) return false;
    ComboBox* combo = static_cast<ComboBox*>(ControlOf(before.expandedDepth, before.expandedItem));
    ListItem* item = combo ? combo->list->ItemAtRow(row) : nullptr;
    Rect r;
    if (!item) return false;
    combo->list->EnsureVisible(item);
    if (!combo->list->GetCellRect(item, 0, &r, -1)) return false;
    combo->list->ContentToScreenRects(&r, 1);
    *at = Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return true;
}

bool ExploreRun::ScriptList(const Act& a)
{
    const Observation& o = before;
    const int top = int(frames.size()) - 1;
    if (a.verb == "hover") {
        Point at{};
        if (!OpenListRowPoint(u32(a.arg), &at)) return false;
        FakeOsMousePos(at.x, at.y);
        return true;
    }
    if (a.verb == "lwheel" || a.verb == "wheel") {
        Window* over = nullptr;
        if (a.verb == "lwheel") {
            if (o.expandedDepth < 0) return false;
            ComboBox* combo = static_cast<ComboBox*>(ControlOf(o.expandedDepth, o.expandedItem));
            over = combo ? combo->list : nullptr;
        } else {
            if (o.expandedDepth >= 0 || a.depth != top || !IsPickerKind(KindOf(a.depth, a.item))) return false;
            if (top == 0 && frames[0].layout->items[size_t(a.item)].subDialog != (subDialogOpen ? 0 : -1)) return false;
            ComboBox* combo = static_cast<ComboBox*>(ControlOf(a.depth, a.item));
            over = combo && combo->IsShownInTree() ? combo->field : nullptr;
        }
        if (!over) return false;
        const Point c = Center(over);
        FakeOsMousePos(c.x, c.y);
        FakeOsEndStep();
        FakeOsScroll(0, a.arg);
        return true;
    }
    if (a.verb == "lkey") {
        const int key = LibKeyOf(a.text);
        if (key < 0) return false;
        if (o.expandedDepth < 0 && !(o.focusDepth == top && IsPickerKind(KindOf(o.focusDepth, o.focusItem))))
            return false;
        if (o.expandedDepth >= 0 && list.looked) return false;
        Tap(key);
        return true;
    }
    if (a.verb == "away") {
        Point p;
        if (o.expandedDepth < 0 || !BlankPoint(&p)) return false;
        ClickAt(p);
        return true;
    }
    if (a.verb == "pedit") {
        const bool open = o.expandedDepth >= 0;
        const int depth = open ? o.expandedDepth : o.focusDepth, item = open ? o.expandedItem : o.focusItem;
        if (depth != top || !IsPickerKind(KindOf(depth, item)) || (open && list.looked)) return false;
        ComboBox* combo = static_cast<ComboBox*>(ControlOf(depth, item));
        String text;
        combo->field->GetText(&text);
        pickerEditFrom = text.c_str();
        return ScriptEdit(a.text);
    }
    if (a.verb == "erase" || a.verb == "junk") {
        const bool open = o.expandedDepth >= 0;
        if (!open && !(o.focusDepth == top && IsPickerKind(KindOf(o.focusDepth, o.focusItem)))) return false;
        if (a.verb == "junk" && a.text.empty()) return false;
        Tap(LIBKEY_A, false, true);
        FakeOsEndStep();
        if (a.verb == "erase") {
            Tap(LIBKEY_BACKSPACE);
            FakeOsEndStep();
        } else {
            for (char c : a.text) {
                FakeOsChar(u8(c), 0);
                FakeOsEndStep();
            }
        }
        return true;
    }
    return false;
}

// What a list action means; false when the action is not one of them.
bool ExploreRun::CompleteList(const Act& a, const Observation&)
{
    const Observation& o = before;
    if (a.verb == "hover" || a.verb == "lwheel") {
        if (!list.open) return true;
        if (a.verb == "lwheel") {
            // The rows move under a pointer that stays: which one it rests on is the list's.
            list.looked = true;
        } else if (!list.looked) {
            // The pointer moves the list to its row, as the keys do: Enter and Tab choose it.
            // (After the wheel, whether the list moved is its own word until it closes.)
            if (a.arg != list.highlight) {
                list.highlight = a.arg;
                list.keysMoved = true;
                list.nameless = false;
            }
        }
        return true;
    }
    if (a.verb == "wheel") return true;  // over a closed picker: nothing changes
    if (a.verb == "lkey") {
        if (o.expandedDepth < 0) {
            // A closed picker: Up and Down open its list on the entry it shows; the others
            // move the field's caret.
            if (a.text == "Up" || a.text == "Down") OpenList(o.focusDepth, o.focusItem);
            return true;
        }
        if (!list.open) return true;
        // Home and End belong to the field's caret, open list or not.
        if (a.text == "Home" || a.text == "End") return true;
        const int n = int(EntriesOf(list.depth, list.item).size());
        const int page = std::min(16, n + 1);
        int h = list.highlight < 0 ? 0 : list.highlight;
        if (a.text == "Down") h += 1;
        else if (a.text == "Up") h -= 1;
        else if (a.text == "PageDown") h += page;
        else if (a.text == "PageUp") h -= page;
        h = std::max(0, std::min(n - 1, h));
        // A key that moves nowhere (Up on the first row) changes nothing, not even a text
        // typed to name no entry.
        if (h == list.highlight) return true;
        list.highlight = h;
        list.keysMoved = true;
        list.nameless = false;
        return true;
    }
    if (a.verb == "away") {
        if (list.open && list.nameless) {
            LeaveNameless();
        }
        CloseList();
        return true;
    }
    if (a.verb == "pedit") {
        const int depth = o.expandedDepth >= 0 ? o.expandedDepth : o.focusDepth;
        const int item = o.expandedDepth >= 0 ? o.expandedItem : o.focusItem;
        const std::string want = PickerEdited(depth, item, pickerEditFrom, a.text);
        ComboBox* combo = static_cast<ComboBox*>(ControlOf(depth, item));
        String text;
        if (combo) combo->field->GetText(&text);
        // The keys make the field's text; the picker does not write over it while its list is open.
        if (combo && combo->IsExpanded() && boxes.empty() && want != text.c_str())
            Fail("picker rewritten", "a picker's field reads '" + std::string(text.c_str()) + "' after the keys '" + a.text +
                                         "' edited '" + pickerEditFrom + "', the user expects '" + want + "'");
        return true;
    }
    if (a.verb == "erase" || a.verb == "junk") {
        const int depth = o.expandedDepth >= 0 ? o.expandedDepth : o.focusDepth;
        const int item = o.expandedDepth >= 0 ? o.expandedItem : o.focusItem;
        // Erasing a field already empty changes nothing: the row the keys reached stands.
        if (a.verb == "erase" && o.expandedDepth >= 0 && o.expandedText.empty()) return true;
        OpenList(depth, item);
        if (a.verb == "junk") PickerTyped(depth, item, a.text);
        list.nameless = true;
        list.keysMoved = false;
        return true;
    }
    return false;
}

}  // namespace xstruct
