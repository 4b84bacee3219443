# Shared steps of the real-program scenarios. Each scenario is started by e2e_run.sh as
# <script> <program folder> <program name> [emulator], with the sample game writer in
# E2E_WRITER, on a private copy of the program folder and in an X server of its own; it sources
# this file and calls e2e_begin "$@". Needs xdotool, xclip, ImageMagick's import and python3.

# e2e_begin <program folder> <program name> [emulator]: sets folder, program, emulator,
# writer, log (the program's output), work (a scratch folder), front_file (the program's
# front-window report, app/FrontWindowReport.h, asked for here for every start) and slow, and
# changes to the program folder.
e2e_begin() {
    folder=$(cd "$1" && pwd) || fail "no program folder $1"
    program=$2 emulator=${3:-} writer=${E2E_WRITER:-}
    log="${TMPDIR:-/tmp}/program.log"
    : >"$log"
    work=$(mktemp -d "${TMPDIR:-/tmp}/work-XXXXXX")
    front_file="$work/front.txt"
    export TAVIK_FRONT_WINDOW_FILE=$front_file
    e2e_require_display
    cd "$folder" || fail "no program folder $folder"
}

# fail <what>: ends the scenario, naming what went wrong, with a picture of the screen kept
# beside the program's log.
fail() {
    echo "FAILED: $*"
    import -window root "${TMPDIR:-/tmp}/failed.png" 2>/dev/null && echo "screen: ${TMPDIR:-/tmp}/failed.png"
    [ -n "${pid:-}" ] && kill -9 "$pid" 2>/dev/null
    [ -n "${log:-}" ] && [ -s "$log" ] && echo "program log: $log"
    exit 1
}

# A scenario that cannot run here ends with this code, which ctest reports as skipped
# (SKIP_RETURN_CODE in app/CMakeLists.txt), never as passed; tools/test-all.sh fails on it.
e2e_skip_code=77
# e2e_skip <why>: ends the scenario as skipped, with the reason in its record.
e2e_skip() {
    echo "SKIPPED: $*"
    [ -z "${E2E_RECORD:-}" ] || echo "SKIPPED: $*" >>"$E2E_RECORD"
    exit "$e2e_skip_code"
}
# The tools every scenario needs (ImageMagick's import stands for its convert, compare and
# identify); a scenario that needs more checks for them itself with e2e_require_tools.
e2e_tools="xdotool xclip import python3"
e2e_require_tools() {
    local tool
    for tool in "$@"; do
        command -v "$tool" >/dev/null || e2e_skip "$tool is missing"
    done
}

# e2e_retry <step> <try> <what the try before did not bring>: every step tried again is logged
# in this one form ("RETRY: <step>: try <n> (<what>)"), which e2e_run.sh keeps in the
# scenario's record and tools/test-all.sh counts per scenario: a retry never passes unseen.
# Each retry says beside it why it is there.
e2e_retry() {
    local line="RETRY: $1: try $2 ($3)"
    echo "$line"
    [ -z "${E2E_RECORD:-}" ] || echo "$line" >>"$E2E_RECORD"
}

# e2e_limit <seconds>: the limit of a wait for an effect, stretched by slow and by
# e2e_patience. A wait ends as soon as its effect comes; its limit only ends a hang, so it is
# generous: beside a busy machine (load 40 to 60 on eight cores) a bitmap window of the
# optimised build took over 20 s to draw its picture, and a limit of 20 s failed the scenario
# for the machine's speed.
e2e_patience=4
e2e_limit() { echo $(($1 * slow * e2e_patience)); }

# Skips when there is no display or a tool is missing; sets slow (the wait factor: 6 under an
# emulator) and the emulated build's Mesa settings (tools/i386-gl.sh).
e2e_require_display() {
    [ -n "${DISPLAY:-}" ] || e2e_skip "no display"
    # shellcheck disable=SC2086  # a list
    e2e_require_tools $e2e_tools
    slow=1
    if [ -n "${emulator:-}" ]; then
        slow=6
        . "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../tools/i386-gl.sh"
    fi
}

pixel() {  # pixel <window> <x> <y>: "r g b", or "none"
    local p
    p=$(import -window "$1" -crop "1x1+$2+$3" -depth 8 rgb:- 2>/dev/null | od -An -tu1 | tr -s ' ' | sed 's/^ //;s/ $//')
    echo "${p:-none}"
}

