// The archive browser through the fake backend: what each list entry shows and where each
// row's winning copy lies, the columns, the tag database's events, disabled rows, hidden
// groups and working sets.
#include "BrowserTestSupport.h"

#include <algorithm>
#include <set>

#include "codex/Archive.h"
#include "tagedit/WorkingSet.h"

using namespace btest;

namespace {

// Group codes used across the tests. kSoun tags lie only in found.dat, and their group stays off
// the tree until hidden groups are shown, so "noise" never appears in the row lists below.
const u32 kText = FourCC("text"), kScri = FourCC("scri"), kSoun = FourCC("soun");

// Adds a fixed sample of archives and two helpers to BrowserFixture. Each test starts from the
// fixture's fresh root, so archives written in one test do not carry over to the next.
class ArchiveBrowserTest : public BrowserFixture {
protected:
    // A foundation archive, a base archive overriding one of its tags, an add-on, an archive
    // of a kind that is not active by default, and one local copy.
    ArchiveBrowser* StartSample(bool rowsLater = false)
    {
        // The second argument is the archive's kind. The WorkingSets test shows kinds 2, 3 and 6
        // active by default and kind 1 not, so found.dat, base.dat and extra.dat start active and
        // old.dat starts inactive.
        WriteArchive(Tags() + "found.dat", 3,
                     {{kText, FourCC("alph"), "alpha", Data("a0")},
                      {kText, FourCC("beta"), "beta", Data("b0")},
                      {kSoun, FourCC("nois"), "noise", Data("n")}});
        // base.dat holds a second beta ("b1"). Every entry listing beta reports it at base.dat,
        // including the found.dat entry, so base.dat's copy is the one that wins over found.dat's.
        WriteArchive(Tags() + "base.dat", 2,
                     {{kText, FourCC("beta"), "beta", Data("b1")}, {kScri, FourCC("gamm"), "gamma", Data("g")}});
        WriteArchive(Plugins() + "extra.dat", 6, {{kText, FourCC("delt"), "delta", Data("d")}});
        WriteArchive(Plugins() + "old.dat", 1, {{kText, FourCC("omeg"), "omega", Data("o")}});
        // The local copy of alpha wins over found.dat's. Its data "local" is 5 bytes, which is the
        // header size checked at the end of the first test.
        WriteLocal("text", "alpha", "alpha", kText, FourCC("alph"), Data("local"));
        // rowsLater is handed on to Start. With true, the browser opens with RowsPending() set, as
        // AnEventOrTheNextTickMakesTheRowsFirst relies on.
        return Start(rowsLater);
    }

    // Each group node's text, item flags and child count, in tree order.
    static std::vector<std::string> Nodes(ArchiveBrowser* b)
    {
        // A snapshot of the top-level nodes only. The row count of each node is read from its
        // text, such as "Text (3)", not from its children.
        std::vector<std::string> out;
        // LIF_SORTPENDING is masked out. Snapshots taken before and after CompleteRows then
        // compare equal whatever the state of that bit.
        for (ListItem* n = b->tagTree->GetFirstItem(); n; n = n->next)
            out.push_back(std::string(n->text ? n->text : "") + " flags " + std::to_string(n->flags & ~LIF_SORTPENDING) +
                          " color " + std::to_string(n->color));
        return out;
    }
};

// Compares rows without regard to order. Duplicate strings collapse, so a row listed twice would
// pass as once.
std::set<std::string> AsSet(const std::vector<std::string>& v) { return std::set<std::string>(v.begin(), v.end()); }

}  // namespace

