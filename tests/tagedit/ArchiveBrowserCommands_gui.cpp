// The archive browser's commands through the fake backend: the tree menu (duplicate, delete,
// copy to local, get info, hidden groups) and the archive menu (disassemble), with every
// message box's title and text checked before it is answered.
#include "BrowserTestSupport.h"

#include <algorithm>
#include <map>

#include "codex/Archive.h"
#include "codex/CodexState.h"
#include "gui/Menu.h"
#include "tagedit/TagInfoWindow.h"

using namespace btest;

namespace {

// Group ids for the two tag groups used by every archive and local file the fixtures write.
const u32 kText = FourCC("text"), kScri = FourCC("scri");

// The popup menu a step finds on top: its rows, and the one to choose.
struct MenuScript {
    // Exact title of the item to activate. The hook clears it after handling one menu, so each
    // setting drives at most one menu.
    const char* choose = nullptr;
    // Filled by the hook with every non-separator item, in menu order; disabled items get " (off)"
    // appended.
    std::vector<std::string> rows;  // "title" or "title (off)"
};
// Shared between the step hook and the tests; SetUp resets it so a choice left over from an
// earlier test cannot act.
MenuScript gMenu;

// Step hook installed for each test. It scans the children of the layer 1 root for a MenuItem on
// the layer 1 modal stack, records its rows, activates the row whose title matches gMenu.choose,
// and then always hands on to AnsweringStep, so queued message boxes are still answered in the
// same step.
int MenuChoosingStep()
{
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
        // strcmp is nonzero when the class name differs. Skipped: anything that is not a menu, a
        // menu that is not modal on layer 1, and every menu while no choice is set.
        if (strcmp(w->GetClassName(), "MenuItem") || !WindowSystem::IsOnModalStack(w, 1) || !gMenu.choose) continue;
        MenuItem* menu = static_cast<MenuItem*>(w);
        // Stays null when no row's title matches the choice exactly; it is passed to Activate as
        // it stands.
        MenuItem* pick = nullptr;
        gMenu.rows.clear();
        for (MenuItem* i = menu->FirstItem(); i; i = MenuItem::NextItem(i)) {
            if (i->IsSeparator()) continue;
            gMenu.rows.push_back(std::string(i->GetTitle()) + (i->IsEnabled() ? "" : " (off)"));
            if (!strcmp(i->GetTitle(), gMenu.choose)) pick = i;
        }
        // Cleared before activating, so a menu that shows up later is left alone until the test
        // sets another choice.
        gMenu.choose = nullptr;
        MenuItem::Activate(menu, pick);
        // Only the first modal menu found in a step is handled.
        break;
    }
    return AnsweringStep();
}

class BrowserCommandTest : public BrowserFixture {
protected:
    // The base setup runs first, then the menu hook is installed over it.
    void SetUp() override
    {
        BrowserFixture::SetUp();
        WindowSystem::SetStepHook(MenuChoosingStep);
        gMenu = MenuScript();
    }

    // Sample game folder. base.dat holds alpha, beta and gamma. Local files add an alpha that
    // overrides the archive copy, plus own and mine that exist only locally. So beta and gamma are
    // archive-only.
    ArchiveBrowser* StartSample()
    {
        WriteArchive(Tags() + "base.dat", 2,
                     {{kText, FourCC("alph"), "alpha", Data("a0")},
                      {kText, FourCC("beta"), "beta", Data("b0")},
                      {kScri, FourCC("gamm"), "gamma", Data("g")}});
        WriteLocal("text", "alpha", "alpha", kText, FourCC("alph"), Data("local alpha"));
        WriteLocal("text", "own", "own", kText, FourCC("own_"), Data("own"));
        WriteLocal("scripts", "mine", "mine", kScri, FourCC("mine"), Data("mine"));
        return Start();
    }

    // Sends Ctrl+letter to the tag tree as keyboard shortcuts arrive. Control goes down before the
    // tap so the letter is read with it held, and Run lets the browser act on the keys before the
    // caller checks results.
    void CtrlKey(ArchiveBrowser* b, int letter)
    {
        // Focus goes to the tree so the shortcut reaches the tree's command handling.
        Window::SetFocus(b->tagTree, FOCUS_PROGRAM);
        Key(LIBKEY_LEFT_CONTROL);
        Tap(letter);
        Key(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
        Run();
    }

    // Finds a tag by its header name in a group, with a linear search that returns the first match
    // or nullptr. Duplicates are looked up this way because their ids are chosen by the code under
    // test.
    static TagEntry* ByName(u32 group, const char* name)
    {
        ScopedDynArray<TagEntry*> all;
        ListGroupTags(group, &all);
        for (TagEntry* e : all) {
            TagHeader h;
            GetTagHeader(e, &h);
            if (!strcmp(h.name, name)) return e;
        }
        return nullptr;
    }
};

}  // namespace

