/*
 * Loads shared modules with dlopen, either from a path as given or from a folder that is the
 * running executable's own (found through /proc/self/exe) unless a test folder has been set; every
 * failure appends its dlerror text or reason to a shared string, separated by "; ".
 */
#include "foundation/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "foundation/String.h"

namespace {

// Empty means the executable's own folder is used.
String g_testFolder;

}  // namespace

void* TryOpenModule(const char* path, String* reasons)
{
    // RTLD_NOW resolves every symbol at load time, so a module with an unresolvable symbol fails
    // here rather than at its first call.
    if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return module;
    if (!reasons->IsEmpty()) reasons->Append("; ");
    reasons->Append(dlerror());
    return nullptr;
}

void* OpenModuleBesideProgram(const char* name, String* reasons)
{
    String path;
    if (!g_testFolder.IsEmpty()) {
        path = g_testFolder;
        path.Append("/");
    } else {
        char self[PATH_MAX];
        // readlink writes no terminating nul, so the search for the last slash is bounded by the
        // count n it returns.
        const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
        const char* slash = n > 0 ? static_cast<const char*>(memrchr(self, '/', size_t(n))) : nullptr;
        if (!slash) {
            if (!reasons->IsEmpty()) reasons->Append("; ");
            reasons->Append("the program's own folder is not known");
            return nullptr;
        }
        path.Set(self, u32(slash - self + 1));
    }
    // A path with a slash: dlopen takes the file there and never searches the library path.
    path.Append(name);
    return TryOpenModule(path.c_str(), reasons);
}

void SetModuleFolderForTest(const char* folder) { g_testFolder = folder ? folder : ""; }
