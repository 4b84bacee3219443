/*
 * Implements the process-wide tag index: a map from group code to a per-group map from tag id to
 * TagEntry, with entries carved from arena slabs and each tag's copies hung on its entry. It also
 * keeps the archive list with its active set. Every access goes through State(), which in debug
 * builds asserts that no other thread touches the database between BeginCodexPreload and
 * EndCodexPreload unless it called EnterCodexPreloadWorker. The winning copy is chosen anew on
 * each lookup by layer, archive priority and file name. Removal paths destroy an entry once it has
 * no copies, attachments or open files.
 */
#include "codex/Codex.h"

#include <atomic>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

#include "codex/Archive.h"
#include "codex/CodexState.h"
#include "codex/TagGroups.h"
#include "foundation/Files.h"
#include "foundation/Log.h"
#include "foundation/Sort.h"

namespace {

CodexState gStorage;

#ifndef NDEBUG
// Between an ArchivePreload's Start and Join the database is its worker's alone (it takes the
// archives' memory from the arena and numbers their loads without a lock).
std::atomic<bool> gPreloading;
// Set only on the thread that called EnterCodexPreloadWorker; every other thread keeps false.
thread_local bool tPreloadWorker;
#endif

// Every use of the database's state goes through here, so that debug builds catch a use from
// another thread while a preload runs.
CodexState& State()
{
#ifndef NDEBUG
    // Relaxed load is enough here: the check only flags misuse and orders no memory.
    assert((!gPreloading.load(std::memory_order_relaxed) || tPreloadWorker) &&
           "the tag database is used by another thread between ArchivePreload::Start and Join");
#endif
    return gStorage;
}

// The top-level index maps each group code to that group's own IdMap of entries.
IdMap* GroupMap(u32 group) { return static_cast<IdMap*>(IdMapFind(State().index, group)); }

// Entries come from slabs of many: a game indexes tens of thousands, and one heap block each
// costs a header and a call apiece. Freed entries are reused; the slabs go back to the arena
// when the last entry is freed (the database closed).
struct EntrySlab {
    static constexpr u32 kEntries = 1024;
    EntrySlab* next;
    u32 used;
    // Raw aligned storage: a slot holds a TagEntry only after placement new in NewTagEntry, and a
    // freed slot holds a free-list link instead.
    alignas(TagEntry) unsigned char slots[kEntries][sizeof(TagEntry)];
};

struct EntryPool {
    EntrySlab* slabs;
    // The link is copied into the slot's first pointer-sized bytes with memcpy, so a freed slot
    // needs no TagEntry layout.
    void* freeList;  // freed slots, each holding the next one's address
    // Count of entries handed out and not yet freed; reaching zero releases every slab.
    u32 live;
} gEntries;

#if defined(__SANITIZE_ADDRESS__)
#define TAVIK_ENTRY_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVIK_ENTRY_HEAP 1
#endif
#endif

TagEntry* NewTagEntry()
{
#ifdef TAVIK_ENTRY_HEAP
    // Under AddressSanitizer every entry is its own block, so a use after free is caught.
    return new (std::nothrow) TagEntry();
#endif
    // Reuse comes first and is last-freed-first, so a slab is only carved when no freed slot
    // exists.
    void* slot = gEntries.freeList;
    if (slot) {
        // Pops the list: the slot's stored link becomes the new head.
        memcpy(&gEntries.freeList, slot, sizeof(void*));
    } else {
        // Only the newest slab (the list head) is ever carved, so older slabs are full or have
        // their gaps on the free list.
        if (!gEntries.slabs || gEntries.slabs->used == EntrySlab::kEntries) {
            EntrySlab* slab = static_cast<EntrySlab*>(ArenaAlloc(&State().storage, sizeof(EntrySlab)));
            // Arena failure is reported as null, which GetOrCreateTagEntry passes on.
            if (!slab) return nullptr;
            slab->next = gEntries.slabs;
            slab->used = 0;
            gEntries.slabs = slab;
        }
        slot = gEntries.slabs->slots[gEntries.slabs->used++];
    }
    ++gEntries.live;
    // Value-initialised, so every field starts zero or empty before the caller sets group and tag.
    return new (slot) TagEntry();
}

void FreeTagEntry(TagEntry* entry)
{
#ifdef TAVIK_ENTRY_HEAP
    delete entry;
    return;
#endif
    entry->~TagEntry();
    // The destructor has run, so the slot's bytes are free to hold the old list head.
    memcpy(static_cast<void*>(entry), &gEntries.freeList, sizeof(void*));
    gEntries.freeList = entry;
    // Slabs go back only when no entry at all is live, since one live entry pins its slab.
    if (--gEntries.live) return;
    while (EntrySlab* slab = gEntries.slabs) {
        gEntries.slabs = slab->next;
        ArenaFree(&State().storage, slab);
    }
    // The free list points into the slabs just released, so it must be emptied with them.
    gEntries.freeList = nullptr;
}

// Calls fn(entry) for every indexed entry. The callback must not change the index.
template <typename F>
void ForEachEntry(F fn)
{
    // Both levels are copied out before fn runs, so fn walks a snapshot of pointers rather than
    // the maps themselves.
    ScopedDynArray<void*> groups;
    IdMapValues(State().index, &groups);
    ScopedDynArray<void*> entries;
    for (void* g : groups) IdMapValues(static_cast<IdMap*>(g), &entries);
    for (void* e : entries) fn(static_cast<TagEntry*>(e));
}

// Null names compare as empty strings, so a missing name sorts before any real one.
int CompareNames(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : ""); }

