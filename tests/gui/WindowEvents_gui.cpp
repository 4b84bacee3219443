// Event delivery through the real window system behind the fake OS backend: routing from the
// root down, keys bubbling, global keys, focus and tab rings, double clicks, the event ring
// and screen resizes.
#include <functional>

#include "WindowTestSupport.h"

using namespace wtest;

namespace {

class WindowEvents : public WindowFixture {
protected:
    void SetUp() override
    {
        WindowFixture::SetUp();
        FakeOsSetTime(100.0);
        top = new Probe(kFramed, nullptr, "T");
        top->SetFrameXYWH(100, 100, 300, 300);  // content {104,130,396,396}
        mid = new Probe(WF_VISIBLE, top, "M");
        mid->SetFrameXYWH(0, 0, 200, 200);  // {104,130,304,330}
        leaf = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "L");
        leaf->SetFrameXYWH(10, 10, 50, 50);  // {114,140,164,190}
        top->logRouting = mid->logRouting = 1;
        Log().clear();
    }
    Probe* top;
    Probe* mid;
    Probe* leaf;
};

TEST_F(WindowEvents, AncestorsSeeAMouseEventFromTheRootDownBeforeTheTarget)
{
    Click(120, 150);
    Run();
    std::vector<std::string> seen;
    for (const std::string& s : Log())
        if (s.find("sees 2") != std::string::npos || s.find("press") != std::string::npos ||
            s.find("release") != std::string::npos)
            seen.push_back(s);
    std::vector<std::string> expected = {"T:sees 2", "M:sees 2", "L:press 120,150 b0",
                                         "T:sees 2", "M:sees 2", "L:release 120,150 b0"};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(WindowSystem::GetHovered(), leaf);
}

TEST_F(WindowEvents, AnAncestorThatTakesTheEventStopsIt)
{
    mid->takeAll = 1;
    Click(120, 150);
    Run();
    EXPECT_TRUE(LogFor("L:press").empty());
    EXPECT_TRUE(LogFor("L:release").empty());
}

TEST_F(WindowEvents, KeysGoToTheFocusAndBubbleUpUntilTaken)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    mid->takeKeys = 1;
    Log().clear();
    Key(LIBKEY_A);
    Run();
    std::vector<std::string> keys;
    for (const std::string& s : Log())
        if (s.find(":key") != std::string::npos) keys.push_back(s);
    EXPECT_EQ(keys, (std::vector<std::string>{"L:key 65 1 m0", "M:key 65 1 m0"}));
}

TEST_F(WindowEvents, AHeldKeyRepeatsWithTheRepeatModifier)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    Key(LIBKEY_A, LIBACTION_PRESS);
    Key(LIBKEY_A, LIBACTION_REPEAT);
    Key(LIBKEY_LEFT_SHIFT, LIBACTION_PRESS);
    Key(LIBKEY_A, LIBACTION_REPEAT);
    Key(LIBKEY_A, LIBACTION_RELEASE);
    Run();
    std::vector<std::string> l = LogFor("L:key 65");
    EXPECT_EQ(l, (std::vector<std::string>{"L:key 65 1 m0", "L:key 65 1 m16", "L:key 65 1 m17", "L:key 65 0 m1"}));
    EXPECT_EQ(WindowSystem::GetModifiers(), u32(MOD_SHIFT));
}

TEST_F(WindowEvents, CtrlKeysSetBothCtrlBits)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    Key(LIBKEY_RIGHT_CONTROL);
    Key(LIBKEY_A);
    Run();
    EXPECT_TRUE(LogHas("L:key 65 1 m12"));
    EXPECT_TRUE(WindowSystem::IsKeyDown(KEY_CTRL));
}

TEST_F(WindowEvents, ACloseShortcutClosesTheWindowWithACloseBox)
{
    top->AddFlags(WF_CLOSEBOX);
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Key(LIBKEY_LEFT_CONTROL);
    Key(LIBKEY_A + ('W' - 'A'));
    Run();
    EXPECT_TRUE(LogHas("T:canclose 1"));
    EXPECT_EQ(Layer0()->GetChildCount(), 0u);
}

TEST_F(WindowEvents, ClickingFocusesAndBringsTheTopLevelWindowToFront)
{
    Probe* other = new Probe(kFramed, nullptr, "O");
    other->SetFrameXYWH(500, 100, 200, 200);
    EXPECT_EQ(Layer0()->GetFirstChild(), other);
    Click(120, 150);
    Run();
    EXPECT_EQ(Layer0()->GetFirstChild(), top);
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);
    EXPECT_TRUE(LogHas("L:focus 1"));
}