TEST_F(ArchiveBrowserTest, EachEntryListsItsTagsWithWhereTheWinningCopyLies)
{
    ArchiveBrowser* b = StartSample();
    // The title is what the user sees and the class name is what the window system reports; both
    // are pinned.
    EXPECT_STREQ(b->GetTitle(), "Archive Browser");
    EXPECT_STREQ(b->GetClassName(), "ArchiveBrowser");
    // The first three active entries are fixed views. The active archives follow in load order,
    // and old.dat (kind 1) sits alone in the inactive list.
    EXPECT_EQ(ListTexts(b->activeList),
              (std::vector<std::string>{"combined", "foundation", "local", "found.dat", "base.dat", "extra.dat"}));
    EXPECT_EQ(ListTexts(b->inactiveList), (std::vector<std::string>{"old.dat"}));

    // Each row string is "name@location", the location of the copy that wins for that tag.
    struct Case {
        const char* entry;
        std::set<std::string> rows;
    } cases[] = {
        {"combined", {"alpha@local folder", "beta@base.dat", "gamma@base.dat", "delta@extra.dat"}},
        {"foundation", {"alpha@local folder", "beta@base.dat"}},
        {"local", {"alpha@local folder"}},
        {"found.dat", {"alpha@local folder", "beta@base.dat"}},
        {"base.dat", {"beta@base.dat", "gamma@base.dat"}},
        {"extra.dat", {"delta@extra.dat"}},
    };
    // Selecting an entry replaces the rows. For example, "found.dat" lists only the tags that
    // archive holds (alpha, beta), but shows each at its winning copy: alpha in the local folder,
    // beta in base.dat.
    for (const Case& c : cases) {
        SelectEntry(b, c.entry);
        EXPECT_EQ(AsSet(Rows(b)), c.rows) << c.entry;
    }

    SelectEntry(b, "combined");
    // Groups by plural name, rows by name; each node counts its rows.
    std::vector<std::string> nodes;
    for (ListItem* n = b->tagTree->GetFirstItem(); n; n = n->next) nodes.push_back(n->text);
    // Nodes are sorted by plural group name, so Scripts comes before Text. Text counts 3: alpha,
    // beta and delta. omega lies only in the inactive old.dat, and noise's group is hidden.
    EXPECT_EQ(nodes, (std::vector<std::string>{"Scripts (1)", "Text (3)"}));
    // In tree order the one Scripts row (gamma) comes first, then the Text rows sorted by name.
    EXPECT_EQ(Rows(b), (std::vector<std::string>{"gamma@base.dat", "alpha@local folder", "beta@base.dat",
                                                  "delta@extra.dat"}));
    TagRow* alpha = b->FindRow(kText, FourCC("alph"));
    ASSERT_NE(alpha, nullptr);
    // A row whose winning copy is local takes kRowColorLocal; one served from an archive takes
    // kRowColorArchive.
    EXPECT_EQ(alpha->item->color, kRowColorLocal);
    EXPECT_EQ(b->FindRow(kText, FourCC("beta"))->item->color, kRowColorArchive);
    EXPECT_EQ(alpha->header.size, 5u);
}

// At start-up the tree first holds its group nodes, collapsed and counted as the whole tree
// shows them, and gets its rows right after: then it is the tree a browser made at once has.
TEST_F(ArchiveBrowserTest, RowsMadeLaterShowTheSameTreeFirstWithItsGroupNodesOnly)
{
    ArchiveBrowser* b = StartSample();
    const std::vector<std::string> nodes = Nodes(b);
    // GetItemCount counts the items the tree shows. With every node collapsed, this is the number
    // of group nodes.
    const u32 visibleRows = b->tagTree->GetItemCount();
    const std::vector<std::string> rows = Rows(b);
    ASSERT_EQ(nodes.size(), 2u) << "texts and scripts";
    CloseArchiveBrowser();

    // The true argument defers the rows: the tree is built with its group nodes only.
    b = ShowArchiveBrowser(true);
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->RowsPending());
    EXPECT_EQ(Nodes(b), nodes);
    // The deferred tree shows as many items as the full one, because the full one is collapsed
    // too.
    EXPECT_EQ(b->tagTree->GetItemCount(), visibleRows);
    // No TagRow exists yet, and each node has no child items, while its text still carries the
    // final count.
    EXPECT_EQ(b->GetRowCount(), 0u);
    for (ListItem* n = b->tagTree->GetFirstItem(); n; n = n->next) EXPECT_EQ(n->firstChild, nullptr);
    // Fills in the rows without expanding any node, so the shown item count stays the same.
    b->CompleteRows();
    EXPECT_FALSE(b->RowsPending());
    EXPECT_EQ(Nodes(b), nodes);
    EXPECT_EQ(b->tagTree->GetItemCount(), visibleRows) << "still collapsed";
    EXPECT_EQ(Rows(b), rows);
    // Once no rows are pending, CompleteRows does nothing, so calling it again is harmless.
    b->CompleteRows();
    EXPECT_EQ(Rows(b), rows) << "a second call changes nothing";
}

