#pragma once
// StructExplorer: the structure editor explored as a user works it, against a model of the
// record. The run writes its own tags (a 'unit' record of the definitions in
// explore_struct.xml, text tags, '.256' collections and a 'core' tag naming one), opens the
// record's editor behind the fake OS backend and sends a seeded user's keys and clicks: typing
// and editing (caret, selections, BackSpace, Delete) in fields and pickers, ticking boxes,
// Space, Tab, F11, clicks elsewhere, pastes; pickers' lists opened and looked through by the
// pointer, the wheel and the list keys, chosen from or left; the "More" sub-dialog, nested
// editors (two deep) ended by OK, Cancel and Escape, Add, Delete and Duplicate; Ctrl+S and
// Ctrl+W anywhere, the close box and the program's close request with each answer; and a world
// that changes meanwhile (tags and collections created, renamed, deleted, rewritten on disk or
// saved by the collection's editor).
//
// The oracle is the model of RecordModel.h, kept step by step as the user means each action
// (a typed entry name picks that entry, a click on a row picks that row, looking through a
// list chooses nothing, Cancel takes back what its editor did and no more, a value out of range
// is refused with its range, the user's last word on a member is what counts). After every
// action every control must show what the model says, in the model's words; the title has its
// "*" exactly while the record differs from the file, "Save?" comes exactly for a differing
// record, every save leaves the model's bytes in the file, nested editors bear the model's
// titles, and Tab, clicks and dialogs leave the keys where the model's tab ring says. The
// editor is only looked at as a user looks at it: texts, ticks, rows, the title, the boxes,
// the keys, the file; its control list only tells which control stands for which layout item.
//
// An action is a line of text (Act::Text), so that a run is replayed from its list alone;
// actions that do not apply where a replay has got to are skipped, and each skip is said.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Types.h"
#include "tests/explore/struct/RecordModel.h"

class Window;
class StructEditor;
class TagStructEdit;

namespace xstruct {

struct Act {
    std::string verb;    // see StructExplorer::Script
    int depth = 0;       // the editor: 0 the tag's, 1.. nested editors
    int item = -1;       // the layout item (listener)
    int arg = 0;         // a row, a button, an answer
    std::string text;    // typed or pasted text, a key's name
    std::string Text() const;
    static bool Parse(const std::string& line, Act* out);
};

// An action as the chooser offers it.
inline Act MakeAct(const char* verb, int depth = 0, int item = -1, int arg = 0, std::string text = "")
{
    Act a;
    a.verb = verb;
    a.depth = depth;
    a.item = item;
    a.arg = arg;
    a.text = std::move(text);
    return a;
}

struct RunOptions {
    u64 seed = 1;
    u32 actions = 400;
    bool replay = false;
    std::vector<Act> script;  // with replay: the actions, in order
    bool verbose = false;
    // Actions whose description holds one of these are not chosen (to explore past a fault
    // already known); "check:SIGNATURE" leaves out the check of that failure signature.
    std::vector<std::string> avoid;
    // A run of a parent's: each action is written here as it starts, so that the parent knows
    // the actions of a run that dies (a crash, a sanitizer's report) and can shrink them.
    std::string trail;
};

struct RunResult {
    bool failed = false;
    std::string failure;    // what differed
    std::string signature;  // the kind of failure, to recognise it in a shorter run
    std::vector<Act> done;  // the actions run, the failing one last
    std::vector<std::string> said;  // each one as the user would say it
    std::vector<std::string> skipped;  // replay: the actions that did not apply, with their place
    u32 boxes = 0, saves = 0, nested = 0, refusals = 0;
};

// Runs one exploration in this process (it needs a fresh one: the window system and the tag
// database are process-wide).
RunResult RunExploration(const RunOptions& options, const std::string& definitionsFile);

}  // namespace xstruct