// A double click that opens a window leaves the button's release to the window under the
// pointer, which is still the one clicked: the new window keeps the keyboard, so Ctrl+W closes
// it and not the window the click came from.
TEST_F(WindowEvents, OnlyAPressTakesTheFocusNotTheReleaseThatFollows)
{
    top->AddFlags(WF_CLOSEBOX);
    MoveTo(120, 150);
    Press();
    Run();
    ASSERT_EQ(WindowSystem::GetFocus(), leaf);
    Probe* opened = new Probe(kFramed | WF_CLOSEBOX | WF_FOCUSABLE, nullptr, "N");
    opened->SetFrameXYWH(500, 100, 200, 200);
    Window::SetFocus(opened, FOCUS_PROGRAM);
    Log().clear();
    Release();
    Run();
    EXPECT_EQ(LogFor("L:release").size(), 1u);
    EXPECT_EQ(WindowSystem::GetFocus(), opened);
    EXPECT_EQ(Layer0()->GetFirstChild(), opened);
    Key(LIBKEY_LEFT_CONTROL);
    Key(LIBKEY_A + ('W' - 'A'));
    Run();
    EXPECT_TRUE(LogHas("N:canclose 1"));
    EXPECT_FALSE(LogHas("T:canclose 1"));
    EXPECT_EQ(Layer0()->GetChildCount(), 1u);
    EXPECT_EQ(Layer0()->GetFirstChild(), top);
}

TEST_F(WindowEvents, AFocusChangeMaySwallowTheClickThatCausedIt)
{
    leaf->focusAnswer = FOCUS_SWALLOW;
    Click(120, 150);
    Run();
    EXPECT_TRUE(LogHas("L:focus 1"));
    EXPECT_TRUE(LogFor("L:press").empty());
    Log().clear();
    Click(120, 150);
    FakeOsAdvanceTime(1.0);
    Run();
    EXPECT_EQ(LogFor("L:press").size(), 1u);
}

TEST_F(WindowEvents, FocusGoesToTheRememberedChildOfAWindowThatCannotTakeIt)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Probe* other = new Probe(WF_VISIBLE | WF_FOCUSABLE, nullptr, "O");
    Window::SetFocus(other, FOCUS_PROGRAM);
    EXPECT_TRUE(LogHas("L:blur"));
    Window::SetFocus(top, FOCUS_PROGRAM);
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);
    EXPECT_TRUE(leaf->IsFocused());
}

// A window hidden inside its top-level window takes neither the focus nor the keys, whether
// it was never shown, sits in a hidden panel or was hidden after it took the focus: the user
// would not see what the keys change (a dialog's hidden list once took the arrow keys, and the
// row it moved to was saved).
TEST_F(WindowEvents, AHiddenWindowTakesNeitherTheFocusNorTheKeys)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Probe* never = new Probe(WF_ENABLED | WF_FOCUSABLE, mid, "H");
    Probe* box = new Probe(WF_VISIBLE | WF_ENABLED, mid, "X");  // the panel alone inside it
    Probe* panel = new Probe(WF_ENABLED, box, "P");
    Probe* inside = new Probe(WF_VISIBLE | WF_ENABLED | WF_FOCUSABLE, panel, "I");
    for (Window* hidden : {static_cast<Window*>(never), static_cast<Window*>(inside)}) {
        Window::SetFocus(hidden, FOCUS_PROGRAM);
        EXPECT_EQ(WindowSystem::GetFocus(), leaf) << static_cast<Probe*>(hidden)->Name();
    }
    // The window that remembers a hidden child as its focus does not hand the focus down to it.
    ASSERT_EQ(mid->focusChild, never) << "a focusable child is remembered as it is added";
    Window::SetFocus(mid, FOCUS_PROGRAM);
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);
    // Tab passes over a window in a hidden panel.
    Probe* after = new Probe(WF_VISIBLE | WF_ENABLED | WF_FOCUSABLE, mid, "A");
    SetTabOrder(leaf, inside, after, (Window*)nullptr);
    Tap(LIBKEY_TAB);
    Run();
    EXPECT_EQ(WindowSystem::GetFocus(), after);

    // A focus whose panel is put away: the keys go to the nearest shown window around it.
    panel->SetVisible(1);
    Window::SetFocus(inside, FOCUS_PROGRAM);
    ASSERT_EQ(WindowSystem::GetFocus(), inside);
    panel->SetVisible(0);
    Log().clear();
    Key(LIBKEY_A);
    Run();
    EXPECT_TRUE(LogFor("I:key").empty()) << "the hidden window took a key";
    EXPECT_EQ(LogFor("X:key").size(), 1u) << "the shown window around it takes the key";
    EXPECT_TRUE(LogFor("H:key").empty());
}

TEST_F(WindowEvents, FocusLostIsSignalledWithTheReason)
{
    struct Listener : has_slots<void> {
        int reason = -1;
        void OnLost(int r) { reason = r; }
    } listener;
    leaf->focusLost.Connect<&Listener::OnLost>(&listener);
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Probe* other = new Probe(WF_VISIBLE | WF_FOCUSABLE, nullptr, "O");
    Window::SetFocus(other, FOCUS_TAB);
    EXPECT_EQ(listener.reason, int(FOCUS_TAB));
}

