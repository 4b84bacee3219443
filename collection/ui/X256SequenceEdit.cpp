/*
 * Provides the editor window for one sequence: a top strip of count, timing, mode, sound-tag and
 * mirroring controls above a grid with one row per frame, a shadow column, and one column per
 * shown view. Field and check handlers write straight into the Sequence and call Edited, which
 * emits changed. FillFields loads the fields with filling set so those handlers do nothing, and
 * Refresh rebuilds cells, which every grid item's user data points into, so it must run after any
 * change to the frame or view counts. Static grid callbacks route drawing, drags, drops, deletes
 * and activation to the editor, and the context menu drives imports and exports sized by GridSize.
 */
#include "collection/ui/X256SequenceEdit.h"

#include <functional>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>
#include <strings.h>

#include "collection/SequenceEditing.h"
#include "collection/ui/BitmapDragData.h"
#include "collection/ui/BitmapThumbnailCache.h"
#include "collection/ui/BitmapDrawing.h"
#include "collection/ui/ImageFileDialogs.h"
#include "collection/ui/PlateFiles.h"
#include "foundation/String.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/GridWindow.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/Skin.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "platform/FileDialogs.h"

// The grid hands its cell kinds to the drag code unchanged, so the two sets of enum values must
// stay equal.
static_assert(u32(kCellShadowBitmap) == u32(kDragShadowBitmap) && u32(kCellColorBitmap) == u32(kDragColorBitmap),
              "grid cells take the drag kinds of the bitmap pages");

namespace {

// Height of the control strip above the grid; both Resized and DrawBackground use it.
constexpr s32 kTopStrip = 112;
// Caption shown for a cell that has no bitmap assigned.
constexpr const char* kNoBitmap = "<no bitmap>";

// Owns the records a multi-file dialog hands out.
struct FileList {
    // The records are owned here, so every return path of the import methods frees them through
    // DeleteAll.
    ScopedDynArray<FileRecord*> files;
    ~FileList() { files.DeleteAll(); }
};

TextBox* Label(Window* parent, const char* text, s32 x, s32 y, s32 width, s32 height)
{
    TextBox* t = CreateLabel(parent, text);
    t->SetFrameXYWH(x, y, width, height);
    return t;
}

// The count and 16-bit fields take their stored range only, and are as wide as its longest
// value: a narrower field showed 70000 as "7000".
constexpr s32 kFieldMinimumWidth = 32;

// Sets the allowed range and places the field 2 pixels right of its label. It then widens the
// field to fit the text of the upper bound, never narrower than kFieldMinimumWidth.
void FitNumberField(TextBox* t, TextBox* label, s32 y, double lo, double hi)
{
    t->SetRange(lo, hi);
    Rect r = label->GetFrameInParent();
    t->SetFrameXYWH(r.right + 2, y, kFieldMinimumWidth, t->GetFrameHeight());
    t->FitWidthTo(TextBox::FormatRangeBound(hi).c_str(), kFieldMinimumWidth);
}

TextBox* NumberField(Window* parent, TextBox* label, s32 y)
{
    // Frames and views use plain TextBoxes limited to 6 characters, ranging from 1 to
    // kMaxSequenceSide; they are read when the field loses focus, not while typing.
    TextBox* t = new TextBox(2, parent);
    t->AddFlags(WF_DARKPANEL);
    t->SetMaxLength(6);
    FitNumberField(t, label, y, 1, kMaxSequenceSide);
    return t;
}

// A field that stores its text as it is typed. Some stored values show otherwise (a sound id
// with a NUL inside shows up to it, id 0 as nothing; the text of a number past 65535 is not
// its stored value): its text stands for the value it was filled with, or held when it took
// the focus to be edited, and so does a number field without a number. Left so, it shows the
// stored value again.
class HeldField : public TextBox {
public:
    HeldField(u32 style, Window* parent, std::function<u32()> stored)
        : TextBox(style, parent), number(style == 2), read(std::move(stored))
    {
    }
    // Records the shown text and the stored value as a pair for ShowsHeldValue and FocusLost to
    // compare against. It runs after FillFields and again on each focus gain.
    void Hold()
    {
        GetText(&heldText);
        heldValue = read();
    }
    // Whether the text stands for heldValue rather than for a value of its own.
    bool ShowsHeldValue() const
    {
        String text;
        GetText(&text);
        s64 v = 0;
        // True for the same text as was held, or, in a number field, for any text that does not
        // parse; for example, an emptied ticks field still stands for heldValue.
        return !strcmp(text.c_str(), heldText.c_str()) || (number && !ParseFieldInteger(text.c_str(), &v));
    }
    FocusAnswer FocusGained(Window* oldFocus, u32 reason) override
    {
        // read is null after Detach, so a field whose editor is going never calls back into it.
        if (read) Hold();
        return TextBox::FocusGained(oldFocus, reason);
    }
    void FocusLost(Window* newFocus, u32 reason) override
    {
        // The held text comes back only if the stored value still equals what was held. If a
        // handler changed the value in between, the typed text stays.
        if (read && ShowsHeldValue() && read() == heldValue) {
            // The text it held, shown again (the stored value, whatever was typed between).
            SetText(heldText.c_str());
        }
        TextBox::FocusLost(newFocus, reason);
    }
    // The editor is going: the focus it hands on as its window is deleted reads nothing of it.
    void Detach() { read = nullptr; }

