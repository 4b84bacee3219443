// The terrain editor's view: the step clock and camera steps, the projection, the terrain
// drawn through the camera, the brush outline and the information overlay.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "gui/ListWindow.h"
#include "gui/WindowSystem.h"
#include "gui/core/Font.h"
#include "platform/Os.h"
#include "platform/OsKeys.h"
#include "terrain/MeshOverlay.h"
#include "terrain/ui/BrushOutline.h"
#include "terrain/ui/DrawLayers.h"
#include "terrain/ui/MeshEdit.h"
#include "terrain/ui/MeshPicking.h"

namespace {

bool KeyHeld(u32 key) { return WindowSystem::IsKeyDown(key); }

// The folded modifier code of the window system that the platform layer never delivers.
constexpr u32 kFoldedModifierKey = 123;

}  // namespace

// Each call asks the step clock how many fixed steps fell due since its last advance and runs
// StepFrame that many times, so a slow frame catches up with several steps and a fast one may run
// none.
void MeshEdit::AdvanceStepClock()
{
    for (u32 due = clock.Advance(OsGetTime()); due; --due) StepFrame();
}

// Runs one fixed step: counts the frame, lets held keys move the camera and asks for a repaint
// when anything changed. While Ctrl or the folded modifier is held the camera keys are not read,
// so the camera stays still.
void MeshEdit::StepFrame()
{
    ++model.frameCounter;
    bool moved = false;
    if (!WindowSystem::IsKeyDown(KEY_CTRL) && !WindowSystem::IsKeyDown(kFoldedModifierKey)) moved = MoveCameraByKeys();
    if (redrawRequest) {
        moved = true;
        redrawRequest = 0;
    }
    // Animation re-arms the request on every step. Trace: a step with animation sets it to 1; if
    // the next step has animation off, the request still makes moved true and gives one more
    // repaint before it is cleared.
    if (model.mediaAnimation) redrawRequest = 1;
    if (moved || model.mediaAnimation) {
        ++stepRedraws;
        Invalidate(0);
    }
}

bool MeshEdit::MoveCameraByKeys()
{
    // Until cameraKeysSeen is set, keys never move the camera and no repaint is asked for.
    if (!cameraKeysSeen) return false;
    return camera.MoveByKeys(KeyHeld);
}

// Sizes the frustum held in the model from the content, with near plane 1 and far plane 10000. It
// loads that frustum into the GL projection and then switches back to the modelview matrix, so the
// transforms that follow land there.
void MeshEdit::SetupProjection()
{
    const s32 w = content.Width(), h = content.Height();
    model.frustum.Set(u32(w), u32(h), MeshViewFieldOfView(w, h), 1, 10000);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    const ViewFrustum& f = model.frustum;
    glFrustum(f.left, f.right, f.bottom, f.top, f.nearPlane, f.farPlane);
    glMatrixMode(GL_MODELVIEW);
}

// Multiplies the camera's rotation into the current matrix. DrawContent calls it right after
// loading the identity, so the rotation is applied before the eye translation.
void MeshEdit::ApplyCameraRotation()
{
    float m[16];
    camera.RotationMatrix(m);
    glMultMatrixf(m);
}

// Copies the view's state into the overlay record for FormatMeshOverlay. Detail textures count as
// on only when the toggle is set and a detail map is loaded. materialName lends its buffer, which
// stays valid for the formatting call within this scope.
String MeshEdit::OverlayText() const
{
    MeshOverlayInfo info = {};
    info.chunksAcross = model.chunksAcross;
    info.chunksDown = model.chunksDown;
    CountChunkClasses(model, info.chunkClasses);
    info.rendered = renderedSquares;
    info.wireframe = wireframe;
    info.mediaAnimation = model.mediaAnimation;
    info.detailTextures = detailTextures && model.detailMapLoaded;
    info.highlighting = highlighting;
    info.highlightMode = highlightMode;
    info.tool = tool;
    info.brushShape = model.brushShape;
    info.brushMode = model.brushMode;
    info.radius = model.brush.radius;
    info.materialName = materialName.c_str();
    info.materialScale = MaterialScale(model.brush.material);
    info.brushX = model.brush.x;
    info.brushZ = model.brush.z;
    return FormatMeshOverlay(info);
}

