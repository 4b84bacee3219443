#include "tests/explore/Explorer.h"

#include "app/RootMenu.h"
#include "codex/LocalFolder.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagInfoWindow.h"
#include "tests/explore/ExploreSupport.h"

void Explorer::SweepTagWindows(TagKey key)
{
    // Every editor's tag may have an info window open beside it. Each command that renames,
    // rescans or unloads tags runs while both show the tag (a rename is refused while the
    // editor holds it), every window is drawn again, and both must still hold the entry the
    // database has for the tag: a window left on an entry the database let go reads freed
    // memory at its next draw or save.
    TagEntry* entry = FindTag(key.first, key.second);
    TagEdit* editor = entry ? OpenEditorOf(entry) : nullptr;
    if (!editor) return;
    const std::string name = TagName(entry);
    TagInfoWindow* info = OpenTagInfoWindow(entry);
    RunScripted();
    Note("sweep: the info window open beside the editor of " + name);
    auto run = [&](const std::string& what, auto command) {
        Note("sweep: " + what + " with the editor and info window of " + name + " open");
        confirmBoxes = true;
        command();
        RunScripted();
        confirmBoxes = false;
        std::vector<Window*> windows;
        for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
            if (w->GetState() != WS_CLOSED) windows.push_back(w);
        for (Window* w : windows) {
            if (!IsOpenTopLevel(w)) continue;
            w->BringToFront();
            WindowSystem::InvalidateAll();
            RunScripted();
        }
        TagEntry* now = FindTag(key.first, key.second);
        if (!now) {
            Fail("after " + what + ", " + name + " is gone while its editor is open");
            return;
        }
        if (!IsOpenTopLevel(editor) || OpenEditorOf(now) != editor)
            Fail("after " + what + ", the editor of " + name + " is no longer the tag's");
        else if (editor->GetEntry() != now)
            Fail("after " + what + ", the editor of " + name + " holds an entry the database no longer has");
        if (IsOpenTopLevel(info) && info->GetTag() != now)
            Fail("after " + what + ", the info window of " + name + " holds an entry the database no longer has");
    };
    run("a new name and id given through the info window", [&] {
        String text, id;
        info->GetNameBox()->GetText(&text);
        info->GetSubgroupBox()->GetText(&id);
        const std::string wasName = text.c_str(), wasId = id.c_str();
        info->GetNameBox()->SetText((wasName.substr(0, 24) + " 2").c_str());
        info->GetSubgroupBox()->SetText(wasId == "xplr" ? "xpls" : "xplr");
        info->Apply();
        RunScripted();
        if (IsOpenTopLevel(info)) {
            info->GetNameBox()->SetText(wasName.c_str());
            info->GetSubgroupBox()->SetText(wasId.c_str());
        }
    });
    run("Reload Local Folder", [] { PollLocalFolder(true); });
    run("Reload Plugins Folder", [] { ReloadPluginsFolder(); });
    if (IsOpenTopLevel(info)) {
        info->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
    RunScripted();
}