TEST_F(BrowserCommandTest, TheTreeMenuEnablesItsItemsBySelectionAndRunsTheChosenOne)
{
    // The first two checks start from an empty tree selection. With nothing selected, every item
    // except Toggle Hidden Groups is expected off.
    ArchiveBrowser* b = StartSample();
    b->tagTree->DeselectAllExcept(nullptr);
    gMenu.choose = "Toggle Hidden Groups (cmd-T)";
    b->OpenTreeMenu(Point{200, 200});
    EXPECT_EQ(gMenu.rows, (std::vector<std::string>{"Open (enter) (off)", "Get Info (cmd-I) (off)",
                                                    "Copy To Local (cmd-K) (off)", "Duplicate (cmd-D) (off)",
                                                    "Delete (del) (off)", "Toggle Hidden Groups (cmd-T)"}));
    // Choosing the toggle moves the flag to 1, so the flag is expected to start at 0.
    EXPECT_EQ(b->showHiddenGroups, 1u);

    // An archive-only row selected enables Copy To Local (the third row), and choosing it writes
    // the local file.
    SelectRows(b, {b->FindRow(kText, FourCC("beta"))});
    gMenu.choose = "Copy To Local (cmd-K)";
    b->OpenTreeMenu(Point{200, 200});
    EXPECT_EQ(gMenu.rows[2], "Copy To Local (cmd-K)");
    EXPECT_TRUE(Exists(Local() + "text/beta"));

    // The archive menu of the active list.
    b->activeList->DeselectAllExcept(nullptr);
    b->activeList->SelectItem(b->FindArchiveItem(b->activeList, FindArchiveByName("base.dat")), 0);
    gMenu.choose = "Default Working Set";
    // base.dat selected in the active list enables all three archive items.
    b->OpenArchiveMenu(b->activeList, Point{50, 50});
    EXPECT_EQ(gMenu.rows, (std::vector<std::string>{"Default Working Set", "Deactivate Selection",
                                                    "Disassemble Archive"}));
    b->inactiveList->DeselectAllExcept(nullptr);
    gMenu.choose = "Default Working Set";
    // With nothing selected in the inactive list, only Default Working Set stays on.
    b->OpenArchiveMenu(b->inactiveList, Point{50, 50});
    EXPECT_EQ(gMenu.rows, (std::vector<std::string>{"Default Working Set", "Activate Selection (off)",
                                                    "Disassemble Archive (off)"}));
}

TEST_F(BrowserCommandTest, DuplicateAsksForTheNameOfOneTagAndNamesSeveralByDefault)
{
    ArchiveBrowser* b = StartSample();
    SelectRows(b, {b->FindRow(kText, FourCC("beta"))});
    // Entries read as title, text or default, typed text (nullptr keeps the default), and button
    // index. Here button 1 is the one that cancels.
    Expected().push_back({"Enter Name for Duplicate Tag", "beta copy", nullptr, 1});
    CtrlKey(b, 'D');
    EXPECT_EQ(ByName(kText, "beta copy"), nullptr) << "Cancel duplicates nothing";

    // Typing "twin" and pressing button 0 names the duplicate.
    Expected().push_back({"Enter Name for Duplicate Tag", "beta copy", "twin", 0});
    CtrlKey(b, 'D');
    EXPECT_TRUE(Exists(Local() + "text/twin"));
    // The tag database learns of the new file only through a poll of the local folder.
    PollLocalFolder(false);
    TagEntry* twin = ByName(kText, "twin");
    ASSERT_NE(twin, nullptr);
    // 66 bytes: the size Tail treats as a header, 64, plus the two data bytes "b0".
    EXPECT_EQ(ReadFile(Local() + "text/twin").size(), 64u + 2);
    ASSERT_NE(b->FindRow(kText, twin->tag), nullptr) << "the new tag's row comes with the poll";

    // Several rows and a group node: no question, default names, the node skipped.
    b->tagTree->DeselectAllExcept(nullptr);
    // The group node is selected again after SelectRows, so the node is part of the selection
    // whatever SelectRows does to what was selected before.
    b->tagTree->SelectItem(b->FindGroupNode(kScri)->item, 1);
    SelectRows(b, {b->FindRow(kText, FourCC("own_")), b->FindRow(kScri, FourCC("gamm"))});
    b->tagTree->SelectItem(b->FindGroupNode(kScri)->item, 1);
    // Run without a menu. With several rows selected no name is asked, so nothing is queued in
    // Expected.
    b->RunTreeMenuCommand(kBrowserDuplicate);
    EXPECT_TRUE(Exists(Local() + "text/own copy"));
    EXPECT_TRUE(Exists(Local() + "scripts/gamma copy"));
}

// A cleared name is refused as the new-tag dialog refuses it: no tag with a blank name, the
// id '    ' and the file "_".
TEST_F(BrowserCommandTest, DuplicateRefusesABlankName)
{
    ArchiveBrowser* b = StartSample();
    // Both an empty name and a name of only spaces count as blank. Each one gets the name dialog,
    // then a "Not Created" box.
    for (const char* blank : {"", "    "}) {
        SCOPED_TRACE(std::string("'") + blank + "'");
        SelectRows(b, {b->FindRow(kText, FourCC("beta"))});
        Expected().push_back({"Enter Name for Duplicate Tag", "beta copy", blank, 0});
        Expected().push_back({"Not Created", "You must specify a name.", nullptr, 0});
        CtrlKey(b, 'D');
        PollLocalFolder(false);
        // "_" and the id of four spaces are what a blank name would produce. Neither may appear.
        EXPECT_FALSE(Exists(Local() + "text/_"));
        EXPECT_EQ(FindTagEntry(kText, FourCC("    ")), nullptr);
        EXPECT_EQ(ByName(kText, blank), nullptr);
    }
    // The database refuses it too, whoever asks.
    EXPECT_EQ(DuplicateTag(FindTag(kText, FourCC("beta")), "  "), nullptr);
    EXPECT_EQ(DuplicateTag(FindTag(kText, FourCC("beta")), ""), nullptr);
    TagHeader h;
    EXPECT_EQ(CreateTag(kText, kNoTagId, " ", &h, false), nullptr);
    PollLocalFolder(false);
    EXPECT_FALSE(Exists(Local() + "text/_"));
    // " copy 1" would be the file of a duplicate whose name starts out blank.
    EXPECT_FALSE(Exists(Local() + "text/ copy 1"));
}

