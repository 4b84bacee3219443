/*
 * Keeps a mesh as a grid of chunks and keeps each chunk's derived data current. Load drops the
 * previous mesh's chunks, texel source, grids and history, then fills every chunk's heights,
 * spheres and bounds. Colour texels come from MakeChunkTexels, during the load when a sink is
 * given, and otherwise per chunk later. Edits pass a vertex rectangle to RebuildRegion or
 * RebuildDetailRegion, which redo the chunks it touches. CullChunks reads the boxes and square
 * spheres, and SampleSurfaceHeight follows the even/odd split the blend codes use.
 */
#include "terrain/TerrainModel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "collection/Collection.h"
#include "terrain/ChunkTexels.h"

// The brush starts at material 0 and radius 3, with its positions at -1 (off the mesh).
// strokeEmpty starts at 1 so the first application sets the rectangle, and the wave takes its
// defaults from a null record.
TerrainModel::TerrainModel()
    : mesh(nullptr), width(0), height(0), chunksAcross(0), chunksDown(0), chunks{nullptr, 0, 0},
      releaseChunk(nullptr), wave{}, mediaAnimation(0), frameCounter(0), frustum{}, detailMapLoaded(0),
      vertexGrid(nullptr), vertexSaved(nullptr), triangleGrid(nullptr), triangleSaved(nullptr), strokeRect{},
      strokeActive(0), strokeEmpty(1), strokeChanged(0), shiftAtPress(0), locked{},
      brush{0, 3.0f, -1.0f, -1.0f, -1.0f, -1.0f}, brushShape(kBrushRound), brushMode(kBrushVertex), modified(0),
      modifiedHook(nullptr), hookOwner(nullptr), texelMap(nullptr), texelTable(nullptr), texelSize(0),
      texelTableFilled(0), texelScratch(nullptr), texelTried(nullptr)
{
    ::LoadMediaWaves(&wave, nullptr);
}

TerrainModel::~TerrainModel()
{
    FreeChunks();
    FreeDetailGrids();
    FreeTexelSource();
    if (mesh) {
        FreeMesh(mesh);
        delete mesh;
    }
}

void TerrainModel::FreeChunks()
{
    ResizeMeshChunks(&chunks, 0, releaseChunk);
    chunks.Free();
}

void TerrainModel::FreeTexelSource()
{
    free(texelTable);
    free(texelScratch);
    free(texelTried);
    texelMap = nullptr;
    texelTable = nullptr;
    texelScratch = nullptr;
    texelTried = nullptr;
    texelSize = 0;
    texelTableFilled = 0;
}

void TerrainModel::FreeDetailGrids()
{
    for (DetailGrid** g : {&vertexGrid, &vertexSaved, &triangleGrid, &triangleSaved}) {
        // Each pointer is nulled so that CreateDetailGrids, which tests vertexGrid, allocates
        // afresh at the next mesh's size.
        FreeDetailGrid(*g);
        *g = nullptr;
    }
}

void TerrainModel::MarkModified()
{
    modified = 1;
    if (modifiedHook) modifiedHook(hookOwner);
}

