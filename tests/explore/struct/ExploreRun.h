#pragma once
// ExploreRun: one structure exploration (StructExplorer.h), in parts: StructExplorer.cpp (the
// run, its step hook and boxes), ExploreActions.cpp (choosing and scripting actions),
// ExploreLists.cpp (pickers' lists: pointer, wheel, list keys, erased and nameless text),
// ExploreKeys.cpp (editing keys in fields and pickers' fields), ExploreWorldChanges.cpp (tags
// and collections changing while the editor is open), ExploreComplete.cpp (an action done: what
// it means, the boxes it must bring), ExploreModel.cpp (the rules it applies to the model),
// ExploreRing.cpp (where Tab, clicks and dialogs leave the keys), ExploreChecks.cpp (the
// controls, the title and the file against the model); ExploreWorld.cpp writes the tags and
// RecordModel.cpp reads definitions and records.
#include <cstdio>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "gui/Window.h"
#include "tests/explore/RandomUser.h"
#include "tests/explore/struct/ExploreWorld.h"
#include "tests/explore/struct/StructExplorer.h"
#include "tests/gui/MessageBoxSupport.h"

class ComboBox;
class WindowWatch;
class MessageBoxWindow;
class StructEditor;
class SubStructArrayEdit;
class TagStructEdit;
class TextBox;
struct Font;

namespace xstruct {

// What a field shows as the model sees it: the stored value (any text that types back to it),
// or, once typed, the user's own text, kept as it is while it types back to the stored value or
// stands for a value the element has not taken (typed out of its range, or no value yet).
struct FieldState {
    bool literal = false;
    bool pending = false;  // the text was typed and not stored (no value, or out of range)
    std::string text;
    u32 heldRaw = 0;  // the element's bits when the field took the focus: what no value stands for
};

enum class Control { None, IntField, NumberField, BitBox, EnumPicker, TagPicker, SequencePicker, Button, Array };

// A stop of the tab ring: a layout item's control (part 0; an array's list), an array's
// Add, Delete or Duplicate (parts 1 to 3), or with item -1 the dialog's More, OK, Cancel
// (parts 4 to 6). Item -2: no stop of the dialog in front.
struct Stop {
    int item = -2;
    int part = 0;
    bool operator==(const Stop& o) const { return item == o.item && part == o.part; }
};

// An editor open on the record: the tag's own (depth 0) or a nested one on one element.
struct Frame {
    const Def* def = nullptr;
    const Layout* layout = nullptr;
    Scope scope;
    StructEditor* editor = nullptr;
    std::shared_ptr<WindowWatch> watch;  // whether the editor still lives (closed ones are deleted)
    std::vector<FieldState> fields;  // by layout item
    // What Cancel gives back: the record and the fields of the editors below as they opened.
    std::vector<u8> backupBytes;
    std::vector<std::vector<FieldState>> backupFields;
    // Arrays: the element whose row is selected (-1 none, -2 not known to the user).
    std::map<int, int> selection;
    // A nested editor opened on an array's row: that array and element, which stay selected.
    int openedItem = -1, openedElement = -1;
    // Its title: a button's text, the row's text, or "<element definition> #<number>" for an
    // element Add or Duplicate makes.
    std::string title;
    // The stop of the editor below that opened it: the keys go back there when it ends.
    Stop opener;
};

// The user's view of the screen at one moment.
struct Observation {
    int focusDepth = -1, focusItem = -1;  // the control holding the keys
    bool focusInNotes = false;
    bool focusInList = false;  // the focused control is an array and its list has the keys
    int expandedDepth = -1, expandedItem = -1;  // a picker whose list is open
    bool subDialog = false;
    int nested = 0;  // nested editors open
    std::string title;
    std::string focusText;  // the focused field's text
    std::string expandedText;  // the open picker's field
    std::map<int, int> arraySelection;  // arrays of the editor in front: the row selected
};

// A picker's open list as the model sees it. Moving through it (keys, pointer, wheel) is
// looking: a row is stored when the user chooses it (a click on it, Enter or Tab on the row
// the keys or the pointer moved the list to, a name typed); Escape and a click outside close
// it storing nothing.
struct ListView {
    bool open = false;
    int depth = -1, item = -1;
    int highlight = -1;      // the row the keys reached, by its place among the entries
    bool keysMoved = false;  // the keys or the pointer moved it since the list opened
    bool looked = false;     // the wheel turned over the list: which row is current is the product's
    bool nameless = false;   // the picker's text names no entry (erased, or typed to match none)
};

class ExploreRun {
public:
    explicit ExploreRun(const RunOptions& options);
    ~ExploreRun();
    bool SetUp(const std::string& definitionsFile);
    int Step();
    static int Hook();

