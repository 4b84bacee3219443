/*
 * Tests a folder watcher that keeps a snapshot of one folder's entries and, at each
 * PollFolderWatches, hands a callback a folder-level report followed by per-entry removals,
 * changes and additions. Each test gets a fresh folder under a mkdtemp root in SetUp and changes
 * it with plain POSIX calls. It polls through Poll(), which collects the callback's reports in the
 * fixture's Recorder, and compares them with the expected lists. A rewrite that must show as a
 * change is preceded by WaitForTheFileClockToMoveOn, since the watcher is expected to compare
 * write times. Tests that need a quiet poll or a shared descriptor skip when no notification is
 * open. TearDown frees the watches, turns notifications back on and expects the descriptor closed.
 */
#include "foundation/FolderWatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"

namespace {

// Overwrites the file's bytes in place: same size, same inode, the folder untouched.
void RewriteInPlace(const std::string& path, const std::string& bytes)
{
    // No O_CREAT, so the file must already exist, and no O_TRUNC, so bytes shorter than the old
    // content would leave its tail behind; every caller passes as many bytes as the file holds.
    int fd = open(path.c_str(), O_WRONLY);
    ASSERT_GE(fd, 0) << path;
    // pwrite may write fewer bytes than asked, so the count is compared with the full size; a
    // failed ASSERT here returns from this helper only, not from the calling test.
    ASSERT_EQ(pwrite(fd, bytes.data(), bytes.size(), 0), ssize_t(bytes.size()));
    ASSERT_EQ(close(fd), 0);
}

// The write time a file written now gets.
struct timespec WriteTimeNow(const std::string& scratch)
{
    // Writing the scratch file stamps it with the file system's current write time, which stat
    // reads back with nanoseconds from st_mtim.
    WriteFile(scratch, "x");
    struct stat st = {};
    // EXPECT rather than ASSERT, because gtest's ASSERT macros need a void function; on failure st
    // stays zeroed and {0, 0} is returned.
    EXPECT_EQ(stat(scratch.c_str(), &st), 0) << scratch;
    return st.st_mtim;
}

// One callback report: its code and the entry's name. operator== lets gtest compare whole vectors
// of them, and operator<< prints them when a comparison fails.
struct Report {
    u32 code;
    std::string name;  // empty for the folder codes
    bool operator==(const Report& o) const { return code == o.code && name == o.name; }
};

std::ostream& operator<<(std::ostream& os, const Report& r)
{
    return os << "{" << r.code << ", \"" << r.name << "\"}";
}

// Passed to the poll as its void* context. reports and watches grow together, so index i of both
// belongs to the same callback. nextMark starts at 100, which is why the mark test expects 100,
// 101 and then 102.
struct Recorder {
    std::vector<Report> reports;
    std::vector<FolderWatch*> watches;  // which watch each report came from
    u32 nextMark = 100;
    bool markAdditions = false;
};

// Matches the callback type; the first argument goes unused here. Every entry must carry its
// watch's folder with one trailing slash. With markAdditions set, each added entry gets the next
// mark, so a later poll shows whether a kept entry still holds the mark it was given.
void Record(DynArray<FolderWatch*>*, u32 code, void* context, FolderWatch* watch, FolderWatchEntry* entry)
{
    Recorder* r = static_cast<Recorder*>(context);
    if (entry) {
        EXPECT_EQ(std::string(entry->folder.c_str()), std::string(watch->folder.c_str()) + "/");
        if (r->markAdditions && (code == kWatchFileAdded || code == kWatchFolderAdded)) entry->mark = r->nextMark++;
    }
    // Folder-level codes come without an entry and are recorded with an empty name.
    r->reports.push_back(Report{code, entry ? entry->name.c_str() : ""});
    r->watches.push_back(watch);
}

class FolderWatchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp rewrites the XXXXXX in place, so the pattern has to be a writable array and not
        // a string literal.
        char pattern[] = "/tmp/tavik-watch-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        // The watched folder sits one level below root, so tests can remove, rename or replace it
        // while scratch files, a moved copy and other watched folders stay beside it in root.
        folder = root + "/local";
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    }
    void TearDown() override
    {
        // The watches are freed first so the descriptor can close. Then notifications are switched
        // back on, since several tests turn them off and the switch is a free function that takes
        // no watch, so its setting outlives a single test.
        FreeFolderWatches(&watches);
        SetFolderWatchNotifications(1);
        EXPECT_EQ(FolderWatchNotificationsOpen(), 0);
        RemoveTree(root);
    }
    std::string In(const std::string& name) const { return folder + "/" + name; }
    std::vector<Report> Poll()
    {
        // Both vectors are cleared so that the result holds only this poll's reports.
        recorder.reports.clear();
        recorder.watches.clear();
        PollFolderWatches(&watches, Record, &recorder);
        return recorder.reports;
    }
    // Whether the watcher has a change notification; without one every poll rescans, and
    // tests that expect a quiet poll cannot hold.
    bool Notified() const { return FolderWatchNotificationsOpen() != 0; }
    // Returns once the file system's clock has moved on from every write made so far, so that
    // a file rewritten next carries another write time than the watch saw (that clock moves
    // in steps of a few milliseconds). A scratch file beside the watched folders shows it.
    void WaitForTheFileClockToMoveOn()
    {
        const std::string scratch = root + "/clock";
        const struct timespec first = WriteTimeNow(scratch);
        // Each try compares the whole timespec, seconds and nanoseconds, with the first stamp.
        // With a 1 ms pause per try, 200000 tries come to at least 200 seconds.
        for (long tries = 0;; ++tries) {
            const struct timespec now = WriteTimeNow(scratch);
            if (now.tv_sec != first.tv_sec || now.tv_nsec != first.tv_nsec) break;
            // A guard against a clock that stands still, some minutes of tries.
            ASSERT_LT(tries, 200000) << "the file system's write time never moved on";
            struct timespec pause = {0, 1000000L};
            nanosleep(&pause, nullptr);
        }
    }

    std::string root, folder;
    // Starts with count 0 and data null, the same state the freeing test expects FreeFolderWatches
    // to leave.
    DynArray<FolderWatch*> watches = {};
    Recorder recorder;
};

