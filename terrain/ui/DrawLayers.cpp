/*
 * Draws the terrain chunks of a mesh editor in four layers. kDrawLayers pairs a begin/end state
 * function with a per-chunk draw function for each layer. Each square cell splits into two
 * triangles, and the diagonal alternates with the parity of x ^ z as kSquareCorners gives it. The
 * helpers send the corners, raised by the media wave where a cell is flagged. The textured layer
 * binds the chunk's colour map and can modulate it with detail textures. The data layer paints
 * translucent colour by material highlight, by reflectivity flags or by terrain type; the
 * wireframe layer outlines every triangle; the centre layer plots triangle centroids. The
 * wireframe and centre begin calls open the glBegin that their end calls close, so their draw
 * functions only emit vertices.
 */
#include "terrain/ui/DrawLayers.h"

#include <GL/gl.h>

#include "codex/DtexTag.h"
#include "codex/MeshTag.h"
#include "platform/GLTexture.h"
#include "terrain/ui/MeshEdit.h"

// Indexed [parity][triangle][corner][x or z offset]. Even cells split along (0,0)-(1,1) and odd
// cells along (0,1)-(1,0). For example, cell (3,5) has 3 ^ 5 = 6, so it is even and its triangle 0
// is (3,5), (3,6), (4,6).
const s32 kSquareCorners[2][2][3][2] = {
    {{{0, 0}, {0, 1}, {1, 1}}, {{0, 0}, {1, 1}, {1, 0}}},  // even
    {{{0, 0}, {0, 1}, {1, 0}}, {{1, 0}, {0, 1}, {1, 1}}},  // odd
};

namespace {

inline u32 Parity(s32 x, s32 z) { return u32((x ^ z) & 1); }

inline u32 CellIndex(const MeshChunk& chunk, s32 x, s32 z)
{
    // Row-major index of the cell inside its chunk, e.g. for x0 = 32 and z0 = 0, cell (34,1) is 1
    // * kChunkSquares + 2.
    return u32(z - chunk.z0) * kChunkSquares + u32(x - chunk.x0);
}

inline u16 RecordFlags(const MeshEdit& e, s32 x, s32 z)
{
    const MeshTagData* mesh = e.model.mesh;
    // With no mesh, or a point outside its columns and rows, the answer is 0, so no flag applies
    // there.
    if (!mesh || x < 0 || z < 0 || u32(x) >= mesh->columns || u32(z) >= mesh->rows) return 0;
    return mesh->cells[size_t(z) * mesh->columns + u32(x)].flags;
}

inline void SendVertex(const MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z)
{
    float p[3];
    MovedVertexPosition(e, chunk, x, z, p);
    glVertex3f(p[0], p[1], p[2]);
}

void SendTriangle(const MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z, u32 t)
{
    for (const auto& c : kSquareCorners[Parity(x, z)][t]) SendVertex(e, chunk, x + c[0], z + c[1]);
}

void SendTriangleInColor(const MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z, u32 t, const Rgb& color,
                         const u8 alpha[3])
{
    const auto& corners = kSquareCorners[Parity(x, z)][t];
    for (u32 i = 0; i < 3; ++i) {
        // Colour is set per corner, so each corner can have its own alpha and the triangle fades
        // between them.
        glColor4ub(color.r, color.g, color.b, alpha[i]);
        SendVertex(e, chunk, x + corners[i][0], z + corners[i][1]);
    }
}

bool Visible(const MeshChunk& chunk, s32 x, s32 z)
{
    // A chunk classified wholly inside skips the per-cell visibility lookup.
    return chunk.classification == kCullInside || chunk.cellVisibility[CellIndex(chunk, x, z)];
}

bool AnyHighlighted(const MeshEdit& e)
{
    for (const DetailMaterial& m : e.materials.items)
        if (m.highlighted) return true;
    return false;
}

bool DetailedDrawing(const MeshEdit& e)
{
    // Detail drawing also needs the multitexture entry points; without them the textured layer
    // uses colour only.
    return e.detailTextures && e.model.detailMapLoaded && GLActiveTexture && GLClientActiveTexture;
}

u8 TriangleMaterial(const MeshEdit& e, s32 x, s32 z, u32 t)
{
    const DetailGrid* g = e.model.triangleGrid;
    if (!g || x < 0 || z < 0 || u32(x) >= g->width || u32(z) >= g->height) return 0;
    // Two bytes per cell, one for each triangle t; points off the grid read as material 0.
    return g->Bytes()[(size_t(z) * g->width + u32(x)) * 2 + t];
}

}  // namespace

const DrawLayer kDrawLayers[4] = {
    {BeginTexturedLayer, DrawTexturedLayer},
    {BeginDataLayer, DrawDataLayer},
    {BeginWireframeLayer, DrawWireframeLayer},
    {BeginCentreLayer, DrawTriangleCentres},
};

