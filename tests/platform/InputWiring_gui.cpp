// Real X input through the GLFW window reaches the program's callbacks in the shape they
// expect: translated keys, characters, buttons, an accumulated wheel position. The events
// are sent to the window itself with xdotool (so other windows on the display do not matter);
// the test is skipped when it is not installed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Os.h"
#include "platform/OsKeys.h"
#include "tests/common/ThirdPartyTools.h"

namespace {

std::vector<std::string> g_log;
void Key(int k, int a) { g_log.push_back("key " + std::to_string(k) + " " + std::to_string(a)); }
void Char(int c, int a) { g_log.push_back("char " + std::to_string(c) + " " + std::to_string(a)); }
std::vector<double> g_buttonTimes;
void Button(int b, int a)
{
    g_log.push_back("button " + std::to_string(b) + " " + std::to_string(a));
    g_buttonTimes.push_back(OsInputEventTime());
}
void Wheel(int p) { g_log.push_back("wheel " + std::to_string(p)); }
void WheelH(int p) { g_log.push_back("hwheel " + std::to_string(p)); }
std::vector<double> g_moveTimes;  // when each pointer move reached its callback
void Move(int, int) { g_moveTimes.push_back(OsGetTime()); }

// A guard against input that never comes, never what a step waits for.
constexpr double kHangCapSeconds = 120.0;

// The key sent after a step's input, to the window through the same path: once its release is
// in, everything the step sent before it is too, and anything more would have come by then.
constexpr int kMarkerKey = KEY_F1 + 11;  // F12
const char kMarker[] = " key --window %s F12";

// The xdotool arguments of a step followed by the marker.
std::string ThenMarker(const std::string& step, const std::string& id)
{
    char marker[64];
    snprintf(marker, sizeof marker, kMarker, id.c_str());
    return step + marker;
}

// Polls until done() holds or the cap has passed; whether it holds.
template <typename F>
bool PollUntil(F done)
{
    const double end = OsGetTime() + kHangCapSeconds;
    while (!done() && OsGetTime() < end) {
        OsPollEvents();
        OsSleep(0.01);
    }
    return done();
}

// Polls until the marker's release is in, then takes the marker's entries out of the log.
void PollThroughMarker()
{
    const std::string press = "key " + std::to_string(kMarkerKey) + " 1";
    const std::string release = "key " + std::to_string(kMarkerKey) + " 0";
    ASSERT_TRUE(PollUntil([&] { return std::find(g_log.begin(), g_log.end(), release) != g_log.end(); }))
        << "the marker key never came";
    g_log.erase(std::remove_if(g_log.begin(), g_log.end(), [&](const std::string& e) { return e == press || e == release; }),
                g_log.end());
}

// The log without key entries. A modifier the tool pressed for the step before can be
// pressed and released again late (it restores the keyboard state), so the pointer steps
// look only at what they test.
std::vector<std::string> WithoutKeys()
{
    std::vector<std::string> out;
    for (const std::string& e : g_log)
        if (e.rfind("key ", 0) != 0) out.push_back(e);
    return out;
}

// Waits until the server shows the window, focused, with the pointer over it.
bool ShowAndFocus(const std::string& id)
{
    return Xdotool("windowmap --sync " + id + " windowfocus --sync " + id + " mousemove --window " + id + " 50 60");
}

}  // namespace

