// The archive browser's commands: the archive menu, the tree menu, the Ctrl shortcuts and
// what activating a row does.
//
// A command that can run a modal loop (a message box, an editor's load failure) collects its
// tags by group and id first and looks each one up again before it touches it: a loop runs
// the main loop's step, whose poll may remove rows and free entries meanwhile.
#include <cstring>

#include "codex/Archive.h"
#include "codex/TagFiles.h"
#include "foundation/Log.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/ReplaceQuestion.h"
#include "gui/WindowSystem.h"
#include "platform/FileDialogs.h"
#include "tagedit/ArchiveBrowser.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagInfoWindow.h"

namespace {

BrowserOpenHook gOpenHook;
BrowserInfoHook gInfoHook;

u64 TagKey(u32 group, u32 tag) { return u64(group) << 32 | tag; }
u32 KeyGroup(u64 key) { return u32(key >> 32); }
u32 KeyTag(u64 key) { return u32(key); }

bool IsTagRowItem(const ListItem* item) { return item && item->icon == kTagRowItemId && item->userData; }

void OpenTag(TagEntry* entry)
{
    if (gOpenHook) gOpenHook(entry);
    else OpenTagEditor(entry);
}

String TagName(const TagEntry* entry)
{
    TagHeader h;
    GetTagHeader(entry, &h);
    return FormatString("%.31s", h.name);
}

// Appends the lines one a line: the first few, then how many more, so that a long selection
// still gives a box that fits.
void AppendLines(String* text, const DynArray<String>& lines)
{
    constexpr u32 kShown = 8;
    for (u32 i = 0; i < lines.count && i < kShown; ++i) {
        text->Append("\n");
        text->Append(lines[i].c_str());
    }
    if (lines.count > kShown) text->Append(FormatString("\nand %u more", lines.count - kShown).c_str());
}

// One message names every tag a batch command left: "'name'" and the sentence's end for one
// tag; for several, their count, the end, and the names one a line.
String NameTags(const DynArray<String>& names, const char* one, const char* several)
{
    if (names.count == 1) return FormatString("'%s'%s", names[0].c_str(), one);
    String text = FormatString("%u tags%s", names.count, several);
    AppendLines(&text, names);
    return text;
}

// Why a selected tag was not deleted, with the box that says so for one tag.
enum TagLeft : u32 { kNotLeft, kArchiveOnly, kInUse, kNotRemoved };
const char* const kLeftArchiveOnlyOne =
    " was not deleted because it lies only in an archive; only tags in the local folder can be deleted.";
const char* const kLeftArchiveOnlySeveral =
    " were not deleted because they lie only in archives; only tags in the local folder can be deleted:";
// The title of a box for tags left for one reason, for one tag or several.
const char* LeftTitle(u32 why, u32 count)
{
    if (why == kArchiveOnly) return "Not Deleted";
    if (why == kInUse) return count == 1 ? "Can't delete tag." : "Can't delete tags.";
    return "Error";
}
// A file the system would not remove is named with the system's reason, as a failed save
// names it; the guess at a lock is left for a failure that came with none.
String LeftSentence(u32 why, const char* name, int error)
{
    switch (why) {
    case kArchiveOnly: return FormatString("'%s'%s", name, kLeftArchiveOnlyOne);
    case kInUse: return FormatString("'%s' is still being used by Tavik.", name);
    default:
        if (error) {
            String text = WithSystemReason(FormatString("Couldn't delete '%s'", name).c_str(), error);
            text.Append(".");
            return text;
        }
        return FormatString("Couldn't delete '%s'. It might be locked, or in use by another program.", name);
    }
}

struct DeleteCandidate {
    u64 key;
    char name[32];
    u32 left;
    int error;  // the system's, when the file was not removed
};

// One box for every tag a deletion left, each named with its reason, in selection order: one
// tag gets the box it would get alone; several of one reason that reason's title.
void ReportTagsLeft(const DynArray<DeleteCandidate>& tags)
{
    ScopedDynArray<String> lines, names;
    u32 why = kNotLeft;
    bool oneReason = true;
    for (const DeleteCandidate& t : tags) {
        if (t.left == kNotLeft) continue;
        if (lines.count && t.left != why) oneReason = false;
        why = t.left;
        lines.Push(LeftSentence(t.left, t.name, t.error));
        names.Push(String(t.name));
    }
    if (!lines.count) return;
    if (lines.count == 1) {
        ShowReportBox(LeftTitle(why, 1), lines[0].c_str());
        return;
    }
    String text;
    if (oneReason && why == kArchiveOnly) {
        text = NameTags(names, kLeftArchiveOnlyOne, kLeftArchiveOnlySeveral);
    } else {
        text = FormatString("%u tags could not be deleted:", lines.count);
        AppendLines(&text, lines);
    }
    ShowReportBox(oneReason ? LeftTitle(why, lines.count) : "Error", text.c_str());
}

}  // namespace

void SetBrowserOpenHook(BrowserOpenHook hook) { gOpenHook = hook; }
void SetBrowserInfoHook(BrowserInfoHook hook) { gInfoHook = hook; }

