// Fields over bounds of other types and over chains of bounds, through the fake backend, from
// the file on disk to the file on disk: what is typed is saved so that the tag reopens showing
// it, a value past the range is refused with the range the field shows, and a value the tag
// already holds shows whole and saves untouched, however long the chain that bounds it.
#include <cstring>
#include <string>

#include "StructDefSupport.h"
#include "TagEditSupport.h"
#include "platform/Clipboard.h"
#include "platform/OsFake.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// A definition of the user's own, 32 bytes (stored big-endian):
//   0 byte bb, 1 pad, 2 fixed_fraction frac over bb,
//   4 long lb, 8 fixed_fraction lfrac over lb, 10 pad,
//   12 long L1, 16 short S1 over L1, 18 pad, 20 long C over S1, 24 long_world W over C,
//   28 long other.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="arti">
  <byte name="bb"/><byte name="pad1"/><fixed_fraction name="frac" lower_bound="bb"/>
  <long name="lb"/><fixed_fraction name="lfrac" lower_bound="lb"/><short name="pad2"/>
  <long name="L1"/><short name="S1" lower_bound="L1"/><short name="pad3"/>
  <long name="C" lower_bound="S1"/><long_world name="W" lower_bound="C"/>
  <long name="other"/>
</struct>
<structedit struct="arti" caption="Artifact">
  <item target="bb"/><item target="frac"/><item target="lb"/><item target="lfrac"/>
  <item target="L1"/><item target="S1"/><item target="C"/><item target="W"/><item target="other"/>
</structedit>
</tavikxmlfile>)";

// The offset and width of each member the rows look at.
struct Slot {
    const char* name;
    size_t offset;
    size_t width;
};
const Slot kSlots[] = {{"bb", 0, 1},  {"frac", 2, 2}, {"lb", 4, 4}, {"lfrac", 8, 2},
                       {"L1", 12, 4}, {"S1", 16, 2},  {"C", 20, 4}, {"W", 24, 4}, {"other", 28, 4}};

const Slot& SlotOf(const std::string& name)
{
    for (const Slot& s : kSlots)
        if (name == s.name) return s;
    ADD_FAILURE() << "no member " << name;
    return kSlots[0];
}

// Big-endian bits of one member inside the data.
u32 Get(const Bytes& data, const char* name)
{
    const Slot& s = SlotOf(name);
    u32 v = 0;
    for (size_t k = 0; k < s.width; ++k) v = (v << 8) | data.at(s.offset + k);
    return v;
}

void Put(Bytes* data, const char* name, u32 v)
{
    const Slot& s = SlotOf(name);
    for (size_t k = 0; k < s.width; ++k) (*data)[s.offset + k] = u8(v >> (8 * (s.width - 1 - k)));
}

class StructBoundReadingsTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        FreeXmlDefinitions();
        ASSERT_TRUE(LoadXmlDefinitionText(kDefinitions, "test.xml"));
        RegisterStructEditors();
        registered.push_back(FourCC("arti"));
        Write(Bytes(32, 0));
        StartDatabase();
    }
    void TearDown() override
    {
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
    void Write(const Bytes& data) { WriteLocalTag(Folder(), "Span", "Span", FourCC("arti"), FourCC("spn1"), data); }
    Bytes Saved() const
    {
        Bytes bytes = ReadFile(Local() + Folder() + "/Span");
        return bytes.size() > 64 ? Bytes(bytes.begin() + 64, bytes.end()) : Bytes();
    }
    TagStructEdit* Open()
    {
        WindowSystem::SetRunning(1);
        FakeOsSetStepBudget(400, wtest::OnBudgetExhausted);
        auto* ed = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("arti"), FourCC("spn1"))));
        if (ed) ed->MoveTo(10, 10);
        return ed;
    }
    void CloseEditor(TagStructEdit* ed)
    {
        ed->SetModified(0);
        ed->Close();
        Settle();
    }
    static TextBox* Field(StructEditor* se, const char* name)
    {
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            MemberControl* l = se->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == name) return static_cast<TextBox*>(l->GetControl());
        }
        return nullptr;
    }
    void Enter(TextBox* box, const char* text)
    {
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        ClipboardSetText(text);
        PressKey('V', 0, 1);
    }
};

}  // namespace

