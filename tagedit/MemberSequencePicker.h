#pragma once
// MemberSequencePicker: the picker of a "sequence_index" member: "<no sequence>" (-1) first,
// then the sequences of the collection that the member named by "tag" selects (a '.256' id, or
// a 'core' tag naming one), by name. The collection is followed: listed again only when the
// selecting member holds another value. It shows the entry of the element's value, or
// "<no sequence>" when the collection has no such sequence.
#include "tagedit/FollowedCollection.h"
#include "tagedit/MemberPicker.h"

class Collection;
class ComboBox;

class MemberSequencePicker : public MemberPicker {
public:
    MemberSequencePicker(StructEditor* editor, StructMember* member, u32 index);
    // A new collection selected by `selector` (the picker's own) resets the member to -1: its
    // index means another sequence there. A choice that keeps the collection keeps it.
    void FollowSelector(const StructMember* selector) override;

protected:
    Window* Build(const TiXmlElement* item) override;
    void Relist() override;
    ListItem* EntryForRecord() const override;

private:
    StructMember* tagMember;       // the member whose value selects the collection
    FollowedCollection sequences;  // the collection listed
};

// Fills a combo box with the collection's sequences sorted by name, "<no sequence>" (-1) in
// front and selected; only that entry without a collection.
void FillSequenceCombo(ComboBox* combo, const Collection* collection);
