// Where Tab takes the keys, by the model's own rule: the ring of the dialog in front is its
// layout's controls in document order (an array as its list, then those of its buttons Add,
// Delete and Duplicate that are shown and enabled), then the dialog's buttons ("More", OK and
// Cancel of the tag's editor; OK and Cancel of a nested one; none in "More"). Tab goes to the
// next stop, Shift+Tab to the one before, round the ring.
#include <cstdio>
#include <cstring>

#include "gui/Button.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

Window* FindButtonTitled(Window* in, const char* title)
{
    for (Window* c = in ? in->GetFirstChild() : nullptr; c; c = c->GetNextSibling()) {
        if (!strcmp(c->GetClassName(), "Button") && c->GetTitle() && !strcmp(c->GetTitle(), title)) return c;
        if (Window* inner = FindButtonTitled(c, title)) return inner;
    }
    return nullptr;
}

}  // namespace

// Whether the user has a row of the array selected: as the user knows it, or (rows filled
// again since) as the list shows it.
bool ExploreRun::RowSelected(int depth, int item) const
{
    const Frame& f = frames[size_t(depth)];
    const auto known = f.selection.find(item);
    if (known != f.selection.end() && known->second >= -1 && size_t(depth) + 1 == frames.size()) {
        for (const auto& r : RowsOf(depth, item))
            if (int(r.first) == known->second) return true;
        return false;
    }
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(ControlOf(depth, item));
    return arr && arr->GetList()->GetCurrentItem() != nullptr;
}

std::vector<Stop> ExploreRun::Ring() const
{
    std::vector<Stop> ring;
    const int top = int(frames.size()) - 1;
    const Frame& f = frames[size_t(top)];
    for (size_t i = 0; i < f.layout->items.size(); ++i) {
        if (top == 0 && f.layout->items[i].subDialog != (subDialogOpen ? 0 : -1)) continue;
        const Control k = KindOf(top, int(i));
        if (k == Control::None || !ControlOf(top, int(i))) continue;
        ring.push_back(Stop{int(i), 0});
        if (k != Control::Array) continue;
        const Place p = PlaceOf(top, int(i));
        const bool runtime = FindInScope(f.scope, p.member->runtimeCount).found;
        const bool selected = RowSelected(top, int(i));
        if (runtime && CountInUse(top, int(i)) < p.member->count) ring.push_back(Stop{int(i), 1});
        if (selected) ring.push_back(Stop{int(i), 2});
        if (selected && RowsOf(top, int(i)).size() < p.member->count) ring.push_back(Stop{int(i), 3});
    }
    if (top == 0 && !subDialogOpen) ring.push_back(Stop{-1, 4});
    if (!(top == 0 && subDialogOpen)) {
        ring.push_back(Stop{-1, 5});
        ring.push_back(Stop{-1, 6});
    }
    return ring;
}

Stop ExploreRun::StopOfFocus() const { return StopOf(WindowSystem::GetFocus()); }

Stop ExploreRun::StopOf(Window* focus) const
{
    const int top = int(frames.size()) - 1;
    const Frame& f = frames[size_t(top)];
    if (!focus || !f.editor) return Stop{};
    for (size_t i = 0; i < f.layout->items.size(); ++i) {
        Window* c = ControlOf(top, int(i));
        if (!c || (c != focus && !c->Contains(focus))) continue;
        if (KindOf(top, int(i)) == Control::Array) {
            SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(c);
            if (focus == arr->GetAddButton()) return Stop{int(i), 1};
            if (focus == arr->GetDeleteButton()) return Stop{int(i), 2};
            if (focus == arr->GetDuplicateButton()) return Stop{int(i), 3};
        }
        return Stop{int(i), 0};
    }
    if (top == 0 && focus == FindButtonTitled(f.editor, "More")) return Stop{-1, 4};
    if (focus == f.editor->ok) return Stop{-1, 5};
    if (focus == f.editor->cancel) return Stop{-1, 6};
    return Stop{};
}

std::string ExploreRun::StopName(const Stop& s) const
{
    static const char* const kParts[] = {"", " Add", " Delete", " Duplicate", "More", "OK", "Cancel"};
    if (s.item == -2) return "elsewhere";
    if (s.item == -1) return kParts[s.part];
    const Frame& f = frames.back();
    return "'" + f.layout->items[size_t(s.item)].target + "'" + (s.part == 0 ? "" : kParts[s.part]) + " (item " +
           std::to_string(s.item) + ")";
}

// Tab or Shift+Tab from `from`: where the keys must be now.
bool ExploreRun::CheckTab(const Stop& from, bool back, const std::string& after)
{
    const std::vector<Stop> ring = Ring();
    size_t at = ring.size();
    for (size_t i = 0; i < ring.size(); ++i)
        if (ring[i] == from) at = i;
    if (at == ring.size() || ring.empty()) return true;
    const Stop want = ring[(at + (back ? ring.size() - 1 : 1)) % ring.size()];
    const Stop now = StopOfFocus();
    if (options.verbose) fprintf(stderr, "     tab: %s -> %s\n", StopName(from).c_str(), StopName(now).c_str());
    if (now == want) return true;
    Fail("tab order", std::string(back ? "Shift+Tab" : "Tab") + " from " + StopName(from) + " went to " + StopName(now) +
                          ", the ring goes on to " + StopName(want) + " (" + after + ")");
    return false;
}

// A dialog ended: the keys are back on the stop that opened it, or, when that one has left the
// ring (a button now disabled), on the next stop after it.
bool ExploreRun::CheckKeysBack(const Stop& opener, const std::string& after)
{
    if (opener.item == -2) return true;
    const std::vector<Stop> ring = Ring();
    if (ring.empty()) return true;
    auto rank = [](const Stop& s) { return s.item == -1 ? 1000000 + s.part : s.item * 8 + s.part; };
    Stop want = ring.front();
    for (const Stop& s : ring)
        if (rank(s) >= rank(opener)) {
            want = s;
            break;
        }
    const Stop now = StopOfFocus();
    if (options.verbose) fprintf(stderr, "     keys back: %s -> %s\n", StopName(opener).c_str(), StopName(now).c_str());
    if (now == want) return true;
    Fail("keys after a dialog", "the keys are on " + StopName(now) + " after the dialog opened from " + StopName(opener) +
                                    " ended; the user expects " + StopName(want) + " (" + after + ")");
    return false;
}

}  // namespace xstruct
