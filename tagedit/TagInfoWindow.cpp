/*
 * Implements the tag info panel, which shows a tag's header and changes its name or tag id through
 * the tag database. The constructor builds five rows of label and box, fills them from the stored
 * header and attaches the window to its tag under the info key. Edits in the name or subgroup box
 * retitle the window through UpdateTitle. Apply checks the boxes, calls ChangeTagInfo and then
 * follows the entry it returns with SetTag. HasEdits drives the same two-phase close as the
 * editors: AskToClose may keep an answer that the next CanClose uses once.
 */
#include "tagedit/TagInfoWindow.h"

#include <cstring>

#include "codex/TagFiles.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"

namespace {

// Unlike the editors, this window is built with WF_VISIBLE, so the constructor alone opens it.
constexpr u32 kInfoFlags = WF_VISIBLE | WF_ENABLED | WF_TITLEBAR | WF_SHADOW | WF_THICKFRAME | WF_PANEL | WF_DARKPANEL |
                           WF_CLOSEBOX | WF_COLLAPSEBOX;
// Each box takes what remains of the 400-wide content after the margin, label and gap: 400 - (4 +
// 90 + 12) = 294.
constexpr s32 kContentWidth = 400;
constexpr s32 kLabelWidth = 90;
constexpr s32 kMargin = 4;
constexpr s32 kLabelGap = 12;

// The first four characters as a big-endian code (missing ones count as 0).
u32 CodeOfText(const char* text)
{
    u32 code = 0;
    size_t n = strlen(text);
    // The u8 cast stops a character above 127 from sign-extending into the higher bytes. For
    // example, 'ab' gives 0x61620000, and any characters past the fourth are ignored.
    for (u32 i = 0; i < 4; ++i) code = (code << 8) | u8(i < n ? text[i] : 0);
    return code;
}

void Refuse(const char* text) { ShowReportBox("Error", text); }

}  // namespace

TagInfoWindow::TagInfoWindow(TagEntry* entry) : Window(kInfoFlags, nullptr)
{
    // tag starts null so that SetTag sees a change and attaches to entry.
    tag = nullptr;
    SetTag(entry);
    SetContentWidth(kContentWidth);
    nameBox = AddRow(0, "Tag Name:", 32, 1);
    subgroupBox = AddRow(1, "Tag Subgroup:", 4, 1);
    // The group row is read-only and is filled only here; ShowHeader does not refresh it.
    TextBox* groupBox = AddRow(2, "Tag Group:", 4, 0);
    sizeBox = AddRow(3, "Tag Size:", 255, 0);
    locationBox = AddRow(4, "Tag Location:", 255, 0);
    TagHeader header;
    // Zeroed first, so any field GetTagHeader leaves unwritten reads as zero.
    memset(&header, 0, sizeof header);
    GetTagHeader(tag, &header);
    char code[5];
    TagCodeToText(header.group, code);
    groupBox->SetText(code);
    ShowHeader();
    // Connected only after the boxes are filled; UpdateTitle is called once at the end to set the
    // first title.
    nameBox->textChanged.Connect<&TagInfoWindow::UpdateTitle>(this);
    subgroupBox->textChanged.Connect<&TagInfoWindow::UpdateTitle>(this);
    s32 line = GetLineHeight();
    // With a 16-pixel line this gives 104: the last row ends at 4 + 4*20 + 16 = 100, leaving 4
    // below it.
    SetContentHeight(5 * line + 24);
    Point at = WindowSystem::NextCascadePosition();
    MoveTo(at.x, at.y);
    ConstrainToScreen();
    UpdateTitle();
    // Only the two editable boxes are in the tab order.
    SetTabOrder(nameBox, subgroupBox, nullptr);
}

// Covers windows torn down without Closing; after Closing, tag is already null and SetTag returns
// at once.
TagInfoWindow::~TagInfoWindow() { SetTag(nullptr); }

const char* TagInfoWindow::GetClassName() const { return "TagInfoWindow"; }

TextBox* TagInfoWindow::AddRow(u32 row, const char* text, u32 maxLength, int editable)
{
    s32 line = GetLineHeight();
    // Row n starts at 4 + n*(line + 4), so row 2 with a 16-pixel line sits at 44.
    s32 y = kMargin + s32(row) * (line + 4);
    TextBox* label = CreateLabel(this, text);
    label->SetAlignment(2);
    label->SetFrameXYWH(kMargin, y, kLabelWidth, line);
    TextBox* box = new TextBox(TEXTBOX_LINE, this);
    box->SetMaxLength(maxLength);
    box->AddFlags(WF_DARKPANEL);
    box->SetFrameXYWH(kMargin + kLabelWidth + kLabelGap, y, kContentWidth - (kMargin + kLabelWidth + kLabelGap), line);
    if (!editable) box->SetEnabled(0);
    return box;
}

// The boxes take the header as stored: the tag database may have cleaned and cut the name.
void TagInfoWindow::ShowHeader()
{
    TagHeader header;
    memset(&header, 0, sizeof header);
    GetTagHeader(tag, &header);
    char name[33] = {};
    // At most 31 bytes go into a zeroed 33-byte buffer, so the text is terminated even when
    // header.name is not.
    memcpy(name, header.name, 31);
    char id[5];
    TagCodeToText(header.tag, id);
    nameBox->SetText(name);
    subgroupBox->SetText(id);
    // A change of an archive-only tag gives it a local copy, which then supplies it.
    sizeBox->SetTextf("%d", s32(header.size));
    locationBox->SetText(GetTagSourceName(tag));
}

