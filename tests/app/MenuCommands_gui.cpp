// The menu bar as a whole through the fake backend: its items against the table of labels,
// ids and separators, every command reached by its id with what it shows, and the commands
// whose effect lies in the tag database or the window list (Reload Local Folder, Close All
// Windows), and the built-in editors registered for their groups.
#include "tests/tagedit/BrowserTestSupport.h"

#include "app/RootMenu.h"
#include "app/Shell.h"
#include "app/TagEditors.h"
#include "gui/DialogWindow.h"
#include "tagedit/TagEdit.h"
#include "platform/OsFake.h"

using namespace btest;

namespace {

// The group code shared by the reload test's WriteLocal and its two FindTag lookups, so the
// written file and the searched tag agree on group.
constexpr u32 kText = FourCC("text");

// "label=id" per item, "-" per separator, a submenu's items after its own entry and closed
// by ")".
void Describe(MenuItem* menu, std::vector<std::string>* out)
{
    // Items are visited in order; a separator adds only "-" and skips the title and id, so a list
    // such as "Exit=10000" after "-" shows where the separator sits.
    for (MenuItem* i = menu->FirstItem(); i; i = MenuItem::NextItem(i)) {
        if (i->IsSeparator()) {
            out->push_back("-");
            continue;
        }
        out->push_back(std::string(i->GetTitle()) + "=" + std::to_string(s32(i->GetId())));
        // Only an item with children recurses, so its items follow its own entry and ")" marks
        // where they end; the top-level menus carry id 0, as in "File=0".
        if (i->HasItems()) {
            Describe(i, out);
            out->push_back(")");
        }
    }
}

// Depth first: an item is checked before its children, and the first match wins; nullptr when no
// item in the tree has the id, which the tests turn into an assertion failure.
MenuItem* FindItem(MenuItem* menu, s32 id)
{
    for (MenuItem* i = menu->FirstItem(); i; i = MenuItem::NextItem(i)) {
        if (s32(i->GetId()) == id) return i;
        if (MenuItem* inner = i->HasItems() ? FindItem(i, id) : nullptr) return inner;
    }
    return nullptr;
}

// The first window in layer 0's child order whose class name matches exactly and which is both
// visible and not closed; a closed window still in the list is skipped.
Window* FrontWindowOfClass(const char* className)
{
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (!strcmp(w->GetClassName(), className) && w->IsVisible() && w->GetState() != WS_CLOSED) return w;
    return nullptr;
}

// Counts how often the quit hook is asked; the table test resets it before each row and expects
// exactly one ask for Exit.
int gQuitAsked;
// Answers 0 each time, so Exit asks but the test keeps running through the rest of the table.
int RefuseQuit()
{
    ++gQuitAsked;
    return 0;
}

// The title of each builder dialog the commands opened, cancelled at once.
std::vector<std::string>& DialogsSeen()
{
    // A function-local static, so it outlives each step hook call; the table test clears it before
    // each row.
    static std::vector<std::string> d;
    return d;
}

// Used as the step hook: finds one live dialog on layer 1 whose class name starts with "Auto" and
// is on the modal stack, records "class title" (for example "AutoCollectionDialog Build Standard
// Collection"), presses button 1, then hands the step on to AnsweringStep so boxes are still
// answered.
int CancellingStep()
{
    // A missing layer leaves the loop with nothing to visit.
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (!strncmp(w->GetClassName(), "Auto", 4)) {
            if (w->GetState() == WS_CLOSED || !WindowSystem::IsOnModalStack(w, 1)) continue;
            DialogsSeen().push_back(std::string(w->GetClassName()) + " " + w->GetTitle());
            static_cast<DialogWindow*>(w)->OnButton(1);
            // At most one dialog is handled per step.
            break;
        }
    return AnsweringStep();
}

u32 CountWindows()
{
    u32 n = 0;
    // Hidden windows count too; only closed ones are left out, each comparison adding 0 or 1.
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling()) n += w->GetState() != WS_CLOSED;
    return n;
}

class MenuCommandsTest : public BrowserFixture {
protected:
    void TearDown() override
    {
        // Clears the refusing quit hook so it does not reach later tests.
        WindowSystem::SetCanQuitHook(nullptr);
        BrowserFixture::TearDown();
    }
};