// The rows come before anything could change them or show them: a tag-database event or the
// next tick of the window system makes them first.
TEST_F(ArchiveBrowserTest, AnEventOrTheNextTickMakesTheRowsFirst)
{
    ArchiveBrowser* b = StartSample(true);
    ASSERT_TRUE(b->RowsPending());
    // A single window-system tick is enough to build the pending rows.
    RunSteps(1);
    EXPECT_FALSE(b->RowsPending());
    EXPECT_NE(b->FindRow(kText, FourCC("beta")), nullptr);
    CloseArchiveBrowser();
    RunSteps(1);

    b = ShowArchiveBrowser(true);
    ASSERT_TRUE(b->RowsPending());
    WriteLocal("text", "zeta", "zeta", kText, FourCC("zeta"), Data("z"));
    // The event from the poll reaches the pending browser. It builds every row first and only then
    // adds zeta, so alpha and the others are still present.
    PollLocalFolder(true);
    EXPECT_FALSE(b->RowsPending());
    ASSERT_NE(b->FindRow(kText, FourCC("zeta")), nullptr);
    EXPECT_NE(b->FindRow(kText, FourCC("alph")), nullptr) << "the rows made first, the new one added";
    // The count becomes 4: alpha, beta and delta, plus the new zeta.
    EXPECT_STREQ(b->FindGroupNode(kText)->item->text, (std::string(GetTagGroupName(kText)) + " (4)").c_str());
}

// Each column reads a field of the row's fixed record. The expected offsets tile it with no gaps:
// each offset is the previous offset plus the previous size, and Location ends at 64 + 64 = 128.
TEST_F(ArchiveBrowserTest, TheTreeHasFourteenColumnsOverTheRowRecord)
{
    ArchiveBrowser* b = StartSample();
    struct Col {
        const char* title;
        u32 type, size, width, offset;
        bool hidden;
    } cols[] = {
        {"Identifier", LCT_UINT, 2, 96, 0, true},   {"Flags", LCT_UINT, 1, 96, 2, true},
        {"Type", LCT_UINT, 1, 96, 3, true},         {"Name", LCT_CHARARRAY, 32, 256, 4, false},
        {"Group", LCT_FOURCC, 4, 64, 36, true},     {"Tag", LCT_FOURCC, 4, 64, 40, false},
        {"Offset", LCT_UINT, 4, 96, 44, true},      {"Size", LCT_UINT, 4, 96, 48, false},
        {"User", LCT_UINT, 4, 64, 52, false},       {"Vers.", LCT_UINT, 2, 48, 56, false},
        {"Foundation Index", LCT_UINT, 1, 96, 58, true}, {"Owner Index", LCT_UINT, 1, 96, 59, true},
        {"Game", LCT_FOURCC, 4, 64, 60, false},     {"Location", LCT_CHARARRAY, 64, 256, 64, false},
    };
    // The column count and each column's attributes are pinned, since the cells are read straight
    // from the record at these offsets.
    ASSERT_EQ(b->tagTree->GetColumnCount(), 14u);
    for (u32 i = 0; i < 14; ++i) {
        const ListColumn* c = b->tagTree->GetColumn(i);
        EXPECT_STREQ(c->title, cols[i].title);
        EXPECT_EQ(c->type, cols[i].type) << cols[i].title;
        EXPECT_EQ(c->size, cols[i].size) << cols[i].title;
        EXPECT_EQ(c->width, cols[i].width) << cols[i].title;
        EXPECT_EQ(c->recordOffset, cols[i].offset) << cols[i].title;
        EXPECT_EQ((c->flags & LCF_HIDDEN) != 0, cols[i].hidden) << cols[i].title;
        // Every column carries the same textFlags value.
        EXPECT_EQ(c->textFlags, 262u);
    }
    // The cells read the row's own record.
    TagRow* beta = b->FindRow(kText, FourCC("beta"));
    char text[80];
    // Adding the column's offset to the TagRow's address finds the cell. The record therefore
    // starts at the start of TagRow, and offset 64 holds the Location text.
    ListWindow::FormatColumnValue(b->tagTree->GetColumn(13), reinterpret_cast<u8*>(beta) + 64, text, sizeof text);
    EXPECT_STREQ(text, "base.dat");
    // Offset 40 is the Tag field, a FourCC, which is formatted back to its four letters.
    ListWindow::FormatColumnValue(b->tagTree->GetColumn(5), reinterpret_cast<u8*>(beta) + 40, text, sizeof text);
    EXPECT_STREQ(text, "beta");
}

