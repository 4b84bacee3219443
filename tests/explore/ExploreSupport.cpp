#include "tests/explore/ExploreSupport.h"

#include <cstdio>

#include "app/RootMenu.h"
#include "gui/Menu.h"
#include "gui/WindowSystem.h"
#include "tagedit/TagEdit.h"
#include "terrain/ui/MeshEdit.h"
#include "tests/explore/TagChecks.h"

// Groups whose editors only show the tag: they have no save.
bool IsViewer(u32 group)
{
    for (const char* g : {"geom", "soun"})
        if (group == GroupCode(g)) return true;
    return false;
}

// Groups whose editors have undo: undoing back to the start must give back the opening bytes.
bool HasUndo(u32 group)
{
    for (const char* g : {"mesh", "text", "scri", "stli", "ditl", "temp"})
        if (group == GroupCode(g)) return true;
    return false;
}

// Saving a terrain saves its detail map, never the mesh: a terrain editor without one (the
// map of the colour map's id is missing or of other dimensions) has nothing to save and
// refuses the save.
bool HasNothingToSave(TagEdit* editor)
{
    MeshEdit* mesh = dynamic_cast<MeshEdit*>(editor);
    return mesh && !mesh->model.vertexGrid;
}

// The group code as its four characters.
std::string GroupText(u32 group)
{
    char code[5] = {char(group >> 24), char(group >> 16), char(group >> 8), char(group), 0};
    return code;
}

// The group and name, as reports show a tag.
std::string TagName(TagEntry* entry)
{
    TagHeader h;
    GetTagHeader(entry, &h);
    return GroupText(entry->group) + " '" + h.name + "'";
}

bool IsShellTarget(const std::string& t)
{
    for (const char* s : kShellTargets)
        if (t == s) return true;
    return false;
}

// The open editor of the tag, or null.
TagEdit* OpenEditorOf(TagEntry* entry)
{
    void* object = FindTagAttachment(entry, kAttachEditor);
    return static_cast<TagEdit*>(object);
}

// Whether a popup (menu, list) or box is shown in layer 1.
bool PopupShown()
{
    Window* layer = WindowSystem::GetLayerRoot(1);
    Window* bar = GetRootMenu() ? GetRootMenu()->bar : nullptr;
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (w->IsVisible() && w != bar) return true;
    return false;
}

namespace {

// The window of the innermost modal loop, searched through every shown window, or null.
Window* ModalTopWindow(Window* root)
{
    for (Window* w = root ? root->GetFirstChild() : nullptr; w; w = w->GetNextSibling()) {
        if (WindowSystem::IsOnModalStack(w, 1)) return w;
        if (Window* inner = ModalTopWindow(w)) return inner;
    }
    return nullptr;
}

}  // namespace

// The modal loop, capture and front window, for a report.
std::string FrontDescription()
{
    std::string out = WindowSystem::GetModalDepth() ? "modal" : "";
    if (Window* m = WindowSystem::GetModalDepth() ? ModalTopWindow(WindowSystem::GetLayerRoot(-1)) : nullptr)
        out += std::string(" (loop of ") + m->GetClassName() + " '" + (m->GetTitle() ? m->GetTitle() : "") + "'" +
               (m->IsVisible() ? "" : ", hidden") + ")";
    if (Window* c = WindowSystem::GetCaptureWindow()) out += std::string(" capture by ") + c->GetClassName();
    for (int layer = 1; layer >= 0; --layer) {
        Window* root = WindowSystem::GetLayerRoot(layer);
        for (Window* w = root ? root->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
            if (w->IsVisible() && !(GetRootMenu() && w == GetRootMenu()->bar)) {
                out += std::string(" ") + w->GetClassName() + " '" + (w->GetTitle() ? w->GetTitle() : "") + "'";
                return out;
            }
    }
    return out;
}

// The tag data the editor would save now, or false for an editor without a data writer.
bool EditorBytes(TagEdit* editor, std::vector<u8>* out)
{
    TagEntry* entry = editor->GetEntry();
    if (!entry) return false;
    TagHeader header;
    GetTagHeader(entry, &header);
    header.offset = 0;  // an archived copy's offset is its place in the archive
    FILE* f = tmpfile();
    if (!f) return false;
    const bool ok = editor->WriteTagData(f, &header) != 0;
    const long size = ftell(f);
    out->assign(size > 0 ? size_t(size) : 0, 0);
    rewind(f);
    const bool read = out->empty() || fread(out->data(), 1, out->size(), f) == out->size();
    fclose(f);
    return ok && read;
}

// What each open editor with a data writer would save now.
std::map<TagEdit*, std::vector<u8>> OpenEditorBytes()
{
    std::map<TagEdit*, std::vector<u8>> out;
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (TagEdit* e = dynamic_cast<TagEdit*>(w)) {
            std::vector<u8> bytes;
            if (EditorBytes(e, &bytes)) out[e] = std::move(bytes);
        }
    return out;
}

// Whether w (which may have been freed: it is only compared) is shown below root.
bool IsShownWindow(Window* root, Window* w)
{
    for (Window* c = root ? root->GetFirstChild() : nullptr; c; c = c->GetNextSibling())
        if (c->IsVisible() && (c == w || IsShownWindow(c, w))) return true;
    return false;
}

// Whether w (which may have been freed: it is only compared) is an open top-level window.
bool IsOpenTopLevel(Window* w)
{
    for (Window* c = WindowSystem::GetLayerRoot(0)->GetFirstChild(); c; c = c->GetNextSibling())
        if (c == w) return c->GetState() != WS_CLOSED;
    return false;
}

// The whole file, or false when it cannot be read.
bool ReadWholeFile(const std::string& path, std::vector<u8>* out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return false;
    out->clear();
    u8 buffer[65536];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, f)) > 0;) out->insert(out->end(), buffer, buffer + n);
    fclose(f);
    return true;
}