// A field that refuses what it holds when it loses the focus opens an error box, which takes
// the focus while the field still has it: the field is told once, not again for the box (that
// recursion showed box after box until the stack ran out).
TEST_F(WindowEvents, AFocusLostHandlerThatMovesTheFocusIsNotToldAgain)
{
    Probe* box = new Probe(WF_VISIBLE | WF_FOCUSABLE, nullptr, "B");
    struct Listener : has_slots<void> {
        Window* box = nullptr;
        int told = 0;
        void OnLost(int)
        {
            if (++told < 5) Window::SetFocus(box, FOCUS_PROGRAM);
        }
    } listener;
    listener.box = box;
    leaf->focusLost.Connect<&Listener::OnLost>(&listener);
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Probe* other = new Probe(WF_VISIBLE | WF_FOCUSABLE, nullptr, "O");
    Window::SetFocus(other, FOCUS_TAB);
    EXPECT_EQ(1, listener.told);
    EXPECT_EQ(other, WindowSystem::GetFocus());
    // Once it has lost the focus, the field is told again the next time.
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Window::SetFocus(other, FOCUS_PROGRAM);
    EXPECT_EQ(2, listener.told);
}

// A field holding what it cannot take refuses to let the focus go when the user moves it (a
// click, Tab) and lets it go when the program moves it; the refusal may show a box first,
// which takes the focus for a while and gives it back.
class Keeper : public Probe {
public:
    Keeper(Window* parent, Window* box) noexcept : Probe(WF_VISIBLE | WF_FOCUSABLE, parent, "K"), box(box) {}
    void FocusLost(Window* newFocus, u32 reason) override
    {
        Note("lost " + std::to_string(reason));
        if (!refuse || reason == FOCUS_PROGRAM) return Probe::FocusLost(newFocus, reason);
        if (box) {
            Window::SetFocus(box, FOCUS_PROGRAM);
            Window::SetFocus(this, FOCUS_PROGRAM);
        }
        Window::KeepFocus();
    }
    int refuse = 1;
    Window* box;
};

TEST_F(WindowEvents, KeepFocusHoldsTheFocusAgainstTheUserOnlyAndSpendsTheEventThatMovedIt)
{
    Probe* box = new Probe(WF_VISIBLE | WF_FOCUSABLE, nullptr, "B");
    box->SetFrameXYWH(600, 100, 50, 50);
    Keeper* keeper = new Keeper(mid, nullptr);
    keeper->SetFrameXYWH(100, 10, 50, 50);  // {204,140,254,190}
    SetTabOrder(keeper, leaf, (Window*)nullptr);
    struct Case {
        const char* what;
        Window* box;
        std::function<FocusAnswer()> move;
    } cases[] = {
        {"Tab", nullptr, [] { return Window::SetFocus(WindowSystem::GetFocus()->GetTabNext(), FOCUS_TAB); }},
        {"a click", nullptr, [this] {
             Click(120, 150);
             Run();
             return FocusAnswer(LogFor("L:press").empty() ? FOCUS_SWALLOW : FOCUS_TAKEN);
         }},
        {"a Tab key", nullptr, [this] {
             Tap(LIBKEY_TAB);
             Run();
             return FocusAnswer(FOCUS_SWALLOW);
         }},
        {"Tab, with a box shown meanwhile", box,
         [] { return Window::SetFocus(WindowSystem::GetFocus()->GetTabNext(), FOCUS_TAB); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keeper->box = c.box;
        Window::SetFocus(keeper, FOCUS_PROGRAM);
        Log().clear();
        EXPECT_EQ(c.move(), FocusAnswer(FOCUS_SWALLOW));
        EXPECT_EQ(WindowSystem::GetFocus(), keeper);
        EXPECT_EQ(LogFor("K:lost").size(), 1u) << "told again while it kept the focus";
        EXPECT_TRUE(LogFor("L:focus").empty()) << "the window the user chose took the focus";
        EXPECT_TRUE(LogFor("L:press").empty()) << "the click that was refused went on";
        EXPECT_EQ(LogFor("B:focus").size(), c.box ? 1u : 0u);
    }
    // The program moves it; a refusal leaves nothing behind for the next change.
    Window::SetFocus(keeper, FOCUS_PROGRAM);
    EXPECT_EQ(Window::SetFocus(leaf, FOCUS_PROGRAM), FocusAnswer(FOCUS_TAKEN));
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);
    Window::SetFocus(keeper, FOCUS_PROGRAM);
    keeper->refuse = 0;
    EXPECT_EQ(Window::SetFocus(leaf, FOCUS_TAB), FocusAnswer(FOCUS_TAKEN));
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);
}

TEST_F(WindowEvents, TabMovesAlongTheRingSkippingDisabledWindows)
{
    Probe* a = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "a");
    Probe* b = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "b");
    Probe* c = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "c");
    b->SetEnabled(0);
    SetTabOrder(a, b, c, (Window*)nullptr);
    EXPECT_EQ(WindowSystem::GetFocus(), a);
    Tap(LIBKEY_TAB);
    Run();
    EXPECT_EQ(WindowSystem::GetFocus(), c);
    Tap(LIBKEY_TAB);
    Run();
    EXPECT_EQ(WindowSystem::GetFocus(), a);
    Key(LIBKEY_LEFT_SHIFT);
    Tap(LIBKEY_TAB);
    Run();
    EXPECT_EQ(WindowSystem::GetFocus(), c);
    EXPECT_TRUE(LogFor("a:key 113").empty());  // Tab is consumed, presses and releases alike
    EXPECT_TRUE(LogFor("c:key 113").empty());
}

