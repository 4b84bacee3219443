/*
 * Tests how tags are kept as files in a local folder. SetLocalFolder indexes the group folders,
 * and PollLocalFolder picks up files changed since then. CreateTag, BeginTagWrite and
 * FinishTagWrite save a tag through a temporary file, which replaces the real file only when the
 * write succeeded. The fixture records codex events and log lines, so each test clears them and
 * then checks what one step produced. Archive tags from OpenTestArchive share ids with local
 * files, so many tests check which copy wins, which names and ids are refused, and what renaming,
 * duplicating, extracting and deleting leave on disk.
 */
#include "CodexFixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Group codes used below. The tests put kScen files in 'scenery', kText files in 'text' and kQuik
// files in 'quicktime/mp3'.
const u32 kScen = FourCC("scen");
const u32 kText = FourCC("text");
const u32 kQuik = FourCC("quik");

class LocalFolderTest : public CodexTest {
protected:
    // Writes a new tag through the two-step protocol.
    TagEntry* Save(u32 group, const char* name, const Bytes& data, u32 tag = kNoTagId)
    {
        // Returns null at whichever step fails, so callers assert on one result. A failed fwrite
        // still reaches FinishTagWrite, with ok false.
        TagHeader h;
        TagEntry* e = CreateTag(group, tag, name, &h, false);
        if (!e) return nullptr;
        FILE* f = BeginTagWrite(e, &h, nullptr);
        if (!f) return nullptr;
        // Empty data skips fwrite, so an empty tag writes the header alone.
        bool ok = data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size();
        return FinishTagWrite(e, &h, ok) ? e : nullptr;
    }
    // Counts every entry of the folder, temporary files and subfolders included, and gives 0 for a
    // folder that does not exist.
    size_t FilesIn(const std::string& folder)
    {
        if (!Exists(folder)) return 0;
        return size_t(std::distance(std::filesystem::directory_iterator(folder), {}));
    }
};

TEST_F(LocalFolderTest, SavingANewTagWritesItsFileInTheGroupFolder)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* e = Save(kScen, "Big Rock", Data("rockdata"));
    ASSERT_TRUE(e);
    // The file is the 64-byte header followed by the 8 data bytes. With kNoTagId the tag got the
    // id 'BiRo'.
    EXPECT_EQ(Concat(TagHeaderBytes("Big Rock", kScen, FourCC("BiRo"), 64, 8), Data("rockdata")),
              ReadFile(Local() + "scenery/Big Rock"));
    EXPECT_TRUE(HasLocalCopy(e));
    EXPECT_EQ(e, FindTag(kScen, FourCC("BiRo")));
    EXPECT_TRUE(LocalTagFileExists(kScen, "Big Rock"));
    events.clear();
    PollLocalFolder(false);  // the write marked the folder dirty; the watch sees the file
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kCodexNewLocalTag, events[0].event);
    EXPECT_EQ(e, events[0].entry);
    EXPECT_EQ(1u, FilesIn(Local() + "scenery"));
}

TEST_F(LocalFolderTest, AFailedSaveKeepsThePreviousFileAndLocalCopy)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* e = Save(kScen, "Wall", Data("good"));
    ASSERT_TRUE(e);
    const Bytes before = ReadFile(Local() + "scenery/Wall");
    TagHeader h;
    GetTagHeader(e, &h);
    // A second write is started and abandoned with ok false. The file, the local copy and its data
    // all stay as they were.
    FILE* f = BeginTagWrite(e, &h, nullptr);
    ASSERT_TRUE(f);
    fwrite("partial", 1, 7, f);
    EXPECT_FALSE(FinishTagWrite(e, &h, false));
    EXPECT_EQ(before, ReadFile(Local() + "scenery/Wall"));
    EXPECT_TRUE(HasLocalCopy(e));
    EXPECT_EQ(Data("good"), TagData(e));
    EXPECT_EQ(1u, FilesIn(Local() + "scenery"));  // no temporary file left
}

TEST_F(LocalFolderTest, ScanningIndexesOldHeadersPlaceholdersAndSkipsWrongGroupsAndDuplicates)
{
    // Six files: a current header, an old-style header, a header whose name differs from its file
    // name, a tag of another group, a second tag with the id 'cur ', and text that is no tag.
    WriteLocal("scenery", "Current", "Current", kScen, FourCC("cur "), Data("1"));
    WriteBytes(Local() + "scenery/Ancient", Concat(OldTagHeaderBytes("Ancient", kScen, FourCC("anc "), 64, 2, 3), Data("22")));
    WriteLocal("scenery", "X", "zaf made this!", kScen, FourCC("plac"), Data("3"));
    WriteLocal("scenery", "Stray", "Stray", kText, FourCC("stry"), Data("4"));
    WriteLocal("scenery", "Twin", "Twin", kScen, FourCC("cur "), Data("5"));
    WriteBytes(Local() + "scenery/notatag", Data("just some text that is long enough to be read as a header......"));
    // Indexing runs inside SetLocalFolder, after all the files exist.
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));

    ScopedDynArray<TagEntry*> locals;
    ListLocalTags(&locals);
    // Only 'Current', 'Ancient' and 'X' are indexed.
    EXPECT_EQ(3u, locals.count);
    TagEntry* ancient = FindTag(kScen, FourCC("anc "));
    ASSERT_TRUE(ancient);
    TagHeader h;
    GetTagHeader(ancient, &h);
    // The old header fills the same TagHeader fields: offset 64, size 2, version 3.
    EXPECT_EQ(64u, h.offset);
    EXPECT_EQ(2u, h.size);
    EXPECT_EQ(3, h.version);
    EXPECT_EQ(Data("22"), TagData(ancient));
    GetTagHeader(FindTag(kScen, FourCC("plac")), &h);
    // The header's own name gives way to the file name 'X'.
    EXPECT_STREQ("X", h.name);
    EXPECT_FALSE(FindTag(kText, FourCC("stry")));
    EXPECT_TRUE(Logged("'Stray', a 'Text' file, was found in the 'Scenery' folder."));
    // 'Current' comes before 'Twin' in name order and keeps the id.
    EXPECT_TRUE(Logged("duplicate tagids detected: in the 'Scenery' folder, 'Twin' and 'Current' have the same tagids."));
    // 'Current' keeps its data, so 'Twin' did not replace it.
    EXPECT_EQ(Data("1"), TagData(FindTag(kScen, FourCC("cur "))));
}

