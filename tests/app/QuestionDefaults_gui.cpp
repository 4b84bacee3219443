// Every question whose first answer replaces or discards the user's data, answered with Enter
// through the OS layer as a user who takes the default would, and with Escape as a user who
// backs out would: the data is kept and the button the key pressed is the one that keeps it.
// Runs headless.
#include "tests/tagedit/BrowserTestSupport.h"

#include <sys/stat.h>

#include <functional>

#include "app/AddonCommands.h"
#include "app/AddonPopup.h"
#include "app/RootMenu.h"
#include "app/Shell.h"
#include "collection/Collection.h"
#include "collection/ui/AutoCollectionDialog.h"
#include "collection/ui/AutoUpResDialog.h"
#include "collection/ui/ImageFileDialogs.h"
#include "collection/ui/X256BitmapBrowser.h"
#include "collection/ui/X256HueBrowser.h"
#include "collection/ui/X256SequenceBrowser.h"
#include "foundation/FileRecord.h"
#include "gui/DialogWindow.h"
#include "gui/ListWindow.h"
#include "tagedit/CodexGroupBox.h"
#include "tagedit/TextEdit.h"
#include "platform/OsFake.h"
#include "tests/common/FileBytes.h"

using namespace btest;

namespace {

constexpr u32 kText = FourCC("text");
constexpr u32 kColl = FourCC(".256");

// A question as the user met it: its title, buttons, and the button the key pressed.
struct Asked {
    std::string title;
    std::vector<std::string> labels;
    std::string pressed;
};

// The key each box gets: Enter, or Escape.
int g_answerKey = LIBKEY_ENTER;

// The keys for the boxes a row must get past before its question, one box each; the boxes
// after them get g_answerKey.
std::deque<int>& KeysBefore()
{
    static std::deque<int> k;
    return k;
}

std::vector<Asked>& AskedBoxes()
{
    static std::vector<Asked> a;
    return a;
}

// What to do with a dialog (found by its class name or title) on top of the modal stack.
struct DialogAction {
    std::string name;
    std::function<void(DialogWindow*)> act;
};

std::deque<DialogAction>& DialogActions()
{
    static std::deque<DialogAction> a;
    return a;
}

DialogWindow* TopDialogNamed(const std::string& name)
{
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if ((name == w->GetClassName() || name == (w->GetTitle() ? w->GetTitle() : "")) && w->GetState() != WS_CLOSED &&
            WindowSystem::IsOnModalStack(w, 1))
            return static_cast<DialogWindow*>(w);
    return nullptr;
}

// Each message box gets one key (the next of KeysBefore, else g_answerKey), pressed and
// released through the OS layer: Enter reaches whichever button has the keyboard, Escape the
// box itself (a box ends on it, so a box seen once the keys are used up is the next one). The
// button the press armed is noted before the release clicks it. An empty step lies between
// the two: a box asked as soon as the one before it ended misses its first step, which would
// otherwise hand it the press and the release together. The dialogs are answered from the
// script.
int EnterStep()
{
    static bool acting;
    MessageBoxWindow* box = mbtest::ModalMessageBox();
    if (box && FakeOsPendingSteps() == 1 && !AskedBoxes().empty() && AskedBoxes().back().pressed.empty()) {
        for (u32 i = 0; i < box->GetButtonCount(); ++i) {
            Button* b = box->GetButton(i);
            if (b->GetButtonState() == BUTTON_PRESSED) AskedBoxes().back().pressed = b->GetTitle();
        }
    }
    if (box && !FakeOsPendingSteps()) {
        mbtest::SeenBox seen = mbtest::DescribeBox(box);
        AskedBoxes().push_back(Asked{seen.title, seen.labels, ""});
        int key = g_answerKey;
        if (!KeysBefore().empty()) {
            key = KeysBefore().front();
            KeysBefore().pop_front();
        }
        FakeOsKey(key, LIBACTION_PRESS);
        FakeOsEndStep();
        FakeOsEndStep();
        FakeOsKey(key, LIBACTION_RELEASE);
        FakeOsEndStep();
    }
    if (!acting && !box && !DialogActions().empty()) {
        if (DialogWindow* d = TopDialogNamed(DialogActions().front().name)) {
            DialogAction a = DialogActions().front();
            DialogActions().pop_front();
            acting = true;
            a.act(d);
            acting = false;
        }
    }
    return Step();
}

std::vector<u8> Solid(u32 w, u32 h, u8 alpha, u8 index)
{
    std::vector<u8> px(size_t(w) * h * 2);
    for (size_t i = 0; i < px.size(); i += 2) {
        px[i] = alpha;
        px[i + 1] = index;
    }
    return px;
}

std::vector<std::string> BitmapNames(const Collection& c)
{
    std::vector<std::string> out;
    for (const CollectionBitmap* b : c.bitmaps) out.push_back(b->name);
    return out;
}

// The bytes of a written collection (data only): sequence "walk" of one view and two frames
// of 8 x 8 bitmaps, as an archive holds it.
Bytes WalkCollectionBytes(const char* name)
{
    Collection c;
    strcpy(c.name, name);
    Sequence* s = c.AddSequence("walk");
    s->Resize(1, 2);
    std::vector<u8> px = Solid(8, 8, 255, 5);
    for (u32 f = 0; f < 2; ++f) {
        px[1] = u8(10 + f);
        FrameView& v = s->GetFrameView(f, 0);
        v.bitmap = c.AddBitmap(f ? "std1" : "std0", 0, px.data(), 8, 8, 2, nullptr);
    }
    FILE* f = tmpfile();
    TagHeader h = {};
    Bytes out;
    if (f && c.Write(f, &h)) {
        out.resize(size_t(ftell(f)));
        rewind(f);
        if (fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    }
    if (f) fclose(f);
    EXPECT_FALSE(out.empty()) << "collection not written";
    return out;
}

// A 32 x 32 rendering of a frame, four times the bitmaps' size.
void WriteRendering(const std::string& path, u8 green)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    FileRecord f(path.c_str());
    f.kind = kFileKindImage;
    f.format = kFileFormatPng;
    std::vector<u8> px(32 * 32 * 4, 0);
    for (size_t i = 0; i < px.size(); i += 4) {
        px[i] = 200;
        px[i + 1] = green;
        px[i + 3] = 255;
    }
    ASSERT_TRUE(f.image.Create(32, 32, kImageRgba, px.data()));
    ASSERT_TRUE(f.Save());
}

class QuestionDefaultsTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        WindowSystem::SetStepHook(EnterStep);
        g_answerKey = LIBKEY_ENTER;
        AskedBoxes().clear();
        KeysBefore().clear();
        DialogActions().clear();
        // The real text editor, for its question on closing with changes.
        SetTagGroupHandler(kText, [](TagEntry* e) -> TagEdit* { return new TextEdit(e); });
        for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(i / 2), 7};
        std::vector<u8> rock = Solid(4, 3, 255, 7);
        for (u32 y = 0; y < 3; ++y) rock[y * 8] = rock[y * 8 + 1] = 0;  // a transparent column to crop
        c.AddBitmap("Rock", 0, rock.data(), 4, 3, 2, nullptr);
        std::vector<u8> sand = Solid(2, 2, 255, 9);
        c.AddBitmap("Sand", 0, sand.data(), 2, 2, 2, nullptr);
        c.AddSequence("Walk");
        c.AddHueChange("Red");
    }
    void TearDown() override
    {
        EXPECT_TRUE(DialogActions().empty()) << "a dialog expected but never shown";
        BrowserFixture::TearDown();
    }
    void AskEachQuestion();
    // The local text tag "Note" open in its editor, with " too" typed after its text.
    TextEdit* EditNote()
    {
        TextEdit* ed = static_cast<TextEdit*>(OpenTagEditor(FindTag(kText, FourCC("note"))));
        EXPECT_NE(ed, nullptr);
        if (!ed) return nullptr;
        ed->GetTextBox()->SetCursorAt(0, 4);
        ed->GetTextBox()->SetAnchorAt(0, 4);
        Type(" too");
        EXPECT_TRUE(ed->IsModified());
        return ed;
    }
    // The editor is still open on "Note" with its edit, unsaved; it is then closed without a
    // question so that the rows after it start without it.
    void ExpectNoteKeptOpen(TextEdit* ed, const Bytes& onDisk)
    {
        EXPECT_EQ(ReadFile(Local() + "text/Note"), onDisk);
        ASSERT_EQ(FindTagAttachment(FindTag(kText, FourCC("note")), kAttachEditor), ed) << "the editor closed";
        EXPECT_TRUE(ed->IsModified());
        String shown;
        ed->GetTextBox()->GetText(&shown);
        EXPECT_STREQ(shown.c_str(), "mine too");
        ed->Close();
    }
    // A folder holding one file of the user's under the name.
    std::string FolderWithFile(const std::string& folder, const std::string& name, const Bytes& mine)
    {
        WriteBytes(root + folder + "/" + name, mine);
        return root + folder;
    }
    Collection c;
};