TEST_F(BrowserCommandTest, DeleteConfirmsAndNamesTheTagsThatCannotGoInOneBox)
{
    ArchiveBrowser* b = StartSample();
    // Only local copies are deleted: the archive-only row is left out of the question and
    // named once the deletion is done.
    SelectRows(b, {b->FindRow(kText, FourCC("beta")), b->FindRow(kText, FourCC("alph"))});
    Expected().push_back({"Confirm Deletion", "Are you sure you want to delete 'alpha'?", nullptr, 1});
    b->DeleteSelected();
    // Button 1 in the confirmation deletes nothing.
    EXPECT_TRUE(Exists(Local() + "text/alpha")) << "Don't Delete";

    Expected().push_back({"Confirm Deletion", "Are you sure you want to delete 'alpha'?", nullptr, 0});
    Expected().push_back({"Not Deleted",
                          "'beta' was not deleted because it lies only in an archive; only tags in the local folder "
                          "can be deleted.",
                          nullptr, 0});
    // This time the delete key on the focused tree starts the command. Confirming brings the "Not
    // Deleted" box about beta.
    Window::SetFocus(b->tagTree, FOCUS_PROGRAM);
    Tap(LIBKEY_DELETE);
    Run();
    EXPECT_FALSE(Exists(Local() + "text/alpha"));
    TagRow* alpha = b->FindRow(kText, FourCC("alph"));
    // Removing the local alpha leaves the row in place, now taken from base.dat and shown in the
    // archive color.
    ASSERT_NE(alpha, nullptr) << "the archive copy shows again";
    EXPECT_STREQ(alpha->location, "base.dat");
    EXPECT_EQ(alpha->item->color, kRowColorArchive);

    // Three local tags: one whose file cannot be removed, one in use and one that goes; the
    // two left are named in one box, the first with the system's reason.
    WriteLocal("text", "stuck", "stuck", kText, FourCC("stuc"), Data("s"));
    PollLocalFolder(true);
    SelectEntry(b, "local");
    SelectRows(b, {b->FindRow(kText, FourCC("stuc")), b->FindRow(kText, FourCC("own_")),
                   b->FindRow(kScri, FourCC("mine"))});
    // The file is swapped for a non-empty directory, so removing it fails with the system's
    // "Directory not empty".
    std::filesystem::remove(Local() + "text/stuck");
    std::filesystem::create_directories(Local() + "text/stuck/inside");
    // Marks own as in use, which produces the second line of the error box.
    Attach(FindTag(kText, FourCC("own_")));
    // The question counts all three tags, even though only one of them can be removed.
    Expected().push_back({"Confirm Deletion", "Are you sure you want to delete 3 tags?", nullptr, 0});
    Expected().push_back({"Error",
                          "2 tags could not be deleted:\n"
                          "Couldn't delete 'stuck' (Directory not empty).\n"
                          "'own' is still being used by Tavik.",
                          nullptr, 0});
    b->RunTreeMenuCommand(kBrowserDelete);
    EXPECT_TRUE(Exists(Local() + "text/own"));
    // The failures of the other two do not stop mine from being deleted.
    EXPECT_FALSE(Exists(Local() + "scripts/mine")) << "the others are still processed";
    EXPECT_EQ(b->FindRow(kScri, FourCC("mine")), nullptr);
    EXPECT_NE(b->FindRow(kText, FourCC("own_")), nullptr);
}

TEST_F(BrowserCommandTest, GetInfoRaisesAnOpenInfoWindowAndOpensTheOthers)
{
    ArchiveBrowser* b = StartSample();
    // Static so the capture-free lambda can reach it. It is cleared because a static survives
    // between runs.
    static std::vector<u32> infoFor;
    infoFor.clear();
    SetBrowserInfoHook([](TagEntry* e) { infoFor.push_back(e->tag); });
    // A plain window attached to beta as its info window, to show that an open one is raised
    // rather than replaced.
    Window* info = new Probe(WF_VISIBLE | WF_TITLEBAR, nullptr, "Info");
    TagEntry* beta = FindTag(kText, FourCC("beta"));
    AttachToTag(beta, kAttachInfo, info);
    // The browser goes to the front first, so the info window reaching the top of layer 0 can only
    // come from the command.
    b->BringToFront();
    SelectRows(b, {b->FindRow(kText, FourCC("alph")), b->FindRow(kText, FourCC("beta")),
                   b->FindRow(kText, FourCC("own_"))});
    CtrlKey(b, 'I');
    // The hook is called for alpha only. The command stops at beta, whose window is already open,
    // and own never gets one.
    EXPECT_EQ(infoFor, (std::vector<u32>{FourCC("alph")})) << "stops at the open window";
    EXPECT_EQ(Layer0()->GetFirstChild(), info);
    // The attachment is taken back off beta before the test ends.
    DetachFromTag(beta, kAttachInfo, info);
}

