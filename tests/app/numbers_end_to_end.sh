#!/usr/bin/env bash
# Numbers in the structure editor of the real program. A definition of the scenario's own
# (res/numbers.xml in its private program folder) lays a member of every type a user types
# into over the sample game's 'obpc' tag "Observer Defaults" (32 bytes of 0x10), which is
# opened from the archive browser. Each field shows the shortest text that types back to its
# stored bytes ("4112.06274" for the fixed 0x10101010, "8982938.13" for the 32-bit time); each
# field, given 0 and left, takes its shown text back, and saved with Ctrl+S no byte has
# changed; 71582789, past what a 32-bit time holds, is refused with a message naming the range
# (read back through the clipboard with Ctrl+C); 20000001 is taken and saved as 23 c3 46 1e;
# opened again, the field shows "20000001.0".
# Run through e2e_run.sh: numbers_end_to_end.sh <program folder> <program name> [emulator]
set -u
here=$(cd "$(dirname "$0")" && pwd)
. "$here/e2e_support.sh"
e2e_begin "$@"
cat >res/numbers.xml <<'XML'
<?xml version="1.0" ?>
<tavikxmlfile>
    <struct name="obpc">
        <long name="l" /><long_time name="lt" /><long_world name="lw" /><fixed name="fx" />
        <short name="s" /><short_time name="st" /><short_world name="sw" />
        <fixed_fraction name="ff" /><short_fixed name="sf" /><angular_velocity name="av" />
        <angle name="an" /><byte name="b" /><short_fixed_fraction name="sff" />
    </struct>
    <structedit struct="obpc" caption="Observer Constants">
        <item target="l" /><item target="lt" /><item target="lw" /><item target="fx" />
        <item target="s" /><item target="st" /><item target="sw" /><item target="ff" />
        <item target="sf" /><item target="av" /><item target="an" /><item target="b" />
        <item target="sff" />
    </structedit>
</tavikxmlfile>
XML
e2e_start_on_observer

# 1. The dialog opens with OK focused; two tab stops on (Cancel) the first field. Every field
#    shows its stored value exactly. Each is then given 0 and left, so that its text stands for
#    nothing held, and its shown text is pasted back: saved, no byte has changed.
select_group_seen "O" 0  # Observer Constants, the first group starting with O
step "choosing Observer Defaults, the group's only tag" Down
step "opening the tag" Return
keys Tab Tab
shown=("269488144" "8982938.13" "526344.031" "4112.06274" "4112" "137.07" "8.031" "0.06274" "16.062"
       "677.6" "22.59" "16" "0.062")
for text in "${shown[@]}"; do
    field_text "$text" || fail "a field shows '$(copied)', not $text"
    clipboard "0"
    keys ctrl+a ctrl+v Tab shift+Tab ctrl+a
    clipboard "$text"
    keys ctrl+v Tab
done
file_id() { stat -c %i-%y "$observer"; }
unsaved=$(file_id)
keys ctrl+s
file_saved() { [ "$(file_id)" != "$unsaved" ]; }
wait_for 20 file_saved || fail "Ctrl+S did not save Observer Defaults"
saved_as "$original" || fail "the shown texts typed back saved $(data_hex)"

# 2. The 32-bit time (OK has the focus; Cancel and the first field on): 71582789 is refused
#    with a message naming the range, and the field keeps its value.
keys Tab Tab Tab
field_text "8982938.13" || fail "the time field shows '$(copied)'"
keys ctrl+a
paste_text "71582789"
box_up() { [[ $(e2e_front_window) == MessageBoxWindow$'\t'* ]]; }
wait_for 20 box_up || fail "no message refused 71582789 (in front: $(e2e_front_shown "$(e2e_front_window)"))"
message=$(e2e_front_window) message_stamp=$(e2e_front_stamp)
keys ctrl+c
wait_for 10 holds "Enter a number from -71582788.27 to 71582788.23." ||
    fail "the message does not name the range: '$(copied)'"
keys Return
message_gone() { [ "$(e2e_front_window)" != "$message" ] || [ "$(e2e_front_stamp)" != "$message_stamp" ]; }
wait_for 20 message_gone || fail "the message did not close"
field_text "8982938.13" || fail "the refused 71582789 left '$(copied)' in the time field"

# 3. 20000001 is taken and saved in the file's byte order; only those four bytes change.
keys ctrl+a
paste_text "20000001"
keys ctrl+s
expected="10101010""23c3461e""$(printf '10%.0s' $(seq 24))"
wait_for 20 saved_as "$expected" || fail "20000001 saved as $(data_hex)"

# 4. Opened again from its local copy, the field shows the stored value whole.
keys ctrl+w
sleep "$slow"
tree_top
step_typed "choosing Observer Constants, expanded since" "O"
step "choosing Observer Defaults" Down
step "opening the tag again" Return
keys Tab Tab Tab
field_text "20000001.0" || fail "the reopened time field shows '$(copied)', not 20000001.0"

e2e_quit "$window" focus
echo "passed"