    // The stored value as of the last Hold; ApplyNumber and ApplySound use it in place of the text
    // while the text still stands for it.
    u32 heldValue = 0;

private:
    // True for style 2, where text that does not parse counts as the held value.
    bool number;
    // Reads the live sequence value; it is null after Detach.
    std::function<u32()> read;
    String heldText;
};

// Style 2 takes digits only; 5 any text, as a sound's four-character id.
HeldField* HeldFieldAfter(Window* parent, TextBox* label, s32 y, u32 style, u32 maxLength, std::function<u32()> stored)
{
    HeldField* t = new HeldField(style, parent, std::move(stored));
    t->AddFlags(WF_DARKPANEL);
    t->SetMaxLength(maxLength);
    Rect r = label->GetFrameInParent();
    // Placed 2 pixels right of its label at a width of 32 pixels; number fields are refitted to
    // their range afterward.
    t->SetFrameXYWH(r.right + 2, y, 32, t->GetFrameHeight());
    return t;
}

HeldField* HeldNumberField(Window* parent, TextBox* label, s32 y, std::function<u32()> stored)
{
    HeldField* t = HeldFieldAfter(parent, label, y, 2, 6, std::move(stored));
    // The range 0 to 65535 matches the u16 sequence fields these edit.
    FitNumberField(t, label, y, 0, 0xFFFF);
    return t;
}

HeldField* SoundField(Window* parent, TextBox* label, s32 y, std::function<u32()> stored)
{
    // Four characters, the length of a sound tag.
    return HeldFieldAfter(parent, label, y, 5, 4, std::move(stored));
}

CheckBox* Check(Window* parent, const char* label, s32 x, s32 y)
{
    CheckBox* c = new CheckBox(parent, 0);
    c->SetTitle(label);
    c->SizeToFit();
    c->SetFrameXYWH(x, y, c->GetFrameWidth(), c->GetFrameHeight());
    return c;
}

// Gives the left edge for the next control: the right edge of w in its parent, plus gap.
s32 RightOf(Window* w, s32 gap) { return w->GetFrameInParent().right + gap; }

bool EndsWithNoCase(const std::string& text, const std::string& end)
{
    // Compares the tail of text with end, ignoring case; for example, "a.PNG" ends with ".png".
    // Returns false when end is longer than text.
    return text.size() >= end.size() && strcasecmp(text.c_str() + text.size() - end.size(), end.c_str()) == 0;
}

}  // namespace

X256SequenceEdit::X256SequenceEdit(Collection* c, Sequence* s)
    : Window(0x1D6E, nullptr),
      collection(c),
      sequence(s),
      grid(nullptr),
      updating(0),
      cells{},
      filling(0),
      thumbnails(new BitmapThumbnailCache())
{
    SetTitle(s->name);
    // Rows are one line tall and spaced R = line height + 4 apart, with the first row 6 pixels
    // down.
    const s32 L = GetLineHeight();
    const s32 R = L + 4;
    s32 y = 6;
    TextBox* l = Label(this, "Frames:", 12, y, 56, L);
    framesField = NumberField(this, l, y);
    l = Label(this, "Views:", RightOf(framesField, 12), y, 50, L);
    viewsField = NumberField(this, l, y);
    l = Label(this, "Ticks per Frame:", RightOf(viewsField, 12), y, 112, L);
    // Each held field gets a reader of its live sequence value, capturing this. Casting to u32
    // lets the u16 fields and the u32 sound tags share one holder type.
    ticksField = HeldNumberField(this, l, y, [this] { return u32(sequence->ticksPerFrame); });
    l = Label(this, "Key Frame:", RightOf(ticksField, 12), y, 84, L);
    keyFrameField = HeldNumberField(this, l, y, [this] { return u32(sequence->keyFrame); });

    y = R + 6;
    l = Label(this, "Transfer Period:", 12, y, 108, L);
    transferField = HeldNumberField(this, l, y, [this] { return u32(sequence->transferPeriod); });
    l = Label(this, "Mode:", RightOf(transferField, 34), y, 48, L);
    modeSelector = new ComboBox(this, 0);
    // Each item's data is a mode value, which OnMode stores as a u16.
    for (u32 i = 0; i < 6; ++i) modeSelector->AddItem(kSequenceModeItems[i].value, kSequenceModeItems[i].label, 0);
    modeSelector->SetVisibleRows(6, 0);
    modeSelector->MoveTo(RightOf(l, 2), y);
    modeSelector->SetWidth(118);
    l = Label(this, "Loop Frame:", RightOf(modeSelector, 12), y, 84, L);
    loopFrameField = HeldNumberField(this, l, y, [this] { return u32(sequence->loopFrame); });

    y = 2 * R + 6;
    l = Label(this, "First Sound Tag:", 12, y, 108, L);
    firstSoundField = SoundField(this, l, y, [this] { return sequence->firstSound; });
    l = Label(this, "Key Sound Tag:", RightOf(firstSoundField, 38), y, 108, L);
    keySoundField = SoundField(this, l, y, [this] { return sequence->keySound; });
    l = Label(this, "Last Sound Tag:", RightOf(keySoundField, 13), y, 105, L);
    lastSoundField = SoundField(this, l, y, [this] { return sequence->lastSound; });

    y = 3 * R + 6;
    useMirroring = Check(this, "Use Mirroring", 12, y);
    horzMirror = Check(this, "Horz. Mirror", RightOf(useMirroring, 32), y);
    shadowIsLight = Check(this, "Shadow Is Light", RightOf(horzMirror, 32), y);
    // No Rotation and Vert. Mirror sit on a fifth row, with Vert. Mirror aligned under Horz.
    // Mirror.
    noRotation = Check(this, "No Rotation", 12, 4 * R + 6);
    vertMirror = Check(this, "Vert. Mirror", horzMirror->GetFrameInParent().left, 4 * R + 6);

    // Grid callbacks receive this as their context, and each item's user data is a SequenceCell
    // inside cells.
    grid = new GridWindow(GWS_MULTISELECT, WF_VISIBLE | WF_ENABLED, this);
    grid->SetTitle("Views");
    grid->SetRowNumbers(1, 1);
    grid->SetUserData(s);
    grid->SetCallbackContext(this);
    grid->SetDrawItemCallback(&X256SequenceEdit::DrawGridCell);
    grid->SetDragStartCallback(&X256SequenceEdit::GridDragStart);
    grid->SetDropCallback(&X256SequenceEdit::GridDrop);
    grid->SetActivateCallback(&X256SequenceEdit::GridActivate);
    grid->SetDeleteCallback(&X256SequenceEdit::GridDelete);
    grid->contextRequested.Connect<&X256SequenceEdit::OnGridContext>(this);
    grid->selectionChanged.Connect<&X256SequenceEdit::OnGridSelection>(this);

    // The counts apply only when their field loses focus, because each change resizes the
    // sequence. The other numbers and the tags apply on every text change.
    framesField->focusLost.Connect<&X256SequenceEdit::OnFramesFocusLost>(this);
    viewsField->focusLost.Connect<&X256SequenceEdit::OnViewsFocusLost>(this);
    ticksField->textChanged.Connect<&X256SequenceEdit::OnTicksChanged>(this);
    keyFrameField->textChanged.Connect<&X256SequenceEdit::OnKeyFrameChanged>(this);
    transferField->textChanged.Connect<&X256SequenceEdit::OnTransferChanged>(this);
    loopFrameField->textChanged.Connect<&X256SequenceEdit::OnLoopFrameChanged>(this);
    firstSoundField->textChanged.Connect<&X256SequenceEdit::OnFirstSoundChanged>(this);
    keySoundField->textChanged.Connect<&X256SequenceEdit::OnKeySoundChanged>(this);
    lastSoundField->textChanged.Connect<&X256SequenceEdit::OnLastSoundChanged>(this);
    modeSelector->selectionChanged.Connect<&X256SequenceEdit::OnMode>(this);
    // Use Mirroring and No Rotation edit the sequence's own flags; the other three checks edit the
    // selected cells.
    useMirroring->clicked.Connect<&X256SequenceEdit::OnSequenceFlags>(this);
    noRotation->clicked.Connect<&X256SequenceEdit::OnSequenceFlags>(this);
    horzMirror->clicked.Connect<&X256SequenceEdit::OnHorzMirror>(this);
    vertMirror->clicked.Connect<&X256SequenceEdit::OnVertMirror>(this);
    shadowIsLight->clicked.Connect<&X256SequenceEdit::OnShadowIsLight>(this);

    SetTabOrder(grid, framesField, viewsField, ticksField, keyFrameField, transferField, modeSelector, loopFrameField,
                firstSoundField, keySoundField, lastSoundField, useMirroring, noRotation, horzMirror, vertMirror,
                shadowIsLight, nullptr);
    // The fields are filled before Refresh builds the grid, and both happen before the window is
    // shown.
    FillFields();
    Refresh();
    Window::SetFocus(grid, FOCUS_PROGRAM);
    SetSize(800, 600);
    ConstrainToScreen();
    CenterInParent();
    SetVisible(1);
}

