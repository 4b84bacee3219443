// Layout of the structure editor: the table maths (margins, caption offsets, alignment,
// stretch, ragged rows, common column widths), the tab order, the collection references of
// sequence pickers and sequence-named arrays, and what a bit box or a kept text stores where
// the element cannot hold what is shown. Runs headless through the fake backend.
#include "StructDefSupport.h"
#include "TagEditSupport.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "foundation/Signal.h"
#include "gui/ComboBox.h"
#include "gui/TextBox.h"
#include "tagedit/MemberControl.h"
#include "tagedit/MemberBitBox.h"
#include "tagedit/MemberPicker.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/SubStructArrayEdit.h"
#include "gui/ListWindow.h"
#include "tagedit/Table.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

using namespace tetest;

namespace {

// The user's choice of a tag in a tag picker, as its list or typing reports it.
void ChooseTag(MemberControl* picker, u32 id) { static_cast<MemberPicker*>(picker)->OnChosen(nullptr, id); }

Window* Box(s32 w, s32 h)
{
    Window* b = new Window(WF_VISIBLE, nullptr);
    b->SetSize(w, h);
    return b;
}

Point At(Window* w)
{
    Rect r = w->GetFrameInParent();
    return Point{r.left, r.top};
}

class LayoutTest : public TagEditFixture {
protected:
    void TearDown() override
    {
        for (Table* t : tables) t->Close();
        TagEditFixture::TearDown();
    }
    Table* Make(const char* caption, u32 stretch = 0, u32 align = 0)
    {
        Table* t = new Table(caption, stretch, align);
        if (tables.empty()) t->SetParent(WindowSystem::GetLayerRoot(0));
        tables.push_back(t);
        return t;
    }
    std::vector<Table*> tables;
};

}  // namespace

TEST_F(LayoutTest, CaptionDecidesMarginsAndWhereCellsStart)
{
    struct Case {
        const char* caption;
        Size content;
        Point first;
    };
    // Cells 30x20 and 50x10 in one row: columns 34 and 54, one row of 21.
    const Case cases[] = {
        {nullptr, {88, 21}, {0, 0}},
        {"", {88 + 48, 21 + 36}, {24, 16}},
        {"Caption", {88 + 48, 21 + 36 + 24}, {24, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption ? c.caption : "(none)");
        Table* t = Make(c.caption);
        t->AddRow();
        Window* a = Box(30, 20);
        t->AddCell(a);
        t->AddCell(Box(50, 10));
        t->ComputeLayout();
        t->PlaceCells();
        EXPECT_EQ(t->GetContentSize().width, c.content.width);
        EXPECT_EQ(t->GetContentSize().height, c.content.height);
        EXPECT_EQ(At(a).x, c.first.x);
        EXPECT_EQ(At(a).y, c.first.y);
        EXPECT_EQ(t->HasCaption(), c.caption != nullptr);
    }
}

TEST_F(LayoutTest, AlignStretchAndRaggedRows)
{
    struct Case {
        u32 align;
        u32 stretch;
        s32 narrowX;      // the 10-wide cell under a 40-wide one
        s32 narrowWidth;  // its width after the layout
    };
    const Case cases[] = {{0, 0, 0, 10}, {1, 0, 34, 10}, {2, 0, 17, 10}, {0, 1, 0, 44}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.align * 10 + c.stretch);
        Table* t = Make(nullptr, c.stretch, c.align);
        t->AddRow();
        t->AddCell(Box(40, 10));
        t->AddCell(Box(20, 30));
        t->AddRow();
        Window* narrow = Box(10, 10);
        t->AddCell(narrow);  // the second row has one cell only
        t->ComputeLayout();
        t->PlaceCells();
        EXPECT_EQ(t->ColumnCount(), 2u);
        EXPECT_EQ(t->ColumnWidth(0), 44u);
        EXPECT_EQ(t->ColumnWidth(1), 24u);
        EXPECT_EQ(t->GetContentSize().height, 31 + 11);
        EXPECT_EQ(At(narrow).x, c.narrowX);
        EXPECT_EQ(At(narrow).y, 31);
        EXPECT_EQ(narrow->GetFrameSize().width, c.narrowWidth);
    }
}

