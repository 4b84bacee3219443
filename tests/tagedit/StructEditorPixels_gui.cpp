// What the structure editor draws, by probes at computed places under Xvfb: the caption's
// group frame, the OK and Cancel buttons at the bottom right, and a sub-dialog shown over
// the screen.
#include "../gui/PixelTestSupport.h"

#include <cstdio>
#include <string>

#include "gui/Button.h"
#include "gui/TextBox.h"
#include "tagedit/MemberControl.h"
#include "tagedit/StructValues.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/Table.h"
#include "tagedit/XmlDefinitions.h"

using namespace pixeltest;

namespace {

class StructEditorPixels : public SkinnedScreen {
protected:
    void TearDown() override
    {
        StructDefinitions().Clear();
        FreeXmlDefinitions();
        SkinnedScreen::TearDown();
    }
};

Rect Inset(Rect r, int d)
{
    return Rect{r.left + d, r.top + d, r.right - d, r.bottom - d};
}

}  // namespace

TEST_F(StructEditorPixels, CaptionFrameButtonsAndSubDialog)
{
    ASSERT_TRUE(LoadXmlDefinitionText(R"(<tavikxmlfile><struct name="rec"><short name="a"/><short name="b"/></struct>
      <structedit struct="rec" text="Values"><label text="Alpha"/><item target="a"/>
      <structedit caption="More"><item target="b"/></structedit></structedit></tavikxmlfile>)",
                                      "pixels.xml"));
    StructDefinitions().Load();
    CollectStructEditDefinitions();
    const Shot empty = Render();

    StructEditor* editor = new StructEditor(StructDefinitions().Find("rec"));
    ASSERT_TRUE(editor->BuildUI());
    editor->SetParent(WindowSystem::GetLayerRoot(0));
    editor->SetFlags(editor->GetFlags() | WF_VISIBLE);
    editor->MoveTo(40, 30);
    Table* table = static_cast<Table*>(editor->GetFirstChild());
    const Rect c = table->GetContentRect();
    const Shot shot = Render();

    // OK and Cancel: 96 wide, at (w - 208, h - 32) and (w - 104, h - 32) of the table.
    const int w = c.Width(), h = c.Height();
    const Rect okRect = {c.left + w - 208, c.top + h - 32, c.left + w - 208 + 96, c.top + h - 10};
    const Rect cancelRect = {c.left + w - 104, c.top + h - 32, c.left + w - 104 + 96, c.top + h - 10};
    EXPECT_GT(shot.Diff(empty, Inset(okRect, 6)), 50);
    EXPECT_GT(shot.Diff(empty, Inset(cancelRect, 6)), 50);
    EXPECT_EQ(editor->ok->GetFrameRect().left, okRect.left);
    EXPECT_GE(okRect.left, c.left + 8);  // a narrow layout is widened so that OK stays inside
    EXPECT_EQ(editor->cancel->GetFrameRect().left, cancelRect.left);
    EXPECT_EQ(editor->ok->GetFrameRect().top, okRect.top);

    // The group frame: its left edge runs 4 inside the content, from below the caption line
    // down to 32 above the bottom; the area between frame and cells stays as it was.
    int frameHits = 0;
    for (int y = c.top + 40; y < c.bottom - 40; y += 4)
        for (int x = c.left + 2; x <= c.left + 8; ++x)
            if (shot.At(x, y) != empty.At(x, y)) {
                ++frameHits;
                break;
            }
    EXPECT_GT(frameHits, 3);
    // Outside the editor nothing changed.
    EXPECT_EQ(shot.Diff(empty, Rect{0, 0, 30, 480}), 0);

    // The sub-dialog, shown over the screen as its button shows it, draws its field.
    Table* more = editor->SubDialogAt(0);
    more->SetParent(WindowSystem::GetLayerRoot(0));
    more->SetFlags(more->GetFlags() | WF_VISIBLE);
    more->MoveTo(400, 300);
    const Shot withSub = Render();
    EXPECT_GT(withSub.Diff(shot, more->GetContentRect()), 20);
    EXPECT_EQ(withSub.Diff(shot, Rect{0, 0, 30, 480}), 0);
    more->SetFlags(more->GetFlags() & ~WF_VISIBLE);
    more->SetParent(editor);
    editor->Close();
}

