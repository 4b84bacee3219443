#include "tests/explore/Explorer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/AddonCommands.h"
#include "app/RootMenu.h"
#include "app/Shell.h"
#include "app/TagEditors.h"
#include "codex/FileRecognizers.h"
#include "codex/LocalFolder.h"
#include "codex/TagGroups.h"
#include "collection/ui/AutoCollectionDialog.h"
#include "collection/ui/AutoUpResDialog.h"
#include "collection/ui/X256Edit.h"
#include "foundation/Log.h"
#include "foundation/PrefStore.h"
#include "gui/MessageBox.h"
#include "gui/MessageLogWindow.h"
#include "gui/WindowSystem.h"
#include "gui/core/Charmap.h"
#include "platform/FileDialogs.h"
#include "platform/Os.h"
#include "platform/OsFake.h"
#include "platform/OsKeys.h"
#include "tagedit/ArchiveBrowser.h"
#include "tagedit/TagEdit.h"
#include "tagedit/TagInfoWindow.h"
#include "tagedit/TagStructEdit.h"
#include "tagedit/XmlDefinitions.h"
#include "terrain/DetailMaterials.h"
#include "tests/common/TestDirs.h"
#include "tests/explore/EdgeTags.h"
#include "tests/explore/ExploreSupport.h"
#include "tests/explore/FixtureTags.h"
#include "tests/explore/OffscreenGL.h"
#include "tests/gui/MessageBoxSupport.h"

namespace fs = std::filesystem;

namespace {

Explorer* g_explorer;

}  // namespace

Explorer::Explorer(const ExploreOptions& options) : options(options), user(options.seed) {}

