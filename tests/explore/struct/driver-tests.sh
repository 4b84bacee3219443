#!/usr/bin/env bash
# The structure exploration's driver checked against faults planted in it
# (TAVIK_EXPLORE_STRUCT_PLANT, StructExplorer.cpp), one check a mode:
#   batch  each kind of failure of a batch is shrunk once, a run that dies by a signal too
#   leak   a block leaked by a run fails it (sanitized builds)
#   box    a box that an action's own second click ends is seen
#   skip   a replay says which of its actions it skipped
#   emulated  seed runs start under the emulator on a machine that runs no 32-bit program itself
# Usage: driver-tests.sh MODE [EMULATOR] PROGRAM
set -uo pipefail
mode=$1
shift
program=("$@")
failed=0
fail() {
    echo "FAILED: $*"
    failed=1
}
# The lines of a batch's output: its failures' kinds, its shortest lists and its replay lines.
kinds_of() { sed -n 's/^explore_struct: FAULT in seed [0-9]* after [0-9]* actions \[\(.*\)\]: .*/\1/p' <<<"$1"; }

case $mode in
batch)
    # Every seed fails at its first "more" (a crash) or its first Ctrl+S (a check): two kinds
    # among several failures.
    out=$(TAVIK_EXPLORE_STRUCT_PLANT=crash:more,fail:ctrls "${program[@]}" --seed 1 --runs 6 --actions 100 2>&1) &&
        fail "a batch with planted faults passed"
    echo "$out" | grep -v '^    '
    faults=$(kinds_of "$out" | wc -l)
    kinds=$(kinds_of "$out" | sort -u | wc -l)
    shrunk=$(grep -c '^explore_struct: shortest: ' <<<"$out")
    skipped=$(grep -c '^explore_struct: (not shrunk: the same kind of failure as seed ' <<<"$out")
    [ "$kinds" -ge 2 ] || fail "the planted faults gave $kinds kind(s) of failure, two were meant (change the seeds)"
    [ "$shrunk" -eq "$kinds" ] || fail "$shrunk failures shrunk, one of each of $kinds kinds expected"
    [ "$skipped" -eq $((faults - kinds)) ] || fail "$skipped failures left unshrunk, $((faults - kinds)) expected"
    grep -q "^replay: .* --replay 'ctrls:0:-1:0:'\$" <<<"$out" || fail "the failed check was not shrunk to its Ctrl+S"
    grep -q "^replay: .* --replay 'more:0:-1:0:'\$" <<<"$out" || fail "the crash was not shrunk to its \"More\""
    grep -q '^explore_struct: FAULT .* \[\(signal 11\|AddressSanitizer: SEGV[^]]*\)\]' <<<"$out" ||
        fail "the crash was not told by its signal or report"
    ;;
leak)
    out=$(TAVIK_EXPLORE_STRUCT_PLANT=leak:more "${program[@]}" --seed 1 --runs 3 --actions 100 2>&1) &&
        fail "a batch whose runs leak passed"
    echo "$out" | grep -v '^    '
    [ "$(kinds_of "$out" | sort -u)" = leak ] || fail "the runs' failures are not leaks"
    grep -q "^replay: .* --replay 'more:0:-1:0:'\$" <<<"$out" || fail "the leak was not shrunk to its \"More\""
    ;;
box)
    # Text kept out of range in "sw" (as in ci-replays.txt), then a click on the other window:
    # the "Out of Range" box comes. Then the same with a double click on the other window put
    # where that box's button comes: the first press brings the box, the second presses its
    # button, and the box comes and goes within the action.
    actions='click:0:0:0:;type:0:-1:0:40000;click:0:16:0:;type:0:-1:0:5'
    out=$("${program[@]}" --verbose --replay "$actions;notes:0:-1:0:" 2>&1) || fail "the replay with a click failed"
    at=$(sed -n 's/^ *box opened: Out of Range: .* (first button at \([0-9]*\),\([0-9]*\))$/\1 \2/p' <<<"$out")
    if [ -z "$at" ]; then
        echo "$out"
        fail "no \"Out of Range\" box after the click"
    else
        read -r x y <<<"$at"
        # The other window is 200 by 20: its centre on the button.
        out=$(TAVIK_EXPLORE_STRUCT_PLANT=notes:$((x - 100)):$((y - 10)) "${program[@]}" --verbose --replay \
            "$actions;notes:0:-1:2:" 2>&1) || fail "the replay with a double click failed"
        echo "$out"
        grep -q '^ *box opened: Out of Range' <<<"$out" || fail "the box was not seen"
        ! grep -q 'box Out of Range answered' <<<"$out" ||
            fail "the driver answered the box: the second press did not land on its button"
    fi
    ;;
skip)
    out=$("${program[@]}" --replay 'key:0:-1:0:Tab;ok:1:-1:0:;key:0:-1:0:Tab' 2>&1) || fail "the replay failed"
    echo "$out"
    grep -q '^explore_struct: skipped action 2 (ok:1:-1:0:): it does not apply here$' <<<"$out" ||
        fail "the skipped OK was not said"
    grep -q '^explore_struct: replayed 2 actions (1 skipped' <<<"$out" || fail "the summary does not count the skip"
    ;;
emulated)
    # A copy of the program whose loader exists for the emulator alone (QEMU_LD_PREFIX): what a
    # machine without 32-bit support of its own sees. Each seed's run is a fresh copy started by
    # the program: started by the shell alone it would not start at all.
    [ ${#program[@]} -eq 2 ] || { echo "usage: driver-tests.sh emulated EMULATOR PROGRAM"; exit 2; }
    dir=$(mktemp -d)
    trap 'rm -rf "$dir"' EXIT
    mkdir -p "$dir/prefix/xib"
    ln -s /lib/ld-linux.so.2 "$dir/prefix/xib/ld-linux.so.2"
    python3 - "${program[1]}" "$dir/explore_struct" <<'PY' || exit 1
import sys
data = open(sys.argv[1], 'rb').read()
if data.count(b'/lib/ld-linux.so.2') != 1:
    sys.exit("the program's loader is not /lib/ld-linux.so.2")
open(sys.argv[2], 'wb').write(data.replace(b'/lib/ld-linux.so.2', b'/xib/ld-linux.so.2'))
PY
    chmod +x "$dir/explore_struct"
    ! "$dir/explore_struct" --replay '' >/dev/null 2>&1 || fail "the copy runs without the emulator: the check proves nothing"
    out=$(QEMU_LD_PREFIX="$dir/prefix" "${program[0]}" "$dir/explore_struct" --seed 20261214 --runs 2 --actions 100 2>&1) ||
        fail "seed runs did not start under the emulator"
    echo "$out"
    [ "$(grep -c ': no fault$' <<<"$out")" -eq 2 ] || fail "two seeds were run, not two passed"
    ;;
*)
    echo "unknown mode $mode"
    exit 2
    ;;
esac
exit $failed