// A file of a group folder that is not indexed is named in the log with the reason, as the
// game folder's archives are. Only a file whose header says it is a tag (a tag gone wrong)
// asks for the user's attention (level 1, which brings the Log Viewer forward), also when its
// name is hidden; a stray file is only recorded (level 0), and a hidden one gets no line. A
// hidden tag is indexed.
TEST_F(LocalFolderTest, FilesLeftOutOfTheTagsAreNamedWithTheReason)
{
    Bytes random(64);
    u32 seed = 63;
    // Fixed-seed pseudo-random bytes, the same on every run, so the 'Random' case and its expected
    // reason are reproducible.
    for (u8& b : random) b = u8((seed = seed * 1103515245u + 12345u) >> 16);
    // kDamaged expects a level-1 line, kStray a level-0 line, kSilent no line, and kIndexed no
    // line and an indexed tag.
    enum Kind { kIndexed, kDamaged, kStray, kSilent };
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        const char* why;
    } cases[] = {
        {"Rock", Concat(TagHeaderBytes("Rock", kScen, FourCC("rock"), 64, 1), Data("1")), kIndexed, nullptr},
        {".Hidden Rock", Concat(TagHeaderBytes(".Hidden Rock", kScen, FourCC("hidn"), 64, 1), Data("2")), kIndexed,
         nullptr},
        {"Empty", Bytes(), kStray, "it is no tag: at 0 bytes it is too short for one"},
        {"Random", random, kStray, "it is no tag: its first bytes are no tag header"},
        {"readme.txt", Data("Saved tags go here.\n"), kStray, "it is no tag: at 20 bytes it is too short for one"},
        {"notes.txt", Data(std::string(100, 'n').c_str()), kStray, "it is no tag: its first bytes are no tag header"},
        {"Unknown", Concat(TagHeaderBytes("Unknown", FourCC("zzzz"), FourCC("unkn"), 64, 1), Data("3")), kDamaged,
         "its header gives the group 'zzzz', which no tag has"},
        {".DS_Store", Concat(ByteBuilder{}.U32(1).U32(FourCC("Bud1")).bytes, Bytes(6140, 0)), kSilent, nullptr},
        {".empty", Bytes(), kSilent, nullptr},
        {".Unknown", Concat(TagHeaderBytes(".Unknown", FourCC("zzzz"), FourCC("hunk"), 64, 1), Data("5")), kDamaged,
         "its header gives the group 'zzzz', which no tag has"},
        {".notes", Data(std::string(100, 'n').c_str()), kSilent, nullptr},
    };
    for (const Case& c : cases) WriteBytes(Local() + "scenery/" + c.name, c.bytes);
    // Another group's tag is named once, by its own line.
    WriteLocal("scenery", "Stray", "Stray", kText, FourCC("stry"), Data("4"));
    // Only lines written while indexing are counted.
    logs.clear();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    EXPECT_TRUE(FindTag(kScen, FourCC("rock")));
    EXPECT_TRUE(FindTag(kScen, FourCC("hidn"))) << "a hidden file that is a tag is still indexed";
    size_t lines = 1;  // the other group's tag
    EXPECT_TRUE(Logged("'Stray', a 'Text' file, was found in the 'Scenery' folder."));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool expected = c.kind == kDamaged || c.kind == kStray;
        // The last flag asks for level 1 only for damaged files.
        ExpectLeftOutLine(logs, "The file '" + Local() + "scenery/" + c.name + "' was left out of the tags: ", expected,
                          c.kind == kDamaged, c.why ? c.why : "");
        lines += expected;
    }
    // 1 + 4 stray + 2 damaged = 7 lines in all, so no file was named twice.
    EXPECT_EQ(lines, logs.size());

    // A file that comes later is named when a poll finds it.
    logs.clear();
    // Ten zero bytes, too short for a header, found by a forced poll rather than by indexing.
    WriteBytes(Local() + "scenery/Later", Bytes(10, 0));
    PollLocalFolder(true);
    ASSERT_EQ(1u, logs.size());
    EXPECT_EQ("The file '" + Local() + "scenery/Later' was left out of the tags: it is no tag: at 10 bytes it is too "
              "short for one.\n",
              logs[0].text);
}

// A named pipe or other special file in a group folder is never opened: a pipe without a
// writer would hold indexing forever.
TEST_F(LocalFolderTest, IndexingPassesOverPipesWithoutWaitingForThem)
{
    WriteLocal("scenery", "Rock", "Rock", kScen, FourCC("rock"), Data("1"));
    std::filesystem::create_directories(Local() + "text");
    // Neither pipe has a writer, so opening either one would block. The test only finishes if
    // indexing passes both over.
    ASSERT_EQ(0, mkfifo((Local() + "scenery/Pipe").c_str(), 0644));
    ASSERT_EQ(0, mkfifo((Local() + "text/Pipe").c_str(), 0644));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ScopedDynArray<TagEntry*> locals;
    ListLocalTags(&locals);
    // Only the rock is indexed; neither pipe becomes a tag.
    EXPECT_EQ(1u, locals.count);
    EXPECT_EQ(Data("1"), TagData(FindTag(kScen, FourCC("rock"))));
    // Found again by a later poll, after the snapshot was taken.
    ASSERT_EQ(0, mkfifo((Local() + "scenery/Later").c_str(), 0644));
    // The forced poll must pass over the new pipe too and leave the rock indexed.
    PollLocalFolder(true);
    EXPECT_TRUE(FindTag(kScen, FourCC("rock")));
}

