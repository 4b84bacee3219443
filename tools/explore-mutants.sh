#!/usr/bin/env bash
# Does the exploration net catch the faults it exists for? Plants each fault kept in
# tools/mutants/*.patch, one at a time, in a scratch clone of the committed HEAD, builds the
# driver there in the sanitizer build (the sample game is made again by the planted code) and
# runs it on the targets the fault lives in: the CI seed first, then, while nothing caught it,
# fresh seeds for SECONDS per target (default 0: the CI seeds alone; at most 300 to count).
# Ends with a table: each fault, whether a run caught it, with which seed and by which check
# (the driver's first FAULT line, or the sanitizer's report). CI does not run it.
# Usage: tools/explore-mutants.sh [pattern of patch names]
#   env: SECONDS_PER_TARGET, JOBS, PRESET (default sanitize-all; x86-64 is the optimised
#   build), SEEDS_ONLY=1 (the structure faults by the fixed seeds alone, no CI replay)
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$PWD
pattern=${1:-}
seconds=${SECONDS_PER_TARGET:-0}
jobs=${JOBS:-4}
preset=${PRESET:-sanitize-all}
seeds_only=${SEEDS_ONLY:-0}
scratch=${SCRATCH:-$repo/build/mutants-clone}
logs=$repo/build/mutant-logs
mkdir -p "$logs"

# The targets each fault can show in: its editor, or any for the shell's own.
targets_of() {
    case $1 in
    1-* | 2-* | 4-* | 5-* | 9-* | 10-*) echo ".256" ;;
    3-*) echo "core medi struct" ;;
    6-*) echo "text core .256" ;;
    7-* | 8-*) echo "text medi .256" ;;
    11-*) echo "text core" ;;
    # The structure editor's faults: its own exploration (explore_struct).
    1[2-9]-* | [2-4][0-9]-*) echo "struct" ;;
    *) echo "core" ;;
    esac
}

if [ ! -d "$scratch/.git" ]; then
    git clone -q --no-hardlinks "$repo" "$scratch" || exit 1
fi
git -C "$scratch" fetch -q "$repo" HEAD && git -C "$scratch" checkout -q --detach FETCH_HEAD || exit 1
git -C "$scratch" reset -q --hard && git -C "$scratch" clean -qfd -e build
cd "$scratch"
. tools/ccache-env.sh
cmake --preset "$preset" >/dev/null || exit 1
. tools/sanitizer-env.sh "build/$preset"

# One run: answers "caught<TAB>check" or "missed". The structure exploration runs the lines of
# its ci-seeds.txt for the CI seed (any other seed: 25 runs of 400 actions from it), then the
# replays of its ci-replays.txt.
run_one() {
    local target=$1 seed=$2 log=$3
    if [ "$target" = struct ]; then
        local lines
        if [ "$seed" = 20261211 ]; then
            lines=$(grep '^[0-9]' tests/explore/struct/ci-seeds.txt)
        else
            lines="$seed 25 400"
        fi
        : >"$log"
        while read -r first runs actions; do
            "build/$preset/explore_struct" --seed "$first" --runs "$runs" --actions "$actions" >>"$log" 2>&1 || break
        done <<<"$lines"
        local check name actions
        check=$(sed -n 's/^explore_struct: FAULT in seed \([0-9]*\) after [0-9]* actions \[\(.*\)\]: .*/seed \1: \2/p' "$log" | head -1)
        if [ -z "$check" ] && [ "$seeds_only" != 1 ]; then
            while read -r name actions; do
                if ! "build/$preset/explore_struct" --replay "${actions//|/;}" >>"$log" 2>&1; then
                    check="replay $name"
                    break
                fi
            done < <(grep '^[a-z]' tests/explore/struct/ci-replays.txt)
        fi
        if [ -n "$check" ]; then printf 'caught\t%s\n' "$check"; else echo missed; fi
        return
    fi
    "build/$preset/explore" --editor "$target" --seed "$seed" --actions 3000 --round-trips >"$log" 2>&1
    local rc=$?
    local check
    check=$(sed -n -e 's/^explore: FAULT after [0-9]* actions: \(.*\)/\1/p' \
        -e 's/^.*ERROR: \(AddressSanitizer: [a-z-]*\).*/\1/p' -e 's/^.*runtime error: \(.*\)/UBSan: \1/p' "$log" | head -1)
    if [ $rc -ne 0 ] || [ -n "$check" ]; then
        printf 'caught\t%s\n' "${check:-exit status $rc}"
    else
        echo missed
    fi
}
export -f run_one
export preset seeds_only