void BeginTexturedLayer(MeshEdit&, int begin)
{
    if (begin) {
        glPushAttrib(GL_ALL_ATTRIB_BITS);
        glEnable(GL_TEXTURE_2D);
        glEnable(GL_POLYGON_OFFSET_FILL);
        // Pushes filled polygons slightly back, so lines drawn at the same depth by the wireframe
        // layer stay on top.
        glPolygonOffset(1, 1);
        glDepthFunc(GL_LEQUAL);
        glColor4ub(255, 255, 255, 255);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDisable(GL_TEXTURE_2D);
        glPopAttrib();
    }
}

void BeginDataLayer(MeshEdit&, int begin)
{
    if (begin) {
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1, 1);
        glDepthFunc(GL_LEQUAL);
        // The colouring is see-through: the surface shows beneath it.
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_POLYGON_OFFSET_FILL);
    }
    // Runs on both begin and end, so each leaves the current colour white.
    glColor4ub(255, 255, 255, 255);
}

void BeginWireframeLayer(MeshEdit&, int begin)
{
    if (begin) {
        // The second pass draws over the first's lines at the same depth.
        glPushAttrib(GL_DEPTH_BUFFER_BIT);
        glDepthFunc(GL_LEQUAL);
        glColor4ub(255, 0, 0, 255);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBegin(GL_TRIANGLES);
    } else {
        glEnd();
        glPopAttrib();
        // Only the depth bits were pushed, so the polygon mode and colour are restored by hand.
        glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
        glColor4ub(255, 255, 255, 255);
    }
}

void BeginCentreLayer(MeshEdit&, int begin)
{
    if (begin) {
        glPointSize(2);
        glBegin(GL_POINTS);
    } else {
        glEnd();
    }
}

void VertexPosition(const MeshChunk& chunk, s32 x, s32 z, float p[3])
{
    p[0] = float(x);
    // Heights are stored row by row with a stride of kChunkVertices, relative to the chunk origin,
    // e.g. vertex (33,2) of a chunk at (32,0) is entry 2 * kChunkVertices + 1.
    p[1] = float(chunk.heights[(z - chunk.z0) * s32(kChunkVertices) + (x - chunk.x0)]);
    p[2] = float(z);
}

void MovedVertexPosition(const MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z, float p[3])
{
    VertexPosition(chunk, x, z, p);
    if (e.model.mediaAnimation && (RecordFlags(e, x, z) & kCellMediaWave))
        ApplyMediaWave(&e.model.wave, e.model.frameCounter, p);
}

void ColorTexCoords(s32 lx, s32 lz, float st[2])
{
    // Each local step moves 16 texels, starting one texel in, out of 514: lx = 0 gives 1/514 and
    // lx = 1 gives 17/514.
    st[0] = (16.0f * float(lx) + 1) / 514;
    st[1] = (16.0f * float(lz) + 1) / 514;
}

void DrawTexturedLayer(MeshEdit& e, const MeshChunk& chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    for (s32 z = z0; z < z1; ++z)
        for (s32 x = x0; x < x1; ++x) e.renderedSquares += Visible(chunk, x, z);
    if (GLActiveTexture) GLActiveTexture(GL_TEXTURE0);
    // A chunk's colour texture is built the first time the chunk is drawn.
    if (!chunk.texture) e.MakeChunkTexture(chunk.index);
    glBindTexture(GL_TEXTURE_2D, chunk.texture);
    if (!DetailedDrawing(e)) {
        // The colour map has no alpha, so every fragment is opaque and the layer's blending
        // would give back the fragment's own colour: the same pixels without reading the
        // screen (the layer's end restores the blending).
        glDisable(GL_BLEND);
        e.batches.DrawColorOnly(e, chunk, x0, z0, x1, z1);
        return;
    }
    // Unit 1 modulates the colour texture by the detail texel, doubled, so 128 keeps it.
    GLActiveTexture(GL_TEXTURE1);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    glTexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, GL_MODULATE);
    glTexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, 2);
    e.batches.DrawDetailed(e, chunk, x0, z0, x1, z1);
    // Turns off texturing on unit 1 and goes back to unit 0, whose texturing the layer's end turns
    // off.
    glDisable(GL_TEXTURE_2D);
    GLActiveTexture(GL_TEXTURE0);
}

