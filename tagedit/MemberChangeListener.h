#pragma once
// MemberChangeListener: binds one "item" of a structure layout to its member. The editor
// keeps one per item (whether or not a control was made) and deletes them with itself. Its
// handlers store what the control shows into the record (every keystroke that parses, every
// choice, every click) and emit the editor's `changed`.
#include "foundation/CleanHeapObject.h"
#include "foundation/Signal.h"
#include "foundation/String.h"
#include "foundation/Types.h"
#include "tagedit/FollowedCollection.h"

class StructEditor;
class StructMember;
class TextBox;
class Window;
struct ListItem;

// The kind of control a listener drives, set where the control is built. The control is shown
// by one routine per kind (MemberChangeListener::ShowRecord), when it is built and every time
// the record changes after, so that the two showings cannot differ.
enum MemberControlKind : u32 {
    kControlNone,
    kControlIntField,
    kControlNumberField,
    kControlBitBox,
    kControlEnumPicker,
    kControlTagPicker,
    kControlSequencePicker,
    kControlSubStructButton,
    kControlSubStructArray,
};

class MemberChangeListener : public CleanHeapObject<has_slots<void>> {
public:
    MemberChangeListener(StructEditor* editor, StructMember* member, u32 index, u32 bit);

    void OnNumberChanged();
    void OnIntChanged();
    void OnCheckChanged();
    // Enum and sequence pickers: stores the chosen entry's value.
    void OnComboChanged(ListItem* item, u32 data);
    // Tag pickers: stores the tag id and refreshes the sequence pickers that depend on it.
    void OnTagComboChanged(ListItem* item, u32 data);
    // A single sub-struct's button: opens its element in a nested editor.
    void OnSubStructButton();
    // Number and integer fields: shows the stored element again, storing nothing.
    void ShowStoredValue();
    // Number and integer fields: the edit begins from the stored element; the text that stands
    // for it is the one shown when it does, else the one the stored value shows.
    void HoldShownValue();
    // Number and integer fields: whether the text is a value whose stored units are those of
    // the element now.
    bool ShowsStoredValue() const;
    // The control shows what the record holds now, storing nothing; the building of every
    // control ends with it. A field holding text the user typed that was not stored keeps it,
    // under the range its bound gives now, until its element is written by another control:
    // the newer edit is then what the field shows. A sequence picker lists its collection
    // again when the member selecting it holds another value.
    void ShowRecord();
    bool IsField() const { return kind == kControlIntField || kind == kControlNumberField; }
    // Number and integer fields: whether the field holds a value (typed to its end) that the
    // element cannot take with its lower bound, above its range or below it.
    bool HoldsValueOutOfRange() const;
    // Shows the stored element again (the bits held when the edit began), says so with the
    // range and gives the field the focus back, in front.
    void RefuseValue();
    // A number or integer field holding a value out of its range is refused (RefuseValue) and
    // false answered; one holding a value in the range that is not what is stored stores it; one
    // holding no value shows the stored one again. True then, and for other controls.
    bool FinishEdit();

    StructMember* member;
    Window* control;
    u32 index;
    u32 bit;
    MemberControlKind kind;
    StructMember* tagMember;  // sequence pickers: the member whose value selects the collection
    StructEditor* editor;
    FollowedCollection sequences;  // sequence pickers: the collection listed
    u32 showing;            // 1 while the field is set from the record, not typed
    String heldText;        // number and integer fields: the text that stands for heldRaw
    u32 heldRaw;            // the element's own bits when the edit began, without its bound
    u32 pending;            // number and integer fields: the text was typed and is not what is stored

private:
    void ShowField();
    void ShowBit();
    void ShowSequences();
    // Stores a bit box's or picker's value into element i.
    void StoreChoice(s32 value, u32 i);
    // Stores heldRaw when the field shows heldText again, no value, or a value out of its
    // range: answers whether so.
    bool StoreHeldValue(TextBox* box);
    // The stored units (with the lower bound) the field's text stands for; false when it holds
    // no value.
    bool TypedUnits(double* units) const;
    // Stores a sum inside the range, or the element's own bits, and shows again the fields
    // the member bounds.
    void StoreUnits(double units);
    void StoreRaw(u32 raw);
    // The text the stored element shows.
    String StoredText() const;
    // The field's range (and an integer field's length) follow the bound as it is now.
    void FollowRange();
};
