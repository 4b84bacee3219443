// Presenting with the real window: the back buffer holds the presented image after every
// present, the first one included (which learns how the swap treats the back buffer without
// showing any image of its own). Needs a display (Xvfb).
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <vector>

#include "app/Shell.h"
#include "platform/GLTexture.h"
#include "platform/Os.h"

namespace {

const int kW = 200, kH = 120;

class Present : public ::testing::Test {
protected:
    void SetUp() override
    {
        OsUseRealBackend();
        ASSERT_TRUE(OsInit() && OsOpenWindow(kW, kH, 0, 0)) << "no window (is a display there?)";
        InitGL();
        ResetSwapBehaviour();
        glDisable(GL_DEPTH_TEST);
    }
    void TearDown() override { OsResetState(); }

    // Clears the back buffer to one colour with a rectangle of another at (x, y).
    static void Draw(const float ground[3], const float box[3], int x, int y)
    {
        glDisable(GL_SCISSOR_TEST);
        glClearColor(ground[0], ground[1], ground[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        glScissor(x, y, 30, 20);
        glClearColor(box[0], box[1], box[2], 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
    static std::vector<unsigned char> Back()
    {
        std::vector<unsigned char> pixels(size_t(kW) * kH * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        return pixels;
    }
};

TEST_F(Present, TheBackBufferHoldsThePresentedImageFromTheFirstPresentOn)
{
    const float red[3] = {1, 0, 0}, blue[3] = {0, 0, 1}, green[3] = {0, 1, 0}, grey[3] = {0.5f, 0.5f, 0.5f};
    EXPECT_EQ(SwapBehaviour(), 0u);
    Draw(red, blue, 10, 10);
    const std::vector<unsigned char> first = Back();
    SwapAndKeepBackBuffer();
    EXPECT_NE(SwapBehaviour(), 0u);
    EXPECT_EQ(Back(), first);

    // A later present of a different image (the dirty-rectangle drawing changes a part only).
    Draw(green, grey, 120, 60);
    const std::vector<unsigned char> second = Back();
    ASSERT_NE(second, first);
    SwapAndKeepBackBuffer();
    EXPECT_EQ(Back(), second);
}

}  // namespace