// A read-only tag file and a link to a tag file elsewhere are tags like any other; a link to
// nothing and a folder (even one named and shaped like a tag file's folder) are not, nor is
// what lies inside such a folder.
TEST_F(LocalFolderTest, IndexingTakesReadOnlyFilesAndLinksButNoFoldersOrBrokenLinks)
{
    WriteLocal("scenery", "Locked", "Locked", kScen, FourCC("lock"), Data("read only"));
    // Read-only permissions must not stop the file being read as a tag.
    ASSERT_EQ(0, chmod((Local() + "scenery/Locked").c_str(), 0444));
    WriteBytes(root + "elsewhere/Linked", Concat(TagHeaderBytes("Linked", kScen, FourCC("link"), 64, 6), Data("linked")));
    ASSERT_EQ(0, symlink((root + "elsewhere/Linked").c_str(), (Local() + "scenery/Linked").c_str()));
    // A link whose target does not exist.
    ASSERT_EQ(0, symlink((root + "missing").c_str(), (Local() + "scenery/Dangling").c_str()));
    // A tag file one folder deeper than the group folder.
    WriteLocal("scenery/Nested", "Inner", "Inner", kScen, FourCC("innr"), Data("inside"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));

    ScopedDynArray<TagEntry*> locals;
    ListLocalTags(&locals);
    // Only 'Locked' and 'Linked'.
    EXPECT_EQ(2u, locals.count);
    TagEntry* locked = FindTag(kScen, FourCC("lock"));
    ASSERT_TRUE(locked);
    EXPECT_EQ(Data("read only"), TagData(locked));
    TagEntry* linked = FindTag(kScen, FourCC("link"));
    ASSERT_TRUE(linked);
    TagHeader h;
    GetTagHeader(linked, &h);
    // The link's target supplies the header and the data.
    EXPECT_STREQ("Linked", h.name);
    EXPECT_EQ(Data("linked"), TagData(linked));
    EXPECT_FALSE(FindTag(kScen, FourCC("innr")));

    // Made writable again, the file stays the same tag with the same local copy.
    events.clear();
    ASSERT_EQ(0, chmod((Local() + "scenery/Locked").c_str(), 0644));
    // A permission change alone must not make the poll report the tag removed or replace its
    // entry.
    PollLocalFolder(true);
    for (const CodexEventRecord& r : events) EXPECT_NE(kCodexLocalTagRemoved, r.event);
    EXPECT_EQ(locked, FindTag(kScen, FourCC("lock")));
    EXPECT_TRUE(HasLocalCopy(locked));
    EXPECT_EQ(Data("read only"), TagData(locked));
}

TEST_F(LocalFolderTest, FilesWrittenByAnotherProgramAreNoticedAtTheNextPoll)
{
    // The archive holds 'held', so a local 'Held' file becomes a local copy of an existing tag,
    // not a new tag.
    Archive* a = OpenTestArchive(Tags() + "base", 3, 0, {{kScen, FourCC("held"), "Held", Data("archive")}});
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    events.clear();
    WriteLocal("scenery", "Fresh", "Fresh", kScen, FourCC("frsh"), Data("new"));
    WriteLocal("scenery", "Held", "Held", kScen, FourCC("held"), Data("local"));
    // A forced poll picks up both files written outside the codex.
    PollLocalFolder(true);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kCodexNewLocalTag, events[0].event);  // 'Fresh' before 'Held'
    // 'Held' already existed through the archive, so it gets a copy-changed event rather than a
    // new-tag one.
    EXPECT_EQ(kCodexLocalCopyChanged, events[1].event);
    EXPECT_EQ(Data("local"), TagData(FindTag(kScen, FourCC("held"))));

    // Changed in place by another program.
    WriteLocal("scenery", "Held", "Held", kScen, FourCC("held"), Data("local 2"));
    events.clear();
    PollLocalFolder(true);
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kCodexLocalCopyChanged, events[0].event);
    EXPECT_EQ(Data("local 2"), TagData(FindTag(kScen, FourCC("held"))));

    // Removed: the archive copy wins again (event 2); the other tag goes away (event 4).
    remove((Local() + "scenery/Held").c_str());
    remove((Local() + "scenery/Fresh").c_str());
    events.clear();
    PollLocalFolder(true);
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(kCodexLocalTagRemoved, events[0].event);
    EXPECT_EQ(kCodexLocalCopyChanged, events[1].event);
    EXPECT_EQ(Data("archive"), TagData(FindTag(kScen, FourCC("held"))));
    EXPECT_FALSE(FindTagEntry(kScen, FourCC("frsh")));
    // The archive pointer is only checked here, after the archive has served as the fallback.
    EXPECT_TRUE(a);
}

