// The 3D view draws a stretch of one opaque colour in the models' order instead of far to near
// only where the OpenGL state keeps the order from changing a pixel or a depth: under each
// depth state (and the other states that make the order show) its picture and depth buffer
// are those of the far-to-near drawing byte for byte. Each scene's triangles come in an order
// unlike their depth order: one near triangle before a far one overlapping it, a triangle
// before a smaller one lying in its (tilted) plane, and two coincident triangles. The same
// triangles drawn here in the models' order show where the order is visible, so a stretch
// drawn in the models' order where it should not be fails the comparison.
#include <GL/gl.h>

#include <cstring>
#include <functional>
#include <vector>

#include "model/ui/View3D.h"
#include "tests/gui/PixelTestSupport.h"

namespace {

constexpr int kSize = 96;

struct Picture {
    std::vector<u8> rgba;
    std::vector<u32> depth;
    bool operator==(const Picture& o) const { return rgba == o.rgba && depth == o.depth; }
};

Picture ReadPicture()
{
    Picture p;
    p.rgba.resize(size_t(kSize) * kSize * 4);
    p.depth.resize(size_t(kSize) * kSize);
    glFinish();
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, p.rgba.data());
    glReadPixels(0, 0, kSize, kSize, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT, p.depth.data());
    return p;
}

// Pixels whose colour or depth differ.
int Differences(const Picture& a, const Picture& b)
{
    int n = 0;
    for (size_t i = 0; i < a.depth.size(); ++i)
        n += a.depth[i] != b.depth[i] || std::memcmp(&a.rgba[i * 4], &b.rgba[i * 4], 4) != 0;
    return n;
}

enum Scene { kOneColour, kTwoColours, kTranslucent };

// Near (z = -1) before far (z = 1) on the left; on the right a triangle in the plane
// z = x / 2 before a smaller one inside it (its nearest corner is farther, so it is drawn
// first far to near); below, two triangles on the same corners. In the models' order:
// near, far, big, small, coincident, coincident; far to near: far, both coincident, small,
// big, near.
RenderModel* SceneModel(Scene scene)
{
    RenderModel* m = NewRenderModel();
    const float corners[6][3][2] = {
        {{-1.0f, -0.6f}, {-0.2f, -0.6f}, {-0.6f, 0.6f}},    // near
        {{-1.6f, -1.4f}, {-0.2f, -1.4f}, {-0.9f, 1.0f}},    // far
        {{0.1f, -1.0f}, {1.1f, -1.0f}, {0.6f, 1.0f}},       // big, tilted
        {{0.35f, -0.6f}, {0.85f, -0.6f}, {0.6f, 0.4f}},     // small, in the big one's plane
        {{-0.3f, -1.1f}, {0.3f, -1.1f}, {0.0f, -0.7f}},     // coincident
        {{-0.3f, -1.1f}, {0.3f, -1.1f}, {0.0f, -0.7f}},     // coincident
    };
    const u32 opaque = 0xFFC06020u, red = 0xFF0000E0u, green = 0xFF00C000u, seeThrough = 0x80A04020u;
    for (u32 t = 0; t < 6; ++t) {
        RenderTriangle tri = {};
        tri.model = m;
        tri.material = -1;
        tri.color = scene == kOneColour ? opaque : scene == kTranslucent ? seeThrough : (t % 2 ? green : red);
        for (u32 k = 0; k < 3; ++k) {
            RenderVertex v = {};
            v.position[0] = corners[t][k][0];
            v.position[1] = corners[t][k][1];
            v.position[2] = t == 0 ? -1.0f : t == 1 ? 1.0f : t < 4 ? corners[t][k][0] / 2 : 0.2f;
            tri.corner[k].vertex = s32(m->vertices.count);
            m->vertices.Push(v);
        }
        m->triangles.Push(tri);
    }
    return m;
}

// A cleared picture with the row's state set; glPopAttrib ends it.
void BeginPicture(const std::function<void()>& state, double clearDepth)
{
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, kSize, kSize);
    glClearColor(0.1f, 0.2f, 0.3f, 1);
    glClearDepth(clearDepth);
    glClearStencil(0);
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    state();
}

// What the view draws, with the state of the row set around it.
Picture ViewPicture(View3D& view, const std::function<void()>& state, double clearDepth)
{
    BeginPicture(state, clearDepth);
    view.Draw();
    Picture p = ReadPicture();
    glPopAttrib();
    return p;
}

// The model's triangles in its own order, drawn the way the view draws a stretch: the view's
// camera and blending, positions and colours as vertex arrays.
Picture ModelOrderPicture(View3D& view, const RenderModel* m, const std::function<void()>& state, double clearDepth)
{
    std::vector<float> xyz;
    std::vector<u32> rgba;
    for (const RenderTriangle& t : m->triangles)
        for (const RenderCorner& c : t.corner) {
            xyz.insert(xyz.end(), m->vertices.data[c.vertex].position, m->vertices.data[c.vertex].position + 3);
            rgba.push_back(t.color);
        }
    BeginPicture(state, clearDepth);
    view.SetupProjection();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDisable(GL_TEXTURE_2D);
    glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz.data());
    glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba.data());
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(xyz.size() / 3));
    glPopClientAttrib();
    Picture p = ReadPicture();
    glPopAttrib();
    return p;
}