typedef std::vector<Report> Reports;

TEST_F(FolderWatchTest, AWatchWithoutSnapshotReportsEveryEntryAddedInNaturalOrder)
{
    // The names differ between byte order and natural order: by bytes "B" < "a" and "file10" <
    // "file2". The expected list puts a before B and file2 before file10, and it leaves out
    // Thumbs.db.
    for (const char* name : {"file10", "file2", "B", "a"}) WriteFile(In(name), "x");
    ASSERT_EQ(mkdir(In("dir3").c_str(), 0777), 0);
    WriteFile(In("Thumbs.db"), "skipped");
    // A last argument of 1 takes no snapshot, so the first poll reports the folder as appeared and
    // every entry in it as added.
    AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanAppeared, ""},
                               {kWatchFileAdded, "a"},
                               {kWatchFileAdded, "B"},
                               {kWatchFolderAdded, "dir3"},
                               {kWatchFileAdded, "file2"},
                               {kWatchFileAdded, "file10"}}));
    if (!Notified()) GTEST_SKIP() << "inotify is not available here: every poll rescans";
    // With a notification open and nothing changed since the last poll, a poll gives no report at
    // all.
    EXPECT_EQ(Poll(), Reports{});
}

TEST_F(FolderWatchTest, ASnapshotWatchReportsOnlyWhatChangedSinceIt)
{
    WriteFile(In("kept"), "x");
    // A last argument of 0 takes the snapshot at once, so entries is filled and existed is 1
    // before any poll; the third argument comes back as owner.
    FolderWatch* watch = AddFolderWatch(&watches, folder.c_str(), this, 0);
    EXPECT_EQ(watch->owner, this);
    EXPECT_EQ(watch->existed, 1u);
    ASSERT_EQ(watch->entries.count, 1u);
    EXPECT_STREQ(watch->entries[0]->folder.c_str(), (folder + "/").c_str());
    // Without a notification this poll would rescan and report kWatchRescanChanged, so the quiet
    // check runs only when one is open.
    if (Notified()) {
        EXPECT_EQ(Poll(), Reports{});
    }
    WriteFile(In("new"), "y");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileAdded, "new"}}));
}

