#pragma once
// StructExplorer: the structure editor explored as a user works it, against a model of the
// record. The run writes its own tags (a 'unit' record of the definitions in
// explore_struct.xml, text tags, '.256' collections and a 'core' tag naming one), opens the
// record's editor behind the fake OS backend and sends a seeded user's keys and clicks: typing
// into fields and pickers, ticking boxes, Tab, F11, clicks elsewhere, pastes, the "More"
// sub-dialog, nested editors ended by OK, Cancel and Escape, Add, Delete and Duplicate,
// Ctrl+S and closing with each answer of "Save?".
//
// The oracle is the model of RecordModel.h, kept step by step as the user means each action
// (a typed entry name picks that entry, a click on a row picks that row, Cancel takes back what
// its editor did and no more, a value out of range is refused with its range, the user's last
// word on a member is what counts). After every action every control must show what the model
// says, the title its "*" whenever the record differs from the file, a close of a differing
// record must ask "Save?", and every save must leave the model's bytes in the file. The editor
// is only looked at as a user looks at it: texts, ticks, rows, the title, the boxes, the file;
// its listener list only tells which control stands for which layout item.
//
// An action is a line of text (Act::Text), so that a run is replayed from its list alone;
// actions that do not apply where a replay has got to are skipped.
#include <memory>
#include <string>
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

struct RunOptions {
    u64 seed = 1;
    u32 actions = 400;
    bool replay = false;
    std::vector<Act> script;  // with replay: the actions, in order
    bool verbose = false;
    // Actions whose description holds one of these are not chosen (to explore past a fault
    // already known); "check:SIGNATURE" leaves out the check of that failure signature.
    std::vector<std::string> avoid;
};

struct RunResult {
    bool failed = false;
    std::string failure;    // what differed
    std::string signature;  // the kind of failure, to recognise it in a shorter run
    std::vector<Act> done;  // the actions run, the failing one last
    std::vector<std::string> said;  // each one as the user would say it
    u32 boxes = 0, saves = 0, nested = 0, refusals = 0;
};

// Runs one exploration in this process (it needs a fresh one: the window system and the tag
// database are process-wide).
RunResult RunExploration(const RunOptions& options, const std::string& definitionsFile);

}  // namespace xstruct
