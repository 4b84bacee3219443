/*
 * Exercises the archive layer through the codex's public calls. It covers building add-on archives
 * from tags and comparing the exact bytes written, and loading archives of the current form and of
 * the 48-byte old form. It checks that damaged files are refused without reading past their end,
 * and that each file of a folder left out gets its log line. It also covers opening, unloading,
 * extracting and closing, with the events they send to listeners. Each test writes files into the
 * fixture's tags, plugins and local folders, makes the calls, then checks the results, the
 * recorded events and log lines, and the files on disk. Multi-byte fields are big-endian, as the
 * single-byte edits of the mesh and tag counts show.
 */
#include "CodexFixture.h"

#include "codex/CodexState.h"

#include <algorithm>
#include <iterator>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Group codes of the tags used below; in the byte layouts checked here only the mesh group adds a
// mesh record to an archive.
const u32 kMesh = FourCC("mesh");
const u32 kText = FourCC("text");
const u32 kSoun = FourCC("soun");

// The fixture alone; the tests use its folders, recorded events and captured log lines.
class ArchiveTest : public CodexTest {};

TEST_F(ArchiveTest, BuildingAnAddonWritesHeaderMeshRecordSortedDirectoryAndData)
{
    // Zed is written first yet must come last in the directory, which sorts by group and then by
    // name; its two extra arguments reappear as the last two fields of its directory entry.
    WriteLocal("text", "Zed", "Zed", kText, FourCC("Zed "), Data("zz"), 5, 3);
    WriteLocal("meshes", "Hill", "Hill", kMesh, FourCC("Hill"), Data("mesh!"));
    WriteLocal("text", "Alpha", "Alpha", kText, FourCC("Alph"), Data("abc"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ScopedDynArray<TagEntry*> tags;
    ListLocalTags(&tags);
    ASSERT_EQ(3u, tags.count);

    // Kind 6, priority 100; the file lands in the plugins folder under the archive name.
    ASSERT_TRUE(BuildArchive(tags, 6, "My Addon", "http://example.org/addon", 100));

    // 'mesh' sorts before 'text'; within 'text' by name.
    ByteBuilder expected;
    // 128-byte header: kind, priority, 32-byte name, 64-byte url, one mesh record and three tags
    // (104 bytes so far), then six words filling bytes 104 to 127.
    expected.U16(6).U16(100).Text("My Addon", 32).Text("http://example.org/addon", 64).U16(1).U16(3);
    // The words at 112 and 120 are the file size and the data start: 240 bytes of header and mesh
    // record plus three 64-byte entries give 432, and 5 + 3 + 2 data bytes end the file at 442;
    // the last word is the signature.
    expected.U32(0).U32(0).U32(442).U32(0).U32(432).U32(FourCC("dng2"));
    // The one mesh record, 112 bytes: the tag code, twelve zero bytes, then the name in 32 and
    // again in 64 bytes.
    expected.U32(FourCC("Hill")).Zeros(12).Text("Hill", 32).Text("Hill", 64);
    ASSERT_EQ(240u, expected.Size());
    // Data follow in directory order, so the offsets run 432, then 432 + 5 = 437, then 437 + 3 =
    // 440.
    expected.Bytes(TagHeaderBytes("Hill", kMesh, FourCC("Hill"), 432, 5));
    expected.Bytes(TagHeaderBytes("Alpha", kText, FourCC("Alph"), 437, 3));
    expected.Bytes(TagHeaderBytes("Zed", kText, FourCC("Zed "), 440, 2, 5, 3));
    expected.Bytes(Data("mesh!")).Bytes(Data("abc")).Bytes(Data("zz"));
    EXPECT_EQ(expected.bytes, ReadFile(Plugins() + "My Addon"));

    // The new archive is indexed but not active.
    Archive* built = FindArchiveByPath((Plugins() + "My Addon").c_str());
    // The build loads the new archive, so it can be found by its path at once.
    ASSERT_TRUE(built);
    EXPECT_FALSE(IsArchiveActive(built));
    // The build ends by announcing the archive as opened.
    EXPECT_EQ(kCodexArchiveOpened, events.back().event);
}

// An old-layout local tag is upgraded in memory only; its directory entry is that header as it
// stands, signature included, never a mix of the upgraded fields and the current signature.
TEST_F(ArchiveTest, AnOldLayoutLocalTagGoesIntoTheDirectoryAsItsUpgradedHeaderStands)
{
    // An old-form local tag of version 3 with four data bytes after its header.
    WriteBytes(Local() + "text/Old Note", Concat(OldTagHeaderBytes("Old Note", kText, FourCC("oldn"), 64, 4, 3), Data("note")));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ScopedDynArray<TagEntry*> tags;
    ListLocalTags(&tags);
    ASSERT_EQ(1u, tags.count);

    // Archive named Old, empty url, priority 0.
    ASSERT_TRUE(BuildArchive(tags, 6, "Old", "", 0));

    ByteBuilder entry;
    // Expected 64-byte entry: flags and the 32-byte name fill 36 bytes, then group, tag, offset
    // 192 and size 4 at 44 and 48, a zero word, version 3 at 56, and the signature in the last
    // four bytes.
    entry.U16(0).U8(0).U8(0).Text("Old Note", 32).U32(kText).U32(FourCC("oldn")).U32(192).U32(4).U32(0);
    entry.U16(3).U8(0).U8(0).U32(FourCC("vorn"));
    const Bytes file = ReadFile(Plugins() + "Old");
    // 128 + 64 + 4 = 196: no mesh record, one entry, four data bytes.
    ASSERT_EQ(196u, file.size());
    EXPECT_EQ(entry.bytes, Bytes(file.begin() + 128, file.begin() + 192));
    EXPECT_EQ(Data("note"), Bytes(file.begin() + 192, file.end()));
    // The local file itself is not touched by the build.
    EXPECT_EQ(Concat(OldTagHeaderBytes("Old Note", kText, FourCC("oldn"), 64, 4, 3), Data("note")),
              ReadFile(Local() + "text/Old Note"));
}

TEST_F(ArchiveTest, LoadingReadsHeaderMeshRecordsAndDirectoryWithLayerFromKind)
{
    // One mesh tag and one text tag, so the archive holds exactly one mesh record.
    std::vector<TestTag> tags = {{kMesh, FourCC("m001"), "Valley", Data("vvvv")},
                                 {kText, FourCC("t001"), "Note", Data("hello")}};
    const std::string path = Tags() + "foundation";
    // Kind 3, priority 7, with a url.
    WriteBytes(path, ArchiveBytes(3, 7, "Foundation", tags, "url"));
    Archive* a = LoadArchive(path.c_str());
    ASSERT_TRUE(a);
    EXPECT_EQ(3, a->header.kind);
    EXPECT_EQ(7, a->header.priority);
    EXPECT_STREQ("Foundation", a->header.name);
    EXPECT_STREQ("url", a->header.url);
    // After loading, the data start field holds the directory's offset: the 128-byte header plus
    // the one 112-byte mesh record.
    EXPECT_EQ(128u + 112u, a->header.data_start);  // the directory's offset after loading
    ASSERT_EQ(1u, a->mesh_records.count);
    EXPECT_EQ(FourCC("m001"), a->mesh_records[0].tag);
    EXPECT_STREQ("Valley", a->mesh_records[0].name_again);
    ASSERT_EQ(2u, a->instances.count);
    // A kind 3 archive puts its tags in layer 0.
    EXPECT_EQ(0u, TagInstanceLayer(&a->instances[0]));
    EXPECT_EQ(a, a->instances[0].archive);
    // Note's data follow the two 64-byte entries and Valley's 4 bytes.
    EXPECT_EQ(128u + 112u + 128u + 4u, a->instances[1].header.offset);
    EXPECT_EQ(5u, a->instances[1].header.size);
    EXPECT_STREQ("foundation", a->file_name);
    FreeArchive(a);

    // Kind to layer: 3 is layer 0, 2 is layer 1, and 1, 5 and 6 are layer 2; -1 marks the kinds
    // that must be refused.
    const struct { u32 kind; int layer; } kinds[] = {{1, 2}, {2, 1}, {3, 0}, {5, 2}, {6, 2}, {0, -1}, {4, -1}, {7, -1}, {0xFFFF, -1}};
    for (auto k : kinds) {
        WriteBytes(path, ArchiveBytes(k.kind, 1, "k", tags));
        Archive* b = LoadArchive(path.c_str());
        EXPECT_EQ(k.layer >= 0, b != nullptr) << "kind " << k.kind;
        if (b) {
            // The layer of a tag instance follows its archive's kind.
            EXPECT_EQ(u32(k.layer), TagInstanceLayer(&b->instances[0])) << "kind " << k.kind;
        }
        FreeArchive(b);
    }
}

TEST_F(ArchiveTest, OldArchivesLoadWithUpgradedHeadersAndAreRefusedWhenTheirSizeDisagrees)
{
    // 48-byte header, data, then the directory of old headers at the end.
    ByteBuilder b;
    // Old form: kind 1, priority 1, a 32-byte name, a word, the directory offset 48 + 6 just past
    // the six data bytes, two tags and a zero word, 48 bytes in all.
    b.U16(1).U16(1).Text("Old Times", 32).U32(99).U32(48 + 6).U16(2).U16(0);
    b.Bytes(Data("abcdef"));
    // Old entries are 64 bytes each: First covers bytes 48 to 49 with version 4, Second covers 50
    // to 53.
    b.Bytes(OldTagHeaderBytes("First", kText, FourCC("frst"), 48, 2, 4));
    b.Bytes(OldTagHeaderBytes("Second", kSoun, FourCC("scnd"), 50, 4));
    const std::string path = Plugins() + "old";
    WriteBytes(path, b.bytes);
    Archive* a = OpenArchive(path.c_str());
    ASSERT_TRUE(a);
    EXPECT_EQ(1, a->header.kind);
    // Loading upgrades the header in memory and fills in a signature the old form does not store.
    EXPECT_EQ(FourCC("vorn"), a->header.signature);
    ASSERT_EQ(2u, a->instances.count);
    const TagHeader& h = a->instances[0].header;
    EXPECT_STREQ("First", h.name);
    EXPECT_EQ(kText, h.group);
    EXPECT_EQ(FourCC("frst"), h.tag);
    EXPECT_EQ(48u, h.offset);
    EXPECT_EQ(2u, h.size);
    EXPECT_EQ(4, h.version);
    // A field the old entry lacks comes out as zero.
    EXPECT_EQ(0u, h.user);
    // Kind 1 puts its tags in layer 2, as in the table of kinds above.
    EXPECT_EQ(2u, TagInstanceLayer(&a->instances[1]));
    std::vector<TagEntry*> none;
    ScopedDynArray<Archive*> set;
    set.Push(a);
    // With only this archive active, FindTag answers its copy: offset 50 and size 4 read cdef.
    SetActiveArchives(set);
    EXPECT_EQ(Data("cdef"), TagData(FindTag(kSoun, FourCC("scnd"))));

    // One byte more and the directory no longer ends the file.
    ByteBuilder bad = b;
    // The directory no longer ends the file, which the old form needs, so the load is refused.
    bad.U8(0);
    WriteBytes(Plugins() + "old2", bad.bytes);
    EXPECT_FALSE(LoadArchive((Plugins() + "old2").c_str()));
}

TEST_F(ArchiveTest, DamagedArchivesAreRefusedWithoutReadingOutsideTheFile)
{
    std::vector<TestTag> tags = {{kText, FourCC("t001"), "Note", Data("hello")}};
    // A valid one-tag archive; each case below damages one field of a copy.
    const Bytes good = ArchiveBytes(6, 1, "x", tags);
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}});
    // 40 bytes fall short even of the 48-byte old header.
    cases.push_back({"short of the old header", Bytes(good.begin(), good.begin() + 40)});
    // The word at 112 holds the file size.
    cases.push_back({"size field differs", ByteBuilder{good}.PutU32At(112, u32(good.size()) + 1).bytes});
    // The word at 124 holds the signature.
    cases.push_back({"signature differs", ByteBuilder{good}.PutU32At(124, FourCC("dng3")).bytes});
    {
        Bytes b = good;  // tag count 2 but room for one entry and its data only
        // The big-endian tag count at 102 becomes 2; the size field still matches the length, so
        // only the directory overruns.
        b[103] = 2;
        cases.push_back({"directory past the end", ByteBuilder{b}.PutU32At(112, u32(b.size())).bytes});
    }
    {
        Bytes b = good;  // mesh records claimed that are not there
        // Mesh record count 65535.
        b[100] = 0xFF;
        b[101] = 0xFF;
        cases.push_back({"mesh records past the end", b});
    }
    // In the first entry, which starts at 128, the words at 44 and 48 are its data offset and
    // size.
    cases.push_back({"entry offset past the end", ByteBuilder{good}.PutU32At(128 + 44, 0xFFFFFFF0u).bytes});
    // Size 6, where the 5 data bytes already end the file.
    cases.push_back({"entry size past the end", ByteBuilder{good}.PutU32At(128 + 48, 6).bytes});
    // 0x10 + 0xFFFFFFF8 wraps in 32 bits to 8, which lies inside the file; the load must still
    // refuse it.
    cases.push_back({"offset plus size wraps", ByteBuilder{good}.PutU32At(128 + 44, 0x10).PutU32At(128 + 48, 0xFFFFFFF8u).bytes});
    for (const Case& c : cases) {
        WriteBytes(Tags() + "bad", c.bytes);
        EXPECT_FALSE(LoadArchive((Tags() + "bad").c_str())) << c.what;
    }
    WriteBytes(Tags() + "good", good);
    Archive* a = LoadArchive((Tags() + "good").c_str());
    EXPECT_TRUE(a);
    FreeArchive(a);
    // A path with no file is refused too.
    EXPECT_FALSE(LoadArchive((Tags() + "missing").c_str()));
}

