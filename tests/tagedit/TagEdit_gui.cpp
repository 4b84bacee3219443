// The editor framework through the fake backend: opening the winning copy, the modified mark,
// saving with Ctrl+S into the local folder, the closing and quit questions, failed loads and
// saves, new tags and the group combo box. Runs headless.
#include "TagEditSupport.h"

#include "tagedit/CodexGroupBox.h"

using namespace tetest;

namespace {

// The group of the plain text tags every test here opens; SetUp registers the bytes editor for it,
// and its tags live in the local folder "text", which TextFile builds on.
constexpr u32 kText = FourCC("text");

// An editor of raw bytes. writeMode: 0 writes the bytes, 1 writes half of them and then
// reports a failed write, 2 does not override WriteTagData at all (the base answers).
class BytesEdit : public TagEdit {
public:
    // Focusable: it has no child to take the keys.
    explicit BytesEdit(TagEntry* e) noexcept : TagEdit(e) { AddFlags(WF_FOCUSABLE); }
    // Sizes the buffer from the header and reads exactly that many bytes; a zero-size tag succeeds
    // without calling fread, and a short read returns 0, which the framework treats as a failed
    // load.
    int ReadTagData(FILE* f, TagHeader* h) override
    {
        bytes.assign(h->size, 0);
        return h->size == 0 || fread(bytes.data(), 1, h->size, f) == h->size;
    }
    // Mode 1 really writes the first half before reporting failure: "replacement that must not
    // land" puts 15 of its 30 bytes into the file and returns 0, so a failed save has to leave the
    // earlier file untouched. A short fwrite fails in every mode.
    int WriteTagData(FILE* f, TagHeader* h) override
    {
        if (writeMode == 2) return TagEdit::WriteTagData(f, h);
        size_t n = writeMode == 1 ? bytes.size() / 2 : bytes.size();
        if (n && fwrite(bytes.data(), 1, n, f) != n) return 0;
        return writeMode == 0;
    }
    // Replaces the whole content, then sets the modified mark, which adds the "*" to the title
    // that the tests check.
    void Edit(const std::string& s)
    {
        bytes.assign(s.begin(), s.end());
        SetModified(1);
    }
    Bytes bytes;
    int writeMode = 0;
};

// MakeNothing is a factory that returns null, so a group can be registered and still open nothing.
TagEdit* MakeBytesEdit(TagEntry* e) { return new BytesEdit(e); }
TagEdit* MakeNothing(TagEntry*) { return nullptr; }

// The cast holds only for text tags, whose registered factory is MakeBytesEdit; a null editor
// stays null.
BytesEdit* Open(TagEntry* e) { return static_cast<BytesEdit*>(OpenTagEditor(e)); }

class TagEditTest : public TagEditFixture {
protected:
    // The base SetUp runs first, then the text factory is registered again; tests that loop over
    // cases call TearDown and SetUp themselves between cases, so each case gets this registration
    // afresh.
    void SetUp() override
    {
        TagEditFixture::SetUp();
        Register(kText, MakeBytesEdit);
    }
    std::string TextFile(const std::string& name) { return Local() + "text/" + name; }
    // Two text editors, Back and Front, each edited, with a stand-in for the browser window;
    // quitting closes every top-level window.
    struct EditedPair {
        BytesEdit* back = nullptr;
        BytesEdit* front = nullptr;
        Window* browser = nullptr;
    };
    // Front is opened second, so it lies in front and is asked first when the program quits. The
    // quit hook closes every top-level window, so a quit reaches both editors and the browser. The
    // edits come last, so both editors are modified when a quit starts. An ASSERT here ends only
    // this helper, so callers wrap the call in ASSERT_NO_FATAL_FAILURE.
    void OpenEditedPair(EditedPair& pair, bool browserAtTheBack)
    {
        WindowSystem::SetCanQuitHook([] { return WindowSystem::CloseAllTopLevelWindows(); });
        AddArchive({{kText, FourCC("back"), "Back", Data("b")}, {kText, FourCC("fron"), "Front", Data("f")}});
        StartDatabase();
        pair.back = Open(FindTag(kText, FourCC("back")));
        pair.front = Open(FindTag(kText, FourCC("fron")));
        ASSERT_TRUE(pair.back && pair.front);
        pair.browser = new Window(WF_VISIBLE | WF_TITLEBAR, nullptr);
        pair.browser->SetTitle("Archive Browser");
        pair.browser->SetFrameXYWH(0, 0, 200, 100);
        if (browserAtTheBack) pair.browser->SendToBack();
        pair.back->Edit("b2");
        pair.front->Edit("f2");
    }
    // The user closes the program's window and the questions are answered as queued.
    void RequestQuit()
    {
        // Run consumes the answers queued by Answer, one question at a time; the three extra steps
        // let the closings it started go through before the test checks them.
        FakeOsCloseRequest();
        Run();
        RunSteps(3);
    }
    // The open editor windows of the normal layer.
    u32 OpenEditors()
    {
        // Counts direct children of the normal layer whose class is "TagEdit", leaving out any
        // that are still children but already in the closed state.
        u32 n = 0;
        for (Window* w = Layer0()->GetFirstChild(); w; w = w->GetNextSibling())
            if (!strcmp(w->GetClassName(), "TagEdit") && w->GetState() != WS_CLOSED) ++n;
        return n;
    }
};

}  // namespace

