// The real window's OpenGL context, the start-up probes and GLTexture, read back with
// glReadPixels. Needs a display (Xvfb).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "foundation/MipChain.h"
#include "platform/GLTexture.h"
#include "platform/Os.h"

namespace {

// The window size, shared by the projection in SetUp and by the row flip in Pixel.
const int kW = 256, kH = 256;

// Opens one window for the suite. Before each test it sets a fresh top-down pixel projection,
// clears to black and enables texturing. The white current colour makes a texture drawn under the
// default modulate environment show its texels unchanged.
class GLWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        OsUseRealBackend();
        ok = OsInit() && OsOpenWindow(kW, kH, 0, 0);
        if (ok) InitGL();
    }
    static void TearDownTestSuite() { OsResetState(); }
    void SetUp() override
    {
        ASSERT_TRUE(ok) << "no window (is a display there?)";
        // Some tests force the fallback with 1. Passing 0 here keeps that forcing from reaching
        // the next test.
        GLForceNonPowerOfTwoFallback(0);
        glViewport(0, 0, kW, kH);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kW, kH, 0, -1, 1);  // y down, as the window system draws
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_TEXTURE_2D);
        glColor4f(1, 1, 1, 1);
    }
    void TearDown() override { glDisable(GL_TEXTURE_2D); }
    // The pixel at (x, y) counted from the top.
    static std::vector<int> Pixel(int x, int y)
    {
        u8 p[4] = {};
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // glReadPixels counts rows from the bottom, so y = 0 from the top reads row kH - 1 = 255.
        glReadPixels(x, kH - 1 - y, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, p);
        return {p[0], p[1], p[2]};
    }
    static int ok;
};
int GLWindow::ok;

typedef std::vector<int> RGB;

// A w x h RGB image of four quadrants: red, green / blue, white.
std::vector<u8> Quadrants(u32 w, u32 h)
{
    // The image is tightly packed: rows of w * 3 bytes with no padding.
    std::vector<u8> px(w * h * 3);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* p = &px[(y * w + x) * 3];
            bool right = x >= w / 2, bottom = y >= h / 2;
            // Top-left gives (255, 0, 0), top-right (0, 255, 0), bottom-left (0, 0, 255) and
            // bottom-right (255, 255, 255). For w = 300, the right half starts at x = 150.
            p[0] = u8((!right && !bottom) || (right && bottom) ? 255 : 0);
            p[1] = u8((right && !bottom) || (right && bottom) ? 255 : 0);
            p[2] = u8(bottom ? 255 : 0);
        }
    return px;
}

}  // namespace

TEST_F(GLWindow, TheWindowHasADepthBufferAndTheStartUpProbesRan)
{
    GLint depth = 0;
    glGetIntegerv(GL_DEPTH_BITS, &depth);
    EXPECT_GE(depth, 24);
    EXPECT_NE(GLActiveTexture, nullptr);
    EXPECT_NE(GLMultiTexCoord2f, nullptr);
    EXPECT_TRUE(HasNonPowerOfTwoTextures());  // Mesa has it
    EXPECT_NE(OsGetWindowHandle(), 0ul);
    // Forcing the fallback makes the query report no support even where the driver has it.
    GLForceNonPowerOfTwoFallback(1);
    EXPECT_FALSE(HasNonPowerOfTwoTextures());
    int w, h;
    OsGetWindowSize(&w, &h);
    EXPECT_EQ(w, kW);
    EXPECT_EQ(h, kH);
}

TEST_F(GLWindow, ATextureWithOddRowsIsUploadedAndDrawnExactly)
{
    // 3 x 2 RGB: rows of 9 bytes, which a default unpack alignment of 4 would skew.
    const u8 px[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 0, 0, 255, 255, 255, 0, 255};
    GLTexture t;
    ASSERT_TRUE(t.Create(px, GLTEX_RGB, 3, 2, 0, 0));
    // An owned texture is one whose GL name Delete gives back. The attach test below relies on
    // this.
    EXPECT_EQ(t.owned, 1u);
    GLint align = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &align);
    // Create may change the unpack alignment for the 9-byte rows, but it must leave the default of
    // 4 behind.
    EXPECT_EQ(align, 4) << "the pixel-store state is restored";
    t.Bind();
    // 11 pixels a texel put texel centres on pixel centres, where linear filtering is exact.
    t.Draw(0, 0, 0, 33, 22, 0, 0, 0, 0);
    const RGB expected[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    // Pixel 5 has its centre at 5.5, which is the centre of texel 0 (0.5 x 11). Column i % 3 and
    // row i / 3 both step by 11.
    for (int i = 0; i < 6; ++i) EXPECT_EQ(Pixel((i % 3) * 11 + 5, (i / 3) * 11 + 5), expected[i]) << "texel " << i;
    // x = 40 lies past the quad's 33 pixels, so it is still the black clear colour.
    EXPECT_EQ(Pixel(40, 5), (RGB{0, 0, 0}));
    t.Delete();
    EXPECT_EQ(t.id, 0u);
}

