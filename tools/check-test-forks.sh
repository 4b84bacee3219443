#!/usr/bin/env bash
# Fails when test code starts a process other than through the tool helper
# (tests/common/ToolProcess.h): under the emulator a fork after threads can hang the child.
cd "$(dirname "$0")/.."
found=$(grep -rn -E '\b(popen|system|posix_spawnp?|fork|vfork|exec[lv]p?e?|g_spawn_[a-z_]+)\s*\(' tests \
    --include='*.cpp' --include='*.h' --include='*.c' | grep -v '^tests/common/ToolProcess\.cpp:')
if [ -n "$found" ]; then
    echo "Test code starts processes itself; run them through RunShell (tests/common/ToolProcess.h):"
    echo "$found"
    exit 1
fi
echo "no test starts a process but through the tool helper"