// A folder's files that do not open as archives are left out of the lists: each gets one line
// in the log that names the file and says why, and the start goes on with the others. Only a
// file whose header says it is an archive (a damaged one) asks for the user's attention (level
// 1, which brings the Log Viewer forward), also when its name is hidden; a stray file (a note)
// is only recorded (level 0), and a hidden one (a desktop's folder settings) gets no line.
TEST_F(ArchiveTest, OpeningAFolderNamesEachFileLeftOutAndWhy)
{
    // Two text tags; this length is the size that every damaged reason below quotes.
    const Bytes good = ArchiveBytes(6, 1, "Sample", {{kText, FourCC("t001"), "Note", Data("hello")},
                                                     {kText, FourCC("t002"), "Other", Data("world")}});
    const u32 size = u32(good.size());
    Bytes garbage(300);
    u32 seed = 58;
    // A fixed linear congruential sequence, so the garbage is the same on every run.
    for (u8& b : garbage) b = u8((seed = seed * 1103515245u + 12345u) >> 16);
    Bytes twoMeshes = good;  // mesh records claimed that are not there
    // Byte 101 is the low byte of the big-endian mesh count: two records that the file does not
    // hold.
    twoMeshes[101] = 2;
    // What one desktop leaves in every folder it shows: "\0\0\0\1Bud1" and its records.
    Bytes folderSettings = Concat(ByteBuilder{}.U32(1).U32(FourCC("Bud1")).bytes, Bytes(6140, 0));
    // A 48-byte old-form header claiming three tags at offset 48, with nothing after it.
    const Bytes oldForm = ByteBuilder{}.U16(1).U16(1).Text("Old", 32).U32(0).U32(48).U16(3).U16(0).bytes;
    // kOpens opens, kDamaged gets a level 1 line, kStray a level 0 line, kSilent no line.
    enum Kind { kOpens, kDamaged, kStray, kSilent };
    struct Case {
        const char* name;
        Bytes bytes;
        Kind kind;
        std::string why;  // the reason in the line, for kDamaged and kStray
    } cases[] = {
        {"Good", good, kOpens, ""},
        {".Hidden archive", good, kOpens, ""},
        {"Expansion", Bytes(good.begin(), good.begin() + 200), kDamaged,
         "it is cut short: 200 bytes of the " + std::to_string(size) + " its header gives"},
        {"Longer", Concat(good, Data("tail")), kDamaged,
         "it is " + std::to_string(size + 4) + " bytes long where its header gives " + std::to_string(size)},
        {"Sample Addon", ByteBuilder{good}.PutU32At(0, 0x00090001u).bytes, kDamaged,
         "its header gives the kind 9, which no archive has"},
        {"Directory", ByteBuilder{good}.PutU32At(100, 0x00000009u).bytes, kDamaged,
         "its directory of 9 tags runs past the end of the file"},
        {"Meshes", twoMeshes, kDamaged, "its 2 mesh records and directory of 2 tags run past the end of the file"},
        {"Entry", ByteBuilder{good}.PutU32At(128 + 64 + 48, 6000).bytes, kDamaged,
         "the data of its tag 'Other' (entry 2 of 2) lies outside the file"},
        {"Old", oldForm, kDamaged, "its directory does not end where the file ends, as an archive of the old form needs"},
        {"Signature", ByteBuilder{good}.PutU32At(124, FourCC("dng3")).bytes, kStray,
         "it is no archive: its first bytes are no archive header"},
        {"Garbage", garbage, kStray, "it is no archive: its first bytes are no archive header"},
        {"readme.txt", Data("Put the game's archives in this folder; the editor opens them at its start.\n"), kStray,
         "it is no archive: its first bytes are no archive header"},
        {"Tiny", Data("0123456789"), kStray, "it is no archive: at 10 bytes it is too short for one"},
        {"Empty", Bytes(), kStray, "it is no archive: at 0 bytes it is too short for one"},
        {".DS_Store", folderSettings, kSilent, ""},
        {".Expansion", Bytes(good.begin(), good.begin() + 200), kDamaged,
         "it is cut short: 200 bytes of the " + std::to_string(size) + " its header gives"},
        {".Old", oldForm, kDamaged, "its directory does not end where the file ends, as an archive of the old form needs"},
        {".notes", Data("A hidden note that is no archive at all, nor meant as one.\n"), kSilent, ""},
        {".tiny", Data("x"), kSilent, ""},
    };
    // Every case is its own file in the one folder, so a single open judges them all.
    for (const Case& c : cases) WriteBytes(Plugins() + c.name, c.bytes);
    ASSERT_EQ(0, mkdir((Plugins() + "folder").c_str(), 0755)) << "sub-folders are not archives and need no line";
    logs.clear();
    // Only Good and .Hidden archive open.
    EXPECT_EQ(2u, OpenArchivesInFolder(Plugins().c_str()));
    EXPECT_TRUE(FindArchiveByName("Good"));
    EXPECT_TRUE(FindArchiveByName(".Hidden archive")) << "a hidden file that is an archive still opens";
    size_t lines = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool expected = c.kind == kDamaged || c.kind == kStray;
        // Checks that this file's line is present or absent as expected, with the level that
        // damaged archives need.
        ExpectLeftOutLine(logs, "The file '" + Plugins() + c.name + "' was left out of the archives: ", expected,
                          c.kind == kDamaged, c.why);
        lines += expected;
    }
    // No other lines: the silent files, the sub-folder and the two that open add none.
    EXPECT_EQ(lines, logs.size());
}