// Closes when asked, or refuses.
class Closable : public Probe {
public:
    // A visible, titled, closable window on layer 0; agree is returned unchanged from CanClose, so
    // 0 refuses.
    Closable(const char* title, int agree) noexcept
        : Probe(WF_VISIBLE | WF_TITLEBAR | WF_CLOSEBOX, nullptr, title), agree(agree) {}
    int CanClose(u32) override
    {
        // Counts every ask, letting a test prove which windows were asked and which were not.
        ++asked;
        return agree;
    }
    int agree;
    int asked = 0;
};

}  // namespace

TEST_F(MenuCommandsTest, TheMenuBarHoldsEveryCommandInItsPlace)
{
    RootMenu* menu = ShowRootMenu();
    std::vector<std::string> items;
    Describe(menu->bar, &items);
    const std::vector<std::string> expected = {
        "File=0",
        "Add Archives=10001",
        "New Collection=10002",
        "New Detail Texture From Image File=13000",
        "New Detail Texture From Clipboard=13001",
        "New Model From LWO=10003",
        "New Script=10004",
        "-",
        "Exit=10000",
        ")",
        "Tools=0",
        "Reload Local Folder=10202",
        "Reload Plugins Folder=10203",
        "Choose Vorn Folder=10204",
        "Archive Browser=10200",
        "Log Viewer=10201",
        "-",
        "Build Dtex Add-on=10205",
        "Build Regular Add-on=10206",
        "Recursive Image Conversion=10208",
        "Build Standard Collection=10209",
        "Build High-Res Collection=10210",
        ")",
        "Window=10300",
        "Close All Windows=10301",
        ")",
        "Debug=0",
        "Window Spy=11000",
        ")",
        "Help=0",
        "About Tavik...=12000",
        ")",
    };
    EXPECT_EQ(items, expected);
}