// Whether copy a beats the best copy b so far.
bool BetterCopy(const TagInstance* a, const TagInstance* b)
{
    // Layer decides first: the local copy's layer 3 beats every archive layer.
    const u32 la = TagInstanceLayer(a), lb = TagInstanceLayer(b);
    if (la != lb) return la > lb;
    const u16 pa = a->archive->header.priority, pb = b->archive->header.priority;
    if (pa != pb) return pa > pb;
    // Last tie-break: the greater file name wins; with equal names neither beats the other, so the
    // earlier copy stays best.
    return CompareNames(a->archive->file_name, b->archive->file_name) > 0;
}

int ArchiveKey(const Archive* a)
{
    // An inactive archive gets the same key as kind 6, so both sort together between kinds 2/4 and
    // the ordinary kinds.
    if (!a->active) return -1;
    switch (a->header.kind) {
    case 3: return -3;
    case 2:
    case 4: return -2;
    case 6: return -1;
    // Priority is a u16, so ordinary kinds always sort after the negative keys, by rising
    // priority.
    default: return a->header.priority;
    }
}

int CompareArchives(void*, const void* pa, const void* pb)
{
    const Archive* a = *static_cast<Archive* const*>(pa);
    const Archive* b = *static_cast<Archive* const*>(pb);
    int ka = ArchiveKey(a), kb = ArchiveKey(b);
    // Ascending keys: kind 3 first, then kinds 2 and 4, then kind 6 and inactive archives, then
    // the rest by priority.
    if (ka != kb) return ka < kb ? -1 : 1;
    int c = CompareNames(a->file_name, b->file_name);
    if (c) return c;
    // Same file name in two folders: load order keeps the result deterministic.
    return a->load_order < b->load_order ? -1 : a->load_order > b->load_order ? 1 : 0;
}

// Sorting by load order gives SetActiveArchives an order that does not depend on pointer values or
// on the caller's list.
int CompareLoadOrder(void*, const void* pa, const void* pb)
{
    const Archive* a = *static_cast<Archive* const*>(pa);
    const Archive* b = *static_cast<Archive* const*>(pb);
    return a->load_order < b->load_order ? -1 : a->load_order > b->load_order ? 1 : 0;
}

int CompareEntries(void*, const void* pa, const void* pb)
{
    const TagEntry* a = *static_cast<TagEntry* const*>(pa);
    const TagEntry* b = *static_cast<TagEntry* const*>(pb);
    // Two calls turn the strict less-than into the three-way result the sort expects; equal
    // entries give 0.
    if (TagEntryLess(a, b)) return -1;
    if (TagEntryLess(b, a)) return 1;
    return 0;
}

// The c check is needed because strchr finds the terminator when asked for '\0', which would make
// the null byte a separator.
bool IsIdSeparator(char c) { return c && strchr(" \t\n()[]{}?!:;-", c) != nullptr; }

}  // namespace

CodexState& Codex() { return State(); }

void BeginCodexPreload()
{
#ifndef NDEBUG
    // exchange returns the old flag, so a second Start before Join trips the assertion.
    assert(!gPreloading.exchange(true) && "two ArchivePreloads run at once");
#endif
}