TEST_F(ArchiveTest, OpeningTwiceGivesTheSameArchiveAndClosingAnnouncesFirst)
{
    // Kind 3 archive with one tag, opened and announced once.
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "Note", Data("x")}});
    ASSERT_TRUE(a);
    // A second open of the path answers the loaded archive and sends no event, as the single event
    // shows.
    EXPECT_EQ(a, OpenArchive((Tags() + "a").c_str()));
    EXPECT_EQ(1u, GetArchiveCount());
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kCodexArchiveOpened, events[0].event);
    EXPECT_EQ(a, events[0].archive);

    TagEntry* e = FindTagEntry(kText, FourCC("t001"));
    ASSERT_TRUE(e);
    Attach(e);
    events.clear();
    // With a tag attached the unload is refused, but the closing event has already gone out.
    EXPECT_FALSE(UnloadArchive(a));  // in use: refused, but announced
    ASSERT_EQ(1u, events.size());
    EXPECT_EQ(kCodexArchiveClosing, events[0].event);
    EXPECT_EQ(1u, GetArchiveCount());
    DetachFromTag(e, kAttachEditor, this);
    attached.clear();
    EXPECT_TRUE(UnloadArchive(a));
    EXPECT_EQ(0u, GetArchiveCount());
    // Unloading drops the archive's tags from the database.
    EXPECT_FALSE(FindTagEntry(kText, FourCC("t001")));
}

