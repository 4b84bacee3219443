// The names the material lists give detail textures: a name of its own reads as it is, one
// that another detail texture also has (letter case aside) carries the tag id, unprintable ids
// in hex. Headless, over a small game folder.
#include "codex/DtexTag.h"
#include "terrain/DetailTextureNames.h"
#include "tests/codex/CodexFixture.h"

namespace {

constexpr u32 kText = FourCC("text");

class DetailTextureNamesTest : public CodexTest {};

}  // namespace

TEST_F(DetailTextureNamesTest, ANameSharedWithAnotherDetailTextureCarriesTheTagId)
{
    ASSERT_NE(OpenTestArchive(Tags() + "base.dat", 2, 0,
                              {{kDtexGroup, FourCC("Gras"), "Grass", Data("a")},
                               {kDtexGroup, FourCC("gras"), "Grass", Data("b")},
                               {kDtexGroup, FourCC("sand"), "Sand", Data("c")},
                               {kDtexGroup, FourCC("SAND"), "SAND", Data("d")},
                               {kDtexGroup, 0x6D750001u, "Mud", Data("e")},
                               {kDtexGroup, 0x6D756400u, "mud", Data("f")},
                               {kDtexGroup, FourCC("wate"), "Water", Data("g")},
                               {kText, FourCC("ston"), "Stone", Data("h")},
                               {kDtexGroup, FourCC("ston"), "Stone", Data("i")}}),
              nullptr);
    ActivateDefaultArchives();
    struct Case {
        u32 id;
        const char* text;
    } cases[] = {
        {FourCC("Gras"), "Grass ('Gras')"},
        {FourCC("gras"), "Grass ('gras')"},
        {FourCC("sand"), "Sand ('sand')"},  // letter case does not tell names apart
        {FourCC("SAND"), "SAND ('SAND')"},
        {0x6D750001u, "Mud (0x6D750001)"},
        {0x6D756400u, "mud (0x6D756400)"},
        {FourCC("wate"), "Water"},
        {FourCC("ston"), "Stone"},  // a text tag of that name is no detail texture
        {kNoTagId, "<no tag>"},
        {FourCC("none"), "<no tag>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_STREQ(DetailTextureListText(c.id).c_str(), c.text);
        if (TagEntry* tag = c.id == kNoTagId ? nullptr : FindTag(kDtexGroup, c.id)) {
            EXPECT_STREQ(DetailTextureListText(tag).c_str(), c.text);
        }
    }
}