void ArchiveBrowser::SelectedTagKeys(DynArray<u64>* out)
{
    ScopedDynArray<ListItem*> items;
    tagTree->GetSelection(&items, nullptr);
    for (ListItem* item : items)
        if (IsTagRowItem(item)) {
            const TagRow* row = static_cast<const TagRow*>(item->userData);
            out->Push(TagKey(row->entry->group, row->entry->tag));
        }
}

void ArchiveBrowser::OnItemActivated(ListItem* item)
{
    if (!IsTagRowItem(item)) return;
    TagRow* row = static_cast<TagRow*>(item->userData);
    if (!row->disabled) OpenTag(row->entry);
}

void ArchiveBrowser::OpenSelected()
{
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    for (u64 k : keys) {
        if (GetArchiveBrowser() != this) return;
        TagRow* row = FindRow(KeyGroup(k), KeyTag(k));
        if (row && !row->disabled) OpenTag(row->entry);
    }
}

void ArchiveBrowser::GetInfo()
{
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    for (u64 k : keys) {
        if (GetArchiveBrowser() != this) return;
        TagEntry* entry = FindTag(KeyGroup(k), KeyTag(k));
        if (!entry) continue;
        if (void* open = FindTagAttachment(entry, kAttachInfo)) {
            Window* w = static_cast<Window*>(open);
            w->SetCollapsed(0);
            w->BringToFront();
            Window::SetFocus(w, FOCUS_PROGRAM);
            return;
        }
        if (gInfoHook) gInfoHook(entry);
        else OpenTagInfoWindow(entry);
    }
}

void ArchiveBrowser::CopySelectedToLocal()
{
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    ScopedDynArray<String> failed;
    for (u64 k : keys) {
        TagEntry* entry = FindTag(KeyGroup(k), KeyTag(k));
        if (!entry || HasLocalCopy(entry)) continue;
        if (!ExtractTagToLocal(entry)) {
            failed.Push(TagName(entry));
            LogMessage(1, "Codex", "couldn't copy '%s' to the local folder", failed[failed.count - 1].c_str());
        }
    }
    if (failed.count)
        ShowErrorBox("%s", NameTags(failed, " could not be copied to the local folder.",
                                    " could not be copied to the local folder:")
                               .c_str());
}

void ArchiveBrowser::DuplicateSelected()
{
    ScopedDynArray<ListItem*> items;
    tagTree->GetSelection(&items, nullptr);
    if (items.count == 1) {
        if (!IsTagRowItem(items[0])) return;
        const TagRow* row = static_cast<const TagRow*>(items[0]->userData);
        u32 group = row->entry->group, tag = row->entry->tag;
        const String source = FormatString("%.31s", row->header.name);
        String name = FormatString("%s copy", source.c_str());
        if (ShowInputBox("Enter Name for Duplicate Tag", &name, "OK", "Cancel", nullptr) != 0) return;
        if (IsBlankTagName(name.c_str())) {
            ShowReportBox("Not Created", "You must specify a name.");
            return;
        }
        TagEntry* entry = FindTag(group, tag);
        if (entry && !DuplicateTag(entry, name.c_str())) {
            LogMessage(1, "Codex", "couldn't duplicate the tag as '%s'", name.c_str());
            ShowErrorBox("'%s' could not be duplicated as '%s'.", source.c_str(), name.c_str());
        }
        return;
    }
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    ScopedDynArray<String> failed;
    for (u64 k : keys)
        if (TagEntry* entry = FindTag(KeyGroup(k), KeyTag(k))) {
            if (DuplicateTag(entry, nullptr)) continue;
            failed.Push(TagName(entry));
            LogMessage(1, "Codex", "couldn't duplicate '%s'", failed[failed.count - 1].c_str());
        }
    if (failed.count)
        ShowErrorBox("%s", NameTags(failed, " could not be duplicated.", " could not be duplicated:").c_str());
}

void ArchiveBrowser::DeleteSelected()
{
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    ScopedDynArray<DeleteCandidate> tags;
    u32 doomed = 0, firstDoomed = 0;
    for (u64 k : keys) {
        TagEntry* entry = FindTag(KeyGroup(k), KeyTag(k));
        if (!entry) continue;
        DeleteCandidate t = {k, {}, HasLocalCopy(entry) ? u32(kNotLeft) : u32(kArchiveOnly), 0};
        TagHeader h;
        GetTagHeader(entry, &h);
        StrLCpy(t.name, h.name, sizeof t.name);
        tags.Push(t);
        if (t.left == kNotLeft && !doomed++) firstDoomed = tags.count - 1;
    }
    if (doomed) {
        String question = doomed == 1 ? FormatString("Are you sure you want to delete '%s'?", tags[firstDoomed].name)
                                       : FormatString("Are you sure you want to delete %u tags?", doomed);
        if (ShowMessageBoxDefault("Confirm Deletion", question.c_str(), 1, "Delete", "Don't Delete", nullptr) != 0)
            return;
    }
    // Every tag is tried before anything is said: a box per failure would stop the user at
    // each one of a long selection.
    for (DeleteCandidate& t : tags) {
        if (t.left != kNotLeft) continue;
        TagEntry* entry = FindTagEntry(KeyGroup(t.key), KeyTag(t.key));
        if (!entry || !HasLocalCopy(entry)) continue;  // gone meanwhile
        if (GetTagAttachmentCount(entry)) t.left = kInUse;
        else if (!DeleteLocalTag(entry, &t.error)) t.left = kNotRemoved;
    }
    ReportTagsLeft(tags);
}

