#pragma once
// StructEditor: the dialog that edits one record of a definition, built from the
// "structedit" layout that names the definition. The top-level editor fills a TagStructEdit
// and owns its record; a nested editor is a modal dialog on one element of a "substruct"
// member, edits it in place inside its parent's record and restores it on Cancel.
#include "foundation/DynArray.h"
#include "foundation/Signal.h"
#include "gui/Window.h"
#include <functional>
#include <vector>
#include "tagedit/StructValues.h"

class Button;
class Collection;
class ComboBox;
class MemberControl;
class StructData;
class StructDef;
class StructMember;
class Table;
class TiXmlElement;

class StructEditor : public Window {
public:
    // The top-level form: no parent, an owned zero-filled record; the caller fills the record
    // and then calls BuildUI.
    explicit StructEditor(StructDef* definition);
    // The nested form: a view on `element` inside the parent's record, a backup of its bytes
    // and the controls (BuildUI; IsBuilt tells whether a layout was found).
    StructEditor(StructDef* definition, StructEditor* parent, u8* element);
    ~StructEditor() override;
    const char* GetClassName() const override;
    // Escape in a nested editor clicks Cancel, as in any modal window with one.
    int KeyEvent(Event* event) override;
    // A tag created, renamed or deleted, or a collection written: every control of this
    // editor (a nested one's too) lists them as they are now, so that a choice stores what is
    // shown.
    void OnListedTagsChanged();

    // Builds the controls from the definition's layout; 0 when no layout names it.
    int BuildUI();
    bool IsBuilt() const { return ok != nullptr; }
    // Copies the bytes of the tag's whole record into the backup (made on first use): a nested
    // editor may edit members of the records enclosing its element, and Cancel takes those
    // back too.
    void SaveBackup();
    void OnOk();
    void OnCancel();
    // The sub-dialog button with this id was clicked.
    void ShowSubDialog(s32 index);

    // Scoped lookup: this record's definition, then each enclosing one.
    StructMember* FindMember(const char* name) const;
    // Values in scope (StructValues.h).
    s32 ReadSigned(const StructMember* member, u32 i) const;
    u32 ReadUnsigned(const StructMember* member, u32 i) const;
    void WriteValue(const StructMember* member, s64 value, u32 i);
    // Runs fn on every member control of this editor, then of each editor enclosing it: a nested
    // editor may edit members of the records enclosing it, and their controls follow.
    template <typename F>
    void ForEachControlInChain(F fn)
    {
        for (StructEditor* e = this; e; e = e->parentEditor)
            for (MemberControl* l : e->controls) fn(l);
    }
    // After any change to the record: every control of this editor and of the editors
    // enclosing it (but the one of `except`, which made the change) shows what the record
    // holds (MemberControl::ShowRecord).
    void ShowRecord(const MemberControl* except);
    // The one path of a change the user makes: `write` changes the record; when a byte of it
    // changed, the sequence pickers and rows whose collection `selector` selects follow its new
    // value (a tag choice), the tag is marked changed and every other control than `origin`
    // shows the record. Answers whether a byte changed.
    bool StoreChange(const MemberControl* origin, const std::function<void()>& write,
                     const StructMember* selector = nullptr);
    // Before an edit that Cancel may take back (a nested editor, an element added): every
    // control of this editor and of the editors enclosing it puts aside what it holds beyond
    // the record (a field's kept text); Cancel gives it back with the bytes, OK drops it.
    void SnapshotControls();
    void EndControlSnapshots(bool restore);
    // A field left holding a value its element cannot take (the focus moved by the program)
    // is refused now: it shows its stored value again, takes the focus and a message names its
    // range; answers false then, so that a save, a close or OK waits. A value in the range that
    // is not the stored one is stored. True when every field stands for its stored value.
    // With `within`, only the fields of that sub-dialog (as it closes).
    bool FinishEditing(const Table* within = nullptr);
    // Element i of a "substruct" member in the record that holds it, or null.
    u8* GetElementData(const StructMember* member, u32 i) const;

    StructData* GetData() const { return data; }
    StructDef* GetDefinition() const { return definition; }
    StructEditor* GetParentEditor() const { return parentEditor; }
    const StructScope* GetScope() const { return &scope; }
    // The editor whose record is the tag's (the end of the parent chain).
    StructEditor* GetTopEditor();
    u32 ControlCount() const { return controls.count; }
    MemberControl* ControlAt(u32 i) const { return controls[i]; }
    u32 SubDialogCount() const { return subDialogs.count; }
    Table* SubDialogAt(u32 i) const { return subDialogs[i]; }
    // Emits `changed`; the slot member controls call after storing.
    void EmitChanged() { changed.Emit(); }

    // Collection references this editor holds in the cache (released by the destructor).
    void AddCollectionReference(u32 id) { collectionIds.Push(id); }
    // Gives up one reference taken for `id`: released in the cache and dropped from the list.
    void ReleaseCollectionReference(u32 id);

    // The collection the member (element i) selects: a '.256' id, or a 'core' tag id for a
    // "tag" member of group 'core'. A reference taken in the cache is recorded in *heldId
    // (1 answered) and in the editor's list; null when no collection could be read.
    Collection* LoadReferencedCollection(const StructMember* member, u32 i, u32* heldId, bool* held);

    Button* ok;
    Button* cancel;
    Signal<> changed;

private:
    Table* CreateStructEditTable(const TiXmlElement* element);
    Table* CreateTable(const TiXmlElement* element);
    Table* AddLayoutChild(const TiXmlElement* element, Table* table);
    Window* CreateLayoutElement(const TiXmlElement* element);
    Window* CreateLabelCell(const TiXmlElement* element);
    Window* CreateItemWidget(const TiXmlElement* element);
    Window* CreateSubDialogButton(Table* table);
    void AddOkCancel(Table* table);

    StructDef* definition;
    StructData* backup;
    StructData* data;
    StructEditor* parentEditor;
    StructScope scope;
    DynArray<MemberControl*> controls;
    DynArray<Table*> subDialogs;
    DynArray<u32> collectionIds;
    // Tags and collection tags are heard while the editor is open (TagListChanges.h,
    // StructCollections.h).
    bool watching = false;
    // Nested editors: the enclosing editors' controls put their state aside as it opened,
    // and OK or Cancel has not yet ended that.
    bool enclosingSnapshot = false;
};

// Opens a nested editor on one element as a modal dialog titled `title` and answers 1 after
// OK (the edits stay), 0 after Cancel (the record's bytes are restored, the enclosing
// records' included, and the text kept in their fields). A definition without a layout opens
// nothing (a dialog without buttons could not be left): logged, 0. Whether OK left the tag
// modified is the tag editor's to tell, from its record against its file.
int OpenSubStructEditor(StructDef* elementDefinition, StructEditor* parent, u8* element, const char* title);
