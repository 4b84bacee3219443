#!/usr/bin/env bash
# The scenarios' quit step (e2e_quit in e2e_support.sh) against a stand-in program whose window
# is read and touched through the step's own helpers, replaced here: no X server, no program.
# The stand-in answers a close request with the quit question, reports its front window as the
# program's front-window report does (with the button Enter would press), takes a Return as an
# answer only while a question shows, and ends a set time after its last answer. Each case says
# what it does differently and how the step must end: a program that takes seconds to end
# after "Quit" (as the emulated build does on a loaded machine) is waited for, never asked
# again; a close request that brings no question fails the scenario; no key is sent before
# the question meant is in front with the button meant for Return; only the start-up splash
# may refuse a request, and each request sent again is logged with that reason.
# Every Return the stand-in gets is printed as "key: Return into <its front window>".
set -u
here=$(cd "$(dirname "$0")" && pwd)
failures=0

browser_line=$'ArchiveBrowser\tArchive Browser\t32 92 900 600'
splash_line=$'Window\t\t272 212 480 360'
quit_question=$'Really Quit Tavik?\tQuit'
save_question=$'Save?\tSave'

# run_case <settings> <quit arguments...>: prints the step's output, the keys the stand-in
# got and "code <n>". The settings are words parted by ";":
#   splash=up      the start-up splash shows at first, refuses requests, and goes after
#                  2.5 s (it holds 1.5 s and fades for 1 s);
#   splash=late    it comes only with the first close request (refusing it), for 2.5 s;
#   splash=slow    it comes with the first close request for 2.5 s, but the request waits
#                  behind it (a slow program) and brings the question 4 s after the splash
#                  went, or as soon as a later event (a click) is handled;
#   ask_on=<n>     the n-th request brings the first question (the ones before are dropped);
#   ask=<title>:<button>[,...]  the questions in order, each with the button Enter presses
#                  (default: the quit question, then "Save?" with "Save");
#   questions=<n>  how many questions come (default 1);
#   stays          a Return does nothing: the question stays;
#   end=<s>        seconds from the last answer to the end (default 0);
#   exit=<code>    the exit code (default 0).
# A Return that answers a question with another button than "Quit" or "Save" leaves the
# program running.
run_case() {
    local settings=$1
    shift
    (
        t=$(mktemp -d)
        # The keys are printed however the step ends: a failure exits from inside it.
        trap 'cat "$t/keys" 2>/dev/null; rm -rf "$t"' EXIT
        export E2E_RECORD="$t/record"
        : >"$E2E_RECORD"
        unset DISPLAY
        . "$here/e2e_support.sh"
        slow=1 e2e_patience=1 log=/dev/null
        local splash="" ask_on=1 questions=1 stays="" end_after=0 exit_code=0 word i
        local -a asks=("$quit_question" "$save_question" "$save_question")
        IFS=';' read -r -a words <<<"$settings"
        for word in "${words[@]}"; do
            case $word in
            splash=*) splash=${word#splash=} ;;
            ask_on=*) ask_on=${word#ask_on=} ;;
            questions=*) questions=${word#questions=} ;;
            stays) stays=1 ;;
            end=*) end_after=${word#end=} ;;
            exit=*) exit_code=${word#exit=} ;;
            ask=*)
                IFS=, read -r -a asks <<<"${word#ask=}"
                for i in "${!asks[@]}"; do asks[$i]=${asks[$i]/:/$'\t'}; done
                ;;
            esac
        done
        echo 0 >"$t/closes"
        echo 0 >"$t/answers"
        [ "$splash" != up ] || : >"$t/splash"
        answers() { cat "$t/answers"; }
        asking() {
            [ -e "$t/asked" ] && [ "$(answers)" -lt "$questions" ] && [ ! -e "$t/wrong" ] &&
                [ -n "${asks[$(answers)]:-}" ]
        }
        splash_up() { [ -e "$t/splash" ]; }
        e2e_close_request() {
            if splash_up; then return; fi  # modal: a beep
            if [ "$splash" = slow ] && [ ! -e "$t/splash_shown" ]; then
                : >"$t/splash" >"$t/splash_shown" >"$t/pending"
                (sleep 2.5 && rm -f "$t/splash" && sleep 4 && [ -e "$t/pending" ] && rm -f "$t/pending" && : >"$t/asked") &
                return
            fi
            if [ "$splash" = late ] && [ ! -e "$t/splash_shown" ]; then
                : >"$t/splash" >"$t/splash_shown"
                (sleep 2.5 && rm -f "$t/splash") &
                return
            fi
            local n=$(($(cat "$t/closes") + 1))
            echo "$n" >"$t/closes"
            [ "$n" -lt "$ask_on" ] || : >"$t/asked"
        }
        # The report's first line, and the step's older readings of the screen: the menu bar
        # dims behind the splash and behind a question, and the window's middle shows each.
        e2e_front_window() {
            if [ -e "$t/menu" ]; then
                printf 'MenuItem\tWindow\t102 28 160 120\n'
            elif splash_up; then
                echo "$splash_line"
            elif asking; then
                local q=${asks[$(answers)]}
                printf 'MessageBoxWindow\t%s\t412 440 200 120\t%s\n' "${q%%$'\t'*}" "${q#*$'\t'}"
            else
                echo "$browser_line"
            fi
        }
        e2e_front_stamp() { answers; }
        e2e_bar_brightness() { if splash_up || asking; then echo 75; else echo 150; fi; }
        e2e_window_middle() { if [ -e "$t/asked" ]; then echo "question $(answers)"; else echo desktop; fi; }
        dialog_settled() { :; }
        import() { return 1; }
        xdotool() {
            local front button
            case "$*" in
            # A click on the menu bar opens the Window menu unless a modal window is up;
            # Escape closes it (the round trip of e2e_round_trip).
            *click*)
                # Events are handled in order: a request still waiting comes first.
                if [ -e "$t/pending" ] && ! splash_up; then rm -f "$t/pending"; : >"$t/asked"; fi
                splash_up || asking || : >"$t/menu"
                ;;
            *Escape*) rm -f "$t/menu" ;;
            *Return*)
                front=$(e2e_front_window)
                echo "key: Return into $(cut -f1,2 <<<"$front" | tr '\t' ' ')" >>"$t/keys"
                if asking && [ -z "$stays" ]; then
                    button=$(cut -f4 <<<"$front")
                    case $button in
                    Quit | Save) echo $(($(answers) + 1)) >"$t/answers" ;;
                    *) : >"$t/wrong" ;;
                    esac
                fi
                ;;
            esac
        }
        (
            until [ -e "$t/asked" ] && [ "$(answers)" -ge "$questions" ]; do sleep 0.1; done
            local until=$((SECONDS + end_after))
            while [ "$SECONDS" -lt "$until" ]; do sleep 0.2; done
            exit "$exit_code"
        ) >/dev/null 2>&1 &
        pid=$!
        if [ "$splash" = up ]; then (sleep 2.5 && rm -f "$t/splash") & fi
        e2e_quit_limit=8 e2e_question_limit=6
        e2e_quit window "$@"
        echo "quit"
        grep '^RETRY: ' "$E2E_RECORD"
        kill "$pid" 2>/dev/null
        exit 0
    ) 2>&1
    echo "code $?"
}

