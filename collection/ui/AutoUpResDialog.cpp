/*
 * Collects the settings for building a high-res collection from an existing one and hands them to
 * the build. The constructor lays out a collection chooser, then rows of labels, a folder field
 * with Create and browse buttons, three scale fields and three check boxes. OnOK checks every
 * field and fills request. OpenUpResDialog copies request once the modal loop ends and passes it
 * to RunUpResBuild only when RunModal answers 1. CreateUpResFolders is a separate action on the
 * Create button: it loads the chosen collection and makes a folder tree for it.
 */
#include "collection/ui/AutoUpResDialog.h"

#include <memory>

#include "codex/Codex.h"
#include "codex/TagFiles.h"
#include "collection/Collection.h"
#include "collection/SequenceScript.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"
#include "platform/FileDialogs.h"
#include "tagedit/CodexGroupBox.h"

namespace {

// The tag group whose entries the chooser lists.
constexpr u32 kCollectionGroup = FourCC(".256");
constexpr s32 kLabelWidth = 128;
constexpr s32 kFieldLeft = 152;
constexpr s32 kNumberWidth = 64;
constexpr s32 kButtonWidth = 64;
constexpr s32 kMinChooserWidth = 360;
constexpr s32 kMaxChooserWidth = 512;
// Target scale bounds, used both for the boxes' typing ranges and for OnOK's checks.
constexpr double kMaxScale = 32.0;
constexpr double kMinScale = 0.01;

void Label(Window* parent, const char* text, s32 x, s32 y, s32 h)
{
    CreateLabel(parent, text)->SetFrameXYWH(x, y, kLabelWidth, h);
}

TextBox* Field(Window* parent, u32 style, s32 x, s32 y, s32 width, s32 h)
{
    TextBox* t = new TextBox(style, parent);
    t->AddFlags(WF_THINBORDER | WF_DARKPANEL);
    t->SetFrameXYWH(x, y, width, h);
    return t;
}

Button* PushButton(Window* parent, u32 id, const char* label, s32 x, s32 y, s32 h)
{
    Button* b = new Button(parent, id);
    b->SetTitle(label);
    b->SetFrameXYWH(x, y, kButtonWidth, h);
    return b;
}

CheckBox* Check(Window* parent, u32 id, const char* label, s32 x, s32 y)
{
    CheckBox* c = new CheckBox(parent, id);
    c->SetTitle(label);
    c->SizeToFit();
    c->MoveTo(x, y);
    return c;
}

// Returns false so that an OnOK check can report its error and refuse in one statement.
bool Error(const char* text)
{
    ShowReportBox("Error", text);
    return false;
}

// A number box's value within [low, high]; false for anything else.
bool ReadNumber(TextBox* box, double low, double high, double* out)
{
    double value = 0;
    // The negated range test also rejects NaN, which fails both comparisons; out is left untouched
    // on failure.
    if (!box->GetFloat(&value) || !(value >= low && value <= high)) return false;
    *out = value;
    return true;
}

// Progress callback for the build: each call goes to WindowSystem::RunStepHook, and the context
// pointer is ignored.
void DrawBuildProgress(void*) { WindowSystem::RunStepHook(); }

}  // namespace

