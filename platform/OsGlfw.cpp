// The real backend's window, input and process services over GLFW 3; dialogs, clipboard,
// beep and message boxes go to the GTK half.
#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>
#define GLFW_EXPOSE_NATIVE_X11
// X11 has a KeyCode of its own; the program's is the one that counts here.
#define KeyCode X11KeyCode
#include <GLFW/glfw3native.h>
#undef KeyCode
#include <dlfcn.h>
#include <time.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/Clipboard.h"
#include "platform/Os.h"
#include "platform/OsReal.h"

static_assert(LIBKEY_SPACE == GLFW_KEY_SPACE && LIBKEY_A == GLFW_KEY_A && LIBKEY_GRAVE_ACCENT == GLFW_KEY_GRAVE_ACCENT,
              "printable keys");
static_assert(LIBKEY_ESCAPE == GLFW_KEY_ESCAPE && LIBKEY_END == GLFW_KEY_END && LIBKEY_PAUSE == GLFW_KEY_PAUSE,
              "function keys");
static_assert(LIBKEY_F1 == GLFW_KEY_F1 && LIBKEY_F15 == GLFW_KEY_F15 && LIBKEY_F25 == GLFW_KEY_F25, "F keys");
static_assert(LIBKEY_KP_0 == GLFW_KEY_KP_0 && LIBKEY_KP_EQUAL == GLFW_KEY_KP_EQUAL, "keypad");
static_assert(LIBKEY_LEFT_SHIFT == GLFW_KEY_LEFT_SHIFT && LIBKEY_MENU == GLFW_KEY_MENU, "modifier keys");
static_assert(LIBMOD_SHIFT == GLFW_MOD_SHIFT && LIBMOD_CONTROL == GLFW_MOD_CONTROL && LIBMOD_ALT == GLFW_MOD_ALT,
              "modifier bits");
static_assert(LIBACTION_REPEAT == GLFW_REPEAT && LIBACTION_PRESS == GLFW_PRESS, "actions");

