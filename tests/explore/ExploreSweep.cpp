#include "tests/explore/Explorer.h"

#include "collection/ui/X256BitmapBrowser.h"
#include "collection/ui/X256Edit.h"
#include "collection/ui/X256HueBrowser.h"
#include "collection/ui/X256SequenceBrowser.h"
#include "collection/ui/X256SequenceEdit.h"
#include "gui/Button.h"
#include "gui/GridWindow.h"
#include "gui/TabWindow.h"
#include "gui/WindowSystem.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/TagEdit.h"
#include "tests/explore/ExploreSupport.h"

void Explorer::OpenSideWindows(TagEdit* editor)
{
    // A collection's sequence and hue change editors are windows of their own, opened from a
    // row of a page: random clicks seldom open one before the rows are deleted. Half the runs
    // start with some of them open and the editor back on its Bitmaps page, so that deleting,
    // replacing and converting bitmaps happens while other windows show them.
    X256Edit* collection = dynamic_cast<X256Edit*>(editor);
    if (!collection || !user.random.Chance(50)) return;
    auto openRows = [&](ListWindow* page, auto open) {
        for (ListItem* item = page->GetFirstItem(); item; item = item->next)
            if (user.random.Chance(40)) {
                Note(std::string("open a row of ") + page->GetClassName());
                open(item);
            }
    };
    openRows(collection->GetSequencesPage(), [&](ListItem* i) { collection->GetSequencesPage()->OpenSequenceEdit(i); });
    openRows(collection->GetHueChangesPage(), [&](ListItem* i) { collection->GetHueChangesPage()->OpenHueEdit(i); });
    RunScripted();
    if (user.random.Chance(50)) {
        collection->BringToFront();
        collection->GetTabs()->SelectTab(0);
    }
    RunScripted();
}

