#include "tagedit/FollowedCollection.h"
#include "tagedit/StructEditor.h"

bool FollowedCollection::Follow(StructEditor* editor, const StructMember* selector)
{
    const u32 value = selector ? u32(editor->ReadSigned(selector, 0)) : 0xFFFFFFFF;
    if (known && value == source) return false;
    u32 id = 0;
    bool nowHeld = false;
    Collection* c = selector ? editor->LoadReferencedCollection(selector, 0, &id, &nowHeld) : nullptr;
    if (held) editor->ReleaseCollectionReference(heldId);
    collection = c;
    heldId = id;
    held = nowHeld;
    source = value;
    known = true;
    return true;
}
