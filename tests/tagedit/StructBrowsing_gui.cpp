// Looking through a picker's list is not choosing from it. The list keys, the pointer passing
// over rows and the wheel move the list's selection; only a click on a row, Enter or Tab on
// the row reached, or a name typed into the field stores. Escape or a click outside after only
// looking closes the list on the entry it showed, and a list closed on the entry the record
// held changes nothing (no byte, no "*", no sequence reset). A field whose text names no entry
// when it is left shows the entry the record holds again. Runs headless.
#include <filesystem>

#include "StructChoicesFixture.h"
#include "codex/LocalFolder.h"

using namespace tetest;

namespace {

class StructBrowsingTest : public StructChoicesTest {
protected:
    // "Pick" with look = Cliffs (1) and seq = Attack (1), beside a second collection "Dunes" (2).
    TagStructEdit* OpenOnCliffs()
    {
        WriteLocalTag(Folder(FourCC(".256")), "Dunes", "Dunes", FourCC(".256"), 2, CollectionTagBytes({"Drift"}));
        return Open(Record(2, FourCC("Welc"), 1, 1));
    }
    Bytes Held(StructEditor* se) const
    {
        return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize);
    }
    // Once the list is down, the pointer rests on the row reading `text` (no button).
    void HoverRowOnceOpen(ComboBox* combo, const char* text)
    {
        Pending().push_back(When{[combo, text] {
                                     Point at{};
                                     return combo->IsExpanded() && RowPoint(combo->list, text, &at);
                                 },
                                 [combo, text] {
                                     Point at{};
                                     RowPoint(combo->list, text, &at);
                                     FakeOsMousePos(at.x, at.y);
                                     FakeOsEndStep();
                                 }});
    }
    // Once the list is down, the keys are tapped, a step each.
    void KeysOnceOpen(ComboBox* combo, std::vector<int> keys)
    {
        Pending().push_back(When{[combo] { return combo->IsExpanded(); },
                                 [this, keys] {
                                     for (int k : keys) KeyStep(k);
                                 }});
    }
    void AfterHover(ComboBox* combo, std::function<void()> then)
    {
        Pending().push_back(When{[combo] { return combo->IsExpanded() && combo->list->GetCurrentItem(); },
                                 [then] { then(); }});
    }
    // The user presses Ctrl+A and BackSpace in the focused picker's field (the list drops down).
    void EraseField(ComboBox* combo)
    {
        Window::SetFocus(combo, FOCUS_TAB);
        Hold(LIBKEY_LEFT_CONTROL);
        Tap('A');
        Let(LIBKEY_LEFT_CONTROL);
        FakeOsEndStep();
        KeyStep(LIBKEY_BACKSPACE);
    }
};

