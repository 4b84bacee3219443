/*
 * Implements the editor for tag groups whose data a structure definition describes. ReadTagData
 * finds the definition by the group code, creates the StructEditor child, reads the record into it
 * and builds its controls. KeepFileRecord copies the record as read, and again after each
 * successful Save. Each change signal from the child compares the current record with that copy,
 * so the modified mark follows the real difference. OK finishes editing, saves and closes, while
 * Cancel sets discarding so that FinishEditing lets the close through unchecked.
 */
#include "tagedit/TagStructEdit.h"
#include <algorithm>
#include <cstring>
#include "codex/TagGroups.h"
#include "gui/Button.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/XmlDefinitions.h"

TagStructEdit::TagStructEdit(TagEntry* tag) : TagEdit(tag)
{
    editor = nullptr;
}

void TagStructEdit::Resized()
{
    TagEdit::Resized();
    if (editor) editor->FillParent();
}

int TagStructEdit::ReadTagData(FILE* stream, TagHeader* h)
{
    const u32 g = h->group;
    // The group code is split into its four characters, high byte first, to name the definition:
    // 0x726F636B gives 'rock'.
    const char name[5] = {char(g >> 24), char(g >> 16), char(g >> 8), char(g), 0};
    StructDef* def = StructDefinitions().Find(name);
    // If an editor already exists, a second read is refused.
    if (!def || editor) return 0;
    editor = new StructEditor(def);
    editor->changed.Connect<&TagStructEdit::OnRecordChanged>(this);
    editor->SetParent(this);
    if (h->size != def->GetSize()) return 0;
    if (editor->GetData()->Read(stream) != def->GetSize()) return 0;
    KeepFileRecord();
    if (!editor->BuildUI()) return 0;
    editor->ok->clicked.Connect<&TagStructEdit::OnEditorOk>(this);
    editor->cancel->clicked.Connect<&TagStructEdit::OnEditorCancel>(this);
    editor->SetFlags(editor->GetFlags() | WF_VISIBLE);
    const Size s = editor->GetFrameSize();
    SetFlags((GetFlags() & ~0x8260u) | 0x14A4u);
    SetContentSize(s.width, s.height);
    editor->MoveTo(0, 0);
    return 1;
}

int TagStructEdit::WriteTagData(FILE* stream, TagHeader*)
{
    if (!editor) return 0;
    return editor->GetData()->Write(stream) == editor->GetData()->GetSize() ? 1 : 0;
}

int TagStructEdit::Save()
{
    const int saved = TagEdit::Save();
    if (saved) KeepFileRecord();
    return saved;
}

void TagStructEdit::KeepFileRecord()
{
    const StructData* d = editor ? editor->GetData() : nullptr;
    if (!d) return;
    fileRecord.assign(d->GetData(), d->GetData() + d->GetSize());
    recordInFile = true;
}

void TagStructEdit::OnRecordChanged()
{
    const StructData* d = editor ? editor->GetData() : nullptr;
    const bool same = recordInFile && d && d->GetSize() == fileRecord.size() &&
                      std::equal(fileRecord.begin(), fileRecord.end(), d->GetData());
    SetModified(same ? 0 : 1);
}

void TagStructEdit::Show()
{
    TagEdit::Show();
}

bool TagStructEdit::FinishEditing() { return discarding || !editor || editor->FinishEditing(); }

void TagStructEdit::OnEditorOk()
{
    if (!FinishEditing()) return;
    SetModified(1);
    // The window closes only after a good save; a failed save leaves it open behind its error box.
    if (SaveAndReport()) TryClose(0);
}

void TagStructEdit::OnEditorCancel()
{
    SetModified(0);
    discarding = true;
    // TryClose may delete this window, so discarding is reset only while the watch says the window
    // still exists.
    const WindowWatch watch(this);
    TryClose(0);
    if (watch.IsAlive()) discarding = false;
}

TagEdit* CreateTagStructEdit(TagEntry* entry)
{
    return new TagStructEdit(entry);
}

void RegisterStructEditors()
{
    StructDefList& registry = StructDefinitions();
    registry.Clear();
    registry.Load();
    CollectStructEditDefinitions();
    for (StructDef* def = registry.First(); def; def = def->GetNext()) {
        const char* n = def->GetName();
        if (strlen(n) != 4) continue;
        const u32 code = u32(u8(n[0])) << 24 | u32(u8(n[1])) << 16 | u32(u8(n[2])) << 8 | u32(u8(n[3]));
        // Groups missing from the group table get no factory.
        if (GetTagGroup(code)) SetTagGroupHandler(code, CreateTagStructEdit);
    }
}
