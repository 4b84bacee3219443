#pragma once
// The structure editor on a 'unit' tag of pickers, bounded fields, bit boxes and a nested
// editor, driven as the user drives it: keys typed into a picker's field, clicks on its list's
// rows, the pointer moved over them. Shared by the tests of what a choice stores.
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
#include "tagedit/MemberControl.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"

namespace tetest {


// 'unit' records of 2 + 4 + 4 + 2 + 4 + 2 + 2 + 2 = 22 bytes. "kind" has no entry of value 0;
// "s" and "lift" are bounded below by "base"; the nested editor of "inner" shows "kind" and
// "lift" of the enclosing record.
inline const char* const kChoicesDefinitions = R"(<tavikxmlfile>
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
inline std::deque<When>& Pending()
{
    static std::deque<When> q;
    return q;
}
inline int WhenStep()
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
        UseDefinitions(kChoicesDefinitions, FourCC("unit"), WhenStep);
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

}  // namespace tetest
