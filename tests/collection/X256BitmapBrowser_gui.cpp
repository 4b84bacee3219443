// The bitmap browser through the fake backend: rows and count label, the context menu's rows
// and commands, the open-bitmap refusals, replacing by order and by name, exports, plates,
// shadows, reordering and drag payloads.
#include <sys/stat.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "ImageFileFixture.h"
#include "collection/BitmapFileNames.h"
#include "collection/ui/BitmapDragData.h"
#include "collection/ui/BitmapWindow.h"
#include "collection/ui/PlateFiles.h"
#include "collection/ui/X256BitmapBrowser.h"
#include "foundation/PrefStore.h"
#include "foundation/StringUtil.h"
#include "gui/GridWindow.h"
#include "gui/ListWindow.h"
#include "platform/FileDialogs.h"
#include "platform/OsKeys.h"

using boxscript::Answers;
using boxscript::Seen;

namespace {

// The popup's rows as "Title", "Submenu/Title" ("(off)" appended when disabled), and the id
// to choose (-2: close the menu without a choice).
struct PageMenu {
    // Compared with each leaf's id in ListRows; the matching leaf is activated, and when none
    // matches the menu is activated with a null pick.
    s32 choose = -2;
    // Set by Choose and cleared by PageStep at the first popup it finds, so each Choose lists and
    // answers at most one popup; later steps leave any further menu alone.
    bool armed = false;
    // Rebuilt by PageStep from the popup it handles; Choose returns it, so a call with -2 still
    // yields the full list of rows.
    std::vector<std::string> rows;
    std::deque<std::string> inputs;  // typed into the next input boxes
};

// A function-local static shared by the step hook and the fixture. SetUp assigns a fresh PageMenu,
// so queued inputs or a leftover armed flag from one test do not reach the next.
PageMenu& Script()
{
    static PageMenu m;
    return m;
}

// Depth-first walk in which a submenu's own row comes before its children. The children get the
// submenu title plus a slash as prefix, so "All Bitmaps" is followed by "All Bitmaps/Export".
// Separators add no row. The " (off)" mark goes only on the recorded row, not on the prefix passed
// down, which gives "Selected Bitmaps (off)" followed by "Selected Bitmaps/Export (off)".
void ListRows(MenuItem* menu, const std::string& prefix, MenuItem** pick)
{
    for (MenuItem* i = menu->FirstItem(); i; i = MenuItem::NextItem(i)) {
        if (i->IsSeparator()) continue;
        std::string row = prefix + i->GetTitle();
        Script().rows.push_back(row + (i->IsEnabled() ? "" : " (off)"));
        // Only leaves can be picked. A submenu whose id happened to equal choose would be walked
        // into, not activated.
        if (i->HasItems())
            ListRows(i, row + "/", pick);
        else if (s32(i->GetId()) == Script().choose)
            *pick = i;
    }
}

int PageStep()
{
    // Popups live in layer 1. The loop runs only while armed, and it skips every window that is
    // not a MenuItem on that layer's modal stack.
    Window* layer = WindowSystem::GetLayerRoot(1);
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w && Script().armed; w = w->GetNextSibling()) {
        if (strcmp(w->GetClassName(), "MenuItem") || !WindowSystem::IsOnModalStack(w, 1)) continue;
        MenuItem* menu = static_cast<MenuItem*>(w);
        MenuItem* pick = nullptr;
        Script().rows.clear();
        ListRows(menu, "", &pick);
        // Disarmed before Activate, so a menu that opens as a result of the choice is left for the
        // test or a later Choose.
        Script().armed = false;
        // Going through the pick's parent lets a choice inside a submenu be activated. With no
        // pick, the root menu is activated with null, which is how the -2 case closes the menu
        // without a command.
        MenuItem::Activate(pick ? pick->parentMenu : menu, pick);
        break;
    }
    // Only while something is modal: the loop climbs from the focused window to the enclosing
    // MessageBoxWindow, if there is one.
    Window* f = WindowSystem::GetModalDepth() ? WindowSystem::GetFocus() : nullptr;
    while (f && strcmp(f->GetClassName(), "MessageBoxWindow")) f = f->GetParent();
    // One queued input per box that has a bound text field, taken in order. A box without a field
    // uses up no input. The field is filled before AnsweringStep runs in the same step, so a
    // button pressed in that step finds the typed text in place.
    if (f && !Script().inputs.empty()) {
        MessageBoxWindow* box = static_cast<MessageBoxWindow*>(f);
        if (box->boundText && box->GetField()) {
            box->GetField()->SetText(Script().inputs.front().c_str());
            Script().inputs.pop_front();
        }
    }
    // Button choices come from the boxscript Answers queue, and that step's return value is what
    // the hook returns.
    return boxscript::AnsweringStep();
}

// Connected in Make to the page's changed and openWindowsChanged signals. Tests compare the counts
// to tell whether a command altered the collection or the set of open bitmap windows.
struct Counter : SignalListener {
    int changed = 0, windows = 0;
    void OnChanged() { ++changed; }
    void OnWindows() { ++windows; }
};

// Every bitmap in collection order, shadows included. The bitmaps page lists only the non-shadow
// ones, so its rows and this list can differ.
std::vector<std::string> Names(const Collection& c)
{
    std::vector<std::string> out;
    for (const CollectionBitmap* b : c.bitmaps) out.push_back(b->name);
    return out;
}

// Two bytes per pixel, alpha and then colour-table index, to match AddBitmap called with 2 bytes
// per pixel. For example, Solid(4, 3, 255, 7) is 24 bytes alternating 255 and 7.
std::vector<u8> Solid(u32 w, u32 h, u8 alpha, u8 index)
{
    std::vector<u8> px(size_t(w) * h * 2);
    for (size_t i = 0; i < px.size(); i += 2) {
        px[i] = alpha;
        px[i + 1] = index;
    }
    return px;
}

