#!/usr/bin/env bash
# Times reading the same LightWave objects with this program's reader and with assimp
# ("assimp info FILE -r", which also prints the counts to compare), whole process against whole
# process: wall seconds, user+system CPU seconds and peak memory (GNU time). The objects: six
# synthetic grids from bench_lwo_bench --write-object (100k and 1M points; one smoothed surface,
# and four surfaces with a UV map, smoothed and flat) and the largest assimp test model. The
# benchmark's own in-process figures come first.
# Usage: tools/bench-lwo.sh [build folder, default build/x86-64]
set -euo pipefail
build=${1:-build/x86-64}
bench="$build/bench/bench_lwo_bench"
[ -x "$bench" ] || { echo "build the target bench_lwo_bench in $build first"; exit 1; }
info="$build/lwo_info"
[ -x "$info" ] || { echo "build the target lwo_info in $build first"; exit 1; }
work=$(mktemp -d /tmp/tavik-lwo-XXXXXX)
trap 'rm -rf "$work"' EXIT
largest=/usr/share/assimp/models/LWO/LWO2/UglyVertexColors.lwo

echo "=== this reader, in process"
"$bench" --benchmark_filter=.
timed() { /usr/bin/time -f "%e s wall, %U+%S s user+sys, max RSS %M KB" "$@" 2>&1 >/dev/null | tail -1; }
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
    if command -v assimp >/dev/null; then
        echo "assimp info: $(timed assimp info "$f" -r)"
    else
        echo "assimp is not installed (package assimp-utils)"
    fi
done