TEST_F(MenuCommandsTest, EveryCommandShowsWhatItIsFor)
{
    Start();
    RootMenu* menu = ShowRootMenu();
    // How a row's effect is checked: a scripted box, a fake native dialog, a window of a class,
    // one quit ask, or a builder dialog seen by CancellingStep.
    enum Shows { kBox, kNativeDialog, kWindow, kQuitQuestion, kDialog };
    struct Row {
        s32 id;
        Shows shows;
        const char* what;        // box or dialog title, window class, or dialog class and title
        const char* text;        // a box's text
        int button;              // the box's answer
    } rows[] = {
        {kCmdAddArchives, kNativeDialog, "Select Archives", nullptr, 0},
        {kCmdNewCollection, kBox, "Enter Name for Collection", "", 1},
        {kCmdNewDtexFromFile, kBox, "Enter Name for Detail Texture", "", 1},
        {kCmdNewDtexFromClipboard, kBox, "Enter Name for Detail Texture", "", 1},
        {kCmdImportModel, kNativeDialog, "Import Model", nullptr, 0},
        {kCmdNewScript, kBox, "Enter Name for Script", "", 1},
        {kCmdExit, kQuitQuestion, nullptr, nullptr, 0},
        {kCmdReloadPluginsFolder, kWindow, "ArchiveBrowser", nullptr, 0},
        {kCmdChooseVornFolder, kNativeDialog, "Select your Vorn folder", nullptr, 0},
        {kCmdArchiveBrowser, kWindow, "ArchiveBrowser", nullptr, 0},
        {kCmdLogViewer, kWindow, "MessageLogWindow", nullptr, 0},
        {kCmdBuildDtexAddon, kBox, "Message", "No dmaps detected in the local folder - nothing to do!", 0},
        {kCmdBuildRegularAddon, kBox, "Message",
         "No addon-allowed files were found in the local folder - Nothing to do!", 0},
        {kCmdRecursiveImageConversion, kNativeDialog, "Choose a folder", nullptr, 0},
        {kCmdBuildStandardCollection, kDialog, "AutoCollectionDialog Build Standard Collection", nullptr, 0},
        {kCmdBuildHighResCollection, kDialog, "AutoUpResDialog Build High-Res Collection", nullptr, 0},
        {kCmdWindowSpy, kWindow, "WindowView", nullptr, 0},
    };
    // Installed before the loop so Exit's quit ask and each builder dialog are answered without
    // blocking the row.
    WindowSystem::SetCanQuitHook(RefuseQuit);
    WindowSystem::SetStepHook(CancellingStep);
    const u32 dialogsBefore = FakeOsDialogCount();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        MenuItem* item = FindItem(menu->bar, r.id);
        ASSERT_NE(item, nullptr);
        // Each row starts with the archive browser closed, so a kWindow row naming ArchiveBrowser
        // shows the command itself opened it; one step lets the close take effect.
        CloseArchiveBrowser();
        RunSteps(1);
        Seen().clear();
        gQuitAsked = 0;
        DialogsSeen().clear();
        const u32 dialogs = FakeOsDialogCount();
        // The box is queued with its title, text and answer; Expected() becoming empty shows the
        // command showed and consumed it.
        if (r.shows == kBox) Expected().push_back(ExpectedBox{r.what, r.text, nullptr, r.button});
        // A cancelled answer is queued so the command's native dialog returns with nothing chosen.
        if (r.shows == kNativeDialog) {
            FakeOsDialogAnswer cancel;
            cancel.ok = 0;
            FakeOsQueueDialogAnswer(cancel);
        }
        menu->OnCommand(item);
        RunSteps(1);
        switch (r.shows) {
        case kBox:
            EXPECT_EQ(Seen().size(), 1u);
            break;
        case kNativeDialog:
            ASSERT_EQ(FakeOsDialogCount(), dialogs + 1);
            EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), r.what);
            break;
        case kWindow:
            EXPECT_NE(FrontWindowOfClass(r.what), nullptr);
            break;
        case kQuitQuestion:
            EXPECT_EQ(gQuitAsked, 1);
            break;
        case kDialog:
            // Exactly one builder dialog, and no box, per kDialog row.
            EXPECT_EQ(DialogsSeen(), std::vector<std::string>{r.what});
            EXPECT_TRUE(Seen().empty());
            break;
        }
        EXPECT_TRUE(Expected().empty());
    }
    // Ids outside the table do nothing.
    MenuItem* stray = menu->bar->AddItem("Stray", menu->debugMenu, 10299, 1);
    const u32 windows = CountWindows();
    menu->OnCommand(stray);
    RunSteps(1);
    EXPECT_EQ(CountWindows(), windows);
    // Four rows open a native dialog (Add Archives, Import Model, Choose Vorn Folder, Recursive
    // Image Conversion), one each; the stray id adds none.
    EXPECT_EQ(FakeOsDialogCount(), dialogsBefore + 4);
    delete stray;
}

// Importing a model again under a name whose tags are already in the local folder (perhaps
// edited since) asks before anything is replaced; Don't Replace imports nothing.
TEST_F(MenuCommandsTest, NewModelFromLwoAsksBeforeReplacingTheModelOfThatName)
{
    // A local tag with the name the import will produce, whose bytes are checked unchanged
    // afterwards.
    const Bytes mine = Concat(TagHeaderBytes("Square", FourCC("geom"), FourCC("Squa"), 64, 4), Data("mine"));
    WriteBytes(Local() + "geometries/Square", mine);
    // Enough of an object for the dialog to take the file; the import itself would fail.
    const Bytes lwo = {'F', 'O', 'R', 'M', 0, 0, 0, 4, 'L', 'W', 'O', '2'};
    WriteBytes(root + "models/Square.lwo", lwo);
    Start();
    FakeOsDialogAnswer answer;
    const std::string path = root + "models/Square.lwo";
    // path lives to the end of the test, so the pointer handed to the fake stays valid while the
    // answer is queued.
    answer.paths[0] = path.c_str();
    FakeOsQueueDialogAnswer(answer);
    // Answer 1 picks the second label, "Don't Replace", as the label check below confirms.
    Expected().push_back({"Confirm Replacement",
                          "A model named 'Square' already exists in the local folder. Are you sure you want to "
                          "replace it?",
                          nullptr, 1});
    ImportModelCommand();
    EXPECT_TRUE(Expected().empty());
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Replace", "Don't Replace"}));
    // The local file's bytes are untouched, so nothing was replaced.
    EXPECT_EQ(ReadFile(Local() + "geometries/Square"), mine);
    EXPECT_TRUE(std::none_of(logs.begin(), logs.end(), [](const std::string& l) { return l.find("Import") != l.npos; }))
        << "nothing was imported";

    // Another name asks nothing.
    Seen().clear();
    const std::string other = root + "models/Round.lwo";
    WriteBytes(other, lwo);
    answer.paths[0] = other.c_str();
    FakeOsQueueDialogAnswer(answer);
    ImportModelCommand();
    // No local model is named Round, so no box is queued or shown.
    EXPECT_TRUE(Seen().empty());
}

