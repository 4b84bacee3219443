/*
 * Builds a dialog that edits one record of a struct definition from its XML "structedit" layout,
 * and keeps the record, its controls and any enclosing editors consistent. The top-level editor
 * owns a fresh record, while a nested editor views one element inside its parent's record, chains
 * its lookup scope to the parent's, backs up the whole top record and snapshots the parent chain's
 * controls before building. Layout elements become nested tables of labels, member controls and
 * hidden sub-dialog tables, with an OK/Cancel row and a tab ring added last. Every user edit
 * passes through StoreChange, which compares the top record's bytes before and after the write to
 * decide whether to notify anything. OK ends the snapshots and keeps the bytes; Cancel copies the
 * backup back and restores the snapshots.
 */
#include "tagedit/StructEditor.h"
#include <tinyxml.h>
#include <cstring>
#include "foundation/Log.h"
#include "gui/Button.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "platform/OsKeys.h"
#include "tagedit/MemberControl.h"
#include "tagedit/MemberFieldControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/Table.h"
#include "tagedit/TagListChanges.h"
#include "tagedit/XmlDefinitions.h"

namespace {

// A missing attribute counts as no match, so a layout that omits "align" or "stretch" gets the
// default.
bool AttributeIs(const TiXmlElement* e, const char* name, const char* value)
{
    const char* a = e->Attribute(name);
    return a && strcmp(a, value) == 0;
}

// Both buttons and the gaps around them: OK at w - 208, Cancel at w - 104, each 96 wide.
constexpr s32 kMinButtonRowWidth = 216;

// The numbers are the cases of CreateLayoutElement; a null or unknown name gives -1, so that
// element adds no cell.
s32 LookupLayoutElement(const char* name)
{
    if (!name) return -1;
    if (!strcmp(name, "label")) return 0;
    if (!strcmp(name, "item")) return 1;
    if (!strcmp(name, "structedit")) return 2;
    return -1;
}

}  // namespace

// The scope has no parent, so lookups see only this definition; BuildUI is left to the caller,
// after it has filled the record.
StructEditor::StructEditor(StructDef* def) : Window(0, nullptr)
{
    definition = def;
    data = new StructData(def);
    scope = {data, nullptr};
}

// The order matters: parentEditor must be set before SaveBackup, which reaches the top record
// through GetTopEditor, and the backup and snapshot must exist before any control can write.
StructEditor::StructEditor(StructDef* def, StructEditor* parent, u8* element) : Window(0, nullptr)
{
    definition = def;
    data = new StructData(def, element);
    parentEditor = parent;
    scope = {data, parent ? parent->GetScope() : nullptr};
    SaveBackup();
    if (parent) {
        parent->SnapshotControls();
        enclosingSnapshot = true;
    }
    BuildUI();
}

// Signals are disconnected only when BuildUI got far enough to connect them.
StructEditor::~StructEditor()
{
    if (watching) {
        WatchTagLists(false);
        WatchCollectionTags(false);
    }
    // Each entry is released once, so an id recorded twice gives back two references.
    for (u32 id : collectionIds) ReleaseCollection(id);
    collectionIds.Free();
    delete data;
    delete backup;
    controls.DeleteAll();
    subDialogs.Free();
}

const char* StructEditor::GetClassName() const
{
    return "StructEditor";
}

// Only a nested editor that has a Cancel button takes Escape; an action of 1 sets Cancel on, and
// Escape with any other action is still consumed, so it never reaches the window's default
// handling.
int StructEditor::KeyEvent(Event* event)
{
    if (!parentEditor || !cancel || event->Key() != KEY_ESC) return Window::KeyEvent(event);
    if (event->Action() == 1) cancel->SetState(BUTTON_ON, 0);
    return 1;
}

// Passing null as the exception refreshes every control in the chain.
void StructEditor::OnListedTagsChanged()
{
    if (ok) ShowRecord(nullptr);
}

StructEditor* StructEditor::GetTopEditor()
{
    StructEditor* e = this;
    while (e->parentEditor) e = e->parentEditor;
    return e;
}