void EnterCodexPreloadWorker()
{
#ifndef NDEBUG
    tPreloadWorker = true;
#endif
}

void EndCodexPreload()
{
#ifndef NDEBUG
    gPreloading = false;
#endif
}

// An unset local root falls back to the relative folder "local/".
const char* CodexLocalRoot() { return State().localRoot.IsEmpty() ? "local/" : State().localRoot.c_str(); }

int TagGroupRowIndex(u32 group)
{
    const TagGroup* row = GetTagGroup(group);
    // The row's position comes from pointer difference against the table start; an unknown group
    // gives -1.
    return row ? int(row - GetTagGroupTable()) : -1;
}

void GetCodexStorageBytes(size_t* inUse, size_t* mapped)
{
    if (inUse) *inUse = State().storage.inUse;
    if (mapped) *mapped = State().storage.mapped;
}

bool IsCodexDirty() { return State().dirty != 0; }
void SetCodexDirty() { State().dirty = 1; }

// Entries and copies ---------------------------------------------------------------------

TagEntry* GetOrCreateTagEntry(u32 group, u32 tag)
{
    // The top-level index is created lazily on the first entry made.
    if (!State().index && !IdMapCreate(&State().index)) return nullptr;
    IdMap* map = GroupMap(group);
    if (!map) {
        // Group maps live in the database arena, beside the entry slabs.
        if (!IdMapCreateIn(&map, &State().storage)) return nullptr;
        if (!IdMapInsert(State().index, group, map)) {
            // A map that could not be indexed would otherwise be unreachable, so it is destroyed
            // here.
            IdMapDestroy(&map);
            return nullptr;
        }
    }
    // An existing entry is returned as is, so repeated calls for the same pair share one entry.
    if (TagEntry* entry = static_cast<TagEntry*>(IdMapFind(map, tag))) return entry;
    TagEntry* entry = NewTagEntry();
    if (!entry) return nullptr;
    entry->group = group;
    entry->tag = tag;
    if (!IdMapInsert(map, tag, entry)) {
        // The entry was never indexed, so its slot goes straight back to the pool.
        FreeTagEntry(entry);
        return nullptr;
    }
    return entry;
}

TagEntry* FindTagEntry(u32 group, u32 tag) { return static_cast<TagEntry*>(IdMapFind(GroupMap(group), tag)); }

TagEntry* FindTag(u32 group, u32 tag)
{
    // The reserved id is checked before the lookup, so it never matches an indexed entry.
    if (tag == kNoTagId) return nullptr;
    TagEntry* entry = FindTagEntry(group, tag);
    // An entry that is indexed but whose copies all lie in inactive archives counts as absent.
    return entry && GetTagInstance(entry) ? entry : nullptr;
}

void AssignTagIdFromName(TagHeader& header)
{
    char code[4] = {' ', ' ', ' ', ' '};
    static const u32 kPlace[3] = {0, 2, 3}, kWidth[3] = {4, 2, 1};
    const char* p = header.name;
    // strnlen bounds the scan by the name field, so a name that fills the field unterminated is
    // still read safely.
    const char* end = header.name + strnlen(header.name, sizeof header.name);
    for (u32 word = 0; word < 3 && p < end; ) {
        while (p < end && IsIdSeparator(*p)) ++p;
        if (p >= end) break;
        const char* start = p;
        while (p < end && !IsIdSeparator(*p)) ++p;
        // Word 0 fills code[0..3], word 1 overwrites code[2..3] and word 2 code[3]. For "big red
        // gun": "big " then "bire" then "birg"; a single word "gun" gives "gun ".
        for (u32 i = 0; i < kWidth[word] && start + i < p; ++i) code[kPlace[word] + i] = start[i];
        ++word;
    }
    // The four characters are packed big-endian, the first character in the top byte.
    u32 id = (u32(u8(code[0])) << 24) | (u32(u8(code[1])) << 16) | (u32(u8(code[2])) << 8) | u8(code[3]);
    // Every indexed entry counts as taken, also one with no winning copy (a new tag not yet
    // saved, a tag of an inactive archive): two new tags must never share an entry. The
    // value -1 means "no id" and is skipped.
    while (id == kNoTagId || FindTagEntry(header.group, id)) ++id;
    // Counting up is a plain u32 increment, so an id can wrap past the top value to 0 and go on.
    header.tag = id;
}

