#include "app/Shell.h"

#include <GL/gl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "tagedit/DtexTextures.h"
#include "app/FrontWindowReport.h"
#include "app/RootMenu.h"
#include "app/SplashScreen.h"
#include "app/TagEditors.h"
#include "codex/Archive.h"
#include "codex/ArchivePreload.h"
#include "codex/FileRecognizers.h"
#include "codex/LocalFolder.h"
#include "foundation/DirectoryStack.h"
#include "foundation/FileRecord.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/PrefStore.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/MessageLogWindow.h"
#include "gui/Skin.h"
#include "gui/Text.h"
#include "gui/WindowSystem.h"
#include "gui/core/Charmap.h"
#include "gui/core/Font.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"
#include "platform/Clipboard.h"
#include "platform/FileDialogs.h"
#include "platform/GLTexture.h"
#include "platform/Os.h"
#include "tagedit/ArchiveBrowser.h"

namespace {

u32 gSwapBehaviour;  // 0 until the first present
// The game folder's archives, read while the window opens; taken by the first StartCodex.
ArchivePreload* gPreload;
Font* gFont;
Skin* gSkin;

u16* CharmapToUtf16(const char* text) { return FontCharsToUtf16(nullptr, text); }
char* CharmapFromUtf16(const u16* text) { return Utf16ToFontChars(nullptr, text); }

void LogOsFailure(const char* text) { LogMessage(0, "Platform", "%s", text); }

// Native dialogs take the input away from the window system and may browse anywhere: the
// working directory, which the resource paths hang off, is put back afterwards.
void NativeDialogActive(int active)
{
    if (active) PushCurrentDirectory();
    WindowSystem::SetNativeDialogActive(active);
    if (!active) PopDirectory();
}

void SetWindowIconFromFile(const char* path)
{
    FileRecord icon(path);
    if (!icon.Load()) return;
    if (icon.image.format != 6408 && !icon.image.ConvertTo(6408)) return;
    OsSetWindowIcon(icon.image.pixels, int(icon.image.width), int(icon.image.height));
}

void SetWorkingFolderToProgram()
{
    String folder;
    if (OsGetExecutableFolder(&folder) && chdir(folder.c_str()) != 0)
        fprintf(stderr, "Tavik: cannot enter the program's folder %s\n", folder.c_str());
}

}  // namespace

void RegisterPreferenceDefaults()
{
    SetPrefString("VornPath", ".");
    SetPrefInt("ShowSplash", 1);
    SetPrefInt("UseVSync", 0);
    SetPrefInt("UseFullscreen", 0);
}

void ShowStartSplash()
{
    u32 splash = 0;
    if (GetPrefInt("ShowSplash", &splash) && splash >= 1) {
        ShowSplashScreen();
        if (splash == 1) SetPrefInt("ShowSplash", 0);
    }
}

void GetStartWindowSize(int* width, int* height)
{
    u32 x = 0, y = 0;
    if (GetPrefInt("OsWindowSizeX", &x) && GetPrefInt("OsWindowSizeY", &y)) {
        *width = int(x < 640 ? 640 : x > 16384 ? 16384 : x);
        *height = int(y < 480 ? 480 : y > 16384 ? 16384 : y);
    } else {
        *width = 1024;
        *height = 768;
    }
}

namespace {

// Every kSampledRowStep-th row (and the top one) of the back buffer, into rows.
constexpr int kSampledRowStep = 8;
void ReadSampledRows(int w, int h, u8* rows)
{
    const size_t rowBytes = size_t(w) * 4;
    for (int y = 0; y < h; y += kSampledRowStep, rows += rowBytes)
        glReadPixels(0, y, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, rows);
    glReadPixels(0, h - 1, w, 1, GL_RGBA, GL_UNSIGNED_BYTE, rows);
}

// Whether the swap just made left the back buffer as it was. Rows spread over the whole image
// are compared, not a few pixels: a buffer never drawn may hold anything, a few pixels of it
// even those of the image. The read before the swap delays the first frame, and a whole
// image would take as long as drawing it.
bool SwapKeepsBackBuffer()
{
    int w = 0, h = 0;
    OsGetWindowSize(&w, &h);
    if (w <= 0 || h <= 0) {
        OsSwapBuffers();
        return false;
    }
    const size_t bytes = size_t(w) * 4 * size_t((h + kSampledRowStep - 1) / kSampledRowStep + 1);
    u8* before = static_cast<u8*>(malloc(bytes * 2));
    if (!before) {
        OsSwapBuffers();
        return false;
    }
    u8* after = before + bytes;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    glReadBuffer(GL_BACK);
    ReadSampledRows(w, h, before);
    OsSwapBuffers();
    ReadSampledRows(w, h, after);
    glPopClientAttrib();
    const bool kept = !memcmp(before, after, bytes);
    free(before);
    return kept;
}

}  // namespace

u32 SwapBehaviour() { return gSwapBehaviour; }

void ResetSwapBehaviour() { gSwapBehaviour = 0; }

