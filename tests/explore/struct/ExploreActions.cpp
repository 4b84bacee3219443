// The user's repertoire: which actions apply to what the screen shows, a seeded choice among
// them, and each one scripted as keys and clicks into the fake OS layer.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <sstream>

#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "platform/Clipboard.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/Table.h"
#include "tagedit/TagStructEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

Window* FindButton(Window* in, const char* title)
{
    for (Window* c = in ? in->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
        if (!strcmp(c->GetClassName(), "Button") && c->GetTitle() && !strcmp(c->GetTitle(), title)) return c;
        if (Window* inner = FindButton(c, title)) return inner;
    }
    return nullptr;
}

bool Usable(Window* w) { return w && w->IsShownInTree() && w->IsEnabled(); }

constexpr int kKeyS = LIBKEY_A + ('S' - 'A');
constexpr int kKeyV = LIBKEY_A + ('V' - 'A');
constexpr int kKeyW = LIBKEY_A + ('W' - 'A');

// Whether a click on w moves the keys there (and so away from the field that has them).
bool TakesFocus(Window* w)
{
    for (Window* c = w; c; c = c->GetParent())
        if (c->GetFlags() & WF_FOCUSABLE) return c != WindowSystem::GetFocus() && !c->Contains(WindowSystem::GetFocus());
    return false;
}

}  // namespace

