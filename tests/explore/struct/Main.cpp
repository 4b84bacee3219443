// explore_struct: the structure editor explored as a user works it, against a model of the
// record (tests/explore/struct/StructExplorer.h). Each run happens in a child process (the
// window system and the tag database are process-wide; ChildRun.h); a run that fails, or dies,
// is shrunk to the shortest list of its actions that still fails the same way, replaying
// subsets from a fresh start, and printed with the line that replays it: each kind of failure
// of a batch once, at its first seed.
//
//   explore_struct [--seed N] [--actions K] [--runs R] [--no-shrink] [--avoid TEXT]... [--verbose]
//   explore_struct --replay 'action;action;...' [--verbose]
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "tests/common/TestDirs.h"
#include "tests/explore/struct/ChildRun.h"
#include "tests/explore/struct/StructExplorer.h"


using namespace xstruct;

namespace {

const std::string kDefinitions = std::string(TestBinaryDir()) + "/explore-struct/explore_struct.xml";

int Usage()
{
    fprintf(stderr, "usage: explore_struct [--seed N] [--actions K] [--runs R] [--no-shrink] [--avoid TEXT]... [--verbose]\n"
                    "       explore_struct --replay 'action;action;...' [--verbose]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    RunOptions options;
    u32 runs = 1;
    bool shrink = true;
    const char* result = nullptr;  // a run of a parent's: where its result goes
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--seed" && value) options.seed = strtoull(argv[++i], nullptr, 0);
        else if (a == "--actions" && value) options.actions = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--runs" && value) runs = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--replay" && value) {
            options.replay = true;
            options.script = SplitActs(argv[++i]);
        } else if (a == "--no-shrink") shrink = false;
        else if (a == "--avoid" && value) options.avoid.push_back(argv[++i]);
        else if (a == "--verbose" || a == "-v") options.verbose = true;
        else if (a == "--result" && value) result = argv[++i];
        else return Usage();
    }
    if (result) {
        options.trail = std::string(result) + ".trail";
        WriteResult(RunExploration(options, kDefinitions), result);
        // The run has taken down what it set up: main is left as any program leaves it, so
        // that the leak check runs and a leak fails the run (ChildRun.h).
        return 0;
    }
    if (options.replay) {
        const RunResult r = RunExploration(options, kDefinitions);
        printf("explore_struct: replayed %zu actions", r.done.size());
        if (!r.skipped.empty()) printf(" (%zu skipped as not applying: see above)", r.skipped.size());
        printf(": %s\n", r.failed ? r.failure.c_str() : "no fault");
        return r.failed ? 1 : 0;
    }
    const ChildRun child(argv[0]);
    int failures = 0;
    // Each kind of failure is shrunk once, at its first seed: a later seed failing the same
    // way would cost the same time to say what is already said.
    std::map<std::string, u64> shrunk;
    for (u32 k = 0; k < runs; ++k) {
        RunOptions o = options;
        o.seed = options.seed + k;
        printf("explore_struct --seed %llu --actions %u\n", static_cast<unsigned long long>(o.seed), o.actions);
        fflush(stdout);
        std::string errors;
        RunResult r = child.Run(o, &errors);
        // What the run wrote to its error output (its verbose trace, a sanitizer's report).
        fputs(errors.c_str(), stderr);
        if (!r.failed) {
            printf("explore_struct: seed %llu: %zu actions, %u boxes, %u saves, %u nested editors, %u refusals: no fault\n",
                   static_cast<unsigned long long>(o.seed), r.done.size(), r.boxes, r.saves, r.nested, r.refusals);
            continue;
        }
        ++failures;
        printf("explore_struct: FAULT in seed %llu after %zu actions [%s]: %s\n",
               static_cast<unsigned long long>(o.seed), r.done.size(), r.signature.c_str(), r.failure.c_str());
        std::vector<Act> acts = r.done;
        RunResult last = r;
        const auto same = shrunk.find(r.signature);
        if (shrink && same != shrunk.end()) {
            printf("explore_struct: (not shrunk: the same kind of failure as seed %llu; %s --seed %llu --actions %u shrinks it)\n",
                   static_cast<unsigned long long>(same->second), argv[0], static_cast<unsigned long long>(o.seed),
                   o.actions);
            continue;
        }
        if (shrink) {
            shrunk[r.signature] = o.seed;
            u32 replays = 0;
            acts = child.Shrink(acts, r.signature, &last, &replays);
            printf("explore_struct: shortest: %zu actions (%u replays): %s\n", acts.size(), replays, last.failure.c_str());
        }
        for (size_t i = 0; i < acts.size(); ++i)
            printf("    %-28s %s\n", acts[i].Text().c_str(), i < last.said.size() ? last.said[i].c_str() : "");
        printf("replay: %s --replay '%s'\n", argv[0], JoinActs(acts).c_str());
        fflush(stdout);
    }
    return failures ? 1 : 0;
}
