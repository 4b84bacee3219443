/*
 * A multi-select, drag-reorderable list of records with a right-click menu. ShowContextMenu
 * enables Rename and Duplicate only for a single selection and Delete for any selection, then
 * hands the chosen id to RunCommand, which calls the matching action. ConfirmDeleteSelection is
 * the shared gate before a delete and refuses while any selected record is open.
 */
#include "collection/ui/CollectionListPage.h"

#include <cstdio>

#include "gui/Menu.h"
#include "gui/MessageBox.h"

CollectionListPage::CollectionListPage(const char* kind_, const char* newLabel_, u32 windowFlags, Window* parent)
    : ListWindow(LWS_MULTISELECT | LWS_DRAGREORDER, windowFlags, parent), kind(kind_), newLabel(newLabel_)
{
    contextRequested.Connect<&CollectionListPage::ShowContextMenu>(this);
}

void CollectionListPage::ShowContextMenu(Point screenPoint)
{
    u32 selected = GetSelectedCount();
    Menu* menu = new Menu(0);
    menu->AddItem("Rename", nullptr, kRename, selected == 1);
    menu->AddItem("Duplicate", nullptr, kDuplicate, selected == 1);
    menu->AddItem("Delete", nullptr, kDelete, selected >= 1);
    menu->AddSeparator(nullptr);
    menu->AddItem(newLabel, nullptr, kNew, 1);
    s32 id = menu->Popup(screenPoint);
    // The menu is closed before the command runs; an id that matches no command does nothing.
    menu->Close();
    RunCommand(id);
}

void CollectionListPage::RunCommand(s32 id)
{
    switch (id) {
    case kRename: RenameSelected(); break;
    case kDuplicate: DuplicateSelected(); break;
    case kDelete: DeleteSelected(); break;
    case kNew: NewRecord(); break;
    default: break;
    }
}

void CollectionListPage::RebuildKeepingScroll()
{
    // The scroll position read before Refresh is put back after it.
    s32 pos = GetVScrollPos();
    Refresh();
    SetVScrollPos(pos);
}

void CollectionListPage::SelectRecord(const void* record)
{
    ListItem* item = FindItemByUserData(const_cast<void*>(record), nullptr);
    // A record with no list item is ignored.
    if (!item) return;
    SelectItem(item, 0);
    EnsureVisible(item);
}

bool CollectionListPage::ConfirmDeleteSelection(DynArray<void*>* records, const char* questionTitle)
{
    ScopedDynArray<ListItem*> items;
    GetSelection(&items, records);
    // An empty selection is refused without asking.
    if (!records->count) return false;
    for (void* p : *records) {
        // The first open record stops the delete, and its name appears in the message.
        if (!IsRecordOpen(p)) continue;
        char text[256];
        snprintf(text, sizeof(text), "The %s \"%s\" is currently open. Please close it before deleting.", kind,
                 RecordName(p));
        ShowReportBox("Error", text);
        return false;
    }
    char question[128];
    snprintf(question, sizeof(question), "Are you sure you want to remove the selected %s%s?", kind,
             records->count == 1 ? "" : "s");
    // Only the first button, Delete, confirms.
    return ShowMessageBoxDefault(questionTitle, question, 1, "Delete", "Cancel", nullptr) == 0;
}