void CopyFrontToBackBuffer()
{
    int w = 0, h = 0;
    OsGetWindowSize(&w, &h);
    // The copy is a pixel rectangle drawn through the fragment pipeline: whatever a 3D view or
    // the 2D drawing left switched on (depth test, blending, texturing) must not touch it.
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_VIEWPORT_BIT);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_ALPHA_TEST);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_LIGHTING);
    glDisable(GL_FOG);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glReadBuffer(GL_FRONT);
    glDrawBuffer(GL_BACK);
    glViewport(0, 0, w, h);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(0, w, 0, h, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glRasterPos2i(0, 0);
    glCopyPixels(0, 0, w, h, GL_COLOR);
    glPopMatrix();
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopAttrib();
    glReadBuffer(GL_BACK);
    glEnable(GL_SCISSOR_TEST);
}

void SwapAndKeepBackBuffer()
{
    if (!gSwapBehaviour)
        gSwapBehaviour = SwapKeepsBackBuffer() ? 1 : 2;
    else
        OsSwapBuffers();
    if (gSwapBehaviour >= 2) CopyFrontToBackBuffer();
    // What the start-up left for after its first frame is done before any input is handled.
    CompleteArchiveBrowserRows();
}

int MainLoopStep()
{
    OsPollEvents();
    PollLocalFolder(false);
    if (WindowSystem::ProcessAndRender())
        SwapAndKeepBackBuffer();
    else
        OsSleep(0.001);
    ReportFrontWindow();
    return 1;
}

int ConfirmQuit()
{
    if (ShowQuitQuestion() != 0) return 0;
    // The windows are asked front to back, every question before any window closes, so that a
    // Cancel leaves them all open; the menu bar's own window goes last, so that a refusal
    // leaves the menu bar working.
    if (RootMenu* menu = GetRootMenu()) menu->SendToBack();
    return WindowSystem::CloseAllTopLevelWindows();
}

void RefreshCallback()
{
    WindowSystem::InvalidateAll();
    if (WindowSystem::IsNativeDialogActive() && WindowSystem::RenderFrame()) SwapAndKeepBackBuffer();
}

void GetGameFolder(char* out, u32 size)
{
    String path = GetVornPath();
    if (path.IsEmpty()) path = ".";
    // A relative game folder hangs off the program's folder; the watches must not follow the
    // working directory when dialogs push and pop it.
    String absolute;
    if (path.c_str()[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) {
            absolute = cwd;
            absolute.Append("/");
        }
    }
    // The folder is named in messages: "." (the default) reads as the program's own folder.
    const char* rest = path.c_str();
    while (rest[0] == '.' && (rest[1] == '/' || rest[1] == 0)) rest += rest[1] ? 2 : 1;
    if (*rest || absolute.IsEmpty()) absolute.Append(*rest ? rest : ".");
    NormalizeFolderPath(absolute);
    StrLCpy(out, absolute.c_str(), size);
}

u32 RescanGameFolder()
{
    char game[4096];
    GetGameFolder(game, sizeof game);
    String tags = FormatString("%stags", game), plugins = FormatString("%splugins", game);
    if (ArchivePreload* preload = gPreload) {
        gPreload = nullptr;
        u32 opened = preload->OpenFolder(tags.c_str());
        opened += preload->OpenFolder(plugins.c_str());
        delete preload;
        return opened;
    }
    u32 opened = OpenArchivesInFolder(tags.c_str());
    return opened + OpenArchivesInFolder(plugins.c_str());
}

void PreloadGameFolder()
{
    char game[4096];
    GetGameFolder(game, sizeof game);
    String tags = FormatString("%stags", game), plugins = FormatString("%splugins", game);
    const char* folders[2] = {tags.c_str(), plugins.c_str()};
    delete gPreload;
    gPreload = new ArchivePreload();
    if (!gPreload->Start(folders, 2, true)) {
        delete gPreload;
        gPreload = nullptr;
    }
}

void JoinGameFolderPreload()
{
    if (gPreload) gPreload->Join();
}

void DropGameFolderPreload()
{
    delete gPreload;
    gPreload = nullptr;
}

void StartCodex(bool rowsLater)
{
    // The browser goes first: none of its rows may point at an entry the close frees, and
    // no event per dropped local tag need reach it.
    CloseArchiveBrowser();
    // A preload that opened the game folder on its own thread left the database as the close
    // and the rescan below leave it: it started on an empty one, which nothing touched since.
    bool preloaded = false;
    if (gPreload) {
        gPreload->Join();
        preloaded = gPreload->Indexed();
    }
    if (!preloaded) CloseCodex();
    EnableArchiveBrowserListener(true);
    const u32 attention = LogAttentionCount();
    const u32 opened = RescanGameFolder();
    char game[4096];
    GetGameFolder(game, sizeof game);
    // A first start, or a folder chosen by mistake, would otherwise show only an empty browser.
    if (!opened)
        LogMessage(1, "Codex",
                   "No game files were found in the folder '%s': its \"tags\" and \"plugins\" folders hold no "
                   "archives. Choose the game's folder with %s > %s.\n",
                   game, kToolsMenuTitle, kChooseVornFolderTitle);
    // What the game folder's files gave to say stays in front of the browser shown below.
    const bool folderLines = LogAttentionCount() != attention;
    String local = FormatString("%slocal", game);
    SetLocalFolder(local.c_str());
    ActivateDefaultArchives();
    ShowArchiveBrowser(rowsLater);
    if (folderLines) ShowLogWindow();
}