X256SequenceEdit::~X256SequenceEdit()
{
    // The fields are detached before teardown so the focus changes that follow do not read the
    // sequence through this editor.
    for (TextBox* f : {ticksField, keyFrameField, transferField, loopFrameField, firstSoundField, keySoundField,
                       lastSoundField})
        static_cast<HeldField*>(f)->Detach();
    // closed is emitted while cells and the thumbnail cache still exist; both are freed after it.
    closed.Emit(this);
    cells.Free();
    delete thumbnails;
}

const char* X256SequenceEdit::GetClassName() const { return "X256SequenceEdit"; }

// Returns a fixed minimum size regardless of the size offered.
void X256SequenceEdit::GetMinimumFrameSize(Size* out, Size) { *out = Size{520, 404}; }

void X256SequenceEdit::Resized()
{
    Window::Resized();
    // The grid fills the content below the strip; the null check skips any call made before the
    // grid exists.
    if (grid) grid->SetFrameXYWH(0, kTopStrip, GetContentWidth(), GetContentHeight() - kTopStrip);
}

void X256SequenceEdit::DrawBackground()
{
    Window::DrawBackground();
    Skin* skin = WindowSystem::GetSkin();
    if (!skin) return;
    BeginDraw(1, 0);
    Rect strip{0, 0, GetContentWidth(), kTopStrip};
    skin->DrawBackground(strip);
    skin->DrawFrame(strip, 8);
    EndDraw();
}

void X256SequenceEdit::FillFields()
{
    // While filling is set, every change handler returns at once, so loading the fields writes
    // nothing back.
    filling = 1;
    framesField->SetInt(sequence->frames);
    viewsField->SetInt(sequence->views);
    ticksField->SetInt(sequence->ticksPerFrame);
    keyFrameField->SetInt(sequence->keyFrame);
    transferField->SetInt(sequence->transferPeriod);
    loopFrameField->SetInt(sequence->loopFrame);
    char tag[5];
    SoundTagToText(sequence->firstSound, tag);
    firstSoundField->SetText(tag);
    SoundTagToText(sequence->keySound, tag);
    keySoundField->SetText(tag);
    SoundTagToText(sequence->lastSound, tag);
    lastSoundField->SetText(tag);
    // Hold runs after the text is set, so each held field's text and value describe the freshly
    // loaded sequence.
    for (TextBox* f : {ticksField, keyFrameField, transferField, loopFrameField, firstSoundField, keySoundField,
                       lastSoundField})
        static_cast<HeldField*>(f)->Hold();
    // The stored mode is mapped to a list item index, and that item's value is then selected by
    // data.
    modeSelector->SelectByData(kSequenceModeItems[SequenceModeItemIndex(sequence->mode)].value);
    // Only the sequence-level checks are set here; the per-cell checks follow the grid selection.
    useMirroring->SetState((sequence->flags & kSequenceMirroring) ? 1 : 0, 1);
    noRotation->SetState((sequence->flags & kSequenceNoRotation) ? 1 : 0, 1);
    filling = 0;
}

namespace {

// The grid's sizes: frames and unique views the cells can really show (a file may hold fewer
// frame records or views than its counts claim, or none).
void GridSize(Sequence& s, u32* F, u32* U)
{
    *F = s.frames < s.frameArray.count ? s.frames : s.frameArray.count;
    // U starts as the smaller of the unique view count and views. For example, views 8, 5 unique
    // views, and frames holding 4 and 5 view records give U = 4.
    u32 u = s.GetUniqueViewCount();
    *U = u < s.views ? u : s.views;
    // Each shown frame must hold at least U view records, so U drops to the smallest frame's
    // count.
    for (u32 f = 0; f < *F; ++f)
        if (s.GetFrame(f).views.count < *U) *U = s.GetFrame(f).views.count;
}

}  // namespace