TEST_F(FolderWatchTest, ReportsRemovalsThenChangesThenAdditionsEachInNaturalOrder)
{
    for (const char* name : {"r10", "r2", "c10", "c2", "same"}) WriteFile(In(name), "old");
    ASSERT_EQ(mkdir(In("rdir").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(In("cdir").c_str(), 0777), 0);
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    // Without the wait, c10 and c2 could be rewritten within the same clock step as the snapshot.
    WaitForTheFileClockToMoveOn();

    ASSERT_EQ(unlink(In("r10").c_str()), 0);
    ASSERT_EQ(unlink(In("r2").c_str()), 0);
    ASSERT_EQ(rmdir(In("rdir").c_str()), 0);
    WriteFile(In("c10"), "newer");
    WriteFile(In("c2"), "newer");
    // Writing inside cdir changes cdir's own write time, and that is what makes it a folder
    // change; no report names the file inside it.
    WriteFile(In("cdir/inside"), "changes the folder's time");
    WriteFile(In("a20"), "x");
    WriteFile(In("a3"), "x");
    ASSERT_EQ(mkdir(In("adir").c_str(), 0777), 0);

    // Removals come first, then changes, then additions. Within each group numbers compare by
    // value, so r2 comes before r10 and a3 before a20.
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""},
                               {kWatchFolderRemoved, "rdir"},
                               {kWatchFileRemoved, "r2"},
                               {kWatchFileRemoved, "r10"},
                               {kWatchFolderChanged, "cdir"},
                               {kWatchFileChanged, "c2"},
                               {kWatchFileChanged, "c10"},
                               {kWatchFolderAdded, "adir"},
                               {kWatchFileAdded, "a3"},
                               {kWatchFileAdded, "a20"}}));
}

TEST_F(FolderWatchTest, ASameSizeRewriteWithinOneSecondIsSeen)
{
    WriteFile(In("other"), "1234");
    WriteFile(In("tag"), "aaaa");
    // The snapshot taken here holds tag's size and write time. The rewrite keeps the size, and the
    // test checks that the folder's own status is unchanged, so the report must come from tag's
    // own write time.
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    FileInfo before;
    // StatPath returns 1 when it succeeds.
    ASSERT_EQ(StatPath(&before, folder.c_str()), 1);
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("tag"), "bbbb");
    FileInfo after;
    ASSERT_EQ(StatPath(&after, folder.c_str()), 1);
    // The folder's own status says nothing about a rewrite in place.
    EXPECT_EQ(after.modifyTime, before.modifyTime);
    EXPECT_EQ(after.modifyNanos, before.modifyNanos);
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileChanged, "tag"}}));
}

TEST_F(FolderWatchTest, KeptEntriesCarryTheirMarkOver)
{
    recorder.markAdditions = true;
    WriteFile(In("one"), "1");
    WriteFile(In("two"), "2");
    FolderWatch* watch = AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    // The first poll adds one and then two in natural order, marking them 100 and 101.
    Poll();
    ASSERT_EQ(watch->entries.count, 2u);
    EXPECT_EQ(watch->entries[0]->mark, 100u);
    EXPECT_EQ(watch->entries[1]->mark, 101u);
    WaitForTheFileClockToMoveOn();
    WriteFile(In("two"), "22");
    WriteFile(In("three"), "3");
    // two is changed and three is added, so three takes mark 102. The entries then sort as one,
    // three, two: one keeps 100, three holds 102, and two keeps 101 although it changed.
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileChanged, "two"}, {kWatchFileAdded, "three"}}));
    ASSERT_EQ(watch->entries.count, 3u);
    EXPECT_STREQ(watch->entries[0]->name.c_str(), "one");
    EXPECT_EQ(watch->entries[0]->mark, 100u);
    EXPECT_EQ(watch->entries[1]->mark, 102u);
    EXPECT_EQ(watch->entries[2]->mark, 101u);
}