AutoUpResDialog::AutoUpResDialog()
{
    SetTitle("Build High-Res Collection");
    // request starts zeroed, so a dialog closed before any successful OnOK holds an all-zero
    // request.
    request = {};
    const Rect content = GetContentRect();
    const s32 left = content.left;
    const s32 top = content.top;
    chooser = new CodexGroupBox(kCollectionGroup, this, 0);
    chooser->SetVisibleRows(12, 1);
    const s32 h = chooser->GetFrameHeight();
    s32 W = chooser->GetFrameWidth();
    // Clamps the chooser's natural width to [360, 512]: 300 becomes 360 and 700 becomes 512. W
    // then also fixes the folder field's right edge and the dialog's width.
    W = W < kMinChooserWidth ? kMinChooserWidth : W > kMaxChooserWidth ? kMaxChooserWidth : W;
    chooser->SetWidth(W);
    chooser->MoveTo(left + kFieldLeft, top + 12);

    // Rows are h tall with 12 pixels between them, so row n sits at top + n*h + 12*(n+1); with h =
    // 20 the rows start at 12, 44, 76, 108 and 140.
    Label(this, "Original Collection:", left + 12, top + 12, h);
    Label(this, "High-Res Folder:", left + 12, top + h + 24, h);
    Label(this, "Target Scale:", left + 12, top + 2 * h + 36, h);
    Label(this, "Scale Tolerance:", left + 292, top + 2 * h + 36, h);
    Label(this, "Object Scale:", left + 12, top + 3 * h + 48, h);

    // The folder field spans from kFieldLeft to W, so its right edge lines up with the chooser's;
    // the two buttons follow it 8 pixels apart.
    folderBox = Field(this, TEXTBOX_LONGLINE, left + kFieldLeft, top + h + 24, W - kFieldLeft, h);
    createButton = PushButton(this, 2, "Create", left + W + 8, top + h + 24, h);
    browseButton = PushButton(this, 3, "...", left + W + 16 + kButtonWidth, top + h + 24, h);

    targetBox = Field(this, TEXTBOX_NUMBER, left + kFieldLeft, top + 2 * h + 36, kNumberWidth, h);
    toleranceBox = Field(this, TEXTBOX_NUMBER, left + 432, top + 2 * h + 36, kNumberWidth, h);
    objectBox = Field(this, TEXTBOX_NUMBER, left + kFieldLeft, top + 3 * h + 48, kNumberWidth, h);
    // Typing past a scale's range is refused at once; the dialog's own check at OK remains for
    // a target scale left below its minimum.
    targetBox->SetRange(kMinScale, kMaxScale);
    toleranceBox->SetRange(0, kMaxScale);
    objectBox->SetRange(0, kMaxScale);
    // Each number box takes at most eight characters.
    for (TextBox* b : {targetBox, toleranceBox, objectBox}) b->SetMaxLength(8);
    targetBox->SetFloat(2.0);
    toleranceBox->SetFloat(0.05);
    objectBox->SetFloat(1.0);

    alignBox = Check(this, 4, "Align Bitmaps Individually", left + 292, top + 3 * h + 50);
    invertBox = Check(this, 5, "Invert Alphas", left + kFieldLeft, top + 4 * h + 60);
    framesThenViewsBox =
        Check(this, 6, "Frames Then Views Ordering", left + kFieldLeft + invertBox->GetFrameWidth() + 24, top + 4 * h + 60);

    // A width of W + kFieldLeft leaves room right of the folder field for both buttons; a height
    // of 5h + 66 holds the five rows plus a bottom margin.
    SetContentSize(W + kFieldLeft, 5 * h + 66);
    ::SetTabOrder(chooser, folderBox, browseButton, targetBox, toleranceBox, objectBox, alignBox, invertBox,
                  framesThenViewsBox, nullptr);
    DialogWindow::SetTabOrder(framesThenViewsBox);
    // createButton is not in the tab chain set above; both buttons act through these handlers.
    createButton->clicked.Connect<&AutoUpResDialog::CreateUpResFolders>(this);
    browseButton->clicked.Connect<&AutoUpResDialog::ChooseFolder>(this);
}

AutoUpResDialog::~AutoUpResDialog() = default;

const char* AutoUpResDialog::GetClassName() const { return "AutoUpResDialog"; }

void AutoUpResDialog::ChooseFolder()
{
    String chosen;
    folderBox->GetText(&chosen);
    // The folder dialog starts from the text already in the field; cancelling leaves the field as
    // it was.
    if (!ChooseFolderDialog("Choose High-Res Folder", &chosen, nullptr, kFileKindAny, nullptr)) return;
    folderBox->SetText(chosen.c_str());
}

void AutoUpResDialog::CreateUpResFolders()
{
    TagEntry* entry = chooser->GetSelectedTag();
    if (!entry) {
        Error("You must pick a collection first.");
        return;
    }
    TagHeader header;
    FILE* stream = OpenTag(entry, &header);
    // The collection is read only when the tag opened; unique_ptr frees it on every return below.
    std::unique_ptr<Collection> collection(stream ? LoadCollection(stream, &header) : nullptr);
    // The reader is closed only when OpenTag returned a stream, and before any error is shown.
    if (stream) CloseTagReader(entry);
    if (!collection) {
        Error("The specified collection could not be loaded.");
        return;
    }
    String location;
    // This location is asked for afresh on each click and is separate from the folder field's
    // value.
    if (!ChooseFolderDialog("Choose High-Res Folder Location", &location, nullptr, kFileKindAny, nullptr)) return;
    // An empty result from CreateUpResFolderTree counts as failure.
    if (CreateUpResFolderTree(location.c_str(), *collection).empty()) Error("The high-res folders could not be created.");
}

