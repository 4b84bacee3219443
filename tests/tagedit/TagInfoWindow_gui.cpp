// The tag info window through the fake backend: its rows, the refusals of Apply in their
// order, a rename and a re-id on disk, the stored name shown after a change, the closing
// question and the attachment that lasts as long as the window. Runs headless.
#include "TagEditSupport.h"

#include <map>
#include <memory>

#include "tagedit/TagInfoWindow.h"
#include "tests/common/ReadOnlyPath.h"

using namespace tetest;

namespace {

// Group id shared by every tag the fixture writes, archives and looks up.
constexpr u32 kText = FourCC("text");

// Each test starts with two local tags, 'Info Tag' (id info) and 'Other' (id locl), plus an
// archive holding 'Archived' (id arch) and an older copy of info, and opens a window on the local
// info tag.
class TagInfoTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        WriteLocalTag("text", "Info Tag", "Info Tag", kText, FourCC("info"), Data("x"), 4, 3);
        WriteLocalTag("text", "Other", "Other", kText, FourCC("locl"), Data("o"));
        AddArchive({{kText, FourCC("arch"), "Archived", Data("a")}, {kText, FourCC("info"), "Info Tag", Data("old")}});
        StartDatabase();
        // ASSERT_NE only returns from SetUp, so when the tag is not found the window stays null
        // and the test body must not run on it.
        entry = FindTag(kText, FourCC("info"));
        ASSERT_NE(entry, nullptr);
        window = new TagInfoWindow(entry);
    }
    // Every file below the game folder with its bytes.
    std::map<std::string, Bytes> Disk()
    {
        // Every file's bytes are kept, so comparing two snapshots shows that a refused Apply
        // wrote, renamed and removed nothing.
        std::map<std::string, Bytes> out;
        for (auto& f : std::filesystem::recursive_directory_iterator(root))
            if (f.is_regular_file()) out[f.path().string()] = ReadFile(f.path().string());
        return out;
    }
    void Fill(const char* name, const char* id)
    {
        window->GetNameBox()->SetText(name);
        window->GetSubgroupBox()->SetText(id);
    }
    // Reads a box through a String and copies it out, so that EXPECT_EQ can compare it with a
    // literal.
    static std::string Text(TextBox* box)
    {
        String s;
        box->GetText(&s);
        return s.c_str();
    }

    TagEntry* entry = nullptr;
    TagInfoWindow* window = nullptr;
};

}  // namespace

TEST_F(TagInfoTest, TheRowsShowTheTagAndTheWindowHoldsItsAttachment)
{
    EXPECT_STREQ(window->GetClassName(), "TagInfoWindow");
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Info Tag");
    EXPECT_EQ(Text(window->GetNameBox()), "Info Tag");
    EXPECT_EQ(Text(window->GetSubgroupBox()), "info");
    std::vector<std::string> texts;
    // Walking from the last child back to the first gives each label followed by its value, in the
    // order the expected list shows.
    for (Window* w = window->GetLastChild(); w; w = w->GetPrevSibling())
        texts.push_back(Text(static_cast<TextBox*>(w)));
    EXPECT_EQ(texts, (std::vector<std::string>{"Tag Name:", "Info Tag", "Tag Subgroup:", "info", "Tag Group:", "text",
                                               "Tag Size:", "1", "Tag Location:", "local folder"}));
    // Typing starts in the name box.
    EXPECT_EQ(WindowSystem::GetFocus(), window->GetNameBox());
    EXPECT_EQ(FindTagAttachment(entry, kAttachInfo), window);
    // A second open request returns the window already attached to the tag instead of making
    // another.
    EXPECT_EQ(OpenTagInfoWindow(entry), window) << "a second request raises the open window";

    // Any subgroup text other than the stored id marks the window as changed, shown by the
    // trailing '*'.
    window->GetSubgroupBox()->SetText("inf");
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Info Tag*");
    window->GetSubgroupBox()->SetText("");
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Info Tag") << "an empty box counts as unchanged";

    window->Close();
    EXPECT_EQ(GetTagAttachmentCount(entry), 0u) << "the attachment ends with the window";
}