// The tag picker "look" holds Cliffs, and "seq" (following it) holds Attack. Moving through the
// open list and leaving it stores only a row the user chose; choosing another collection
// resets the sequence, coming back to Cliffs does not.
TEST_F(StructBrowsingTest, MovingThroughATagPickersListStoresOnlyTheRowChosen)
{
    enum How { kKeys, kHoverThenClick, kHoverThenKey };
    const struct Case {
        const char* what;
        How how;
        std::vector<int> keys;  // kKeys: after the list opened by Down; kHoverThenKey: the key
        const char* row;        // kHover*: the row the pointer rests on; kHoverThenClick: the row clicked
        const char* clicked;
        bool chooses;           // ends with Dunes stored and the sequence reset
    } cases[] = {
        {"Down Up Enter", kKeys, {LIBKEY_DOWN, LIBKEY_UP, LIBKEY_ENTER}, nullptr, nullptr, false},
        {"Down Up Tab", kKeys, {LIBKEY_DOWN, LIBKEY_UP, LIBKEY_TAB}, nullptr, nullptr, false},
        {"Down Escape", kKeys, {LIBKEY_DOWN, LIBKEY_ESCAPE}, nullptr, nullptr, false},
        {"Down Enter", kKeys, {LIBKEY_DOWN, LIBKEY_ENTER}, nullptr, nullptr, true},
        {"Down Tab", kKeys, {LIBKEY_DOWN, LIBKEY_TAB}, nullptr, nullptr, true},
        {"over Dunes, click Cliffs", kHoverThenClick, {}, "Dunes", "Cliffs", false},
        {"over Dunes, click Dunes", kHoverThenClick, {}, "Dunes", "Dunes", true},
        {"over Dunes, Escape", kHoverThenKey, {LIBKEY_ESCAPE}, "Dunes", nullptr, false},
        {"over Dunes, click outside", kHoverThenClick, {}, "Dunes", nullptr, false},
    };
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* look = Picker(se, "look");
    ComboBox* seq = Picker(se, "seq");
    const Bytes opening = Held(se);
    ASSERT_EQ(FieldText(look), "Cliffs");
    ASSERT_EQ(FieldText(seq), "Attack");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        memcpy(se->GetData()->GetData(), opening.data(), kRecordSize);
        se->ShowRecord(nullptr);
        ed->SetModified(0);
        if (c.how == kKeys) {
            Window::SetFocus(look, FOCUS_TAB);
            KeysOnceOpen(look, c.keys);
            KeyStep(LIBKEY_DOWN);
        } else {
            HoverRowOnceOpen(look, c.row);
            if (c.how == kHoverThenKey) {
                KeysOnceOpen(look, c.keys);
            } else if (c.clicked) {
                ClickRowOnceOpen(look, c.clicked);
            } else {
                // A click on the editor's caption-free corner, outside the open list.
                Pending().push_back(When{[look] { return look->IsExpanded(); },
                                         [this, se] {
                                             Point p{2, 2};
                                             se->ContentToScreen(&p, 1);
                                             ClickStep(p);
                                         }});
            }
            ClickStep(Center(look->arrowButton));
        }
        Run();
        Settle();
        EXPECT_TRUE(Pending().empty()) << "the list never showed what the user needed";
        Pending().clear();
        EXPECT_FALSE(look->IsExpanded());
        if (c.chooses) {
            EXPECT_EQ(Stored(se, kLook, 4), 2u);
            EXPECT_EQ(Stored(se, kSeq, 2), 0xFFFFu);
            EXPECT_EQ(FieldText(look), "Dunes");
            EXPECT_TRUE(ed->IsModified());
        } else {
            EXPECT_EQ(Held(se), opening);
            EXPECT_EQ(FieldText(look), "Cliffs");
            EXPECT_EQ(FieldText(seq), "Attack");
            EXPECT_FALSE(ed->IsModified()) << "\"*\" for a record that did not change";
        }
    }
}

// The enum picker holds Two: the pointer resting on Three, then Escape, stores nothing, and
// the wheel turned in the open list neither.
TEST_F(StructBrowsingTest, ThePointerAndTheWheelInAnOpenEnumListStoreNothing)
{
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* kind = Picker(se, "kind");
    const Bytes opening = Held(se);
    for (bool wheel : {false, true}) {
        SCOPED_TRACE(wheel ? "wheel" : "pointer");
        HoverRowOnceOpen(kind, "Three");
        AfterHover(kind, [this, wheel] {
            if (wheel) {
                FakeOsScroll(0, -1);
                FakeOsEndStep();
                FakeOsScroll(0, 1);
                FakeOsEndStep();
            }
            KeyStep(LIBKEY_ESCAPE);
        });
        ClickStep(Center(kind->arrowButton));
        Run();
        Settle();
        EXPECT_TRUE(Pending().empty());
        Pending().clear();
        EXPECT_FALSE(kind->IsExpanded());
        EXPECT_EQ(Held(se), opening);
        EXPECT_EQ(FieldText(kind), "Two");
        EXPECT_FALSE(ed->IsModified());
    }
}