bool AutoUpResDialog::OnOK()
{
    TagEntry* entry = chooser->GetSelectedTag();
    if (!entry) return Error("You must choose a collection.");
    // The build is written as the local tag: an open editor's later save would undo it.
    if (GetTagAttachmentCount(entry)) return Error("The collection is open in an editor. Please close it first.");
    folderBox->GetText(&folder);
    // An empty field is refused before the filesystem is asked.
    if (folder.IsEmpty() || !IsExistingFolder(folder.c_str())) return Error("Specified folder not found.");
    double target = 0, object = 0, tolerance = 0;
    // The order of these checks decides which message shows when several fields are bad.
    if (!ReadNumber(targetBox, kMinScale, kMaxScale, &target)) return Error("Invalid scale.");
    if (!ReadNumber(objectBox, 0, kMaxScale, &object)) return Error("Invalid object scale.");
    if (!ReadNumber(toleranceBox, 0, kMaxScale, &tolerance)) return Error("Invalid tolerance.");
    // An object scale of 0 (or nearly) would ask for images of no size at an endless scale.
    if (target * object < kMinScale) return Error("Invalid object scale.");

    bool fromArchive = false;
    // A local copy can be replaced only when an archive instance exists to build from. The box
    // answers 0 for its first button, Overwrite; any other answer keeps OK from succeeding.
    if (HasLocalCopy(entry)) {
        if (!GetArchiveTagInstance(entry)) return Error("Cannot Up-Res a collection from the local folder.");
        if (ShowMessageBoxDefault("Overwrite Tag?",
                                  "The specified collection already exists in the local folder. Do you want to "
                                  "replace it?",
                                  1, "Overwrite", "Don't Overwrite", nullptr) != 0)
            return false;
        fromArchive = true;
    }
    // request is rebuilt from zero so that no field from an earlier OnOK survives.
    request = {};
    request.entry = entry;
    // This points into the dialog's own folder string; OpenUpResDialog re-points it at a copy.
    request.folder = folder.c_str();
    request.targetScale = target * object;
    request.tolerance = tolerance;
    request.alignIndividually = alignBox->IsChecked() ? 1 : 0;
    request.order = framesThenViewsBox->IsChecked() ? kOrderFramesThenViews : kOrderViewsThenFrames;
    request.invert = invertBox->IsChecked();
    request.fromArchive = fromArchive;
    return true;
}

int RunUpResBuild(const UpResArgs& args)
{
    // The caller's args stay unchanged; only the copy gets the progress hook.
    UpResArgs run = args;
    run.progress = DrawBuildProgress;
    run.progressContext = nullptr;
    // The busy state brackets UpRes, and UpRes's result is returned unchanged.
    WindowSystem::BeginBusy();
    const int written = UpRes(run);
    if (WindowSystem::EndBusy()) WindowSystem::RequestQuit();
    return written;
}

void OpenUpResDialog()
{
    AutoUpResDialog* dialog = new AutoUpResDialog();
    dialog->CenterInParent();
    dialog->SetVisible(1);
    // Keyboard focus starts on the collection chooser.
    Window::SetFocus(dialog->chooser, FOCUS_PROGRAM);
    WindowWatch watch(dialog);
    const u64 pressed = WindowSystem::RunModal(dialog, MODAL_KEYS_TO_WINDOW | MODAL_DIM, nullptr);
    // The dialog can be gone when the modal loop returns; then nothing is read from it and no
    // build starts.
    if (!watch.IsAlive()) return;
    // request and folder are copied before Close, and args.folder is re-pointed at the local copy,
    // so the build reads none of the dialog's storage.
    UpResArgs args = dialog->request;
    String folder = dialog->folder;
    args.folder = folder.c_str();
    dialog->Close();
    if (pressed == 1) RunUpResBuild(args);
}
