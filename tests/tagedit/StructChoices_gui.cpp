// The structure editor stores what the user picks, as the user picks it: keys typed into a
// picker's field and clicks on the rows of its list. Typing an entry's name picks that entry
// and its field is not rewritten under the typing; the row a picker shows is stored when the
// record holds a value no entry carries; an enum picker shows one entry for a value whether
// built or shown again; a bit box refuses a value its member cannot hold, with the range; and
// a nested editor's Cancel gives back text kept outside it. Runs headless.
#include "StructChoicesFixture.h"

using namespace tetest;

namespace {

// Entries One, Two, Three: "T" finds Two, "Th" Three. The field keeps the typing while the
// list follows it, and Enter (or Tab, or Escape) leaves the entry the typing found stored.
TEST_F(StructChoicesTest, TypingTheStartOfAnEntrysNameIntoAnEnumPickerStoresThatEntry)
{
    TagStructEdit* ed = Open(Record(1, FourCC("Welc"), 1, 0));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* kind = Picker(se, "kind");
    for (int end : {LIBKEY_ENTER, LIBKEY_TAB, LIBKEY_ESCAPE}) {
        SCOPED_TRACE(end);
        const u16 one = 1;
        memcpy(se->GetData()->GetData() + kKind, &one, 2);
        se->ShowRecord(nullptr);
        ed->SetModified(0);
        Window::SetFocus(kind, FOCUS_TAB);
        kind->field->SelectAll();
        CharStep('T');
        Pending().push_back(When{[kind] { return FieldText(kind) == "T"; }, [] {}});
        CharStep('h');
        KeyStep(end);
        Run();
        EXPECT_TRUE(Pending().empty()) << "the field did not keep the typed 'T'";
        Pending().clear();
        EXPECT_EQ(Stored(se, kKind, 2), 3u);
        EXPECT_EQ(kind->GetSelectedData(), 3u);
        EXPECT_EQ(FieldText(kind), "Three");
        EXPECT_TRUE(ed->IsModified());
    }
}

// A record holding a value no entry carries shows another entry (the first one, "<no tag>",
// "<no sequence>"); choosing that entry stores its value, by a click on its row or by typing
// its name and Enter, and a save writes it.
TEST_F(StructChoicesTest, ChoosingTheEntryAPickerShowsStoresItWhenTheRecordHoldsAnother)
{
    const struct {
        const char* member;
        u32 offset, width;
        const char* shown;  // the entry the record's value shows, and the name typed
        const char* typed;
        u32 chosen;         // what choosing it stores, as read in memory
        u32 savedAt;        // the saved bytes' offset and their value, big-endian
        Bytes saved;
    } cases[] = {
        {"kind", kKind, 2, "One", "On", 1, kKind, {0, 1}},
        {"who", kWho, 4, "<no tag>", "<no t", 0xFFFFFFFF, kWho, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"seq", kSeq, 2, "<no sequence>", "<no s", 0xFFFF, kSeq, {0xFF, 0xFF}},
    };
    TagStructEdit* ed = Open(Record(7, FourCC("Gone"), 1, 5));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const Bytes opening(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize);
    for (bool byClick : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.member) + (byClick ? " clicked" : " typed"));
            memcpy(se->GetData()->GetData(), opening.data(), kRecordSize);
            se->ShowRecord(nullptr);
            ed->SetModified(0);
            ComboBox* combo = Picker(se, c.member);
            ASSERT_EQ(FieldText(combo), c.shown);
            if (byClick)
                ClickRow(combo, c.shown);
            else
                TypeThen(combo, c.typed, LIBKEY_ENTER);
            EXPECT_EQ(Stored(se, c.offset, c.width), c.chosen);
            EXPECT_EQ(FieldText(combo), c.shown);
            EXPECT_TRUE(ed->IsModified());
            CtrlS();
            const Bytes saved = Saved();
            ASSERT_EQ(saved.size(), kRecordSize);
            EXPECT_EQ(Bytes(saved.begin() + c.savedAt, saved.begin() + c.savedAt + c.saved.size()), c.saved);
        }
    }
}

// Opening a list and closing it again without moving its selection is no choice: nothing is
// stored, and the tag stays unchanged.
TEST_F(StructChoicesTest, OpeningAndClosingAPickersListStoresNothing)
{
    TagStructEdit* ed = Open(Record(7, FourCC("Gone"), 1, 5));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const Bytes opening(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize);
    for (const char* member : {"kind", "who", "seq"}) {
        SCOPED_TRACE(member);
        ComboBox* combo = Picker(se, member);
        Pending().push_back(When{[combo] { return combo->IsExpanded(); }, [this] { KeyStep(LIBKEY_ESCAPE); }});
        ClickStep(Center(combo->arrowButton));
        Run();
        EXPECT_FALSE(combo->IsExpanded());
        EXPECT_EQ(Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize), opening);
        EXPECT_FALSE(ed->IsModified());
    }
}