class BitmapBrowser : public boxscript::ImageFileFixture {
protected:
    // The step hook has to be installed before Make, because Make ends with Run and Run drives its
    // steps through the hook.
    void SetUp() override
    {
        BoxFixture::SetUp();
        WindowSystem::SetStepHook(PageStep);
        Script() = PageMenu();
        Fill();
        page = Make(X256BitmapBrowser::kBitmapsPage);
    }
    // Rock (used by a view, a transparent first column), Sand (partial alpha, span rows), the shadow
    // Shade (a frame's shadow) and the true-colour Glow.
    void Fill()
    {
        // Entry i is (i, 255 - i, i / 2), so entry 7 is (7, 248, 3) and entry 9 is (9, 246, 4).
        // Paletted writes exactly these colours so that its files map straight onto the table.
        for (u32 i = 0; i < 256; ++i) c.colorTable.entries[i] = ColorTableEntry{u8(i), u8(255 - i), u8(i / 2)};
        std::vector<u8> rock = Solid(4, 3, 255, 7);
        // A row is 8 bytes (4 pixels x 2), so y * 8 is the first pixel of row y. Zeroing its alpha
        // and index gives the 3 fully transparent pixels that the crop case removes.
        for (u32 y = 0; y < 3; ++y) rock[y * 8] = rock[y * 8 + 1] = 0;  // a transparent first column
        c.AddBitmap("Rock", 0, rock.data(), 4, 3, 2, nullptr);
        std::vector<u8> sand = Solid(2, 2, 128, 9);
        c.AddBitmap("Sand", kBitmapPartialAlpha | kBitmapSpanRows, sand.data(), 2, 2, 2, nullptr);
        std::vector<u8> shade = Solid(3, 3, 255, 40);
        c.AddBitmap("Shade", kBitmapShadow, shade.data(), 3, 3, 2, nullptr);
        std::vector<u8> glow(5 * 5 * 8, 0xFF);
        // The true-colour bitmap uses 8 bytes per pixel: 5 x 5 x 8 = 200 bytes, all 0xFF.
        c.AddBitmap("Glow", kBitmapTrueColor, glow.data(), 5, 5, 8, nullptr);
        // Collection order is Rock 0, Sand 1, Shade 2, Glow 3. The bitmaps page lists Rock, Sand
        // and Glow as rows 0 to 2, so from Glow on, row index and collection index differ.
        Sequence* s = c.AddSequence("Walk");
        // Rock is used by a view and Shade by frame 0's shadow. The tests rely on these uses for
        // the white use colour, for replaced bitmaps staying attached, and for the view being
        // cleared when Rock is deleted.
        s->GetFrameView(0, 0).bitmap = c.bitmaps.data[0];
        s->GetFrame(0).shadowBitmap = c.bitmaps.data[2];
    }
    // A fresh collection for the next case of a table, nothing seen or counted yet.
    void Restart()
    {
        // The page keeps pointing at c, so Refresh has to follow the refill. The windows count is
        // deliberately not reset.
        c.Free();
        Fill();
        page->Refresh();
        Seen().clear();
        counter.changed = 0;
    }
    void TearDown() override
    {
        // The export tests store BitmapImportMappingMode, and resetting the prefs keeps that
        // remembered mode from reaching other tests.
        ResetPrefs();
        BoxFixture::TearDown();
    }
    X256BitmapBrowser* Make(u32 kind)
    {
        // The kind chooses the bitmaps page or the shadows page. Both signals feed the one
        // counter, so the counts add up across every page a test makes.
        X256BitmapBrowser* p = new X256BitmapBrowser(&c, WF_VISIBLE | WF_ENABLED, kind, nullptr);
        p->SetFrameXYWH(10, 10, 600, 400);
        p->changed.Connect<&Counter::OnChanged>(&counter);
        p->openWindowsChanged.Connect<&Counter::OnWindows>(&counter);
        Run();
        return p;
    }
    // SelectItem(nullptr, 0) clears the selection, and each row is then added with flag 1 in the
    // order given. Indexes are page rows, not collection indexes, and an empty list turns off the
    // Selected submenu.
    void SelectRows(X256BitmapBrowser* p, const std::vector<int>& rowsToSelect)
    {
        ListWindow* t = p->GetTable();
        t->SelectItem(nullptr, 0);
        for (int r : rowsToSelect) t->SelectItem(p->GetRows().data[r]->item, 1);
    }
    // Opens the context menu and chooses id; answers the menu's rows.
    std::vector<std::string> Choose(X256BitmapBrowser* p, s32 id, std::vector<int> answers = {},
                                    std::vector<std::string> inputs = {})
    {
        // Answers and inputs are queued before the menu opens, because the boxes they answer
        // appear during the Run below.
        for (int a : answers) Answers().push_back(a);
        for (const std::string& i : inputs) Script().inputs.push_back(i);
        Script().choose = id;
        Script().armed = true;
        p->OnContextMenu(Point{200, 200});
        Run();
        // These are the rows recorded by PageStep. If no popup appeared, the caller gets the
        // previous Choose's rows, since only PageStep clears them.
        return Script().rows;
    }
    std::string Label(X256BitmapBrowser* p) const
    {
        String s;
        p->GetCountLabel()->GetText(&s);
        return s.c_str();
    }
    // A paletted PNG whose colours are table entries 7 and 9.
    std::string Paletted(const char* name, u32 w, u32 h)
    {
        // Both palette colours equal table entries 7 and 9 exactly. Setting px[0] = 1 makes the
        // first pixel use the second palette colour, and every other pixel uses the first.
        Rgb palette[2] = {{7, 248, 3}, {9, 246, 4}};
        std::vector<u8> px(size_t(w) * h, 0);
        px[0] = 1;
        return Write(name, w, h, kImageIndexed, px.data(), palette, 2);
    }
    std::string Grey(const char* name, u32 w, u32 h, u8 value)
    {
        // An alpha-kind image whose pixels all hold value, except the first, which is 0. That 0 is
        // why replaced alphas and imported shadows start with a transparent pixel.
        std::vector<u8> px(size_t(w) * h, value);
        px[0] = 0;
        return Write(name, w, h, kImageAlpha, px.data());
    }
    Collection c;
    X256BitmapBrowser* page = nullptr;
    Counter counter;
};

bool Exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

}  // namespace

TEST_F(BitmapBrowser, RowsCountLabelAndUseColours)
{
    EXPECT_STREQ("X256BitmapBrowser", page->GetClassName());
    EXPECT_STREQ("Bitmaps", page->GetTitle());
    EXPECT_STREQ("Bitmaps Table", page->GetTable()->GetTitle());
    EXPECT_STREQ("Bitmaps Grid", page->GetGrid()->GetTitle());
    EXPECT_EQ(page->GetTable(), page->GetCurrentView());
    EXPECT_STREQ("Grid", page->GetToggleButton()->GetTitle());
    EXPECT_EQ("  3 Bitmaps:", Label(page));
    // Use colours: white 0xFFFFFFFF for Rock, which a view shows, and light grey 0xFFC0C0C0 for
    // the unused Sand and Glow.
    struct Row {
        const char *name, *bits, *format, *dims;
        u32 colour;
    } expect[] = {{"Rock", "8 bit", "RAW", "   4 x 3", 0xFFFFFFFFu},
                  {"Sand", "16 bit", "RLE", "   2 x 2", 0xFFC0C0C0u},
                  {"Glow", "32 bit", "RAW", "   5 x 5", 0xFFC0C0C0u}};
    ASSERT_EQ(3u, page->GetRows().count);
    ASSERT_EQ(3u, page->GetGrid()->GetItemCount());
    for (u32 i = 0; i < 3; ++i) {
        const BitmapRow* r = page->GetRows().data[i];
        EXPECT_STREQ(expect[i].name, r->name);
        EXPECT_STREQ(expect[i].bits, r->bits);
        EXPECT_STREQ(expect[i].format, r->format);
        EXPECT_STREQ(expect[i].dims, r->dimensions);
        // The row's list item and GetUseColour agree, and grid item i holds the same bitmap
        // pointer as row i.
        EXPECT_EQ(expect[i].colour, r->item->color);
        EXPECT_EQ(expect[i].colour, page->GetUseColour(i));
        EXPECT_EQ(r->bitmap, page->GetGrid()->items.data[i].userData);
    }
    // The name column takes the table's width less 170.
    EXPECT_EQ(u32(page->GetTable()->GetContentRect().Width() - 170), page->GetTable()->GetColumn(0)->width);

    // Shade is frame 0's shadow, so on the shadows page it is the one row and is white.
    X256BitmapBrowser* shadows = Make(X256BitmapBrowser::kShadowsPage);
    EXPECT_EQ("  1 Shadow:", Label(shadows));
    ASSERT_EQ(1u, shadows->GetRows().count);
    EXPECT_STREQ("Shade", shadows->GetRows().data[0]->name);
    EXPECT_EQ(0xFFFFFFFFu, shadows->GetUseColour(0));
    shadows->Close();

    Collection empty;
    // Kind 1 is passed directly, and with an empty collection the label uses the plural at zero.
    X256BitmapBrowser* none = new X256BitmapBrowser(&empty, WF_VISIBLE | WF_ENABLED, 1, nullptr);
    EXPECT_EQ("  0 Shadows:", Label(none));
    none->Close();
    // A bitmap a view starts using turns white at the next colour update.
    c.sequences.data[0]->GetFrameView(0, 0).bitmap = c.bitmaps.data[1];
    // Rock loses its only use when the view moves to Sand and turns grey; Sand gains that use and
    // turns white.
    page->UpdateUseColours();
    EXPECT_EQ(0xFFC0C0C0u, page->GetUseColour(0));
    EXPECT_EQ(0xFFFFFFFFu, page->GetUseColour(1));
}

