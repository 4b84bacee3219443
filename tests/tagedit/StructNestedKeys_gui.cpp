// Keys in editors opened over the tag's editor: Escape two nested editors deep with the keys in
// a field ends the innermost editor only (and crashes nothing as its controls go), Escape ends
// the "More" dialog as its close box does, and a field at work keeps the value it started from
// when the program shows the record again under it. Runs headless.
#include <cstring>

#include "NestedEditorScript.h"
#include "StructTagFixture.h"
#include "gui/Button.h"
#include "gui/TextBox.h"
#include "platform/OsKeys.h"
#include "tagedit/StructData.h"
#include "tagedit/Table.h"

using namespace tetest;

namespace {

// 'unit': a (2), mid (w 2, deep (v 2)) = 6 bytes. "More" shows "b", a field of its own.
const char* const kDefinitions = R"(<tavikxmlfile>
<struct name="pin"><short name="v"/></struct>
<struct name="mid"><short name="w"/><substruct name="deep" struct="pin"/></struct>
<struct name="unit"><short name="a"/><substruct name="mid" struct="mid"/><short name="b"/></struct>
<structedit struct="pin" caption="Pin"><item target="v"/></structedit>
<structedit struct="mid" caption="Mid"><item target="w"/><item target="deep" text="Deep..."/></structedit>
<structedit struct="unit" caption="Unit"><item target="a"/><item target="mid" text="Mid..."/>
  <structedit caption="More"><item target="b"/></structedit></structedit>
</tavikxmlfile>)";

class StructNestedKeysTest : public StructTagFixture {
protected:
    void SetUp() override
    {
        StructTagFixture::SetUp();
        ModalActions().clear();
        UseDefinitions(kDefinitions, FourCC("unit"), ScriptedStep);
    }
    TagStructEdit* Open()
    {
        WriteLocalTag(Folder(FourCC("unit")), "Nest", "Nest", FourCC("unit"), FourCC("nest"), Bytes{0, 1, 0, 2, 0, 3, 0, 4});
        StartDatabase();
        TagEntry* e = FindTag(FourCC("unit"), FourCC("nest"));
        TagStructEdit* ed = e ? static_cast<TagStructEdit*>(OpenTagEditor(e)) : nullptr;
        if (ed) Run();
        return ed;
    }
    static Bytes Record(StructEditor* se) { return Bytes(se->GetData()->GetData(), se->GetData()->GetData() + 8); }
    static TextBox* Field(StructEditor* se, const char* member) { return static_cast<TextBox*>(Nth(se, member)->GetControl()); }
    // The open nested editor on an element of `parent`'s record, or null.
    static StructEditor* EditorOver(StructEditor* parent)
    {
        Window* layer = WindowSystem::GetLayerRoot(1);
        for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
            if (!strcmp(w->GetClassName(), "StructEditor") && w->GetState() != WS_CLOSED &&
                static_cast<StructEditor*>(w)->GetParentEditor() == parent)
                return static_cast<StructEditor*>(w);
        return nullptr;
    }
    static std::string Shown(TextBox* box)
    {
        String s;
        box->GetText(&s);
        return s.c_str();
    }
};

}  // namespace

// Mid, then Deep opened; 9 typed into Deep's "v" (the keys stay there), Escape: Deep ends and
// gives back v, Mid stays open; Escape again ends Mid. The record is as it was.
TEST_F(StructNestedKeysTest, EscapeTwoEditorsDeepWithTheKeysInAFieldEndsTheInnermostOnly)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    const Bytes opening = Record(se);
    StructEditor* midSeen = nullptr;
    bool midOpenAfterDeep = false;
    bool deepSeen = false;
    ModalActions().push_back([&] {
        midSeen = EditorOver(se);
        ModalActions().push_back([&] {
            StructEditor* deep = EditorOver(midSeen);
            deepSeen = deep != nullptr;
            if (!deep) return;
            TextBox* v = Field(deep, "v");
            Window::SetFocus(v, FOCUS_TAB);
            v->SelectAll();
            Type("9");
            KeyStep(LIBKEY_ESCAPE);
            Run();
            Settle();
            midOpenAfterDeep = EditorOver(se) == midSeen && !EditorOver(midSeen);
            KeyStep(LIBKEY_ESCAPE);
            Run();
        });
        Window::SetFocus(Nth(midSeen, "deep")->GetControl(), FOCUS_TAB);
        KeyStep(LIBKEY_SPACE);
        Run();
    });
    Window::SetFocus(Nth(se, "mid")->GetControl(), FOCUS_TAB);
    PressKey(LIBKEY_SPACE);
    Settle();
    ASSERT_NE(midSeen, nullptr);
    ASSERT_TRUE(deepSeen);
    EXPECT_TRUE(midOpenAfterDeep) << "Escape in Deep did not leave Mid open";
    EXPECT_EQ(EditorOver(se), nullptr);
    EXPECT_EQ(Record(se), opening);
    EXPECT_FALSE(ed->IsModified());
}

// Escape in "More" ends it as its close box does: a value typed there stays, a value out of
// range is refused with its range and keeps it open.
TEST_F(StructNestedKeysTest, EscapeEndsTheMoreDialog)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    Table* more = se->SubDialogAt(0);
    bool shown = false, endedByEscape = false;
    ModalActions().push_back([&] {
        shown = more->IsVisible();
        TextBox* b = Field(se, "b");
        Window::SetFocus(b, FOCUS_TAB);
        b->SelectAll();
        Type("7");
        KeyStep(LIBKEY_ESCAPE);
        Run();
        endedByEscape = !WindowSystem::IsOnModalStack(more, 0);
        if (!endedByEscape) more->TryClose(0);
    });
    se->ShowSubDialog(0);
    Settle();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(endedByEscape) << "Escape left \"More\" open";
    EXPECT_FALSE(more->IsVisible());
    EXPECT_EQ(se->ReadSigned(se->FindMember("b"), 0), 7);
    EXPECT_TRUE(ed->IsModified());
}

// "a" holds 1: 3 typed (stored), the record shown again by the program (a collection or tag
// changed) while the keys stay there, then the text erased: the field gives back the 1 it took
// the keys with, as it does without the re-show.
TEST_F(StructNestedKeysTest, AnEmptiedFieldFallsBackToWhatItHeldWhenItTookTheKeys)
{
    TagStructEdit* ed = Open();
    ASSERT_NE(ed, nullptr);
    StructEditor* se = ed->GetEditor();
    TextBox* a = Field(se, "a");
    for (bool reshown : {false, true}) {
        SCOPED_TRACE(reshown ? "shown again meanwhile" : "typed straight on");
        Window::SetFocus(Nth(se, "mid")->GetControl(), FOCUS_TAB);
        Window::SetFocus(a, FOCUS_TAB);
        a->SelectAll();
        Type("3");
        ASSERT_EQ(se->ReadSigned(se->FindMember("a"), 0), 3);
        if (reshown) se->OnListedTagsChanged();
        PressKey(LIBKEY_BACKSPACE);
        EXPECT_EQ(Shown(a), "");
        EXPECT_EQ(se->ReadSigned(se->FindMember("a"), 0), 1);
        EXPECT_FALSE(ed->IsModified());
    }
}
