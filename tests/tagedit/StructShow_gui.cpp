// The structure editor keeps every control showing what the record holds, whatever changed
// it: a field, a bit box, a combo, a tag combo, a sequence picker and the collection it lists,
// a nested editor's OK or Cancel, an array edit or a bound. Each member here is shown by two
// controls, one in the editor and one in its sub-dialog or a nested editor, so that a change
// through either must reach the other. Also: a field's typed text is never dropped or stored
// as another value without a word (a sub-dialog closed with a value it refuses, a bound moved
// under a refused value, a paste too long for its field), a text kept for a member gives way
// to a newer edit of it elsewhere, Cancel after Duplicate puts back every byte, and the keys
// reach the window below once a dialog closes. Runs headless.
#include <functional>
#include <map>

#include "StructDefSupport.h"
#include "NestedEditorScript.h"
#include "StructTagFixture.h"
#include "TagEditSupport.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "platform/Clipboard.h"
#include "platform/OsKeys.h"
#include "tagedit/StructCollections.h"
#include "tagedit/MemberControl.h"
#include "tagedit/MemberBitBox.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/Table.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// 'unit' records: 4 + 4 + 2 + 2 + 2 + 4 + 8 + 2 + 24 + 4 + 4 + 2 = 62 bytes. "mask" is bounded
// below by "base" and has a bit box; "look" names the collection whose sequences "seq" picks,
// and the nested editor of "one" and of each row edits both as well.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="pair"><short name="px" lower_bound="base"/><short name="pad"/><tag name="who" group="text"/></struct>
<struct name="unit">
  <long name="base"/><long name="flags"/><short_world name="lift" lower_bound="base"/>
  <fixed_fraction name="share"/>
  <short_enum name="kind"><member text="Zero" value="0"/><member text="One" value="1"/><member text="Two" value="2"/></short_enum>
  <tag name="text" group="text"/>
  <substruct name="one" struct="pair"/>
  <short name="used"/>
  <substruct name="rows" struct="pair" count="3" runtime_count="used"/>
  <long name="mask" lower_bound="base"/><tag name="look" group=".256"/><sequence_index name="seq"/>
</struct>
<structedit struct="pair" caption="Pair">
  <item target="px"/><item target="base"/><item target="flags" bit="2" text="Far"/><item target="who"/>
  <item target="look"/><item target="seq" tag="look"/><item target="mask" bit="3" text="Deep"/><item target="lift"/>
</structedit>
<structedit struct="unit" caption="Show">
  <item target="base"/><item target="flags" bit="1" text="Flying"/><item target="lift"/><item target="share"/>
  <item target="kind"/><item target="text"/><item target="one" text="One..."/><item target="used"/>
  <item target="rows" text_target="who"/>
  <item target="mask" bit="1" text="Marked"/><item target="mask"/><item target="look"/><item target="seq" tag="look"/>
  <structedit caption="More">
    <item target="flags"/><item target="base"/><item target="lift"/><item target="share"/>
    <item target="kind"/><item target="text"/><item target="mask"/><item target="seq" tag="look"/>
  </structedit>
</structedit>
</tavikxmlfile>)";

constexpr u32 kRecordSize = 62;

// The two collections "look" may name, by id: their sequences in stored order.
const std::map<u32, std::vector<std::string>> kCollections = {{1, {"Walk", "Attack"}}, {2, {"Walk", "Die"}}};

u32 TypeOf(const StructMember* m) { return static_cast<const VornStructMember*>(m)->typeCode; }

std::string Shown(Window* w)
{
    String s;
    static_cast<TextBox*>(w)->GetText(&s);
    return s.c_str();
}

// A picker's entries, in list order: each one's value and text.
std::vector<std::pair<u32, std::string>> Entries(ComboBox* combo)
{
    std::vector<std::pair<u32, std::string>> out;
    for (ListItem* i = combo->list->GetFirstItem(); i; i = i->next)
        out.emplace_back(u32(uintptr_t(i->userData)), i->text ? i->text : "");
    return out;
}

