// explore_struct: the structure editor explored as a user works it, against a model of the
// record (tests/explore/struct/StructExplorer.h). Each run happens in a child process (the
// window system and the tag database are process-wide); a run that fails is shrunk to the
// shortest list of its actions that still fails the same way, replaying subsets from a fresh
// start, and printed with the line that replays it.
//
//   explore_struct [--seed N] [--actions K] [--runs R] [--no-shrink] [--avoid TEXT]... [--verbose]
//   explore_struct --replay 'action;action;...' [--verbose]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TestDirs.h"
#include "tests/common/ToolProcess.h"
#include "tests/explore/struct/StructExplorer.h"


using namespace xstruct;

namespace {

const std::string kDefinitions = std::string(TestBinaryDir()) + "/explore-struct/explore_struct.xml";

std::string Join(const std::vector<Act>& acts)
{
    std::string s;
    for (const Act& a : acts) s += (s.empty() ? "" : ";") + a.Text();
    return s;
}

std::vector<Act> Split(const std::string& line)
{
    std::vector<Act> out;
    std::stringstream in(line);
    std::string part;
    while (std::getline(in, part, ';')) {
        Act a;
        if (Act::Parse(part, &a)) out.push_back(a);
    }
    return out;
}

std::string g_self;  // this program, as started

// Writes a run's result where the parent reads it: the signature, the failure, the actions
// run, the counts and what each action said.
void WriteResult(const RunResult& r, const char* path)
{
    std::ofstream out(path);
    out << (r.failed ? 1 : 0) << "\n" << r.signature << "\n" << r.failure << "\n" << Join(r.done) << "\n";
    out << r.boxes << " " << r.saves << " " << r.nested << " " << r.refusals << "\n";
    for (const std::string& said : r.said) out << said << "\n";
}

// Runs in a fresh copy of this program, started through the tool helper (a process forked
// before any thread: a test program never forks itself); the result comes back through a file.
RunResult RunApart(const RunOptions& options)
{
    char path[] = "/tmp/tavik-explore-struct-result-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) return RunResult();
    close(fd);
    fflush(stdout);
    fflush(stderr);
    std::string command = ShellQuote(g_self) + " --result " + ShellQuote(path) + " --seed " +
                          std::to_string(options.seed) + " --actions " + std::to_string(options.actions);
    if (options.replay) command += " --replay " + ShellQuote(Join(options.script));
    for (const std::string& a : options.avoid) command += " --avoid " + ShellQuote(a);
    if (options.verbose) command += " --verbose";
    const int status = RunShell(command, false).status;
    RunResult r;
    std::ifstream in(path);
    std::string failed, actions;
    if (!std::getline(in, failed) || !std::getline(in, r.signature) || !std::getline(in, r.failure) ||
        !std::getline(in, actions)) {
        r.failed = true;
        r.signature = "crash";
        r.failure = "the run ended without a result (exit status " + std::to_string(status) + ")";
    } else {
        r.failed = failed == "1";
        r.done = Split(actions);
        in >> r.boxes >> r.saves >> r.nested >> r.refusals;
        std::string said;
        std::getline(in, said);
        while (std::getline(in, said)) r.said.push_back(said);
    }
    unlink(path);
    if (status > 0 && status < 128 && !r.failed) {
        r.failed = true;
        r.signature = "exit";
        r.failure = "the run ended with status " + std::to_string(status);
    }
    if (status >= 128) {
        r.failed = true;
        r.signature = "crash";
        r.failure = "the run died of signal " + std::to_string(status - 128);
    }
    return r;
}

bool StillFails(const std::vector<Act>& acts, const std::string& signature, RunResult* out)
{
    RunOptions o;
    o.replay = true;
    o.script = acts;
    const RunResult r = RunApart(o);
    if (!r.failed || r.signature != signature) return false;
    *out = r;
    return true;
}

// Removes chunks of actions, halving the chunk while nothing more can go, then single ones,
// keeping every removal after which the run still fails the same way.
std::vector<Act> Shrink(std::vector<Act> acts, const std::string& signature, RunResult* last)
{
    for (size_t chunk = acts.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < acts.size();) {
            std::vector<Act> fewer = acts;
            fewer.erase(fewer.begin() + long(start), fewer.begin() + long(std::min(acts.size(), start + chunk)));
            RunResult r;
            if (!fewer.empty() && StillFails(fewer, signature, &r)) {
                acts = r.done;  // the actions it ran: skipped ones are gone too
                *last = r;
            } else {
                start += chunk;
            }
        }
        if (chunk == 1) break;
    }
    return acts;
}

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
    g_self = argv[0];
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool value = i + 1 < argc;
        if (a == "--seed" && value) options.seed = strtoull(argv[++i], nullptr, 0);
        else if (a == "--actions" && value) options.actions = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--runs" && value) runs = u32(strtoul(argv[++i], nullptr, 0));
        else if (a == "--replay" && value) {
            options.replay = true;
            options.script = Split(argv[++i]);
        } else if (a == "--no-shrink") shrink = false;
        else if (a == "--avoid" && value) options.avoid.push_back(argv[++i]);
        else if (a == "--verbose" || a == "-v") options.verbose = true;
        else if (a == "--result" && value) result = argv[++i];
        else return Usage();
    }
    if (result) {
        WriteResult(RunExploration(options, kDefinitions), result);
        // Ends as the run left the process: what the window system and the database hold is
        // the parent's business no more (and no leak check of a run cut short).
        fflush(stdout);
        fflush(stderr);
        _exit(0);
    }
    if (options.replay) {
        const RunResult r = RunExploration(options, kDefinitions);
        printf("explore_struct: replayed %zu actions: %s\n", r.done.size(), r.failed ? r.failure.c_str() : "no fault");
        return r.failed ? 1 : 0;
    }
    int failures = 0;
    for (u32 k = 0; k < runs; ++k) {
        RunOptions o = options;
        o.seed = options.seed + k;
        printf("explore_struct --seed %llu --actions %u\n", static_cast<unsigned long long>(o.seed), o.actions);
        fflush(stdout);
        RunResult r = RunApart(o);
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
        // The first failure is shrunk; later ones print their seed only, so that a run of many
        // seeds on a broken build ends in time.
        if (shrink && failures > 1) {
            printf("explore_struct: (not shrunk: %s --seed %llu --actions %u shrinks it)\n", argv[0],
                   static_cast<unsigned long long>(o.seed), o.actions);
            continue;
        }
        if (shrink && r.signature != "crash") {
            acts = Shrink(acts, r.signature, &last);
            printf("explore_struct: shortest: %zu actions: %s\n", acts.size(), last.failure.c_str());
        }
        for (size_t i = 0; i < acts.size(); ++i)
            printf("    %-28s %s\n", acts[i].Text().c_str(), i < last.said.size() ? last.said[i].c_str() : "");
        printf("replay: %s --replay '%s'\n", argv[0], Join(acts).c_str());
        fflush(stdout);
    }
    return failures ? 1 : 0;
}
