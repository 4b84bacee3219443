// What each action means to the user, applied to the model: the record's bytes, the file's,
// the text each field keeps, the editors open and the boxes that must come.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s) c = char(tolower(u8(c)));
    return s;
}

bool IsSubsequence(const std::string& part, const std::string& whole)
{
    size_t k = 0;
    for (char c : whole)
        if (k < part.size() && part[k] == c) ++k;
    return k == part.size();
}

}  // namespace

void ExploreRun::PushFrame(const Def* def, u32 base, StructEditor* editor, const Scope& outer)
{
    Frame f;
    f.def = def;
    f.layout = def ? defs.FindLayout(def->name) : nullptr;
    f.scope.push_back(ScopeFrame{def, base});
    f.scope.insert(f.scope.end(), outer.begin(), outer.end());
    f.editor = editor;
    f.watch = std::make_shared<WindowWatch>(editor);
    f.fields.resize(f.layout ? f.layout->items.size() : 0);
    f.backupBytes = record.bytes;
    for (const Frame& g : frames) f.backupFields.push_back(g.fields);
    frames.push_back(f);
    if (!f.layout || !editor || editor->ControlCount() != f.layout->items.size())
        Fail("layout", "the editor of " + (def ? def->name : std::string("?")) +
                           " does not have one listener per layout item");
}

Place ExploreRun::PlaceOf(int depth, int item) const
{
    const Frame& f = frames[size_t(depth)];
    return FindInScope(f.scope, f.layout->items[size_t(item)].target);
}

Control ExploreRun::KindOf(int depth, int item) const
{
    if (depth < 0 || size_t(depth) >= frames.size() || item < 0) return Control::None;
    const Frame& f = frames[size_t(depth)];
    if (size_t(item) >= f.layout->items.size()) return Control::None;
    const Item& it = f.layout->items[size_t(item)];
    const Place p = PlaceOf(depth, item);
    if (!p.found) return Control::None;
    const std::string& t = p.member->type;
    if (t == "padding" || t == "color") return Control::None;
    if (t == "substruct")
        return p.member->count == 1 && !FindInScope(f.scope, p.member->runtimeCount).found ? Control::Button
                                                                                          : Control::Array;
    const bool bitType = t == "long" || t == "short" || t == "byte";
    if (!(it.hasBit && bitType) && it.index >= p.member->count) return Control::None;
    if (t == "tag") return Control::TagPicker;
    if (bitType) return it.hasBit ? Control::BitBox : Control::IntField;
    if (p.member->Enum()) return Control::EnumPicker;
    if (t == "sequence_index") return Control::SequencePicker;
    return Control::NumberField;
}

u32 ExploreRun::ElementAt(int depth, int item) const
{
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    const u32 i = KindOf(depth, item) == Control::BitBox ? 0 : it.index;
    return p.base + p.member->offset + i * p.member->width;
}

// A field's text that is no value, or a value its element does not hold: text the user typed
// that is not stored.
bool ExploreRun::IsKept(int depth, int item) const
{
    const FieldState& s = frames[size_t(depth)].fields[size_t(item)];
    return s.literal && s.pending;
}

void ExploreRun::RangeText(int depth, int item, std::string* lo, std::string* hi) const
{
    const Control k = KindOf(depth, item);
    if (k != Control::IntField && k != Control::NumberField && k != Control::BitBox) return;
    const Place p = PlaceOf(depth, item);
    s64 a = 0, b = 0;
    record.Range(frames[size_t(depth)].scope, p, &a, &b);
    if (k == Control::NumberField) {
        *lo = RangeEndText(strtod(ShortestText(*p.member, a).c_str(), nullptr));
        *hi = RangeEndText(strtod(ShortestText(*p.member, b).c_str(), nullptr));
    } else {
        *lo = RangeEndText(double(a));
        *hi = RangeEndText(double(b));
    }
}

