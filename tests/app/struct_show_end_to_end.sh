#!/usr/bin/env bash
# Every control of the structure editor shows what the record holds, and no typed value is lost
# without a word, in the real program. A definition of the scenario's own (res/show.xml in its
# private program folder) lays over the sample game's 'obpc' tag "Observer Defaults" (32 bytes
# of 0x10) a long "flags" shown by the check box "Flying" (bit 1) and by an integer field in
# the sub-dialog "More", a long "base", a short_world "lift" bounded by it (in the editor and in
# "More", which shows "base" too), a sequence index "seq" picked from the collection the tag
# "look" names, a nested point whose "px" is bounded by "base" and whose editor edits "base"
# too, a short "mask" bounded by "base" with the check box "Marked" (bit 1), and an array "rows"
# of two 'slot' elements in use as the short "used" says, each named by its '.256' tag "who";
# an element's editor edits "look" and "seq" of the record too. The private local folder gains
# the '.256' tag "Lamp Shades" (the sample "Lantern Skins": sequences Glass 0 and Frame 1) with
# the id 0x10101010, so that "look" and each "who" name it from the start, and "seq" (0x1010)
# is an index it does not have.
# - Flying ticked, "More" shows flags with bit 1 set; a value typed there and the sub-dialog
#   closed by Ctrl+W is stored, and Ctrl+S right after it saves it.
# - Flying cleared, "More" shows it at once.
# - "lift" in "More" left below its range by Ctrl+W is refused with the range named, and the
#   sub-dialog stays until the value is one it can take.
# - The nested editor changes "base": after its OK the editor's "base" field shows it and
#   Ctrl+S at once saves it; after its Cancel the record is as before and nothing is saved.
# - A text too long for a field, pasted, is refused with a message naming why.
# - Marked stands for bit 1 of what the mask field shows (its element plus "base"), after the
#   base moved and when the editor is opened again: Space on it clears or sets that bit.
# - "seq" holding an index its collection lacks shows "<no sequence>" when the editor opens,
#   and again after an element's editor picked a sequence and was cancelled.
# - "lift" typed below its range and left by F11 keeps its text; once "base" has moved so that
#   it would fit and "More" has written "lift", the field shows that newer value and Ctrl+S
#   saves it, without a word.
# - An element's editor picks another collection for "look": after its OK the record's "seq"
#   picker shows "<no sequence>" and lists the new collection's one sequence only, and picking
#   it stores that collection's index.
# - Duplicate on a row, then Cancel in the element's editor it opens: the tag stays unmarked and
#   Ctrl+S saves the bytes it held before.
# - The rows' array by keyboard alone: Tab from "used" reaches its list, Down selects the row,
#   Return opens its element, Escape there takes back what was picked (the tag stays unmarked),
#   and the Delete key deletes the row as the Delete button does.
# Run through e2e_run.sh: struct_show_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/show.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="showpt"><short name="px" lower_bound="base" /><short name="py" /></struct>
    <struct name="slot"><tag name="who" group=".256" /></struct>
    <struct name="obpc">
        <long name="flags" /><long name="base" /><short_world name="lift" lower_bound="base" />
        <sequence_index name="seq" /><substruct name="one" struct="showpt" />
        <short name="mask" lower_bound="base" /><short name="used" /><tag name="look" group=".256" />
        <substruct name="rows" struct="slot" count="2" runtime_count="used" />
    </struct>
    <structedit struct="showpt" caption="Point">
        <item target="px" /><item target="base" />
    </structedit>
    <structedit struct="slot" caption="Slot">
        <item target="who" /><item target="look" /><item target="seq" tag="look" />
    </structedit>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="flags" bit="1" text="Flying" /><item target="base" /><item target="lift" />
        <item target="one" text="Point..." />
        <structedit caption="More"><item target="flags" /><item target="lift" /><item target="base" /></structedit>
        <item target="mask" bit="1" text="Marked" /><item target="mask" /><item target="look" />
        <item target="seq" tag="look" /><item target="used" /><item target="rows" text_target="who" />
    </structedit>
