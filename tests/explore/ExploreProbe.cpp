#include "tests/explore/Explorer.h"

#include "collection/ui/X256SequenceEdit.h"
#include "gui/Button.h"
#include "gui/GridWindow.h"
#include "gui/MessageLogWindow.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "platform/Os.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/ArchiveBrowser.h"
#include "tagedit/TagEdit.h"
#include "tests/explore/ExploreSupport.h"

namespace {

// The check boxes and editable text boxes shown in the window.
void ProbeableBoxes(Window* w, std::vector<Window*>* out)
{
    for (Window* c = w->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (!c->IsVisible()) continue;
        const Rect r = c->GetFrameRect();
        if (r.right - r.left < 4 || r.bottom - r.top < 4) continue;
        if (dynamic_cast<CheckBox*>(c)) out->push_back(c);
        else if (TextBox* t = dynamic_cast<TextBox*>(c)) {
            if (t->IsEditable()) out->push_back(c);
        } else ProbeableBoxes(c, out);
    }
}

// A cell box of the sequence editor shows a bit as set when any selected cell has it, and a
// click sets or clears it on every selected cell: with cells that differ in it, two clicks
// make them alike, as asked. Such a box is no round trip.
bool SetsMixedCells(Window* front, Window* box)
{
    X256SequenceEdit* edit = dynamic_cast<X256SequenceEdit*>(front);
    if (!edit || (box != edit->horzMirror && box != edit->vertMirror && box != edit->shadowIsLight)) return false;
    ScopedDynArray<void*> selected;
    edit->GetGrid()->GetSelectedUserData(&selected);
    int with = 0, without = 0;
    for (void* p : selected) {
        const SequenceCell* cell = static_cast<const SequenceCell*>(p);
        u32 bit = 0;
        if (cell->view && box != edit->shadowIsLight) bit = cell->view->flags & (box == edit->horzMirror ? kViewMirrorX : kViewMirrorY);
        else if (cell->shadow && box == edit->shadowIsLight) bit = cell->shadow->flags & 1u;
        else continue;
        (bit ? with : without) += 1;
    }
    return with && without;
}

std::string BoxText(Window* box)
{
    String text;
    if (TextBox* t = dynamic_cast<TextBox*>(box)) t->GetText(&text);
    return text.c_str();
}

}  // namespace