bool TagEntryLess(const TagEntry* a, const TagEntry* b)
{
    const TagInstance* ia = GetTagInstance(a);
    const TagInstance* ib = GetTagInstance(b);
    // Entries without a winning copy sort before all others, and two such entries are equal.
    if (!ia || !ib) return ia == nullptr && ib != nullptr;  // keeps the order strict anyway
    const TagHeader& ha = ia->header;
    const TagHeader& hb = ib->header;
    if (ha.group != hb.group) return ha.group < hb.group;
    // strncmp compares as unsigned char and is bounded by the field, matching the unsigned order
    // in the declaration.
    int c = strncmp(ha.name, hb.name, sizeof ha.name);
    if (c) return c < 0;
    return ha.tag < hb.tag;
}

bool TagExists(const TagEntry* entry) { return entry && GetTagInstance(entry); }

TagInstance* GetTagInstance(const TagEntry* entry)
{
    if (!entry) return nullptr;
    // A local copy wins outright, whatever archives hold the tag.
    if (entry->local_copy) return entry->local_copy;
    return GetArchiveTagInstance(entry);
}

TagInstance* GetArchiveTagInstance(const TagEntry* entry)
{
    if (!entry) return nullptr;
    TagInstance* best = nullptr;
    for (TagInstance* instance : entry->instances) {
        // The local copy has no archive, so it is skipped here along with every copy of an
        // inactive archive.
        if (!instance->archive || !instance->archive->active) continue;
        if (!best || BetterCopy(instance, best)) best = instance;
    }
    return best;
}

void GetTagHeader(const TagEntry* entry, TagHeader* out)
{
    if (!entry || !out) return;
    if (const TagInstance* instance = GetTagInstance(entry)) {
        *out = instance->header;
        return;
    }
    memset(out, 0, sizeof *out);
    out->group = entry->group;
    out->tag = entry->tag;
    // The fixed name makes a placeholder recognisable to the caller; group and id still identify
    // the entry.
    strcpy(out->name, "~codex_placeholder~");
}

const char* GetTagSourceName(const TagEntry* entry)
{
    const TagInstance* instance = GetTagInstance(entry);
    if (!instance) return "unknown";
    if (!instance->archive) return "local folder";
    return instance->archive->file_name;
}

// Only the local copy has no archive, which puts it on layer 3, above archive layers 0 to 2.
u32 TagInstanceLayer(const TagInstance* instance) { return instance->archive ? instance->archive->layer : 3; }

bool HasLocalCopy(const TagEntry* entry) { return entry && entry->local_copy; }
u32 GetTagInstanceCount(const TagEntry* entry) { return entry ? entry->instances.count : 0; }

void AddTagInstance(TagEntry* entry, TagInstance* instance)
{
    // The back pointer and local_copy are set together so RemoveTagInstance can find and clear
    // them later.
    entry->instances.Push(instance);
    instance->entry = entry;
    if (!instance->archive) entry->local_copy = static_cast<LocalTagInstance*>(instance);
    State().dirty = 1;
}

void TagInstanceList::Push(TagInstance* instance)
{
    // The first two copies go inline; capacity stays 0 to mark the inline state.
    if (capacity == 0 && count < 2) {
        slots[count++] = instance;
        return;
    }
    if (capacity == 0 || count == capacity) {
        // Growth goes 2 inline, then 4, 8, 16 on the heap.
        const u32 grown = capacity ? capacity * 2 : 4;
        TagInstance** moved = static_cast<TagInstance**>(malloc(sizeof(TagInstance*) * grown));
        if (!moved) {
            fprintf(stderr, "Tavik: out of memory (%u copies of a tag)\n", grown);
            abort();
        }
        // Copying from begin() happens before heap is assigned, because heap shares storage with
        // slots[0] and would overwrite the first inline copy.
        memcpy(moved, begin(), sizeof(TagInstance*) * count);
        // Inline storage is not freed; only a previous heap block is.
        if (capacity) free(heap);
        heap = moved;
        capacity = grown;
    }
    heap[count++] = instance;
}

bool TagInstanceList::Remove(const TagInstance* instance)
{
    TagInstance** items = begin();
    for (u32 i = 0; i < count; ++i) {
        if (items[i] != instance) continue;
        // Shifting the tail down keeps insertion order, which the tie-break in
        // GetArchiveTagInstance relies on. The list stays on the heap even when it shrinks.
        memmove(items + i, items + i + 1, sizeof(TagInstance*) * (count - i - 1));
        --count;
        return true;
    }
    return false;
}

