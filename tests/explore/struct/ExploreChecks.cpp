// The screen as the user sees it, and each control, the title and the file held against the
// model.
#include <cstdio>
#include <cstring>

#include "codex/Codex.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/Table.h"
#include "tagedit/TagStructEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

// Fetches the box's text through GetText into a String, then copies it out as a std::string.
std::string TextOf(const TextBox* box)
{
    String s;
    box->GetText(&s);
    return s.c_str();
}

// Writes each byte as two lowercase hex digits, from `at` for `n` bytes, stopping early at the end
// of `b`; e.g. bytes {0x1a, 0xff} with at 0 and n 4 give "1aff".
std::string Hex(const std::vector<u8>& b, size_t at, size_t n)
{
    std::string out;
    // Room for two digits and snprintf's terminator.
    char two[4];
    for (size_t i = at; i < at + n && i < b.size(); ++i) {
        snprintf(two, sizeof two, "%02x", b[i]);
        out += two;
    }
    return out;
}

}  // namespace

// Walks every frame's editor controls to find where the keys are, which picker list is open and
// which rows the front editor's arrays select. It then counts the open nested editors and reads
// the tag editor's title.
Observation ExploreRun::Observe() const
{
    Observation o;
    Window* focus = WindowSystem::GetFocus();
    // With no focus at all this is false, never a match on a null notes window.
    o.focusInNotes = focus && focus == notes;
    for (size_t d = 0; d < frames.size(); ++d) {
        StructEditor* se = frames[d].editor;
        if (!se) continue;
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            Window* c = se->ControlAt(i)->GetControl();
            if (!c) continue;
            // Contains lets a composite control count as focused when the keys sit on one of its
            // children; a later frame overwrites an earlier match, so the deepest frame wins.
            if (focus && (c == focus || c->Contains(focus))) {
                o.focusDepth = int(d);
                o.focusItem = int(i);
                if (!strcmp(c->GetClassName(), "TextBox")) o.focusText = TextOf(static_cast<TextBox*>(c));
            }
            if (!strcmp(c->GetClassName(), "ComboBox") && static_cast<ComboBox*>(c)->IsExpanded()) {
                o.expandedDepth = int(d);
                o.expandedItem = int(i);
                o.expandedText = TextOf(static_cast<ComboBox*>(c)->field);
            }
            // Array lists are looked at only in the editor in front, the last frame.
            if (d + 1 == frames.size() && !strcmp(c->GetClassName(), "SubStructArrayEdit")) {
                ListWindow* list = static_cast<SubStructArrayEdit*>(c)->GetList();
                if (focus && (focus == list || list->Contains(focus))) o.focusInList = true;
                // The selection is recorded by item index as the row position of the list's
                // current item, and only when there is one.
                if (list->GetCurrentItem()) o.arraySelection[int(i)] = int(list->RowIndex(list->GetCurrentItem()));
            }
        }
    }
    // Only the first sub-dialog of the tag's own editor is looked at.
    if (!frames.empty() && frames[0].editor && frames[0].editor->SubDialogCount())
        o.subDialog = frames[0].editor->SubDialogAt(0)->IsVisible();
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (!strcmp(w->GetClassName(), "StructEditor") && w->GetState() != WS_CLOSED) ++o.nested;
    if (tagEditor) o.title = tagEditor->GetTitle() ? tagEditor->GetTitle() : "";
    return o;
}