table=()
# The structure exploration's CI seeds must pass on the code as it is: a fault they find there
# would be taken for each planted one's.
if [[ -z $pattern ]] || ls "$repo"/tools/mutants/*"$pattern"*.patch | grep -q '/1[2-8]-'; then
    echo "=== baseline: building"
    if cmake --build --preset "$preset" -j "$jobs" --target explore_struct >"$logs/baseline-build.log" 2>&1; then
        base=$(run_one struct 20261211 "$logs/baseline-struct-ci.log")
        if [[ $base == caught* ]]; then
            echo "    the structure exploration's CI seeds fail without a planted fault (${base#caught	});"
            echo "    its rows below are not evidence (see $logs/baseline-struct-ci.log)"
            table+=("(none planted)|structure CI seeds fail already|$logs/baseline-struct-ci.log|${base#caught	}")
        fi
    fi
fi
for patch in "$repo"/tools/mutants/*.patch; do
    name=$(basename "$patch" .patch)
    [[ -n $pattern && $name != *$pattern* ]] && continue
    git checkout -q -- . && git apply "$patch" || { table+=("$name|patch does not apply||"); continue; }
    echo "=== $name: building"
    if ! cmake --build --preset "$preset" -j "$jobs" --target explore explore_struct >"$logs/$name-build.log" 2>&1; then
        table+=("$name|build failed (see $logs/$name-build.log)||")
        continue
    fi
    found="" how="" by=""
    started=$SECONDS
    # The CI seed of every target at once.
    for target in $(targets_of "$name"); do
        (run_one "$target" 20261211 "$logs/$name-${target//./_}-ci.log" >"$logs/$name-${target//./_}-ci.res") &
    done
    wait
    for target in $(targets_of "$name"); do
        res=$(cat "$logs/$name-${target//./_}-ci.res")
        if [[ $res == caught* && -z $found ]]; then
            found="CI seed"; by="$target seed 20261211"; how=${res#caught	}
        fi
    done
    # Fresh seeds while nothing caught it.
    if [ -z "$found" ] && [ "$seconds" -gt 0 ]; then
        end=$((SECONDS + seconds))
        while [ $SECONDS -lt $end ] && [ -z "$found" ]; do
            pids=()
            for target in $(targets_of "$name"); do
                seed=$(( (RANDOM << 15) ^ RANDOM ))
                (run_one "$target" "$seed" "$logs/$name-${target//./_}-$seed.log" >"$logs/$name-${target//./_}-$seed.res") &
            done
            wait
            for res in "$logs/$name"-*-[0-9]*.res; do
                [ -f "$res" ] || continue
                r=$(cat "$res")
                if [[ $r == caught* && -z $found ]]; then
                    found="fresh seeds"; by=$(basename "$res" .res); how=${r#caught	}
                fi
                rm -f "$res"
            done
        done
    fi
    if [ -n "$found" ]; then
        table+=("$name|found by the $found in $((SECONDS - started)) s|$by|$how")
    else
        table+=("$name|not found|targets $(targets_of "$name")|")
    fi
    echo "    ${table[-1]}"
done
git checkout -q -- .
echo "=== planted faults (CI seeds, then fresh seeds for $seconds s per target)"
printf '| %s | %s | %s | %s |\n' fault result run check
printf '|---|---|---|---|\n'
for row in "${table[@]}"; do
    IFS='|' read -r a b c d <<<"$row"
    printf '| %s | %s | %s | %s |\n' "$a" "$b" "$c" "$d"
done