// The names the rows of the "rows" array must show: each element in use whose "who" tag exists.
std::vector<std::string> RowNames(StructEditor* se)
{
    std::vector<std::string> names;
    const StructScope* scope = se->GetScope();
    StructMember* rows = se->FindMember("rows");
    const s32 n = ReadScopedSigned(scope, se->FindMember("used"), 0);
    const u32 count = n < 0 ? 0 : n > 3 ? 3 : u32(n);
    for (u32 i = 0; i < count; ++i) {
        u32 who = 0;
        memcpy(&who, se->GetElementData(rows, i) + 4, 4);
        TagEntry* tag = FindTag(FourCC("text"), who);
        if (!tag || !TagExists(tag)) continue;
        TagHeader h;
        GetTagHeader(tag, &h);
        names.push_back(h.name);
    }
    return names;
}

// Every control of the editor whose shown value is not what the record holds, one line each;
// empty when all agree. A field stands for the stored units its text types to; a bit box for a
// bit of the value its member shows; a picker for the entry carrying the stored value, or its
// "<no ...>" entry when none does; a sequence picker lists the sequences of the collection its
// tag member names; the array lists the names of its elements' tags.
std::string Mismatches(StructEditor* se)
{
    std::string out;
    const StructScope* scope = se->GetScope();
    for (u32 i = 0; i < se->ControlCount(); ++i) {
        MemberControl* l = se->ControlAt(i);
        if (!l->GetMember() || !l->GetControl()) continue;
        const std::string name = std::string(l->GetMember()->name.c_str()) + "#" + std::to_string(i);
        const char* cls = l->GetControl()->GetClassName();
        if (l->IsField()) {
            const std::string text = Shown(l->GetControl());
            const s64 sum = ReadScopedSum(scope, l->GetMember(), l->GetIndex());
            double units = 0;
            if (static_cast<TextBox*>(l->GetControl())->GetKind() == TEXTKIND_INTEGER)
                units = strtod(text.c_str(), nullptr);
            else
                units = UnitsForNumber(l->GetMember(), strtod(text.c_str(), nullptr));
            if (text.empty() || units != double(sum))
                out += name + " shows '" + text + "', stored " + std::to_string(sum) + "\n";
        } else if (!strcmp(cls, "CheckBox")) {
            const bool bit = (u32(ReadScopedSigned(scope, l->GetMember(), 0)) >> (static_cast<MemberBitBox*>(l)->GetBit() & 31)) & 1;
            if (static_cast<CheckBox*>(l->GetControl())->IsChecked() != bit)
                out += name + " bit " + std::to_string(static_cast<MemberBitBox*>(l)->GetBit()) + " shows " +
                       std::to_string(static_cast<CheckBox*>(l->GetControl())->IsChecked()) + "\n";
        } else if (!strcmp(cls, "ComboBox")) {
            ComboBox* combo = static_cast<ComboBox*>(l->GetControl());
            const u32 type = TypeOf(l->GetMember());
            const u32 stored = type == kMemberTag ? ReadScopedRaw(scope, l->GetMember(), l->GetIndex())
                                                  : u32(ReadScopedSigned(scope, l->GetMember(), l->GetIndex()));
            // The entry the rules pick, from what the definition, the database and the collection
            // hold, never from the picker's own list: a list that lacks an entry must not make
            // its "<no ...>" entry look right.
            u32 expected = 0xFFFFFFFF;
            if (type == kMemberShortEnum || type == kMemberByteEnum) {
                const EnumMember* e = static_cast<const EnumMember*>(l->GetMember());
                bool exact = false, zero = false;
                for (const EnumItem& item : e->items) {
                    exact = exact || u32(item.value) == stored;
                    zero = zero || item.value == 0;
                }
                expected = exact ? stored : (stored == 0xFFFFFFFF && zero) ? 0 : u32(e->items[0].value);
            } else if (type == kMemberTag) {
                TagEntry* tag = FindTag(static_cast<const TagMember*>(l->GetMember())->group, stored);
                if (tag && TagExists(tag)) expected = stored;
            } else if (type == kMemberSequenceIndex) {
                const auto c = kCollections.find(ReadScopedRaw(scope, se->FindMember("look"), 0));
                if (c != kCollections.end() && stored < c->second.size()) expected = stored;
            }
            const u32 shown = combo->GetSelectedData();
            if (shown != expected)
                out += name + " selects " + std::to_string(s32(shown)) + ", stored " + std::to_string(s32(stored)) + "\n";
            if (type == kMemberSequenceIndex) {
                std::vector<std::pair<u32, std::string>> want = {{0xFFFFFFFF, "<no sequence>"}};
                const auto c = kCollections.find(ReadScopedRaw(scope, se->FindMember("look"), 0));
                std::vector<std::pair<u32, std::string>> sequences;
                if (c != kCollections.end())
                    for (u32 k = 0; k < c->second.size(); ++k) sequences.emplace_back(k, c->second[k]);
                std::sort(sequences.begin(), sequences.end(),
                          [](const auto& a, const auto& b) { return a.second < b.second; });
                want.insert(want.end(), sequences.begin(), sequences.end());
                if (Entries(combo) != want) out += name + " lists another collection's sequences\n";
            }
        } else if (!strcmp(cls, "SubStructArrayEdit")) {
            SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(l->GetControl());
            std::vector<std::string> listed;
            for (ListItem* item = arr->GetList()->GetFirstItem(); item; item = item->next)
                listed.push_back(item->text ? item->text : "");
            const std::vector<std::string> want = RowNames(se);
            if (listed != want) {
                out += name + " lists";
                for (const std::string& r : listed) out += " '" + r + "'";
                out += ", the record names";
                for (const std::string& r : want) out += " '" + r + "'";
                out += "\n";
            }
        }
    }
    return out;
}