TEST_F(TagInfoTest, ApplyRefusesInOrderAndLeavesTheFilesAsTheyWere)
{
    // Only the address of this int matters: it is the editor's attachment, added and removed
    // around one case.
    int editor = 0;
    struct Case {
        const char* what;
        bool inUse;
        const char* name;
        const char* id;
        const char* message;
    } cases[] = {
        {"an open editor", true, "", "ab", "Tag information for 'Info Tag' could not be updated because the tag is still in use."},
        {"three-character subgroup before the empty name", false, "", "abc",
         "The subgroup id must be exactly 4 characters long."},
        {"empty name", false, "", "abcd", "The name field must not be empty."},
        {"a name of spaces only", false, "   ", "abcd", "The name field must not be empty."},
        {"id of a local copy", false, "Fine", "locl",
         "A tag with the specified group and subgroup combination already exists in the local folder."},
        {"id held only by an archive copy", false, "Fine", "arch",
         "The tag information could not be changed because the tag 'Archived' already has the subgroup id 'arch'."},
    };
    // The cases are ordered so that each one passes every earlier check. For example, the second
    // case has an empty name but still gets the length message, so the subgroup length is checked
    // before the name.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::map<std::string, Bytes> before = Disk();
        // The attachment makes the tag count as in use for this case only.
        if (c.inUse) AttachToTag(entry, kAttachEditor, &editor);
        Fill(c.name, c.id);
        // Clearing Seen() before Apply leaves exactly the one error message to check, and the
        // answer 0 is the OK that dismisses it.
        Seen().clear();
        Answer(0);
        EXPECT_EQ(window->Apply(), 0);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Error");
        EXPECT_EQ(Seen()[0].text, c.message);
        // After every refusal the files stay as they were and the window keeps the same tag.
        EXPECT_EQ(Disk(), before);
        EXPECT_EQ(window->GetTag(), entry);
        // The attachment is removed again so that the later cases are not refused as in use.
        if (c.inUse) DetachFromTag(entry, kAttachEditor, &editor);
    }
}

