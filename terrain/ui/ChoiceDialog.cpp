/*
 * Builds a modal dialog that edits one detail-map entry: a colour button and a one-line
 * description box sit in a band above a list of 'dtex' tags. The constructor creates the children
 * and makes activating a row call OnButton(0). Resized lays out the band and gives the list the
 * rest of the content. EditDetailTextureAttributes fills the controls from the entry and runs the
 * dialog modally. When the dialog answers 1 with a current row, it writes the row's id, the colour
 * and the text back, then compares the entry with a snapshot taken first.
 */
#include "terrain/ui/ChoiceDialog.h"

#include <cstring>

#include "codex/Codex.h"
#include "codex/DtexTag.h"
#include "foundation/DynArray.h"
#include "gui/ColorButton.h"
#include "gui/ListWindow.h"
#include "gui/Skin.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "terrain/DetailTextureNames.h"

namespace {

constexpr s32 kContentWidth = 384;
constexpr s32 kContentHeight = 248;
// Height of the band above the list: the list's top edge is the content top plus this value.
constexpr s32 kBand = 56;
// Horizontal space between each label and the control to its right.
constexpr s32 kGap = 32;
constexpr s32 kDescriptionWidth = 250;

// Row values live in the row's user data: the 'dtex' id, kNoTagId for "<no tag>".
void* IdData(u32 id) { return reinterpret_cast<void*>(uintptr_t(id)); }
// Reverses IdData: a u32 stored in the pointer-sized user data comes back unchanged.
u32 DataId(const ListItem* row) { return u32(reinterpret_cast<uintptr_t>(row->userData)); }

}  // namespace

ChoiceDialog::ChoiceDialog()
{
    SetContentSize(kContentWidth, kContentHeight);
    colorLabel = CreateLabel(this, "Highlight Color:");
    descriptionLabel = CreateLabel(this, "Description:");
    colorButton = new ColorButton(this);
    descriptionBox = new TextBox(TEXTBOX_LINE, this);
    descriptionBox->AddFlags(WF_THINBORDER | WF_DARKPANEL);
    descriptionBox->SetMaxLength(31);
    list = new ListWindow(0, WF_VISIBLE | WF_ENABLED | WF_THINBORDER | WF_DARKPANEL, this);
    list->itemActivated.Connect<&ChoiceDialog::OnRowActivated>(this);
    ::SetTabOrder(colorButton, descriptionBox, list, nullptr);
    DialogWindow::SetTabOrder(list);
    // Lays the children out once they all exist.
    Resized();
}

ChoiceDialog::~ChoiceDialog() = default;

void ChoiceDialog::Resized()
{
    DialogWindow::Resized();
    if (!list) return;
    const Rect c = GetContentRect();
    // One text line plus a thin border above and below, e.g. a 14-pixel line with 1-pixel borders
    // gives 16.
    const s32 line = GetLineHeight() + 2 * Skin::GetThinBorderWidth();
    const s32 colorWidth = GetTextWidth(0, "Highlight Color:", 0) + 4;
    const s32 descriptionWidth = GetTextWidth(0, "Description:", 0) + 4;
    colorLabel->SetFrameXYWH(c.left + 16, c.top + 16 - line / 2, colorWidth, line);
    // The 42 x 20 button is centred on the same y = top + 16, spanning top + 6 to top + 26.
    colorButton->SetFrameXYWH(c.left + 16 + colorWidth + kGap, c.top + 16 - 10, 42, 20);
    // The second row is centred on y = top + 40 and then moved down by 4 pixels.
    descriptionLabel->SetFrameXYWH(c.left + 16, c.top + 40 - line / 2 + 4, descriptionWidth, line);
    descriptionBox->SetFrameXYWH(c.left + 16 + descriptionWidth + kGap, c.top + 40 - line / 2 + 4,
                                 kDescriptionWidth, line);
    // The list takes all of the content below the band.
    list->SetFrame(Rect{c.left, c.top + kBand, c.right, c.bottom});
}

void ChoiceDialog::OnRowActivated(ListItem*) { OnButton(0); }

bool EditDetailTextureAttributes(DetailMapEntry* entry)
{
    // A whole copy of the entry, compared byte for byte at the end to report any change.
    const DetailMapEntry before = *entry;
    ChoiceDialog* dialog = new ChoiceDialog();
    dialog->SetTitle("Edit Detail Texture Attributes");
    // Packs the entry's bytes as opaque 0xAARRGGBB with color[2] as red, e.g. {0x10, 0x20, 0x30}
    // gives 0xFF302010.
    dialog->colorButton->SetColor(0xFF000000u | u32(entry->color[2]) << 16 | u32(entry->color[1]) << 8 |
                                  entry->color[0]);
    char description[sizeof entry->name] = {};
    // The stored name need not end in a zero: copying all but the last byte into a zeroed buffer
    // gives the text box a terminated string.
    memcpy(description, entry->name, sizeof description - 1);
    dialog->descriptionBox->SetText(description);

    ListWindow* list = dialog->list;
    // "<no tag>" stays selected unless a tag below matches the entry's dtex id.
    ListItem* selected = list->AddItem(nullptr, 0, LIF_TEXT | LIF_INSERTFIRST, IdData(kNoTagId), "<no tag>");
    ScopedDynArray<TagEntry*> tags;
    ListGroupTags(kDtexGroup, &tags);
    for (TagEntry* tag : tags) {
        // The row's text is all a user tells the rows by: two textures of one name show their ids.
        const String name = DetailTextureListText(tag);
        ListItem* row = list->AddItem(nullptr, 0, LIF_TEXT, IdData(tag->tag), name.c_str());
        if (tag->tag == entry->dtex) selected = row;
    }
    list->Sort();
    list->SelectItem(selected, 0);
    list->EnsureVisible(selected);

    dialog->CenterInParent();
    dialog->SetVisible(1);
    Window::SetFocus(list, FOCUS_PROGRAM);
    // The dialog can be destroyed inside the modal loop; if it is, its children are gone, so the
    // entry is left untouched.
    WindowWatch watch(dialog);
    const u64 pressed = WindowSystem::RunModal(dialog, MODAL_KEYS_TO_WINDOW | MODAL_DIM, nullptr);
    if (!watch.IsAlive()) return false;
    const ListItem* row = list->GetCurrentItem();
    if (pressed == 1 && row) {
        entry->dtex = DataId(row);
        const u32 c = dialog->colorButton->GetColor();
        // Inverse of the packing above; the alpha byte is dropped.
        entry->color[0] = u8(c), entry->color[1] = u8(c >> 8), entry->color[2] = u8(c >> 16);
        String text;
        dialog->descriptionBox->GetText(&text);
        // Zeroing first and copying at most size - 1 bytes keeps the last byte zero, so longer
        // text is cut short.
        memset(entry->name, 0, sizeof entry->name);
        strncpy(entry->name, text.c_str(), sizeof entry->name - 1);
    }
    dialog->Close();
    return memcmp(&before, entry, sizeof before) != 0;
}
