// The sub-struct array control by keyboard and mouse: its list and buttons in the editor's tab
// ring, Down, Enter and Delete in the list, Escape as Cancel in every nested editor, a control
// disabled under the keys handing them on, Add opening an empty element, and the row edited in
// a nested editor staying selected after OK. Runs headless.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "NestedEditorScript.h"
#include "StructDefSupport.h"
#include "StructTagFixture.h"
#include "TagEditSupport.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// 'unit' records: base 4, used 2, rows 4 x 8, one 8, after 4 = 50 bytes. The rows are named by
// their "who" tags; "used" counts the rows in use.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="slot"><short name="w"/><short name="pad"/><tag name="who" group="text"/></struct>
<struct name="unit">
  <long name="base"/><short name="used"/>
  <substruct name="rows" struct="slot" count="4" runtime_count="used"/>
  <substruct name="one" struct="slot"/><long name="after"/>
</struct>
<structedit struct="slot" caption="Slot"><item target="w"/><item target="who"/></structedit>
<structedit struct="unit" caption="Unit">
  <item target="base"/><item target="used"/><item target="rows" text_target="who"/>
  <item target="one" text="One..."/><item target="after"/>
</structedit>
</tavikxmlfile>)";

constexpr u32 kRecordSize = 50;
constexpr u32 kRowsAt = 6, kSlotSize = 8;

class StructArrayKeysTest : public StructTagFixture {
protected:
    void SetUp() override
    {
        StructTagFixture::SetUp();
        ModalActions().clear();
        UseDefinitions(kDefinitions, FourCC("unit"), ScriptedStep);
    }
    // The 'unit' tag "Keys" with base 10 and `used` rows in use: rows 0 to 2 name "Welcome",
    // "Hall" and "Welcome" with w = 1, 55 and 77 (row 2 lies past a count of 2).
    TagStructEdit* Open(u16 used = 2, u32 base = 10)
    {
        ByteBuilder b;
        b.U32(base).U16(used);
        const u32 who[] = {FourCC("Welc"), FourCC("Hall"), FourCC("Welc"), 0};
        const u16 w[] = {1, 55, 77, 0};
        for (int i = 0; i < 4; ++i) b.U16(w[i]).U16(0).U32(who[i]);
        b.U16(3).U16(0).U32(FourCC("Hall")).U32(0);  // one, after
        EXPECT_EQ(b.bytes.size(), kRecordSize);
        WriteLocalTag(Folder(FourCC("text")), "Welcome", "Welcome", FourCC("text"), FourCC("Welc"), Data("hi"));
        WriteLocalTag(Folder(FourCC("text")), "Hall", "Hall", FourCC("text"), FourCC("Hall"), Data("ho"));
        WriteLocalTag(Folder(FourCC("unit")), "Keys", "Keys", FourCC("unit"), FourCC("keys"), b.bytes);
        StartDatabase();
        TagEntry* e = FindTag(FourCC("unit"), FourCC("keys"));
        TagStructEdit* ed = e ? static_cast<TagStructEdit*>(OpenTagEditor(e)) : nullptr;
        if (ed) Run();
        return ed;
    }
    static Bytes Record(StructEditor* se) { return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize); }
    static Bytes Slot(StructEditor* se, u32 i)
    {
        const u8* at = se->GetData()->GetData() + kRowsAt + i * kSlotSize;
        return Bytes(at, at + kSlotSize);
    }
    static MemberControl* Listener(StructEditor* se, const char* member)
    {
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            MemberControl* l = se->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == member && l->GetControl()) return l;
        }
        return nullptr;
    }
    static SubStructArrayEdit* Array(StructEditor* se)
    {
        return static_cast<SubStructArrayEdit*>(Listener(se, "rows")->GetControl());
    }
    // What the user sees focused: a member's control by its member's name, the array's parts,
    // a button by its label.
    static std::string Focused(StructEditor* se)
    {
        Window* f = WindowSystem::GetFocus();
        if (!f) return "nothing";
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            MemberControl* l = se->ControlAt(i);
            if (l->GetControl() && l->GetControl() != Array(se) && l->GetControl()->Contains(f)) return l->GetMember()->name.c_str();
        }
        if (f == Array(se)->GetList()) return "list";
        if (f->GetTitle() && *f->GetTitle()) return f->GetTitle();
        return f->GetClassName();
    }
    static std::string Shown(Window* w)
    {
        String s;
        static_cast<TextBox*>(w)->GetText(&s);
        return s.c_str();
    }
    // The names focused by n presses of Tab (or Shift+Tab).
    std::vector<std::string> Walk(StructEditor* se, int n, bool backwards)
    {
        std::vector<std::string> seen;
        for (int i = 0; i < n; ++i) {
            PressKey(LIBKEY_TAB, backwards ? 1 : 0);
            seen.push_back(Focused(se));
        }
        return seen;
    }
    void ClickOn(Window* w)
    {
        const Rect r = w->GetContentRect();
        Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
        Run();
    }
    // Queues `inside` to run in the nested editor that the next key or click opens; answers
    // the slot that tells whether one opened.
    std::shared_ptr<StructEditor*> InNested(std::function<void(StructEditor*)> inside)
    {
        auto opened = std::make_shared<StructEditor*>(nullptr);
        ModalActions().push_back([opened, inside] {
            StructEditor* nested = TopNestedEditor();
            *opened = nested;
            if (nested) inside(nested);
        });
        return opened;
    }
};

}  // namespace

