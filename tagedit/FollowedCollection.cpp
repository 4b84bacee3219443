#include "tagedit/FollowedCollection.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructEditor.h"

bool FollowedCollection::Follow(StructEditor* editor, const StructMember* selector)
{
    const u32 value = selector ? u32(editor->ReadSigned(selector, 0)) : 0xFFFFFFFF;
    // A collection or 'core' tag written since: the member may name what it did, but the
    // collection it names is another (renamed, added or removed sequences).
    if (known && value == source && changes == CollectionTagChanges()) return false;
    u32 id = 0;
    bool nowHeld = false;
    // Taken before the earlier reference is given up: a collection named again is not read
    // again, unless its tag was written.
    if (selector) editor->LoadReferencedCollection(selector, 0, &id, &nowHeld);
    if (held) editor->ReleaseCollectionReference(heldId);
    heldId = id;
    held = nowHeld;
    source = value;
    changes = CollectionTagChanges();
    known = true;
    return true;
}

Collection* FollowedCollection::Get() const
{
    // Looked up, not kept: the cache reads a written collection again in place, and another
    // list may have made it do so since this one followed it.
    return held ? CachedCollection(heldId) : nullptr;
}