void TagInstanceList::Free()
{
    if (capacity) free(heap);
    capacity = 0;
    count = 0;
    // Clearing both slots also clears heap, which aliases slots[0].
    slots[0] = slots[1] = nullptr;
}

TagFileState* GetTagFileState(TagEntry* entry)
{
    // Allocated on first need; a failed nothrow allocation leaves files null and is returned as
    // such.
    if (!entry->files) entry->files = new (std::nothrow) TagFileState();
    return entry->files;
}

void ReleaseIdleTagFileState(TagEntry* entry)
{
    if (entry->files && !TagHasOpenFiles(entry)) {
        delete entry->files;
        entry->files = nullptr;
    }
}

bool CheckDuplicateLocalTag(TagEntry* entry, const LocalTagInstance* instance)
{
    if (!entry->local_copy) return true;
    // The same file seen again is refused without a log line, so rescanning one file is quiet.
    if (entry->local_copy->file_name == instance->file_name) return false;
    LogMessage(1, "Codex", "duplicate tagids detected: in the '%s' folder, '%s' and '%s' have the same tagids.\n",
               GetTagGroupName(entry->group), instance->file_name.c_str(), entry->local_copy->file_name.c_str());
    return false;
}

LocalTagInstance* AddLocalTagInstance(const TagHeader& header, const char* fileName)
{
    LocalTagInstance* instance = new (std::nothrow) LocalTagInstance();
    if (!instance) return nullptr;
    instance->header = header;
    instance->file_name.Set(fileName);
    TagEntry* entry = GetOrCreateTagEntry(header.group, header.tag);
    // The entry can be created here and stay indexed even when the copy is refused.
    if (!entry || !CheckDuplicateLocalTag(entry, instance)) {
        delete instance;
        return nullptr;
    }
    AddTagInstance(entry, instance);
    return instance;
}

void DestroyTagEntry(TagEntry* entry)
{
    IdMap* map = GroupMap(entry->group);
    // Erased only if the map still holds this very entry for the id, so a stale entry never
    // removes a live one.
    if (map && IdMapFind(map, entry->tag) == entry) {
        IdMapErase(map, entry->tag);
        // An empty group map is dropped with its key, so GroupMap later returns null for the
        // group.
        if (IdMapCount(map) == 0) {
            IdMapErase(State().index, entry->group);
            IdMapDestroy(&map);
        }
    }
    for (TagInstance* instance : entry->instances)
        if (instance->archive) instance->entry = nullptr;
    delete entry->local_copy;
    if (TagFileState* files = entry->files) {
        if (files->read_stream) fclose(files->read_stream);
        if (files->write_stream) {
            fclose(files->write_stream);
            // An unfinished write is discarded: its stream is closed and its temporary file
            // deleted.
            remove(files->write_temp_path.c_str());
        }
        delete files;
        entry->files = nullptr;
    }
    entry->instances.Free();
    entry->attachments.Free();
    // Freeing the last entry of the database releases every slab with it.
    FreeTagEntry(entry);
}

void RemoveTagInstance(TagInstance* instance)
{
    TagEntry* entry = instance->entry;
    // Dirty is set even for a copy already detached from any entry.
    State().dirty = 1;
    if (!entry) return;
    entry->instances.Remove(instance);
    instance->entry = nullptr;
    if (entry->local_copy == instance) {
        entry->local_copy = nullptr;
        // Only the local copy is owned by the entry; archive copies are just unlinked.
        delete static_cast<LocalTagInstance*>(instance);
    }
    // The entry is destroyed once nothing holds it; the caller must not use it afterwards.
    if (entry->instances.count == 0 && entry->attachments.count == 0 && !TagHasOpenFiles(entry))
        DestroyTagEntry(entry);
}

bool RemoveAllLocalInstances()
{
    ScopedDynArray<TagEntry*> locals;
    // Entries are collected first because removal can destroy entries and erase them from the maps
    // being walked.
    ForEachEntry([&](TagEntry* e) {
        if (e->local_copy) locals.Push(e);
    });
    for (TagEntry* entry : locals) {
        // Entries before this one have already lost their local copies when false is returned.
        if (entry->attachments.count) return false;
        RemoveTagInstance(entry->local_copy);
    }
    return true;
}

