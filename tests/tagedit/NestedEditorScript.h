#pragma once
// Test support for the structure editor's nested editors and sub-dialogs: actions queued to run,
// one a step, while such a window is the top modal one, and the nested editor in front.
#include <cstring>
#include <deque>
#include <functional>

#include "TagEditSupport.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructEditor.h"

namespace tetest {

// Actions run, one a step, while a nested editor or sub-dialog is the top modal window.
inline std::deque<std::function<void()>>& ModalActions()
{
    static std::deque<std::function<void()>> a;
    return a;
}

// The step hook: the next queued action, then the boxes answered from the script.
inline int ScriptedStep()
{
    if (!ModalActions().empty()) {
        auto action = ModalActions().front();
        ModalActions().pop_front();
        action();
    }
    return AnsweringStep();
}

// The nested editor in front (the last one open on the dialog layer), or null.
inline StructEditor* TopNestedEditor()
{
    Window* layer = WindowSystem::GetLayerRoot(1);
    StructEditor* found = nullptr;
    for (Window* w = layer ? layer->GetFirstChild() : nullptr; w; w = w->GetNextSibling())
        if (!strcmp(w->GetClassName(), "StructEditor") && w->GetState() != WS_CLOSED) found = static_cast<StructEditor*>(w);
    return found;
}

}  // namespace tetest
