/*
 * Forks a helper process before main, while the program still has one thread, and keeps one end of
 * a socket pair to it. RunShell sends each command over that socket with the caller's working
 * folder and full environment; the helper installs both, runs the command with popen or system,
 * and answers with the status and any captured output. A mutex keeps one request and answer at a
 * time on the shared socket. Once the helper cannot be reached, the socket is closed and later
 * calls answer status -1 at once.
 */
#include "tests/common/ToolProcess.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

extern char** environ;

namespace {

// The test program's end of the socket to the helper; -1 when the helper could not be started.
int gToolSocket = -1;
// Held for a whole request and its answer, so the messages of two threads never interleave on the
// socket.
std::mutex gToolMutex;

bool SendAll(int fd, const void* data, size_t size)
{
    const char* p = static_cast<const char*>(data);
    while (size) {
        // MSG_NOSIGNAL makes a helper that is gone give an error instead of a SIGPIPE that would
        // end the test program.
        ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool ReadAll(int fd, void* data, size_t size)
{
    char* p = static_cast<char*>(data);
    while (size) {
        ssize_t n = read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

bool SendString(int fd, const std::string& s)
{
    // Strings go as a 32-bit length, then the bytes, in the byte order both ends of this machine
    // share.
    uint32_t n = uint32_t(s.size());
    return SendAll(fd, &n, sizeof n) && SendAll(fd, s.data(), s.size());
}

bool ReadString(int fd, std::string& s)
{
    uint32_t n;
    if (!ReadAll(fd, &n, sizeof n)) return false;
    s.resize(n);
    return ReadAll(fd, &s[0], n);
}

int StatusOf(int waitStatus)
{
    if (waitStatus == -1) return -1;
    if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
    // A command ended by SIGKILL (9), for example, gives 137, as a shell reports it.
    if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
    return -1;
}

// One request: working folder, environment (count, then entries), command, capture flag.
// One answer: status, then the captured output.
[[noreturn]] void ServeRequests(int fd)
{
    for (;;) {
        std::string cwd, command;
        uint32_t count;
        // A closed or short read means the test program has ended, so the helper ends without a
        // message.
        if (!ReadString(fd, cwd) || !ReadAll(fd, &count, sizeof count)) _exit(0);
        std::vector<std::string> env(count);
        for (std::string& e : env)
            if (!ReadString(fd, e)) _exit(0);
        char capture;
        if (!ReadString(fd, command) || !ReadAll(fd, &capture, 1)) _exit(0);

        int status = -1;
        std::string output;
        // Each command gets exactly the environment its request sent, nothing left by earlier
        // requests.
        clearenv();
        for (std::string& e : env) putenv(&e[0]);
        if (chdir(cwd.c_str()) != 0) {
            fprintf(stderr, "tool helper: cannot enter %s: %s\n", cwd.c_str(), strerror(errno));
        } else if (capture) {
            if (FILE* p = popen(command.c_str(), "r")) {
                char buffer[4096];
                size_t n;
                while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
                status = StatusOf(pclose(p));
            }
        } else {
            fflush(stdout);
            status = StatusOf(system(command.c_str()));
        }
        int32_t s = status;
        if (!SendAll(fd, &s, sizeof s) || !SendString(fd, output)) _exit(0);
    }
}

// Runs before any other initialiser of the program, when no thread has been started yet. The
// helper ends when the test program closes its end, that is when the test program ends.
__attribute__((constructor(101))) void StartToolHelper()
{
    int fds[2];
    // SOCK_CLOEXEC keeps both ends out of the commands the helper starts, so closing the test
    // program's end is what the helper sees.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return;
    // Flushed before fork so that output buffered now is not written a second time by the helper.
    fflush(nullptr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return;
    }
    if (pid == 0) {
        close(fds[0]);
        ServeRequests(fds[1]);
    }
    close(fds[1]);
    gToolSocket = fds[0];
}

// The stress run of the emulated build (tools/stress-emulated-forks.sh) repeats only the tests that
// start programs; with TAVIK_TOOL_LOG set, each such test names itself in that file.
void NoteTestThatRunsTools()
{
    const char* logPath = getenv("TAVIK_TOOL_LOG");
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!logPath || !*logPath || !test) return;
    if (FILE* log = fopen(logPath, "a")) {
        fprintf(log, "%s.%s\n", test->test_suite_name(), test->name());
        fclose(log);
    }
}

}  // namespace

ToolResult RunShell(const std::string& command, bool capture, const std::vector<std::string>& extraEnvironment)
{
    ToolResult result;
    std::lock_guard<std::mutex> lock(gToolMutex);
    NoteTestThatRunsTools();
    if (gToolSocket < 0) {
        fprintf(stderr, "no tool helper process: cannot run %s\n", command.c_str());
        return result;
    }
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return result;

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const char* eq = strchr(*e, '=');
        // The length counts the '=', so an extra "HOME=/tmp" replaces "HOME=/root" but not
        // "HOMEDIR=x"; an entry with no '=' compares its whole text.
        size_t nameLength = eq ? size_t(eq - *e) + 1 : strlen(*e);
        bool replaced = false;
        for (const std::string& x : extraEnvironment)
            replaced |= x.compare(0, nameLength, *e, nameLength) == 0;
        if (!replaced) env.emplace_back(*e);
    }
    // The extras go last, after the variables they replace were dropped above.
    env.insert(env.end(), extraEnvironment.begin(), extraEnvironment.end());

    uint32_t count = uint32_t(env.size());
    bool sent = SendString(gToolSocket, cwd) && SendAll(gToolSocket, &count, sizeof count);
    for (size_t i = 0; sent && i < env.size(); ++i) sent = SendString(gToolSocket, env[i]);
    char flag = capture;
    // The test's buffered output is flushed before the command runs, so it comes first where both
    // write.
    fflush(stdout);
    sent = sent && SendString(gToolSocket, command) && SendAll(gToolSocket, &flag, 1);
    int32_t status;
    if (!sent || !ReadAll(gToolSocket, &status, sizeof status) || !ReadString(gToolSocket, result.output)) {
        fprintf(stderr, "the tool helper process is gone: cannot run %s\n", command.c_str());
        // Later calls then fail at once instead of writing to a helper that is gone.
        close(gToolSocket);
        gToolSocket = -1;
        result.output.clear();
        return result;
    }
    result.status = status;
    return result;
}

std::string ShellQuote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        // Inside single quotes nothing is special, so a quote ends the quoting, an escaped quote
        // follows, and quoting opens again: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}
