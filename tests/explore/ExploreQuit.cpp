#include "tests/explore/Explorer.h"

#include <algorithm>

#include "app/RootMenu.h"
#include "gui/WindowSystem.h"
#include "platform/OsFake.h"
#include "tagedit/TagEdit.h"
#include "tests/explore/ExploreSupport.h"

int Explorer::CloseAllWindows()
{
    // As Window > Close All Windows: every window but the menu bar's own, front to back, each
    // asked; a refusal stops.
    // Closing one window may close others (an editor's own windows): look again each time.
    for (u32 guard = 0; guard < 10000; ++guard) {
        Window* next = nullptr;
        for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w && !next; w = w->GetNextSibling())
            if (w != GetRootMenu() && w->GetState() != WS_CLOSED) next = w;
        if (!next) return 1;
        if (!next->CanClose(0)) return 0;
        next->Close();
        WindowSystem::ProcessDeferredDeletes();
    }
    return 0;
}

void Explorer::CloseEverything(bool randomAnswers)
{
    // As Close All Windows: each window asked in turn, boxes answered at random; a window kept
    // open by Cancel is asked again with every box cancelled... and then closed for good.
    // A closed editor waiting to be deleted is not asked (the reload check closes its fresh
    // editor right after Load, which leaves it modified).
    std::vector<Edited> modified = ModifiedEditors();
    closing = &modified;
    saveBoxes.clear();
    const size_t firstBox = boxLog.size();
    forceCancel = !randomAnswers;
    this->randomAnswers = randomAnswers;
    actionsLeft = 0;
    const int closedAll = CloseAllWindows();
    forceCancel = false;
    SettleModals();
    closing = nullptr;
    this->randomAnswers = false;
    const bool cancelled = std::find(saveBoxes.begin(), saveBoxes.end(), "Cancel") != saveBoxes.end();
    if (!modified.empty() && saveBoxes.empty())
        Fail("closing every window with " + std::to_string(modified.size()) + " modified editors asked nothing");
    if (cancelled && closedAll) Fail("Cancel in a \"Save?\" box did not stop closing every window");
    CheckClosedEditors(modified, firstBox, "closing every window");
    // Whatever is left goes without saving: editors forget their changes, and the windows
    // that ask by themselves (a tag info window with a changed name) hear Discard.
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (TagEdit* e = dynamic_cast<TagEdit*>(w)) e->SetModified(0);
    forceCancel = forceDiscard = true;
    const int closedLeft = CloseAllWindows();
    forceCancel = forceDiscard = false;
    SettleModals();
    for (int i = 0; i < 3; ++i) Step();
    if (!closedLeft) Fail("a window refused to close with its changes discarded: " + FrontDescription());
    if (CountTagAttachments() != 0) {
        std::string left;
        ScopedDynArray<TagEntry*> all;
        ListAllTags(&all);
        for (TagEntry* e : all)
            for (u32 i = 0; i < GetTagAttachmentCount(e); ++i) {
                u32 key = 0;
                void* object = nullptr;
                GetTagAttachment(e, i, &key, &object);
                left += " " + TagName(e) + " (" + GroupText(key) + ")";
            }
        Fail(std::to_string(CountTagAttachments()) + " attachments to tags are left after every window closed:" + left);
    }
    Reopen();
    Step();
}

void Explorer::CheckQuit()
{
    // Open a few editors, edit them at random, then quit through the window's close request,
    // its boxes answered at random.
    ScopedDynArray<TagEntry*> all;
    ListAllTags(&all);
    for (u32 i = 0; i < 3 && all.count; ++i) OpenTagEditor(all[user.random.Below(all.count)]);
    RunScripted();
    RunActions(30);
    if (quitting) FinishQuit();
    randomAnswers = true;
    BeginQuit();
    RunScripted();
    if (quitting) FinishQuit();
    randomAnswers = false;
    SettleModals();
    CloseEverything(false);
}

std::vector<Explorer::Edited> Explorer::ModifiedEditors()
{
    std::vector<Edited> out;
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling()) {
        TagEdit* e = dynamic_cast<TagEdit*>(w);
        if (!e || !e->IsModified() || !e->GetEntry() || e->GetState() == WS_CLOSED) continue;
        Edited m;
        m.key = TagKey(e->GetEntry()->group, e->GetEntry()->tag);
        m.name = TagName(e->GetEntry());
        ReadTagDataBytes(e->GetEntry(), &m.disk);
        m.hasEdited = !IsViewer(m.key.first) && !HasNothingToSave(e) && EditorBytes(e, &m.edited);
        out.push_back(std::move(m));
    }
    return out;
}

