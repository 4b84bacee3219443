#include "tagedit/StructCollections.h"
#include "codex/Codex.h"
#include "codex/CoreTag.h"
#include "codex/TagFiles.h"
#include "collection/Collection.h"
#include "foundation/DynArray.h"

namespace {

struct StructCollectionCache {
    Collection* collection;
    s32 references;
    u32 id;
    bool stale;  // its tag changed since it was read: read again before it is served
};

DynArray<StructCollectionCache> gCache = {};
u32 gChanges = 0;
u32 gReads = 0;
u32 gWatchers = 0;

void OnCodexEvent(void*, Archive*, TagEntry* entry, u32 event);

// The cache hears of changed tags while it holds collections or anything lists them: a list
// of a collection that does not exist yet holds no entry, and must hear it appear. Added
// again each time (the codex keeps one): a database started anew has forgotten its listeners.
void Listen()
{
    SetCodexListener(&OnCodexEvent, nullptr, gWatchers != 0 || gCache.count != 0);
}

struct CacheAtExit {
    ~CacheAtExit() { gCache.Free(); }
} gCacheAtExit;

s32 FindEntry(u32 id)
{
    for (u32 i = 0; i < gCache.count; ++i)
        if (gCache[i].id == id) return s32(i);
    return -1;
}

// The collection of the '.256' tag with this id, read without its bitmaps; *found tells
// whether the tag exists and could be opened (a failed read still answers null then).
Collection* ReadCollectionTag(u32 id, bool* found)
{
    *found = false;
    TagEntry* entry = FindTag(FourCC(".256"), id);
    if (!entry) return nullptr;
    TagHeader header;
    FILE* f = OpenTag(entry, &header);
    if (!f) return nullptr;
    *found = true;
    ++gReads;
    Collection* c = new Collection;
    if (!c->Read(f, &header, false)) {
        delete c;
        c = nullptr;
    }
    CloseTagReader(entry);
    return c;
}

void ReadAgainIfStale(StructCollectionCache& e)
{
    if (!e.stale) return;
    e.stale = false;
    bool found = false;
    Collection* c = ReadCollectionTag(e.id, &found);
    delete e.collection;
    e.collection = c;
}

// A collection written (by its editor's save, a builder, another program) or a 'core' tag,
// which may name another collection now: the entries read from it are read again when next
// served, and the editors that list them show them again.
void OnCodexEvent(void*, Archive*, TagEntry* entry, u32 event)
{
    bool changed = false;
    if (event == kCodexActiveSetChanged || event == kCodexArchiveClosing) {
        // Archives come and go: a collection named but missing may be found in one now.
        for (StructCollectionCache& e : gCache) e.stale = true;
        changed = true;
    } else if (entry && (event == kCodexNewLocalTag || event == kCodexLocalCopyChanged ||
                         event == kCodexContentChanged || event == kCodexLocalTagRemoved)) {
        if (entry->group == FourCC(".256")) {
            const s32 at = FindEntry(entry->tag);
            if (at >= 0) gCache[u32(at)].stale = true;
            changed = true;
        } else if (entry->group == FourCC("core")) {
            changed = true;
        }
    }
    if (!changed) return;
    ++gChanges;
    CollectionTagsChanged().Emit();
}

}  // namespace

Signal<>& CollectionTagsChanged()
{
    static Signal<> signal;
    return signal;
}

u32 CollectionTagChanges()
{
    return gChanges;
}

void WatchCollectionTags(bool on)
{
    if (on)
        ++gWatchers;
    else if (gWatchers)
        --gWatchers;
    Listen();
}

Collection* AcquireCollection(u32 id)
{
    const s32 at = FindEntry(id);
    if (at >= 0) {
        StructCollectionCache& e = gCache[u32(at)];
        ReadAgainIfStale(e);
        ++e.references;
        return e.collection;
    }
    bool found = false;
    Collection* c = ReadCollectionTag(id, &found);
    if (!found) return nullptr;
    gCache.Push(StructCollectionCache{c, 1, id, false});
    Listen();
    return c;
}

Collection* CachedCollection(u32 id)
{
    const s32 at = FindEntry(id);
    return at < 0 ? nullptr : gCache[u32(at)].collection;
}

bool ReleaseCollection(u32 id)
{
    const s32 at = FindEntry(id);
    if (at < 0) return false;
    StructCollectionCache& e = gCache[u32(at)];
    if (--e.references < 1) {
        delete e.collection;
        gCache.Remove(u32(at));
        if (!gCache.count) Listen();
    }
    return true;
}

bool IsCollectionCached(u32 id)
{
    return FindEntry(id) >= 0;
}

u32 ResolveCoreCollection(u32 coreId)
{
    TagEntry* entry = FindTag(FourCC("core"), coreId);
    if (!entry) return 0xFFFFFFFF;
    TagHeader header;
    FILE* f = OpenTag(entry, &header);
    if (!f) return 0xFFFFFFFF;
    CoreTagData* core = LoadCoreTag(f, &header);
    CloseTagReader(entry);
    if (!core) return 0xFFFFFFFF;
    const u32 id = core->collection;
    delete core;
    return id;
}

u32 CollectionCacheEntryCount()
{
    return gCache.count;
}

s32 CollectionCacheReferences(u32 id)
{
    const s32 at = FindEntry(id);
    return at < 0 ? 0 : gCache[u32(at)].references;
}

u32 CollectionTagReads()
{
    return gReads;
}

void ClearCollectionCache()
{
    for (StructCollectionCache& e : gCache) delete e.collection;
    gCache.Free();
    Listen();
}
