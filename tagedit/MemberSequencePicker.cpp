#include "tagedit/MemberSequencePicker.h"
#include <tinyxml.h>
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "gui/ComboBox.h"
#include "tagedit/StructEditor.h"

MemberSequencePicker::MemberSequencePicker(StructEditor* e, StructMember* m, u32 i) : MemberPicker(e, m, i) {}

void FillSequenceCombo(ComboBox* combo, const Collection* collection)
{
    if (collection) {
        for (u32 i = 0; i < collection->GetSequenceCount(); ++i) {
            const Sequence* s = collection->GetSequence(i);
            if (s) combo->AddItem(i, s->name, 0);
        }
        combo->SortItems();
    }
    combo->SelectItem(combo->AddItem(0xFFFFFFFF, "<no sequence>", 1));
    combo->SetVisibleRows(16, 1);
}

// The list is filled by the first showing: its collection follows the selecting member.
Window* MemberSequencePicker::Build(const TiXmlElement* item)
{
    tagMember = editor->FindMember(item->Attribute("tag"));
    return NewCombo();
}

void MemberSequencePicker::Relist()
{
    if (!sequences.Follow(editor, tagMember)) return;
    Combo()->Clear();
    FillSequenceCombo(Combo(), sequences.Get());
}

ListItem* MemberSequencePicker::EntryForRecord() const
{
    ListWindow* list = Combo()->list;
    // A stored 0xFFFF reads as -1 and picks "<no sequence>".
    const u32 value = u32(editor->ReadSigned(member, index));
    if (ListItem* exact = list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(value)), nullptr)) return exact;
    return list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(0xFFFFFFFFu)), nullptr);
}

void MemberSequencePicker::FollowSelector(const StructMember* selector)
{
    if (selector != tagMember || !control) return;
    // Compared by address only: the picker takes the new reference before it gives up the old
    // one, so two collections it lists in turn are never at one address.
    const Collection* before = sequences.Get();
    ShowRecord();
    if (sequences.Get() && sequences.Get() != before) editor->WriteValue(member, -1, index);
}