TEST_F(ArchiveTest, EmptyTagsArchiveAndExtract)
{
    // A tag with no data bytes.
    WriteLocal("text", "Empty", "Empty", kText, FourCC("Empt"), {});
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ScopedDynArray<TagEntry*> tags;
    ListLocalTags(&tags);
    ASSERT_TRUE(BuildArchive(tags, 6, "empty", "", 100));
    Archive* a = FindArchiveByName("empty");
    ASSERT_TRUE(a);
    ASSERT_EQ(1u, a->instances.count);
    EXPECT_EQ(0u, a->instances[0].header.size);
    // Zero-size data still gets an offset: just past the 128-byte header and the one 64-byte
    // entry.
    EXPECT_EQ(128u + 64u, a->instances[0].header.offset);

    u32 written = 0;
    // No failures are returned; the file written is counted through the out parameter.
    EXPECT_EQ(0u, ExtractArchiveTags(a, (root + "out").c_str(), &written));
    EXPECT_EQ(1u, written);
    // The local file is the tag header alone, its data offset 64 pointing just past itself.
    EXPECT_EQ(TagHeaderBytes("Empty", kText, FourCC("Empt"), 64, 0), ReadFile(root + "out/text/Empty"));
}

// A file already standing where a tag goes is listed, and kept unless replacing is asked
// for; a file of another tag is neither listed nor replaced.
TEST_F(ArchiveTest, ExtractingKeepsOrReplacesExistingFilesAsAsked)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0,
                                 {{kText, FourCC("t001"), "One", Data("1")},
                                  {kText, FourCC("t002"), "Two", Data("2")},
                                  {kText, FourCC("t003"), "Three", Data("3")}});
    ASSERT_TRUE(a);
    const std::string out = root + "out/";
    // The same tag as One, edited; Two's file holds another tag, zzzz.
    const Bytes edited = Concat(TagHeaderBytes("One", kText, FourCC("t001"), 64, 6), Data("edited"));
    const Bytes another = Concat(TagHeaderBytes("Two", kText, FourCC("zzzz"), 64, 1), Data("z"));
    WriteBytes(out + "text/One", edited);
    WriteBytes(out + "text/Two", another);
    ScopedDynArray<String> names;
    // Only files of the archive's own tags that would be overwritten are listed: One, not Two.
    ListReplacedArchiveTagFiles(a, out.c_str(), &names);
    ASSERT_EQ(names.count, 1u);
    EXPECT_STREQ(names[0].c_str(), "text/One");

    u32 written = 0;
    // The return counts files not written, here Two's; written counts Three alone.
    EXPECT_EQ(1u, ExtractArchiveTags(a, out.c_str(), &written)) << "the other tag's file";
    EXPECT_EQ(1u, written);
    EXPECT_EQ(ReadFile(out + "text/One"), edited) << "kept by default";
    EXPECT_EQ(ReadFile(out + "text/Two"), another);
    EXPECT_EQ(ReadFile(out + "text/Three").size(), 64u + 1);

    // Replacing overwrites One as well, so two are written; Two's file of another tag still
    // blocks.
    EXPECT_EQ(1u, ExtractArchiveTags(a, out.c_str(), &written, kReplaceExistingFiles));
    EXPECT_EQ(2u, written);
    EXPECT_EQ(ReadFile(out + "text/One"), Concat(TagHeaderBytes("One", kText, FourCC("t001"), 64, 1), Data("1")));
    EXPECT_EQ(ReadFile(out + "text/Two"), another);

    // A read that fails halfway leaves the earlier file whole and no temporary file behind.
    const Bytes editedThree = Concat(TagHeaderBytes("Three", kText, FourCC("t003"), 64, 4), Data("mine"));
    WriteBytes(out + "text/Three", editedThree);
    // The data start at 128 + 3 * 64 = 320, one byte each, so 322 bytes keep the data of One and
    // Two and cut off Three's.
    ASSERT_EQ(0, truncate((Tags() + "a").c_str(), 128 + 3 * 64 + 2));
    // Now Two and the unreadable Three both count, and Three's file keeps the user's edit.
    EXPECT_EQ(2u, ExtractArchiveTags(a, out.c_str(), &written, kReplaceExistingFiles));
    EXPECT_EQ(ReadFile(out + "text/Three"), editedThree);
    for (auto& f : std::filesystem::recursive_directory_iterator(out))
        EXPECT_EQ(f.path().filename().string().rfind(kTagTempPrefix, 0), std::string::npos) << f.path();
}

