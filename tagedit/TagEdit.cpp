/*
 * Implements the base tag editor window and the functions that open, raise or create editors. An
 * editor is bound to one TagEntry and keeps a private TagHeader copy. OpenTagEditor first looks
 * for an attachment under the editor key and raises that window. Otherwise it has the group's
 * factory build an editor, runs Load (OpenTag, the subclass's ReadTagData, then CloseTagReader),
 * clears the modified mark and calls Show, which attaches the editor. NewTag and NewTagDialog take
 * the same path but call Create instead of Load. Closing has two phases: AskToClose may keep a
 * Save or Discard answer in closeAnswer, and the next CanClose uses it once, asking only when
 * nothing was kept.
 */
#include "tagedit/TagEdit.h"

#include "codex/TagFiles.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"

namespace {

// The flags leave out WF_VISIBLE, and Show makes the window visible, so an editor whose Load or
// Create fails is closed before it ever appears.
constexpr u32 kTagEditFlags = WF_ENABLED | WF_TITLEBAR | WF_SHADOW | WF_THICKFRAME | WF_RESIZABLE | WF_DARKPANEL |
                              WF_CLOSEBOX | WF_ZOOMBOX | WF_COLLAPSEBOX;
// Checks the combined value of these WF_ flags at compile time.
static_assert(kTagEditFlags == 0x1D6E, "editor window flags");

// The save question's text is kept to what fits a box line comfortably.
constexpr u32 kSaveQuestionLimit = 255;

}  // namespace

// attached stays 0 until Show runs, so Closing and the destructor skip DetachFromTag for an editor
// that was never shown.
TagEdit::TagEdit(TagEntry* tag) : Window(kTagEditFlags, nullptr)
{
    modified = 0;
    entry = tag;
    attached = 0;
    closeAnswer = -1;
}

TagEdit::~TagEdit()
{
    // Torn down without Close (the whole window tree at exit): let go of the tag all the same.
    if (attached) {
        attached = 0;
        DetachFromTag(entry, kAttachEditor, this);
    }
}

const char* TagEdit::GetClassName() const { return "TagEdit"; }

int TagEdit::AskSave()
{
    // %.31s reads at most 31 bytes of header.name, whether or not the name is terminated within
    // them.
    String text = FormatString("Do you wish to save your changes to '%.31s'?", header.name);
    // A 31-character name gives a 70-character question, so the cut only applies if the text grows
    // past 255.
    if (text.Length() > kSaveQuestionLimit) text.Set(text.c_str(), kSaveQuestionLimit);
    // Callers treat any answer other than 0 or 1 as Cancel.
    return ShowQuestionBox("Save?", text.c_str(), 0, 2, "Save", "Discard", "Cancel", nullptr);
}

int TagEdit::AskToClose(u32)
{
    // Cleared first, so a refused or cancelled ask leaves no stale answer for CanClose.
    closeAnswer = -1;
    // A control that refuses its value stops a group close before any question is asked.
    if (!FinishEditing()) return 0;
    if (!modified) return 1;
    const int answer = AskSave();
    // Cancel or any other answer refuses the close, and closeAnswer stays at -1.
    if (answer != 0 && answer != 1) return 0;
    // The answer is only kept here; CanClose does the actual save or discard later.
    closeAnswer = answer;
    return 1;
}

void TagEdit::ForgetCloseAnswer() { closeAnswer = -1; }

// A save done after AskToClose clears modified, so this then answers false.
bool TagEdit::CloseAnswerSaves() const { return closeAnswer == 0 && modified; }

int TagEdit::CanClose(u32 reason)
{
    // The kept answer is read and reset together, so only one CanClose uses it; a refused close
    // asks again next time.
    const int kept = closeAnswer;
    closeAnswer = -1;
    if (!FinishEditing()) return 0;
    if (modified) {
        // If AskToClose kept 1, Discard runs without a second box; if it kept -1, the box is shown
        // now.
        switch (kept >= 0 ? kept : AskSave()) {
        case 0:
            // A failed save has already shown its box, and the editor stays open and modified.
            if (!SaveAndReport()) return 0;
            break;
        case 1:
            if (!DiscardChanges()) return 0;
            break;
        default:
            return 0;
        }
    }
    // The window's own check decides only after the tag has been saved or discarded.
    return Window::CanClose(reason);
}

void TagEdit::Closing()
{
    if (attached) {
        attached = 0;
        // attached is reset before detaching, so the destructor does not detach a second time.
        DetachFromTag(entry, kAttachEditor, this);
    }
    Window::Closing();
}

int TagEdit::KeyEvent(Event* event)
{
    if (event->Action() == 1 && event->Key() == 'S' && (event->KeyModifiers() & MOD_CTRL_A)) {
        // The key is taken whether or not the save succeeds, so Ctrl+S never reaches the base
        // handler.
        SaveAndReport();
        return 1;
    }
    return Window::KeyEvent(event);
}

int TagEdit::WriteTagData(FILE*, TagHeader*) { return 0; }