// With the program's font, every number and integer field is wide enough for the widest value
// its member can hold: the longest values of each type are shown whole, with room for the
// cursor bar after them, and so is the longest text a field takes while typing.
TEST_F(StructEditorPixels, EveryNumberFieldIsWideEnoughForItsLongestValue)
{
    ASSERT_TRUE(LoadXmlDefinitionText(R"(<tavikxmlfile><struct name="wide">
      <long name="count"/><long_time name="delay"/><long_world name="reach"/><fixed name="speed"/>
      <fixed_fraction name="share"/><short_world name="lift"/><short name="freq"/><byte name="small"/>
      <angle name="turn"/><short_fixed name="grip"/></struct>
      <structedit struct="wide" text="Values"><item target="count"/><item target="delay"/><item target="reach"/>
      <item target="speed"/><item target="share"/><item target="lift"/><item target="freq"/><item target="small"/>
      <item target="turn"/><item target="grip"/></structedit></tavikxmlfile>)",
                                      "wide.xml"));
    StructDefinitions().Load();
    CollectStructEditDefinitions();
    StructEditor* editor = new StructEditor(StructDefinitions().Find("wide"));
    struct Value {
        const char* member;
        s32 stored;
    } values[] = {
        {"count", 600000000}, {"delay", 600000000},  {"reach", s32(0x80000000)}, {"speed", s32(0x80000000)},
        {"share", -1},        {"lift", -32768},      {"freq", -32768},           {"small", -128},
        {"turn", -32768},     {"grip", -32768},
    };
    for (const Value& v : values) editor->WriteValue(editor->FindMember(v.member), v.stored, 0);
    ASSERT_TRUE(editor->BuildUI());
    editor->SetParent(WindowSystem::GetLayerRoot(0));
    for (u32 i = 0; i < editor->ControlCount(); ++i) {
        TextBox* box = static_cast<TextBox*>(editor->ControlAt(i)->GetControl());
        ASSERT_NE(box, nullptr);
        String shown;
        box->GetText(&shown);
        SCOPED_TRACE(std::string(editor->ControlAt(i)->GetMember()->name.c_str()) + " shows " + shown.c_str());
        EXPECT_LE(box->GetTextWidth(0, shown.c_str(), 0x106) + 1, box->GetContentWidth());
        // The longest text it takes, typed.
        const u32 longest = box->GetKind() == TEXTKIND_INTEGER ? 11 : box->maxLength;
        std::string typed = box->GetKind() == TEXTKIND_INTEGER ? "-2147483648" : "";
        if (typed.empty()) {
            double lo = 0, hi = 0;
            ShownValueRange(editor->GetScope(), editor->ControlAt(i)->GetMember(), 0, &lo, &hi);
            // With every decimal a shown value of the member can have.
            const StructMember* member = editor->ControlAt(i)->GetMember();
            const int decimals = ShownDecimals(member) > 3 ? ShownDecimals(member) : 3;
            char text[64];
            snprintf(text, sizeof text, "%.*f", decimals, -lo > hi ? lo : hi);
            typed = text;
            if (typed.size() > longest) typed.resize(longest);
        } else {
            double lo = 0, hi = 0;
            ShownValueRange(editor->GetScope(), editor->ControlAt(i)->GetMember(), 0, &lo, &hi);
            typed = TextBox::FormatRangeBound(lo).c_str();
        }
        EXPECT_LE(box->GetTextWidth(0, typed.c_str(), 0x106) + 1, box->GetContentWidth()) << typed;
    }
    editor->Close();
}