// Whether the field keeps a value its element cannot take now; its range then.
bool ExploreRun::KeptOutOfRange(int depth, int item, std::string* range)
{
    const FieldState& s = frames[size_t(depth)].fields[size_t(item)];
    double v = 0;
    const Control k = KindOf(depth, item);
    if (!s.literal || !ReadsAsValue(s.text, k == Control::IntField, &v)) return false;
    const Place p = PlaceOf(depth, item);
    const double units = k == Control::IntField ? v : UnitsOf(*p.member, v);
    s64 lo = 0, hi = 0;
    record.Range(frames[size_t(depth)].scope, p, &lo, &hi);
    if (units >= double(lo) && units <= double(hi)) return false;
    std::string a, b;
    RangeText(depth, item, &a, &b);
    *range = a + "|" + b;
    return true;
}

void ExploreRun::ExpectBox(const std::string& title, const std::string& contains)
{
    expected.push_back(Expected{title, contains});
}

void ExploreRun::FocusGained(const Observation& o)
{
    if (o.focusDepth < 0) return;
    const Control k = KindOf(o.focusDepth, o.focusItem);
    if (k != Control::IntField && k != Control::NumberField) return;
    const Place p = PlaceOf(o.focusDepth, o.focusItem);
    const Item& it = frames[size_t(o.focusDepth)].layout->items[size_t(o.focusItem)];
    frames[size_t(o.focusDepth)].fields[size_t(o.focusItem)].heldRaw = record.Raw(p, it.index);
}

bool ExploreRun::LeaveField(int depth, int item, bool byUser, const Act&)
{
    const Control k = KindOf(depth, item);
    if (k != Control::IntField && k != Control::NumberField) return true;
    FieldState& s = frames[size_t(depth)].fields[size_t(item)];
    if (!s.literal) return true;
    double v = 0;
    if (!ReadsAsValue(s.text, k == Control::IntField, &v)) {
        s.literal = s.pending = false;
        return true;
    }
    std::string range;
    if (KeptOutOfRange(depth, item, &range)) {
        if (!byUser) return true;
        ExpectBox("Out of Range", range);
        s.literal = s.pending = false;
        ++result.refusals;
        return false;
    }
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    const s64 units = s64(k == Control::IntField ? v : UnitsOf(*p.member, v));
    const Scope& scope = frames[size_t(depth)].scope;
    if (record.Sum(scope, p, it.index) != units) {
        if (s.pending) {
            const std::vector<u8> was = record.bytes;
            record.SetSum(scope, p, it.index, units);
            AfterStore(was, depth, item);
        } else {
            s.literal = false;
        }
    }
    s.pending = false;
    return true;
}

// Every field of the editor (of its sub-dialog only, or all) finishes its edit, in the order
// of the layout, as a save, a close or OK asks: a kept value out of range is refused and ends
// the walk; one in range is stored.
bool ExploreRun::FinishFields(int depth, int subDialog, bool all, const Act& a)
{
    const Frame& f = frames[size_t(depth)];
    for (size_t i = 0; i < f.layout->items.size(); ++i) {
        if (!all && f.layout->items[i].subDialog != subDialog) continue;
        if (!LeaveField(depth, int(i), true, a)) {
            // The refusal takes the keys to the refused field: the field that had them is left
            // as the program moves the keys (text that is no value shows the stored value).
            if (before.focusDepth >= 0 && !(before.focusDepth == depth && before.focusItem == int(i)))
                LeaveField(before.focusDepth, before.focusItem, false, a);
            return false;
        }
    }
    return true;
}