TEST_F(WindowEvents, TabStopsAfterOneCycleWhenNoWindowCanTakeTheFocus)
{
    Probe* a = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "a");
    Probe* b = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "b");
    Probe* c = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "c");
    SetTabOrder(a, b, c, (Window*)nullptr);
    a->SetEnabled(0);
    b->SetEnabled(0);
    c->SetVisible(0);
    Window* before = WindowSystem::GetFocus();
    Window::FocusNext(a, 0);  // must return
    Window::FocusNext(a, 1);
    Window::FocusNext(c, 0);
    EXPECT_EQ(WindowSystem::GetFocus(), before);
    // An open chain wraps to its other end.
    Probe* x = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "x");
    Probe* y = new Probe(WF_VISIBLE | WF_FOCUSABLE, mid, "y");
    Window::LinkTabOrder(x, y);
    Window::SetFocus(y, FOCUS_PROGRAM);
    Window::FocusNext(y, 0);
    EXPECT_EQ(WindowSystem::GetFocus(), x);
}

TEST_F(WindowEvents, DoubleClicksNeedTheSameButtonPixelAndTiming)
{
    MoveTo(120, 150);
    Press();
    Release();
    FakeOsEndStep();
    Run();
    FakeOsAdvanceTime(0.1);
    Press();
    Release();
    Run();
    FakeOsAdvanceTime(0.05);
    Press();  // less than 0.3 s after the double click: a plain press
    Release();
    Run();
    std::vector<std::string> l;
    for (const std::string& s : LogFor("L:"))
        if (s.rfind("L:press", 0) == 0 || s.rfind("L:release", 0) == 0 || s == "L:double") l.push_back(s);
    EXPECT_EQ(l, (std::vector<std::string>{"L:press 120,150 b0", "L:release 120,150 b0", "L:double",
                                           "L:release 120,150 b0", "L:press 120,150 b0",
                                           "L:release 120,150 b0"}));
}

// A double click is timed by when the user made the clicks, as the OS layer stamps them, not
// by when a step got to them: a long step between the two does not split it, and two clicks a
// second apart that one step takes together are no double click.
TEST_F(WindowEvents, ADoubleClickIsTimedByWhenTheClicksWereMade)
{
    FakeOsSetStepTime(1.0);  // every step a slow one
    MoveTo(120, 150);
    FakeOsMouseButtonAt(0, LIBACTION_PRESS, 100.00);
    FakeOsMouseButtonAt(0, LIBACTION_RELEASE, 100.01);
    FakeOsEndStep();
    FakeOsMouseButtonAt(0, LIBACTION_PRESS, 100.05);
    FakeOsMouseButtonAt(0, LIBACTION_RELEASE, 100.06);
    Run();
    EXPECT_EQ(LogFor("L:double").size(), 1u);

    Log().clear();
    FakeOsMouseButtonAt(0, LIBACTION_PRESS, 110.0);
    FakeOsMouseButtonAt(0, LIBACTION_RELEASE, 110.01);
    FakeOsMouseButtonAt(0, LIBACTION_PRESS, 111.0);
    FakeOsMouseButtonAt(0, LIBACTION_RELEASE, 111.01);
    Run();
    EXPECT_EQ(LogFor("L:press").size(), 2u);
    EXPECT_FALSE(LogHas("L:double"));
}

TEST_F(WindowEvents, MovingOnePixelBetweenClicksGivesTwoPresses)
{
    Click(120, 150);
    Run();
    FakeOsAdvanceTime(0.05);
    Click(121, 150);
    Run();
    EXPECT_EQ(LogFor("L:press").size(), 2u);
    EXPECT_FALSE(LogHas("L:double"));
    // A slow second click is no double click either.
    Log().clear();
    FakeOsAdvanceTime(1.0);
    Click(121, 150);
    Run();
    FakeOsAdvanceTime(0.25);
    Click(121, 150);
    Run();
    EXPECT_FALSE(LogHas("L:double"));
}