namespace {

GLFWwindow* g_window;
int g_closeAccepted;
GLFWcursor* g_cursors[14];

void OnError(int code, const char* text) { OsLog("Window system error %d: %s", code, text ? text : ""); }
void OnKey(GLFWwindow*, int key, int, int action, int) { OsInputKey(key, action); }
void OnChar(GLFWwindow*, unsigned codepoint, int mods) { OsInputChar(codepoint, mods); }
// When the user made each button event, from the X server's stamps. The library runs the
// callbacks at poll time and keeps the stamps to itself, so a long step between the two
// clicks of a double click would split it: before each poll the stamps of the button events
// waiting in the library's queue are read without taking them out, and the callbacks take
// them in the same order.
struct ButtonStamp {
    int button, action;
    double when;
};
ButtonStamp g_stamps[64];
int g_stampCount, g_stampNext;
// Local time minus server time, the least seen: the event that reached the queue soonest
// after it was made.
double g_serverOffset;
int g_haveOffset;
double g_peekTime;

typedef int (*PredicateFun)(Display*, XEvent*, XPointer);
typedef int (*CheckIfEventFun)(Display*, XEvent*, PredicateFun, XPointer);

int StampEvent(Display*, XEvent* e, XPointer)
{
    unsigned long server;
    switch (e->type) {
    case KeyPress:
    case KeyRelease: server = e->xkey.time; break;
    case MotionNotify: server = e->xmotion.time; break;
    case ButtonPress:
    case ButtonRelease: server = e->xbutton.time; break;
    default: return 0;
    }
    // Events another client sent carry whatever time it chose (often none): polled time.
    const bool stamped = !e->xany.send_event && server != 0;
    const double candidate = g_peekTime - double(server & 0xFFFFFFFFu) / 1000.0;
    // The server's clock wraps after 49 days; a jump that large starts the estimate again.
    if (stamped && (!g_haveOffset || candidate < g_serverOffset || candidate > g_serverOffset + 1e6)) {
        g_serverOffset = candidate;
        g_haveOffset = 1;
    }
    if (e->type == ButtonPress || e->type == ButtonRelease) {
        // The library's numbering: 1, 2, 3 are left, middle, right; 4 to 7 are the wheel,
        // which has no button callback; 8 and on are the extra buttons from 3 on.
        const unsigned b = e->xbutton.button;
        int button = b == 1 ? 0 : b == 2 ? 2 : b == 3 ? 1 : b >= 8 ? int(b) - 5 : -1;
        if (button >= 0 && g_stampCount < 64) {
            g_stamps[g_stampCount++] = {button, e->type == ButtonPress ? GLFW_PRESS : GLFW_RELEASE,
                                        stamped ? double(server & 0xFFFFFFFFu) / 1000.0 : -1.0};
        }
    }
    return 0;  // nothing is taken out
}

void ReadButtonStamps()
{
    static CheckIfEventFun checkIfEvent =
        reinterpret_cast<CheckIfEventFun>(dlsym(RTLD_DEFAULT, "XCheckIfEvent"));
    g_stampCount = g_stampNext = 0;
    Display* display = checkIfEvent && g_window ? glfwGetX11Display() : nullptr;
    if (!display) return;
    g_peekTime = glfwGetTime();
    XEvent unused;
    checkIfEvent(display, &unused, StampEvent, nullptr);
    for (int i = 0; i < g_stampCount; ++i)
        if (g_stamps[i].when >= 0) g_stamps[i].when += g_serverOffset;
}

void OnButton(GLFWwindow*, int button, int action, int)
{
    double when = -1;
    if (g_stampNext < g_stampCount) {
        const ButtonStamp& s = g_stamps[g_stampNext++];
        if (s.button == button && s.action == action)
            when = s.when < g_peekTime ? s.when : g_peekTime;  // negative when unstamped
        else
            g_stampNext = g_stampCount;  // out of step with the library: poll time from here on
    }
    OsInputMouseButton(button, action, when);
}
void OnCursor(GLFWwindow*, double x, double y) { OsInputMousePos(x, y); }
void OnScroll(GLFWwindow*, double dx, double dy) { OsInputScroll(dx, dy); }
void OnSize(GLFWwindow*, int width, int height) { OsInputSize(width, height); }
void OnRefresh(GLFWwindow*) { OsInputRefresh(); }
void OnClose(GLFWwindow* window)
{
    // The program decides; a refusal keeps the window open.
    if (OsInputCloseRequest())
        g_closeAccepted = 1;
    else
        glfwSetWindowShouldClose(window, GLFW_FALSE);
}

void DestroyCursors()
{
    for (GLFWcursor*& c : g_cursors) {
        if (c) glfwDestroyCursor(c);
        c = nullptr;
    }
}

GLFWcursor* CursorFor(int kind)
{
    if (kind <= 0 || kind >= 14) return nullptr;
    if (g_cursors[kind]) return g_cursors[kind];
    GLFWcursor* c = nullptr;
    switch (kind) {
    case CURSOR_RESIZE_WE: c = glfwCreateStandardCursor(GLFW_HRESIZE_CURSOR); break;
    case CURSOR_RESIZE_NS: c = glfwCreateStandardCursor(GLFW_VRESIZE_CURSOR); break;
    case CURSOR_IBEAM: c = glfwCreateStandardCursor(GLFW_IBEAM_CURSOR); break;
    case CURSOR_CROSSHAIR: c = glfwCreateStandardCursor(GLFW_CROSSHAIR_CURSOR); break;
    default: {
        static u8 pixels[32 * 32 * 4];
        int hx = 0, hy = 0;
        if (OsCursorImage(kind, pixels, &hx, &hy)) {
            GLFWimage image = {32, 32, pixels};
            c = glfwCreateCursor(&image, hx, hy);
        }
        break;
    }
    }
    g_cursors[kind] = c;
    return c;
}

class RealBackend : public OsBackend {
public:
    ~RealBackend() override { Terminate(); }