void ExploreRun::AfterStore(const std::vector<u8>& was, int depth, int item)
{
    // The newest edit of an element is what every other control of it shows; a text typed for
    // it elsewhere and not stored gives way.
    for (size_t j = 0; j < frames.size(); ++j) {
        for (size_t k = 0; k < frames[j].fields.size(); ++k) {
            if (int(j) == depth && int(k) == item) continue;
            const Control c = KindOf(int(j), int(k));
            if (c != Control::IntField && c != Control::NumberField) continue;
            FieldState& s = frames[j].fields[k];
            if (!s.literal) continue;
            const Place p = PlaceOf(int(j), int(k));
            const u32 at = ElementAt(int(j), int(k));
            if (memcmp(&was[at], &record.bytes[at], p.member->width) != 0) {
                s.literal = s.pending = false;
                continue;
            }
            // A text stored as typed stands for its value; once a bound moves it shows the new sum.
            double v = 0;
            if (!s.pending && ReadsAsValue(s.text, c == Control::IntField, &v)) {
                const u32 i = frames[j].layout->items[k].index;
                const double units = c == Control::IntField ? v : UnitsOf(*p.member, v);
                if (units != double(record.Sum(frames[j].scope, p, i))) s.literal = false;
            }
        }
    }
}

void ExploreRun::Typed(int depth, int item, const std::string& typed, const Act& a, bool paste, const std::string* edited)
{
    FieldState& s = frames[size_t(depth)].fields[size_t(item)];
    const Observation now = Observe();
    const std::string shown = now.focusText;
    const bool unchanged = shown == before.focusText;
    if (edited && boxTexts.empty() && shown != *edited) {
        Fail("field edited", "a field shows '" + shown + "' after the keys '" + typed + "' edited '" + before.focusText +
                                 "', the user expects '" + *edited + "'");
        return;
    }
    // Keys the field refuses (a character no number has there) leave it as it was; the
    // others make the text, in order. (A box that took the keys while typing may have had the
    // field show its stored value, or refused a key for the range or the length.)
    const bool integer = KindOf(depth, item) == Control::IntField;
    if (!edited && !paste && boxes.empty() && shown != TypedText(before.focusText, typed, integer)) {
        Fail("field typed", "a field shows '" + shown + "' after the user typed '" + typed + "' into it, the user expects '" +
                                TypedText(before.focusText, typed, integer) + "'");
        return;
    }
    if (!edited && !(paste ? shown == typed : IsSubsequence(shown, typed)) && !unchanged && boxTexts.empty()) {
        Fail("field rewritten", "a field shows '" + shown + "' after the user typed '" + typed + "' into it");
        return;
    }
    if (boxes.empty()) {
        // By the field's own rules: keys it refused all (a '.' in an integer field, a paste
        // no number reads as) change nothing, whatever the field held; a key it took makes it
        // its element's newest edit, even when the text ends as it began ('9' over a selected '9').
        if (!KeysTaken(before.focusText, typed, integer, a.verb)) return;
    } else {
        // Keys that changed the text on the way (a box may have had it shown as stored again)
        // made the field its element's newest edit, whatever it shows now.
        bool changedOnTheWay = false;
        for (const std::string& t : textTrail) changedOnTheWay = changedOnTheWay || t != before.focusText;
        if (unchanged && !changedOnTheWay && s.literal == false && (edited || paste || typed.empty() || shown != typed))
            return;
    }
    const std::vector<u8> was = record.bytes;
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    for (const std::string& t : boxTexts) {
        ApplyText(depth, item, t);
        s.heldRaw = record.Raw(p, it.index);
    }
    ApplyText(depth, item, shown);
    // Typed into, the field is its element's newest edit: text kept for it elsewhere gives way.
    const u32 at = ElementAt(depth, item);
    for (size_t j = 0; j < frames.size(); ++j)
        for (size_t q = 0; q < frames[j].fields.size(); ++q) {
            if (int(j) == depth && int(q) == item) continue;
            const Control c = KindOf(int(j), int(q));
            if ((c == Control::IntField || c == Control::NumberField) && ElementAt(int(j), int(q)) == at &&
                frames[j].fields[q].pending)
                frames[j].fields[q].literal = frames[j].fields[q].pending = false;
        }
    AfterStore(was, depth, item);
}