// A change the tag database refuses says why, naming what is in the way; the files stay as
// they were, also when the rename was done before the header could not be written.
TEST_F(TagInfoTest, ARefusedChangeNamesItsCause)
{
    // A plain file in the group folder that is not a tag, which the 'Stray' case runs into.
    WriteBytes(Local() + "text/Stray", Data("no tag"));
    const std::string stem = "The tag information could not be changed because ";
    const std::string nameTaken = stem + "a tag named 'Other' already exists in the group 'text'.";
    struct Case {
        const char* what;
        u32 tag;
        const char* name;
        const char* id;
        std::string readOnly;  // below the local folder
        std::string message;
    } cases[] = {
        {"a local tag renamed as another", FourCC("info"), "Other", "info", "", nameTaken},
        {"an archive-only tag renamed as a local one", FourCC("arch"), "Other", "arch", "", nameTaken},
        {"an archive-only tag given a new id and a local one's name", FourCC("arch"), "Other", "newa", "", nameTaken},
        {"a file that is no tag in the way", FourCC("info"), "Stray", "info", "",
         stem + "a file named 'Stray' is already in the folder '" + Local() + "text'."},
        {"a read-only folder", FourCC("info"), "Moved", "info", "text",
         stem + "its file could not be renamed to 'Moved' (Permission denied)."},
        {"a read-only file given a new id", FourCC("info"), "Info Tag", "newi", "text/Info Tag",
         stem + "its file '" + Local() + "text/Info Tag' could not be written (Permission denied)."},
        {"a read-only file renamed", FourCC("info"), "Renamed", "info", "text/Info Tag",
         stem + "its file '" + Local() + "text/Info Tag' could not be written (Permission denied)."},
        {"an archive-only tag in a read-only folder", FourCC("arch"), "Crags", "arch", "text",
         stem + "its new file could not be written in '" + Local() + "text'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case closes the previous window, the fixture's one on the first pass, and opens a
        // fresh one on its own tag, so no edit carries over from one case to the next.
        window->Close();
        TagEntry* tag = FindTag(kText, c.tag);
        ASSERT_NE(tag, nullptr);
        window = new TagInfoWindow(tag);
        std::map<std::string, Bytes> before = Disk();
        Fill(c.name, c.id);
        Seen().clear();
        Answer(0);
        {
            // The ReadOnlyPath lives only in this block, so Apply is the only step that runs while
            // the path is read-only.
            std::unique_ptr<ReadOnlyPath> readOnly;
            if (!c.readOnly.empty()) {
                readOnly.reset(new ReadOnlyPath(Local() + c.readOnly));
                // A case whose path could not be made read-only stops here rather than testing a
                // writable path.
                ASSERT_TRUE(readOnly->Holds()) << "could not make " << c.readOnly << " read-only";
            }
            EXPECT_EQ(window->Apply(), 0);
        }
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Error");
        EXPECT_EQ(Seen()[0].text, c.message);
        EXPECT_EQ(Disk(), before);
        EXPECT_EQ(window->GetTag(), tag);
        // The database must still find the tag under its old id, with that id in its header.
        TagHeader h;
        GetTagHeader(FindTag(kText, c.tag), &h);
        EXPECT_EQ(h.tag, c.tag);
    }
}

TEST_F(TagInfoTest, ARenameAndAReIdHappenOnDiskAndTheWindowFollowsTheTag)
{
    Fill("Renamed", "newi");
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Renamed*");
    // Ctrl+S applies both changes at once: the tag gets a new file name and a new id.
    CtrlS();
    TagEntry* changed = FindTag(kText, FourCC("newi"));
    ASSERT_NE(changed, nullptr);
    EXPECT_EQ(window->GetTag(), changed);
    EXPECT_EQ(FindTagAttachment(changed, kAttachInfo), window);
    // The rename moves the file rather than copying it.
    EXPECT_FALSE(Exists(Local() + "text/Info Tag"));
    EXPECT_EQ(ReadFile(Local() + "text/Renamed"),
              Concat(TagHeaderBytes("Renamed", kText, FourCC("newi"), 64, 1, 4, 3), Data("x")));
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Renamed");
    // The archive copy of the old id wins again for it.
    TagEntry* old = FindTag(kText, FourCC("info"));
    ASSERT_NE(old, nullptr);
    // The window and its attachment moved to the changed entry, so the old id keeps neither a
    // local file nor an attachment.
    EXPECT_FALSE(HasLocalCopy(old));
    EXPECT_EQ(GetTagAttachmentCount(old), 0u);
}

// The archive browser's Ctrl+I on a tag no local file holds: the subgroup box keeps its id.
TEST_F(TagInfoTest, RenamingAnArchiveOnlyTagWritesItsOneLocalFileUnderTheNewName)
{
    // The fixture's window is on the local info tag, so it is closed before a window opens on the
    // archive-only tag.
    window->Close();
    TagEntry* archived = FindTag(kText, FourCC("arch"));
    ASSERT_NE(archived, nullptr);
    ASSERT_FALSE(HasLocalCopy(archived));
    // The snapshot is taken before the window opens, so the comparison below also covers anything
    // the window itself writes.
    std::map<std::string, Bytes> before = Disk();
    window = new TagInfoWindow(archived);
    Fill("Crags", "arch");
    Seen().clear();
    CtrlS();
    EXPECT_TRUE(Seen().empty()) << (Seen().empty() ? "" : Seen()[0].text);
    EXPECT_EQ(window->GetTag(), archived);
    EXPECT_TRUE(HasLocalCopy(archived));
    EXPECT_STREQ(window->GetTitle(), "Tag Info: Crags");
    std::map<std::string, Bytes> after = Disk();
    // The only expected difference is one new local file under the new name, holding the archived
    // data.
    before[Local() + "text/Crags"] = Concat(TagHeaderBytes("Crags", kText, FourCC("arch"), 64, 1), Data("a"));
    EXPECT_EQ(after, before) << "one new file, nothing else";
    std::vector<std::string> texts;
    for (Window* w = window->GetLastChild(); w; w = w->GetPrevSibling())
        texts.push_back(Text(static_cast<TextBox*>(w)));
    // The first child, the location value, now shows the new local file.
    EXPECT_EQ(texts.back(), "local folder");

    // Another name again renames that one file.
    Fill("Crags Two", "arch");
    CtrlS();
    EXPECT_TRUE(Seen().empty());
    EXPECT_FALSE(Exists(Local() + "text/Crags"));
    EXPECT_TRUE(Exists(Local() + "text/Crags Two"));
    // The file count has not changed, so the second rename moved the file made by the first.
    EXPECT_EQ(Disk().size(), before.size());
}

TEST_F(TagInfoTest, AfterApplyTheStoredNameIsShownAndClosingAsksNothing)
{
    // The stored name has ':' and '/' replaced by '_' and ends before the final 'x', so the name
    // box, the title and the file name all show that stored form rather than what was typed.
    Fill("A:b/cccccccccccccccccccccccccccx", "info");  // 32 characters, two not allowed
    EXPECT_EQ(window->Apply(), 1);
    EXPECT_EQ(Text(window->GetNameBox()), "A_b_ccccccccccccccccccccccccccc");
    EXPECT_STREQ(window->GetTitle(), "Tag Info: A_b_ccccccccccccccccccccccccccc");
    EXPECT_TRUE(Exists(Local() + "text/A_b_ccccccccccccccccccccccccccc"));
    // Apply cleared the change, so closing asks nothing.
    EXPECT_EQ(window->TryClose(1), 1);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(TagInfoTest, ClosingWithChangesAsksAndSaveDiscardOrCancelDecide)
{
    struct Case {
        const char* what;
        int button;
        int closes;
        const char* file;
    } cases[] = {{"Save", 0, 1, "Closing Name"}, {"Discard", 1, 1, "Info Tag"}, {"Cancel", 2, 0, "Info Tag"}};
    // The button index picks the answer by its position in the labels checked below: 0 is Save, 1
    // is Discard and 2 is Cancel.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Fill("Closing Name", "info");
        Answer(c.button);
        EXPECT_EQ(window->TryClose(1), c.closes);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Save?");
        EXPECT_EQ(Seen()[0].text, "Do you wish to save your changes to the tag?");
        EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
        EXPECT_TRUE(Exists(Local() + "text/" + c.file));
        TagEntry* tag = FindTag(kText, FourCC("info"));
        // A window that closes releases its attachment; after Cancel the window is still open and
        // holds it.
        EXPECT_EQ(GetTagAttachmentCount(tag), c.closes ? 0u : 1u);
        // Each case gets a fresh fixture, because the Save case renamed the file and the Cancel
        // case left the window open with its edit.
        TearDown();
        SetUp();
    }
}

// Closed together, the window answered Save is carried out first: its Apply is refused, and
// the window answered Discard in front of it is still open with its edit.
TEST_F(TagInfoTest, AGroupCloseWhoseApplyIsRefusedDiscardsNothing)
{
    // A second window, on the tag with id locl, whose name is edited without saving.
    TagInfoWindow* other = new TagInfoWindow(FindTag(kText, FourCC("locl")));
    other->GetNameBox()->SetText("Other Edited");
    // Giving this window the id locl clashes with an existing local tag, so its Save is refused.
    Fill("Fine", "locl");
    // The answers are taken in queue order: other's question first, then this window's question,
    // then the error's OK.
    Answer(1);  // other: Discard
    Answer(0);  // window: Save, refused
    Answer(0);  // the error's OK
    ScopedDynArray<Window*> group;
    group.Push(other);
    group.Push(window);
    // CloseWindows returns 0 because the group did not close.
    EXPECT_EQ(WindowSystem::CloseWindows(group, 0), 0);
    ASSERT_EQ(Seen().size(), 3u);
    EXPECT_EQ(Seen()[2].text, "A tag with the specified group and subgroup combination already exists in the local folder.");
    EXPECT_NE(other->GetState(), u32(WS_CLOSED)) << "the Discard of a close that did not happen was carried out";
    EXPECT_EQ(Text(other->GetNameBox()), "Other Edited");
    EXPECT_STREQ(other->GetTitle(), "Tag Info: Other Edited*");
    EXPECT_NE(window->GetState(), u32(WS_CLOSED));
    // The one attachment left on the locl tag belongs to the other window, which stays open.
    EXPECT_EQ(GetTagAttachmentCount(FindTag(kText, FourCC("locl"))), 1u);
    other->Close();
}
