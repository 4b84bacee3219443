#include "foundation/ModuleLoader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstring>

#include "foundation/String.h"

void* TryOpenModule(const char* path, String* reasons)
{
    if (void* module = dlopen(path, RTLD_NOW | RTLD_LOCAL)) return module;
    if (!reasons->IsEmpty()) reasons->Append("; ");
    reasons->Append(dlerror());
    return nullptr;
}

void* OpenModuleBesideProgram(const char* name, const char* builtPath, String* reasons)
{
    char self[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        self[n] = 0;
        String path;
        path.Set(self, u32(strrchr(self, '/') - self + 1));
        path.Append(name);
        if (void* module = TryOpenModule(path.c_str(), reasons)) return module;
    }
    return TryOpenModule(builtPath, reasons);
}
