// The structure editor through the fake backend: a tag opened from its definition, edited
// through its controls and saved; nested editors and their Cancel; the "Save?" question after
// nested and array changes; sub-struct arrays; tab order; the collection cache's references.
// Runs headless.
#include <functional>

#include "StructDefSupport.h"
#include "NestedEditorScript.h"
#include "TagEditSupport.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "gui/ComboBox.h"
#include "platform/Clipboard.h"
#include "tagedit/MemberControl.h"
#include "tagedit/MemberFieldControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/Table.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"
#include "tests/common/TestDirs.h"

using namespace tetest;

namespace {

// 'unit' records of this test: 2 + 2 + 1 + 2 + 4 + 4 + 2 + 16 = 33 bytes.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="point">
  <short name="x" lower_bound="base"/><short name="y"/><tag name="who" group="text"/>
</struct>
<struct name="bare"><byte name="b"/></struct>
<struct name="unit">
  <short name="base"/><short_world name="height"/><byte name="flags"/>
  <short_enum name="kind"><member text="Zero" value="0"/><member text="Two" value="2"/></short_enum>
  <tag name="text" group="text"/>
  <substruct name="one" struct="point"/>
  <short name="used"/>
  <substruct name="points" struct="point" count="2" runtime_count="used"/>
  <substruct name="plain" struct="bare"/>
</struct>
<structedit struct="point" caption="Point">
  <item target="x"/><item target="y"/><item target="base"/>
</structedit>
<structedit struct="unit" caption="Unit">
  <frame text="Values" layout="table">
    <row><label text="Base"/><item target="base"/><label text="Height"/><item target="height"/></row>
    <row><item target="flags" bit="1" text="Flying"/><item target="kind"/></row>
  </frame>
  <frame layout="horizontal">
    <item target="text"/><item target="one" text="One..."/><item target="plain" text="Plain..."/>
    <item target="padding_none"/><item target="height" index="1"/>
  </frame>
  <item target="points" text_target="who"/>
  <structedit caption="More"><item target="flags"/></structedit>
</structedit>
<struct name="proj">
  <long name="count"/><long_time name="delay"/><long_world name="reach"/><fixed name="speed"/>
  <fixed_fraction name="share"/><short_world name="lift" lower_bound="count"/>
</struct>
<structedit struct="proj" caption="Projectile">
  <item target="count"/><item target="delay"/><item target="reach"/><item target="speed"/>
  <item target="share"/><item target="lift"/>
</structedit>
<struct name="wind">
  <long name="l"/><long_time name="lt"/><long_world name="lw"/><fixed name="fx"/>
  <short name="s"/><short_time name="st"/><short_world name="sw"/><fixed_fraction name="ff"/>
  <short_fixed name="sf"/><angular_velocity name="av"/><angle name="an"/>
  <byte name="b"/><short_fixed_fraction name="sff"/>
</struct>
<struct name="temp"><long name="base"/><short name="over" lower_bound="base"/></struct>
<structedit struct="temp" caption="Template"><item target="base"/><item target="over"/></structedit>
<structedit struct="wind" caption="Wind">
  <item target="l"/><item target="lt"/><item target="lw"/><item target="fx"/><item target="s"/>
  <item target="st"/><item target="sw"/><item target="ff"/><item target="sf"/><item target="av"/>
  <item target="an"/><item target="b"/><item target="sff"/>
</structedit>
</tavikxmlfile>)";

constexpr u32 kUnitSize = 2 + 2 + 1 + 2 + 4 + 8 + 2 + 16 + 1;

class StructEditTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        WindowSystem::SetStepHook(ScriptedStep);
        ModalActions().clear();
        FreeXmlDefinitions();
        ASSERT_TRUE(LoadXmlDefinitionText(kDefinitions, "test.xml"));
        RegisterStructEditors();
        registered.push_back(FourCC("unit"));
        registered.push_back(FourCC("proj"));
        registered.push_back(FourCC("wind"));
        registered.push_back(FourCC("temp"));
    }
    void TearDown() override
    {
        TagEditFixture::TearDown();
        EXPECT_EQ(CollectionCacheEntryCount(), 0u);
        ClearCollectionCache();
        StructDefinitions().Clear();
        FreeXmlDefinitions();
    }
    // The local projectile "Bolt" holding `data`, opened in its editor (null when it does not open).
    TagStructEdit* OpenBolt(const Bytes& data)
    {
        WriteLocalTag(Folder(FourCC("proj")), "Bolt", "Bolt", FourCC("proj"), FourCC("bolt"), data);
        StartDatabase();
        return static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("proj"), FourCC("bolt"))));
    }
    // A 'temp' record: a long "base" and a short "over" bounded below by it.
    TagStructEdit* OpenMold(u32 base, u16 over)
    {
        ByteBuilder b;
        b.U32(base).U16(over);
        WriteLocalTag(Folder(FourCC("temp")), "Mold", "Mold", FourCC("temp"), FourCC("mold"), b.bytes);
        StartDatabase();
        return static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("temp"), FourCC("mold"))));
    }
    Bytes UnitBytes()
    {
        ByteBuilder b;
        b.U16(10).U16(1024).U8(2).U16(0xFFFF).U32(0xFFFFFFFF);  // base, height, flags, kind -1, no text
        b.U16(5).U16(6).U32(FourCC("Welc"));                   // one
        b.U16(3);                                               // used: more than the 2 declared
        b.U16(7).U16(8).U32(FourCC("Welc")).U16(9).U16(10).U32(FourCC("none"));
        b.U8(0x11);
        return b.bytes;
    }
    TagStructEdit* OpenUnit(const Bytes& data)
    {
        WriteLocalTag(Folder(FourCC("text")), "Welcome", "Welcome", FourCC("text"), FourCC("Welc"), Data("hi"));
        WriteLocalTag(Folder(FourCC("unit")), "Archer", "Archer", FourCC("unit"), FourCC("arch"), data);
        StartDatabase();
        TagEntry* e = FindTag(FourCC("unit"), FourCC("arch"));
        if (!e) return nullptr;
        return static_cast<TagStructEdit*>(OpenTagEditor(e));
    }
    static std::string Folder(u32 group)
    {
        std::string f = GetTagGroupName(group);
        for (char& c : f) c = char(tolower(c));
        return f;
    }
    static MemberControl* ListenerFor(StructEditor* ed, const char* member, u32 index = 0)
    {
        for (u32 i = 0; i < ed->ControlCount(); ++i) {
            MemberControl* l = ed->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == member && l->GetIndex() == index) return l;
        }
        return nullptr;
    }
    static std::string Text(Window* w)
    {
        String s;
        static_cast<TextBox*>(w)->GetText(&s);
        return s.c_str();
    }
    Bytes SavedBytes(u32 group, const char* file) const
    {
        Bytes bytes = ReadFile(Local() + Folder(group) + "/" + file);
        return bytes.size() > 64 ? Bytes(bytes.begin() + 64, bytes.end()) : Bytes();
    }
    Bytes SavedData() const
    {
        Bytes file = ReadFile(Local() + Folder(FourCC("unit")) + "/Archer");
        return file.size() > 64 ? Bytes(file.begin() + 64, file.end()) : Bytes();
    }
};

}  // namespace

TEST_F(StructEditTest, ControlsShowTheRecordAndTypingStoresAndSavesOnlyThoseBytes)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    EXPECT_EQ(Text(ListenerFor(se, "base")->GetControl()), "10");
    double shown = 0;
    EXPECT_TRUE(static_cast<TextBox*>(ListenerFor(se, "height")->GetControl())->GetFloat(&shown));
    EXPECT_EQ(shown, 2.0);  // 1024 / 512
    EXPECT_TRUE(static_cast<CheckBox*>(ListenerFor(se, "flags")->GetControl())->IsChecked());
    // A stored -1 that no item carries shows the item of value 0; no text tag shows "<no tag>".
    EXPECT_EQ(static_cast<ComboBox*>(ListenerFor(se, "kind")->GetControl())->GetSelectedData(), 0u);
    EXPECT_EQ(static_cast<ComboBox*>(ListenerFor(se, "text")->GetControl())->GetSelectedData(), 0xFFFFFFFFu);
    // An element the member does not have, and a member that does not exist, make no control.
    EXPECT_EQ(ListenerFor(se, "height", 1)->GetControl(), nullptr);
    EXPECT_FALSE(ed->IsModified());

    Window::SetFocus(ListenerFor(se, "height")->GetControl(), FOCUS_PROGRAM);
    static_cast<TextBox*>(ListenerFor(se, "height")->GetControl())->SelectAll();
    Type("2.5");
    EXPECT_TRUE(ed->IsModified());
    CtrlS();
    Settle();
    EXPECT_FALSE(ed->IsModified());
    Bytes expected = UnitBytes();
    expected[2] = 0x05;  // 2.5 x 512 = 1280
    expected[3] = 0x00;
    EXPECT_EQ(SavedData(), expected);

    // A click on the bit box clears bit 1 of element 0 only.
    static_cast<CheckBox*>(ListenerFor(se, "flags")->GetControl())->SetState(BUTTON_NORMAL, 0);
    EXPECT_EQ(se->GetData()->GetData()[4], 0);
}

TEST_F(StructEditTest, DataOfAnotherSizeDoesNotOpen)
{
    Bytes data = UnitBytes();
    data.pop_back();
    Answer(0);
    EXPECT_EQ(OpenUnit(data), nullptr);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "The tag could not be loaded.");
}

TEST_F(StructEditTest, OkSavesAndCancelClosesWithoutAsking)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    ed->GetEditor()->ok->SetState(BUTTON_ON, 0);
    Settle();
    EXPECT_EQ(SavedData(), UnitBytes());  // OK always saves

    TagEntry* e = FindTag(FourCC("unit"), FourCC("arch"));
    ed = static_cast<TagStructEdit*>(OpenTagEditor(e));
    ASSERT_NE(ed, nullptr);
    Window::SetFocus(ListenerFor(ed->GetEditor(), "base")->GetControl(), FOCUS_PROGRAM);
    Type("9");
    EXPECT_TRUE(ed->IsModified());
    ed->GetEditor()->cancel->SetState(BUTTON_ON, 0);
    Settle();
    EXPECT_TRUE(Seen().empty());
    EXPECT_EQ(SavedData(), UnitBytes());
}