TEST_F(BitmapBrowser, ContextMenuRowsFollowTheSelectionAndThePage)
{
    // Rows of the All Bitmaps submenu in order. The Selected submenu has the same rows under
    // another title, which renamed swaps in by keeping everything after the first from.size()
    // characters.
    const std::vector<std::string> allBitmaps = {
        "All Bitmaps", "All Bitmaps/Export", "All Bitmaps/Export Alpha", "All Bitmaps/Export Plate",
        "All Bitmaps/Export Alpha Plate", "All Bitmaps/Replace", "All Bitmaps/Replace Alpha",
        "All Bitmaps/Replace from Plate", "All Bitmaps/Replace Alpha from Plate", "All Bitmaps/Remove Alpha",
        "All Bitmaps/Format", "All Bitmaps/Format/Convert to RLE", "All Bitmaps/Format/Convert to RAW",
        "All Bitmaps/Crop Transparency", "All Bitmaps/Uncrop Transparency", "All Bitmaps/Delete"};
    auto off = [](std::vector<std::string> rows) {
        for (std::string& r : rows) r += " (off)";
        return rows;
    };
    auto renamed = [](std::vector<std::string> rows, const std::string& from, const std::string& to) {
        for (std::string& r : rows) r = to + r.substr(from.size());
        return rows;
    };
    auto join = [](std::initializer_list<std::vector<std::string>> parts) {
        std::vector<std::string> out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    const std::vector<std::string> adds = {"Add Bitmap(s) from File(s)", "Add Bitmap(s) from Plate"};
    // One selected: Rename and the singular submenu.
    SelectRows(page, {1});
    // Expected order: Rename (only when exactly one row is selected), the Selected submenu, the
    // All submenu, then the two add commands, which stay enabled in every case here.
    EXPECT_EQ(join({{"Rename"}, renamed(allBitmaps, "All Bitmaps", "Selected Bitmap"), allBitmaps, adds}),
              Choose(page, -2));
    SelectRows(page, {0, 2});
    EXPECT_EQ(join({renamed(allBitmaps, "All Bitmaps", "Selected Bitmaps"), allBitmaps, adds}), Choose(page, -2));
    SelectRows(page, {});
    // With nothing selected every Selected row is off, while the All submenu and the adds stay on.
    EXPECT_EQ(join({off(renamed(allBitmaps, "All Bitmaps", "Selected Bitmaps")), allBitmaps, adds}),
              Choose(page, -2));

    // The shadows page: Export, Replace and Delete only; an empty page has its all menu off.
    X256BitmapBrowser* shadows = Make(X256BitmapBrowser::kShadowsPage);
    SelectRows(shadows, {0});
    EXPECT_EQ((std::vector<std::string>{"Rename", "Selected Shadow", "Selected Shadow/Export", "Selected Shadow/Replace",
                                        "Selected Shadow/Delete", "All Shadows", "All Shadows/Export",
                                        "All Shadows/Replace", "All Shadows/Delete", "Add Shadow(s) from File(s)"}),
              Choose(shadows, -2));
    shadows->Close();
    Collection empty;
    // Kind 0 is the bitmaps page. With no bitmaps both submenus are off, but the add commands are
    // still on.
    X256BitmapBrowser* none = new X256BitmapBrowser(&empty, WF_VISIBLE | WF_ENABLED, 0, nullptr);
    EXPECT_EQ(join({off(renamed(allBitmaps, "All Bitmaps", "Selected Bitmaps")), off(allBitmaps), adds}),
              Choose(none, -2));
    none->Close();
    // Every Choose used -2, so no command ran and no changed signal fired.
    EXPECT_EQ(0, counter.changed);
}

TEST_F(BitmapBrowser, ContextMenuCommands)
{
    // The answers are button indexes for the boxes in order (0 confirms, 1 cancels), the inputs
    // are typed into input boxes, names is the whole collection afterwards, boxes is every box
    // text shown, and changed is the expected signal count.
    struct Case {
        const char* what;
        std::vector<int> rows;
        s32 id;
        std::vector<int> answers;
        std::vector<std::string> inputs;
        std::vector<std::string> names;
        std::vector<std::string> boxes;
        int changed;
    } cases[] = {
        {"delete two", {0, 2}, X256BitmapBrowser::kDelete, {0}, {}, {"Sand", "Shade"},
         {"Are you sure you want to remove the selected bitmaps?"}, 1},
        {"delete cancelled", {1}, X256BitmapBrowser::kDelete, {1}, {}, {"Rock", "Sand", "Shade", "Glow"},
         {"Are you sure you want to remove the selected bitmap?"}, 0},
        {"delete all", {}, X256BitmapBrowser::kDeleteAll, {0}, {}, {"Shade"},
         {"Are you sure you want to remove all bitmaps?"}, 1},
        {"crop the selected", {0, 1}, X256BitmapBrowser::kCrop, {0, 0}, {}, {"Rock", "Sand", "Shade", "Glow"},
         {"Are you sure you want to crop the selected bitmaps?", "1 bitmap was cropped (3 pixels removed)."}, 1},
        {"crop cancelled", {0}, X256BitmapBrowser::kCrop, {1}, {}, {"Rock", "Sand", "Shade", "Glow"},
         {"Are you sure you want to crop the selected bitmap?"}, 0},
        {"uncrop cancelled", {0}, X256BitmapBrowser::kUncrop, {1}, {"8"}, {"Rock", "Sand", "Shade", "Glow"}, {"8"}, 0},
        {"uncrop 0", {0}, X256BitmapBrowser::kUncrop, {0}, {"0"}, {"Rock", "Sand", "Shade", "Glow"},
         {"0", "Invalid size for uncropping."}, 0},
        {"uncrop 4097", {0}, X256BitmapBrowser::kUncrop, {0}, {"4097"}, {"Rock", "Sand", "Shade", "Glow"},
         {"4097", "Invalid size for uncropping."}, 0},
        {"uncrop letters", {0}, X256BitmapBrowser::kUncrop, {0}, {"big"}, {"Rock", "Sand", "Shade", "Glow"},
         {"big", "Invalid size for uncropping."}, 0},
        {"uncrop 8", {0, 1}, X256BitmapBrowser::kUncrop, {0}, {"8"}, {"Rock", "Sand", "Shade", "Glow"}, {"8"}, 1},
        {"to RAW", {1}, X256BitmapBrowser::kToRaw, {}, {}, {"Rock", "Sand", "Shade", "Glow"}, {}, 1},
        {"to RAW again changes nothing", {0}, X256BitmapBrowser::kToRaw, {}, {}, {"Rock", "Sand", "Shade", "Glow"},
         {}, 0},
        {"all to RLE", {}, X256BitmapBrowser::kToRleAll, {}, {}, {"Rock", "Sand", "Shade", "Glow"}, {}, 1},
        {"remove alpha", {}, X256BitmapBrowser::kRemoveAlphaAll, {}, {}, {"Rock", "Sand", "Shade", "Glow"}, {}, 1},
        {"nothing chosen", {0}, -2, {}, {}, {"Rock", "Sand", "Shade", "Glow"}, {}, 0},
    };
    // Each case restarts, so it begins from the four fixture bitmaps, an empty Seen list and a
    // changed count of zero.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Restart();
        // Rows are page positions. In "delete two", rows 0 and 2 are Rock and Glow, which leaves
        // Sand and Shade. "delete all" removes the three listed bitmaps and keeps the shadow
        // Shade.
        SelectRows(page, k.rows);
        Choose(page, k.id, k.answers, k.inputs);
        EXPECT_EQ(k.names, Names(c));
        // In the uncrop cases the typed size itself appears among the box texts. A size of 0, 4097
        // or letters adds the invalid-size box and changes nothing.
        EXPECT_EQ(k.boxes, Texts());
        EXPECT_EQ(k.changed, counter.changed);
        if (!strcmp(k.what, "crop the selected")) {
            // Rock's transparent first column is 3 rows x 1 column, which is the 3 pixels
            // reported, so its width drops from 4 to 3. Sand is alpha 128 everywhere and has
            // nothing to crop, so only 1 bitmap is counted.
            EXPECT_EQ(3, c.bitmaps.data[0]->width);
            EXPECT_EQ("   3 x 3", std::string(page->GetRows().data[0]->dimensions));
            // The result box has an empty title, while the first box seen, the confirmation,
            // offers Crop and Cancel.
            EXPECT_EQ("", Seen().back().title);
            EXPECT_EQ((std::vector<std::string>{"Crop", "Cancel"}), Seen().front().labels);
        }
        if (!strcmp(k.what, "uncrop 8")) {
            // Uncropping to 8 grows both selected bitmaps: Rock's width 4 and Sand's height 2 both
            // become 8.
            EXPECT_EQ(8, c.bitmaps.data[0]->width);
            EXPECT_EQ(8, c.bitmaps.data[1]->height);
            EXPECT_EQ("Enter Uncropped Size (pixels)", Seen().front().title);
            EXPECT_EQ((std::vector<std::string>{"Uncrop", "Cancel"}), Seen().front().labels);
        }
        if (!strcmp(k.what, "to RAW")) {
            // Converting Sand to RAW clears kBitmapSpanRows. The same command on the already RAW
            // Rock fires no changed signal.
            EXPECT_EQ(0, c.bitmaps.data[1]->flags & kBitmapSpanRows);
        }
        if (!strcmp(k.what, "all to RLE")) {
            EXPECT_TRUE(c.bitmaps.data[0]->flags & kBitmapSpanRows);
            EXPECT_FALSE(c.bitmaps.data[2]->flags & kBitmapSpanRows);  // a shadow: not listed here
        }
        if (!strcmp(k.what, "remove alpha")) {
            // Removing alpha clears kBitmapPartialAlpha and raises Sand's first alpha byte from
            // 128 to 255, and its bits column drops from 16 bit to 8 bit.
            EXPECT_EQ(0, c.bitmaps.data[1]->flags & kBitmapPartialAlpha);
            EXPECT_EQ(255, c.bitmaps.data[1]->pixels[0]);
            EXPECT_EQ("8 bit", std::string(page->GetRows().data[1]->bits));
        }
    }
}