# Closes the window as a window manager would, once, and answers the quit's questions with
# Return; fails unless the program then ends with 0. Every key goes to the question meant, and
# its effect is seen before the next: the program's front-window report (e2e_front_window)
# names the window in front, and for a question the button Return would press.
# - the close request must bring the quit question ("Really Quit Tavik?") to the front. A
#   request that brings none is a finding, never a reason to ask again: the program dropped a
#   user's close, or the scenario closed while a dialog of its own was up or before its last
#   step had settled. A dimmed screen is no sign of the question: the start-up splash dims it
#   too, and takes no key.
# - before each Return the question meant is in front with the button meant for Return
#   ("Quit", then "Save" for unsaved edits); otherwise the step fails, naming what is in front,
#   without pressing anything.
# - after each Return that question goes, and the next comes in front or the program ends.
# - after the last answer the program closes its editors and its window and frees everything;
#   under the emulator on a loaded machine that took over 7 s, so its end is waited for on the
#   clock (e2e_quit_limit seconds, stretched by slow), not a couple of polls.
# With "focus", the keyboard is given back to the window first and the keys go through the X
# test extension, as after a native dialog. <questions>: how many the quit asks (2 with unsaved
# edits: "Save?" comes after the quit question). With "splash", the close comes at the start,
# where the start-up splash (modal, refusing a close with a beep) may show: a splash in front
# is waited out before the request, and a splash that comes after it (it was still to come)
# may have refused it: once the splash has gone, a round trip to the program tells (the quit
# question comes first, or the menu opens for the click after the request), and a refused
# request is sent again, logged as a retry with that reason.
e2e_quit_limit=30 e2e_question_limit=20
e2e_quit_question=$'Really Quit Tavik?\tQuit'
e2e_save_question=$'Save?\tSave'
e2e_quit() {  # e2e_quit <window> [focus|""] [questions] [splash]
    e2e_ask_quit "$1" "${2:-}" "${4:-}"
    e2e_answer_quit "$1" "${2:-}" "${3:-1}"
}
# e2e_front_shown <line>: a report line as a failure names it: "<class> '<title>'".
e2e_front_shown() {
    local class title
    IFS=$'\t' read -r class title _ <<<"$1"
    if [ -z "$1" ]; then echo "no window"; else echo "$class '$title'"; fi
}
# e2e_front_is <line> <title>\t<button>: the line is a question with that title whose Return
# presses that button.
e2e_front_is() {
    local class title frame button
    IFS=$'\t' read -r class title frame button <<<"$1"
    [ "$class" = MessageBoxWindow ] && [ "$title" = "${2%%$'\t'*}" ] && [ "$button" = "${2#*$'\t'}" ]
}
# e2e_is_splash <line>: the start-up splash, a window of no class of its own and no title.
e2e_is_splash() { [[ $1 == $'Window\t\t'* ]]; }
# e2e_ask_quit <window> [focus|""] [splash]: the close request, until the quit question is in
# front.
e2e_ask_quit() {
    local try=1 front splash_seen until
    [ "${2:-}" = focus ] && xdotool windowfocus --sync "$1" 2>/dev/null
    if [ "${3:-}" = splash ]; then
        e2e_no_splash() { ! e2e_is_splash "$(e2e_front_window)"; }
        wait_for "$e2e_question_limit" e2e_no_splash || fail "the start-up splash did not go"
    fi
    while :; do
        e2e_close_request "$1"
        splash_seen=""
        until=$((SECONDS + $(e2e_limit "$e2e_question_limit")))
        while :; do
            front=$(e2e_front_window)
            [[ $front == "MessageBoxWindow"$'\t'"${e2e_quit_question%%$'\t'*}"$'\t'* ]] && return 0
            if e2e_is_splash "$front"; then
                # Whatever the splash refuses, the time for the question runs from its going.
                splash_seen=1 until=$((SECONDS + $(e2e_limit "$e2e_question_limit")))
            elif [ -n "$splash_seen" ]; then
                # The splash came after the request and has gone. Whether it refused the
                # request is known once the program answers a round trip sent now: a request
                # still to be handled brings the question first (found at the next look), and a
                # modal question opens no menu; a refused one leaves the menu to open.
                e2e_refused_round_trip "$1" && break
                splash_seen=""
                continue
            fi
            if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
                fail "the program ended after the close request, with no quit question: $(cat "${log:-/dev/null}" 2>/dev/null)"
            fi
            [ "$SECONDS" -lt "$until" ] ||
                fail "the close request brought no quit question (in front: $(e2e_front_shown "$front")): the program dropped it, or a dialog was still up"
            sleep 0.2
        done
        if [ "${3:-}" != splash ] || [ "$try" -ge 4 ]; then
            fail "the close request brought no quit question: the start-up splash showed after it and refused it"
        fi
        # Why again: the splash, still to come when the request was sent, refused it.
        try=$((try + 1))
        e2e_retry "closing the window" "$try" "the start-up splash showed after the close request and refused it"
    done
}
# e2e_refused_round_trip <window>: the round trip of e2e_round_trip while a close request may still be
# on its way: true once the menu has opened and closed again (the request was refused before
# the click), false once the quit question is in front instead.
e2e_refused_round_trip() {
    local front
    e2e_menu_or_question() {
        front=$(e2e_front_window)
        [[ $front == "$e2e_round_trip_menu"* || $front == "MessageBoxWindow"$'\t'"${e2e_quit_question%%$'\t'*}"$'\t'* ]]
    }
    e2e_menu_down() { front=$(e2e_front_window); [[ $front != MenuItem$'\t'* ]]; }
    xdotool mousemove --window "$1" 102 10 click 1
    wait_for "$e2e_question_limit" e2e_menu_or_question ||
        fail "neither the quit question nor the Window menu came for a click on the menu bar (in front: $(e2e_front_shown "$front"))"
    [[ $front == "$e2e_round_trip_menu"* ]] || return 1
    xdotool key --window "$1" Escape
    wait_for "$e2e_question_limit" e2e_menu_down || fail "Escape left the Window menu open (in front: $(e2e_front_shown "$front"))"
}
# e2e_answer_quit <window> [focus|""] [questions]: Return for each question once it is in front
# with the button meant, then the program's end, waited for on the clock.
e2e_answer_quit() {
    local code q questions=${3:-1} asked asked_stamp meant front until
    for ((q = 1; q <= questions; q++)); do
        meant=$e2e_quit_question
        [ "$q" = 1 ] || meant=$e2e_save_question
        e2e_question_up() { front=$(e2e_front_window); [[ $front == "MessageBoxWindow"$'\t'"${meant%%$'\t'*}"$'\t'* ]]; }
        wait_for "$e2e_question_limit" e2e_question_up ||
            fail "question $q of the quit ('${meant%%$'\t'*}') is not in front: in front: $(e2e_front_shown "$front")"
        e2e_front_is "$front" "$meant" ||
            fail "Return would press '$(cut -f4 <<<"$front")' in '${meant%%$'\t'*}', not '${meant#*$'\t'}'"
        asked=$front asked_stamp=$(e2e_front_stamp)
        if [ "${2:-}" = focus ]; then
            xdotool key Return 2>/dev/null
        else
            xdotool key --window "$1" Return 2>/dev/null
        fi
        # Gone: another window in front, or the same line written anew (two "Save?" questions
        # can look alike), or the program ended.
        e2e_question_gone() {
            [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null && return 0
            [ "$(e2e_front_window)" != "$asked" ] || [ "$(e2e_front_stamp)" != "$asked_stamp" ]
        }
        until=$((SECONDS + $(e2e_limit "$e2e_question_limit")))
        until e2e_question_gone; do
            [ "$SECONDS" -lt "$until" ] || fail "the question '${meant%%$'\t'*}' stayed in front after Return"
            sleep 0.2
        done
    done
    until=$((SECONDS + $(e2e_limit "$e2e_quit_limit")))
    while kill -0 "$pid" 2>/dev/null; do
        [ "$SECONDS" -lt "$until" ] ||
            fail "the program did not end within $(e2e_limit "$e2e_quit_limit") s of its last answer (in front: $(e2e_front_shown "$(e2e_front_window)"))"
        sleep 0.2
    done
    wait "$pid"
    code=$?
    [ "$code" = 0 ] || fail "exit code $code"
}
# The parts of the quit that read and touch the program (replaced in e2e_quit_check.sh):
# e2e_close_request sends WM_DELETE_WINDOW; e2e_front_window is the first line of the
# program's front-window report (empty before the first); e2e_front_stamp changes whenever
# the program writes the report anew (it replaces the file whole).
e2e_close_request() {
    python3 "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/../../tools/x11_close_window.py" "$1" 2>/dev/null
}
e2e_front_window() { head -n1 "$front_file" 2>/dev/null; }
e2e_front_stamp() { stat -c '%i %y' "$front_file" 2>/dev/null; }

# e2e_round_trip <what the step sent before>: shows that the program has handled every event
# sent before it, however long that took: a click on the menu bar's "Window" opens its menu,
# and Escape closes it again, each seen in the front-window report. The program takes X
# events in order, so whatever the earlier events brought (a box, a file) has come once the
# menu shows; a step that must show that something does NOT happen checks after this, never
# after a number of seconds. A box in front, before or instead of the menu, fails the step,
# naming it: a modal window takes no click on the menu bar.
e2e_round_trip_menu=$'MenuItem\tWindow\t'
e2e_round_trip() {
    local front
    e2e_menu_up() { front=$(e2e_front_window); [[ $front == "$e2e_round_trip_menu"* ]]; }
    e2e_menu_down() { front=$(e2e_front_window); [[ $front != MenuItem$'\t'* ]]; }
    front=$(e2e_front_window)
    [[ $front != MessageBoxWindow$'\t'* ]] || fail "after $1 a box is in front: $(e2e_front_shown "$front")"
    xdotool mousemove --window "$window" 102 10 click 1
    wait_for 30 e2e_menu_up ||
        fail "after $1 the program did not open the Window menu for a click on the menu bar (in front: $(e2e_front_shown "$front"))"
    xdotool key --window "$window" Escape
    wait_for 30 e2e_menu_down || fail "after $1 Escape left the Window menu open (in front: $(e2e_front_shown "$front"))"
}

# Sets window once the program's window shows, or returns with it empty when the program ended
# or a minute (stretched: e2e_limit) went by.
wait_for_window_or_end() {
    local until=$((SECONDS + $(e2e_limit 60)))
    while [ "$SECONDS" -lt "$until" ]; do
        window=$(find_window '^Tavik$')
        [ -n "$window" ] && return 0
        kill -0 "$pid" 2>/dev/null || return 0
        sleep 0.5
    done
}

# wait_for <seconds> <command...>: runs the command every half second until it succeeds
# (the time stretched: e2e_limit); fails when the program ended meanwhile, answers 1 on time-out.
# The limit is the clock's, not a number of tries: a check that reads the screen can take
# seconds on a loaded machine, and counted tries once stretched a two-minute wait to twenty.
wait_for() {
    local until=$((SECONDS + $(e2e_limit "$1")))
    shift
    while :; do
        "$@" && return 0
        if [ -n "${pid:-}" ] && ! kill -0 "$pid" 2>/dev/null; then
            fail "the program ended: $(cat "${log:-/dev/null}" 2>/dev/null)"
        fi
        [ "$SECONDS" -lt "$until" ] || return 1
        sleep 0.5
    done
}
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1; }
has_window() { [ -n "$(find_window "$1")" ]; }
gone_window() { [ -z "$(find_window "$1")" ]; }