// Only the first matching entry is removed; an id this editor never recorded is ignored, so no
// reference it didn't take is released.
void StructEditor::ReleaseCollectionReference(u32 id)
{
    const s32 at = collectionIds.IndexOf(id);
    if (at < 0) return;
    collectionIds.Remove(u32(at));
    ReleaseCollection(id);
}

// The backup is sized from the top record's definition and created only once; later calls
// overwrite it with the current bytes.
void StructEditor::SaveBackup()
{
    StructData* whole = GetTopEditor()->data;
    if (!backup) backup = new StructData(whole->GetDefinition());
    if (whole->GetSize()) memcpy(backup->GetData(), whole->GetData(), whole->GetSize());
}

StructMember* StructEditor::FindMember(const char* name) const
{
    return FindScopedMember(&scope, name);
}

s32 StructEditor::ReadSigned(const StructMember* member, u32 i) const
{
    return ReadScopedSigned(&scope, member, i);
}

u32 StructEditor::ReadUnsigned(const StructMember* member, u32 i) const
{
    return ReadScopedUnsigned(&scope, member, i);
}

void StructEditor::WriteValue(const StructMember* member, s64 value, u32 i)
{
    WriteScopedValue(&scope, member, value, i);
}

// Non-nested members give null, and so does an element index at or past the member's count.
u8* StructEditor::GetElementData(const StructMember* member, u32 i) const
{
    if (!member || !member->nested) return nullptr;
    return ScopedElementPointer(&scope, member, i);
}

// Without a layout it returns 0 before connecting or creating anything, so IsBuilt stays false.
int StructEditor::BuildUI()
{
    const TiXmlElement* layout = FindStructEditDefinition(definition->GetName());
    if (!layout) return 0;
    // Nested editors too: each shows the tags and collections as they are now.
    TagListsChanged().Connect<&StructEditor::OnListedTagsChanged>(this);
    CollectionTagsChanged().Connect<&StructEditor::OnListedTagsChanged>(this);
    WatchTagLists(true);
    WatchCollectionTags(true);
    // Tells the destructor that the watches must be undone.
    watching = true;
    Table* table = CreateStructEditTable(layout);
    AddOkCancel(table);
    Window::SetFocus(ok, FOCUS_PROGRAM);
    ok->clicked.Connect<&StructEditor::OnOk>(this);
    cancel->clicked.Connect<&StructEditor::OnCancel>(this);
    table->SetParent(this);
    table->MoveTo(0, 0);
    // This size already includes the 32-pixel button row added by AddOkCancel.
    const Size s = table->GetContentSize();
    SetContentSize(s.width, s.height);
    return 1;
}

void StructEditor::AddOkCancel(Table* table)
{
    // Example: a 150x200 layout becomes 216x232, with OK at x 8 and Cancel at x 112, both at y
    // 200, leaving 8-pixel gaps between them.
    const Size before = table->GetContentSize();
    // A layout narrower than the two buttons would put OK left of the dialog, out of reach.
    table->SetContentSize(before.width < kMinButtonRowWidth ? kMinButtonRowWidth : before.width, before.height + 32);
    ok = new Button(table, 2);
    ok->SetTitle("OK");
    ok->SizeToFit();
    ok->SetWidth(96);
    cancel = new Button(table, 1);
    cancel->SetTitle("Cancel");
    cancel->SizeToFit();
    cancel->SetWidth(96);
    const Size s = table->GetContentSize();
    ok->MoveTo(s.width - 208, s.height - 32);
    cancel->MoveTo(s.width - 104, s.height - 32);
    // OK and Cancel close the tab ring after the layout's controls.
    Window* first = table->firstFocusable;
    // With no focusable control in the layout, the ring is just OK, then Cancel, then OK again.
    if (table->lastFocusable) Window::LinkTabOrder(table->lastFocusable, ok);
    Window::LinkTabOrder(ok, cancel);
    Window::LinkTabOrder(cancel, first ? first : ok);
    table->ok = ok;
    table->cancel = cancel;
}