void TagInfoWindow::SetTag(TagEntry* entry)
{
    // An unchanged entry returns at once, which also makes a repeated SetTag(nullptr) do nothing.
    if (entry == tag) return;
    TagEntry* previous = tag;
    tag = entry;
    // Attach first: detaching may delete an entry left without copies or attachments.
    if (entry) AttachToTag(entry, kAttachInfo, this);
    if (previous) DetachFromTag(previous, kAttachInfo, this);
}

int TagInfoWindow::IsEdited(const TagHeader& header) const
{
    String name, id;
    nameBox->GetText(&name);
    subgroupBox->GetText(&id);
    // An empty box counts as unedited, and at most 32 characters are compared.
    if (!name.IsEmpty() && strncmp(name.c_str(), header.name, 32) != 0) return 1;
    // The box text is compared as a code, so 'ab' is checked as 0x61620000 against header.tag.
    if (!id.IsEmpty() && CodeOfText(id.c_str()) != header.tag) return 1;
    return 0;
}

void TagInfoWindow::UpdateTitle()
{
    // Does nothing until both boxes exist.
    if (!nameBox || !subgroupBox) return;
    TagHeader header;
    memset(&header, 0, sizeof header);
    GetTagHeader(tag, &header);
    String name;
    nameBox->GetText(&name);
    SetTitleF(IsEdited(header) ? "Tag Info: %s*" : "Tag Info: %s", name.c_str());
}

int TagInfoWindow::Apply()
{
    if (!tag) return 0;
    TagHeader header;
    GetTagHeader(tag, &header);
    // More than one attachment means something besides this window holds the tag, such as an open
    // editor attached by TagEdit::Show.
    if (GetTagAttachmentCount(tag) > 1) {
        String text = FormatString("Tag information for '%.31s' could not be updated because the tag is still in use.",
                                   header.name);
        Refuse(text.c_str());
        return 0;
    }
    String name, id;
    nameBox->GetText(&name);
    subgroupBox->GetText(&id);
    // The raw box length is checked, so fewer than 4 characters are refused even though CodeOfText
    // would pad them.
    if (id.Length() != 4) {
        Refuse("The subgroup id must be exactly 4 characters long.");
        return 0;
    }
    if (IsBlankTagName(name.c_str())) {
        Refuse("The name field must not be empty.");
        return 0;
    }
    u32 newId = CodeOfText(id.c_str());
    // Keeping the id and changing only the name skips this check.
    if (newId != tag->tag && HasLocalCopy(FindTagEntry(tag->group, newId))) {
        Refuse("A tag with the specified group and subgroup combination already exists in the local folder.");
        return 0;
    }
    String why;
    TagEntry* changed = ChangeTagInfo(tag, newId, name.c_str(), &why);
    if (!changed) {
        // With why set to 'the disk is full', the box reads 'The tag information could not be
        // changed because the disk is full.'
        String text = FormatString("The tag information could not be changed because %s.",
                                   why.IsEmpty() ? "of an error" : why.c_str());
        Refuse(text.c_str());
        return 0;
    }
    // ChangeTagInfo answers the entry to follow, so the info attachment moves to it before the
    // boxes are refreshed.
    SetTag(changed);
    // The boxes are refilled from the stored header, so they show the name as the database kept it
    // and the title loses its '*'.
    ShowHeader();
    UpdateTitle();
    return 1;
}

int TagInfoWindow::HasEdits() const
{
    TagHeader header;
    memset(&header, 0, sizeof header);
    GetTagHeader(tag, &header);
    // A null tag never counts as edited.
    return tag && IsEdited(header);
}

namespace {
int AskSaveInfo()
{
    return ShowQuestionBox("Save?", "Do you wish to save your changes to the tag?", 0, 2, "Save", "Discard", "Cancel",
                           nullptr);
}
}  // namespace

int TagInfoWindow::AskToClose(u32)
{
    closeAnswer = -1;
    if (!HasEdits()) return 1;
    const int answer = AskSaveInfo();
    if (answer != 0 && answer != 1) return 0;
    closeAnswer = answer;
    return 1;
}

void TagInfoWindow::ForgetCloseAnswer() { closeAnswer = -1; }

// HasEdits is checked again, so an Apply done since AskToClose makes this false.
bool TagInfoWindow::CloseAnswerSaves() const { return closeAnswer == 0 && HasEdits(); }

int TagInfoWindow::CanClose(u32 reason)
{
    const int kept = closeAnswer;
    closeAnswer = -1;
    if (HasEdits()) {
        switch (kept >= 0 ? kept : AskSaveInfo()) {
        case 0:
            // Apply has shown its own refusal, and the window stays open.
            if (!Apply()) return 0;
            break;
        // Discard needs no action here: the tag was never changed, and the boxes go with the
        // window.
        case 1: break;
        default: return 0;
        }
    }
    return Window::CanClose(reason);
}

void TagInfoWindow::Closing()
{
    // Detaching before the base Closing frees the tag at once, before the window is destroyed.
    SetTag(nullptr);
    Window::Closing();
}

int TagInfoWindow::KeyEvent(Event* event)
{
    if (event->Action() == 1 && event->Key() == 'S' && (event->KeyModifiers() & MOD_CTRL_A)) {
        // The key is taken even when Apply refuses, since its box has already said why.
        Apply();
        return 1;
    }
    return Window::KeyEvent(event);
}

TagInfoWindow* OpenTagInfoWindow(TagEntry* tag)
{
    if (!tag) return nullptr;
    // An attached window is raised with its name box focused instead of opening a second one.
    if (TagInfoWindow* open = static_cast<TagInfoWindow*>(FindTagAttachment(tag, kAttachInfo))) {
        open->BringToFront();
        Window::SetFocus(open->GetNameBox(), FOCUS_PROGRAM);
        return open;
    }
    // The new window attaches in its constructor and, being built visible, shows itself.
    return new TagInfoWindow(tag);
}
