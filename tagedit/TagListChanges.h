#pragma once
// TagListChanges: whether the tags a tag picker lists may have changed since it was filled: a
// tag created, renamed, rewritten or deleted (by an editor, the browser or another program),
// or the archives in use changed. The codex is listened to while any editor watches.
#include "foundation/Types.h"

// Reference counted: each watcher turns it on once and off once.
void WatchTagLists(bool on);
// Counts the changes heard; a list filled at one count is filled again at another. A tag
// removed is heard while it is still indexed: lists follow the count once the event is over
// (a window's tick), not from inside it.
u32 TagListChanges();
