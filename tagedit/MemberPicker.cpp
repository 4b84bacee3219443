#include "tagedit/MemberPicker.h"
#include "gui/ComboBox.h"

MemberPicker::MemberPicker(StructEditor* e, StructMember* m, u32 i) : MemberControl(e, m, i) {}

ComboBox* MemberPicker::NewCombo()
{
    ComboBox* combo = new ComboBox(nullptr, COMBO_EDITABLE);
    // Moving through the open list is looking: only a choice stores, and a list closed without
    // one shows the record's entry again (what the field named may be no entry at all).
    combo->itemChosen.Connect<&MemberPicker::OnChosen>(this);
    combo->listClosed.Connect<&MemberPicker::ShowRecord>(this);
    return combo;
}

ComboBox* MemberPicker::Combo() const { return static_cast<ComboBox*>(control); }

void MemberPicker::ShowRecord()
{
    if (!control) return;
    Relist();
    ListItem* entry = EntryForRecord();
    if (entry && entry != Combo()->list->GetCurrentItem()) Combo()->SelectItem(entry);
}

void MemberPicker::OnChosen(ListItem*, u32 data) { Choose(data); }