// Natural order calls file7 and file007 equal, and Tag and tag too; the snapshot must still hold
// all four as separate entries. The test sorts the two additions because it does not fix their
// order.
TEST_F(FolderWatchTest, NamesThatOnlyNaturalOrderCallsEqualAreTrackedApart)
{
    WriteFile(In("file7"), "x");
    WriteFile(In("Tag"), "x");
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    WriteFile(In("file007"), "y");
    WriteFile(In("tag"), "y");
    Reports got = Poll();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], (Report{kWatchRescanChanged, ""}));
    std::vector<std::string> added = {got[1].name, got[2].name};
    std::sort(added.begin(), added.end());
    EXPECT_EQ(added, (std::vector<std::string>{"file007", "tag"}));
    EXPECT_EQ(got[1].code, kWatchFileAdded);
    EXPECT_EQ(got[2].code, kWatchFileAdded);

    ASSERT_EQ(unlink(In("file7").c_str()), 0);
    // Only file7 may be reported removed. If entries were matched by natural order alone, file007
    // could be taken for it.
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileRemoved, "file7"}}));
}

TEST_F(FolderWatchTest, AFolderThatDisappearsReportsRemovalsThenGoneAndReturnsAsAppeared)
{
    WriteFile(In("b"), "x");
    WriteFile(In("a"), "x");
    ASSERT_EQ(mkdir(In("sub").c_str(), 0777), 0);
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    RemoveTree(folder);
    // No rescan report comes first here: every entry is reported removed in natural order, and
    // kWatchFolderGone comes last.
    EXPECT_EQ(Poll(), (Reports{{kWatchFileRemoved, "a"},
                               {kWatchFileRemoved, "b"},
                               {kWatchFolderRemoved, "sub"},
                               {kWatchFolderGone, ""}}));
    // The gone folder leaves the watch with no entries and existed 0, and the next polls stay
    // quiet until the folder returns.
    EXPECT_EQ(watches[0]->existed, 0u);
    EXPECT_EQ(watches[0]->entries.count, 0u);
    EXPECT_EQ(Poll(), Reports{});
    EXPECT_EQ(Poll(), Reports{});

    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    WriteFile(In("c"), "x");
    // The new folder is reported as appeared, and its one file as added.
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanAppeared, ""}, {kWatchFileAdded, "c"}}));
    // Watched again: a rewrite in place of the returned folder is seen.
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("c"), "y");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileChanged, "c"}}));
}

TEST_F(FolderWatchTest, AFolderReplacedBetweenPollsIsWatchedAgain)
{
    WriteFile(In("kept"), "same");
    WriteFile(In("gone"), "x");
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    // The old folder is renamed away and a new one is made at the same path. The same bytes are
    // then written to kept, so the test only requires the rescan report first and the removal of
    // gone.
    ASSERT_EQ(rename(folder.c_str(), (root + "/moved").c_str()), 0);
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    WriteFile(In("kept"), "same");
    Reports got = Poll();
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got[0], (Report{kWatchRescanChanged, ""}));
    EXPECT_NE(std::find(got.begin(), got.end(), Report{kWatchFileRemoved, "gone"}), got.end());

    // The notification follows the new folder, not the one moved away.
    WriteFile(root + "/moved/noise", "x");
    // A write in the moved folder must go unreported; this can only be checked while a
    // notification is open.
    if (Notified()) {
        EXPECT_EQ(Poll(), Reports{});
    }
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("kept"), "SAME");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileChanged, "kept"}}));
}