// Tab reaches the array's list and then its enabled buttons in layout order, and leaves them
// for the next control; Shift+Tab walks the same ring backwards. Without a selection Delete and
// Duplicate are skipped; with one (Down in the list) they are reached.
TEST_F(StructArrayKeysTest, TheArrayJoinsTheTabRingInLayoutOrder)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    Window::SetFocus(Listener(se, "base")->GetControl(), FOCUS_TAB);
    const std::vector<std::string> ring = {"used", "list", "Add", "one", "after", "OK", "Cancel", "base"};
    EXPECT_EQ(Walk(se, 8, false), ring);
    const std::vector<std::string> back = {"Cancel", "OK", "after", "one", "Add", "list", "used", "base"};
    EXPECT_EQ(Walk(se, 8, true), back);

    Walk(se, 2, false);
    ASSERT_EQ(Focused(se), "list");
    PressKey(LIBKEY_DOWN);
    ASSERT_NE(Array(se)->GetList()->GetCurrentItem(), nullptr);
    EXPECT_EQ(Walk(se, 5, false), (std::vector<std::string>{"Add", "Delete", "Duplicate", "one", "after"}));
    EXPECT_EQ(Walk(se, 5, true), (std::vector<std::string>{"one", "Duplicate", "Delete", "Add", "list"}));
    EXPECT_EQ(Walk(se, 1, true), (std::vector<std::string>{"used"}));
}

// In the list, Down selects a row, Enter opens its element, Escape there takes back every byte
// the nested editor changed and gives the keys back to the list, and the Delete key deletes
// the row as the button does.
TEST_F(StructArrayKeysTest, DownEnterEscapeAndDeleteWorkTheList)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ListWindow* list = Array(se)->GetList();
    Window::SetFocus(list, FOCUS_TAB);
    PressKey(LIBKEY_DOWN);
    PressKey(LIBKEY_DOWN);
    ASSERT_NE(list->GetCurrentItem(), nullptr);
    EXPECT_STREQ(list->GetCurrentItem()->text, "Hall");
    EXPECT_TRUE(Array(se)->GetDeleteButton()->IsEnabled());

    const Bytes before = Record(se);
    std::string title, shown;
    auto opened = InNested([&](StructEditor* nested) {
        title = nested->GetTitle();
        shown = Shown(Listener(nested, "w")->GetControl());
        Window::SetFocus(Listener(nested, "w")->GetControl(), FOCUS_TAB);
        Type("9");
        EXPECT_NE(Record(se), before);
        PressKey(LIBKEY_ESCAPE);
    });
    PressKey(LIBKEY_ENTER);
    Settle();
    ASSERT_NE(*opened, nullptr) << "Enter opened nothing";
    EXPECT_EQ(title, "Hall");
    EXPECT_EQ(shown, "55");
    EXPECT_EQ(TopNestedEditor(), nullptr) << "Escape left the nested editor open";
    EXPECT_EQ(Record(se), before);
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(WindowSystem::GetFocus(), list);

    PressKey(LIBKEY_DELETE);
    EXPECT_EQ(se->ReadSigned(se->FindMember("used"), 0), 1);
    EXPECT_EQ(list->GetItemCount(), 1u);
    EXPECT_EQ(Slot(se, 1), Bytes(kSlotSize, 0));
    EXPECT_TRUE(ed->IsModified());
}

