// The GTK services come from the module beside the program and from nowhere else: a copy of
// this test program in a folder without the module has none of them, though the build that made
// it has one where it put it, and the log says where the copy looked.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Os.h"
#include "platform/OsReal.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/TestDirs.h"

namespace {

std::string g_logText;
void KeepLog(const char* text) { g_logText += std::string(text) + "\n"; }

TEST(GtkModulePlace, AProgramCopiedAwayTakesTheModuleFromItsOwnFolderOnly)
{
    if (InFreshProcess()) {
        // No display: with the module there, GTK itself is what fails to start.
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        OsSetLogHook(KeepLog);
        const std::string folder = CopiedProgramFolder();
        EXPECT_FALSE(GtkStart());
        if (ModuleBesideCopiedProgram()) {
            EXPECT_EQ(g_logText.find("GTK could not be loaded"), std::string::npos) << g_logText;
            EXPECT_NE(g_logText.find("GTK could not be initialised"), std::string::npos) << g_logText;
        } else {
            EXPECT_NE(g_logText.find("GTK could not be loaded (" + folder +
                                     "/libtavik_gtk.so: cannot open shared object file"),
                      std::string::npos)
                << g_logText;
            EXPECT_EQ(g_logText.find(TestBinaryDir()), std::string::npos) << "only the program's folder is tried";
            EXPECT_EQ(g_logText.find(';'), std::string::npos) << "one place, one reason: " << g_logText;
        }
        OsSetLogHook(nullptr);
        return;
    }
    RunThisTestCopiedAwayWithoutAndWithModule("libtavik_gtk.so");
}

}  // namespace
