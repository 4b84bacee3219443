#pragma once
// MemberPicker: the drop-down list of a member's named values (MemberEnumPicker, MemberTagPicker,
// MemberSequencePicker). Every choice the user makes is stored when it differs from the record:
// a row clicked, found by typing its name, or reached in the list and taken with Enter or Tab
// counts even when it is the row shown already (the record may hold a value no entry carries,
// which shows as another entry). Moving through the open list stores nothing, and the list
// closed without a choice shows the record's entry again. The picker shows the entry the record
// selects, and rewrites its field only when that entry is another than the current one, so that
// text the user is typing is never replaced by its own store.
#include "tagedit/MemberControl.h"

class ComboBox;
struct ListItem;

class MemberPicker : public MemberControl {
public:
    void ShowRecord() override;
    // The combo box's itemChosen.
    void OnChosen(ListItem* item, u32 data);

protected:
    MemberPicker(StructEditor* editor, StructMember* member, u32 index);
    // An editable combo box connected to OnChosen.
    ComboBox* NewCombo();
    ComboBox* Combo() const;
    // The list follows the record (a sequence picker's collection); nothing by default.
    virtual void Relist() {}
    // The entry that stands for what the record holds now.
    virtual ListItem* EntryForRecord() const = 0;
    // Stores the chosen entry's value.
    virtual void Choose(u32 data) { StoreChoice(s32(data), index); }
};