# bright <x> <y> <w> <h>: how many pixels of the rectangle of $window are light text (all
# channels > 170).
bright() {
    import -window "$window" -crop "$3x$4+$1+$2" -depth 8 rgb:- 2>/dev/null |
        python3 -c 'import sys; b=sys.stdin.buffer.read(); print(sum(1 for i in range(0,len(b)-2,3) if min(b[i],b[i+1],b[i+2])>170))'
}

# wait_change <x> <y> <colour before> <what>: waits until the pixel of $window differs from
# the colour it had before the step (the emulated build draws a frame in seconds, so each
# stage waits for the screen rather than for a fixed time); fails naming what did not show.
wait_change() {
    local now until=$((SECONDS + $(e2e_limit 15)))
    while [ "$SECONDS" -lt "$until" ]; do
        sleep 0.5
        now=$(pixel "$window" "$1" "$2")
        [ "$now" != "$3" ] && [ "$now" != none ] && return 0
    done
    fail "$4 did not show (pixel $1,$2 stayed $3)"
}

# Starts ./$program (under $emulator) from the current folder, its output appended to $log;
# sets pid and window once the window is shown and its menu bar drawn (under an emulator the
# window shows its cleared background for a while before the first full frame).
# Seen twice on a loaded machine, rarely: the program could not open the scenario's display
# although the server had answered just before. Such a start is tried again, with what the
# display looked like printed for the record.
e2e_start() {
    local try before
    for try in 1 2 3; do
        # Why again: seen twice on a loaded machine, the program could not open a display
        # whose server had just answered; the start is logged as a retry.
        [ "$try" = 1 ] || e2e_retry "starting the program" "$try" "it could not open $DISPLAY"
        before=$(wc -c <"$log")
        $emulator "./$program" >>"$log" 2>&1 &
        pid=$!
        window=""
        wait_for_window_or_end
        if [ -z "$window" ] && ! kill -0 "$pid" 2>/dev/null &&
            tail -c +$((before + 1)) "$log" | grep -q 'Failed to open display'; then
            echo "start $try: the program could not open $DISPLAY; the server answers: $(xdotool getdisplaygeometry 2>&1)"
            ls -la /tmp/.X11-unix/ | grep "X${DISPLAY#:}\$" || echo "no socket for $DISPLAY"
            pid=""
            sleep 1
            continue
        fi
        break
    done
    [ -n "$window" ] || wait_for 60 has_window '^Tavik$' || fail "no window appeared"
    window=$(find_window '^Tavik$')
    e2e_menu_bar_drawn() {
        local bar
        bar=$(pixel "$window" 900 12)
        [ "$bar" != none ] && [ "$bar" != "$(pixel "$window" 900 600)" ]
    }
    wait_for 40 e2e_menu_bar_drawn || fail "no menu bar was drawn"
}