void ExploreRun::Tap(int key, bool shift, bool ctrl)
{
    if (ctrl) FakeOsKey(LIBKEY_LEFT_CONTROL, LIBACTION_PRESS);
    if (shift) FakeOsKey(LIBKEY_LEFT_SHIFT, LIBACTION_PRESS);
    FakeOsKey(key, LIBACTION_PRESS);
    FakeOsKey(key, LIBACTION_RELEASE);
    if (shift) FakeOsKey(LIBKEY_LEFT_SHIFT, LIBACTION_RELEASE);
    if (ctrl) FakeOsKey(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
}

// The pointer moves in a step of its own: a press goes to the window it was last seen over.
void ExploreRun::ClickAt(Point p, bool twice)
{
    u32 part = 0;
    Window* root = WindowSystem::GetLayerRoot(-1);
    Window* under = root ? WindowSystem::FindWindowAt(root->GetFirstChild(), p, &part) : nullptr;
    clickMovesFocus = under && TakesFocus(under);
    FakeOsMousePos(p.x, p.y);
    FakeOsEndStep();
    for (int k = 0; k < (twice ? 2 : 1); ++k) {
        FakeOsMouseButton(0, LIBACTION_PRESS);
        FakeOsMouseButton(0, LIBACTION_RELEASE);
    }
}

Point ExploreRun::Center(Window* w)
{
    const Rect r = w->GetFrameRect();
    return Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

Window* ExploreRun::ControlOf(int depth, int item) const
{
    if (depth < 0 || size_t(depth) >= frames.size() || !frames[size_t(depth)].editor) return nullptr;
    StructEditor* se = frames[size_t(depth)].editor;
    if (item < 0 || u32(item) >= se->ControlCount()) return nullptr;
    return se->ControlAt(u32(item))->GetControl();
}

// An entry of the picker, and the start of its name a user types to get it: at least as much
// as tells it from every other entry, at times all of it, at times in other case.
std::string ExploreRun::PickerEntryText(int depth, int item, std::string* typed)
{
    const auto entries = EntriesOf(depth, item);
    if (entries.empty()) return "";
    const std::string& name = entries[random.Below(u32(entries.size()))].second;
    auto lower = [](std::string s) {
        for (char& c : s) c = char(tolower(u8(c)));
        return s;
    };
    size_t unique = name.size();
    for (size_t n = 1; n <= name.size(); ++n) {
        bool alone = true;
        for (const auto& e : entries)
            if (e.second != name && lower(e.second).compare(0, n, lower(name).substr(0, n)) == 0) alone = false;
        if (alone) {
            unique = n;
            break;
        }
    }
    const size_t n = unique + random.Below(u32(name.size() - unique + 1));
    *typed = name.substr(0, n);
    if (random.Chance(20)) *typed = lower(*typed);
    return name;
}

// Text a user types into a number field: digits, a sign, a point, a value at an end of the
// range or just past it, now and then a stray letter.
std::string ExploreRun::FieldText(bool keep)
{
    const Observation& o = before;
    std::string lo, hi;
    if (o.focusDepth >= 0) RangeText(o.focusDepth, o.focusItem, &lo, &hi);
    const u32 roll = random.Below(100);
    // A bound moved far takes the ranges of the members it bounds away from 0, where a value
    // between is let through while typing and kept unstored.
    if (o.focusDepth >= 0 && roll < 40 && !keep) {
        const Place p = PlaceOf(o.focusDepth, o.focusItem);
        bool bound = false;
        for (const Frame& f : frames)
            for (const ScopeFrame& sf : f.scope)
                for (const Member& m : sf.def->members) bound = bound || (p.found && m.lowerBound == p.member->name);
        // (A bound of few bits reaches far only at an end of its own range.)
        static const char* const kFar[] = {"40000", "100000", "-70000", "1000000"};
        if (bound && !hi.empty() && strtod(hi.c_str(), nullptr) < 40000) return random.Chance(60) ? lo : hi;
        if (bound && roll < 25) return kFar[random.Below(4)];
    }
    // Between 0 and the near end of a range that does not hold 0 (0 itself too): let through
    // while typing, and kept when the program takes the focus.
    const double a = strtod(lo.c_str(), nullptr), b = strtod(hi.c_str(), nullptr);
    const u32 between = keep ? 100 : (!lo.empty() && a >= 1) || (!hi.empty() && b <= -1) ? 40 : 15;
    if (roll < between && !lo.empty() && a >= 1) return std::to_string(random.Chance(30) ? 0 : s64(a / 2));
    if (roll < between && !hi.empty() && b <= -1) return std::to_string(random.Chance(30) ? 0 : s64(b / 2));
    if (roll < 12 && !lo.empty()) return lo;
    if (roll < 24 && !hi.empty()) return hi;
    if (roll < 30 && !hi.empty()) return hi + "9";
    if (roll < 34) return "-";
    if (roll < 37) return "";
    std::string t;
    if (random.Chance(25)) t += '-';
    const u32 digits = 1 + random.Below(random.Chance(20) ? 7 : 3);
    for (u32 i = 0; i < digits; ++i) t += char('0' + random.Below(10));
    if (random.Chance(30)) {
        t += '.';
        for (u32 i = random.Below(4); i > 0; --i) t += char('0' + random.Below(10));
    }
    if (random.Chance(6)) t.insert(random.Below(u32(t.size() + 1)), 1, "xa ,"[random.Below(4)]);
    return t;
}

std::string ExploreRun::Describe(const Act& a) const
{
    auto itemName = [&](int depth, int item) -> std::string {
        if (depth < 0 || size_t(depth) >= frames.size() || item < 0 ||
            size_t(item) >= frames[size_t(depth)].layout->items.size())
            return "?";
        const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
        std::string s = "'" + it.target + "'";
        if (it.hasBit) s += " bit " + std::to_string(it.bit);
        else if (it.index) s += "[" + std::to_string(it.index) + "]";
        if (it.subDialog >= 0) s += " in More";
        if (depth) s += " of the nested " + frames[size_t(depth)].def->name;
        return s;
    };
    const Observation& o = before;
    if (a.verb == "click") return "click " + itemName(a.depth, a.item);
    if (a.verb == "arrow") return "open the list of " + itemName(a.depth, a.item);
    if (a.verb == "row") return "click row " + std::to_string(a.arg) + " of the list of " + itemName(o.expandedDepth, o.expandedItem);
    if (a.verb == "type") return "type '" + a.text + "' into " + itemName(o.focusDepth, o.focusItem);
    if (a.verb == "paste") return "paste '" + a.text + "' into " + itemName(o.focusDepth, o.focusItem);
    if (a.verb == "key" && a.text == "Escape") {
        if (o.expandedDepth >= 0) return "Escape in the list of " + itemName(o.expandedDepth, o.expandedItem);
        if (frames.size() > 1) return "Escape in nested editor " + std::to_string(frames.size() - 1);
        return subDialogOpen ? "Escape in More" : "Escape in the editor";
    }
    if (a.verb == "key") return a.text;
    if (a.verb == "notes") return a.arg == 2 ? "double-click the other window" : "click the other window";
    if (a.verb == "tabtour") return "Tab 80 times round the dialog";
    if (a.verb == "ctrls") {
        const Control k = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
        return std::string("Ctrl+S") + (k == Control::IntField || k == Control::NumberField ? " while a field has the keys" : "");
    }
    if (a.verb == "edit") return "keys '" + a.text + "' in " + itemName(o.focusDepth, o.focusItem);
    if (a.verb == "pedit") {
        const int depth = o.expandedDepth >= 0 ? o.expandedDepth : o.focusDepth;
        const int item = o.expandedDepth >= 0 ? o.expandedItem : o.focusItem;
        // A text that ends in a letter typed twice and names no entry (the list's type-ahead
        // steps through the entries of that letter then) is told apart, to be avoided.
        std::string doubled;
        if (ComboBox* combo = depth >= 0 ? dynamic_cast<ComboBox*>(ControlOf(depth, item)) : nullptr) {
            String from;
            combo->field->GetText(&from);
            std::stringstream in(a.text);
            std::vector<std::string> keys;
            for (std::string k; in >> k;) keys.push_back(k);
            std::vector<std::string> steps;
            EditedText(from.c_str(), keys, false, true, &steps);
            for (size_t i = 1; i < steps.size(); ++i) {
                const std::string& t = steps[i];
                if (t.size() >= 2 && tolower(u8(t[t.size() - 1])) == tolower(u8(t[t.size() - 2])) &&
                    FindTyped(depth, item, t, -1) < 0)
                    doubled = " ending in a letter typed twice";
            }
        }
        return "keys '" + a.text + "' in the field of " + itemName(depth, item) + doubled;
    }
    if (a.verb == "world") return DescribeWorld(a);
    if (a.verb == "quit") {
        static const char* const kQuit[] = {"Quit", "Don't Quit", "Escape"};
        static const char* const kSave[] = {"Save", "Discard", "Cancel", "Escape"};
        return std::string("the program's close request") +
               (frames.size() > 1 ? " over nested editor " + std::to_string(frames.size() - 1) : "") + ", answering " +
               kQuit[(a.arg / 4) % 3] + ", then " + kSave[a.arg % 4];
    }
    if (a.verb == "ctrlw") return "Ctrl+W in the nested editor";
    if (a.verb == "closebox") return std::string("the editor's close box, answering ") + (a.arg == 0 ? "Save" : a.arg == 1 ? "Discard" : a.arg == 2 ? "Cancel" : "Escape");
    if (a.verb == "close") return std::string("Ctrl+W, answering ") + (a.arg == 0 ? "Save" : a.arg == 1 ? "Discard" : a.arg == 2 ? "Cancel" : "Escape");
    if (a.verb == "topok") return "OK of the editor";
    if (a.verb == "topcancel") return "Cancel of the editor";
    if (a.verb == "ok") return "OK of the nested editor";
    if (a.verb == "cancel") return "Cancel of the nested editor";
    if (a.verb == "more") return "open More";
    if (a.verb == "closesub") return a.arg ? "close More by its close box" : "close More by Ctrl+W";
    if (a.verb == "hover") return "move the pointer over row " + std::to_string(a.arg) + " of the list of " + itemName(o.expandedDepth, o.expandedItem);
    if (a.verb == "lwheel") return "turn the wheel " + std::string(a.arg > 0 ? "up" : "down") + " in the list of " + itemName(o.expandedDepth, o.expandedItem);
    if (a.verb == "wheel") return "turn the wheel " + std::string(a.arg > 0 ? "up" : "down") + " over " + itemName(a.depth, a.item);
    if (a.verb == "lkey") return a.text + (o.expandedDepth >= 0 ? " in the list of " + itemName(o.expandedDepth, o.expandedItem) : " in " + itemName(o.focusDepth, o.focusItem));
    if (a.verb == "away") return "click beside the list of " + itemName(o.expandedDepth, o.expandedItem);
    if (a.verb == "erase") return "erase the text of " + itemName(o.expandedDepth >= 0 ? o.expandedDepth : o.focusDepth, o.expandedDepth >= 0 ? o.expandedItem : o.focusItem);
    if (a.verb == "junk") return "type '" + a.text + "', no entry's name, into " + itemName(o.expandedDepth >= 0 ? o.expandedDepth : o.focusDepth, o.expandedDepth >= 0 ? o.expandedItem : o.focusItem);
    if (a.verb == "select") return "select row " + std::to_string(a.arg) + " of " + itemName(a.depth, a.item);
    if (a.verb == "open") return "double-click row " + std::to_string(a.arg) + " of " + itemName(a.depth, a.item);
    return a.verb + " " + itemName(a.depth, a.item);
}

Act ExploreRun::Choose()
{
    const Observation& o = before = Observe();
    std::vector<Act> options;
    std::vector<u32> weights;
    auto offer = [&](u32 weight, Act a) {
        options.push_back(a);
        weights.push_back(weight);
    };
    const auto make = [](auto&&... args) { return MakeAct(std::forward<decltype(args)>(args)...); };
    const int top = int(frames.size()) - 1;
    // Text kept unstored in a field is where faults hide: the user often goes on from it, to
    // another window and to other controls of the same element.
    std::vector<u32> keptElements;
    for (size_t d = 0; d < frames.size(); ++d)
        for (size_t i = 0; i < frames[d].fields.size(); ++i)
            if (IsKept(int(d), int(i))) keptElements.push_back(ElementAt(int(d), int(i)));
    const bool focusKept = o.focusDepth >= 0 && IsKept(o.focusDepth, o.focusItem);
    std::vector<const Member*> keptMembers;
    for (size_t d = 0; d < frames.size(); ++d)
        for (size_t i = 0; i < frames[d].fields.size(); ++i)
            if (IsKept(int(d), int(i))) keptMembers.push_back(PlaceOf(int(d), int(i)).member);
    auto boost = [&](int depth, int item) -> u32 {
        if (keptElements.empty() || KindOf(depth, item) == Control::Array || KindOf(depth, item) == Control::Button ||
            KindOf(depth, item) == Control::None)
            return 0;
        const u32 at = ElementAt(depth, item);
        for (u32 e : keptElements)
            if (e == at) return 25;
        // Another element of a member with text kept in one: typing there must leave it be.
        for (const Member* m : keptMembers)
            if (m == PlaceOf(depth, item).member) return 12;
        return 0;
    };
    // With text kept, nested editors (and editors inside them) are where Cancel must give it
    // back: they open more often.
    const u32 deeper = keptElements.empty() ? 0 : 8;
    // Text kept in an array's count field: Add and Duplicate write the count, and their
    // Cancel must give the text back.
    auto countKept = [&](int depth, int item) {
        const Frame& f = frames[size_t(depth)];
        const Place count = FindInScope(f.scope, PlaceOf(depth, item).member->runtimeCount);
        if (!count.found) return false;
        // (Text kept in the field with the keys is refused or dropped as Add takes them.)
        const u32 at = count.base + count.member->offset;
        for (size_t d = 0; d < frames.size(); ++d)
            for (size_t i = 0; i < frames[d].fields.size(); ++i)
                if (IsKept(int(d), int(i)) && ElementAt(int(d), int(i)) == at &&
                    !(int(d) == o.focusDepth && int(i) == o.focusItem))
                    return true;
        return false;
    };
    // A field whose range does not hold 0, with no text kept: a small value typed there is
    // let through and kept unstored.
    // A bound too: moved, it takes the ranges of the members it bounds off 0. An array's count
    // the most (text kept there is what Add and Duplicate displace).
    auto keepable = [&](int depth, int item) -> u32 {
        if (IsKept(depth, item)) return 0;
        const Place p = PlaceOf(depth, item);
        if (!p.found) return 0;
        bool count = false, bound = false, boundsCount = false;
        for (const Frame& f : frames)
            for (const ScopeFrame& sf : f.scope)
                for (const Member& m : sf.def->members) {
                    count = count || m.runtimeCount == p.member->name;
                    if (m.lowerBound != p.member->name) continue;
                    bound = true;
                    for (const Member& c : sf.def->members) boundsCount = boundsCount || c.runtimeCount == m.name;
                }
        if (bound) return boundsCount ? 20 : 4;
        std::string lo, hi;
        RangeText(depth, item, &lo, &hi);
        if ((lo.empty() || strtod(lo.c_str(), nullptr) < 1) && (hi.empty() || strtod(hi.c_str(), nullptr) > -1)) return 0;
        return count ? 40 : 6;
    };
    // With text kept, the way to an editor two deep (an element whose editor opens editors of
    // its own, and the editor inside it): a Cancel there gives back what the edits inside
    // displaced at every level below.
    auto twoDeep = [&](int depth, int item) -> u32 {
        if (keptElements.empty()) return 0;
        if (depth > 0) return 30;
        const Place p = PlaceOf(depth, item);
        if (!p.found || !p.member->nested) return 0;
        for (const Member& m : p.member->nested->members)
            if (m.type == "substruct") return 20;
        return 0;
    };
    // Kept text the editor in front displaced (an edit of its element there, a count written):
    // its Cancel must give it back.
    bool displaced = false;
    if (top > 0)
        for (size_t j = 0; j < frames[size_t(top)].backupFields.size(); ++j)
            for (size_t k = 0; k < frames[size_t(top)].backupFields[j].size(); ++k) {
                const FieldState& was = frames[size_t(top)].backupFields[j][k];
                const FieldState& now = frames[j].fields[k];
                if (was.literal && was.pending && !(now.literal && now.pending && now.text == was.text)) displaced = true;
            }
    // A field typed into that holds another value than the one it took the keys with: the
    // program showing the record again (a save, a collection changed) must not move what an
    // emptied field falls back to.
    bool typedAway = false;
    if (o.focusDepth == top && o.expandedDepth < 0 &&
        (KindOf(o.focusDepth, o.focusItem) == Control::IntField || KindOf(o.focusDepth, o.focusItem) == Control::NumberField)) {
        const FieldState& s = frames[size_t(o.focusDepth)].fields[size_t(o.focusItem)];
        const Item& it = frames[size_t(o.focusDepth)].layout->items[size_t(o.focusItem)];
        typedAway = s.literal && !s.pending && record.Raw(PlaceOf(o.focusDepth, o.focusItem), it.index) != s.heldRaw;
    }
    OfferListActions(o, offer);
    if (o.expandedDepth < 0) offer(typedAway ? 15 : 3, ChooseWorldChange());
    if (o.expandedDepth >= 0) {
        ComboBox* combo = static_cast<ComboBox*>(ControlOf(o.expandedDepth, o.expandedItem));
        const u32 rows = combo ? combo->list->GetItemCount() : 0;
        if (rows) offer(40, make("row", o.expandedDepth, o.expandedItem, int(random.Below(rows))));
        // After the wheel, which row is current is the list's: Enter and Tab wait for the
        // pointer or a key to put it on a row again.
        if (!list.looked) {
            offer(12, make("key", 0, -1, 0, "Enter"));
            offer(6, make("key", 0, -1, 0, "Tab"));
            offer(3, make("key", 0, -1, 0, "ShiftTab"));
        }
        offer(8, make("key", 0, -1, 0, "Escape"));
    } else {
        // The controls in front: the nested editor on top, the sub-dialog, or the editor.
        const Frame& f = frames[size_t(top)];
        for (size_t i = 0; i < f.layout->items.size(); ++i) {
            const int item = int(i);
            if (top == 0 && f.layout->items[i].subDialog != (subDialogOpen ? 0 : -1)) continue;
            Window* w = ControlOf(top, item);
            if (!w || !w->IsShownInTree()) continue;
            switch (KindOf(top, item)) {
            case Control::IntField:
            case Control::NumberField:
                offer(7 + boost(top, item) + keepable(top, item), make("click", top, item));
                break;
            case Control::BitBox:
                offer(5 + boost(top, item), make("click", top, item));
                break;
            case Control::EnumPicker:
            case Control::TagPicker:
            case Control::SequencePicker:
                offer(5, make("click", top, item));
                offer(4, make("arrow", top, item));
                break;
            case Control::Button:
                offer(2 + deeper + twoDeep(top, item), make("click", top, item));
                break;
            case Control::Array: {
                SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(w);
                const u32 rows = arr->GetList()->GetItemCount();
                if (rows) {
                    offer(4, make("select", top, item, int(random.Below(rows))));
                    offer(2 + deeper + twoDeep(top, item), make("open", top, item, int(random.Below(rows))));
                }
                const u32 count = countKept(top, item) ? 200 : 0;
                offer(2 + deeper / 4 + count, make("add", top, item));
                offer(2, make("delete", top, item));
                offer(2 + count / 2, make("dup", top, item));
                break;
            }
            case Control::None:
                break;
            }
        }
        const Control focused = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
        if (focused == Control::Array && o.focusDepth == top && o.focusInList) {
            offer(4, make("key", 0, -1, 0, "Down"));
            offer(3, make("key", 0, -1, 0, "Enter"));
            offer(3, make("key", 0, -1, 0, "Delete"));
        }
        if (focused == Control::IntField || focused == Control::NumberField) {
            offer(60, make("type", 0, -1, 0, FieldText()));
            if (typedAway) {
                offer(30, make("type", 0, -1, 0, random.Chance(50) ? "-" : ""));
                if (top == 0 && !subDialogOpen) offer(30, make("ctrls"));
            }
            // Typed into an element whose text is kept in another field: that text gives way.
            if (!focusKept && boost(o.focusDepth, o.focusItem) >= 25) offer(100, make("type", 0, -1, 0, FieldText()));
            // An array's count whose range does not hold 0: a value let through and kept there.
            if (keepable(o.focusDepth, o.focusItem) >= 40) offer(150, make("type", 0, -1, 0, FieldText(true)));
            offer(5, make("paste", 0, -1, 0, FieldText()));
            offer(16, make("edit", 0, -1, 0, EditKeys(focused == Control::IntField)));
            offer(3, make("key", 0, -1, 0, "Enter"));
        } else if ((focused == Control::BitBox || focused == Control::Button) && o.focusDepth == top) {
            offer(8, make("key", 0, -1, 0, "Space"));
        } else if (focused == Control::EnumPicker || focused == Control::TagPicker || focused == Control::SequencePicker) {
            std::string typed;
            PickerEntryText(o.focusDepth, o.focusItem, &typed);
            if (!typed.empty()) offer(40, make("type", 0, -1, 0, typed));
        }
        if (o.focusDepth >= 0 || o.focusInNotes) {
            offer(8, make("key", 0, -1, 0, "Tab"));
            offer(4, make("key", 0, -1, 0, "ShiftTab"));
        }
        if (!subDialogOpen && !quitPending) offer(top > 0 ? 5 : 1, make("quit", 0, -1, int(random.Below(12))));
        if (top > 0) {
            // Cancel must give back what its editor displaced: more often so with text kept.
            offer(4, make("ok"));
            offer(3 + deeper / 2 + (displaced ? 30 : 0), make("cancel"));
            offer(2 + deeper / 4 + (displaced ? 10 : 0), make("key", 0, -1, 0, "Escape"));
            offer(1, make("ctrls"));
            offer(1, make("ctrlw"));
        } else if (subDialogOpen) {
            offer(4, make("closesub", 0, -1, int(random.Below(2))));
            offer(1, make("key", 0, -1, 0, "Escape"));
            offer(1, make("ctrls"));
        } else {
            offer(1, make("key", 0, -1, 0, "Escape"));
            offer(2, make("closebox", 0, -1, int(random.Below(4))));
            offer(1, make("tabtour"));
            offer(5, make("more"));
            offer(5, make("ctrls"));
            offer(5, make("close", 0, -1, int(random.Below(4))));
            offer(1, make("topok"));
            offer(1, make("topcancel"));
            // A value out of range kept as the program takes the keys (F11) stays, where a click
            // elsewhere has it refused: F11 is the way on to what that text must survive.
            std::string range;
            const bool keptValue = focusKept && KeptOutOfRange(o.focusDepth, o.focusItem, &range);
            offer(keptValue ? 300 : focusKept ? 40 : 3, make("key", 0, -1, 0, "F11"));
            offer(focusKept ? 10 : 2, make("notes"));
        }
    }
    u32 total = 0;
    for (u32 w : weights) total += w;
    u32 roll = random.Below(total);
    for (size_t i = 0; i < options.size(); ++i) {
        if (roll < weights[i]) return options[i];
        roll -= weights[i];
    }
    return make("key", 0, -1, 0, "Tab");
}

bool ExploreRun::TidyAction(Act* a)
{
    const Observation o = Observe();
    a->depth = 0;
    a->item = -1;
    a->arg = 0;
    a->text.clear();
    if (++tidies > 40) {
        Fail("tidy", "the dialogs do not end: Escape, Cancel and the close box leave them open");
        return false;
    }
    if (o.expandedDepth >= 0) {
        a->verb = "key";
        a->text = "Escape";
    } else if (frames.size() > 1) {
        a->verb = "cancel";
    } else if (subDialogOpen) {
        a->verb = "closesub";
    } else if (!finalSaved) {
        finalSaved = true;
        a->verb = "ctrls";
    } else {
        return false;
    }
    return true;
}

bool ExploreRun::Script(const Act& a)
{
    const Observation& o = before;
    const int top = int(frames.size()) - 1;
    const bool modal = top > 0 || subDialogOpen || o.expandedDepth >= 0;
    clickMovesFocus = false;
    auto typeInto = [&](const std::string& text) {
        Tap(LIBKEY_A, false, true);
        FakeOsEndStep();
        for (char c : text) {
            FakeOsChar(u8(c), 0);
            FakeOsEndStep();
        }
    };
    if (a.verb == "click" || a.verb == "arrow") {
        if (a.depth != top || o.expandedDepth >= 0) return false;
        if (top == 0 && (size_t(a.item) >= frames[0].layout->items.size() ||
                         frames[0].layout->items[size_t(a.item)].subDialog != (subDialogOpen ? 0 : -1)))
            return false;
        Window* w = ControlOf(a.depth, a.item);
        if (!Usable(w)) return false;
        const Control k = KindOf(a.depth, a.item);
        if (k == Control::Array) return false;
        const bool picker = k == Control::EnumPicker || k == Control::TagPicker || k == Control::SequencePicker;
        if (a.verb == "arrow") {
            if (!picker) return false;
            w = static_cast<ComboBox*>(w)->arrowButton;
        } else if (picker) {
            w = static_cast<ComboBox*>(w)->field;
        }
        ClickAt(Center(w));
        return true;
    }
    if (a.verb == "row") {
        Point at{};
        if (!OpenListRowPoint(u32(a.arg), &at)) return false;
        ClickAt(at);
        return true;
    }
    if (a.verb == "edit") {
        const Control k = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
        if (o.expandedDepth >= 0 || (k != Control::IntField && k != Control::NumberField)) return false;
        return ScriptEdit(a.text);
    }
    if (a.verb == "type" || a.verb == "paste") {
        if (o.focusDepth < 0) return false;
        const Control k = KindOf(o.focusDepth, o.focusItem);
        const bool field = k == Control::IntField || k == Control::NumberField;
        const bool picker = k == Control::EnumPicker || k == Control::TagPicker || k == Control::SequencePicker;
        if (!field && !(picker && a.verb == "type")) return false;
        if (a.verb == "paste") {
            ClipboardSetText(a.text.c_str());
            Tap(LIBKEY_A, false, true);
            FakeOsEndStep();
            Tap(kKeyV, false, true);
        } else {
            typeInto(a.text);
        }
        return true;
    }
    if (a.verb == "hover" || a.verb == "lwheel" || a.verb == "wheel" || a.verb == "lkey" || a.verb == "away" ||
        a.verb == "erase" || a.verb == "junk" || a.verb == "pedit")
        return ScriptList(a);
    if (a.verb == "key") {
        if (o.expandedDepth >= 0 && list.looked && a.text != "Escape") return false;
        if (a.text == "Tab" || a.text == "ShiftTab") {
            Tap(LIBKEY_TAB, a.text == "ShiftTab");
        } else if (a.text == "Enter" || a.text == "Delete" || a.text == "Down") {
            const bool list = o.focusDepth == top && o.focusInList;
            const Control k = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
            const bool field = o.focusDepth == top && (k == Control::IntField || k == Control::NumberField);
            if (a.text == "Enter" ? (o.expandedDepth < 0 && !list && !field) : !list || o.expandedDepth >= 0) return false;
            Tap(a.text == "Enter" ? LIBKEY_ENTER : a.text == "Delete" ? LIBKEY_DELETE : LIBKEY_DOWN);
        } else if (a.text == "Space") {
            const Control k = o.focusDepth >= 0 ? KindOf(o.focusDepth, o.focusItem) : Control::None;
            if (o.expandedDepth >= 0 || o.focusDepth != top || (k != Control::BitBox && k != Control::Button)) return false;
            Tap(LIBKEY_SPACE);
        } else if (a.text == "Escape") {
            if (o.expandedDepth < 0 && o.focusInNotes) return false;
            Tap(LIBKEY_ESCAPE);
        } else if (a.text == "F11") {
            if (modal) return false;
            Tap(LIBKEY_F1 + 10);
        } else {
            return false;
        }
        return true;
    }
    if (a.verb == "tabtour") {
        // Tab on round the ring, from wherever the keys are, with no text kept to be refused.
        if (modal || o.focusInNotes) return false;
        for (size_t d = 0; d < frames.size(); ++d)
            for (size_t i = 0; i < frames[d].fields.size(); ++i)
                if (IsKept(int(d), int(i))) return false;
        for (int k = 0; k < 80; ++k) {
            Tap(LIBKEY_TAB);
            FakeOsEndStep();
        }
        return true;
    }
    if (a.verb == "notes") {
        if (modal) return false;
        ClickAt(Center(notes), a.arg == 2);
        return true;
    }
    if (a.verb == "ctrls" || a.verb == "close" || a.verb == "ctrlw") {
        // Ctrl+S also while a nested editor or "More" is open; Ctrl+W there is "ctrlw" (a
        // nested editor) and "closesub" ("More").
        if (o.expandedDepth >= 0 || o.focusInNotes) return false;
        if (a.verb == "close" && modal) return false;
        if (a.verb == "ctrlw" && top == 0) return false;
        Tap(a.verb == "ctrls" ? kKeyS : kKeyW, false, true);
        return true;
    }
    if (a.verb == "world") return o.expandedDepth < 0 && ScriptWorld(a);
    if (a.verb == "quit") {
        if (o.expandedDepth >= 0 || subDialogOpen || quitPending) return false;
        quitPending = true;
        quitAsked = false;
        quitAnswer = (a.arg / 4) % 3;
        quitSave = a.arg % 4;
        FakeOsCloseRequest();
        return true;
    }
    if (a.verb == "closebox") {
        if (modal || !tagEditor) return false;
        const Rect box = tagEditor->GetTitleButtonRect(0);
        const Rect f = tagEditor->GetFrameRect();
        ClickAt(Point{f.left + (box.left + box.right) / 2, f.top + (box.top + box.bottom) / 2});
        return true;
    }
    if (a.verb == "topok" || a.verb == "topcancel") {
        if (modal) return false;
        Window* b = a.verb == "topok" ? static_cast<Window*>(frames[0].editor->ok) : frames[0].editor->cancel;
        if (!Usable(b)) return false;
        ClickAt(Center(b));
        return true;
    }
    if (a.verb == "ok" || a.verb == "cancel") {
        if (top == 0 || o.expandedDepth >= 0) return false;
        StructEditor* se = frames[size_t(top)].editor;
        Window* b = a.verb == "ok" ? static_cast<Window*>(se->ok) : se->cancel;
        if (!Usable(b)) return false;
        ClickAt(Center(b));
        return true;
    }
    if (a.verb == "more") {
        if (modal) return false;
        Window* b = FindButton(frames[0].editor, "More");
        if (!Usable(b)) return false;
        ClickAt(Center(b));
        return true;
    }
    if (a.verb == "closesub") {
        if (!subDialogOpen || top != 0 || o.expandedDepth >= 0) return false;
        Table* table = frames[0].editor->SubDialogAt(0);
        if (a.arg == 0) {
            Tap(kKeyW, false, true);
        } else {
            const Rect box = table->GetTitleButtonRect(0);
            const Rect f = table->GetFrameRect();
            ClickAt(Point{f.left + (box.left + box.right) / 2, f.top + (box.top + box.bottom) / 2});
        }
        return true;
    }
    if (a.verb == "select" || a.verb == "open" || a.verb == "add" || a.verb == "delete" || a.verb == "dup") {
        if (a.depth != top || o.expandedDepth >= 0 || KindOf(a.depth, a.item) != Control::Array) return false;
        if (top == 0 && frames[0].layout->items[size_t(a.item)].subDialog != (subDialogOpen ? 0 : -1)) return false;
        SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(ControlOf(a.depth, a.item));
        if (!arr || !arr->IsShownInTree()) return false;
        if (a.verb == "select" || a.verb == "open") {
            ListItem* row = arr->GetList()->ItemAtRow(u32(a.arg));
            Rect r;
            if (!row || !arr->GetList()->GetCellRect(row, 0, &r, -1)) return false;
            arr->GetList()->ContentToScreenRects(&r, 1);
            ClickAt(Point{(r.left + r.right) / 2, (r.top + r.bottom) / 2}, a.verb == "open");
            return true;
        }
        Window* b = a.verb == "add" ? static_cast<Window*>(arr->GetAddButton())
                    : a.verb == "delete" ? static_cast<Window*>(arr->GetDeleteButton())
                                         : arr->GetDuplicateButton();
        if (!Usable(b)) return false;
        ClickAt(Center(b));
        return true;
    }
    return false;
}

}  // namespace xstruct
