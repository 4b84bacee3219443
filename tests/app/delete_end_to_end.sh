#!/usr/bin/env bash
# Deleting tags that cannot go, in the real program on the generated sample game folder: three
# tags of the read-only "text" folder of "local", then two of them open in their editors. Each
# deletion asks once and then shows one box for all the tags left ("Error", naming each with the
# system's reason, then "Can't delete tags."), and no second box follows it; every file stays.
# Root passes over a folder's mode: run as root, the program is started without the
# capabilities that let it (setpriv), as a user's program would run.
# The browser's placement is seeded, so its lists stand where this script clicks.
# Run through e2e_run.sh: delete_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
e2e_write_sample_game
e2e_place_browser
row() { echo $((top + 35 + 17 * $1)); }   # screen y of active-list row n (0-based)
if [ "$(id -u)" = 0 ]; then
    e2e_require_tools setpriv
    emulator="setpriv --bounding-set -dac_override,-fowner --inh-caps -dac_override,-fowner${emulator:+ $emulator}"
fi
text="$game/local/text"
files_before=$(ls "$text")
[ "$(wc -l <<<"$files_before")" -ge 3 ] || fail "the sample game's local text folder holds too few tags: $files_before"
chmod 555 "$text"
trap 'chmod 755 "$text"' EXIT

nl=$'\n'
front_is() { [[ $(e2e_front_window) == "$1"$'\t'"$2"$'\t'* ]]; }
box_up() { front_is MessageBoxWindow "$1"; }
no_box() { [[ $(e2e_front_window) != MessageBoxWindow$'\t'* ]]; }
enter_presses() { [ "$(e2e_front_window | cut -f4)" = "$1" ]; }

# delete_and_see <title> <text>: Delete on the tree's selection; the question answered "Delete"
# (Shift+Tab moves the keyboard from its default "Don't Delete"); then one box with the title,
# whose text (copied with Ctrl+C) matches the extended regular expression text, closed with
# Return, and no other after it: a second box would have come before the program answers a
# round trip sent after that Return (e2e_round_trip), however slow it runs.
delete_and_see() {
    keys Delete
    wait_for 20 box_up "Confirm Deletion" || fail "Delete asked nothing (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    keys shift+Tab
    wait_for 20 enter_presses Delete || fail "Shift+Tab did not move to Delete: $(e2e_front_window)"
    keys Return
    wait_for 20 box_up "$1" || fail "no '$1' box came (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    clipboard "(not copied)"
    keys ctrl+c
    box_says() { [[ $(copied) =~ $1 ]]; }
    wait_for 10 box_says "$2" || fail "the '$1' box says: '$(copied)'"
    keys Return
    wait_for 20 no_box || fail "another box followed: $(e2e_front_shown "$(e2e_front_window)")"
    e2e_round_trip "the Return that closed the '$1' box"
    [ "$(ls "$text")" = "$files_before" ] || fail "files went: $(ls "$text")"
}

e2e_start_at_browser

# 1. "local" (the third entry) lists the local tags only; its Text group's first three rows
#    are selected in the read-only folder and deleted: one "Error" box names the three, each
#    with the system's reason.
click_seen $((bx + 40)) "$(row 2)" "local selected"
select_group_seen T 1
step "the first text tag" Down
step "the second text tag" shift+Down
step "the third text tag" shift+Down
delete_and_see Error "^3 tags could not be deleted:(${nl}Couldn't delete '[^']+' \(Permission denied\)\.){3}\$"

# 2. The folder writable again, the first two of them opened in their editors (Return opens
#    every selected row); the browser brought forward by its title bar and Delete asked again:
#    one "Can't delete tags." box names the two.
chmod 755 "$text"
step "the second text tag alone" Up
step "the first two text tags" shift+Up
keys Return
two_editors() { [ "$(grep -c '^TextEdit' "$front_file" 2>/dev/null)" = 2 ]; }
wait_for 30 two_editors || fail "the two editors did not open: $(cat "$front_file")"
xdotool mousemove --window "$window" $((bx + 770)) $((top + 8)) click 1
wait_for 20 front_is ArchiveBrowser "Archive Browser" || fail "the browser did not come forward: $(e2e_front_window)"
delete_and_see "Can't delete tags." "^2 tags could not be deleted:(${nl}'[^']+' is still being used by Tavik\.){2}\$"

e2e_quit "$window"
echo "passed"
