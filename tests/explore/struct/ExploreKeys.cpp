// A field's text edited as hands edit it: the caret put at one end, moved by the arrows,
// a part selected with Shift, characters erased by BackSpace and Delete and typed over a
// selection; and the text each step leaves, by the rules of a number field (digits, a '-'
// only in front, for numbers a '.'; a key that would break them changes nothing).
#include <algorithm>
#include <cctype>
#include <sstream>

#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

std::vector<std::string> Tokens(const std::string& s)
{
    std::vector<std::string> out;
    std::stringstream in(s);
    std::string t;
    while (in >> t) out.push_back(t);
    return out;
}

// Text a number field lets through while typing: what it may become on the way to a value.
bool Admissible(const std::string& t, bool integer, bool freeText)
{
    if (freeText) return true;
    bool point = false;
    for (size_t i = 0; i < t.size(); ++i) {
        const char c = t[i];
        if (c >= '0' && c <= '9') continue;
        if (c == '-' && i == 0) continue;
        if (c == '.' && !integer && !point) {
            point = true;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// A sequence of editing keys: first Home or End (where the caret starts is then known), then a
// few moves, selections, erasures and characters. Arrows without Shift come only when nothing
// is selected (toolkits differ on where they put the caret from a selection). `limits` are the
// rolls (of 100) below which a key is an arrow, a Shift arrow, Shift+Home or Shift+End,
// BackSpace and Delete; past them `character` types one. With `lettersOnly` an arrow is typed
// as its letter (a picker's field: names are typed there, not walked).
std::string ExploreRun::RandomEditKeys(const u32 (&limits)[5], const std::function<std::string(u32 roll)>& character,
                                       bool lettersOnly)
{
    std::string keys = random.Chance(50) ? "Home" : "End";
    bool selection = false;
    const u32 n = 1 + random.Below(4);
    for (u32 i = 0; i < n; ++i) {
        const u32 roll = random.Below(100);
        std::string k;
        if (roll < limits[0] && !selection) k = random.Chance(50) ? "L" : "R";
        else if (roll < limits[1]) k = random.Chance(50) ? "SL" : "SR";
        else if (roll < limits[2]) k = random.Chance(50) ? "SHome" : "SEnd";
        else if (roll < limits[3]) k = "BS";
        else if (roll < limits[4]) k = "Del";
        else k = character(roll);
        if (lettersOnly && (k == "L" || k == "R")) k = std::string(1, char(tolower(u8(k[0]))));
        if (k == "SL" || k == "SR" || k == "SHome" || k == "SEnd") selection = true;
        else if (k != "L" && k != "R") selection = false;
        keys += " " + k;
    }
    return keys;
}

std::string ExploreRun::EditKeys(bool integer)
{
    return RandomEditKeys({14, 30, 34, 52, 64}, [this, integer](u32 roll) {
        if (roll < 70) return std::string(integer || random.Chance(50) ? "-" : ".");
        return std::string(1, char('0' + random.Below(10)));
    }, false);
}

bool ExploreRun::ScriptEdit(const std::string& keys)
{
    for (const std::string& k : Tokens(keys)) {
        const bool shift = k == "SL" || k == "SR" || k == "SHome" || k == "SEnd";
        const std::string base = shift ? k.substr(1) : k;
        int key = -1;
        if (base == "Home") key = LIBKEY_HOME;
        else if (base == "End") key = LIBKEY_END;
        else if (base == "L") key = LIBKEY_LEFT;
        else if (base == "R") key = LIBKEY_RIGHT;
        else if (base == "BS") key = LIBKEY_BACKSPACE;
        else if (base == "Del") key = LIBKEY_DELETE;
        if (key >= 0) {
            Tap(key, shift);
        } else if (k.size() == 1) {
            FakeOsChar(u8(k[0]), 0);
        } else {
            return false;
        }
        FakeOsEndStep();
    }
    return true;
}

// The text the keys leave, from the text the field showed.
std::string ExploreRun::EditedText(const std::string& from, const std::string& keys, bool integer) const
{
    return EditedText(from, Tokens(keys), integer, false, nullptr);
}

// Typing replaces the whole text (Ctrl+A selects it), key by key.
std::string ExploreRun::TypedText(const std::string& from, const std::string& typed, bool integer) const
{
    std::vector<std::string> keys{"End", "SHome"};
    for (char c : typed) keys.push_back(std::string(1, c));
    return EditedText(from, keys, integer, false, nullptr);
}

std::string ExploreRun::EditedText(const std::string& from, const std::vector<std::string>& keys, bool integer,
                                   bool freeText, std::vector<std::string>* steps) const
{
    std::string t = from;
    size_t caret = t.size(), anchor = caret;
    if (steps) steps->push_back(t);
    for (const std::string& k : keys) {
        const size_t lo = std::min(caret, anchor), hi = std::max(caret, anchor);
        const bool selected = lo != hi;
        if (k == "Home" || k == "End") {
            caret = anchor = k == "Home" ? 0 : t.size();
        } else if (k == "L" || k == "R") {
            caret = k == "L" ? (caret ? caret - 1 : 0) : std::min(t.size(), caret + 1);
            anchor = caret;
        } else if (k == "SL" || k == "SR") {
            caret = k == "SL" ? (caret ? caret - 1 : 0) : std::min(t.size(), caret + 1);
        } else if (k == "SHome" || k == "SEnd") {
            caret = k == "SHome" ? 0 : t.size();
        } else if (k == "BS" || k == "Del") {
            std::string u = t;
            size_t at = lo;
            if (selected) {
                u.erase(lo, hi - lo);
            } else if (k == "BS" && caret > 0) {
                u.erase(caret - 1, 1);
                at = caret - 1;
            } else if (k == "Del" && caret < t.size()) {
                u.erase(caret, 1);
            }
            if (Admissible(u, integer, freeText) && u != t) {
                t = u;
                caret = anchor = at;
                // A key that erased something changed the text: the list follows it.
                if (steps) steps->push_back(t);
            }
        } else {
            std::string u = t;
            u.replace(lo, hi - lo, k);
            if (Admissible(u, integer, freeText)) {
                t = u;
                caret = anchor = lo + k.size();
                // Every character typed is typing, even one typed over itself.
                if (steps) steps->push_back(t);
            }
        }
    }
    return t;
}

// Whether a number field takes any of the keys: a character its rules let through (even one
// typed over itself), an erasure that changes the text; a paste replaces the whole text (Ctrl+A
// selects it) or is refused whole.
bool ExploreRun::KeysTaken(const std::string& from, const std::string& keys, bool integer, const std::string& verb) const
{
    if (verb == "paste") return Admissible(keys, integer, false) && !(keys.empty() && from.empty());
    std::vector<std::string> steps;
    if (verb == "edit") {
        EditedText(from, Tokens(keys), integer, false, &steps);
    } else {
        std::vector<std::string> typed{"End", "SHome"};
        for (char c : keys) typed.push_back(std::string(1, c));
        EditedText(from, typed, integer, false, &steps);
    }
    return steps.size() > 1;
}

// A picker's field edited: each text the keys leave picks as typing does (FindTyped); a text
// that picks nothing leaves the picker naming no entry.
std::string ExploreRun::PickerEdited(int depth, int item, const std::string& from, const std::string& keys)
{
    std::vector<std::string> steps;
    EditedText(from, Tokens(keys), false, true, &steps);
    for (size_t i = 1; i < steps.size(); ++i) {
        OpenList(depth, item);
        list.keysMoved = false;
        const int at = FindTyped(depth, item, steps[i], list.highlight);
        if (at < 0) continue;
        list.highlight = at;
        Choose(depth, item, EntriesOf(depth, item)[size_t(at)].first);
    }
    if (steps.size() > 1) list.nameless = FindTyped(depth, item, steps.back(), list.highlight) < 0;
    return steps.back();
}

// Editing keys in a picker's field: as in a number field, with letters for characters.
std::string ExploreRun::PickerEditKeys(const std::string& shown)
{
    return RandomEditKeys({14, 30, 36, 60, 72}, [this, &shown](u32) {
        std::string k;
        if (!shown.empty() && random.Chance(60)) k = std::string(1, shown[random.Below(u32(shown.size()))]);
        else k = std::string(1, char('a' + random.Below(26)));
        // (A space is no token; 'L' and 'R' alone are the arrows.)
        if (k == " ") k = "a";
        return k;
    }, true);
}

}  // namespace xstruct
