/*
 * Keeps a rolling trace of recent notes, each prefixed with the action count. When a fault is
 * reported, it prints the trace with a command line that replays the run.
 */
#include "tests/explore/Explorer.h"

#include <cstdio>

std::string Explorer::ReplayLine() const
{
    return "explore --editor '" + options.target + "' --seed " + std::to_string(options.seed) + " --actions " +
           std::to_string(options.actions) + (options.roundTrips ? " --round-trips" : "");
}

void Explorer::PrintTrace(FILE* out) const
{
    fprintf(out, "explore: the last %zu actions of %s:\n", trace.size(), ReplayLine().c_str());
    for (const std::string& t : trace) fprintf(out, "    %s\n", t.c_str());
    fflush(out);
}

void Explorer::Note(const std::string& what)
{
    const std::string line = std::to_string(actionsRun) + ": " + what;
    if (options.verbose) fprintf(stderr, "%s\n", line.c_str());
    trace.push_back(line);
    // Only the last 40 lines are kept; the oldest is dropped first.
    if (trace.size() > 40) trace.pop_front();
}

void Explorer::Fail(const std::string& what)
{
    ++failures;
    fprintf(stderr, "explore: FAULT after %u actions: %s\n", actionsRun, what.c_str());
    PrintTrace(stderr);
}