TEST_F(LocalFolderTest, ALocalFileThatNowHoldsAnotherTagIsNotReadAsTheOldOneAndMovesAtThePoll)
{
    WriteLocal("text", "Note", "Note", kText, FourCC("old "), Data("old"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* old = FindTag(kText, FourCC("old "));
    ASSERT_TRUE(old);
    // Another program puts a different tag under the same file name; no poll yet.
    WriteLocal("text", "Note", "Note", kText, FourCC("new "), Data("the new tag"));
    TagHeader h;
    // Before any poll, the stale local copy still names 'old ' while the file holds 'new '.
    // Opening the old tag fails rather than returning another tag's data, and the codex is left
    // dirty.
    EXPECT_FALSE(OpenTag(old, &h));
    ASSERT_TRUE(old->local_copy);
    EXPECT_EQ(FourCC("old "), old->local_copy->header.tag);
    EXPECT_TRUE(IsCodexDirty());

    // An unforced poll is enough because the codex is already dirty. It drops 'old ' and indexes
    // the file as 'new '.
    PollLocalFolder(false);
    EXPECT_FALSE(FindTagEntry(kText, FourCC("old ")));
    TagEntry* moved = FindTag(kText, FourCC("new "));
    ASSERT_TRUE(moved);
    EXPECT_EQ(Data("the new tag"), TagData(moved));
}

TEST_F(LocalFolderTest, RemovingAnUnindexedDuplicateKeepsTheIndexedCopy)
{
    // Both files hold the id 'same'. 'A' comes first in name order and is indexed; 'B' is passed
    // over as a duplicate.
    WriteLocal("scenery", "A", "A", kScen, FourCC("same"), Data("a"));
    WriteLocal("scenery", "B", "B", kScen, FourCC("same"), Data("b"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // Removing the passed-over file must not take the indexed copy with it.
    remove((Local() + "scenery/B").c_str());
    PollLocalFolder(true);
    EXPECT_EQ(Data("a"), TagData(FindTag(kScen, FourCC("same"))));
}

TEST_F(LocalFolderTest, DuplicatesGetCopyNamesNewIdsAndTheSourceUserAndVersion)
{
    // The source tag has user 0x100 and version 7, which each duplicate must carry.
    WriteLocal("scenery", "Wall", "Wall", kScen, FourCC("Wall"), Data("bricks"), 0x100, 7);
    WriteLocal("scenery", "Empty", "Empty", kScen, FourCC("Empt"), {});
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* wall = FindTag(kScen, FourCC("Wall"));
    // Each duplicate gets a new id and a name built from the source's: 'Wall copy', then 'Wall
    // copy 1'.
    TagEntry* one = DuplicateTag(wall, nullptr);
    ASSERT_TRUE(one);
    TagEntry* two = DuplicateTag(wall, nullptr);
    ASSERT_TRUE(two);
    TagHeader h;
    GetTagHeader(one, &h);
    EXPECT_STREQ("Wall copy", h.name);
    EXPECT_EQ(0x100u, h.user);
    EXPECT_EQ(7, h.version);
    EXPECT_NE(FourCC("Wall"), one->tag);
    GetTagHeader(two, &h);
    EXPECT_STREQ("Wall copy 1", h.name);
    // 70 bytes is the 64-byte header plus the 6 bytes of data.
    EXPECT_EQ(Data("bricks"), ReadFile(Local() + "scenery/Wall copy 1").size() == 70 ? Data("bricks") : Bytes{});
    EXPECT_TRUE(Logged("failed because 'A file with the same name already exists'"));

    // Duplicating an empty tag under a given name writes a header-only file of 64 bytes.
    TagEntry* empty = DuplicateTag(FindTag(kScen, FourCC("Empt")), "Nothing");
    ASSERT_TRUE(empty);
    EXPECT_EQ(64u, ReadFile(Local() + "scenery/Nothing").size());
}

TEST_F(LocalFolderTest, CreateTagRefusesAnExistingIdUnlessOverwriting)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ASSERT_TRUE(Save(kScen, "Tree", Data("t"), FourCC("tree")));
    TagHeader h;
    // Without overwrite, an id already taken is refused and logged with the call's arguments.
    EXPECT_FALSE(CreateTag(kScen, FourCC("tree"), "Other", &h, false));
    EXPECT_TRUE(Logged("CreateTag(name='Other', tagid='tree', type='Scenery', allow_overwrite='False') failed "
                       "because 'A file with the same tagid already exists'."));
    // With overwrite, the new tag takes the id and the old file 'Tree' is removed.
    TagEntry* again = CreateTag(kScen, FourCC("tree"), "Other", &h, true);
    ASSERT_TRUE(again);
    EXPECT_FALSE(Exists(Local() + "scenery/Tree"));
    // A tag in use cannot be overwritten.
    ASSERT_TRUE(Save(kScen, "Bush", Data("b"), FourCC("bush")));
    // Attached, the tag is in use, and even overwrite is refused.
    Attach(FindTag(kScen, FourCC("bush")));
    EXPECT_FALSE(CreateTag(kScen, FourCC("bush"), "Bush", &h, true));
    EXPECT_TRUE(Logged("'An existing file could not be overwritten'"));
}

TEST_F(LocalFolderTest, ExtractingAnArchiveCopyWritesTheLocalFileEvenWhenEmpty)
{
    OpenTestArchive(Tags() + "base", 3, 0,
                    {{kScen, FourCC("rock"), "Rock", Data("stone")}, {kScen, FourCC("none"), "None", {}}});
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* rock = FindTag(kScen, FourCC("rock"));
    // Extraction writes the archive copy's header and data as a local file and makes it the local
    // copy.
    ASSERT_TRUE(ExtractTagToLocal(rock));
    EXPECT_TRUE(HasLocalCopy(rock));
    EXPECT_EQ(Concat(TagHeaderBytes("Rock", kScen, FourCC("rock"), 64, 5), Data("stone")),
              ReadFile(Local() + "scenery/Rock"));
    EXPECT_FALSE(ExtractTagToLocal(rock));  // already local
    TagEntry* none = FindTag(kScen, FourCC("none"));
    // An empty archive tag still gets a 64-byte header-only file.
    ASSERT_TRUE(ExtractTagToLocal(none));
    EXPECT_EQ(TagHeaderBytes("None", kScen, FourCC("none"), 64, 0), ReadFile(Local() + "scenery/None"));
}

// Archive headers carry names as their authors wrote them; the local file takes the cleaned
// name while its header keeps the name as it was.
TEST_F(LocalFolderTest, ANewLocalFileIsNamedAfterTheCleanedTagName)
{
    // Each case pairs a raw tag name with the file name expected. Reserved characters become '_',
    // trailing dots and spaces go, and a name of dots only becomes '_'.
    struct Case {
        u32 tag;
        const char* name;
        const char* file;
    } cases[] = {
        {FourCC("cln1"), "Colon: Dots..", "Colon_ Dots"},
        {FourCC("cln2"), "a\\b|c\"d<e>f*g?h/i", "a_b_c_d_e_f_g_h_i"},
        {FourCC("cln3"), "Trail. . ", "Trail"},
        {FourCC("cln4"), "Ends in sign?", "Ends in sign_"},
        {FourCC("cln5"), "...", "_"},
        {FourCC("cln6"), "Plain", "Plain"},
    };
    std::vector<TestTag> tags;
    for (const Case& c : cases) tags.push_back({kScen, c.tag, c.name, Data("d")});
    OpenTestArchive(Tags() + "base", 3, 0, tags);
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TagEntry* e = FindTag(kScen, c.tag);
        ASSERT_TRUE(ExtractTagToLocal(e));
        // The header keeps the raw name; only the file name is cleaned.
        EXPECT_EQ(Concat(TagHeaderBytes(c.name, kScen, c.tag, 64, 1), Data("d")), ReadFile(Local() + "scenery/" + c.file));
        ASSERT_TRUE(HasLocalCopy(e));
        EXPECT_EQ(c.file, std::string(e->local_copy->file_name.c_str()));
        // Looked up by the raw name, the file is still found.
        EXPECT_TRUE(LocalTagFileExists(kScen, c.name));
    }
    // One file per case, so no two names cleaned to the same file.
    EXPECT_EQ(std::size(cases), FilesIn(Local() + "scenery"));
    // The watch finds each file as the copy the write registered.
    PollLocalFolder(true);
    for (const Case& c : cases) {
        TagEntry* e = FindTag(kScen, c.tag);
        ASSERT_TRUE(HasLocalCopy(e)) << c.name;
        EXPECT_EQ(c.file, std::string(e->local_copy->file_name.c_str()));
    }
    EXPECT_FALSE(Logged("duplicate tagids"));
}

TEST_F(LocalFolderTest, ExtractingDoesNotReplaceTheFileOfAnotherTag)
{
    OpenTestArchive(Tags() + "base", 3, 0, {{kScen, FourCC("rock"), "Rock", Data("stone")}});
    ActivateDefaultArchives();
    WriteLocal("scenery", "Rock", "Rock", kScen, FourCC("othr"), Data("mine"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* rock = FindTag(kScen, FourCC("rock"));
    ASSERT_TRUE(ExtractTagToLocal(rock));  // beside it, under a free name
    // The other tag holds 'Rock', so the extracted copy goes to 'Rock 2', and each tag keeps its
    // own data.
    EXPECT_EQ("Rock 2", std::string(rock->local_copy->file_name.c_str()));
    EXPECT_EQ(Data("mine"), TagData(FindTag(kScen, FourCC("othr"))));
    EXPECT_EQ(Data("stone"), TagData(rock));
}

// Tags of different ids may share a name (two archives each bring a 'Grass'). Saving one
// whose name another tag's local file already holds writes its own file beside that one:
// the header, not the file name, names the tag. A writer that asks for a file name by
// itself is still refused another tag's file.
TEST_F(LocalFolderTest, SavingATagWhoseNameAnotherTagsFileHoldsWritesAFileBesideIt)
{
    OpenTestArchive(Tags() + "base", 3, 0,
                    {{kScen, FourCC("gra1"), "Grass", Data("first")}, {kScen, FourCC("gra2"), "Grass", Data("second")},
                     {kScen, FourCC("gra3"), "Grass", Data("third")}, {kScen, FourCC("gra4"), "Grass", Data("fourth")}});
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // The first three 'Grass' tags are saved in turn, and each takes the next free file name.
    const char* const files[] = {"Grass", "Grass 2", "Grass 3"};
    const char* const data[] = {"FIRST", "SECOND", "THIRD"};
    const u32 ids[] = {FourCC("gra1"), FourCC("gra2"), FourCC("gra3")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(files[i]);
        TagEntry* e = FindTag(kScen, ids[i]);
        TagHeader h;
        GetTagHeader(e, &h);
        // No file name is asked for, so BeginTagWrite chooses a free one.
        FILE* f = BeginTagWrite(e, &h, nullptr);
        ASSERT_TRUE(f);
        fputs(data[i], f);
        ASSERT_TRUE(FinishTagWrite(e, &h, true));
        ASSERT_TRUE(HasLocalCopy(e));
        EXPECT_EQ(files[i], std::string(e->local_copy->file_name.c_str()));
        EXPECT_EQ(Concat(TagHeaderBytes("Grass", kScen, ids[i], 64, u32(strlen(data[i]))), Data(data[i])),
                  ReadFile(Local() + "scenery/" + files[i]));
    }
    // The watch indexes each file as the copy of its own tag; saving again keeps its file.
    PollLocalFolder(true);
    for (int i = 0; i < 3; ++i) {
        TagEntry* e = FindTag(kScen, ids[i]);
        ASSERT_TRUE(HasLocalCopy(e));
        EXPECT_EQ(files[i], std::string(e->local_copy->file_name.c_str()));
        EXPECT_EQ(Data(data[i]), TagData(e));
    }
    TagEntry* second = FindTag(kScen, ids[1]);
    TagHeader h;
    GetTagHeader(second, &h);
    // Saving 'gra2' again writes to its own 'Grass 2', so the folder still holds 3 files.
    ASSERT_TRUE(BeginTagWrite(second, &h, nullptr));
    ASSERT_TRUE(FinishTagWrite(second, &h, true));
    EXPECT_EQ(3u, FilesIn(Local() + "scenery"));
    EXPECT_FALSE(Logged("duplicate tagids"));

    TagEntry* fourth = FindTag(kScen, FourCC("gra4"));
    ASSERT_TRUE(fourth);
    GetTagHeader(fourth, &h);
    // Asking for 'Grass' by name, a file that holds 'gra1', is refused, and gra1's data stays.
    EXPECT_FALSE(BeginTagWrite(fourth, &h, "Grass"));
    EXPECT_EQ(Data("FIRST"), TagData(FindTag(kScen, ids[0])));
}

TEST_F(LocalFolderTest, RenamingNeverReplacesAnExistingFile)
{
    WriteLocal("scenery", "Wall", "Wall", kScen, FourCC("wall"), Data("w"));
    WriteLocal("scenery", "Gate", "Gate", kScen, FourCC("gate"), Data("g"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* wall = FindTag(kScen, FourCC("wall"));
    // Renaming onto 'Gate' would replace another tag's file, so it is refused and logged, and both
    // files keep their data.
    EXPECT_FALSE(ChangeTagInfo(wall, kNoTagId, "Gate"));
    EXPECT_TRUE(Logged("ChangeTagInfo: rename("));
    EXPECT_EQ(Data("g"), TagData(FindTag(kScen, FourCC("gate"))));
    EXPECT_EQ(Data("w"), TagData(FindTag(kScen, FourCC("wall"))));

    // A free name renames in place: the same entry, the file moved and the header rewritten.
    TagEntry* renamed = ChangeTagInfo(wall, kNoTagId, "Big Wall");
    ASSERT_EQ(wall, renamed);
    EXPECT_FALSE(Exists(Local() + "scenery/Wall"));
    EXPECT_EQ(Concat(TagHeaderBytes("Big Wall", kScen, FourCC("wall"), 64, 1), Data("w")),
              ReadFile(Local() + "scenery/Big Wall"));
    TagHeader h;
    GetTagHeader(renamed, &h);
    EXPECT_STREQ("Big Wall", h.name);
    ScopedDynArray<TagEntry*> locals;
    ListLocalTags(&locals);
    EXPECT_EQ(2u, locals.count);
}

TEST_F(LocalFolderTest, ANewIdMovesTheTagAndMayNotTakeAnIndexedOne)
{
    OpenTestArchive(Tags() + "base", 3, 0, {{kScen, FourCC("arch"), "Arch", Data("a")}});  // inactive
    WriteLocal("scenery", "Wall", "Wall", kScen, FourCC("wall"), Data("w"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* wall = FindTag(kScen, FourCC("wall"));
    // 'arch' belongs to an archive that was opened but not activated, and it is still refused as a
    // new id.
    EXPECT_FALSE(ChangeTagInfo(wall, FourCC("arch"), nullptr));
    EXPECT_EQ(Data("w"), TagData(FindTag(kScen, FourCC("wall"))));

    // A free id moves the tag: the old id is gone and the data comes along under the new one.
    TagEntry* moved = ChangeTagInfo(wall, FourCC("wal2"), "Wall Two");
    ASSERT_TRUE(moved);
    EXPECT_EQ(FourCC("wal2"), moved->tag);
    EXPECT_FALSE(FindTag(kScen, FourCC("wall")));
    EXPECT_EQ(Data("w"), TagData(moved));
    ScopedDynArray<TagEntry*> locals;
    ListLocalTags(&locals);
    EXPECT_EQ(1u, locals.count);
}

TEST_F(LocalFolderTest, ChangingATagWithoutLocalCopyWorksOnADuplicate)
{
    OpenTestArchive(Tags() + "base", 3, 0, {{kScen, FourCC("arch"), "Arch", Data("a")}});
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // A tag with no local copy is not changed itself. The result is a duplicate with a new id
    // under the new name, and the archive tag stays without a local copy.
    TagEntry* changed = ChangeTagInfo(FindTag(kScen, FourCC("arch")), kNoTagId, "Renamed Arch");
    ASSERT_TRUE(changed);
    EXPECT_NE(FourCC("arch"), changed->tag);
    EXPECT_TRUE(Exists(Local() + "scenery/Renamed Arch"));
    EXPECT_FALSE(HasLocalCopy(FindTag(kScen, FourCC("arch"))));
}

// Renaming a tag that only an archive holds writes exactly one local file, under the new name,
// or nothing at all when the change is refused.
TEST_F(LocalFolderTest, ChangingAnArchiveOnlyTagWritesOneFileUnderTheNewNameOrNothing)
{
    OpenTestArchive(Tags() + "base", 3, 0,
                    {{kScen, FourCC("clif"), "Cliffs", Data("rocky")},
                     {kScen, FourCC("blff"), "Bluff", Data("steep")},
                     {kScen, FourCC("ridg"), "Ridge", Data("r")}});
    ActivateDefaultArchives();
    WriteLocal("scenery", "Gate", "Gate", kScen, FourCC("gate"), Data("g"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // Lists every regular file under the local folder as a sorted relative path, so a check sees
    // any extra file.
    auto localFiles = [this] {
        std::vector<std::string> out;
        for (auto& f : std::filesystem::recursive_directory_iterator(Local()))
            if (f.is_regular_file()) out.push_back(f.path().string().substr(Local().size()));
        std::sort(out.begin(), out.end());
        return out;
    };
    TagEntry* cliffs = FindTag(kScen, FourCC("clif"));
    TagEntry* bluff = FindTag(kScen, FourCC("blff"));
    ASSERT_TRUE(cliffs && bluff);

    // Refusals: the name of another tag's file, an id another tag holds.
    struct Refusal {
        const char* what;
        u32 id;
        const char* name;
    } refusals[] = {
        {"name of another local file", FourCC("clif"), "Gate"},
        {"id of a local tag", FourCC("gate"), "Crags"},
        {"id of an archive-only tag", FourCC("ridg"), "Crags"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.what);
        // Each refusal must write nothing and give the archive tag no local copy.
        EXPECT_FALSE(ChangeTagInfo(cliffs, r.id, r.name));
        EXPECT_EQ(std::vector<std::string>{"scenery/Gate"}, localFiles());
        EXPECT_FALSE(HasLocalCopy(cliffs));
        EXPECT_EQ(Data("g"), TagData(FindTag(kScen, FourCC("gate"))));
    }

    // Its own id (what the info window passes when only the name changed): the archived tag
    // gets a local copy under the new name.
    EXPECT_EQ(cliffs, ChangeTagInfo(cliffs, FourCC("clif"), "Crags"));
    EXPECT_EQ(Concat(TagHeaderBytes("Crags", kScen, FourCC("clif"), 64, 5), Data("rocky")),
              ReadFile(Local() + "scenery/Crags"));
    EXPECT_EQ((std::vector<std::string>{"scenery/Crags", "scenery/Gate"}), localFiles());
    TagHeader h;
    GetTagHeader(cliffs, &h);
    EXPECT_STREQ("Crags", h.name);
    EXPECT_TRUE(HasLocalCopy(cliffs));

    // A new id: a new tag under the new name and id; the archived one stays as it was.
    TagEntry* moved = ChangeTagInfo(bluff, FourCC("blf2"), "High Bluff");
    ASSERT_TRUE(moved);
    EXPECT_EQ(FourCC("blf2"), moved->tag);
    EXPECT_EQ(Concat(TagHeaderBytes("High Bluff", kScen, FourCC("blf2"), 64, 5), Data("steep")),
              ReadFile(Local() + "scenery/High Bluff"));
    EXPECT_EQ((std::vector<std::string>{"scenery/Crags", "scenery/Gate", "scenery/High Bluff"}), localFiles());
    // The archive tag keeps its old name and still has no local copy.
    EXPECT_FALSE(HasLocalCopy(bluff));
    GetTagHeader(bluff, &h);
    EXPECT_STREQ("Bluff", h.name);
}

TEST_F(LocalFolderTest, DeletingIsRefusedInUseAndOtherwiseRemovesFileAndCopy)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* e = Save(kScen, "Gone", Data("g"));
    ASSERT_TRUE(e);
    // An editor attached to the tag makes it in use, so deleting is refused and the file stays.
    AttachToTag(e, kAttachEditor, this);
    EXPECT_FALSE(DeleteLocalTag(e));
    EXPECT_TRUE(Exists(Local() + "scenery/Gone"));
    DetachFromTag(e, kAttachEditor, this);
    events.clear();
    EXPECT_TRUE(DeleteLocalTag(e));  // never polled since the save
    EXPECT_FALSE(Exists(Local() + "scenery/Gone"));
    EXPECT_FALSE(FindTagEntry(kScen, FourCC("Gone")));
    // The first event reports the removal.
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(kCodexLocalTagRemoved, events[0].event);
}

TEST_F(LocalFolderTest, GroupFoldersResolveCaseInsensitivelyAndNestedNamesMakeParents)
{
    // The group folder exists as 'Scenery', and saves must reuse it rather than create 'scenery'.
    WriteLocal("Scenery", "Old", "Old", kScen, FourCC("old "), Data("o"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    EXPECT_TRUE(FindTag(kScen, FourCC("old ")));
    ASSERT_TRUE(Save(kScen, "New", Data("n")));
    EXPECT_TRUE(Exists(Local() + "Scenery/New"));
    EXPECT_FALSE(Exists(Local() + "scenery"));
    // The path returned keeps the case found on disk.
    EXPECT_STREQ((Local() + "Scenery").c_str(), GetGroupFolderPath(Local().c_str(), kScen).c_str());

    // kQuik's folder is two levels deep and is made by the save.
    TagEntry* song = Save(kQuik, "Song", Data("mp3"));
    ASSERT_TRUE(song);
    EXPECT_TRUE(Exists(Local() + "quicktime/mp3/Song"));
    events.clear();
    PollLocalFolder(true);
    // Both saves are seen, the nested folder's too.
    ASSERT_EQ(2u, events.size());
    EXPECT_EQ(song, events[1].entry);
}

TEST_F(LocalFolderTest, TemporaryFilesOfAWriteInProgressAreIgnored)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagHeader h;
    TagEntry* e = CreateTag(kScen, kNoTagId, "Slow", &h, false);
    FILE* f = BeginTagWrite(e, &h, nullptr);
    // The write stays open while the poll runs, so its temporary file is on disk.
    ASSERT_TRUE(f);
    fwrite("abc", 1, 3, f);
    fflush(f);
    events.clear();
    PollLocalFolder(true);
    // The poll reports nothing and gives no local copy until FinishTagWrite.
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(HasLocalCopy(e));
    EXPECT_TRUE(FinishTagWrite(e, &h, true));
    EXPECT_EQ(Data("abc"), TagData(e));
}

// A save killed partway leaves its temporary file; the next indexing removes such files, and
// nothing else: not a write still going on, not a file that only looks similar.
TEST_F(LocalFolderTest, IndexingRemovesStaleTemporaryFilesOfUnfinishedWritesOnly)
{
    WriteLocal("scenery", "Kept", "Kept", kScen, FourCC("kept"), Data("k"));
    const Bytes partial = Concat(TagHeaderBytes("Lost", kScen, FourCC("lost"), 64, 0), Data("half"));
    // The two stale names carry the temporary prefix and a six-character suffix of letters and
    // digits. The others differ in suffix, prefix or position and must survive.
    const std::vector<std::string> stale = {"scenery/~tavik-write-a1B2c3", "quicktime/mp3/~tavik-write-ZZZZZZ"};
    const std::vector<std::string> others = {"scenery/~tavik-write-notes.txt", "scenery/~tavik-write-",
                                             "scenery/tavik-write-abcdef", "scenery/x~tavik-write-abcdef"};
    for (const std::string& f : stale) WriteBytes(Local() + f, partial);
    for (const std::string& f : others) WriteBytes(Local() + f, partial);
    // A folder with the prefix and a file outside the local folder must also be left alone.
    std::filesystem::create_directories(Local() + "text/~tavik-write-folder");
    WriteBytes(root + "~tavik-write-abcdef", partial);  // outside the local folder

    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    for (const std::string& f : stale) EXPECT_FALSE(Exists(Local() + f)) << f;
    for (const std::string& f : others) EXPECT_EQ(partial, ReadFile(Local() + f)) << f;
    EXPECT_TRUE(std::filesystem::is_directory(Local() + "text/~tavik-write-folder"));
    EXPECT_TRUE(Exists(root + "~tavik-write-abcdef"));
    EXPECT_EQ(Data("k"), TagData(FindTag(kScen, FourCC("kept"))));

    // A write in progress keeps its temporary file through another indexing.
    TagHeader h;
    TagEntry* e = CreateTag(kScen, kNoTagId, "Slow", &h, false);
    FILE* f = BeginTagWrite(e, &h, nullptr);
    ASSERT_TRUE(f);
    fwrite("abc", 1, 3, f);
    fflush(f);
    // Indexing again while the write is open must keep its temporary file, so the finish still
    // succeeds.
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    EXPECT_TRUE(FinishTagWrite(e, &h, true));
    EXPECT_EQ(Data("abc"), TagData(e));
}

TEST_F(LocalFolderTest, ReadLocalTagHeaderTakesTheSizeFromTheFile)
{
    // The header claims offset 999 and size 12345, but the file holds 4 data bytes.
    const Bytes bytes = Concat(TagHeaderBytes("T", kText, FourCC("tttt"), 999, 12345), Data("four"));
    FILE* f = StreamOf(bytes);
    TagHeader h;
    ASSERT_TRUE(ReadLocalTagHeader("T", f, nullptr, &h));
    // Size is the file length less the 64-byte header, and offset is 64 whatever the header says.
    EXPECT_EQ(4u, h.size);
    EXPECT_EQ(64u, h.offset);
    char data[4];
    // The stream is left at the start of the data.
    EXPECT_EQ(4u, fread(data, 1, 4, f));
    fclose(f);
    // 63 bytes, one short of a header, is refused.
    FILE* shortFile = StreamOf(Bytes(bytes.begin(), bytes.begin() + 63));
    EXPECT_FALSE(ReadLocalTagHeader("T", shortFile, nullptr, &h));
    fclose(shortFile);
}

TEST_F(LocalFolderTest, ChangingTheFolderIsRefusedWhileALocalTagIsInUse)
{
    WriteLocal("text", "Open", "Open", kText, FourCC("open"), Data("1"));
    WriteLocal("text", "Closed", "Closed", kText, FourCC("clsd"), Data("2"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // The local tag in use blocks the folder change, which leaves the index and the folder as they
    // were.
    Attach(FindTag(kText, FourCC("open")));
    EXPECT_FALSE(SetLocalFolder((root + "elsewhere").c_str()));
    EXPECT_TRUE(FindTag(kText, FourCC("clsd")));
    EXPECT_STREQ(Local().c_str(), GetLocalFolder());
}

TEST_F(LocalFolderTest, AListenerMayAskForAPollOrAnotherFolderDuringAPoll)
{
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // Static, so the lambda, which captures nothing and converts to a plain function pointer, can
    // still reach them.
    static std::string other;
    static int refused;
    other = root + "other";
    refused = 0;
    // Runs on each event of the poll. The nested poll must return without disturbing the outer
    // one, and each folder change must be refused.
    auto nested = [](void*, Archive*, TagEntry*, u32) {
        PollLocalFolder(true);
        if (!SetLocalFolder(other.c_str())) ++refused;
    };
    SetCodexListener(nested, nullptr, true);
    WriteLocal("text", "One", "One", kText, FourCC("one "), Data("1"));
    WriteLocal("text", "Two", "Two", kText, FourCC("two "), Data("2"));
    PollLocalFolder(true);
    SetCodexListener(nested, nullptr, false);
    // The two new files give two events, each with one refused change.
    EXPECT_EQ(2, refused);
    EXPECT_TRUE(FindTag(kText, FourCC("one ")));
    EXPECT_TRUE(FindTag(kText, FourCC("two ")));
    EXPECT_STREQ(Local().c_str(), GetLocalFolder());
}

TEST_F(LocalFolderTest, ChangingTheFolderTellsListenersOfEveryDroppedLocalCopy)
{
    OpenTestArchive(Tags() + "base", 3, 0, {{kText, FourCC("held"), "Held", Data("archive")}});
    ActivateDefaultArchives();
    WriteLocal("text", "Only", "Only", kText, FourCC("only"), Data("1"));
    WriteLocal("text", "Held", "Held", kText, FourCC("held"), Data("2"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    TagEntry* only = FindTag(kText, FourCC("only"));
    TagEntry* held = FindTag(kText, FourCC("held"));
    ASSERT_TRUE(only && held);
    events.clear();
    // Switching folders drops both local copies and reports each one: 'only' is removed, and
    // 'held' falls back to the archive copy.
    ASSERT_TRUE(SetLocalFolder((root + "elsewhere").c_str()));
    // A listener that keeps entries (the browser) hears of each before it could go away.
    std::vector<std::pair<u32, TagEntry*>> heard;
    for (const CodexEventRecord& r : events) heard.push_back({r.event, r.entry});
    EXPECT_EQ(2u, heard.size());
    EXPECT_NE(heard.end(), std::find(heard.begin(), heard.end(), std::make_pair(u32(kCodexLocalTagRemoved), only)));
    EXPECT_NE(heard.end(), std::find(heard.begin(), heard.end(), std::make_pair(u32(kCodexLocalCopyChanged), held)));
    EXPECT_FALSE(FindTagEntry(kText, FourCC("only")));
    EXPECT_EQ(Data("archive"), TagData(FindTag(kText, FourCC("held"))));
}

}  // namespace
