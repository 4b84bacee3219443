#!/usr/bin/env bash
# Runs one real-program scenario on a private copy of the program folder, inside an X server of
# its own: each scenario owns its screen, keyboard focus, clipboard and sample game, so that
# scenarios run side by side (in both builds at once) and none changes the build's folder.
# Prints the scenario's time. The copy is removed after a pass and kept after a failure (the
# failed screen and the program's log are in it).
# The scenario's record, <program folder>/Testing/e2e/<test name>.log (E2E_TEST, set by
# app/CMakeLists.txt; the script's name without it), holds its retries, a skip's reason and
# its outcome; tools/test-all.sh counts the retries from it. A scenario that cannot run here
# (a tool missing) ends with 77, which ctest reports as skipped.
# Usage: e2e_run.sh <scenario script> <program folder> <program name> <sample game writer> [emulator]
set -u
script=$1 folder=$(cd "$2" && pwd) program=$3 writer=$4 emulator=${5:-}
name=$(basename "$script" .sh)
start=$SECONDS

mkdir -p "$folder/Testing/e2e"
export E2E_RECORD="$folder/Testing/e2e/${E2E_TEST:-$name}.log"
: >"$E2E_RECORD"
. "$(dirname "$0")/e2e_support.sh"
# The X server and the tools used here to start it, then every scenario's own.
# shellcheck disable=SC2086  # a list
e2e_require_tools Xvfb flock $e2e_tools
run=$(mktemp -d "${TMPDIR:-/tmp}/tavik-$name-XXXXXX")
game="$run/game"
mkdir -p "$game" "$run/tmp"
# The program changes to its own folder at start-up, found through /proc/self/exe, which
# resolves a symbolic link: it is hard-linked (copied across file systems), the data copied. Its
# modules go along, as with any copy of the program: it loads them from its own folder only.
for exe in "$program" collection_info dmap_info lwo_info libtavik_gtk.so libtavik_tiff.so; do
    [ -e "$folder/$exe" ] && { ln "$folder/$exe" "$game/$exe" 2>/dev/null || cp "$folder/$exe" "$game/$exe"; }
done
for data in res charmap tags plugins local models import builder; do
    [ -e "$folder/$data" ] && cp -a "$folder/$data" "$game/"
done
rm -f "$game/res/prefs.txt"

# A display number of our own: the first from 300 on that no live server holds, picked under
# a lock that is held only until the new server has written its own lock file (which other
# starters, xvfb-run -a among them, respect). Waiting for the server to answer
# happens outside the lock: on a loaded machine a server can take long to answer, and fifteen
# scenarios starting at once must not wait for each other's servers one after another.
# The server repeats no key (-r): on a loaded machine xdotool can hold a key longer than the
# repeat delay between its press and its release, and one Ctrl+Left moved two tabs.
claim_display() {
    local n holder
    for ((n = 300; n < 400; n++)); do
        # A lock file left by a server that was killed names a process that is gone: the new
        # server takes such a number over (it removes the stale file itself).
        holder=$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock") || holder=""
        if [ -n "$holder" ] && kill -0 "$holder" 2>/dev/null; then continue; fi
        [ -z "$holder" ] && [ -e "/tmp/.X11-unix/X$n" ] && continue
        Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp -noreset -r >>"$run/xvfb.log" 2>&1 9>&- &
        xvfb=$!
        # The server writes its lock file or ends; however long a loaded machine makes that
        # take, only a hang (10 minutes) gives the number up.
        for _ in $(seq 1 12000); do
            [ "$(tr -d ' \n' 2>/dev/null <"/tmp/.X$n-lock")" = "$xvfb" ] && { display=$n; return 0; }
            kill -0 "$xvfb" 2>/dev/null || break
            sleep 0.05
        done
        kill "$xvfb" 2>/dev/null
    done
    return 1
}
claim_start=$SECONDS
exec 9>/tmp/tavik-e2e-xvfb.lock
flock 9
claim_display || { echo "FAILED: Xvfb did not start: $(cat "$run/xvfb.log")"; exit 1; }
exec 9>&-
claimed=$((SECONDS - claim_start))
answered=""
for _ in $(seq 1 1200); do
    timeout 20 env DISPLAY=":$display" xdotool getdisplaygeometry >/dev/null 2>&1 && { answered=1; break; }
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -n "$answered" ] || { kill "$xvfb" 2>/dev/null; echo "FAILED: Xvfb :$display did not answer: $(cat "$run/xvfb.log")"; exit 1; }
# Where a scenario's time went before the program started, should it run out.
echo "display :$display taken after $claimed s, answering after $((SECONDS - claim_start)) s" | tee -a "$E2E_RECORD"
export DISPLAY=":$display"

TMPDIR="$run/tmp" E2E_WRITER=$writer bash "$script" "$game" "$program" $emulator
code=$?
kill "$xvfb" 2>/dev/null
wait "$xvfb" 2>/dev/null
case $code in
0) outcome=passed ;;
"$e2e_skip_code") outcome=skipped ;;
*) outcome=FAILED ;;
esac
echo "=== $name: $outcome in $((SECONDS - start)) s, $(grep -c '^RETRY: ' "$E2E_RECORD") retries"
echo "$outcome in $((SECONDS - start)) s" >>"$E2E_RECORD"
if [ "$outcome" != FAILED ]; then rm -rf "$run"; else echo "kept: $run"; fi
exit "$code"
