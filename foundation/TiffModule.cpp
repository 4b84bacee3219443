#include "foundation/TiffModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <mutex>

#include "foundation/Log.h"
#include "foundation/String.h"

namespace {

std::mutex g_lock;
int g_loaded;  // 0 not tried, 1 loaded, -1 failed
TiffModuleApi g_api;
String g_testPath;
bool g_useTestPath;

void* TryOpen(const char* path, String* reasons)
{
    if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return module;
    if (!reasons->IsEmpty()) reasons->Append("; ");
    reasons->Append(dlerror());
    return nullptr;
}

void* OpenModule(String* reasons)
{
    if (g_useTestPath) return TryOpen(g_testPath.c_str(), reasons);
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        String path;
        path.Set(self, u32(strrchr(self, '/') - self + 1));
        path.Append(TAVIK_TIFF_MODULE_NAME);
        if (void* module = TryOpen(path.c_str(), reasons)) return module;
    }
    return TryOpen(TAVIK_TIFF_MODULE_PATH, reasons);
}

void Load()
{
    g_loaded = -1;
    String reasons;
    void* module = OpenModule(&reasons);
    TiffModuleOpenFunction open =
        module ? reinterpret_cast<TiffModuleOpenFunction>(dlsym(module, TAVIK_TIFF_MODULE_OPEN)) : nullptr;
    if (open && open(kTiffModuleVersion, sizeof g_api, &g_api)) {
        g_loaded = 1;
        return;
    }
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