class EditorLayoutTest : public TagEditFixture {
protected:
    void SetUp() override
    {
        TagEditFixture::SetUp();
        FreeXmlDefinitions();
    }
    void TearDown() override
    {
        if (editor) editor->Close();
        Settle();
        TagEditFixture::TearDown();
        EXPECT_EQ(CollectionCacheEntryCount(), 0u);
        ClearCollectionCache();
        StructDefinitions().Clear();
        FreeXmlDefinitions();
    }
    StructEditor* Build(const char* xml)
    {
        EXPECT_TRUE(LoadXmlDefinitionText(xml, "test.xml"));
        StructDefinitions().Clear();
        StructDefinitions().Load();
        CollectStructEditDefinitions();
        editor = new StructEditor(StructDefinitions().Find("rec"));
        editor->SetParent(WindowSystem::GetLayerRoot(0));
        return editor;
    }
    // Collections 1 ("Walk", "Attack") and 2 ("Fly", "Die").
    void WriteTwoCollections()
    {
        WriteLocalTag("collections", "One", "One", FourCC(".256"), 1, CollectionTagBytes({"Walk", "Attack"}));
        WriteLocalTag("collections", "Two", "Two", FourCC(".256"), 2, CollectionTagBytes({"Fly", "Die"}));
    }
    // A 'core' tag naming the collection.
    void WriteCoreTag(const char* name, u32 id, u32 collection)
    {
        ByteBuilder core;
        core.U32(collection);
        for (int i = 0; i < 190; ++i) core.U16(0);
        WriteLocalTag("collection references", name, name, FourCC("core"), id, core.bytes);
    }
    MemberControl* Nth(const char* member, int nth = 0) const
    {
        for (u32 i = 0; i < editor->ControlCount(); ++i) {
            MemberControl* l = editor->ControlAt(i);
            if (l->GetMember() && l->GetMember()->name == member && l->GetControl() && nth-- == 0) return l;
        }
        return nullptr;
    }
    static std::string Shown(Window* field)
    {
        String s;
        static_cast<TextBox*>(field)->GetText(&s);
        return s.c_str();
    }
    std::vector<std::string> Rows(SubStructArrayEdit* arr) const
    {
        std::vector<std::string> r;
        for (ListItem* i = arr->GetList()->GetFirstItem(); i; i = i->next) r.push_back(i->text ? i->text : "");
        return r;
    }
    StructEditor* editor = nullptr;
};

// Counts the editor's `changed` signals.
struct ChangeCounter : has_slots<void> {
    int count = 0;
    void On() { ++count; }
};

TEST_F(EditorLayoutTest, TabOrderVisitsEveryControlOnceRowByRowIntoFrames)
{
    Build(R"(<tavikxmlfile><struct name="rec"><short name="a"/><short name="b"/><short name="c"/>
      <short name="d"/><short name="e" count="2"/></struct>
      <structedit struct="rec" layout="table" alignchildren="true">
        <row><item target="a"/><frame text="F" layout="horizontal"><item target="b"/>
          <frame><item target="c"/><label text="x"/></frame></frame><item target="d"/></row>
        <row><item target="e" index="1"/><item target="e" index="2"/><item target="nothing"/></row>
      </structedit></tavikxmlfile>)");
    ASSERT_TRUE(editor->BuildUI());
    std::vector<Window*> expected;
    for (const char* name : {"a", "b", "c", "d", "e"})
        for (u32 i = 0; i < editor->ControlCount(); ++i)
            if (editor->ControlAt(i)->GetMember() && editor->ControlAt(i)->GetMember()->name == name &&
                editor->ControlAt(i)->GetControl())
                expected.push_back(editor->ControlAt(i)->GetControl());
    ASSERT_EQ(expected.size(), 5u);  // element 2 of a two-element member makes no control
    expected.push_back(editor->ok);
    expected.push_back(editor->cancel);
    // Every control is now a child of the top table, in the ring exactly once.
    Window* top = editor->GetFirstChild();
    std::vector<Window*> ring;
    Window* w = expected[0];
    do {
        ring.push_back(w);
        EXPECT_EQ(w->GetParent(), top);
        w = w->GetTabNext();
    } while (w && w != expected[0] && ring.size() < 20);
    EXPECT_EQ(ring, expected);
    // OK and Cancel sit at the bottom right of the table.
    const Size s = top->GetContentSize();
    EXPECT_EQ(At(editor->ok).x, s.width - 208);
    EXPECT_EQ(At(editor->cancel).x, s.width - 104);
    EXPECT_EQ(At(editor->ok).y, s.height - 32);
}

