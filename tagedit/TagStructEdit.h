#pragma once
// TagStructEdit: the tag editor of every group whose tag data a structure definition
// describes. It hosts one top-level StructEditor built from the group's layout; OK saves
// and closes, Cancel closes without asking (what fields still hold is dropped unchecked: a
// value out of range does not keep open an editor the user gave up), Ctrl+S saves. The tag is
// modified ("*", "Save?") exactly while its record differs from the file's: an edit taken
// back by hand leaves nothing to save.
#include <vector>

#include "tagedit/TagEdit.h"

class StructEditor;

class TagStructEdit : public TagEdit {
public:
    explicit TagStructEdit(TagEntry* entry);
    void Resized() override;
    // The definition named by the group code; the data size must equal the definition's size
    // and read completely, and the layout must exist. 0 otherwise.
    int ReadTagData(FILE* stream, TagHeader* header) override;
    int WriteTagData(FILE* stream, TagHeader* header) override;
    void Show() override;
    bool FinishEditing() override;
    // A save that succeeds makes the record the file's.
    int Save() override;

    void OnEditorOk();
    void OnEditorCancel();
    // The record changed: modified when it differs from the file's (a new tag's always does).
    void OnRecordChanged();

    StructEditor* GetEditor() const { return editor; }

    StructEditor* editor;

private:
    // The record as its file holds it, once read or saved.
    void KeepFileRecord();

    bool discarding = false;  // Cancel is closing: nothing typed is finished or stored
    std::vector<u8> fileRecord;
    bool recordInFile = false;
};

// The factory registered for structure-defined groups.
TagEdit* CreateTagStructEdit(TagEntry* entry);
// Loads the definitions of the loaded XML roots, collects the layouts and registers
// CreateTagStructEdit for every group whose code names a definition. Built-in editors
// registered afterwards replace it for their groups.
void RegisterStructEditors();
