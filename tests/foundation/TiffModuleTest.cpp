// libtiff is reached through the TIFF module: it is not in the process before the first TIFF
// read or write, the images go through it unchanged (read back by libtiff's own tool too), and
// without a module that fits every TIFF read and write fails with the reason in the log.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/FileRecord.h"
#include "foundation/Log.h"
#include "foundation/TiffModule.h"
#include "tests/common/FreshProcess.h"
#include "tests/common/TestDirs.h"
#include "tests/foundation/FileTestSupport.h"

namespace {

bool LibtiffInProcess()
{
    void* tiff = dlopen("libtiff.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (tiff) dlclose(tiff);
    return tiff != nullptr;
}

std::vector<std::string>& Lines()
{
    static std::vector<std::string> lines;
    return lines;
}

void Keep(void*, u32 level, const char* category, const char* text)
{
    Lines().push_back(std::to_string(level) + " " + category + ": " + text);
}

class TiffModule : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        Lines().clear();
        SetLogSink(Keep, nullptr);
    }
    void TearDown() override
    {
        SetLogSink(nullptr, nullptr);
        ReloadTiffModuleForTest(nullptr);
        TempFolderTest::TearDown();
    }
    // A 5 x 3 RGB picture saved as TIFF; answers Save's result.
    u32 SavePicture(const std::string& path)
    {
        FileRecord rec(path.c_str());
        rec.kind = kFileKindImage;
        rec.format = kFileFormatTiff;
        EXPECT_TRUE(rec.image.Create(5, 3, kImageRgb, nullptr));
        for (u32 i = 0; i < 5 * 3 * 3; ++i) rec.image.pixels[i] = u8(i * 7);
        return rec.Save();
    }
    u32 LoadPicture(const std::string& path, FileRecord& rec)
    {
        rec.path.Set(path.c_str());
        return rec.Load();
    }
};

// First in the file: the process has made no TIFF call before it.
TEST_F(TiffModule, LibtiffJoinsTheProcessAtTheFirstTiffUseAndCarriesThePixels)
{
    EXPECT_FALSE(LibtiffInProcess());
    ASSERT_TRUE(SavePicture(Path("a.tiff")));
    EXPECT_TRUE(LibtiffInProcess());
    FileRecord rec;
    ASSERT_TRUE(LoadPicture(Path("a.tiff"), rec));
    EXPECT_EQ(rec.format, u32(kFileFormatTiff));
    ASSERT_EQ(rec.image.format, u32(kImageRgb));
    ASSERT_EQ(rec.image.width * rec.image.height, 15u);
    for (u32 i = 0; i < 5 * 3 * 3; ++i) ASSERT_EQ(rec.image.pixels[i], u8(i * 7)) << i;
    if (RequireThirdPartyTool("tiffinfo")) {
        const std::string info = Capture("tiffinfo '" + Path("a.tiff") + "'");
        EXPECT_NE(info.find("Image Width: 5 Image Length: 3"), std::string::npos) << info;
    }
    EXPECT_TRUE(Lines().empty());
}

TEST_F(TiffModule, WithoutAFittingModuleTiffReadsAndWritesFailWithTheReasonLoggedOnce)
{
    ASSERT_TRUE(SavePicture(Path("kept.tiff")));
    struct Case {
        const char* module;
        const char* reason;
    } cases[] = {
        {"/nonexistent/libtavik_tiff.so", "(/nonexistent/libtavik_tiff.so: cannot open shared object file"},
        {"libz.so.1", "(it does not fit this program)"},  // loads, but hands no table over
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.module);
        Lines().clear();
        ReloadTiffModuleForTest(c.module);
        EXPECT_FALSE(SavePicture(Path("new.tiff")));
        FileRecord rec;
        EXPECT_FALSE(LoadPicture(Path("kept.tiff"), rec));
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_EQ(Lines()[0].rfind("1 Images: The TIFF module could not be loaded ", 0), 0u) << Lines()[0];
        EXPECT_NE(Lines()[0].find(c.reason), std::string::npos) << Lines()[0];
        EXPECT_NE(Lines()[0].find("TIFF images can be neither read nor written"), std::string::npos);
        EXPECT_NE(access(Path("new.tiff").c_str(), F_OK), 0) << "a failed write leaves no file";
    }
    // The usual module again.
    ReloadTiffModuleForTest(nullptr);
    FileRecord rec;
    EXPECT_TRUE(LoadPicture(Path("kept.tiff"), rec));
}

// A program takes its modules from its own folder and nowhere else. A copy of this test program
// in a folder without the TIFF module loads none, though the build that made it has one where
// it put it (a folder that may since hold another build's module, or anyone's), and the log
// says where it looked; with the module copied beside it, the copy loads that one.
TEST_F(TiffModule, AProgramCopiedAwayTakesTheModuleFromItsOwnFolderOnly)
{
    if (InFreshProcess()) {
        const std::string folder = CopiedProgramFolder();
        if (ModuleBesideCopiedProgram()) {
            EXPECT_TRUE(SavePicture(Path("a.tiff")));
            EXPECT_TRUE(Lines().empty()) << Lines()[0];
            return;
        }
        EXPECT_FALSE(SavePicture(Path("a.tiff")));
        ASSERT_EQ(Lines().size(), 1u);
        EXPECT_NE(Lines()[0].find("(" + folder + "/libtavik_tiff.so: cannot open shared object file"), std::string::npos)
            << Lines()[0];
        EXPECT_EQ(Lines()[0].find(TestBinaryDir()), std::string::npos) << "only the program's folder is tried";
        EXPECT_EQ(Lines()[0].find(';'), std::string::npos) << "one place, one reason: " << Lines()[0];
        return;
    }
    RunThisTestCopiedAwayWithoutAndWithModule("libtavik_tiff.so");
}

}  // namespace