# The shared start of the scenarios on the generated sample game, in three steps:
# e2e_write_sample_game writes the game afresh into the program folder (the scenarios add local
# tags) and sets game to it.
e2e_write_sample_game() {
    game=$folder
    $emulator "$writer" "$game" >/dev/null 2>&1 || fail "the sample game could not be written"
}
# e2e_place_browser [<more preference lines>]: preferences that place the archive browser's
# frame at (bx, by) of the normal layer, 900 x 600, and leave the splash out; the lines given
# follow, each ending in a newline. The normal layer starts below the 28-pixel menu bar: top is
# the frame's top in the window.
e2e_place_browser() {
    bx=32 by=64
    top=$((28 + by))
    {
        printf 'ArchiveBrowserPlacement "0 %d %d %d %d"\nShowSplash 0\n' $bx $by $((bx + 900)) $((by + 600))
        printf '%s' "${1:-}"
    } >res/prefs.txt
}
# e2e_start_at_browser: starts the program, waits for the start-up Log Viewer and for the
# placed browser's first full frame (its title bar and its first list's rows drawn), gives the
# window the keyboard and sets cx, cy, the window's middle.
e2e_start_at_browser() {
    e2e_start
    e2e_wait_log_viewer
    e2e_browser_drawn() {
        local title
        title=$(pixel "$window" $((bx + 300)) $((top + 10)))
        [ "$title" != none ] && [ "$title" != "$(pixel "$window" 1000 740)" ] &&
            [ "$(bright $((bx + 4)) $((top + 28)) 110 17)" -gt 20 ]
    }
    wait_for 40 e2e_browser_drawn || fail "the archive browser is not shown"
    sleep "$slow"
    e2e_focus_and_measure
}
# e2e_focus_and_measure: the keyboard to the window; cx, cy: its middle, where the program's
# dialogs open.
e2e_focus_and_measure() {
    local geometry
    xdotool windowfocus --sync "$window" 2>/dev/null
    geometry=$(xdotool getwindowgeometry --shell "$window")
    cx=$(($(sed -n 's/^WIDTH=//p' <<<"$geometry") / 2))
    cy=$(($(sed -n 's/^HEIGHT=//p' <<<"$geometry") / 2))
}

