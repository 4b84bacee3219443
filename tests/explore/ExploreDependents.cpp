#include "tests/explore/Explorer.h"

#include <algorithm>

#include "collection/ui/BitmapWindow.h"
#include "collection/ui/CollectionListPage.h"
#include "collection/ui/X256BitmapBrowser.h"
#include "collection/ui/X256Edit.h"
#include "collection/ui/X256HueBrowser.h"
#include "collection/ui/X256HueEdit.h"
#include "collection/ui/X256SequenceBrowser.h"
#include "collection/ui/X256SequenceEdit.h"
#include "collection/ui/X256SequenceFrameEdit.h"
#include "gui/Button.h"
#include "gui/TabWindow.h"
#include "gui/WindowSystem.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagInfoWindow.h"
#include "tests/explore/ExploreSupport.h"

namespace {

// The top-level windows of type T still open, front to back.
template <class T>
std::vector<T*> OpenWindowsOf()
{
    std::vector<T*> out;
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (T* t = dynamic_cast<T*>(w))
            if (w->GetState() != WS_CLOSED) out.push_back(t);
    return out;
}

// Up to three bitmaps of the page: its first, one at random and its last.
std::vector<CollectionBitmap*> SomeBitmaps(X256BitmapBrowser* page, ExploreRandom& random)
{
    ScopedDynArray<CollectionBitmap*> all;
    page->GetAllBitmaps(&all);
    std::vector<CollectionBitmap*> out;
    if (!all.count) return out;
    for (u32 i : {0u, random.Below(all.count), all.count - 1})
        if (std::find(out.begin(), out.end(), all.data[i]) == out.end()) out.push_back(all.data[i]);
    return out;
}

bool SelectRecord(CollectionListPage* page, void* record)
{
    ListItem* item = record ? page->FindItemByUserData(record, nullptr) : nullptr;
    if (!item) return false;
    page->SelectItem(item, 0);
    return true;
}

}  // namespace

