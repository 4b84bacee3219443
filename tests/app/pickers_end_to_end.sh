#!/usr/bin/env bash
# A picker of the structure editor stores what the user picks by keyboard, in the real program.
# A definition of the scenario's own (res/pickers.xml in its private program folder) lays over
# the sample game's 'obpc' tag "Observer Defaults" (32 bytes of 0x10) an enum "kind" (One 1,
# Two 2, Three 3), a '.256' tag "who", a '.256' tag "look" and a sequence index "seq" picked
# from the collection "look" names. Every one holds a value no entry carries: kind 0x1010 shows
# its first entry, One; who 0x10101010 names no tag and shows "<no tag>"; look names no
# collection either, so seq 0x1010 shows "<no sequence>".
# - The entry each picker shows, typed and Return: stored, and Ctrl+S saves it.
# - "T", "h" typed into kind, then Return: Three is stored (the field is not rewritten under
#   the typing, which would leave "h" and store Two).
# - Looking through a list is not choosing: with look on "Lantern Skins" and seq on its "Frame",
#   look's list moved Down and Up again and left by Return, then swept by the pointer (no click)
#   and left by Escape, changes no byte (a stored row would reset seq).
# - A picker's text erased and left by Return shows what the record holds, and saves it.
# Run through e2e_run.sh: pickers_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/pickers.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="obpc">
        <short_enum name="kind"><member text="One" value="1" /><member text="Two" value="2" /><member text="Three" value="3" /></short_enum>
        <tag name="who" group=".256" /><tag name="look" group=".256" /><sequence_index name="seq" />
        <padding name="rest" count="20" />
    </struct>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="kind" /><item target="who" /><item target="look" /><item target="seq" tag="look" />
    </structedit>
</tavikxmlfile>
XML
e2e_start_on_observer
# saved <hex> <what>: Ctrl+S, and the file holds the data.
saved_now() { [ "$(data_hex)" = "$1" ]; }
saved() {
    keys ctrl+s
    wait_for $((20 * slow)) saved_now "$1" || fail "$2: Ctrl+S saved $(data_hex), not $1"
}
# kept <hex> <what>: the file holds the data already; after Ctrl+S, once the program has handled
# it (e2e_round_trip), it still does: nothing the step did was stored.
kept() {
    keys ctrl+s
    e2e_round_trip "Ctrl+S after $2"
    saved_now "$1" || fail "$2: Ctrl+S saved $(data_hex), not $1"
}

select_group_seen "O" 0  # Observer Constants, the first group starting with O
step "choosing Observer Defaults, the group's only tag" Down
step "opening the tag" Return
# OK has the focus; Cancel, then kind, who, look and seq follow.
kind=1010 who=10101010 look=10101010 seq=1010
# The padding is written as zeros.
record() { echo "$kind$who$look$seq$(printf '00%.0s' $(seq 20))"; }
keys Tab Tab  # kind
field_text "One" || fail "kind (0x1010, which no entry carries) shows '$(copied)', not One"
typed "On"
keys Return
kind=0001
saved "$(record)" "One, the entry kind showed, typed and Return"
keys Tab  # who
field_text "<no tag>" || fail "who (a tag id no tag has) shows '$(copied)', not <no tag>"
typed "<no"
keys Return
who=ffffffff
saved "$(record)" "<no tag>, the entry who showed, typed and Return"
keys Tab Tab  # look, seq
field_text "<no sequence>" || fail "seq shows '$(copied)', not <no sequence>"
typed "<no"
keys Return
seq=ffff
saved "$(record)" "<no sequence>, the entry seq showed, typed and Return"

keys shift+Tab shift+Tab shift+Tab  # kind
typed "Th"
keys Return
field_text "Three" || fail "kind shows '$(copied)' after Th and Return, not Three"
kind=0003
saved "$(record)" "Th typed into kind, then Return"

# Focus on kind. look picked by typing (a new collection resets seq), then seq's Frame.
keys Tab Tab  # look
typed "Lan"
keys Return
keys ctrl+s
picked_look() { look=$(data_hex | cut -c13-20); [ "$look" != 10101010 ] && [ "$look" != ffffffff ]; }
wait_for $((20 * slow)) picked_look || fail "Lan typed into look stored no collection: $(data_hex)"
field_text "Lantern Skins" || fail "look shows '$(copied)' after Lan and Return, not Lantern Skins"
saved "$(record)" "Lantern Skins typed into look, then Return"
keys Tab  # seq
typed "Fr"
keys Return
seq=0001
saved "$(record)" "Frame typed into seq, then Return"
keys shift+Tab  # look
keys Down  # opens its list
keys Down Up Return
kept "$(record)" "look's list moved Down and Up again, then Return"
keys Down
front=$(e2e_front_window)
IFS=$'\t' read -r _ _ frame _ <<<"$front"
read -r left top right bottom <<<"$frame"
[ -n "${bottom:-}" ] || fail "no frame for the window in front: $(e2e_front_shown "$front")"
for ((y = top + 4; y < bottom; y += 6)); do
    for x in $((left + 40)) $(((left + right) / 2)) $((right - 40)); do
        xdotool mousemove --window "$window" "$x" "$y"
    done
done
keys Escape
kept "$(record)" "the pointer swept over look's open list, then Escape"
keys ctrl+a BackSpace Return
field_text "Lantern Skins" || fail "look shows '$(copied)' once erased and left by Return, not what it holds"
kept "$(record)" "look erased, then Return"
keys shift+Tab shift+Tab  # kind
keys ctrl+a BackSpace Return
field_text "Three" || fail "kind shows '$(copied)' once erased and left by Return, not Three"
kept "$(record)" "kind erased, then Return"

e2e_quit "$window" focus
echo "passed"
