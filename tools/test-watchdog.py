#!/usr/bin/env python3
"""Runs one test with a time limit of its own.

    test-watchdog.py SECONDS -- COMMAND [ARGS...]

Ends with the command's exit code. When the command runs past SECONDS, prints the stack of
every thread of every process it started (gdb in batch mode), kills them all and ends with
code 124. In either case no process of the test is left behind: the watchdog is the
subreaper of everything the command starts, so processes whose parent ended come to it, and
it kills whatever is still there when the command ends, saying which.
"""
import ctypes
import os
import signal
import subprocess
import sys
import time

PR_SET_CHILD_SUBREAPER = 36
GDB_SECONDS = 60


def parent_map():
    parents = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat") as f:
                stat = f.read()
            # The name is in parentheses and may hold spaces: the fields after it are fixed.
            fields = stat[stat.rindex(")") + 2:].split()
            parents[int(entry)] = int(fields[1])
        except (OSError, ValueError, IndexError):
            pass
    return parents


def descendants(root, exclude=()):
    """Every process below root, in the order of the tree, leaving out the subtrees of exclude."""
    parents = parent_map()
    children = {}
    for pid, ppid in parents.items():
        children.setdefault(ppid, []).append(pid)
    found, stack = [], [root]
    while stack:
        pid = stack.pop()
        for child in sorted(children.get(pid, [])):
            if child in exclude:
                continue
            found.append(child)
            stack.append(child)
    return found


def describe(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            words = f.read().split(b"\0")
        return " ".join(w.decode(errors="replace") for w in words if w)
    except OSError:
        return "?"


def print_stacks(pids, say):
    gdbs = set()
    for pid in pids:
        say(f"--- process {pid}: {describe(pid)}")
        try:
            gdb = subprocess.Popen(
                ["gdb", "-batch", "-nx", "-p", str(pid), "-ex", "info threads", "-ex", "thread apply all bt"],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, stdin=subprocess.DEVNULL)
        except OSError as e:
            say(f"    (no stacks: gdb could not start: {e})")
            continue
        gdbs.add(gdb.pid)
        try:
            out, _ = gdb.communicate(timeout=GDB_SECONDS)
        except subprocess.TimeoutExpired:
            gdb.kill()
            out, _ = gdb.communicate()
            say(f"    (gdb took over {GDB_SECONDS} s)")
        sys.stdout.write(out.decode(errors="replace"))
        sys.stdout.flush()


def kill_all(say, report):
    """Kills every process below the watchdog and reaps it; whether there was any."""
    killed = []
    for _ in range(50):
        pids = descendants(os.getpid())
        if not pids:
            break
        for pid in pids:
            if report and pid not in killed:
                say(f"killed process {pid} left behind: {describe(pid)}")
            killed.append(pid)
            try:
                os.kill(pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        reap(0.2)
    return bool(killed)


def reap(seconds):
    end = time.monotonic() + seconds
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            if time.monotonic() >= end:
                return
            time.sleep(0.02)


def main():
    args = sys.argv[1:]
    if len(args) < 3 or args[1] != "--":
        sys.exit(__doc__)
    limit = float(args[0])
    command = args[2:]
    name = os.path.basename(command[0])

    def say(text):
        sys.stdout.flush()
        print(f"watchdog: {text}", flush=True)

    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    child = subprocess.Popen(command)

    def stop(signum, frame):
        say(f"stopped by signal {signum}: killing the test's processes")
        kill_all(say, True)
        sys.exit(128 + signum)

    for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(s, stop)

    try:
        code = child.wait(timeout=limit)
    except subprocess.TimeoutExpired:
        pids = descendants(os.getpid())
        say(f"{name} is still running after {limit:g} s, its limit; the stacks of its "
            f"{len(pids)} processes follow")
        # Stop them all first, so that the stacks show one moment and nothing moves on meanwhile.
        for pid in pids:
            try:
                os.kill(pid, signal.SIGSTOP)
            except ProcessLookupError:
                pass
        print_stacks(pids, say)
        kill_all(say, False)
        say(f"{name} timed out after {limit:g} s; its processes are killed")
        sys.exit(124)
    # Processes that end on their own as the test ends (a helper that sees its pipe close) are
    # given a moment before what is left is named and killed.
    end = time.monotonic() + 2
    while descendants(os.getpid()) and time.monotonic() < end:
        reap(0.05)
    kill_all(say, True)
    sys.exit(code if code >= 0 else 128 - code)


if __name__ == "__main__":
    main()