// Escape in every kind of nested editor is Cancel: every byte back, the editor closed, the tag
// not marked; also with the keys in a picker, which keeps Escape only while its list is open.
TEST_F(StructArrayKeysTest, EscapeCancelsEveryNestedEditor)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const struct {
        const char* how;
        std::function<void()> open;
        const char* escapeFrom;  // the nested control holding the keys when Escape is pressed
    } cases[] = {
        {"the single sub-struct's button",
         [&] {
             Window::SetFocus(Listener(se, "one")->GetControl(), FOCUS_TAB);
             PressKey(LIBKEY_SPACE);
         },
         "w"},
        {"a row of the array",
         [&] {
             Window::SetFocus(Array(se)->GetList(), FOCUS_TAB);
             PressKey(LIBKEY_DOWN);
             PressKey(LIBKEY_ENTER);
         },
         "w"},
        {"a row of the array, from its tag picker",
         [&] {
             Window::SetFocus(Array(se)->GetList(), FOCUS_TAB);
             PressKey(LIBKEY_DOWN);
             PressKey(LIBKEY_ENTER);
         },
         "who"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        const Bytes before = Record(se);
        const std::string escapeFrom = c.escapeFrom;
        auto opened = InNested([&, escapeFrom](StructEditor* nested) {
            Window::SetFocus(Listener(nested, "w")->GetControl(), FOCUS_TAB);
            Type("4");
            Window::SetFocus(Listener(nested, escapeFrom.c_str())->GetControl(), FOCUS_TAB);
            PressKey(LIBKEY_ESCAPE);
        });
        c.open();
        Settle();
        ASSERT_NE(*opened, nullptr);
        EXPECT_EQ(TopNestedEditor(), nullptr) << "Escape left the nested editor open";
        EXPECT_EQ(Record(se), before);
        EXPECT_FALSE(ed->IsModified());
        Window* focus = WindowSystem::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(ed->Contains(focus));
    }
}

// A button disabled under the keys hands them on along the ring: Duplicate, disabled while its
// copy fills the array, after Cancel in the copy's editor; Delete pressed by Space, once its row
// is gone. The next Tab then moves on from there.
TEST_F(StructArrayKeysTest, ADisabledButtonNeverKeepsTheKeys)
{
    TagStructEdit* ed = Open(3);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    SubStructArrayEdit* arr = Array(se);
    const struct {
        const char* how;
        Button* button;
        bool opens;
    } cases[] = {
        {"Duplicate, then Cancel in the copy's editor", arr->GetDuplicateButton(), true},
        {"Delete", arr->GetDeleteButton(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        Window::SetFocus(arr->GetList(), FOCUS_TAB);
        PressKey(LIBKEY_DOWN);
        Window::SetFocus(c.button, FOCUS_TAB);
        ASSERT_TRUE(c.button->IsFocused());
        std::shared_ptr<StructEditor*> opened;
        if (c.opens) opened = InNested([this](StructEditor*) { PressKey(LIBKEY_ESCAPE); });
        PressKey(LIBKEY_SPACE);
        Settle();
        if (c.opens) {
            EXPECT_NE(*opened, nullptr);
        }
        Window* focus = WindowSystem::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(ed->Contains(focus));
        EXPECT_TRUE(focus->IsEnabled() && focus->IsShownInTree()) << Focused(se) << " keeps the keys";
        const std::string from = Focused(se);
        PressKey(LIBKEY_TAB);
        EXPECT_NE(Focused(se), from) << "Tab cannot leave " << from;
    }
}

// Add opens an empty element even where a count lowered by hand left an old one (row 1, w 55),
// and Cancel puts back every byte; OK keeps the empty element with what was typed into it.
TEST_F(StructArrayKeysTest, AddOpensAnEmptyElement)
{
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        // The first pass writes the tag and starts the database; the second opens it again.
        TagStructEdit* ed = ok ? static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("unit"), FourCC("keys"))))
                               : Open();
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        Window::SetFocus(Listener(se, "used")->GetControl(), FOCUS_TAB);
        static_cast<TextBox*>(Listener(se, "used")->GetControl())->SelectAll();
        Type("1");
        PressKey(LIBKEY_TAB);
        const Bytes before = Record(se);
        Bytes shownElement;
        std::string w, who;
        auto opened = InNested([&, ok](StructEditor* nested) {
            shownElement = Slot(se, 1);
            w = Shown(Listener(nested, "w")->GetControl());
            who = static_cast<ComboBox*>(Listener(nested, "who")->GetControl())->GetSelectedData() == 0xFFFFFFFF
                      ? "<no tag>"
                      : "a tag";
            Window::SetFocus(Listener(nested, "w")->GetControl(), FOCUS_TAB);
            Type("8");
            ClickOn(ok ? nested->ok : nested->cancel);
        });
        ClickOn(Array(se)->GetAddButton());
        Settle();
        ASSERT_NE(*opened, nullptr);
        EXPECT_EQ(shownElement, Bytes(kSlotSize, 0));
        EXPECT_EQ(w, "0");
        EXPECT_EQ(who, "<no tag>");
        if (ok) {
            EXPECT_EQ(se->ReadSigned(se->FindMember("used"), 0), 2);
            Bytes want(kSlotSize, 0);
            const u16 typed = 8;
            memcpy(want.data(), &typed, 2);  // the record holds the machine's byte order
            EXPECT_EQ(Slot(se, 1), want);
        } else {
            EXPECT_EQ(Record(se), before);
        }
        ed->SetModified(0);
        ed->Close();
        Settle();
    }
}

