#!/usr/bin/env bash
# Runs every i386 test program that starts other programs many times over under qemu-i386,
# many at once beside busy loops, each under its time limit, and counts the runs that hung.
# A program of the emulated build that forks once it has run threads can hang for good in the
# child; these runs show whether any test still does.
#   bash tools/stress-emulated-forks.sh [runs per test] [parallel] [busy loops] [build folder]
# Only the tests that start a program are run: a first pass of each program, with TAVIK_TOOL_LOG
# set, lists them. With REPEAT=n each process runs them n times over (--gtest_repeat), so a run
# of 300 with REPEAT=10 is 30 processes of 10 rounds: each round forks after threads ran just as
# the first did, at a tenth of the emulator's start-up cost. With STOP_AT=<epoch seconds> no run
# starts after that time, and the table says how many ran.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-300} parallel=${2:-14} busy=${3:-4} build=${4:-build/i386}
# LIMIT is per round: a process of n rounds may run n times as long.
limit=${LIMIT:-600} repeat=${REPEAT:-1}
out=$(mktemp -d /tmp/tavik-stress-XXXXXX)
. tools/i386-gl.sh
export GSETTINGS_BACKEND=memory

# Every test program of the build is a candidate: a test can start a program through a header
# of a header, so the sources cannot tell for sure; the first pass below does.
mapfile -t targets < <(find "$build" -maxdepth 1 -name 'test_*' -type f -perm -u+x | sort)
# Each run has an X server of its own: the tests that send keys need the keyboard to themselves.
with_x() {
    local dfile xpid rc
    dfile=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset -r 3>"$dfile" 2>/dev/null &
    xpid=$!
    while [ ! -s "$dfile" ]; do sleep 0.1; done
    DISPLAY=:$(head -1 "$dfile") "$@"
    rc=$?
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    rm -f "$dfile"
    return $rc
}
export -f with_x

# The first pass: which tests of each program start a program.
echo "listing the tests that start programs in ${#targets[@]} programs"
find_cases() {
    local exe=$1 list=$out/$(basename "$1").cases
    with_x env TAVIK_TOOL_LOG="$list.raw" /usr/bin/python3 -I tools/test-watchdog.py "$limit" -- \
        qemu-i386 "$exe" >"$out/$(basename "$exe").list.log" 2>&1 || echo "FAIL (listing) $(basename "$exe")"
    sort -u "$list.raw" 2>/dev/null | paste -sd: >"$list"
}
export -f find_cases
export out limit
# LISTS=<an earlier run's log folder> takes its lists instead.
if [ -n "${LISTS:-}" ]; then
    cp "$LISTS"/*.cases "$out"/
else
    printf '%s\n' "${targets[@]}" | xargs -P "$parallel" -I{} bash -c 'find_cases {}'
fi
runnable=()
for exe in "${targets[@]}"; do
    cases=$out/$(basename "$exe").cases
    n=$(tr ':' '\n' <"$cases" 2>/dev/null | grep -c .)
    echo "  $(basename "$exe"): $n tests"
    [ "$n" -gt 0 ] && runnable+=("$exe")
done
targets=("${runnable[@]}")
# A test that checks what the first use of a library does in a process can run once a process.
once_a_process=" test_foundation_TiffModuleTest "
rounds_of() { [[ $once_a_process == *" $(basename "$1") "* ]] && echo 1 || echo "$repeat"; }
echo "${#targets[@]} programs, each test run $runs times ($repeat rounds a process, 1 for$once_a_process)," \
    "$parallel at a time, $busy busy loops; logs in $out"
for ((i = 0; i < busy; i++)); do (while :; do :; done) & done
busyPids=$(jobs -p)

run_one() {
    local exe=$1 n=$2 rounds=$3 log ok=1
    if [ -n "${STOP_AT:-}" ] && [ "$(date +%s)" -ge "$STOP_AT" ]; then echo "late $(basename "$exe") $rounds"; return; fi
    log=$out/$(basename "$exe").$n.log
    with_x /usr/bin/python3 -I tools/test-watchdog.py "$((limit * rounds))" -- qemu-i386 "$exe" \
        --gtest_filter="$(cat "$out/$(basename "$exe").cases")" --gtest_repeat="$rounds" >"$log" 2>&1 || ok=0
    if [ $ok = 1 ]; then
        rm -f "$log"
        echo "ok $(basename "$exe") $rounds"
    elif grep -q '^watchdog: .* timed out' "$log"; then
        echo "HANG $(basename "$exe") $rounds $log"
    else
        echo "FAIL $(basename "$exe") $rounds $log"
    fi
}
export -f run_one
export repeat STOP_AT
start=$SECONDS
# Round by round across the programs, so that a run stopped by STOP_AT has run each about as often.
for exe in "${targets[@]}"; do
    rounds=$(rounds_of "$exe") processes=$(( (runs + $(rounds_of "$exe") - 1) / $(rounds_of "$exe") ))
    for ((n = 0; n < processes; n++)); do echo "$((n * 100000 / processes)) $exe $n $rounds"; done
done | sort -n -s -k1,1 | cut -d' ' -f2- | xargs -P "$parallel" -n 3 bash -c 'run_one "$0" "$1" "$2"' \
    >"$out/results.txt"
kill $busyPids 2>/dev/null
echo "done in $((SECONDS - start)) s"
awk '{ p = $2; r[p] += ($1 == "late") ? 0 : $3; c[p " " $1]++ }
     END { for (p in r) printf "%-40s test runs %4d  processes: ok %3d  hang %d  fail %d  not started %d\n",
                                p, r[p], c[p " ok"], c[p " HANG"], c[p " FAIL"], c[p " late"] }' "$out/results.txt" | sort
! grep -qE '^(HANG|FAIL)' "$out/results.txt"