TEST_F(StructEditTest, NestedCancelRestoresEveryByteAndNestedOkMarksTheTagModified)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    Button* one = static_cast<Button*>(ListenerFor(se, "one")->GetControl());
    const Bytes before(se->GetData()->GetData(), se->GetData()->GetData() + kUnitSize);

    // Cancel after several edits, one of them to the enclosing record's "base".
    ModalActions().push_back([&] {
        StructEditor* nested = TopNestedEditor();
        ASSERT_NE(nested, nullptr);
        EXPECT_EQ(Text(ListenerFor(nested, "x")->GetControl()), "15");  // 5 + base 10
        static_cast<TextBox*>(ListenerFor(nested, "x")->GetControl())->SetText("40");
        static_cast<TextBox*>(ListenerFor(nested, "y")->GetControl())->SetText("-2");
        nested->cancel->SetState(BUTTON_ON, 0);
    });
    one->SetState(BUTTON_ON, 0);
    Settle();
    EXPECT_EQ(Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kUnitSize), before);
    EXPECT_FALSE(ed->IsModified());

    ModalActions().push_back([&] {
        StructEditor* nested = TopNestedEditor();
        ASSERT_NE(nested, nullptr);
        static_cast<TextBox*>(ListenerFor(nested, "y")->GetControl())->SetText("44");
        nested->ok->SetState(BUTTON_ON, 0);
    });
    one->SetState(BUTTON_ON, 0);
    Settle();
    EXPECT_EQ(se->GetData()->GetData()[13], 44);
    EXPECT_TRUE(ed->IsModified());
    // Closing asks; Cancel keeps the editor, Save writes the change.
    Answer(2);
    EXPECT_FALSE(ed->TryClose(0));
    Answer(0);
    ed->TryClose(0);
    Settle();
    ASSERT_EQ(Seen().size(), 2u);
    EXPECT_EQ(Seen()[0].title, "Save?");
    EXPECT_EQ(SavedData()[14], 44);  // big-endian on disk
}

TEST_F(StructEditTest, NestedEditorWithoutLayoutIsNotOpened)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    Button* plain = static_cast<Button*>(ListenerFor(ed->GetEditor(), "plain")->GetControl());
    plain->SetState(BUTTON_ON, 0);  // would hang the test in a modal loop without a way out
    Settle();
    EXPECT_EQ(TopNestedEditor(), nullptr);
    EXPECT_FALSE(ed->IsModified());
}

TEST_F(StructEditTest, ArrayRowsAddDeleteAndCancelKeepInsideTheArrayAndMarkModified)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(ListenerFor(se, "points")->GetControl());
    ASSERT_STREQ(arr->GetClassName(), "SubStructArrayEdit");
    // "used" 3 is clamped to the 2 declared; the element naming no tag gets no row.
    EXPECT_EQ(arr->CountInUse(), 2u);
    EXPECT_EQ(arr->GetList()->GetItemCount(), 1u);
    EXPECT_FALSE(arr->GetAddButton()->IsEnabled());
    arr->AddElement(0);  // full: nothing happens, nothing outside the array is written
    EXPECT_EQ(se->GetData()->GetData()[kUnitSize - 1], 0x11);

    // Delete row 0: element 1 moves down, the count becomes 1 and element 1 is zeroed.
    arr->GetList()->SelectItem(arr->GetList()->GetFirstItem(), 0);
    arr->DeleteSelected();
    u8* p = se->GetData()->GetData() + 19;  // "used", then the two elements (memory order)
    EXPECT_EQ(p[0] | p[1] << 8, 1);
    EXPECT_EQ(p[2] | p[3] << 8, 9);
    EXPECT_EQ(std::vector<u8>(p + 10, p + 18), std::vector<u8>(8, 0));
    EXPECT_TRUE(ed->IsModified());
    EXPECT_TRUE(arr->GetAddButton()->IsEnabled());

    // Add, then Cancel in the new element's dialog: the count goes back.
    ModalActions().push_back([] { TopNestedEditor()->cancel->SetState(BUTTON_ON, 0); });
    arr->OnAdd();
    Settle();
    EXPECT_EQ(p[0] | p[1] << 8, 1);
    ed->SetModified(0);
}