TEST_F(BitmapBrowser, AnOpenBitmapWindowBlocksEveryCommandThatFreesOrReshapesIt)
{
    CollectionBitmap* rock = c.bitmaps.data[0];
    // Opening a window fires openWindowsChanged once, so windows is 1.
    page->OpenBitmapWindow(rock);
    Run();
    ASSERT_EQ(1u, page->GetOpenWindowCount());
    EXPECT_EQ(1, counter.windows);
    // Activating it again raises the same window.
    page->OpenBitmapWindow(rock);
    EXPECT_EQ(1u, page->GetOpenWindowCount());
    // Each refusal names the open bitmap and the action; uncrop uses the same "cropping." wording
    // as crop.
    const std::string refusal = "The bitmap \"Rock\" is currently open. Please close it before ";
    struct Case {
        s32 id;
        std::vector<int> answers;
        std::vector<std::string> inputs;
        std::vector<std::string> boxes;
    } cases[] = {
        {X256BitmapBrowser::kDelete, {0}, {}, {"Are you sure you want to remove the selected bitmaps?", refusal + "deleting."}},
        {X256BitmapBrowser::kCrop, {0}, {}, {"Are you sure you want to crop the selected bitmaps?", refusal + "cropping."}},
        {X256BitmapBrowser::kUncrop, {0}, {"16"}, {"16", refusal + "cropping."}},
        {X256BitmapBrowser::kReplace, {}, {}, {refusal + "replacing."}},
        {X256BitmapBrowser::kReplaceAlpha, {}, {}, {refusal + "replacing."}},
        {X256BitmapBrowser::kReplaceFromPlate, {}, {}, {refusal + "replacing."}},
    };
    u32 dialogs = FakeOsDialogCount();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        Seen().clear();
        // Sand and Rock are selected, and the open Rock among them is enough to refuse. Delete,
        // crop and uncrop show their confirmation or input box first, while the three replaces
        // refuse before any file dialog.
        SelectRows(page, {1, 0});
        Choose(page, k.id, k.answers, k.inputs);
        EXPECT_EQ(k.boxes, Texts());
        EXPECT_EQ("Error", Seen().back().title);
    }
    EXPECT_EQ(dialogs, FakeOsDialogCount());  // no file dialog was opened
    // Nothing was deleted, cropped or replaced: the names and Rock's width 4 are unchanged, and no
    // changed signal fired.
    EXPECT_EQ((std::vector<std::string>{"Rock", "Sand", "Shade", "Glow"}), Names(c));
    EXPECT_EQ(4, rock->width);
    EXPECT_EQ(0, counter.changed);

    // Closing the window lets the delete through.
    page->FindBitmapWindow(rock)->Close();
    Run();
    EXPECT_EQ(0u, page->GetOpenWindowCount());
    // Closing the window fires openWindowsChanged a second time.
    EXPECT_EQ(2, counter.windows);
    SelectRows(page, {0});
    Choose(page, X256BitmapBrowser::kDelete, {0});
    EXPECT_EQ((std::vector<std::string>{"Sand", "Shade", "Glow"}), Names(c));
    // Deleting Rock leaves the view that showed it with no bitmap.
    EXPECT_EQ(nullptr, c.sequences.data[0]->GetBitmap(0, 0));
}