// A slow step gathers many window events; a user's key press among them, or the typing after
// them, must still arrive, in order.
TEST_F(WindowEvents, NoEventIsDroppedHoweverManyComeInOneStep)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    for (int i = 0; i < 40; ++i) FakeOsMousePos(300 + i % 7, 300);
    Key(LIBKEY_LEFT_CONTROL);
    Key(LIBKEY_A + ('S' - 'A'));
    for (int i = 0; i < 40; ++i) FakeOsMousePos(300 + i % 7, 310);
    Key(LIBKEY_A + ('S' - 'A'), LIBACTION_RELEASE);
    Key(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
    for (int i = 0; i < 100; ++i) FakeOsChar('a' + i % 26, 0);
    Run();
    EXPECT_EQ(LogFor("L:key 83").size(), 2u);
    EXPECT_TRUE(LogHas("L:key 83 1 m12"));
    EXPECT_FALSE(WindowSystem::IsKeyDown(KEY_CTRL));
    std::vector<std::string> chars = LogFor("L:char");
    ASSERT_EQ(chars.size(), 100u);
    EXPECT_EQ(chars.front(), LogFor("L:char 97").front());
    EXPECT_EQ(chars.back(), LogFor("L:char 118").front());
    EXPECT_EQ(WindowSystem::GetQueuedEventCount(), 0u);
}

TEST_F(WindowEvents, F11SendsTheFrontWindowBackAndFocusesTheNext)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Probe* other = new Probe(kFramed | WF_FOCUSABLE, nullptr, "O");
    Window::SetFocus(other, FOCUS_PROGRAM);
    Tap(LIBKEY_F1 + 10);
    Run();
    EXPECT_EQ(Layer0()->GetFirstChild(), top);
    EXPECT_EQ(Layer0()->GetLastChild(), other);
    EXPECT_EQ(WindowSystem::GetFocus(), leaf);  // the window's remembered focus
}

// What the debug views draw through the frame painter.
std::vector<std::string>& Overlays()
{
    static std::vector<std::string> texts;
    return texts;
}

void RecordOverlayText(Window*, const Rect&, const char* text, u32, u32)
{
    Overlays().push_back(text);
}

void RecordDirtyRectView(const Rect& r, u32 flags)
{
    Log().push_back("selection " + std::to_string(r.left) + "," + std::to_string(r.top) + "," +
                    std::to_string(r.right) + "," + std::to_string(r.bottom) + " f" + std::to_string(flags));
}

TEST_F(WindowEvents, CtrlF1AndCtrlF2ToggleTheDebugViewsRedrawEverythingAndStillReachTheFocus)
{
    FramePainter painter = {};
    painter.drawText = RecordOverlayText;
    painter.drawSelection = RecordDirtyRectView;
    WindowSystem::SetFramePainter(painter);
    Overlays().clear();
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    RunSteps(1);
    Log().clear();
    auto drawnContents = [] {
        std::vector<std::string> out;
        for (const std::string& s : Log())
            if (s.find(":content") != std::string::npos) out.push_back(s);
        return out;
    };
    const std::vector<std::string> everything = {"T:content", "M:content", "L:content"};

    Key(LIBKEY_LEFT_CONTROL);
    Tap(LIBKEY_F1);
    Run();
    EXPECT_TRUE(LogHas("L:key 98 1 m12"));
    EXPECT_EQ(drawnContents(), everything) << "the toggle redraws the whole screen";
    ASSERT_FALSE(Overlays().empty());
    const std::string path = std::string(Layer0()->GetParent()->GetTitle()) + " -> " + Layer0()->GetTitle() + " -> T -> M -> L";
    EXPECT_EQ(Overlays().back(), "frames rendered: 1\nfocus: " + path + "\nmodal stack: ");
    Overlays().clear();
    leaf->Invalidate(0);
    RunSteps(1);
    ASSERT_EQ(Overlays().size(), 1u);
    EXPECT_EQ(Overlays()[0].substr(0, 19), "frames rendered: 2\n");

    // Ctrl+F1 again: the overlay is gone, and the whole screen is redrawn without it.
    Log().clear();
    Tap(LIBKEY_F1);
    Run();
    Overlays().clear();
    EXPECT_EQ(drawnContents(), everything);
    leaf->Invalidate(0);
    RunSteps(1);
    EXPECT_TRUE(Overlays().empty());

    // Ctrl+F2: each dirty rectangle drawn is outlined, after a full redraw that outlines nothing.
    Log().clear();
    Tap(LIBKEY_F1 + 1);
    Run();
    EXPECT_TRUE(LogHas("L:key 99 1 m12"));
    EXPECT_EQ(drawnContents(), everything);
    EXPECT_TRUE(LogFor("selection").empty());
    Log().clear();
    leaf->Invalidate(0);
    RunSteps(1);
    EXPECT_EQ(LogFor("selection"), std::vector<std::string>{"selection 114,140,164,190 f3"});
    Log().clear();
    Tap(LIBKEY_F1 + 1);
    Run();
    Log().clear();
    leaf->Invalidate(0);
    RunSteps(1);
    EXPECT_TRUE(LogFor("selection").empty());
    WindowSystem::SetFramePainter(FramePainter{});
}