// The field holds this text: its value is stored when the element can take it; no value, or
// one out of range, leaves the element as it was when the edit began.
void ExploreRun::ApplyText(int depth, int item, const std::string& text)
{
    const Control k = KindOf(depth, item);
    FieldState& s = frames[size_t(depth)].fields[size_t(item)];
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    const Scope& scope = frames[size_t(depth)].scope;
    s.literal = true;
    s.text = text;
    double v = 0;
    std::string range;
    if (!ReadsAsValue(text, k == Control::IntField, &v) || KeptOutOfRange(depth, item, &range)) {
        record.SetRaw(p, it.index, s.heldRaw);
        s.pending = true;
    } else {
        record.SetSum(scope, p, it.index, s64(k == Control::IntField ? v : UnitsOf(*p.member, v)));
        s.pending = false;
    }
}

std::vector<std::pair<u32, std::string>> ExploreRun::EntriesOf(int depth, int item) const
{
    std::vector<std::pair<u32, std::string>> out;
    const Control k = KindOf(depth, item);
    const Place p = PlaceOf(depth, item);
    if (k == Control::EnumPicker) {
        for (const auto& e : p.member->items) out.emplace_back(u32(e.second), e.first);
    } else if (k == Control::TagPicker) {
        std::vector<NamedTag> tags = world.TagsOf(p.member->group);
        std::sort(tags.begin(), tags.end(), [](const NamedTag& a, const NamedTag& b) { return a.name < b.name; });
        out.emplace_back(0xFFFFFFFF, "<no tag>");
        for (const NamedTag& t : tags) out.emplace_back(t.id, t.name);
    } else if (k == Control::SequencePicker) {
        const Frame& f = frames[size_t(depth)];
        const Place tag = FindInScope(f.scope, f.layout->items[size_t(item)].tag);
        const s64 c = tag.found ? world.Resolve(tag.member->group, record.Raw(tag, 0)) : -1;
        std::vector<std::pair<u32, std::string>> seqs;
        const std::vector<std::string> names = world.Sequences(c);
        for (size_t i = 0; i < names.size(); ++i) seqs.emplace_back(u32(i), names[i]);
        std::stable_sort(seqs.begin(), seqs.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
        out.emplace_back(0xFFFFFFFF, "<no sequence>");
        out.insert(out.end(), seqs.begin(), seqs.end());
    }
    return out;
}

// The entry a picker shows for what the record holds: the one carrying the value; else for
// an enum the entry of 0 when -1 is stored and there is one, or the first; for tags and
// sequences the "<no ...>" entry.
u32 ExploreRun::ShownEntry(int depth, int item) const
{
    const Control k = KindOf(depth, item);
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    const auto entries = EntriesOf(depth, item);
    const u32 value = k == Control::TagPicker ? record.Raw(p, it.index)
                                              : u32(s32(record.Sum(frames[size_t(depth)].scope, p, it.index)));
    for (const auto& e : entries)
        if (e.first == value) return value;
    if (k == Control::EnumPicker) {
        if (value == 0xFFFFFFFF)
            for (const auto& e : entries)
                if (e.first == 0) return 0;
        return entries.empty() ? 0 : entries.front().first;
    }
    return 0xFFFFFFFF;
}

void ExploreRun::Choose(int depth, int item, u32 value)
{
    const Control k = KindOf(depth, item);
    const Place p = PlaceOf(depth, item);
    const Item& it = frames[size_t(depth)].layout->items[size_t(item)];
    const Scope& scope = frames[size_t(depth)].scope;
    const std::vector<u8> was = record.bytes;
    if (k == Control::TagPicker) {
        const u32 old = record.Raw(p, it.index);
        if (old == value) return;
        record.SetRaw(p, it.index, value);
        const s64 now = world.Resolve(p.member->group, value), then = world.Resolve(p.member->group, old);
        // The sequences listed from this member mean other sequences in another collection.
        if (now >= 0 && now != then)
            for (int j = depth; j >= 0; --j)
                for (size_t q = 0; q < frames[size_t(j)].layout->items.size(); ++q) {
                    if (KindOf(j, int(q)) != Control::SequencePicker) continue;
                    const Frame& f = frames[size_t(j)];
                    const Place tag = FindInScope(f.scope, f.layout->items[q].tag);
                    if (tag.member != p.member || tag.base != p.base) continue;
                    record.SetSum(f.scope, PlaceOf(j, int(q)), f.layout->items[q].index, -1);
                }
    } else {
        if (u32(s32(record.Sum(scope, p, it.index))) == value) return;
        record.SetSum(scope, p, it.index, s64(s32(value)));
    }
    AfterStore(was, depth, item);
}

// What a text typed into a picker picks: the first entry from the current one on (round to the
// top) whose name starts with it, in any case; failing that, the entry with the longest name
// the text starts with (a key too many still picks the name typed); else nothing (-1).
int ExploreRun::FindTyped(int depth, int item, const std::string& text, int cur) const
{
    const auto entries = EntriesOf(depth, item);
    const std::string t = Lower(text);
    if (t.empty() || entries.empty()) return -1;
    const size_t n = entries.size(), from = cur < 0 ? 0 : size_t(cur) % n;
    for (size_t s = 0; s < n; ++s) {
        const size_t i = (from + s) % n;
        if (Lower(entries[i].second).compare(0, t.size(), t) == 0) return int(i);
    }
    int best = -1;
    for (size_t s = 0; s < n; ++s) {
        const size_t i = (from + s) % n;
        const std::string name = Lower(entries[i].second);
        if (!name.empty() && t.compare(0, name.size(), name) == 0 &&
            (best < 0 || name.size() > entries[size_t(best)].second.size()))
            best = int(i);
    }
    return best;
}

void ExploreRun::PickerTyped(int depth, int item, const std::string& typed)
{
    // The list follows each key, from the row it is on.
    int cur = list.open && list.depth == depth && list.item == item ? list.highlight : -1;
    if (cur < 0) {
        const auto entries = EntriesOf(depth, item);
        const u32 shown = ShownEntry(depth, item);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == shown) cur = int(i);
    }
    for (size_t n = 1; n <= typed.size(); ++n) {
        const int i = FindTyped(depth, item, typed.substr(0, n), cur);
        if (i < 0) continue;
        cur = i;
        if (list.open && list.depth == depth && list.item == item) list.highlight = i;
        // (A tag choice may relist nothing here: the entries stay.)
        Choose(depth, item, EntriesOf(depth, item)[size_t(i)].first);
    }
}

