#!/usr/bin/env bash
# Prints the tests of a ctest log that did not run ("<name> (Skipped)" or "(Disabled)") and
# fails when there is one. ctest counts a skipped test among the passed ones; tools/test-all.sh
# installs every tool the tests use, so there a test that skips (a tool, the display or a
# file system feature missing) fails its stage instead. Tests that do not apply to a build
# (an architecture, a sanitizer) say so inside their programs and do not end as skipped
# (tests/common/main/TestMain.cpp).
# Usage: ctest-not-run.sh <ctest output>
set -u
not_run=$(sed -n -E 's/^[[:space:]]*[0-9]+ - (.*) \((Skipped|Disabled)\)$/\1 (\2)/p' "$1")
[ -z "$not_run" ] && exit 0
echo "tests that did not run (a skip is not a pass):"
sed 's/^/    /' <<<"$not_run"
exit 1
