/*
 * Picks and builds the control for a "substruct" member. A lone element with no runtime count in
 * scope becomes a button that opens the nested definition's editor on that element; anything else
 * becomes a SubStructArrayEdit, which is given the runtime count member. Either builds nothing
 * when the member has no nested definition.
 */
#include "tagedit/MemberSubStruct.h"
#include <tinyxml.h>
#include "gui/Button.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"

MemberControl* MemberSubStructControl(StructEditor* editor, StructMember* member, const TiXmlElement*)
{
    StructMember* runtimeCount = editor->FindMember(static_cast<VornStructMember*>(member)->runtimeCount);
    // A count of 1 is not enough: a runtime count found in the editor turns even one element into
    // an array.
    if (member->count == 1 && !runtimeCount) return new MemberSubStructButton(editor, member);
    return new MemberSubStructArray(editor, member, runtimeCount);
}

MemberSubStructButton::MemberSubStructButton(StructEditor* e, StructMember* m) : MemberControl(e, m, 0) {}

Window* MemberSubStructButton::Build(const TiXmlElement* item)
{
    if (!member->nested) return nullptr;
    Button* button = new Button(nullptr, 0);
    const char* text = item->Attribute("text");
    button->SetTitle(text ? text : "");
    button->SizeToFit();
    button->clicked.Connect<&MemberSubStructButton::OnSubStructButton>(this);
    return button;
}

void MemberSubStructButton::OnSubStructButton()
{
    u8* element = editor->GetElementData(member, 0);
    // When the record yields no element 0, nothing opens and nothing is shown again.
    if (!element) return;
    // The nested editor is titled with the button's text, which comes from the item's "text"
    // attribute.
    if (OpenSubStructEditor(member->nested, editor, element, control->GetTitle())) editor->EmitChanged();
    // OK kept the nested edits and Cancel took them back: either way the record has moved.
    editor->ShowRecord(nullptr);
}

MemberSubStructArray::MemberSubStructArray(StructEditor* e, StructMember* m, StructMember* count)
    : MemberControl(e, m, 0), runtimeCount(count)
{
}

Window* MemberSubStructArray::Build(const TiXmlElement* item)
{
    if (!member->nested) return nullptr;
    return new SubStructArrayEdit(editor, member, runtimeCount, item->Attribute("text_target"));
}

void MemberSubStructArray::ShowRecord()
{
    if (control) static_cast<SubStructArrayEdit*>(control)->ShowRecord();
}
