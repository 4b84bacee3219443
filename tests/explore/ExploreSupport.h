#pragma once
// Helpers the exploration driver's parts share (tests/explore/Explorer.h): what a tag and its
// editor are called and would save, and what the window system shows.
#include <map>
#include <string>
#include <vector>

#include "codex/Codex.h"

class TagEdit;
class Window;

// The shell windows a run can start from, besides the editors.
inline constexpr const char* kShellTargets[] = {"browser", "taginfo", "logviewer", "builders", "addons", "menus"};
bool IsShellTarget(const std::string& t);

// Groups whose editors only show the tag: they have no save.
bool IsViewer(u32 group);
// Groups whose editors have undo: undoing back to the start must give back the opening bytes.
bool HasUndo(u32 group);
// A terrain editor without a detail map: it has nothing to save and refuses the save.
bool HasNothingToSave(TagEdit* editor);

std::string GroupText(u32 group);
std::string TagName(TagEntry* entry);
// The open editor of the tag, or null.
TagEdit* OpenEditorOf(TagEntry* entry);
// The tag data the editor would save now, or false for an editor without a data writer.
bool EditorBytes(TagEdit* editor, std::vector<u8>* out);
std::map<TagEdit*, std::vector<u8>> OpenEditorBytes();
bool ReadWholeFile(const std::string& path, std::vector<u8>* out);

// Whether a popup (menu, list) or box is shown in layer 1.
bool PopupShown();
std::string FrontDescription();
// Whether w (which may have been freed: it is only compared) is shown below root.
bool IsShownWindow(Window* root, Window* w);
// Whether w (which may have been freed: it is only compared) is an open top-level window.
bool IsOpenTopLevel(Window* w);
