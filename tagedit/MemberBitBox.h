#pragma once
// MemberBitBox: a check box for one bit ("bit", taken modulo 32) of element 0 of a "long",
// "short" or "byte" member. It shows that bit of the value the member's field shows (the
// element plus its lower bound), and a click stores that value with the bit set or cleared.
// A value the member cannot hold is refused as its field refuses it: an "Out of Range" box
// names the range and the box stays as it was. Only an element's own bit needs no bound to
// reach: with a bound that adds nothing, a bit inside the element (the sign bit of a "short")
// is stored as the bit it is, although the field then shows the value sign-extended.
#include "tagedit/MemberControl.h"

class MemberBitBox : public MemberControl {
public:
    MemberBitBox(StructEditor* editor, StructMember* member, u32 bit);
    void ShowRecord() override;
    void OnCheckChanged();
    u32 GetBit() const { return bit; }

protected:
    Window* Build(const TiXmlElement* item) override;

private:
    u32 bit;
};
