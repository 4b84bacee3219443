#include "tagedit/MemberControl.h"
#include <tinyxml.h>
#include <cstdlib>
#include "tagedit/MemberBitBox.h"
#include "tagedit/MemberEnumPicker.h"
#include "tagedit/MemberFieldControl.h"
#include "tagedit/MemberSequencePicker.h"
#include "tagedit/MemberSubStruct.h"
#include "tagedit/MemberTagPicker.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"

namespace {

// A non-negative decimal attribute; `fallback` when absent or not a number.
u32 UnsignedAttribute(const TiXmlElement* e, const char* name, u32 fallback)
{
    const char* a = e->Attribute(name);
    if (!a || !*a) return fallback;
    char* end = nullptr;
    const unsigned long v = strtoul(a, &end, 10);
    return (*end || a[0] == '-') ? fallback : u32(v > 0xFFFFFFFFul ? 0xFFFFFFFFul : v);
}

// An item that makes no control.
class NoControl : public MemberControl {
public:
    NoControl(StructEditor* e, StructMember* m, u32 i) : MemberControl(e, m, i) {}

protected:
    Window* Build(const TiXmlElement*) override { return nullptr; }
};

}  // namespace

MemberControl::MemberControl(StructEditor* owner, StructMember* m, u32 i)
    : editor(owner), member(m), index(i)
{
}

MemberControl* MemberControl::Create(StructEditor* editor, const TiXmlElement* item)
{
    StructMember* member = editor->FindMember(item->Attribute("target"));
    const u32 index = UnsignedAttribute(item, "index", 0);
    const bool hasBit = item->Attribute("bit") != nullptr;
    const u32 type = member ? MemberType(member) : u32(kMemberPadding);
    const bool bitBox = hasBit && (type == kMemberLong || type == kMemberShort || type == kMemberByte);
    MemberControl* l = nullptr;
    // An element the member does not have gets no control (bit boxes always show element 0).
    if (!member || type == kMemberPadding || type == kMemberColor ||
        (!bitBox && type != kMemberSubstruct && index >= member->count))
        l = new NoControl(editor, member, index);
    else if (type == kMemberSubstruct)
        l = MemberSubStructControl(editor, member, item);
    else if (type == kMemberTag)
        l = new MemberTagPicker(editor, member, index);
    else if (bitBox)
        l = new MemberBitBox(editor, member, UnsignedAttribute(item, "bit", 0));
    else if (type == kMemberShortEnum || type == kMemberByteEnum)
        l = new MemberEnumPicker(editor, member, index);
    else if (type == kMemberSequenceIndex)
        l = new MemberSequencePicker(editor, member, index);
    else
        l = new MemberFieldControl(editor, member, index);
    l->control = l->Build(item);
    // Built, the control is shown as it is shown after every change.
    if (l->control) l->ShowRecord();
    return l;
}

// A value the element cannot take as chosen (an entry's value past its width, or set by the
// lower bound or the sign) stores what it can; the control then shows what the record holds.
void MemberControl::StoreChoice(s64 value, u32 i, const StructMember* selector)
{
    editor->StoreChange(this, [this, value, i] { editor->WriteValue(member, value, i); }, selector);
    ShowRecord();
}