</tavikxmlfile>
XML
# "Lamp Shades": the archive's "Lantern Skins" under another name and the id 0x10101010, as a
# local tag file (the archive entry's header, its data at 64).
python3 - "$folder" <<'PY' || fail "no local collection could be made from the sample's Lantern Skins"
import glob, os, struct, sys
folder = sys.argv[1]
for path in glob.glob(folder + "/tags/*"):
    b = open(path, "rb").read()
    meshes, count = struct.unpack(">HH", b[100:104])
    for i in range(count):
        e = b[128 + 112 * meshes + 64 * i:][:64]
        if e[36:40] == b".256" and e[4:36].split(b"\0")[0] == b"Lantern Skins":
            offset, size = struct.unpack(">II", e[44:52])
            header = e[:4] + b"Lamp Shades".ljust(32, b"\0") + b".256" + b"\x10" * 4 + struct.pack(">II", 64, size) + e[52:]
            os.makedirs(folder + "/local/collections", exist_ok=True)
            open(folder + "/local/collections/Lamp Shades", "wb").write(header + b[offset:offset + size])
            sys.exit(0)
sys.exit(1)
PY
e2e_start_on_observer
tens() { printf '10%.0s' $(seq "$1"); }
# saved <hex> <what>: Ctrl+S, and the file holds the data.
saved() {
    saved_now() { [ "$(data_hex)" = "$1" ]; }
    keys ctrl+s
    wait_for $((20 * slow)) saved_now "$1" || fail "$2: Ctrl+S saved $(data_hex), not $1"
}
# message <title> <what>: a box of that title is in front; its text is read back (Ctrl+C)
# into $said, and Return closes it.
message() {
    front_has() { [[ $(e2e_front_window) == "MessageBoxWindow"$'\t'"$1"$'\t'* ]]; }
    wait_for $((15 * slow)) front_has "$1" || fail "$2 brought no '$1' box (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    local stamp
    stamp=$(e2e_front_stamp)
    clipboard "(not copied)"
    xdotool key ctrl+c
    copied_any() { ! holds "(not copied)"; }
    wait_for 10 copied_any || fail "$2: the box's text could not be copied"
    said=$(copied)
    xdotool key Return
    box_gone() { [ "$(e2e_front_stamp)" != "$stamp" ]; }
    wait_for $((15 * slow)) box_gone || fail "$2: the '$1' box did not close"
}

select_group_seen "O" 0  # Observer Constants, the first group starting with O
step "choosing Observer Defaults, the group's only tag" Down
step "opening the tag" Return
# OK has the focus; Cancel, then Flying, base, lift, Point... and More follow.
keys Tab Tab space  # Flying: flags 0x10101012
keys Tab Tab Tab Tab space  # More
field_text "269488146" || fail "More shows flags as '$(copied)' after Flying was ticked, not 269488146"
keys ctrl+a
paste_text "269488147"
keys ctrl+w
saved "10101013$(tens 28)" "flags typed in More, closed by Ctrl+W"

# Flying cleared (the focus is back on More): More shows it.
keys shift+Tab shift+Tab shift+Tab shift+Tab space
keys Tab Tab Tab Tab space
field_text "269488145" || fail "More shows flags as '$(copied)' after Flying was cleared, not 269488145"

# lift left below its range (526280.031 and up) by Ctrl+W: refused, More stays.
keys Tab ctrl+a
paste_text "5"
keys ctrl+w
message "Out of Range" "lift left at 5 by Ctrl+W"
[[ $said == "Enter a number from 526280.031 to "* ]] || fail "the refusal says '$said'"
field_text "526352.062" || fail "after the refusal lift shows '$(copied)'"
keys ctrl+w
saved "10101011$(tens 28)" "More closed after the refusal"

# The nested editor changes base: shown in the editor after OK, saved by the next Ctrl+S.
keys shift+Tab space  # Point...: its OK has the focus; Cancel, px and base follow
keys Tab Tab Tab ctrl+a
paste_text "5"
keys Tab space  # OK
saved "1010101100000005$(tens 24)" "base 5 from the nested editor's OK"
keys shift+Tab shift+Tab
field_text "5" || fail "base shows '$(copied)' after the nested editor's OK, not 5"

# Its Cancel takes the change back: base shows 5 again and the file stays.
keys Tab Tab space
keys Tab Tab Tab ctrl+a
paste_text "77"
keys Tab Tab space  # Cancel
keys shift+Tab shift+Tab
field_text "5" || fail "base shows '$(copied)' after the nested editor's Cancel, not 5"
saved "1010101100000005$(tens 24)" "Ctrl+S after the nested editor's Cancel"

# A text too long for the field, pasted, is refused with its reason.
keys ctrl+a
paste_text "0000000000005"
message "Too Long" "a 13-character paste into base"
[ "$said" = "Enter at most 11 characters." ] || fail "the refusal of a long text says '$said'"

