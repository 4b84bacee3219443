#pragma once
// Asking the third-party tools installed on the machine (ImageMagick and others) about the
// files a test wrote. They run through the tool helper process (tests/common/ToolProcess.h).
#include <string>

#include "tests/common/ToolProcess.h"

// Whether the command is on the PATH.
inline bool HaveThirdPartyTool(const char* name)
{
    return RunShell(std::string("command -v ") + name + " >/dev/null 2>&1", false).status == 0;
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
