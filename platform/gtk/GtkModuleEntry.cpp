// The module's side of GtkModule.h: the program's functions OsGtk.cpp calls, reached through
// the host table, and the one exported function that hands the services over.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/OsReal.h"
#include "platform/OsTestSupport.h"
#include "platform/Os.h"
#include "platform/gtk/GtkModule.h"

namespace {

// This is set by TavikGtkModuleOpen. Every forwarder below dereferences it, so none of them may
// run before the program has opened the module.
const GtkModuleHost* g_host;

}  // namespace

// Each definition takes the place of the program's function of the same name for OsGtk.cpp,
// passing straight through the host table.
int OsRealPumpWindow() { return g_host->pumpWindow(); }
unsigned long OsGetWindowHandle() { return g_host->windowHandle(); }
int ClipboardPackPicture(const u8* pixels, u32 width, u32 height, ClipboardPicture* out)
{
    return g_host->packPicture(pixels, width, height, out);
}
int ClipboardUnpackPicture(const u8* dib, u32 size, u8** pixels, u32* width, u32* height)
{
    return g_host->unpackPicture(dib, size, pixels, width, height);
}
void OsFilterPatternToGlob(String* out, const char* pattern) { g_host->filterPatternToGlob(out, pattern); }
void OsAppendFilterExtension(String* path, const DynArray<FileFilter>& shown, u32 index)
{
    g_host->appendFilterExtension(path, shown, index);
}

void OsLog(const char* format, ...)
{
    // Formatted as the program's OsLog formats, which then takes it as it is.
    char text[1024];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a message at 1023 characters and always ends it with a terminator.
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    g_host->log(text);
}

// C linkage and default visibility let dlsym find the function under the plain name
// TAVIK_GTK_MODULE_OPEN.
extern "C" __attribute__((visibility("default"))) int TavikGtkModuleOpen(int version, const GtkModuleHost* host,
                                                                          GtkModuleApi* api)
{
    // A refused call leaves g_host and api untouched, so the program keeps treating the module as
    // not loaded.
    if (version != kGtkModuleVersion || !host || !api) return 0;
    // Only the pointer is kept, so the host table must outlive the module's use. The api fields
    // below are filled by position and must follow GtkModuleApi's order.
    g_host = host;
    *api = GtkModuleApi{GtkStart,
                        GtkDrain,
                        GtkBeep,
                        GtkMessageBox,
                        GtkGetWorkArea,
                        GtkClipboardSetText,
                        GtkClipboardSetPicture,
                        GtkClipboardGetText,
                        GtkClipboardGetPicture,
                        GtkFileDialog,
                        GtkColorDialog,
                        OsTestAnswerNextDialog,
                        OsTestAnswerNextColorDialog,
                        OsTestAnswerNextMessage,
                        OsTestCancelFileDialogAfterNextMessage,
                        OsTestFileDialogsCancelledAfterMessage,
                        OsTestNativeDialogCount,
                        OsTestLastAnsweredMessage,
                        OsTestSetDialogDeadline,
                        OsTestDialogDeadlinePassed,
                        OsTestColorChooserSettings};
    return 1;
}
