/*
 * Runs one exploration in a fresh copy of this program and reads back what it did, then shortens a
 * failing run's actions by replaying subsets. Run builds a shell command that passes the child a
 * temporary result path and sends its error output to a file. A child that reaches its end writes
 * the result file in WriteResult's format; one that dies leaves only a trail of action and words
 * pairs. The parent reads whichever exists, removes the files, and classifies the exit status and
 * error text with SignatureOfEnd. Shrink calls StillFails, which calls Run in replay mode, and
 * keeps a shorter list only when the same signature comes back.
 */
#include "tests/explore/struct/ChildRun.h"

#include <filesystem>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "tests/common/TestDirs.h"
#include "tests/common/ToolProcess.h"

namespace xstruct {

namespace {

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The result the child wrote at its end; false when there is none (the run died first).
bool ReadResult(const std::string& path, RunResult* r)
{
    std::ifstream in(path);
    std::string failed, actions;
    // All four leading lines must be there; a short or empty file from a child that died marks the
    // run as incomplete.
    if (!std::getline(in, failed) || !std::getline(in, r->signature) || !std::getline(in, r->failure) ||
        !std::getline(in, actions))
        return false;
    r->failed = failed == "1";
    r->done = SplitActs(actions);
    in >> r->boxes >> r->saves >> r->nested >> r->refusals;
    std::string said;
    // This getline takes the rest of the counters line, so the loop below starts at the first said
    // line.
    std::getline(in, said);
    while (std::getline(in, said)) r->said.push_back(said);
    return true;
}

// The actions a run that died had started: two lines each, the action and its words.
void ReadTrail(const std::string& path, RunResult* r)
{
    std::ifstream in(path);
    std::string line, said;
    // Reading stops at the first pair with a line missing or an action Act::Parse rejects, so a
    // half-written last pair is dropped.
    while (std::getline(in, line) && std::getline(in, said)) {
        Act a;
        if (!Act::Parse(line, &a)) break;
        r->done.push_back(a);
        r->said.push_back(said);
    }
}

// A sanitizer's summary line with each source path cut to its file name: the same fault
// reads the same from any checkout.
std::string ShortSummary(const std::string& line)
{
    std::stringstream in(line);
    std::string word, out;
    while (in >> word) {
        const size_t slash = word.rfind('/');
        // Example: "heap-buffer-overflow /src/gui/ListWindow.cpp:120 in Foo" becomes
        // "heap-buffer-overflow ListWindow.cpp:120 in Foo", with the words rejoined by single
        // spaces.
        out += (out.empty() ? "" : " ") + (slash == std::string::npos ? word : word.substr(slash + 1));
    }
    return out;
}

std::string DescribeEnd(const std::string& signature, int status)
{
    if (signature == "leak") return "LeakSanitizer found memory leaked when the run ended";
    if (signature == "start") return "the run could not be started";
    if (signature.compare(0, 7, "signal ") == 0) return "the run died of " + signature;
    if (signature.compare(0, 5, "exit ") == 0) return "the run ended with status " + std::to_string(status);
    return "the run ended with a sanitizer's report: " + signature;
}

}  // namespace

std::string JoinActs(const std::vector<Act>& acts)
{
    std::string s;
    // Actions are joined with ';' for SplitActs, which drops any part that Act::Parse rejects.
    for (const Act& a : acts) s += (s.empty() ? "" : ";") + a.Text();
    return s;
}

std::vector<Act> SplitActs(const std::string& line)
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

void WriteResult(const RunResult& r, const std::string& path)
{
    std::ofstream out(path);
    out << (r.failed ? 1 : 0) << "\n" << r.signature << "\n" << r.failure << "\n" << JoinActs(r.done) << "\n";
    out << r.boxes << " " << r.saves << " " << r.nested << " " << r.refusals << "\n";
    for (const std::string& said : r.said) out << said << "\n";
}

std::string SignatureOfEnd(int status, const std::string& errors)
{
    // A negative status means the shell could not run the command at all.
    if (status < 0) return "start";
    // A leak report is named "leak" before any SUMMARY line is looked at.
    if (errors.find("ERROR: LeakSanitizer") != std::string::npos) return "leak";
    const size_t summary = errors.find("SUMMARY: ");
    if (summary != std::string::npos) {
        // 9 is the length of "SUMMARY: "; with no newline after it, find gives npos and substr
        // takes the rest of the text.
        const size_t from = summary + 9;
        return ShortSummary(errors.substr(from, errors.find('\n', from) - from));
    }
    // A status of 128+n means the child was killed by signal n; for example, 139 gives "signal
    // 11".
    if (status >= 128) return "signal " + std::to_string(status - 128);
    if (status != 0) return "exit " + std::to_string(status);
    return "";
}

RunResult ChildRun::Run(const RunOptions& options, std::string* errors) const
{
    RunResult r;
    // mkstemp fills in the X's and creates the file, and only its name is kept, so the descriptor
    // is closed at once. The trail and error files share that name with a suffix.
    char path[] = "/tmp/tavik-explore-struct-result-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0) {
        r.failed = true;
        r.signature = "start";
        r.failure = "no file for the run's result";
        return r;
    }
    close(fd);
    const std::string result = path, trail = result + ".trail", err = result + ".err";
    // Flushing first makes the parent's buffered output appear before anything the child writes.
    fflush(stdout);
    fflush(stderr);
    // Under the emulator the parent runs under: a 32-bit build's copy started by the shell
    // alone runs natively where the machine can, and nowhere where it cannot.
    std::string command = *TestEmulator() ? ShellQuote(TestEmulator()) + " " : "";
    command += ShellQuote(self) + " --result " + ShellQuote(result) + " --seed " + std::to_string(options.seed) +
               " --actions " + std::to_string(options.actions);
    if (options.replay) command += " --replay " + ShellQuote(JoinActs(options.script));
    for (const std::string& a : options.avoid) command += " --avoid " + ShellQuote(a);
    if (options.verbose) command += " --verbose";
    command += " 2>" + ShellQuote(err);
    const int status = RunShell(command, false).status;
    const bool complete = ReadResult(result, &r);
    // The trail is read only when there is no result; it lists the actions the child had started
    // before it died.
    if (!complete) ReadTrail(trail, &r);
    const std::string text = ReadFile(err);
    unlink(result.c_str());
    unlink(trail.c_str());
    unlink(err.c_str());
    std::error_code ec;
    std::filesystem::remove_all(trail + ".game", ec);
    if (errors) *errors = text;
    const std::string end = SignatureOfEnd(status, text);
    // A missing result takes its failure from the end, or "no result". A passing result with a bad
    // end takes the end as its failure. A failed result with a bad end gets the end appended.
    if (!complete) {
        r.failed = true;
        r.signature = end.empty() ? "no result" : end;
        r.failure = end.empty() ? "the run ended without a result" : DescribeEnd(end, status);
    } else if (!end.empty() && !r.failed) {
        r.failed = true;
        r.signature = end;
        r.failure = DescribeEnd(end, status);
    } else if (!end.empty()) {
        r.failure += " (then " + DescribeEnd(end, status) + ")";
    }
    return r;
}

bool ChildRun::StillFails(const std::vector<Act>& acts, const std::string& signature, RunResult* out) const
{
    RunOptions o;
    o.replay = true;
    o.script = acts;
    const RunResult r = Run(o);
    // The same signature is required, so shrinking cannot drift to a different fault.
    if (!r.failed || r.signature != signature) return false;
    *out = r;
    return true;
}

std::vector<Act> ChildRun::Shrink(std::vector<Act> acts, const std::string& signature, RunResult* last,
                                  u32* replays) const
{
    *replays = 0;
    // With 8 actions, chunks of 4, 2 and 1 are tried. After a successful removal, start stays
    // where it is because the next chunk has slid into its place. Lists shorter than 2 try
    // nothing.
    for (size_t chunk = acts.size() / 2; chunk >= 1; chunk /= 2) {
        for (size_t start = 0; start < acts.size();) {
            std::vector<Act> fewer = acts;
            fewer.erase(fewer.begin() + long(start), fewer.begin() + long(std::min(acts.size(), start + chunk)));
            RunResult r;
            // An empty list is neither replayed nor counted.
            if (!fewer.empty()) ++*replays;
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

}  // namespace xstruct