// A picker's text erased (Ctrl+A, BackSpace) or typed to name no entry, then left by Enter, Tab
// or Escape, shows the entry the record holds: what is shown is what a save writes.
TEST_F(StructBrowsingTest, APickerLeftNamingNoEntryShowsWhatTheRecordHolds)
{
    const struct {
        const char* member;
        const char* shown;
    } pickers[] = {{"kind", "Two"}, {"look", "Cliffs"}, {"seq", "Attack"}};
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const Bytes opening = Held(se);
    for (const char* typed : {"", "zq"}) {
        for (const auto& p : pickers) {
            for (int end : {LIBKEY_ENTER, LIBKEY_TAB, LIBKEY_ESCAPE}) {
                SCOPED_TRACE(std::string(p.member) + " '" + typed + "' then " + std::to_string(end));
                ComboBox* combo = Picker(se, p.member);
                EraseField(combo);
                for (const char* c = typed; *c; ++c) CharStep(*c);
                KeyStep(end);
                Run();
                Settle();
                EXPECT_FALSE(combo->IsExpanded());
                EXPECT_EQ(FieldText(combo), p.shown);
                EXPECT_EQ(Held(se), opening);
                EXPECT_FALSE(ed->IsModified());
            }
        }
    }
    CtrlS();
    EXPECT_EQ(Saved(), Record(2, FourCC("Welc"), 1, 1));
}

// Text typed into a picker's field picks by a name's start and nothing else: from One, "T"
// picks Two, "To" and "Too" name no entry and pick nothing more. (A list's own type-ahead
// would take the doubled "o" as a jump to the next row starting with "o", One.)
TEST_F(StructBrowsingTest, APickersFieldPicksByTheStartOfANameOnly)
{
    TagStructEdit* ed = Open(Record(1, FourCC("Welc"), 1, 1));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* kind = Picker(se, "kind");
    TypeThen(kind, "Too", LIBKEY_ENTER);
    EXPECT_EQ(Stored(se, kKind, 2), 2u);
    EXPECT_EQ(FieldText(kind), "Two");
}

// OK in a nested editor where nothing changed leaves the tag unchanged; after a change it
// marks it.
TEST_F(StructBrowsingTest, OkInANestedEditorMarksTheTagOnlyWhenSomethingChanged)
{
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    for (bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        Pending().push_back(When{[] { return TopNestedEditor() != nullptr; },
                                 [this, change] {
                                     StructEditor* nested = TopNestedEditor();
                                     if (change) ClickRowOnceOpen(Picker(nested, "kind"), "Three");
                                     if (change) ClickStep(Center(Picker(nested, "kind")->arrowButton));
                                     Pending().push_back(When{[nested] { return !Picker(nested, "kind")->IsExpanded(); },
                                                              [this, nested] { ClickStep(Center(nested->ok)); }});
                                 }});
        ClickStep(Center(Nth(se, "inner")->GetControl()));
        Run();
        Settle();
        EXPECT_TRUE(Pending().empty());
        Pending().clear();
        EXPECT_EQ(TopNestedEditor(), nullptr);
        EXPECT_EQ(ed->IsModified(), change);
        EXPECT_EQ(Stored(se, kKind, 2), change ? 3u : 2u);
    }
}

int gQuitAsked;
int CountQuitQuestion()
{
    ++gQuitAsked;
    return 0;  // "Don't Quit"
}

