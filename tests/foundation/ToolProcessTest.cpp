#include "tests/common/ToolProcess.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "tests/common/TempFolder.h"
#include "tests/common/ThirdPartyTools.h"

// Programs a test runs are children of the helper forked before main, never of the test
// program itself, also once the test program has run threads.
TEST(ToolProcess, ProgramsStartFromTheHelperNotFromTheTestProgram)
{
    std::thread worker([] {});
    worker.join();
    ToolResult r = RunShell("echo $PPID", true);
    ASSERT_EQ(0, r.status);
    const long parent = std::stol(r.output);
    EXPECT_NE(long(getpid()), parent);
    // The shell's parent is the helper, whose parent is this program.
    ToolResult helper = RunShell("cut -d' ' -f4 /proc/" + std::to_string(parent) + "/stat", true);
    EXPECT_EQ(long(getpid()), std::stol(helper.output));
}

TEST(ToolProcess, StatusOutputFolderAndEnvironmentAreTheCallers)
{
    struct Case {
        const char* command;
        int status;
        const char* output;
    };
    const Case cases[] = {
        {"printf 'a\\nb'", 0, "a\nb"},
        {"exit 3", 3, ""},
        {"kill -9 $$", 128 + 9, ""},
        {"printf %s \"$TAVIK_TOOL_A\"", 0, "extra"},
        {"printf %s \"$TAVIK_TOOL_B\"", 0, "replaced"},
    };
    setenv("TAVIK_TOOL_B", "original", 1);
    for (const Case& c : cases) {
        ToolResult r = RunShell(c.command, true, {"TAVIK_TOOL_A=extra", "TAVIK_TOOL_B=replaced"});
        EXPECT_EQ(c.status, r.status) << c.command;
        EXPECT_EQ(c.output, r.output) << c.command;
    }
    // A variable set after start reaches the command too.
    EXPECT_EQ("original", RunShell("printf %s \"$TAVIK_TOOL_B\"", true).output);
    unsetenv("TAVIK_TOOL_B");
    EXPECT_EQ("", RunShell("printf %s \"$TAVIK_TOOL_B\"", true).output);

    TempFolder folder;
    char start[4096];
    ASSERT_TRUE(getcwd(start, sizeof start));
    ASSERT_EQ(0, chdir(folder.path.c_str()));
    std::string seen = RunShell("pwd -P", true).output;
    ASSERT_EQ(0, chdir(start));
    char real[4096];
    ASSERT_TRUE(realpath(folder.path.c_str(), real));
    EXPECT_EQ(std::string(real) + "\n", seen);
}

TEST(ToolProcess, QuotingKeepsAnyTextOneWord)
{
    for (const char* text : {"", "plain", "two words", "it's", "'$HOME' `x` \"q\" \\ ;|&"})
        EXPECT_EQ(text, RunShell("printf %s " + ShellQuote(text), true).output) << text;
}

// A comparison with a tool that is not there fails the test and names the tool, rather than
// being left out while the test passes.
TEST(ToolProcess, AMissingToolFailsTheTestAndIsNamed)
{
    EXPECT_TRUE(RequireThirdPartyTool("sh"));
    bool found = true;
    EXPECT_NONFATAL_FAILURE(found = RequireThirdPartyTool("tavik-no-such-tool"), "tavik-no-such-tool is not on the PATH");
    EXPECT_FALSE(found);
}