class StructShowTest : public StructTagFixture {
protected:
    void SetUp() override
    {
        StructTagFixture::SetUp();
        ModalActions().clear();
        UseDefinitions(kDefinitions, FourCC("unit"), ScriptedStep);
    }
    // The 'unit' tag "Show" with base 10, flags 0, two rows naming "Welcome", mask 0 (showing
    // the base), look naming collection 1 and seq 5, which it does not have, opened.
    TagStructEdit* Open(s32 base = 10)
    {
        ByteBuilder b;
        b.U32(u32(base)).U32(0).U16(0).U16(0).U16(0).U32(FourCC("Welc"));
        b.U16(1).U16(0).U32(FourCC("Welc"));  // one
        b.U16(2);
        for (int i = 0; i < 3; ++i) b.U16(u16(i)).U16(0).U32(i < 2 ? FourCC("Welc") : 0xFFFFFFFF);
        b.U32(0).U32(1).U16(5);  // mask, look, seq
        EXPECT_EQ(b.bytes.size(), kRecordSize);
        WriteLocalTag(Folder(FourCC("text")), "Welcome", "Welcome", FourCC("text"), FourCC("Welc"), Data("hi"));
        WriteLocalTag(Folder(FourCC("text")), "Hall", "Hall", FourCC("text"), FourCC("Hall"), Data("ho"));
        const char* names[] = {"", "Cliffs", "Caves"};
        for (const auto& c : kCollections) {
            EXPECT_EQ(c.second.size(), 2u);
            WriteLocalTag(Folder(FourCC(".256")), names[c.first], names[c.first], FourCC(".256"), c.first,
                          CollectionTagBytes({c.second[0].c_str(), c.second[1].c_str()}));
        }
        WriteLocalTag(Folder(FourCC("unit")), "Show", "Show", FourCC("unit"), FourCC("show"), b.bytes);
        StartDatabase();
        TagEntry* e = FindTag(FourCC("unit"), FourCC("show"));
        return e ? static_cast<TagStructEdit*>(OpenTagEditor(e)) : nullptr;
    }
    static Bytes Record(StructEditor* se) { return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + kRecordSize); }
    // The saved file's data read back as a record of the definition (which outlives the editor).
    Bytes SavedRecord(StructDef* definition) const
    {
        Bytes file = ReadFile(Local() + Folder(FourCC("unit")) + "/Show");
        if (file.size() != 64 + kRecordSize) return Bytes();
        FILE* f = tmpfile();
        fwrite(file.data() + 64, 1, kRecordSize, f);
        rewind(f);
        StructData data(definition);
        data.Read(f);
        fclose(f);
        return Bytes(data.GetData(), data.GetData() + kRecordSize);
    }
    static Table* SubDialog(StructEditor* se) { return se->SubDialogAt(0); }
    static bool InSubDialog(StructEditor* se, Window* w) { return SubDialog(se)->Contains(w); }
    void TypeInto(Window* field, const char* text)
    {
        Window::SetFocus(field, FOCUS_TAB);
        static_cast<TextBox*>(field)->SelectAll();
        Type(text);
    }
    // Ends the step being scripted and runs steps until the script is used up (also from
    // inside a nested editor's modal loop).
    static void RunScript()
    {
        FakeOsEndStep();
        while (FakeOsPendingSteps() && !wtest::BudgetFailed()) wtest::Step();
        // A step that ends a modal loop (the picker's list) leaves the window system's queue to
        // the next one: it runs now, before the test moves the focus under what was typed.
        wtest::Step();
    }
    // A user's choice in a picker: the entry's name typed into its field, a letter a step,
    // then Enter.
    static void Choose(Window* control, u32 data)
    {
        ComboBox* combo = static_cast<ComboBox*>(control);
        ListItem* item = combo->list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(data)), nullptr);
        ASSERT_TRUE(item && item->text) << "no entry " << data;
        const std::string name = item->text;
        Window::SetFocus(combo, FOCUS_TAB);
        combo->field->SelectAll();
        for (char c : name) {
            FakeOsChar(u8(c), 0);
            FakeOsEndStep();
        }
        FakeOsKey(LIBKEY_ENTER, LIBACTION_PRESS);
        FakeOsKey(LIBKEY_ENTER, LIBACTION_RELEASE);
        RunScript();
        EXPECT_FALSE(combo->IsExpanded());
    }
    // A click on a check box.
    static void Toggle(Window* control)
    {
        Point at{control->GetContentWidth() / 2, control->GetContentSize().height / 2};
        control->ContentToScreen(&at, 1);
        FakeOsMousePos(at.x, at.y);
        FakeOsEndStep();
        FakeOsMouseButton(0, LIBACTION_PRESS);
        FakeOsMouseButton(0, LIBACTION_RELEASE);
        RunScript();
    }
    // Runs `inside` with the sub-dialog open, then closes it by its close box.
    void InSubDialogDo(StructEditor* se, std::function<void()> inside)
    {
        ModalActions().push_back([this, se, inside] {
            inside();
            SubDialog(se)->TryClose(0);
        });
        se->ShowSubDialog(0);
        Settle();
    }
    // Runs `inside` in the nested editor that `open` opens, then closes it by OK or Cancel.
    void InNestedDo(std::function<void()> open, std::function<void(StructEditor*)> inside, bool ok = true)
    {
        ModalActions().push_back([inside, ok] {
            StructEditor* nested = TopNestedEditor();
            ASSERT_NE(nested, nullptr);
            inside(nested);
            (ok ? nested->ok : nested->cancel)->SetState(BUTTON_ON, 0);
        });
        open();
        Settle();
    }
    // The same in the nested editor of the single sub-struct "one".
    void InOneDo(StructEditor* se, std::function<void(StructEditor*)> inside, bool ok = true)
    {
        InNestedDo([se] { static_cast<Button*>(Nth(se, "one")->GetControl())->SetState(BUTTON_ON, 0); }, inside, ok);
    }
    // Every field's text typed over it again changes no byte; the sub-dialog's inside it.
    void TypeEveryFieldBack(StructEditor* se, const std::string& row)
    {
        auto typeBack = [this, se, row](bool sub) {
            for (u32 i = 0; i < se->ControlCount(); ++i) {
                MemberControl* l = se->ControlAt(i);
                if (!l->IsField() || !l->GetControl() || InSubDialog(se, l->GetControl()) != sub) continue;
                const Bytes before = Record(se);
                const std::string text = Shown(l->GetControl());
                TypeInto(l->GetControl(), text.c_str());
                EXPECT_EQ(Record(se), before) << row << ": " << l->GetMember()->name.c_str() << " typed back as '" << text << "'";
            }
        };
        typeBack(false);
        InSubDialogDo(se, [typeBack] { typeBack(true); });
    }
};

}  // namespace