// Each case calls TearDown and SetUp at its end, so the archive case and the local case each start
// from an empty database and folder.
TEST_F(TagEditTest, TheWinningCopyOpensAndCtrlSWritesItAsTheLocalCopy)
{
    struct Case {
        const char* what;
        bool local;
    } cases[] = {{"archive copy", false}, {"local copy", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The local copy carries user 0x55 and version 7, which the saved header must keep.
        if (c.local) WriteLocalTag("text", "Greeting", "Greeting", kText, FourCC("grtg"), Data("hello"), 0x55, 7);
        else AddArchive({{kText, FourCC("grtg"), "Greeting", Data("hello")}});
        StartDatabase();
        TagEntry* e = FindTag(kText, FourCC("grtg"));
        ASSERT_NE(e, nullptr);

        BytesEdit* ed = Open(e);
        ASSERT_NE(ed, nullptr);
        EXPECT_EQ(Str(ed->bytes), "hello");
        EXPECT_STREQ(ed->GetTitle(), "Greeting");
        EXPECT_FALSE(ed->IsModified());
        EXPECT_TRUE(ed->IsVisible());
        EXPECT_EQ(FindTagAttachment(e, kAttachEditor), ed);
        EXPECT_EQ(Layer0()->GetFirstChild(), ed);

        ed->Edit("good bye");
        EXPECT_STREQ(ed->GetTitle(), "Greeting*");
        CtrlS();
        EXPECT_STREQ(ed->GetTitle(), "Greeting");
        EXPECT_FALSE(ed->IsModified());

        Bytes file = ReadFile(TextFile("Greeting"));
        // An archive copy saved locally for the first time gets user 0 and version 1.
        u32 user = c.local ? 0x55 : 0, version = c.local ? 7 : 1;
        // The 64-byte header is followed by the 8 bytes of "good bye".
        EXPECT_EQ(file, Concat(TagHeaderBytes("Greeting", kText, FourCC("grtg"), 64, 8, user, version), Data("good bye")));
        ASSERT_TRUE(HasLocalCopy(e));
        // After the save, the entry's winning instance is its new local copy.
        EXPECT_EQ(GetTagInstance(e), e->local_copy);
        // A successful save asks no question.
        EXPECT_TRUE(Seen().empty());
        TearDown();
        SetUp();
    }
}

TEST_F(TagEditTest, OpeningAnOpenTagRaisesTheFirstEditor)
{
    AddArchive({{kText, FourCC("aaaa"), "A", Data("a")}, {kText, FourCC("bbbb"), "B", Data("b")}});
    StartDatabase();
    TagEdit* a = OpenTagEditor(FindTag(kText, FourCC("aaaa")));
    TagEdit* b = OpenTagEditor(FindTag(kText, FourCC("bbbb")));
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Layer0()->GetFirstChild(), b);
    // Opening an open tag creates no new editor; it returns the existing one and raises it above
    // b.
    EXPECT_EQ(OpenTagEditor(FindTag(kText, FourCC("aaaa"))), a);
    EXPECT_EQ(Layer0()->GetFirstChild(), a);
    EXPECT_EQ(OpenEditors(), 2u);
}

