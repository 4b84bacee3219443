#include "tests/explore/Explorer.h"

#include <algorithm>

#include "codex/LocalFolder.h"
#include "gui/WindowSystem.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/TagEdit.h"
#include "terrain/DetailMaterials.h"
#include "terrain/ui/MeshEdit.h"
#include "tests/explore/ExploreSupport.h"

namespace {

// What a terrain editor saves of its materials: each one's entry of the detail map and scale,
// and the highlight colours, which the save writes over the entries' own (an imported colour
// table changes them all at once).
std::vector<u8> MaterialBytes(const MeshEdit* mesh)
{
    std::vector<u8> out;
    for (const DetailMaterial& m : mesh->materials.items) {
        const u8* e = reinterpret_cast<const u8*>(&m.entry);
        out.insert(out.end(), e, e + sizeof m.entry);
        out.push_back(u8(m.scale));
    }
    for (u32 i = 0; i < kMaterialCount; ++i) {
        const Rgb& c = mesh->materials.highlight[i];
        out.insert(out.end(), {c.r, c.g, c.b});
    }
    return out;
}

}  // namespace

void Explorer::NoteUndoFloor()
{
    if (!explored.first) return;
    TagEntry* entry = FindTag(explored.first, explored.second);
    TagEdit* editor = entry ? OpenEditorOf(entry) : nullptr;
    // Opened again by the run's own actions (a double click in the browser's tree): undo
    // starts over in the new editor, from what the tag held as it opened.
    if (!editor) {
        exploredEditorClosed = true;
        return;
    }
    if (exploredEditorClosed) {
        exploredEditorClosed = false;
        Note("opened again by the user: " + TagName(entry));
        reopening = SnapshotTags();
        undoFloorMoved = materialsEdited = false;
        undoEditor = nullptr;
    }
    MeshEdit* mesh = dynamic_cast<MeshEdit*>(editor);
    if (!mesh) return;
    CountBrushWork(mesh);
    // A terrain editor starts its history again when it makes a new detail map or imports a
    // detail image: undo stops at the grids it made then, bytes no save holds.
    if (!undoFloorMoved && mesh->model.historyStarts) {
        undoFloorMoved = true;
        Note("the terrain editor started its history again");
    }
    // Its history holds strokes and fills only: a material's texture, colour, name or scale
    // changed (one at a time or by a colour table) stays when everything is undone.
    if (mesh != undoEditor) {
        undoEditor = mesh;
        openingMaterials = MaterialBytes(mesh);
    } else if (!materialsEdited && MaterialBytes(mesh) != openingMaterials) {
        materialsEdited = true;
        Note("the terrain editor's materials changed");
    }
}

void Explorer::CountBrushWork(const MeshEdit* mesh)
{
    const MeshBrushCounts& now = mesh->brushCounts;
    // A new editor counts from zero (one at the address of a closed one shows fewer strokes).
    if (mesh != brushEditor || now.strokes < brushSeen.strokes || now.fills < brushSeen.fills) {
        brushEditor = mesh;
        brushSeen = MeshBrushCounts{};
    }
    brushDone.strokes += now.strokes - brushSeen.strokes;
    brushDone.strokesChanged += now.strokesChanged - brushSeen.strokesChanged;
    brushDone.fills += now.fills - brushSeen.fills;
    brushDone.fillsChanged += now.fillsChanged - brushSeen.fillsChanged;
    brushSeen = now;
}

void Explorer::CheckSaves()
{
    if (!watch) return;
    for (const std::string& path : watch->Changed()) {
        // The database learns of the file at its next poll.
        PollLocalFolder(true);
        const std::string problem = CheckSavedFile(path);
        Note("saved " + path.substr(game.size()) + (problem.empty() ? "" : ": " + problem));
        if (!problem.empty()) Fail("the saved file " + path + ": " + problem);
    }
}

std::map<TagKey, TagState> Explorer::SnapshotTags()
{
    std::map<TagKey, TagState> out;
    ScopedDynArray<TagEntry*> all;
    ListAllTags(&all);
    for (TagEntry* e : all) {
        TagState state;
        if (ReadTagState(e, &state)) out[TagKey(e->group, e->tag)] = std::move(state);
    }
    return out;
}