TEST_F(GLWindow, DrawingAPartAndMirroringPickTheRightTexels)
{
    const u8 px[] = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};  // 4 x 1
    GLTexture t;
    ASSERT_TRUE(t.Create(px, GLTEX_RGB, 4, 1, 0, 0));
    t.Bind();
    // 22 pixels for 2 texels gives 11 each. Pixel 5 shows texel 1 (green) and pixel 16 shows texel
    // 2 (blue).
    t.Draw(0, 0, 0, 22, 11, 1, 0, 2, 1);  // texels 1 and 2 only
    EXPECT_EQ(Pixel(5, 5), (RGB{0, 255, 0}));
    EXPECT_EQ(Pixel(16, 5), (RGB{0, 0, 255}));
    // 44 pixels for 4 texels at y 20..31. Mirrored, pixel 5 shows texel 3 (white) and pixel 38
    // shows texel 0 (red).
    t.Draw(2, 0, 20, 44, 11, 0, 0, 0, 0);  // mirrored left to right
    EXPECT_EQ(Pixel(5, 25), (RGB{255, 255, 255}));
    EXPECT_EQ(Pixel(38, 25), (RGB{255, 0, 0}));
    // The image keeps its own size, 4 x 1 at (100, 100). Pixel 103 is texel 3, and pixel 104 lies
    // outside the image, so it stays black.
    t.Draw(0, 100, 100, 0, 0, 0, 0, 0, 0);  // 0 size: the image's own
    EXPECT_EQ(Pixel(100, 100), (RGB{255, 0, 0}));
    EXPECT_EQ(Pixel(103, 100), (RGB{255, 255, 255}));
    EXPECT_EQ(Pixel(104, 100), (RGB{0, 0, 0}));
}

TEST_F(GLWindow, WithoutNonPowerOfTwoSupportAnImageIsRescaledWithMipmaps)
{
    GLForceNonPowerOfTwoFallback(1);
    std::vector<u8> px = Quadrants(300, 200);
    GLTexture t;
    ASSERT_TRUE(t.Create(px.data(), GLTEX_RGB, 300, 200, 0, 0));
    // width and height keep the requested size even though the stored level is larger.
    EXPECT_EQ(t.width, 300u);
    EXPECT_EQ(t.height, 200u);
    t.Bind();
    GLint tw = 0, th = 0, minFilter = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    // n & (n - 1) is zero only for a power of two; for example, 512 & 511 = 0.
    EXPECT_EQ(tw & (tw - 1), 0) << tw;
    EXPECT_EQ(th & (th - 1), 0) << th;
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
    // The whole image fills the quad: quadrant centres keep their colours.
    t.Draw(0, 0, 0, 200, 200, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(50, 50), (RGB{255, 0, 0}));
    EXPECT_EQ(Pixel(150, 50), (RGB{0, 255, 0}));
    EXPECT_EQ(Pixel(50, 150), (RGB{0, 0, 255}));
    EXPECT_EQ(Pixel(150, 150), (RGB{255, 255, 255}));
}

TEST_F(GLWindow, AnEmptyTextureWithoutNonPowerOfTwoSupportIsAllocatedRoundedUp)
{
    GLForceNonPowerOfTwoFallback(1);
    GLTexture t;
    ASSERT_TRUE(t.Create(nullptr, GLTEX_RGBA, 300, 200, 0, 0));
    t.Bind();
    GLint tw = 0, th = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &th);
    // With the fallback forced, 300 rounds up to 512 and 200 to 256.
    EXPECT_EQ(tw, 512);
    EXPECT_EQ(th, 256);
    EXPECT_EQ(t.width, 300u);
    EXPECT_EQ(t.height, 200u);

    GLForceNonPowerOfTwoFallback(0);
    GLTexture n;
    // With support on, the width stays 300, and this call's arguments give a mipmapped
    // minification filter.
    ASSERT_TRUE(n.Create(nullptr, GLTEX_RGBA, 300, 200, 1, 1));
    n.Bind();
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &tw);
    EXPECT_EQ(tw, 300);
    GLint minFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR);
}