// A fraction field over a byte, a long over a fraction: the bound adds what its own field shows
// (the byte 0xFF adds -1, the long -100000), and what is typed inside the range is saved so that
// the tag reopens showing it; what is past it is refused with the range as the field shows it,
// both ends with the same decimals, and nothing is stored. Before, 0.5 over 0xFF saved 80 01 and
// reopened as 0.50389 (read with the byte as 255, stored with it as -1), and the field over
// -100000 showed 65534.53687 and named the range "65534.47412 to 65535.4741".
TEST_F(StructBoundReadingsTest, WhatIsTypedOverABoundReopensAsTyped)
{
    enum Fate { kSaved, kRefusedAtPaste, kRefusedOnLeaving };
    const struct Row {
        u32 bb, lb, frac, lfrac;  // the file's bits before
        const char* field;
        const char* shownBefore;
        const char* typed;
        Fate fate;
        u32 savedBits;  // the field's bits in the file after Ctrl+S
        const char* message;
    } rows[] = {
        {0xFF, 0, 0, 0, "frac", "-0.00002", "0.5", kSaved, 0x8001, nullptr},
        {0xFF, 0, 0x8001, 0, "frac", "0.5", "0.99997", kSaved, 0xFFFF, nullptr},
        {0xFF, 0, 0, 0, "frac", "-0.00002", "1.0", kRefusedAtPaste, 0, "Enter a number from -0.00002 to 0.99997."},
        {0x01, 0, 0, 0, "frac", "0.00002", "1.0", kSaved, 0xFFFF, nullptr},
        {0, u32(-100000), 0, 0x1010, "lfrac", "-1.46313", "-1.46304", kSaved, 0x1016, nullptr},
        {0, u32(-100000), 0, 0x1010, "lfrac", "-1.46313", "-1.52588", kSaved, 0x0000, nullptr},
        {0, u32(-100000), 0, 0x1010, "lfrac", "-1.46313", "0", kRefusedOnLeaving, 0x1010,
         "Enter a number from -1.52588 to -0.52590."},
        {0, u32(-100000), 0, 0x1010, "lfrac", "-1.46313", "-2", kRefusedAtPaste, 0x1010,
         "Enter a number from -1.52588 to -0.52590."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.field) + " showing " + row.shownBefore + ", typed " + row.typed);
        Bytes data(32, 0);
        Put(&data, "bb", row.bb);
        Put(&data, "lb", row.lb);
        Put(&data, "frac", row.frac);
        Put(&data, "lfrac", row.lfrac);
        Write(data);
        TagStructEdit* ed = Open();
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        TextBox* box = Field(se, row.field);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(Text(box), row.shownBefore);

        // Clicked in and out, the field stores nothing and asks nothing.
        Seen().clear();
        Window::SetFocus(box, FOCUS_CLICK);
        Window::SetFocus(Field(se, "other"), FOCUS_CLICK);
        EXPECT_TRUE(Seen().empty());
        EXPECT_FALSE(ed->IsModified());

        if (row.fate != kSaved) Answer(0);
        Enter(box, row.typed);
        PressKey(LIBKEY_TAB);
        if (row.fate == kSaved) {
            EXPECT_TRUE(Seen().empty()) << Seen()[0].text;
        } else {
            ASSERT_EQ(Seen().size(), 1u);
            EXPECT_EQ(Seen()[0].title, "Out of Range");
            EXPECT_EQ(Seen()[0].text, row.message);
            EXPECT_EQ(Text(box), row.shownBefore);
        }
        // Something to save whatever the field did.
        Enter(Field(se, "other"), "7");
        CtrlS();
        Settle();
        const Bytes saved = Saved();
        ASSERT_EQ(saved.size(), 32u);
        EXPECT_EQ(Get(saved, "other"), 7u) << "saved";
        EXPECT_EQ(Get(saved, row.field), row.fate == kSaved ? row.savedBits : Get(data, row.field));
        EXPECT_EQ(Get(saved, "bb"), row.bb);
        EXPECT_EQ(Get(saved, "lb"), row.lb);
        CloseEditor(ed);

        TagStructEdit* again = Open();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Text(Field(again->GetEditor(), row.field)), row.fate == kSaved ? row.typed : row.shownBefore)
            << "reopened";
        CloseEditor(again);
    }
}

