#!/usr/bin/env bash
# Runs the README's test command as a new machine would: a clean clone of this checkout's HEAD in
# a new folder, with a new, empty compiler cache, so that the builds run cold beside the test
# stages. Records the load average every 10 s and ends with its figures, the run's stage table
# and its result.
#
#   bash tools/rehearse-fresh.sh [runs] [folder]
#
# runs: how many cold runs one after another (default 1); the rehearsal stops at the first red
# one. folder: where the clones and caches go (default a new folder under /tmp). Each run keeps
# build/logs, load.txt (time, 1-minute load) and output.txt in its own folder.
#
# CPUS=0,1 runs each one pinned to those processors (taskset), as a small CI machine would;
# CACHE=warm compiles from the machine's shared compiler cache instead of a new, empty one.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${1:-1}
top=${2:-$(mktemp -d /tmp/tavik-rehearse.XXXXXX)}
mkdir -p "$top"
head=$(git rev-parse HEAD)
src=$PWD
cpus=${CPUS:-}
warm=${CACHE:-cold}
pin=()
[ -n "$cpus" ] && pin=(taskset -c "$cpus")
echo "rehearsing $head $warm${cpus:+ on processors $cpus}, $runs run(s), in $top"

sample_load() {
    while :; do
        echo "$(date +%s) $(cut -d' ' -f1 /proc/loadavg)"
        sleep 10
    done
}

result=0
for n in $(seq 1 "$runs"); do
    run=$top/run-$n
    rm -rf "$run"
    mkdir -p "$run"
    git clone -q --no-local "$src" "$run/tavik"
    git -C "$run/tavik" checkout -q "$head"
    sample_load >"$run/load.txt" &
    sampler=$!
    started=$(date +%s)
    rc=0
    cache=$run/ccache
    [ "$warm" = warm ] && cache=${CCACHE_DIR:-$HOME/.cache/tavik-ccache}
    (cd "$run/tavik" && CCACHE_DIR="$cache" "${pin[@]}" bash .ci/run) >"$run/output.txt" 2>&1 || rc=$?
    kill "$sampler" 2>/dev/null || true
    wait "$sampler" 2>/dev/null || true
    took=$(($(date +%s) - started))
    echo "=== run $n: exit $rc after $took s (clone $run/tavik, cache $cache)"
    awk '{ n++; s += $2; if ($2 > m) m = $2 } END {
        if (n) printf "    load average (1 min), %d samples: mean %.1f, max %.1f\n", n, s / n, m }' "$run/load.txt"
    sed -n '/^=== times/,$p' "$run/output.txt" | sed 's/^/    /'
    if [ "$rc" != 0 ]; then
        echo "=== run $n FAILED: the failed stages' ends are in $run/output.txt"
        grep -E '^=== .* FAILED' "$run/output.txt" | sed 's/^/    /' || true
        result=1
        break
    fi
    # A green run's folder is large; keep only what tells how it went.
    rm -rf "$run/ccache" "$run/tavik/build/"{x86-64,i386,sanitize,sanitize-all,ubsan,fuzz}
done
exit "$result"