TEST_F(FolderWatchTest, AMissingFolderIsQuietUntilItAppears)
{
    std::string later = root + "/later";
    // The path does not exist yet, so existed is 0 and polls stay quiet.
    FolderWatch* watch = AddFolderWatch(&watches, later.c_str(), nullptr, 0);
    EXPECT_EQ(watch->existed, 0u);
    EXPECT_EQ(Poll(), Reports{});
    ASSERT_EQ(mkdir(later.c_str(), 0777), 0);
    WriteFile(later + "/x", "1");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanAppeared, ""}, {kWatchFileAdded, "x"}}));
    // A file standing where the folder should be is no folder.
    RemoveTree(later);
    WriteFile(later, "not a folder");
    // A plain file at the path counts as no folder: the entry x is reported removed, then the
    // folder as gone.
    EXPECT_EQ(Poll(), (Reports{{kWatchFileRemoved, "x"}, {kWatchFolderGone, ""}}));
    EXPECT_EQ(Poll(), Reports{});
}

TEST_F(FolderWatchTest, WatchesShareOneDescriptorAndPollInListOrder)
{
    std::string second = root + "/second";
    ASSERT_EQ(mkdir(second.c_str(), 0777), 0);
    // again watches the same folder as a. Each watch reports its own rescan and entries, in list
    // order: a, b, again.
    FolderWatch* a = AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    FolderWatch* b = AddFolderWatch(&watches, second.c_str(), nullptr, 0);
    FolderWatch* again = AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    if (!Notified()) GTEST_SKIP() << "inotify is not available here";
    WriteFile(second + "/s", "1");
    WriteFile(In("f"), "1");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""},
                               {kWatchFileAdded, "f"},
                               {kWatchRescanChanged, ""},
                               {kWatchFileAdded, "s"},
                               {kWatchRescanChanged, ""},
                               {kWatchFileAdded, "f"}}));
    // The parallel watches vector shows which watch sent each report.
    EXPECT_EQ(recorder.watches, (std::vector<FolderWatch*>{a, a, b, b, again, again}));

    // Dropping one of two watches of a folder leaves the other one notified.
    delete again;
    watches.count = 2;
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("f"), "2");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}, {kWatchFileChanged, "f"}}));
}

TEST_F(FolderWatchTest, AnOverflowedQueueMarksEveryWatchChanged)
{
    std::string busy = root + "/busy";
    ASSERT_EQ(mkdir(busy.c_str(), 0777), 0);
    WriteFile(In("quiet"), "aaaa");
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    AddFolderWatch(&watches, busy.c_str(), nullptr, 0);
    if (!Notified()) GTEST_SKIP() << "inotify is not available here";
    Poll();
    // 16384 is used when the kernel limit cannot be read from /proc.
    int limit = 16384;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(f, "%d", &limit) != 1) limit = 16384;
        fclose(f);
    }
    // Filling a longer queue one write at a time would take too long.
    if (limit > 200000) GTEST_SKIP() << "event queue too long to fill quickly";
    // Writes to two files in turn: equal events in a row would be merged into one.
    int fds[2] = {open((busy + "/noise1").c_str(), O_CREAT | O_WRONLY, 0644),
                  open((busy + "/noise2").c_str(), O_CREAT | O_WRONLY, 0644)};
    ASSERT_GE(fds[0], 0);
    ASSERT_GE(fds[1], 0);
    // Ten writes past the limit make sure the queue overflows. Alternating the descriptor keeps
    // two equal events from following each other.
    for (int i = 0; i < limit + 10; ++i) ASSERT_EQ(write(fds[i & 1], "x", 1), 1);
    ASSERT_EQ(close(fds[0]), 0);
    ASSERT_EQ(close(fds[1]), 0);
    // Its event is lost behind the overflow; only the overflow tells the watch.
    WaitForTheFileClockToMoveOn();
    // This rewrite comes after the overflow, so its own event cannot be queued.
    RewriteInPlace(In("quiet"), "bbbb");
    Reports got = Poll();
    // folder is first in the list, so its reports lead; busy's reports follow and their number is
    // not fixed.
    ASSERT_GE(got.size(), 2u);
    EXPECT_EQ(got[0], (Report{kWatchRescanChanged, ""}));
    EXPECT_EQ(got[1], (Report{kWatchFileChanged, "quiet"}));
}

