// An action done: what it means for the model (ExploreModel.cpp has the rules), the boxes it
// must have brought, and then every control checked (ExploreChecks.cpp).
#include <algorithm>
#include <cstring>

#include "gui/Button.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tests/explore/struct/ExploreRun.h"

namespace xstruct {

namespace {

// The nested editor just opened: the one no frame of the model stands for yet.
StructEditor* NewNestedEditor(const std::vector<Frame>& frames)
{
    Window* layer = WindowSystem::GetLayerRoot(1);
    StructEditor* found = nullptr;
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
        if (strcmp(w->GetClassName(), "StructEditor") || w->GetState() == WS_CLOSED) continue;
        bool known = false;
        for (const Frame& f : frames) known = known || f.editor == w;
        if (!known) found = static_cast<StructEditor*>(w);
    }
    return found;
}

bool Contains(const std::string& text, const std::string& parts)
{
    size_t start = 0;
    while (start <= parts.size()) {
        size_t bar = parts.find('|', start);
        if (bar == std::string::npos) bar = parts.size();
        if (text.find(parts.substr(start, bar - start)) == std::string::npos) return false;
        start = bar + 1;
    }
    return true;
}

bool IsField(Control k) { return k == Control::IntField || k == Control::NumberField; }
bool IsPicker(Control k)
{
    return k == Control::EnumPicker || k == Control::TagPicker || k == Control::SequencePicker;
}

}  // namespace