int TagEdit::Save()
{
    FILE* stream = BeginTagWrite(entry, &header, nullptr);
    // With no stream, no write has begun, so the method answers 0 without calling FinishTagWrite.
    if (!stream) return 0;
    int written = WriteTagData(stream, &header);
    // The file may still fail to be put in place after good writes; that is a failed save.
    bool finished = FinishTagWrite(entry, &header, written != 0);
    return written && finished ? 1 : 0;
}

int TagEdit::ReadTagData(FILE*, TagHeader*) { return 0; }

int TagEdit::Load()
{
    FILE* stream = OpenTag(entry, &header);
    if (!stream) return 0;
    int read = ReadTagData(stream, &header);
    // The reader is closed whatever ReadTagData answered.
    CloseTagReader(entry);
    return read;
}

int TagEdit::Create(u32 group, const char* name)
{
    // Create replaces entry; when the database refuses, entry becomes null.
    entry = CreateTag(group, kNoTagId, name, &header, false);
    return entry ? 1 : 0;
}

int TagEdit::DiscardChanges() { return 1; }

bool TagEdit::FinishEditing() { return true; }

void TagEdit::Show()
{
    // An editor is attached at most once, even if Show is called again, and a null entry is never
    // attached.
    if (!attached && entry) {
        AttachToTag(entry, kAttachEditor, this);
        attached = 1;
    }
    // Each new editor takes the next cascade slot and is then moved back inside the screen.
    Point at = WindowSystem::NextCascadePosition();
    MoveTo(at.x, at.y);
    ConstrainToScreen();
    SetVisible(1);
    BringToFront();
    Window::SetFocus(this, FOCUS_PROGRAM);
}

bool TagEdit::SaveAndReport()
{
    // A refusing control has already shown its own message, so no Error box is added.
    if (!FinishEditing()) return false;
    if (!Save()) {
        ShowReportBox("Error", "The save operation could not be completed.");
        return false;
    }
    // The mark is cleared only after a good save, so a failure keeps the asterisk and the Save?
    // question.
    SetModified(0);
    return true;
}

void TagEdit::SetModified(u32 flag)
{
    modified = flag ? 1 : 0;
    // The title is rebuilt on each call: a tag named 'rock' reads 'rock*' when modified and 'rock'
    // after a save.
    SetTitleF(modified ? "%.31s*" : "%.31s", header.name);
}

void TagEdit::OnContentChanged() { SetModified(1); }

// Opening and creating -----------------------------------------------------------------------

TagEdit* CallTagGroupHandler(TagEntry* entry)
{
    if (!entry) return nullptr;
    const TagGroup* row = GetTagGroup(entry->group);
    if (!row || !row->editor_factory) return nullptr;
    return row->editor_factory(entry);
}

TagEdit* OpenTagEditor(TagEntry* entry)
{
    if (!entry) return nullptr;
    // Walks the attachments by index until GetTagAttachment reports no more; the first one under
    // the editor key is raised instead of opening a second editor.
    for (u32 i = 0;; ++i) {
        u32 key;
        void* object;
        if (!GetTagAttachment(entry, i, &key, &object)) break;
        if (key != kAttachEditor) continue;
        TagEdit* open = static_cast<TagEdit*>(object);
        open->BringToFront();
        Window::SetFocus(open, FOCUS_PROGRAM);
        return open;
    }
    TagEdit* editor = CallTagGroupHandler(entry);
    if (!editor) return nullptr;
    // Load runs before Show, so a failing editor is closed while it is still detached and hidden.
    if (!editor->Load()) {
        ShowReportBox("Error", "The tag could not be loaded.");
        editor->Close();
        return nullptr;
    }
    // Loading may fire content-changed signals that set the mark; clearing it here leaves a
    // freshly opened editor unmodified.
    editor->SetModified(0);
    editor->Show();
    return editor;
}

TagEdit* NewTag(u32 group, const char* name)
{
    const TagGroup* row = GetTagGroup(group);
    if (!row || !row->editor_factory) return nullptr;
    // A null entry tells the factory this is a new tag; Create supplies the entry afterwards.
    TagEdit* editor = row->editor_factory(nullptr);
    if (!editor) return nullptr;
    if (!editor->Create(group, name)) {
        String text = FormatString("The tag file '%s' could not be created; It may already exist.", name ? name : "");
        ShowReportBox("Error", text.c_str());
        editor->Close();
        return nullptr;
    }
    editor->Show();
    // The mark is set after Show so the title carries '*' and closing asks Save?, because no file
    // exists yet.
    editor->SetModified(1);
    return editor;
}

TagEdit* NewTagDialog(u32 group)
{
    const TagGroup* row = GetTagGroup(group);
    if (!row) return nullptr;
    String title = FormatString("Enter Name for %s", row->singular_name);
    String create = FormatString("Create %s", row->singular_name);
    String name;
    // Any answer other than 0, the Create button, counts as Cancel.
    if (ShowInputBox(title.c_str(), &name, create.c_str(), "Cancel", nullptr) != 0) return nullptr;
    if (IsBlankTagName(name.c_str())) {
        ShowReportBox("Not Created", "You must specify a name.");
        return nullptr;
    }
    return NewTag(group, name.c_str());
}