TEST(InputWiring, XEventsArriveThroughTheAdapters)
{
    if (!RequireThirdPartyTool("xdotool")) return;
    OsUseRealBackend();
    ASSERT_TRUE(OsInit());
    ASSERT_TRUE(OsOpenWindow(200, 150, 0, 0));
    OsSetKeyHandler(Key);
    OsSetCharCallback(Char);
    OsSetMouseButtonHandler(Button);
    OsSetMouseWheelCallback(Wheel);
    OsSetMouseWheelHCallback(WheelH);
    const std::string id = std::to_string(OsGetWindowHandle());
    ASSERT_TRUE(ShowAndFocus(id));
    ASSERT_TRUE(Xdotool(ThenMarker("", id)));
    PollThroughMarker();  // what opening and focusing sent
    g_log.clear();

    ASSERT_TRUE(Xdotool(ThenMarker("key --window " + id + " q", id)));
    PollThroughMarker();
    EXPECT_EQ(g_log, (std::vector<std::string>{"key 81 1", "char 113 1", "key 81 0"}));

    g_log.clear();
    ASSERT_TRUE(Xdotool(ThenMarker("key --window " + id + " ctrl+c", id)));
    PollThroughMarker();
    // Ctrl+C is keys only; no character is typed (the releases come in the tool's order).
    ASSERT_GE(g_log.size(), 4u);
    EXPECT_EQ(g_log[0], "key 118 1");
    EXPECT_EQ(g_log[1], "key 67 1");
    for (const std::string& e : g_log) EXPECT_NE(e.rfind("char", 0), 0u) << e;

    g_log.clear();
    ASSERT_TRUE(Xdotool(ThenMarker("click --window " + id + " 2", id)));
    PollThroughMarker();
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"button 2 1", "button 2 0"}));

    g_log.clear();
    // Two notches up, one down.
    ASSERT_TRUE(Xdotool(ThenMarker("click --window " + id + " --repeat 2 4 click --window " + id + " 5", id)));
    PollThroughMarker();
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"wheel 1", "wheel 2", "wheel 1"}));

    g_log.clear();
    ASSERT_TRUE(Xdotool(ThenMarker("click --window " + id + " 7", id)));  // one notch to the right
    PollThroughMarker();
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"hwheel 1"}));
    OsResetState();
}

// A double click made while the program is busy (no poll for a while) keeps the times the
// clicks were made at: the X server's stamps, not the poll's.
TEST(InputWiring, ButtonsCarryWhenTheyWereMadeNotWhenPolled)
{
    if (!RequireThirdPartyTool("xdotool")) return;
    OsUseRealBackend();
    ASSERT_TRUE(OsInit());
    ASSERT_TRUE(OsOpenWindow(200, 150, 0, 0));
    OsSetMouseButtonHandler(Button);
    OsSetMousePosCallback(Move);
    const std::string id = std::to_string(OsGetWindowHandle());
    ASSERT_TRUE(ShowAndFocus(id));
    // Each move the program sees is one reading of the server's clock against its own, late by
    // however long the event waited; the least is kept, so a stamp is read late by no more than
    // any one move took from before its tool ran to its callback. That bound is measured here,
    // however slow the machine, and the program is then kept busy for longer than it.
    double late = 0;
    for (int i = 1; i <= 8; ++i) {
        g_moveTimes.clear();
        const double before = OsGetTime();
        ASSERT_TRUE(Xdotool("mousemove --window " + id + " " + std::to_string(50 + i) + " 60"));
        ASSERT_TRUE(PollUntil([] { return !g_moveTimes.empty(); })) << "move " << i;
        late = std::max(late, g_moveTimes[0] - before);
    }
    g_log.clear();
    g_buttonTimes.clear();
    // Through the test extension, as a real mouse: the server stamps them.
    const double clicking = OsGetTime();
    ASSERT_TRUE(Xdotool("click --repeat 2 --delay 1 1"));
    const double sent = OsGetTime();
    OsSleep(std::max(0.5, late + 0.25));
    const double polling = OsGetTime();
    ASSERT_TRUE(PollUntil([] { return WithoutKeys().size() >= 4; }));
    ASSERT_EQ(WithoutKeys(), (std::vector<std::string>{"button 0 1", "button 0 0", "button 0 1", "button 0 0"}));
    // The server's millisecond stamps, and its clock may run up to a millisecond behind.
    const double slack = 0.005;
    EXPECT_GE(g_buttonTimes[0], clicking - slack) << "not before the tool ran";
    EXPECT_LE(g_buttonTimes[3], sent + late + slack) << "made while the tool ran, read late by at most " << late;
    EXPECT_LT(g_buttonTimes[3], polling) << "not when polled";
    EXPECT_LE(g_buttonTimes[2] - g_buttonTimes[0], sent - clicking + slack);
    EXPECT_LE(g_buttonTimes[0], g_buttonTimes[3]);
    OsResetState();
}
