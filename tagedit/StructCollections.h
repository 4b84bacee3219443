#pragma once
// The structure editor's program-wide cache of collections ('.256' tags, read without their
// bitmaps) for its sequence pickers: one entry per collection id with a reference count.
// Every reference taken is released once, by the id it was taken for; a collection is freed
// when its last reference goes. An id whose tag cannot be found takes no entry; one whose tag
// cannot be read keeps an entry with no collection for the rest of the run. A collection's
// tag written (saved by its editor, changed on disk) is read again, once, when the cache
// next serves it: never on a mere showing, so typing reads no file.
#include "foundation/Signal.h"
#include "foundation/Types.h"

class Collection;

// Takes a reference to the collection with this '.256' id and answers it (null when none
// could be read; a found but unreadable tag still takes a reference then). A collection whose
// tag was written since it was read is read again first.
Collection* AcquireCollection(u32 id);
// The collection the cache holds for the id now (read again or not), taking no reference;
// null when it holds none.
Collection* CachedCollection(u32 id);
// Emitted after a '.256' tag, or any 'core' tag, was written, added or removed (or the
// active archives changed) while the cache held collections or was watched: what lists them
// shows them again.
Signal<>& CollectionTagsChanged();
// Counts those changes: a list compares it to follow its collection again.
u32 CollectionTagChanges();
// Reference counted: while anything that lists collections is open, their tags' changes are
// heard even when the cache holds none (a collection named but missing takes no entry, and
// its list must follow it once it is created).
void WatchCollectionTags(bool on);
// Collection tags read so far (tests).
u32 CollectionTagReads();
// Answers whether a reference for this id was held (and gives it up).
bool ReleaseCollection(u32 id);
// Whether AcquireCollection(id) took a reference (an entry exists for the id).
bool IsCollectionCached(u32 id);
// The collection id the 'core' tag with this id names, or 0xFFFFFFFF.
u32 ResolveCoreCollection(u32 coreId);
// Number of entries and references (tests).
u32 CollectionCacheEntryCount();
s32 CollectionCacheReferences(u32 id);
// Frees every entry (process exit, tests).
void ClearCollectionCache();
