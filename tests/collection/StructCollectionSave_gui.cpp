// A collection saved from the collection editor while a structure editor lists it: the
// structure editor's sequence picker, its sequence-named rows and the nested editor of a row
// list the collection as saved (a sequence renamed, one deleted, one added), so a choice
// stores the index of the name the user sees; the collection is read once for the save and
// never for a keystroke. Runs headless.
#include <string>
#include <vector>

#include "collection/ui/X256Edit.h"
#include "collection/ui/X256SequenceBrowser.h"
#include "gui/ComboBox.h"
#include "gui/TabWindow.h"
#include "gui/ListWindow.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"
#include "tests/tagedit/NestedEditorScript.h"
#include "tests/tagedit/StructDefSupport.h"
#include "tests/tagedit/TagEditSupport.h"

using namespace tetest;

namespace {

const u32 kCollectionGroup = FourCC(".256");
const u32 kCollectionId = FourCC("Mons");

// 'unit' records: collection 4, idle 2, count 2, speed 4, moves 4 x 4 = 28 bytes. "idle" and
// each move's "seq" name sequences of the collection that "collection" names.
const char* kDefinitions = R"(<tavikxmlfile>
<struct name="move"><sequence_index name="seq"/><short name="pad"/></struct>
<struct name="unit">
  <tag name="collection" group=".256"/><sequence_index name="idle"/><short name="count"/><long name="speed"/>
  <substruct name="moves" struct="move" count="4" runtime_count="count"/>
</struct>
<structedit struct="move" caption="Move"><item target="seq" tag="collection"/></structedit>
<structedit struct="unit" caption="Unit">
  <item target="collection"/><item target="idle" tag="collection"/><item target="count"/><item target="speed"/>
  <item target="moves" text_target="seq"/>
</structedit>
</tavikxmlfile>)";

typedef std::vector<std::pair<u32, std::string>> Entries;

Entries EntriesOf(ComboBox* combo)
{
    Entries out;
    for (ListItem* i = combo->list->GetFirstItem(); i; i = i->next)
        out.emplace_back(u32(uintptr_t(i->userData)), i->text ? i->text : "");
    return out;
}

std::vector<std::string> RowsOf(SubStructArrayEdit* arr)
{
    std::vector<std::string> out;
    for (ListItem* i = arr->GetList()->GetFirstItem(); i; i = i->next) out.push_back(i->text ? i->text : "");
    return out;
}

class StructCollectionSaveTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        WindowSystem::SetStepHook(ScriptedStep);
        ModalActions().clear();
        Register(kCollectionGroup, NewCollectionEditor);
        FreeXmlDefinitions();
        ASSERT_TRUE(LoadXmlDefinitionText(kDefinitions, "test.xml"));
        RegisterStructEditors();
        registered.push_back(FourCC("unit"));
    }
    void TearDown() override
    {
        TagEditFixture::TearDown();
        EXPECT_EQ(CollectionCacheEntryCount(), 0u);
        ClearCollectionCache();
        StructDefinitions().Clear();
        FreeXmlDefinitions();
    }
    static std::string Folder(u32 group)
    {
        std::string f = GetTagGroupName(group);
        for (char& c : f) c = char(tolower(c));
        return f;
    }
    // The collection "Monsters" with Walk, Attack and Die, and the 'unit' tag "Orc" naming it:
    // idle is Attack (1), two moves: Walk (0) and Die (2).
    TagStructEdit* OpenUnit()
    {
        WriteLocalTag(Folder(kCollectionGroup), "Monsters", "Monsters", kCollectionGroup, kCollectionId,
                      CollectionTagBytes({"Walk", "Attack", "Die"}));
        ByteBuilder b;
        b.U32(kCollectionId).U16(1).U16(2).U32(7);
        b.U16(0).U16(0).U16(2).U16(0).U16(0).U16(0).U16(0).U16(0);
        WriteLocalTag(Folder(FourCC("unit")), "Orc", "Orc", FourCC("unit"), FourCC("orc "), b.bytes);
        StartDatabase();
        TagStructEdit* ed = static_cast<TagStructEdit*>(OpenTagEditor(FindTag(FourCC("unit"), FourCC("orc "))));
        Run();
        return ed;
    }
    static MemberControl* Listener(StructEditor* se, const char* member)
    {
        for (u32 i = 0; i < se->ControlCount(); ++i) {
            MemberControl* l = se->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == member && l->GetControl()) return l;
        }
        return nullptr;
    }
    static ComboBox* Picker(StructEditor* se, const char* member)
    {
        return static_cast<ComboBox*>(Listener(se, member)->GetControl());
    }
    static SubStructArrayEdit* Moves(StructEditor* se)
    {
        return static_cast<SubStructArrayEdit*>(Listener(se, "moves")->GetControl());
    }
    // In the collection editor's Sequences page: Attack renamed Charge in place, Walk deleted,
    // a new sequence Run added; then Ctrl+S.
    void EditAndSaveCollection(X256Edit* x)
    {
        X256SequenceBrowser* page = x->GetSequencesPage();
        x->GetTabs()->SelectTab(2);
        Run();
        page->SelectItem(page->ItemAtRow(1), 0);
        FakeOsEndStep();  // the field's first step
        for (const char* p = "Charge"; *p; ++p) FakeOsChar(u8(*p), 0);
        FakeOsEndStep();
        Tap(LIBKEY_ENTER);
        FakeOsEndStep();
        page->RenameSelected();
        page->SelectItem(page->ItemAtRow(0), 0);
        Answer(0);  // "Confirm Delete": Delete
        page->DeleteSelected();
        Run();
        // A new sequence is named in place as it is added.
        FakeOsEndStep();
        for (const char* p = "Run"; *p; ++p) FakeOsChar(u8(*p), 0);
        FakeOsEndStep();
        Tap(LIBKEY_ENTER);
        FakeOsEndStep();
        page->NewSequence();
        ASSERT_TRUE(x->IsModified());
        Window::SetFocus(x, FOCUS_PROGRAM);
        CtrlS();
        Settle();
        ASSERT_FALSE(x->IsModified());
    }
};

}  // namespace

