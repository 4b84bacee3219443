#include "tagedit/TagListChanges.h"
#include "codex/Codex.h"

namespace {

u32 gWatchers = 0;
u32 gChanges = 0;

void OnCodexEvent(void*, Archive*, TagEntry*, u32 event)
{
    // Every event may add, drop or rename a listed tag; a rewritten tag may carry a new name.
    if (event < kCodexNewLocalTag || event > kCodexArchiveClosing) return;
    ++gChanges;
}

}  // namespace

void WatchTagLists(bool on)
{
    if (on) {
        // Added again each time: a database started anew has forgotten its listeners.
        ++gWatchers;
        SetCodexListener(&OnCodexEvent, nullptr, true);
    } else if (gWatchers && --gWatchers == 0) {
        SetCodexListener(&OnCodexEvent, nullptr, false);
    }
}

u32 TagListChanges() { return gChanges; }