// The shipped 'core' layout on a tag whose collection does not exist: "<no tag>" is shown and
// the stored id survives a save.
TEST_F(StructEditTest, CoreNamingNoCollectionKeepsItsIdOnSave)
{
    StructDefinitions().Clear();
    LoadXmlDefinitions((std::string(TestSourceDir()) + "/res").c_str());
    RegisterStructEditors();
    registered.push_back(FourCC("core"));
    ByteBuilder b;
    b.U32(FourCC("Gone"));
    for (int i = 0; i < 166; ++i) b.U16(1000 + i);
    for (int i = 0; i < 48; ++i) b.U8(0);
    WriteLocalTag(Folder(FourCC("core")), "Lost", "Lost", FourCC("core"), FourCC("lost"), b.bytes);
    StartDatabase();
    TagStructEdit* ed = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("core"), FourCC("lost"))));
    ASSERT_NE(ed, nullptr);
    EXPECT_EQ(static_cast<ComboBox*>(ListenerFor(ed->GetEditor(), "collection")->GetControl())->GetSelectedData(),
              0xFFFFFFFFu);
    EXPECT_EQ(Text(ListenerFor(ed->GetEditor(), "values", 7)->GetControl()), "1007");
    ed->GetEditor()->ok->SetState(BUTTON_ON, 0);
    Settle();
    Bytes file = ReadFile(Local() + Folder(FourCC("core")) + "/Lost");
    ASSERT_EQ(file.size(), 64u + 384u);
    EXPECT_EQ(Bytes(file.begin() + 64, file.end()), b.bytes);
}

// 32-bit members and a lower bound carry values far past eight characters: each field shows
// the whole value, and text that is no value never replaces what is stored.
TEST_F(StructEditTest, NumberFieldsShowTheirTypesWholeRangeAndNeverStoreTextThatIsNoValue)
{
    ByteBuilder b;
    b.U32(600000000).U32(600000000).U32(0x80000000).U32(0x7FFFFFFF).U16(0xFFFF).U16(0);
    const Bytes data = b.bytes;
    TagStructEdit* ed = OpenBolt(data);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    auto record = [se] { return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + 20); };
    const Bytes stored = record();
    struct Field {
        const char* member;
        const char* shown;
    } fields[] = {
        {"count", "600000000"}, {"delay", "20000000.0"}, {"reach", "-4194304.0"},
        {"speed", "32767.99998"}, {"share", "0.99998"}, {"lift", "1171875.0"},
    };
    for (const Field& f : fields) EXPECT_EQ(Text(ListenerFor(se, f.member)->GetControl()), f.shown) << f.member;
    EXPECT_FALSE(ed->IsModified());

    // Through every field and out again, and a field emptied or left at "-": nothing changes.
    Window* last = ListenerFor(se, "lift")->GetControl();
    const char* visit = nullptr;
    for (const char* typed : {visit, "", "-", "."}) {
        for (const Field& f : fields) {
            SCOPED_TRACE(std::string(f.member) + " typed '" + (typed ? typed : "(nothing)") + "'");
            TextBox* box = static_cast<TextBox*>(ListenerFor(se, f.member)->GetControl());
            Window::SetFocus(box, FOCUS_TAB);
            if (typed) {
                box->SelectAll();
                PressKey(LIBKEY_BACKSPACE);
                Type(typed);
            }
            Window::SetFocus(box == last ? ListenerFor(se, "count")->GetControl() : last, FOCUS_TAB);
            EXPECT_EQ(Text(box), f.shown);
            EXPECT_EQ(record(), stored);
            EXPECT_FALSE(ed->IsModified());
        }
    }

    // The longest value of a field can be typed and is stored.
    TextBox* reach = static_cast<TextBox*>(ListenerFor(se, "reach")->GetControl());
    Window::SetFocus(reach, FOCUS_TAB);
    reach->SelectAll();
    Type("-4194303.998");
    EXPECT_EQ(Text(reach), "-4194303.998");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "reach")->GetMember(), 0), -2147483647);
    EXPECT_TRUE(ed->IsModified());
    CtrlS();
    Bytes saved = data;
    saved[8] = 0x80;
    saved[11] = 0x01;
    EXPECT_EQ(SavedBytes(FourCC("proj"), "Bolt"), saved);
}

// A field typed into and edited back stores exactly what it held, not its text read again,
// and a field emptied holds no value, so the keystrokes typed and erased in between leave
// nothing behind.
TEST_F(StructEditTest, AFieldEditedBackToWhatItHeldStoresExactlyTheValueItHeld)
{
    ByteBuilder b;
    b.U32(7).U32(30).U32(0).U32(65537).U16(0).U16(0);
    TagStructEdit* ed = OpenBolt(b.bytes);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    auto record = [se] { return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + 20); };
    const Bytes stored = record();
    struct Case {
        const char* member;
        bool selectAll;  // else the cursor goes to the end
        const char* typed;
        int backspaces;
        const char* left;   // the text once the keys are done
        const char* shown;  // the text once the focus moved on
    } cases[] = {
        {"speed", false, "5", 1, "1.00002", "1.00002"},  // a value typed past the last digit
        {"speed", true, "2", 1, "", "1.00002"},          // emptied after a value was typed
        {"count", true, "", 1, "", "7"},                 // emptied, then
        {"count", true, "35", 2, "", "7"},               // two values typed and erased
        {"delay", false, "0", 1, "1.0", "1.0"},          // a value of another scale
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " typed '" + c.typed + "'");
        TextBox* box = static_cast<TextBox*>(ListenerFor(se, c.member)->GetControl());
        Window::SetFocus(box, FOCUS_TAB);
        if (c.selectAll)
            box->SelectAll();
        else
            PressKey(LIBKEY_END);
        Type(c.typed);
        for (int i = 0; i < c.backspaces; ++i) PressKey(LIBKEY_BACKSPACE);
        EXPECT_EQ(Text(box), c.left);
        EXPECT_EQ(record(), stored);
        Window::SetFocus(ListenerFor(se, "share")->GetControl(), FOCUS_TAB);
        EXPECT_EQ(Text(box), c.shown);
        EXPECT_EQ(record(), stored);
    }
    // Its text typed over it stands for it too; any other text is read.
    TextBox* speed = static_cast<TextBox*>(ListenerFor(se, "speed")->GetControl());
    Window::SetFocus(speed, FOCUS_TAB);
    speed->SelectAll();
    Type("1.00002");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "speed")->GetMember(), 0), 65537);
    speed->SelectAll();
    Type("2");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "speed")->GetMember(), 0), 131072);
    EXPECT_TRUE(ed->IsModified());
    ed->SetModified(0);
}