// The program's window closed while a nested editor is open: nothing is lost. Once the nested
// editor ends, the quit is asked.
TEST_F(StructBrowsingTest, ACloseRequestOverANestedEditorIsAskedWhenItEnds)
{
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    gQuitAsked = 0;
    WindowSystem::SetCanQuitHook(CountQuitQuestion);
    int askedWhileOpen = -1;
    Pending().push_back(When{[] { return TopNestedEditor() != nullptr; },
                             [] {
                                 FakeOsCloseRequest();
                                 FakeOsEndStep();
                             }});
    Pending().push_back(When{[] { return TopNestedEditor() != nullptr; },
                             [this, &askedWhileOpen] {
                                 askedWhileOpen = gQuitAsked;
                                 ClickStep(Center(TopNestedEditor()->cancel));
                             }});
    ClickStep(Center(Nth(se, "inner")->GetControl()));
    Run();
    Settle();
    WindowSystem::SetCanQuitHook(nullptr);
    EXPECT_TRUE(Pending().empty());
    Pending().clear();
    EXPECT_EQ(askedWhileOpen, 0) << "the quit was asked over the open nested editor";
    EXPECT_EQ(gQuitAsked, 1) << "the close request was lost";
}

// An enum of 20 entries (the list shows 16) holding a value no entry carries shows its first
// entry, and still does after its list was scrolled to its end by Down and closed.
const char* const kLongEnum = R"(<tavikxmlfile>
<struct name="unit">
  <short_enum name="e">
    <member text="E0" value="10"/><member text="E1" value="11"/><member text="E2" value="12"/>
    <member text="E3" value="13"/><member text="E4" value="14"/><member text="E5" value="15"/>
    <member text="E6" value="16"/><member text="E7" value="17"/><member text="E8" value="18"/>
    <member text="E9" value="19"/><member text="E10" value="20"/><member text="E11" value="21"/>
    <member text="E12" value="22"/><member text="E13" value="23"/><member text="E14" value="24"/>
    <member text="E15" value="25"/><member text="E16" value="26"/><member text="E17" value="27"/>
    <member text="E18" value="28"/><member text="E19" value="29"/>
  </short_enum>
  <short name="n"/>
</struct>
<structedit struct="unit" caption="Long"><item target="e"/><item target="n"/></structedit>
</tavikxmlfile>)";

class StructLongEnumTest : public StructTagFixture {
protected:
    void SetUp() override
    {
        StructTagFixture::SetUp();
        Pending().clear();
        UseDefinitions(kLongEnum, FourCC("unit"), WhenStep);
    }
};

TEST_F(StructLongEnumTest, AValueNoEntryCarriesShowsTheFirstEntryWhereverTheListWasScrolled)
{
    const Bytes record = {0, 99, 0, 0};
    WriteLocalTag(Folder(FourCC("unit")), "Long", "Long", FourCC("unit"), FourCC("long"), record);
    StartDatabase();
    TagEntry* entry = FindTag(FourCC("unit"), FourCC("long"));
    auto* ed = entry ? static_cast<TagStructEdit*>(OpenTagEditor(entry)) : nullptr;
    ASSERT_NE(ed, nullptr);
    ed->MoveTo(10, 10);
    Settle();
    StructEditor* se = ed->GetEditor();
    ComboBox* e = static_cast<ComboBox*>(Nth(se, "e")->GetControl());
    TextBox* n = static_cast<TextBox*>(Nth(se, "n")->GetControl());
    auto fieldText = [e] {
        String s;
        e->field->GetText(&s);
        return std::string(s.c_str());
    };
    ASSERT_EQ(fieldText(), "E0");
    Window::SetFocus(e, FOCUS_TAB);
    Pending().push_back(When{[e] { return e->IsExpanded(); },
                             [this] {
                                 for (int i = 0; i < 19; ++i) KeyStep(LIBKEY_DOWN);
                                 KeyStep(LIBKEY_ESCAPE);
                             }});
    KeyStep(LIBKEY_DOWN);
    Run();
    Settle();
    EXPECT_TRUE(Pending().empty());
    EXPECT_EQ(fieldText(), "E0");
    // Another control's change shows the record again in every control.
    Window::SetFocus(n, FOCUS_TAB);
    n->SelectAll();
    Type("7");
    EXPECT_EQ(fieldText(), "E0");
    const u8* d = se->GetData()->GetData();
    EXPECT_EQ(u16(d[0] | d[1] << 8), 99u) << "the value no entry carries was replaced";
    ed->SetModified(0);
    ed->TryClose(0);
    Settle();
}

}  // namespace

