// The main of every test program. GoogleTest ends a run whose tests passed or were skipped
// with 0, and ctest would count a skipped test as passed: here a program with a test skipped
// because something is missing (a tool, the display, a file system feature) ends with
// kSkipExitCode, which ctest reports as skipped (SKIP_RETURN_CODE, cmake/Tavik.cmake), and
// tools/test-all.sh fails on it. A failure still ends with 1. A test that does not apply to
// this build (SKIP_IN_THIS_BUILD) is named, with its reason, and leaves the program passed.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/main/BuildSkip.h"

namespace {

constexpr int kSkipExitCode = 77;

bool AppliesToThisBuild(const ::testing::TestResult& result)
{
    for (int i = 0; i < result.test_property_count(); ++i)
        if (std::string(result.GetTestProperty(i).key()) == kSkippedInThisBuild) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const int failed = RUN_ALL_TESTS();
    if (failed) return failed;
    const ::testing::UnitTest& run = *::testing::UnitTest::GetInstance();
    int missing = 0;
    for (int i = 0; i < run.total_test_suite_count(); ++i) {
        const ::testing::TestSuite& suite = *run.GetTestSuite(i);
        for (int j = 0; j < suite.total_test_count(); ++j) {
            const ::testing::TestInfo& test = *suite.GetTestInfo(j);
            if (!test.should_run() || !test.result()->Skipped()) continue;
            const bool applies = AppliesToThisBuild(*test.result());
            printf("%s %s.%s\n", applies ? "could not run here:" : "does not apply to this build:",
                   test.test_suite_name(), test.name());
            if (applies) ++missing;
        }
    }
    if (!missing) return 0;
    printf("%d test%s could not run here: the program ends as skipped\n", missing, missing == 1 ? "" : "s");
    fflush(stdout);
    return kSkipExitCode;
}
