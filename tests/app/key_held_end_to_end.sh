#!/usr/bin/env bash
# The scenarios' X server repeats no key. Between xdotool's press and its release a loaded
# machine can let more than the server's repeat delay pass, and with repeat on, one Ctrl+Left
# reached the program as two and moved two tabs. Here a key is held for two seconds over a
# window of this check's own: it must arrive as exactly one press and one release.
# Needs no program; run through e2e_run.sh like a scenario, so it checks that script's server.
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
python3 - <<'PY' || fail "a held key did not arrive as one press"
import ctypes, subprocess, sys, time
C = ctypes
class KeyEvent(C.Structure):  # XKeyEvent, the head of an XEvent
    _fields_ = [("type", C.c_int), ("serial", C.c_ulong), ("send_event", C.c_int), ("display", C.c_void_p),
                ("window", C.c_ulong), ("root", C.c_ulong), ("subwindow", C.c_ulong), ("time", C.c_ulong),
                ("x", C.c_int), ("y", C.c_int), ("x_root", C.c_int), ("y_root", C.c_int),
                ("state", C.c_uint), ("keycode", C.c_uint), ("same_screen", C.c_int)]
class Event(C.Union):
    _fields_ = [("key", KeyEvent), ("pad", C.c_long * 24)]
x = C.CDLL("libX11.so.6")
x.XOpenDisplay.restype = C.c_void_p
x.XDefaultRootWindow.restype = C.c_ulong
x.XCreateSimpleWindow.restype = C.c_ulong
x.XStringToKeysym.restype = C.c_ulong
d = C.c_void_p(x.XOpenDisplay(None))
if not d:
    sys.exit("no display")
held = x.XKeysymToKeycode(d, C.c_ulong(x.XStringToKeysym(b"Right")))
marker = x.XKeysymToKeycode(d, C.c_ulong(x.XStringToKeysym(b"F12")))
w = x.XCreateSimpleWindow(d, C.c_ulong(x.XDefaultRootWindow(d)), 0, 0, 100, 100, 0, 0, 0)
x.XSelectInput(d, C.c_ulong(w), C.c_long(1 | 2))  # key presses and releases
x.XMapWindow(d, C.c_ulong(w))
x.XSync(d, 0)
subprocess.run(["xdotool", "windowfocus", "--sync", str(w)], check=True)
subprocess.run(["xdotool", "keydown", "Right"], check=True)
time.sleep(2)
subprocess.run(["xdotool", "keyup", "Right"], check=True)
# F12 comes through the same server after everything the held key brought (a repeat comes as
# a release and a press): once it is read, the count is complete, however slow the machine.
subprocess.run(["xdotool", "key", "F12"], check=True)
event = Event()
presses = releases = 0
while True:  # a hang is ended by the test's time limit
    x.XNextEvent(d, C.byref(event))
    if event.key.type not in (2, 3):  # only key events carry a key code
        continue
    if event.key.keycode == marker:
        break
    if event.key.keycode == held:
        presses += event.key.type == 2
        releases += event.key.type == 3
print("a key held 2 s: %d press(es), %d release(s)" % (presses, releases))
sys.exit(0 if (presses, releases) == (1, 1) else 1)
PY
echo "passed"
