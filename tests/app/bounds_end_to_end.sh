#!/usr/bin/env bash
# Fields bounded below by another member, in the structure editor of the real program. A
# definition of the scenario's own (res/bounds.xml in its private program folder) lays a long
# "bneg" and a short "sneg" bounded by it over the sample game's 'obpc' tag "Observer Defaults"
# (32 bytes of 0x10). With the bound at -100000, sneg shows -95888 at once and takes -132768 to
# -67233: -5 (between the top and 0, which typing lets through) is refused with the range when
# the field is left by Tab, by Ctrl+S (nothing is saved) and by a close request (the quit is
# called off), and the field keeps the focus and its stored value each time. The bound moved to
# -100010 shows sneg as -95898 at once; -100000 typed into it then saves as 10.
# Run through e2e_run.sh: bounds_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/bounds.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="obpc">
        <long name="bneg" /><short name="sneg" lower_bound="bneg" /><short name="pad" />
        <long name="rest" count="6" />
    </struct>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="bneg" /><item target="sneg" />
    </structedit>
</tavikxmlfile>
XML
e2e_start_on_observer
range="Enter a number from -132768 to -67233."
# refused <what>: the range message is in front (read back with Ctrl+C), and goes with Return.
refused() {
    front_is_range() { [[ $(e2e_front_window) == "MessageBoxWindow"$'\t'"Out of Range"$'\t'* ]]; }
    wait_for 15 front_is_range || fail "$1 brought no range message (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    local message
    message=$(e2e_front_stamp)
    clipboard "(not copied)"
    xdotool key ctrl+c
    wait_for 10 holds "$range" || fail "$1: the message does not name the range: '$(copied)'"
    xdotool key Return
    message_gone() { [ "$(e2e_front_stamp)" != "$message" ] && ! front_is_range; }
    wait_for 15 message_gone || fail "$1: the range message did not close"
}

select_group_seen "O" 0  # Observer Constants, the first group starting with O
step "choosing Observer Defaults, the group's only tag" Down
step "opening the tag" Return
# OK has the focus; Cancel and then bneg follow.
keys Tab Tab
field_text "269488144" || fail "bneg shows '$(copied)'"
keys ctrl+a
paste_text "-100000"
keys Tab
field_text "-95888" || fail "sneg shows '$(copied)' under a bound of -100000, not -95888"

# Left by Tab, by Ctrl+S and by a close request, -5 is refused and nothing is stored or saved.
keys ctrl+a
paste_text "-5"
keys Tab
refused "-5 left by Tab"
field_text "-95888" || fail "after the refusal by Tab the focused field shows '$(copied)'"
keys ctrl+a
paste_text "-5"
keys ctrl+s
refused "-5 and Ctrl+S"
field_text "-95888" || fail "after the refusal by Ctrl+S the focused field shows '$(copied)'"
saved_as "$original" || fail "Ctrl+S with -5 refused saved $(data_hex)"
keys ctrl+a
paste_text "-5"
e2e_ask_quit "$window" focus
e2e_answer_quit_question() {
    local front
    front=$(e2e_front_window)
    e2e_front_is "$front" "$e2e_quit_question" || fail "Return would not press Quit: $(e2e_front_shown "$front")"
    xdotool key Return
}
e2e_answer_quit_question
refused "-5 and a close request"
kill -0 "$pid" 2>/dev/null || fail "the program quit with -5 refused in a field"
field_text "-95888" || fail "after the refused quit the focused field shows '$(copied)'"

# The bound moved: the field it bounds shows its new sum at once, and a value typed into it then
# stores itself less the new bound.
keys shift+Tab
keys ctrl+a
paste_text "-100010"
keys Tab
field_text "-95898" || fail "sneg shows '$(copied)' under a bound of -100010, not -95898"
keys ctrl+a
paste_text "-100000"
expected="fffe7956000a1010$(printf '10%.0s' $(seq 24))"
saved_bounds() { saved_as "$expected"; }
keys ctrl+s
wait_for 20 saved_bounds || fail "Ctrl+S saved $(data_hex), not bneg -100010 and sneg 10 ($expected)"

e2e_quit "$window" focus
echo "passed"