// A typed value outside what the member can hold is refused with a message naming the range:
// the field keeps the text it had, the record keeps what that text stored, and the saved tag
// holds exactly the number shown. Before, 70000 in a 16-bit field was stored as 4464 (the low
// bytes) and 99999 in a world-unit field as 32767 (63.998), without a word.
TEST_F(StructEditTest, AValueOutsideTheMembersRangeIsRefusedWithAMessageAndNeverStoredAsAnother)
{
    ByteBuilder b;
    b.U32(7).U32(30).U32(0).U32(65537).U16(0).U16(0);
    TagStructEdit* bolt = OpenBolt(b.bytes);
    ASSERT_NE(bolt, nullptr);
    StructEditor* se = bolt->GetEditor();
    struct Case {
        const char* member;
        const char* typed;
        const char* left;  // the text once the refused key is undone
        s32 stored;        // what that text stored
        const char* message;
    } cases[] = {
        {"count", "3000000000", "300000000", 300000000, "Enter a number from -2147483648 to 2147483647."},
        // "-" is no value: left for the message, the field shows the stored value again.
        {"share", "-1", "0.0", 0, "Enter a number from 0 to 0.99998."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " typed " + c.typed);
        TextBox* box = static_cast<TextBox*>(ListenerFor(se, c.member)->GetControl());
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        Seen().clear();
        Answer(0);
        Type(c.typed);
        EXPECT_EQ(Text(box), c.left);
        EXPECT_EQ(se->ReadSigned(ListenerFor(se, c.member)->GetMember(), 0), c.stored);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].text, c.message);
        EXPECT_TRUE(box->IsFocused());
    }
    // The longest value that fits is taken and saved exactly.
    TextBox* count = static_cast<TextBox*>(ListenerFor(se, "count")->GetControl());
    Window::SetFocus(count, FOCUS_TAB);
    count->SelectAll();
    Type("-2147483648");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "count")->GetMember(), 0), s32(0x80000000));
    CtrlS();
    Settle();
    const Bytes saved = SavedBytes(FourCC("proj"), "Bolt");
    ASSERT_EQ(saved.size(), 20u);
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + 4), (Bytes{0x80, 0, 0, 0}));
}

// The same in the 16-bit fields of the unit: 70000 is refused, 7000 before it stays; 99999
// world units are refused at 99, past 63.998 (each key refused shows the message).
TEST_F(StructEditTest, SixteenBitFieldsRefuseValuesPastTheirMembersWidth)
{
    TagStructEdit* ed = OpenUnit(UnitBytes());
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* base = static_cast<TextBox*>(ListenerFor(se, "base")->GetControl());
    Window::SetFocus(base, FOCUS_TAB);
    base->SelectAll();
    Answer(0);
    Type("70000");
    EXPECT_EQ(Text(base), "7000");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "base")->GetMember(), 0), 7000);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from -32768 to 32767.");
    // A pasted value is refused whole.
    ClipboardSetText("-40000");
    base->SelectAll();
    Answer(0);
    PressKey('V', 0, 1);
    EXPECT_EQ(Text(base), "7000");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "base")->GetMember(), 0), 7000);
    EXPECT_EQ(Seen().size(), 2u);

    TextBox* height = static_cast<TextBox*>(ListenerFor(se, "height")->GetControl());
    for (const char* typed : {"99", "-65"}) {
        SCOPED_TRACE(typed);
        Window::SetFocus(height, FOCUS_TAB);
        height->SelectAll();
        Seen().clear();
        Answer(0);
        Type(typed);
        const std::string left(typed, 2);  // 99 is past 63.998, -65 below -64
        EXPECT_EQ(Text(height), left.substr(0, 1) == "-" ? "-6" : "9");
        EXPECT_EQ(se->ReadSigned(ListenerFor(se, "height")->GetMember(), 0), left.substr(0, 1) == "-" ? -6 * 512 : 9 * 512);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].text, "Enter a number from -64 to 63.998.");
    }
    height->SelectAll();
    Type("63.998");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "height")->GetMember(), 0), 32767);
    CtrlS();
    Settle();
    Bytes expected = UnitBytes();
    expected[0] = 0x1B;  // 7000
    expected[1] = 0x58;
    expected[2] = 0x7F;  // 32767
    expected[3] = 0xFF;
    EXPECT_EQ(SavedData(), expected);
}

