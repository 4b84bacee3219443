#pragma once
#include <string>
#include <vector>

// Runs the current test again, alone, in a new process of this test program and returns its
// exit code (128 + the signal's number when a signal ended it, -1 when it could not start).
// The new process gets `environment` ("NAME=value") on top of this one's. A death test's own
// re-execution cannot start a 32-bit test program on a kernel that runs it only through an
// emulator; this goes through the build's emulator. `program`, when given, is the copy of this
// test program to start (CopyThisProgramTo) instead of this one.
int RunThisTestInFreshProcess(const std::vector<std::string>& environment = {}, const std::string& program = "");

// Puts a copy of this test program into `folder` (a hard link where it can) and answers its
// path; empty when that failed. Nothing else is copied: a test of what a program finds beside
// itself adds what it needs.
std::string CopyThisProgramTo(const std::string& folder);

// True in the process RunThisTestInFreshProcess started.
bool InFreshProcess();

// For a test of the module a program loads from its own folder: runs the current test in a
// copy of this test program in a new folder twice, first alone there, then with the build's
// `moduleFile` (a file name in the build folder) copied beside it, and expects each run to pass.
// In those runs CopiedProgramFolder() is the copy's folder and ModuleBesideCopiedProgram()
// tells which of the two it is.
void RunThisTestCopiedAwayWithoutAndWithModule(const char* moduleFile);
std::string CopiedProgramFolder();
bool ModuleBesideCopiedProgram();