// Draws every chunk not culled as outside. A chunk spans 32 squares from its origin, clamped to
// the last vertex: a mesh 100 wide gives lastX 99, so a chunk at x0 96 ends at 99. Each enabled
// layer of the four is bracketed by setup(1) and setup(0), and the batches open and close around
// the whole pass.
void MeshEdit::DrawChunks()
{
    const s32 lastX = s32(model.Width()) - 1, lastZ = s32(model.Height()) - 1;
    batches.BeginFrame(model.chunks.count);
    for (u32 k = 0; k < model.chunks.count; ++k) {
        const MeshChunk& chunk = model.chunks.data[k];
        if (chunk.classification == kCullOutside) continue;
        const s32 x1 = std::min(chunk.x0 + 32, lastX), z1 = std::min(chunk.z0 + 32, lastZ);
        for (u32 layer = 0; layer < 4; ++layer) {
            if (!layerEnabled[layer]) continue;
            kDrawLayers[layer].setup(*this, 1);
            kDrawLayers[layer].draw(*this, chunk, chunk.x0, chunk.z0, x1, z1);
            kDrawLayers[layer].setup(*this, 0);
        }
    }
    batches.EndFrame();
}

void MeshEdit::DrawBrushOutline()
{
    const DetailBrush& b = model.brush;
    // The outline appears only for the detail tool in a focused view, with the brush on the mesh;
    // MoveBrush stores -1 when the brush is off the mesh.
    if (tool != kMeshDetailTool || !IsFocused() || b.x < 0 || b.z < 0) return;
    // Depth testing is off so the outline is never hidden by terrain; it is turned back on
    // afterwards.
    glDisable(GL_DEPTH_TEST);
    glColor4ub(255, 255, 255, 255);
    if (model.brushShape == kBrushSquare) ::DrawSquareBrush(model, b.x, b.z, b.radius, 256);
    else ::DrawRoundBrush(model, b.x, b.z, b.radius, 256);
    glEnable(GL_DEPTH_TEST);
}

// Points off the mesh become (-1, -1). brushMoved is raised only when the position differs from
// the last one stored, and it is not lowered here.
void MeshEdit::MoveBrush(float x, float z)
{
    if (!model.IsOnMesh(x, z)) x = z = -1;
    DetailBrush& b = model.brush;
    b.x = x, b.z = z;
    if (b.x != b.lastX || b.z != b.lastZ) {
        brushMoved = 1;
        b.lastX = b.x, b.lastZ = b.z;
    }
}

void MeshEdit::PickWithoutGL()
{
    // The same view the drawing projects onto: the whole content, the brush list over its
    // right part.
    const s32 w = content.Width(), h = content.Height();
    if (!model.mesh || w <= 0 || h <= 0) return;
    // Scales the mouse linearly from content pixels to mesh units: a content 640 wide, a mesh 320
    // wide and mouse x 100 give brush x 50.
    MoveBrush(float(mouse[0]) * float(model.Width()) / float(w), float(mouse[1]) * float(model.Height()) / float(h));
}

bool MeshEdit::ClearsVisibleFrame() const { return WindowSystem::IsGLEnabled() && !content.IsEmpty(); }

void MeshEdit::DrawContent()
{
    if (!WindowSystem::IsGLEnabled()) return;
    const s32 w = content.Width(), h = content.Height();
    // Every GL attribute is saved here and restored by the glPopAttrib at the end, so this view's
    // state changes do not leak out.
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    BeginDraw(1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Reset before the chunk pass, so the overlay reports only this frame's squares.
    renderedSquares = 0;
    // A view without area has no projection: nothing of the 3D pass is drawn or picked.
    if (model.mesh && w > 0 && h > 0) {
        SetupProjection();
        glLoadIdentity();
        glPushMatrix();
        ApplyCameraRotation();
        float rotation[16];
        camera.RotationMatrix(rotation);
        // Chunks are classified with the same rotation and eye used for drawing, before DrawChunks
        // skips the ones outside.
        model.CullChunks(rotation, camera.eye);
        glTranslatef(-camera.eye[0], -camera.eye[1], -camera.eye[2]);
        // x is mirrored and heights are scaled by 1/512. Because of the mirror, the front faces
        // are taken as clockwise on the next line.
        glScalef(-1, 1.0f / 512, 1);
        glFrontFace(GL_CW);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_BACK);
        DrawChunks();
        glDisable(GL_CULL_FACE);
        // Picking runs inside the same matrices as the terrain, so the picked point and the
        // outline drawn next match what is on screen.
        if (mouseInView) {
            const PickViewport view{content.left, content.top, w, h, WindowSystem::GetScreenSize().height};
            float x = -1, z = -1;
            PickMeshPoint(view, mouse[0], mouse[1], &x, &z);
            MoveBrush(x, z);
            DrawBrushOutline();
        }
        glPopMatrix();
    }
    EndDraw();
    // The overlay is a second pass after the 3D one: yellow multi-line shadowed text over the
    // whole content.
    if (overlayShown) {
        BeginDraw(1, 0);
        glColor4ub(255, 224, 0, 255);
        String text = OverlayText();
        DrawText(Rect{0, 0, w, h}, 0, text.c_str(), kTextMultiLine | kTextShadow);
        EndDraw();
    }
    glPopAttrib();
}
