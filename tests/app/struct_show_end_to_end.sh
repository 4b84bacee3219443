#!/usr/bin/env bash
# Every control of the structure editor shows what the record holds, and no typed value is lost
# without a word, in the real program. A definition of the scenario's own (res/show.xml in its
# private program folder) lays over the sample game's 'obpc' tag "Observer Defaults" (32 bytes
# of 0x10) a long "flags" shown by the check box "Flying" (bit 1) and by an integer field in
# the sub-dialog "More", a long "base", a short_world "lift" bounded by it (in the editor and in
# "More") and a nested point whose "px" is bounded by "base" and whose editor edits "base" too.
# - Flying ticked, "More" shows flags with bit 1 set; a value typed there and the sub-dialog
#   closed by Ctrl+W is stored, and Ctrl+S right after it saves it.
# - Flying cleared, "More" shows it at once.
# - "lift" in "More" left below its range by Ctrl+W is refused with the range named, and the
#   sub-dialog stays until the value is one it can take.
# - The nested editor changes "base": after its OK the editor's "base" field shows it and
#   Ctrl+S at once saves it; after its Cancel the record is as before and nothing is saved.
# - A text too long for a field, pasted, is refused with a message naming why.
# Run through e2e_run.sh: struct_show_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/show.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="showpt"><short name="px" lower_bound="base" /><short name="py" /></struct>
    <struct name="obpc">
        <long name="flags" /><long name="base" /><short_world name="lift" lower_bound="base" />
        <short name="pad" /><substruct name="one" struct="showpt" /><long name="rest" count="4" />
    </struct>
    <structedit struct="showpt" caption="Point">
        <item target="px" /><item target="base" />
    </structedit>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="flags" bit="1" text="Flying" /><item target="base" /><item target="lift" />
        <item target="one" text="Point..." />
        <structedit caption="More"><item target="flags" /><item target="lift" /></structedit>
    </structedit>
</tavikxmlfile>
XML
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

e2e_quit "$window" focus
echo "passed"