TEST_F(GLWindow, DeletingAnAttachedTextureThatIsNotOwnedLeavesItAlive)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, 4, 4, 4, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLTexture t;
    // The final 0 attaches the texture without ownership. Delete clears id, but the GL name
    // survives.
    t.Attach(name, 4, 4, 0);
    t.Delete();
    EXPECT_EQ(t.id, 0u);
    EXPECT_TRUE(glIsTexture(name));

    GLTexture owner;
    owner.Attach(name, 4, 4, 1);
    GLTexture other;
    ASSERT_TRUE(other.Create(nullptr, GLTEX_RGBA, 4, 4, 0, 0));
    u32 second = other.id;
    // Attaching owner to another name deletes the name it owned. second belongs to other, so it
    // survives until other.Delete.
    owner.Attach(second, 4, 4, 0);  // the owned first texture goes
    EXPECT_FALSE(glIsTexture(name));
    EXPECT_TRUE(glIsTexture(second));
    other.Delete();
}

// The levels made on the processor reach the driver as they were made, for three- and
// four-byte texels in either order, and the texture keeps the internal format a plain upload
// gives: read back, every level is the mean chain of the image.
TEST_F(GLWindow, EveryMipmapLevelReadsBackAsTheChainOfTheImage)
{
    struct Case {
        u32 format, components;
        GLenum readFormat;
    } cases[] = {{GLTEX_RGB, 3, GL_RGB}, {GLTEX_BGR, 3, GL_BGR}, {GLTEX_RGBA, 4, GL_RGBA},
                 {GLTEX_BGRA, 4, GL_BGRA}};
    // Tall ones reach the driver in strips of rows, the last strip short or a single row.
    const struct {
        u32 w, h;
    } shapes[] = {{37, 10}, {70, 67}, {5, 33}, {64, 1}, {1, 40}};
    for (const auto& shape : shapes)
        for (const Case& c : cases) {
            const u32 w = shape.w, h = shape.h;
            std::vector<u8> px(w * h * c.components);
            // A fixed byte pattern gives every run the same image; the i >> 5 term keeps it from
            // being a plain ramp.
            for (size_t i = 0; i < px.size(); ++i) px[i] = u8(i * 37 + (i >> 5) * 11);
            GLTexture plain, mipmapped;
            // The plain upload gives the reference internal format, which the mipmapped texture
            // must match.
            ASSERT_TRUE(plain.Create(px.data(), c.format, w, h, 0, 0));
            GLint plainFormat = 0, format = 0;
            plain.Bind();
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &plainFormat);
            ASSERT_TRUE(mipmapped.Create(px.data(), c.format, w, h, 1, 0));
            mipmapped.Bind();
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_INTERNAL_FORMAT, &format);
            EXPECT_EQ(format, plainFormat) << c.format << " " << w << " x " << h;
            // The levels below level 0 come back packed one after another. expected starts at the
            // image for level 0, moves to below's start for level 1, and then advances by each
            // level's size. For 37 x 10 RGB, level 0 is 1110 bytes read from px.
            const auto below = BuildMipLevels(px.data(), w, h, c.components);
            const u8* expected = px.data();
            // Odd widths make odd rows, such as 37 x 3 = 111 bytes, which any pack alignment above
            // 1 would pad.
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            for (u32 l = 0, count = MipLevelCount(w, h); l < count; ++l) {
                const u32 lw = MipLevelSize(w, l), lh = MipLevelSize(h, l);
                std::vector<u8> back(size_t(lw) * lh * c.components);
                glGetTexImage(GL_TEXTURE_2D, GLint(l), c.readFormat, GL_UNSIGNED_BYTE, back.data());
                EXPECT_EQ(back, std::vector<u8>(expected, expected + back.size()))
                    << c.format << " " << w << " x " << h << " level " << l;
                expected = l == 0 ? below.get() : expected + back.size();
            }
            plain.Delete();
            mipmapped.Delete();
        }
}

TEST_F(GLWindow, ATextureAttachedWithoutASizeDrawsNothing)
{
    const u8 px[] = {255, 255, 255};
    GLTexture t;
    ASSERT_TRUE(t.Create(px, GLTEX_RGB, 1, 1, 0, 0));
    GLTexture view;
    // Attached at 0 x 0 and not owned: it shares t's name, yet drawing leaves the cleared black.
    view.Attach(t.id, 0, 0, 0);
    view.Bind();
    view.Draw(0, 0, 0, 10, 10, 0, 0, 0, 0);
    EXPECT_EQ(Pixel(5, 5), (RGB{0, 0, 0}));
}