const Bytes kMine = {'m', 'i', 'n', 'e'};

}  // namespace

// Each row arranges the user's data, asks the question, lets the key answer it and checks that
// the data is as it was. The question under test is the first a row meets past the boxes it
// answers on the way (keysBefore).
void QuestionDefaultsTest::AskEachQuestion()
{
    const Bytes cliffs = WalkCollectionBytes("Cliffs");
    WriteArchive(Tags() + "base.dat", 2,
                 {{kText, FourCC("alph"), "alpha", Data("a0")},
                  {kText, FourCC("beta"), "beta", Data("b0")},
                  {kColl, FourCC("Clif"), "Cliffs", cliffs}});
    WriteLocal("collections", "Cliffs", "Cliffs", kColl, FourCC("Clif"), cliffs);
    const Bytes addon = ArchiveBytes(6, 100, "Sample Addon", {{kText, FourCC("adnt"), "Addon Note", Data("theirs")}});
    WriteBytes(Plugins() + "Sample Addon", addon);
    WriteLocal("text", "doomed", "doomed", kText, FourCC("doom"), Data("keep me"));
    WriteLocal("text", "Note", "Note", kText, FourCC("note"), Data("mine"));
    const Bytes square = Concat(TagHeaderBytes("Square", FourCC("geom"), FourCC("Squa"), 64, 4), Data("mine"));
    WriteBytes(Local() + "geometries/Square", square);
    ArchiveBrowser* browser = Start();

    struct Row {
        const char* what;
        std::string title;
        std::vector<std::string> labels;
        std::string keeps;  // the answer that keeps the data
        std::function<void()> askAndCheck;
        // Enter's answer loses nothing (it quits or saves) and is not tried.
        bool escapeOnly = false;
        // The keys for the boxes met before the question under test.
        std::vector<int> keysBefore = {};
    };
    const std::vector<Row> rows = {
        {"deleting a local tag", "Confirm Deletion", {"Delete", "Don't Delete"}, "Don't Delete",
         [&] {
             SelectRows(browser, {browser->FindRow(kText, FourCC("doom"))});
             const Bytes before = ReadFile(Local() + "text/doomed");
             browser->DeleteSelected();
             EXPECT_EQ(ReadFile(Local() + "text/doomed"), before);
         }},
        {"disassembling over edited files", "Confirm Replacement", {"Replace", "Skip", "Cancel"}, "Cancel",
         [&] {
             const std::string out = FolderWithFile("out", "text/alpha", kMine);
             WriteBytes(out + "/text/beta", kMine);
             FakeOsDialogAnswer answer;
             answer.paths[0] = out.c_str();
             FakeOsQueueDialogAnswer(answer);
             browser->activeList->DeselectAllExcept(nullptr);
             browser->activeList->SelectItem(
                 browser->FindArchiveItem(browser->activeList, FindArchiveByName("base.dat")), 0);
             browser->RunArchiveMenuCommand(browser->activeList, kBrowserDisassemble);
             EXPECT_EQ(ReadFile(out + "/text/alpha"), kMine);
             EXPECT_EQ(ReadFile(out + "/text/beta"), kMine);
         }},
        {"building an add-on over another", "Confirm Replacement", {"Replace", "Don't Replace"}, "Don't Replace",
         [&] {
             DialogActions().push_back({"Build Add-on plugin", [](DialogWindow* d) {
                                            static_cast<AddonPopup*>(d)->nameBox->SetText("Sample Addon");
                                            d->OnButton(0);
                                        }});
             BuildRegularAddon();
             EXPECT_EQ(ReadFile(Plugins() + "Sample Addon"), addon);
         }},
        {"importing a model over its earlier import", "Confirm Replacement", {"Replace", "Don't Replace"},
         "Don't Replace",
         [&] {
             const std::string lwo = root + "models/Square.lwo";
             WriteBytes(lwo, {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'});
             FakeOsDialogAnswer answer;
             answer.paths[0] = lwo.c_str();
             FakeOsQueueDialogAnswer(answer);
             ImportModelCommand();
             EXPECT_EQ(ReadFile(Local() + "geometries/Square"), square);
         }},
        {"exporting bitmaps over earlier exports", "Confirm Replacement", {"Replace", "Skip", "Cancel"}, "Cancel",
         [&] {
             const std::string out = FolderWithFile("bitmaps", "Rock.png", kMine);
             const CollectionBitmap* list[2] = {c.bitmaps.data[0], c.bitmaps.data[1]};
             EXPECT_EQ(ExportBitmapFiles(c, list, {out + "/Rock.png", out + "/Sand.png"}, kFileFormatPng, false), 0u);
             EXPECT_EQ(ReadFile(out + "/Rock.png"), kMine);
             EXPECT_FALSE(Exists(out + "/Sand.png"));
         }},
        {"exporting a bitmap over an earlier export", "Confirm Replacement", {"Replace", "Cancel"}, "Cancel",
         [&] {
             const std::string out = FolderWithFile("bitmap", "Rock.png", kMine);
             const CollectionBitmap* list[1] = {c.bitmaps.data[0]};
             EXPECT_EQ(ExportBitmapFiles(c, list, {out + "/Rock.png"}, kFileFormatPng, false), 0u);
             EXPECT_EQ(ReadFile(out + "/Rock.png"), kMine);
         }},
        {"importing an image whose colours replace the table", "", {"Replace", "Cancel"}, "Cancel",
         [&] {
             const std::string path = root + "new colours.png";
             FileRecord out(path.c_str());
             out.kind = kFileKindImage;
             out.format = kFileFormatPng;
             const Rgb colours[3] = {{200, 1, 1}, {201, 1, 1}, {202, 1, 1}};
             const u8 idx[3] = {2, 2, 1};
             ASSERT_TRUE(out.image.Create(3, 1, kImageIndexed, idx));
             ASSERT_TRUE(out.image.SetPalette(3, colours));
             ASSERT_TRUE(out.Save());
             const ColorTable before = c.colorTable;
             FileRecord file(path.c_str());
             ASSERT_TRUE(file.Load());
             EXPECT_EQ(ImportBitmapFile(c, file, nullptr), nullptr);
             EXPECT_EQ(memcmp(&before, &c.colorTable, sizeof before), 0);
             EXPECT_EQ(BitmapNames(c), (std::vector<std::string>{"Rock", "Sand"}));
         }},
        {"deleting bitmaps", "", {"Delete", "Cancel"}, "Cancel",
         [&] {
             X256BitmapBrowser* page = new X256BitmapBrowser(&c, WF_VISIBLE | WF_ENABLED,
                                                             X256BitmapBrowser::kBitmapsPage, nullptr);
             ScopedDynArray<CollectionBitmap*> list;
             list.Push(c.bitmaps.data[0]);
             page->DeleteBitmaps(list, "the selected");
             EXPECT_EQ(BitmapNames(c), (std::vector<std::string>{"Rock", "Sand"}));
             page->Close();
         }},
        {"cropping bitmaps", "", {"Crop", "Cancel"}, "Cancel",
         [&] {
             X256BitmapBrowser* page = new X256BitmapBrowser(&c, WF_VISIBLE | WF_ENABLED,
                                                             X256BitmapBrowser::kBitmapsPage, nullptr);
             ScopedDynArray<CollectionBitmap*> list;
             list.Push(c.bitmaps.data[0]);
             page->CropBitmaps(list, "the selected");
             EXPECT_EQ(c.bitmaps.data[0]->width, 4);
             page->Close();
         }},
        {"deleting a sequence", "Confirm Delete", {"Delete", "Cancel"}, "Cancel",
         [&] {
             X256SequenceBrowser* page = new X256SequenceBrowser(&c, WF_VISIBLE | WF_ENABLED, nullptr);
             page->SelectItem(page->ItemAtRow(0), 0);
             page->DeleteSelected();
             EXPECT_EQ(c.GetSequenceCount(), 1u);
             page->Close();
         }},
        {"deleting a hue change", "", {"Delete", "Cancel"}, "Cancel",
         [&] {
             X256HueBrowser* page = new X256HueBrowser(&c, WF_VISIBLE | WF_ENABLED, nullptr);
             page->SelectItem(page->ItemAtRow(0), 0);
             page->DeleteSelected();
             EXPECT_EQ(c.hueChanges.count, 1u);
             page->Close();
         }},
        {"building a collection over a local one", "Overwrite Tag?", {"Overwrite", "Don't Overwrite"},
         "Don't Overwrite",
         [&] {
             WriteLocal("collections", "Rocks", "Rocks", kColl, FourCC("Rock"), Data("my rocks"));
             PollLocalFolder(true);
             const Bytes before = ReadFile(Local() + "collections/Rocks");
             const std::string source = root + "empty source";
             std::filesystem::create_directories(source);
             DialogActions().push_back({"AutoCollectionDialog", [source](DialogWindow* w) {
                                            AutoCollectionDialog* d = static_cast<AutoCollectionDialog*>(w);
                                            d->nameBox->SetText("Rocks");
                                            d->folderBox->SetText(source.c_str());
                                            d->xBox->SetText("0");
                                            d->yBox->SetText("0");
                                            d->tagIdBox->SetText("");
                                            d->OnButton(0);
                                        }});
             // Kept, the dialog stays open for another name; it is then cancelled.
             DialogActions().push_back({"AutoCollectionDialog", [](DialogWindow* d) { d->OnButton(1); }});
             OpenBuildCollectionDialog();
             EXPECT_EQ(ReadFile(Local() + "collections/Rocks"), before);
             EXPECT_TRUE(DialogActions().empty()) << "the dialog stayed open after the question";
             DialogActions().clear();
         }},
        {"building high-res over a local collection", "Overwrite Tag?", {"Overwrite", "Don't Overwrite"},
         "Don't Overwrite",
         [&] {
             const std::string renders = root + "renders/";
             WriteRendering(renders + "walk/a.png", 40);
             WriteRendering(renders + "walk/b.png", 90);
             const Bytes before = ReadFile(Local() + "collections/Cliffs");
             DialogActions().push_back({"AutoUpResDialog", [renders](DialogWindow* w) {
                                            AutoUpResDialog* d = static_cast<AutoUpResDialog*>(w);
                                            for (ListItem* i = d->chooser->list->GetFirstItem(); i; i = i->next)
                                                if (!strcmp(i->text, "Cliffs")) d->chooser->SelectItem(i);
                                            d->folderBox->SetText(renders.c_str());
                                            d->targetBox->SetText("2.0");
                                            d->objectBox->SetText("1.0");
                                            d->toleranceBox->SetText("0.05");
                                            d->OnButton(0);
                                        }});
             DialogActions().push_back({"AutoUpResDialog", [](DialogWindow* d) { d->OnButton(1); }});
             OpenUpResDialog();
             EXPECT_EQ(ReadFile(Local() + "collections/Cliffs"), before);
             EXPECT_TRUE(DialogActions().empty()) << "the dialog stayed open after the question";
             DialogActions().clear();
         }},
        {"quitting", "Really Quit Tavik?", {"Quit", "Don't Quit"}, "Don't Quit",
         [&] {
             const u32 open = WindowSystem::GetLayerRoot(0)->GetChildCount();
             EXPECT_EQ(ConfirmQuit(), 0);
             EXPECT_EQ(WindowSystem::GetLayerRoot(0)->GetChildCount(), open);
         },
         true},
        // Enter saves, which keeps the edit too; a Discard here would throw it away and close
        // the editor.
        {"closing an edited tag", "Save?", {"Save", "Discard", "Cancel"}, "Cancel",
         [&] {
             const Bytes before = ReadFile(Local() + "text/Note");
             TextEdit* ed = EditNote();
             ASSERT_NE(ed, nullptr);
             EXPECT_EQ(ed->TryClose(1), 0);
             ExpectNoteKeptOpen(ed, before);
         },
         true},
        // Quit must be pressed for the editor to be asked at all; the editor's question is the
        // one under test.
        {"quitting with an edited tag", "Save?", {"Save", "Discard", "Cancel"}, "Cancel",
         [&] {
             const Bytes before = ReadFile(Local() + "text/Note");
             TextEdit* ed = EditNote();
             ASSERT_NE(ed, nullptr);
             const u32 open = WindowSystem::GetLayerRoot(0)->GetChildCount();
             EXPECT_EQ(ConfirmQuit(), 0);
             EXPECT_EQ(WindowSystem::GetLayerRoot(0)->GetChildCount(), open) << "a window closed by a cancelled quit";
             ExpectNoteKeptOpen(ed, before);
         },
         true, {LIBKEY_ENTER}},
    };
    for (const Row& row : rows) {
        if (g_answerKey == LIBKEY_ENTER && row.escapeOnly) continue;
        SCOPED_TRACE(row.what);
        AskedBoxes().clear();
        KeysBefore().assign(row.keysBefore.begin(), row.keysBefore.end());
        row.askAndCheck();
        RunSteps(2);
        EXPECT_TRUE(KeysBefore().empty()) << "fewer boxes than expected before the question";
        ASSERT_GT(AskedBoxes().size(), row.keysBefore.size());
        const Asked& asked = AskedBoxes()[row.keysBefore.size()];
        EXPECT_EQ(asked.title, row.title);
        EXPECT_EQ(asked.labels, row.labels);
        EXPECT_EQ(asked.pressed, row.keeps);
    }
}

TEST_F(QuestionDefaultsTest, EnterOnAQuestionThatCouldReplaceOrDiscardDataKeepsTheData) { AskEachQuestion(); }

// Escape backs out of every question: the answer that leaves things as they are, whichever
// button Enter would press.
TEST_F(QuestionDefaultsTest, EscapeOnEveryQuestionKeepsThingsAsTheyAre)
{
    g_answerKey = LIBKEY_ESCAPE;
    AskEachQuestion();
}