# expect <name> <text the output must hold> <text it must not hold or ""> <run_case arguments...>
# Cases run side by side (each mostly waits on the clock), judged in order by judge_all.
outputs=$(mktemp -d)
trap 'rm -rf "$outputs"' EXIT
cases=0
expect() {
    cases=$((cases + 1))
    printf '%s\n%s\n%s\n' "$1" "$2" "$3" >"$outputs/$cases.case"
    shift 3
    run_case "$@" >"$outputs/$cases.out" 2>&1 &
}
judge_all() {
    local i name want unwanted out
    wait
    for ((i = 1; i <= cases; i++)); do
        { read -r name; IFS= read -r want; IFS= read -r unwanted; } <"$outputs/$i.case"
        want=${want//\\n/$'\n'}
        out=$(cat "$outputs/$i.out")
        if ! grep -qF -- "$want" <<<"$out" || { [ -n "$unwanted" ] && grep -qF -- "$unwanted" <<<"$out"; }; then
            echo "FAIL: $name: wanted '$want'${unwanted:+, not '$unwanted'}; got:"
            sed 's/^/    /' <<<"$out"
            failures=$((failures + 1))
        else
            echo "ok: $name"
        fi
    done
}

expect "a program that ends 4 s after Quit is waited for, not asked again" \
    "code 0" "RETRY" "end=4" focus
expect "a close request the program drops fails, naming it" \
    "brought no quit question" "key:" "ask_on=2" focus
expect "a program that does not end after Quit fails within the limit" \
    "did not end within 8 s" "" "end=60"
expect "a program that ends with an error fails" \
    "exit code 3" "" "exit=3"
expect "two questions are answered one after the other" \
    "code 0" "RETRY" "questions=2;end=1" focus 2
expect "each of two questions gets one Return, while it is in front" \
    'key: Return into MessageBoxWindow Really Quit Tavik?\nkey: Return into MessageBoxWindow Save?\ncode 0' \
    "" "questions=2" focus 2
expect "a splash up at first is waited out: one request, no retry" \
    "code 0" "RETRY" "splash=up" "" 1 splash
# The failed run: the splash came after the close request and dimmed the screen; the step
# took it for the question and sent Return, which the splash ignored.
expect "a splash that comes after the request takes no Return" \
    "code 0" "Return into Window" "splash=late" "" 1 splash
expect "a splash that comes after the request is a retry with its reason" \
    "RETRY: closing the window: try 2 (the start-up splash showed after the close request and refused it)" "" \
    "splash=late" "" 1 splash
# The failed run under load: the request waited behind the splash and brought the question
# seconds after the splash went; the step took the quiet for a refusal and asked again.
expect "a request handled seconds after the splash went is no refusal: no retry" \
    "code 0" "RETRY" "splash=slow" "" 1 splash
expect "without the splash allowance a splash refusing the request fails" \
    "brought no quit question" "key:" "splash=late"
expect "another question in front of the quit's takes no key and fails, naming it" \
    "in front: MessageBoxWindow 'Error'" "key:" "ask=Error:OK"
expect "a quit question whose Return would press Don't Quit takes no key and fails" \
    "Return would press 'Don't Quit' in 'Really Quit Tavik?', not 'Quit'" "key:" "ask=Really Quit Tavik?:Don't Quit"
expect "a question that stays after its Return fails, naming it" \
    "'Really Quit Tavik?' stayed in front after Return" "" "stays"
expect "a second question that does not come fails, naming the front window" \
    "question 2 of the quit ('Save?') is not in front: in front: ArchiveBrowser 'Archive Browser'" "" \
    "questions=2;ask=Really Quit Tavik?:Quit" focus 2

judge_all
[ "$failures" = 0 ] || { echo "$failures case(s) failed"; exit 1; }
echo "all cases passed"
