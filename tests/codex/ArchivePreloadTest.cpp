// Archives read ahead on a worker thread open into the same database as the folders opened
// one archive at a time: same archives in the same order, same events, same winning copies,
// and the worker's log lines reach the sink on the calling thread only.
#include "CodexFixture.h"

#include <csignal>
#include <cstdlib>
#include <thread>

#include "codex/ArchivePreload.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/main/BuildSkip.h"

namespace {

const u32 kText = FourCC("text");
const u32 kSoun = FourCC("soun");

// Everything the open left behind, with archives by file name (their addresses differ).
std::vector<std::string> Snapshot(const std::vector<CodexEventRecord>& events)
{
    std::vector<std::string> out;
    for (u32 i = 0; i < GetArchiveCount(); ++i) {
        const Archive* a = GetArchive(i);
        out.push_back("archive " + std::string(GetArchiveName(a)) + " layer " + std::to_string(a->layer) + " active " +
                      std::to_string(IsArchiveActive(a)));
    }
    for (const CodexEventRecord& e : events)
        out.push_back("event " + std::to_string(e.event) + " " + (e.archive ? GetArchiveName(e.archive) : "-"));
    ScopedDynArray<TagEntry*> tags;
    ListAllTags(&tags);
    for (TagEntry* t : tags) {
        TagHeader h;
        GetTagHeader(t, &h);
        const TagInstance* won = GetArchiveTagInstance(t);
        out.push_back("tag " + std::to_string(h.group) + "/" + std::to_string(h.tag) + " " + h.name + " from " +
                      (won ? GetArchiveName(won->archive) : "-"));
    }
    return out;
}

std::thread::id g_sinkThread;
std::vector<std::string> g_lines;
void ThreadSink(void*, u32, const char*, const char* text)
{
    g_sinkThread = std::this_thread::get_id();
    g_lines.push_back(text);
}

class ArchivePreloadTest : public CodexTest {
protected:
    // Two core archives sharing a tag, an add-on overriding one, a file that is no archive
    // and an archive whose directory points past its end (logged and skipped).
    void WriteGameFolder()
    {
        WriteBytes(Tags() + "b-core", ArchiveBytes(3, 0, "b", {{kText, 1, "One", Data("b1")}, {kSoun, 2, "Two", Data("b2")}}));
        WriteBytes(Tags() + "a-core", ArchiveBytes(2, 0, "a", {{kText, 1, "One A", Data("a1")}, {kText, 3, "Three", Data("a3")}}));
        WriteBytes(Tags() + "notes.txt", Data("not an archive at all, only some words"));
        Bytes broken = ArchiveBytes(3, 0, "x", {{kText, 9, "Nine", Data("nine")}});
        broken[128 + 48] = 0, broken[128 + 49] = 0x10, broken[128 + 50] = 0, broken[128 + 51] = 0;  // the size
        WriteBytes(Tags() + "c-broken", broken);
        WriteBytes(Plugins() + "addon", ArchiveBytes(6, 5, "add", {{kText, 3, "Three+", Data("x3")}}));
    }
};

TEST_F(ArchivePreloadTest, TheFoldersReadAheadOpenIntoTheSameDatabaseAsOpeningThemInTurn)
{
    WriteGameFolder();
    EXPECT_EQ(OpenArchivesInFolder(Tags().c_str()), 2u);
    EXPECT_EQ(OpenArchivesInFolder(Plugins().c_str()), 1u);
    ActivateDefaultArchives();
    const std::vector<std::string> inTurn = Snapshot(events);
    // One line per file left out, in the order the files open.
    auto texts = [&] {
        std::vector<std::string> out;
        for (const LogLine& l : logs) out.push_back(l.category + " " + std::to_string(l.level) + " " + l.text);
        return out;
    };
    const std::vector<std::string> lines = texts();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("/c-broken' was left out of the archives: the data of its tag"), std::string::npos);
    EXPECT_NE(lines[1].find("/notes.txt' was left out of the archives: it is no archive"), std::string::npos);
    ASSERT_TRUE(CloseCodex());
    events.clear();
    logs.clear();

