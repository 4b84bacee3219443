// Fields of members with a lower bound, through the fake backend: whatever is typed is stored
// exactly, or refused with the range named while the field keeps the focus; nothing is
// clamped or dropped without a word, whether the field is left by Tab, by a click, by Ctrl+S
// or by a quit. Sums and ranges are taken without wrapping at the 32-bit ends, and a field
// shows its value again as soon as its bound changes. Runs headless.
#include <cstring>
#include <string>

#include "StructDefSupport.h"
#include "TagEditSupport.h"
#include "platform/Clipboard.h"
#include "platform/OsFake.h"
#include "tagedit/MemberControl.h"
#include "tagedit/MemberFieldControl.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// Artifact records (a definition of the user's own): a long "bound", a short "field" and a short_world "lift" bounded by it, and a
// long "other" to move the focus to. 4 + 2 + 2 + 4 = 12 bytes.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="arti">
  <long name="bound"/><short name="field" lower_bound="bound"/><short_world name="lift" lower_bound="bound"/>
  <long name="other"/>
</struct>
<structedit struct="arti" caption="Artifact">
  <item target="bound"/><item target="field"/><item target="lift"/><item target="other"/>
</structedit>
</tavikxmlfile>)";

enum Leave { kTab, kClick, kCtrlS, kQuit };
const char* const kLeaveNames[] = {"Tab", "click", "Ctrl+S", "quit"};

// What becomes of a typed value: stored, refused as it is pasted (no more typing could bring
// it into the range), or refused when the field is left.
enum Fate { kStored, kRefusedAtPaste, kRefusedOnLeaving };

class StructBoundsTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        FreeXmlDefinitions();
        ASSERT_TRUE(LoadXmlDefinitionText(kDefinitions, "test.xml"));
        RegisterStructEditors();
        registered.push_back(FourCC("arti"));
        WindowSystem::SetCanQuitHook([] { return WindowSystem::CloseAllTopLevelWindows(); });
        WriteLocalTag(Folder(), "Span", "Span", FourCC("arti"), FourCC("spn1"), Bytes(12, 0));
        StartDatabase();
    }
    void TearDown() override
    {
        WindowSystem::SetCanQuitHook(nullptr);
        TagEditFixture::TearDown();
        StructDefinitions().Clear();
        FreeXmlDefinitions();
    }
    static std::string Folder()
    {
        std::string f = GetTagGroupName(FourCC("arti"));
        for (char& c : f) c = char(tolower(c));
        return f;
    }
    // The tag opened in its editor, its record set to the bound and the two bounded elements'
    // own bits, the fields showing them, not modified.
    TagStructEdit* Open(s32 bound, u16 field, u16 lift = 0)
    {
        WindowSystem::SetRunning(1);
        // Each row is an edit of its own: the budget that catches a loop never ending is per row.
        FakeOsSetStepBudget(400, wtest::OnBudgetExhausted);
        auto* ed = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("arti"), FourCC("spn1"))));
        if (!ed) return nullptr;
        // Each new editor cascades further down the screen: keep every one where clicks reach.
        ed->MoveTo(10, 10);
        StructEditor* se = ed->GetEditor();
        SetRaw(se, "bound", u32(bound));
        SetRaw(se, "field", field);
        SetRaw(se, "lift", lift);
        for (const char* name : {"bound", "field", "lift", "other"}) ListenerFor(se, name)->AsField()->ShowStoredValue();
        // Saved so: the tag is modified exactly while its record differs from the file.
        EXPECT_TRUE(ed->Save());
        ed->SetModified(0);
        return ed;
    }
    static StructMember* Member(StructEditor* se, const char* name) { return se->FindMember(name); }
    static MemberControl* ListenerFor(StructEditor* se, const char* name)
    {
        for (u32 i = 0; i < se->ControlCount(); ++i)
            if (se->ControlAt(i)->GetMember() && se->ControlAt(i)->GetMember()->name == name) return se->ControlAt(i);
        return nullptr;
    }
    static TextBox* Field(StructEditor* se, const char* name)
    {
        return static_cast<TextBox*>(ListenerFor(se, name)->GetControl());
    }
    // An element's own bits, without its bound, in the record's (host) order.
    static u32 Raw(StructEditor* se, const char* name)
    {
        const StructMember* m = Member(se, name);
        const u8* p = ScopedElementPointer(se->GetScope(), m, 0);
        u32 v = 0;
        if (m->elementWidth == 2) {
            u16 half = 0;
            memcpy(&half, p, 2);
            v = half;
        } else {
            memcpy(&v, p, 4);
        }
        return v;
    }
    static void SetRaw(StructEditor* se, const char* name, u32 raw)
    {
        const StructMember* m = Member(se, name);
        u8* p = ScopedElementPointer(se->GetScope(), m, 0);
        const u16 half = u16(raw);
        if (m->elementWidth == 2) memcpy(p, &half, 2);
        else memcpy(p, &raw, 4);
    }
    // The data of the tag's local file, empty when there is none.
    Bytes Saved() const
    {
        Bytes bytes = ReadFile(Local() + Folder() + "/Span");
        return bytes.size() > 64 ? Bytes(bytes.begin() + 64, bytes.end()) : Bytes();
    }
    // The whole text of the field replaced by `text`, pasted as a user would.
    void Enter(TextBox* box, const char* text)
    {
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        ClipboardSetText(text);
        PressKey('V', 0, 1);
    }
    void ClickIn(Window* w)
    {
        // Apart in time, so that no click makes a double click with the one before.
        FakeOsAdvanceTime(1.0);
        Point at{2, 2};
        w->ContentToScreen(&at, 1);
        Click(at.x, at.y);
        Run();
    }
    // The user closes the program's window; the questions are answered as queued.
    void Quit()
    {
        FakeOsCloseRequest();
        Run();
        RunSteps(3);
    }
    void LeaveBy(Leave leave, StructEditor* se)
    {
        switch (leave) {
        case kTab:
            PressKey(LIBKEY_TAB);
            break;
        case kClick:
            ClickIn(Field(se, "other"));
            break;
        case kCtrlS:
            CtrlS();
            break;
        case kQuit:
            Quit();
            break;
        }
    }
    static std::string Range(long long lo, long long hi)
    {
        return "Enter a number from " + std::to_string(lo) + " to " + std::to_string(hi) + ".";
    }
};

}  // namespace

