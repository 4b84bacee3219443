// The hue change pages through the fake backend: the list's context menu and its commands,
// deleting while an editor is open, reordering, and the editor's fields and bar drags.
#include <string>
#include <vector>

#include "BoxScript.h"
#include "collection/HueEditing.h"
#include "collection/ui/ColorBar.h"
#include "collection/ui/X256HueBrowser.h"
#include "collection/ui/X256HueEdit.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "platform/OsKeys.h"

using boxscript::Answers;
using boxscript::Menu;
using boxscript::Seen;

namespace {

// Counts emissions of the browser's changed signal. Tests reset or read it to tell a command that
// changed the list from one that was cancelled, blocked or did nothing.
struct ChangeCounter : SignalListener {
    int count = 0;
    void OnChanged() { ++count; }
};

// Returns the names in collection order, so a test checks order as well as membership.
std::vector<std::string> HueNames(const Collection& c)
{
    std::vector<std::string> out;
    for (const HueChange* h : c.hueChanges) out.push_back(h->name);
    return out;
}

class HuePages : public boxscript::BoxFixture {
protected:
    // Every test starts from Red, Green and Blue, with Red's useAs 2 and replacement mode 3. The
    // browser is 300 x 200 and wired to the counter, and one Run happens before any step.
    void SetUp() override
    {
        BoxFixture::SetUp();
        for (const char* n : {"Red", "Green", "Blue"}) c.AddHueChange(n);
        c.hueChanges.data[0]->useAs = 2;
        c.hueChanges.data[0]->replacementMode = 3;
        browser = new X256HueBrowser(&c, WF_VISIBLE | WF_ENABLED, nullptr);
        browser->SetFrameXYWH(10, 10, 300, 200);
        browser->changed.Connect<&ChangeCounter::OnChanged>(&counter);
        Run();
    }
    void Select(const std::vector<int>& rows)
    {
        // Clears the selection first, so an empty list leaves nothing selected; the rows are then
        // added one by one with 1.
        browser->SelectItem(nullptr, 0);
        for (int r : rows) browser->SelectItem(browser->ItemAtRow(u32(r)), 1);
    }
    Collection c;
    X256HueBrowser* browser = nullptr;
    ChangeCounter counter;
};

}  // namespace