// The same file under another spelling of its path is one archive, loaded once.
TEST_F(ArchiveTest, OpeningAnArchiveUnderAnotherSpellingAnswersTheLoadedOne)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}});
    ASSERT_TRUE(a);
    std::filesystem::create_symlink(Tags() + "a", root + "link");
    // A ./ step, a ../ round trip through the tags folder and a symbolic link all name the same
    // file.
    for (const std::string& other : {Tags() + "./a", Tags() + "../tags/a", root + "link"}) {
        EXPECT_EQ(OpenArchive(other.c_str()), a) << other;
        EXPECT_EQ(FindArchiveByPath(other.c_str()), a) << other;
    }
    EXPECT_EQ(1u, GetArchiveCount());
    // A path never opened finds nothing.
    EXPECT_EQ(FindArchiveByPath((Tags() + "b").c_str()), nullptr);
}

TEST_F(ArchiveTest, RebuildingAnAddonFromItsOwnPreviousVersionWorks)
{
    // An add-on rebuilt under its own name from its own tags, so the build reads the very file it
    // replaces.
    Archive* a = OpenTestArchive(Plugins() + "addon", 6, 100,
                                 {{kText, FourCC("t001"), "One", Data("first")}, {kText, FourCC("t002"), "Two", Data("second")}});
    ASSERT_TRUE(a);
    ActivateDefaultArchives();
    ScopedDynArray<TagEntry*> tags;
    ListArchiveTags(a, &tags);
    ASSERT_EQ(2u, tags.count);
    ASSERT_TRUE(BuildArchive(tags, 6, "addon", "u", 100));
    Archive* b = FindArchiveByName("addon");
    ASSERT_TRUE(b);
    // The rebuilt archive takes the old one's place instead of being added beside it.
    EXPECT_EQ(1u, GetArchiveCount());
    ScopedDynArray<Archive*> set;
    set.Push(b);
    SetActiveArchives(set);
    EXPECT_EQ(Data("first"), TagData(FindTag(kText, FourCC("t001"))));
    EXPECT_EQ(Data("second"), TagData(FindTag(kText, FourCC("t002"))));
}