// Each row changes the record one way; then every control, in the editor and in its
// sub-dialog, shows what the record holds, each field typed back changes nothing, and the
// saved file holds the record.
TEST_F(StructShowTest, EveryControlShowsTheRecordAfterEveryKindOfChange)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    ASSERT_EQ(Mismatches(se), "");
    StructDef* def = se->GetDefinition();
    auto value = [se, def](const char* member) { return se->GetData()->GetMemberInt(def->FindMember(member)); };

    struct Row {
        const char* what;
        std::function<void()> change;
        std::function<bool()> happened;
    };
    const std::vector<Row> rows = {
        {"integer field", [&] { TypeInto(Nth(se, "base")->GetControl(), "12"); }, [&] { return value("base") == 12; }},
        {"integer field of the sub-dialog",
         [&] { InSubDialogDo(se, [&] { TypeInto(Nth(se, "flags", 1)->GetControl(), "6"); }); },
         [&] { return value("flags") == 6; }},
        {"bit box", [&] { Toggle(Nth(se, "flags")->GetControl()); }, [&] { return value("flags") == 4; }},
        {"number field with a bound", [&] { TypeInto(Nth(se, "lift")->GetControl(), "3.5"); },
         [&] { return value("lift") == u32((3.5 * 512) - 12); }},
        {"fraction field", [&] { TypeInto(Nth(se, "share")->GetControl(), "0.25"); },
         [&] { return value("share") == 0x4000; }},
        {"combo", [&] { Choose(Nth(se, "kind")->GetControl(), 2); }, [&] { return value("kind") == 2; }},
        {"tag combo", [&] { Choose(Nth(se, "text")->GetControl(), FourCC("Hall")); },
         [&] { return value("text") == FourCC("Hall"); }},
        {"bit box on a bounded member", [&] { Toggle(Nth(se, "mask")->GetControl()); },
         [&] { return value("mask") == 2; }},  // 12 shown, 14 once ticked: 2 over the base
        {"nested editor's sequence picker, then Cancel",
         [&] {
             InOneDo(se, [&](StructEditor* nested) {
                 Choose(Nth(nested, "seq")->GetControl(), 1);  // "Attack"
                 EXPECT_EQ(Mismatches(se), "") << "under the nested editor";
             }, false);
         },
         [&] { return value("seq") == 5; }},
        {"sequence picker", [&] { Choose(Nth(se, "seq")->GetControl(), 1); }, [&] { return value("seq") == 1; }},
        {"collection picked", [&] { Choose(Nth(se, "look")->GetControl(), 2); },
         [&] { return value("look") == 2 && value("seq") == 0xFFFF; }},
        {"collection picked in a nested editor, and a sequence of it",
         [&] {
             InOneDo(se, [&](StructEditor* nested) {
                 Choose(Nth(nested, "look")->GetControl(), 1);
                 Choose(Nth(nested, "seq")->GetControl(), 0);  // "Walk"
             });
         },
         [&] { return value("look") == 1 && value("seq") == 0; }},
        {"array element renamed in its nested editor",
         [&] {
             SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(Nth(se, "rows")->GetControl());
             InNestedDo([arr] { arr->EditElement(arr->GetList()->GetFirstItem()); },
                        [](StructEditor* nested) { Choose(Nth(nested, "who")->GetControl(), FourCC("Hall")); });
         },
         [&] { return RowNames(se).front() == "Hall"; }},
        {"nested editor's OK",
         [&] {
             InOneDo(se, [&](StructEditor* nested) {
                 TypeInto(Nth(nested, "base")->GetControl(), "30");
                 Toggle(Nth(nested, "flags")->GetControl());
                 EXPECT_EQ(Mismatches(nested), "") << "inside the nested editor";
             });
         },
         [&] { return value("base") == 30 && value("flags") == 0; }},
        {"nested editor's Cancel",
         [&] {
             InOneDo(se, [&](StructEditor* nested) {
                 TypeInto(Nth(nested, "base")->GetControl(), "44");
                 TypeInto(Nth(nested, "px")->GetControl(), "50");
                 Toggle(Nth(nested, "flags")->GetControl());
             }, false);
         },
         [&] { return value("base") == 30 && value("flags") == 0; }},
        {"array row added",
         [&] {
             InNestedDo([&] { static_cast<SubStructArrayEdit*>(Nth(se, "rows")->GetControl())->OnAdd(); },
                        [](StructEditor* nested) { Choose(Nth(nested, "who")->GetControl(), FourCC("Hall")); });
         },
         [&] { return value("used") == 3; }},
        {"array row deleted",
         [&] {
             SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(Nth(se, "rows")->GetControl());
             arr->GetList()->SelectItem(arr->GetList()->GetFirstItem(), 0);
             arr->DeleteSelected();
         },
         [&] { return value("used") == 2; }},
        {"a bound", [&] { TypeInto(Nth(se, "base")->GetControl(), "-20"); }, [&] { return value("base") == u32(-20); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        row.change();
        EXPECT_TRUE(row.happened()) << "the change did not happen";
        EXPECT_EQ(Mismatches(se), "") << "after a change by: " << row.what;
        TypeEveryFieldBack(se, row.what);
        CtrlS();
        Settle();
        EXPECT_FALSE(ed->IsModified());
        EXPECT_EQ(SavedRecord(se->GetDefinition()), Record(se));
    }
    EXPECT_TRUE(Seen().empty());
}

// Text kept in a field (typed below its range, the focus then taken by the program) stands for
// nothing once its member is written through another control: the field shows the newer value
// and a save stores it, without a word.
TEST_F(StructShowTest, AKeptTextGivesWayToANewerEditOfItsMember)
{
    TagStructEdit* ed = Open(40000);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const struct {
        const char* how;
        std::function<void()> newer;  // "lift" written elsewhere
        s64 stored;                   // the sum saved
    } cases[] = {
        {"a field of the sub-dialog",
         [&] { InSubDialogDo(se, [&] { TypeInto(Nth(se, "lift", 1)->GetControl(), "20"); }); }, 20 * 512},
        {"a field of a nested editor",
         [&] { InOneDo(se, [&](StructEditor* nested) { TypeInto(Nth(nested, "lift")->GetControl(), "30"); }); },
         30 * 512},
        // Pasted whole, the value stored already changes no byte: it is still the newer edit.
        {"the stored value pasted into the sub-dialog",
         [&] {
             InSubDialogDo(se, [&] {
                 Window* other = Nth(se, "lift", 1)->GetControl();
                 EXPECT_EQ(Shown(other), "30.0");
                 Window::SetFocus(other, FOCUS_TAB);
                 static_cast<TextBox*>(other)->SelectAll();
                 ClipboardSetText("30");
                 PressKey('V', 0, 1);
             });
         },
         30 * 512},
    };
    Window* lift = Nth(se, "lift")->GetControl();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        TypeInto(Nth(se, "base")->GetControl(), "40000");
        TypeInto(lift, "5");  // below 14.125: let through while typing
        Window::SetFocus(Nth(se, "share")->GetControl(), FOCUS_PROGRAM);
        EXPECT_EQ(Shown(lift), "5");
        TypeInto(Nth(se, "base")->GetControl(), "100");  // 5 would fit now
        c.newer();
        EXPECT_EQ(Mismatches(se), "");
        CtrlS();
        Settle();
        EXPECT_TRUE(Seen().empty());
        EXPECT_FALSE(ed->IsModified());
        EXPECT_EQ(ReadScopedSum(se->GetScope(), Nth(se, "lift")->GetMember(), 0), c.stored);
        EXPECT_EQ(SavedRecord(se->GetDefinition()), Record(se));
    }
}