TEST_F(TagEditTest, ClosingWithChangesAsksAndSaveDiscardOrCancelDecide)
{
    // The buttons are indexes into Save, Discard, Cancel in label order; only Cancel leaves the
    // editor open and still attached to its entry.
    struct Case {
        const char* what;
        int button;
        bool closed;
        const char* onDisk;
    } cases[] = {
        {"Save", 0, true, "changed"},
        {"Discard", 1, true, "old"},
        {"Cancel", 2, false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLocalTag("text", "Note", "Note", kText, FourCC("note"), Data("old"));
        StartDatabase();
        TagEntry* e = FindTag(kText, FourCC("note"));
        BytesEdit* ed = Open(e);
        ASSERT_NE(ed, nullptr);
        ed->Edit("changed");
        Answer(c.button);
        // TryClose returns 1 once the window is closing and 0 when the Cancel stops it.
        EXPECT_EQ(ed->TryClose(1), c.closed ? 1 : 0);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Save?");
        EXPECT_EQ(Seen()[0].text, "Do you wish to save your changes to 'Note'?");
        EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Save", "Discard", "Cancel"}));
        Settle();
        EXPECT_EQ(OpenEditors(), c.closed ? 0u : 1u);
        if (!c.closed) {
            EXPECT_TRUE(ed->IsModified());
            EXPECT_STREQ(ed->GetTitle(), "Note*");
        }
        EXPECT_EQ(FindTagAttachment(FindTag(kText, FourCC("note")), kAttachEditor), c.closed ? nullptr : ed);
        Bytes data = ReadFile(TextFile("Note"));
        // The contents start after the 64-byte header.
        EXPECT_EQ(Str(Bytes(data.begin() + 64, data.end())), c.onDisk);
        TearDown();
        SetUp();
    }
}

TEST_F(TagEditTest, AQuitAsksTheModifiedEditorAndCancelStopsIt)
{
    WindowSystem::SetCanQuitHook([] { return WindowSystem::CloseAllTopLevelWindows(); });
    AddArchive({{kText, FourCC("note"), "Note", Data("x")}});
    StartDatabase();
    BytesEdit* ed = Open(FindTag(kText, FourCC("note")));
    ASSERT_NE(ed, nullptr);
    ed->Edit("y");
    // Cancel, so the quit stops: the program keeps running and nothing is written, and the note
    // still exists only in the archive.
    Answer(2);
    FakeOsCloseRequest();
    Run();
    RunSteps(3);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Save?");
    EXPECT_TRUE(WindowSystem::IsRunning());
    EXPECT_EQ(OpenEditors(), 1u);
    EXPECT_TRUE(ed->IsModified());
    EXPECT_FALSE(Exists(TextFile("Note"))) << "a cancelled quit saves nothing";

    // Discard lets the second quit end the run; the quit hook is a global setting, so it is reset
    // before the test ends.
    Answer(1);
    FakeOsCloseRequest();
    Run();
    RunSteps(3);
    EXPECT_FALSE(WindowSystem::IsRunning());
    WindowSystem::SetCanQuitHook(nullptr);
}

// Every editor is asked before any window closes: a Cancel for the editor at the back leaves
// the window in front (the browser's place) and the editor answered first open, its edit
// neither discarded nor saved. Quitting again carries out each answer.
TEST_F(TagEditTest, ACancelledQuitLeavesEveryWindowOpen)
{
    EditedPair pair;
    ASSERT_NO_FATAL_FAILURE(OpenEditedPair(pair, false));
    BytesEdit* front = pair.front;
    Window* browser = pair.browser;
    // Answers are taken in the order the questions come, and Front, in front, is asked first.
    Answer(1);  // Front: Discard
    Answer(2);  // Back: Cancel
    RequestQuit();
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].text, "Do you wish to save your changes to 'Front'?");
    EXPECT_EQ(Seen()[1].text, "Do you wish to save your changes to 'Back'?");
    EXPECT_TRUE(WindowSystem::IsRunning());
    // The browser was left in front of the editors, so a quit that closed windows one by one would
    // have reached it before Back's Cancel.
    EXPECT_NE(browser->GetState(), u32(WS_CLOSED)) << "the window in front was closed by a cancelled quit";
    ASSERT_EQ(OpenEditors(), 2u);
    EXPECT_TRUE(front->IsModified()) << "the Discard of a cancelled quit was carried out";
    EXPECT_EQ(Str(front->bytes), "f2");
    EXPECT_FALSE(Exists(TextFile("Front")));
    EXPECT_FALSE(Exists(TextFile("Back")));

    // Each editor is asked once again, and only then does anything close.
    Seen().clear();
    Answer(0);  // Front: Save
    Answer(1);  // Back: Discard
    RequestQuit();
    EXPECT_EQ(Seen().size(), 2u);
    EXPECT_FALSE(WindowSystem::IsRunning());
    Bytes saved = ReadFile(TextFile("Front"));
    ASSERT_GE(saved.size(), 64u);
    EXPECT_EQ(Str(Bytes(saved.begin() + 64, saved.end())), "f2");
    EXPECT_FALSE(Exists(TextFile("Back")));
    WindowSystem::SetCanQuitHook(nullptr);
}

