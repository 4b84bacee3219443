#include "tests/common/FreshProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "tests/common/TestDirs.h"
#include "tests/common/ToolProcess.h"

namespace {
const char kMarker[] = "TAVIK_FRESH_PROCESS_TEST";

std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}
}  // namespace

bool InFreshProcess()
{
    const char* name = getenv(kMarker);
    return name && CurrentTestName() == name;
}

int RunThisTestInFreshProcess(const std::vector<std::string>& environment)
{
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0) return -1;
    exe[n] = 0;
    const std::string name = CurrentTestName();

    std::string command = "exec ";
    if (*TestEmulator()) command += ShellQuote(TestEmulator()) + " ";
    command += ShellQuote(exe) + " " + ShellQuote("--gtest_filter=" + name);
    std::vector<std::string> env = environment;
    env.push_back(std::string(kMarker) + "=" + name);
    return RunShell(command, false, env).status;
}
