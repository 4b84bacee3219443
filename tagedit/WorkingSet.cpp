#include "tagedit/WorkingSet.h"

#include <cstring>

#include "foundation/Log.h"
#include "foundation/PrefStore.h"

namespace {

// A name the string list cannot carry: ';' would split it on reading, and the preference
// file leaves out a whole string with '"' or a control byte, losing every other name too.
bool CanListName(const char* name)
{
    if (!name || !*name) return false;
    if (strchr(name, ';') || !PrefStore::IsWritableText(name)) return false;
    for (const char* p = name; *p; ++p)
        if (u8(*p) < 0x20) return false;
    return true;
}

bool IsListed(const DynArray<String>& names, const char* name)
{
    for (const String& n : names)
        if (n == name) return true;
    return false;
}

bool IsListed(const DynArray<Archive*>& archives, const Archive* archive)
{
    for (const Archive* a : archives)
        if (a == archive) return true;
    return false;
}

}  // namespace

void SaveWorkingSet(const char* key, const DynArray<Archive*>& archives)
{
    ScopedDynArray<String> names;
    for (Archive* a : archives) {
        const char* name = GetArchiveName(a);
        if (IsListed(names, name)) continue;  // read back, one name finds one archive anyway
        if (CanListName(name)) names.Push(String(name));
        else LogMessage(1, "Codex", "archive '%s' left out of the working set: its name cannot be stored", name);
    }
    SetPrefStringList(key, names);
}

bool LoadWorkingSet(const char* key, DynArray<Archive*>* archives)
{
    ScopedDynArray<String> names;
    if (!GetPrefStringList(key, &names)) return false;
    // A list saved twice over with one name (by an older version) still activates it once.
    for (const String& n : names)
        if (Archive* a = FindArchiveByName(n.c_str()))
            if (!IsListed(*archives, a)) archives->Push(a);
    return true;
}
