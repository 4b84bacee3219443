#include "tagedit/SubStructArrayEdit.h"
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include "codex/Codex.h"
#include "codex/TagHeader.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "gui/Button.h"
#include "gui/WindowSystem.h"
#include "gui/ListWindow.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagListChanges.h"

SubStructArrayEdit::SubStructArrayEdit(StructEditor* editor, StructMember* member, StructMember* runtimeCount,
                                       const char* textMemberName)
    : Window(WF_VISIBLE, nullptr)
{
    owner = editor;
    arrayMember = member;
    runtimeCountMember = runtimeCount;
    elementDefinition = member->nested;
    textMember = elementDefinition ? elementDefinition->FindMember(textMemberName) : nullptr;
    list = new ListWindow(0, 0x113, this);
    addButton = new Button(this, 0);
    addButton->SetTitle("Add");
    addButton->SizeToFit();
    deleteButton = new Button(this, 1);
    deleteButton->SetTitle("Delete");
    deleteButton->SizeToFit();
    duplicateButton = new Button(this, 2);
    duplicateButton->SetTitle("Duplicate");
    duplicateButton->SizeToFit();
    const s32 buttons = addButton->GetFrameSize().width + deleteButton->GetFrameSize().width +
                        duplicateButton->GetFrameSize().width;
    list->SetFrameXYWH(0, 0, buttons + 16, 144);
    SetSize(buttons + 16, addButton->GetFrameSize().height + 152);
    addButton->MoveTo(0, 152);
    deleteButton->MoveTo(addButton->GetFrameSize().width + 8, 152);
    duplicateButton->MoveTo(addButton->GetFrameSize().width + 8 + deleteButton->GetFrameSize().width + 8, 152);
    addButton->clicked.Connect<&SubStructArrayEdit::OnAdd>(this);
    duplicateButton->clicked.Connect<&SubStructArrayEdit::OnDuplicate>(this);
    deleteButton->clicked.Connect<&SubStructArrayEdit::DeleteSelected>(this);
    list->deleteRequested.Connect<&SubStructArrayEdit::DeleteSelected>(this);
    list->itemActivated.Connect<&SubStructArrayEdit::EditElement>(this);
    list->selectionChanged.Connect<&SubStructArrayEdit::OnSelectionChanged>(this);
}

const char* SubStructArrayEdit::GetClassName() const
{
    return "SubStructArrayEdit";
}

FocusAnswer SubStructArrayEdit::FocusGained(Window*, u32 reason)
{
    return Window::SetFocus(list, reason);
}

u32 SubStructArrayEdit::CountInUse() const
{
    const u32 declared = arrayMember->count;
    if (!runtimeCountMember) return declared;
    const s32 n = owner->ReadSigned(runtimeCountMember, 0);
    return n < 0 ? 0 : u32(n) > declared ? declared : u32(n);
}

u8* SubStructArrayEdit::Element(u32 i) const
{
    return owner->GetElementData(arrayMember, i);
}

void SubStructArrayEdit::CollectRows(std::vector<Row>* rows)
{
    const u32 count = CountInUse();
    if (!textMember || !elementDefinition) return;
    const u32 type = MemberType(textMember);
    if (type == kMemberTag) {
        const u32 group = static_cast<const TagMember*>(textMember)->group;
        for (u32 i = 0; i < count; ++i) {
            StructData element(elementDefinition, Element(i));
            TagEntry* tag = FindTag(group, element.GetMemberInt(textMember));
            if (!tag || !TagListed(tag)) continue;
            TagHeader h;
            GetTagHeader(tag, &h);
            rows->push_back(Row{i, h.name});
        }
    } else if (type == kMemberSequenceIndex) {
        // The collection is followed, not read: the rows are collected after every change.
        StructMember* collectionMember = owner->FindMember("collection");
        if (collectionMember && MemberType(collectionMember) != kMemberTag) collectionMember = nullptr;
        sequences.Follow(owner, collectionMember);
        const Collection* c = sequences.Get();
        for (u32 i = 0; i < count; ++i) {
            StructData element(elementDefinition, Element(i));
            const u32 seq = element.GetMemberInt(textMember);
            const Sequence* s = c ? c->GetSequence(seq) : nullptr;
            char name[80];
            if (s)
                snprintf(name, sizeof name, "%s", s->name);
            else
                snprintf(name, sizeof name, "Sequence #%u", i + 1);
            rows->push_back(Row{i, name});
        }
    }
}

void SubStructArrayEdit::Refresh()
{
    std::vector<Row> rows;
    CollectRows(&rows);
    Fill(rows, -1);
}

void SubStructArrayEdit::Fill(const std::vector<Row>& rows, s32 selectElement)
{
    list->Clear();
    ListItem* selected = nullptr;
    for (const Row& row : rows) {
        ListItem* item =
            list->AddItem(nullptr, 0, LIF_TEXT, reinterpret_cast<void*>(uintptr_t(row.element)), row.name.c_str());
        if (selectElement >= 0 && row.element == u32(selectElement)) selected = item;
    }
    if (selected) list->SelectItem(selected, 0);
    UpdateButtons();
}