void X256SequenceEdit::Refresh()
{
    // Selected cells are kept by place, since the column count may change.
    u32 oldColumns = grid->GetColumnCount();
    // Indices under the old column count become (column, row) pairs; for example, index 7 with 3
    // columns is column 1, row 2.
    ScopedDynArray<u32> selected;
    grid->GetSelectedIndices(&selected);
    ScopedDynArray<BitmapGridCell> keep;
    if (oldColumns)
        for (u32 i : selected) keep.Push(BitmapGridCell{s32(i % oldColumns), s32(i / oldColumns)});

    // The title follows the sequence name, which may have changed since the last refresh.
    SetTitle(sequence->name);
    u32 F, U;
    GridSize(*sequence, &F, &U);
    // Column 0 is the frame's shadow, and columns 1 to U are its views.
    u32 columns = U + 1;
    // cells is resized raw, and every one of its F × columns entries is filled in the loop below.
    cells.ResizeRaw(F * columns);
    // The selection is cleared before the item count changes, then restored from keep.
    grid->ClearSelection();
    grid->SetItemCount(F * columns);
    grid->SetColumnCount(columns);
    char title[16];
    for (u32 c = 0; c < columns; ++c) {
        SequenceColumnTitle(*sequence, c, title, sizeof(title));
        grid->SetColumnTitle(c, title);
    }
    for (u32 f = 0; f < F; ++f) {
        SequenceFrame& frame = sequence->GetFrame(f);
        for (u32 c = 0; c < columns; ++c) {
            u32 i = f * columns + c;
            SequenceCell& cell = cells.data[i];
            cell.item = i;
            cell.shadow = c == 0 ? &frame.shadow : nullptr;
            cell.view = c == 0 ? nullptr : &frame.views.data[c - 1];
            // The grid holds pointers into cells, so cells must not be resized again without
            // rerunning this loop.
            grid->SetItemUserData(i, &cell);
            UpdateCaption(f, c);
        }
    }
    // Only places inside the new grid are selected again; for example, after views drop from 4 to
    // 2, cells in columns 3 and 4 are lost.
    for (const BitmapGridCell& cell : keep)
        if (cell.column >= 0 && u32(cell.column) < columns && cell.row >= 0 && u32(cell.row) < F)
            grid->Select(s32(u32(cell.row) * columns + u32(cell.column)));
    grid->UpdateScrollRange();
    grid->Invalidate(0);
    Invalidate(0);
}

void X256SequenceEdit::RedrawCells()
{
    u32 columns = grid->GetColumnCount();
    // Index i maps to frame i / columns and column i % columns; a zero column count skips the
    // loop.
    for (u32 i = 0; columns && i < cells.count; ++i) UpdateCaption(i / columns, i % columns);
    grid->Invalidate(0);
}

void X256SequenceEdit::UpdateCaption(u32 frame, u32 column)
{
    u32 columns = grid->GetColumnCount();
    CollectionBitmap* b = SequenceCellBitmap(*sequence, frame, column);
    // Column 0 names the shadow bitmap and the other columns name their view's bitmap, per
    // SequenceCellBitmap.
    grid->SetItemCaption(frame * columns + column, b ? b->name : kNoBitmap);
}

void X256SequenceEdit::SetSizeFieldsEnabled(int on)
{
    framesField->SetEnabled(on);
    viewsField->SetEnabled(on);
    Invalidate(0);
}

bool X256SequenceEdit::AreSizeFieldsEnabled() const { return framesField->IsEnabled() && viewsField->IsEnabled(); }

// Every editing path ends here, and listeners receive the sequence.
void X256SequenceEdit::Edited() { changed.Emit(sequence); }

// ---- fields ----

void X256SequenceEdit::OnFramesFocusLost(int) { ApplyFrames(); }

void X256SequenceEdit::OnViewsFocusLost(int) { ApplyViews(); }

namespace {

// Applies a typed count to the sequence: below 1 becomes 1 (the field shows it); a size the
// format cannot store is refused with an error box and the field shows the count again.
bool ApplyCount(Collection& c, Sequence& s, TextBox* field, bool views)
{
    String text;
    field->GetText(&text);
    s64 typed;
    if (!ParseFieldInteger(text.c_str(), &typed)) return false;
    u64 n = TypedCount(typed);
    // If TypedCount changed the number, the field is rewritten to show the count actually used.
    if (s64(n) != typed) field->SetInt(s32(n));
    // Only the edited dimension changes while the other keeps its stored value; an unchanged pair
    // does nothing.
    u64 V = views ? n : s.views, F = views ? s.frames : n;
    if (V == s.views && F == s.frames) return false;
    char message[256];
    // ResizeSequence returns nonzero with a message on failure, and the field then shows the
    // stored count again.
    if (ResizeSequence(c, s, V, F, message, sizeof(message))) {
        ShowErrorBox("%s", message);
        field->SetInt(views ? s.views : s.frames);
        return false;
    }
    return true;
}

}  // namespace

void X256SequenceEdit::ApplyFrames()
{
    // Refresh runs only after a real resize, since it rebuilds every cell.
    if (filling || !ApplyCount(*collection, *sequence, framesField, false)) return;
    Refresh();
    Edited();
}

void X256SequenceEdit::ApplyViews()
{
    if (filling || !ApplyCount(*collection, *sequence, viewsField, true)) return;
    Refresh();
    grid->Invalidate(0);
    Edited();
}

void X256SequenceEdit::ApplyNumber(TextBox* field, u16* value)
{
    if (filling) return;
    HeldField* held = static_cast<HeldField*>(field);
    String text;
    field->GetText(&text);
    s64 v = 0;
    // Text that still stands for the held value stores heldValue. A value the field cannot show as
    // typed text therefore survives focus changes and edits that return to the held text.
    if (held->ShowsHeldValue())
        v = held->heldValue;
    else if (!ParseFieldInteger(text.c_str(), &v))
        return;
    // The field takes no more when typed; a text set past 16 bits is no value to store.
    if (v < 0 || v > 0xFFFF || u16(v) == *value) return;
    *value = u16(v);
    Edited();
}

