#pragma once
// FollowedCollection: the collection a sequence picker or a sequence-named array lists,
// followed from the member that selects it. It is taken again (a 'core' tag resolved, the
// collection taken from the cache) only when that member holds another value or a collection
// or 'core' tag was written since, so showing the record after a keystroke reads nothing from
// the disk; while listed, the editor holds a reference to it in the cache.
#include "foundation/Types.h"

class Collection;
class StructEditor;
class StructMember;

class FollowedCollection {
public:
    // Takes the collection the selecting member names now when it names another than the one
    // listed (or none was yet), or a collection tag was written since; answers whether it did,
    // and so whether the list must be filled again. The reference held for the earlier one is
    // given up after the new one is taken, so that a collection named again is not read twice.
    bool Follow(StructEditor* editor, const StructMember* selector);
    // The listed collection as the cache holds it now; null when none could be read.
    Collection* Get() const;

private:
    u32 source = 0;     // the selecting member's value it was taken for
    u32 changes = 0;    // CollectionTagChanges when it was taken
    bool known = false;
    u32 heldId = 0;     // the id of the reference the editor holds for it
    bool held = false;
};