TEST_F(MenuCommandsTest, ReloadLocalFolderIndexesAFileAnotherProgramWroteAtOnce)
{
    Start();
    RootMenu* menu = ShowRootMenu();
    // Written after Start, so the start-up index cannot already hold it.
    WriteLocal("text", "Fresh", "Fresh", kText, FourCC("frsh"), Data("new"));
    EXPECT_EQ(FindTag(kText, FourCC("frsh")), nullptr) << "not before the reload";
    // No step runs between the command and the lookup.
    menu->OnCommand(FindItem(menu->bar, kCmdReloadLocalFolder));
    TagEntry* fresh = FindTag(kText, FourCC("frsh"));
    ASSERT_NE(fresh, nullptr) << "indexed by the command itself, with no step run";
    EXPECT_TRUE(HasLocalCopy(fresh));
}

TEST_F(MenuCommandsTest, CloseAllWindowsStopsAtTheFirstRefusal)
{
    RootMenu* menu = ShowRootMenu();
    // Created back to front: the expectations show the last-created window asked and closed first,
    // then the refuser asked, and the first-created one never asked.
    Closable* back = new Closable("Back", 1);
    Closable* refuser = new Closable("Unsaved", 0);
    Closable* front = new Closable("Front", 1);
    menu->PopulateWindowMenu(menu->windowMenu);
    // Only the three Closables are in the window list.
    ASSERT_EQ(menu->windows.count, 3u);
    menu->OnCommand(FindItem(menu->bar, kCmdCloseAllWindows));
    EXPECT_EQ(front->GetState(), u32(WS_CLOSED));
    EXPECT_EQ(refuser->asked, 1);
    EXPECT_NE(refuser->GetState(), u32(WS_CLOSED));
    EXPECT_EQ(back->asked, 0) << "not asked after the refusal";
    EXPECT_NE(back->GetState(), u32(WS_CLOSED));
}

TEST_F(MenuCommandsTest, TheBuiltInEditorsReplaceTheStructureEditorForTheirGroups)
{
    struct Row {
        u32 group;
        const char* editor;
        s32 width, height;  // set by the factory; 0: left to the editor
    } rows[] = {
        {FourCC("ditl"), "TextEdit", 640, 480}, {FourCC("scri"), "TextEdit", 640, 480}, {FourCC("stli"), "TextEdit", 640, 480},
        {FourCC("temp"), "TextEdit", 640, 480}, {FourCC("text"), "TextEdit", 640, 480}, {FourCC("geom"), "GeomEdit", 0, 0},
        {FourCC(".256"), "X256Edit", 0, 0},     {FourCC("dtex"), "DtexEdit", 0, 0},     {FourCC("soun"), "SoundEdit", 0, 0},
        {FourCC("dmap"), "DmapEdit", 0, 0},  {FourCC("mesh"), "MeshEdit", 0, 0},
    };
    for (const Row& r : rows) SetTagGroupHandler(r.group, StandInFactory());
    RegisterTagEditors();
    for (const Row& r : rows) {
        SCOPED_TRACE(r.editor);
        const TagGroup* g = GetTagGroup(r.group);
        ASSERT_NE(g, nullptr);
        ASSERT_NE(g->editor_factory, nullptr);
        TagEdit* editor = g->editor_factory(nullptr);
        ASSERT_NE(editor, nullptr);
        EXPECT_STREQ(editor->GetClassName(), r.editor);
        // Rows with width 0 leave the size to the editor and skip the check.
        if (r.width) {
            EXPECT_EQ(editor->GetFrameWidth(), r.width);
            EXPECT_EQ(editor->GetFrameHeight(), r.height);
        }
        // Each editor is closed and a step run, so none is left open when the next row's editor is
        // made.
        editor->Close();
        RunSteps(1);
    }
}
