/*
 * Shows a sound tag's permutations read-only in a multi-select list of name, duration, bit depth,
 * channels and sample rate, and exports them as files to a chosen folder. ReadTagData drops the
 * list's items and rows before reading the sound. Show then builds one Row per record, and each
 * list item points at its Row. Both buttons lead to Export with permutation indexes; the export of
 * all passes null for them.
 */
#include "tagedit/SoundEdit.h"

#include <cstring>

#include "foundation/Files.h"
#include "foundation/StringUtil.h"
#include "gui/Button.h"
#include "gui/ListWindow.h"
#include "gui/core/Font.h"
#include "gui/MessageBox.h"
#include "gui/ReplaceQuestion.h"
#include "platform/FileDialogs.h"

namespace {

constexpr u32 kListStyle = LWS_COLUMNS | LWS_MULTISELECT | LWS_HEADER;
constexpr u32 kCellText = kTextShadow | kTextVCenter;
constexpr s32 kButtonStrip = 48;

// Only 1 and 2 get a name; any other count is shown as its number, e.g. 6 gives "6".
String ChannelsText(u32 channels)
{
    if (channels == 1) return String("1 (mono)");
    if (channels == 2) return String("2 (stereo)");
    return FormatString("%u", channels);
}

}  // namespace

SoundEdit::SoundEdit(TagEntry* tag) : TagEdit(tag)
{
    list = new ListWindow(kListStyle, WF_VISIBLE | WF_ENABLED, this);
    list->AddColumn("Name", "%s", LCT_CHARARRAY, 32, 128, 0, kCellText);
    list->AddColumn("Duration", "%s", LCT_CHARARRAY, 32, 96, 0, kCellText);
    list->AddColumn("Bit Depth", "%d", LCT_UINT, 4, 96, 0, kCellText);
    list->AddColumn("Channels", "%s", LCT_CHARARRAY, 32, 96, 0, kCellText);
    list->AddColumn("Sample Rate", "%d Hz", LCT_UINT, 4, 96, 0, kCellText);
    exportSelected = new Button(this, 0);
    exportSelected->SetTitle("Export Selected");
    exportSelected->SizeToFit();
    exportSelected->SetVisible(1);
    exportSelected->clicked.Connect<&SoundEdit::ExportSelected>(this);
    exportAll = new Button(this, 1);
    exportAll->SetTitle("Export All");
    exportAll->SizeToFit();
    exportAll->SetVisible(1);
    exportAll->clicked.Connect<&SoundEdit::ExportAll>(this);
}

SoundEdit::~SoundEdit()
{
    // The list's items point into the rows: they go first.
    if (list) list->ClearItems();
    rows.Free();
    sound.Free();
}

const char* SoundEdit::GetClassName() const { return "SoundEdit"; }

void SoundEdit::Resized()
{
    TagEdit::Resized();
    const Size c = GetContentSize();
    // The list takes the content area less a 48-pixel strip for the buttons, and 0 when the
    // content is shorter. For a content height of 256 the list is 208 high and both buttons sit at
    // y 216, 8 pixels apart.
    if (list) list->SetFrameXYWH(0, 0, c.width, c.height > kButtonStrip ? c.height - kButtonStrip : 0);
    if (exportSelected) exportSelected->MoveTo(8, c.height - 40);
    if (exportAll && exportSelected) exportAll->MoveTo(8 + exportSelected->GetFrameWidth() + 8, c.height - 40);
}

// Nothing is ever written back to the tag.
int SoundEdit::WriteTagData(FILE*, TagHeader*) { return 0; }

int SoundEdit::Save() { return 0; }

int SoundEdit::ReadTagData(FILE* stream, TagHeader* h)
{
    // Items go before rows, as in the destructor, because they point into the rows.
    if (list) list->ClearItems();
    rows.Free();
    sound.Free();
    return sound.Read(stream, h);
}

void SoundEdit::Show()
{
    list->ClearItems();
    // The rows are sized once, and all of them are filled before any item takes a row's address in
    // the second loop.
    rows.SetExact(sound.records.count);
    for (u32 i = 0; i < sound.records.count; ++i) {
        const SoundRecord& r = sound.records[i];
        Row& row = rows[i];
        memset(&row, 0, sizeof row);
        // A record past the end of the names shows an empty name.
        StrLCpy(row.name, i < sound.names.count ? sound.names[i].name : "", sizeof row.name);
        StrLCpy(row.duration, SoundData::DurationText(SoundData::GetLength(r)).c_str(), sizeof row.duration);
        row.bitDepth = r.bitsPerSample;
        StrLCpy(row.channels, ChannelsText(r.channels).c_str(), sizeof row.channels);
        row.sampleRate = s32(SoundRate(r));
        // ExportSelected reads this index back from each selected item's data.
        row.permutation = i;
    }
    for (u32 i = 0; i < rows.count; ++i) list->AddItem(nullptr, 0, 0, &rows[i], rows[i].name);
    list->UpdateScrollRange();
    SetSize(544, 256);
    TagEdit::Show();
}

void SoundEdit::ExportAll() { Export(nullptr, sound.records.count); }

void SoundEdit::ExportSelected()
{
    ScopedDynArray<void*> selected;
    list->GetSelection(nullptr, &selected);
    // With nothing selected, no folder is asked for.
    if (!selected.count) return;
    ScopedDynArray<u32> permutations;
    for (void* data : selected) permutations.Push(static_cast<Row*>(data)->permutation);
    Export(permutations.data, permutations.count);
}

void SoundEdit::Export(const u32* permutations, u32 count)
{
    String folder;
    if (!ChooseFolderDialog(nullptr, &folder, nullptr, kFileKindSound, nullptr)) return;
    // Files of an earlier export, perhaps edited since, are not written over unasked.
    ScopedDynArray<u32> listed;
    ScopedDynArray<String> files, existing;
    sound.ExportFiles(permutations, count, &listed, &files);
    for (const String& f : files) {
        String path = FormatString("%s/%s", folder.c_str(), f.c_str());
        // The names already present in the folder are gathered so one question covers them all, in
        // its plural form when more than one file is exported.
        if (IsDirectory(path.c_str(), -1)) existing.Push(f);
    }
    const int answer = AskToReplaceFiles(existing, folder.c_str(), files.count > 1);
    if (answer == kCancelReplace) return;
    ScopedDynArray<String> failed;
    // When the user chose to skip existing files, those files are left as they are. A false answer
    // ends the export silently; otherwise every name in failed is listed after the message,
    // separated by commas.
    if (!sound.ExportPermutations(folder.c_str(), permutations, count, &failed, answer == kSkipExistingFiles)) return;
    String text("The file could not be written.");
    for (u32 i = 0; i < failed.count; ++i) {
        text.Append(i ? ", " : " ");
        text.Append(failed[i].c_str());
    }
    ShowErrorBox("%s", text.c_str());
}
