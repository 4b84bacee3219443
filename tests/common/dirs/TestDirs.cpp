/*
 * Answers the folders and emulator fixed by the build's compile definitions.
 */
#include "tests/common/TestDirs.h"

const char* TestSourceDir() { return TAVIK_SOURCE_DIR; }
const char* TestBinaryDir() { return TAVIK_BINARY_DIR; }
const char* TestEmulator() { return TAVIK_TEST_EMULATOR; }
