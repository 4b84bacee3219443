#!/usr/bin/env bash
# The text editor on the list groups in the real program, reached from the archive browser: a
# line added at the end of the dialog string list "Gate Dialog", a string appended to the string
# list "Unit Names" and a string put in front of the template "Unit Template", each saved with
# Ctrl+S. Each local copy must hold its tag's header and exactly the bytes it had plus the typed
# ones: the strings nobody touched keep their bytes and their CR ends.
# Run through e2e_run.sh: text_lists_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
printf 'ShowSplash 0\n' >res/prefs.txt
e2e_start
e2e_wait_log_viewer
sleep "$slow"

# check_local <local file> <group> <tag name> <expected data as hex, or "archive+HEX"/"HEX+archive">:
# the header names the group and the tag, its data runs to the end of the file and equals the
# expected bytes; "archive" stands for the data of a copy of the tag in the game's archives or
# add-ons (the one the combined tree showed).
check_local() {
    python3 - "$folder" "$@" <<'PY'
import os, struct, sys
folder, path, group, name, expected = sys.argv[1:6]
group_code = int.from_bytes(group.encode(), "big")
def archive_copies():
    found = []
    for top in ("tags", "plugins"):
        for root, _, files in os.walk(os.path.join(folder, top)):
            for f in files:
                b = open(os.path.join(root, f), "rb").read()
                if len(b) < 128 or b[124:128] != b"dng2": continue
                meshes, count = struct.unpack(">HH", b[100:104])
                for i in range(count):
                    e = b[128 + 112 * meshes + 64 * i:][:64]
                    g, tag, offset, length = struct.unpack(">IIII", e[36:52])
                    if g == group_code and e[4:36].split(b"\0")[0] == name.encode():
                        found.append(b[offset:offset + length])
    return found
if not os.path.exists(path): sys.exit("no local copy")
b = open(path, "rb").read()
g, = struct.unpack(">I", b[36:40])
offset, size = struct.unpack(">II", b[44:52])
data = b[offset:offset + size]
problems = []
if g != group_code: problems.append("group %08x" % g)
if b[4:36].split(b"\0")[0] != name.encode(): problems.append("name %r" % b[4:36].split(b"\0")[0])
if offset + size != len(b): problems.append("data of %d bytes at %d in a file of %d" % (size, offset, len(b)))
if expected.startswith("archive+") or expected.endswith("+archive"):
    typed = bytes.fromhex(expected.replace("archive", "").replace("+", ""))
    wanted = [c + typed if expected.startswith("archive") else typed + c for c in archive_copies()]
    if not wanted: problems.append("no archive copy of %r" % name)
else:
    wanted = [bytes.fromhex(expected)]
if data not in wanted: problems.append("data %r, wanted %s" % (data, " or ".join(repr(w) for w in wanted)))
if problems: sys.exit("; ".join(problems))
PY
}
hex() { printf "$1" | od -An -tx1 | tr -d ' \n'; }
# save_and_check <local file> <group> <name> <expected>: Ctrl+S until the file has changed
# (ctrl_s: a press tried again is logged), then until it says what it should (a slow step may
# still be writing it); then the editor is closed.
save_and_check() {
    local why="" file_before args=("$@")
    file_before=$(md5sum "$1" 2>/dev/null)
    file_changed() { [ -e "${args[0]}" ] && [ "$(md5sum "${args[0]}" 2>/dev/null)" != "$file_before" ]; }
    says_expected() { check_local "${args[@]}" >/dev/null 2>&1; }
    ctrl_s file_changed "$3"
    wait_for 10 says_expected || why=$(check_local "$@" 2>&1) ||
        fail "$3 after Ctrl+S: $why; program log: $(tail -5 "$log")"
    keys ctrl+w
    sleep "$slow"
}

# 1. "Gate Dialog", the one tag of Dialog String Lists (Detail Maps, Detail Textures, then it):
#    its two lines end with CR, so the caret's third line is empty; a third line is typed there.
open_tag_seen "D" 2 "G"
sleep "$slow"
keys Down Down End
paste_text "Pass, friend."
save_and_check "$folder/local/dialog string lists/Gate Dialog" ditl "Gate Dialog" \
    "$(hex 'Who goes there?\rA friend of the keep.\rPass, friend.')"

# 2. "Unit Names" in String Lists (Scripts, Sounds, then it): each string is shown on a line of
#    its own, ended, so the last line is empty; a string typed there is saved after the others.
open_tag_seen "S" 2 "U"
sleep "$slow"
keys Next Next Next End
paste_text "Lancer"
save_and_check "$folder/local/string lists/Unit Names" stli "Unit Names" "archive+$(hex 'Lancer\r')"

# 3. "Unit Template", a local tag of Templates: a string put in front of the first.
open_tag_seen "T" 0 "U"
sleep "$slow"
keys Home
paste_text "id"
keys Return
save_and_check "$folder/local/templates/Unit Template" temp "Unit Template" "$(hex 'id\rname\rhealth\rspeed\r')"

e2e_quit "$window"
echo "passed"
