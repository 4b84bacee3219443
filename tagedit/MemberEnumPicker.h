#pragma once
// MemberEnumPicker: the picker of a "short_enum" or "byte_enum" member, one entry per item in
// item order. It shows the entry carrying the element's value; a stored -1 that no item carries
// shows the entry of value 0 when there is one; any other value no item carries shows the
// first entry. A choice stores the entry's value.
#include "tagedit/MemberPicker.h"

class MemberEnumPicker : public MemberPicker {
public:
    MemberEnumPicker(StructEditor* editor, StructMember* member, u32 index);

protected:
    Window* Build(const TiXmlElement* item) override;
    ListItem* EntryForRecord() const override;
};
