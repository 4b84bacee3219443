#!/usr/bin/env bash
# Holds the benchmark scripts' timing helper (tools/bench-time.sh) to its word: user and system
# time come apart, each where it belongs; a failed command is named as failed; the busy loops it
# starts are gone once stopped.
set -u
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=bench-time.sh
. "$here/bench-time.sh" || { echo "FAIL: cannot read tools/bench-time.sh"; exit 1; }
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# at_least A B: A >= B as numbers
at_least() { awk -v a="$1" -v b="$2" 'BEGIN {exit !(a + 0 >= b + 0)}'; }

# Counting in awk is time in the program itself; copying zeros out of /dev/zero is the kernel's.
read -r wall user sys peak <<<"$(time_figures awk 'BEGIN {for (i = 0; i < 2e7; ++i) s += i; print s}')"
echo "user-bound: wall $wall user $user sys $sys peak $peak KiB"
at_least "$user" 0.1 || fail "user-bound command: user $user s, expected at least 0.1 s"
at_least "$user" "$(awk -v s="$sys" 'BEGIN {print 4 * s}')" || fail "user-bound command: sys $sys s not well below user $user s"
at_least "$peak" 100 || fail "user-bound command: peak $peak KiB"
read -r wall user sys peak <<<"$(time_figures dd if=/dev/zero of=/dev/null bs=16M count=300)"
echo "system-bound: wall $wall user $user sys $sys peak $peak KiB"
at_least "$sys" 0.1 || fail "system-bound command: sys $sys s, expected at least 0.1 s"
at_least "$sys" "$(awk -v u="$user" 'BEGIN {print 4 * u}')" || fail "system-bound command: user $user s not well below sys $sys s"
at_least "$peak" 16384 || fail "system-bound command: peak $peak KiB, below its 16 MiB buffer"

out=$(time_figures sh -c 'echo broken >&2; exit 3' 2>"${TMPDIR:-/tmp}/bench-time-check.$$")
errors=$(cat "${TMPDIR:-/tmp}/bench-time-check.$$"); rm -f "${TMPDIR:-/tmp}/bench-time-check.$$"
[ "$out" = "fail fail fail fail" ] || fail "a failing command gave '$out'"
[[ $errors == *broken* ]] || fail "a failing command's errors were not passed on: '$errors'"

start_busy_loops 3
[ "${#bench_busy_pids[@]}" = 3 ] || fail "asked for 3 busy loops, started ${#bench_busy_pids[@]}"
loops=("${bench_busy_pids[@]}")
for p in "${loops[@]}"; do kill -0 "$p" 2>/dev/null || fail "busy loop $p is not running"; done
stop_busy_loops
for p in "${loops[@]}"; do ! kill -0 "$p" 2>/dev/null || fail "busy loop $p still runs after stop_busy_loops"; done
start_busy_loops 0
[ "${#bench_busy_pids[@]}" = 0 ] || fail "no busy loops were asked for"
stop_busy_loops

[ "$failed" = 0 ] && echo "benchmark times: user and system apart, failures named, busy loops stopped"
exit "$failed"