int TerrainModel::Load(MeshTagData* newMesh, const Collection* colorMap, u32 textureSize, ChunkTextureSink sink,
                       void* context)
{
    FreeChunks();
    FreeTexelSource();
    if (mesh) {
        FreeMesh(mesh);
        delete mesh;
    }
    // Grids and undo entries belong to the previous mesh's size.
    history.Reset();
    FreeDetailGrids();
    detailMapLoaded = 0;
    strokeActive = 0;
    strokeEmpty = 1;
    mesh = newMesh;
    // The sizes are zeroed before any early return, so a failed load leaves no size and no chunks
    // while the model still owns the mesh.
    width = height = chunksAcross = chunksDown = 0;
    if (!mesh || mesh->columns == 0 || mesh->rows == 0) return 0;
    width = mesh->columns;
    height = mesh->rows;
    chunksAcross = width / kChunkSquares;
    chunksDown = height / kChunkSquares;
    // The product is taken in 64 bits, so a count too large for the u32 that ResizeMeshChunks
    // takes fails the load instead of wrapping.
    const u64 count = u64(chunksAcross) * chunksDown;
    // The array was freed above, so it comes back zero-filled.
    if (count == 0 || count > 0xFFFFFFFFull || !ResizeMeshChunks(&chunks, u32(count), releaseChunk)) return 0;

    // texelTried is calloc'd with one zero byte per chunk, so no chunk counts as tried yet. The
    // scratch buffer holds one bordered square of RGB texels, which is enough for either texture
    // size.
    if (textureSize) {
        // Room only: the table is filled and the texels built when the first chunk needs them.
        texelTable = static_cast<ShadingTable*>(calloc(1, sizeof(ShadingTable)));
        texelScratch = static_cast<u8*>(malloc(size_t(kChunkTexelsBordered) * kChunkTexelsBordered * 3));
        texelTried = static_cast<u8*>(calloc(size_t(count), 1));
        // If any one allocation fails, all three are freed (free ignores the null ones) and
        // texelSize stays 0.
        if (!texelTable || !texelScratch || !texelTried) {
            FreeTexelSource();
            return 0;
        }
        texelMap = colorMap;
        texelSize = textureSize;
    }
    // Chunk (row, column) is at index row x chunksAcross + column, with its origin at (column,
    // row) x kChunkSquares. With 32-square chunks and 3 across, row 1 column 2 is index 5 at (64,
    // 32). No blend codes are made here, since detailMapLoaded was just cleared.
    for (u32 row = 0; row < chunksDown; ++row)
        for (u32 column = 0; column < chunksAcross; ++column) {
            const u32 index = row * chunksAcross + column;
            MeshChunk* chunk = &chunks.data[index];
            chunk->index = index;
            chunk->x0 = s32(column * kChunkSquares);
            chunk->z0 = s32(row * kChunkSquares);
            // Vertex spans are inclusive, so the last chunk's far edge lies on x = W or z = H and
            // reads height 0.
            const s32 x1 = chunk->x0 + s32(kChunkSquares), z1 = chunk->z0 + s32(kChunkSquares);
            ComputeBlendCodes(chunk, chunk->x0, chunk->z0, x1, z1);
            ComputeChunkBounds(chunk, chunk->box, chunk->x0, x1, chunk->z0, z1);
        }
    // A caller that keeps or uploads every chunk's texels gets them now, in chunk order, and
    // the first texture that cannot be made stops the load.
    if (texelSize && sink)
        for (u32 index = 0; index < chunks.count; ++index)
            if (!MakeChunkTexels(index, sink, context)) return 0;
    return 1;
}

int TerrainModel::MakeChunkTexels(u32 index, ChunkTextureSink sink, void* context)
{
    if (!texelSize || index >= chunks.count || texelTried[index]) return 0;
    // The flag is set before the texels are built, so a chunk whose sink fails, or that is reached
    // with a null sink, is never built again.
    texelTried[index] = 1;
    // The shading table is filled once, at the first chunk actually built; without a colour map it
    // stays as calloc left it, zeroed.
    if (!texelTableFilled) {
        if (texelMap) BuildShadingTable(texelTable, texelMap->GetColorTable(), mesh->header);
        texelTableFilled = 1;
    }
    if (texelSize == kChunkTexelsBordered)
        BuildChunkTexels257(texelScratch, texelMap, texelTable, chunksAcross, chunksDown, index);
    else
        BuildChunkTexels256(texelScratch, texelMap, texelTable, index);
    return sink ? sink(context, &chunks.data[index], texelScratch, texelSize) : 0;
}

s32 TerrainModel::VertexHeight(s64 x, s64 z) const
{
    if (!mesh || x < 0 || z < 0 || x >= s64(width) || z >= s64(height)) return 0;
    const MeshCell& cell = mesh->cells[size_t(z) * width + size_t(x)];
    return (cell.flags & (kCellMedia0 | kCellMedia1)) ? cell.mediaHeight : cell.height;
}

bool TerrainModel::IsOnMesh(float x, float z) const
{
    return x >= 0 && z >= 0 && x < float(width) && z < float(height);
}

namespace {

// Keeps a square's clip rectangle inside the chunk's 33 x 33 vertices.
void ClipToChunk(const MeshChunk* chunk, s32& x0, s32& z0, s32& x1, s32& z1)
{
    // Vertex ranges are inclusive, so the upper bound is the origin plus kChunkSquares: 32 squares
    // own 33 vertices a side.
    const s32 cx = chunk->x0, cz = chunk->z0;
    if (x0 < cx) x0 = cx;
    if (z0 < cz) z0 = cz;
    if (x1 > cx + s32(kChunkSquares)) x1 = cx + s32(kChunkSquares);
    if (z1 > cz + s32(kChunkSquares)) z1 = cz + s32(kChunkSquares);
}

// One row of a detail grid from byte 0, and how many bytes it has; none past the last row.
struct GridRow {
    const u8* bytes;
    s64 count;
    u32 At(s64 x) const { return bytes && x < count ? bytes[x] : 0u; }
};

GridRow RowOf(const DetailGrid* grid, s64 z)
{
    // A row outside the grid, such as the one below the last vertex row, reads as all zeros
    // through At.
    if (z < 0 || z >= s64(grid->height)) return GridRow{nullptr, 0};
    return GridRow{grid->Bytes() + size_t(z) * grid->RowBytes(), s64(grid->RowBytes())};
}

}  // namespace