void Explorer::SweepDependents(X256Edit* editor, TagKey key)
{
    // Every kind of window the collection editor opens on one of its records stays open while
    // each command that changes or frees records runs (confirmed): bitmap windows on bitmaps
    // and shadows, sequence editors, frame editors (one switched to another sequence, so that
    // its contrail names one no editor shows), hue change editors, and the tag's info window.
    // After each command every one of them is drawn in front and must show a record the
    // collection still holds, as it is now: the pages refuse to free what a window shows, and
    // refresh what names it. The sanitizer builds see any read of what was freed on the way.
    // The choices come from a generator of their own: the actions after the sweep stay those
    // of the seed.
    ExploreRandom random(options.seed ^ 0xD3E9A7C1ull);
    Collection* c = editor->GetCollection();
    X256BitmapBrowser* bitmapPages[2] = {editor->GetBitmapsPage(), editor->GetShadowsPage()};
    X256SequenceBrowser* sequences = editor->GetSequencesPage();
    X256HueBrowser* hues = editor->GetHueChangesPage();
    for (X256BitmapBrowser* page : bitmapPages)
        for (CollectionBitmap* b : SomeBitmaps(page, random)) page->OpenBitmapWindow(b);
    // Sequence editors on the even sequences and a frame editor on each but the last, as a
    // sequence editor's cells open them. The last one's frame editor steps once, then shows
    // the first sequence: its contrail is of the step before, in a sequence nothing else shows.
    const u32 last = c->GetSequenceCount() ? c->GetSequenceCount() - 1 : 0;
    for (u32 i = 0; i < last || (i == 0 && c->GetSequenceCount()); ++i) {
        Sequence* s = c->GetSequence(i);
        if (i % 2 == 0) sequences->OpenSequenceEdit(sequences->FindItemByUserData(s, nullptr));
        sequences->OpenFrameEdit(s, random.Below(s->views), random.Below(s->frames));
    }
    RunScripted();
    Sequence* contrail = nullptr;
    if (last > 0) {
        contrail = c->GetSequence(last);
        sequences->OpenFrameEdit(contrail, random.Below(contrail->views), random.Below(contrail->frames));
        RunScripted();
        X256SequenceFrameEdit* f = sequences->GetFrameEdits().data[sequences->GetOpenFrameEditCount() - 1];
        f->showBoxes[6]->SetState(1, 0);
        f->SetFrame(s64(f->GetFrame()) + 1);
        f->SwitchSequence(c->GetSequence(0));
        RunScripted();
    }
    for (ListItem* item = hues->GetFirstItem(); item; item = item->next)
        if (random.Chance(50)) hues->OpenHueEdit(item);
    OpenTagInfoWindow(editor->GetEntry());
    RunScripted();
    Note("sweep: " + std::to_string(OpenWindowsOf<BitmapWindow>().size()) + " bitmap windows, " +
         std::to_string(sequences->GetOpenEditCount()) + " sequence editors, " +
         std::to_string(sequences->GetOpenFrameEditCount()) + " frame editors, " +
         std::to_string(hues->GetOpenEditorCount()) + " hue change editors and " +
         std::to_string(OpenWindowsOf<TagInfoWindow>().size()) + " info windows open on " + TagName(editor->GetEntry()));
    CheckDependents(editor, key, "opening them");

    auto run = [&](const std::string& what, auto command) {
        editor->BringToFront();
        RunScripted();
        Note("sweep: " + what);
        confirmBoxes = true;
        command();
        RunScripted();
        confirmBoxes = false;
        RedrawDependents(editor);
        CheckDependents(editor, key, what);
    };
    // Bitmap commands: on a bitmap a window shows (refused where it would free or crop it),
    // on one a frame editor shows, on one at random; then on all of them.
    static const std::pair<s32, const char*> kOne[] = {
        {X256BitmapBrowser::kRename, "rename"},        {X256BitmapBrowser::kToRle, "to RLE"},
        {X256BitmapBrowser::kToRaw, "to RAW"},         {X256BitmapBrowser::kRemoveAlpha, "remove alpha"},
        {X256BitmapBrowser::kCrop, "crop"},            {X256BitmapBrowser::kUncrop, "uncrop"},
        {X256BitmapBrowser::kDelete, "delete"}};
    static const std::pair<s32, const char*> kAll[] = {
        {X256BitmapBrowser::kToRleAll, "all to RLE"},   {X256BitmapBrowser::kToRawAll, "all to RAW"},
        {X256BitmapBrowser::kRemoveAlphaAll, "remove all alphas"}, {X256BitmapBrowser::kCropAll, "crop all"},
        {X256BitmapBrowser::kUncropAll, "uncrop all"},  {X256BitmapBrowser::kDeleteAll, "delete all"}};
    auto bitmapCommands = [&](X256BitmapBrowser* page) {
        const bool shadows = page == editor->GetShadowsPage();
        editor->GetTabs()->SelectTab(shadows ? 1 : 0);
        for (const auto& command : kOne) {
            if (shadows && command.first != X256BitmapBrowser::kRename && command.first != X256BitmapBrowser::kDelete)
                continue;
            for (int target = 0; target < 3; ++target) {
                CollectionBitmap* b = nullptr;
                std::vector<BitmapWindow*> windows = OpenWindowsOf<BitmapWindow>();
                if (target == 0) {
                    for (BitmapWindow* w : windows)
                        if (page->FindBitmapWindow(w->GetBitmap()) == w) b = w->GetBitmap();
                } else if (target == 1) {
                    for (X256SequenceFrameEdit* f : sequences->GetFrameEdits()) {
                        const FrameView* view = ViewOf(FrameStep{f->GetSequence(), f->GetFrame(), f->GetView()});
                        CollectionBitmap* shown = view ? view->bitmap : nullptr;
                        if (shown && !page->FindBitmapWindow(shown) && page->FindRow(shown)) b = shown;
                    }
                } else {
                    ScopedDynArray<CollectionBitmap*> all;
                    page->GetAllBitmaps(&all);
                    if (all.count) b = all.data[random.Below(all.count)];
                }
                if (!b) continue;
                static const char* const kTargets[] = {"one a bitmap window shows", "one a frame editor shows",
                                                       "one at random"};
                ScopedDynArray<CollectionBitmap*> one;
                one.Push(b);
                page->SelectBitmaps(one);
                run(std::string(shadows ? "shadow" : "bitmap") + " command " + command.second + " on " +
                        kTargets[target] + " ('" + b->name + "')",
                    [&] { page->RunCommand(command.first); });
            }
        }
        for (const auto& command : kAll) {
            if (shadows && command.first != X256BitmapBrowser::kDeleteAll) continue;
            run(std::string(shadows ? "shadow" : "bitmap") + " command " + command.second,
                [&] { page->RunCommand(command.first); });
        }
    };
    for (X256BitmapBrowser* page : bitmapPages) bitmapCommands(page);
    // Again with the bitmap windows closed: the bitmaps the other windows show can go now.
    const std::vector<BitmapWindow*> bitmapWindows = OpenWindowsOf<BitmapWindow>();
    Note("sweep: close the " + std::to_string(bitmapWindows.size()) + " bitmap windows");
    for (BitmapWindow* w : bitmapWindows) w->Close();
    WindowSystem::ProcessDeferredDeletes();
    RunScripted();
    for (X256BitmapBrowser* page : bitmapPages) bitmapCommands(page);
    // Record commands on the sequences and hue changes pages: on a record an editor shows
    // (delete refused), on the one only a contrail names, on one at random, and a new one.
    editor->GetTabs()->SelectTab(2);
    std::vector<std::pair<std::string, void*>> sequenceTargets;
    if (sequences->GetOpenFrameEditCount())
        sequenceTargets.emplace_back("one a frame editor shows", sequences->GetFrameEdits().data[0]->GetSequence());
    if (contrail) sequenceTargets.emplace_back("one only a contrail names", contrail);
    if (c->GetSequenceCount()) sequenceTargets.emplace_back("one at random", c->GetSequence(random.Below(c->GetSequenceCount())));
    for (s32 id : {CollectionListPage::kRename, CollectionListPage::kDuplicate, CollectionListPage::kDelete})
        for (const auto& target : sequenceTargets) {
            if (c->IndexOfSequence(static_cast<Sequence*>(target.second)) < 0) continue;
            const std::string name = static_cast<Sequence*>(target.second)->name;
            if (!SelectRecord(sequences, target.second)) continue;
            run("sequence command " + std::to_string(id) + " on " + target.first + " ('" + name + "')",
                [&] { sequences->RunCommand(id); });
        }
    run("new sequence", [&] { sequences->RunCommand(CollectionListPage::kNew); });
    editor->GetTabs()->SelectTab(3);
    for (s32 id : {CollectionListPage::kRename, CollectionListPage::kDuplicate, CollectionListPage::kDelete})
        for (int target = 0; target < 2; ++target) {
            HueChange* h = nullptr;
            for (u32 i = 0; i < c->GetHueChangeCount(); ++i)
                if ((hues->FindEditor(c->GetHueChange(i)) != nullptr) == (target == 0)) h = c->GetHueChange(i);
            if (!h || !SelectRecord(hues, h)) continue;
            run("hue change command " + std::to_string(id) + " on " + (target ? "one no editor shows" : "one an editor shows") +
                    " ('" + std::string(h->name) + "')",
                [&] { hues->RunCommand(id); });
        }
    run("new hue change", [&] { hues->RunCommand(CollectionListPage::kNew); });
    run("switch to the high-res bitmaps and back", [&] {
        editor->ToggleHighResBitmaps();
        RedrawDependents(editor);
        CheckDependents(editor, key, "switching to the high-res bitmaps");
        editor->ToggleHighResBitmaps();
    });
}