// Every member type a user types into, at its ends and at values whose exact text is long:
// the typed value is stored, the field then shows the shortest text that types back to the
// stored bytes, and typing that text stores the same bytes again. A value past what the
// member holds is refused whole, with its range named, and changes nothing. Before, a
// 32-bit time of 20000001.0 showed as "20000000.0" and 71582789 was taken into one.
TEST_F(StructEditTest, EveryTypedValueIsShownExactlyAndTypedBackToTheSameBytes)
{
    WriteLocalTag(Folder(FourCC("wind")), "Gale", "Gale", FourCC("wind"), FourCC("gale"), Bytes(32, 0));
    StartDatabase();
    TagStructEdit* ed = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("wind"), FourCC("gale"))));
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    struct Case {
        const char* member;
        const char* typed;
        u32 stored;         // the element's bits, zero-extended
        const char* shown;  // once the stored value is shown again
    } cases[] = {
        {"l", "-2147483648", 0x80000000, "-2147483648"},
        {"l", "2147483647", 0x7FFFFFFF, "2147483647"},
        {"lt", "-71582788.27", 0x80000000, "-71582788.27"},
        {"lt", "71582788.23", 0x7FFFFFFF, "71582788.23"},
        {"lt", "20000001", 600000030, "20000001.0"},
        {"lt", "71582788", 2147483640, "71582788.0"},
        {"lt", "-20000001.03", u32(-600000031), "-20000001.03"},
        {"lt", "0.0333", 1, "0.03"},
        {"lw", "-4194304", 0x80000000, "-4194304.0"},
        {"lw", "4194303.998", 0x7FFFFFFF, "4194303.998"},
        {"lw", "-0.002", 0xFFFFFFFF, "-0.002"},
        {"lw", "0.006", 3, "0.006"},
        {"fx", "-32768", 0x80000000, "-32768.0"},
        {"fx", "32767.99998", 0x7FFFFFFF, "32767.99998"},
        {"fx", "4112.0627", 269488141, "4112.0627"},
        {"fx", "1.00002", 65537, "1.00002"},
        {"fx", "0.00002", 1, "0.00002"},
        {"s", "-32768", 0x8000, "-32768"},
        {"s", "32767", 0x7FFF, "32767"},
        {"st", "-1092.27", 0x8000, "-1092.27"},
        {"st", "1092.23", 0x7FFF, "1092.23"},
        {"sw", "-64", 0x8000, "-64.0"},
        {"sw", "63.998", 0x7FFF, "63.998"},
        {"ff", "0", 0, "0.0"},
        {"ff", "0.99998", 0xFFFF, "0.99998"},
        {"ff", "0.5", 0x8000, "0.5"},
        {"sf", "-128", 0x8000, "-128.0"},
        {"sf", "127.996", 0x7FFF, "127.996"},
        {"av", "-5400", 0x8000, "-5400.0"},
        {"av", "5399.8", 0x7FFF, "5399.8"},
        {"av", "0.5", 3, "0.5"},
        {"av", "1.2", 7, "1.2"},
        {"an", "-180", 0x8000, "-180.0"},
        {"an", "179.995", 0x7FFF, "179.995"},
        {"an", "0.005", 1, "0.005"},
        {"an", "90", 0x4000, "90.0"},
        {"b", "-128", 0x80, "-128"},
        {"b", "127", 0x7F, "127"},
        {"sff", "0", 0, "0.0"},
        {"sff", "0.996", 0xFF, "0.996"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " typed " + c.typed);
        MemberControl* l = ListenerFor(se, c.member);
        ASSERT_NE(l, nullptr);
        TextBox* box = static_cast<TextBox*>(l->GetControl());
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        Type(c.typed);
        EXPECT_EQ(Text(box), c.typed);
        EXPECT_EQ(se->GetData()->GetMemberInt(l->GetMember()), c.stored);
        l->AsField()->ShowStoredValue();
        EXPECT_EQ(Text(box), c.shown);
        const Bytes before(se->GetData()->GetData(), se->GetData()->GetData() + 32);
        box->SelectAll();
        Type(c.shown);
        EXPECT_EQ(Bytes(se->GetData()->GetData(), se->GetData()->GetData() + 32), before);
        EXPECT_TRUE(Seen().empty());
    }

    struct Refusal {
        const char* member;
        const char* pasted;
        const char* message;
    } refusals[] = {
        {"l", "-2147483649", "Enter a number from -2147483648 to 2147483647."},
        {"l", "2147483648", "Enter a number from -2147483648 to 2147483647."},
        {"lt", "-71582788.3", "Enter a number from -71582788.27 to 71582788.23."},
        {"lt", "71582789", "Enter a number from -71582788.27 to 71582788.23."},
        {"lw", "-4194304.001", "Enter a number from -4194304 to 4194303.998."},
        {"lw", "4194304", "Enter a number from -4194304 to 4194303.998."},
        {"fx", "-32768.00001", "Enter a number from -32768 to 32767.99998."},
        {"fx", "32768", "Enter a number from -32768 to 32767.99998."},
        {"s", "-32769", "Enter a number from -32768 to 32767."},
        {"s", "32768", "Enter a number from -32768 to 32767."},
        {"st", "-1092.3", "Enter a number from -1092.27 to 1092.23."},
        {"st", "1092.3", "Enter a number from -1092.27 to 1092.23."},
        {"sw", "-64.001", "Enter a number from -64 to 63.998."},
        {"sw", "64", "Enter a number from -64 to 63.998."},
        {"ff", "-0.001", "Enter a number from 0 to 0.99998."},
        {"ff", "1", "Enter a number from 0 to 0.99998."},
        {"sf", "-128.002", "Enter a number from -128 to 127.996."},
        {"sf", "128", "Enter a number from -128 to 127.996."},
        {"av", "-5400.1", "Enter a number from -5400 to 5399.8."},
        {"av", "5400", "Enter a number from -5400 to 5399.8."},
        {"an", "-180.003", "Enter a number from -180 to 179.995."},
        {"an", "180", "Enter a number from -180 to 179.995."},
        {"b", "-129", "Enter a number from -128 to 127."},
        {"b", "128", "Enter a number from -128 to 127."},
        {"sff", "-0.01", "Enter a number from 0 to 0.996."},
        {"sff", "1", "Enter a number from 0 to 0.996."},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(std::string(r.member) + " pasted " + r.pasted);
        TextBox* box = static_cast<TextBox*>(ListenerFor(se, r.member)->GetControl());
        Window::SetFocus(box, FOCUS_TAB);
        const std::string held = Text(box);
        const Bytes before(se->GetData()->GetData(), se->GetData()->GetData() + 32);
        ClipboardSetText(r.pasted);
        box->SelectAll();
        Seen().clear();
        Answer(0);
        PressKey('V', 0, 1);
        EXPECT_EQ(Text(box), held);
        EXPECT_EQ(Bytes(se->GetData()->GetData(), se->GetData()->GetData() + 32), before);
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].text, r.message);
    }

    // Typed key by key, the value stops at the last key it could take.
    TextBox* lt = static_cast<TextBox*>(ListenerFor(se, "lt")->GetControl());
    Window::SetFocus(lt, FOCUS_TAB);
    lt->SelectAll();
    Seen().clear();
    Answer(0);
    Type("71582789");
    EXPECT_EQ(Text(lt), "7158278");
    EXPECT_EQ(se->ReadSigned(ListenerFor(se, "lt")->GetMember(), 0), 7158278 * 30);
    ASSERT_EQ(Seen().size(), 1u);

    // The file holds the typed value in its own byte order.
    lt->SelectAll();
    Type("20000001");
    CtrlS();
    Settle();
    const Bytes saved = SavedBytes(FourCC("wind"), "Gale");
    ASSERT_EQ(saved.size(), 32u);
    EXPECT_EQ(Bytes(saved.begin() + 4, saved.begin() + 8), (Bytes{0x23, 0xC3, 0x46, 0x1E}));
}