    int Init() override
    {
        glfwSetErrorCallback(OnError);
        if (!glfwInit()) return 0;
        initialised = 1;
        // GTK starts with the first dialog, clipboard use, beep or message box: starting it
        // costs more than opening the window, and most sessions reach none of them early.
        return 1;
    }
    void Terminate() override
    {
        if (!initialised) return;
        DestroyCursors();
        if (g_window) glfwDestroyWindow(g_window);
        g_window = nullptr;
        glfwTerminate();
        initialised = 0;
    }
    int OpenWindow(int width, int height, int fullScreen, int vsync) override
    {
        if (g_window || width <= 0 || height <= 0) return 0;
        glfwDefaultWindowHints();
        glfwWindowHint(GLFW_DEPTH_BITS, 32);
        glfwWindowHint(GLFW_STENCIL_BITS, 0);
        GLFWmonitor* monitor = fullScreen ? glfwGetPrimaryMonitor() : nullptr;
        g_window = glfwCreateWindow(width, height, "", monitor, nullptr);
        if (!g_window) {
            // Some visuals offer at most 24 depth bits and a strict server refuses 32.
            glfwWindowHint(GLFW_DEPTH_BITS, 24);
            g_window = glfwCreateWindow(width, height, "", monitor, nullptr);
        }
        if (!g_window) return 0;
        g_closeAccepted = 0;
        glfwMakeContextCurrent(g_window);
        glfwSwapInterval(vsync ? 1 : 0);
        glfwSetInputMode(g_window, GLFW_CURSOR, GLFW_CURSOR_NORMAL);
        glfwSetKeyCallback(g_window, OnKey);
        glfwSetCharModsCallback(g_window, OnChar);
        glfwSetMouseButtonCallback(g_window, OnButton);
        glfwSetCursorPosCallback(g_window, OnCursor);
        glfwSetScrollCallback(g_window, OnScroll);
        glfwSetWindowSizeCallback(g_window, OnSize);
        glfwSetWindowRefreshCallback(g_window, OnRefresh);
        glfwSetWindowCloseCallback(g_window, OnClose);
        return 1;
    }
    int HasWindow() override { return g_window != nullptr; }
    void MaximizeWindow() override
    {
        if (g_window && !glfwGetWindowMonitor(g_window)) glfwMaximizeWindow(g_window);
    }
    void SetWindowTitle(const char* text) override
    {
        if (g_window) glfwSetWindowTitle(g_window, text);
    }
    void PollEvents() override
    {
        if (!initialised) return;
        ReadButtonStamps();
        glfwPollEvents();
        if (g_window && g_closeAccepted) {
            glfwDestroyWindow(g_window);
            g_window = nullptr;
            DestroyCursors();
        }
        GtkDrain();
    }
    void SwapBuffers() override
    {
        if (g_window) glfwSwapBuffers(g_window);
    }
    double GetTime() override { return initialised ? glfwGetTime() : 0.0; }
    void Sleep(double seconds) override
    {
        struct timespec t;
        t.tv_sec = time_t(seconds);
        t.tv_nsec = long((seconds - double(t.tv_sec)) * 1e9);
        while (nanosleep(&t, &t) == -1 && errno == EINTR) {
        }
    }
    void SetCursorVisible(int visible) override
    {
        if (g_window) glfwSetInputMode(g_window, GLFW_CURSOR, visible ? GLFW_CURSOR_NORMAL : GLFW_CURSOR_HIDDEN);
    }
    void SetMousePos(int x, int y) override
    {
        if (g_window) glfwSetCursorPos(g_window, x, y);
    }
    void GetWindowSize(int* width, int* height) override
    {
        if (g_window) glfwGetWindowSize(g_window, width, height);
    }
    int ExtensionSupported(const char* name) override
    {
        return initialised && g_window && glfwGetCurrentContext() ? glfwExtensionSupported(name) : 0;
    }
    void* GetProcAddress(const char* name) override
    {
        if (!initialised || !glfwGetCurrentContext()) return nullptr;
        return reinterpret_cast<void*>(glfwGetProcAddress(name));
    }
    unsigned long GetWindowHandle() override
    {
        GLFWwindow* w = initialised ? glfwGetCurrentContext() : nullptr;
        return w ? static_cast<unsigned long>(glfwGetX11Window(w)) : 0;
    }
    void SetCursorShape(int kind) override
    {
        if (g_window) glfwSetCursor(g_window, CursorFor(kind));
    }
    void Beep() override { GtkBeep(); }
    void MessageBox(const char* title, const char* text) override
    {
        if (!GtkMessageBox(title, text)) fprintf(stderr, "%s: %s\n", title, text);
    }
    int GetWorkArea(int* x, int* y, int* width, int* height) override
    {
        // The windowing library reads the same desktop hints as GTK and is running already.
        if (initialised) {
            if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
                glfwGetMonitorWorkarea(monitor, x, y, width, height);
                if (*width > 0 && *height > 0) return 1;
            }
        }
        return GtkGetWorkArea(x, y, width, height);
    }
    int SetWindowIcon(const u8* rgba, int width, int height) override
    {
        if (!g_window) return 0;
        GLFWimage image = {width, height, const_cast<u8*>(rgba)};
        glfwSetWindowIcon(g_window, 1, &image);
        return 1;
    }
    int ClipboardSetText(const char* text8, const u16* utf16) override { return GtkClipboardSetText(text8, utf16); }
    int ClipboardSetPicture(const u8* dib, u32 size) override { return GtkClipboardSetPicture(dib, size); }
    int ClipboardGetText(DynArray<u16>* utf16, int* hasUtf16, String* text8) override
    {
        return GtkClipboardGetText(utf16, hasUtf16, text8);
    }
    int ClipboardGetPicture(DynArray<u8>* dib) override { return GtkClipboardGetPicture(dib); }
    void FileDialog(OsFileDialogRequest* request, OsFileDialogAnswer* answer) override
    {
        GtkFileDialog(request, answer, GetWindowHandle());
    }
    int ColorDialog(u8 rgb[3], const u8 custom[16][3]) override { return GtkColorDialog(rgb, custom, GetWindowHandle()); }

private:
    int initialised = 0;
};

}  // namespace

OsBackend* OsCreateRealBackend() { return new RealBackend; }

int OsRealPumpWindow()
{
    if (!g_window) return 0;
    // Input is dropped while the dialog is up; exposures still reach the refresh callback.
    glfwWaitEventsTimeout(0.01);
    return 1;
}
