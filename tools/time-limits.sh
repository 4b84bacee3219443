#!/usr/bin/env bash
# Writes tests/time-limits.txt from the test times of tools/test-all.sh runs (their
# build/logs/*.log): each test's limit is three times its slowest time in that kind of build over
# all the runs given, rounded up to ten seconds, at least five minutes (ten in the emulated build)
# and at most thirty. Take the
# times from the loaded runs: the cold rehearsals (tools/rehearse-fresh.sh), whose builds run
# beside the test stages at a load near 30 on 8 cores, and two-core runs with other work beside
# them. Three times the slowest of those still covers a worse moment, and a real hang is
# reported in minutes, not after one limit for all. A limit guards against a hang and never
# decides a verdict, so its floor leaves room for a machine many times busier than those runs
# (at a load near 100 on 8 cores a windowed test of the emulated build took four minutes). The
# real-program scenarios are held to the same rule between ten minutes and forty-five; the
# limits given with them in app/CMakeLists.txt stand for scenarios the table does not name.
# KEEP=higher keeps a limit of the table that is higher than the one these logs give, and every
# test they do not name: for runs of one kind of machine added to a table made from another
# (two-core runs over cold eight-core ones), where the logs alone would lower limits that the
# other machine needs.
#   [KEEP=higher] bash tools/time-limits.sh [log folder...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ $# -gt 0 ] || set -- build/logs
table=tests/time-limits.txt
kind_of() {
    case $1 in
    i386-tests | i386-scenarios) echo emulated ;;
    x86-64-tests | x86-64-scenarios) echo native ;;
    sanitize-tests | ubsan-gui-tests | asan-gui-tests | explore) echo sanitized ;;
    *) echo "" ;;
    esac
}
{
    sed -n '/^#/p' "$table"
    {
        for log in $(for logs in "$@"; do echo "$logs"/*.log; done); do
            kind=$(kind_of "$(basename "$log" .log)")
            [ -n "$kind" ] || continue
            sed -nE "s|^.*Test +#[0-9]+: ([^ ]+) .*Passed +([0-9.]+) sec\$|$kind \1 \2|p" "$log"
        done | awk '
            { key = $1 " " $2; if ($3 > t[key]) t[key] = $3 }
            END {
                for (k in t) {
                    limit = int((3 * t[k] + 9.999) / 10) * 10
                    scenario = k ~ / app\/[A-Za-z]*EndToEnd/
                    emulated = k ~ /^emulated /
                    low = scenario ? 600 : (emulated ? 600 : 300)
                    high = scenario ? 2700 : 1800
                    if (limit < low) limit = low
                    if (limit > high) limit = high
                    print k, limit
                }
            }'
        if [ "${KEEP:-}" = higher ]; then
            grep -v '^#' "$table" || true
        fi
    } | awk '{ key = $1 " " $2; if ($3 > limit[key]) limit[key] = $3 }
        END { for (k in limit) print k, limit[k] }' | sort
} >"$table.new"
mv "$table.new" "$table"
echo "$(grep -vc '^#' "$table") limits written to $table"
