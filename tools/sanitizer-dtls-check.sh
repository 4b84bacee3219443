#!/usr/bin/env bash
# Checks that the options every sanitized run takes (tools/sanitizer-env.sh) let the leak check
# at exit finish when a thread's block of dynamic TLS (a dlopen'ed library's thread-locals, as
# the GL driver's and GTK's are) lies 16 bytes into a page: tools/sanitizer-dtls/probe.c makes
# one, keeps a block reachable only from it and leaks 77 bytes on purpose. The check must
# report exactly those 77 bytes: no crash of the checker, and nothing reached only through
# thread-local storage taken for a leak.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -shared -fPIC -O1 -o "$work/module.so" "$root/tools/sanitizer-dtls/module.c"
cc -g -O1 -fsanitize=address -fno-omit-frame-pointer -o "$work/probe" "$root/tools/sanitizer-dtls/probe.c" -ldl -lpthread
. "$root/tools/sanitizer-env.sh" "$work"
status=0
"$work/probe" "$work/module.so" >"$work/out" 2>&1 || status=$?
fail() {
    echo "FAILED: $1 (exit status $status); the probe's output:"
    cat "$work/out"
    exit 1
}
if grep -q -E 'Tracer caught|LeakSanitizer has encountered a fatal error' "$work/out"; then
    fail "the leak check crashed"
fi
grep -q 'starts 16 bytes into a page' "$work/out" || fail "no thread's dynamic TLS block lay where the check is at risk"
grep -q 'SUMMARY: AddressSanitizer: 77 byte(s) leaked in 1 allocation(s)' "$work/out" ||
    fail "the leak check did not report exactly the 77 bytes leaked on purpose"
grep -q 'LeakOnPurpose' "$work/out" || fail "the leak report does not name where the 77 bytes were allocated"
echo "the leak check reported exactly the 77 bytes leaked on purpose, the thread's dynamic TLS lying 16 bytes into a page"