TEST_F(ArchiveTest, AnAddonInUseIsNotOverwrittenByABuild)
{
    Archive* a = OpenTestArchive(Plugins() + "addon", 6, 100, {{kText, FourCC("t001"), "One", Data("first")}});
    ASSERT_TRUE(a);
    ActivateDefaultArchives();
    const Bytes before = ReadFile(Plugins() + "addon");
    ScopedDynArray<TagEntry*> tags;
    ListArchiveTags(a, &tags);
    // Attaching a tag puts it in use, and the build refuses.
    Attach(tags[0]);
    EXPECT_FALSE(BuildArchive(tags, 6, "addon", "u", 5));
    // The file stays byte for byte as it was.
    EXPECT_EQ(before, ReadFile(Plugins() + "addon"));
    EXPECT_EQ(a, FindArchiveByName("addon"));
    // No temporary file is left behind.
    EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(Plugins()), {}));
}

TEST_F(ArchiveTest, BuildRefusesCountsPastTheFormatAndTagsWithoutACopy)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}});
    ASSERT_TRUE(a);
    ActivateDefaultArchives();
    TagEntry* e = FindTag(kText, FourCC("t001"));
    ScopedDynArray<TagEntry*> many;
    // 65536 entries, one more than the 16-bit tag count holds.
    for (u32 i = 0; i < 65536; ++i) many.Push(e);
    EXPECT_FALSE(BuildArchive(many, 6, "big", "", 1));
    EXPECT_FALSE(Exists(Plugins() + "big"));

    // With no archive active the tag has no winning copy to write.
    SetActiveArchives(ScopedDynArray<Archive*>());
    ScopedDynArray<TagEntry*> one;
    one.Push(e);
    EXPECT_FALSE(BuildArchive(one, 6, "none", "", 1));  // no winning copy
    EXPECT_FALSE(Exists(Plugins() + "none"));
}

TEST_F(ArchiveTest, AddonNamesAreCleanedIntoThePluginsFolder)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}});
    ActivateDefaultArchives();
    ScopedDynArray<TagEntry*> tags;
    ListArchiveTags(a, &tags);
    // Slashes and backslashes become underscores, and an empty name or a bare '..' becomes '_';
    // dots inside a longer name stay.
    struct { const char* name; const char* file; } cases[] = {
        {"../escape", ".._escape"}, {"..", "_"}, {"", "_"}, {"a/b\\c", "a_b_c"}, {"Plain Name", "Plain Name"}};
    for (auto c : cases) {
        ASSERT_TRUE(BuildArchive(tags, 6, c.name, "", 1)) << c.name;
        EXPECT_TRUE(Exists(Plugins() + c.file)) << c.name;
        EXPECT_STREQ(c.file, CleanArchiveFileName(c.name).c_str());
    }
    // Nothing was written above the plugins folder.
    EXPECT_FALSE(Exists(root + "escape"));
}

