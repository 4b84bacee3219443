#!/usr/bin/env bash
# Runs fuzz targets from their kept inputs, each pinned to one core, and prints a table of
# executions per second, so slow targets show before they starve the fuzzing pass of inputs.
# Targets run side by side, one per listed core. The machine's load (1-minute average and the
# busy share of each listed core over the run) is printed with the table, as the figures
# depend on it.
# Usage: tools/fuzz-speed.sh <build folder> [seconds per target] [cores, e.g. 4-7 or 5,6,7] [target...]
# exec/s is libFuzzer's own figure over wall time; exec/cpu-s divides the executions by the
# processor time the target got, which stays comparable when other work shares the cores.
# Exits non-zero when a target fails or runs below FUZZ_MIN_EXECS (default 500) executions
# per processor second.
set -euo pipefail
build=$1
seconds=${2:-30}
cores=${3:-$(taskset -pc $$ | sed 's/.*: //')}
shift $(($# < 3 ? $# : 3))
minimum=${FUZZ_MIN_EXECS:-500}
here=$(cd "$(dirname "$0")/.." && pwd)
results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT

core_list=()
IFS=, read -ra parts <<<"$cores"
for part in "${parts[@]}"; do
    if [[ $part == *-* ]]; then
        for ((c = ${part%-*}; c <= ${part#*-}; ++c)); do core_list+=("$c"); done
    else
        core_list+=("$part")
    fi
done

if [ $# -gt 0 ]; then
    bins=()
    for name in "$@"; do bins+=("$build/fuzz/$name"); done
else
    mapfile -t bins < <(find "$build/fuzz" -maxdepth 1 -name 'fuzz_*' -type f -perm -u+x | sort)
fi

# Busy and total jiffies of one core from /proc/stat.
core_times() {
    awk -v cpu="cpu$1" '$1 == cpu { busy = $2 + $3 + $4 + $7 + $8; print busy, busy + $5 + $6 }' /proc/stat
}

run_one() {
    local bin=$1 core=$2 name corpus work
    name=$(basename "$bin")
    corpus="$here/fuzz/corpus/$name"
    work=$(mktemp -d)
    [ -d "$corpus" ] && cp -r "$corpus"/. "$work"/ 2>/dev/null || true
    local status=ok
    /usr/bin/time -f '%U %S' -o "$results/$name.cpu" taskset -c "$core" "$bin" -max_total_time="$seconds" -rss_limit_mb=1024 -max_len=65536 \
        -print_final_stats=1 -artifact_prefix="$work/" "$work" >"$results/$name.log" 2>&1 || status=FAILED
    local runs execs cpu
    runs=$(awk '/stat::number_of_executed_units/ { print $2 }' "$results/$name.log")
    execs=$(awk '/stat::average_exec_per_sec/ { print $2 }' "$results/$name.log")
    # Executions per second of the target's own processor time: what it would reach alone
    # on its core, whatever else shares the core.
    cpu=$(awk -v runs="${runs:-0}" 'NF == 2 && $1 ~ /^[0-9.]+$/ { t = $1 + $2; print (t > 0 ? int(runs / t) : 0) }' "$results/$name.cpu")
    [ "$status" = ok ] && rm -rf "$work" || status="FAILED (input kept in $work)"
    echo "$name ${runs:-?} ${execs:-0} ${cpu:-0} $core $status" >"$results/$name.row"
}

declare -A start_busy start_total
# Every core of the machine, not nproc's: under taskset nproc counts only the cores allowed.
all_cores=$(awk '$1 ~ /^cpu[0-9]+$/ { print substr($1, 4) }' /proc/stat)
for core in $all_cores; do
    read -r start_busy[$core] start_total[$core] < <(core_times "$core")
done

# One queue per core: target i runs on core i modulo the number of cores.
for ((slot = 0; slot < ${#core_list[@]}; ++slot)); do
    (
        for ((i = slot; i < ${#bins[@]}; i += ${#core_list[@]})); do
            run_one "${bins[$i]}" "${core_list[$slot]}"
        done
    ) &
done
wait

status=0
printf '%-20s %12s %10s %14s %5s  %s\n' target executions 'exec/s' 'exec/cpu-s' core result
for bin in "${bins[@]}"; do
    read -r name runs execs cpu core result <"$results/$(basename "$bin").row"
    if [ "$result" = ok ] && [ "$cpu" -lt "$minimum" ]; then result="slow (< $minimum)"; status=1; fi
    [[ $result == FAILED* ]] && status=1
    printf '%-20s %12s %10s %14s %5s  %s\n' "$name" "$runs" "$execs" "$cpu" "$core" "$result"
done
echo "load average (1, 5, 15 min) at the end: $(cut -d' ' -f1-3 /proc/loadavg) on $(getconf _NPROCESSORS_ONLN) cores"
busy_line="busy share of each core during the run:"
for core in $all_cores; do
    read -r busy total < <(core_times "$core")
    busy_line+=" $core:$(( 100 * (busy - start_busy[$core]) / (total - start_total[$core] + 1) ))%"
done
echo "$busy_line (targets ran on ${core_list[*]})"
exit $status