// W over C over S1 over L1: a sum past 33 bits. Whatever the links hold, W opens showing its sum
// whole; clicked through, it stores and asks nothing, and a save made for another field is never
// refused for it; its text typed back stores the same bits, and a value one step away saves and
// reopens as typed. Before, W at -12582975.998 (13 characters, the field took 12) opened blank,
// showed "0.0" once tabbed through, and then refused every save: "Enter a number from -12582976
// to -4194368.002."
TEST_F(StructBoundReadingsTest, AFieldOverAChainPastThirtyThreeBitsShowsAndSavesWhole)
{
    const struct Row {
        u32 L1, S1, C, W;
        const char* shown;
        const char* typed;  // one unit away
        u32 typedBits;
    } rows[] = {
        {0x80000000u, 0x8000, 0x80000000u, 0x80000001u, "-12582975.998", "-12582975.996", 0x80000002u},
        {0x80000000u, 0x8000, 0x80000000u, 0x80000000u, "-12582976.0", "-12582975.998", 0x80000001u},
        {0x7FFFFFFFu, 0x7FFF, 0x7FFFFFFFu, 0x7FFFFFFFu, "12582975.992", "12582975.99", 0x7FFFFFFEu},
        {0x7FFFFFFFu, 0x7FFF, 0x80000000u, 0x7FFFFFFFu, "4194367.994", "4194367.992", 0x7FFFFFFEu},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        Bytes data(32, 0);
        Put(&data, "L1", row.L1);
        Put(&data, "S1", row.S1);
        Put(&data, "C", row.C);
        Put(&data, "W", row.W);
        Write(data);
        TagStructEdit* ed = Open();
        ASSERT_NE(ed, nullptr);
        StructEditor* se = ed->GetEditor();
        TextBox* w = Field(se, "W");
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(Text(w), row.shown);

        Seen().clear();
        Window::SetFocus(w, FOCUS_TAB);
        PressKey(LIBKEY_TAB);
        Window::SetFocus(w, FOCUS_CLICK);
        Window::SetFocus(Field(se, "other"), FOCUS_CLICK);
        EXPECT_TRUE(Seen().empty()) << Seen()[0].text;
        EXPECT_EQ(Text(w), row.shown);
        EXPECT_FALSE(ed->IsModified());

        // A save for another field goes through, W's bits untouched.
        Enter(Field(se, "other"), "7");
        CtrlS();
        Settle();
        EXPECT_TRUE(Seen().empty()) << Seen()[0].text;
        Bytes expected = data;
        Put(&expected, "other", 7);
        EXPECT_EQ(Saved(), expected);

        // Typed back, the shown text stores the same bits; one unit away stores one unit more.
        Enter(w, row.shown);
        PressKey(LIBKEY_TAB);
        EXPECT_TRUE(Seen().empty()) << Seen()[0].text;
        Enter(w, row.typed);
        PressKey(LIBKEY_TAB);
        EXPECT_TRUE(Seen().empty()) << Seen()[0].text;
        CtrlS();
        Settle();
        ASSERT_EQ(Saved().size(), 32u);
        EXPECT_EQ(Get(Saved(), "W"), row.typedBits);
        CloseEditor(ed);

        TagStructEdit* again = Open();
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(Text(Field(again->GetEditor(), "W")), row.typed) << "reopened";
        CloseEditor(again);
    }
}