void Explorer::CheckClosedEditors(const std::vector<Edited>& modified, size_t firstBox, const char* how)
{
    // Each modified editor that closed was asked, and its tag holds what the answer said: the
    // bytes as they were (Discard) or as edited (Save).
    u32 saves = 0, discards = 0;
    for (size_t i = firstBox; i < boxLog.size(); ++i)
        if (boxLog[i].first == "Save?") {
            saves += boxLog[i].second == "Save";
            discards += boxLog[i].second == "Discard";
        }
    u32 closed = 0;
    for (const Edited& m : modified) {
        TagEntry* e = FindTag(m.key.first, m.key.second);
        if (!e || OpenEditorOf(e)) continue;
        ++closed;
        std::vector<u8> now;
        ReadTagDataBytes(e, &now);
        const bool asBefore = now == m.disk,
                   asEdited = m.hasEdited && (now == m.edited ||
                                              std::find(m.asked.begin(), m.asked.end(), now) != m.asked.end());
        if (!asBefore && !asEdited && m.hasEdited)
            Fail(std::string(how) + ": the modified editor of " + m.name +
                 " closed and its tag holds neither the bytes it had nor the edited ones");
        else if (!saves && !asBefore)
            Fail(std::string(how) + ": the modified editor of " + m.name + " closed unsaved and its tag changed");
        else if (!discards && m.hasEdited && !asEdited)
            Fail(std::string(how) + ": the modified editor of " + m.name + " closed after Save without its edits stored");
    }
    if (saves + discards < closed)
        Fail(std::string(how) + ": " + std::to_string(closed) + " modified editors closed after " +
             std::to_string(saves + discards) + " \"Save?\" boxes answered Save or Discard");
}

void Explorer::BeginQuit()
{
    std::unique_ptr<Quit> q(new Quit);
    for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
        if (w->GetState() != WS_CLOSED) q->windows.push_back(w);
    q->modified = ModifiedEditors();
    q->firstBox = boxLog.size();
    ++quitsAsked;
    Note("quit with " + std::to_string(q->modified.size()) + " modified editors and " +
         std::to_string(q->windows.size()) + " windows open");
    quitting = std::move(q);
    closing = &quitting->modified;
    FakeOsCloseRequest();
    FakeOsEndStep();
}

void Explorer::FinishQuit()
{
    std::unique_ptr<Quit> q = std::move(quitting);
    closing = nullptr;
    const bool quit = !WindowSystem::IsRunning();
    u32 asked = 0, agreed = 0, saves = 0, discards = 0, cancels = 0, others = 0;
    for (size_t i = q->firstBox; i < boxLog.size(); ++i) {
        const auto& b = boxLog[i];
        if (b.first == "Really Quit Tavik?") {
            ++asked;
            agreed += b.second == "Quit";
        } else if (b.first == "Save?") {
            saves += b.second == "Save";
            discards += b.second == "Discard";
            cancels += b.second == "Cancel";
        } else {
            ++others;
        }
    }
    if (quit) ++quitsDone;
    Note(std::string(quit ? "the program quit" : "the program runs on") + " after " +
         std::to_string(boxLog.size() - q->firstBox) + " boxes");
    // A quit refused while a modal loop or tracking runs asks nothing: only a beep.
    if (quit && !asked) Fail("the program quit without asking \"Really Quit Tavik?\"");
    if (!agreed) {
        if (quit && asked) Fail("the program quit although \"Really Quit Tavik?\" was answered Don't Quit");
        if (saves + discards + cancels) Fail("a quit answered Don't Quit asked \"Save?\"");
        for (Window* w : q->windows)
            if (!IsOpenTopLevel(w))
                Fail("a quit answered Don't Quit closed a window");
        return;
    }
    if (quit && cancels) Fail("the program quit although a \"Save?\" box was answered Cancel");
    if (quit)
        for (Window* w = WindowSystem::GetLayerRoot(0)->GetFirstChild(); w; w = w->GetNextSibling())
            if (w->GetState() != WS_CLOSED)
                Fail(std::string("the program quit with the window ") + w->GetClassName() + " '" +
                     (w->GetTitle() ? w->GetTitle() : "") + "' still open");
    if (!quit && !cancels && !others)
        Fail("the program runs on after Quit with every \"Save?\" answered Save or Discard");
    CheckClosedEditors(q->modified, q->firstBox, "quitting");
}
