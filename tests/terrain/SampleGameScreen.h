#pragma once
// A real screen (Xvfb) over the sample game folder the build writes beside the test program:
// its archives opened and the default set active; the tag database closed after each test.
#include <string>

#include "codex/Archive.h"
#include "codex/Codex.h"
#include "foundation/PrefStore.h"
#include "tests/common/TestDirs.h"
#include "tests/gui/PixelTestSupport.h"

class SampleGameScreen : public pixeltest::SkinnedScreen {
protected:
    SampleGameScreen() : SkinnedScreen(800, 600) {}
    void SetUp() override
    {
        SkinnedScreen::SetUp();
        if (!ready) return;
        game = std::string(TestBinaryDir()) + "/";
        SetVornPath(game.c_str());
        OpenArchivesInFolder((game + "tags").c_str());
        OpenArchivesInFolder((game + "plugins").c_str());
        ActivateDefaultArchives();
    }
    // A fixture that hooked anything into the tag database lets go of it first, after closing
    // its windows.
    void TearDown() override
    {
        if (ready) {
            WindowSystem::Reset();
            EXPECT_TRUE(CloseCodex());
        }
        SkinnedScreen::TearDown();
    }
    std::string game;  // the folder, ending in '/'
};