void ExploreRun::Complete(const Act& done)
{
    // The keys of an array's list do what its buttons and a double click do.
    Act a = done;
    if (a.verb == "key" && before.expandedDepth < 0 && before.focusDepth >= 0 && before.focusInList &&
        (a.text == "Delete" || a.text == "Enter" || a.text == "Down")) {
        const auto sel = before.arraySelection.find(before.focusItem);
        const int row = sel == before.arraySelection.end() ? -1 : sel->second;
        const size_t rows = RowsOf(before.focusDepth, before.focusItem).size();
        a.depth = before.focusDepth;
        a.item = before.focusItem;
        if (a.text == "Delete") {
            a.verb = "delete";
        } else if (a.text == "Enter") {
            a.verb = row >= 0 ? "open" : "none";
            a.arg = row;
        } else {
            // Down selects the next row, the first when none is.
            a.verb = rows ? "select" : "none";
            a.arg = row < 0 ? 0 : std::min(int(rows) - 1, row + 1);
        }
        a.text.clear();
    }
    // Space on a box or a button is its click.
    if (a.verb == "key" && a.text == "Space" && before.expandedDepth < 0) {
        a.verb = "click";
        a.depth = before.focusDepth;
        a.item = before.focusItem;
        a.text.clear();
    }
    expected.clear();
    // A closed editor is gone (deleted between events): nothing of it is looked at again.
    TagEntry* unit = FindTag(Code("unit"), world.unit.id);
    if (!unit || !FindTagAttachment(unit, kAttachEditor)) {
        tagEditor = nullptr;
        for (Frame& f : frames) f.editor = nullptr;
    }
    for (Frame& f : frames)
        if (f.watch && !f.watch->IsAlive()) f.editor = nullptr;
    const Observation& o = before;
    const Observation after = Observe();
    const int top = int(frames.size()) - 1;
    const bool fieldFocused = o.focusDepth >= 0 && IsField(KindOf(o.focusDepth, o.focusItem));
    // The keys leave a field when the user clicks another control or tabs on: a value out of
    // range is refused there and the click or key is spent.
    auto leaveByUser = [&](int depth, int item) -> bool {
        if (!fieldFocused || !clickMovesFocus || (depth == o.focusDepth && item == o.focusItem)) return true;
        return LeaveField(o.focusDepth, o.focusItem, true, a);
    };
    std::map<int, std::vector<std::pair<u32, std::string>>> rowsBefore;
    for (size_t i = 0; i < frames[size_t(top)].layout->items.size(); ++i)
        if (KindOf(top, int(i)) == Control::Array) rowsBefore[int(i)] = RowsOf(top, int(i));
    // The nested editor closing, if it was opened on a row: the row stays selected.
    Stop keysBack;  // a dialog ended: the stop the keys go back to
    auto popFrame = [&] {
        const Frame closed = frames.back();
        frames.pop_back();
        keysBack = closed.opener;
        if (closed.openedItem >= 0 && !frames.empty()) frames.back().selection[closed.openedItem] = closed.openedElement;
    };
    // Cancel takes back what its editor did and no more: the record, and the text the fields
    // below kept, as they were when it opened.
    auto cancelNested = [&] {
        record.bytes = frames[size_t(top)].backupBytes;
        for (size_t j = 0; j + 1 < frames.size(); ++j) frames[j].fields = frames[size_t(top)].backupFields[j];
        popFrame();
    };
    // Escape in the tag's editor: nothing, or the editor's close (asking "Save?" when the
    // record differs, answered Cancel).
    if (a.verb == "key" && a.text == "Escape" && o.expandedDepth < 0 && top == 0 && !subDialogOpen) {
        bool asked = false;
        for (const auto& b : boxes) asked = asked || b.title == "Save?";
        if (asked || !tagEditor) {
            a.verb = "close";
            a.arg = 2;
        }
    }
    const std::string what = a.Text();
    if (a.verb == "click" || a.verb == "arrow") {
        const Control k = KindOf(a.depth, a.item);
        if (leaveByUser(a.depth, a.item)) {
            if (k == Control::BitBox) {
                const Place p = PlaceOf(a.depth, a.item);
                const Item& it = frames[size_t(a.depth)].layout->items[size_t(a.item)];
                const Scope& scope = frames[size_t(a.depth)].scope;
                const s64 v = record.Sum(scope, p, 0);
                const u32 bit = it.bit & 31;
                const bool set = (u32(u64(v)) >> bit) & 1;
                const s64 want = set ? v - (s64(1) << bit) : v + (s64(1) << bit);
                s64 lo = 0, hi = 0;
                record.Range(scope, p, &lo, &hi);
                const u32 width = 8 * p.member->width;
                if (want >= lo && want <= hi) {
                    const std::vector<u8> was = record.bytes;
                    record.SetSum(scope, p, 0, want);
                    AfterStore(was, a.depth, a.item);
                } else if (record.Bound(scope, p) == 0 && bit < width) {
                    // Without a bound the box is a bit of the element itself: its top bit is the sign.
                    const std::vector<u8> was = record.bytes;
                    record.SetRaw(p, 0, record.Raw(p, 0) ^ (1u << bit));
                    AfterStore(was, a.depth, a.item);
                } else {
                    ExpectBox("Out of Range", RangeEndText(double(lo)) + "|" + RangeEndText(double(hi)));
                    ++result.refusals;
                }
            } else if (a.verb == "arrow" && IsPicker(k)) {
                OpenList(a.depth, a.item);
            } else if (k == Control::Button) {
                const Place p = PlaceOf(a.depth, a.item);
                PushFrame(p.member->nested, p.base + p.member->offset, NewNestedEditor(frames), frames[size_t(a.depth)].scope);
                frames.back().title = frames[size_t(a.depth)].layout->items[size_t(a.item)].text;
                frames.back().opener = Stop{a.item, 0};
                ++result.nested;
            }
        }
    } else if (a.verb == "row") {
        const auto entries = EntriesOf(o.expandedDepth, o.expandedItem);
        if (size_t(a.arg) < entries.size()) Choose(o.expandedDepth, o.expandedItem, entries[size_t(a.arg)].first);
        CloseList();
    } else if (CompleteList(a, after)) {
    } else if (a.verb == "type" || a.verb == "paste") {
        const Control k = KindOf(o.focusDepth, o.focusItem);
        if (IsField(k)) {
            Typed(o.focusDepth, o.focusItem, a.text, a, a.verb == "paste");
        } else if (IsPicker(k)) {
            OpenList(o.focusDepth, o.focusItem);
            PickerTyped(o.focusDepth, o.focusItem, a.text);
            list.highlight = EntryIndex(o.focusDepth, o.focusItem, ShownEntry(o.focusDepth, o.focusItem));
            list.nameless = false;
            pickerTyped = a.text;
        }
    } else if (a.verb == "key") {
        if (o.expandedDepth >= 0) {
            // The list closes: Enter and Tab choose the row the keys reached, and nothing when
            // they moved nowhere (the list closes on the entry it opened with, as Escape does);
            // Escape stores nothing (a name typed was stored as typed). Tab goes on to the next
            // control.
            if (list.open && a.text != "Escape" && list.keysMoved) {
                const auto entries = EntriesOf(list.depth, list.item);
                if (list.highlight >= 0 && size_t(list.highlight) < entries.size())
                    Choose(list.depth, list.item, entries[size_t(list.highlight)].first);
            } else if (list.open && list.nameless) {
                LeaveNameless();
            }
            CloseList();
        } else if (a.text == "Tab" || a.text == "ShiftTab") {
            if (o.focusInList && after.focusInList && after.focusItem == o.focusItem && after.focusDepth == o.focusDepth) {
                Fail("tab", a.text + " does not leave the list of an array");
                return;
            }
            std::string range;
            const bool moved = after.focusDepth != o.focusDepth || after.focusItem != o.focusItem;
            if (fieldFocused && (moved || KeptOutOfRange(o.focusDepth, o.focusItem, &range)))
                LeaveField(o.focusDepth, o.focusItem, true, a);
            // Where the keys go, unless a box refused to let them go.
            if (expected.empty() && boxes.empty()) CheckTab(beforeStop, a.text == "ShiftTab", "after " + what);
        } else if (a.text == "Escape") {
            // A nested editor's Escape is its Cancel; in "More" it closes "More" as its close
            // box does.
            if (top > 0) {
                cancelNested();
            } else if (subDialogOpen && FinishFields(0, 0, false, a)) {
                subDialogOpen = false;
                keysBack = Stop{-1, 4};
            }
        } else if (a.text == "F11") {
            if (fieldFocused) LeaveField(o.focusDepth, o.focusItem, false, a);
        }
    } else if (a.verb == "tabtour") {
        if (options.verbose)
            for (Window* w : focusTrail) {
                std::string where = w ? w->GetClassName() : "null";
                if (w && w->GetTitle()) where += std::string(" '") + w->GetTitle() + "'";
                for (size_t d = 0; d < frames.size(); ++d)
                    for (size_t i = 0; i < frames[d].layout->items.size(); ++i) {
                        Window* c = ControlOf(int(d), int(i));
                        if (c && w && (c == w || c->Contains(w))) where += " = item " + std::to_string(i) + " " + frames[d].layout->items[i].target;
                    }
                fprintf(stderr, "       tour: %s\n", where.c_str());
            }
        // The keyboard reaches every control: each array's list is in the ring.
        for (size_t i = 0; i < frames[0].layout->items.size(); ++i) {
            if (KindOf(0, int(i)) != Control::Array || frames[0].layout->items[i].subDialog != -1) continue;
            ListWindow* list = static_cast<SubStructArrayEdit*>(ControlOf(0, int(i)))->GetList();
            if (std::find(focusTrail.begin(), focusTrail.end(), list) == focusTrail.end()) {
                Fail("tab ring", "Tab round the dialog never reaches the list of '" + frames[0].layout->items[i].target + "'");
                return;
            }
        }
    } else if (a.verb == "notes") {
        leaveByUser(-2, -2);
    } else if (a.verb == "ctrls") {
        // Behind a nested editor or "More" (both modal) the tag's editor waits: Ctrl+S there
        // saves nothing.
        if (top == 0 && !subDialogOpen && FinishFields(0, -1, true, a)) Saved(a);
    } else if (a.verb == "world") {
        // Rows the change relisted lose their selection.
        for (const auto& r : worldRowsBefore)
            if (size_t(r.first.first) < frames.size() && RowsOf(r.first.first, r.first.second) != r.second)
                frames[size_t(r.first.first)].selection[r.first.second] = -2;
    } else if (a.verb == "quit") {
        // Asked at once, or once the nested editors end (below).
    } else if (a.verb == "ctrlw") {
        // A nested editor has no close box: Ctrl+W does nothing there.
    } else if (a.verb == "edit") {
        const Control k = KindOf(o.focusDepth, o.focusItem);
        const std::string want = EditedText(o.focusText, a.text, k == Control::IntField);
        Typed(o.focusDepth, o.focusItem, a.text, a, false, &want);
    } else if (a.verb == "close" || a.verb == "closebox" || a.verb == "topok" || a.verb == "topcancel") {
        bool closes = true;
        if (a.verb == "topcancel") {
            // Closes without asking; the edits are dropped.
            closes = leaveByUser(-2, -2);
        } else if ((a.verb == "topok" && !leaveByUser(-2, -2)) || !FinishFields(0, -1, true, a)) {
            closes = false;
        } else if (a.verb == "topok") {
            Saved(a);
        } else {
            bool asked = false;
            for (const auto& b : boxes) asked = asked || b.title == "Save?";
            if (record.bytes != file && !asked) {
                Fail("close without Save?", "the editor was closed without asking \"Save?\" though the record differs from the file");
                return;
            }
            if (record.bytes == file && asked && Checks("Save? unchanged")) {
                Fail("Save? unchanged", "closing asked \"Save?\" though the record equals the file");
                return;
            }
            if (asked) {
                if (a.arg == 0) Saved(a);
                closes = a.arg == 0 || a.arg == 1;
            }
        }
        const bool open = tagEditor != nullptr;
        if (closes && open) {
            Fail("close", "the editor stayed open after " + what);
            return;
        }
        if (!closes && !open) {
            Fail("close", "the editor closed after " + what);
            return;
        }
        if (closes) {
            // The user opens the tag again: the editor shows the file as it is now.
            if (CheckFile("closing by " + what) && ExpectedBoxesSeen(a)) OpenEditor();
            return;
        }
    } else if (a.verb == "ok") {
        if (leaveByUser(-2, -2) && FinishFields(top, -1, true, a)) popFrame();
    } else if (a.verb == "cancel") {
        // (A click on Cancel is refused like any other while a field refuses to let go.)
        if (leaveByUser(-2, -2)) cancelNested();
    } else if (a.verb == "more") {
        if (leaveByUser(-2, -2)) subDialogOpen = true;
    } else if (a.verb == "closesub") {
        if (FinishFields(0, 0, false, a)) {
            subDialogOpen = false;
            keysBack = Stop{-1, 4};
        }
    } else if (a.verb == "select" || a.verb == "open" || a.verb == "add" || a.verb == "delete" || a.verb == "dup") {
        if (leaveByUser(a.depth, a.item)) {
            const Place p = PlaceOf(a.depth, a.item);
            const Frame& f = frames[size_t(a.depth)];
            const Place count = FindInScope(f.scope, p.member->runtimeCount);
            const u32 n = CountInUse(a.depth, a.item), declared = p.member->count, size = p.member->width;
            const u32 first = p.base + p.member->offset;
            const auto rows = RowsOf(a.depth, a.item);
            const int selected = o.arraySelection.count(a.item) ? o.arraySelection.at(a.item) : -1;
            const std::vector<u8> was = record.bytes;
            if (a.verb == "select" && size_t(a.arg) < rows.size()) {
                frames[size_t(a.depth)].selection[a.item] = int(rows[size_t(a.arg)].first);
            } else if (a.verb == "open" && size_t(a.arg) < rows.size()) {
                frames[size_t(a.depth)].selection[a.item] = int(rows[size_t(a.arg)].first);
                PushFrame(p.member->nested, first + rows[size_t(a.arg)].first * size, NewNestedEditor(frames), f.scope);
                frames.back().openedItem = a.item;
                frames.back().openedElement = int(rows[size_t(a.arg)].first);
                frames.back().title = rows[size_t(a.arg)].second;
                frames.back().opener = Stop{a.item, 0};
                ++result.nested;
            } else if ((a.verb == "add" || (a.verb == "dup" && selected >= 0)) && n < declared) {
                const Scope scope = f.scope;
                // Cancel gives back the text the count's field kept before Add wrote the count.
                std::vector<std::vector<FieldState>> keptBefore;
                for (const Frame& g : frames) keptBefore.push_back(g.fields);
                if (count.found) record.SetSum(scope, count, 0, n + 1);
                // A new element is empty; a duplicate a copy of the selected row's.
                for (u32 b = 0; b < size; ++b)
                    record.bytes[first + n * size + b] =
                        a.verb == "add" ? 0 : record.bytes[first + rows[size_t(selected)].first * size + b];
                AfterStore(was, -1, -1);
                frames[size_t(a.depth)].selection[a.item] = -2;
                PushFrame(p.member->nested, first + n * size, NewNestedEditor(frames), scope);
                frames.back().backupBytes = was;
                frames.back().backupFields = keptBefore;
                frames.back().title = p.member->nested->name + " #" + std::to_string(n + 1);
                // (The keys of a list's Enter or Delete are the list's; Add and Duplicate are
                // clicked.)
                frames.back().opener = Stop{a.item, a.verb == "add" ? 1 : 3};
                ++result.nested;
            } else if (a.verb == "delete" && selected >= 0) {
                const u32 i = rows[size_t(selected)].first;
                if (i < n) {
                    for (u32 e = i; e + 1 < n; ++e)
                        memcpy(&record.bytes[first + e * size], &was[first + (e + 1) * size], size);
                    if (count.found) record.SetSum(f.scope, count, 0, n - 1);
                    for (u32 e = n - 1; e < declared; ++e) memset(&record.bytes[first + e * size], 0, size);
                    AfterStore(was, -1, -1);
                    frames[size_t(a.depth)].selection[a.item] = -2;
                }
            }
        }
    }
    if (failed) return;
    // A close request is never lost: with no nested editor left it asks.
    if (quitPending && frames.size() == 1 && !EndQuit(a)) return;
    // Rows filled again lose their selection, unless a nested editor on one of them closed.
    // (Typing goes through the values of each key on the way: any of them may have.)
    if (int(frames.size()) - 1 == top)
        for (const auto& r : rowsBefore)
            if (RowsOf(top, r.first) != r.second || a.verb == "type" || a.verb == "paste" || a.verb == "edit")
                frames[size_t(top)].selection[r.first] = -2;
    if (!ExpectedBoxesSeen(a)) return;
    const int nested = int(frames.size()) - 1;
    if (after.nested != nested) {
        Fail("nested editors", std::to_string(after.nested) + " nested editors open after " + what + ", the user expects " +
                                   std::to_string(nested));
        return;
    }
    if (after.subDialog != subDialogOpen) {
        Fail("sub-dialog", std::string("\"More\" is ") + (after.subDialog ? "open" : "closed") + " after " + what);
        return;
    }
    const Observation now = Observe();
    // A list the model did not see open (or saw closed) is followed from here, its highlight
    // unknown.
    if (now.expandedDepth < 0) {
        CloseList();
    } else if (!list.open || list.depth != now.expandedDepth || list.item != now.expandedItem) {
        OpenList(now.expandedDepth, now.expandedItem);
        list.looked = true;
    }
    // A box takes the keys and gives them back: the field's edit starts again from there.
    if (now.focusDepth != o.focusDepth || now.focusItem != o.focusItem || a.verb == "ok" || a.verb == "cancel" ||
        (!boxes.empty() && a.verb != "type" && a.verb != "paste" && a.verb != "edit"))
        FocusGained(now);
    if (a.verb == "type" && after.expandedDepth >= 0 && pickerTyped == a.text) {
        if (now.expandedText != a.text) {
            Fail("picker rewritten", "a picker's field reads '" + now.expandedText + "' after the user typed '" + a.text + "'");
            return;
        }
    }
    CheckAll("after " + what);
    // A box that came (a refusal, the quit question) moves the keys by its own rule.
    if (!failed && boxes.empty() && keysBack.item != -2 && Checks("keys after a dialog"))
        CheckKeysBack(keysBack, "after " + what);
    if (a.verb == "ctrls" || a.verb == "topok") CheckFile("after " + what);
}

