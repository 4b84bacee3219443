/*
 * Reruns the current test alone in a new process of this test program, started through RunShell
 * and, where the build has one, through its emulator. The child is marked by an environment
 * variable holding the test's "Suite.Name", which InFreshProcess compares with the test now
 * running. The program can also be copied into a folder of its own, and two more variables tell
 * the child that folder and whether the module sits beside the copy.
 */
#include "tests/common/FreshProcess.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "tests/common/TempFolder.h"
#include "tests/common/TestDirs.h"
#include "tests/common/ToolProcess.h"

namespace {
const char kMarker[] = "TAVIK_FRESH_PROCESS_TEST";

std::string CurrentTestName()
{
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Gives "Suite.Name", the form --gtest_filter takes; empty when no test is running.
    return info ? std::string(info->test_suite_name()) + "." + info->name() : std::string();
}
}  // namespace

bool InFreshProcess()
{
    const char* name = getenv(kMarker);
    // Matching the name, not only the variable's presence, limits the answer to the one test that
    // was started.
    return name && CurrentTestName() == name;
}

namespace {
std::string ThisProgram()
{
    char exe[4096];
    // readlink does not end the text with a zero, so the path is built from its length n.
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    return n > 0 ? std::string(exe, size_t(n)) : std::string();
}
}  // namespace

std::string CopyThisProgramTo(const std::string& folder)
{
    const std::string self = ThisProgram();
    if (self.empty()) return "";
    const std::string copy = folder + "/" + self.substr(self.rfind('/') + 1);
    // A hard link fails across file systems or when the name is taken; the byte copy then
    // overwrites.
    if (link(self.c_str(), copy.c_str()) == 0) return copy;
    std::error_code error;
    std::filesystem::copy_file(self, copy, std::filesystem::copy_options::overwrite_existing, error);
    return error ? "" : copy;
}

int RunThisTestInFreshProcess(const std::vector<std::string>& environment, const std::string& program)
{
    std::string exe = program.empty() ? ThisProgram() : program;
    if (exe.empty()) return -1;
    const std::string name = CurrentTestName();

    // exec replaces the shell with the program, so the status returned is the test program's own.
    std::string command = "exec ";
    if (*TestEmulator()) command += ShellQuote(TestEmulator()) + " ";
    command += ShellQuote(exe) + " " + ShellQuote("--gtest_filter=" + name);
    std::vector<std::string> env = environment;
    env.push_back(std::string(kMarker) + "=" + name);
    return RunShell(command, false, env).status;
}

namespace {
const char kFolderVariable[] = "TAVIK_TEST_PROGRAM_FOLDER";
const char kBesideVariable[] = "TAVIK_TEST_MODULE_BESIDE";
}  // namespace

void RunThisTestCopiedAwayWithoutAndWithModule(const char* moduleFile)
{
    // Each pass gets a new folder, so the module copied in the second pass is never present in the
    // first.
    for (const char* beside : {"0", "1"}) {
        SCOPED_TRACE(std::string("module beside the copy: ") + beside);
        TempFolder folder("tavik-copied-program");
        const std::string program = CopyThisProgramTo(folder.path);
        ASSERT_FALSE(program.empty());
        if (beside[0] == '1') {
            ASSERT_TRUE(std::filesystem::copy_file(std::string(TestBinaryDir()) + "/" + moduleFile, folder / moduleFile));
        }
        EXPECT_EQ(RunThisTestInFreshProcess({std::string(kFolderVariable) + "=" + folder.path,
                                             std::string(kBesideVariable) + "=" + beside},
                                            program),
                  0);
    }
}

std::string CopiedProgramFolder()
{
    const char* folder = getenv(kFolderVariable);
    return folder ? folder : "";
}

bool ModuleBesideCopiedProgram()
{
    const char* beside = getenv(kBesideVariable);
    return beside && beside[0] == '1';
}