std::vector<std::pair<u32, std::string>> ExploreRun::RowsOf(int depth, int item) const
{
    std::vector<std::pair<u32, std::string>> rows;
    const Place p = PlaceOf(depth, item);
    const Frame& f = frames[size_t(depth)];
    const Member* text = p.member->nested->Find(f.layout->items[size_t(item)].textTarget);
    if (!text) return rows;
    const u32 count = CountInUse(depth, item);
    for (u32 i = 0; i < count; ++i) {
        const Place e{text, p.base + p.member->offset + i * p.member->width, true};
        if (text->type == "tag") {
            for (const NamedTag& t : world.TagsOf(text->group))
                if (t.id == record.Raw(e, 0)) rows.emplace_back(i, t.name);
        } else if (text->type == "sequence_index") {
            const Place c = FindInScope(f.scope, "collection");
            const s64 id = c.found && c.member->type == "tag" ? world.Resolve(c.member->group, record.Raw(c, 0)) : -1;
            const std::vector<std::string> names = world.Sequences(id);
            const u32 seq = record.Raw(e, 0);
            rows.emplace_back(i, seq < names.size() ? names[seq] : "Sequence #" + std::to_string(i + 1));
        }
    }
    return rows;
}

u32 ExploreRun::CountInUse(int depth, int item) const
{
    const Place p = PlaceOf(depth, item);
    const Frame& f = frames[size_t(depth)];
    const Place count = FindInScope(f.scope, p.member->runtimeCount);
    if (!count.found) return p.member->count;
    const s64 n = record.Sum(f.scope, count, 0);
    return n < 0 ? 0 : n > s64(p.member->count) ? p.member->count : u32(n);
}

void ExploreRun::Saved(const Act&)
{
    file = record.bytes;
    ++result.saves;
}

}  // namespace xstruct