TEST_F(FolderWatchTest, FreeingTheLastWatchClosesTheDescriptor)
{
    // Two watches of one folder, one with a snapshot and one without; the poll has them both use
    // the notification before they are freed.
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    Poll();
    FreeFolderWatches(&watches);
    EXPECT_EQ(watches.count, 0u);
    // After freeing, the array is back to empty with no storage, and TearDown's later free then
    // finds nothing to do.
    EXPECT_EQ(watches.data, nullptr);
    EXPECT_EQ(FolderWatchNotificationsOpen(), 0);
}

TEST_F(FolderWatchTest, WithoutNotificationsEveryPollRescansAndStillSeesEveryChange)
{
    // Turned off before any watch is added, so no descriptor is ever opened.
    SetFolderWatchNotifications(0);
    WriteFile(In("tag"), "aaaa");
    WriteFile(In("gone"), "x");
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    EXPECT_EQ(FolderWatchNotificationsOpen(), 0);
    // Even with nothing changed, a poll without a notification rescans and says so.
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""}}));
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("tag"), "bbbb");
    ASSERT_EQ(unlink(In("gone").c_str()), 0);
    WriteFile(In("new"), "x");
    EXPECT_EQ(Poll(), (Reports{{kWatchRescanChanged, ""},
                               {kWatchFileRemoved, "gone"},
                               {kWatchFileChanged, "tag"},
                               {kWatchFileAdded, "new"}}));
    RemoveTree(folder);
    // Removals come in natural order, new before tag, and kWatchFolderGone follows them.
    EXPECT_EQ(Poll(), (Reports{{kWatchFileRemoved, "new"}, {kWatchFileRemoved, "tag"}, {kWatchFolderGone, ""}}));
    EXPECT_EQ(Poll(), Reports{});
}

// The heads a listing reads: every reported file that holds them, while its report lasts.
void RecordHead(DynArray<FolderWatch*>* watches, u32 code, void* context, FolderWatch* watch, FolderWatchEntry* entry)
{
    // Records the report as Record does, then appends "=" and the head bytes to its name; an entry
    // without a head keeps its bare name.
    Record(watches, code, context, watch, entry);
    if (!entry) return;
    Recorder* r = static_cast<Recorder*>(context);
    r->reports.back().name += entry->head ? "=" + std::string(reinterpret_cast<char*>(entry->head), entry->headSize) : "";
}

TEST_F(FolderWatchTest, AListingReadsTheHeadsOfTheFilesItReportsAddedOrChanged)
{
    SetFolderWatchNotifications(0);  // every poll lists the folder
    WriteFile(In("long"), "abcdefgh");
    WriteFile(In("short"), "abc");
    WriteFile(In("kept"), "12345");
    ASSERT_EQ(mkdir(In("dir").c_str(), 0777), 0);
    ASSERT_EQ(mkfifo(In("pipe").c_str(), 0644), 0);
    FolderWatch* watch = AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    // Set before the first poll, so the opening listing already reads heads of this length.
    watch->headBytes = 4;
    recorder.reports.clear();
    PollFolderWatches(&watches, RecordHead, &recorder);
    // With a 4-byte head, kept and long show their first four bytes. short, at 3 bytes, gets no
    // head. The fifo pipe and the folder dir get none either.
    EXPECT_EQ(recorder.reports, (Reports{{kWatchRescanAppeared, ""},
                                         {kWatchFolderAdded, "dir"},
                                         {kWatchFileAdded, "kept=1234"},
                                         {kWatchFileAdded, "long=abcd"},
                                         {kWatchFileAdded, "pipe"},
                                         {kWatchFileAdded, "short"}}));
    WaitForTheFileClockToMoveOn();
    RewriteInPlace(In("long"), "ABCDEFGH");
    WriteFile(In("short"), "abcdef");
    WriteFile(In("new"), "wxyz");
    recorder.reports.clear();
    PollFolderWatches(&watches, RecordHead, &recorder);
    // long keeps its size and shows its new head. short grows to 6 bytes and now gets one.
    EXPECT_EQ(recorder.reports, (Reports{{kWatchRescanChanged, ""},
                                         {kWatchFileChanged, "long=ABCD"},
                                         {kWatchFileChanged, "short=abcd"},
                                         {kWatchFileAdded, "new=wxyz"}}));
    // Once the poll returns, no entry holds a head any more.
    for (const FolderWatchEntry* entry : watch->entries) EXPECT_EQ(entry->head, nullptr) << entry->name.c_str();
}