// Cancel in the nested editor of a duplicated element puts back every byte: the count and the
// unused element the copy was made into, which a save would write.
TEST_F(StructShowTest, CancelAfterDuplicatePutsBackEveryByte)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(Nth(se, "rows")->GetControl());
    const Bytes before = Record(se);
    arr->GetList()->SelectItem(arr->GetList()->GetFirstItem(), 0);
    bool opened = false;
    InNestedDo([arr] { arr->OnDuplicate(); },
               [&](StructEditor* nested) {
                   opened = true;
                   TypeInto(Nth(nested, "px")->GetControl(), "7");
               },
               false);
    EXPECT_TRUE(opened);
    EXPECT_EQ(Record(se), before);
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(Mismatches(se), "");
}

// A nested editor's Cancel puts back every byte it changed, the enclosing record's included,
// and leaves the tag as modified as it was: a change made before it is still unsaved.
TEST_F(StructShowTest, NestedCancelRestoresEnclosingMembersAndKeepsAnUnsavedChangeMarked)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TypeInto(Nth(se, "share")->GetControl(), "0.5");
    ASSERT_TRUE(ed->IsModified());
    const Bytes before = Record(se);
    InOneDo(se, [&](StructEditor* nested) {
        TypeInto(Nth(nested, "base")->GetControl(), "44");
        TypeInto(Nth(nested, "px")->GetControl(), "50");
        Toggle(Nth(nested, "flags")->GetControl());
    }, false);
    EXPECT_EQ(Record(se), before);
    EXPECT_EQ(Mismatches(se), "");
    EXPECT_TRUE(ed->IsModified());
    EXPECT_EQ(std::string(ed->GetTitle()), "Show*");
    StructDef* definition = se->GetDefinition();  // the editor is gone once closed
    Answer(0);  // "Save?": Save
    ed->TryClose(0);
    Settle();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Save?");
    EXPECT_EQ(SavedRecord(definition), before);
}

