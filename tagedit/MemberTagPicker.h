#pragma once
// MemberTagPicker: the picker of a "tag" member: "<no tag>" (-1) first, then the existing tags
// of the member's group by name, as they are now (TagListChanges). It shows the entry of the element's raw value, or "<no tag>"
// when no tag carries it. A choice that changes the tag stored relists the sequence pickers
// whose collection the member selects.
#include "tagedit/MemberPicker.h"

class ComboBox;

class MemberTagPicker : public MemberPicker {
public:
    MemberTagPicker(StructEditor* editor, StructMember* member, u32 index);

protected:
    Window* Build(const TiXmlElement* item) override;
    ListItem* EntryForRecord() const override;
    void Choose(u32 data) override;
    // Filled again when a tag may have been created, renamed or deleted since.
    void Relist() override;

private:
    u32 listedAt = 0;  // TagListChanges when filled
};

// Fills a combo box with the existing tags of the group, sorted, "<no tag>" (-1) in front and
// selected.
void FillTagCombo(ComboBox* combo, u32 group);