TEST_F(BrowserCommandTest, GetInfoOpensTheInfoWindowWhoseRenameRenamesTheFileAndTheRow)
{
    ArchiveBrowser* b = StartSample();
    SelectRows(b, {b->FindRow(kText, FourCC("own_"))});
    CtrlKey(b, 'I');
    TagEntry* own = FindTag(kText, FourCC("own_"));
    Window* open = static_cast<Window*>(FindTagAttachment(own, kAttachInfo));
    ASSERT_NE(open, nullptr);
    ASSERT_STREQ(open->GetClassName(), "TagInfoWindow");
    TagInfoWindow* info = static_cast<TagInfoWindow*>(open);
    // Get Info opens the window with its name box focused, ready for typing.
    EXPECT_EQ(WindowSystem::GetFocus(), info->GetNameBox());

    info->GetNameBox()->SetText("own renamed");
    // With the new text in the name box, this key press starts the save that renames the tag; the
    // poll and steps after it let the file and the row follow.
    PressKey('S', 0, 1);
    PollLocalFolder(false);
    RunSteps(2);
    EXPECT_FALSE(Exists(Local() + "text/own"));
    // The last header argument matches the data's length: 3 for "own" here, 6 and 4 for the edited
    // files further down.
    EXPECT_EQ(ReadFile(Local() + "text/own renamed"),
              Concat(TagHeaderBytes("own renamed", kText, FourCC("own_"), 64, 3), Data("own")));
    TagRow* row = b->FindRow(kText, FourCC("own_"));
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->header.name, "own renamed");
    // The row keeps the local color after the rename.
    EXPECT_EQ(row->item->color, kRowColorLocal);

    // A second Get Info raises the same window rather than opening another.
    b->BringToFront();
    CtrlKey(b, 'I');
    EXPECT_EQ(FindTagAttachment(FindTag(kText, FourCC("own_")), kAttachInfo), info);
    EXPECT_EQ(Layer0()->GetFirstChild(), info);
    // The window is closed and a step is run so it is gone before teardown.
    info->Close();
    RunSteps(1);
}

TEST_F(BrowserCommandTest, CopyToLocalWritesTheArchiveCopiesAndTheRowsTurnOrange)
{
    ArchiveBrowser* b = StartSample();
    SelectRows(b, {b->FindRow(kText, FourCC("beta")), b->FindRow(kScri, FourCC("gamm"))});
    CtrlKey(b, 'K');
    PollLocalFolder(false);
    // beta's new local file holds the 64-byte header and "b0". Both rows then show in the local
    // color.
    EXPECT_EQ(ReadFile(Local() + "text/beta").size(), 64u + 2);
    EXPECT_TRUE(Exists(Local() + "scripts/gamma"));
    EXPECT_EQ(b->FindRow(kText, FourCC("beta"))->item->color, kRowColorLocal);
    EXPECT_EQ(b->FindRow(kScri, FourCC("gamm"))->item->color, kRowColorLocal);
}

TEST_F(BrowserCommandTest, DisassembleWritesTheArchivesTagsIntoTheChosenFolder)
{
    ArchiveBrowser* b = StartSample();
    std::string out = root + "out";
    // The folder dialog's answer is queued before the command asks. paths holds out's character
    // pointer, so out must outlive the command.
    FakeOsDialogAnswer answer;
    answer.paths[0] = out.c_str();
    FakeOsQueueDialogAnswer(answer);
    b->activeList->DeselectAllExcept(nullptr);
    b->activeList->SelectItem(b->FindArchiveItem(b->activeList, FindArchiveByName("base.dat")), 0);
    b->RunArchiveMenuCommand(b->activeList, kBrowserDisassemble);
    ASSERT_NE(FakeOsLastDialog(), nullptr);
    // The command asks for the destination with a folder dialog under this title.
    EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Choose Destination Folder");
    for (const char* f : {"/text/alpha", "/text/beta", "/scripts/gamma"}) EXPECT_TRUE(Exists(out + f)) << f;
    // 66 bytes means the archive's "a0". The local "local alpha" would make it 75.
    EXPECT_EQ(ReadFile(out + "/text/alpha").size(), 64u + 2) << "the archive's copy, not the local one";
}

// A tag file's data.
static std::string Tail(const Bytes& file) { return file.size() < 64 ? "<short>" : std::string(file.begin() + 64, file.end()); }