    ArchivePreload preload;
    const std::string tags = Tags(), plugins = Plugins();
    const char* folders[2] = {tags.c_str(), plugins.c_str()};
    ASSERT_TRUE(preload.Start(folders, 2));
    preload.Join();
    EXPECT_EQ(texts(), lines);
    EXPECT_TRUE(events.empty()) << "nothing is announced before the folders are opened";
    EXPECT_EQ(preload.OpenFolder(Tags().c_str()), 2u);
    EXPECT_EQ(preload.OpenFolder(Plugins().c_str()), 1u);
    ActivateDefaultArchives();
    EXPECT_EQ(Snapshot(events), inTurn);
    EXPECT_EQ(GetArchiveCount(), 3u);
}

// At start-up nobody listens yet: the worker opens the folders itself, and the database ends
// as opening them in turn leaves it. With a listener it only reads, and the events still come
// on the calling thread.
TEST_F(ArchivePreloadTest, WithNoListenerTheWorkerOpensTheFoldersIntoTheSameDatabase)
{
    WriteGameFolder();
    EXPECT_EQ(OpenArchivesInFolder(Tags().c_str()), 2u);
    EXPECT_EQ(OpenArchivesInFolder(Plugins().c_str()), 1u);
    ActivateDefaultArchives();
    events.clear();
    const std::vector<std::string> inTurn = Snapshot(events);
    ASSERT_TRUE(CloseCodex());
    logs.clear();

    const std::string tags = Tags(), plugins = Plugins();
    const char* folders[2] = {tags.c_str(), plugins.c_str()};
    SetCodexListener(&CodexTest::Record, this, false);
    ArchivePreload preload;
    ASSERT_TRUE(preload.Start(folders, 2, true));
    preload.Join();
    SetCodexListener(&CodexTest::Record, this, true);
    EXPECT_TRUE(preload.Indexed());
    ASSERT_EQ(logs.size(), 2u) << "the lines of the files left out, at the join";
    EXPECT_EQ(GetArchiveCount(), 3u) << "opened before any OpenFolder";
    EXPECT_EQ(preload.OpenFolder(Tags().c_str()), 2u);
    EXPECT_EQ(preload.OpenFolder(Plugins().c_str()), 1u);
    ActivateDefaultArchives();
    events.clear();
    EXPECT_EQ(Snapshot(events), inTurn);

    ASSERT_TRUE(CloseCodex());
    events.clear();
    ArchivePreload listened;
    ASSERT_TRUE(listened.Start(folders, 2, true));
    listened.Join();
    EXPECT_FALSE(listened.Indexed());
    EXPECT_EQ(GetArchiveCount(), 0u);
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(listened.OpenFolder(Tags().c_str()), 2u);
    EXPECT_EQ(listened.OpenFolder(Plugins().c_str()), 1u);
    EXPECT_EQ(events.size(), 3u) << "one opening event per archive, here";
}

TEST_F(ArchivePreloadTest, TheWorkersLinesReachTheSinkOnTheCallingThreadAtTheJoin)
{
    WriteGameFolder();
    g_lines.clear();
    g_sinkThread = std::thread::id();
    SetLogSink(ThreadSink, nullptr);
    ArchivePreload preload;
    const std::string tags = Tags();
    const char* folders[1] = {tags.c_str()};
    ASSERT_TRUE(preload.Start(folders, 1));
    preload.Join();
    SetLogSink(&CodexTest::Capture, this);
    ASSERT_EQ(g_lines.size(), 2u) << "notes.txt and c-broken";
    EXPECT_EQ(g_sinkThread, std::this_thread::get_id());
}