// OK in a nested editor finishes its fields first: a value below its range, left there by
// the program, is refused with the range named and the editor stays open.
TEST_F(StructShowTest, NestedOkRefusesAFieldLeftBelowItsRange)
{
    TagStructEdit* ed = Open(100000);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    bool stillOpen = false;
    ModalActions().push_back([&] {
        StructEditor* nested = TopNestedEditor();
        ASSERT_NE(nested, nullptr);
        TypeInto(Nth(nested, "px")->GetControl(), "5");  // below 67232: let through while typing
        Window::SetFocus(Nth(nested, "base")->GetControl(), FOCUS_PROGRAM);
        Answer(0);
        nested->ok->SetState(BUTTON_ON, 0);
        stillOpen = TopNestedEditor() == nested;
        if (stillOpen) nested->cancel->SetState(BUTTON_ON, 0);
    });
    static_cast<Button*>(Nth(se, "one")->GetControl())->SetState(BUTTON_ON, 0);
    Settle();
    EXPECT_TRUE(stillOpen) << "OK closed the editor with a value it cannot store";
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].title, "Out of Range");
    EXPECT_EQ(Seen()[0].text, "Enter a number from 67232 to 132767.");
    EXPECT_FALSE(ed->IsModified());
}

// A sub-dialog closed by its close box finishes its fields as OK does: a value it cannot
// take keeps it open with the range named, the text shown is the stored value again, and
// a value in the range typed then is stored on close.
TEST_F(StructShowTest, ClosingASubDialogFinishesItsFields)
{
    TagStructEdit* ed = Open(100000);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    MemberControl* lift = Nth(se, "lift", 1);
    ASSERT_TRUE(InSubDialog(se, lift->GetControl()));
    const std::string shown = Shown(lift->GetControl());
    bool stillOpen = false;
    ModalActions().push_back([&] {
        TypeInto(lift->GetControl(), "5");  // below 131.312: let through while typing
        Answer(0);
        SubDialog(se)->TryClose(0);
        stillOpen = WindowSystem::IsOnModalStack(SubDialog(se), 0);
        EXPECT_TRUE(lift->GetControl()->IsFocused());
        EXPECT_EQ(Shown(lift->GetControl()), shown);
        SubDialog(se)->TryClose(0);
    });
    se->ShowSubDialog(0);
    Settle();
    EXPECT_TRUE(stillOpen) << "the close box dropped a value the field cannot store";
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from 131.312 to 259.310.");
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(Mismatches(se), "");
}

