# Timing shared by the benchmark scripts (sourced, not run). User and system time are kept
# apart: a figure can move from one to the other (page faults are the kernel's time), and their
# sum hides which.

# time_figures CMD...: runs CMD with its output dropped and prints "wall user sys peak" from GNU
# time: wall, user and system seconds (over all its threads) and peak resident KiB. A command
# that fails prints "fail fail fail fail" and passes its errors on to stderr.
time_figures() {
    local t e
    t=$(mktemp "${TMPDIR:-/tmp}/bench-time-XXXXXX")
    e=$(mktemp "${TMPDIR:-/tmp}/bench-time-XXXXXX")
    if /usr/bin/time -f '%e %U %S %M' -o "$t" "$@" >/dev/null 2>"$e"; then
        cat "$t"
    else
        echo "fail fail fail fail"
        sed 's/^/    /' "$e" >&2
    fi
    rm -f "$t" "$e"
}

# start_busy_loops N: N shell loops that keep a core each busy, for figures on a loaded machine;
# their ids are in bench_busy_pids. stop_busy_loops ends them (scripts call it on exit).
bench_busy_pids=()
start_busy_loops() {
    local i
    for ((i = 0; i < ${1:-0}; ++i)); do
        (while :; do :; done) &
        bench_busy_pids+=("$!")
    done
}
stop_busy_loops() {
    [ "${#bench_busy_pids[@]}" -gt 0 ] || return 0
    kill "${bench_busy_pids[@]}" 2>/dev/null || true
    wait "${bench_busy_pids[@]}" 2>/dev/null || true
    bench_busy_pids=()
}