bool DeleteTagEntryIfUnused(TagEntry* entry)
{
    if (!entry || entry->attachments.count || TagHasOpenFiles(entry)) return false;
    // Only the local copy may remain; any archive copy keeps the entry alive, since destroying it
    // would change those copies' back pointers.
    for (TagInstance* instance : entry->instances)
        if (instance->archive) return false;  // the archive's copies still point at it
    DestroyTagEntry(entry);
    return true;
}

// Attachments ----------------------------------------------------------------------------

u32 AttachToTag(TagEntry* entry, u32 key, void* object)
{
    if (!entry) return 0;
    TagAttachment pair = {key, object};
    // A pair already present is not added again; the returned count is the same either way.
    if (entry->attachments.IndexOf(pair) < 0) entry->attachments.Push(pair);
    return entry->attachments.count;
}

u32 DetachFromTag(TagEntry* entry, u32 key, void* object)
{
    if (!entry) return 0;
    TagAttachment pair = {key, object};
    s32 at = entry->attachments.IndexOf(pair);
    if (at >= 0) entry->attachments.Remove(u32(at));
    u32 count = entry->attachments.count;
    // With the last attachment gone and no copies or open files, the entry is destroyed, so a
    // returned 0 can mean it no longer exists.
    if (count == 0 && entry->instances.count == 0 && !TagHasOpenFiles(entry))
        DestroyTagEntry(entry);
    return count;
}

void* FindTagAttachment(const TagEntry* entry, u32 key)
{
    if (!entry) return nullptr;
    // Only the first attachment with the key is returned when several objects share it.
    for (const TagAttachment& a : entry->attachments)
        if (a.key == key) return a.object;
    return nullptr;
}

bool GetTagAttachment(const TagEntry* entry, u32 index, u32* key, void** object)
{
    if (!entry || index >= entry->attachments.count) return false;
    if (key) *key = entry->attachments[index].key;
    if (object) *object = entry->attachments[index].object;
    return true;
}

u32 GetTagAttachmentCount(const TagEntry* entry) { return entry ? entry->attachments.count : 0; }

u32 CountTagAttachments()
{
    u32 total = 0;
    ForEachEntry([&](TagEntry* e) {
        // Entries with no winning copy, such as ones kept only by attachments, are left out of the
        // sum.
        if (GetTagInstance(e)) total += e->attachments.count;
    });
    return total;
}

// Lists ----------------------------------------------------------------------------------

void RemoveMissingTags(DynArray<TagEntry*>* list)
{
    u32 kept = 0;
    for (u32 i = 0; i < list->count; ++i)
        if (GetTagInstance(list->data[i])) list->data[kept++] = list->data[i];
    list->ResizeRaw(kept);
}

void SortTagList(DynArray<TagEntry*>* list)
{
    // CompareEntries turns TagEntryLess into the three-way result the sort takes.
    SortWithContext(list->data, list->count, sizeof(TagEntry*), nullptr, CompareEntries);
}

void ListAllTags(DynArray<TagEntry*>* list)
{
    ForEachEntry([&](TagEntry* e) { list->Push(e); });
    RemoveMissingTags(list);
}

void ListGroupTags(u32 group, DynArray<TagEntry*>* list)
{
    // The group map's values are appended straight into the caller's list.
    IdMapValues(GroupMap(group), reinterpret_cast<DynArray<void*>*>(list));
    RemoveMissingTags(list);
}

void ListArchiveTags(const Archive* archive, DynArray<TagEntry*>* list)
{
    if (!archive) return;
    // Copies whose entry was destroyed carry null and are skipped; a copy that is not the winner
    // is still listed.
    for (const TagInstance& instance : archive->instances)
        if (instance.entry) list->Push(instance.entry);
}

void ListLocalTags(DynArray<TagEntry*>* list)
{
    // A local copy always wins, so no RemoveMissingTags pass is needed here.
    ForEachEntry([&](TagEntry* e) {
        if (e->local_copy) list->Push(e);
    });
}

void ListFoundationTags(DynArray<TagEntry*>* list)
{
    ForEachEntry([&](TagEntry* e) {
        for (TagInstance* instance : e->instances)
            if (instance->archive && instance->archive->layer == 0) {
                list->Push(e);
                break;
            }
    });
    RemoveMissingTags(list);
}

// Archives and the active set ------------------------------------------------------------

u32 GetArchiveCount() { return State().archives.count; }

Archive* GetArchive(u32 index) { return index < State().archives.count ? State().archives[index] : nullptr; }