// A quit whose Save fails does not happen, and none of its other answers has been carried
// out: the editor answered Discard in front keeps its edit and the browser stays open.
TEST_F(TagEditTest, AQuitWhoseSaveFailsLeavesTheDiscardedEditorOpenWithItsEdit)
{
    EditedPair pair;
    ASSERT_NO_FATAL_FAILURE(OpenEditedPair(pair, true));
    BytesEdit* back = pair.back;
    BytesEdit* front = pair.front;
    Window* browser = pair.browser;
    // Back's Save now writes half its bytes and fails.
    back->writeMode = 1;
    Answer(1);  // Front: Discard
    Answer(0);  // Back: Save, which fails
    // Failing to save shows an error whose OK takes this third answer.
    Answer(0);  // the error's OK
    RequestQuit();
    ASSERT_EQ(Seen().size(), 3u);
    EXPECT_EQ(Seen()[0].text, "Do you wish to save your changes to 'Front'?");
    EXPECT_EQ(Seen()[1].text, "Do you wish to save your changes to 'Back'?");
    EXPECT_EQ(Seen()[2].text, "The save operation could not be completed.");
    EXPECT_TRUE(WindowSystem::IsRunning());
    EXPECT_NE(browser->GetState(), u32(WS_CLOSED)) << "a window closed by a quit that did not happen";
    ASSERT_EQ(OpenEditors(), 2u) << "the Discard of a quit that did not happen was carried out";
    EXPECT_TRUE(front->IsModified());
    EXPECT_EQ(Str(front->bytes), "f2");
    EXPECT_TRUE(back->IsModified());
    EXPECT_FALSE(Exists(TextFile("Front")));
    EXPECT_FALSE(Exists(TextFile("Back")));

    // Both are asked again; once the Save succeeds the quit goes through.
    Seen().clear();
    // The same answers again, but now Back's Save succeeds.
    back->writeMode = 0;
    Answer(1);  // Front: Discard
    Answer(0);  // Back: Save
    RequestQuit();
    EXPECT_EQ(Seen().size(), 2u);
    EXPECT_FALSE(WindowSystem::IsRunning());
    Bytes saved = ReadFile(TextFile("Back"));
    ASSERT_GE(saved.size(), 64u);
    EXPECT_EQ(Str(Bytes(saved.begin() + 64, saved.end())), "b2");
    EXPECT_FALSE(Exists(TextFile("Front")));
    WindowSystem::SetCanQuitHook(nullptr);
}