Explorer::~Explorer()
{
    if (started) StopShell();
    if (!root.empty()) {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
}

std::vector<std::string> Explorer::Targets()
{
    if (chdir(TestBinaryDir()) == 0) {
        LoadXmlDefinitions("res");
        RegisterStructEditors();
        RegisterTagEditors();
    }
    std::vector<std::string> out;
    const TagGroup* table = GetTagGroupTable();
    for (u32 i = 0; i < kTagGroupCount; ++i)
        if (table[i].editor_factory) out.push_back(GroupText(table[i].code));
    for (const char* s : kShellTargets) out.push_back(s);
    return out;
}

int Explorer::StepHook() { return g_explorer ? g_explorer->Step() : 0; }

int Explorer::Step()
{
    struct Depth {
        u32& n;
        explicit Depth(u32& depth) : n(++depth) {}
        ~Depth() { --n; }
    } depth(stepDepth);
    std::string what;
    if (mbtest::ModalMessageBox()) {
        MessageBoxWindow* box = mbtest::ModalMessageBox();
        const std::string title = box->GetTitle() ? box->GetTitle() : "";
        if (title == "Save?" && closing)
            for (Edited& m : *closing) {
                TagEntry* e = FindTag(m.key.first, m.key.second);
                TagEdit* editor = e ? OpenEditorOf(e) : nullptr;
                std::vector<u8> bytes;
                if (m.hasEdited && editor && EditorBytes(editor, &bytes)) m.asked.push_back(std::move(bytes));
            }
        if (user.AnswerMessageBox(!confirmBoxes && (forceCancel || (actionsLeft == 0 && !randomAnswers)), &what,
                                  forceDiscard, confirmBoxes)) {
            ++boxesAnswered;
            Note(what);
            const std::string answer = what.substr(what.rfind("-> ") + 3);
            boxLog.emplace_back(title, answer);
            if (title == "Save?") saveBoxes.push_back(answer);
        }
    } else if (FakeOsPendingSteps() == 0) {
        // The round trip's last step is done: check it before the next action adds its own.
        if (probe) FinishProbe();
        // So is a quit's, once the handler that ran it has returned.
        if (quitting && stepDepth == 1) FinishQuit();
        const bool inModal = WindowSystem::GetModalDepth() != 0 || WindowSystem::GetCaptureWindow();
        const bool popupOpen = PopupShown();
        if (actionsLeft && !forceCancel) {
            --actionsLeft;
            ++actionsRun;
            giveUps = 0;
            ReopenExplored(inModal || popupOpen);
            // Now and then the user quits (the window's close button) while work is open: the
            // question and every "Save?" are answered at random, and checked once done.
            const bool idle = !inModal && !popupOpen && !probe && !quitting && stepDepth == 1;
            // (Not while events of the last action wait in the queue: a Ctrl+S handled after
            // the snapshot of what is modified would save what the check takes for unsaved.)
            if (user.random.Below(200) == 0 && idle && !WindowSystem::GetQueuedEventCount()) BeginQuit();
            else if (!options.roundTrips || !idle || !user.random.Chance(6) || !StartProbe())
                Note(user.ScriptAction());
            // Now and then every window is drawn again, as when another program's window
            // passed over them: a window showing what was freed elsewhere reads it then, not
            // only when an event of its own redraws it.
            if (user.random.Chance(10)) WindowSystem::InvalidateAll();
        } else if (inModal || popupOpen) {
            if (++giveUps > 400) {
                Fail("a modal loop or popup that Escape, clicks outside and its own buttons cannot end");
                fflush(stderr);
                _exit(3);
            }
            user.ScriptGiveUp(giveUps);
            Note("give up " + std::to_string(giveUps) + " on " + FrontDescription());
        } else {
            FakeOsEndStep();
        }
    }
    OsPollEvents();
    PollLocalFolder(false);
    WindowSystem::ProcessAndRender();
    if (FakeOsPendingSteps() == 0) CheckSaves();
    NoteUndoFloor();
    return 1;
}

void Explorer::ReopenExplored(bool busy)
{
    // A closed editor leaves the rest of its tag's actions to the archive browser: now and
    // then the user opens it again, as one at work on that tag would.
    if (busy || !explored.first || !user.random.Chance(4)) return;
    TagEntry* entry = FindTag(explored.first, explored.second);
    if (!entry || OpenEditorOf(entry)) return;
    Note("open again " + TagName(entry));
    // Undo starts over in the new editor: undoing goes back to what the tag holds now.
    reopening = SnapshotTags();
    undoFloorMoved = materialsEdited = exploredEditorClosed = false;
    undoEditor = nullptr;
    OpenTagEditor(entry);
}

void Explorer::RunScripted()
{
    while (FakeOsPendingSteps()) Step();
    Step();
}

void Explorer::RunActions(u32 count)
{
    actionsLeft = count;
    while (actionsLeft) {
        Step();
        if (!WindowSystem::IsRunning()) {
            // The user quit: the program would end here. Start it again on the same folder.
            if (quitting) FinishQuit();
            Note("quit; starting again");
            Reopen();
        }
    }
    SettleModals();
}

void Explorer::Reopen()
{
    WindowSystem::SetRunning(1);
    // A quit the program agreed to closed its window too: the next close request needs one.
    OsOpenWindow(1024, 768, 0, 0);
    if (!GetRootMenu()) {
        // The closed menu window's bar stays in layer 1 until the program ends. Left shown, it
        // counts as an open popup: the probes stop, and the user giving up on it presses Enter
        // into the editor in front.
        Window* layer = WindowSystem::GetLayerRoot(1);
        for (Window* w = layer->GetFirstChild(); w; w = w->GetNextSibling())
            if (dynamic_cast<Menu*>(w) && w->GetTitle() && !strcmp(w->GetTitle(), "Menu Bar")) w->Close();
        WindowSystem::ProcessDeferredDeletes();
        ShowRootMenu();
    }
    ShowArchiveBrowser();
}

void Explorer::SettleModals()
{
    const u32 left = actionsLeft;
    actionsLeft = 0;
    // A round trip started by the last action is checked at the first step after its own:
    // left for later, the checks that follow (undo's rounds of Ctrl+Z) would run inside it.
    for (u32 i = 0; i < 3 || FakeOsPendingSteps() || probe; ++i) Step();
    // Popups left open outside a modal loop.
    for (u32 i = 0; i < 20 && PopupShown(); ++i) Step();
    actionsLeft = left;
    if (quitting && !FakeOsPendingSteps()) FinishQuit();
    if (!WindowSystem::IsRunning()) {
        Note("quit; starting again");
        Reopen();
    }
}

void Explorer::ExploreTag(TagKey key, u32 actions)
{
    TagEntry* entry = FindTag(key.first, key.second);
    if (!entry) {
        Note("gone: " + GroupText(key.first) + " " + std::to_string(key.second));
        return;
    }
    const std::string name = TagName(entry);
    // The actions on the tag before may have opened and edited this one: its checks start
    // from a fresh editor on the bytes as saved.
    if (TagEdit* left = OpenEditorOf(entry)) {
        Note("close the editor left open on " + name);
        left->SetModified(0);
        left->Close();
        WindowSystem::ProcessDeferredDeletes();
        RunScripted();
    }
    Note("open " + name);
    const std::map<TagKey, TagState> opening = SnapshotTags();
    bool startedEmpty = false;
    TagEdit* editor = OpenTagEditor(entry);
    RunScripted();
    if (!editor || !OpenEditorOf(entry)) {
        Note("not opened: " + name);
    } else {
        // Walking the focus through every field without typing edits nothing (in a text
        // editor Tab is a character).
        for (u32 i = 0; i < (HasUndo(entry->group) ? 0u : 12u); ++i) {
            FakeOsKey(LIBKEY_TAB, LIBACTION_PRESS);
            FakeOsKey(LIBKEY_TAB, LIBACTION_RELEASE);
            FakeOsEndStep();
        }
        RunScripted();
        startedEmpty = HasNothingToSave(editor);
        CheckSavedAgain(key, CheckUnchangedSave(key, opening, "opened, tabbed through and saved without edits"));
        SweepTagWindows(key);
        if (X256Edit* collection = dynamic_cast<X256Edit*>(OpenEditorOf(entry))) {
            // The sweep changes the collection: its checks start again from the tag as stored.
            SweepCollection(collection);
            CloseEverything(false);
            editor = OpenTagEditor(entry);
            RunScripted();
            if (X256Edit* again = dynamic_cast<X256Edit*>(OpenEditorOf(entry))) {
                SweepDependents(again, key);
                CloseEverything(false);
                editor = OpenTagEditor(entry);
                RunScripted();
            }
        }
        if (TagEdit* open = OpenEditorOf(entry)) OpenSideWindows(open);
    }
    explored = key;
    reopening.clear();
    undoFloorMoved = materialsEdited = exploredEditorClosed = false;
    undoEditor = nullptr;
    RunActions(actions);
    explored = TagKey(0, 0);
    if (HasUndo(key.first)) CheckUndo(key, reopening.empty() ? opening : reopening, startedEmpty);
    CloseEverything(true);
}

void Explorer::ExploreShellWindow(u32 actions)
{
    const std::string& t = options.target;
    ScopedDynArray<TagEntry*> all;
    ListAllTags(&all);
    if (t == "browser" || t == "menus") {
        ShowArchiveBrowser();
    } else if (t == "taginfo") {
        for (u32 i = 0; i < all.count && i < 4; ++i) OpenTagInfoWindow(all[user.random.Below(all.count)]);
    } else if (t == "logviewer") {
        LogMessage(0, "Explore", "a message for the log window");
        ShowLogWindow();
    }
    RunScripted();
    const u32 rounds = t == "builders" || t == "addons" ? 4 : 1;
    for (u32 r = 0; r < rounds; ++r) {
        // The builders' and add-ons' dialogs run their own modal loops: part of the round's
        // actions go to them from inside.
        actionsLeft = actions / rounds / 2;
        if (t == "builders") {
            Note("Build Standard Collection / Build High-Res Collection");
            if (r % 2 == 0) OpenBuildCollectionDialog();
            else OpenUpResDialog();
        } else if (t == "addons") {
            Note("Build Regular Add-on / Build Dtex Add-on");
            if (r % 2 == 0) BuildRegularAddon();
            else BuildDtexAddon();
        }
        RunActions(actionsLeft ? actionsLeft : actions / rounds / 2);
        CloseEverything(true);
    }
}

int Explorer::Run()
{
    g_explorer = this;
    fprintf(stderr, "explore: %s\n", ReplayLine().c_str());
    if (chdir(TestBinaryDir()) != 0 || !SetUpGame()) {
        fprintf(stderr, "explore: the game folder could not be set up\n");
        return 1;
    }
    if (!MakeOffscreenGLContext()) fprintf(stderr, "explore: no OpenGL context; textures are not made\n");
    ResetPrefs();
    RegisterPreferenceDefaults();
    SetVornPath(game.c_str());
    SetHighlightTablePath((root + "/res/dtex.act").c_str());
    font = ReadFontFile("res/dravell.tavikfont");
    LoadCharmap("charmap");
    InstallCodexFileRecognizers();
    LoadXmlDefinitions("res");
    RegisterStructEditors();
    RegisterTagEditors();
    StartShell();
    watch.reset(new LocalFolderWatch(game + "local"));
    std::vector<TagEntry*> edges = WriteEdgeTags();
    PollLocalFolder(true);
    for (TagEntry* e : WriteFixtureTags()) edges.push_back(e);
    RememberStartingTags();
    watch->Changed();
    RunScripted();

    const std::string& t = options.target;
    if (IsShellTarget(t)) {
        ExploreShellWindow(options.actions);
    } else {
        const u32 group = t.size() == 4 ? GroupCode(t.c_str()) : 0;
        const TagGroup* row = GetTagGroup(group);
        if (!row || !row->editor_factory) {
            fprintf(stderr, "explore: no editor or shell window '%s'\n", t.c_str());
            return 1;
        }
        user.SetPreferred([](Window* w) {
            return !dynamic_cast<ArchiveBrowser*>(w) && !dynamic_cast<MessageLogWindow*>(w);
        });
        ScopedDynArray<TagEntry*> tags;
        ListGroupTags(group, &tags);
        std::vector<TagKey> list;
        for (TagEntry* e : tags) list.emplace_back(e->group, e->tag);
        for (TagEntry* e : edges)
            if (e->group == group && std::find(list.begin(), list.end(), TagKey(e->group, e->tag)) == list.end())
                list.emplace_back(e->group, e->tag);
        // A tag the editor refuses by design is opened once, to see it refused cleanly; the
        // actions go to the tags it edits.
        std::vector<TagKey> editable;
        for (TagKey key : list) {
            TagEntry* e = FindTag(key.first, key.second);
            const std::string why = e ? RefusedByDesign(e) : "";
            if (why.empty()) {
                editable.push_back(key);
                continue;
            }
            Note("open once " + TagName(e) + ", refused by design: " + why);
            OpenTagEditor(e);
            RunScripted();
            CloseEverything(false);
        }
        const u32 per = std::max<u32>(1, options.actions / std::max<u32>(1, u32(editable.size())));
        for (TagKey key : editable) ExploreTag(key, per);
    }
    CheckQuit();
    std::string abandoned;
    for (const auto& a : probesAbandoned) abandoned += ", " + std::to_string(a.second) + " as " + a.first;
    fprintf(stderr, "explore: round trips through one box: %u run, %u checked%s\n", probesRun, probesChecked,
            abandoned.c_str());
    // A thousand actions on the terrain editor that never changed its detail map explored
    // nothing of its main work: strokes and fills ran, but the brush was never on the mesh.
    if (options.target == "mesh" && actionsRun >= 1000 && !brushDone.strokesChanged && !brushDone.fillsChanged)
        Fail("no brush stroke or fill changed the detail map in " + std::to_string(actionsRun) +
             " actions on the terrain editor");
    if (options.target == "mesh")
        fprintf(stderr, "explore: terrain brush: strokes %u (%u changed the detail map), fills %u (%u changed it)\n",
                brushDone.strokes, brushDone.strokesChanged, brushDone.fills, brushDone.fillsChanged);
    fprintf(stderr, "explore: %u actions, %u round trips through one box, %u quits asked (%u done), %u faults: %s\n",
            actionsRun, probesChecked, quitsAsked, quitsDone, failures, ReplayLine().c_str());
    StopShell();
    FreeFont(font);
    font = nullptr;
    SetHighlightTablePath(nullptr);
    FreeFileKindTable();
    DestroyOffscreenGLContext();
    g_explorer = nullptr;
    return int(failures);
}