int TavikMain(int, char**)
{
    SetWorkingFolderToProgram();
    RegisterPreferenceDefaults();
    LoadPrefs();

    u32 vsync = 1, fullScreen = 0;
    GetPrefInt("UseVSync", &vsync);
    GetPrefInt("UseFullscreen", &fullScreen);
    int width, height;
    GetStartWindowSize(&width, &height);
    // The window system starts before the program's first thread: its start reads files a
    // character at a time, and each read takes a lock once a second thread exists. Opening the
    // window mostly waits for the GL driver: the archives are read and opened meanwhile.
    // Nothing else touches the tag database until the join. The log window's sink goes first:
    // what the preload logs (files of the game folder left out) is kept for the window, made
    // once the window system stands.
    InstallLogWindowSink();
    bool opened = OsInit();
    PreloadGameFolder();
    opened = opened && OsOpenWindow(width, height, int(fullScreen), int(vsync));
    JoinGameFolderPreload();
    // The preload's lines (files of the game folder left out) are kept until the log window
    // is made; like StartCodex's own, they stay in front of the browser.
    const bool preloadLines = LogAttentionCount() != 0;
    if (!opened) {
        DropGameFolderPreload();
        fprintf(stderr, "Tavik: the OpenGL window could not be opened (is a display there?); quitting.\n");
        OsTerminate();
        return 1;
    }
    InitGL();
    InstallDtexTextureHooks();
    OsSetWindowTitle("Tavik");
    SetWindowIconFromFile("res/icon.png");
    int areaX, areaY, areaWidth, areaHeight;
    if (OsGetWorkArea(&areaX, &areaY, &areaWidth, &areaHeight) && !(width < areaWidth && height < areaHeight))
        OsMaximizeWindow();

    ResetSwapBehaviour();
    glEnable(GL_DEPTH_TEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    gFont = LoadFont("res/dravell.tavikfont");
    if (!gFont) {
        DropGameFolderPreload();
        OsMessageBox("Error", "The 'res' folder could not be found (improper installation?); quitting.");
        OsTerminate();
        return 1;
    }
    LoadCharmap("charmap");
    ClipboardSetCharmap(CharmapToUtf16, CharmapFromUtf16);
    OsSetLogHook(LogOsFailure);
    OsSetNameCompare(NaturalCompare);
    InstallCodexFileRecognizers();

    WindowSystem::SetDefaultFont(gFont);
    gSkin = new Skin("res/texturepack");
    WindowSystem::SetSkin(gSkin);
    WindowSystem::SetDirtyRectMode(1);
    WindowSystem::SetStepHook(MainLoopStep);
    WindowSystem::SetCanQuitHook(ConfirmQuit);
    WindowSystem::SetPresentHook(SwapAndKeepBackBuffer);
    WindowSystem::EnableGL(1);
    WindowSystem::Init();
    WindowSystem::InstallCallbacks();
    OsSetNativeDialogHook(NativeDialogActive);
    OsSetWindowRefreshCallback(RefreshCallback);
    SetDialogErrorHook(ShowDialogErrorBox);
    InitFrontWindowReport();

    ShowRootMenu();
    // The structure editor first: the built-in editors replace it for their groups.
    LoadXmlDefinitions("res");
    RegisterStructEditors();
    RegisterTagEditors();
    // The first frame shows the tag tree's group nodes, collapsed: their rows, perhaps many
    // thousands, are made right after it is presented (SwapAndKeepBackBuffer).
    StartCodex(true);
    if (preloadLines) ShowLogWindow();
    WindowSystem::SetNativeDialogActive(0);

    ShowStartSplash();

    WindowSystem::RunMainLoop();

    SetDialogErrorHook(nullptr);
    // From here on there is no log window to show messages: what the teardown logs (closing
    // the tag database) goes to standard error instead of being kept for a window never made.
    SetLogSink(nullptr, nullptr);
    DiscardPendingLogMessages();
    WindowSystem::DestroyRootWindow();
    FreeFont(gFont);
    gFont = nullptr;
    WindowSystem::SetDefaultFont(nullptr);
    WindowSystem::SetSkin(nullptr);
    delete gSkin;
    gSkin = nullptr;
    CloseCodex();
    // Every detail texture went with its editors and the tag database.
    RemoveDtexTextureHooks();
    FreeFileKindTable();
    OsTerminate();
    if (!SavePrefs()) fprintf(stderr, "Tavik: the preferences could not be saved to %s\n", kPrefsPath);
    return 0;
}
