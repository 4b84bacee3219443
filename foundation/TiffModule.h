#pragma once
// The program's side of tiff/TiffModule.h: libtiff is reached through the module, loaded at the
// first TIFF read or write from beside the program (the build puts it beside every program;
// nowhere else is looked at). Without it every TIFF read and write fails; the reason is logged
// once, at the failed load.
#include "foundation/tiff/TiffModule.h"

// The module's table, loading it the first time; null when it cannot be had. Safe to call from
// any thread: one thread loads, the others wait for it.
const TiffModuleApi* GetTiffModule();

// Tests: forgets the module (it stays in the process) and loads the next one from the given
// path only (null: the usual places again). Not for use while another thread reads TIFF.
void ReloadTiffModuleForTest(const char* path);