void X256SequenceEdit::ApplySound(TextBox* field, u32* value)
{
    if (filling) return;
    HeldField* held = static_cast<HeldField*>(field);
    String text;
    field->GetText(&text);
    // Otherwise the tag is rebuilt from the typed text with SoundTagFromText, and storing the same
    // tag again does nothing.
    u32 tag = held->ShowsHeldValue() ? held->heldValue : SoundTagFromText(text.c_str());
    if (tag == *value) return;
    *value = tag;
    Edited();
}

void X256SequenceEdit::OnMode(ListItem*, u32 data)
{
    // The combo's data is truncated to u16; selecting the current mode, or any selection made
    // during FillFields, does nothing.
    if (filling || u16(data) == sequence->mode) return;
    sequence->mode = u16(data);
    Edited();
}

void X256SequenceEdit::OnSequenceFlags()
{
    if (filling) return;
    // Only the two bits these checks own are rebuilt, and every other flag bit is kept.
    u32 f = sequence->flags & ~(kSequenceMirroring | kSequenceNoRotation);
    if (useMirroring->IsChecked()) f |= kSequenceMirroring;
    if (noRotation->IsChecked()) f |= kSequenceNoRotation;
    if (f == sequence->flags) return;
    sequence->flags = f;
    // Unlike the other field handlers, this one rebuilds the whole grid before calling Edited.
    Refresh();
    Edited();
}

void X256SequenceEdit::ApplyCellFlag(CheckBox* box)
{
    // updating is set while OnGridSelection sets the checks, so their new states are not written
    // back into the cells.
    if (updating || filling) return;
    const bool on = box->IsChecked();
    // viewBit is zero for Shadow Is Light, so that box changes only shadow cells and the mirror
    // boxes change only view cells.
    const u32 viewBit = box == horzMirror ? u32(kViewMirrorX) : box == vertMirror ? u32(kViewMirrorY) : 0u;
    ScopedDynArray<void*> selected;
    grid->GetSelectedUserData(&selected);
    for (void* p : selected) {
        SequenceCell* cell = static_cast<SequenceCell*>(p);
        if (cell->view && viewBit) {
            cell->view->flags = on ? (cell->view->flags | viewBit) : (cell->view->flags & ~viewBit);
        } else if (cell->shadow && box == shadowIsLight) {
            // Bit 0 of a shadow's flags is the light flag; DrawGridCell reads the shadow's mirror
            // bits from bits 1 and 2.
            cell->shadow->flags = on ? (cell->shadow->flags | 1u) : (cell->shadow->flags & ~1u);
        }
    }
    Edited();
    // The grid repaints so the mirrored thumbnails show the new flags.
    grid->Invalidate(0);
}

void X256SequenceEdit::OnGridSelection()
{
    updating = 1;
    // Each check shows on if any selected cell has its flag; an empty selection clears all three.
    bool h = false, v = false, light = false;
    ScopedDynArray<void*> selected;
    grid->GetSelectedUserData(&selected);
    for (void* p : selected) {
        SequenceCell* cell = static_cast<SequenceCell*>(p);
        if (cell->view) {
            h = h || (cell->view->flags & kViewMirrorX);
            v = v || (cell->view->flags & kViewMirrorY);
        } else if (cell->shadow) {
            light = light || (cell->shadow->flags & 1);
        }
    }
    horzMirror->SetState(h ? 1 : 0, 1);
    vertMirror->SetState(v ? 1 : 0, 1);
    shadowIsLight->SetState(light ? 1 : 0, 1);
    updating = 0;
}

// ---- the grid ----

void X256SequenceEdit::DrawGridCell(void* context, const Rect& image, void* userData)
{
    X256SequenceEdit* self = static_cast<X256SequenceEdit*>(context);
    SequenceCell* cell = static_cast<SequenceCell*>(userData);
    // A closed editor waits for deletion while its sequence may already be gone.
    if (!self || !cell || self->GetState() == WS_CLOSED) return;
    u32 columns = self->grid->GetColumnCount();
    CollectionBitmap* b = SequenceCellBitmap(*self->sequence, cell->item / columns, cell->item % columns);
    if (!b || !b->width || !b->height) return;
    u32 mirror = 0;
    if (cell->view) {
        mirror = cell->view->flags & (kViewMirrorX | kViewMirrorY);
    } else if (cell->shadow) {
        // A shadow's mirror bits sit in bits 1 and 2 of its flags; shifting and masking yield a
        // two-bit value passed as the mirror argument.
        mirror = (cell->shadow->flags >> 1) & 3;
    }
    s32 box = image.Width(), w, h;
    // The bitmap is scaled to fit a box as wide as the cell image, then centered; for example,
    // with box 64 and w 32, it draws at left + 16.
    FitSizeInBox(b->width, b->height, &w, &h, box);
    self->thumbnails->Draw(*self->collection, *b, image.left + (box - w) / 2, image.top + (image.Height() - h) / 2, w, h,
                           0xFFFFFFFFu, mirror);
}

void X256SequenceEdit::GridDragStart(void* context, GridWindow* grid, s32 item)
{
    X256SequenceEdit* self = static_cast<X256SequenceEdit*>(context);
    Window::DragDropData* payload = self->MakeDragPayload(item);
    // The payload is freed here only when BeginDrag refuses it.
    if (payload && !grid->BeginDrag(payload, nullptr)) delete payload;
}

int X256SequenceEdit::GridDrop(void* context, GridWindow*, Window::DragDropData* data, u32 phase, s32 item)
{
    // Phase zero performs the real drop; any other phase only asks whether the drop would be
    // taken.
    return static_cast<X256SequenceEdit*>(context)->OnDrop(data, phase != 0, item);
}