// Each bound gives the field the range bound - 32768 to bound + 32767, unwrapped at the 32-bit
// ends. A value inside it is stored less the bound, exactly, and saved or quit with; a value
// past either end, or between the range and 0 (more digits could still bring it in), is never
// stored: it is refused with the range, and once the field is left the field shows its stored
// value again and keeps the focus, the save does not happen and the quit is called off. Before,
// -5 over a bound of -100000 stored the top end -67233 and still showed -5, values past the
// bottom vanished when the program moved the focus, and bounds near the 32-bit ends wrapped.
TEST_F(StructBoundsTest, AnIntegerFieldStoresWhatIsTypedOrRefusesItWithItsRange)
{
    struct Typed {
        const char* text;
        Fate fate;
    };
    const struct Row {
        s32 bound;
        std::vector<Typed> typed;
    } rows[] = {
        {100000, {{"100005", kStored}, {"67231", kRefusedOnLeaving}, {"132768", kRefusedAtPaste}, {"5", kRefusedOnLeaving}}},
        {-100000,
         {{"-99995", kStored}, {"-132769", kRefusedAtPaste}, {"-67232", kRefusedOnLeaving}, {"-5", kRefusedOnLeaving}}},
        {0, {{"5", kStored}, {"-32769", kRefusedAtPaste}, {"32768", kRefusedAtPaste}}},
        {2147483647,
         {{"2147483652", kStored},
          {"2147450878", kRefusedOnLeaving},
          {"2147516415", kRefusedAtPaste},
          {"5", kRefusedOnLeaving}}},
        {-2147483647 - 1,
         {{"-2147483643", kStored},
          {"-2147516417", kRefusedAtPaste},
          {"-2147450880", kRefusedOnLeaving},
          {"-5", kRefusedOnLeaving}}},
    };
    for (const Row& row : rows) {
        const std::string range = Range(row.bound - 32768LL, row.bound + 32767LL);
        for (const Typed& t : row.typed) {
            for (Leave leave : {kTab, kClick, kCtrlS, kQuit}) {
                SCOPED_TRACE(std::to_string(row.bound) + ": " + t.text + " left by " + kLeaveNames[leave]);
                TagStructEdit* ed = Open(row.bound, 20);
                ASSERT_NE(ed, nullptr);
                StructEditor* se = ed->GetEditor();
                TextBox* box = Field(se, "field");
                const std::string before = std::to_string(row.bound + 20LL);
                ASSERT_EQ(Text(box), before);
                const Bytes fileBefore = Saved();
                Seen().clear();
                if (t.fate != kStored) Answer(0);  // the range message
                if (t.fate == kStored && leave == kQuit) Answer(0);  // "Save?": Save
                Enter(box, t.text);
                EXPECT_EQ(Seen().size(), t.fate == kRefusedAtPaste ? 1u : 0u) << "message while pasting";
                EXPECT_EQ(Raw(se, "field"), t.fate == kStored ? 5u : 20u) << "stored as it was typed";
                LeaveBy(leave, se);

                const bool refused = t.fate != kStored;
                const bool ended = leave == kQuit && t.fate != kRefusedOnLeaving;
                size_t boxes = refused ? 1 : 0;
                if (leave == kQuit && t.fate == kStored) ++boxes;  // the "Save?" question
                ASSERT_EQ(Seen().size(), boxes);
                EXPECT_TRUE(Answers().empty()) << "a box expected was not shown";
                if (refused) {
                    EXPECT_EQ(Seen()[0].title, "Out of Range");
                    EXPECT_EQ(Seen()[0].text, range);
                }
                // The quit that went ahead saved what the field stored, or had nothing to save.
                if (ended) {
                    EXPECT_FALSE(WindowSystem::IsRunning());
                    if (t.fate == kStored) {
                        ASSERT_EQ(Saved().size(), 12u);
                        EXPECT_EQ(Saved()[5], 5);
                    }
                    continue;
                }
                EXPECT_TRUE(WindowSystem::IsRunning());
                EXPECT_EQ(Raw(se, "field"), refused ? 20u : 5u);
                EXPECT_EQ(Text(box), refused ? before : std::string(t.text));
                // Refused on leaving, the field keeps the focus, whatever tried to take it.
                if (t.fate == kRefusedOnLeaving) {
                    EXPECT_TRUE(box->IsFocused());
                }
                if (leave == kCtrlS) {
                    if (t.fate == kRefusedOnLeaving) {
                        EXPECT_EQ(Saved(), fileBefore) << "saved while a field was refused";
                    } else {
                        ASSERT_EQ(Saved().size(), 12u);
                        EXPECT_EQ(Saved()[4] * 256 + Saved()[5], refused ? 20 : 5);
                    }
                }
                ed->SetModified(0);
                ed->Close();
                Settle();
            }
        }
    }
}

