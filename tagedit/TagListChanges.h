#pragma once
// TagListChanges: the lists of tags a tag picker shows change as tags are created, renamed,
// rewritten or deleted (by an editor, the browser or another program), or as the archives in
// use change. The codex is listened to while any editor watches, and each change is announced
// at once. A tag removed is announced while it is still indexed: TagListed leaves it out.
#include "foundation/Signal.h"
#include "foundation/Types.h"

struct TagEntry;

// Reference counted: each watcher turns it on once and off once.
void WatchTagLists(bool on);
// Counts the changes heard; a list filled at one count is filled again at another.
u32 TagListChanges();
// Emitted after each change heard: what lists tags shows them again.
Signal<>& TagListsChanged();
// Whether a tag picker lists the tag: it exists and is not the one being removed.
bool TagListed(const TagEntry* entry);