TEST_F(ArchiveBrowserTest, EventsUpdateRowsWithoutRebuildingTheTree)
{
    ArchiveBrowser* b = StartSample();
    // With only base.dat's rows shown, the rows added by the events below cannot come from the
    // selected entry.
    SelectEntry(b, "base.dat");
    ASSERT_EQ(AsSet(Rows(b)), (std::set<std::string>{"beta@base.dat", "gamma@base.dat"}));

    // A tag of another archive saved locally gets its row whatever is selected (a rebuild
    // would drop it again), orange.
    WriteLocal("text", "delta", "delta", kText, FourCC("delt"), Data("edited"));
    WriteLocal("text", "aardvark", "aardvark", kText, FourCC("aard"), Data("new"));
    // The poll raises the events. The single tick after it lets any follow-up work, such as
    // sorting the node's children, run before the checks.
    PollLocalFolder(true);
    RunSteps(1);
    TagRow* delta = b->FindRow(kText, FourCC("delt"));
    ASSERT_NE(delta, nullptr) << "event 1 adds the row";
    EXPECT_EQ(delta->item->color, kRowColorLocal);
    EXPECT_STREQ(delta->location, "local folder");
    ASSERT_NE(b->FindRow(kText, FourCC("aard")), nullptr);
    b->tagTree->ExpandItem(b->FindGroupNode(kText)->item);
    // After the poll the Text node's children are beta, delta and aardvark. Sorted by name,
    // aardvark comes first, and the node reads "Text (3)".
    EXPECT_EQ(b->FindGroupNode(kText)->item->firstChild, b->FindRow(kText, FourCC("aard"))->item)
        << "the node's children are sorted after the poll";
    EXPECT_STREQ(b->FindGroupNode(kText)->item->text, "Text (3)");

    // A local copy of an archive tag: the same row refreshed (event 1), then the copy deleted
    // and the row back to the archive's copy (event 2).
    TagRow* beta = b->FindRow(kText, FourCC("beta"));
    WriteLocal("text", "beta", "beta", kText, FourCC("beta"), Data("local beta"));
    PollLocalFolder(true);
    // The same TagRow object is updated in place, not replaced, so pointers held to it stay valid.
    EXPECT_EQ(b->FindRow(kText, FourCC("beta")), beta);
    EXPECT_EQ(beta->item->color, kRowColorLocal);
    // The header size becomes 10, the length of "local beta".
    EXPECT_EQ(beta->header.size, 10u);
    // With the local copy deleted, the row falls back to the archive's copy, taking its colour and
    // location "base.dat".
    ASSERT_TRUE(DeleteLocalTag(FindTag(kText, FourCC("beta"))));
    EXPECT_EQ(b->FindRow(kText, FourCC("beta")), beta);
    EXPECT_EQ(beta->item->color, kRowColorArchive);
    EXPECT_STREQ(beta->location, "base.dat");

    // A tag only in the local folder goes with its file (event 4), and its group node with
    // its last row.
    WriteLocal("scripts", "solo", "solo", kScri, FourCC("solo"), Data("s"));
    PollLocalFolder(true);
    // Under the local entry the Scripts node holds solo alone. Deleting solo therefore empties the
    // node, and the node is removed.
    SelectEntry(b, "local");
    ASSERT_NE(b->FindRow(kScri, FourCC("solo")), nullptr);
    ASSERT_TRUE(DeleteLocalTag(FindTag(kScri, FourCC("solo"))));
    EXPECT_EQ(b->FindRow(kScri, FourCC("solo")), nullptr);
    EXPECT_EQ(b->FindGroupNode(kScri), nullptr) << "an emptied node goes";

    // A new archive appears in the inactive list (event 6).
    WriteArchive(Plugins() + "new.dat", 1, {{kText, FourCC("news"), "news", Data("n")}});
    // A newly opened kind-1 archive goes to the inactive list. The active list and its current
    // item keep the user's selection.
    ASSERT_NE(OpenArchive((Plugins() + "new.dat").c_str()), nullptr);
    EXPECT_EQ(AsSet(ListTexts(b->inactiveList)), (std::set<std::string>{"old.dat", "new.dat"}));
    EXPECT_EQ(ListTexts(b->activeList)[2], "local") << "the selection is kept";
    EXPECT_STREQ(b->activeList->GetCurrentItem()->text, "local");
}