void X256SequenceEdit::GridActivate(void* context, void* userData)
{
    SequenceCell* cell = static_cast<SequenceCell*>(userData);
    // An activation without a cell is ignored.
    if (cell) static_cast<X256SequenceEdit*>(context)->OnCellActivated(cell->item);
}

void X256SequenceEdit::GridDelete(void* context) { static_cast<X256SequenceEdit*>(context)->ClearSelectedCells(); }

void X256SequenceEdit::ClearSelectedCells()
{
    u32 columns = grid->GetColumnCount();
    ScopedDynArray<u32> selected;
    grid->GetSelectedIndices(&selected);
    bool any = false;
    for (u32 i : selected) {
        // Cells that ClearSequenceCell reports as unchanged get no caption update, and Edited
        // fires only if at least one cell was cleared.
        if (!ClearSequenceCell(*sequence, i / columns, i % columns)) continue;
        UpdateCaption(i / columns, i % columns);
        any = true;
    }
    if (!any) return;
    grid->Invalidate(0);
    Edited();
}

void X256SequenceEdit::OnCellActivated(u32 item)
{
    u32 columns = grid->GetColumnCount();
    // Column 0 is the shadow, which opens nothing. A view column opens frame editing with view
    // index column - 1 and frame index row.
    if (!columns || item >= cells.count || item % columns == 0) return;
    openFrameEdit.Emit(sequence, item % columns - 1, item / columns);
}

Window::DragDropData* X256SequenceEdit::MakeDragPayload(s32 startItem) const
{
    u32 columns = grid->GetColumnCount();
    ScopedDynArray<u32> selected;
    grid->GetSelectedIndices(&selected);
    ScopedDynArray<BitmapDDData*> items;
    ScopedDynArray<BitmapGridCell> places;
    for (u32 i : selected) {
        if (i >= cells.count) continue;
        const SequenceCell& cell = cells.data[i];
        CollectionBitmap* b = SequenceCellBitmap(*sequence, i / columns, i % columns);
        if (!b) continue;
        BitmapDDData* d = cell.view ? new BitmapDDData(kDragColorBitmap, collection, b, cell.view, nullptr)
                                    : new BitmapDDData(kDragShadowBitmap, collection, b, nullptr, cell.shadow);
        // Zero sides become 1 so that an empty bitmap still gets a drag image size.
        FitSizeInBox(b->width ? b->width : 1, b->height ? b->height : 1, &d->width, &d->height, kDragBoxOther);
        items.Push(d);
        places.Push(BitmapGridCell{s32(i % columns), s32(i / columns)});
    }
    if (!items.count) return nullptr;
    // A single item from a one-cell selection travels as a plain bitmap payload. items.count is
    // reset so the returned payload is no longer listed here.
    if (items.count == 1 && selected.count == 1) {
        BitmapDDData* one = items.data[0];
        items.count = 0;
        return one;
    }
    BitmapGridDDData* many = new BitmapGridDDData(kDragBitmapGrid, collection, 1);
    // The origin is the item the drag started from, or the first selected item; drop placement is
    // measured from it.
    u32 start = startItem >= 0 ? u32(startItem) : selected.data[0];
    many->origin = BitmapGridCell{s32(start % columns), s32(start / columns)};
    for (u32 i = 0; i < items.count; ++i) {
        many->items.Push(items.data[i]);
        many->cells.Push(places.data[i]);
    }
    items.count = 0;
    return many;
}

int X256SequenceEdit::OnDrop(Window::DragDropData* data, bool testOnly, s32 item)
{
    // A negative item or a null payload refuses the drop.
    if (!data || item < 0) return 0;
    switch (data->typeId) {
    // Grid payloads carry several bitmaps with their cell places, while single shadow or color
    // payloads go to DropBitmap.
    case kDragBitmapGrid: return DropBitmaps(static_cast<BitmapGridDDData*>(data), testOnly, item);
    case kDragShadowBitmap:
    case kDragColorBitmap: return DropBitmap(static_cast<BitmapDDData*>(data), testOnly, item);
    default: return 0;
    }
}

namespace {

SequenceDropItem DropItemOf(const BitmapDDData* d, BitmapGridCell place)
{
    return SequenceDropItem{d->typeId, d->collection, d->bitmap, d->sourceView, d->sourceShadow, place.column,
                            place.row};
}

}  // namespace

int X256SequenceEdit::DropBitmap(BitmapDDData* data, bool testOnly, s32 item)
{
    // A single bitmap carries no grid offset, so it is placed at (0,0) relative to the target.
    SequenceDropItem one = DropItemOf(data, BitmapGridCell{0, 0});
    ScopedDynArray<SequenceCellPlace> places;
    // PlanSequenceDrop chooses the target cells without changing anything, and testOnly stops
    // right after it, so hover tests and the real drop agree.
    if (!PlanSequenceDrop(*collection, *sequence, &one, 1, false, 0, 0, u64(item), &places)) return 0;
    if (testOnly) return 1;
    ApplySequenceDrop(*collection, *sequence, &one, 1, places.data);
    UpdateCaption(places.data[0].frame, places.data[0].column);
    grid->Invalidate(0);
    Edited();
    return 1;
}

int X256SequenceEdit::DropBitmaps(BitmapGridDDData* data, bool testOnly, s32 item)
{
    ScopedDynArray<SequenceDropItem> items;
    for (u32 i = 0; i < data->items.count; ++i) {
        BitmapGridCell place = i < data->cells.count ? data->cells.data[i] : BitmapGridCell{0, 0};
        items.Push(DropItemOf(data->items.data[i], place));
    }
    ScopedDynArray<SequenceCellPlace> places;
    // fromSequence tells the planner whether the cells came from a sequence grid, with origin as
    // the anchor cell.
    if (!PlanSequenceDrop(*collection, *sequence, items.data, items.count, data->fromSequence != 0,
                          data->origin.column, data->origin.row, u64(item), &places))
        return 0;
    if (testOnly) return 1;
    ApplySequenceDrop(*collection, *sequence, items.data, items.count, places.data);
    for (const SequenceCellPlace& p : places) UpdateCaption(p.frame, p.column);
    grid->Invalidate(0);
    Edited();
    return 1;
}

