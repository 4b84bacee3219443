#pragma once
// ChildRun: one structure exploration run in a fresh copy of this program (the window system
// and the tag database are process-wide), and the shrinking of a failed run's actions by
// replaying subsets in fresh copies.
//
// The copy is started through the tests' tool helper, under the build's emulator when there is
// one. It writes its actions to a trail file as it goes and its result to a file at its end; it
// then leaves main as any program does, so that the sanitizers' leak check runs. Its error
// output is kept apart: a run that dies (by a signal, a sanitizer's report, a leak at exit) is a
// failure too, with a signature from that report, and its actions are those of its trail.
#include <string>
#include <vector>

#include "tests/explore/struct/StructExplorer.h"

namespace xstruct {

std::string JoinActs(const std::vector<Act>& acts);
std::vector<Act> SplitActs(const std::string& line);

// The child's side: the result of its run, where the parent reads it.
void WriteResult(const RunResult& r, const std::string& path);

// The kind of failure of a run that ended without a result of its own, or with a status that
// is not 0: a leak, a sanitizer's summary (source paths cut to file names), a signal or an
// exit code. Empty for a run that ended well.
std::string SignatureOfEnd(int status, const std::string& errors);

class ChildRun {
public:
    // self: this program as started; it runs again with --result.
    explicit ChildRun(const std::string& self) : self(self) {}

    // Runs options in a fresh copy; *errors (when given) gets what it wrote to its error
    // output.
    RunResult Run(const RunOptions& options, std::string* errors = nullptr) const;

    // Shortens acts while a replay of them still fails with `signature`: chunks of actions
    // are removed, the chunk halved while nothing more can go, down to single ones. *last is
    // the result of the shortest replay that failed (unchanged when nothing could go);
    // *replays counts the replays run.
    std::vector<Act> Shrink(std::vector<Act> acts, const std::string& signature, RunResult* last, u32* replays) const;

private:
    bool StillFails(const std::vector<Act>& acts, const std::string& signature, RunResult* out) const;

    std::string self;
};

}  // namespace xstruct
