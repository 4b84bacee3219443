// The structure editor stores what the user picks, as the user picks it: keys typed into a
// picker's field and clicks on the rows of its list. Typing an entry's name picks that entry
// and its field is not rewritten under the typing; the row a picker shows is stored when the
// record holds a value no entry carries; an enum picker shows one entry for a value whether
// built or shown again; a bit box refuses a value its member cannot hold, with the range; and
// a nested editor's Cancel gives back text kept outside it. Runs headless.
#include <deque>
#include <functional>

#include "StructDefSupport.h"
#include "NestedEditorScript.h"
#include "StructTagFixture.h"
#include "TagEditSupport.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "platform/OsKeys.h"
#include "tagedit/MemberChangeListener.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// 'unit' records of 2 + 4 + 4 + 2 + 4 + 2 + 2 + 2 = 22 bytes. "kind" has no entry of value 0;
// "s" and "lift" are bounded below by "base"; the nested editor of "inner" shows "kind" and
// "lift" of the enclosing record.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="pin"><short name="pad"/></struct>
<struct name="unit">
  <short_enum name="kind"><member text="One" value="1"/><member text="Two" value="2"/><member text="Three" value="3"/></short_enum>
  <tag name="who" group="text"/><tag name="look" group=".256"/><sequence_index name="seq"/>
  <long name="base"/><short name="s" lower_bound="base"/><substruct name="inner" struct="pin"/>
  <short_world name="lift" lower_bound="base"/>
</struct>
<structedit struct="pin" caption="Pin"><item target="kind"/><item target="lift"/></structedit>
<structedit struct="unit" caption="Choices">
  <item target="kind"/><item target="who"/><item target="look"/><item target="seq" tag="look"/>
  <item target="base"/><item target="s"/><item target="s" bit="15" text="B15"/><item target="s" bit="16" text="B16"/>
  <item target="inner" text="Inner..."/><item target="lift"/>
</structedit>
</tavikxmlfile>)";

constexpr u32 kRecordSize = 22;
enum Offset : u32 { kKind = 0, kWho = 2, kLook = 6, kSeq = 10, kBase = 12, kS = 16, kLift = 20 };

// Actions run at the first step at which their condition holds (a list down, a nested editor
// open), one a step, before the boxes are answered.
struct When {
    std::function<bool()> ready;
    std::function<void()> act;
};
std::deque<When>& Pending()
{
    static std::deque<When> q;
    return q;
}
int WhenStep()
{
    if (!Pending().empty() && Pending().front().ready()) {
        When w = Pending().front();
        Pending().pop_front();
        w.act();
    }
    return AnsweringStep();
}

class StructChoicesTest : public StructTagFixture {
protected:
    void SetUp() override
    {
        StructTagFixture::SetUp();
        Pending().clear();
        UseDefinitions(kDefinitions, FourCC("unit"), WhenStep);
    }
    void TearDown() override
    {
        EXPECT_TRUE(Pending().empty()) << "actions that never ran";
        StructTagFixture::TearDown();
    }
    // The tag "Pick" with the record given, beside a text tag "Welcome" ('Welc') and the
    // collection "Cliffs" (id 1) of the sequences Walk and Attack.
    TagStructEdit* Open(const Bytes& record)
    {
        EXPECT_EQ(record.size(), kRecordSize);
        WriteLocalTag(Folder(FourCC("text")), "Welcome", "Welcome", FourCC("text"), FourCC("Welc"), Data("hi"));
        WriteLocalTag(Folder(FourCC(".256")), "Cliffs", "Cliffs", FourCC(".256"), 1, CollectionTagBytes({"Walk", "Attack"}));
        WriteLocalTag(Folder(FourCC("unit")), "Pick", "Pick", FourCC("unit"), FourCC("pick"), record);
        StartDatabase();
        TagEntry* e = FindTag(FourCC("unit"), FourCC("pick"));
        auto* ed = e ? static_cast<TagStructEdit*>(OpenTagEditor(e)) : nullptr;
        if (ed) ed->MoveTo(10, 10);
        Settle();
        return ed;
    }
    // kind, who, look, seq, base, s, lift as stored (big-endian).
    static Bytes Record(u16 kind, u32 who, u32 look, u16 seq, u32 base = 0, u16 s = 0, u16 lift = 0)
    {
        ByteBuilder b;
        b.U16(kind).U32(who).U32(look).U16(seq).U32(base).U16(s).U16(0).U16(lift);
        return b.bytes;
    }
    Bytes Saved() const
    {
        Bytes file = ReadFile(Local() + Folder(FourCC("unit")) + "/Pick");
        return file.size() == 64 + kRecordSize ? Bytes(file.begin() + 64, file.end()) : Bytes();
    }
    static u32 Stored(StructEditor* se, u32 offset, u32 width)
    {
        u32 v = 0;
        memcpy(&v, se->GetData()->GetData() + offset, width);
        return v;
    }
    static ComboBox* Picker(StructEditor* se, const char* member) { return static_cast<ComboBox*>(Nth(se, member)->GetControl()); }
    static std::string FieldText(ComboBox* c)
    {
        String s;
        c->field->GetText(&s);
        return s.c_str();
    }
    static Point Center(Window* w)
    {
        Point p{w->GetContentWidth() / 2, w->GetContentSize().height / 2};
        w->ContentToScreen(&p, 1);
        return p;
    }
    void ClickStep(Point p) { WindowFixture::ClickStep(p.x, p.y); }
    // The screen point of the list row reading `text`, with the list down.
    static bool RowPoint(ListWindow* list, const char* text, Point* out)
    {
        const Rect content = list->GetContentRect();
        for (s32 y = content.top; y < content.bottom; ++y) {
            ListItem* item = list->ItemAtPoint(Point{content.left + 4, y});
            if (item && item->text && !strcmp(item->text, text)) {
                *out = Point{content.left + 4, y + 2};
                return true;
            }
        }
        return false;
    }
    // Scripts, once the picker's list is down, a click on its row reading `text`.
    void ClickRowOnceOpen(ComboBox* combo, const char* text)
    {
        // Rows have places once the list has been laid out after it dropped down.
        Pending().push_back(When{[combo, text] {
                                     Point at{};
                                     return combo->IsExpanded() && RowPoint(combo->list, text, &at);
                                 },
                                 [this, combo, text] {
                                     Point at{};
                                     RowPoint(combo->list, text, &at);
                                     ClickStep(at);
                                 }});
    }
    // The user opens the list with its arrow and clicks the row reading `text`.
    void ClickRow(ComboBox* combo, const char* text)
    {
        ClickRowOnceOpen(combo, text);
        ClickStep(Center(combo->arrowButton));
        Run();
    }
    // The user types into the picker's field, then presses `end` (Enter, Tab, Escape).
    void TypeThen(ComboBox* combo, const char* typed, int end)
    {
        Window::SetFocus(combo, FOCUS_TAB);
        combo->field->SelectAll();
        for (const char* c = typed; *c; ++c) CharStep(*c);
        KeyStep(end);
        Run();
    }
};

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
