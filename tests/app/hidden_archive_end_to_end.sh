#!/usr/bin/env bash
# Hidden files in the game folder at start-up, in the real program on the generated sample game
# folder: ".Expansion", an archive cut short, is named in the Log Viewer with the reason, as any
# damaged archive is; ".DS_Store", a desktop's folder settings that are no archive, gets no line.
# The archives are read ahead at start-up, so this checks the preload's rule for hidden files.
# Run through e2e_run.sh: hidden_archive_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
e2e_write_sample_game
e2e_place_browser
head -c 4000 "$game/tags/Expansion" >"$game/tags/.Expansion"
# What one desktop leaves in every folder it shows: "\0\0\0\1Bud1" and its records.
{ printf '\0\0\0\1Bud1'; head -c 6140 /dev/zero; } >"$game/tags/.DS_Store"
size=$(stat -c %s "$game/tags/Expansion")

e2e_start
e2e_wait_log_viewer
e2e_focus_and_measure
log_viewer_in_front() { [[ $(e2e_front_window) == MessageLogWindow$'\t'"Log Viewer"$'\t'* ]]; }
wait_for 20 log_viewer_in_front || fail "the Log Viewer is not in front: $(e2e_front_shown "$(e2e_front_window)")"

# The Codex page (the Log Viewer stands at (32, 32) of the normal layer, below the 28-pixel menu
# bar, 600 x 256; the page right of its category list), all of it copied.
xdotool mousemove --window "$window" 400 200 click 1
sleep "$slow"
clipboard "(not copied)"
keys ctrl+a ctrl+c
page_copied() { [ "$(copied)" != "(not copied)" ]; }
wait_for 20 page_copied || fail "nothing was copied from the Log Viewer's page"
page=$(copied | tr -d '\r')  # the clipboard's lines end in CR LF
expected="The file '$game/tags/.Expansion' was left out of the archives: it is cut short: 4000 bytes of the $size its header gives."
grep -qxF "$expected" <<<"$page" || fail "the Log Viewer does not name .Expansion: $page"
if grep -qF ".DS_Store" <<<"$page"; then fail "the Log Viewer names .DS_Store: $page"; fi

e2e_quit "$window"
echo "passed"