// A client that never asks what it may do with the files: the same reports as a watch that
// asks, with only the folder bit in its entries' flags, after a listing and after a poll of
// the names a notification gave.
TEST_F(FolderWatchTest, AWatchNotAskingAccessReportsTheSameWithOnlyTheFolderBit)
{
    WriteFile(In("tag"), "1");
    WriteFile(In("locked"), "2");
    // Read-only, so the writable bit the asking watch reports differs from the readable one.
    ASSERT_EQ(chmod(In("locked").c_str(), 0444), 0);
    ASSERT_EQ(mkdir(In("dir").c_str(), 0777), 0);
    FolderWatch* asking = AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    FolderWatch* bare = AddFolderWatch(&watches, folder.c_str(), nullptr, 1);
    // With entryAccess 0 this watch asks for no access rights.
    bare->entryAccess = 0;
    auto check = [&](const char* when) {
        Reports of[2];
        for (size_t i = 0; i < recorder.reports.size(); ++i)
            of[recorder.watches[i] == bare].push_back(recorder.reports[i]);
        EXPECT_FALSE(of[0].empty()) << when;
        EXPECT_EQ(of[0], of[1]) << when;
        ASSERT_EQ(asking->entries.count, bare->entries.count) << when;
        for (u32 i = 0; i < bare->entries.count; ++i) {
            const FolderWatchEntry* a = asking->entries[i];
            const FolderWatchEntry* b = bare->entries[i];
            const std::string path = In(b->name.c_str());
            u32 access = 0;
            // Access is found with access(2), so the expectation follows whatever rights the
            // running user really has on each file.
            if (::access(path.c_str(), R_OK) == 0) access |= kFileReadable;
            if (::access(path.c_str(), W_OK) == 0) access |= kFileWritable;
            EXPECT_EQ(a->info.flags, (a->info.flags & kFileDirectory) | access) << when << " " << path;
            EXPECT_EQ(b->info.flags, a->info.flags & kFileDirectory) << when << " " << path;
            EXPECT_EQ(b->info.size, a->info.size) << when << " " << path;
            EXPECT_EQ(b->info.modifyNanos, a->info.modifyNanos) << when << " " << path;
        }
    };
    Poll();
    check("first poll");
    WaitForTheFileClockToMoveOn();
    ASSERT_EQ(chmod(In("tag").c_str(), 0400), 0);
    RewriteInPlace(In("tag"), "3");
    WriteFile(In("new"), "4");
    ASSERT_EQ(unlink(In("locked").c_str()), 0);
    Poll();
    check("after changes");
}

