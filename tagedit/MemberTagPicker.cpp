#include "tagedit/MemberTagPicker.h"
#include "codex/Codex.h"
#include "codex/TagHeader.h"
#include "gui/ComboBox.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"
#include "tagedit/TagListChanges.h"

MemberTagPicker::MemberTagPicker(StructEditor* e, StructMember* m, u32 i) : MemberPicker(e, m, i) {}

void FillTagCombo(ComboBox* combo, u32 group)
{
    DynArray<TagEntry*> tags = {};
    ListGroupTags(group, &tags);
    for (TagEntry* t : tags) {
        if (!TagListed(t)) continue;
        TagHeader h;
        GetTagHeader(t, &h);
        combo->AddItem(t->tag, h.name, 0);
    }
    tags.Free();
    combo->SortItems();
    combo->SelectItem(combo->AddItem(0xFFFFFFFF, "<no tag>", 1));
    combo->SetVisibleRows(16, 1);
}

Window* MemberTagPicker::Build(const TiXmlElement*)
{
    ComboBox* combo = NewCombo();
    listedAt = TagListChanges();
    FillTagCombo(combo, static_cast<const TagMember*>(member)->group);
    return combo;
}

void MemberTagPicker::Relist()
{
    // An open list is the user's to choose from: it is filled again once it has closed.
    if (listedAt == TagListChanges() || Combo()->IsExpanded()) return;
    listedAt = TagListChanges();
    Combo()->Clear();
    FillTagCombo(Combo(), static_cast<const TagMember*>(member)->group);
}

ListItem* MemberTagPicker::EntryForRecord() const
{
    ListWindow* list = Combo()->list;
    const u32 raw = ReadScopedRaw(editor->GetScope(), member, index);
    if (ListItem* exact = list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(raw)), nullptr)) return exact;
    return list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFu)), nullptr);
}

// The tag selects the collection of the sequence pickers that follow the member: they follow
// a new one (and reset their sequence) only when the tag stored changed.
void MemberTagPicker::Choose(u32 data) { StoreChoice(s32(data), index, member); }