void SubStructArrayEdit::ShowRecord()
{
    std::vector<Row> rows;
    CollectRows(&rows);
    bool same = rows.size() == list->GetItemCount();
    size_t k = 0;
    for (ListItem* item = list->GetFirstItem(); same && item; item = item->next, ++k)
        same = k < rows.size() && uintptr_t(item->userData) == rows[k].element && item->text &&
               rows[k].name == item->text;
    if (same)
        UpdateButtons();
    else
        Fill(rows, CurrentRowElement());  // the row the user works on stays selected
}

void SubStructArrayEdit::UpdateButtons()
{
    const u32 count = CountInUse();
    const u32 declared = arrayMember->count;
    addButton->SetFlags(runtimeCountMember ? addButton->GetFlags() | WF_VISIBLE : addButton->GetFlags() & ~WF_VISIBLE);
    addButton->SetEnabled(runtimeCountMember && count < declared);
    const bool selection = list->GetCurrentItem() != nullptr;
    deleteButton->SetEnabled(selection);
    duplicateButton->SetEnabled(selection && list->GetItemCount() < declared);
    // A button greyed or hidden under the keys (Delete once its row is gone) hands them on
    // along the ring: no key could move them out of it.
    for (Button* b : {addButton, deleteButton, duplicateButton})
        if (b->IsFocused() && !(b->IsEnabled() && b->IsVisible())) Window::FocusNext(b, 0);
}

s32 SubStructArrayEdit::CurrentRowElement() const
{
    ListItem* item = list->GetCurrentItem();
    return item ? s32(uintptr_t(item->userData)) : -1;
}

void SubStructArrayEdit::OnAdd()
{
    AddElement(-1);
}

void SubStructArrayEdit::OnDuplicate()
{
    const s32 row = CurrentRowElement();
    if (row >= 0) AddElement(row);
}

void SubStructArrayEdit::AddElement(s32 source)
{
    const u32 n = CountInUse();
    const u32 declared = arrayMember->count;
    if (n >= declared || !elementDefinition) return;
    // Cancel puts back every byte, the element a duplicate copied over included: the nested
    // editor's own backup is taken after the copy.
    StructData* whole = owner->GetTopEditor()->GetData();
    const std::vector<u8> before(whole->GetData(), whole->GetData() + whole->GetSize());
    // The button that opened the element gets the keys back once its editor ends, though a
    // full array greys it meanwhile and hands them on.
    Window* opener = WindowSystem::GetFocus() == duplicateButton ? duplicateButton
                     : WindowSystem::GetFocus() == addButton     ? addButton
                                                                 : nullptr;
    // Text kept in the count's field gives way to the count written now; Cancel gives it back.
    owner->SnapshotControls();
    if (runtimeCountMember) owner->WriteValue(runtimeCountMember, s32(n + 1), 0);
    const u32 size = elementDefinition->GetSize();
    // Bytes past a count lowered by hand are an old element's: a new one starts empty.
    if (source >= 0 && u32(source) < declared && size)
        memmove(Element(n), Element(u32(source)), size);
    else if (source < 0 && size)
        memset(Element(n), 0, size);
    owner->ShowRecord(nullptr);
    char title[96];
    snprintf(title, sizeof title, "%s #%u", elementDefinition->GetName(), n + 1);
    // The element added is a change even when its editor changed nothing more.
    const bool added = OpenSubStructEditor(elementDefinition, owner, Element(n), title) != 0;
    if (!added && !before.empty()) memcpy(whole->GetData(), before.data(), before.size());
    owner->EndControlSnapshots(!added);
    if (added) owner->EmitChanged();
    owner->ShowRecord(nullptr);
    if (opener && opener->IsEnabled() && opener->IsVisible()) Window::SetFocus(opener, FOCUS_PROGRAM);
}

void SubStructArrayEdit::DeleteSelected()
{
    const s32 row = CurrentRowElement();
    const u32 n = CountInUse();
    if (row < 0 || u32(row) >= n || !elementDefinition) return;
    const u32 size = elementDefinition->GetSize();
    const u32 i = u32(row);
    owner->StoreChange(nullptr, [&] {
        if (size && i + 1 < n) memmove(Element(i), Element(i + 1), u64(n - i - 1) * size);
        const u32 now = n ? n - 1 : 0;
        if (runtimeCountMember) owner->WriteValue(runtimeCountMember, s32(now), 0);
        if (size && now < arrayMember->count) memset(Element(now), 0, u64(arrayMember->count - now) * size);
    });
    // The deleted row's place is another element's now: nothing stays selected.
    Refresh();
}

void SubStructArrayEdit::EditElement(ListItem* item)
{
    if (!item || !elementDefinition) return;
    const u32 i = u32(uintptr_t(item->userData));
    if (i >= arrayMember->count) return;
    // The row's text is the nested editor's title: copied, since the row may be refilled.
    const std::string title = item->text ? item->text : "";
    if (OpenSubStructEditor(elementDefinition, owner, Element(i), title.c_str())) owner->EmitChanged();
    owner->ShowRecord(nullptr);
    // The row edited stays the user's row, also when it left the list while the element named
    // no tag for a while (the rows were filled again without it then).
    for (ListItem* row = list->GetFirstItem(); row; row = row->next)
        if (uintptr_t(row->userData) == i) {
            if (list->GetCurrentItem() != row) list->SelectItem(row, 0);
            break;
        }
}

void SubStructArrayEdit::OnSelectionChanged()
{
    UpdateButtons();
}
