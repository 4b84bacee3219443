// The archive browser's place in the shell, through the fake backend: start-up shows it,
// "Reload Plugins Folder" keeps the user's working set, "Add Archives" goes through the file
// dialog, and a restart of the tag database on another game folder keeps the browser informed.
#include "tests/tagedit/BrowserTestSupport.h"

#include <algorithm>

#include "app/RootMenu.h"
#include "app/Shell.h"
#include "codex/Archive.h"
#include "codex/FileRecognizers.h"
#include "gui/MessageLogWindow.h"

using namespace btest;

namespace {

const u32 kText = FourCC("text");

class BrowserShellTest : public BrowserFixture {
protected:
    void SetUp() override
    {
        BrowserFixture::SetUp();
        EnableArchiveBrowserListener(false);  // the shell registers it
    }

    MenuItem* Item(MenuItem* menu, const char* title)
    {
        for (MenuItem* i = menu->FirstItem(); i; i = MenuItem::NextItem(i))
            if (!strcmp(i->GetTitle(), title)) return i;
        ADD_FAILURE() << "no item " << title;
        return nullptr;
    }
};

}  // namespace

TEST_F(BrowserShellTest, ReloadPluginsFolderKeepsTheUsersSetAndTheArchivesInUse)
{
    WriteArchive(Tags() + "base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    WriteArchive(Plugins() + "extra.dat", 6, {{kText, FourCC("extr"), "extra", Data("e")}});
    StartCodex();
    ArchiveBrowser* b = GetArchiveBrowser();
    ASSERT_NE(b, nullptr) << "shown by the start";
    Archive* base = FindArchiveByName("base.dat");
    ASSERT_NE(b->FindRow(kText, FourCC("extr")), nullptr);

    // The user deactivates the add-on; a tag of base.dat is open; a new file appears.
    b->activeList->DeselectAllExcept(nullptr);
    b->activeList->SelectItem(b->FindArchiveItem(b->activeList, FindArchiveByName("extra.dat")), 0);
    b->MoveSelectedArchives(b->activeList);
    Attach(FindTag(kText, FourCC("base")));
    WriteArchive(Plugins() + "fresh.dat", 1, {{kText, FourCC("frsh"), "fresh", Data("f")}});

    RootMenu* menu = ShowRootMenu();
    menu->OnCommand(Item(menu->toolsMenu, "Reload Plugins Folder"));
    RunSteps(1);
    b = GetArchiveBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(FindArchiveByName("base.dat"), base) << "in use: kept loaded";
    EXPECT_TRUE(IsArchiveActive(base));
    EXPECT_FALSE(IsArchiveActive(FindArchiveByName("extra.dat"))) << "the user's set, not the default";
    EXPECT_EQ(ListTexts(b->inactiveList), (std::vector<std::string>{"extra.dat", "fresh.dat"}));
    EXPECT_EQ(b->FindRow(kText, FourCC("extr")), nullptr);

    // Tools > "Archive Browser" brings back the same browser.
    menu->OnCommand(Item(menu->toolsMenu, "Archive Browser"));
    EXPECT_EQ(GetArchiveBrowser(), b);
    EXPECT_EQ(Item(menu->toolsMenu, "Archive Browser")->GetId(), u32(kCmdArchiveBrowser));
}

TEST_F(BrowserShellTest, AddArchivesTakesTheChosenFilesIntoTheActiveSet)
{
    WriteArchive(Tags() + "base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    WriteArchive(root + "elsewhere/more.dat", 1, {{kText, FourCC("more"), "more", Data("m")}});
    StartCodex();
    InstallCodexFileRecognizers();
    std::string path = root + "elsewhere/more.dat";
    FakeOsDialogAnswer answer;
    answer.paths[0] = path.c_str();
    FakeOsQueueDialogAnswer(answer);
    RootMenu* menu = ShowRootMenu();
    MenuItem* add = Item(menu->fileMenu, "Add Archives");
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(add->GetId(), u32(kCmdAddArchives));
    menu->OnCommand(add);
    ASSERT_NE(FakeOsLastDialog(), nullptr);
    EXPECT_STREQ(FakeOsLastDialog()->title.c_str(), "Select Archives");
    EXPECT_EQ(FakeOsLastDialog()->kind, 2);
    Archive* more = FindArchiveByName("more.dat");
    ASSERT_NE(more, nullptr);
    EXPECT_TRUE(IsArchiveActive(more));
    EXPECT_NE(GetArchiveBrowser()->FindRow(kText, FourCC("more")), nullptr);
    EXPECT_EQ(WorkingSetPref(), "base.dat;more.dat;");
}

TEST_F(BrowserShellTest, AfterAnotherGameFolderTheBrowserStillFollowsTheDatabase)
{
    WriteArchive(Tags() + "base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    StartCodex();
    ArchiveBrowser* first = GetArchiveBrowser();
    ASSERT_NE(first, nullptr);
    // As "Choose Vorn Folder" does once a folder is chosen.
    std::string other = root + "other/";
    WriteArchive(other + "tags/second.dat", 2, {{kText, FourCC("scnd"), "second", Data("s")}});
    SetVornPath(other.c_str());
    StartCodex();
    RunSteps(1);
    ArchiveBrowser* b = GetArchiveBrowser();
    ASSERT_NE(b, nullptr);
    // The stored set names no archive of this folder: all of them start inactive.
    EXPECT_EQ(ListTexts(b->activeList), (std::vector<std::string>{"combined", "foundation", "local"}));
    EXPECT_EQ(ListTexts(b->inactiveList), (std::vector<std::string>{"second.dat"}));
    EXPECT_EQ(b->FindRow(kText, FourCC("base")), nullptr);
    WriteBytes(other + "local/text/saved", Concat(TagHeaderBytes("saved", kText, FourCC("save"), 64, 1), Data("x")));
    PollLocalFolder(true);
    TagRow* saved = b->FindRow(kText, FourCC("save"));
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->item->color, kRowColorLocal);
}

// The program's start: the game folder is read and opened on the preload's thread while the
// window opens, the browser first shows its group nodes, and the first present makes its
// rows, before any input is handled. A later restart on another folder opens it afresh.
TEST_F(BrowserShellTest, TheStartOpensTheFolderAheadAndTheFirstPresentMakesTheRows)
{
    WriteArchive(Tags() + "base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    WriteArchive(Plugins() + "extra.dat", 6, {{kText, FourCC("extr"), "extra", Data("e")}});
    PreloadGameFolder();
    JoinGameFolderPreload();
    EXPECT_EQ(GetArchiveCount(), 2u) << "opened on the preload's thread";
    StartCodex(true);
    EXPECT_EQ(GetArchiveCount(), 2u);
    ArchiveBrowser* b = GetArchiveBrowser();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->RowsPending());
    ASSERT_NE(b->FindGroupNode(kText), nullptr);
    EXPECT_STREQ(b->FindGroupNode(kText)->item->text, (std::string(GetTagGroupName(kText)) + " (2)").c_str());
    SwapAndKeepBackBuffer();
    EXPECT_FALSE(b->RowsPending());
    EXPECT_NE(b->FindRow(kText, FourCC("base")), nullptr);
    EXPECT_NE(b->FindRow(kText, FourCC("extr")), nullptr);

    std::string other = root + "other/";
    WriteArchive(other + "tags/second.dat", 2, {{kText, FourCC("scnd"), "second", Data("s")}});
    SetVornPath(other.c_str());
    StartCodex();
    EXPECT_EQ(GetArchiveCount(), 1u) << "the first folder's archives closed";
    ASSERT_NE(GetArchiveBrowser(), nullptr);
    EXPECT_FALSE(GetArchiveBrowser()->RowsPending());
}

// A start on a folder without the game's archives (a first start, or a folder chosen by
// mistake) says so in the log and names the command that chooses another: the browser alone
// would only be empty. A folder with archives gets no such line.
TEST_F(BrowserShellTest, AGameFolderWithoutArchivesIsNamedInTheLogWithTheCommandToChooseAnother)
{
    RootMenu* menu = ShowRootMenu();
    MenuItem* choose = Item(menu->toolsMenu, "Choose Vorn Folder");
    ASSERT_NE(choose, nullptr);
    const std::string command = std::string(menu->toolsMenu->GetTitle()) + " > " + choose->GetTitle();
    EXPECT_EQ(command, "Tools > Choose Vorn Folder");
    auto noGameLine = [&](const std::string& folder) {
        return "No game files were found in the folder '" + folder + "': its \"tags\" and \"plugins\" folders hold " +
               "no archives. Choose the game's folder with " + command + ".\n";
    };
    auto count = [&](const std::string& line) { return std::count(logs.begin(), logs.end(), line); };

    // The start: the folder read ahead, then opened.
    PreloadGameFolder();
    JoinGameFolderPreload();
    StartCodex(true);
    RunSteps(1);
    EXPECT_EQ(count(noGameLine(root)), 1) << (logs.empty() ? "no line" : logs[0]);
    EXPECT_EQ(logs.size(), 1u);
    ASSERT_NE(GetArchiveBrowser(), nullptr) << "the browser is shown all the same";

    // Chosen again: a folder whose only file is no archive gets both lines.
    const std::string other = root + "other/";
    WriteBytes(other + "plugins/readme", Data("not an archive"));
    SetVornPath(other.c_str());
    logs.clear();
    StartCodex();
    EXPECT_EQ(count(noGameLine(other)), 1);
    EXPECT_EQ(logs.size(), 2u);

    // A folder with archives: none.
    WriteArchive(other + "tags/base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    logs.clear();
    StartCodex();
    EXPECT_EQ(GetArchiveCount(), 1u);
    EXPECT_EQ(count(noGameLine(other)), 0);
}

// Damaged archives at the start are left out of the lists and each is named in the log with
// its reason; no box interrupts the start, and the good archives open as usual.
TEST_F(BrowserShellTest, DamagedArchivesAtTheStartAreNamedInTheLogWithoutABox)
{
    const Bytes expansion = ArchiveBytes(2, 0, "Expansion", {{kText, FourCC("expa"), "exp", Data("expansion data")}});
    WriteBytes(Tags() + "Expansion", Bytes(expansion.begin(), expansion.end() - 9));
    WriteBytes(Plugins() + "Sample Addon",
               ByteBuilder{ArchiveBytes(6, 0, "Sample", {{kText, FourCC("samp"), "s", Data("s")}})}
                   .PutU32At(124, FourCC("gnd2"))
                   .bytes);
    Bytes garbage(300);
    for (size_t i = 0; i < garbage.size(); ++i) garbage[i] = u8(i * 151 + 7);
    WriteBytes(Tags() + "Garbage", garbage);
    WriteArchive(Tags() + "base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
    WriteArchive(Plugins() + "extra.dat", 6, {{kText, FourCC("extr"), "extra", Data("e")}});

    PreloadGameFolder();
    JoinGameFolderPreload();
    StartCodex(true);
    RunSteps(2);
    EXPECT_TRUE(Seen().empty()) << "a box at the start";
    EXPECT_EQ(GetArchiveCount(), 2u);
    ASSERT_EQ(logs.size(), 3u);
    const std::string left = "' was left out of the archives: ";
    EXPECT_EQ(logs[0], "The file '" + Tags() + "Expansion" + left + "it is cut short: " +
                           std::to_string(expansion.size() - 9) + " bytes of the " + std::to_string(expansion.size()) +
                           " its header gives.\n");
    EXPECT_EQ(logs[1], "The file '" + Tags() + "Garbage" + left + "it is no archive: its first bytes are no archive header.\n");
    EXPECT_EQ(logs[2], "The file '" + Plugins() + "Sample Addon" + left +
                           "it is no archive: its first bytes are no archive header.\n");
}

// The browser comes to the front when the tag database starts; the Log Viewer's lines about
// the game folder's archives must not end up hidden behind it. Only lines that ask for
// attention show it: a missing game and a damaged archive bring it in front of the browser, a
// damaged local tag shows it behind; stray files beside the archives or the local tags (a
// note, a desktop's hidden folder settings) leave it hidden, though a visible one is named in
// the log.
TEST_F(BrowserShellTest, TheLogViewerStaysInFrontOfTheBrowserWithTheGameFolderLines)
{
    const Bytes archive = ArchiveBytes(2, 0, "Expansion", {{kText, FourCC("expa"), "exp", Data("expansion data")}});
    const Bytes folderSettings = Concat(ByteBuilder{}.U32(1).U32(FourCC("Bud1")).bytes, Bytes(6140, 0));
    struct File {
        const char* name;
        Bytes bytes;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        bool archive;
        const char* front;
        bool logShown;
        const char* logged;  // a file named in the log, or null
    } cases[] = {
        {"no game files", {}, false, "MessageLogWindow", true, nullptr},
        {"a damaged archive", {{"tags/Expansion", Bytes(archive.begin(), archive.end() - 9)}}, true,
         "MessageLogWindow", true, "tags/Expansion"},
        {"stray files",
         {{"tags/.DS_Store", folderSettings}, {"tags/readme.txt", Data("The game's archives go here.\n")}}, true,
         "ArchiveBrowser", false, "tags/readme.txt"},
        {"a file that is no archive", {{"tags/Garbage", Data("no archive, and long enough to be read as one")}}, true,
         "ArchiveBrowser", false, "tags/Garbage"},
        {"stray local files",
         {{"local/text/.DS_Store", folderSettings}, {"local/text/Empty", Bytes()}, {"local/text/Random", Bytes(64, 0x5A)}},
         true, "ArchiveBrowser", false, "local/text/Random"},
        {"a damaged local tag",
         {{"local/text/Unknown", Concat(TagHeaderBytes("Unknown", FourCC("zzzz"), FourCC("unkn"), 64, 1), Data("u"))}},
         true, "ArchiveBrowser", true, "local/text/Unknown"},
        {"nothing to say", {}, true, "ArchiveBrowser", false, nullptr},
    };
    InstallLogWindowSink();
    static LogSink windowSink;
    static std::vector<std::string>* kept;
    kept = &logs;
    windowSink = SetLogSink(
        [](void*, u32 level, const char* category, const char* text) {
            kept->push_back(text);
            windowSink(nullptr, level, category, text);
        },
        nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string game = root + c.what + "/";
        std::filesystem::create_directories(game);
        for (const File& f : c.files) WriteBytes(game + f.name, f.bytes);
        if (c.archive) WriteArchive(game + "tags/base.dat", 2, {{kText, FourCC("base"), "base", Data("b")}});
        SetVornPath(game.c_str());
        if (MessageLogWindow* log = GetLogWindow()) log->SetVisible(0);
        logs.clear();
        StartCodex();
        RunSteps(1);
        Window* front = Layer0()->GetFirstChild();
        while (front && !front->IsVisible()) front = front->GetNextSibling();
        ASSERT_NE(front, nullptr);
        EXPECT_STREQ(front->GetClassName(), c.front);
        ASSERT_NE(GetLogWindow(), nullptr);
        EXPECT_EQ(GetLogWindow()->IsVisible() != 0, c.logShown);
        if (c.logged) {
            const std::string named = "The file '" + game + c.logged + "' was left out of the ";
            EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                                    [&](const std::string& l) { return l.compare(0, named.size(), named) == 0; }),
                      1);
        }
        for (const std::string& l : logs) EXPECT_EQ(l.find(".DS_Store"), std::string::npos) << l;
    }
    SetLogSink(nullptr, nullptr);
}