TEST_F(HuePages, ContextMenuCommands)
{
    struct Case {
        const char* what;
        std::vector<int> rows;
        const char* choose;
        std::vector<int> answers;
        std::vector<std::string> menu;
        std::vector<std::string> names;
        std::vector<std::string> boxes;
        int changed;
    } cases[] = {
        {"duplicate goes right after its source",
         {0},
         "Duplicate",
         {},
         {"Rename", "Duplicate", "Delete", "New Hue Change"},
         {"Red", "Red copy", "Green", "Blue"},
         {},
         1},
        {"delete two",
         {0, 2},
         "Delete",
         {0},
         {"Rename (off)", "Duplicate (off)", "Delete", "New Hue Change"},
         {"Green"},
         {"Are you sure you want to remove the selected hue changes?"},
         1},
        {"delete one, cancelled",
         {1},
         "Delete",
         {1},
         {"Rename", "Duplicate", "Delete", "New Hue Change"},
         {"Red", "Green", "Blue"},
         {"Are you sure you want to remove the selected hue change?"},
         0},
        {"nothing selected",
         {},
         "Delete",
         {},
         {"Rename (off)", "Duplicate (off)", "Delete (off)", "New Hue Change"},
         {"Red", "Green", "Blue"},
         {},
         0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        while (c.GetHueChangeCount()) c.DeleteHueChange(c.hueChanges.data[0]);
        // Rebuilding the list and refreshing the browser gives every case the same three rows,
        // whatever the case before deleted or duplicated.
        for (const char* n : {"Red", "Green", "Blue"}) c.AddHueChange(n);
        c.hueChanges.data[0]->useAs = 2;
        browser->Refresh();
        Seen().clear();
        counter.count = 0;
        Select(k.rows);
        // Queued answers reply to confirmation boxes in order: 0 goes on with the delete and 1
        // cancels it, as the two delete cases show.
        for (int a : k.answers) Answers().push_back(a);
        Menu().choose = k.choose;
        browser->ShowContextMenu(Point{100, 100});
        Run();
        // Menu rows mark disabled items with (off). In these cases Rename and Duplicate need
        // exactly one selected row, Delete needs at least one, and New Hue Change is always
        // enabled.
        EXPECT_EQ(k.menu, Menu().rows);
        EXPECT_EQ(k.names, HueNames(c));
        // The box text is singular or plural to match the selection, and no box appears for a
        // duplicate or an empty selection.
        EXPECT_EQ(k.boxes, Texts());
        EXPECT_EQ(k.changed, counter.count);
    }
    // The duplicate of the first case was equal to its source but for the name.
    HueChange* red = c.hueChanges.data[0];
    Select({0});
    Menu().choose = "Duplicate";
    browser->ShowContextMenu(Point{100, 100});
    Run();
    HueChange* copy = c.hueChanges.data[1];
    EXPECT_STREQ("Red copy", copy->name);
    // Compares bytes 64 to 127 of the two objects; red is the source because the last case left
    // Red first again.
    EXPECT_EQ(0, memcmp(reinterpret_cast<u8*>(red) + 64, reinterpret_cast<u8*>(copy) + 64, 64));
    // The copy becomes the browser's current item.
    EXPECT_EQ(copy, browser->GetCurrentItem()->userData);
}

TEST_F(HuePages, AnOpenEditorBlocksDeletingItsHueChange)
{
    // Row 1 is Green.
    browser->OpenHueEdit(browser->ItemAtRow(1));
    Run();
    ASSERT_EQ(1u, browser->GetOpenEditorCount());
    // Activating it again raises the same editor.
    browser->OpenHueEdit(browser->ItemAtRow(1));
    EXPECT_EQ(1u, browser->GetOpenEditorCount());
    Select({0, 1});
    // Red and Green are selected. Green's open editor blocks the whole delete, so Red stays too
    // and no confirmation is asked.
    browser->DeleteSelected();
    Run();
    ASSERT_EQ(1u, Seen().size());
    EXPECT_EQ("Error", Seen()[0].title);
    EXPECT_EQ("The hue change \"Green\" is currently open. Please close it before deleting.", Seen()[0].text);
    EXPECT_EQ((std::vector<std::string>{"Red", "Green", "Blue"}), HueNames(c));

    browser->FindEditor(c.hueChanges.data[1])->Close();
    Run();
    EXPECT_EQ(0u, browser->GetOpenEditorCount());
    // With the editor closed, the same delete now asks, and 0 confirms it. The counter reads 1
    // because the blocked try sent no signal.
    Answers().push_back(0);
    browser->DeleteSelected();
    Run();
    EXPECT_EQ((std::vector<std::string>{"Blue"}), HueNames(c));
    EXPECT_EQ(1, counter.count);
}

TEST_F(HuePages, RowsDropIntoTheirNewPlace)
{
    // Dropping row 0 at index 3, past the last row, moves Red to the end, and the current item
    // follows it to its new row 2.
    browser->OnRowDropped(browser->ItemAtRow(0), 3);
    EXPECT_EQ((std::vector<std::string>{"Green", "Blue", "Red"}), HueNames(c));
    EXPECT_EQ(c.hueChanges.data[2], browser->GetCurrentItem()->userData);
    EXPECT_EQ(1, counter.count);
    // After the first drop, row 2 is Red; dropping it at its own index changes nothing and sends
    // no signal.
    browser->OnRowDropped(browser->ItemAtRow(2), 2);  // onto itself
    EXPECT_EQ(1, counter.count);
}

TEST_F(HuePages, NewHueChangeIsRenamedInPlace)
{
    // The name characters and Enter are fed to the fake backend before the command runs. The test
    // expects them to land in the in-place edit of the new row, which ends up named Lava.
    FakeOsEndStep();
    for (const char* p = "Lava"; *p; ++p) FakeOsChar(u8(*p), 0);
    FakeOsEndStep();
    Tap(LIBKEY_ENTER);
    FakeOsEndStep();
    browser->RunCommand(X256HueBrowser::kNew);
    EXPECT_EQ((std::vector<std::string>{"Red", "Green", "Blue", "Lava"}), HueNames(c));
    EXPECT_EQ(0x5556, c.hueChanges.data[3]->hueStart);
    EXPECT_EQ(2, counter.count);
}

TEST_F(HuePages, EditorFieldsStoreWhatIsTyped)
{
    HueChange* h = c.hueChanges.data[0];
    X256HueEdit* e = new X256HueEdit(h);
    Run();
    // The editor opens on Red with its replacement and solid boxes checked, read from the mode 3
    // set in SetUp.
    EXPECT_STREQ("Red", e->GetTitle());
    EXPECT_TRUE(e->replacement->IsChecked());
    EXPECT_TRUE(e->solid->IsChecked());
    int changes = 0;
    struct Counter : SignalListener {
        int* n;
        void On(HueChange*) { ++*n; }
    } count;
    count.n = &changes;
    e->changed.Connect<&Counter::On>(&count);

    struct Case {
        const char* typed;
        u16 stored;
        const char* shown;
    } cases[] = {{"50", 32768, "50"},
                 {"150", 65535, "100"},
                 {"-5", 0, "0"},
                 // Same percent as stored: nothing is stored.
                 {"0", 0, "0"},
                 {"7", 4588, "7"}};
    // Typed percents are clamped to 0..100 for display and stored on the 0..65535 scale: 50 stores
    // 32768 and 7 stores 4588.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.typed);
        Window::SetFocus(e->saturationField, FOCUS_PROGRAM);
        e->saturationField->SelectAll();
        Type(k.typed);
        EXPECT_EQ(k.stored, h->minimumSaturation);
        EXPECT_EQ(k.shown, Text(e->saturationField));
    }

    // Replacement off clears the whole mode to 0. Turned on, it sets 1 and, with solid still
    // checked, adds 2, giving 3.
    e->replacement->SetState(BUTTON_NORMAL, 0);
    EXPECT_EQ(0, h->replacementMode);
    e->replacement->SetState(BUTTON_ON, 0);
    EXPECT_EQ(3, h->replacementMode);
    e->reversed->SetState(BUTTON_ON, 0);
    // Reversed lives in bit 0 of flags, apart from the replacement mode.
    EXPECT_EQ(1, h->flags & 1);

    int before = changes;
    Window::SetFocus(e->nameField, FOCUS_PROGRAM);
    e->nameField->SelectAll();
    Type("Rust");
    // A typed name is stored at once, retitles the window and sends the editor's changed signal.
    EXPECT_STREQ("Rust", h->name);
    EXPECT_STREQ("Rust", e->GetTitle());
    EXPECT_GT(changes, before);
    e->Close();
    Run();
}

