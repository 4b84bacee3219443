// The archive browser: construction, window operations, the archive lists, working sets and
// the tag database's events. Rows and the tree are in ArchiveBrowserTree.cpp, the menus and
// commands in ArchiveBrowserCommands.cpp.
#include "tagedit/ArchiveBrowser.h"

#include <cstdint>
#include <initializer_list>

#include "codex/Archive.h"
#include "codex/LocalFolder.h"
#include "gui/Skin.h"
#include "gui/WindowPlacement.h"
#include "gui/WindowSystem.h"
#include "platform/OsKeys.h"
#include "tagedit/WorkingSet.h"

namespace {

// The one browser. ShowArchiveBrowser sets it. CloseArchiveBrowser clears it before closing the
// window. The destructor clears it only while it still points at that browser, so a newer browser
// stays registered.
ArchiveBrowser* gBrowser;

// WF_VISIBLE is masked out at construction, so the window appears only once its lists, tree and
// size are settled.
constexpr u32 kBrowserWindowFlags = 0x196F;
constexpr u32 kPaneMinimum = 128;
constexpr s32 kArchiveListsWidth = 196;  // the outer splitter's position
constexpr const char* kPlacementKey = "ArchiveBrowserPlacement";
constexpr const char* kWorkingSetKey = "CodexWorkingSet";

// Forwards every tag-database event to the current browser and drops it while there is none, for
// example after CloseArchiveBrowser.
void BrowserListener(void*, Archive* archive, TagEntry* entry, u32 event)
{
    if (gBrowser) gBrowser->OnCodexEvent(archive, entry, event);
}

// User data from -4 to -1 marks a pseudo-entry; kBrowserLocal, kBrowserCombined and
// kBrowserFoundation all fall in that range. Null is not pseudo, so callers test it separately
// before treating the data as an Archive.
bool IsPseudo(const void* userData)
{
    intptr_t v = reinterpret_cast<intptr_t>(userData);
    return v >= -4 && v <= -1;
}

}  // namespace