// The page stands for its editor (which has a close box): a double click on a row opens the
// bitmap's window with the keyboard, and the release of the second click, over the row, does
// not take it back, so Ctrl+W closes the bitmap window and leaves the page.
TEST_F(BitmapBrowser, CtrlWInAWindowOpenedByADoubleClickClosesOnlyThatWindow)
{
    page->AddFlags(WF_CLOSEBOX);
    ListWindow* t = page->GetTable();
    Rect cell;
    ASSERT_TRUE(t->GetCellRect(page->GetRows().data[0]->item, 0, &cell, -1));
    Rect content = t->GetContentRect();
    // Four pixels into the first cell of row 0, vertically centred, in coordinates from the
    // table's content rect.
    MoveTo(content.left + cell.left + 4, content.top + (cell.top + cell.bottom) / 2);
    Press();
    Release();
    Run();
    // The second press and release follow 0.05 s later, so the pair is taken as a double click on
    // the same row.
    FakeOsAdvanceTime(0.05);
    Press();
    Release();
    Run();
    BitmapWindow* w = page->FindBitmapWindow(c.bitmaps.data[0]);
    ASSERT_TRUE(w);
    EXPECT_EQ(WindowSystem::GetFocus(), w);
    Key(LIBKEY_LEFT_CONTROL);
    // LIBKEY_A + ('W' - 'A') is the W key, tapped while left Control is held.
    Tap(LIBKEY_A + ('W' - 'A'));
    Key(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
    Run();
    // Two more steps let the close take effect before the windows are counted.
    RunSteps(2);
    EXPECT_EQ(0u, page->GetOpenWindowCount());
    // Only the bitmap window closed; the page itself is still open.
    EXPECT_NE(WS_CLOSED, page->GetState());
}

TEST_F(BitmapBrowser, TheWindowsCloseWithThePage)
{
    page->OpenBitmapWindow(c.bitmaps.data[0]);
    page->OpenBitmapWindow(c.bitmaps.data[1]);
    Run();
    ASSERT_EQ(2u, page->GetOpenWindowCount());
    BitmapWindow* w = page->FindBitmapWindow(c.bitmaps.data[1]);
    EXPECT_STREQ("Sand", w->GetTitle());
    // The pointer is cleared so that nothing later in the test uses the closed page.
    page->Close();
    page = nullptr;
    Run();
    u32 left = 0;
    // Counts the still-open windows in layer 0 titled Sand. A count of 0 shows that Sand's
    // BitmapWindow closed together with the page.
    for (Window* t = WindowSystem::GetLayerRoot(0)->GetFirstChild(); t; t = t->GetNextSibling())
        left += t->GetState() != WS_CLOSED && !strcmp(t->GetTitle(), "Sand");
    EXPECT_EQ(0u, left);
}

TEST_F(BitmapBrowser, ReplacingMatchesFilesByOrderOrByName)
{
    // These sizes differ from Rock's 4 x 3 and Sand's 2 x 2, so any replacement shows in width and
    // height. Rock.png and Sand.png match their bitmaps by name once the extension is set aside.
    std::string a = Paletted("first.png", 6, 2), b = Paletted("second.png", 3, 7);
    std::string rockFile = Paletted("Rock.png", 9, 9), sandFile = Paletted("Sand.png", 2, 5);
    struct Case {
        const char* what;
        s32 id;
        std::vector<int> rows;
        std::vector<std::string> files;
        s32 mode;
        std::vector<std::string> names;
        std::vector<std::pair<int, int>> sizes;  // of Rock and Sand afterwards (by list position)
        std::vector<std::string> boxes;
    } cases[] = {
        {"by order", X256BitmapBrowser::kReplace, {0, 1}, {a, b}, 0, {"first", "second", "Shade", "Glow"},
         {{6, 2}, {3, 7}}, {}},
        {"by order, one file short", X256BitmapBrowser::kReplace, {0, 1}, {a}, 0, {"Rock", "Sand", "Shade", "Glow"},
         {{4, 3}, {2, 2}}, {"1 bitmaps were selected, expected at least 2"}},
        {"by name, files in the other order", X256BitmapBrowser::kReplace, {0, 1}, {sandFile, rockFile}, 1,
         {"Rock", "Sand", "Shade", "Glow"}, {{9, 9}, {2, 5}}, {}},
        {"by name, a name unmatched", X256BitmapBrowser::kReplace, {0, 1}, {rockFile, a}, 1,
         {"Rock", "Sand", "Shade", "Glow"}, {{4, 3}, {2, 2}},
         {"The following bitmaps were not matched by name: Sand."}},
    };
    // Mode 0 replaces in order and takes the file names (first, second), while mode 1 matches by
    // name and keeps the names. Too few files or one unmatched name replaces nothing at all, so
    // Rock keeps 4 x 3 even though Rock.png matched.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Restart();
        SelectRows(page, k.rows);
        Answer(k.files, k.mode);
        Choose(page, k.id);
        EXPECT_EQ(k.names, Names(c));
        EXPECT_EQ(k.sizes[0].first, c.bitmaps.data[0]->width);
        EXPECT_EQ(k.sizes[0].second, c.bitmaps.data[0]->height);
        EXPECT_EQ(k.sizes[1].first, c.bitmaps.data[1]->width);
        EXPECT_EQ(k.sizes[1].second, c.bitmaps.data[1]->height);
        EXPECT_EQ(k.boxes, Texts());
        // changed fires exactly once when the replace goes through, and stays 0 whenever a box
        // reported a problem.
        EXPECT_EQ(k.boxes.empty() ? 1 : 0, counter.changed);
        // The file dialog is opened in every case, including the ones that end up refused.
        EXPECT_STREQ("Import replacement bitmaps", FakeOsLastDialog()->title.c_str());
    }
    // The replaced bitmap keeps its place in the views.
    EXPECT_EQ(c.bitmaps.data[0], c.sequences.data[0]->GetBitmap(0, 0));
    EXPECT_EQ(0u, FakeOsUnexpectedDialogCount());
}

TEST_F(BitmapBrowser, ReplacingAlphasExpectsTheAlphaSuffixAndListsUnmatchedNames)
{
    SelectRows(page, {0});
    // Mode 1 pairs "Rock alpha.png" with Rock by name. Grey makes every pixel 90 except a 0 first
    // pixel.
    Answer({Grey("Rock alpha.png", 4, 3, 90)}, 1);
    Choose(page, X256BitmapBrowser::kReplaceAlpha);
    EXPECT_STREQ("Import replacement alpha", FakeOsLastDialog()->title.c_str());
    EXPECT_EQ((std::vector<std::string>{}), Texts());
    CollectionBitmap* rock = c.bitmaps.data[0];
    // Byte 0 is pixel 0's alpha (0) and byte 2 is pixel 1's alpha (90). With 90 present, the
    // bitmap gains kBitmapPartialAlpha.
    EXPECT_EQ(0, rock->pixels[0]);
    EXPECT_EQ(90, rock->pixels[2]);
    EXPECT_TRUE(rock->flags & kBitmapPartialAlpha);
    EXPECT_EQ(1, counter.changed);

    // 25 bitmaps, none matched: 20 names, then the rest counted.
    std::vector<const char*> names;
    std::vector<std::string> owned;
    for (int i = 0; i < 25; ++i) owned.push_back("b" + std::to_string(i));
    for (const std::string& n : owned) names.push_back(n.c_str());
    String text;
    // With 25 names, b0 to b19 are written out and the remaining 5 are counted after the full
    // stop. With 2 names, no count is added.
    UnmatchedNamesText(names.data(), u32(names.size()), &text);
    EXPECT_STREQ("The following bitmaps were not matched by name: b0, b1, b2, b3, b4, b5, b6, b7, b8, b9, b10, b11, "
                 "b12, b13, b14, b15, b16, b17, b18, b19.(5 more)",
                 text.c_str());
    UnmatchedNamesText(names.data(), 2, &text);
    EXPECT_STREQ("The following bitmaps were not matched by name: b0, b1.", text.c_str());
}

