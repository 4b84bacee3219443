#pragma once
// Running other programs (ImageMagick, xdotool, a fresh copy of the test program) from a test.
//
// A 32-bit test program runs under an emulator, and a process there that forks once it has run
// threads (compression workers, the preload thread, the GL driver's threads) can hang for good:
// the child inherits a lock of the emulator's held by a thread that does not exist in it. So no
// test forks itself: every program a test runs is started by a helper process that was forked
// before main, while the test program still had a single thread, and that never starts one.
// Test code calls these instead of popen, system or posix_spawn.
#include <string>
#include <vector>

struct ToolResult {
    // The exit code; 128 + the signal's number when a signal ended it; -1 when it could not be run.
    int status = -1;
    // What it printed on its standard output, when captured.
    std::string output;
};

// Runs `command` with /bin/sh -c in the caller's working folder and environment, plus
// `extraEnvironment` ("NAME=value", replacing a variable of the same name). With `capture`
// its standard output is returned; otherwise it goes where the test's own goes. Standard error
// always goes where the test's goes. Waits for the command to end.
ToolResult RunShell(const std::string& command, bool capture, const std::vector<std::string>& extraEnvironment = {});

// `text` quoted for /bin/sh as one word.
std::string ShellQuote(const std::string& text);
