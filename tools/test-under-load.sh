#!/usr/bin/env bash
# Runs the emulated build's windowed tests of platform/ and gui/ and its real-program scenarios
# with the machine deliberately loaded: busy loops beside them, twice as many as there are
# processors unless BUSY says otherwise. A verdict that rests on how fast the machine is shows
# up here as a failure; one that rests on what the program does passes every time.
#
#   bash tools/test-under-load.sh [runs] [build folder]
#
# runs: how many rounds one after another (default 5); each round runs the windowed tests and
# the scenarios side by side, as tools/test-all.sh does. build folder: default build/i386 (built
# already).
# TESTS=<ctest regex> runs other windowed tests instead of platform/ and gui/; SCENARIOS=0 leaves
# the scenarios out. Each round's logs are kept under build/logs/load-<n>-*.log, and the run ends
# with a table: round, stage, result, time, load average (1 minute) at its end.
set -uo pipefail
cd "$(dirname "$0")/.."
runs=${1:-5}
build=${2:-build/i386}
busy=${BUSY:-$((2 * $(nproc)))}
tests=${TESTS:-'^(platform|gui)/'}
jobs=$(nproc)
[ -f "$build/CTestTestfile.cmake" ] || {
    echo "no build in $build: build it first (cmake --preset i386 && cmake --build --preset i386)"
    exit 2
}
export GSETTINGS_BACKEND=memory
case $build in *i386*) . tools/i386-gl.sh ;; esac
logs=build/logs
mkdir -p "$logs"
table=$(mktemp)

busyPids=()
for ((i = 0; i < busy; i++)); do
    (while :; do :; done) &
    busyPids+=($!)
done
trap 'kill "${busyPids[@]}" 2>/dev/null' EXIT
echo "$busy busy loops beside the tests on $(nproc) processors; $runs rounds in $build"

record() {
    local n=$1 stage=$2 rc=$3 took=$4 log=$5 summary
    summary=$(grep -E 'tests passed, ' "$log" | tail -1)
    printf '%-3s %-10s %-6s %5s s  load %-6s %s\n' "$n" "$stage" "$([ "$rc" = 0 ] && echo ok || echo FAILED)" \
        "$took" "$(cut -d' ' -f1 /proc/loadavg)" "$summary" | tee -a "$table"
    [ "$rc" = 0 ] || grep -E '^[[:space:]]*[0-9]+ - ' "$log" | sed 's/^/        /' | tee -a "$table"
}

windowed() {
    xvfb-run -a -n $((200 + $1)) -s "-screen 0 1280x1024x24 -noreset -r" \
        ctest --test-dir "$build" --output-on-failure -j "$jobs" -R "$tests" -L gui -LE 'e2e|explore'
}
scenarios() { ctest --test-dir "$build" --output-on-failure -L e2e -j $((2 * jobs)); }
# run_stage <round> <stage> <function>: in the background; its line goes into the table when
# it ends, and its status into $logs/load-<round>-<stage>.status.
run_stage() {
    local n=$1 name=$2 log=$logs/load-$1-$2.log
    (
        start=$SECONDS
        "$3" "$n" >"$log" 2>&1
        rc=$?
        # A skip is not a pass here either (tools/ctest-not-run.sh).
        [ -z "$(bash tools/ctest-not-run.sh "$log")" ] || rc=1
        record "$n" "$name" "$rc" $((SECONDS - start)) "$log"
        echo "$rc" >"$logs/load-$n-$name.status"
    ) &
    stagePids+=($!)
}

failed=0
for n in $(seq 1 "$runs"); do
    rm -f "$logs"/load-"$n"-*.status
    stagePids=()
    run_stage "$n" windowed windowed
    [ "${SCENARIOS:-1}" = 0 ] || run_stage "$n" scenarios scenarios
    # Not a bare wait: the busy loops are this shell's children too.
    wait "${stagePids[@]}"
    for s in "$logs"/load-"$n"-*.status; do
        [ "$(cat "$s")" = 0 ] || failed=1
    done
done
echo "=== under load ($busy busy loops, $(nproc) processors), $build:"
cat "$table"
rm -f "$table"
exit "$failed"