// Mode 1 fails after writing part of the bytes; mode 2 leaves the write to the base TagEdit, which
// reports failure here. Either way the user is told, the mark stays, and the earlier file and its
// instance are kept.
TEST_F(TagEditTest, AFailedSaveReportsStaysModifiedAndLeavesTheEarlierFile)
{
    struct Case {
        const char* what;
        int writeMode;
    } cases[] = {{"write error after some bytes", 1}, {"editor without WriteTagData", 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteLocalTag("text", "Keep", "Keep", kText, FourCC("keep"), Data("precious bytes"), 3, 2);
        StartDatabase();
        Bytes before = ReadFile(TextFile("Keep"));
        TagEntry* e = FindTag(kText, FourCC("keep"));
        TagInstance* copy = e->local_copy;
        BytesEdit* ed = Open(e);
        ASSERT_NE(ed, nullptr);
        ed->writeMode = c.writeMode;
        ed->Edit("replacement that must not land");
        Answer(0);
        CtrlS();
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Error");
        EXPECT_EQ(Seen()[0].text, "The save operation could not be completed.");
        EXPECT_EQ(Seen()[0].labels, std::vector<std::string>{"OK"});
        EXPECT_TRUE(ed->IsModified());
        EXPECT_STREQ(ed->GetTitle(), "Keep*");
        EXPECT_EQ(ReadFile(TextFile("Keep")), before);
        EXPECT_EQ(e->local_copy, copy);
        // After a poll of the folder, exactly one regular file is there, so the partly written
        // bytes did not leave another file beside it.
        PollLocalFolder(true);
        EXPECT_EQ(std::filesystem::directory_iterator(Local() + "text") != std::filesystem::directory_iterator(), true);
        u32 files = 0;
        for (auto& f : std::filesystem::directory_iterator(Local() + "text")) files += f.is_regular_file();
        EXPECT_EQ(files, 1u) << "no partial file left beside it";
        // Clearing the mark keeps the teardown's closing of the editor from asking a Save question
        // that has no queued answer.
        ed->SetModified(0);
        TearDown();
        SetUp();
    }
}

TEST_F(TagEditTest, ATagWhoseFileWentAfterIndexingReportsAndTheEditorCloses)
{
    WriteLocalTag("text", "Gone", "Gone", kText, FourCC("gone"), Data("soon gone"));
    StartDatabase();
    TagEntry* e = FindTag(kText, FourCC("gone"));
    ASSERT_NE(e, nullptr);
    // The file goes after the database indexed it, so opening has to fail at the read.
    std::filesystem::remove(TextFile("Gone"));
    // The OK of the load error.
    Answer(0);
    EXPECT_EQ(OpenTagEditor(e), nullptr);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Error");
    EXPECT_EQ(Seen()[0].text, "The tag could not be loaded.");
    Settle();
    EXPECT_EQ(OpenEditors(), 0u);
    // The editor never attached, so closing it left the entry alone (still indexed until a poll).
    EXPECT_EQ(FindTagEntry(kText, FourCC("gone")), e);
    EXPECT_EQ(GetTagAttachmentCount(e), 0u);
}

TEST_F(TagEditTest, GroupsWithoutAFactoryOpenNothing)
{
    // No factory is registered for "soun".
    AddArchive({{FourCC("soun"), FourCC("boom"), "Boom", Data("b")}, {kText, FourCC("none"), "None", Data("n")}});
    StartDatabase();
    EXPECT_EQ(OpenTagEditor(FindTag(FourCC("soun"), FourCC("boom"))), nullptr);
    // Registering MakeNothing replaces the text factory, so even a known text tag opens nothing.
    Register(kText, MakeNothing);
    EXPECT_EQ(OpenTagEditor(FindTag(kText, FourCC("none"))), nullptr);
    EXPECT_EQ(CallTagGroupHandler(nullptr), nullptr);
    // None of these failures shows a question.
    EXPECT_EQ(NewTag(FourCC("zzzz"), "x"), nullptr);
    EXPECT_TRUE(Seen().empty());
}

TEST_F(TagEditTest, NewTagDialogCreatesAModifiedEditorWhoseFileTheFirstSaveWrites)
{
    StartDatabase();
    // Presses Create with the name typed in.
    Answer(0, "Fresh Words");
    TagEdit* made = NewTagDialog(kText);
    ASSERT_NE(made, nullptr);
    BytesEdit* ed = static_cast<BytesEdit*>(made);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Enter Name for Text");
    EXPECT_EQ(Seen()[0].labels, (std::vector<std::string>{"Create Text", "Cancel"}));
    EXPECT_STREQ(ed->GetTitle(), "Fresh Words*");
    EXPECT_TRUE(ed->IsVisible());
    EXPECT_EQ(FindTagAttachment(ed->GetEntry(), kAttachEditor), ed);
    // A new tag exists only in the open editor until its first save.
    EXPECT_FALSE(Exists(TextFile("Fresh Words"))) << "nothing is written before the first save";

    ed->Edit("first");
    CtrlS();
    EXPECT_STREQ(ed->GetTitle(), "Fresh Words");
    Bytes file = ReadFile(TextFile("Fresh Words"));
    // 64 bytes of header and the 5 bytes of "first".
    ASSERT_EQ(file.size(), 69u);
    EXPECT_EQ(Str(Bytes(file.begin() + 64, file.end())), "first");
    EXPECT_TRUE(HasLocalCopy(ed->GetEntry()));
}

TEST_F(TagEditTest, NewTagDialogRefusesAnEmptyNameAnExistingOneAndACancel)
{
    WriteLocalTag("text", "Taken", "Taken", kText, FourCC("take"), Data("t"));
    StartDatabase();

    // Spaces alone would make a blank name, a blank id and a file named "_".
    for (const char* blank : {"", "   "}) {
        SCOPED_TRACE(std::string("'") + blank + "'");
        Seen().clear();
        // Two answers each time: the name dialog and the OK of the refusal.
        Answer(0, blank);
        Answer(0);
        EXPECT_EQ(NewTagDialog(kText), nullptr);
        ASSERT_EQ(Seen().size(), 2u);
        EXPECT_EQ(Seen()[1].title, "Not Created");
        EXPECT_EQ(Seen()[1].text, "You must specify a name.");
        // A blank name leaves no entry under a blank id.
        EXPECT_EQ(FindTagEntry(kText, FourCC("    ")), nullptr);
    }

    Seen().clear();
    // The name of an existing local tag is refused at creation.
    Answer(0, "Taken");
    Answer(0);
    EXPECT_EQ(NewTagDialog(kText), nullptr);
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[1].title, "Error");
    EXPECT_EQ(Seen()[1].text, "The tag file 'Taken' could not be created; It may already exist.");
    Settle();
    // The editor made for the refused name closes after Settle and was never attached.
    EXPECT_EQ(OpenEditors(), 0u) << "the refused editor closed without ever attaching";

    Seen().clear();
    // Cancel ends the dialog at once: one question, and no tag with the id "what" appears.
    Answer(1, "Whatever");
    EXPECT_EQ(NewTagDialog(kText), nullptr);
    EXPECT_EQ(Seen().size(), 1u);
    EXPECT_EQ(FindTagEntry(kText, FourCC("what")), nullptr);
    EXPECT_EQ(NewTagDialog(FourCC("zzzz")), nullptr) << "a group outside the table asks nothing";
}

