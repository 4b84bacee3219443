#pragma once

class String;

// Opens a module from the running program's own folder, the one place a program takes its
// modules from: the build puts them beside every program, and a program copied elsewhere takes
// them along. A module anywhere else (the folder that built the program, which may since hold
// another build's, or anyone's) is never loaded. The failed try's reason is appended to
// `reasons`, split from earlier ones by "; ". Null when it does not open.
void* OpenModuleBesideProgram(const char* name, String* reasons);

// Tests and benchmarks that run from a folder without the modules (a subfolder of the build):
// the folder to take every module from instead of the program's own. Null: the program's own
// folder again. Set before the first module is loaded.
void SetModuleFolderForTest(const char* folder);

// One try at `path`, its failure's reason appended to `reasons` as above.
void* TryOpenModule(const char* path, String* reasons);