// The saturation box shows a stored value rounded down to a percent: typed back to that percent,
// or left without one, it stores exactly the value it held, whatever was typed and erased.
TEST_F(HuePages, SaturationTypedBackToItsPercentKeepsTheStoredValue)
{
    HueChange* h = c.hueChanges.data[0];
    struct Case {
        u16 stored;
        bool selectAll;  // else the cursor goes to the end
        const char* typed;
        int backspaces;
        const char* left;
    } cases[] = {
        {0, false, "58", 2, "0"},      // 0% would store 1
        {500, false, "5", 1, "0"},     // 0% too, from another value
        {33000, true, "7", 1, ""},     // emptied after a value was typed
        {33000, true, "", 1, ""},      // emptied
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.stored) + " typed '" + k.typed + "'");
        // Each case opens a fresh editor on the stored value, and shown keeps the text the box
        // first displays.
        h->minimumSaturation = k.stored;
        X256HueEdit* e = new X256HueEdit(h);
        Run();
        const std::string shown = Text(e->saturationField);
        Window::SetFocus(e->saturationField, FOCUS_PROGRAM);
        // Select-all replaces the text; End appends after it.
        if (k.selectAll)
            e->saturationField->SelectAll();
        else
            PressKey(LIBKEY_END);
        Type(k.typed);
        // The first two cases type digits, then erase them back to 0, the percent already shown;
        // the last two leave the box empty. In each case the stored value must not move while
        // typing.
        for (int i = 0; i < k.backspaces; ++i) PressKey(LIBKEY_BACKSPACE);
        EXPECT_EQ(k.left, Text(e->saturationField));
        EXPECT_EQ(k.stored, h->minimumSaturation);
        // Moving the focus away commits the box: it shows the stored percent again, and the value
        // still has not moved.
        Window::SetFocus(e->nameField, FOCUS_PROGRAM);
        EXPECT_EQ(shown, Text(e->saturationField));
        EXPECT_EQ(k.stored, h->minimumSaturation);
        e->Close();
        Run();
    }
}