// Cells are placed after the layout is computed, and the tab order is built over the placed table;
// its first and last links are kept for AddOkCancel and ShowSubDialog.
Table* StructEditor::CreateStructEditTable(const TiXmlElement* element)
{
    Table* table = CreateTable(element);
    const char* caption = element->Attribute("caption");
    table->SetTitle(caption ? caption : "");
    table->ComputeLayout();
    table->PlaceCells();
    Table::BuildTabOrder(table, table, &table->firstFocusable, &table->lastFocusable);
    return table;
}

// A "horizontal" layout puts all children in one row, "table" makes rows of cells, and anything
// else, a missing attribute included, stacks each child in its own row.
Table* StructEditor::CreateTable(const TiXmlElement* element)
{
    const char* layout = element->Attribute("layout");
    u32 align = 0;
    if (AttributeIs(element, "align", "right"))
        align = 1;
    else if (AttributeIs(element, "align", "center"))
        align = 2;
    Table* table = new Table(element->Attribute("text"), AttributeIs(element, "stretch", "true"), align);
    if (layout && !strcmp(layout, "horizontal")) {
        table->AddRow();
        for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement())
            AddLayoutChild(c, table);
    } else if (layout && !strcmp(layout, "table")) {
        // The first child is a row whatever its name; then every "row" sibling.
        for (const TiXmlElement* row = element->FirstChildElement(); row;
             row = row->NextSiblingElement("row")) {
            table->AddRow();
            for (const TiXmlElement* c = row->FirstChildElement(); c; c = c->NextSiblingElement()) {
                if (!strcmp(c->Value(), "frame")) {
                    Table* sub = CreateTable(c);
                    const char* text = c->Attribute("text");
                    sub->SetTitle(text ? text : "");
                    table->AddSubTable(sub);
                } else if (Window* w = CreateLayoutElement(c)) {
                    table->AddCell(w);
                }
            }
        }
    } else {
        // Frames are gathered so that alignchildren can give each column index the same width.
        // Example: frames with column widths [40, 60] and [50] both get 50 for column 0, and the
        // first keeps 60 for column 1.
        DynArray<Table*> frames = {};
        for (const TiXmlElement* c = element->FirstChildElement(); c; c = c->NextSiblingElement()) {
            table->AddRow();
            if (Table* sub = AddLayoutChild(c, table)) frames.Push(sub);
        }
        if (AttributeIs(element, "alignchildren", "true")) {
            u32 columns = 0;
            for (Table* t : frames)
                if (t->ColumnCount() > columns) columns = t->ColumnCount();
            for (u32 i = 0; i < columns; ++i) {
                u32 widest = 0;
                for (Table* t : frames)
                    if (i < t->ColumnCount() && t->ColumnWidth(i) > widest) widest = t->ColumnWidth(i);
                for (Table* t : frames)
                    if (i < t->ColumnCount()) t->SetColumnWidth(i, widest);
            }
        }
        frames.Free();
    }
    return table;
}

// A frame's sub-table is returned so the caller can align columns; other elements return null, and
// unknown ones add nothing.
Table* StructEditor::AddLayoutChild(const TiXmlElement* element, Table* table)
{
    if (!strcmp(element->Value(), "frame")) {
        Table* sub = CreateTable(element);
        const char* text = element->Attribute("text");
        sub->SetTitle(text ? text : "");
        table->AddSubTable(sub);
        return sub;
    }
    if (Window* w = CreateLayoutElement(element)) table->AddCell(w);
    return nullptr;
}

Window* StructEditor::CreateLayoutElement(const TiXmlElement* element)
{
    switch (LookupLayoutElement(element->Value())) {
    case 0:
        return CreateLabelCell(element);
    case 1:
        return CreateItemWidget(element);
    case 2:
        // The sub-table is built completely now, its caption becoming the button's title.
        return CreateSubDialogButton(CreateStructEditTable(element));
    default:
        return nullptr;
    }
}

