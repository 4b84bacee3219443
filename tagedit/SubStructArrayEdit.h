#pragma once
// SubStructArrayEdit: the control of a "substruct" member with several elements, or whose
// count of elements in use lives in another member: a list of the elements (named by a tag or
// a sequence member of each) with "Add", "Delete" and "Duplicate"; activating a row opens its
// element in a nested editor. The elements are edited in place in the owner's record. A count
// in use outside 0..declared (damaged data) is taken as clamped, and Add or Duplicate with the
// array full does nothing, so nothing outside the array is ever read or written.
#include <string>
#include <vector>

#include "foundation/Signal.h"
#include "gui/Window.h"
#include "tagedit/FollowedCollection.h"

class Button;
class ListWindow;
class StructDef;
class StructEditor;
class StructMember;
struct ListItem;

class SubStructArrayEdit : public Window {
public:
    SubStructArrayEdit(StructEditor* editor, StructMember* member, StructMember* runtimeCount,
                       const char* textMemberName);
    const char* GetClassName() const override;
    FocusAnswer FocusGained(Window* oldFocus, u32 reason) override;

    // Elements in use: the runtime count clamped to 0..declared, or the declared count.
    u32 CountInUse() const;
    // Fills the rows from the record, none selected.
    void Refresh();
    // The rows follow the record when they no longer list what it holds, the selected
    // element's row selected still (after a nested editor's OK it is the one edited). The
    // control's building ends with it: the rows are filled then.
    void ShowRecord();
    // Add, Delete and Duplicate as the rows allow; one of them holding the keys when it is
    // disabled passes them to the next control of the tab ring.
    void UpdateButtons();
    // Adds element n (a copy of `sourceRow`'s element with one, else all zero) and opens it;
    // Cancel puts back every byte of the record. Does nothing when the array is full.
    void AddElement(s32 sourceRow);
    void OnAdd();
    void OnDuplicate();
    void DeleteSelected();
    void EditElement(ListItem* item);
    void OnSelectionChanged();

    ListWindow* GetList() const { return list; }
    Button* GetAddButton() const { return addButton; }
    Button* GetDeleteButton() const { return deleteButton; }
    Button* GetDuplicateButton() const { return duplicateButton; }

private:
    struct Row {
        u32 element;
        std::string name;
    };
    // The rows the record gives: each element's index and name.
    void CollectRows(std::vector<Row>* rows);
    // The list holds these rows, the row of `selectElement` selected (none for -1 or when it
    // has no row), and the buttons follow.
    void Fill(const std::vector<Row>& rows, s32 selectElement);
    u8* Element(u32 i) const;
    s32 CurrentRowElement() const;

    ListWindow* list;
    Button* addButton;
    Button* deleteButton;
    Button* duplicateButton;
    StructDef* elementDefinition;
    StructEditor* owner;
    StructMember* arrayMember;
    StructMember* runtimeCountMember;
    StructMember* textMember;
    FollowedCollection sequences;  // rows named by sequences: the collection that names them
};
