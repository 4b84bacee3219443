#pragma once
// MemberControl: the base of the structure editor's member controls; binds one "item" of a
// structure layout to its member and to the widget it shows it in (GetControl). The editor
// keeps one per item (whether or not a widget was made) and deletes them with itself. Each kind of
// control is a class of its own that builds the control, shows the record in it and stores what
// the user does there: MemberFieldControl (number and integer fields), MemberBitBox,
// MemberEnumPicker, MemberTagPicker, MemberSequencePicker, MemberSubStructButton and
// MemberSubStructArray. A control is shown by the same routine when it is built and every time
// the record changes after, so that the two showings cannot differ.
#include "foundation/CleanHeapObject.h"
#include "foundation/Signal.h"
#include "foundation/Types.h"

class MemberFieldControl;
class StructEditor;
class StructMember;
class TiXmlElement;
class Window;

class MemberControl : public CleanHeapObject<has_slots<void>> {
public:
    // The control of one "item": the kind its member's type and attributes call for, built.
    // Never null; its widget is null without a member (or for "padding", "color" and elements
    // the member does not have).
    static MemberControl* Create(StructEditor* editor, const TiXmlElement* item);

    StructMember* GetMember() const { return member; }
    Window* GetControl() const { return control; }
    // The element the control shows and stores.
    u32 GetIndex() const { return index; }
    StructEditor* GetEditor() const { return editor; }

    // The control shows what the record holds now, storing nothing and leaving alone what the
    // user is working on: a field's kept text while it stands (MemberFieldControl), a picker's
    // typed text while its entry is still the one the record selects.
    virtual void ShowRecord() {}
    // An edit left open (a field's typed text) ends before a save, a close or OK: false when it
    // is refused, and the user is shown why.
    virtual bool FinishEdit() { return true; }
    virtual bool IsField() const { return false; }
    virtual MemberFieldControl* AsField() { return nullptr; }
    // The member selecting a collection (`selector`) now holds `newId`: a sequence picker that
    // lists its collection lists the new one, and resets its own member when that is another
    // collection. Other controls do nothing.
    virtual void FollowSelector(const StructMember* selector) { (void)selector; }
    // What the control holds beyond the record (a field's kept text) is put aside before an
    // edit Cancel may take back, and given back (restore) or dropped as it ends; snapshots
    // nest as nested editors do. Other controls hold nothing of the kind.
    virtual void SnapshotState() {}
    virtual void EndSnapshot(bool restore) { (void)restore; }

protected:
    MemberControl(StructEditor* editor, StructMember* member, u32 index);
    // Makes the control from the item's attributes; null for none.
    virtual Window* Build(const TiXmlElement* item) = 0;
    // Stores a choice (a picker's entry, a bit box's value) into element i through the
    // editor's one path of a change (StructEditor::StoreChange); this control then shows the
    // record again (it shows the entry chosen already unless the element could not take it).
    void StoreChoice(s64 value, u32 i, const StructMember* selector = nullptr);

    StructEditor* editor;
    StructMember* member;
    Window* control;
    u32 index;
};