# From here on the whole record is written out field by field; each step names what it moved.
flags=10101011 base=00000005 lift=1010 seq=1010 one=10101010 mask=1010 used=1010 look=10101010
rows=1010101010101010
record() { echo "$flags$base$lift$seq$one$mask$used$look$rows"; }
# front_is <class> <title> <what>: that window comes in front (the program's report).
front_is() {
    front_now() { [[ $(e2e_front_window) == "$1"$'\t'"$2"$'\t'* ]]; }
    wait_for 20 front_now "$1" "$2" || fail "$3 brought no $1 '$2' in front (in front: $(e2e_front_shown "$(e2e_front_window)"))"
}
# click_editor <control>: a click on one of the editor's controls, found from its frame in the
# front-window report; the pointer then leaves the window, so that no list it left under the
# pointer follows it. The places were measured on the layout above: "More" and the record's
# "seq" picker from the frame's top left, the list and Duplicate from its bottom right.
click_editor() {
    local left top width height x y
    read -r left top width height < <(grep -m1 "^TagEdit"$'\t' "$front_file" | cut -f3)
    [ -n "${height:-}" ] || fail "no editor to click $1 in: $(cat "$front_file")"
    case $1 in
    more) x=$((left + 36)) y=$((top + 121)) ;;
    seq) x=$((left + 46)) y=$((top + 201)) ;;
    rows) x=$((left + width / 2)) y=$((top + height - 100)) ;;
    duplicate) x=$((left + width - 48)) y=$((top + height - 49)) ;;
    esac
    xdotool mousemove --window "$window" "$x" "$y" click 1 mousemove 1279 1023
}
# open_row <title>: the rows' list takes the keys (a click), and Return opens its first row's
# editor, OK focused: Cancel, who, look and seq follow.
open_row() {
    click_editor rows
    keys Home Return
    front_is StructEditor "$1" "Return on the first row"
}

# Marked stands for bit 1 of what the mask field shows. base 2 and the mask's element 1 show 3;
# the base moved to 5 and back shows 6 and then 3 again, bit 1 set each time, while the element
# keeps bit 1 clear: Space on the box must clear the bit, leaving 1.
keys ctrl+a
paste_text "2"
keys Tab Tab Tab Tab Tab  # lift, Point..., More, Marked, mask
keys ctrl+a
paste_text "3"
base=00000002 mask=0001
saved "$(record)" "base 2 and mask 3"
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a  # base
paste_text "5"
keys Tab shift+Tab ctrl+a
paste_text "2"
keys Tab Tab Tab Tab Tab  # lift, Point..., More, Marked, mask
field_text "3" || fail "mask shows '$(copied)' after the base went to 5 and back to 2, not 3"
keys shift+Tab space Tab
field_text "1" || fail "Space on Marked left mask showing '$(copied)', not 1: the box did not show bit 1 of 3 as set"
mask=ffff
saved "$(record)" "Marked cleared"

# Opened again: mask shows 1 (element -1, all of whose bits are set), so Marked is clear and
# Space sets the bit, storing 3. seq, an index Lamp Shades does not have, shows no sequence.
keys ctrl+w
browser_in_front() { [[ $(e2e_front_window) == ArchiveBrowser$'\t'* ]]; }
wait_for 20 browser_in_front || fail "Ctrl+W left the editor open (in front: $(e2e_front_shown "$(e2e_front_window)"))"
keys Return
front_is TagEdit "Observer Defaults" "Return on the tag"
keys Tab Tab Tab Tab Tab Tab Tab space Tab  # Cancel, Flying, base, lift, Point..., More, Marked; mask
field_text "3" || fail "Space on Marked in the editor opened again left mask showing '$(copied)', not 3"
mask=0001
saved "$(record)" "Marked set in the editor opened again"
keys Tab Tab  # look, seq
field_text "<no sequence>" || fail "seq (0x1010, which Lamp Shades lacks) shows '$(copied)' when the editor opens"