namespace {

// "*" stands exactly while the record differs from the file: an edit taken back by hand, in a
// field or a picker, leaves the tag unmodified, and closing it asks nothing. After a save the
// file is the new record.
TEST_F(StructBrowsingTest, TheTagIsModifiedExactlyWhileItsRecordDiffersFromItsFile)
{
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* base = static_cast<TextBox*>(Nth(se, "base")->GetControl());
    ComboBox* kind = Picker(se, "kind");
    auto typeBase = [&](const char* text) {
        Window::SetFocus(base, FOCUS_TAB);
        base->SelectAll();
        Type(text);
    };
    typeBase("5");
    EXPECT_TRUE(ed->IsModified());
    typeBase("0");
    EXPECT_FALSE(ed->IsModified()) << "the value typed back is the file's";
    ClickRow(kind, "Three");
    EXPECT_TRUE(ed->IsModified());
    ClickRow(kind, "Two");
    EXPECT_FALSE(ed->IsModified());
    ClickRow(kind, "Three");
    CtrlS();
    EXPECT_FALSE(ed->IsModified());
    ClickRow(kind, "Two");
    EXPECT_TRUE(ed->IsModified()) << "Two is no longer what the file holds";
    ClickRow(kind, "Three");
    EXPECT_FALSE(ed->IsModified());
    const WindowWatch watch(ed);
    ed->TryClose(0);
    Settle();
    EXPECT_TRUE(Seen().empty()) << "a close of a record equal to its file asked " << Seen()[0].title;
    EXPECT_FALSE(watch.IsAlive());
}

// A tag picker lists the tags of its group as they are while the editor is open: a text tag
// created on disk is listed (and typing its name picks it), one renamed is listed under its new
// name, and one deleted is gone, the record's value then showing "<no tag>".
TEST_F(StructBrowsingTest, ATagPickerFollowsTagsCreatedRenamedAndDeletedWhileOpen)
{
    TagStructEdit* ed = OpenOnCliffs();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* who = Picker(se, "who");
    auto rows = [who] {
        std::vector<std::string> r;
        for (ListItem* it = who->list->GetFirstItem(); it; it = ListWindow::NextRow(it)) r.push_back(it->text);
        return r;
    };
    ASSERT_EQ(rows(), (std::vector<std::string>{"<no tag>", "Welcome"}));
    WriteLocalTag(Folder(FourCC("text")), "Zebra", "Zebra", FourCC("text"), FourCC("Zebr"), Data("z"));
    PollLocalFolder(true);
    Settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"<no tag>", "Welcome", "Zebra"}));
    EXPECT_EQ(FieldText(who), "Welcome");
    TypeThen(who, "Ze", LIBKEY_ENTER);
    EXPECT_EQ(Stored(se, kWho, 4), FourCC("Zebr"));
    EXPECT_EQ(FieldText(who), "Zebra");

    WriteLocalTag(Folder(FourCC("text")), "Zebra", "Okapi", FourCC("text"), FourCC("Zebr"), Data("z"));
    PollLocalFolder(true);
    Settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"<no tag>", "Okapi", "Welcome"}));
    EXPECT_EQ(FieldText(who), "Okapi");

    std::filesystem::remove(Local() + Folder(FourCC("text")) + "/Zebra");
    PollLocalFolder(true);
    Settle();
    EXPECT_EQ(rows(), (std::vector<std::string>{"<no tag>", "Welcome"}));
    EXPECT_EQ(FieldText(who), "<no tag>");
    EXPECT_EQ(Stored(se, kWho, 4), FourCC("Zebr")) << "the record's value is the user's to change";
    ed->SetModified(0);
}

}  // namespace