TEST_F(ArchiveBrowserTest, AnArchiveClosingTakesItsRowsAndItemAlong)
{
    ArchiveBrowser* b = StartSample();
    Archive* extra = FindArchiveByName("extra.dat");
    ASSERT_NE(b->FindRow(kText, FourCC("delt")), nullptr);
    // Unloading removes the archive's rows and its list item at once, without a tick.
    ASSERT_TRUE(UnloadArchive(extra));
    EXPECT_EQ(b->FindRow(kText, FourCC("delt")), nullptr);
    EXPECT_EQ(b->FindArchiveItem(b->activeList, extra), nullptr);
    // After a tick the combined view holds only the tags of the archives that remain and the local
    // folder.
    RunSteps(1);
    EXPECT_EQ(AsSet(Rows(b)), (std::set<std::string>{"alpha@local folder", "beta@base.dat", "gamma@base.dat"}));
}

namespace {

// A collection's data: 8 bytes whose second word is the flags, padded to size.
Bytes CollectionData(u32 flags, u32 size)
{
    // Bytes 4 to 7 hold the flags, most significant byte first. For flags 0x100: d[4]=0, d[5]=0,
    // d[6]=1, d[7]=0. The rest is zero up to size.
    Bytes d(size, 0);
    d[4] = u8(flags >> 24);
    d[5] = u8(flags >> 16);
    d[6] = u8(flags >> 8);
    d[7] = u8(flags);
    return d;
}

}  // namespace

TEST_F(ArchiveBrowserTest, DisabledRowsAreGreyedAndDoNotOpen)
{
    const u32 kMesh = FourCC("mesh"), k256 = FourCC(".256");
    // The two meshes differ only in WriteLocal's last argument, 10 or 11, which the case names
    // below call the mesh version.
    WriteLocal("meshes", "old", "old", kMesh, FourCC("mold"), Data("m"), 0, 10);
    WriteLocal("meshes", "new", "new", kMesh, FourCC("mnew"), Data("m"), 0, 11);
    // The argument after the data ends up as the header's user value (0x100 or 0x4), as the User
    // column checks show.
    WriteLocal("collections", "map", "map", k256, FourCC("cmap"), Data("c"), 0x100);
    WriteLocal("collections", "plain", "plain", k256, FourCC("cpla"), Data("c"), 0x4);
    // The flag sits only in the data here. At 64 bytes the data is not read, so the row stays
    // enabled and User reads 0.
    WriteLocal("collections", "small", "small", k256, FourCC("csma"), CollectionData(0x100, 64));
    // At 0x120000 bytes the data is read. The flags word from the data then appears as User (0x100
    // or 0x1) and decides whether the row is disabled.
    WriteArchive(Tags() + "big.dat", 2,
                 {{k256, FourCC("cbig"), "bigmap", CollectionData(0x100, 0x120000)},
                  {k256, FourCC("cbok"), "bigok", CollectionData(0x1, 0x120000)}});
    ArchiveBrowser* b = Start();

    struct Case {
        const char* what;
        u32 group, tag;
        bool disabled;
        u32 user;
    } cases[] = {
        {"mesh version 10", kMesh, FourCC("mold"), true, 0},
        {"mesh version 11", kMesh, FourCC("mnew"), false, 0},
        {"colour map by its header", k256, FourCC("cmap"), true, 0x100},
        {"other user bits", k256, FourCC("cpla"), false, 0x4},
        {"small collection: data not read", k256, FourCC("csma"), false, 0},
        {"large colour map by its data", k256, FourCC("cbig"), true, 0x100},
        {"large collection without the bit", k256, FourCC("cbok"), false, 0x1},
    };
    for (const Case& c : cases) {
        TagRow* row = b->FindRow(c.group, c.tag);
        ASSERT_NE(row, nullptr) << c.what;
        EXPECT_EQ(row->disabled != 0, c.disabled) << c.what;
        EXPECT_EQ(row->header.user, c.user) << c.what << ": the User column";
        u32 base = HasLocalCopy(row->entry) ? kRowColorLocal : kRowColorArchive;
        // A disabled row is drawn in the darkened form of the colour it would otherwise have,
        // local or archive.
        EXPECT_EQ(row->item->color, c.disabled ? DarkenColor(base) : base) << c.what;
        opened.clear();
        // Activating a row opens it only when it is enabled, so opened holds one entry or none.
        b->tagTree->ActivateItem(row->item);
        EXPECT_EQ(opened.size(), c.disabled ? 0u : 1u) << c.what;
    }
    // Ctrl+O opens the enabled rows of a selection only.
    SelectRows(b, {b->FindRow(kMesh, FourCC("mold")), b->FindRow(kMesh, FourCC("mnew"))});
    opened.clear();
    Window::SetFocus(b->tagTree, FOCUS_PROGRAM);
    Key(LIBKEY_LEFT_CONTROL);
    // With both meshes selected, Ctrl+O skips the disabled version-10 mesh and opens only mnew.
    Tap('O');
    Key(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
    Run();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->tag, FourCC("mnew"));
}