bool Explorer::StartProbe()
{
    // A step run from inside another (a native dialog's opening or closing) is inside the
    // handler that ran it, which may still apply its result (a colour button, the colour
    // chosen) after the snapshot below.
    if (stepDepth > 1) return false;
    // The boxes of the window in front that is not the archive browser or the log.
    Window* front = nullptr;
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w && !front; w = w->GetNextSibling())
        if (w->IsVisible() && !dynamic_cast<ArchiveBrowser*>(w) && !dynamic_cast<MessageLogWindow*>(w)) front = w;
    if (!front) return false;
    std::vector<Window*> boxes;
    ProbeableBoxes(front, &boxes);
    if (boxes.empty()) return false;
    std::unique_ptr<Probe> p(new Probe);
    p->box = boxes[user.random.Below(u32(boxes.size()))];
    // The box takes the focus first (as by Tab): a field that stores its text when it loses
    // the focus does so now, before the round trip, not inside it.
    // What the last action started (a colour dialog a click opened) ends before, too, and so
    // do its events still queued: a key typed inside a text box's selection loop waits there
    // until the loop ends, and a Tab handled after the focus moved would move it on, to a box
    // whose edit is none of this round trip's.
    // A number field that has the focus already may hold an edit begun before: emptied, it
    // goes back to the value it held when that edit began, by design. Only a field the round
    // trip gives the focus to is emptied.
    // Events still queued can give it the focus and type into it while the focus settles
    // below: that edit too began before the round trip.
    const bool focusedBefore = p->box->IsFocused();
    const std::string textBefore = BoxText(p->box);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass) Window::SetFocus(p->box, FOCUS_PROGRAM);
        for (int i = 0; i < 3; ++i) {
            OsPollEvents();
            WindowSystem::ProcessAndRender();
        }
        if (WindowSystem::GetModalDepth() || !IsShownWindow(WindowSystem::GetLayerRoot(0), p->box)) return false;
    }
    if (!p->box->IsFocused()) return false;
    if (SetsMixedCells(front, p->box)) return false;
    p->before = OpenEditorBytes();
    if (p->before.empty()) return false;
    CheckBox* check = dynamic_cast<CheckBox*>(p->box);
    const Rect r = p->box->GetFrameRect();
    // A check box takes clicks on its label too; its box is at the left.
    const s32 x = check ? r.left + 6 : (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    const std::string where = std::string(front->GetClassName()) + " '" + (front->GetTitle() ? front->GetTitle() : "") +
                              "' " + p->box->GetClassName() + " '" + (p->box->GetTitle() ? p->box->GetTitle() : "") +
                              "' at " + std::to_string(x) + "," + std::to_string(y);
    // The point must reach the box: another window (a popup, a sibling) may cover it.
    u32 part = 0;
    Window* hit = WindowSystem::FindWindowAt(WindowSystem::GetLayerRoot(-1)->GetFirstChild(), Point{x, y}, &part);
    if (hit != p->box) return false;
    p->checked = check && check->IsChecked();
    p->text = BoxText(p->box);
    p->boxesAnswered = boxesAnswered;
    p->dialogs = FakeOsDialogCount();
    // The mouse moves there in a step of its own: a press goes to the window the mouse was
    // last seen over, which a move in the same step has not updated yet.
    FakeOsMousePos(x, y);
    FakeOsEndStep();
    if (check) {
        for (int i = 0; i < 2; ++i) {
            FakeOsMouseButton(0, LIBACTION_PRESS);
            FakeOsMouseButton(0, LIBACTION_RELEASE);
            FakeOsEndStep();
        }
        p->what = "clicked twice: " + where;
    } else {
        // The box has the focus already: no click, whose press would start the box's
        // selection loop, inside which the next actions would run before the check.
        FakeOsKey(LIBKEY_END, LIBACTION_PRESS);
        FakeOsKey(LIBKEY_END, LIBACTION_RELEASE);
        FakeOsEndStep();
        TextBox* field = dynamic_cast<TextBox*>(p->box);
        const bool number = field && (field->GetKind() == TEXTKIND_INTEGER || field->GetKind() == TEXTKIND_NUMBER);
        if (number && !focusedBefore && p->text == textBefore && !p->text.empty() && user.random.Chance(40)) {
            // Emptied and left: a number field without a number holds no new value, whatever
            // it shows once the focus has gone.
            for (size_t i = 0; i <= p->text.size(); ++i) {
                FakeOsKey(LIBKEY_BACKSPACE, LIBACTION_PRESS);
                FakeOsKey(LIBKEY_BACKSPACE, LIBACTION_RELEASE);
                FakeOsEndStep();
            }
            FakeOsKey(LIBKEY_TAB, LIBACTION_PRESS);
            FakeOsKey(LIBKEY_TAB, LIBACTION_RELEASE);
            FakeOsEndStep();
            p->emptied = true;
            p->what = "emptied and left: " + where + " showing '" + p->text + "'";
            ++probesRun;
            Note("probe: " + p->what);
            probe = std::move(p);
            return true;
        }
        const u32 n = 1 + user.random.Below(3);
        std::string typed;
        for (u32 i = 0; i < n; ++i) {
            const char c = user.random.Chance(50) ? char('0' + user.random.Below(10)) : char('a' + user.random.Below(26));
            typed += c;
            FakeOsChar(u32(u8(c)), 0);
            FakeOsEndStep();
        }
        for (u32 i = 0; i < n; ++i) {
            FakeOsKey(LIBKEY_BACKSPACE, LIBACTION_PRESS);
            FakeOsKey(LIBKEY_BACKSPACE, LIBACTION_RELEASE);
            FakeOsEndStep();
        }
        p->what = "typed '" + typed + "' and erased it: " + where + " showing '" + p->text + "'";
    }
    ++probesRun;
    Note("probe: " + p->what);
    probe = std::move(p);
    return true;
}

void Explorer::FinishProbe()
{
    std::unique_ptr<Probe> p = std::move(probe);
    // Only a clean round trip counts: no box or native dialog asked anything (a colour button
    // that had the focus opens its dialog on a key of the round trip, and the answer is an
    // edit of its own), the box is still shown and shows
    // what it showed before (a field that rewrites its own text on an edit does not come back).
    auto abandon = [&](const char* why) {
        ++probesAbandoned[why];
        Note(std::string("probe abandoned: ") + why);
    };
    if (boxesAnswered != p->boxesAnswered) return abandon("a box asked something");
    if (FakeOsDialogCount() != p->dialogs) return abandon("a native dialog opened");
    if (WindowSystem::GetModalDepth()) return abandon("a modal loop runs");
    if (PopupShown()) return abandon("a popup is shown");
    if (!IsShownWindow(WindowSystem::GetLayerRoot(0), p->box)) return abandon("the box is gone");
    CheckBox* check = dynamic_cast<CheckBox*>(p->box);
    if (!p->emptied && (check ? check->IsChecked() != p->checked : BoxText(p->box) != p->text))
        return abandon("the box shows other than before");
    const std::map<TagEdit*, std::vector<u8>> after = OpenEditorBytes();
    // An editor that closed or opened meanwhile: not the round trip of one box.
    if (after.size() != p->before.size()) return abandon("an editor opened or closed");
    ++probesChecked;
    for (const auto& b : p->before) {
        auto a = after.find(b.first);
        if (a == after.end()) continue;
        std::string why;
        if (!SameApartFromRecoding(0, b.second, a->second, &why))
            Fail("a box " + p->what + " changed the data of " + TagName(b.first->GetEntry()) + ": " + why);
    }
}
