#pragma once
#include <gtest/gtest.h>

// The property a test records when it does not apply to this build.
constexpr char kSkippedInThisBuild[] = "tavik_skipped_in_this_build";

// Skips a test that does not apply to this build (another architecture, a sanitizer's
// allocator): its program still passes (tests/common/main/TestMain.cpp), where any other skip
// (a tool, the display or a file system feature missing here) ends the program as skipped.
// Only for facts of the build, never for something the machine lacks.
#define SKIP_IN_THIS_BUILD(why)                                             \
    do {                                                                    \
        ::testing::Test::RecordProperty(kSkippedInThisBuild, why);          \
        GTEST_SKIP() << "does not apply to this build: " << (why);          \
    } while (0)
