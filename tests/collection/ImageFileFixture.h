#pragma once
// The collection pages' import and export through the fake backend: a scratch folder of image
// files written by the test, and the file dialog's scripted answer naming some of them.
#include <deque>
#include <string>
#include <vector>

#include "../common/TempFolder.h"
#include "BoxScript.h"
#include "foundation/FileRecord.h"
#include "platform/OsFake.h"

namespace boxscript {

class ImageFileFixture : public BoxFixture {
protected:
    // Writes the image as `name` in the scratch folder, in the format the extension names, and
    // answers its path; a write that fails fails the test.
    std::string Write(const char* name, u32 w, u32 h, u32 format, const void* pixels, const Rgb* palette = nullptr,
                      u32 paletteCount = 0)
    {
        std::string path = dir / name;
        FileRecord out(path.c_str());
        out.kind = kFileKindImage;
        out.format = FindFormatByExtension(path.c_str());
        EXPECT_TRUE(out.image.Create(w, h, format, pixels));
        if (palette) {
            EXPECT_TRUE(out.image.SetPalette(paletteCount, palette));
        }
        EXPECT_TRUE(out.Save());
        return path;
    }
    // Queues the file dialog's OK with up to seven paths, the filter of the first path's format
    // (a folder keeps BMP's) and the dialog's first two options (-1 keeps an option as shown).
    static void Answer(const std::vector<std::string>& paths, s32 option0 = -1, s32 option1 = -1)
    {
        static std::deque<std::string> keep;  // the answer holds the paths until the dialog runs
        FakeOsDialogAnswer a;
        a.ok = 1;
        const std::string& first = paths.empty() ? std::string() : paths[0];
        a.filterIndex = first.size() > 4 && first.substr(first.size() - 4) == ".png" ? 1 : 0;
        for (size_t i = 0; i < paths.size() && i < 7; ++i) {
            keep.push_back(paths[i]);
            a.paths[i] = keep.back().c_str();
        }
        a.options[0] = option0;
        a.options[1] = option1;
        FakeOsQueueDialogAnswer(a);
    }
    TempFolder dir;
};

}  // namespace boxscript
