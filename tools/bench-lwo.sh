#!/usr/bin/env bash
# Times reading the same LightWave objects with this program's reader and with assimp
# ("assimp info FILE -r", which also prints the counts to compare), whole process against whole
# process: wall seconds, user and system CPU seconds apart, and peak memory (GNU time). This
# reader runs twice on each: as it reads (large arrays in huge pages) and with "--no-huge-pages".
# The objects: six synthetic grids from bench_lwo_bench --write-object (100k and 1M points; one
# smoothed surface, and four surfaces with a UV map, smoothed and flat) and the largest assimp
# test model. The benchmark's own in-process figures come first. BUSY=N runs it all beside N busy
# loops, for the figures of a loaded machine.
# Usage: tools/bench-lwo.sh [build folder, default build/x86-64]
set -euo pipefail
build=${1:-build/x86-64}
bench="$build/bench/bench_lwo_bench"
[ -x "$bench" ] || { echo "build the target bench_lwo_bench in $build first"; exit 1; }
info="$build/lwo_info"
[ -x "$info" ] || { echo "build the target lwo_info in $build first"; exit 1; }
# shellcheck source=bench-time.sh
. "$(dirname "$0")/bench-time.sh"
work=$(mktemp -d /tmp/tavik-lwo-XXXXXX)
trap 'stop_busy_loops; rm -rf "$work"' EXIT
start_busy_loops "${BUSY:-0}"
echo "busy loops beside: ${BUSY:-0}; load: $(uptime)"
largest=/usr/share/assimp/models/LWO/LWO2/UglyVertexColors.lwo

echo "=== this reader, in process"
"$bench" --benchmark_filter=.
timed() {
    time_figures "$@" | awk '$1 == "fail" {print "failed"; next}
        {printf "%s s wall, %s s user, %s s sys, max RSS %s KiB\n", $1, $2, $3, $4}'
}
objects=()
for shape in "100000 1 0 1" "100000 4 1 1" "100000 4 1 0" "1000000 1 0 1" "1000000 4 1 1" "1000000 4 1 0"; do
    f="$work/grid-${shape// /-}.lwo"
    # shellcheck disable=SC2086
    "$bench" --write-object "$f" $shape
    objects+=("$f")
done
[ -e "$largest" ] && objects+=("$largest")
for f in "${objects[@]}"; do
    echo "=== $(basename "$f") (points surfaces uv smooth)"
    echo "lwo_info:    $(timed "$info" "$f")"
    echo "  no huge pages: $(timed "$info" --no-huge-pages "$f")"
    if command -v assimp >/dev/null; then
        echo "assimp info: $(timed assimp info "$f" -r)"
    else
        echo "assimp is not installed (package assimp-utils)"
    fi
done
