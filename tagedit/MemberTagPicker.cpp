#include "tagedit/MemberTagPicker.h"
#include "codex/Codex.h"
#include "codex/TagHeader.h"
#include "gui/ComboBox.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"

MemberTagPicker::MemberTagPicker(StructEditor* e, StructMember* m, u32 i) : MemberPicker(e, m, i) {}

void FillTagCombo(ComboBox* combo, u32 group)
{
    DynArray<TagEntry*> tags = {};
    ListGroupTags(group, &tags);
    for (TagEntry* t : tags) {
        if (!TagExists(t)) continue;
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
    FillTagCombo(combo, static_cast<const TagMember*>(member)->group);
    return combo;
}

ListItem* MemberTagPicker::EntryForRecord() const
{
    ListWindow* list = Combo()->list;
    const u32 raw = ReadScopedRaw(editor->GetScope(), member, index);
    if (ListItem* exact = list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(raw)), nullptr)) return exact;
    return list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFu)), nullptr);
}

void MemberTagPicker::Choose(u32 data)
{
    // The sequences a tag choice resets change only with the tag.
    const u32 before = ReadScopedRaw(editor->GetScope(), member, index);
    editor->OnTagChanged(this, data);
    if (ReadScopedRaw(editor->GetScope(), member, index) != before) editor->EmitChanged();
}
