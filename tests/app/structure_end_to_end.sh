#!/usr/bin/env bash
# The structure editor in the real program, reached as a user reaches it: from the archive
# browser. The sample game's 'core' tag "Rock Core" is opened, its first reference value typed
# over and saved with Ctrl+S; the tag is opened again, its second value typed over and saved
# (the first must survive, so the editor read back what was saved). The 'medi' tag "Water" is
# opened, its x wave amplitude typed over; its x frequency (16 bits) is given 70000, which is
# refused with a message naming the range (read back through the clipboard with Ctrl+C), then
# its longest value -32768, read back whole from the field; the dialog's OK is pressed from the
# keyboard. In the local copies only the edited bytes differ from the archive's.
# Run through e2e_run.sh: structure_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
core="$folder/local/collection references/Rock Core"
media="$folder/local/media types/Water"
printf 'ShowSplash 0\n' >res/prefs.txt
e2e_start
e2e_wait_log_viewer
sleep "$slow"
e2e_focus_and_measure


# changed_bytes <local file> <tag name> <group>: the offsets (in the tag's data, comma
# separated) where the local copy differs from the archive copy of the same tag, read straight
# from the files of the "tags" folder.
changed_bytes() {
    python3 - "$folder/tags" "$@" <<'PY'
import os, struct, sys
tags, path, name, group = sys.argv[1], sys.argv[2], sys.argv[3].encode(), sys.argv[4].encode()
def archive_copy():
    for f in sorted(os.listdir(tags)):
        b = open(os.path.join(tags, f), "rb").read()
        if len(b) < 128 or b[124:128] != b"dng2": continue
        meshes, count = struct.unpack(">HH", b[100:104])
        for i in range(count):
            e = b[128 + 112 * meshes + 64 * i:][:64]
            g, tag, offset, length = struct.unpack(">IIII", e[36:52])
            if g == int.from_bytes(group, "big") and e[4:36].split(b"\0")[0] == name:
                return b[offset:offset + length]
    sys.exit("no archive copy of %r" % name)
old = archive_copy()
b = open(path, "rb").read()
offset, size = struct.unpack(">II", b[44:52])
new = b[offset:offset + size]
if len(new) != len(old) or size != len(b) - offset: sys.exit("%d bytes, the archive's %d" % (len(new), len(old)))
print(",".join("%d:%02x" % (i, new[i]) for i in range(len(old)) if old[i] != new[i]))
PY
}

# 1. "Rock Core": the dialog opens with OK focused; the ring of tab stops runs on to Cancel,
#    the collection picker and the first reference value (values count up from 0 there).
open_tag_seen "" 0 "R"  # Collection References, the first group
keys Tab Tab Tab
paste_text "77"
keys ctrl+s
wait_for 20 test -s "$core" || fail "Ctrl+S wrote no local copy of Rock Core: $(cat "$log")"
diff=$(changed_bytes "$core" "Rock Core" core) || fail "Rock Core: $diff"
[ "$diff" = "5:4d" ] || fail "Rock Core differs from the archive's at $diff, not only value 1 (bytes 4-5) = 77"

# 2. Opened again from its local copy: the second value (2 before) becomes 300.
keys ctrl+w
sleep "$slow"
open_tag "Coll" "R"
keys Tab Tab Tab Tab
paste_text "300"
saved_stamp=$(stat -c %i.%y "$core")
keys ctrl+s
core_saved_again() { [ "$(stat -c %i.%y "$core")" != "$saved_stamp" ]; }
wait_for 20 core_saved_again || fail "Ctrl+S did not save the reopened Rock Core"
diff=$(changed_bytes "$core" "Rock Core" core) || fail "Rock Core: $diff"
[ "$diff" = "5:4d,6:01,7:2c" ] || fail "the reopened Rock Core saved changes at $diff"
keys ctrl+w
sleep "$slow"

# 3. "Water": the x amplitude (stored 256, shown in world units of 1/512 as 0.5) becomes 1.5.
open_tag_seen "M" 0 "W"  # Media Types, the first group starting with M
keys Tab Tab
paste_text "1.5"
field_text "1.5" || fail "the x amplitude does not hold 1.5"

# 4. Three tab stops on (amplitude y and z), the x frequency (stored 3, 16 bits): 70000 is
#    refused with a message naming the range, and the field keeps 3.
keys Tab Tab Tab
field_text "3" || fail "the x frequency does not show its stored 3"
keys ctrl+a
paste_text "70000"
box_up() { [[ $(e2e_front_window) == MessageBoxWindow$'\t'* ]]; }
wait_for 20 box_up || fail "no message refused 70000 (in front: $(e2e_front_shown "$(e2e_front_window)"))"
message=$(e2e_front_window) message_stamp=$(e2e_front_stamp)
keys ctrl+c
wait_for 10 holds "Enter a number from -32768 to 32767." ||
    fail "the message does not name the range: '$(xclip -selection clipboard -o 2>/dev/null)'"
keys Return
message_gone() { [ "$(e2e_front_window)" != "$message" ] || [ "$(e2e_front_stamp)" != "$message_stamp" ]; }
wait_for 20 message_gone || fail "the message did not close"
field_text "3" || fail "the refused 70000 left '$(xclip -selection clipboard -o 2>/dev/null)' in the x frequency"

# 5. Its longest value, -32768, is taken and shown whole. Three tab stops on (frequency y and z)
#    OK is focused, and Enter presses it.
keys ctrl+a
paste_text "-32768"
field_text "-32768" || fail "the x frequency shows '$(xclip -selection clipboard -o 2>/dev/null)', not -32768"
keys Tab Tab Tab
keys Return
wait_for 20 test -s "$media" || fail "OK wrote no local copy of Water: $(cat "$log")"
diff=$(changed_bytes "$media" "Water" medi) || fail "Water: $diff"
[ "$diff" = "104:03,110:80,111:00" ] ||
    fail "Water differs from the archive's at $diff, not only the x amplitude (bytes 104-105) = 768 and the x frequency (bytes 110-111) = -32768"

e2e_quit "$window" focus
echo "passed"