TEST_F(ArchiveBrowserTest, ALargeCollectionIsReadOnceAndKeepsItsFlagWhenItCannotBeRead)
{
    const u32 k256 = FourCC(".256");
    WriteArchive(Tags() + "big.dat", 2, {{k256, FourCC("cbig"), "bigmap", CollectionData(0x100, 0x120000)}});
    ArchiveBrowser* b = Start();
    TagRow* row = b->FindRow(k256, FourCC("cbig"));
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(row->disabled);
    // With the archive file gone, a refresh uses what was read; a changed copy that cannot be
    // read leaves the flag as it was.
    std::filesystem::remove(Tags() + "big.dat");
    // The rebuild reuses the value already read, so the row keeps both the disabled flag and User
    // 0x100.
    b->RebuildTagTree();
    row = b->FindRow(k256, FourCC("cbig"));
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(row->disabled);
    EXPECT_EQ(row->header.user, 0x100u);
    // Clearing probed forces UpdateRowDisabled to read the data again. That read fails, and the
    // flag stays as it was.
    row->probed = 0;
    b->UpdateRowDisabled(row);
    EXPECT_TRUE(row->disabled);
}

TEST_F(ArchiveBrowserTest, HiddenGroupsShowUnderDarkerNodesWithCtrlT)
{
    ArchiveBrowser* b = StartSample();
    EXPECT_EQ(b->FindGroupNode(kSoun), nullptr);
    Window::SetFocus(b->tagTree, FOCUS_PROGRAM);
    Key(LIBKEY_LEFT_CONTROL);
    // Ctrl+T on the tree toggles hidden groups. ToggleHiddenGroups below switches them off again.
    Tap('T');
    Key(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
    Run();
    TagGroupNode* sounds = b->FindGroupNode(kSoun);
    ASSERT_NE(sounds, nullptr);
    EXPECT_STREQ(sounds->item->text, "Sounds (1)");
    // A hidden group's node is drawn in the darkened form of the plain white used by the Text
    // node.
    EXPECT_EQ(sounds->item->color, DarkenColor(0xFFFFFFFFu));
    EXPECT_EQ(b->FindGroupNode(kText)->item->color, 0xFFFFFFFFu);
    TagRow* noise = b->FindRow(kSoun, FourCC("nois"));
    ASSERT_NE(noise, nullptr);
    // Rows of a hidden group are disabled even though they are shown.
    EXPECT_TRUE(noise->disabled) << "no editor opens it";
    b->ToggleHiddenGroups();
    EXPECT_EQ(b->FindGroupNode(kSoun), nullptr);
}

TEST_F(ArchiveBrowserTest, WorkingSets)
{
    struct Case {
        const char* what;
        const char* stored;  // null: none
        std::vector<std::string> active;
    } cases[] = {
        {"none stored: the default set", nullptr, {"a2.dat", "a3.dat", "a6.dat"}},
        {"a stored set", "a1.dat;a3.dat;", {"a3.dat", "a1.dat"}},
        {"naming no loaded archive", "gone.dat;", {}},
    };
    for (const Case& c : cases) {
        // Preferences are cleared for each case, and the root path is set again, so one case's
        // stored set cannot leak into the next.
        ResetPrefs();
        SetVornPath(root.c_str());
        if (c.stored) SetPrefString("CodexWorkingSet", c.stored);
        // One archive of each kind, each with its own tag id: FourCC("t000") plus k.
        for (u32 k : {1u, 2u, 3u, 6u})
            WriteArchive(Tags() + "a" + std::to_string(k) + ".dat", k,
                         {{kText, FourCC("t000") + k, ("t" + std::to_string(k)).c_str(), Data("x")}});
        ArchiveBrowser* b = Start();
        std::vector<std::string> active = ListTexts(b->activeList);
        // Drops the fixed combined, foundation and local entries, leaving only the active
        // archives.
        active.erase(active.begin(), active.begin() + 3);
        // The comparison ignores order, so the order in which a stored set lists its archives is
        // not checked here.
        EXPECT_EQ(AsSet(active), AsSet(c.active)) << c.what;
        // a1 (kind 1) is active only when a stored set names it. a2 is active only under the
        // default set.
        for (Archive* a : {FindArchiveByName("a1.dat"), FindArchiveByName("a2.dat")})
            EXPECT_EQ(IsArchiveActive(a), std::find(c.active.begin(), c.active.end(), GetArchiveName(a)) !=
                                              c.active.end())
                << c.what;
        // The browser is closed, and the codex with it, so the next case loads its archives again
        // from a clean state.
        CloseArchiveBrowser();
        RunSteps(1);
        ASSERT_TRUE(CloseCodex());
    }
}

TEST_F(ArchiveBrowserTest, ArchivesMoveBetweenTheListsAndTheSetIsSaved)
{
    ArchiveBrowser* b = StartSample();
    // The saved set lists the active archives in list order, each followed by a semicolon.
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;extra.dat;");

    b->activeList->DeselectAllExcept(nullptr);
    b->activeList->SelectItem(b->FindArchiveItem(b->activeList, FindArchiveByName("extra.dat")), 0);
    // Moving the selected archive away deactivates it and drops it from the saved set. The tree
    // goes back to "combined", and delta's row goes.
    b->MoveSelectedArchives(b->activeList);
    EXPECT_FALSE(IsArchiveActive(FindArchiveByName("extra.dat")));
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;");
    EXPECT_STREQ(b->activeList->GetCurrentItem()->text, "combined");
    EXPECT_EQ(b->FindRow(kText, FourCC("delt")), nullptr);
    EXPECT_EQ(AsSet(ListTexts(b->inactiveList)), (std::set<std::string>{"extra.dat", "old.dat"}));
    // The inactive list is sorted by name, so extra.dat comes before old.dat.
    EXPECT_EQ(ListTexts(b->inactiveList)[0], "extra.dat") << "sorted";

    b->inactiveList->DeselectAllExcept(nullptr);
    b->inactiveList->SelectItem(b->FindArchiveItem(b->inactiveList, FindArchiveByName("old.dat")), 0);
    // The menu command moves the archive the other way. The one that arrives is selected, and its
    // tags get rows.
    b->RunArchiveMenuCommand(b->inactiveList, kBrowserMoveSelection);
    EXPECT_TRUE(IsArchiveActive(FindArchiveByName("old.dat")));
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;old.dat;");
    EXPECT_NE(b->FindRow(kText, FourCC("omeg")), nullptr);
    ListItem* oldItem = b->FindArchiveItem(b->activeList, FindArchiveByName("old.dat"));
    ASSERT_NE(oldItem, nullptr);
    EXPECT_TRUE(oldItem->flags & LIF_SELECTED) << "the arrival is selected";

    // Restoring the default set reactivates extra.dat and deactivates old.dat, following the kind
    // defaults.
    b->RunArchiveMenuCommand(b->activeList, kBrowserDefaultWorkingSet);
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;extra.dat;");
    EXPECT_FALSE(IsArchiveActive(FindArchiveByName("old.dat")));
}

TEST_F(ArchiveBrowserTest, AddArchivesActivatesWhatOpensAndSkipsTheRest)
{
    ArchiveBrowser* b = StartSample();
    WriteArchive(root + "elsewhere/more.dat", 1, {{kText, FourCC("more"), "more", Data("m")}});
    WriteBytes(root + "elsewhere/notes.txt", Data("not an archive"));
    ScopedDynArray<String> paths;
    paths.Push(String((root + "elsewhere/notes.txt").c_str()));
    paths.Push(String((root + "elsewhere/more.dat").c_str()));
    // notes.txt does not open as an archive and is skipped. more.dat is opened, activated,
    // appended to the saved set and listed last.
    AddArchives(paths);
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;extra.dat;more.dat;");
    EXPECT_EQ(ListTexts(b->activeList).back(), "more.dat");
    EXPECT_NE(b->FindRow(kText, FourCC("more")), nullptr);
    EXPECT_EQ(b->adding, 0u);
    // Five archives: the four of the sample plus more.dat.
    EXPECT_EQ(GetArchiveCount(), 5u);
}

// Another spelling of a loaded archive's path (the absolute one of "./tags/x", a link to it,
// "." and ".." in it) names the same archive: it is not loaded, listed or saved twice.
TEST_F(ArchiveBrowserTest, AnArchiveAddedAgainUnderAnotherSpellingIsListedOnce)
{
    ArchiveBrowser* b = StartSample();
    std::filesystem::create_directories(root + "elsewhere");
    std::filesystem::create_symlink(Tags() + "base.dat", root + "elsewhere/link.dat");
    const std::string spellings[] = {Tags() + "./base.dat", root + "elsewhere/../tags/base.dat",
                                     root + "elsewhere/link.dat", root + "/tags//base.dat"};
    // Each spelling resolves to base.dat, which is already loaded. The archive count, the list and
    // the saved set stay as they were.
    for (const std::string& spelling : spellings) {
        ScopedDynArray<String> paths;
        paths.Push(String(spelling.c_str()));
        AddArchives(paths);
        EXPECT_EQ(GetArchiveCount(), 4u) << spelling;
        EXPECT_EQ(ListTexts(b->activeList), (std::vector<std::string>{"combined", "foundation", "local", "found.dat",
                                                                      "base.dat", "extra.dat"}))
            << spelling;
        EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;extra.dat;") << spelling;
    }
    // An inactive archive added again under another spelling is activated, not doubled.
    ScopedDynArray<String> paths;
    paths.Push(String((root + "elsewhere/../plugins/old.dat").c_str()));
    // old.dat was inactive. Added again under another path, it moves to the active list instead of
    // being loaded a second time.
    AddArchives(paths);
    EXPECT_EQ(GetArchiveCount(), 4u);
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;extra.dat;old.dat;");
    EXPECT_TRUE(ListTexts(b->inactiveList).empty());
}

// A working set that names an archive twice (as an earlier version could save it) activates
// it once and is saved back with it once.
TEST_F(ArchiveBrowserTest, AWorkingSetNamingAnArchiveTwiceIsReadWithItOnce)
{
    SetPrefString("CodexWorkingSet", "base.dat;found.dat;base.dat;");
    ArchiveBrowser* b = StartSample();
    EXPECT_EQ(ListTexts(b->activeList),
              (std::vector<std::string>{"combined", "foundation", "local", "found.dat", "base.dat"}));
    // The set is saved in list order, found.dat before base.dat, whatever order the stored string
    // used.
    EXPECT_EQ(WorkingSetPref(), "found.dat;base.dat;");
    ScopedDynArray<Archive*> back;
    ASSERT_TRUE(LoadWorkingSet("CodexWorkingSet", &back));
    EXPECT_EQ(back.count, 2u);
    SetPrefString("CodexWorkingSet", "base.dat;base.dat;");
    // Empties the array, so the next load's count reflects only what it adds.
    back.ResizeRaw(0);
    ASSERT_TRUE(LoadWorkingSet("CodexWorkingSet", &back));
    ASSERT_EQ(back.count, 1u);
    EXPECT_STREQ(GetArchiveName(back[0]), "base.dat");
    ScopedDynArray<Archive*> twice;
    twice.Push(back[0]);
    twice.Push(back[0]);
    // The duplicate entry in the array is written only once.
    SaveWorkingSet("CodexWorkingSet", twice);
    EXPECT_EQ(WorkingSetPref(), "base.dat;");
}

TEST_F(ArchiveBrowserTest, WorkingSetNamesThePreferenceFileCannotCarryAreLeftOut)
{
    const char* names[] = {"good.dat", "semi;colon.dat", "quote\".dat", "tab\tname.dat", "fine two.dat"};
    // Three of the names contain a semicolon, a quote or a tab, which the preference file cannot
    // carry as a set entry. All five are kind 2 and start active.
    for (const char* n : names) WriteArchive(Tags() + n, 2, {{kText, FourCC("tt00"), "t", Data("x")}});
    ArchiveBrowser* b = Start();
    (void)b;
    // Through the file's own text form, as a restart reads it.
    String saved = PrefStore::Global().Serialize();
    ResetPrefs();
    ASSERT_TRUE(PrefStore::Global().Parse(saved.c_str(), saved.Length()));
    ScopedDynArray<Archive*> back;
    ASSERT_TRUE(LoadWorkingSet("CodexWorkingSet", &back));
    std::set<std::string> got;
    for (Archive* a : back) got.insert(GetArchiveName(a));
    EXPECT_EQ(got, (std::set<std::string>{"good.dat", "fine two.dat"}));
    // Each of the three names left out logs one message.
    EXPECT_EQ(std::count_if(logs.begin(), logs.end(),
                            [](const std::string& l) { return l.find("left out of the working set") != l.npos; }),
              3);
}