void Explorer::SweepCollection(X256Edit* collection)
{
    // Chains that random actions seldom make: every sequence editor open on the cells of the
    // bitmaps, then each command that changes or frees bitmaps applied (and confirmed) while
    // they show them, and everything drawn again. First, the cell boxes of each sequence
    // editor clicked twice over two neighbouring cells that agree in the box's bit and differ
    // in the other: the box sets or clears its own bit only.
    const std::string name = TagName(collection->GetEntry());
    X256SequenceBrowser* sequences = collection->GetSequencesPage();
    for (ListItem* item = sequences->GetFirstItem(); item; item = item->next) sequences->OpenSequenceEdit(item);
    RunScripted();
    Note("sweep: " + std::to_string(sequences->GetOpenEditCount()) + " sequence editors open on " + name);
    for (u32 e = 0; e < sequences->GetSequenceEdits().count; ++e) {
        X256SequenceEdit* edit = sequences->GetSequenceEdits().data[e];
        GridWindow* grid = edit->GetGrid();
        for (CheckBox* box : {edit->horzMirror, edit->vertMirror}) {
            const u32 own = box == edit->horzMirror ? u32(kViewMirrorX) : u32(kViewMirrorY);
            const u32 other = own ^ u32(kViewMirrorX | kViewMirrorY);
            const SequenceCell* pair[2] = {nullptr, nullptr};
            const DynArray<SequenceCell>& cells = edit->GetCells();
            for (u32 i = 0; i < cells.count && !pair[1]; ++i)
                for (u32 k = i + 1; k < cells.count && !pair[1]; ++k) {
                    const SequenceCell& a = cells.data[i];
                    const SequenceCell& b = cells.data[k];
                    if (a.view && b.view && a.view != b.view && (a.view->flags & own) == (b.view->flags & own) &&
                        (a.view->flags & other) != (b.view->flags & other)) {
                        pair[0] = &a;
                        pair[1] = &b;
                    }
                }
            if (!pair[1]) {
                Note(std::string("sweep: no two neighbouring cells for ") + box->GetTitle() + " in " + edit->GetTitle());
                continue;
            }
            edit->BringToFront();
            grid->ClearSelection();
            const u32 items[2] = {pair[0]->item, pair[1]->item};
            for (u32 item : items) grid->Select(s32(item));
            RunScripted();
            std::vector<u8> before, after;
            const Rect r = box->GetFrameRect();
            const Point p{r.left + 6, (r.top + r.bottom) / 2};
            u32 part = 0;
            if (!box->IsVisible() || !box->IsEnabled() || !EditorBytes(collection, &before) ||
                WindowSystem::FindWindowAt(WindowSystem::GetLayerRoot(-1)->GetFirstChild(), p, &part) != box) {
                Note(std::string("sweep: the box ") + box->GetTitle() + " cannot be clicked in " + edit->GetTitle());
                continue;
            }
            FakeOsMousePos(p.x, p.y);
            FakeOsEndStep();
            for (int i = 0; i < 2; ++i) {
                FakeOsMouseButton(0, LIBACTION_PRESS);
                FakeOsMouseButton(0, LIBACTION_RELEASE);
                FakeOsEndStep();
            }
            RunScripted();
            Note(std::string("sweep: clicked twice ") + box->GetTitle() + " over cells " + std::to_string(items[0]) +
                 " and " + std::to_string(items[1]) + " of " + edit->GetTitle());
            std::string why;
            if (EditorBytes(collection, &after) && !SameApartFromRecoding(0, before, after, &why))
                Fail(std::string("the cell box ") + box->GetTitle() + " clicked twice over two cells that agree in its bit changed " +
                     name + ": " + why);
        }
    }
    X256BitmapBrowser* bitmaps = collection->GetBitmapsPage();
    static const s32 kCommands[] = {X256BitmapBrowser::kToRleAll,    X256BitmapBrowser::kToRawAll,
                                    X256BitmapBrowser::kRemoveAlphaAll, X256BitmapBrowser::kCropAll,
                                    X256BitmapBrowser::kUncropAll,   X256BitmapBrowser::kRename,
                                    X256BitmapBrowser::kDelete,      X256BitmapBrowser::kDeleteAll};
    collection->BringToFront();
    collection->GetTabs()->SelectTab(0);
    RunScripted();
    for (s32 id : kCommands) {
        ScopedDynArray<CollectionBitmap*> all;
        bitmaps->GetAllBitmaps(&all);
        if (!all.count) break;
        ScopedDynArray<CollectionBitmap*> one;
        one.Push(all.data[user.random.Below(all.count)]);
        bitmaps->SelectBitmaps(one);
        Note("sweep: bitmap command " + std::to_string(id) + " with " + std::to_string(sequences->GetOpenEditCount()) +
             " sequence editors open");
        confirmBoxes = true;
        bitmaps->RunCommand(id);
        RunScripted();
        confirmBoxes = false;
        // Each sequence editor drawn in front, and its captions read: they name the bitmaps
        // its cells show now, not what the command replaced or freed.
        for (u32 e = 0; e < sequences->GetSequenceEdits().count; ++e) {
            X256SequenceEdit* edit = sequences->GetSequenceEdits().data[e];
            edit->BringToFront();
            WindowSystem::InvalidateAll();
            RunScripted();
            CheckCaptions(edit, "bitmap command " + std::to_string(id));
        }
        collection->BringToFront();
        WindowSystem::InvalidateAll();
        RunScripted();
    }
}

void Explorer::CheckCaptions(X256SequenceEdit* edit, const std::string& after)
{
    GridWindow* grid = edit->GetGrid();
    const u32 columns = grid->GetColumnCount();
    for (u32 i = 0; columns && i < grid->GetItemCount(); ++i) {
        const u32 frame = i / columns, column = i % columns;
        if (frame >= edit->sequence->frames) break;
        CollectionBitmap* b = column == 0 ? edit->sequence->GetFrame(frame).shadowBitmap
                                          : edit->sequence->GetBitmap(frame, column - 1);
        const char* text = grid->items.data[i].caption;
        const std::string shown = text ? text : "", expected = b ? b->name : "<no bitmap>";
        if (shown != expected) {
            Fail("after " + after + " the sequence editor '" + edit->GetTitle() +
                 "' captions cell " + std::to_string(i) + " '" + shown + "' where it shows '" + expected + "'");
            return;
        }
    }
}