// The editor's window hands the focus on as it is deleted: the saturation box left empty
// stores nothing then, and reaches nothing of the editor already gone.
TEST_F(HuePages, ClosingTheEditorFromAnEmptySaturationBoxChangesNothing)
{
    HueChange* h = c.hueChanges.data[0];
    h->minimumSaturation = 33000;
    X256HueEdit* e = new X256HueEdit(h);
    Run();
    e->BringToFront();
    Window::SetFocus(e->saturationField, FOCUS_PROGRAM);
    e->saturationField->SelectAll();
    // Select-all and one backspace leave the box empty, and Close deletes the editor with the
    // focus still inside it.
    PressKey(LIBKEY_BACKSPACE);
    e->Close();
    Run();
    EXPECT_EQ(33000, h->minimumSaturation);
}

// A file may hold values the boxes cannot show (a replacement mode with other bits, a "use as"
// past 2): showing them changes nothing, and each box changes only what it shows.
TEST_F(HuePages, BoxesChangeOnlyWhatTheyShowOfStoredValues)
{
    HueChange* h = c.hueChanges.data[0];
    h->replacementMode = 5;
    h->useAs = 3;
    X256HueEdit* e = new X256HueEdit(h);
    Run();
    // Mode 5 has 1 set but not 2, so replacement shows checked and solid unchecked; useAs 3 shows
    // as the item with data 1.
    EXPECT_TRUE(e->replacement->IsChecked());
    EXPECT_FALSE(e->solid->IsChecked());
    EXPECT_EQ(1u, e->useAs->GetSelectedData());

    // Choosing the item already shown must not overwrite the 3 it stands for, and neither must the
    // reversed box.
    e->useAs->selectionChanged.Emit(e->useAs->GetTopItem(), 1);  // the item shown, chosen again
    EXPECT_EQ(3, h->useAs);
    e->reversed->SetState(BUTTON_ON, 0);
    EXPECT_EQ(5, h->replacementMode);
    EXPECT_EQ(3, h->useAs);

    e->solid->SetState(BUTTON_ON, 0);
    // Solid adds and removes 2 alone, keeping the 4 in mode 5.
    EXPECT_EQ(7, h->replacementMode);
    e->solid->SetState(BUTTON_NORMAL, 0);
    EXPECT_EQ(5, h->replacementMode);
    e->replacement->SetState(BUTTON_NORMAL, 0);
    // Replacement off clears every bit; turned back on with solid unchecked, it sets only 1.
    EXPECT_EQ(0, h->replacementMode);
    e->replacement->SetState(BUTTON_ON, 0);
    EXPECT_EQ(1, h->replacementMode);

    e->useAs->selectionChanged.Emit(e->useAs->GetTopItem(), 2);
    EXPECT_EQ(2, h->useAs);
    e->Close();
    Run();
}

TEST_F(HuePages, DraggingTheStartPastTheEndWrapsTheRange)
{
    HueChange* h = c.hueChanges.data[1];
    // exact maps degrees to the 16-bit hue scale, rounded up: 60 gives (3932160 + 359) / 360 =
    // 10923.
    auto exact = [](u32 degrees) { return u16((degrees * 65536 + 359) / 360); };
    h->hueStart = exact(60);
    h->medianHue = exact(120);
    h->hueEnd = exact(240);
    X256HueEdit* e = new X256HueEdit(h);
    Run();
    Rect bar = e->colorBar->GetContentRect();
    s32 y = (bar.top + bar.bottom) / 2;
    // Pressing 61 pixels into the bar must grab the start marker.
    MoveTo(bar.left + 61, y);
    Press();
    Run();
    EXPECT_EQ(u32(kHueMarkerStart), e->colorBar->GetGrabbedMarker());
    MoveTo(bar.left + 300, y);
    Run();
    Release();
    Run();
    // The start now lies past the end at 240, so the range wraps from 300 through 0 to 240, and
    // the median keeps its 120.
    EXPECT_EQ(DegreesToHue(300), h->hueStart);
    EXPECT_EQ(exact(120), h->medianHue);
    EXPECT_EQ(u32(kHueMarkerNone), e->colorBar->GetGrabbedMarker());
    String start;
    e->startLabel->GetText(&start);
    // The label shows 299 for the stored DegreesToHue(300), followed by the byte 161.
    EXPECT_EQ(std::string("299") + char(161), start.c_str());

    // The median cannot go into the gap of the wrapped range.
    MoveTo(bar.left + 120, y);
    Press();
    Run();
    // 270 falls in the gap between the end at 240 and the start at 300, so the drag leaves the
    // median where it was.
    MoveTo(bar.left + 270, y);
    Run();
    Release();
    Run();
    EXPECT_EQ(exact(120), h->medianHue);
    e->Close();
    Run();
}