# lift typed below its range (base 40000: 14.125 and up) is let through, and F11 (the program
# takes the keyboard to the next window, then to the Log Viewer) keeps it. A click on the rows'
# list (below the Log Viewer) brings the editor back without going through lift (F11 round to
# the editor gives lift the keyboard again, and leaving it then refuses 5), and a second click
# opens "More". There base moves to 100, where 5 would fit, and lift gets 20: the editor's field
# shows 20 and Ctrl+S saves it, with no box.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab ctrl+a  # base
paste_text "40000"
keys Tab ctrl+a
paste_text "5"
keys F11
front_is ArchiveBrowser "Archive Browser" "F11 in the editor"
keys F11
front_is MessageLogWindow "Log Viewer" "F11 in the archive browser"
editor_second() { [[ $(sed -n 2p "$front_file") == TagEdit$'\t'* ]]; }
editor_second || fail "the editor is not right behind the Log Viewer: $(cat "$front_file")"
click_editor rows
front_is TagEdit "Observer Defaults*" "a click on the rows' list"
click_editor more
front_is Table More "a click on More"
keys Tab Tab ctrl+a  # lift, base
paste_text "100"
keys shift+Tab ctrl+a
paste_text "20"
keys ctrl+w
front_is TagEdit "Observer Defaults*" "Ctrl+W in More"
base=00000064 lift=279c  # 20 * 512 - 100
saved "$(record)" "lift 20 from More over the 5 kept in the editor"
e2e_round_trip "the save of lift 20"
keys shift+Tab shift+Tab  # Point..., lift
field_text "20.0" || fail "lift shows '$(copied)' after More wrote 20 over the 5 it kept"

# An element's editor picks a sequence and is cancelled: the record's seq shows no sequence again.
keys Tab Tab Tab Tab Tab Tab Tab ctrl+a  # Point..., More, Marked, mask, look, seq, used
paste_text "1"
used=0001
open_row "Lamp Shades"
keys Tab Tab Tab Tab Down Down Return  # Cancel, who, look, seq: its first sequence, Frame
field_text "Frame" || fail "the element's seq shows '$(copied)' after Down from no sequence"
keys Tab Tab space  # OK, Cancel
front_is TagEdit "Observer Defaults*" "Cancel in the element's editor"
click_editor seq
field_text "<no sequence>" || fail "seq shows '$(copied)' after the element's editor picked Frame and was cancelled"
saved "$(record)" "Ctrl+S after the element's editor was cancelled"

# An element's editor picks Cliffs for look: after its OK the record's seq shows no sequence
# and lists Cliffs' one sequence, Crumble, whose index 0 it then stores. Down stays on the last
# entry, so three of them end on Crumble only when it is all that follows "<no sequence>".
open_row "Lamp Shades"
keys Tab Tab Tab  # Cancel, who, look
paste_text "Cliffs"
keys Return Tab Tab space  # seq, OK
front_is TagEdit "Observer Defaults*" "OK in the element's editor"
click_editor seq
field_text "<no sequence>" || fail "seq shows '$(copied)' after the element's editor picked Cliffs"
look=436c6966 seq=ffff
saved "$(record)" "Cliffs picked in the element's editor"
keys Down Down Down Return
field_text "Crumble" || fail "seq's entries after Cliffs was picked end at '$(copied)', not at Cliffs' only one, Crumble"
seq=0000
saved "$(record)" "Crumble picked"

# Duplicate on a row, then Cancel in the element's editor it opens: nothing changes, neither
# the count nor the second element the copy went to. The row first names Rocks, so that the
# copy differs from the second element's bytes.
open_row "Lamp Shades"
keys Tab Tab  # Cancel, who
paste_text "Rocks"
keys Return Tab Tab Tab space  # look, seq, OK
front_is TagEdit "Observer Defaults*" "OK in the element's editor"
rows=526f636b10101010
saved "$(record)" "Rocks picked for the row"
keys Home  # the keys are still the list's: its row
click_editor duplicate
front_is StructEditor "slot #2" "a click on Duplicate"
keys Tab space  # Cancel
front_is TagEdit "Observer Defaults" "Cancel in the duplicate's editor"
saved "$(record)" "Ctrl+S after Duplicate and Cancel"

# The rows' array by keyboard: from seq (a click), Tab reaches used and then the list; Down
# selects the row (the only one), Return opens its element, where Lamp Shades is picked for
# who; Escape takes it back. The keys are the list's again: the Delete key deletes the row,
# leaving no element in use and every element cleared.
click_editor seq
keys Tab Tab Down Return  # used, the rows' list: its row
front_is StructEditor "Rocks" "Return on the row reached by Tab"
keys Tab Tab  # Cancel, who
paste_text "Lamp Shades"
keys Return Escape
front_is TagEdit "Observer Defaults" "Escape in the element's editor"
saved "$(record)" "Ctrl+S after Escape in the element's editor"
keys Delete
used=0000 rows=0000000000000000
saved "$(record)" "the Delete key on the row"

e2e_quit "$window" focus
echo "passed"
