#pragma once
// The text the material lists show for a detail texture ('dtex') tag: its name, and after it
// its tag id when another detail texture the database knows has the same name (letter case
// aside). The tag id is what a detail map stores, so two textures of one name must be told
// apart by it before the user picks one.
#include "codex/Codex.h"
#include "foundation/String.h"

// "Grass", or "Grass ('gras')" while another 'dtex' tag is named "Grass" too. An id holding a
// byte that is not a printable character is written as 0x and eight hex digits.
String DetailTextureListText(TagEntry* tag);
// The same for an id; "<no tag>" for kNoTagId or an id no 'dtex' tag has.
String DetailTextureListText(u32 dtex);
