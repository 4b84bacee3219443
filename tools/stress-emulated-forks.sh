#!/usr/bin/env bash
# Runs every i386 test program that starts other programs many times over under qemu-i386,
# many at once beside busy loops, each under its time limit, and counts the runs that hung.
# A program of the emulated build that forks once it has run threads can hang for good in the
# child; these runs show whether any test still does.
#   bash tools/stress-emulated-forks.sh [runs per program] [parallel] [busy loops] [build folder]
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300} parallel=${2:-14} busy=${3:-4} build=${4:-build/i386}
limit=${LIMIT:-600}
out=$(mktemp -d /tmp/tavik-stress-XXXXXX)
. tools/i386-gl.sh
export GSETTINGS_BACKEND=memory

# The test programs whose sources start a program: through the tool helper, or a fresh copy of
# the test program.
programs=()
for src in $(grep -rlE 'RunShell|ToolOutput|Capture\(|RunQuiet|HaveThirdPartyTool|Xdotool|RunThisTestInFreshProcess|RunAssimp|HaveAssimp' tests --include='*.cpp' --include='*.h'); do
    case $src in tests/common/*) continue ;; esac
    if [[ $src == *.h ]]; then
        # A header: every test file that includes it.
        for user in $(grep -rl "$(basename "$src")" tests --include='*.cpp'); do programs+=("$user"); done
    else
        programs+=("$src")
    fi
done
mapfile -t programs < <(printf '%s\n' "${programs[@]}" | sort -u)
targets=()
for src in "${programs[@]}"; do
    folder=$(basename "$(dirname "$src")") stem=$(basename "$src" .cpp)
    exe=$(find "$build/tests" "$build" -maxdepth 3 -name "test_${folder}_${stem}" -type f 2>/dev/null | head -1)
    [ -n "$exe" ] && targets+=("$exe")
done
echo "${#targets[@]} programs, $runs runs each, $parallel at a time, $busy busy loops; logs in $out"
for ((i = 0; i < busy; i++)); do (while :; do :; done) & done
busyPids=$(jobs -p)

# Each run has an X server of its own: the tests that send keys need the keyboard to themselves.
run_one() {
    local exe=$1 n=$2 log dfile xpid ok=1
    log=$out/$(basename "$exe").$n.log
    dfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$dfile" 2>/dev/null &
    xpid=$!
    while [ ! -s "$dfile" ]; do sleep 0.1; done
    DISPLAY=:$(head -1 "$dfile") /usr/bin/python3 -I tools/test-watchdog.py "$limit" -- qemu-i386 "$exe" >"$log" 2>&1 || ok=0
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    rm -f "$dfile"
    if [ $ok = 1 ]; then
        rm -f "$log"
        echo "ok $(basename "$exe")"
    elif grep -q '^watchdog: .* timed out' "$log"; then
        echo "HANG $(basename "$exe") $log"
    else
        echo "FAIL $(basename "$exe") $log"
    fi
}
export -f run_one
export out limit
start=$SECONDS
for exe in "${targets[@]}"; do
    for ((n = 0; n < runs; n++)); do echo "$exe $n"; done
done | xargs -P "$parallel" -n 2 bash -c 'run_one "$0" "$1"' \
    >"$out/results.txt"
kill $busyPids 2>/dev/null
echo "done in $((SECONDS - start)) s"
awk '{ n[$2]++; c[$2 " " $1]++ } END { for (p in n) printf "%-40s runs %4d  ok %4d  hang %d  fail %d\n", p, n[p], c[p " ok"], c[p " HANG"], c[p " FAIL"] }' \
    "$out/results.txt" | sort
! grep -qE '^(HANG|FAIL)' "$out/results.txt"
