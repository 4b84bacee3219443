#!/usr/bin/env bash
# Checks tools/test-watchdog.py on a test that hangs in a child process it started (the parent
# waits for it forever; its limit leaves a loaded machine time to start both) and on one that
# ends but leaves a process behind: the hang ends at its limit with code 124 and both
# processes' stacks printed, and no process of either is left.
set -u
cd "$(dirname "$0")/.."
python=${1:-python3}
out=$(mktemp)
trap 'rm -f "$out"' EXIT
fail() { echo "FAILED: $*"; cat "$out"; exit 1; }

start=$SECONDS
marker="tavik-watchdog-check-$$"
"$python" -I tools/test-watchdog.py 10 -- bash -c "exec -a $marker-parent bash -c 'bash -c \"exec -a $marker-child sleep 1000\"; true'" >"$out" 2>&1
code=$?
[ "$code" = 124 ] || fail "a hang ended with code $code, not 124"
[ $((SECONDS - start)) -lt 90 ] || fail "a hang with a 10 s limit took $((SECONDS - start)) s"
grep -q "still running after 10 s" "$out" || fail "no word of the time limit"
for who in parent child; do
    grep -q -- "--- process [0-9]*: $marker-$who" "$out" || fail "the $who process is not named"
done
[ "$(grep -c '^Thread 1 ' "$out")" -ge 2 ] || fail "fewer than two stacks printed"
pgrep -f "$marker" >/dev/null && fail "a process of the hung test is still running"

"$python" -I tools/test-watchdog.py 20 -- bash -c "exec -a $marker-left sleep 1000 & until [ \"\$(cat /proc/\$!/comm)\" = sleep ]; do sleep 0.05; done; exit 3" >"$out" 2>&1
code=$?
[ "$code" = 3 ] || fail "a test that ended with 3 gave $code"
grep -q "killed process [0-9]* left behind: $marker-left" "$out" || fail "the process left behind is not named"
pgrep -f "$marker" >/dev/null && fail "the process left behind is still running"
echo "a hang is reported with its stacks within its limit, and nothing is left behind"
