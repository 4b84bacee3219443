#pragma once
// TagStructEdit: the tag editor of every group whose tag data a structure definition
// describes. It hosts one top-level StructEditor built from the group's layout; OK saves
// and closes, Cancel closes without asking (what fields still hold is dropped unchecked: a
// value out of range does not keep open an editor the user gave up), Ctrl+S saves.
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

    void OnEditorOk();
    void OnEditorCancel();
    // A collection (or 'core' tag) was written: the sequence pickers and sequence-named rows
    // show it as saved, so that a choice stores the index of the name shown.
    void OnCollectionsChanged();

    StructEditor* GetEditor() const { return editor; }

    StructEditor* editor;

private:
    bool discarding = false;  // Cancel is closing: nothing typed is finished or stored
};

// The factory registered for structure-defined groups.
TagEdit* CreateTagStructEdit(TagEntry* entry);
// Loads the definitions of the loaded XML roots, collects the layouts and registers
// CreateTagStructEdit for every group whose code names a definition. Built-in editors
// registered afterwards replace it for their groups.
void RegisterStructEditors();
