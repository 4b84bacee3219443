#pragma once
// The controls of a "substruct" member: a button that opens its one element in a nested editor
// (count 1 and no runtime count in scope), or a SubStructArrayEdit listing its elements.
#include "tagedit/MemberControl.h"

class SubStructArrayEdit;

// The control a "substruct" item calls for.
MemberControl* MemberSubStructControl(StructEditor* editor, StructMember* member, const TiXmlElement* item);

class MemberSubStructButton : public MemberControl {
public:
    MemberSubStructButton(StructEditor* editor, StructMember* member);
    // Opens element 0, located in the record that holds the member, titled with the label.
    void OnSubStructButton();

protected:
    Window* Build(const TiXmlElement* item) override;
};

class MemberSubStructArray : public MemberControl {
public:
    MemberSubStructArray(StructEditor* editor, StructMember* member, StructMember* runtimeCount);
    void ShowRecord() override;

protected:
    Window* Build(const TiXmlElement* item) override;

private:
    StructMember* runtimeCount;
};