// The same rule in a scaled field: a number inside the range stores its units less the bound;
// one outside it is refused with the range as the field shows it.
TEST_F(StructBoundsTest, ANumberFieldStoresWhatIsTypedOrRefusesItWithItsRange)
{
    const struct Case {
        s32 bound;
        const char* typed;
        Fate fate;
        u16 stored;  // the element's own bits once left
        const char* range;
    } cases[] = {
        {-100000, "-200", kStored, 0xF6A0, nullptr},
        {-100000, "-1", kRefusedOnLeaving, 0, "Enter a number from -259.312 to -131.314."},
        {-100000, "-300", kRefusedAtPaste, 0, "Enter a number from -259.312 to -131.314."},
        {2147483647, "4194304.01", kStored, 6, nullptr},
        {2147483647, "1", kRefusedOnLeaving, 0, "Enter a number from 4194239.998 to 4194367.996."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bound) + ": " + c.typed);
        TagStructEdit* ed = Open(c.bound, 0, 0);
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        TextBox* lift = Field(se, "lift");
        const std::string before = Text(lift);
        Seen().clear();
        if (c.fate != kStored) Answer(0);
        Enter(lift, c.typed);
        EXPECT_EQ(Raw(se, "lift"), c.fate == kStored ? c.stored : 0u) << "stored as it was typed";
        PressKey(LIBKEY_TAB);
        ASSERT_EQ(Seen().size(), c.fate == kStored ? 0u : 1u);
        if (c.range) {
            EXPECT_EQ(Seen()[0].text, c.range);
        }
        EXPECT_EQ(Raw(se, "lift"), c.stored);
        EXPECT_EQ(Text(lift), c.fate == kStored ? std::string(c.typed) : before);
        if (c.fate == kRefusedOnLeaving) {
            EXPECT_TRUE(lift->IsFocused());
        }
        ed->SetModified(0);
        ed->Close();
        Settle();
    }
}