# dialog_settled <window id>: its picture the same twice a second apart (at the emulator's
# pace): a chooser maps its window before it has loaded its folder and placed the keyboard,
# and keys that come earlier can land in its file list and start a search.
dialog_settled() {
    local a b
    a=$(import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum)
    sleep "$slow"
    b=$(import -window "$1" -depth 8 rgb:- 2>/dev/null | md5sum)
    [ "$a" = "$b" ]
}

# clipboard <text>: the X clipboard holds the text (xclip serves it until the scenario's X
# server ends or another text replaces it). Text is pasted rather than typed: a paste is one
# key, which a slow dialog cannot cut short.
# xclip takes the selection some time after it starts: until then a paste gets the text
# before. So the text is read back until the clipboard holds it.
# A paste reads the clipboard when the program handles the key, which on a loaded machine can
# be long after it was sent: a text put in meanwhile would be pasted instead (seen: an
# add-on's name field got the URL meant for the next field). So after a Ctrl+V (e2e_pasted)
# the text stays until the program has asked xclip for it, counted from xclip's -verbose
# record ("Waiting for selection request number <n>" before each request).
e2e_clip_record="" e2e_clip_served=0 e2e_clip_text="" e2e_clip_pasted=""
e2e_clip_requests() {
    local n
    n=$(sed -n 's/.*selection request number \([0-9]*\).*/\1/p' "$e2e_clip_record" 2>/dev/null | tail -n1)
    echo $((${n:-1} - 1))
}
e2e_paste_taken() { [ "$(e2e_clip_requests)" -gt "$e2e_clip_served" ]; }
# e2e_pasted: a Ctrl+V was sent; waits until the program has asked for the clipboard's text.
e2e_pasted() {
    e2e_clip_pasted=1
    wait_for 20 e2e_paste_taken || fail "the program never asked for the pasted text '$e2e_clip_text'"
    e2e_clip_pasted=""
}
clipboard() {
    local text=$1
    [ -z "$e2e_clip_pasted" ] || e2e_pasted
    e2e_clip_record=$(mktemp "${TMPDIR:-/tmp}/clipboard-XXXXXX") e2e_clip_text=$text
    printf %s "$text" | xclip -selection clipboard -i -verbose >"$e2e_clip_record" 2>&1 &
    clipboard_holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$text" ]; }
    wait_for 20 clipboard_holds || fail "the clipboard does not hold '$text'"
    e2e_clip_served=$(e2e_clip_requests)
}

