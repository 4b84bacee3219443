#include "tagedit/TagListChanges.h"
#include "codex/Codex.h"

namespace {

u32 gWatchers = 0;
u32 gChanges = 0;
// The tag whose removal was announced last, until it is indexed again (only compared, never
// read: the entry may be gone).
const TagEntry* gRemoved = nullptr;

void OnCodexEvent(void*, Archive*, TagEntry* entry, u32 event)
{
    if (event < kCodexNewLocalTag || event > kCodexArchiveClosing) return;
    if (event == kCodexLocalTagRemoved)
        gRemoved = entry;
    else if (!entry || entry == gRemoved)
        gRemoved = nullptr;
    // Every event may add, drop or rename a listed tag; a rewritten tag may carry a new name.
    ++gChanges;
    TagListsChanged().Emit();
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

Signal<>& TagListsChanged()
{
    static Signal<> signal;
    return signal;
}

bool TagListed(const TagEntry* entry) { return entry != gRemoved && TagExists(entry); }
