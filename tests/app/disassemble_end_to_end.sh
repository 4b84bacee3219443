#!/usr/bin/env bash
# Disassemble Archive in the real program on the generated sample game folder: "Expansion"
# written out into a folder that already holds the user's edited "Welcome". The question
# comes once, in the program's own message box. Return alone answers "Cancel", which writes
# nothing; "Skip" keeps the edited file and writes the archive's other tags, a disassembly
# answered "Replace" puts the archive's "Welcome" in its place. Each answer is checked on
# disk, and no temporary file is ever left behind.
# The browser's placement is seeded, so its lists stand where this script clicks; the folder
# dialog starts in the destination folder, which it is told to select.
# Run through e2e_run.sh: disassemble_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
e2e_write_sample_game
e2e_keys_to_focus

out="$work/disassembled"
mkdir -p "$out/text"
cp "$game/local/text/Welcome" "$out/text/Welcome" || fail "the sample game has no local Welcome"
edited=$(md5sum <"$out/text/Welcome")

e2e_place_browser "LastFolderPath \"$out/\"
"
row() { echo $((top + 35 + 17 * $1)); }   # screen y of active-list row n (0-based)
e2e_start_at_browser

# archive_data <tag name>: the hex of that tag's data in tags/Expansion.
archive_data() {
    python3 - "$game/tags/Expansion" "$1" <<'PY'
import struct, sys
archive, wanted = open(sys.argv[1], "rb").read(), sys.argv[2].encode()
meshes, count = struct.unpack(">HH", archive[100:104])
for i in range(count):
    e = archive[128 + 112 * meshes + 64 * i:][:64]
    if e[4:36].split(b"\0")[0] == wanted:
        offset, size = struct.unpack(">II", e[44:52])
        print(archive[offset:offset + size].hex())
PY
}
file_data() { tail -c +65 "$1" | od -An -v -tx1 | tr -d ' \n'; }
no_temporary_files() {
    local left
    left=$(find "$out" -name '~tavik-write-*')
    [ -z "$left" ] || fail "temporary files left behind: $left"
}
welcome_archive=$(archive_data Welcome)
notes_archive=$(archive_data "Expansion Notes")
[ -n "$welcome_archive" ] && [ -n "$notes_archive" ] || fail "Expansion holds no Welcome or Expansion Notes"

# disassemble <keys for the question>: the menu of "Expansion" (selected), its third item, the
# folder dialog's Select; the question is waited for in the middle of the window and answered
# with the keys (its buttons: Replace, Skip, Cancel, with the keyboard on Cancel: Shift+Tab
# moves to Skip, Tab goes round to Replace).
disassemble() {
    local before
    plain=$(middle)
    before=$(screen)
    xdotool mousemove --window "$window" $((bx + 40)) "$(row 4)" click 3
    wait_changed "$before" "the archive menu"
    keys Down Down Down Return
    dialog_answer "Choose Destination Folder" "" "" alt+s
    wait_for 30 question_up || fail "no question about the existing files (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    question=$(e2e_front_window)
    keys "$@"
}
question_up() { [[ $(e2e_front_window) == MessageBoxWindow$'\t'* ]]; }
question_gone() { [ "$(e2e_front_window)" != "$question" ]; }

# 1. "Expansion" (the fifth entry of the active list) selected; Return, the question's default,
#    is Cancel: the edited Welcome stays and nothing else is written.
click_seen $((bx + 40)) "$(row 4)" "Expansion selected"
disassemble Return
middle_plain() { [ "$(middle)" = "$plain" ]; }
wait_for 20 question_gone || fail "the question stayed after Return"
wait_for 20 middle_plain || fail "the question stayed on screen"
# Whatever the Return wrote has been written once the program answers a round trip.
e2e_round_trip "Return in the question"
[ "$(md5sum <"$out/text/Welcome")" = "$edited" ] || fail "Return replaced the edited Welcome"
[ "$(ls "$out/text")" = Welcome ] || fail "Return wrote the archive's tags: $(ls "$out/text")"
[ "$(find "$out" -type f | wc -l)" = 1 ] || fail "Return wrote files: $(find "$out" -type f)"
no_temporary_files

# 2. Skip: the edited Welcome stays, the archive's other tags are written.
disassemble shift+Tab Return
notes_written() { [ -f "$out/text/Expansion Notes" ] && [ "$(file_data "$out/text/Expansion Notes")" = "$notes_archive" ]; }
wait_for 20 notes_written || fail "Skip wrote no Expansion Notes: $(ls "$out/text")"
[ "$(md5sum <"$out/text/Welcome")" = "$edited" ] || fail "Skip replaced the edited Welcome"
no_temporary_files
wait_for 20 middle_plain || fail "the question stayed on screen"

# 3. Replace, chosen by going round from Cancel: the archive's Welcome takes the edited one's
#    place.
disassemble Tab Return
welcome_replaced() { [ "$(file_data "$out/text/Welcome")" = "$welcome_archive" ]; }
wait_for 20 welcome_replaced || fail "Replace left Welcome as it was"
name=$(head -c 36 "$out/text/Welcome" | tail -c 32 | tr -d '\0')
[ "$name" = "Welcome" ] || fail "the replaced file's header names '$name'"
no_temporary_files
wait_for 20 middle_plain || fail "the question stayed on screen"

e2e_quit "$window" focus
pid=""
echo "passed"
