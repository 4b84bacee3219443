#pragma once
// The application shell: start-up, the main-loop step, quitting and teardown.
#include "foundation/Types.h"

// Runs the whole program: start-up, the main loop until quit, teardown. Answers the process
// exit code: 0 after a normal quit; non-zero (with the reason on standard error or in a
// message box) when the window, the font or the texture pack cannot be had.
int TavikMain(int argc, char** argv);

// Sets the preference defaults that "res/prefs.txt" may override.
void RegisterPreferenceDefaults();
// Shows the splash (and waits for it to fade) when "ShowSplash" is 1 or more; a value of
// exactly 1 is then set to 0, so the splash is seen once.
void ShowStartSplash();
// The window size from "OsWindowSizeX"/"OsWindowSizeY" when both exist (each raised to at
// least 640 x 480 and capped at 16384), else 1024 x 768.
void GetStartWindowSize(int* width, int* height);
// Presents the back buffer and leaves it holding the image presented, as the dirty-rectangle
// drawing needs. The first call learns whether a swap keeps the back buffer: it compares the
// back buffer read before and after that swap, so no test image is ever shown. When the swap
// does not keep it, the front buffer is copied back after each swap.
void SwapAndKeepBackBuffer();
// What the first present learned: 0 before it, 1 when a swap keeps the back buffer, 2 when
// the front buffer is copied back.
u32 SwapBehaviour();
// Forgets what the first present learned (a new window and context).
void ResetSwapBehaviour();
// Copies the whole front buffer into the back buffer whatever drawing state is on (the state
// is restored), then reads from the back buffer and leaves scissoring on.
void CopyFrontToBackBuffer();
// The window system's step hook: events, local-folder poll, processing and drawing, present.
int MainLoopStep();
// The window system's can-quit hook.
int ConfirmQuit();
void RefreshCallback();

// The game folder from "VornPath", absolute and ending in '/'.
void GetGameFolder(char* out, u32 size);
// (Re)starts the tag database on the game folder: the archive browser closed, archives of
// "tags" and "plugins", the "local" folder scanned and watched, the default archives
// activated, the browser's listener registered and the browser shown (restoring the working
// set). With rowsLater a browser made now first shows its tree's group nodes only
// (ShowArchiveBrowser). A game folder without archives gets a line in the log that names the
// command to choose another.
void StartCodex(bool rowsLater = false);
// Opens every archive of the game folder's "tags" and "plugins" folders; the first call after
// PreloadGameFolder takes what the preload read and opened. Answers the number opened (those
// already loaded included); each file left out is named in the log.
u32 RescanGameFolder();
// At start-up, on the empty tag database: starts reading the game folder's archives on a
// worker thread, which also opens them into the database (ArchivePreload): until
// JoinGameFolderPreload nothing may use the tag database.
void PreloadGameFolder();
// Waits for that reading; what it logged is logged now.
void JoinGameFolderPreload();
// Frees a preload never opened (joined first).
void DropGameFolderPreload();