// Compares one control with the model and returns true when they agree. On a mismatch it writes
// the complaint to *what and returns false; the cases that return what->empty() need *what empty
// on entry.
bool ExploreRun::CheckControl(int depth, int item, std::string* what)
{
    Window* w = ControlOf(depth, item);
    const Control k = KindOf(depth, item);
    // Absent controls, items with no kind and buttons have nothing to compare and pass.
    if (!w || k == Control::None || k == Control::Button) return true;
    const Frame& f = frames[size_t(depth)];
    const Item& it = f.layout->items[size_t(item)];
    const Place p = PlaceOf(depth, item);
    // The name used in messages; e.g. target "flags" with bit 3, index 0, no sub-dialog, depth 0
    // gives "flags bit 3".
    const std::string name = it.target + (it.hasBit ? " bit " + std::to_string(it.bit) : "") +
                             (it.index ? "[" + std::to_string(it.index) + "]" : "") +
                             (it.subDialog >= 0 ? " in \"More\"" : "") +
                             (depth ? " in nested editor " + std::to_string(depth) : "");
    // A bit box always reads element 0, whatever index its item carries.
    const s64 sum = record.Sum(f.scope, p, k == Control::BitBox ? 0 : it.index);
    switch (k) {
    case Control::IntField:
    case Control::NumberField: {
        const std::string text = TextOf(static_cast<TextBox*>(w));
        const FieldState& s = f.fields[size_t(item)];
        // Text kept unstored must stay as typed; any other shows the value stored, in the
        // user's own words or the field's.
        if (s.literal && s.pending) {
            if (text != s.text) *what = name + " shows '" + text + "', the user's text is '" + s.text + "'";
            return what->empty();
        }
        // The user's own wording passes even when already stored, as long as the field still shows
        // it exactly.
        if (s.literal && text == s.text) return true;
        // Otherwise the field shows the value in the program's words.
        const std::string want = k == Control::IntField ? std::to_string(sum) : ShownText(*p.member, sum);
        if (text != want)
            *what = name + " shows '" + text + "', the record holds " + std::to_string(sum) +
                    (k == Control::NumberField ? " ('" + want + "')" : "");
        return what->empty();
    }
    case Control::BitBox: {
        // The bit comes from the low 32 bits of the sum, with the bit number masked to 0–31; e.g.
        // sum 5 and bit 2 give (5 >> 2) & 1 = 1, so the box must be ticked.
        const bool bit = (u32(u64(sum)) >> (it.bit & 31)) & 1;
        if (static_cast<CheckBox*>(w)->IsChecked() != bit)
            *what = name + (bit ? " is clear" : " is ticked") + ", the value " + std::to_string(sum) + " has it " +
                    (bit ? "set" : "clear");
        return what->empty();
    }
    case Control::EnumPicker:
    case Control::TagPicker:
    case Control::SequencePicker: {
        ComboBox* combo = static_cast<ComboBox*>(w);
        // A picker whose list is open passes unchecked.
        if (combo->IsExpanded()) return true;
        const auto entries = EntriesOf(depth, item);
        std::vector<std::pair<u32, std::string>> listed;
        // Each row's userData carries the entry's value, paired here with its text so the whole
        // list compares in order.
        for (ListItem* i = combo->list->GetFirstItem(); i; i = i->next)
            listed.emplace_back(u32(uintptr_t(i->userData)), i->text ? i->text : "");
        if (listed != entries) {
            *what = name + " lists";
            for (const auto& e : listed) *what += " '" + e.second + "'";
            *what += ", the user expects";
            for (const auto& e : entries) *what += " '" + e.second + "'";
            return false;
        }
        const u32 shown = ShownEntry(depth, item);
        std::string want;
        for (const auto& e : entries)
            if (e.first == shown) want = e.second;
        const std::string text = TextOf(combo->field);
        // Used only for the message: a tag picker's raw stored value, otherwise the sum cut to 32
        // bits.
        const u32 stored = k == Control::TagPicker ? record.Raw(p, it.index) : u32(s32(sum));
        // Both the selected value and the field's text must match the entry the model expects.
        if (combo->GetSelectedData() != shown || text != want)
            *what = name + " shows '" + text + "', the record holds " + std::to_string(s32(stored)) + " ('" + want + "')";
        return what->empty();
    }
    case Control::Array: {
        SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(w);
        const auto rows = RowsOf(depth, item);
        std::vector<std::pair<u32, std::string>> listed;
        for (ListItem* i = arr->GetList()->GetFirstItem(); i; i = i->next)
            listed.emplace_back(u32(uintptr_t(i->userData)), i->text ? i->text : "");
        if (listed != rows) {
            *what = name + " lists";
            for (const auto& e : listed) *what += " '" + e.second + "'";
            *what += ", the record names";
            for (const auto& e : rows) *what += " '" + e.second + "'";
            return false;
        }
        // A remembered selection of -2 means the rows were filled again and the model lost track
        // (see Complete); the >= -1 tests below skip it.
        const auto known = f.selection.find(item);
        ListItem* current = arr->GetList()->GetCurrentItem();
        const int selected = current ? int(uintptr_t(current->userData)) : -1;
        // (Checked where the user sees it: in the editor in front.)
        if (known != f.selection.end() && known->second >= -1 && size_t(depth) + 1 == frames.size()) {
            bool hasRow = false;
            // A remembered element that is no longer listed is expected to leave no row selected.
            for (const auto& r : rows) hasRow = hasRow || int(r.first) == known->second;
            if ((hasRow ? known->second : -1) != selected) {
                *what = name + (selected < 0 ? " has no row selected" : " selects element " + std::to_string(selected)) +
                        ", the user selected element " + std::to_string(known->second);
                return false;
            }
        }
        // An array whose runtime count member is in scope is expected to show its Add button.
        const bool runtime = FindInScope(f.scope, p.member->runtimeCount).found;
        const u32 n = CountInUse(depth, item);
        // A row selected, as the user knows it (the list's own word only where the user has
        // lost track: rows filled again).
        bool selection = arr->GetList()->GetCurrentItem() != nullptr;
        if (known != f.selection.end() && known->second >= -1 && size_t(depth) + 1 == frames.size()) {
            selection = false;
            for (const auto& r : rows) selection = selection || int(r.first) == known->second;
        }
        // Only the first mismatch is reported, in this order: Add shown, Add enabled, Delete,
        // Duplicate. E.g. 4 of 4 declared in use means Add must be grey.
        if (arr->GetAddButton()->IsVisible() != runtime)
            *what = name + ": Add is " + (runtime ? "hidden" : "shown");
        else if (runtime && arr->GetAddButton()->IsEnabled() != (n < p.member->count))
            *what = name + ": Add is " + (n < p.member->count ? "grey" : "enabled") + " with " + std::to_string(n) +
                    " of " + std::to_string(p.member->count) + " in use";
        else if (arr->GetDeleteButton()->IsEnabled() != selection)
            *what = name + ": Delete is " + (selection ? "grey with a row selected" : "enabled without a selection");
        else if (arr->GetDuplicateButton()->IsEnabled() != (selection && rows.size() < p.member->count))
            *what = name + ": Duplicate is " + (arr->GetDuplicateButton()->IsEnabled() ? "enabled" : "grey");
        return what->empty();
    }
    default:
        return true;
    }
}