# holds <text>: the X clipboard holds exactly the text.
holds() { [ "$(xclip -selection clipboard -o 2>/dev/null)" = "$1" ]; }
# copied: what the X clipboard holds.
copied() { xclip -selection clipboard -o 2>/dev/null; }
# field_text <text>: the focused field, all selected and copied, holds the text (the clipboard is
# set to something else first, so that the text read comes from the field).
field_text() {
    clipboard "(not copied)"
    keys ctrl+a ctrl+c
    wait_for 10 holds "$1"
}
# tag_data_hex <local tag file>: the tag's data, in hexadecimal.
tag_data_hex() {
    python3 - "$1" <<'PY'
import struct, sys
b = open(sys.argv[1], "rb").read()
offset, size = struct.unpack(">II", b[44:52])
print(b[offset:offset + size].hex())
PY
}

# e2e_start_on_observer: for the scenarios that lay a definition of their own (written to res/
# first) over the sample game's 'obpc' tag "Observer Defaults": starts the program without its
# splash, waits for the start-up Log Viewer and takes the keyboard; observer is the local tag's
# file, data_hex prints its data, and original holds it, checked to be 32 bytes of 0x10.
e2e_start_on_observer() {
    observer="$folder/local/observer constants/Observer Defaults"
    printf 'ShowSplash 0\n' >res/prefs.txt
    e2e_start
    e2e_wait_log_viewer
    sleep "$slow"
    e2e_focus_and_measure
    original=$(data_hex) || fail "no local Observer Defaults"
    [ "$original" = "$(printf '10%.0s' $(seq 32))" ] || fail "Observer Defaults holds $original, not 32 bytes of 0x10"
}
data_hex() { tag_data_hex "$observer"; }
# saved_as <hex>: the local tag holds that data.
saved_as() { [ "$(data_hex)" = "$1" ]; }