TEST_F(StructCollectionSaveTest, AnOpenStructureEditorListsTheCollectionAsSaved)
{
    TagStructEdit* ed = OpenUnit();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    EXPECT_EQ(EntriesOf(Picker(se, "idle")),
              (Entries{{0xFFFFFFFF, "<no sequence>"}, {1, "Attack"}, {2, "Die"}, {0, "Walk"}}));
    EXPECT_EQ(RowsOf(Moves(se)), (std::vector<std::string>{"Walk", "Die"}));

    X256Edit* x = static_cast<X256Edit*>(OpenTagEditor(FindTag(kCollectionGroup, kCollectionId)));
    ASSERT_NE(x, nullptr);
    Run();
    const u32 readsBefore = CollectionTagReads();
    EditAndSaveCollection(x);
    // Saved: Charge 0, Die 1, Run 2. The stored indexes name what they name now.
    EXPECT_EQ(CollectionTagReads(), readsBefore + 1) << "the saved collection is read once for every list";
    EXPECT_EQ(EntriesOf(Picker(se, "idle")),
              (Entries{{0xFFFFFFFF, "<no sequence>"}, {0, "Charge"}, {1, "Die"}, {2, "Run"}}));
    EXPECT_EQ(Picker(se, "idle")->GetSelectedData(), 1u);
    EXPECT_EQ(RowsOf(Moves(se)), (std::vector<std::string>{"Charge", "Run"}));

    // Typing reads nothing.
    const u32 readsSaved = CollectionTagReads();
    Window::SetFocus(Listener(se, "speed")->GetControl(), FOCUS_TAB);
    Type("123");
    EXPECT_EQ(se->ReadSigned(se->FindMember("speed"), 0), 123);
    EXPECT_EQ(CollectionTagReads(), readsSaved) << "a keystroke read the collection";

    // "Charge" chosen by its first letter stores its index in the saved collection.
    Window::SetFocus(Picker(se, "idle"), FOCUS_TAB);
    FakeOsChar('C', 0);
    FakeOsEndStep();
    Tap(LIBKEY_ENTER);
    Run();
    EXPECT_EQ(se->ReadSigned(se->FindMember("idle"), 0), 0);

    // The nested editor of a row lists the saved collection too.
    Entries nestedEntries;
    ModalActions().push_back([&] {
        StructEditor* nested = TopNestedEditor();
        ASSERT_NE(nested, nullptr);
        nestedEntries = EntriesOf(Picker(nested, "seq"));
        nested->cancel->SetState(BUTTON_ON, 0);
    });
    Window::SetFocus(Moves(se)->GetList(), FOCUS_TAB);
    PressKey(LIBKEY_DOWN);
    PressKey(LIBKEY_ENTER);
    Settle();
    EXPECT_EQ(nestedEntries, (Entries{{0xFFFFFFFF, "<no sequence>"}, {0, "Charge"}, {1, "Die"}, {2, "Run"}}));
    EXPECT_EQ(CollectionTagReads(), readsSaved);

    x->Close();
    ed->SetModified(0);
    ed->Close();
    Settle();
}