// A value a field refused, left there when the program moved the focus, stays when a bound
// moves; it is checked against the new range, so a save stores it once it fits and names the
// new range while it does not.
TEST_F(StructShowTest, ARefusedValueSurvivesAMovedBoundAndIsCheckedAgainstTheNewRange)
{
    TagStructEdit* ed = Open(100000);
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    Window* lift = Nth(se, "lift")->GetControl();
    TypeInto(lift, "100");  // below 131.312: let through while typing
    Window::SetFocus(Nth(se, "share")->GetControl(), FOCUS_PROGRAM);
    TypeInto(Nth(se, "base")->GetControl(), "90000");
    EXPECT_EQ(Shown(lift), "100");
    Answer(0);
    CtrlS();
    ASSERT_EQ(Seen().size(), 1u);
    EXPECT_EQ(Seen()[0].text, "Enter a number from 111.781 to 239.780.");
    EXPECT_TRUE(lift->IsFocused());
    EXPECT_TRUE(ed->IsModified());

    TypeInto(lift, "100");
    Window::SetFocus(Nth(se, "share")->GetControl(), FOCUS_PROGRAM);
    TypeInto(Nth(se, "base")->GetControl(), "70000");  // 100 fits now
    EXPECT_EQ(Shown(lift), "100");
    CtrlS();
    Settle();
    EXPECT_FALSE(ed->IsModified());
    EXPECT_EQ(ReadScopedSum(se->GetScope(), Nth(se, "lift")->GetMember(), 0), 100 * 512);
    EXPECT_EQ(SavedRecord(se->GetDefinition()), Record(se));
    EXPECT_EQ(Mismatches(se), "");
}

