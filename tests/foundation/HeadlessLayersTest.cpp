// The headless layers build without a display: foundation and the cores of the tag database,
// collections, models and terrain include neither the platform, the widgets, OpenGL nor a
// windowing toolkit, and each includes only its own layer and the ones below it. The cores
// reach files through foundation's file layer rather than the system's calls. The UI parts
// (the ui/ folders) are not cores. Kept with foundation, the lowest layer, so that every build
// runs it, the headless ones too.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "tests/common/TestDirs.h"

namespace {

struct Layer {
    const char* folder;
    // The folders its files may include from, besides the system's and libraries' headers.
    std::vector<std::string> below;
    // Held to foundation's file layer. Foundation is that layer, and the tag database keeps its
    // own low-level file code (temporary files synced and renamed, sizes past 4 GB).
    bool fileLayerOnly;
};

const Layer kLayers[] = {
    {"foundation", {"foundation"}, false},
    {"foundation/tiff", {"foundation"}, false},
    {"codex", {"foundation", "codex"}, false},
    {"collection", {"foundation", "codex", "collection"}, true},
    {"model", {"foundation", "codex", "collection", "model"}, true},
    {"terrain", {"foundation", "codex", "collection", "terrain"}, true},
};

// What is wrong with a line's include, or "" when nothing is.
std::string BannedInclude(const std::string& line, const Layer& layer)
{
    static const char* const kDisplay[] = {"<GL/", "<GLFW/", "<gtk/", "<gdk/", "<X11/", "<EGL/"};
    static const char* const kFileCalls[] = {"<sys/stat.h>", "<dirent.h>"};
    const size_t at = line.find("#include");
    if (at == std::string::npos || line.find_first_not_of(" \t") != at) return "";
    for (const char* banned : kDisplay)
        if (line.find(banned, at) != std::string::npos) return banned;
    if (layer.fileLayerOnly)
        for (const char* banned : kFileCalls)
            if (line.find(banned, at) != std::string::npos) return banned;
    const size_t quote = line.find('"', at);
    if (quote == std::string::npos) return "";
    const size_t slash = line.find('/', quote);
    if (slash == std::string::npos) return "";  // a header of the same folder
    const std::string from = line.substr(quote + 1, slash - quote - 1);
    for (const std::string& allowed : layer.below)
        if (from == allowed) return "";
    return "\"" + from + "/ (above this layer)";
}

}  // namespace

TEST(HeadlessLayers, NoFileOfFoundationOrACoreIncludesTheDisplayOrALayerAboveIt)
{
    namespace fs = std::filesystem;
    std::vector<std::string> found;
    u32 files = 0;
    for (const Layer& layer : kLayers) {
        const fs::path folder = fs::path(TestSourceDir()) / layer.folder;
        ASSERT_TRUE(fs::is_directory(folder)) << folder;
        for (const auto& entry : fs::directory_iterator(folder)) {
            const std::string ext = entry.path().extension().string();
            if (!entry.is_regular_file() || (ext != ".h" && ext != ".cpp")) continue;
            ++files;
            std::ifstream in(entry.path());
            std::string line;
            for (u32 n = 1; std::getline(in, line); ++n) {
                const std::string banned = BannedInclude(line, layer);
                if (!banned.empty())
                    found.push_back(std::string(layer.folder) + "/" + entry.path().filename().string() + ":" +
                                    std::to_string(n) + " " + banned);
            }
        }
    }
    EXPECT_GT(files, 100u);
    EXPECT_EQ(found, std::vector<std::string>{});
}

// The check itself: each kind of line it must refuse is refused.
TEST(HeadlessLayers, TheCheckRefusesDisplayHeadersLayersAboveAndTheSystemsFileCalls)
{
    const Layer& foundation = kLayers[0];
    const Layer& collection = kLayers[3];
    const Layer& codex = kLayers[2];
    struct Case {
        const Layer& layer;
        const char* line;
        bool refused;
    } cases[] = {
        {foundation, "#include <GL/gl.h>", true},
        {foundation, "#include <GLFW/glfw3.h>", true},
        {foundation, "#include <gtk/gtk.h>", true},
        {foundation, "#include \"platform/Os.h\"", true},
        {foundation, "#include \"gui/core/Font.h\"", true},
        {foundation, "#include \"codex/Codex.h\"", true},
        {foundation, "#include <sys/stat.h>", false},
        {foundation, "#include \"foundation/String.h\"", false},
        {foundation, "#include \"tiff/TiffModule.h\"", true},
        {foundation, "// #include <GL/gl.h>", false},
        {codex, "#include <dirent.h>", false},
        {codex, "#include \"collection/Collection.h\"", true},
        {collection, "#include <dirent.h>", true},
        {collection, "#include \"codex/Codex.h\"", false},
        {collection, "#include \"tagedit/TagEdit.h\"", true},
        {collection, "#include \"Local.h\"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(!BannedInclude(c.line, c.layer).empty(), c.refused) << c.line;
}