void ArchiveBrowser::ToggleHiddenGroups()
{
    showHiddenGroups = !showHiddenGroups;
    RebuildTagTree();
}

void ArchiveBrowser::DisassembleSelectedArchive(ListWindow* from)
{
    ScopedDynArray<Archive*> archives;
    SelectedArchives(from, &archives);
    if (archives.count != 1) return;
    String path = archives[0]->path;
    String folder;
    if (!ChooseFolderDialog("Choose Destination Folder", &folder, nullptr, kFileKindAny, nullptr)) return;
    // Looked up again: the archive may have been unloaded while the dialog was open.
    Archive* archive = FindArchiveByPath(path.c_str());
    if (!archive) return;
    u32 existing = kKeepExistingFiles;
    ScopedDynArray<String> replaced;
    ListReplacedArchiveTagFiles(archive, folder.c_str(), &replaced);
    if (replaced.count) {
        switch (AskToReplaceFiles(replaced, folder.c_str())) {
        case kReplaceFiles: existing = kReplaceExistingFiles; break;
        case kSkipExistingFiles: break;
        default: return;
        }
        // The question ran the main loop: the archive may have gone meanwhile.
        archive = FindArchiveByPath(path.c_str());
        if (!archive) return;
    }
    u32 written = 0;
    u32 failed = ExtractArchiveTags(archive, folder.c_str(), &written, existing);
    if (failed) ShowErrorBox("%u of the archive's tags could not be written to '%s'.", failed, folder.c_str());
}

// ---- menus ----

void ArchiveBrowser::OnActiveContext(Point p) { OpenArchiveMenu(activeList, p); }
void ArchiveBrowser::OnInactiveContext(Point p) { OpenArchiveMenu(inactiveList, p); }
void ArchiveBrowser::OnTreeContext(Point p) { OpenTreeMenu(p); }
void ArchiveBrowser::OnDeleteRequested() { DeleteSelected(); }

void ArchiveBrowser::OpenArchiveMenu(ListWindow* list, Point screenPoint)
{
    ScopedDynArray<Archive*> archives;
    SelectedArchives(list, &archives);
    Menu* menu = new Menu(0);
    menu->AddItem("Default Working Set", nullptr, kBrowserDefaultWorkingSet, 1);
    menu->AddItem(list == activeList ? "Deactivate Selection" : "Activate Selection", nullptr, kBrowserMoveSelection,
                  archives.count >= 1);
    menu->AddItem("Disassemble Archive", nullptr, kBrowserDisassemble, archives.count == 1);
    s32 id = menu->Popup(screenPoint);
    menu->Close();
    if (id >= 0 && GetArchiveBrowser() == this) RunArchiveMenuCommand(list, id);
}

void ArchiveBrowser::RunArchiveMenuCommand(ListWindow* list, s32 id)
{
    switch (id) {
    case kBrowserDefaultWorkingSet: UseDefaultWorkingSet(); break;
    case kBrowserMoveSelection: MoveSelectedArchives(list); break;
    case kBrowserDisassemble: DisassembleSelectedArchive(list); break;
    default: break;
    }
}

void ArchiveBrowser::OpenTreeMenu(Point screenPoint)
{
    ScopedDynArray<u64> keys;
    SelectedTagKeys(&keys);
    int any = keys.count >= 1;
    Menu* menu = new Menu(0);
    menu->AddItem("Open (enter)", nullptr, kBrowserOpen, any);
    menu->AddItem("Get Info (cmd-I)", nullptr, kBrowserGetInfo, any);
    menu->AddItem("Copy To Local (cmd-K)", nullptr, kBrowserCopyToLocal, any);
    menu->AddItem("Duplicate (cmd-D)", nullptr, kBrowserDuplicate, any);
    menu->AddItem("Delete (del)", nullptr, kBrowserDelete, any);
    menu->AddSeparator(nullptr);
    menu->AddItem("Toggle Hidden Groups (cmd-T)", nullptr, kBrowserToggleHidden, 1);
    s32 id = menu->Popup(screenPoint);
    menu->Close();
    if (id >= 0 && GetArchiveBrowser() == this) RunTreeMenuCommand(id);
}

void ArchiveBrowser::RunTreeMenuCommand(s32 id)
{
    switch (id) {
    case kBrowserOpen: OpenSelected(); break;
    case kBrowserGetInfo: GetInfo(); break;
    case kBrowserCopyToLocal: CopySelectedToLocal(); break;
    case kBrowserDuplicate: DuplicateSelected(); break;
    case kBrowserDelete: DeleteSelected(); break;
    case kBrowserToggleHidden: ToggleHiddenGroups(); break;
    default: break;
    }
}