TEST_F(BitmapBrowser, ExportsByNumberingAndByNameIntoTheChosenFolder)
{
    // By numbering: three bitmaps, PNG (filter 1), "Mode:" By Numbering.
    SelectRows(page, {});
    c.bitmaps.data[3]->flags &= ~kBitmapTrueColor;  // true colour cannot go to 8-bit files
    c.bitmaps.data[3]->bytesPerPixel = 2;
    // Numbered files count rows from 0 with four digits, so the three listed bitmaps give #0000 to
    // #0002; the shadow is not exported.
    Answer({dir.path}, 1, 0);
    Choose(page, X256BitmapBrowser::kExportAll);
    EXPECT_STREQ("Choose a destination folder", FakeOsLastDialog()->title.c_str());
    for (const char* f : {"bitmap #0000.png", "bitmap #0001.png", "bitmap #0002.png"})
        EXPECT_TRUE(Exists(dir / f)) << f;
    // 9 is neither of the modes tested, so reading 0 shows that the chosen mode was stored.
    u32 mode = 9;
    ASSERT_TRUE(GetPrefInt("BitmapImportMappingMode", &mode));
    EXPECT_EQ(0u, mode);

    // By name, alphas, BMP: " alpha" and the extension appended; unsafe names cleaned.
    strcpy(c.bitmaps.data[0]->name, "../up");
    strcpy(c.bitmaps.data[1]->name, "a/b");
    page->Refresh();
    SelectRows(page, {0, 1});
    Answer({dir.path}, 0, 1);
    Choose(page, X256BitmapBrowser::kExportAlpha);
    // "../up" is written as "_._up alpha.bmp" in the chosen folder, and nothing lands one level
    // up.
    EXPECT_TRUE(Exists(dir / "_._up alpha.bmp"));
    EXPECT_TRUE(Exists(dir / "a_b alpha.bmp"));
    EXPECT_FALSE(Exists(dir.path + "/../up alpha.bmp"));
    ASSERT_TRUE(GetPrefInt("BitmapImportMappingMode", &mode));
    EXPECT_EQ(1u, mode);

    // Two names that become one file name refuse the export.
    strcpy(c.bitmaps.data[1]->name, "a\\b");
    // "a\\b" and "a/b" both clean to "a_b", so export by name is refused with a single box and
    // writes no file.
    strcpy(c.bitmaps.data[0]->name, "a/b");
    page->Refresh();
    SelectRows(page, {0, 1});
    Seen().clear();
    Answer({dir.path}, 2, 1);
    Choose(page, X256BitmapBrowser::kExport);
    EXPECT_EQ((std::vector<std::string>{"Export by name is not possible because two or more of the selected bitmaps "
                                        "share the same name. Running the auto-rename function may be useful."}),
              Texts());
    // The file this export would have written does not exist.
    EXPECT_FALSE(Exists(dir / "a_b.tiff"));
    // The mode was offered as remembered.
    EXPECT_EQ(1u, FakeOsLastDialog()->options.data[1].defaultIndex);

    // One bitmap: the save dialog proposes its name.
    SelectRows(page, {2});
    // Row 2 is Glow, made 8-bit above. For a single bitmap the save dialog proposes its name.
    std::string one = dir / "single.png";
    Answer({one});
    Choose(page, X256BitmapBrowser::kExport);
    EXPECT_STREQ("Export Bitmap", FakeOsLastDialog()->title.c_str());
    EXPECT_STREQ("Glow", FakeOsLastDialog()->fileName.c_str());
    EXPECT_TRUE(Exists(one)) << ::testing::PrintToString(Texts());
    // No export in this test changed the collection.
    EXPECT_EQ(0, counter.changed);
}

// A bitmap that cannot be written does not stop the ones after it: every other file is
// written, and one box names the skipped bitmaps and unsaved files and says why.
TEST_F(BitmapBrowser, ExportingAllWritesEveryBitmapItCanAndNamesTheRestOnce)
{
    // Rock, Sand, the true-colour Glow, then two ordinary ones and a second true-colour one.
    std::vector<u8> px = Solid(2, 2, 255, 7);
    // The three new bitmaps follow Glow, which makes the rows Rock 0, Sand 1, Glow 2, Pebble 3,
    // Sun 4 and Stone 5.
    c.AddBitmap("Pebble", 0, px.data(), 2, 2, 2, nullptr);
    std::vector<u8> sun(2 * 2 * 4, 0x80);
    c.AddBitmap("Sun", kBitmapTrueColor, sun.data(), 2, 2, 4, nullptr);
    c.AddBitmap("Stone", 0, px.data(), 2, 2, 2, nullptr);
    page->Refresh();
    const char* skipped = "True-color bitmaps cannot be exported as 8-bit images. Not exported: Glow, Sun.";
    struct Case {
        s32 id;
        const char* numbered;
        std::vector<int> written;  // numbers of the files written
    } cases[] = {
        {X256BitmapBrowser::kExportAll, "bitmap", {0, 1, 3, 5}},
        {X256BitmapBrowser::kExportAlphaAll, "alpha", {0, 1, 3, 5}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.numbered);
        Seen().clear();
        Answer({dir.path}, 1, 0);  // PNG, By Numbering
        Choose(page, k.id);
        // File numbers follow row positions, so the skipped true-colour Glow and Sun leave gaps at
        // 2 and 4 instead of the rest being renumbered.
        for (int i = 0; i < 6; ++i) {
            std::string f = dir / FormatString("%s #%04d.png", k.numbered, i).c_str();
            const bool expected = std::count(k.written.begin(), k.written.end(), i) != 0;
            EXPECT_EQ(expected, Exists(f)) << f;
        }
        // Both skipped names go into one box, and the text is the same for bitmap and alpha
        // exports.
        EXPECT_EQ(std::vector<std::string>{skipped}, Texts());
    }

    // A file that cannot be saved (a folder stands in its way) is named too; the rest are written.
    TempFolder other;
    // A directory with the second file's name makes that one save fail while the others are
    // written.
    ASSERT_EQ(0, mkdir((other / "bitmap #0001.png").c_str(), 0755));
    Seen().clear();
    Answer({other.path}, 1, 0);
    Choose(page, X256BitmapBrowser::kExportAll);
    for (int i : {0, 3, 5}) EXPECT_TRUE(Exists(other / FormatString("bitmap #%04d.png", i).c_str())) << i;
    // The save failure is appended to the same box after a newline rather than shown as a second
    // box.
    EXPECT_EQ(std::vector<std::string>{std::string(skipped) + "\nThe images could not be saved: bitmap #0001.png."},
              Texts());
    EXPECT_EQ(0, counter.changed);
}