// A member with a lower bound shows and takes the sum of both: what is typed is stored less
// the bound, over the element's whole range. A sum past the top is refused as it is typed; one
// below the bottom, which further typing could still raise into the range, is stored not at
// all and refused once the field is left. Before, the sum was clamped to the element's own
// range before the bound was taken off: 1171875.5 typed over a bound of 1171875 stored 14847
// (shown as 1171903.998).
TEST_F(StructEditTest, ABoundedFieldStoresTheTypedSumLessItsBound)
{
    ByteBuilder b;
    b.U32(600000000).U32(0).U32(0).U32(0).U16(0).U16(0);
    TagStructEdit* ed = OpenBolt(b.bytes);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    MemberControl* lift = ListenerFor(se, "lift");
    TextBox* box = static_cast<TextBox*>(lift->GetControl());
    EXPECT_EQ(Text(box), "1171875.0");
    struct Case {
        const char* typed;
        u32 stored;  // the element's own bits
        const char* shown;
    } cases[] = {
        {"1171875.5", 256, "1171875.5"},
        {"1171811", 0x8000, "1171811.0"},
        {"1171938.998", 0x7FFF, "1171938.998"},
        {"1171875.002", 1, "1171875.002"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        Type(c.typed);
        EXPECT_EQ(se->GetData()->GetMemberInt(lift->GetMember()), c.stored);
        lift->AsField()->ShowStoredValue();
        EXPECT_EQ(Text(box), c.shown);
        box->SelectAll();
        Type(c.shown);
        EXPECT_EQ(se->GetData()->GetMemberInt(lift->GetMember()), c.stored);
    }

    ClipboardSetText("1171939");
    box->SelectAll();
    Seen().clear();
    Answer(0);
    PressKey('V', 0, 1);
    EXPECT_EQ(se->GetData()->GetMemberInt(lift->GetMember()), 1u);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from 1171811 to 1171938.998.");

    // Below the bottom: let through while typing, never stored, refused once the field is left.
    box->SelectAll();
    Type("1171810");
    EXPECT_EQ(se->GetData()->GetMemberInt(lift->GetMember()), 1u);
    Seen().clear();
    Answer(0);
    Window::SetFocus(ListenerFor(se, "count")->GetControl(), FOCUS_TAB);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from 1171811 to 1171938.998.");
    EXPECT_EQ(Text(box), "1171875.002");
    EXPECT_EQ(se->GetData()->GetMemberInt(lift->GetMember()), 1u);
}

// The same in an integer field: a sum in the range stores its own bits less the bound, and a
// sum past the top is refused as it is typed.
TEST_F(StructEditTest, ABoundedIntegerFieldStoresItsEndsAndRefusesPastThem)
{
    TagStructEdit* ed = OpenMold(100000, 0);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    MemberControl* over = ListenerFor(se, "over");
    TextBox* box = static_cast<TextBox*>(over->GetControl());
    EXPECT_EQ(Text(box), "100000");
    const struct {
        const char* typed;
        u32 stored;
        const char* shown;  // once the field is left
    } cases[] = {
        {"67232", 0x8000, "67232"},
        {"132767", 0x7FFF, "132767"},
        {"100001", 1, "100001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        Type(c.typed);
        EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), c.stored);
        Window::SetFocus(ListenerFor(se, "base")->GetControl(), FOCUS_TAB);
        EXPECT_EQ(Text(box), c.shown);
        EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), c.stored);
    }
    Window::SetFocus(box, FOCUS_TAB);
    ClipboardSetText("132768");
    box->SelectAll();
    Seen().clear();
    Answer(0);
    PressKey('V', 0, 1);
    EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), 1u);
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from 67232 to 132767.");
}