void DrawCellByMaterial(MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z)
{
    const u32 cell = CellIndex(chunk, x, z);
    for (u32 t = 0; t < 2; ++t) {
        const BlendCode k = chunk.blendCodes[cell * 2 + t];
        for (u32 slot = 0; slot < 3; ++slot) {
            // The low 9 bits of a blend code hold three 3-bit corner masks, and bits 9 upward hold
            // a 7-bit material per slot; the first empty mask ends the list. For example, mask 5
            // gives corner alphas {127, 0, 127}.
            const u32 mask = (k >> (3 * slot)) & 7;
            if (!mask) break;
            const u32 m = (k >> (9 + 7 * slot)) & 127;
            if (!e.materials.items[m].highlighted) continue;
            const u8 alpha[3] = {u8(mask & 1 ? 127 : 0), u8(mask & 2 ? 127 : 0), u8(mask & 4 ? 127 : 0)};
            SendTriangleInColor(e, chunk, x, z, t, e.materials.highlight[m], alpha);
        }
        // A base-pass triangle with no slots is material 0 at every corner.
        if ((k & kBlendBasePass) && !(k & 7) && e.materials.items[0].highlighted) {
            const u8 alpha[3] = {127, 127, 127};
            SendTriangleInColor(e, chunk, x, z, t, e.materials.highlight[0], alpha);
        }
    }
}

void DrawCellByReflectivity(MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z)
{
    const u16 flags = RecordFlags(e, x, z);
    const u8 alpha[3] = {127, 127, 127};
    // Bit 0x800 marks triangle 0 and bit 0x1000 marks triangle 1; both are painted in material 0's
    // highlight colour.
    if (flags & 0x800) SendTriangleInColor(e, chunk, x, z, 0, e.materials.highlight[0], alpha);
    if (flags & 0x1000) SendTriangleInColor(e, chunk, x, z, 1, e.materials.highlight[0], alpha);
}

void DrawCellByTerrainType(MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z)
{
    const u16 flags = RecordFlags(e, x, z);
    const u8 alpha[3] = {127, 127, 127};
    // Bits 4 to 7 give triangle 0's type and bits 0 to 3 give triangle 1's, e.g. flags 0x23 give
    // types 2 and 3.
    SendTriangleInColor(e, chunk, x, z, 0, kTerrainTypeTable[(flags >> 4) & 15].color, alpha);
    SendTriangleInColor(e, chunk, x, z, 1, kTerrainTypeTable[flags & 15].color, alpha);
}

void DrawDataLayer(MeshEdit& e, const MeshChunk& chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    void (*painter)(MeshEdit&, const MeshChunk&, s32, s32) = nullptr;
    // The editor cycles highlightMode through 0, 1 and 2; any value other than 0 or 1 paints by
    // terrain type.
    switch (e.highlightMode) {
    case 0:
        // Nothing would be drawn in this mode, so even the empty glBegin/glEnd is skipped.
        if (!AnyHighlighted(e)) return;
        painter = DrawCellByMaterial;
        break;
    case 1: painter = DrawCellByReflectivity; break;
    default: painter = DrawCellByTerrainType; break;
    }
    glBegin(GL_TRIANGLES);
    for (s32 z = z0; z < z1; ++z)
        for (s32 x = x0; x < x1; ++x) painter(e, chunk, x, z);
    glEnd();
}

void DrawCellWireframe(MeshEdit& e, const MeshChunk& chunk, s32 x, s32 z, u32 pass)
{
    for (u32 t = 0; t < 2; ++t) {
        if (pass == 0) {
            glColor4ub(255, 0, 0, 255);
        } else {
            // The second pass traces only triangles that have a nonzero detail material.
            if (!TriangleMaterial(e, x, z, t)) continue;
            glColor4ub(255, 255, 0, 255);
        }
        SendTriangle(e, chunk, x, z, t);
    }
}

void DrawWireframeLayer(MeshEdit& e, const MeshChunk& chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    for (s32 z = z0; z < z1; ++z)
        for (s32 x = x0; x < x1; ++x) DrawCellWireframe(e, chunk, x, z, 0);
    // Without a detail map every triangle reads as material 0, so the second pass would draw
    // nothing.
    if (!e.model.detailMapLoaded) return;
    for (s32 z = z0; z < z1; ++z)
        for (s32 x = x0; x < x1; ++x) DrawCellWireframe(e, chunk, x, z, 1);
}

void DrawTriangleCentres(MeshEdit& e, const MeshChunk&, s32 x0, s32 z0, s32 x1, s32 z1)
{
    for (s32 z = z0; z < z1; ++z)
        for (s32 x = x0; x < x1; ++x)
            for (u32 t = 0; t < 2; ++t) {
                // Each point is the triangle's centroid. In an even cell, triangle 0 has corners
                // (0,0), (0,1) and (1,1), so its centroid is (1/3, 2/3); in an odd cell, triangle
                // 0's centroid is (1/3, 1/3). The height is sampled from the surface rather than
                // from the moved vertices.
                const float px = float(x) + (t == 0 ? 1.0f / 3 : 2.0f / 3);
                const bool near = (Parity(x, z) == 1) != (t == 1);
                const float pz = float(z) + (near ? 1.0f / 3 : 2.0f / 3);
                glVertex3f(px, e.model.SampleSurfaceHeight(px, pz), pz);
            }
}
