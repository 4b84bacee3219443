/*
 * Builds a throwaway game folder and starts and stops the shell on the fake OS backend for an
 * exploration run. SetUpGame copies the sample game's folders from the test binary folder into a
 * fresh temporary folder. It then sends the user's saves to its out folder and lists the files and
 * folders that dialogs may pick. Run calls StartShell after that; StartShell installs the fake
 * backend, hands dialogs and each step to the explorer, and shows the root menu and codex.
 * StopShell takes these down again with logging silenced.
 */
#include "tests/explore/Explorer.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "app/RootMenu.h"
#include "codex/Archive.h"
#include "app/Shell.h"
#include "codex/LocalFolder.h"
#include "foundation/Log.h"
#include "gui/MessageBox.h"
#include "gui/MessageLogWindow.h"
#include "gui/WindowSystem.h"
#include "platform/FileDialogs.h"
#include "platform/Os.h"
#include "platform/OsFake.h"
#include "tests/common/TestDirs.h"

namespace fs = std::filesystem;

namespace {

void QuietLog(void*, u32, const char*, const char*) {}

}  // namespace

bool Explorer::SetUpGame()
{
    char pattern[] = "/tmp/tavik-explore-XXXXXX";
    // mkdtemp rewrites the XXXXXX of this writable array in place, giving a unique folder that the
    // destructor removes with everything in it.
    if (!mkdtemp(pattern)) return false;
    root = pattern;
    game = root + "/game/";
    const fs::path build = TestBinaryDir();
    std::error_code ec;
    fs::create_directories(game, ec);
    for (const char* folder : {"tags", "plugins", "local", "import", "models", "builder"}) {
        if (!fs::exists(build / folder)) {
            // Only tags is required; any other folder the build did not write is skipped.
            if (!strcmp(folder, "tags")) {
                fprintf(stderr, "explore: no sample game in %s (the build writes it: tavik_sample_game)\n",
                        build.string().c_str());
                return false;
            }
            continue;
        }
        fs::copy(build / folder, game + folder, fs::copy_options::recursive, ec);
        if (ec) return false;
    }
    fs::create_directories(root + "/out", ec);
    fs::create_directories(root + "/res", ec);
    user.SetSaveFolder(root + "/out");
    // Dialogs pick from the game's own files and folders: images, models, builder sources,
    // archives, and what earlier saves wrote.
    for (const char* folder : {"import", "models", "builder", "plugins"}) {
        if (!fs::exists(game + folder)) continue;
        user.AddPickFolder(game + folder);
        // Passing ec makes a failing entry end the walk instead of throwing, so the pick list may
        // stop short.
        for (auto it = fs::recursive_directory_iterator(game + folder, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_directory()) user.AddPickFolder(it->path().string());
            else user.AddPickFile(it->path().string());
        }
    }
    user.AddPickFolder(root + "/out");
    // The out folder was just made empty, so this pick names a file that does not exist.
    user.AddPickFile(root + "/out/missing.png");
    return true;
}

void Explorer::StartShell()
{
    OsUseFakeBackend();
    OsInit();
    OsOpenWindow(1024, 768, 0, 0);
    FakeOsSetStepBudget(0, nullptr);
    FakeOsSetDialogResponder(&RandomUser::RespondToDialog, &user);
    // The bar is looked up on each call because Reopen can show a new root menu after a quit.
    user.SetMenuBarFinder([]() -> Window* { return GetRootMenu() ? GetRootMenu()->bar : nullptr; });
    WindowSystem::Reset();
    WindowSystem::SetMetrics(WindowMetrics{4, 1, 22, 16, 14});
    WindowSystem::SetDefaultFont(font);
    WindowSystem::SetDirtyRectMode(1);
    WindowSystem::SetStepHook(&Explorer::StepHook);
    WindowSystem::SetCanQuitHook(ConfirmQuit);
    WindowSystem::Init();
    WindowSystem::InstallCallbacks();
    WindowSystem::SetRunning(1);
    InstallLogWindowSink();
    SetDialogErrorHook(ShowDialogErrorBox);
    ShowRootMenu();
    StartCodex();
    started = true;
}

void Explorer::StopShell()
{
    // Step starts no new actions while this is set and passes it to the user's answers to any box
    // still shown.
    forceCancel = true;
    SetDialogErrorHook(nullptr);
    // Messages logged while windows are destroyed go nowhere instead of to a log window being torn
    // down; the sink is cleared only after the OS state is reset.
    SetLogSink(&QuietLog, nullptr);
    DiscardPendingLogMessages();
    WindowSystem::DestroyRootWindow();
    CloseCodex();
    WindowSystem::Reset();
    WindowSystem::SetDefaultFont(nullptr);
    OsResetState();
    SetLogSink(nullptr, nullptr);
    started = false;
}
