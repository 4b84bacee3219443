#!/usr/bin/env bash
# Bounds of other types and chains of bounds, in the structure editor of the real program. A
# definition of the scenario's own (res/readings.xml in its private program folder) lays over
# the sample game's 'obpc' tag "Observer Defaults" (32 bytes of 0x10): a byte "bb" and a
# fixed_fraction "frac" over it; a long "lb" and a fixed_fraction "lfrac" over it; a long "L1",
# a short "S1" over it, a long "C" over S1 and a long_world "W" over C. A bound adds what its own
# field shows: with bb at -1, 0.5 typed into frac saves 80 01 and reopens as 0.5, and 1.0 is
# refused with "Enter a number from -0.00002 to 0.99997."; with lb at -100000, lfrac shows
# -1.46313. With L1, S1 and C at their low ends, W takes -12582975.998 (a sum past 33 bits,
# 13 characters) and reopens showing it; tabbed through, it asks nothing, and a save made for
# another field goes through with W untouched.
# Run through e2e_run.sh: bound_readings_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/readings.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="obpc">
        <byte name="bb" /><byte name="p1" /><fixed_fraction name="frac" lower_bound="bb" />
        <long name="lb" /><fixed_fraction name="lfrac" lower_bound="lb" /><short name="p2" />
        <long name="L1" /><short name="S1" lower_bound="L1" /><short name="p3" />
        <long name="C" lower_bound="S1" /><long_world name="W" lower_bound="C" />
        <long name="rest" />
    </struct>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="bb" /><item target="frac" /><item target="lb" /><item target="lfrac" />
        <item target="L1" /><item target="S1" /><item target="C" /><item target="W" />
    </structedit>
</tavikxmlfile>
XML
e2e_start_on_observer
# refused <what> <range>: the range message is in front (read back with Ctrl+C), and goes with
# Return.
refused() {
    front_is_range() { [[ $(e2e_front_window) == "MessageBoxWindow"$'\t'"Out of Range"$'\t'* ]]; }
    wait_for $((15 * slow)) front_is_range || fail "$1 brought no range message (in front: $(e2e_front_shown "$(e2e_front_window)"))"
    local message
    message=$(e2e_front_stamp)
    clipboard "(not copied)"
    xdotool key ctrl+c
    wait_for 10 holds "$2" || fail "$1: the message does not name the range $2: '$(copied)'"
    xdotool key Return
    message_gone() { [ "$(e2e_front_stamp)" != "$message" ] && ! front_is_range; }
    wait_for $((15 * slow)) message_gone || fail "$1: the range message did not close"
}
# set_field <shown before> <typed>: the focused field shows the text; the value replaces it and
# Tab moves on.
set_field() {
    field_text "$1" || fail "a field shows '$(copied)', not $1"
    keys ctrl+a
    paste_text "$2"
    keys Tab
}
open_observer() {
    tree_top
    step_typed "choosing Observer Constants" "O"
    [ "${1:-}" = first ] && step "expanding the group" Right
    step "choosing Observer Defaults, the group's only tag" Down
    step "opening the tag" Return
    # OK has the focus; Cancel and then bb follow.
    keys Tab Tab
}

# 1. Every field given a value by Tab, W last; saved with Ctrl+S.
open_observer first
set_field "16" "-1"
set_field "0.06273" "0.5"
set_field "269488144" "-100000"
field_text "-1.46313" || fail "lfrac shows '$(copied)' over a bound of -100000, not -1.46313"
keys Tab
set_field "269488144" "-2147483648"
set_field "-2147479536" "-2147516416"
set_field "-1878028272" "-4295000064"
field_text "-7862327.969" || fail "W shows '$(copied)' over L1, S1 and C at their low ends"
keys ctrl+a
paste_text "-12582975.998"
expected="ff108001fffe796010101010800000008000101080000000800000011010""1010"
saved_all() { saved_as "$expected"; }
keys ctrl+s
wait_for 20 saved_all || fail "Ctrl+S saved $(data_hex), not $expected"

# 2. Past what frac takes over bb at -1, 1.0 is refused with the range, both ends alike.
keys shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab shift+Tab
field_text "0.5" || fail "frac shows '$(copied)' after 0.5 was typed"
keys ctrl+a
paste_text "1.0"
refused "1.0 in frac" "Enter a number from -0.00002 to 0.99997."
field_text "0.5" || fail "frac shows '$(copied)' after 1.0 was refused"

# 3. Opened again, every field shows what was typed; W, tabbed through, asks nothing, and a save
#    for lfrac goes through with W's bytes as they were.
keys ctrl+w
sleep "$slow"
open_observer
field_text "-1" || fail "the reopened bb shows '$(copied)'"
keys Tab
field_text "0.5" || fail "the reopened frac shows '$(copied)', not 0.5"
keys Tab Tab
field_text "-1.46313" || fail "the reopened lfrac shows '$(copied)', not -1.46313"
keys Tab Tab Tab Tab
field_text "-12582975.998" || fail "the reopened W shows '$(copied)', not -12582975.998"
keys Tab shift+Tab
field_text "-12582975.998" || fail "W tabbed through shows '$(copied)'"
[[ $(e2e_front_window) != "MessageBoxWindow"* ]] || fail "W tabbed through brought $(e2e_front_shown "$(e2e_front_window)")"
keys shift+Tab shift+Tab shift+Tab shift+Tab
field_text "-1.46313" || fail "lfrac shows '$(copied)' on the way back"
keys ctrl+a
paste_text "-1.46304"
keys Tab
expected="ff108001fffe796010161010800000008000101080000000800000011010""1010"
keys ctrl+s
wait_for 20 saved_all || fail "Ctrl+S with W untouched saved $(data_hex), not $expected"

e2e_quit "$window" focus
echo "passed"