TEST_F(BitmapBrowser, PlatesExportAndReplaceOnlyWithTheRightCellCount)
{
    // The collection name gives the proposed file name "Rocks plate".
    strcpy(c.name, "Rocks");
    SelectRows(page, {0, 1});
    std::string plate = dir / "pair plate.png";
    Answer({plate});
    // Rock and Sand become a plate with two cells.
    Choose(page, X256BitmapBrowser::kExportPlate);
    EXPECT_STREQ("Export Plate", FakeOsLastDialog()->title.c_str());
    EXPECT_STREQ("Rocks plate", FakeOsLastDialog()->fileName.c_str());
    ASSERT_TRUE(Exists(plate)) << ::testing::PrintToString(Texts());

    // Three selected, two cells: refused, nothing added or lost.
    SelectRows(page, {0, 1, 2});
    Answer({plate});
    // Three bitmaps selected against two cells: refused, with both counts in the message.
    Choose(page, X256BitmapBrowser::kReplaceFromPlate);
    EXPECT_EQ((std::vector<std::string>{"Number of images in plate (2) does not match the expected value of 3."}),
              Texts());
    EXPECT_EQ((std::vector<std::string>{"Rock", "Sand", "Shade", "Glow"}), Names(c));

    // Two selected in the other order: each takes its cell, names and places kept.
    Seen().clear();
    counter.changed = 0;
    // Glow is selected before Sand, yet Sand takes the first cell (Rock's, width 4) and Glow the
    // second (Sand's, width 2). Cells are matched in list order, not selection order.
    SelectRows(page, {2, 1});
    Answer({plate});
    Choose(page, X256BitmapBrowser::kReplaceFromPlate);
    EXPECT_EQ((std::vector<std::string>{}), Texts());
    EXPECT_EQ((std::vector<std::string>{"Rock", "Sand", "Shade", "Glow"}), Names(c));
    EXPECT_EQ(4, c.bitmaps.data[1]->width);  // Sand has Rock's cell
    EXPECT_EQ(2, c.bitmaps.data[3]->width);  // Glow has Sand's cell
    // Glow turns from true colour into a 2-byte-per-pixel bitmap along with its cell.
    EXPECT_EQ(2, c.bitmaps.data[3]->bytesPerPixel);
    EXPECT_EQ(1, counter.changed);

    // A plate with an empty cell (a true-colour bitmap's slot) is refused and its bitmaps go
    // again.
    std::vector<u8> clear(2 * 2 * 8, 0xFF);
    // Clear is true colour, so its cell in the exported plate is empty. The rows are now Rock,
    // Sand, Glow and Clear, so selecting 0 and 3 exports Rock and Clear.
    c.AddBitmap("Clear", kBitmapTrueColor, clear.data(), 2, 2, 8, nullptr);
    page->Refresh();
    SelectRows(page, {0, 3});
    std::string gap = dir / "gap plate.png";
    Answer({gap});
    Choose(page, X256BitmapBrowser::kExportPlate);
    ASSERT_TRUE(Exists(gap));
    Seen().clear();
    counter.changed = 0;
    SelectRows(page, {0, 1});
    Answer({gap});
    // Replacing Rock and Sand from that plate refuses the whole replace: the names stay and
    // changed stays 0.
    Choose(page, X256BitmapBrowser::kReplaceFromPlate);
    EXPECT_EQ((std::vector<std::string>{
                  "The replace could not be performed because a bitmap in the plate contains no pixels."}),
              Texts());
    EXPECT_EQ((std::vector<std::string>{"Rock", "Sand", "Shade", "Glow", "Clear"}), Names(c));
    EXPECT_EQ(0, counter.changed);
    // Clear is deleted so that the add below starts from the four fixture bitmaps.
    c.DeleteBitmap(c.bitmaps.data[4]);
    page->Refresh();

    // Adding from the plate appends its cells.
    Answer({plate});
    Choose(page, X256BitmapBrowser::kAddFromPlate);
    // The two-cell plate adds 2 bitmaps, for 6 in the collection and 5 listed, since Shade is a
    // shadow. The cells are named after the file with a #0000-style number.
    EXPECT_EQ(6u, c.GetBitmapCount());
    EXPECT_STREQ("pair plate #0000", c.bitmaps.data[4]->name);
    EXPECT_EQ("  5 Bitmaps:", Label(page));
}

TEST_F(BitmapBrowser, ShadowsComeFromGreyscaleImages)
{
    X256BitmapBrowser* shadows = Make(X256BitmapBrowser::kShadowsPage);
    std::string dark = Grey("Dark.png", 3, 2, 77);
    // The colour image is refused, and Dark, although greyscale, is not added either: the count
    // stays 4.
    Answer({dark, Paletted("colour.png", 2, 2)});
    Choose(shadows, X256BitmapBrowser::kAddFromFiles);
    EXPECT_STREQ("Import Shadows", FakeOsLastDialog()->title.c_str());
    EXPECT_EQ((std::vector<std::string>{"'colour.png': The image is not 8-bit greyscale."}), Texts());
    EXPECT_EQ(4u, c.GetBitmapCount());

    Seen().clear();
    Answer({dark});
    Choose(shadows, X256BitmapBrowser::kAddFromFiles);
    ASSERT_EQ(5u, c.GetBitmapCount());
    CollectionBitmap* s = c.bitmaps.data[4];
    EXPECT_STREQ("Dark", s->name);
    // The flags are exactly kBitmapShadow. The grey 0 of pixel 0 becomes alpha 0 with index 0, and
    // 77 becomes alpha 255 with index 77.
    EXPECT_EQ(kBitmapShadow, s->flags);
    EXPECT_EQ(2, s->bytesPerPixel);
    EXPECT_EQ((std::vector<u8>{0, 0, 255, 77}), std::vector<u8>(s->pixels, s->pixels + 4));
    EXPECT_EQ("  2 Shadows:", Label(shadows));

    // Replacing the frame's shadow keeps the frame pointing at it.
    SelectRows(shadows, {0});
    // Row 0 of the shadows page is Shade (collection index 2). Replacing it with mode 0 takes the
    // file's name.
    Answer({dark}, 0);
    Choose(shadows, X256BitmapBrowser::kReplace);
    EXPECT_STREQ("Import replacement shadow", FakeOsLastDialog()->title.c_str());
    CollectionBitmap* replaced = c.bitmaps.data[2];
    EXPECT_STREQ("Dark", replaced->name);
    // The shadow is replaced in place: frame 0's shadowBitmap is still the same pointer, now named
    // Dark.
    EXPECT_EQ(replaced, c.sequences.data[0]->GetFrame(0).shadowBitmap);
    shadows->Close();
}

TEST_F(BitmapBrowser, RowsReorderByDragAndRenameInPlaceOrByBox)
{
    ListWindow* t = page->GetTable();
    // Glow (row 2) dropped on row 0 goes first; Rock dropped past the last row goes after the
    // last listed bitmap (the shadow is not listed).
    page->OnRowDropped(page->GetRows().data[2]->item, 0);
    EXPECT_EQ((std::vector<std::string>{"Glow", "Rock", "Sand", "Shade"}), Names(c));
    // The current item follows the moved bitmap.
    EXPECT_STREQ("Glow", static_cast<BitmapRow*>(t->GetCurrentItem()->userData)->name);
    // After the first drop the rows are Glow, Rock and Sand, so row 1 is Rock and target 3 lies
    // past the last row.
    page->OnRowDropped(page->GetRows().data[1]->item, 3);
    EXPECT_EQ((std::vector<std::string>{"Glow", "Sand", "Rock", "Shade"}), Names(c));
    // Each drop that moves something fires changed once.
    EXPECT_EQ(2, counter.changed);
    // A drop where it already is changes nothing.
    page->OnRowDropped(page->GetRows().data[0]->item, 0);
    EXPECT_EQ(2, counter.changed);

    // In the table, the name is edited in place.
    SelectRows(page, {0});
    FakeOsEndStep();  // the field's first step
    for (const char* p = "Flare"; *p; ++p) FakeOsChar(u8(*p), 0);
    FakeOsEndStep();
    Tap(LIBKEY_ENTER);
    FakeOsEndStep();
    // After the typed name and Enter, RenameSelected gives row 0 (Glow) the name Flare in both the
    // collection and the row, and keeps its item current.
    page->RenameSelected();
    EXPECT_STREQ("Flare", c.bitmaps.data[0]->name);
    EXPECT_STREQ("Flare", page->GetRows().data[0]->name);
    EXPECT_EQ(page->GetRows().data[0]->item, t->GetCurrentItem());
    EXPECT_EQ(3, counter.changed);
    // Set back to 2 so that the grid rename below can be seen to add exactly one.
    counter.changed = 2;

    // In the grid, rename asks with a box.
    page->ToggleView();
    Run();
    page->GetGrid()->ClearSelection();
    page->GetGrid()->Select(1);
    // Answer 0 confirms the name box, which holds the queued input Dune; the selected grid item 1
    // is Sand.
    Choose(page, X256BitmapBrowser::kRename, {0}, {"Dune"});
    EXPECT_EQ("Enter Bitmap Name", Seen().back().title);
    EXPECT_STREQ("Dune", c.bitmaps.data[1]->name);
    EXPECT_STREQ("Dune", page->GetRows().data[1]->name);
    EXPECT_EQ(3, counter.changed);
    // Cancel keeps the name.
    page->GetGrid()->Select(1);
    // Answer 1 cancels, and the typed "Other" is discarded.
    Choose(page, X256BitmapBrowser::kRename, {1}, {"Other"});
    EXPECT_STREQ("Dune", c.bitmaps.data[1]->name);
    // Back in the table, the grid's selection carries over.
    page->GetGrid()->ClearSelection();
    page->GetGrid()->Select(2);
    page->ToggleView();
    Run();
    ScopedDynArray<CollectionBitmap*> selected;
    // After the reorder, grid item 2 is Rock, and it is the one selection carried over into the
    // table.
    page->GetSelection(&selected);
    ASSERT_EQ(1u, selected.count);
    EXPECT_EQ(c.bitmaps.data[2], selected.data[0]);
}

