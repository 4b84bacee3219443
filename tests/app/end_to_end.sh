#!/usr/bin/env bash
# Starts the real program from its output folder on the generated sample game folder, waits
# for its window and for the splash to go, checks that something was drawn, closes the window
# as a window manager would, and checks that the program quit with 0 and saved its
# preferences.
# Run through e2e_run.sh: end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
e2e_start

# Something is drawn: the corner of the screen shows the desktop's background, and the menu
# bar runs along the top, in another colour than the desktop below it. Under an emulator the
# window shows its cleared background for a while before the first full frame: wait for both.
corner=none bar=none desk=none
for _ in $(seq 1 $((40 * slow))); do
    sleep 1
    corner=$(pixel "$window" 8 700)
    bar=$(pixel "$window" 900 12)
    desk=$(pixel "$window" 900 600)
    [ "$corner" != none ] && [ "$corner" != "0 0 0" ] && [ "$bar" != none ] && [ "$bar" != "$desk" ] && break
done
[ "$corner" != none ] && [ "$corner" != "0 0 0" ] || fail "nothing was drawn (corner $corner)"
[ "$bar" != none ] && [ "$bar" != "$desk" ] || fail "no menu bar (bar $bar, desktop $desk)"

# The close comes early, where the start-up splash may still be to come: the splash is modal
# and refuses a close request (with a beep), and dims the screen as the quit question does.
# The quit step knows the question from the program's front-window report: a splash in front
# is waited out, one that comes after the request earns the request again, and Return goes
# only to the quit question, whose Return presses "Quit".
e2e_quit "$window" "" 1 splash
grep -qx 'ShowSplash 0' res/prefs.txt || fail "res/prefs.txt lacks ShowSplash 0: $(cat res/prefs.txt 2>&1)"
grep -qx 'VornPath "."' res/prefs.txt || fail "res/prefs.txt lacks the game folder"
echo "passed"
