#pragma once
// Asking the third-party tools installed on the machine (ImageMagick and others) about the
// files a test wrote. They run through the tool helper process (tests/common/ToolProcess.h).
#include <gtest/gtest.h>

#include <string>

#include "tests/common/ToolProcess.h"

// Whether the command is on the PATH. Every tool the tests compare against is installed where
// they run (tools/install-deps.sh), so a missing one, or a tool helper that is gone, fails the
// calling test and names the tool: a comparison left out in silence would pass untested.
inline bool RequireThirdPartyTool(const char* name)
{
    const ToolResult r = RunShell(std::string("command -v ") + name + " >/dev/null 2>&1", false);
    if (r.status == 0) return true;
    if (r.status < 0)
        ADD_FAILURE() << "the tool helper process is gone: cannot ask for " << name;
    else
        ADD_FAILURE() << name << " is not on the PATH: the comparison with it cannot run (tools/install-deps.sh installs it)";
    return false;
}

// What the command prints on its standard output ("" when it cannot be run).
inline std::string ToolOutput(const std::string& command)
{
    return RunShell(command, true).output;
}

// Sends input to the display with xdotool; whether it succeeded.
inline bool Xdotool(const std::string& args)
{
    return RunShell("xdotool " + args + " >/dev/null 2>&1", false).status == 0;
}
