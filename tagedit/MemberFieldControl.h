#pragma once
// MemberFieldControl: a member's number field (scaled types) or integer field ("long", "short",
// "byte"). Every keystroke that makes a value the element can take stores it. A value it cannot
// take (outside the range its lower bound gives now) is kept as typed, unstored: left by the
// user it is refused with its range and keeps the focus; moved away by the program it stays for
// the user to finish, and a save, a close or OK refuses it then. Text that is no value (empty,
// a lone sign) shows the stored value again when left.
//
// Who wins between text kept in a field and other edits of its element is decided here alone
// (KeptTextStands, OnPeerTyped): the newest edit does. Kept text gives way when another control
// writes the element (its bytes are no longer those the text was typed over) and when the user
// types into another field of the same element; Cancel of a nested editor or of an element
// added gives back what its edits displaced (SnapshotState, EndSnapshot).
#include <vector>

#include "foundation/String.h"
#include "tagedit/MemberControl.h"

class TextBox;

class MemberFieldControl : public MemberControl {
public:
    MemberFieldControl(StructEditor* editor, StructMember* member, u32 index);
    ~MemberFieldControl() override;

    void ShowRecord() override;
    // A value out of range is refused (the stored one shown, a message naming the range, the
    // focus back) and false answered; a value in range that is not stored is stored; no value
    // shows the stored one again. True then.
    bool FinishEdit() override;
    bool IsField() const override { return true; }
    MemberFieldControl* AsField() override { return this; }

    // The user typed into `typed`, another field: when it edits the same element, text kept
    // here gives way to it.
    void OnPeerTyped(const MemberFieldControl* typed);
    // Whether the field holds text the user typed that is not what is stored.
    bool HoldsKeptText() const { return pending != 0; }
    // Shows the stored element again, storing nothing, and holds it as the edit's start.
    void ShowStoredValue();
    void SnapshotState() override;
    // Given back, kept text stands again for the bytes it was typed over.
    void EndSnapshot(bool restore) override;

    // The handlers of the field's text box.
    void OnTextChanged();
    void OnFocusGained();
    // Answers false when the focus must stay (a value out of range left by the user).
    bool OnFocusLost(u32 reason);

protected:
    Window* Build(const TiXmlElement* item) override;

private:
    TextBox* Box() const;
    // Kept text stands while its element holds the bytes it was typed over.
    bool KeptTextStands() const;
    // The edit begins from the stored element; the text that stands for it is the one shown
    // when it does, else the one the stored value shows.
    void HoldShownValue();
    bool ShowsStoredValue() const;
    bool HoldsValue() const;
    bool HoldsValueOutOfRange() const;
    void RefuseValue();
    // Text that stands for the held bits (or for no value the element can take) puts those
    // bits back; answers false for a new value in range, which the caller stores.
    bool PutBackHeldValue();
    // The stored units (with the lower bound) the text stands for; false when it holds none.
    bool TypedUnits(double* units) const;
    void StoreUnits(double units);
    void StoreRaw(u32 raw);
    String StoredText() const;
    // The range (and an integer field's length) follow the bound as it is now.
    void FollowRange();

    u32 showing;    // 1 while the text is set from the record, not typed
    u32 pending;    // the text was typed and is not what is stored
    String heldText;  // the text that stands for heldRaw
    u32 heldRaw;      // the element's own bits when the edit began, without its bound

    // The field as a snapshot found it.
    struct Snapshot {
        bool pending;
        String text;
        String heldText;
        u32 heldRaw;
    };
    std::vector<Snapshot> snapshots;  // innermost last
};
