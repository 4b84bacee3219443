#pragma once
#include <string>
#include <vector>

// Runs the current test again, alone, in a new process of this test program and returns its
// exit code (128 + the signal's number when a signal ended it, -1 when it could not start).
// The new process gets `environment` ("NAME=value") on top of this one's. A death test's own
// re-execution cannot start a 32-bit test program on a kernel that runs it only through an
// emulator; this goes through the build's emulator.
int RunThisTestInFreshProcess(const std::vector<std::string>& environment = {});

// True in the process RunThisTestInFreshProcess started.
bool InFreshProcess();
