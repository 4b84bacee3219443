#pragma once
// Explorer: the shell as the program runs it (menu bar, archive browser, every registered
// editor, the log window and the dialog error boxes) behind the fake OS backend, on a private
// copy of the sample game plus generated edge tags, driven by a RandomUser from the step hook,
// so that modal loops, message boxes and native dialogs opened by an action are explored from
// inside. Checks as it goes: every file a save writes reads back and reloads in its editor; a
// tag saved without edits keeps its bytes, header included, and what that save wrote, opened
// in a fresh editor and saved again, comes out byte for byte; undoing back to the start
// restores the opening bytes where the editor has undo, without closing the editor; closing
// every window leaves nothing attached to a tag; quitting (now and then while actions remain,
// and at the end) and closing are answered at random, and each answer is checked: Quit leaves
// no window open and asked "Save?" for every modified editor, Cancel and Don't Quit keep the
// program and its windows, and each closed editor's tag holds its bytes as they were
// (Discard) or as edited (Save). Faults the sanitizers see end the process with their report
// after the run's last actions.
//
// The run explores the sample game's tags, the edge tags (tests/explore/EdgeTags.h) and
// fixtures written byte by byte (tests/explore/FixtureTags.h) whose headers and collections
// hold what the program's own writers may drop. Chains that random actions seldom make are
// swept in order on each collection (SweepCollection): every sequence editor open, their cell
// boxes clicked twice over cells that differ in the other bit, then each command that changes
// or frees bitmaps applied while the editors show them, and everything drawn again. Then,
// on the collection as stored, every kind of window the editor opens on a record (bitmap
// windows, sequence and frame editors, hue change editors, the tag's info window) stays open
// while each command that changes or frees records runs, and must show what the collection
// still holds once drawn again (SweepDependents). Every editor's tag gets an info window
// beside it while tags are renamed, rescanned and unloaded (SweepTagWindows). The terrain
// editor's strokes and fills are counted (its brush follows the pointer without OpenGL); a long
// run on it in which none changed the detail map fails.
// tools/explore-mutants.sh plants faults of these kinds and names the check that finds each.
//
// The class is written in parts, one concern to a file: Explorer.cpp (the run, its steps and
// the actions on each tag), ExploreSetup.cpp (the game folder and the shell), ExploreTrace.cpp
// (the trace and fault reports), ExploreProbe.cpp (round trips through one box),
// ExploreSaves.cpp (saves, save again, undo), ExploreQuit.cpp (closing and quitting, and their
// answers checked), ExploreSweep.cpp, ExploreDependents.cpp and ExploreTagWindows.cpp (the
// sweeps of windows that depend on a record or tag); ExploreSupport.h holds the helpers
// they share.
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "codex/Codex.h"
#include "gui/core/Font.h"
#include "tests/explore/RandomUser.h"
#include "terrain/ui/MeshEdit.h"
#include "tests/explore/TagChecks.h"

class TagEdit;

// A tag by group and id: entries are freed when their last copy goes (Reload Plugins Folder,
// Delete Tag, a rename), so the run keeps keys and looks entries up when it needs them.
using TagKey = std::pair<u32, u32>;

struct ExploreOptions {
    std::string target;  // a tag group code ("text", ".256") or a shell window ("browser", ...)
    u64 seed = 1;
    u32 actions = 1000;
    int verbose = 0;
    // The round trips through one box (Explorer::StartProbe): the fixed CI seeds and long
    // passes turn them on.
    bool roundTrips = false;
};

class Explorer {
public:
    explicit Explorer(const ExploreOptions& options);
    ~Explorer();
    // Runs the whole exploration; answers the number of invariant failures.
    int Run();

