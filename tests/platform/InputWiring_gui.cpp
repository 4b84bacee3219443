// Real X input through the GLFW window reaches the program's callbacks in the shape they
// expect: translated keys, characters, buttons, an accumulated wheel position. The events
// are sent to the window itself with xdotool (so other windows on the display do not matter);
// the test is skipped when it is not installed.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Os.h"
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

// Polls `times` times, a hundredth of a second apart, whatever arrives.
void PollTimes(int times)
{
    for (int i = 0; i < times; ++i) {
        OsPollEvents();
        OsSleep(0.01);
    }
}

// Polls until the log holds n entries or a second has passed.
void PollFor(size_t n)
{
    double end = OsGetTime() + 1.0;
    while (g_log.size() < n && OsGetTime() < end) {
        OsPollEvents();
        OsSleep(0.01);
    }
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

// Polls until the log holds n entries that are not key entries, or a second has passed.
void PollForPointer(size_t n)
{
    double end = OsGetTime() + 1.0;
    while (WithoutKeys().size() < n && OsGetTime() < end) {
        OsPollEvents();
        OsSleep(0.01);
    }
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
    PollTimes(20);
    std::string id = std::to_string(OsGetWindowHandle());
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " mousemove --window " + id + " 50 60"));
    PollFor(1000);  // settle
    g_log.clear();

    ASSERT_TRUE(Xdotool("key --window " + id + " q"));
    PollFor(3);
    EXPECT_EQ(g_log, (std::vector<std::string>{"key 81 1", "char 113 1", "key 81 0"}));

    g_log.clear();
    ASSERT_TRUE(Xdotool("key --window " + id + " ctrl+c"));
    PollFor(4);
    // Ctrl+C is keys only; no character is typed (the releases come in the tool's order).
    ASSERT_GE(g_log.size(), 4u);
    EXPECT_EQ(g_log[0], "key 118 1");
    EXPECT_EQ(g_log[1], "key 67 1");
    for (const std::string& e : g_log) EXPECT_NE(e.rfind("char", 0), 0u) << e;

    g_log.clear();
    ASSERT_TRUE(Xdotool("click --window " + id + " 2"));
    PollForPointer(2);
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"button 2 1", "button 2 0"}));

    g_log.clear();
    ASSERT_TRUE(Xdotool("click --window " + id + " --repeat 2 4 click --window " + id + " 5"));  // two notches up, one down
    PollForPointer(3);
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"wheel 1", "wheel 2", "wheel 1"}));

    g_log.clear();
    ASSERT_TRUE(Xdotool("click --window " + id + " 7"));  // one notch to the right
    PollForPointer(1);
    EXPECT_EQ(WithoutKeys(), (std::vector<std::string>{"hwheel 1"}));
    OsResetState();
}

// A double click made while the program is busy (no poll for half a second) keeps the times
// the clicks were made at: the X server's stamps, not the poll's.
TEST(InputWiring, ButtonsCarryWhenTheyWereMadeNotWhenPolled)
{
    if (!RequireThirdPartyTool("xdotool")) return;
    OsUseRealBackend();
    ASSERT_TRUE(OsInit());
    ASSERT_TRUE(OsOpenWindow(200, 150, 0, 0));
    OsSetMouseButtonHandler(Button);
    PollTimes(20);
    std::string id = std::to_string(OsGetWindowHandle());
    ASSERT_TRUE(Xdotool("windowfocus --sync " + id + " mousemove --window " + id + " 50 60"));
    PollFor(1000);  // settle
    // Each move the program sees is one reading of the server's clock against its own, late by
    // however long the event waited; the least is kept. On a loaded machine one reading can be
    // a tenth of a second late, so take several.
    for (int i = 1; i <= 8; ++i) {
        ASSERT_TRUE(Xdotool("mousemove --window " + id + " " + std::to_string(50 + i) + " 60"));
        PollTimes(5);
    }
    g_log.clear();
    g_buttonTimes.clear();
    // Through the test extension, as a real mouse: the server stamps them.
    ASSERT_TRUE(Xdotool("click --repeat 2 --delay 1 1"));
    const double sent = OsGetTime();
    OsSleep(0.5);
    PollForPointer(4);
    const double polled = OsGetTime();
    ASSERT_EQ(WithoutKeys(), (std::vector<std::string>{"button 0 1", "button 0 0", "button 0 1", "button 0 0"}));
    EXPECT_LT(g_buttonTimes[0], sent + 0.1);
    EXPECT_LT(g_buttonTimes[3], polled - 0.3);
    EXPECT_LT(g_buttonTimes[2] - g_buttonTimes[0], 0.2);
    EXPECT_LE(g_buttonTimes[0], g_buttonTimes[3]);
    OsResetState();
}
