// The views leave blending off (or on) for fragments of alpha 1 on the ground that blending by
// source alpha then gives back the fragment's own colour: checked byte for byte on the driver
// at hand, for every value of a channel over every value beneath it, both for an RGB texture
// (no alpha) modulated by opaque white and for an untextured opaque colour.
#include <GL/gl.h>

#include <vector>

#include "tests/gui/PixelTestSupport.h"

namespace {

constexpr int kSide = 256;

// Texels of an RGB picture whose channels run through every value across the square.
std::vector<u8> Ramp(bool flipped)
{
    std::vector<u8> rgb(size_t(kSide) * kSide * 3);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x) {
            u8* p = &rgb[(size_t(y) * kSide + x) * 3];
            p[0] = u8(flipped ? 255 - x : x);
            p[1] = u8(flipped ? 255 - y : y);
            p[2] = u8(x ^ y);
        }
    return rgb;
}

class OpaqueBlendPixels : public pixeltest::SkinnedScreen {
protected:
    OpaqueBlendPixels() : SkinnedScreen(kSide, kSide) {}

    // The square drawn with the texture (nearest texels, one per pixel) or in one colour.
    static void Square(GLuint texture, u32 rgba)
    {
        if (texture) {
            glEnable(GL_TEXTURE_2D);
            glBindTexture(GL_TEXTURE_2D, texture);
        } else {
            glDisable(GL_TEXTURE_2D);
        }
        glColor4ub(rgba & 255, rgba >> 8 & 255, rgba >> 16 & 255, rgba >> 24);
        glBegin(GL_QUADS);
        glTexCoord2f(0, 0), glVertex2i(0, 0);
        glTexCoord2f(1, 0), glVertex2i(kSide, 0);
        glTexCoord2f(1, 1), glVertex2i(kSide, kSide);
        glTexCoord2f(0, 1), glVertex2i(0, kSide);
        glEnd();
        glDisable(GL_TEXTURE_2D);
    }
    // The ground (the flipped ramp, unblended), then the square over it blended or not.
    std::vector<u8> Draw(GLuint ground, GLuint texture, u32 rgba, bool blend)
    {
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_DEPTH_TEST);
        glViewport(0, 0, kSide, kSide);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, kSide, 0, kSide, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glDisable(GL_BLEND);
        Square(ground, 0xFFFFFFFFu);
        if (blend) glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        Square(texture, rgba);
        glEnable(GL_BLEND);
        return pixeltest::ReadBackBuffer(kSide, kSide);
    }
    static GLuint Texture(const std::vector<u8>& rgb)
    {
        GLuint t = 0;
        glGenTextures(1, &t);
        glBindTexture(GL_TEXTURE_2D, t);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        return t;
    }
};

TEST_F(OpaqueBlendPixels, BlendingAnOpaqueFragmentGivesBackItsOwnColour)
{
    const GLuint ground = Texture(Ramp(true)), picture = Texture(Ramp(false));
    const std::vector<u8> under = Draw(ground, 0, 0, false);  // the ground alone, for the check below
    const std::vector<u8> plain = Draw(ground, picture, 0xFFFFFFFFu, false);
    EXPECT_NE(under, plain);
    EXPECT_EQ(plain, Draw(ground, picture, 0xFFFFFFFFu, true)) << "an RGB texture under opaque white";
    for (u32 colour : {0xFFC06020u, 0xFF000000u, 0xFFFFFFFFu, 0xFF7F8081u}) {
        SCOPED_TRACE(colour);
        EXPECT_EQ(Draw(ground, 0, colour, false), Draw(ground, 0, colour, true)) << "an opaque colour";
    }
    // The check can fail: a fragment of alpha below 1 does not give back its colour.
    EXPECT_NE(Draw(ground, 0, 0xFEC06020u, false), Draw(ground, 0, 0xFEC06020u, true));
    glDeleteTextures(1, &ground);
    glDeleteTextures(1, &picture);
}

}  // namespace