TEST_F(TagEditTest, CodexGroupBoxListsOnlyWinningCopiesSortedAndGroupMinusOneStaysEmpty)
{
    // Archive and local copies of one group, plus a tag of another group that must not be listed.
    AddArchive({{kText, FourCC("zulu"), "Zulu", Data("z")},
                {kText, FourCC("alfa"), "alfa", Data("a")},
                {FourCC("scri"), FourCC("othr"), "Other group", Data("o")}});
    WriteLocalTag("text", "Mike", "Mike", kText, FourCC("mike"), Data("m"));
    StartDatabase();
    TagHeader unsaved;
    // The unsaved tag created here has no file yet, and the box leaves it out.
    ASSERT_NE(CreateTag(kText, kNoTagId, "Beta unsaved", &unsaved, false), nullptr);

    CodexGroupBox* box = new CodexGroupBox(kText, nullptr, 0);
    std::vector<std::string> names;
    for (ListItem* i = box->list->GetFirstItem(); i; i = i->next) names.push_back(i->text);
    // The names are sorted without regard to case: "alfa" comes before "Mike" and "Zulu".
    EXPECT_EQ(names, (std::vector<std::string>{"alfa", "Mike", "Zulu"}));
    EXPECT_EQ(box->GetSelectedTag(), nullptr);
    box->SelectItem(box->list->GetFirstItem());
    EXPECT_EQ(box->GetSelectedTag(), FindTag(kText, FourCC("alfa")));

    // Repopulating with kNoTagId empties the list and clears the selection, and a box built for
    // kNoTagId starts empty.
    box->Populate(kNoTagId);
    EXPECT_EQ(box->list->GetFirstItem(), nullptr);
    EXPECT_EQ(box->GetSelectedTag(), nullptr);
    CodexGroupBox* none = new CodexGroupBox(kNoTagId, nullptr, 0);
    EXPECT_EQ(none->list->GetFirstItem(), nullptr);
}
