// The program's side of gtk/GtkModule.h: the GTK services of OsReal.h and OsTestSupport.h,
// each loading the module the first time one is used. Until then GTK's libraries are not in
// the process at all, which saves their loading and linking at every start. Without the
// module each service fails as it does when GTK cannot start.
#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "foundation/ModuleLoader.h"
#include "platform/Clipboard.h"
#include "platform/Os.h"
#include "platform/OsDialogs.h"
#include "platform/OsReal.h"
#include "platform/OsTestSupport.h"
#include "platform/gtk/GtkModule.h"

namespace {

// Only the load attempt is recorded here. Whether GTK itself started is kept by the module's own
// GtkStart.
int g_loaded;  // 0 not tried, 1 loaded, -1 failed
// This table is filled by the module's open function. Its pointers are called only after g_loaded
// has become 1, so an unfilled table is never used.
GtkModuleApi g_api;

// The text goes in as the argument to "%s", so a '%' inside a message the module already formatted
// is not read as a format a second time.
void LogText(const char* text) { OsLog("%s", text); }

// These are the program's own functions, which the module calls instead of keeping copies. The
// order must match the fields of GtkModuleHost, because the initializer fills them by position.
const GtkModuleHost kHost = {OsRealPumpWindow, OsGetWindowHandle, ClipboardPackPicture, ClipboardUnpackPicture,
                             OsFilterPatternToGlob, OsAppendFilterExtension, LogText};

void* OpenModule(String* reasons)
{
    return OpenModuleBesideProgram(TAVIK_GTK_MODULE_NAME, reasons);
}

bool Loaded()
{
    if (g_loaded) return g_loaded > 0;
    // The flag is marked failed before anything is tried. A missing module, a missing open symbol
    // or a refused version then all leave it failed, with no branch needed for each case.
    g_loaded = -1;
    String reasons;
    void* module = OpenModule(&reasons);
    // open stays null when the module did not open or does not export the symbol; either way the
    // test below fails.
    GtkModuleOpenFunction open =
        module ? reinterpret_cast<GtkModuleOpenFunction>(dlsym(module, TAVIK_GTK_MODULE_OPEN)) : nullptr;
    // The module answers 0 when it was built for another kGtkModuleVersion. Success is recorded
    // only after it has filled g_api.
    if (open && open(kGtkModuleVersion, &kHost, &g_api)) {
        g_loaded = 1;
        return true;
    }
    // A module that opened but was refused, or had no open symbol, is reported as not fitting.
    // Otherwise reasons says why it could not be opened.
    OsLog("GTK could not be loaded (%s): native dialogs, the clipboard and the beep are unavailable",
          module ? "the module does not fit this program" : reasons.c_str());
    return false;
}

}  // namespace

// This both loads the module and starts GTK, so a failure of either reads as 0.
int GtkStart() { return Loaded() && g_api.start(); }

// Nothing of GTK's runs before it is started, so nothing waits before the module is loaded.
void GtkDrain()
{
    if (g_loaded > 0) g_api.drain();
}

void GtkBeep()
{
    if (Loaded()) g_api.beep();
}

int GtkMessageBox(const char* title, const char* text) { return Loaded() ? g_api.messageBox(title, text) : 0; }

int GtkGetWorkArea(int* x, int* y, int* width, int* height)
{
    return Loaded() ? g_api.getWorkArea(x, y, width, height) : 0;
}

int GtkClipboardSetText(const char* text8, const u16* utf16)
{
    return Loaded() ? g_api.clipboardSetText(text8, utf16) : 0;
}

int GtkClipboardSetPicture(const u8* dib, u32 size) { return Loaded() ? g_api.clipboardSetPicture(dib, size) : 0; }

int GtkClipboardGetText(DynArray<u16>* utf16, int* hasUtf16, String* text8)
{
    return Loaded() ? g_api.clipboardGetText(utf16, hasUtf16, text8) : 0;
}

int GtkClipboardGetPicture(DynArray<u8>* dib) { return Loaded() ? g_api.clipboardGetPicture(dib) : 0; }

void GtkFileDialog(OsFileDialogRequest* request, OsFileDialogAnswer* answer, unsigned long parent)
{
    if (Loaded()) {
        g_api.fileDialog(request, answer, parent);
        return;
    }
    // Without the module the answer is still set to not-ok and the same message is logged as the
    // module's GtkFileDialog logs when GTK cannot start. Callers therefore see one kind of
    // failure.
    answer->ok = 0;
    OsLog("The file dialog \"%s\" could not be shown: GTK is not available", request->title);
}

int GtkColorDialog(u8 rgb[3], const u8 custom[16][3], unsigned long parent)
{
    if (Loaded()) return g_api.colorDialog(rgb, custom, parent);
    OsLog("The colour dialog could not be shown: GTK is not available");
    return 0;
}

void OsTestAnswerNextDialog(int delayMs, int accept, const char* path, int filterIndex, int optionIndex)
{
    if (Loaded()) g_api.answerNextDialog(delayMs, accept, path, filterIndex, optionIndex);
}

void OsTestAnswerNextColorDialog(int delayMs, int accept, int red, int green, int blue)
{
    if (Loaded()) g_api.answerNextColorDialog(delayMs, accept, red, green, blue);
}

void OsTestAnswerNextMessage(int delayMs, int accept)
{
    if (Loaded()) g_api.answerNextMessage(delayMs, accept);
}

void OsTestCancelFileDialogAfterNextMessage(int delayMs)
{
    if (Loaded()) g_api.cancelFileDialogAfterNextMessage(delayMs);
}

int OsTestFileDialogsCancelledAfterMessage()
{
    // Queries that only read counts test g_loaded instead of calling Loaded(). Asking them never
    // loads GTK, and before a load they answer 0 or "".
    return g_loaded > 0 ? g_api.fileDialogsCancelledAfterMessage() : 0;
}

int OsTestNativeDialogCount() { return g_loaded > 0 ? g_api.nativeDialogCount() : 0; }

const char* OsTestLastAnsweredMessage() { return g_loaded > 0 ? g_api.lastAnsweredMessage() : ""; }

void OsTestSetDialogDeadline(int ms)
{
    if (Loaded()) g_api.setDialogDeadline(ms);
}

int OsTestDialogDeadlinePassed() { return g_loaded > 0 ? g_api.dialogDeadlinePassed() : 0; }

int OsTestColorChooserSettings(String* out)
{
    if (Loaded()) return g_api.colorChooserSettings(out);
    // out is cleared here too, as the module clears it before looking for the schema. A caller
    // never sees stale text.
    out->Clear();
    return 0;
}