    // The targets Run knows: every group with a registered editor, then the shell windows.
    static std::vector<std::string> Targets();
    // The line that replays this run.
    std::string ReplayLine() const;
    // The last actions, oldest first (for a fault report).
    void PrintTrace(FILE* out) const;

private:
    static int StepHook();
    int Step();
    bool SetUpGame();
    void StartShell();
    void StopShell();
    void Fail(const std::string& what);
    void Note(const std::string& what);
    void RunActions(u32 count);
    void ReopenExplored(bool busy);
    void NoteUndoFloor();
    bool StartProbe();
    void FinishProbe();
    void RunScripted();
    void SettleModals();
    void CheckSaves();
    std::map<TagKey, TagState> SnapshotTags();
    // materialsAsSaved: a detail map's material entries are not compared.
    // Answers the files the save wrote.
    std::vector<std::string> CheckUnchangedSave(TagKey key, const std::map<TagKey, TagState>& before,
                                                const char* what, bool materialsAsSaved = false);
    void CheckSavedAgain(TagKey key, const std::vector<std::string>& paths);
    void ExploreTag(TagKey key, u32 actions);
    void OpenSideWindows(TagEdit* editor);
    void SweepCollection(class X256Edit* collection);
    void CheckCaptions(class X256SequenceEdit* edit, const std::string& after);
    void SweepDependents(class X256Edit* editor, TagKey key);
    void RedrawDependents(class X256Edit* editor);
    void CheckDependents(class X256Edit* editor, TagKey key, const std::string& after);
    void SweepTagWindows(TagKey key);
    void ExploreShellWindow(u32 actions);
    void CheckUndo(TagKey key, const std::map<TagKey, TagState>& opening, bool startedEmpty);
    void CloseEverything(bool randomAnswers);
    int CloseAllWindows();
    void Reopen();
    void CheckQuit();
    void BeginQuit();
    void FinishQuit();

    ExploreOptions options;
    RandomUser user;
    std::string root, game;
    std::unique_ptr<LocalFolderWatch> watch;
    std::deque<std::string> trace;
    std::vector<std::string> saveBoxes;  // answers given to "Save?" boxes since last cleared
    TagKey explored{0, 0};  // the tag whose editor the actions explore; group 0 for none
    std::map<TagKey, TagState> reopening;  // the tags when its editor last opened again
    bool exploredEditorClosed = false;     // its editor was closed since it last opened
    bool undoFloorMoved = false;   // its terrain editor started its history again since it opened
    bool materialsEdited = false;  // its terrain editor's materials changed since it opened
    const void* undoEditor = nullptr;  // the terrain editor openingMaterials are of (only compared)
    std::vector<u8> openingMaterials;
    // The brush's work in the explored terrain editors, for the summary: what the editor last
    // seen (only compared) had counted then, and the run's sums.
    const void* brushEditor = nullptr;
    MeshBrushCounts brushSeen{}, brushDone{};
    void CountBrushWork(const class MeshEdit* mesh);
    // An edit undone through the same box: a check box clicked twice, or characters typed at
    // the end of a text box and erased. The tags of the open editors must come out as they
    // went in: a box changes only what it shows, and shows the same again.
    struct Probe {
        Window* box = nullptr;
        bool checked = false;
        std::string text, what;
        std::map<TagEdit*, std::vector<u8>> before;
        u32 boxesAnswered = 0, dialogs = 0;
        bool emptied = false;  // a number field emptied and left rather than typed into
    };
    std::unique_ptr<Probe> probe;
    // A quit asked through the window's close request, its boxes answered at random: what was
    // open and edited before it, checked against the answers once its steps are done.
    struct Edited {
        TagKey key;
        std::string name;
        std::vector<u8> disk, edited;  // the tag's data as stored and as its editor would save it
        bool hasEdited = false;
        // What its editor would save as each "Save?" box asked: closing a window can end an
        // edit still open in a field (the box takes the focus), and Save stores it.
        std::vector<std::vector<u8>> asked;
    };
    struct Quit {
        std::vector<Window*> windows;  // the top-level windows open before (only compared)
        std::vector<Edited> modified;
        size_t firstBox = 0;  // where its answers start in boxLog
    };
    std::unique_ptr<Quit> quitting;
    std::vector<Edited>* closing = nullptr;  // the modified editors a quit or Close All asks about
    std::vector<Edited> ModifiedEditors();
    void CheckClosedEditors(const std::vector<Edited>& modified, size_t firstBox, const char* how);
    std::vector<std::pair<std::string, std::string>> boxLog;  // title and answer of every box
    u32 quitsAsked = 0, quitsDone = 0;
    u32 boxesAnswered = 0;  // message boxes answered so far
    u32 probesRun = 0, probesChecked = 0;
    std::map<std::string, u32> probesAbandoned;  // round trips not checked, by reason
    u32 actionsLeft = 0;
    u32 actionsRun = 0;
    u32 giveUps = 0;
    u32 stepDepth = 0;  // steps running, one inside another when a handler runs steps itself
    u32 failures = 0;
    bool forceCancel = false;   // boxes get their last button (while tidying up)
    bool forceDiscard = false;  // "Save?" boxes get Discard (closing for good)
    bool randomAnswers = false; // boxes get a random button although no actions are left
    bool confirmBoxes = false;  // boxes get their first button (a scripted command confirmed)
    bool started = false;
    Font* font = nullptr;
};