# dialog_answer <title> <keys before pasting> <text> [<keys after>]: pastes the text into a
# native dialog and confirms it (Return unless other keys are given), again until the dialog has
# gone. The keys before are a list ("ctrl+l ctrl+a": the chooser's name line whatever has the
# keyboard, all of it selected, so that a second try replaces the first). After the text,
# Delete drops a suffix the line's completion may have selected.
dialog_answer() {
    local title=$1 before=$2 text=$3 after=${4:-Return} d try
    wait_for 20 has_window "$title" || fail "no dialog '$title'"
    [ -z "$text" ] || clipboard "$text"
    for try in 1 2 3 4 5; do
        d=$(find_window "$title")
        [ -z "$d" ] && return 0
        # Why again: the keys go to GTK's own dialog, not through the program's input ring,
        # and the chooser can still be placing its keyboard after it looked settled (its
        # location line opens with ctrl+l and completes names as they come).
        [ "$try" = 1 ] || e2e_retry "answering the dialog '$title'" "$try" "it stayed open"
        wait_for 10 dialog_settled "$d" || fail "the dialog '$title' kept changing on screen"
        xdotool windowfocus "$d" 2>/dev/null
        sleep 0.5
        # shellcheck disable=SC2086  # a list of keys
        if [ -n "$before" ]; then xdotool key --window "$d" $before; sleep "$slow"; fi
        if [ -n "$text" ]; then
            xdotool key --window "$d" ctrl+v
            # A try after this one pastes again: the text stays until asked for.
            e2e_clip_pasted=1
            sleep "$slow"
            xdotool key --window "$d" Delete
            sleep 0.3
        fi
        xdotool key --window "$d" "$after"
        wait_for 4 gone_window "$title" && return 0
    done
    fail "the dialog '$title' stayed"
}

