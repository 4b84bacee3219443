/*
 * Builds the label a material list shows for a 'dtex' tag: the header name, then the tag's own id
 * in parentheses when another tag of the group has that name, ignoring case.
 */
#include "terrain/DetailTextureNames.h"

#include <cstring>

#include "codex/DtexTag.h"
#include "codex/TagHeader.h"
#include "foundation/DynArray.h"
#include "foundation/StringUtil.h"

namespace {

String TagName(TagEntry* tag)
{
    TagHeader h;
    GetTagHeader(tag, &h);
    // strnlen bounds the name by the field's size, so a name that fills the field with no
    // terminator still comes out whole.
    return String(h.name, u32(strnlen(h.name, sizeof h.name)));
}

String IdText(u32 id)
{
    char text[5];
    TagCodeToText(id, text);
    for (u32 i = 0; i < 4; ++i)
        if (u8(text[i]) < 0x20 || u8(text[i]) > 0x7E) return FormatString("0x%08X", id);
    return FormatString("'%s'", text);
}

}  // namespace

String DetailTextureListText(TagEntry* tag)
{
    String name = TagName(tag);
    ScopedDynArray<TagEntry*> all;
    ListGroupTags(kDtexGroup, &all);
    for (TagEntry* other : all) {
        // StrICmp answers 0 for equal names, so any other answer skips; the tag itself is skipped
        // by pointer, and the first match appends the id once.
        if (other == tag || StrICmp(TagName(other).c_str(), name.c_str())) continue;
        String id = IdText(tag->tag);
        name.Append(" (");
        name.Append(id.c_str());
        name.Append(")");
        break;
    }
    return name;
}

String DetailTextureListText(u32 dtex)
{
    TagEntry* tag = dtex == kNoTagId ? nullptr : FindTag(kDtexGroup, dtex);
    return tag ? DetailTextureListText(tag) : String("<no tag>");
}