// A sum below a positive lower end is let through while typing, since more digits can still
// raise it, but it is never stored: the field keeps the value it held when the edit began.
// Left so by the user, the field is refused with the range named, shows that value again and
// keeps the focus; a click that left it is spent on the message. Moved by the program, the
// field keeps what was typed, unstored, for the user to finish. Before, 5000 typed over a bound
// of 100000 stored and showed the bottom end, 67232, without a word.
TEST_F(StructEditTest, ABoundedIntegerFieldLeftBelowItsRangeIsRefused)
{
    TagStructEdit* ed = OpenMold(100000, 20);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    MemberControl* over = ListenerFor(se, "over");
    TextBox* box = static_cast<TextBox*>(over->GetControl());
    TextBox* base = static_cast<TextBox*>(ListenerFor(se, "base")->GetControl());
    ASSERT_EQ(Text(box), "100020");
    const char* kRange = "Enter a number from 67232 to 132767.";

    enum Leave { kTab, kClick, kProgram };
    const struct {
        const char* typed;  // over the whole field
        Leave leave;
        bool asked;
    } cases[] = {
        {"5000", kTab, true},
        {"120000", kTab, true},  // in the range, then erased below it
        {"5", kClick, true},
        {"67231", kProgram, false},  // the program moves the focus: no question
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Window::SetFocus(box, FOCUS_TAB);
        box->SelectAll();
        Type(c.typed);
        if (!strcmp(c.typed, "120000")) {
            EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), 20000u);
            PressKey(LIBKEY_BACKSPACE);
            EXPECT_EQ(Text(box), "12000");
        }
        EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), 20u) << "a value below the range was stored";
        Seen().clear();
        if (c.asked) Answer(0);
        if (c.leave == kTab) {
            Window::SetFocus(base, FOCUS_TAB);
        } else if (c.leave == kProgram) {
            Window::SetFocus(base, FOCUS_PROGRAM);
        } else {
            Point at{2, 2};
            base->ContentToScreen(&at, 1);
            Click(at.x, at.y);
            Run();
        }
        ASSERT_EQ(Seen().size(), c.asked ? 1u : 0u);
        if (c.asked) {
            EXPECT_EQ(Seen()[0].title, "Out of Range");
            EXPECT_EQ(Seen()[0].text, kRange);
        }
        EXPECT_EQ(box->IsFocused(), c.asked);
        EXPECT_EQ(Text(box), c.asked ? "100020" : c.typed);
        EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), 20u);
        EXPECT_EQ(Text(base), "100000");
    }
    // The field still takes a value in the range after its refusals.
    Window::SetFocus(box, FOCUS_TAB);
    box->SelectAll();
    Type("100007");
    Window::SetFocus(base, FOCUS_TAB);
    EXPECT_EQ(se->GetData()->GetMemberInt(over->GetMember()), 7u);
    EXPECT_EQ(Text(box), "100007");
}
