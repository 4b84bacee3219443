#pragma once
// Tags whose bytes no writer of the program made: copies of the sample game's tags written
// byte by byte into the local folder, with a header whose every field is set and, in the
// collections, the values the editors' writers and boxes have dropped before: sequence ticks
// and sound ids of 0 or with a NUL inside, cells whose mirror bits differ, hue changes with
// mode, use-as and flag bits past what their boxes show. A writer that drops a field drops it
// from these, whatever the sample game was made with.
#include <vector>

#include "codex/Codex.h"

// Writes the fixtures and indexes them; answers the entries (a failure is printed and skipped).
std::vector<TagEntry*> WriteFixtureTags();