TEST_F(WindowEvents, WheelEventsCarryTheOldAndNewPositions)
{
    MoveTo(120, 150);
    // Each wheel keeps its own position; turns that do not reach the next whole step post
    // nothing, and the step they complete later carries the last posted position as the old.
    FakeOsScroll(0, 1);
    FakeOsScroll(0, 1);
    FakeOsScroll(0, -3);
    FakeOsScroll(1, 0);  // the library counts leftwards as positive
    FakeOsScroll(0, 0.4);
    FakeOsScroll(0, 0.2);
    FakeOsScroll(-2, 0);
    Run();
    std::vector<std::string> seen;
    for (const std::string& s : Log())
        if (s.find("wheel") != std::string::npos) seen.push_back(s);
    const std::vector<std::string> expected = {"L:wheel 0>1",   "L:wheel 1>2",   "L:wheel 2>-1",
                                               "L:hwheel 0>-1", "L:wheel -1>0", "L:hwheel -1>1"};
    EXPECT_EQ(seen, expected);
}

TEST_F(WindowEvents, AScreenResizeRecentersAndRefillsAndAZeroSizeChangesNothing)
{
    Probe* centred = new Probe(WF_VISIBLE | WF_RECENTER, nullptr, "C");
    centred->SetFrameXYWH(0, 0, 100, 100);
    top->ToggleZoom();
    WindowSystem::OnWindowResize(0, 0);
    EXPECT_EQ(WindowSystem::GetScreenSize().width, 800);
    WindowSystem::OnWindowResize(1000, 700);
    EXPECT_TRUE(SameRect(centred->GetFrameRect(), Rect{450, 300, 550, 400}));
    EXPECT_TRUE(SameRect(top->GetFrameRect(), Rect{0, 0, 1000, 700}));
    EXPECT_TRUE(WindowSystem::IsFullRedrawPending() || WindowSystem::GetDirtyRectCount() == 0);
}

TEST_F(WindowEvents, TheHoveredPartAndCursorFollowTheMouse)
{
    MoveTo(101, 200);  // left border of the resizable frame
    Run();
    EXPECT_EQ(WindowSystem::GetHovered(), top);
    EXPECT_EQ(WindowSystem::GetHoveredPart(), u32(HIT_LEFT));
    EXPECT_EQ(FakeOsCursorShape(), 1);
    MoveTo(5, 5);  // nothing but layer 0
    Run();
    EXPECT_EQ(WindowSystem::GetHovered(), Layer0());
    EXPECT_EQ(FakeOsCursorShape(), 0);
}

int g_stepDepth;
int g_maxStepDepth;
int CountingStep()
{
    ++g_stepDepth;
    if (g_stepDepth > g_maxStepDepth) g_maxStepDepth = g_stepDepth;
    int r = Step();
    --g_stepDepth;
    return r;
}

TEST_F(WindowEvents, AResizeDuringPollingRedrawsWithoutPollingAgain)
{
    g_stepDepth = g_maxStepDepth = 0;
    WindowSystem::SetStepHook(CountingStep);
    FakeOsResize(900, 700);
    FakeOsEndStep();
    CountingStep();
    EXPECT_EQ(g_maxStepDepth, 1);
    EXPECT_EQ(WindowSystem::GetScreenSize().width, 900);
    EXPECT_FALSE(WindowSystem::IsFullRedrawPending());  // drawn inside the callback
}

int g_presents;
void CountPresent() { ++g_presents; }

TEST_F(WindowEvents, AResizeBeforeTheSystemRunsPresentsNothingAndLeavesTheWholeScreenToTheFirstStep)
{
    g_presents = 0;
    WindowSystem::SetPresentHook(CountPresent);
    WindowSystem::SetRunning(0);
    WindowSystem::OnWindowResize(900, 700);
    EXPECT_EQ(g_presents, 0);
    EXPECT_EQ(WindowSystem::GetScreenSize().width, 900);
    EXPECT_TRUE(WindowSystem::IsFullRedrawPending());

    WindowSystem::SetRunning(1);
    WindowSystem::OnWindowResize(1000, 700);
    EXPECT_EQ(g_presents, 1);
    EXPECT_FALSE(WindowSystem::IsFullRedrawPending());
    WindowSystem::SetPresentHook(nullptr);
}

class ResizeListener : public Probe {
public:
    ResizeListener(Window* p, const char* name, int take) noexcept : Probe(WF_VISIBLE, p, name), take(take) {}
    int HandleEvent(Window* target, u32 type, Event* e) override
    {
        if (type == EVENT_SCREENRESIZED && target == this) {
            Note("resized " + std::to_string(e->data[0]) + "x" + std::to_string(e->data[1]));
            return take;
        }
        return Probe::HandleEvent(target, type, e);
    }
    int take;
};

TEST_F(WindowEvents, TheScreenResizeIsOfferedUntilAWindowTakesIt)
{
    new ResizeListener(nullptr, "first", 0);
    new ResizeListener(leaf, "taker", 1);  // below T, which is behind "first"
    new ResizeListener(nullptr, "front", 0);
    Log().clear();
    WindowSystem::OnWindowResize(640, 480);
    std::vector<std::string> got;
    for (const std::string& s : Log())
        if (s.find("resized") != std::string::npos) got.push_back(s);
    EXPECT_EQ(got, (std::vector<std::string>{"front:resized 640x480", "first:resized 640x480", "taker:resized 640x480"}));
}

