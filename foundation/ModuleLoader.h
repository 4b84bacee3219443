#pragma once

class String;

// Opens a module the build puts beside every program: first beside the running program, then
// where it was built (`builtPath`). Each failed try's reason is appended to `reasons`, split by
// "; ". Null when neither opens.
void* OpenModuleBesideProgram(const char* name, const char* builtPath, String* reasons);

// One try at `path`, its failure's reason appended to `reasons` as above.
void* TryOpenModule(const char* path, String* reasons);