void TerrainModel::ComputeBlendCodes(MeshChunk* chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    ClipToChunk(chunk, x0, z0, x1, z1);
    ComputeChunkHeights(chunk, x0, z0, x1, z1);
    ComputeChunkCodes(chunk, x0, z0, x1, z1);
}

void TerrainModel::ComputeChunkHeights(MeshChunk* chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    const s32 cx = chunk->x0, cz = chunk->z0;
    // Vertices past the mesh's edges are 0; the rest come from the grid without a bounds test
    // per vertex, and the spheres without branches, as a load runs this over every vertex.
    const s32 inX0 = x0 < 0 ? 0 : x0, inX1 = s64(x1) >= s64(width) ? s32(width) - 1 : x1;
    const u16 media = kCellMedia0 | kCellMedia1;
    for (s32 z = z0; z <= z1; ++z) {
        s16* out = &chunk->heights[(z - cz) * s32(kChunkVertices)];
        // A row above or below the mesh reads as all zeros, and so does a row whose inside span is
        // empty (x0 past the last column, or x1 negative).
        if (!mesh || z < 0 || z >= s64(height) || inX0 > inX1) {
            for (s32 x = x0; x <= x1; ++x) out[x - cx] = 0;
            continue;
        }
        for (s32 x = x0; x < inX0; ++x) out[x - cx] = 0;
        for (s32 x = inX1 + 1; x <= x1; ++x) out[x - cx] = 0;
        const MeshCell* row = mesh->cells + size_t(z) * width + inX0;
        s16* in = out + (inX0 - cx);
        for (s32 i = 0, n = inX1 - inX0 + 1; i < n; ++i) {
            const MeshCell& cell = row[i];
            in[i] = (cell.flags & media) ? cell.mediaHeight : cell.height;
        }
    }
    // This makes one sphere per square from its four corner heights, in cell units. Heights are in
    // 1/512 cells, so dividing the spread by 1024 gives half of it. The 0.5 is the squared
    // half-diagonal of a unit square. Corners of 0 and 1024 give centre 1 and radius squared 1 +
    // 0.5 = 1.5.
    for (s32 z = z0; z < z1; ++z) {
        const s16* top = &chunk->heights[(z - cz) * s32(kChunkVertices) + (x0 - cx)];
        const s16* bottom = top + kChunkVertices;
        float* radius = &chunk->cellRadiusSquared[(z - cz) * s32(kChunkSquares) + (x0 - cx)];
        float* centre = &chunk->cellCentreHeight[(z - cz) * s32(kChunkSquares) + (x0 - cx)];
        for (s32 x = 0, n = x1 - x0; x < n; ++x) {
            const s32 a = top[x], b = top[x + 1], c = bottom[x], d = bottom[x + 1];
            const s32 lo = std::min(std::min(a, b), std::min(c, d)), hi = std::max(std::max(a, b), std::max(c, d));
            const float half = float(hi - lo) / 1024.0f;
            radius[x] = half * half + 0.5f;
            centre[x] = float(hi + lo) / 1024.0f;
        }
    }
}