// The quit question comes; Quit asks each window as a close does ("Save?" for a record that
// differs) and ends the program, which the user starts again. False when the action is done
// with (the program restarted, or a failure).
bool ExploreRun::EndQuit(const Act& a)
{
    quitPending = false;
    quitAsked = false;
    ExpectBox("Really Quit Tavik?", "");
    bool questioned = false;
    for (const auto& b : boxes) questioned = questioned || b.title == "Really Quit Tavik?";
    if (!questioned) {
        Fail("box missing: Really Quit Tavik?", "after " + a.Text() +
                                                   " the program's close request was not asked: \"Really Quit Tavik?\" never came");
        return false;
    }
    // The question took the keys from the field that had them (the program's doing): a text
    // that is no value gives way to the stored value.
    if (WindowSystem::IsRunning()) {
        const Observation now = Observe();
        if (now.focusDepth == 0 && IsField(KindOf(0, now.focusItem))) LeaveField(0, now.focusItem, false, a);
    }
    if (quitAnswer != 0) return true;
    bool closes = FinishFields(0, -1, true, a);
    bool asked = false;
    for (const auto& b : boxes) asked = asked || b.title == "Save?";
    if (closes) {
        if (record.bytes != file && !asked) {
            Fail("quit without Save?", "the program quit without asking \"Save?\" though the record differs from the file");
            return false;
        }
        if (record.bytes == file && asked && Checks("Save? unchanged")) {
            Fail("Save? unchanged", "quitting asked \"Save?\" though the record equals the file");
            return false;
        }
        if (asked) {
            ExpectBox("Save?", "");
            if (quitSave == 0) Saved(a);
            closes = quitSave == 0 || quitSave == 1;
        }
    }
    const bool running = WindowSystem::IsRunning();
    if (closes == running) {
        Fail("quit", std::string("the program ") + (running ? "still runs" : "quit") + " after " + Describe(a) +
                         " and the quit question answered Quit");
        return false;
    }
    if (!closes) return true;
    if (CheckFile("quitting") && ExpectedBoxesSeen(a)) Restart();
    return false;
}