TEST_F(WindowEvents, RelativeMouseModeReportsDeltasAndRestoresThePointer)
{
    MoveTo(120, 150);
    Run();
    WindowSystem::SetRelativeMouseMode(1);
    int x = 0, y = 0;
    FakeOsLastMousePosSet(&x, &y);
    EXPECT_EQ(x, 400);
    EXPECT_EQ(y, 300);
    EXPECT_FALSE(FakeOsCursorVisible());
    MoveTo(410, 295);
    Run();
    EXPECT_EQ(WindowSystem::GetMousePos().x, 10);
    EXPECT_EQ(WindowSystem::GetMousePos().y, -5);
    WindowSystem::SetRelativeMouseMode(0);
    FakeOsLastMousePosSet(&x, &y);
    EXPECT_EQ(x, 120);
    EXPECT_EQ(y, 150);
    EXPECT_TRUE(FakeOsCursorVisible());
    Run();
    EXPECT_EQ(WindowSystem::GetMousePos().x, 120);
}

TEST_F(WindowEvents, APlacementIsRestoredOnScreenAndInItsState)
{
    WindowPlacement p = {WS_ZOOMED, Rect{-50, -20, 250, 1000}};
    top->RestorePlacement(p);
    EXPECT_EQ(top->GetState(), WS_ZOOMED);
    top->ToggleZoom();
    EXPECT_TRUE(SameRect(top->GetFrameRect(), Rect{0, 0, 300, 600}));
}

TEST_F(WindowEvents, InputIsDroppedWhileANativeDialogIsOpen)
{
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    WindowSystem::SetNativeDialogActive(1);
    EXPECT_TRUE(WindowSystem::IsNativeDialogActive());
    WindowSystem::OnChar('a', 1);
    EXPECT_EQ(WindowSystem::GetQueuedEventCount(), 0u);
    WindowSystem::SetNativeDialogActive(0);
    EXPECT_TRUE(WindowSystem::IsRunning());
    FakeOsChar('b', 0);
    Run();
    EXPECT_EQ(LogFor("L:char"), (std::vector<std::string>{"L:char 98"}));
}

// A click that opens a native dialog may have more input queued behind it (the second click of
// a double click, a key typed ahead): the dialog takes the input, so none of it reaches a window
// while the dialog opens or after it has closed, not even the releases, which alone would finish
// clicks nobody began. The release of the click that opened the dialog still arrives.
TEST_F(WindowEvents, InputQueuedBehindTheClickThatOpensANativeDialogReachesNoWindow)
{
    static int dialogs;
    dialogs = 0;
    leaf->onPress = [](Probe*) {
        ++dialogs;
        WindowSystem::SetNativeDialogActive(1);
        WindowSystem::SetNativeDialogActive(0);
    };
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    Click(120, 150);
    Click(120, 150);
    Tap(LIBKEY_A + 1);
    FakeOsChar('b', 0);
    Run();
    Run();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(LogFor("L:press"), (std::vector<std::string>{"L:press 120,150 b0"}));
    EXPECT_TRUE(LogFor("L:double").empty());
    EXPECT_TRUE(LogFor("L:key").empty());
    EXPECT_TRUE(LogFor("L:char").empty());
    EXPECT_EQ(LogFor("L:release"), (std::vector<std::string>{"L:release 120,150 b0"}));
    EXPECT_FALSE(WindowSystem::IsKeyDown(u32('B')));
    // Input after the dialog is delivered as usual, releases too.
    Log().clear();
    leaf->onPress = nullptr;
    Tap(LIBKEY_A + 1);
    Run();
    FakeOsSetTime(101.0);
    Click(120, 150);
    Run();
    EXPECT_EQ(LogFor("L:key 66"), (std::vector<std::string>{"L:key 66 1 m0", "L:key 66 0 m0"}));
    EXPECT_EQ(LogFor("L:press").size(), 1u);
    EXPECT_EQ(LogFor("L:release").size(), 1u);
}

// A key held down as its character opens a native dialog: the repeats queued behind are
// dropped, but the release of the press the window saw still reaches it.
TEST_F(WindowEvents, AKeyHeldAsANativeDialogOpensStillSendsItsRelease)
{
    leaf->onChar = [](Probe*) {
        WindowSystem::SetNativeDialogActive(1);
        WindowSystem::SetNativeDialogActive(0);
    };
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    Key(LIBKEY_A, LIBACTION_PRESS);
    FakeOsChar('a', 0);
    Key(LIBKEY_A, LIBACTION_REPEAT);
    Key(LIBKEY_A, LIBACTION_RELEASE);
    Run();
    Run();
    EXPECT_EQ(LogFor("L:key 65"), (std::vector<std::string>{"L:key 65 1 m0", "L:key 65 0 m0"}));
    EXPECT_FALSE(WindowSystem::IsKeyDown(u32('A')));
}

// What reached a window, leaving out drawing.
std::vector<std::string> InputIn(size_t from, size_t to)
{
    std::vector<std::string> out;
    for (size_t i = from; i < to && i < Log().size(); ++i)
        if (Log()[i].find(":content") == std::string::npos && Log()[i].find(":frame") == std::string::npos)
            out.push_back(Log()[i]);
    return out;
}

