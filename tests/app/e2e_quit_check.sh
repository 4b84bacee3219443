#!/usr/bin/env bash
# The scenarios' quit step (e2e_quit in e2e_support.sh) against a stand-in program whose window
# is read and touched through the step's own screen helpers, replaced here: no X server, no
# program. The stand-in answers a close request with the quit question (the menu bar dims),
# counts an Enter only while a question shows, and ends a set time after its last answer. Each
# case says what it does differently and how the step must end: a program that takes seconds
# to end after "Quit" (as the emulated build does on a loaded machine) is waited for, never
# asked again; a close request that brings no question fails the scenario; only the start-up
# splash may refuse one, and each request sent again is logged with that reason.
set -u
here=$(cd "$(dirname "$0")" && pwd)
failures=0

# run_case <splash 0|1> <the close that brings the question> <questions> <s to end after the
# last answer> <exit code> <quit arguments...>: prints the step's output and "code <n>".
run_case() {
    local splash=$1 ask_on=$2 questions=$3 end_after=$4 exit_code=$5
    shift 5
    (
        t=$(mktemp -d)
        trap 'rm -rf "$t"' EXIT
        export E2E_RECORD="$t/record"
        : >"$E2E_RECORD"
        unset DISPLAY
        . "$here/e2e_support.sh"
        slow=1 log=/dev/null
        echo 0 >"$t/closes"
        echo 0 >"$t/answers"
        [ "$splash" = 0 ] || : >"$t/splash"
        answers() { cat "$t/answers"; }
        asking() { [ -e "$t/asked" ] && [ "$(answers)" -lt "$questions" ]; }
        e2e_close_request() {
            if [ -e "$t/splash" ]; then : >"$t/refused"; return; fi  # modal: a beep
            local n=$(($(cat "$t/closes") + 1))
            echo "$n" >"$t/closes"
            [ "$n" -lt "$ask_on" ] || : >"$t/asked"
        }
        e2e_bar_brightness() {
            if [ -e "$t/splash" ] || asking; then echo 75; else echo 150; fi
        }
        e2e_window_middle() { if [ -e "$t/asked" ]; then echo "question $(answers)"; else echo desktop; fi; }
        dialog_settled() { :; }
        import() { return 1; }
        xdotool() {
            case "$*" in
            *Return*) if asking; then echo $(($(answers) + 1)) >"$t/answers"; fi ;;
            esac
        }
        (
            if [ -e "$t/splash" ]; then
                until [ -e "$t/refused" ]; do sleep 0.1; done
                sleep 0.5
                rm -f "$t/splash"
            fi
            until [ -e "$t/asked" ] && [ "$(answers)" -ge "$questions" ]; do sleep 0.1; done
            local until=$((SECONDS + end_after))
            while [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
            exit "$exit_code"
        ) >/dev/null 2>&1 &
        pid=$!
        e2e_quit_limit=8 e2e_question_limit=3
        e2e_quit window "$@"
        echo "quit"
        grep '^RETRY: ' "$E2E_RECORD"
        kill "$pid" 2>/dev/null
        exit 0
    ) 2>&1
    echo "code $?"
}

# expect <name> <text the output must hold> <text it must not hold or ""> <run_case arguments...>
expect() {
    local name=$1 want=$2 unwanted=$3 out
    shift 3
    out=$(run_case "$@")
    if ! grep -qF -- "$want" <<<"$out" || { [ -n "$unwanted" ] && grep -qF -- "$unwanted" <<<"$out"; }; then
        echo "FAIL: $name: wanted '$want'${unwanted:+, not '$unwanted'}; got:"
        sed 's/^/    /' <<<"$out"
        failures=$((failures + 1))
    else
        echo "ok: $name"
    fi
}

expect "a program that ends 4 s after Quit is waited for, not asked again" \
    "code 0" "RETRY" 0 1 1 4 0 focus
expect "a close request the program drops fails, naming it" \
    "brought no quit question" "" 0 2 1 0 0 focus
expect "a program that does not end after Quit fails within the limit" \
    "did not end within 8 s" "" 0 1 1 60 0
expect "a program that ends with an error fails" \
    "exit code 3" "" 0 1 1 0 3
expect "two questions are answered one after the other" \
    "code 0" "RETRY" 0 1 2 1 0 focus 2
expect "the splash refusing the first request is a retry with its reason" \
    "RETRY: closing the window: try 2 (the start-up splash refused the close request)" "" 1 1 1 0 0 "" 1 splash
expect "the splash case still passes" \
    "code 0" "" 1 1 1 0 0 "" 1 splash
expect "without the splash allowance a refused request fails" \
    "brought no quit question" "" 1 1 1 0 0

[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