// ---- menu, imports and exports ----

void X256SequenceEdit::ShowContextMenu(Point screenPoint)
{
    Menu* menu = new Menu(0);
    // Each item carries a command id; Popup returns the chosen id, and RunCommand ignores any id
    // it does not list.
    MenuItem* import = menu->AddItem("Bitmap Import", nullptr, kBitmapImportMenu, 1);
    menu->AddItem("Assign views, then frames", import, kImportViewsFirst, 1);
    menu->AddItem("Assign frames, then views", import, kImportFramesFirst, 1);
    menu->AddItem("From Plate", import, kImportPlate, 1);
    MenuItem* alpha = menu->AddItem("Alpha Import", nullptr, kAlphaImportMenu, 1);
    menu->AddItem("Assign views, then frames", alpha, kImportAlphasViewsFirst, 1);
    menu->AddItem("Assign frames, then views", alpha, kImportAlphasFramesFirst, 1);
    menu->AddItem("From Plate", alpha, kImportAlphaPlate, 1);
    MenuItem* exports = menu->AddItem("Export", nullptr, kExportMenu, 1);
    menu->AddItem("Bitmaps", exports, kExportBitmaps, 1);
    menu->AddItem("Bitmap Plate", exports, kExportPlate, 1);
    menu->AddItem("Alphas", exports, kExportAlphas, 1);
    menu->AddItem("Alpha Plate", exports, kExportAlphaPlate, 1);
    s32 id = menu->Popup(screenPoint);
    // The menu is closed before the command runs, so any dialog opens with the menu gone.
    menu->Close();
    RunCommand(id);
}

void X256SequenceEdit::RunCommand(s32 id)
{
    switch (id) {
    case kImportViewsFirst: ImportBitmaps(true); break;
    case kImportFramesFirst: ImportBitmaps(false); break;
    case kImportPlate: ImportPlate(); break;
    case kImportAlphasViewsFirst: ImportAlphas(true); break;
    case kImportAlphasFramesFirst: ImportAlphas(false); break;
    case kImportAlphaPlate: ImportAlphaPlate(); break;
    case kExportBitmaps: ExportBitmaps(false); break;
    case kExportPlate: ExportPlate(false); break;
    case kExportAlphas: ExportBitmaps(true); break;
    case kExportAlphaPlate: ExportPlate(true); break;
    default: break;
    }
}

// Collects bitmaps in frame-major order, one per shown view, with nulls included for empty cells.
void X256SequenceEdit::CollectViewBitmaps(DynArray<CollectionBitmap*>* out) const
{
    u32 F, U;
    GridSize(*sequence, &F, &U);
    for (u32 f = 0; f < F; ++f)
        for (u32 v = 0; v < U; ++v) out->Push(sequence->GetBitmap(f, v));
}

bool X256SequenceEdit::EveryViewHasBitmap() const
{
    ScopedDynArray<CollectionBitmap*> list;
    CollectViewBitmaps(&list);
    for (CollectionBitmap* b : list)
        if (!b) return false;
    return true;
}

namespace {

bool CountMatches(u32 files, u32 expected)
{
    if (files == expected) return true;
    char text[128];
    snprintf(text, sizeof(text), "%d bitmaps were seleced, expected %d", files, expected);
    ShowReportBox("Error", text);
    return false;
}

}  // namespace

void X256SequenceEdit::ImportBitmaps(bool viewsFastest)
{
    u32 F, U;
    GridSize(*sequence, &F, &U);
    FileList chosen;
    if (!OpenMultipleImagesDialog("Import Bitmaps", &chosen.files)) return;
    // The file count must equal every shown cell, U × F; for example, 3 frames of 4 views need 12
    // files.
    if (!CountMatches(chosen.files.count, U * F)) return;
    // All files are checked before any import starts, so one bad file means nothing is imported.
    for (FileRecord* file : chosen.files)
        if (!CheckPalettedImageFile(*file)) return;
    ScopedDynArray<CollectionBitmap*> imported;
    for (FileRecord* file : chosen.files) {
        CollectionBitmap* b = ImportBitmapFile(*collection, *file, nullptr);
        if (!b) break;
        imported.Push(b);
    }
    if (imported.count < chosen.files.count) {
        // What was imported stays in the collection, unassigned: the pages must show it, and the
        // user must hear of it, or the stop looks like nothing happened.
        if (imported.count) {
            bitmapsChanged.Emit();
            ShowErrorBox("%u of %u bitmaps were imported before the import stopped. They were added to the collection "
                         "without being assigned to any cell.",
                         imported.count, chosen.files.count);
        }
        return;
    }
    for (u32 k = 0; k < imported.count; ++k) {
        u32 frame, view;
        // ImportTargetCell maps file k to a cell in views-first or frames-first order, and any
        // file it rejects is skipped.
        if (!ImportTargetCell(k, U, F, viewsFastest, &frame, &view)) continue;
        FrameView& fv = sequence->GetFrameView(frame, view);
        fv.bitmap = imported.data[k];
        s32 index = collection->IndexOfBitmap(fv.bitmap);
        // An index that does not fit below kNoIndex is stored as kNoIndex, keeping the u16 field
        // in range.
        fv.bitmapIndex = index < 0 || index >= s32(kNoIndex) ? kNoIndex : u16(index);
        if (fv.flags & kViewHasHighRes) fv.KeepShownAssignment();
        // The caption column is view + 1 because column 0 is the shadow.
        UpdateCaption(frame, view + 1);
    }
    grid->Invalidate(0);
    bitmapsChanged.Emit();
    Edited();
}