// A pasted text too long for its field is refused with its reason, as a value out of range is.
TEST_F(StructShowTest, APasteTooLongForItsFieldNamesWhy)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    Window* used = Nth(ed->GetEditor(), "used")->GetControl();
    const struct {
        const char* pasted;
        const char* title;
        const char* text;
    } cases[] = {
        {"99999999999", "Out of Range", "Enter a number from -32768 to 32767."},
        {"9999999999999", "Out of Range", "Enter a number from -32768 to 32767."},
        {"0000000000001", "Too Long", "Enter at most 11 characters."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pasted);
        TypeInto(used, "2");
        ClipboardSetText(c.pasted);
        static_cast<TextBox*>(used)->SelectAll();
        Seen().clear();
        Answer(0);
        PressKey('V', 0, 1);
        EXPECT_EQ(Shown(used), "2");
        ASSERT_EQ(Seen().size(), 1u);
        EXPECT_EQ(Seen()[0].title, c.title);
        EXPECT_EQ(Seen()[0].text, c.text);
    }
}

// Once a nested editor or a sub-dialog closes, a control of the editor below has the focus,
// so the next key (Ctrl+S) reaches it.
TEST_F(StructShowTest, TheKeysReachTheEditorBelowOnceADialogCloses)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const struct {
        const char* how;
        std::function<void()> run;
    } cases[] = {
        {"nested OK by key",
         [&] {
             ModalActions().push_back([&] {
                 StructEditor* nested = TopNestedEditor();
                 ASSERT_NE(nested, nullptr);
                 TypeInto(Nth(nested, "px")->GetControl(), "7");
                 Window::SetFocus(nested->ok, FOCUS_TAB);
                 PressKey(' ');
             });
             Window::SetFocus(Nth(se, "one")->GetControl(), FOCUS_TAB);
             PressKey(' ');
             Settle();
         }},
        {"nested OK by click",
         [&] {
             ModalActions().push_back([&] {
                 StructEditor* nested = TopNestedEditor();
                 ASSERT_NE(nested, nullptr);
                 TypeInto(Nth(nested, "px")->GetControl(), "8");
                 nested->ok->SetState(BUTTON_ON, 0);
             });
             static_cast<Button*>(Nth(se, "one")->GetControl())->SetState(BUTTON_ON, 0);
             Settle();
         }},
        {"sub-dialog closed",
         [&] {
             InSubDialogDo(se, [&] {
                 // It opens with its first field taking the keys.
                 EXPECT_EQ(WindowSystem::GetFocus(), Nth(se, "flags", 1)->GetControl());
                 TypeInto(Nth(se, "flags", 1)->GetControl(), "9");
             });
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.run();
        ASSERT_TRUE(ed->IsModified());
        Window* focus = WindowSystem::GetFocus();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(ed->Contains(focus) && focus->IsShownInTree()) << focus->GetClassName();
        CtrlS();
        Settle();
        EXPECT_FALSE(ed->IsModified());
        EXPECT_EQ(SavedRecord(se->GetDefinition()), Record(se));
    }
}

// While a nested editor relists the parent's pickers, each picker holds one reference, to the
// collection it lists: OK or Cancel leaves the parent's two pickers with two, and none to the
// collection no longer named.
TEST_F(StructShowTest, EachPickerHoldsOneReferenceThroughANestedEditor)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    EXPECT_EQ(CollectionCacheReferences(1), 2);
    u32 look = 1;
    for (bool ok : {true, false, true, false}) {
        SCOPED_TRACE(ok ? "OK" : "Cancel");
        const u32 other = 3 - look;
        InOneDo(se, [&](StructEditor* nested) {
            EXPECT_EQ(CollectionCacheReferences(look), 3);  // and the nested editor's picker
            Choose(Nth(nested, "look")->GetControl(), other);
            EXPECT_EQ(CollectionCacheReferences(look), 0);
            EXPECT_EQ(CollectionCacheReferences(other), 3);
            Choose(Nth(nested, "look")->GetControl(), look);
            Choose(Nth(nested, "look")->GetControl(), other);
            EXPECT_EQ(CollectionCacheReferences(other), 3);
        }, ok);
        if (ok) look = other;
        EXPECT_EQ(CollectionCacheReferences(look), 2);
        EXPECT_EQ(CollectionCacheReferences(3 - look), 0);
        EXPECT_EQ(Mismatches(se), "");
    }
}