// After OK in the nested editor of a row, that row is still selected (its name changed with
// the edit) and Delete and Duplicate stay enabled.
TEST_F(StructArrayKeysTest, TheEditedRowStaysSelectedAfterOk)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    SubStructArrayEdit* arr = Array(se);
    ListWindow* list = arr->GetList();
    Window::SetFocus(list, FOCUS_TAB);
    PressKey(LIBKEY_DOWN);
    ASSERT_STREQ(list->GetCurrentItem()->text, "Welcome");
    auto opened = InNested([this](StructEditor* nested) {
        // "Hall" picked by its first letter in the picker's field.
        // The letter opens the picker's list; Enter, a step later, closes it on its match.
        Window::SetFocus(Listener(nested, "who")->GetControl(), FOCUS_TAB);
        FakeOsChar('H', 0);
        FakeOsEndStep();
        Tap(LIBKEY_ENTER);
        Run();
        ClickOn(nested->ok);
    });
    PressKey(LIBKEY_ENTER);
    Settle();
    ASSERT_NE(*opened, nullptr);
    u32 who = 0;
    memcpy(&who, Slot(se, 0).data() + 4, 4);
    ASSERT_EQ(who, FourCC("Hall")) << "the row's tag was not changed";
    ASSERT_NE(list->GetCurrentItem(), nullptr) << "the edited row lost its selection";
    EXPECT_STREQ(list->GetCurrentItem()->text, "Hall");
    EXPECT_EQ(uintptr_t(list->GetCurrentItem()->userData), 0u);
    EXPECT_TRUE(arr->GetDeleteButton()->IsEnabled());
    EXPECT_TRUE(arr->GetDuplicateButton()->IsEnabled());
}

namespace {

// The same records, the count in use bounded below by "base": what "used" shows, and the count
// of rows in use, is its element plus the base.
class StructArrayBoundCountTest : public StructArrayKeysTest {
protected:
    void SetUp() override
    {
        StructArrayKeysTest::SetUp();
        std::string xml = kDefinitions;
        const std::string plain = "<short name=\"used\"/>";
        xml.replace(xml.find(plain), plain.size(), "<short name=\"used\" lower_bound=\"base\"/>");
        UseDefinitions(xml.c_str(), FourCC("unit"), ScriptedStep);
    }
};

}  // namespace

// Base 32770 and an element of -32768: "used" shows 2, the least it can hold. 1 typed there is
// kept unstored when the program moves the focus. Add writes the count (3), which the kept
// text gives way to; Cancel takes the element back and gives the 1 back with the count it was
// typed over.
TEST_F(StructArrayBoundCountTest, AddThenCancelGivesBackTextKeptInTheCountField)
{
    TagStructEdit* ed = Open(0x8000, 32770);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* used = static_cast<TextBox*>(Listener(se, "used")->GetControl());
    ASSERT_EQ(Shown(used), "2");
    ASSERT_EQ(Array(se)->CountInUse(), 2u);
    Window::SetFocus(used, FOCUS_TAB);
    used->SelectAll();
    Type("1");
    Window::SetFocus(Listener(se, "after")->GetControl(), FOCUS_PROGRAM);  // as a box opening over it would
    ASSERT_EQ(Shown(used), "1");
    const Bytes before = Record(se);
    std::string countInside;
    auto opened = InNested([&](StructEditor* nested) {
        countInside = Shown(used);
        ClickOn(nested->cancel);
    });
    ClickOn(Array(se)->GetAddButton());
    Settle();
    ASSERT_NE(*opened, nullptr);
    EXPECT_EQ(countInside, "3") << "the count written by Add is what the field shows meanwhile";
    EXPECT_EQ(Record(se), before);
    EXPECT_EQ(Shown(used), "1");
    EXPECT_FALSE(ed->IsModified());
}

// Three rows in use of four: Add fills the array and greys itself, handing the keys on while
// the element's editor is open. Cancel takes the element back: Add is enabled again and has
// the keys back, as any button that opened a dialog does.
TEST_F(StructArrayKeysTest, AddGetsTheKeysBackAfterCancel)
{
    TagStructEdit* ed = Open(3);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    Button* add = Array(se)->GetAddButton();
    Window::SetFocus(add, FOCUS_TAB);
    bool greyedInside = false;
    auto opened = InNested([&](StructEditor*) {
        greyedInside = !add->IsEnabled();
        KeyStep(LIBKEY_ESCAPE);
        Run();
    });
    PressKey(LIBKEY_SPACE);
    Settle();
    ASSERT_NE(*opened, nullptr);
    EXPECT_TRUE(greyedInside);
    EXPECT_TRUE(add->IsEnabled());
    EXPECT_EQ(Focused(se), "Add");
}