Window* StructEditor::CreateLabelCell(const TiXmlElement* element)
{
    TextBox* label = CreateLabel(nullptr, nullptr);
    const char* text = element->Attribute("text");
    label->SetText(text ? text : "");
    Window* root = WindowSystem::GetLayerRoot(0);
    // With no root window the text width is 0, so the label is 1 pixel wide; the height is always
    // 21.
    const s32 width = root ? root->GetTextWidth(0, text ? text : "", 0x106) : 0;
    label->SetSize(width + 1, 21);
    return label;
}

Window* StructEditor::CreateSubDialogButton(Table* table)
{
    // The button's id is the index the table is about to take in subDialogs, which is how
    // ShowSubDialog finds it.
    Button* button = new Button(nullptr, subDialogs.count);
    button->SetTitle(table->GetTitle());
    button->SizeToFit();
    button->clickedWithId.Connect<&StructEditor::ShowSubDialog>(this);
    // The table stays a hidden child of the editor until its button is clicked.
    table->SetFlags((table->GetFlags() | 0x4AC) & ~WF_VISIBLE);
    table->editor = this;
    subDialogs.Push(table);
    table->SetParent(this);
    return button;
}

// Out-of-range ids are ignored. The table is moved to layer root 0 while shown, then hidden and
// returned to the editor.
void StructEditor::ShowSubDialog(s32 index)
{
    if (index < 0 || u32(index) >= subDialogs.count) return;
    Table* table = subDialogs[u32(index)];
    table->SetParent(WindowSystem::GetLayerRoot(0));
    table->CenterInParent();
    // The watch reports whether the window that had focus survived the modal loop; if it didn't,
    // null is passed as the window to return focus to.
    WindowWatch beforeWatch(WindowSystem::GetFocus());
    Window* before = WindowSystem::GetFocus();
    table->SetFlags(table->GetFlags() | WF_VISIBLE);
    // The keys go to its first control (the modal loop focuses what the table remembers,
    // which is the last control built into it).
    if (table->firstFocusable) Window::SetFocus(table->firstFocusable, FOCUS_PROGRAM);
    WindowSystem::RunModal(table, MODAL_KEYS_TO_WINDOW | MODAL_DIM | MODAL_QUIT_WAITS, nullptr);
    table->SetFlags(table->GetFlags() & ~WF_VISIBLE);
    table->SetParent(this);
    // Hidden, the sub-dialog may still hold the focus: the editor takes the keys again.
    Window::FocusAfterModal(table, beforeWatch.IsAlive() ? before : nullptr);
}

// A top-level editor ignores OK. A field that refuses its value keeps the dialog open. The modal
// result 1 is what OpenSubStructEditor reads as OK.
void StructEditor::OnOk()
{
    if (!parentEditor || !FinishEditing()) return;
    if (enclosingSnapshot) parentEditor->EndControlSnapshots(false);
    enclosingSnapshot = false;
    if (WindowSystem::IsOnModalStack(this, 0)) WindowSystem::EndModal(this, 1);
    changed.Emit();
    TryClose(0);
}

void StructEditor::OnCancel()
{
    StructData* whole = GetTopEditor()->data;
    // This runs before the parent check, so a top-level editor whose backup exists also gets its
    // bytes back.
    if (backup && whole->GetSize()) memcpy(whole->GetData(), backup->GetData(), whole->GetSize());
    // Text the user typed outside this editor and that its edits displaced comes back with the
    // bytes it was typed over: Cancel takes back what this editor did, and no more.
    if (enclosingSnapshot && parentEditor) parentEditor->EndControlSnapshots(true);
    enclosingSnapshot = false;
    if (!parentEditor) return;
    if (WindowSystem::IsOnModalStack(this, 0)) WindowSystem::EndModal(this, 0);
    TryClose(0);
}