// A notified watch looks only at the entries its notification named; beside it, a watch of the
// same folder without a notification lists the whole folder at every poll. Both give the same
// reports for each kind of change, and the same snapshot after it.
TEST_F(FolderWatchTest, ANotifiedPollReportsWhatARescanOfTheWholeFolderReports)
{
    for (int i = 0; i < 40; ++i) WriteFile(In("tag" + std::to_string(i)), "old");
    ASSERT_EQ(mkdir(In("sub").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(In("quiet").c_str(), 0777), 0);
    // This watch is added while notifications are on, so it gets the notification. The second one
    // is added after they are switched off, so it rescans at every poll.
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    // The skip check has to come before notifications are switched off, since afterwards no new
    // watch is notified.
    if (!Notified()) GTEST_SKIP() << "inotify is not available here";
    SetFolderWatchNotifications(0);
    AddFolderWatch(&watches, folder.c_str(), nullptr, 0);
    // The first poll brings both watches to the same state before the steps begin.
    Poll();
    auto split = [&](size_t which) {
        Reports got;
        for (size_t i = 0; i < recorder.reports.size(); ++i)
            if (recorder.watches[i] == watches[u32(which)]) got.push_back(recorder.reports[i]);
        return got;
    };
    auto names = [](const FolderWatch* w) {
        std::vector<std::string> out;
        for (const FolderWatchEntry* e : w->entries) out.push_back(e->name.c_str());
        return out;
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } steps[] = {
        {"a save through a temporary file renamed over the tag",
         [&] {
             WriteFile(In("~tavik-tmp"), "saved bytes");
             ASSERT_EQ(rename(In("~tavik-tmp").c_str(), In("tag7").c_str()), 0);
         }},
        {"a rewrite in place", [&] { RewriteInPlace(In("tag12"), "new"); }},
        {"an added file and a removed one",
         [&] {
             WriteFile(In("tag100"), "x");
             ASSERT_EQ(unlink(In("tag3").c_str()), 0);
         }},
        {"a file renamed", [&] { ASSERT_EQ(rename(In("tag20").c_str(), In("renamed").c_str()), 0); }},
        {"a file made and removed between polls",
         [&] {
             WriteFile(In("brief"), "x");
             ASSERT_EQ(unlink(In("brief").c_str()), 0);
         }},
        {"a save beside a change inside a sub-folder",
         [&] {
             WriteFile(In("sub/inner"), "x");
             WriteFile(In("tag30"), "newer");
         }},
        {"a new sub-folder and a removed one",
         [&] {
             ASSERT_EQ(mkdir(In("made").c_str(), 0777), 0);
             ASSERT_EQ(rmdir(In("quiet").c_str()), 0);
         }},
        {"a mode change", [&] { ASSERT_EQ(chmod(In("tag5").c_str(), 0444), 0); }},
        {"a skipped name", [&] { WriteFile(In("Thumbs.db"), "x"); }},
    };
    for (const auto& step : steps) {
        WaitForTheFileClockToMoveOn();
        step.change();
        Poll();
        // watches[0] is the notified watch and watches[1] the rescanning one. The rescanning one
        // always reports at least its rescan, so its list is never empty.
        const Reports notified = split(0), rescanned = split(1);
        EXPECT_FALSE(rescanned.empty()) << step.what;
        EXPECT_EQ(notified, rescanned) << step.what;
        EXPECT_EQ(names(watches[0]), names(watches[1])) << step.what;
    }
}

TEST(WatchEntryOrder, BreaksNaturalOrderTiesByBytes)
{
    FolderWatchEntry a = {}, b = {};
    struct Case {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {{"a2", "a10", -1}, {"file7", "file007", 1}, {"Tag", "tag", -1}, {"x", "x", 0}, {"B", "a", 1}};
    for (const Case& c : cases) {
        a.name.Set(c.a);
        b.name.Set(c.b);
        FolderWatchEntry* pa = &a;
        FolderWatchEntry* pb = &b;
        // The comparator takes a context, unused here, and pointers to entry pointers.
        int order = CompareWatchEntries(nullptr, &pa, &pb);
        // The result is reduced to its sign. a2 comes before a10 by number. Tag and tag, and file7
        // and file007, tie in natural order, so they are split by bytes: 'T' comes before 't', and
        // '7' comes after '0'. B comes after a, ignoring case.
        EXPECT_EQ((order > 0) - (order < 0), c.sign) << c.a << " " << c.b;
        // The swapped call must give the opposite sign, and 0 for equal names.
        int reverse = CompareWatchEntries(nullptr, &pb, &pa);
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.sign);
    }
}

}  // namespace