// Disassembling into a folder that holds files of the archive's tags (the user's edited
// local copies) asks once for the whole set: Replace writes every tag, Skip only the new
// ones, Cancel nothing. No temporary file is left behind either way.
TEST_F(BrowserCommandTest, DisassembleAsksOnceBeforeReplacingExistingFiles)
{
    ArchiveBrowser* b = StartSample();
    // Local edits of alpha and beta that stand in each case's output folder before disassembling.
    const Bytes editedAlpha = Concat(TagHeaderBytes("alpha", kText, FourCC("alph"), 64, 6), Data("edited"));
    const Bytes editedBeta = Concat(TagHeaderBytes("beta", kText, FourCC("beta"), 64, 4), Data("mine"));
    // button is the index answered in the replacement box. 0, 1 and 2 follow the labels checked
    // below: Replace, Skip, Cancel.
    struct Case {
        const char* what;
        int button;
        bool replaced, gammaWritten;
    } cases[] = {
        {"Cancel", 2, false, false},
        {"Skip", 1, false, true},
        {"Replace", 0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes into a folder of its own, so no case sees files left by another.
        const std::string out = root + "out-" + c.what;
        WriteBytes(out + "/text/alpha", editedAlpha);
        WriteBytes(out + "/text/beta", editedBeta);
        FakeOsDialogAnswer answer;
        answer.paths[0] = out.c_str();
        FakeOsQueueDialogAnswer(answer);
        Expected().push_back({"Confirm Replacement",
                              "2 files already exist in '" + out + "':\ntext/alpha\ntext/beta\n"
                              "Do you want to replace them? Skip writes only the others.",
                              nullptr, c.button});
        b->activeList->DeselectAllExcept(nullptr);
        b->activeList->SelectItem(b->FindArchiveItem(b->activeList, FindArchiveByName("base.dat")), 0);
        b->RunArchiveMenuCommand(b->activeList, kBrowserDisassemble);
        // Exactly one box per case, however many files clash. Seen is cleared for the next case.
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Replace", "Skip", "Cancel"}));
        Seen().clear();
        // Replace writes the archive's bytes over the edits; Skip and Cancel leave the edited
        // files byte for byte.
        if (c.replaced) {
            EXPECT_EQ(Tail(ReadFile(out + "/text/alpha")), "a0");
            EXPECT_EQ(Tail(ReadFile(out + "/text/beta")), "b0");
        } else {
            EXPECT_EQ(ReadFile(out + "/text/alpha"), editedAlpha);
            EXPECT_EQ(ReadFile(out + "/text/beta"), editedBeta);
        }
        // gamma had no file in the way, so only Cancel keeps it from being written.
        EXPECT_EQ(Exists(out + "/scripts/gamma"), c.gammaWritten);
        // No file anywhere under the folder may keep the temporary-file prefix, whichever button
        // was pressed.
        for (auto& f : std::filesystem::recursive_directory_iterator(out))
            EXPECT_EQ(f.path().filename().string().rfind(kTagTempPrefix, 0), std::string::npos) << f.path();
    }

    // One file is named alone.
    const std::string out = root + "out-one";
    // The only clash this time, and not even a tag file. The box uses the singular wording.
    WriteBytes(out + "/scripts/gamma", Data("not even a tag"));
    FakeOsDialogAnswer answer;
    answer.paths[0] = out.c_str();
    FakeOsQueueDialogAnswer(answer);
    Expected().push_back({"Confirm Replacement",
                          "'scripts/gamma' already exists in '" + out +
                              "'. Do you want to replace it?",
                          nullptr, 1});
    // base.dat is still selected in the active list from the last case.
    b->RunArchiveMenuCommand(b->activeList, kBrowserDisassemble);
    // Answering 1 here keeps the existing file, yet the tags that had no clash are still written.
    EXPECT_EQ(ReadFile(out + "/scripts/gamma"), Data("not even a tag"));
    EXPECT_TRUE(Exists(out + "/text/alpha"));
}

namespace {

// A selection mix, one letter a row in selection order: 'B' a tag with a local copy and an
// archive copy, 'A' a tag only in the archive, 'L' a tag only in the local folder. Each
// letter takes the next unused tag of its kind.
struct MixTag {
    // Group id and tag id, used to find the row and the database entry.
    u32 group;
    u32 tag;
    // Subfolder of the local folder; with name it gives the tag's local file path.
    const char* folder;
    const char* name;
    const char* data;  // the winning copy's
};
// The tables cap each mix at one 'B', three 'A' and two 'L'; a mix that needs more reads past the
// end of a table.
const MixTag kBoth[] = {{kText, FourCC("alph"), "text", "alpha", "local alpha"}};
const MixTag kArchiveOnly[] = {{kText, FourCC("beta"), "text", "beta", "b0"},
                               {kText, FourCC("delt"), "text", "delta", "d0"},
                               {kScri, FourCC("gamm"), "scripts", "gamma", "g"}};
const MixTag kLocalOnly[] = {{kText, FourCC("own_"), "text", "own", "own"},
                             {kScri, FourCC("mine"), "scripts", "mine", "mine"}};

// Turns a mix string into tagged rows, taking each kind's next unused entry. For example, "ABA"
// gives (A beta), (B alpha), (A delta).
std::vector<std::pair<char, MixTag>> MixTags(const char* mix)
{
    std::vector<std::pair<char, MixTag>> out;
    // Per-kind counters for 'B', 'A' and 'L', in that order.
    size_t used[3] = {};
    for (const char* m = mix; *m; ++m) {
        if (*m == 'B') out.push_back({'B', kBoth[used[0]++]});
        else if (*m == 'A') out.push_back({'A', kArchiveOnly[used[1]++]});
        else out.push_back({'L', kLocalOnly[used[2]++]});
    }
    return out;
}

// The selection mixes every batch command is tried on.
const char* const kMixes[] = {"BA", "BAA", "BAAA", "AB", "ABA", "AAB", "LA", "AL", "BLA", "ALB", "BL", "LB", "A", "B", "L"};

}  // namespace

class BrowserMixTest : public BrowserCommandTest {
protected:
    // The sample folder again, with delta added to the archive so a mix can hold three
    // archive-only tags.
    ArchiveBrowser* StartMix()
    {
        WriteArchive(Tags() + "base.dat", 2,
                     {{kText, FourCC("alph"), "alpha", Data("a0")},
                      {kText, FourCC("beta"), "beta", Data("b0")},
                      {kText, FourCC("delt"), "delta", Data("d0")},
                      {kScri, FourCC("gamm"), "gamma", Data("g")}});
        WriteLocal("text", "alpha", "alpha", kText, FourCC("alph"), Data("local alpha"));
        WriteLocal("text", "own", "own", kText, FourCC("own_"), Data("own"));
        WriteLocal("scripts", "mine", "mine", kScri, FourCC("mine"), Data("mine"));
        return Start();
    }
    // Rows are selected in the mix's order, so the position of each kind in the selection changes
    // from case to case.
    void SelectMix(ArchiveBrowser* b, const std::vector<std::pair<char, MixTag>>& tags)
    {
        std::vector<TagRow*> rows;
        for (const auto& t : tags) rows.push_back(b->FindRow(t.second.group, t.second.tag));
        SelectRows(b, rows);
    }
    // Path of the tag's file in the local folder, for example Local() + "text/alpha".
    std::string LocalFile(const MixTag& t) { return Local() + t.folder + "/" + t.name; }
    // The next case starts from a fresh game folder.
    void Again()
    {
        TearDown();
        SetUp();
    }
};

// Copy To Local writes every archive-only tag of the selection, wherever it stands; the
// tags that have a local copy already keep it untouched.
TEST_F(BrowserMixTest, CopyToLocalWritesEveryArchiveOnlyTagOfAMixedSelection)
{
    for (const char* mix : kMixes) {
        SCOPED_TRACE(mix);
        ArchiveBrowser* b = StartMix();
        auto tags = MixTags(mix);
        std::map<std::string, Bytes> before;
        // Snapshot of the files that already exist ('B' and 'L'), so the test can show they were
        // not rewritten.
        for (const auto& t : tags)
            if (t.first != 'A') before[LocalFile(t.second)] = ReadFile(LocalFile(t.second));
        SelectMix(b, tags);
        CtrlKey(b, 'K');
        PollLocalFolder(false);
        // The extra steps let the browser finish its updates after the poll.
        RunSteps(2);
        for (const auto& t : tags) {
            SCOPED_TRACE(t.second.name);
            const std::string file = LocalFile(t.second);
            if (t.first == 'A') {
                ASSERT_TRUE(Exists(file)) << "an archive-only tag was not copied";
                // The new file's data is the archive copy's, for example "b0" for beta.
                EXPECT_EQ(Tail(ReadFile(file)), t.second.data);
            } else {
                EXPECT_EQ(ReadFile(file), before[file]);
            }
            TagEntry* e = FindTag(t.second.group, t.second.tag);
            ASSERT_NE(e, nullptr);
            // Every selected tag ends with a local copy, and its row shows the local color.
            EXPECT_TRUE(HasLocalCopy(e));
            TagRow* row = b->FindRow(t.second.group, t.second.tag);
            ASSERT_NE(row, nullptr);
            EXPECT_EQ(row->item->color, kRowColorLocal);
        }
        EXPECT_TRUE(Seen().empty());
        // Anything the browser logged during the case fails the test.
        for (const std::string& l : logs) ADD_FAILURE() << "logged: " << l;
        Again();
    }
}

// Duplicate makes a copy of every selected tag, with the winning copy's bytes, wherever it
// stands in the selection; one selected tag is named by the user (the default taken here).
TEST_F(BrowserMixTest, DuplicateCopiesEveryTagOfAMixedSelection)
{
    for (const char* mix : kMixes) {
        SCOPED_TRACE(mix);
        ArchiveBrowser* b = StartMix();
        auto tags = MixTags(mix);
        SelectMix(b, tags);
        // Only a single selection asks for a name. Button 0 with no typed text takes the default,
        // "<name> copy".
        if (tags.size() == 1)
            Expected().push_back({"Enter Name for Duplicate Tag", std::string(tags[0].second.name) + " copy", nullptr, 0});
        CtrlKey(b, 'D');
        PollLocalFolder(false);
        RunSteps(2);
        for (const auto& t : tags) {
            SCOPED_TRACE(t.second.name);
            const std::string copy = LocalFile(t.second) + " copy";
            ASSERT_TRUE(Exists(copy)) << "a selected tag was not duplicated";
            // The duplicate carries the winning copy's data. For 'B' that is alpha's local "local
            // alpha", not the archive's "a0".
            EXPECT_EQ(Tail(ReadFile(copy)), t.second.data);
            TagEntry* e = ByName(t.second.group, (std::string(t.second.name) + " copy").c_str());
            ASSERT_NE(e, nullptr);
            EXPECT_NE(b->FindRow(e->group, e->tag), nullptr);
        }
        // The name dialog is the only box, and only for a single selection.
        EXPECT_EQ(Seen().size(), tags.size() == 1 ? 1u : 0u);
        for (const std::string& l : logs) ADD_FAILURE() << "logged: " << l;
        Again();
    }
}

namespace {

// "'name'" for one tag, else "<count> tags" and the names one a line, as the batch
// commands' messages name them.
std::string Named(const std::vector<std::string>& names, const std::string& one, const std::string& several)
{
    // Example: {"beta"} gives "'beta'" followed by one. {"beta", "delta"} gives "2 tags", then
    // several, then "\nbeta\ndelta".
    if (names.size() == 1) return "'" + names[0] + "'" + one;
    std::string text = std::to_string(names.size()) + " tags" + several;
    for (const std::string& n : names) text += "\n" + n;
    return text;
}

}  // namespace

// Delete removes the local copy of every selected tag that has one, whatever the order, and
// names in one message the selected tags it left because they lie only in archives.
TEST_F(BrowserMixTest, DeleteRemovesEveryLocalCopyAndNamesTheArchiveOnlyTags)
{
    for (const char* mix : kMixes) {
        SCOPED_TRACE(mix);
        ArchiveBrowser* b = StartMix();
        auto tags = MixTags(mix);
        std::vector<std::string> local, archiveOnly;
        // 'B' and 'L' tags have local copies that can be deleted; 'A' tags cannot. For "BLA" that
        // gives local {alpha, own} and archive-only {beta}.
        for (const auto& t : tags) (t.first == 'A' ? archiveOnly : local).push_back(t.second.name);
        SelectMix(b, tags);
        // The confirmation is queued only when something can be deleted, in the singular or
        // counted form. "BLA" asks about "2 tags".
        if (!local.empty())
            Expected().push_back({"Confirm Deletion",
                                  local.size() == 1 ? "Are you sure you want to delete '" + local[0] + "'?"
                                                    : "Are you sure you want to delete " + std::to_string(local.size()) +
                                                          " tags?",
                                  nullptr, 0});
        if (!archiveOnly.empty())
            Expected().push_back(
                {"Not Deleted",
                 Named(archiveOnly, " was not deleted because it lies only in an archive; only tags in the local folder can be deleted.",
                       " were not deleted because they lie only in archives; only tags in the local folder can be deleted:"),
                 nullptr, 0});
        Window::SetFocus(b->tagTree, FOCUS_PROGRAM);
        Tap(LIBKEY_DELETE);
        Run();
        RunSteps(2);
        for (const auto& t : tags) {
            SCOPED_TRACE(t.second.name);
            TagRow* row = b->FindRow(t.second.group, t.second.tag);
            // An 'L' tag loses both its file and its row. 'B' and 'A' rows stay, taken from
            // base.dat.
            if (t.first == 'L') {
                EXPECT_FALSE(Exists(LocalFile(t.second)));
                EXPECT_EQ(row, nullptr);
                continue;
            }
            EXPECT_FALSE(Exists(LocalFile(t.second)));
            ASSERT_NE(row, nullptr) << "the archive copy still shows";
            EXPECT_STREQ(row->location, "base.dat");
        }
        // One box for the question and one for the archive-only names, each only when its list is
        // not empty.
        EXPECT_EQ(Seen().size(), size_t(!local.empty()) + size_t(!archiveOnly.empty()));
        Again();
    }
}

// Don't Delete deletes nothing and says nothing more.
TEST_F(BrowserMixTest, DontDeleteLeavesAMixedSelectionAsItWas)
{
    ArchiveBrowser* b = StartMix();
    // alpha, beta, own. The two that have local copies are counted in the question.
    auto tags = MixTags("BAL");
    SelectMix(b, tags);
    // Button 1 declines, and no "Not Deleted" box follows.
    Expected().push_back({"Confirm Deletion", "Are you sure you want to delete 2 tags?", nullptr, 1});
    b->RunTreeMenuCommand(kBrowserDelete);
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_TRUE(Exists(LocalFile(tags[0].second)));
    EXPECT_TRUE(Exists(LocalFile(tags[2].second)));
}

// A tag that cannot be written is named, with the others of the selection, in one message;
// every other tag is still handled. A folder standing where the file must go blocks it.
TEST_F(BrowserMixTest, CopyToLocalNamesEveryTagItCouldNotCopyInOneMessage)
{
    struct Case {
        const char* mix;
        std::vector<std::string> blocked;
    } cases[] = {
        {"BAAA", {"gamma"}},
        {"AAB", {"beta"}},
        {"LABA", {"beta", "delta"}},
        {"AAA", {"beta", "delta", "gamma"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        ArchiveBrowser* b = StartMix();
        auto tags = MixTags(c.mix);
        for (const auto& t : tags)
            if (std::find(c.blocked.begin(), c.blocked.end(), t.second.name) != c.blocked.end())
                std::filesystem::create_directories(LocalFile(t.second) + "/in the way");
        SelectMix(b, tags);
        Expected().push_back(
            {"Error", Named(c.blocked, " could not be copied to the local folder.", " could not be copied to the local folder:"),
             nullptr, 0});
        b->RunTreeMenuCommand(kBrowserCopyToLocal);
        PollLocalFolder(false);
        for (const auto& t : tags) {
            SCOPED_TRACE(t.second.name);
            const bool blocked = std::find(c.blocked.begin(), c.blocked.end(), t.second.name) != c.blocked.end();
            // Already-local tags keep their copies. Every unblocked archive-only tag gains one.
            EXPECT_EQ(HasLocalCopy(FindTag(t.second.group, t.second.tag)), !blocked);
        }
        // All blocked tags share the one error box, with no other box shown.
        EXPECT_EQ(Seen().size(), 1u);
        Again();
    }
}

// The same for Duplicate: a blocked copy is named, the others are made; one tag duplicated
// under the name the user gave is named with that name.
TEST_F(BrowserMixTest, DuplicateNamesEveryTagItCouldNotCopyInOneMessage)
{
    struct Case {
        const char* mix;
        std::vector<std::string> blocked;
    } cases[] = {
        {"BAAA", {"gamma"}},
        {"BA", {"alpha"}},
        {"LABA", {"own", "delta"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mix);
        ArchiveBrowser* b = StartMix();
        auto tags = MixTags(c.mix);
        for (const auto& t : tags)
            if (std::find(c.blocked.begin(), c.blocked.end(), t.second.name) != c.blocked.end())
                std::filesystem::create_directories(LocalFile(t.second) + " copy/in the way");
        SelectMix(b, tags);
        Expected().push_back(
            {"Error", Named(c.blocked, " could not be duplicated.", " could not be duplicated:"), nullptr, 0});
        b->RunTreeMenuCommand(kBrowserDuplicate);
        PollLocalFolder(false);
        for (const auto& t : tags) {
            SCOPED_TRACE(t.second.name);
            const bool blocked = std::find(c.blocked.begin(), c.blocked.end(), t.second.name) != c.blocked.end();
            EXPECT_EQ(ByName(t.second.group, (std::string(t.second.name) + " copy").c_str()) != nullptr, !blocked);
        }
        EXPECT_EQ(Seen().size(), 1u);
        Again();
    }

    ArchiveBrowser* b = StartMix();
    // The name the user types, "twin", is blocked this time. The error names both the tag and that
    // name.
    std::filesystem::create_directories(Local() + "text/twin/in the way");
    SelectRows(b, {b->FindRow(kText, FourCC("beta"))});
    Expected().push_back({"Enter Name for Duplicate Tag", "beta copy", "twin", 0});
    Expected().push_back({"Error", "'beta' could not be duplicated as 'twin'.", nullptr, 0});
    b->RunTreeMenuCommand(kBrowserDuplicate);
    EXPECT_EQ(ByName(kText, "twin"), nullptr);
    // The name dialog plus the error box.
    EXPECT_EQ(Seen().size(), 2u);
}

// Two selected tags of one group may share a name (another id): each is still copied, into a
// file of its own, and each gets a duplicate of its own.
TEST_F(BrowserMixTest, SameNamedTagsOfASelectionAreEachHandled)
{
    struct Case {
        const char* what;
        bool localFirst;
        s32 command;
    } cases[] = {
        {"copy, local first", true, kBrowserCopyToLocal},
        {"copy, archive first", false, kBrowserCopyToLocal},
        {"duplicate, local first", true, kBrowserDuplicate},
        {"duplicate, archive first", false, kBrowserDuplicate},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A local-only tag with another id but the same name and file, text/beta, as the archive's
        // beta. It is written before StartMix so the first scan finds it.
        WriteLocal("text", "beta", "beta", kText, FourCC("bet2"), Data("local beta"));
        ArchiveBrowser* b = StartMix();
        TagRow* local = b->FindRow(kText, FourCC("bet2"));
        TagRow* archived = b->FindRow(kText, FourCC("beta"));
        if (c.localFirst) SelectRows(b, {local, archived});
        else SelectRows(b, {archived, local});
        b->RunTreeMenuCommand(c.command);
        PollLocalFolder(false);
        // The local tag's file keeps its data in every case, so the archive beta must go to some
        // other file.
        EXPECT_EQ(Tail(ReadFile(Local() + "text/beta")), "local beta") << "another tag's file was written over";
        if (c.command == kBrowserCopyToLocal) {
            TagEntry* e = FindTag(kText, FourCC("beta"));
            ASSERT_TRUE(e && HasLocalCopy(e));
            // The archive beta's file name is whatever the code picked. It is read back through
            // the entry's local copy.
            EXPECT_EQ(Tail(ReadFile(Local() + "text/" + e->local_copy->file_name.c_str())), "b0");
        } else {
            std::vector<std::string> copies;
            // Which tag gets "beta copy" and which "beta copy 1" follows the selection order. The
            // contents are sorted before they are compared.
            for (const char* name : {"beta copy", "beta copy 1"})
                if (TagEntry* e = ByName(kText, name))
                    copies.push_back(Tail(ReadFile(Local() + "text/" + e->local_copy->file_name.c_str())));
            std::sort(copies.begin(), copies.end());
            EXPECT_EQ(copies, (std::vector<std::string>{"b0", "local beta"}));
        }
        EXPECT_TRUE(Seen().empty());
        Again();
    }
}