// A null argument returns 0 before anything is created.
int OpenSubStructEditor(StructDef* def, StructEditor* parent, u8* element, const char* title)
{
    if (!def || !parent || !element) return 0;
    StructEditor* editor = new StructEditor(def, parent, element);
    if (!editor->IsBuilt()) {
        LogMessage(1, "Codex", "The struct \"%s\" has no structedit layout; it cannot be opened.", def->GetName());
        editor->SetParent(WindowSystem::GetLayerRoot(1));
        editor->Close();
        return 0;
    }
    editor->SetParent(WindowSystem::GetLayerRoot(1));
    editor->CenterInParent();
    editor->SetTitle(title ? title : "");
    editor->SetFlags(editor->GetFlags() | 0x402AF);
    // The content size was set before the frame flags: keep it.
    const Size s = editor->GetFirstChild() ? editor->GetFirstChild()->GetContentSize() : Size{0, 0};
    editor->SetContentSize(s.width, s.height);
    editor->CenterInParent();
    // The program's close request waits for the element's editor to end, then asks.
    const u64 result = WindowSystem::RunModal(editor, MODAL_DIM | MODAL_QUIT_WAITS, nullptr);
    return result == 1 ? 1 : 0;
}

Window* StructEditor::CreateItemWidget(const TiXmlElement* element)
{
    // The control is owned by `controls` and deleted by the destructor; only its window is placed
    // in the table.
    MemberControl* listener = MemberControl::Create(this, element);
    controls.Push(listener);
    return listener->GetControl();
}

void StructEditor::ShowRecord(const MemberControl* except)
{
    ForEachControlInChain([except](MemberControl* l) {
        if (l != except) l->ShowRecord();
    });
}

// Checking stops at the first field that refuses. With `within`, controls that have no window are
// skipped.
bool StructEditor::FinishEditing(const Table* within)
{
    for (MemberControl* l : controls)
        if ((!within || (l->GetControl() && within->Contains(l->GetControl()))) && !l->FinishEdit()) return false;
    return true;
}

// *held is cleared first, so a null member or an uncached collection leaves the caller with
// nothing to give back.
Collection* StructEditor::LoadReferencedCollection(const StructMember* member, u32 i, u32* heldId, bool* held)
{
    *held = false;
    if (!member) return nullptr;
    u32 id = u32(ReadSigned(member, i));
    if (MemberType(member) == kMemberTag && static_cast<const TagMember*>(member)->group == FourCC("core"))
        id = ResolveCoreCollection(id);
    Collection* c = AcquireCollection(id);
    // A tag that was found but could not be read holds a reference too: record it so that it
    // is given back.
    if (IsCollectionCached(id)) {
        AddCollectionReference(id);
        *heldId = id;
        *held = true;
    }
    return c;
}

bool StructEditor::StoreChange(const MemberControl* origin, const std::function<void()>& write,
                               const StructMember* selector)
{
    // The whole top record is copied, not just this element, because `write` may change members of
    // enclosing records.
    StructData* whole = GetTopEditor()->data;
    const u8* bytes = whole->GetData();
    const std::vector<u8> before(bytes, bytes + whole->GetSize());
    write();
    // An empty record or unchanged bytes return false without notifying or refreshing anything.
    if (!whole->GetSize() || !memcmp(before.data(), whole->GetData(), whole->GetSize())) return false;
    // The pickers that list the selector's collection, in this editor and in those enclosing it
    // (a nested editor may edit its parent's collection), list the new one; each sequence they
    // name is reset, since its index means another sequence there. A value that gives no
    // collection, or the one listed already (another element of the member, another tag naming
    // it), keeps the sequences stored.
    if (selector) ForEachControlInChain([selector](MemberControl* l) { l->FollowSelector(selector); });
    EmitChanged();
    ShowRecord(origin);
    return true;
}

// Covers this editor's controls and every enclosing editor's, matching the reach of the backup.
void StructEditor::SnapshotControls()
{
    ForEachControlInChain([](MemberControl* l) { l->SnapshotState(); });
}

void StructEditor::EndControlSnapshots(bool restore)
{
    ForEachControlInChain([restore](MemberControl* l) { l->EndSnapshot(restore); });
}