bool ExploreRun::ExpectedBoxesSeen(const Act& a)
{
    std::vector<bool> used(boxes.size(), false);
    for (const Expected& e : expected) {
        bool found = false;
        for (size_t i = 0; i < boxes.size() && !found; ++i)
            if (!used[i] && boxes[i].title == e.title && Contains(boxes[i].text, e.contains)) used[i] = found = true;
        if (!found) {
            std::string seen;
            for (const auto& b : boxes) seen += " '" + b.title + ": " + b.text + "'";
            Fail("box missing: " + e.title, "after " + a.Text() + " a box \"" + e.title + "\" naming " + e.contains +
                                                 " was expected; seen:" + (seen.empty() ? " none" : seen));
            return false;
        }
    }
    for (size_t i = 0; i < boxes.size(); ++i) {
        if (used[i]) continue;
        const auto& b = boxes[i];
        const bool typing = a.verb == "type" || a.verb == "paste" || a.verb == "edit";
        const bool closing = a.verb == "close" || a.verb == "closebox";
        if (b.title == "Save?" && closing) continue;
        if ((b.title == "Out of Range" || b.title == "Too Long") && typing) {
            if (b.title == "Out of Range" && before.focusDepth >= 0) {
                std::string lo, hi;
                RangeText(before.focusDepth, before.focusItem, &lo, &hi);
                if (!Contains(b.text, lo + "|" + hi)) {
                    Fail("range message", "\"" + b.text + "\" names another range than the field's, " + lo + " to " + hi);
                    return false;
                }
            }
            continue;
        }
        Fail("unexpected box: " + b.title, "after " + a.Text() + " an unexpected box \"" + b.title + "\": " + b.text);
        return false;
    }
    return true;
}

}  // namespace xstruct