Archive* FindArchiveByPath(const char* path)
{
    if (!path) return nullptr;
    // An exact match on the path as given is tried first, avoiding a file system lookup.
    for (Archive* a : State().archives)
        if (a->path == path) return a;
    // "./tags/x", the absolute path of the same file or a link to it name one archive: loaded
    // twice, its tags would have two copies and the working set would list it twice.
    String wanted = ResolveFilePath(path);
    // A path that cannot be resolved matches no archive.
    if (wanted.IsEmpty()) return nullptr;
    for (Archive* a : State().archives)
        if (!a->resolved_path.IsEmpty() && a->resolved_path == wanted) return a;
    return nullptr;
}

Archive* FindArchiveByName(const char* fileName)
{
    for (Archive* a : State().archives)
        if (fileName && strcmp(a->file_name, fileName) == 0) return a;
    return nullptr;
}

const char* GetArchiveName(const Archive* archive) { return archive ? archive->file_name : ""; }
bool IsArchiveActive(const Archive* archive) { return archive && archive->active; }

void ListActiveArchives(DynArray<Archive*>* list)
{
    for (Archive* a : State().archives)
        if (a->active) list->Push(a);
    // The whole list is sorted, including entries the caller had placed in it before.
    SortWithContext(list->data, list->count, sizeof(Archive*), nullptr, CompareArchives);
}

void SetActiveArchives(const DynArray<Archive*>& list)
{
    // Load order, not memory order: the same set always gets the same priorities.
    ScopedDynArray<Archive*> unique;
    for (Archive* a : list)
        if (a) unique.Push(a);
    // Sorting by load order puts repeats side by side, so the next loop drops them. For example,
    // [C(load 7), A(load 2), C] becomes [A, C].
    SortWithContext(unique.data, unique.count, sizeof(Archive*), nullptr, CompareLoadOrder);
    u32 kept = 0;
    for (u32 i = 0; i < unique.count; ++i)
        if (kept == 0 || unique[kept - 1] != unique[i]) unique[kept++] = unique[i];
    unique.ResizeRaw(kept);

    // All archives are cleared first, so exactly the listed ones end up active.
    for (Archive* a : State().archives) a->active = 0;
    u16 counter = 0;
    for (Archive* a : unique) {
        a->active = 1;
        const u16 kind = a->header.kind;
        // Priorities count from 0 in load order for ordinary kinds; with [A, C] above, A gets 0
        // and C gets 1. Kinds 2, 3, 4 and 6 keep theirs.
        if (kind != 2 && kind != 3 && kind != 4 && kind != 6) a->header.priority = counter++;
    }
    // The master archive list is re-sorted after the new priorities, and only then are listeners
    // told.
    SortWithContext(State().archives.data, State().archives.count, sizeof(Archive*), nullptr, CompareArchives);
    NotifyCodexListeners(kCodexActiveSetChanged, nullptr, nullptr);
}

void ActivateDefaultArchives()
{
    ScopedDynArray<Archive*> list;
    for (Archive* a : State().archives)
        if (a->header.kind == 2 || a->header.kind == 3 || a->header.kind == 6) list.Push(a);
    SetActiveArchives(list);
}

// Listeners ------------------------------------------------------------------------------

void SetCodexListener(CodexCallback callback, void* context, bool add)
{
    // Adding a pair already present does nothing; removing an absent pair does nothing.
    for (u32 i = 0; i < State().listeners.count; ++i) {
        CodexListener& l = State().listeners[i];
        if (l.callback == callback && l.context == context) {
            if (!add) State().listeners.Remove(i);
            return;
        }
    }
    if (add) State().listeners.Push(CodexListener{callback, context});
}

bool HasCodexListeners() { return State().listeners.count != 0; }

void NotifyCodexListeners(u32 event, TagEntry* entry, Archive* archive)
{
    // A listener may register or remove listeners while it is called.
    ScopedDynArray<CodexListener> copy;
    // The copy fixes who is called: a listener added during the loop is not called until the next
    // event.
    copy.Assign(State().listeners);
    for (const CodexListener& l : copy) {
        bool registered = false;  // one removed by an earlier listener is not called
        for (const CodexListener& r : State().listeners)
            if (r.callback == l.callback && r.context == l.context) registered = true;
        // Presence is checked again for each call, so a listener removed by an earlier one is
        // skipped.
        if (registered) l.callback(l.context, archive, entry, event);
    }
}