void X256SequenceEdit::ImportAlphas(bool viewsFastest)
{
    // Alphas replace the masks of assigned bitmaps, so every shown cell must already hold one.
    if (!EveryViewHasBitmap()) {
        ShowErrorBox("In order to replace alphas, every bitmap must be assigned.");
        return;
    }
    u32 F, U;
    GridSize(*sequence, &F, &U);
    FileList chosen;
    if (!OpenMultipleImagesDialog("Import Replacement Alphas", &chosen.files)) return;
    if (!CountMatches(chosen.files.count, U * F)) return;
    for (FileRecord* file : chosen.files)
        if (!CheckGreyscaleImageFile(*file)) return;
    // Every mask is checked against its cell first: a refusal at a later cell would leave the
    // cells before it changed and the rest not, with nothing saying so.
    ScopedDynArray<CollectionBitmap*> targets;
    for (u32 k = 0; k < chosen.files.count; ++k) {
        u32 frame, view;
        CollectionBitmap* b = ImportTargetCell(k, U, F, viewsFastest, &frame, &view) ? sequence->GetBitmap(frame, view)
                                                                                      : nullptr;
        const FileRecord& f = *chosen.files.data[k];
        if (b && (f.image.width != b->width || f.image.height != b->height)) {
            ShowErrorBox("'%s': The alpha mask must have the same dimensions as the image. Found: %d x %d. Expected: "
                         "%d x %d.",
                         FileNameOfPath(f.path.c_str()), int(f.image.width), int(f.image.height), int(b->width),
                         int(b->height));
            return;
        }
        targets.Push(b);
    }
    u32 applied = 0;
    for (u32 k = 0; k < chosen.files.count; ++k)
        if (targets.data[k] && ApplyAlphaMaskFile(*collection, *targets.data[k], *chosen.files.data[k])) ++applied;
    if (!applied) return;
    grid->Invalidate(0);
    bitmapsChanged.Emit();
    Edited();
}

void X256SequenceEdit::ImportPlate()
{
    u32 F, U;
    GridSize(*sequence, &F, &U);
    FileRecord file;
    // The dialog starts with the sequence name plus " plate" as its suggested file.
    file.path = String(sequence->name);
    file.path.Append(" plate");
    if (!OpenFileDialog("Import Plate", &file, kFileKindImage, nullptr)) return;
    if (!CheckPalettedImageFile(file)) return;
    ScopedDynArray<CollectionBitmap*> list;
    if (!ImportColorPlate(*collection, file, &list)) return;
    // A grid of zero cells is refused too, since then no image could be assigned.
    if (list.count != U * F || U * F == 0) {
        // The plate's bitmaps stay in the collection, unassigned.
        bitmapsChanged.Emit();
        ShowErrorBox("Invalid number of images in plate. It must contain exactly %d images.", U * F);
        return;
    }
    for (u32 k = 0; k < list.count; ++k) {
        // Plate image k goes to frame k / U, view k % U; for example, with U = 4, image 6 lands in
        // frame 1, view 2.
        FrameView& fv = sequence->GetFrameView(k / U, k % U);
        fv.bitmap = list.data[k];
        s32 index = fv.bitmap ? collection->IndexOfBitmap(fv.bitmap) : -1;
        fv.bitmapIndex = index < 0 || index >= s32(kNoIndex) ? kNoIndex : u16(index);
        if (fv.flags & kViewHasHighRes) fv.KeepShownAssignment();
        UpdateCaption(k / U, k % U + 1);
    }
    grid->Invalidate(0);
    bitmapsChanged.Emit();
    Edited();
}

void X256SequenceEdit::ImportAlphaPlate()
{
    if (!EveryViewHasBitmap()) {
        ShowErrorBox("In order to replace alphas, every bitmap must be assigned.");
        return;
    }
    ScopedDynArray<CollectionBitmap*> list;
    // Target bitmaps are gathered in frame-major order for the plate importer.
    CollectViewBitmaps(&list);
    FileRecord file;
    file.path = String(sequence->name);
    file.path.Append(" alpha plate");
    if (!OpenFileDialog("Import Alpha Plate", &file, kFileKindImage, nullptr)) return;
    // The alpha plate file goes through the same paletted check as a color plate.
    if (!CheckPalettedImageFile(file)) return;
    if (!::ImportAlphaPlate(*collection, file, list)) return;
    grid->Invalidate(0);
    bitmapsChanged.Emit();
    Edited();
}

void X256SequenceEdit::ExportBitmaps(bool alpha)
{
    String folder;
    u32 format = kFileFormatPng;
    if (!ChooseFolderDialog("Choose a destination folder", &folder, &format, kFileKindImage, nullptr)) return;
    const std::string extension = FindFileTypeByFormat(format).extension;
    std::string base = folder.c_str();
    // The folder path gets a trailing slash so file names can be joined onto it.
    if (base.empty() || base.back() != '/') base += '/';
    u32 F, U;
    GridSize(*sequence, &F, &U);
    std::vector<const CollectionBitmap*> bitmaps;
    std::vector<std::string> paths;
    for (u32 f = 0; f < F; ++f)
        for (u32 v = 0; v < U; ++v) {
            CollectionBitmap* b = sequence->GetBitmap(f, v);
            // Empty cells are skipped, so bitmaps and paths stay paired index for index.
            if (!b) continue;
            char name[64];
            // Names come from the frame, the view and the alpha choice. The format's extension is
            // added unless the name already ends with it in any letter case.
            SequenceExportName(f, v, alpha, name, sizeof(name));
            std::string path = base + name;
            if (!EndsWithNoCase(path, extension)) path += extension;
            bitmaps.push_back(b);
            paths.push_back(path);
        }
    ExportBitmapFiles(*collection, bitmaps.data(), paths, format, alpha);
}

void X256SequenceEdit::ExportPlate(bool alpha)
{
    u32 F, U;
    GridSize(*sequence, &F, &U);
    ScopedDynArray<CollectionBitmap*> list;
    CollectViewBitmaps(&list);
    FileRecord file;
    file.path = String(sequence->name);
    file.path.Append(alpha ? " alpha plate" : " plate");
    if (!SaveFileDialog(alpha ? "Export Alpha Plate" : "Export Plate", &file, kFileKindImage, nullptr)) return;
    // The list is frame-major with U entries per frame, and U is passed along with it.
    ExportColorPlateFile(*collection, list, file, alpha, U);
}