    RunResult result;
    bool failed = false;
    bool stopping = false;
    bool tidying = false;  // the run's own last actions (Finish): no planted fault applies

private:
    friend RunResult RunExploration(const RunOptions&, const std::string&);
    bool OpenEditor();
    void OpenNotes();
    bool Restart();
    bool Idle() const;
    void NextAction();
    void Finish();
    bool TidyAction(Act* a);
    void NoteBox();
    void AnswerBox(MessageBoxWindow* box);
    void Fail(const std::string& signature, const std::string& what);
    static std::string Plant(const std::string& kind);
    void Planted(const Act& a);

    // Actions (ExploreActions.cpp).
    Act Choose();
    bool Script(const Act& a);
    std::string Describe(const Act& a) const;
    void Tap(int key, bool shift = false, bool ctrl = false);
    void ClickAt(Point p, bool twice = false);
    static Point Center(Window* w);
    Window* ControlOf(int depth, int item) const;
    std::string PickerEntryText(int depth, int item, std::string* typed);
    // `keep`: a value a range that does not hold 0 lets through while typing (kept unstored).
    std::string FieldText(bool keep = false);

    // The model (ExploreModel.cpp).
    void PushFrame(const Def* def, u32 base, StructEditor* editor, const Scope& outer);
    void Complete(const Act& a);
    Control KindOf(int depth, int item) const;
    Place PlaceOf(int depth, int item) const;
    u32 ElementAt(int depth, int item) const;  // the element's byte offset in the record
    bool IsKept(int depth, int item) const;
    bool KeptOutOfRange(int depth, int item, std::string* range);
    void FocusGained(const Observation& o);
    // A field losing the keys: by the user (a click, Tab) a value out of range is refused, by
    // the program it is kept; answers false when refused.
    bool LeaveField(int depth, int item, bool byUser, const Act& a);
    bool FinishFields(int depth, int subDialog, bool all, const Act& a);
    // `edited`: the keys edited the text (EditedText is what they leave) rather than replaced it.
    void Typed(int depth, int item, const std::string& typed, const Act& a, bool paste, const std::string* edited = nullptr);
    void ApplyText(int depth, int item, const std::string& text);
    void PickerTyped(int depth, int item, const std::string& typed);
    int FindTyped(int depth, int item, const std::string& text, int cur) const;
    void Choose(int depth, int item, u32 value);
    void AfterStore(const std::vector<u8>& was, int depth, int item);
    void Saved(const Act& a);
    void ExpectBox(const std::string& title, const std::string& contains);
    bool ExpectedBoxesSeen(const Act& a);
    std::vector<std::pair<u32, std::string>> EntriesOf(int depth, int item) const;
    u32 ShownEntry(int depth, int item) const;
    std::vector<std::pair<u32, std::string>> RowsOf(int depth, int item) const;
    u32 CountInUse(int depth, int item) const;
    void RangeText(int depth, int item, std::string* lo, std::string* hi) const;

    // Checks (ExploreChecks.cpp).
    Observation Observe() const;
    bool CheckAll(const std::string& after);
    bool CheckControl(int depth, int item, std::string* what);
    bool CheckFile(const std::string& after);
    std::vector<u8> FileData() const;
    bool Checks(const std::string& signature) const;