// The calls that bracket a native dialog run inside the command that shows it and only draw:
// none of the input queued behind the click that opens the dialog (a move, the click's own
// release, a key, a wheel turn) nor any made while it is open reaches a window from inside
// them, where it would start or finish something under that command.
TEST_F(WindowEvents, NoInputReachesAWindowFromInsideANativeDialogsBracket)
{
    static size_t opening, closed;
    leaf->onPress = [](Probe*) {
        opening = Log().size();
        WindowSystem::SetNativeDialogActive(1);
        // What the user does meanwhile goes to the dialog.
        WindowSystem::OnMousePos(150, 170);
        WindowSystem::OnMouseButton(1, 1);
        WindowSystem::OnKey('C', 1);
        WindowSystem::SetNativeDialogActive(0);
        closed = Log().size();
    };
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    Click(120, 150);
    MoveTo(125, 155);
    FakeOsScroll(0, 1);
    Tap(LIBKEY_A + 1);
    Run();
    Run();
    EXPECT_EQ(InputIn(opening, closed), std::vector<std::string>{});
    // The click's press came before the dialog and its release after it.
    EXPECT_EQ(LogFor("L:press"), (std::vector<std::string>{"L:press 120,150 b0"}));
    EXPECT_EQ(LogFor("L:release"), (std::vector<std::string>{"L:release 120,150 b0"}));
    EXPECT_TRUE(LogFor("L:wheel").empty());
    EXPECT_TRUE(LogFor("L:key").empty());
    EXPECT_FALSE(WindowSystem::IsKeyDown(u32('C')));
}

// Keys and buttons held as a native dialog opens are released by the user while it is open,
// and those releases go to the dialog: the windows that saw them go down still see them come
// up, after the dialog, and nothing is left held (a Shift held down forever would turn every
// later click into a Shift-click).
TEST_F(WindowEvents, KeysAndButtonsReleasedWhileANativeDialogIsOpenAreReleasedForTheWindowsAfterIt)
{
    leaf->onChar = [](Probe*) {
        WindowSystem::SetNativeDialogActive(1);
        WindowSystem::OnKey('A', 0);
        WindowSystem::OnKey(KEY_SHIFT, 0);
        WindowSystem::OnMouseButton(1, 0);
        WindowSystem::SetNativeDialogActive(0);
    };
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    MoveTo(120, 150);
    Press(1);
    Key(LIBKEY_LEFT_SHIFT, LIBACTION_PRESS);
    Key(LIBKEY_A, LIBACTION_PRESS);
    FakeOsChar('A', 0);
    Run();
    Run();
    EXPECT_EQ(LogFor("L:key 65"), (std::vector<std::string>{"L:key 65 1 m1", "L:key 65 0 m1"}));
    EXPECT_EQ(LogFor("L:release"), (std::vector<std::string>{"L:release 120,150 b1"}));
    EXPECT_FALSE(WindowSystem::IsKeyDown(u32('A')));
    EXPECT_FALSE(WindowSystem::IsKeyDown(KEY_SHIFT));
    EXPECT_EQ(WindowSystem::GetModifiers(), 0u);
    // The next press of the key is a press again, not a repeat of one still held.
    Log().clear();
    leaf->onChar = nullptr;
    Tap(LIBKEY_A);
    Run();
    EXPECT_EQ(LogFor("L:key 65"), (std::vector<std::string>{"L:key 65 1 m0", "L:key 65 0 m0"}));
}

// A button pressed behind the key that opens a native dialog goes to the dialog with the rest of
// the queue; held through it and released after it, its release finishes nothing a window saw
// begin and reaches none (a grid opens its context menu on the right button's release). So does
// the late release of a key whose release the windows were already given.
TEST_F(WindowEvents, AReleaseAfterANativeDialogOfAPressThatWentToItReachesNoWindow)
{
    leaf->onChar = [](Probe*) {
        WindowSystem::SetNativeDialogActive(1);
        WindowSystem::SetNativeDialogActive(0);
    };
    Window::SetFocus(leaf, FOCUS_PROGRAM);
    Log().clear();
    MoveTo(120, 150);
    Key(LIBKEY_A, LIBACTION_PRESS);
    FakeOsChar('a', 0);
    Press(1);
    Run();
    Release(1);
    Key(LIBKEY_A, LIBACTION_RELEASE);
    Run();
    EXPECT_TRUE(LogFor("L:press").empty());
    EXPECT_TRUE(LogFor("L:release").empty());
    EXPECT_EQ(LogFor("L:key 65"), (std::vector<std::string>{"L:key 65 1 m0", "L:key 65 0 m0"}));
    // The next click is the user's as usual.
    Click(120, 150, 1);
    Run();
    EXPECT_EQ(LogFor("L:release"), (std::vector<std::string>{"L:release 120,150 b1"}));
}

}  // namespace