TEST_F(ArchiveTest, ExtractingKeepsNamesInsideTheFolderAndReportsFailures)
{
    // Tag names and a group code that would step out of the folder if they were used as paths.
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0,
                                 {{kText, FourCC("t001"), "../../escape", Data("1")},
                                  {kText, FourCC("t002"), "..", Data("2")},
                                  {kText, FourCC("t003"), "Other", Data("3")},
                                  {FourCC("a/.."), FourCC("t004"), "odd group", Data("4")}});
    ASSERT_TRUE(a);
    const std::string out = root + "out/";
    // A file of another tag under one of the names is not overwritten.
    WriteBytes(out + "text/Other", Concat(TagHeaderBytes("Other", kText, FourCC("zzzz"), 64, 1), Data("z")));
    u32 written = 0;
    // One failure, Other's, and three files written with the unsafe names kept inside the output
    // folder.
    EXPECT_EQ(1u, ExtractArchiveTags(a, out.c_str(), &written));
    EXPECT_EQ(3u, written);
    EXPECT_TRUE(Logged("text/Other")) << (logs.empty() ? "" : logs[0].text);
    EXPECT_EQ(Concat(TagHeaderBytes("Other", kText, FourCC("zzzz"), 64, 1), Data("z")), ReadFile(out + "text/Other"));
    // Every path under root lies in the output or tags folder, or is one of those folders.
    for (auto& p : std::filesystem::recursive_directory_iterator(root)) {
        std::string s = p.path().string();
        EXPECT_TRUE(s.rfind(out, 0) == 0 || s.rfind(Tags(), 0) == 0 || s + "/" == out || s + "/" == Tags()) << s;
    }
    // The tag named '..' is written under the name '_'.
    EXPECT_EQ(Concat(TagHeaderBytes("..", kText, FourCC("t002"), 64, 1), Data("2")), ReadFile(out + "text/_"));
}

TEST_F(ArchiveTest, CloseCodexRefusesWhileATagIsInUse)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}});
    ASSERT_TRUE(a);
    TagEntry* e = FindTagEntry(kText, FourCC("t001"));
    // An info attachment alone is enough to make the close refuse.
    AttachToTag(e, kAttachInfo, this);
    EXPECT_FALSE(CloseCodex());
    // The archive stays loaded after the refused close.
    EXPECT_EQ(a, GetArchive(0));
    DetachFromTag(e, kAttachInfo, this);
}

TEST_F(ArchiveTest, ListenersStayRegisteredWhenTheDatabaseIsClosedAndStartedAgain)
{
    ASSERT_TRUE(OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}}));
    ASSERT_TRUE(CloseCodex());
    events.clear();
    // Started again on another game folder: the listener still hears about it.
    ASSERT_TRUE(OpenTestArchive(Plugins() + "b", 6, 0, {{kText, FourCC("t002"), "Two", Data("2")}}));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    WriteLocal("text", "Three", "Three", kText, FourCC("t003"), Data("3"));
    PollLocalFolder(true);
    std::vector<u32> codes = EventCodes();
    EXPECT_NE(std::find(codes.begin(), codes.end(), u32(kCodexArchiveOpened)), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), u32(kCodexNewLocalTag)), codes.end());
}

TEST_F(ArchiveTest, ReadArchiveHeaderAcceptsTheFirstBytesOfBothForms)
{
    // A current-form header with no tags: 128 bytes, with its size field equal to the length.
    const Bytes current = ArchiveBytes(2, 9, "Hdr", {});
    ArchiveHeader h;
    // Arguments: the bytes, how many of them are at hand, and the file's length, which must equal
    // the size field.
    ASSERT_TRUE(ReadArchiveHeader(&h, current.data(), u32(current.size()), current.size()));
    EXPECT_EQ(2, h.kind);
    EXPECT_EQ(128u, h.data_start);
    EXPECT_FALSE(ReadArchiveHeader(&h, current.data(), u32(current.size()), current.size() + 1));
    ByteBuilder old;
    old.U16(1).U16(1).Text("O", 32).U32(0).U32(48).U16(1).U16(0);
    // An old header with one tag needs the file to end right after its 64-byte entry: 48 + 64 =
    // 112 passes, 111 fails, and 47 bytes at hand are too few.
    EXPECT_TRUE(ReadArchiveHeader(&h, old.bytes.data(), 48, 48 + 64));
    EXPECT_EQ(1, h.kind);
    EXPECT_EQ(48u, h.data_start);
    EXPECT_FALSE(ReadArchiveHeader(&h, old.bytes.data(), 48, 48 + 63));
    EXPECT_FALSE(ReadArchiveHeader(&h, old.bytes.data(), 47, 48 + 64));
}

TEST_F(ArchiveTest, ArchivesPastTwoGigabytesLoadAndReadInBothBuilds)
{
    // A sparse file: header and directory at the start, the tag's data 3 GiB in.
    const u64 dataAt = 0xC0000000ull;
    const std::string path = Tags() + "huge";
    ByteBuilder b;
    // No mesh records and one tag; the words give the size as the data's end and the data start at
    // 192, just past the one entry.
    b.U16(3).U16(0).Text("Huge", 32).Text("", 64).U16(0).U16(1);
    b.U32(0).U32(0).U32(u32(dataAt + 4)).U32(0).U32(192).U32(FourCC("dng2"));
    b.Bytes(TagHeaderBytes("Far", kText, FourCC("far "), u32(dataAt), 4));
    WriteBytes(path, b.bytes);
    FILE* f = fopen(path.c_str(), "r+b");
    ASSERT_TRUE(f);
    // fseeko with off_t reaches past 2 GiB, and the gap stays a hole in the file.
    if (fseeko(f, off_t(dataAt), SEEK_SET) != 0 || fwrite("far!", 1, 4, f) != 4) {
        fclose(f);
        // Skipped where the file system cannot hold such a file.
        GTEST_SKIP() << "no room for a sparse 3 GiB file here";
    }
    fclose(f);
    Archive* a = OpenArchive(path.c_str());
    ASSERT_TRUE(a);
    ActivateDefaultArchives();
    EXPECT_EQ(Data("far!"), TagData(FindTag(kText, FourCC("far "))));
}