// Checks every control of every frame, then the nested titles, the focus and the modified mark,
// stopping at the first failure.
bool ExploreRun::CheckAll(const std::string& after)
{
    // Once the run has failed, nothing more is checked.
    if (failed) return false;
    for (size_t d = 0; d < frames.size(); ++d)
        for (size_t i = 0; i < frames[d].layout->items.size(); ++i) {
            std::string what;
            if (!CheckControl(int(d), int(i), &what)) {
                const Item& it = frames[d].layout->items[i];
                Fail("control " + it.target + (it.hasBit ? " bit" : "") + (d ? " nested" : "") +
                         (it.subDialog >= 0 ? " more" : ""),
                     what + " (" + after + ")");
                return false;
            }
        }
    // Titles are checked from frame 1 on; the tag editor's title is judged below through the
    // observation.
    for (size_t d = 1; d < frames.size(); ++d) {
        StructEditor* se = frames[d].editor;
        const std::string title = se && se->GetTitle() ? se->GetTitle() : "";
        if (se && title != frames[d].title) {
            Fail("nested title", "nested editor " + std::to_string(d) + " is titled '" + title + "', the user expects '" +
                                     frames[d].title + "' (" + after + ")");
            return false;
        }
    }
    const Observation o = Observe();
    // A control the user cannot use does not hold the keys: no key would move them on.
    Window* focus = WindowSystem::GetFocus();
    // Only applies when the keys sit inside one of the model's controls (focusDepth >= 0).
    if (focus && !focus->IsEnabled() && o.focusDepth >= 0) {
        Fail("focus on a disabled control", std::string("the keys are on a disabled ") + focus->GetClassName() + " '" +
                                                (focus->GetTitle() ? focus->GetTitle() : "") + "' (" + after + ")");
        return false;
    }
    // With no nested editor open, a record that differs from the file needs a title ending in '*'.
    if (frames.size() == 1 && record.bytes != file && (o.title.empty() || o.title.back() != '*')) {
        Fail("title", "the title '" + o.title + "' has no \"*\" though the record differs from the file (" + after + ")");
        return false;
    }
    // Both ways: a record that equals its file is not shown as modified.
    if (frames.size() == 1 && record.bytes == file && !o.title.empty() && o.title.back() == '*' && Checks("title *")) {
        Fail("title *", "the title '" + o.title + "' has a \"*\" though the record equals the file (" + after + ")");
        return false;
    }
    return true;
}

// "--avoid check:SIGNATURE" leaves a check out (to explore past a fault already known that
// no action can be avoided for).
bool ExploreRun::Checks(const std::string& signature) const
{
    // E.g. an avoid entry "check:title *" makes Checks("title *") false, so that check is skipped.
    for (const std::string& s : options.avoid)
        if (s == "check:" + signature) return false;
    return true;
}

// Reads the whole unit file and drops its first 64 bytes. It returns empty when the file cannot be
// opened or is shorter than 64 bytes.
std::vector<u8> ExploreRun::FileData() const
{
    std::vector<u8> out;
    FILE* f = fopen(UnitPath(world, root + "/game/local").c_str(), "rb");
    if (!f) return out;
    u8 buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) out.insert(out.end(), buffer, buffer + n);
    fclose(f);
    if (out.size() < 64) return {};
    return std::vector<u8>(out.begin() + 64, out.end());
}

bool ExploreRun::CheckFile(const std::string& after)
{
    if (failed) return false;
    const std::vector<u8> disk = FileData();
    if (disk == file) return true;
    std::string diff;
    // Finds the first differing byte within the shorter length and shows 4 bytes from there. When
    // only the lengths differ, diff stays empty.
    for (size_t i = 0; i < file.size() && i < disk.size(); ++i)
        if (disk[i] != file[i]) {
            diff = "first difference at byte " + std::to_string(i) + ": file " + Hex(disk, i, 4) + ", the user meant " +
                   Hex(file, i, 4);
            break;
        }
    // Name the member the difference lies in.
    for (const Member& m : defs.FindDef("unit")->members) {
        bool differs = false;
        for (size_t i = m.offset; i < m.offset + m.count * m.width && i < file.size() && i < disk.size(); ++i)
            differs = differs || disk[i] != file[i];
        if (differs) {
            diff += " (member " + m.name + ")";
            break;
        }
    }
    // Every difference ends the check as a failure carrying the action that led to it.
    Fail("file", "the saved file does not hold what the user meant, " + diff + " (" + after + ")");
    return false;
}

}  // namespace xstruct