# e2e_keys_to_focus: from here on, keys and typed send through the X test extension to the
# focused window, as a keyboard would: the fields of the program's dialogs take them as typed,
# where keys sent straight to the window can be lost. typed sends one key at a time, with a
# pause between, so that a chooser's completion keeps up.
e2e_keys_to_focus() {
    keys() { xdotool key "$@"; e2e_keys_pasted "$@"; sleep "$slow"; }
    typed() {
        local i
        for ((i = 0; i < ${#1}; i++)); do
            xdotool type --delay 50 "${1:i:1}"
            sleep "0.$slow"
        done
        sleep "$slow"
    }
}

# menu_command <bar x> <probe x> <keys> <letters>: a click on the menu bar's item at x opens
# its menu (the pixel at the probe's x, 38 changes); the keys move into it ("Down" highlights
# its first item), each letter moves on to the next item starting with it, Enter chooses.
menu_command() {
    local before letter
    xdotool mousemove --window "$window" "$1" 10
    sleep 0.3
    before=$(pixel "$window" "$2" 38)
    xdotool click 1
    wait_change "$2" 38 "$before" "the menu at $1"
    # shellcheck disable=SC2086  # lists
    keys $3
    for letter in $4; do typed "$letter"; done
    keys Return
}
# tools_command <letters>: File's first item highlighted, Right opens Tools beside it.
tools_command() { menu_command 16 40 "Down Right Down" "$1"; }
window_command() { menu_command 102 120 "Down" "$1"; }

# paste_text <text>: into the program's focused text box, at its cursor (Ctrl+A before it
# replaces what the box holds). The key goes through the X test extension to the focused
# window; the step ends once the program has taken the text.
paste_text() {
    clipboard "$1"
    xdotool key ctrl+v
    e2e_pasted
}

# keys <key>...: to $window, after giving it the keyboard.
keys() { xdotool windowfocus "$window" 2>/dev/null; sleep 0.3; xdotool key --window "$window" "$@"; e2e_keys_pasted "$@"; sleep "$slow"; }
# e2e_keys_pasted <key>...: a Ctrl+V among the keys keeps the clipboard's text until asked for.
e2e_keys_pasted() { [[ " $* " != *" ctrl+v "* ]] || e2e_clip_pasted=1; }
# typed <text>: all at once, so that the list's type-ahead (reset after half a second of the
# program's time) sees one word even when the program draws slowly.
typed() { xdotool windowfocus "$window" 2>/dev/null; sleep 0.3; xdotool type --window "$window" --delay 0 "$1"; sleep "$slow"; }
# type_text <text>: into a text box, a letter at a time, at a pace the slowest run keeps up
# with, so that a failure shows at the letter it happened.
type_text() {
    xdotool windowfocus "$window" 2>/dev/null
    sleep 0.3
    xdotool type --window "$window" --delay $((100 * slow)) "$1"
    sleep "$slow"
}
# screen: a checksum of $window's picture (empty while it cannot be read).
screen() { import -window "$window" -depth 8 rgb:- 2>/dev/null | md5sum | cut -c1-32; }
changed_from() {
    local now
    now=$(screen)
    [ "$now" != "$1" ] && [ "$now" != d41d8cd98f00b204e9800998ecf8427e ]
}
# wait_changed <screen before> <what>: waits until the window's picture differs from the one
# taken before a step (under load or an emulator a page or editor can take seconds to show),
# then gives the program time to settle; fails naming what did not show.
wait_changed() {
    wait_for 20 changed_from "$1" || fail "nothing changed on screen after $2"
    sleep "$slow"
}
# click_seen <x> <y> <what>: a left click at a place of the window, which must change the screen.
click_seen() {
    local before
    before=$(screen)
    xdotool mousemove --window "$window" "$1" "$2" click 1
    wait_changed "$before" "$3"
}
# step <what> <key>... and step_typed <what> <text>: keys or a type-ahead word whose effect
# shows on screen; the script goes on once it has, so that the next keys neither pile up
# behind a slow step nor reach the list while it still counts them to the last word (half a
# second of the program's time).
step() {
    local before
    before=$(screen)
    keys "${@:2}"
    wait_changed "$before" "$1"
}
step_typed() {
    local before
    before=$(screen)
    typed "$2"
    wait_changed "$before" "$1"
}
# The middle of $window (where the program's dialogs open; the menus drop down at its top left),
# as a checksum; cx, cy: the window's middle, set by the scenario.
middle() { import -window "$window" -crop "200x120+$((cx - 100))+$((cy - 60))" -depth 8 rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
# wait_dialog <middle before> <what>: waits until a dialog shows in the middle of the window, so
# that no key meant for it reaches the window under it (under an emulator on a loaded machine a
# dialog can take many seconds to come up); fails naming what did not show.
wait_dialog() {
    local now until=$((SECONDS + $(e2e_limit 15)))
    while [ "$SECONDS" -lt "$until" ]; do
        sleep 0.5
        now=$(middle)
        [ "$now" != "$1" ] && return 0
    done
    fail "$2 did not show"
}

# ctrl_s <test> <what>: one Ctrl+S, which must save: the program keeps every key however
# many window events a long step (a dialog closing, an import) gathers, so a save that does
# not come is a fault to report, not a key to press again.
ctrl_s() {
    keys ctrl+s
    wait_for 20 "$1" || fail "Ctrl+S did not save $2"
}

# The sample game's start-up logs (its duplicate and stray local files) bring the "Log
# Viewer" forward at its place (32, 32); under an emulator that happens some steps after the
# first frame, over the browser, with the keyboard. Scenarios on the sample game wait for its
# title before their first click.
log_viewer_shown() { [ "$(bright 295 66 75 18)" -gt 20 ]; }
e2e_wait_log_viewer() {
    wait_for 60 log_viewer_shown || fail "the start-up Log Viewer did not show"
    sleep "$slow"
}

# open_tag <start of a group's plural name> <start of the tag's name>: in the archive browser's
# tag tree, which shows "combined" at its default place; Enter opens the tag's editor. Home
# first, so that type-ahead finds the first group of that name from the top. Short words: a
# long one can reach the program in two steps, and its second half starts a word of its own.
open_tag() {
    tree_top
    typed "$1"
    keys Right
    typed "$2"
    keys Return
}
# open_tag_seen <group's first letter or ""> <Downs after it> <tag's first letter>: the same, a
# key at a time, each waiting for its effect on screen. Under load or an emulator a type-ahead
# word can reach the program in two steps (the second half then starts a word of its own); a
# single letter cannot. The letter finds
# the first row starting with it below Home, Down moves on to the group, which must be neither
# selected nor expanded yet ("S" 1 is "Sounds" after "Scripts"; "" 1 is "Collections", the
# second row).
open_tag_seen() {
    select_tag_seen "$@"
    step "opening the tag" Return
}
# select_group_seen <group's first letter or ""> <Downs after it>: the group expanded and
# selected; select_tag_seen <...> <tag's first letter>: then its first tag of that letter.
select_group_seen() {
    local i
    tree_top
    [ -z "$1" ] || step_typed "choosing the first group starting with $1" "$1"
    for ((i = 0; i < $2; i++)); do step "going down the tree" Down; done
    step "expanding the group" Right
}
select_tag_seen() {
    select_group_seen "$1" "$2"
    step_typed "choosing the tag starting with $3" "$3"
}
tree_top() {
    xdotool mousemove --window "$window" 600 600 click 1  # the tree's empty part takes the keys
    sleep "$slow"
    keys Home
}