TEST_F(BitmapBrowser, DragsCarryOneLargeImageOrSeveralSmallOnes)
{
    page->ToggleView();
    GridWindow* g = page->GetGrid();
    g->ClearSelection();
    // With no selection there is no payload.
    EXPECT_EQ(nullptr, page->MakeDragPayload());
    g->Select(0);  // Rock, 4 x 3
    Window::DragDropData* one = page->MakeDragPayload();
    ASSERT_NE(nullptr, one);
    EXPECT_EQ(u32(kDragColorBitmap), one->typeId);
    BitmapDDData* d = static_cast<BitmapDDData*>(one);
    EXPECT_EQ(c.bitmaps.data[0], d->bitmap);
    // Dragged alone, Rock's 4 x 3 comes out as 96 x 72.
    EXPECT_EQ(96, d->width);
    EXPECT_EQ(72, d->height);
    delete one;
    // Glow is added to the grid selection, so Rock and Glow are dragged together.
    g->Select(2);  // Glow, 5 x 5
    Window::DragDropData* several = page->MakeDragPayload();
    ASSERT_EQ(u32(kDragBitmapGrid), several->typeId);
    BitmapGridDDData* grid = static_cast<BitmapGridDDData*>(several);
    ASSERT_EQ(2u, grid->items.count);
    // Among several the images are smaller: Rock is 48 x 36 and Glow is 48 high, so the longer
    // side is 48 here against 96 alone.
    EXPECT_EQ(48, grid->items.data[0]->width);
    EXPECT_EQ(36, grid->items.data[0]->height);
    EXPECT_EQ(48, grid->items.data[1]->height);
    EXPECT_EQ(0u, grid->fromSequence);
    delete several;

    X256BitmapBrowser* shadows = Make(X256BitmapBrowser::kShadowsPage);
    shadows->ToggleView();
    shadows->GetGrid()->Select(0);
    Window::DragDropData* shadow = shadows->MakeDragPayload();
    // The shadows page gives its payload the shadow type.
    EXPECT_EQ(u32(kDragShadowBitmap), shadow->typeId);
    delete shadow;
    shadows->Close();
}

namespace {

// While a replacement asks its question, every grid cell must still show a bitmap of the
// collection: the box redraws the page under it.
struct GridWatch {
    // Set for each case and reset to empty afterwards. With a null page, WatchingStep checks
    // nothing.
    const Collection* collection = nullptr;
    const X256BitmapBrowser* page = nullptr;
    // boxes rises on every step during which a modal message box is up. stale counts grid cells
    // and rows whose bitmap IndexOfBitmap no longer finds in the collection.
    u32 boxes = 0, stale = 0;
};

GridWatch& Watch()
{
    static GridWatch w;
    return w;
}

// Does its check first, then hands over to PageStep, so menus, inputs and box answers work as in
// the other tests.
int WatchingStep()
{
    GridWatch& w = Watch();
    if (w.page && mbtest::ModalMessageBox()) {
        ++w.boxes;
        const GridWindow* g = w.page->GetGrid();
        for (u32 i = 0; i < g->GetItemCount(); ++i)
            if (w.collection->IndexOfBitmap(static_cast<CollectionBitmap*>(g->items.data[i].userData)) < 0) ++w.stale;
        for (const BitmapRow* r : w.page->GetRows())
            if (w.collection->IndexOfBitmap(r->bitmap) < 0) ++w.stale;
    }
    return PageStep();
}

}  // namespace

TEST_F(BitmapBrowser, AReplacementThatAsksAQuestionLeavesNoFreedBitmapInTheGrid)
{
    page->ToggleView();
    ASSERT_EQ(page->GetGrid(), page->GetCurrentView());
    // The second file's colours are not in the table: it asks whether to replace the table.
    Rgb foreign[2] = {{200, 10, 10}, {201, 11, 12}};
    // Every pixel uses palette entry 1 (201, 11, 12). Since table entry i is (i, 255 - i, i / 2),
    // neither palette colour matches any entry.
    std::vector<u8> px(6, 1);
    std::string odd = Write("Odd.png", 3, 2, kImageIndexed, px.data(), foreign, 2);
    // Answer 1 cancels and answer 0 replaces; each run restarts from the fixture collection.
    for (int answer : {1, 0}) {
        SCOPED_TRACE(answer ? "Cancel" : "Replace");
        Restart();
        // The two toggles leave the grid as the current view again after Restart.
        page->ToggleView();
        page->ToggleView();
        ScopedDynArray<CollectionBitmap*> list;
        list.Push(c.bitmaps.data[0]);
        list.Push(c.bitmaps.data[1]);
        FileRecord first(Paletted("First.png", 2, 2).c_str()), second(odd.c_str());
        ScopedDynArray<FileRecord*> files;
        files.Push(&first);
        files.Push(&second);
        Watch() = GridWatch{&c, page, 0, 0};
        WindowSystem::SetStepHook(WatchingStep);
        Answers().push_back(answer);
        // Mode 0 with kReplaceColour: First.png goes to Rock and Odd.png to Sand, and the question
        // comes only for Odd.png.
        page->MatchReplacements(files, 0, list, "", X256BitmapBrowser::kReplaceColour);
        Run();
        WindowSystem::SetStepHook(PageStep);
        // The box was up during one step, and during it no grid cell or row held a bitmap missing
        // from the collection.
        EXPECT_EQ(1u, Watch().boxes);
        EXPECT_EQ(0u, Watch().stale);
        Watch() = GridWatch{};
        // Rock is replaced by First either way; Sand is replaced by Odd only when the answer is
        // Replace.
        EXPECT_STREQ("First", c.bitmaps.data[0]->name);
        EXPECT_STREQ(answer ? "Sand" : "Odd", c.bitmaps.data[1]->name);
        std::vector<std::string> rows;
        for (const BitmapRow* r : page->GetRows()) rows.push_back(r->name);
        EXPECT_EQ((std::vector<std::string>{"First", answer ? "Sand" : "Odd", "Glow"}), rows);
    }
}

TEST_F(BitmapBrowser, AShadowImageTooLargeForABitmapSaysSo)
{
    X256BitmapBrowser* shadows = Make(X256BitmapBrowser::kShadowsPage);
    // A grey image 65536 pixels wide is refused as too large, both when adding and when replacing.
    std::string wide = Grey("Wide.png", 65536, 1, 9);
    std::string dark = Grey("Dark.png", 3, 2, 77);
    Answer({wide});
    Choose(shadows, X256BitmapBrowser::kAddFromFiles);
    EXPECT_EQ((std::vector<std::string>{"'Wide.png': The image is too large for a bitmap."}), Texts());
    EXPECT_EQ(4u, c.GetBitmapCount());
    // Replacing with it leaves the shadow as it was.
    Seen().clear();
    SelectRows(shadows, {0});
    Answer({wide}, 0);
    Choose(shadows, X256BitmapBrowser::kReplace);
    EXPECT_EQ((std::vector<std::string>{"'Wide.png': The image is too large for a bitmap."}), Texts());
    // The shadow keeps its name and its width of 3.
    EXPECT_STREQ("Shade", c.bitmaps.data[2]->name);
    EXPECT_EQ(3u, c.bitmaps.data[2]->width);
    shadows->Close();
}
