#!/usr/bin/env bash
# The gallery's check of which window a picture shows (tools/gallery_identity.sh), on the real
# program: a native file chooser open where the Window Spy is expected (as once photographed
# in an emulated run, and passed) must fail it, naming the chooser; the Window Spy itself, in
# front with no native dialog open, must pass it; and another of the program's windows in
# front must fail it.
# Run through e2e_run.sh: gallery_identity_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
. "$here/../../tools/gallery_identity.sh"
e2e_begin "$@"
printf 'ShowSplash 0\n' >res/prefs.txt

e2e_start
e2e_wait_log_viewer
browser_in_front() { shows "Log Viewer" || shows "Archive Browser"; }
wait_for 10 browser_in_front || fail "the start-up windows are not reported: $seen"

# File's first item, "Add Archives", opens the host's file chooser over the program.
has_native() { [ -n "$(native_windows)" ]; }
menu_command 16 40 "Down" ""
wait_for 30 has_native || fail "no native dialog opened"
chooser=$(native_windows)
echo "open: '$chooser'"
if shows "Window Spy"; then fail "a file chooser passed for the Window Spy: $seen"; fi
echo "a chooser where the Window Spy is expected fails: $seen"
[[ $seen == *"'$chooser'"* ]] || fail "the failure does not name the chooser: $seen"
shows "native:$chooser" || fail "the chooser itself is not recognised: $seen"
d=$(find_window "$chooser")
wait_for 10 dialog_settled "$d" || echo "note: the chooser kept changing"
xdotool windowfocus "$d" 2>/dev/null
xdotool key --window "$d" Escape
wait_for 20 gone_window "$chooser" || fail "the chooser stayed"

# Debug > Window Spy, in front and nothing native open: it passes; it is no Log Viewer.
e2e_keys_to_focus
menu_command 158 170 "Down" ""
expect_shown "the Window Spy" "Window Spy"
echo "the Window Spy passes: $seen"
if shows "Log Viewer"; then fail "the Window Spy passed for the Log Viewer: $seen"; fi

e2e_quit "$window" focus
echo "passed"