void DepthState(GLenum func, GLboolean writes)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(func);
    glDepthMask(writes);
}

struct StateCase {
    const char* name;
    std::function<void()> state;
    double clearDepth;
    // Whether drawing in the models' order changes the picture or the depths of each scene.
    bool orderShows[3];
};

class ViewOrderPixels : public pixeltest::SkinnedScreen {};

TEST_F(ViewOrderPixels, EveryStateDrawsTheFarToNearPictureAndTheModelsOrderOnlyWhereItCannotShow)
{
    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    const std::vector<StateCase> cases = {
        {"no depth test", [] { glDisable(GL_DEPTH_TEST); }, 1, {false, true, false}},
        {"LESS", [] { DepthState(GL_LESS, GL_TRUE); }, 1, {false, true, true}},
        {"LESS, depth writes off", [] { DepthState(GL_LESS, GL_FALSE); }, 1, {false, true, false}},
        {"LEQUAL", [] { DepthState(GL_LEQUAL, GL_TRUE); }, 1, {false, true, true}},
        {"GREATER", [] { DepthState(GL_GREATER, GL_TRUE); }, 0, {false, true, true}},
        {"EQUAL", [] { DepthState(GL_EQUAL, GL_TRUE); }, 1, {false, false, false}},
        {"ALWAYS", [] { DepthState(GL_ALWAYS, GL_TRUE); }, 1, {true, true, true}},
        {"ALWAYS, depth writes off", [] { DepthState(GL_ALWAYS, GL_FALSE); }, 1, {false, true, false}},
        {"NOTEQUAL", [] { DepthState(GL_NOTEQUAL, GL_TRUE); }, 1, {true, true, true}},
        {"fog, LESS, depth writes off",
         [] {
             DepthState(GL_LESS, GL_FALSE);
             glEnable(GL_FOG);
             glFogi(GL_FOG_MODE, GL_LINEAR);
             glFogf(GL_FOG_START, 1);
             glFogf(GL_FOG_END, 6);
             const float white[4] = {1, 1, 1, 1};
             glFogfv(GL_FOG_COLOR, white);
         },
         1,
         {true, true, true}},
        {"XOR, LESS",
         [] {
             DepthState(GL_LESS, GL_TRUE);
             glEnable(GL_COLOR_LOGIC_OP);
             glLogicOp(GL_XOR);
         },
         1,
         {true, true, true}},
    };
    std::vector<StateCase> all = cases;
    if (stencilBits > 0)
        all.push_back({"stencil: each pixel drawn once, LESS",
                       [] {
                           DepthState(GL_LESS, GL_TRUE);
                           glEnable(GL_STENCIL_TEST);
                           glStencilFunc(GL_EQUAL, 0, 0xFF);
                           glStencilOp(GL_KEEP, GL_KEEP, GL_INCR);
                       },
                       1,
                       {true, true, true}});
    for (Scene scene : {kOneColour, kTwoColours, kTranslucent}) {
        RenderModel* model = SceneModel(scene);
        View3D view(nullptr);
        view.AddModel(model);
        view.SetDistance(3);
        for (const StateCase& c : all) {
            SCOPED_TRACE(testing::Message() << c.name << ", scene " << int(scene));
            view.sortedOnly = true;
            const Picture sorted = ViewPicture(view, c.state, c.clearDepth);
            EXPECT_EQ(0u, view.modelOrderRuns);
            view.sortedOnly = false;
            const Picture drawn = ViewPicture(view, c.state, c.clearDepth);
            EXPECT_TRUE(drawn == sorted) << Differences(drawn, sorted) << " pixels differ from far to near";
            // The models' order is taken for the one opaque colour wherever it cannot show.
            EXPECT_EQ(scene == kOneColour && !c.orderShows[scene] ? 1u : 0u, view.modelOrderRuns);
            const int shown = Differences(ModelOrderPicture(view, model, c.state, c.clearDepth), sorted);
            if (c.orderShows[scene]) EXPECT_GT(shown, 0) << "the scene shows the order";
            else EXPECT_EQ(0, shown) << "the order cannot show";
        }
        // The scene is in view: a good part of the picture is drawn over.
        const Picture plain = ViewPicture(view, [] { DepthState(GL_LESS, GL_TRUE); }, 1);
        int covered = 0;
        for (u32 d : plain.depth) covered += d != 0xFFFFFFFFu;
        EXPECT_GT(covered, kSize * kSize / 8);
        view.RemoveModel(model);
        DeleteRenderModel(model);
    }
}

}  // namespace
