#pragma once
// The controls of a "substruct" member: a button that opens its one element in a nested editor
// (count 1 and no runtime count in scope), or a SubStructArrayEdit listing its elements.
#include "tagedit/MemberChangeListener.h"

class SubStructArrayEdit;

// The control a "substruct" item calls for.
MemberChangeListener* MemberSubStructControl(StructEditor* editor, StructMember* member, const TiXmlElement* item);

class MemberSubStructButton : public MemberChangeListener {
public:
    MemberSubStructButton(StructEditor* editor, StructMember* member);
    // Opens element 0, located in the record that holds the member, titled with the label.
    void OnSubStructButton();

protected:
    Window* Build(const TiXmlElement* item) override;
};

class MemberSubStructArray : public MemberChangeListener {
public:
    MemberSubStructArray(StructEditor* editor, StructMember* member, StructMember* runtimeCount);
    void ShowRecord() override;

protected:
    Window* Build(const TiXmlElement* item) override;

private:
    StructMember* runtimeCount;
};