ArchiveBrowser::ArchiveBrowser(bool rowsLater) : Window(kBrowserWindowFlags & ~WF_VISIBLE, nullptr)
{
    // With rowsLater the first tree fill makes group nodes only, and CompleteRows adds the tag
    // rows later.
    rowsPending = rowsLater ? kRowsLaterFirstFill : kRowsNow;
    SetTitle("Archive Browser");
    IdMapCreate(&groupNodes);

    outerSplitter = new SplitterWindow(WF_VISIBLE | WF_ENABLED, this);
    outerSplitter->SetOrientation(0, 0);
    listsSplitter = new SplitterWindow(WF_VISIBLE | WF_ENABLED, outerSplitter);
    listsSplitter->SetOrientation(1, 0);
    tagTree = new ListWindow(LWS_TREE | LWS_COLUMNS | LWS_MULTISELECT | LWS_HEADER, WF_VISIBLE | WF_ENABLED,
                             outerSplitter);
    tagTree->SetTitle("Tag Tree");
    activeList = new ListWindow(LWS_MULTISELECT, WF_VISIBLE | WF_ENABLED, listsSplitter);
    activeList->SetTitle("Active Archives List");
    inactiveList = new ListWindow(LWS_MULTISELECT, WF_VISIBLE | WF_ENABLED, listsSplitter);
    inactiveList->SetTitle("Inactive Archives List");
    // Pane 0 of the outer splitter holds the two archive lists and pane 1 the tree, each at least
    // kPaneMinimum.
    outerSplitter->SetPane(0, listsSplitter, kPaneMinimum);
    outerSplitter->SetPane(1, tagTree, kPaneMinimum);
    outerSplitter->SetSplitPos(kArchiveListsWidth);
    listsSplitter->SetPane(0, activeList, kPaneMinimum);
    listsSplitter->SetPane(1, inactiveList, kPaneMinimum);
    // This is only a starting split; FitListsSplitter later moves it to the active list's content
    // height.
    listsSplitter->SetSplitPos(384);

    const u32 text = 262;
    // In the order given, the column sizes are 2, 1, 1, 32 and then nine more summing to 32, which
    // is 64 bytes before Location's 64 characters. They are read from the front of a TagRow, so
    // the order and sizes must follow TagHeader and then location.
    tagTree->AddColumn("Identifier", "%d", LCT_UINT, 2, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Flags", "%d", LCT_UINT, 1, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Type", "%d", LCT_UINT, 1, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Name", "%s", LCT_CHARARRAY, 32, 256, 0, text);
    tagTree->AddColumn("Group", "%s", LCT_FOURCC, 4, 64, LCF_HIDDEN, text);
    tagTree->AddColumn("Tag", "%s", LCT_FOURCC, 4, 64, 0, text);
    tagTree->AddColumn("Offset", "%d", LCT_UINT, 4, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Size", "%d", LCT_UINT, 4, 96, 0, text);
    tagTree->AddColumn("User", "0x%x", LCT_UINT, 4, 64, 0, text);
    tagTree->AddColumn("Vers.", "%d", LCT_UINT, 2, 48, 0, text);
    tagTree->AddColumn("Foundation Index", "%d", LCT_UINT, 1, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Owner Index", "%d", LCT_UINT, 1, 96, LCF_HIDDEN, text);
    tagTree->AddColumn("Game", "%s", LCT_FOURCC, 4, 64, 0, text);
    tagTree->AddColumn("Location", "%s", LCT_CHARARRAY, 64, 256, 0, text);

    MoveTo(32, 32);
    outerSplitter->FillParent();
    SetTabOrder(activeList, inactiveList, tagTree, nullptr);
    Window::SetFocus(tagTree, FOCUS_PROGRAM);

    tagTree->itemActivated.Connect<&ArchiveBrowser::OnItemActivated>(this);
    tagTree->deleteRequested.Connect<&ArchiveBrowser::OnDeleteRequested>(this);
    tagTree->contextRequested.Connect<&ArchiveBrowser::OnTreeContext>(this);
    activeList->contextRequested.Connect<&ArchiveBrowser::OnActiveContext>(this);
    inactiveList->contextRequested.Connect<&ArchiveBrowser::OnInactiveContext>(this);
    // Connected here because RestoreWorkingSet disconnects and reconnects the handler itself.
    ConnectSelection(true);

    // Fills both lists and builds the tree before the size is computed, so GetColumnsWidth sees
    // the real columns.
    RestoreWorkingSet();
    // With no saved placement, the width covers the lists, one border, every shown column and a
    // scroll bar. That is 196 + border + columns + scroll bar, then cut down to the screen.
    if (!RestoreWindowPlacement(this, kPlacementKey, 1)) {
        // Wide enough for the archive lists and every shown column of the tree, as far as the
        // screen allows; the tree scrolls sideways to the columns that still do not fit.
        s32 width = kArchiveListsWidth + Skin::GetBorderWidth() + tagTree->GetColumnsWidth() +
                    Skin::GetScrollBarWidth();
        SetContentSize(width, 512);
        ConstrainToScreen();
        CenterInParent();
    }
    // The window is shown only after placement, because it was built without WF_VISIBLE.
    SetVisible(1);
}

ArchiveBrowser::~ArchiveBrowser()
{
    if (gBrowser == this) gBrowser = nullptr;
    // Rows and nodes go before the map that holds the nodes is destroyed.
    ForgetTags();
    IdMapDestroy(&groupNodes);
    keepSet.Free();
    sortPending.Free();
}

void ArchiveBrowser::GetMinimumFrameSize(Size* out, Size contentSize)
{
    Window::GetMinimumFrameSize(out, contentSize);
    // The minimum frame is the base minimum plus room for both panes at their pane minimum, 448
    // wide and 256 high.
    out->width += 448;
    out->height += 256;
}

void ArchiveBrowser::Closing()
{
    // Saved under the same key the constructor restores from.
    SaveWindowPlacement(this, kPlacementKey);
    Window::Closing();
}

void ArchiveBrowser::Resized()
{
    Window::Resized();
    // Layout is skipped while no splitter exists yet.
    if (!outerSplitter) return;
    outerSplitter->FillParent();
    FitListsSplitter();
}

void ArchiveBrowser::FitListsSplitter()
{
    // The active list gets exactly its content height and the inactive list takes the rest. Every
    // refill or move of archives calls this again.
    listsSplitter->SetSplitPos(s32(activeList->GetContentHeight()));
}

int ArchiveBrowser::KeyEvent(Event* event)
{
    // Only action 1 with the Ctrl modifier is handled. Returning 1 consumes the key, and 0 passes
    // it on.
    if (event->Action() != 1 || !(event->KeyModifiers() & MOD_CTRL_A)) return 0;
    switch (event->Key()) {
    case 'D': DuplicateSelected(); return 1;
    case 'I': GetInfo(); return 1;
    case 'K': CopySelectedToLocal(); return 1;
    case 'O': OpenSelected(); return 1;
    case 'T': ToggleHiddenGroups(); return 1;
    }
    return 0;
}

void ArchiveBrowser::ConnectSelection(bool on)
{
    if (on) {
        // The IsConnected test keeps repeated calls from connecting the handler twice. Callers
        // disconnect while they refill the lists, so that selections made in bulk do not each
        // rebuild the tree.
        if (!activeList->selectionChanged.IsConnected(this))
            activeList->selectionChanged.Connect<&ArchiveBrowser::OnSelectionChanged>(this);
    } else {
        activeList->selectionChanged.Disconnect(this);
    }
}

void ArchiveBrowser::OnSelectionChanged() { RebuildTagTree(); }

// ---- archive lists ----

ListItem* ArchiveBrowser::FindArchiveItem(ListWindow* list, const void* userData) const
{
    // Linear search that returns the first item whose user data matches; pseudo-entries are found
    // by their constant.
    for (ListItem* i = list->GetFirstItem(); i; i = i->next)
        if (i->userData == userData) return i;
    return nullptr;
}

void ArchiveBrowser::SelectedArchives(ListWindow* list, DynArray<Archive*>* out)
{
    ScopedDynArray<void*> data;
    list->GetSelection(nullptr, &data);
    // Null and pseudo-entries are skipped, so only real archives reach the output.
    for (void* d : data)
        if (d && !IsPseudo(d)) out->Push(static_cast<Archive*>(d));
}

void ArchiveBrowser::AddPseudoEntries()
{
    // Each goes first, so the last inserted stands at the top.
    activeList->InsertItem(nullptr, 0, LIF_TEXT | LIF_INSERTFIRST, reinterpret_cast<void*>(kBrowserLocal), "local");
    activeList->InsertItem(nullptr, 0, LIF_TEXT | LIF_INSERTFIRST, reinterpret_cast<void*>(kBrowserFoundation),
                           "foundation");
    activeList->InsertItem(nullptr, 0, LIF_TEXT | LIF_INSERTFIRST, reinterpret_cast<void*>(kBrowserCombined),
                           "combined");
}

// Both lists are rebuilt from the database. Each archive goes to the list matching its active
// state, and the pseudo-entries go on top of the active list.
void ArchiveBrowser::FillArchiveLists(Archive* select)
{
    activeList->ClearItems();
    inactiveList->ClearItems();
    for (u32 i = 0; i < GetArchiveCount(); ++i) {
        Archive* a = GetArchive(i);
        ListWindow* list = IsArchiveActive(a) ? activeList : inactiveList;
        list->InsertItem(nullptr, 0, LIF_TEXT, a, GetArchiveName(a));
    }
    AddPseudoEntries();
    ListItem* item = select ? FindArchiveItem(activeList, select) : nullptr;
    // A target found only in the inactive list is selected there, and the active list falls back
    // to "combined".
    if (!item && select && (item = FindArchiveItem(inactiveList, select)) != nullptr) {
        inactiveList->SelectItem(item, 0);
        item = nullptr;
    }
    if (!item) item = FindArchiveItem(activeList, reinterpret_cast<void*>(kBrowserCombined));
    activeList->SelectItem(item, 0);
    // Only the inactive list is sorted. The active list's order is the active set that
    // ApplyArchiveLists reads back from top to bottom.
    inactiveList->Sort();
    activeList->UpdateScrollRange();
    inactiveList->UpdateScrollRange();
    FitListsSplitter();
}

void ArchiveBrowser::ApplyArchiveLists()
{
    // The active set is the active list's real archives from top to bottom.
    ScopedDynArray<Archive*> set;
    for (ListItem* i = activeList->GetFirstItem(); i; i = i->next)
        if (i->userData && !IsPseudo(i->userData)) set.Push(static_cast<Archive*>(i->userData));
    SetActiveArchives(set);
    ScopedDynArray<Archive*> active;
    // The database is asked what is active after the change, and that, not the list, is what is
    // saved as the working set.
    ListActiveArchives(&active);
    SaveWorkingSet(kWorkingSetKey, active);
    RebuildTagTree();
    FitListsSplitter();
}

void ArchiveBrowser::RestoreWorkingSet()
{
    // The selection is disconnected so the selections made by FillArchiveLists do not rebuild the
    // tree; ApplyArchiveLists rebuilds it once.
    ConnectSelection(false);
    ScopedDynArray<Archive*> found;
    if (LoadWorkingSet(kWorkingSetKey, &found)) SetActiveArchives(found);
    else ActivateDefaultArchives();
    FillArchiveLists(nullptr);
    ApplyArchiveLists();
    ConnectSelection(true);
}

void ArchiveBrowser::UseDefaultWorkingSet()
{
    ConnectSelection(false);
    ActivateDefaultArchives();
    FillArchiveLists(nullptr);
    ApplyArchiveLists();
    ConnectSelection(true);
}

void ArchiveBrowser::AddArchives(const DynArray<String>& paths)
{
    ConnectSelection(false);
    // While adding is set, the kCodexArchiveOpened events raised by OpenArchive do not refresh the
    // lists once per archive. Paths that fail to open are skipped, and the new archives join the
    // end of the current active set.
    adding = 1;
    ScopedDynArray<Archive*> set;
    ListActiveArchives(&set);
    for (const String& p : paths)
        if (Archive* a = OpenArchive(p.c_str())) set.Push(a);
    SetActiveArchives(set);
    FillArchiveLists(nullptr);
    ApplyArchiveLists();
    adding = 0;
    ConnectSelection(true);
}

void ArchiveBrowser::RefreshArchiveLists()
{
    // The entry the user looks at stays selected when it is still there.
    ListItem* current = activeList->GetCurrentItem();
    // Matched by user data rather than by item, because FillArchiveLists replaces every item. If
    // the entry is gone, the "combined" fallback stays selected.
    void* keep = current ? current->userData : nullptr;
    ConnectSelection(false);
    FillArchiveLists(nullptr);
    if (keep) {
        ListItem* again = FindArchiveItem(activeList, keep);
        if (again) activeList->SelectItem(again, 0);
    }
    ConnectSelection(true);
    RebuildTagTree();
}

void ArchiveBrowser::MoveSelectedArchives(ListWindow* from)
{
    if (from != activeList && from != inactiveList) return;
    ScopedDynArray<Archive*> moving;
    SelectedArchives(from, &moving);
    if (!moving.count) return;
    ScopedDynArray<void*> keptSelection;
    activeList->GetSelection(nullptr, &keptSelection);

    ScopedDynArray<Archive*> set;
    // The new active set is the active list in order, minus the moving archives. Archives moving
    // from the inactive list are appended after it. Example: active A, B, C with B moved out gives
    // A, C, and B then appears selected in the inactive list.
    for (ListItem* i = activeList->GetFirstItem(); i; i = i->next)
        if (i->userData && !IsPseudo(i->userData)) {
            bool moved = false;
            for (Archive* a : moving) moved |= a == i->userData;
            if (!moved) set.Push(static_cast<Archive*>(i->userData));
        }
    if (from == inactiveList)
        for (Archive* a : moving) set.Push(a);

    ConnectSelection(false);
    SetActiveArchives(set);
    FillArchiveLists(nullptr);
    // The active list keeps what was selected there and gains the arrivals; the inactive list
    // selects what arrived in it.
    activeList->DeselectAllExcept(nullptr);
    // Moved-out archives are no longer in the active list, so only the entries that stayed are
    // reselected there.
    for (void* d : keptSelection)
        if (ListItem* i = FindArchiveItem(activeList, d)) activeList->SelectItem(i, 1);
    ListWindow* to = from == activeList ? inactiveList : activeList;
    for (Archive* a : moving)
        if (ListItem* i = FindArchiveItem(to, a)) to->SelectItem(i, 1);
    if (!activeList->GetCurrentItem())
        activeList->SelectItem(FindArchiveItem(activeList, reinterpret_cast<void*>(kBrowserCombined)), 0);
    inactiveList->Sort();
    // Applied while the selection is still disconnected, so the tree is rebuilt exactly once.
    ApplyArchiveLists();
    ConnectSelection(true);
}

// ---- events ----

void ArchiveBrowser::OnCodexEvent(Archive* archive, TagEntry* entry, u32 event)
{
    // Events change rows: there must be rows to change.
    CompleteRows();
    switch (event) {
    case kCodexNewLocalTag:
    case kCodexLocalCopyChanged:
        if (entry) OnTagChanged(entry);
        break;
    case kCodexLocalTagRemoved:
        if (entry) {
            RemoveTag(entry);
            tagTree->UpdateScrollRange();
            tagTree->Invalidate(0);
        }
        break;
    case kCodexArchiveOpened:
        // Ignored while AddArchives runs, since it refills the lists itself at the end.
        if (archive && !adding) RefreshArchiveLists();
        break;
    case kCodexArchiveClosing:
        if (archive) OnArchiveClosing(archive);
        break;
    default: break;
    }
}

void ArchiveBrowser::OnArchiveClosing(Archive* archive)
{
    // The copies go after this call and with them perhaps their entries: nothing may point
    // at them any more. The tree is filled again at the next tick, from what is left.
    for (const TagInstance& copy : archive->instances)
        if (copy.entry) RemoveTag(copy.entry);
    for (ListWindow* list : {activeList, inactiveList})
        if (ListItem* item = FindArchiveItem(list, archive)) list->DeleteItem(item);
    if (!activeList->GetCurrentItem()) {
        ConnectSelection(false);
        activeList->SelectItem(FindArchiveItem(activeList, reinterpret_cast<void*>(kBrowserCombined)), 0);
        ConnectSelection(true);
    }
    rebuildPending = 1;
}

void ArchiveBrowser::Tick()
{
    Window::Tick();
    // Pending rows are made first, then a rebuild requested by a closing archive, then sorting of
    // the group nodes those steps touched.
    CompleteRows();
    if (rebuildPending) {
        rebuildPending = 0;
        RebuildTagTree();
    }
    SortPendingNodes();
}

// ---- the one browser ----

ArchiveBrowser* GetArchiveBrowser() { return gBrowser; }

ArchiveBrowser* ShowArchiveBrowser(bool rowsLater)
{
    if (!gBrowser) {
        // Without a layer root no browser is made, and the caller gets null.
        if (!WindowSystem::GetLayerRoot(0)) return nullptr;
        gBrowser = new ArchiveBrowser(rowsLater);
    }
    ArchiveBrowser* browser = gBrowser;
    PollLocalFolder(true);
    // The poll may deliver events that close or replace the browser. In that case the current one
    // is returned, and the old pointer is not touched again.
    if (gBrowser != browser) return gBrowser;
    browser->SetCollapsed(0);
    browser->BringToFront();
    Window::SetFocus(browser, FOCUS_PROGRAM);
    return browser;
}

void CompleteArchiveBrowserRows()
{
    if (gBrowser) gBrowser->CompleteRows();
}

void CloseArchiveBrowser()
{
    ArchiveBrowser* browser = gBrowser;
    if (!browser) return;
    // gBrowser is cleared first, so the listener stops forwarding events to the closing window and
    // its destructor leaves any newer browser in place.
    gBrowser = nullptr;
    // The window is deleted later; its rows and list items must not outlive the entries and
    // archives they point at meanwhile.
    browser->Close();
    browser->ForgetTags();
}

// Registered with null user data; BrowserListener ignores it and uses gBrowser.
void EnableArchiveBrowserListener(bool on) { SetCodexListener(&BrowserListener, nullptr, on); }

void AddArchives(const DynArray<String>& paths)
{
    // Without a browser the paths are ignored and nothing is opened.
    if (gBrowser) gBrowser->AddArchives(paths);
}