TEST_F(ArchiveTest, ACopyIsBoundedByTheArchivesRealSizeWhenTheFileShrank)
{
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("0123456789")}});
    ASSERT_TRUE(a);
    ActivateDefaultArchives();
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    // The ten data bytes start at 192; cutting the file to 197 bytes leaves five of them.
    ASSERT_EQ(0, truncate((Tags() + "a").c_str(), 128 + 64 + 5));
    TagEntry* e = FindTag(kText, FourCC("t001"));
    TagHeader h;
    // Each way of copying the tag fails instead of reading past the real end.
    EXPECT_FALSE(OpenTag(e, &h));
    EXPECT_FALSE(ExtractTagToLocal(e));
    EXPECT_FALSE(Exists(Local() + "text/One"));
    EXPECT_FALSE(DuplicateTag(e, nullptr));
    // One failure, the cut tag.
    EXPECT_EQ(1u, ExtractArchiveTags(a, (root + "out").c_str()));
}

TEST_F(ArchiveTest, AFailedBuildLeavesNoFileBehind)
{
    WriteLocal("text", "Here", "Here", kText, FourCC("here"), Data("1"));
    WriteLocal("text", "Gone", "Gone", kText, FourCC("gone"), Data("2"));
    ASSERT_TRUE(SetLocalFolder(Local().c_str()));
    ScopedDynArray<TagEntry*> tags;
    ListLocalTags(&tags);
    // The listed entry now names a file that no longer exists.
    remove((Local() + "text/Gone").c_str());  // by another program, not yet noticed
    EXPECT_FALSE(BuildArchive(tags, 6, "broken", "", 1));
    EXPECT_FALSE(Exists(Plugins() + "broken"));
    // No partial or temporary file remains in the plugins folder.
    EXPECT_EQ(0, std::distance(std::filesystem::directory_iterator(Plugins()), {}));
}

// Listeners that look at, or reorder, the loaded list while an archive is being closed.
struct ClosingWatcher {
    std::vector<std::string> seen;  // at each event 7: the names of every loaded archive
    // When set, each closing event also re-sorts the loaded list.
    bool reorder = false;
    // Registered as a codex listener; the context is the watcher passed at registration.
    static void Call(void* context, Archive*, TagEntry*, u32 event)
    {
        ClosingWatcher* w = static_cast<ClosingWatcher*>(context);
        if (event != kCodexArchiveClosing) return;
        std::string names;
        for (u32 i = 0; i < GetArchiveCount(); ++i) names += std::string(GetArchiveName(GetArchive(i))) + " ";
        w->seen.push_back(names);
        if (w->reorder) {
            ScopedDynArray<Archive*> none;
            SetActiveArchives(none);  // sorts the loaded list by name
        }
    }
};

TEST_F(ArchiveTest, UnloadingAllNeverShowsListenersAnArchiveAlreadyClosed)
{
    ASSERT_TRUE(OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}}));
    ASSERT_TRUE(OpenTestArchive(Tags() + "b", 2, 0, {{kText, FourCC("t002"), "Two", Data("2")}}));
    ClosingWatcher watcher;
    SetCodexListener(&ClosingWatcher::Call, &watcher, true);
    // Closes a and then b, announcing each before it leaves the list.
    EXPECT_TRUE(UnloadAllArchives());
    SetCodexListener(&ClosingWatcher::Call, &watcher, false);
    ASSERT_EQ(2u, watcher.seen.size());
    // At a's event both are loaded; at b's, a is already gone.
    EXPECT_EQ("a b ", watcher.seen[0]);
    EXPECT_EQ("b ", watcher.seen[1]);
    EXPECT_EQ(0u, GetArchiveCount());
}

TEST_F(ArchiveTest, UnloadingRemovesTheClosedArchiveEvenWhenAListenerReordersTheList)
{
    Archive* b = OpenTestArchive(Tags() + "b", 3, 0, {{kText, FourCC("t002"), "Two", Data("2")}});
    Archive* a = OpenTestArchive(Tags() + "a", 3, 0, {{kText, FourCC("t001"), "One", Data("1")}});
    ASSERT_TRUE(a && b);
    // b was opened first, so a sits at index 1 until the listener's sort moves it to 0.
    ASSERT_EQ(a, GetArchive(1));
    ClosingWatcher watcher;
    watcher.reorder = true;
    SetCodexListener(&ClosingWatcher::Call, &watcher, true);
    // a must leave the list even though the sort moved it away from index 1 during its own closing
    // event.
    EXPECT_TRUE(UnloadArchive(a));
    SetCodexListener(&ClosingWatcher::Call, &watcher, false);
    ASSERT_EQ(1u, GetArchiveCount());
    EXPECT_EQ(b, GetArchive(0));
    EXPECT_EQ(b, FindArchiveByName("b"));
    EXPECT_TRUE(FindTagEntry(kText, FourCC("t002")));
    EXPECT_FALSE(FindTagEntry(kText, FourCC("t001")));
}

}  // namespace