// The worker's lines follow the rule of opening a folder in turn: a hidden file that is no
// archive (a desktop's folder settings) gets no line, a hidden archive opens, and a damaged
// archive gets its line whatever its name, whether the worker only reads or also indexes.
TEST_F(ArchivePreloadTest, HiddenFilesGetALineOnlyWhenTheyAreDamagedArchives)
{
    const Bytes good = ArchiveBytes(6, 1, "x", {{kText, 5, "Five", Data(std::string(100, '5').c_str())}});
    WriteBytes(Plugins() + ".DS_Store", Concat(ByteBuilder{}.U32(1).U32(FourCC("Bud1")).bytes, Bytes(6140, 0)));
    WriteBytes(Plugins() + ".Hidden archive", good);
    WriteBytes(Plugins() + ".Expansion", Bytes(good.begin(), good.begin() + 200));
    WriteBytes(Plugins() + "notes.txt", Data("not an archive at all, only some words"));
    const std::vector<std::string> expected = {
        "1 The file '" + Plugins() + ".Expansion' was left out of the archives: it is cut short: 200 bytes of the " +
            std::to_string(good.size()) + " its header gives.\n",
        "0 The file '" + Plugins() + "notes.txt' was left out of the archives: it is no archive: at 38 bytes it is "
        "too short for one.\n",
    };
    auto texts = [&] {
        std::vector<std::string> out;
        for (const LogLine& l : logs) out.push_back(std::to_string(l.level) + " " + l.text);
        return out;
    };
    logs.clear();
    EXPECT_EQ(OpenArchivesInFolder(Plugins().c_str()), 1u);
    EXPECT_EQ(texts(), expected) << "opened in turn";
    for (bool index : {false, true}) {
        SCOPED_TRACE(index ? "read and indexed by the worker" : "read by the worker");
        ASSERT_TRUE(CloseCodex());
        logs.clear();
        ArchivePreload preload;
        const std::string plugins = Plugins();
        const char* folders[1] = {plugins.c_str()};
        // The worker indexes only while nobody listens.
        if (index) SetCodexListener(&CodexTest::Record, this, false);
        ASSERT_TRUE(preload.Start(folders, 1, index));
        preload.Join();
        if (index) SetCodexListener(&CodexTest::Record, this, true);
        EXPECT_EQ(preload.Indexed(), index);
        EXPECT_EQ(texts(), expected);
        EXPECT_EQ(preload.OpenFolder(Plugins().c_str()), 1u);
        EXPECT_TRUE(FindArchiveByName(".Hidden archive"));
    }
}

TEST_F(ArchivePreloadTest, AFolderNotReadAheadOrOpenedTwiceIsOpenedAsUsualAndUnopenedReadsAreFreed)
{
    WriteGameFolder();
    {
        ArchivePreload preload;
        const std::string tags = Tags();
        const char* folders[1] = {tags.c_str()};
        ASSERT_TRUE(preload.Start(folders, 1));
        EXPECT_EQ(preload.OpenFolder(Plugins().c_str()), 1u);  // joins first
        EXPECT_EQ(GetArchiveCount(), 1u);
    }  // the tags folder's archives, read and never opened, go with the preload
    EXPECT_EQ(GetArchiveCount(), 1u);

    ArchivePreload again;
    const std::string tags = Tags();
    const char* folders[1] = {tags.c_str()};
    ASSERT_TRUE(again.Start(folders, 1));
    EXPECT_EQ(again.OpenFolder(Tags().c_str()), 2u);
    events.clear();
    EXPECT_EQ(again.OpenFolder(Tags().c_str()), 2u);  // as OpenArchivesInFolder counts the archives already open
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(GetArchiveCount(), 3u);
}

// Between Start and Join the worker has the database to itself (the arena and the load order
// take no lock): in debug builds a use from another thread stops the program at once, where it
// would otherwise race with the worker unseen. After the join the same use is fine.
TEST_F(ArchivePreloadTest, InDebugBuildsAUseOfTheDatabaseBetweenStartAndJoinStopsTheProgram)
{
#ifdef NDEBUG
    SKIP_IN_THIS_BUILD("checked in debug builds only");
#else
    if (InFreshProcess()) {
        // In the parent's folder, which the parent removes: a process that stops never does.
        std::filesystem::remove_all(root);
        root = std::string(getenv("TAVIK_TEST_PARENT_FOLDER")) + "child/";
        SetVornPath(root.c_str());
        WriteGameFolder();
        const std::string tags = Tags();
        const char* folders[1] = {tags.c_str()};
        const bool joinFirst = getenv("TAVIK_TEST_JOIN_FIRST") != nullptr;
        ArchivePreload preload;
        ASSERT_TRUE(preload.Start(folders, 1, true));
        if (joinFirst) preload.Join();
        EXPECT_EQ(OpenArchivesInFolder(Plugins().c_str()), 1u);
        preload.Join();
        return;
    }
    EXPECT_EQ(RunThisTestInFreshProcess({"TAVIK_TEST_PARENT_FOLDER=" + root}), 128 + SIGABRT);
    EXPECT_EQ(RunThisTestInFreshProcess({"TAVIK_TEST_PARENT_FOLDER=" + root, "TAVIK_TEST_JOIN_FIRST=1"}), 0);
#endif
}

}  // namespace