void TerrainModel::ComputeChunkCodes(MeshChunk* chunk, s32 x0, s32 z0, s32 x1, s32 z1)
{
    // Without a loaded detail map and both grids, the existing codes are left as they are.
    if (!detailMapLoaded || !vertexGrid || !triangleGrid) return;
    const s32 cx = chunk->x0, cz = chunk->z0;
    // Most squares of a painted area carry one material on every corner and none on their
    // triangles: their code comes from the last such square's instead of being made again.
    u32 uniformMaterial = 0;
    // The starting pair matches, because material 0's uniform code is MakeBlendCode(0, 0, 0, 0);
    // an unpainted square therefore needs no build.
    BlendCode uniformCode = MakeBlendCode(0, 0, 0, 0);
    for (s32 z = z0; z < z1; ++z) {
        const GridRow top = RowOf(vertexGrid, z), bottom = RowOf(vertexGrid, s64(z) + 1);
        const GridRow triangles = RowOf(triangleGrid, z);
        BlendCode* codes = &chunk->blendCodes[u32((z - cz) * s32(kChunkSquares) + (x0 - cx)) * 2];
        for (s32 x = x0; x < x1; ++x, codes += 2) {
            // The corners are a = (x, z), b = (x + 1, z), c = (x + 1, z + 1) and d = (x, z + 1).
            // The triangle grid holds two bytes per square: triangle 0 at 2x and triangle 1 at 2x
            // + 1.
            const u32 a = top.At(x), b = top.At(s64(x) + 1);
            const u32 c = bottom.At(s64(x) + 1), d = bottom.At(x);
            const u32 t0 = triangles.At(s64(x) * 2), t1 = triangles.At(s64(x) * 2 + 1);
            if ((t0 | t1) == 0 && a == b && a == c && a == d) {
                if (a != uniformMaterial) {
                    uniformMaterial = a;
                    uniformCode = MakeBlendCode(0, a, a, a);
                }
                codes[0] = codes[1] = uniformCode;
            } else if (((x ^ z) & 1) == 0) {
                codes[0] = MakeBlendCode(t0, a, d, c);
                codes[1] = MakeBlendCode(t1, a, c, b);
            } else {
                codes[0] = MakeBlendCode(t0, a, d, b);
                codes[1] = MakeBlendCode(t1, b, d, c);
            }
        }
    }
}

bool TerrainModel::RegionChunks(s64& x0, s64& x1, s64& z0, s64& z1, s64 range[4]) const
{
    if (x0 > x1 || z0 > z1) return false;
    // The rectangle grows by one because a changed vertex alters the squares on each side of it,
    // which reach one vertex further.
    x0 -= 1;
    z0 -= 1;
    x1 += 1;
    z1 += 1;
    if (x1 < 0 || z1 < 0 || x0 > s64(width) || z0 > s64(height)) return false;
    if (x0 < 0) x0 = 0;
    if (z0 < 0) z0 = 0;
    if (x1 > s64(width)) x1 = width;
    if (z1 > s64(height)) z1 = height;
    if (x1 == x0 || z1 == z0 || chunks.count == 0) return false;
    // Only the chunks whose vertex rectangle overlaps with a non-zero width and height.
    const s64 side = kChunkSquares;
    // The last column is the one holding x1 - 1, so a rectangle that ends exactly on a chunk
    // boundary stops before that chunk. With 32-square chunks, 30..33 gives columns 0 to (33 + 31)
    // / 32 - 1 = 1.
    range[0] = x0 / side;
    range[1] = z0 / side;
    range[2] = (x1 + side - 1) / side - 1;
    range[3] = (z1 + side - 1) / side - 1;
    if (range[2] >= s64(chunksAcross)) range[2] = s64(chunksAcross) - 1;
    if (range[3] >= s64(chunksDown)) range[3] = s64(chunksDown) - 1;
    return true;
}

void TerrainModel::RebuildRegion(s64 x0, s64 x1, s64 z0, s64 z1) { Rebuild(x0, x1, z0, z1, true); }

void TerrainModel::RebuildDetailRegion(s64 x0, s64 x1, s64 z0, s64 z1) { Rebuild(x0, x1, z0, z1, false); }

void TerrainModel::Rebuild(s64 x0, s64 x1, s64 z0, s64 z1, bool heights)
{
    s64 range[4];
    // RegionChunks hands back the grown, clipped rectangle through its references. Each chunk gets
    // only its intersection with it, and a zero-width meeting along a shared edge is skipped.
    if (!RegionChunks(x0, x1, z0, z1, range)) return;
    const s64 side = kChunkSquares;
    for (s64 r = range[1]; r <= range[3]; ++r)
        for (s64 c = range[0]; c <= range[2]; ++c) {
            MeshChunk* chunk = &chunks.data[r * chunksAcross + c];
            const s64 ix0 = x0 > chunk->x0 ? x0 : chunk->x0, ix1 = x1 < chunk->x0 + side ? x1 : chunk->x0 + side;
            const s64 iz0 = z0 > chunk->z0 ? z0 : chunk->z0, iz1 = z1 < chunk->z0 + side ? z1 : chunk->z0 + side;
            if (ix1 <= ix0 || iz1 <= iz0) continue;
            if (heights)
                ComputeBlendCodes(chunk, s32(ix0), s32(iz0), s32(ix1), s32(iz1));
            else
                ComputeChunkCodes(chunk, s32(ix0), s32(iz0), s32(ix1), s32(iz1));
        }
}

