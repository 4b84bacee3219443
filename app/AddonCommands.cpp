/*
 * Builds an add-on archive from local-folder tags. Each command gathers its tag list (every
 * addon-allowed tag, or the detail maps with their textures) and hands it to BuildAddon.
 * BuildAddon asks for name, URL and priority, confirms before replacing an add-on of the same
 * name, then writes the archive and reports the outcome in a box.
 */
#include "app/AddonCommands.h"

#include <cstring>

#include "app/AddonPopup.h"
#include "codex/AddonTags.h"
#include "codex/Archive.h"
#include "foundation/Files.h"
#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"

namespace {

constexpr u32 kAddonKind = 6;

// Shown whenever BuildArchive answers false; its answer alone cannot tell these causes apart.
const char kBuildFailed[] =
    "The addon could not be created. Possible reasons include:\n"
    "\xA5 Tags from the destination file are open in Tavik.\n"
    "\xA5 The destination file is open in another program.\n"
    "\xA5 Some tags from the local folder were corrupt or unreadable.";

}  // namespace

// Answers true only when the archive was written; false after a cancelled dialog, a declined
// replacement or a failed build.
bool BuildAddon(const DynArray<TagEntry*>& tags)
{
    AddonFields fields;
    if (!AskAddonFields(&fields)) return false;
    // Another add-on of the same file name is the user's work too: never replaced unasked.
    String file = CleanArchiveFileName(fields.name.c_str());
    if (IsDirectory(GetAddonPath(fields.name.c_str()).c_str(), -1)) {
        String question = FormatString(
            "An add-on named '%s' already exists in the plugins folder. Are you sure you want to replace it?",
            file.c_str());
        // Only the answer 0 (Replace) goes on; any other answer leaves the existing add-on alone.
        if (ShowMessageBoxDefault("Confirm Replacement", question.c_str(), 1, "Replace", "Don't Replace", nullptr) != 0)
            return false;
    }
    if (!BuildArchive(tags, kAddonKind, fields.name.c_str(), fields.url.c_str(), fields.priority)) {
        ShowReportBox("Error", kBuildFailed);
        return false;
    }
    // The file may be named otherwise than typed (characters a file name cannot hold).
    String text = FormatString("The addon has been written to the plugins folder as '%s'", file.c_str());
    ShowReportBox("Success", text.c_str());
    return true;
}

void BuildRegularAddon()
{
    ScopedDynArray<TagEntry*> tags;
    ListRegularAddonTags(&tags);
    if (!tags.count) {
        ShowReportBox("Message", "No addon-allowed files were found in the local folder - Nothing to do!");
        return;
    }
    BuildAddon(tags);
}

void BuildDtexAddon()
{
    ScopedDynArray<TagEntry*> tags;
    DtexAddonProblem problem;
    const u32 status = ListDtexAddonTags(&tags, &problem);
    char mapId[5], textureId[5];
    TagCodeToText(problem.map.tag, mapId);
    TagCodeToText(problem.texture, textureId);
    // Zero-filled and given at most 31 bytes, so the name always ends in a terminator even when
    // the source field is full.
    char mapName[32] = {};
    memcpy(mapName, problem.map.name, sizeof mapName - 1);
    if (status == kDtexAddonUnreadableMap) {
        String text = FormatString("The detail map '%s' ('%s') could not be read. Aborting.", mapName, mapId);
        ShowReportBox("Error", text.c_str(), "Ok");
        return;
    }
    if (status == kDtexAddonMissingTexture) {
        String text = FormatString(
            "The detail map '%s' (%s) referenced a detail texture ('%s') which could not be found. Aborting.", mapName,
            mapId, textureId);
        ShowReportBox("Error", text.c_str(), "Ok");
        return;
    }
    // Checked after the errors, so an unreadable map or a missing texture is reported rather than
    // an empty folder.
    if (!tags.count) {
        ShowReportBox("Message", "No dmaps detected in the local folder - nothing to do!");
        return;
    }
    BuildAddon(tags);
}
