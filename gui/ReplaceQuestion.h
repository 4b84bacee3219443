#pragma once
// The one question asked before files that already exist are written over: once for the
// whole set, naming the first few of them, with Replace, Skip (write only the others) and
// Cancel.
#include "foundation/DynArray.h"
#include "foundation/String.h"

enum : int { kReplaceFiles = 0, kSkipExistingFiles = 1, kCancelReplace = 2 };

// The question's text for files (named as the user should read them, e.g. relative to the
// folder) found in folder.
String ReplaceQuestionText(const DynArray<String>& files, const char* folder);
// Asks "Confirm Replacement" when there are files; answers kReplaceFiles without asking when
// there are none. With canSkip false (a single file), the buttons are "Replace" and
// "Cancel", and Cancel answers kCancelReplace. Enter answers Cancel: replacing is never what
// a key pressed on the way gives.
int AskToReplaceFiles(const DynArray<String>& files, const char* folder, bool canSkip = true);
