// Textures made from picked image files, read back from OpenGL. Needs a display (Xvfb).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "foundation/FileRecord.h"
#include "platform/FileTexture.h"
#include "platform/GLTexture.h"
#include "platform/Os.h"
#include "tests/common/TempFolder.h"

namespace {

// Opens one 64 x 64 window for the whole suite. ok records whether it and InitGL succeeded, so
// that every test fails in SetUp with a reason when there is no display, rather than calling
// OpenGL without a context.
class FileTextureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OsUseRealBackend();
        ok = OsInit() && OsOpenWindow(64, 64, 0, 0);
        if (ok) InitGL();
    }
    static void TearDownTestSuite() { OsResetState(); }
    void SetUp() override
    {
        ASSERT_TRUE(ok) << "no window (is a display there?)";
        // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array. Each test
        // gets a folder of its own, and TearDown removes it.
        char pattern[] = "/tmp/tavik-filetex-XXXXXX";
        ASSERT_TRUE(mkdtemp(pattern));
        folder = pattern;
    }
    void TearDown() override { RemoveTree(folder); }

    static bool ok;
    std::string folder;
};
bool FileTextureTest::ok = false;

}  // namespace

TEST_F(FileTextureTest, PalettedFilesAreExpandedToRgbTextures)
{
    std::string path = folder + "/two.bmp";
    {
        // The block ends the writing record's life before a second record reads the same path.
        FileRecord out(path.c_str());
        out.kind = kFileKindImage;
        out.format = kFileFormatBmp;
        out.image.Init();
        // Row-major order: the top row holds indices 0 and 1, the bottom row 1 and 0.
        const u8 pixels[4] = {0, 1, 1, 0};  // 2 x 2, index per pixel
        ASSERT_TRUE(out.image.Create(2, 2, 6400, pixels));
        const Rgb palette[2] = {{10, 20, 30}, {200, 100, 50}};
        ASSERT_TRUE(out.image.SetPalette(2, palette));
        ASSERT_TRUE(out.Save());
    }
    FileRecord in(path.c_str());
    u32 name = CreateFileTexture(&in);
    ASSERT_NE(name, 0u);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // CreateFileTexture must leave some binding other than the new name, so the test rebinds it
    // below before reading it back.
    EXPECT_NE(GLuint(bound), name) << "the caller's binding is restored";

    glBindTexture(GL_TEXTURE_2D, name);
    std::vector<u8> back(2 * 2 * 3);
    // Rows here are 2 x 3 = 6 bytes. With the default alignment of 4, each row would be padded to
    // 8 bytes, and 16 bytes would be written into a 12-byte buffer.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, back.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    // Each index is looked up in the palette: 0 gives (10, 20, 30) and 1 gives (200, 100, 50). The
    // pixels 0, 1, 1, 0 therefore read back as this sequence.
    const u8 expected[12] = {10, 20, 30, 200, 100, 50, 200, 100, 50, 10, 20, 30};
    EXPECT_EQ(back, std::vector<u8>(expected, expected + 12));
    GLuint t = name;
    glDeleteTextures(1, &t);
}

TEST_F(FileTextureTest, FilesThatAreNotImagesGiveNoTexture)
{
    std::string path = folder + "/notes.txt";
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs("not a picture", f);
    fclose(f);
    FileRecord in(path.c_str());
    // Both a file that is not an image and a path with no file behind it give 0, the value that
    // means no texture.
    EXPECT_EQ(CreateFileTexture(&in), 0u);
    FileRecord missing((folder + "/missing.png").c_str());
    EXPECT_EQ(CreateFileTexture(&missing), 0u);
}

TEST_F(FileTextureTest, GreyMasksAreAlphaTexturesThatLetTheBackgroundThrough)
{
    std::string path = folder + "/mask.png";
    {
        FileRecord out(path.c_str());
        out.kind = kFileKindImage;
        out.format = kFileFormatPng;
        out.image.Init();
        const u8 mask[2] = {0, 255};
        ASSERT_TRUE(out.image.Create(2, 1, 6406, mask));
        ASSERT_TRUE(out.Save());
    }
    FileRecord in(path.c_str());
    u32 name = CreateFileTexture(&in);
    ASSERT_NE(name, 0u);
    glBindTexture(GL_TEXTURE_2D, name);
    GLint internal = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &internal);
    // A driver may report the unsized or the sized alpha format, so either is accepted.
    EXPECT_TRUE(internal == GL_ALPHA || internal == GL_ALPHA8) << internal;

    // Drawn white over red: red shows through where the mask is 0, white where it is 255.
    glViewport(0, 0, 64, 64);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // The top edge is 0 and the bottom 64, so y grows downwards. The quad spans x 0..32 and y
    // 0..16, which makes each of the two texels 16 pixels wide.
    glOrtho(0, 64, 64, 0, -1, 1);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_TEXTURE_2D);
    // An alpha-only texture under MODULATE takes its RGB from the white current colour and its
    // alpha from the mask. Blending then keeps the red where alpha is 0 and paints white where it
    // is 255.
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    // Nearest filtering keeps each half pure; linear filtering would mix the two texels near x =
    // 16.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glColor4ub(255, 255, 255, 255);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(0, 0);
    glTexCoord2f(1, 0);
    glVertex2i(32, 0);
    glTexCoord2f(1, 1);
    glVertex2i(32, 16);
    glTexCoord2f(0, 1);
    glVertex2i(0, 16);
    glEnd();
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glFinish();
    u8 left[4], right[4];
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    // glReadPixels counts rows from the bottom, so row 56 is row 7 from the top, inside the quad.
    // Pixels 8 and 24 are the centres of texel 0 and texel 1.
    glReadPixels(8, 64 - 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, left);
    glReadPixels(24, 64 - 8, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, right);
    EXPECT_EQ(255, left[0]);
    EXPECT_EQ(0, left[1]) << "red shows through, not opaque black or white";
    EXPECT_EQ(255, right[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    GLuint t = name;
    glDeleteTextures(1, &t);
}