std::vector<std::string> Explorer::CheckUnchangedSave(TagKey key, const std::map<TagKey, TagState>& before,
                                                      const char* what, bool materialsAsSaved)
{
    TagEntry* entry = FindTag(key.first, key.second);
    TagEdit* editor = entry ? OpenEditorOf(entry) : nullptr;
    if (!editor || IsViewer(entry->group)) return {};
    watch->Changed();
    if (HasNothingToSave(editor)) {
        if (editor->Save()) Fail(std::string(what) + ": " + TagName(entry) + " saved with nothing to save");
        if (!watch->Changed().empty()) Fail(std::string(what) + ": a refused save of " + TagName(entry) + " wrote a file");
        return {};
    }
    if (!editor->Save()) {
        Fail(std::string(what) + ": the save of " + TagName(entry) + " failed");
        return {};
    }
    const std::vector<std::string> paths = watch->Changed();
    for (const std::string& path : paths) {
        PollLocalFolder(true);
        const std::string problem = CheckSavedFile(path);
        if (!problem.empty()) Fail("the saved file " + path + ": " + problem);
        TagState savedState;
        if (!ReadTagFileState(path, &savedState)) continue;
        const u32 group = savedState.header.group, tag = savedState.header.tag;
        const std::vector<u8>& saved = savedState.data;
        TagEntry* written = FindTag(group, tag);
        auto found = before.find(TagKey(group, tag));
        if (!written || found == before.end()) continue;  // a tag the save made
        // A terrain editor names its detail map after the colour map as it was when the
        // editor read the mesh: a colour map renamed since renames the detail map.
        const MeshEdit* mesh = dynamic_cast<const MeshEdit*>(editor);
        const char* nameWritten = mesh && group == GroupCode("dmap") ? mesh->colorMapName.c_str() : nullptr;
        std::string headerWhy;
        if (!SameHeaderApartFromRecoding(found->second.header, savedState.header, &headerWhy, nameWritten))
            Fail(std::string(what) + ": " + TagName(written) + " saved by the editor of " + TagName(entry) +
                 " changed: " + headerWhy);
        std::vector<u8> expected = found->second.data;
        // The detail map's material entries: 128 of 64 bytes behind its 256-byte header.
        constexpr size_t kEntries = 256, kEntriesEnd = 256 + 128 * 64;
        if (materialsAsSaved && group == GroupCode("dmap") && expected.size() >= kEntriesEnd &&
            saved.size() >= kEntriesEnd)
            std::copy(saved.begin() + kEntries, saved.begin() + kEntriesEnd, expected.begin() + kEntries);
        std::string why;
        if (!SameApartFromRecoding(group, expected, saved, &why))
            Fail(std::string(what) + ": " + TagName(written) + " saved by the editor of " + TagName(entry) +
                 " changed: " + why);
    }
    return paths;
}

void Explorer::CheckSavedAgain(TagKey key, const std::vector<std::string>& paths)
{
    // What a save wrote, read by a fresh editor and saved again, comes out byte for byte:
    // header and data. A writer that drops or re-codes a field the reader keeps shows here
    // whatever the bytes it started from.
    TagEntry* entry = FindTag(key.first, key.second);
    TagEdit* editor = entry ? OpenEditorOf(entry) : nullptr;
    if (!editor || paths.empty()) return;
    std::map<std::string, std::vector<u8>> first;
    for (const std::string& path : paths)
        if (!ReadWholeFile(path, &first[path])) first.erase(path);
    const std::string name = TagName(entry);
    editor->SetModified(0);
    editor->Close();
    WindowSystem::ProcessDeferredDeletes();
    RunScripted();
    entry = FindTag(key.first, key.second);
    if (!entry) return;
    editor = OpenTagEditor(entry);
    RunScripted();
    if (!editor || OpenEditorOf(entry) != editor) {
        Fail("saved without edits, " + name + " does not open again in its editor");
        return;
    }
    watch->Changed();
    if (!editor->Save()) {
        Fail("saved without edits, reopened and saved again: the save of " + name + " failed");
        return;
    }
    watch->Changed();
    PollLocalFolder(true);
    for (const auto& f : first) {
        std::vector<u8> again;
        ReadWholeFile(f.first, &again);
        if (again == f.second) continue;
        size_t i = 0;
        while (i < again.size() && i < f.second.size() && again[i] == f.second[i]) ++i;
        Fail("saved without edits, reopened and saved again: " + f.first.substr(game.size()) + " of " + name +
             " changed: " + std::to_string(f.second.size()) + " bytes, then " + std::to_string(again.size()) +
             "; first difference at byte " + std::to_string(i) + (i < kTagHeaderSize ? " (header)" : ""));
    }
}

void Explorer::CheckUndo(TagKey key, const std::map<TagKey, TagState>& opening, bool startedEmpty)
{
    TagEntry* entry = FindTag(key.first, key.second);
    TagEdit* editor = entry ? OpenEditorOf(entry) : nullptr;
    if (!editor) return;
    // Rounds of Ctrl+Z until the data stops changing (a long run makes thousands of steps);
    // an editor without a data writer (the terrain's saves its detail map) gets ten rounds.
    std::vector<u8> last;
    bool hasBytes = EditorBytes(editor, &last);
    for (u32 round = 0; round < (hasBytes ? 40u : 10u); ++round) {
        editor->BringToFront();
        Window::SetFocus(editor, FOCUS_PROGRAM);
        for (u32 i = 0; i < 200; ++i) {
            FakeOsKey(LIBKEY_LEFT_CONTROL, LIBACTION_PRESS);
            FakeOsKey(LIBKEY_Z, LIBACTION_PRESS);
            FakeOsKey(LIBKEY_Z, LIBACTION_RELEASE);
            FakeOsKey(LIBKEY_LEFT_CONTROL, LIBACTION_RELEASE);
            FakeOsEndStep();
        }
        forceCancel = true;
        RunScripted();
        forceCancel = false;
        entry = FindTag(key.first, key.second);
        if (!entry || OpenEditorOf(entry) != editor) {
            Fail("undoing in the editor of " + GroupText(key.first) + " " + std::to_string(key.second) +
                 (entry ? " closed it" : " removed its tag"));
            return;
        }
        std::vector<u8> now;
        if (hasBytes && EditorBytes(editor, &now) && now == last) break;
        last.swap(now);
    }
    // A terrain opened without a fitting detail map that has one now made it new: undo does
    // not take that back, and its save replaces the other map of that id (the editor warned
    // when it opened). Nor does undo reach past a history the editor cleared, on bytes never
    // saved. The save is still checked; the bytes are not compared.
    static const std::map<TagKey, TagState> kNothing;
    const bool floorUnknown = (startedEmpty && !HasNothingToSave(editor)) || undoFloorMoved;
    CheckUnchangedSave(key, floorUnknown ? kNothing : opening, "undone back to the start and saved",
                       materialsEdited);
}