TEST_F(EditorLayoutTest, SubDialogButtonOpensItsTableAndItsCloseBoxOnlyHidesIt)
{
    Build(R"(<tavikxmlfile><struct name="rec"><short name="a"/></struct>
      <structedit struct="rec"><structedit caption="More"><item target="a"/></structedit>
      <structedit/></structedit></tavikxmlfile>)");
    ASSERT_TRUE(editor->BuildUI());
    ASSERT_EQ(editor->SubDialogCount(), 2u);
    Table* more = editor->SubDialogAt(0);
    EXPECT_STREQ(more->GetTitle(), "More");
    EXPECT_FALSE(more->GetFlags() & WF_VISIBLE);
    EXPECT_FALSE(more->CanClose(0));
}

// Two sequence pickers on one tag member, and one through a 'core' tag: a tag change then
// closing gives back every reference, and a collection another editor holds stays.
TEST_F(EditorLayoutTest, SequencePickersReleaseEachReferenceOnce)
{
    WriteTwoCollections();
    WriteCoreTag("Core", 77, 2);
    StartDatabase();
    Build(R"(<tavikxmlfile><struct name="rec"><tag name="col" group=".256"/><tag name="core" group="core"/>
      <sequence_index name="s1"/><sequence_index name="s2"/><sequence_index name="s3"/></struct>
      <structedit struct="rec"><item target="col"/><item target="core"/><item target="s1" tag="col"/>
      <item target="s2" tag="col"/><item target="s3" tag="core"/></structedit></tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 one = 1, coreId = 77;
    memcpy(d, &one, 4);
    memcpy(d + 4, &coreId, 4);
    d[8] = 1;  // s1 = 1 ("Attack")
    ASSERT_TRUE(editor->BuildUI());
    EXPECT_EQ(CollectionCacheReferences(1), 2);
    EXPECT_EQ(CollectionCacheReferences(2), 1);  // through the 'core' tag
    MemberControl* s1 = nullptr;
    MemberControl* colListener = nullptr;
    for (u32 i = 0; i < editor->ControlCount(); ++i) {
        MemberControl* l = editor->ControlAt(i);
        if (l->GetMember()->name == "s1") s1 = l;
        if (l->GetMember()->name == "col") colListener = l;
    }
    ASSERT_TRUE(s1 && colListener);
    ComboBox* picker = static_cast<ComboBox*>(s1->GetControl());
    EXPECT_EQ(picker->GetSelectedData(), 1u);

    // Another editor holds collection 2 as well.
    EXPECT_NE(AcquireCollection(2), nullptr);
    ChooseTag(colListener, 2);
    EXPECT_EQ(CollectionCacheReferences(1), 0);
    EXPECT_FALSE(IsCollectionCached(1));
    EXPECT_EQ(CollectionCacheReferences(2), 4);  // two pickers, the core picker, the other holder
    EXPECT_EQ(editor->ReadSigned(s1->GetMember(), 0), -1);
    EXPECT_EQ(picker->GetSelectedData(), 0xFFFFFFFFu);
    editor->Close();
    editor = nullptr;
    Settle();
    EXPECT_EQ(CollectionCacheReferences(2), 1);
    EXPECT_TRUE(ReleaseCollection(2));
}

// Arrays named by tags: rows for the elements whose tag exists, deletion moving the later
// elements down, and the buttons' states.
TEST_F(EditorLayoutTest, ArrayDeleteMovesLaterElementsDownAndButtonsFollowTheCounts)
{
    for (u32 id : {1u, 2u, 3u, 4u})
        WriteLocalTag("text", "T" + std::to_string(id), ("T" + std::to_string(id)).c_str(), FourCC("text"), id,
                      Data("x"));
    StartDatabase();
    Build(R"(<tavikxmlfile><struct name="el"><tag name="t" group="text"/></struct>
      <struct name="rec"><short name="n"/><substruct name="a" struct="el" count="4" runtime_count="n"/>
      <substruct name="fixed" struct="el" count="2"/></struct>
      <structedit struct="rec"><item target="a" text_target="t"/><item target="fixed" text_target="t"/></structedit>
      </tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u16 four = 4;
    memcpy(d, &four, 2);
    for (u32 i = 0; i < 4; ++i) {
        const u32 id = i + 1;
        memcpy(d + 2 + 4 * i, &id, 4);
    }
    const u32 missing = 99, one = 1;
    memcpy(d + 18, &missing, 4);
    memcpy(d + 22, &one, 4);
    ASSERT_TRUE(editor->BuildUI());
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(editor->ControlAt(0)->GetControl());
    SubStructArrayEdit* fixed = static_cast<SubStructArrayEdit*>(editor->ControlAt(1)->GetControl());
    EXPECT_EQ(arr->GetList()->GetItemCount(), 4u);
    EXPECT_TRUE(arr->GetAddButton()->GetFlags() & WF_VISIBLE);
    EXPECT_FALSE(arr->GetAddButton()->IsEnabled());  // full
    // Without a runtime count "Add" is hidden; a missing tag gives no row, so Duplicate is
    // offered on the two-element array, and then does nothing (it is full).
    EXPECT_FALSE(fixed->GetAddButton()->GetFlags() & WF_VISIBLE);
    EXPECT_EQ(fixed->GetList()->GetItemCount(), 1u);
    fixed->GetList()->SelectItem(fixed->GetList()->GetFirstItem(), 0);
    EXPECT_TRUE(fixed->GetDuplicateButton()->IsEnabled());
    const Bytes before(d, d + editor->GetData()->GetSize());
    fixed->OnDuplicate();
    EXPECT_EQ(Bytes(d, d + editor->GetData()->GetSize()), before);

    // Delete row 1 of 4: elements 2 and 3 move down, the count is 3, element 3 is zeroed.
    ListItem* second = arr->GetList()->GetFirstItem()->next;
    arr->GetList()->SelectItem(second, 0);
    arr->DeleteSelected();
    u16 n;
    memcpy(&n, d, 2);
    EXPECT_EQ(n, 3);
    u32 ids[4];
    memcpy(ids, d + 2, 16);
    EXPECT_EQ(ids[0], 1u);
    EXPECT_EQ(ids[1], 3u);
    EXPECT_EQ(ids[2], 4u);
    EXPECT_EQ(ids[3], 0u);
    EXPECT_EQ(arr->GetList()->GetItemCount(), 3u);
    EXPECT_TRUE(arr->GetAddButton()->IsEnabled());
}

// A sequence-named array follows the collection its record names: a tag choice renames its
// rows, and it holds one reference, to the collection listed.
TEST_F(EditorLayoutTest, SequenceNamedArrayFollowsItsCollection)
{
    WriteTwoCollections();
    StartDatabase();
    Build(R"(<tavikxmlfile><struct name="el"><sequence_index name="seq"/><short name="pad"/></struct>
      <struct name="rec"><tag name="collection" group=".256"/><short name="n"/>
      <substruct name="a" struct="el" count="3" runtime_count="n"/></struct>
      <structedit struct="rec"><item target="collection"/><item target="a" text_target="seq"/></structedit>
      </tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 one = 1;
    const u16 n = 2, s0 = 1, s1 = 0;
    memcpy(d, &one, 4);
    memcpy(d + 4, &n, 2);
    memcpy(d + 6, &s0, 2);
    memcpy(d + 10, &s1, 2);
    ASSERT_TRUE(editor->BuildUI());
    SubStructArrayEdit* arr = static_cast<SubStructArrayEdit*>(Nth("a")->GetControl());
    EXPECT_EQ(Rows(arr), (std::vector<std::string>{"Attack", "Walk"}));
    EXPECT_EQ(CollectionCacheReferences(1), 1);
    ChooseTag(Nth("collection"), 2);
    EXPECT_EQ(Rows(arr), (std::vector<std::string>{"Die", "Fly"}));
    EXPECT_EQ(CollectionCacheReferences(1), 0);
    EXPECT_EQ(CollectionCacheReferences(2), 1);
    ChooseTag(Nth("collection"), 1);
    EXPECT_EQ(Rows(arr), (std::vector<std::string>{"Attack", "Walk"}));
    EXPECT_EQ(CollectionCacheReferences(1), 1);
    EXPECT_EQ(CollectionCacheReferences(2), 0);
}

// A tag chosen that leaves the pickers' collection as it was (another element of the member,
// another tag naming the same collection) keeps the sequence they name: it means the same one.
TEST_F(EditorLayoutTest, ATagChoiceThatKeepsTheCollectionKeepsTheSequence)
{
    WriteTwoCollections();
    WriteCoreTag("Core A", 71, 1);
    WriteCoreTag("Core B", 72, 1);
    StartDatabase();
    Build(R"(<tavikxmlfile><struct name="rec"><tag name="col" group=".256" count="2"/><tag name="core" group="core"/>
      <sequence_index name="s"/><sequence_index name="t"/></struct>
      <structedit struct="rec"><item target="col"/><item target="col" index="1"/><item target="core"/>
      <item target="s" tag="col"/><item target="t" tag="core"/></structedit></tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 one = 1, coreA = 71;
    memcpy(d, &one, 4);
    memcpy(d + 4, &one, 4);
    memcpy(d + 8, &coreA, 4);
    d[12] = 1;  // s: "Attack"
    d[14] = 1;  // t: "Attack"
    const Bytes built(d, d + 16);
    ASSERT_TRUE(editor->BuildUI());
    EXPECT_EQ(Bytes(d, d + 16), built) << "building stored something";
    const struct {
        const char* what;
        MemberControl* picker;
        u32 id;
        u32 offset;  // of the sequence that must stay
    } cases[] = {
        {"the member's second element", Nth("col", 1), 2, 12},
        {"a core tag naming the same collection", Nth("core"), 72, 14},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(c.picker, nullptr);
        ChooseTag(c.picker, c.id);
        EXPECT_EQ(d[c.offset], 1) << "the sequence was reset, its collection unchanged";
        EXPECT_EQ(static_cast<ComboBox*>(Nth(c.offset == 12 ? "s" : "t")->GetControl())->GetSelectedData(), 1u);
    }
}

// A bit box stands for a bit of the value its member shows; a click to a value the member
// cannot hold (a bit set by the lower bound, or by the sign of a negative byte) is refused as
// its field refuses it, with the range: the box shows the record again and the tag is not
// marked changed. A bit it can hold is stored and marks it.
TEST_F(EditorLayoutTest, ABitBoxShowsTheRecordAfterAClickItCannotStore)
{
    Build(R"(<tavikxmlfile><struct name="rec"><long name="b"/><short name="s" lower_bound="b"/><byte name="y"/></struct>
      <structedit struct="rec"><item target="s" bit="16" text="High"/><item target="s" bit="1" text="Low"/>
      <item target="y" bit="10" text="Sign"/></structedit></tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 b = 65536;
    memcpy(d, &b, 4);  // s = 0: shows 65536, bit 16 set by the bound
    d[6] = 0xFF;       // y = -1: every bit of the value set
    ASSERT_TRUE(editor->BuildUI());
    ChangeCounter changes;
    editor->changed.Connect<&ChangeCounter::On>(&changes);
    const struct {
        const char* box;
        int nth;
        bool stores;
        const char* refusal;
    } cases[] = {{"s", 0, false, "Enter a number from 32768 to 98303."},
                 {"y", 0, false, "Enter a number from -128 to 127."},
                 {"s", 1, true, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + std::to_string(c.nth));
        MemberControl* l = Nth(c.box, c.nth);
        ASSERT_NE(l, nullptr);
        CheckBox* box = static_cast<CheckBox*>(l->GetControl());
        const Bytes before(d, d + 7);
        const int marked = changes.count;
        Seen().clear();
        if (c.refusal) Answer(0);
        box->SetState(box->IsChecked() ? BUTTON_NORMAL : BUTTON_ON, 0);  // the user's click
        if (c.refusal) {
            ASSERT_EQ(Seen().size(), 1u);
            EXPECT_EQ(Seen()[0].title, "Out of Range");
            EXPECT_EQ(Seen()[0].text, c.refusal);
        } else {
            EXPECT_TRUE(Seen().empty());
        }
        const bool recordBit = (u32(editor->ReadSigned(l->GetMember(), 0)) >> static_cast<MemberBitBox*>(l)->GetBit()) & 1;
        EXPECT_EQ(box->IsChecked(), recordBit) << "the box shows a bit the record does not hold";
        EXPECT_EQ(Bytes(d, d + 7) != before, c.stores);
        EXPECT_EQ(changes.count - marked, c.stores ? 1 : 0);
    }
}

// Two fields of one element, each left holding a value below its range (the focus moved by the
// program); a bound then moves both values into the range. What a save stores is what was
// typed last, and both fields show it.
TEST_F(EditorLayoutTest, TheLastOfTwoKeptTextsIsStored)
{
    Build(R"(<tavikxmlfile><struct name="rec"><long name="b"/><short name="x" lower_bound="b"/></struct>
      <structedit struct="rec"><item target="b"/><item target="x"/><item target="x"/></structedit></tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 b = 100000;
    memcpy(d, &b, 4);
    ASSERT_TRUE(editor->BuildUI());
    Window* bound = Nth("b")->GetControl();
    Window* first = Nth("x", 0)->GetControl();
    Window* second = Nth("x", 1)->GetControl();
    auto typeInto = [this](Window* f, const char* t) {
        Window::SetFocus(f, FOCUS_TAB);
        static_cast<TextBox*>(f)->SelectAll();
        Type(t);
        Window::SetFocus(editor->ok, FOCUS_PROGRAM);
    };
    typeInto(first, "5");  // below 67232: let through while typing
    typeInto(second, "6");
    EXPECT_EQ(Shown(second), "6");
    typeInto(bound, "0");
    EXPECT_TRUE(editor->FinishEditing());
    EXPECT_EQ(editor->ReadSigned(Nth("x")->GetMember(), 0), 6) << "not the value typed last";
    EXPECT_EQ(Shown(first), "6");
    EXPECT_EQ(Shown(second), "6");
}

// Read system calls made by the process so far (/proc/self/io): a keystroke must make none.
static double ReadCalls()
{
    double calls = -1;
    if (FILE* f = fopen("/proc/self/io", "r")) {
        char line[64];
        unsigned long long v = 0;
        while (fgets(line, sizeof line, f))
            if (sscanf(line, "syscr: %llu", &v) == 1) calls = double(v);
        fclose(f);
    }
    return calls;
}

// A record whose moves are named by the sequences of a collection that a 'core' tag names,
// with a sequence picker on the same collection: typing into a field stores each keystroke and
// shows the whole record again, and reads nothing from the disk (the 'core' tag is resolved and
// the collection read only when the member selecting them changes).
TEST_F(EditorLayoutTest, TypingIntoAFieldBesideCollectionListsReadsNoFile)
{
    WriteTwoCollections();
    WriteCoreTag("Core", 77, 1);
    StartDatabase();
    Build(R"(<tavikxmlfile><struct name="move"><sequence_index name="seq"/><short name="w"/></struct>
      <struct name="rec"><tag name="collection" group="core"/><short name="used"/>
      <substruct name="moves" struct="move" count="8" runtime_count="used"/><long name="speed"/>
      <sequence_index name="pick"/></struct>
      <structedit struct="move"><item target="seq" tag="collection"/><item target="w"/></structedit>
      <structedit struct="rec"><item target="collection"/><item target="used"/><item target="moves" text_target="seq"/>
      <item target="speed"/><item target="pick" tag="collection"/></structedit></tavikxmlfile>)");
    u8* d = editor->GetData()->GetData();
    const u32 core = 77;
    const u16 used = 8;
    memcpy(d, &core, 4);
    memcpy(d + 4, &used, 2);
    for (u32 i = 0; i < 8; ++i) d[6 + i * 4] = u8(i % 2);
    ASSERT_TRUE(editor->BuildUI());
    SubStructArrayEdit* moves = static_cast<SubStructArrayEdit*>(Nth("moves")->GetControl());
    ASSERT_EQ(Rows(moves), (std::vector<std::string>{"Walk", "Attack", "Walk", "Attack", "Walk", "Attack", "Walk", "Attack"}));
    TextBox* speed = static_cast<TextBox*>(Nth("speed")->GetControl());
    Window::SetFocus(speed, FOCUS_TAB);
    speed->SelectAll();
    Type("1");
    // What reading the count takes itself: two readings with nothing between them.
    const double first = ReadCalls();
    ASSERT_GE(first, 0) << "/proc/self/io is not readable here";
    const double before = ReadCalls();
    for (const char* keys : {"2", "3", "4"}) Type(keys);
    const double after = ReadCalls();
    s32 stored = 0;
    memcpy(&stored, d + 6 + 8 * 4, 4);
    EXPECT_EQ(stored, 1234);
    EXPECT_LE(after - before, before - first) << "keystrokes read from the disk";
    EXPECT_EQ(Rows(moves).size(), 8u);
}
