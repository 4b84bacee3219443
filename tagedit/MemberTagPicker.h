#pragma once
// MemberTagPicker: the picker of a "tag" member: "<no tag>" (-1) first, then the existing tags
// of the member's group by name. It shows the entry of the element's raw value, or "<no tag>"
// when no tag carries it. A choice goes to StructEditor::OnTagChanged, which stores it and
// relists the sequence pickers whose collection the member selects.
#include "tagedit/MemberPicker.h"

class ComboBox;

class MemberTagPicker : public MemberPicker {
public:
    MemberTagPicker(StructEditor* editor, StructMember* member, u32 index);

protected:
    Window* Build(const TiXmlElement* item) override;
    ListItem* EntryForRecord() const override;
    void Choose(u32 data) override;
};

// Fills a combo box with the existing tags of the group, sorted, "<no tag>" (-1) in front and
// selected.
void FillTagCombo(ComboBox* combo, u32 group);