// An enum without an entry of value 0 holding 0xFFFF shows its first entry. The same member
// picked in a nested editor, then Cancel: the record holds 0xFFFF again, the picker outside
// shows the first entry again, and choosing Two there stores it.
TEST_F(StructChoicesTest, AnEnumPickerShowsTheSameEntryAfterANestedCancelAsWhenBuilt)
{
    TagStructEdit* ed = Open(Record(0xFFFF, FourCC("Welc"), 1, 0));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ComboBox* kind = Picker(se, "kind");
    EXPECT_EQ(FieldText(kind), "One");
    Pending().push_back(When{[] { return TopNestedEditor() != nullptr; },
                             [this] {
                                 StructEditor* nested = TopNestedEditor();
                                 ComboBox* inner = Picker(nested, "kind");
                                 EXPECT_EQ(FieldText(inner), "One");
                                 ClickRowOnceOpen(inner, "Two");
                                 ClickStep(Center(inner->arrowButton));
                                 Pending().push_back(When{[inner] { return !inner->IsExpanded(); },
                                                          [this, nested] { ClickStep(Center(nested->cancel)); }});
                             }});
    ClickStep(Center(Nth(se, "inner")->GetControl()));
    Run();
    Settle();
    EXPECT_EQ(TopNestedEditor(), nullptr);
    EXPECT_EQ(Stored(se, kKind, 2), 0xFFFFu);
    EXPECT_EQ(FieldText(kind), "One");
    ClickRow(kind, "Two");
    EXPECT_EQ(Stored(se, kKind, 2), 2u);
}

// A short bounded below by a long of 65536 shows 65536 (bit 16 ticked). Ticking bit 15 would
// make 98304, past the member's range of 32768 to 98303: refused with that range, as its field
// refuses it, and nothing stored or ticked. Unticking bit 16 is refused too (0 is below it).
TEST_F(StructChoicesTest, ABitBoxClickToAValueItsMemberCannotHoldIsRefusedWithTheRange)
{
    TagStructEdit* ed = Open(Record(1, FourCC("Welc"), 1, 0, 65536, 0));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    CheckBox* b15 = static_cast<CheckBox*>(Nth(se, "s", 1)->GetControl());
    CheckBox* b16 = static_cast<CheckBox*>(Nth(se, "s", 2)->GetControl());
    ASSERT_TRUE(b16->IsChecked());
    const Bytes opening(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize);
    for (CheckBox* box : {b15, b16}) {
        SCOPED_TRACE(box->GetTitle());
        const bool was = box->IsChecked();
        Seen().clear();
        Answer(0);
        ClickStep(Center(box));
        Run();
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, "Out of Range");
        EXPECT_EQ(Seen()[0].text, "Enter a number from 32768 to 98303.");
        EXPECT_EQ(box->IsChecked(), was);
        EXPECT_EQ(Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize), opening);
        EXPECT_FALSE(ed->IsModified());
    }
}

// Base 40000: 5 typed into "lift" (below its range) is kept unstored when the program moves
// the focus (F11); base 100 brings 5 into reach. A nested editor showing "lift" is typed into,
// then cancelled: the 5 comes back in the field outside, and a save stores it.
TEST_F(StructChoicesTest, CancelInANestedEditorGivesBackTheTextItsEditsDisplaced)
{
    TagStructEdit* ed = Open(Record(1, FourCC("Welc"), 1, 0, 40000, 0, 0));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* lift = static_cast<TextBox*>(Nth(se, "lift")->GetControl());
    TextBox* base = static_cast<TextBox*>(Nth(se, "base")->GetControl());
    Window::SetFocus(lift, FOCUS_TAB);
    lift->SelectAll();
    Type("5");
    Window::SetFocus(base, FOCUS_PROGRAM);  // as a box opening over the field would
    EXPECT_EQ(Text(lift), "5");
    base->SelectAll();
    Type("100");
    EXPECT_EQ(Text(lift), "5");
    Pending().push_back(When{[] { return TopNestedEditor() != nullptr; },
                             [this] {
                                 StructEditor* nested = TopNestedEditor();
                                 TextBox* inner = static_cast<TextBox*>(Nth(nested, "lift")->GetControl());
                                 Window::SetFocus(inner, FOCUS_TAB);
                                 inner->SelectAll();
                                 FakeOsChar('3', 0);
                                 FakeOsChar('0', 0);
                                 FakeOsEndStep();
                                 Pending().push_back(When{[inner] { return Text(inner) == "30"; },
                                                          [this, nested] { ClickStep(Center(nested->cancel)); }});
                             }});
    ClickStep(Center(Nth(se, "inner")->GetControl()));
    Run();
    Settle();
    EXPECT_EQ(TopNestedEditor(), nullptr);
    EXPECT_EQ(Text(lift), "5");
    CtrlS();
    const Bytes saved = Saved();
    ASSERT_EQ(saved.size(), kRecordSize);
    // 5 world units less the base of 100: 5 x 512 - 100 = 2460.
    EXPECT_EQ(Bytes(saved.begin() + kLift, saved.begin() + kLift + 2), (Bytes{0x09, 0x9C}));
}

}  // namespace

namespace {

// A value typed below its range and kept (the focus moved by the program) does not hold the
// editor open when the user gives up with its Cancel: the editor closes without a word and
// the file keeps its bytes.
TEST_F(StructChoicesTest, CancelClosesTheEditorWhateverAFieldKeeps)
{
    const Bytes record = Record(1, FourCC("Welc"), 1, 0, 40000, 0, 0);
    TagStructEdit* ed = Open(record);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* lift = static_cast<TextBox*>(Nth(se, "lift")->GetControl());
    Window::SetFocus(lift, FOCUS_TAB);
    lift->SelectAll();
    Type("5");
    Window::SetFocus(se->ok, FOCUS_PROGRAM);
    ASSERT_EQ(Text(lift), "5");
    const WindowWatch watch(ed);
    ClickStep(Center(se->cancel));
    Run();
    Settle();
    EXPECT_TRUE(Seen().empty()) << Seen()[0].title << ": " << Seen()[0].text;
    EXPECT_FALSE(watch.IsAlive()) << "the editor stayed open";
    EXPECT_EQ(Saved(), Record(1, FourCC("Welc"), 1, 0, 40000, 0, 0));
}

}  // namespace