    RunOptions options;
    ExploreRandom random;
    Definitions defs;
    World world;
    Record record;
    std::vector<u8> file;  // the tag's data as saved
    std::vector<Frame> frames;
    bool subDialogOpen = false;
    TagStructEdit* tagEditor = nullptr;
    TextBox* notes = nullptr;
    Font* font = nullptr;
    std::string root;
    bool started = false;
    std::unique_ptr<Act> current;
    Observation before;
    std::vector<mbtest::SeenBox> boxes;  // every box opened during the current action
    // The boxes already in `boxes`, watched: one that closes frees its address for the next.
    std::vector<std::pair<MessageBoxWindow*, std::shared_ptr<WindowWatch>>> boxesNoted;
    FILE* trail = nullptr;  // RunOptions::trail, open
    struct Expected {
        std::string title, contains;
    };
    std::vector<Expected> expected;
    size_t next = 0;  // replay: the next action of the script
    u32 actionsRun = 0;
    u32 tidies = 0;
    bool finalSaved = false;
    bool clickMovesFocus = false;
    std::vector<Window*> focusTrail;
    std::vector<std::string> textTrail;  // typing: the field's text at each step  // a tour of Tabs: where the keys were at each step (compared only)  // the action's click lands on a control that takes the keys
    std::vector<std::string> boxTexts;  // the focused field's text whenever a box came during typing
    std::string pickerTyped;  // the text typed into the picker whose list is open
    ListView list;
    std::shared_ptr<WindowWatch> notesWatch;
    // The program's close request: pending while a nested editor is open (it asks once they
    // end), the answers the user gives to the quit question (0 Quit, 1 Don't Quit, 2 Escape)
    // and to "Save?" after it (0 Save, 1 Discard, 2 Cancel, 3 Escape).
    bool quitPending = false, quitAsked = false;
    int quitAnswer = 0, quitSave = 0;
    bool EndQuit(const Act& a);
    bool QuitStillComing() const;
    int quitGrace = 0;

    // The world changing (ExploreWorldChanges.cpp).
    Act ChooseWorldChange();
    bool ScriptWorld(const Act& a);
    std::string DescribeWorld(const Act& a) const;
    bool SaveByCollectionEditor(const std::string& op, u32 id, std::istream& in);
    std::map<std::pair<int, int>, std::vector<std::pair<u32, std::string>>> worldRowsBefore;

    // The list repertoire (ExploreLists.cpp).
    void OfferListActions(const Observation& o, const std::function<void(u32, Act)>& offer);
    bool ScriptList(const Act& a);
    bool CompleteList(const Act& a, const Observation& after);
    void OpenList(int depth, int item);
    void CloseList();
    void LeaveNameless();
    int EntryIndex(int depth, int item, u32 value) const;
    std::string JunkText(int depth, int item);
    bool BlankPoint(Point* p) const;

    // The tab ring (ExploreRing.cpp).
    bool RowSelected(int depth, int item) const;
    int SelectedRow(int depth, int item) const;
    std::vector<Stop> Ring() const;
    Stop StopOfFocus() const;
    Stop StopOf(Window* focus) const;
    std::string StopName(const Stop& s) const;
    bool CheckTab(const Stop& from, bool back, const std::string& after);
    bool CheckKeysBack(const Stop& opener, const std::string& after);
    Stop pendingOpener;  // the stop a nested editor opened by this action came from
    Stop beforeStop;

    // Editing keys in fields (ExploreKeys.cpp).
    bool OpenListRowPoint(u32 row, Point* at);
    std::string RandomEditKeys(const u32 (&limits)[5], const std::function<std::string(u32 roll)>& character,
                               bool lettersOnly);
    std::string EditKeys(bool integer);
    bool ScriptEdit(const std::string& keys);
    std::string EditedText(const std::string& from, const std::string& keys, bool integer) const;
    std::string EditedText(const std::string& from, const std::vector<std::string>& keys, bool integer, bool freeText,
                           std::vector<std::string>* steps) const;
    std::string PickerEditKeys(const std::string& shown);
    std::string PickerEdited(int depth, int item, const std::string& from, const std::string& keys);
    std::string pickerEditFrom;  // the picker's field before its keys
    std::string TypedText(const std::string& from, const std::string& typed, bool integer) const;
    bool KeysTaken(const std::string& from, const std::string& keys, bool integer, const std::string& verb) const;
};

}  // namespace xstruct