void TerrainModel::CullChunks(const float rotation[16], const float eyeWorld[3])
{
    // The side planes in mesh space: the transpose of the rotation with the x mirror applied.
    float normals[4][3];
    // Dotting each rotation column with the normal multiplies by the transpose, and x is negated
    // for the mirror between world x and mesh x.
    for (u32 p = 0; p < 4; ++p) {
        const float* n = frustum.normals[p];
        for (u32 i = 0; i < 3; ++i) {
            const float* column = rotation + 4 * i;
            const float v = column[0] * n[0] + column[1] * n[1] + column[2] * n[2];
            normals[p][i] = i == 0 ? -v : v;
        }
    }
    const float eye[3] = {-eyeWorld[0], eyeWorld[1], eyeWorld[2]};
    // Moving water may leave the volumes the heights give; grow them by the farthest it moves.
    const float reach = mediaAnimation ? MediaWaveReach(&wave) : 0.0f;
    for (u32 k = 0; k < chunks.count; ++k) {
        MeshChunk* chunk = &chunks.data[k];
        float box[6];
        for (u32 i = 0; i < 3; ++i) {
            box[i] = chunk->box[i] - reach;
            box[i + 3] = chunk->box[i + 3] + reach;
        }
        // Only a partly visible chunk has its squares tested; for every other chunk,
        // cellVisibility keeps its earlier values.
        chunk->classification = ClassifyBox(box, normals, eye);
        if (chunk->classification != kCullPartial) continue;
        for (u32 cell = 0; cell < kChunkCells; ++cell) {
            // The square's centre relative to the eye: column cell % kChunkSquares and row cell /
            // kChunkSquares from the chunk origin, plus half a cell, at the sphere's centre
            // height.
            const float centre[3] = {float(chunk->x0) + float(cell % kChunkSquares) + 0.5f - eye[0],
                                     chunk->cellCentreHeight[cell] - eye[1],
                                     float(chunk->z0) + float(cell / kChunkSquares) + 0.5f - eye[2]};
            float limit = chunk->cellRadiusSquared[cell];
            // The radius is rebuilt through its root, because the reach must be added to the
            // radius and not to its square.
            if (reach > 0) {
                const float r = std::sqrt(limit) + reach;
                limit = r * r;
            }
            u8 result = kCullInside;
            for (u32 p = 0; p < 4; ++p) {
                const float d = normals[p][0] * centre[0] + normals[p][1] * centre[1] + normals[p][2] * centre[2];
                // Against each plane, a positive distance larger than the radius makes the square
                // outside at once, and a smaller positive one makes it partial. Comparing squares
                // avoids a root and holds because d is positive here.
                if (d > 0) {
                    if (d * d > limit) {
                        result = kCullOutside;
                        break;
                    }
                    result = kCullPartial;
                }
            }
            chunk->cellVisibility[cell] = result;
        }
    }
}

float TerrainModel::SampleSurfaceHeight(float x, float z) const
{
    // Truncation gives the square and the fraction inside it, and corners off the mesh read 0
    // through VertexHeight.
    const s64 i = s64(x), j = s64(z);
    const float fx = x - float(i), fz = z - float(j);
    const float h00 = float(VertexHeight(i, j)), h10 = float(VertexHeight(i + 1, j));
    const float h11 = float(VertexHeight(i + 1, j + 1)), h01 = float(VertexHeight(i, j + 1));
    // Odd squares split along (i + 1, j)-(i, j + 1), and fx + fz < 1 is the triangle at h00. For
    // example, (2.25, 3.5) is square (2, 3), which is odd with fx + fz = 0.75, giving h00 + 0.25
    // (h10 - h00) + 0.5 (h01 - h00).
    if ((i ^ j) & 1) {
        if (fx + fz < 1) return h00 + (h10 - h00) * fx + (h01 - h00) * fz;
        return h11 + (h01 - h11) * (1 - fx) + (h10 - h11) * (1 - fz);
    }
    if (fx < fz) return h01 + (h00 - h01) * (1 - fz) + (h11 - h01) * fx;
    return h10 + (h00 - h10) * (1 - fx) + (h11 - h10) * fz;
}