void Explorer::RedrawDependents(X256Edit* editor)
{
    // Each window drawn in front of the others, then the editor.
    std::vector<Window*> windows;
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (w != editor && w->GetState() != WS_CLOSED) windows.push_back(w);
    for (Window* w : windows) {
        if (!IsOpenTopLevel(w)) continue;
        w->BringToFront();
        WindowSystem::InvalidateAll();
        RunScripted();
    }
    editor->BringToFront();
    WindowSystem::InvalidateAll();
    RunScripted();
}

void Explorer::CheckDependents(X256Edit* editor, TagKey key, const std::string& after)
{
    Collection* c = editor->GetCollection();
    const std::string where = " after " + after;
    auto fail = [&](const std::string& what) { Fail(what + where); };
    // Every window the pages list is open, and every one open is listed by its page: a page
    // holding a window that went would reach it through freed memory.
    X256BitmapBrowser* bitmapPages[2] = {editor->GetBitmapsPage(), editor->GetShadowsPage()};
    const std::vector<BitmapWindow*> bitmapWindows = OpenWindowsOf<BitmapWindow>();
    if (bitmapPages[0]->GetOpenWindowCount() + bitmapPages[1]->GetOpenWindowCount() != bitmapWindows.size())
        fail("the bitmap pages list " + std::to_string(bitmapPages[0]->GetOpenWindowCount()) + " and " +
             std::to_string(bitmapPages[1]->GetOpenWindowCount()) + " bitmap windows where " +
             std::to_string(bitmapWindows.size()) + " are open");
    for (BitmapWindow* w : bitmapWindows) {
        CollectionBitmap* b = w->GetBitmap();
        if (bitmapPages[0]->FindBitmapWindow(b) != w && bitmapPages[1]->FindBitmapWindow(b) != w)
            fail("a bitmap window is listed by no page");
        if (c->IndexOfBitmap(b) < 0) {
            fail(std::string("the bitmap window '") + (w->GetTitle() ? w->GetTitle() : "") +
                 "' shows a bitmap the collection no longer holds");
            continue;
        }
    }
    X256SequenceBrowser* sequences = editor->GetSequencesPage();
    if (sequences->GetOpenEditCount() != OpenWindowsOf<X256SequenceEdit>().size() ||
        sequences->GetOpenFrameEditCount() != OpenWindowsOf<X256SequenceFrameEdit>().size())
        fail("the sequences page lists " + std::to_string(sequences->GetOpenEditCount()) + " sequence and " +
             std::to_string(sequences->GetOpenFrameEditCount()) + " frame editors where " +
             std::to_string(OpenWindowsOf<X256SequenceEdit>().size()) + " and " +
             std::to_string(OpenWindowsOf<X256SequenceFrameEdit>().size()) + " are open");
    for (X256SequenceEdit* e : OpenWindowsOf<X256SequenceEdit>()) {
        if (c->IndexOfSequence(e->GetSequence()) < 0) {
            fail(std::string("the sequence editor '") + e->GetTitle() + "' shows a sequence the collection no longer holds");
            continue;
        }
        CheckCaptions(e, after);
    }
    for (X256SequenceFrameEdit* f : OpenWindowsOf<X256SequenceFrameEdit>()) {
        const std::string title = f->GetTitle() ? f->GetTitle() : "";
        Sequence* s = f->GetSequence();
        if (c->IndexOfSequence(s) < 0) {
            fail("the frame editor '" + title + "' shows a sequence the collection no longer holds");
            continue;
        }
        if (s->frames && s->views && (f->GetFrame() >= s->frames || f->GetView() >= s->views))
            fail("the frame editor '" + title + "' shows frame " + std::to_string(f->GetFrame()) + " and view " +
                 std::to_string(f->GetView()) + " of a sequence of " + std::to_string(s->frames) + " frames and " +
                 std::to_string(s->views) + " views");
        // A contrail whose frame or view a resize dropped shows nothing, by design; its
        // sequence must still be one of the collection's.
        if (c->IndexOfSequence(f->GetPreviousStep().sequence) < 0)
            fail("the frame editor '" + title + "' keeps as its contrail a sequence the collection no longer holds");
    }
    X256HueBrowser* hues = editor->GetHueChangesPage();
    if (hues->GetOpenEditorCount() != OpenWindowsOf<X256HueEdit>().size())
        fail("the hue changes page lists " + std::to_string(hues->GetOpenEditorCount()) + " editors where " +
             std::to_string(OpenWindowsOf<X256HueEdit>().size()) + " are open");
    for (X256HueEdit* h : OpenWindowsOf<X256HueEdit>())
        if (c->IndexOfHueChange(h->GetHueChange()) < 0)
            fail(std::string("the hue change editor '") + (h->GetTitle() ? h->GetTitle() : "") +
                 "' edits a hue change the collection no longer holds");
    TagEntry* entry = FindTag(key.first, key.second);
    for (TagInfoWindow* w : OpenWindowsOf<TagInfoWindow>())
        if (w->GetTag() != entry)
            fail("the info window '" + std::string(w->GetTitle() ? w->GetTitle() : "") + "' lost its tag");
}
