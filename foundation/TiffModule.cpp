/*
 * Loads the TIFF module lazily, at most once per reset, under one mutex, and hands out its
 * function table. g_loaded keeps the outcome, so a failed load is neither retried nor logged again
 * until ReloadTiffModuleForTest clears it. That test hook can also pin loading to one path. Load
 * looks up the module's exported open function and lets it fill g_api after checking the version
 * and the table size.
 */
#include "foundation/TiffModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "foundation/Log.h"
#include "foundation/ModuleLoader.h"
#include "foundation/String.h"

namespace {

std::mutex g_lock;
int g_loaded;  // 0 not tried, 1 loaded, -1 failed
TiffModuleApi g_api;
String g_testPath;
bool g_useTestPath;

void* OpenModule(String* reasons)
{
    if (g_useTestPath) return TryOpenModule(g_testPath.c_str(), reasons);
    return OpenModuleBesideProgram(TAVIK_TIFF_MODULE_NAME, reasons);
}

void Load()
{
    // Marked as failed first, so every early exit below counts as a failed load.
    g_loaded = -1;
    String reasons;
    void* module = OpenModule(&reasons);
    TiffModuleOpenFunction open =
        module ? reinterpret_cast<TiffModuleOpenFunction>(dlsym(module, TAVIK_TIFF_MODULE_OPEN)) : nullptr;
    if (open && open(kTiffModuleVersion, sizeof g_api, &g_api)) {
        g_loaded = 1;
        return;
    }
    // "Does not fit" covers a module that opened but lacks the symbol or refused the version or
    // size; otherwise the loader's collected reasons are logged.
    LogMessage(1, "Images", "The TIFF module could not be loaded (%s): TIFF images can be neither read nor written",
               module ? "it does not fit this program" : reasons.c_str());
}

}  // namespace

const TiffModuleApi* GetTiffModule()
{
    std::lock_guard<std::mutex> hold(g_lock);
    if (!g_loaded) Load();
    return g_loaded > 0 ? &g_api : nullptr;
}

void ReloadTiffModuleForTest(const char* path)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_loaded = 0;
    g_useTestPath = path != nullptr;
    g_testPath = path ? path : "";
}
