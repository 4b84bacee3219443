#pragma once
// Helpers of the file-format tests: whole files as bytes, third-party tools run through the
// shell (through the tool helper process), and a fixture that gives every test a fresh temporary folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/Types.h"
#include "tests/common/FileBytes.h"
#include "tests/common/TempFolder.h"
#include "tests/common/ThirdPartyTools.h"

using Bytes = std::vector<u8>;

// Standard output and error of a shell command.
inline std::string Capture(const std::string& cmd)
{
    return ToolOutput(cmd + " 2>&1");
}

// Whether the command succeeded; its output is dropped.
inline bool RunQuiet(const std::string& cmd)
{
    return RunShell(cmd + " >/dev/null 2>&1", false).status == 0;
}

// Each test gets a new folder under /tmp, removed with everything in it afterwards.
class TempFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/tavik-files-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
    }
    void TearDown() override
    {
        RemoveTree(dir);
    }
    std::string Path(const char* name) const { return dir + "/" + name; }

    std::string dir;
};