// A bound near either 32-bit end shows the sum it makes with the field, not its wrapped low
// bits, and clicking in and out of the field stores nothing and asks nothing. Before, a bound
// of 2147483647 over 32767 showed -2147450882 and the click brought "Out of Range".
TEST_F(StructBoundsTest, SumsPastThirtyTwoBitsShowWhole)
{
    const struct Case {
        s32 bound;
        u16 field;
        const char* shown;
    } cases[] = {
        {2147483647, 0x7FFF, "2147516414"},
        {-2147483647 - 1, 0x8000, "-2147516416"},
        {2147483647, 0x8000, "2147450879"},
        {-2147483647 - 1, 0x7FFF, "-2147450881"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown);
        TagStructEdit* ed = Open(c.bound, c.field);
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        TextBox* box = Field(se, "field");
        EXPECT_EQ(Text(box), c.shown);
        Seen().clear();
        Window::SetFocus(box, FOCUS_CLICK);
        Window::SetFocus(Field(se, "other"), FOCUS_CLICK);
        EXPECT_TRUE(Seen().empty());
        EXPECT_EQ(Raw(se, "field"), c.field);
        EXPECT_FALSE(ed->IsModified());
        // Typed back, the shown text stores the same bits.
        Enter(box, c.shown);
        PressKey(LIBKEY_TAB);
        EXPECT_TRUE(Seen().empty());
        EXPECT_EQ(Raw(se, "field"), c.field);
        ed->Close();
        Settle();
    }
}

// A changed bound shows every field it bounds again at once, and a text typed into a field
// afterwards stands for the value it shows: -100000 typed over a bound moved to -100010 stores
// 10, which reopens as -100000. Before, the field kept showing the old sum and retyping it
// stored the bits held before the bound moved.
TEST_F(StructBoundsTest, ChangingABoundShowsTheFieldsItBoundsAgain)
{
    TagStructEdit* ed = Open(-100000, 0, 0);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* field = Field(se, "field");
    TextBox* lift = Field(se, "lift");
    ASSERT_EQ(Text(field), "-100000");
    ASSERT_EQ(Text(lift), "-195.312");

    Enter(Field(se, "bound"), "-100010");
    EXPECT_EQ(Text(field), "-100010") << "shown as soon as the bound changed";
    EXPECT_EQ(Text(lift), "-195.332");
    PressKey(LIBKEY_TAB);
    EXPECT_TRUE(field->IsFocused());
    EXPECT_EQ(Text(field), "-100010");

    Enter(field, "-100000");
    CtrlS();
    Settle();
    const Bytes saved = Saved();
    ASSERT_EQ(saved.size(), 12u);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 8), (Bytes{0xFF, 0xFE, 0x79, 0x56, 0x00, 0x0A, 0x00, 0x00}));
    ed->Close();
    Settle();

    auto* again = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("arti"), FourCC("spn1"))));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Text(Field(again->GetEditor(), "field")), "-100000");
    EXPECT_EQ(Text(Field(again->GetEditor(), "bound")), "-100010");

    // Typed and erased, the bound stores what it held again, and so do the fields it bounds show.
    TextBox* bound = Field(again->GetEditor(), "bound");
    Window::SetFocus(bound, FOCUS_TAB);
    bound->SelectAll();
    Type("7");
    EXPECT_EQ(Text(Field(again->GetEditor(), "field")), "17");
    PressKey(LIBKEY_BACKSPACE);
    EXPECT_EQ(Text(Field(again->GetEditor(), "field")), "-100000");
    EXPECT_EQ(Raw(again->GetEditor(), "bound"), u32(-100010));
    again->SetModified(0);
    again->Close();
    Settle();
}

// A value the program moved the focus away from stays in the field, unstored and unrefused,
// for the user to finish; Ctrl+S or a quit then refuses it with the range and gives the field
// the focus back, and nothing is saved. Before, it vanished without a word.
TEST_F(StructBoundsTest, AValueLeftByTheProgramIsRefusedWhenSavingOrQuitting)
{
    for (Leave leave : {kCtrlS, kQuit}) {
        SCOPED_TRACE(kLeaveNames[leave]);
        TagStructEdit* ed = Open(100000, 20);
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        TextBox* box = Field(se, "field");
        Seen().clear();
        Enter(box, "67231");
        Window::SetFocus(Field(se, "other"), FOCUS_PROGRAM);
        EXPECT_TRUE(Seen().empty());
        EXPECT_EQ(Text(box), "67231");
        EXPECT_EQ(Raw(se, "field"), 20u);
        const Bytes fileBefore = Saved();
        Answer(0);
        LeaveBy(leave, se);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].text, Range(67232, 132767));
        EXPECT_TRUE(WindowSystem::IsRunning());
        EXPECT_TRUE(box->IsFocused());
        EXPECT_EQ(Text(box), "100020");
        EXPECT_EQ(Saved(), fileBefore);
        ed->Close();
        Settle();
    }
}
