#include "model/LwoObject.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "model/LwoArray.h"
#include "model/LwoList.h"
#include "model/LwoPostPass.h"

static constexpr u32 ID_FORM = FourCC("FORM");
static constexpr u32 ID_LWO2 = FourCC("LWO2");
static constexpr u32 ID_LWOB = FourCC("LWOB");
static constexpr u32 ID_LAYR = FourCC("LAYR");
static constexpr u32 ID_PNTS = FourCC("PNTS");
static constexpr u32 ID_POLS = FourCC("POLS");
static constexpr u32 ID_TAGS = FourCC("TAGS");
static constexpr u32 ID_PTAG = FourCC("PTAG");
static constexpr u32 ID_BBOX = FourCC("BBOX");
static constexpr u32 ID_VMAP = FourCC("VMAP");
static constexpr u32 ID_VMAD = FourCC("VMAD");
static constexpr u32 ID_ENVL = FourCC("ENVL");
static constexpr u32 ID_CLIP = FourCC("CLIP");
static constexpr u32 ID_SURF = FourCC("SURF");
static constexpr u32 ID_PART = FourCC("PART");
static constexpr u32 ID_SMGP = FourCC("SMGP");

// Arrays are bounded far below this by the file's size; the cap keeps every count an s32.
static constexpr s64 kMaxCount = 0x7FFFFFFF;

// A large object has millions of corners and polygons: their size is most of the reading time,
// spent by the kernel handing out fresh pages.
static_assert(sizeof(LwoPolygonVertex) == 16, "a corner grew");
static_assert(sizeof(LwoPolygon) <= 48, "a polygon grew");

void LwoFreeVMap(LwoVMap* vmap)
{
    if (!vmap) return;
    free(vmap->name);
    LwoArrayFree(vmap->vindex);
    LwoArrayFree(vmap->pindex);
    if (vmap->val) {
        LwoArrayFree(vmap->val[0]);
        LwoArrayFree(vmap->val);
    }
    free(vmap);
}

void LwoFreePoints(LwoPointList* points)
{
    LwoArrayFree(points->pt);
    LwoArrayFree(points->polBlock);
    LwoArrayFree(points->vmBlock);
    memset(points, 0, sizeof *points);
}

void LwoFreePolygons(LwoPolygonList* polygons)
{
    LwoArrayFree(polygons->corners);
    LwoArrayFree(polygons->pol);
    LwoArrayFree(polygons->vmStart);
    LwoArrayFree(polygons->vmRefs);
    memset(polygons, 0, sizeof *polygons);
}

void LwoFreeTags(LwoTagList* tags)
{
    if (tags->tag)
        for (s32 i = 0; i < tags->count; ++i) free(tags->tag[i]);
    free(tags->tag);
    memset(tags, 0, sizeof *tags);
}

void LwoFreeLayer(LwoLayer* layer)
{
    if (!layer) return;
    free(layer->name);
    LwoFreePoints(&layer->point);
    LwoFreePolygons(&layer->polygon);
    LwoListFree(&layer->vmap, LwoFreeVMap);
    free(layer);
}

void LwoFreeObject(LwoObject* object)
{
    if (!object) return;
    LwoListFree(&object->layer, LwoFreeLayer);
    LwoListFree(&object->env, LwoFreeEnvelope);
    LwoListFree(&object->clip, LwoFreeClip);
    LwoListFree(&object->surf, LwoFreeSurface);
    LwoFreeTags(&object->taglist);
    free(object);
}

LwoObject* LwoNewObject()
{
    LwoObject* object = static_cast<LwoObject*>(calloc(1, sizeof(LwoObject)));
    if (!object) return nullptr;
    LwoLayer* layer = static_cast<LwoLayer*>(calloc(1, sizeof(LwoLayer)));
    if (!layer) {
        free(object);
        return nullptr;
    }
    object->layer = layer;
    return object;
}

// A chunk read through the window that turns out damaged stops the read at its end, where a
// chunk read whole would have left it.
static int FailAtChunkEnd(LwoReader* r)
{
    if (!LwoReadFailed(r)) LwoSkip(r, LwoRemaining(r));
    return 0;
}

// Grows a record array by n zeroed entries.
template <typename T>
static T* GrowZeroed(T* array, s64 count, s64 n)
{
    u64 bytes = u64(count + n) * sizeof(T);
    if (bytes != size_t(bytes)) return nullptr;
    return static_cast<T*>(LwoArrayGrow(array, size_t(count) * sizeof(T), size_t(bytes)));
}

int LwoReadPoints(LwoReader* r, s32 size, LwoPointList* points)
{
    if (size == 1) return 1;
    if (size < 0) return 0;
    s64 n = size / 12;
    if (n == 0) return 1;
    if (s64(points->count) + n > kMaxCount) return 0;
    LwoPoint* pt = GrowZeroed(points->pt, points->count, n);
    if (!pt) return 0;
    points->pt = pt;
    points->offset = points->count;
    points->count = s32(points->count + n);

    // Straight from the window into the points: the chunk is never copied whole.
    pt += points->offset;
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    for (s64 i = 0; i < n;) {
        if (!LwoEnsure(r, &b, 12)) return 0;
        s64 k = std::min(n - i, LwoBufferLeft(&b) / 12);
        if (k == 0) return FailAtChunkEnd(r);
        for (const u8* p = b.pos; k > 0; --k, ++i, p += 12, b.pos += 12) {
            pt[i].pos[0] = LwoTakeF4(p);
            pt[i].pos[1] = LwoTakeF4(p + 4);
            pt[i].pos[2] = LwoTakeF4(p + 8);
        }
    }
    return 1;
}

int LwoAllocPolygons(LwoPolygonList* list, s32 npols, s32 nverts)
{
    if (npols < 0 || nverts < 0) return 0;
    s64 pcount = s64(list->count) + npols;
    s64 vcount = s64(list->vcount) + nverts;
    if (pcount > kMaxCount || vcount > kMaxCount) return 0;

    LwoPolygon* pol = GrowZeroed(list->pol, list->count, npols);
    if (!pol) return 0;
    list->pol = pol;
    list->offset = list->count;
    list->count = s32(pcount);

    LwoPolygonVertex* v = GrowZeroed(list->corners, list->vcount, nverts);
    if (!v) return 0;
    bool moved = v != list->corners;
    list->corners = v;
    list->voffset = list->vcount;
    list->vcount = s32(vcount);

    // When the corner array moved, every polygon is pointed at its run again. It moves a few
    // times in all, however many polygon chunks a layer has.
    if (moved) {
        LwoPolygonVertex* run = v;
        for (s32 i = 0; i < list->offset; ++i) {
            pol[i].v = run;
            run += pol[i].nverts;
        }
    }
    if (npols > 0) pol[list->offset].v = v + list->voffset;
    return 1;
}

// The longest polygon record: a corner count word and at most 1023 indices of 4 bytes.
static constexpr s64 kMaxPolygonBytes = 2 + 1023 * 4;

// Steps over n variable-length indices from p; null when one would cross end. A record seen
// whole in its buffer (the usual case) is walked without a check per index.
static inline const u8* SkipIndices(const u8* p, const u8* end, s32 n)
{
    if (end - p >= s64(n) * 4) {
        for (s32 j = 0; j < n; ++j) p += p[0] == 0xFF ? 4 : 2;
        return p;
    }
    for (s32 j = 0; j < n; ++j) {
        if (end - p < 2) return nullptr;
        s64 w = p[0] == 0xFF ? 4 : 2;
        if (end - p < w) return nullptr;
        p += w;
    }
    return p;
}

// Counts the polygons and corners of a POLS chunk from the reader's position to its limit;
// 0 when a record crosses the limit.
static int CountPolygons(LwoReader* r, s64* npols, s64* nverts)
{
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    for (;;) {
        if (!LwoEnsure(r, &b, kMaxPolygonBytes)) return 0;
        s64 left = LwoBufferLeft(&b);
        if (left == 0) return 1;
        if (left < 2) return 0;
        s32 nv = ((b.pos[0] << 8) | b.pos[1]) & 0x03FF;
        const u8* next = SkipIndices(b.pos + 2, b.end, nv);
        if (!next) return 0;
        b.pos = next;
        ++*npols;
        *nverts += nv;
    }
}

// Fills the polygons and corners just allocated. The chunk is read a second time, so it is
// checked again: a file changed between the passes must not write past the arrays.
static int FillPolygons(LwoReader* r, LwoPolygonList* polygons, u32 type, s32 pointOffset)
{
    LwoPolygon* pp = polygons->pol + polygons->offset;
    LwoPolygon* pend = polygons->pol + polygons->count;
    LwoPolygonVertex* pv = polygons->corners + polygons->voffset;
    LwoPolygonVertex* vend = polygons->corners + polygons->vcount;
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    for (;; ++pp) {
        if (!LwoEnsure(r, &b, kMaxPolygonBytes)) return 0;
        s64 left = LwoBufferLeft(&b);
        if (left == 0) break;
        if (left < 2 || pp == pend) return 0;
        u16 word = u16((b.pos[0] << 8) | b.pos[1]);
        s32 nv = word & 0x03FF;
        const u8* p = b.pos + 2;
        if (vend - pv < nv) return 0;
        pp->nverts = u16(nv);
        pp->flags = u16(word & 0xFC00);
        pp->type = type;
        pp->v = pv;
        // A record seen whole in the buffer (the usual case) is checked and taken in one walk.
        if (b.end - p < s64(nv) * 4) {
            if (!SkipIndices(p, b.end, nv)) return 0;
        }
        for (s32 j = 0; j < nv; ++j, ++pv) pv->index = s32(s64(LwoTakeVX(&p)) + pointOffset);
        b.pos = p;
    }
    return pp == pend && pv == vend;
}

int LwoReadPolygons(LwoReader* r, s32 size, LwoPolygonList* polygons, s32 pointOffset)
{
    if (size == 0) return 1;
    if (size < 4) return 0;
    LwoSetReadCount(r, 0);
    u32 type = LwoReadU4(r);
    s64 start = r->pos;
    // Two passes over the chunk through the reader's window: the counts, then the records.
    s64 npols = 0, nverts = 0;
    int ok = !LwoReadFailed(r) && LwoRemaining(r) == size - 4 && CountPolygons(r, &npols, &nverts) &&
             npols <= kMaxCount && nverts <= kMaxCount && LwoAllocPolygons(polygons, s32(npols), s32(nverts)) &&
             LwoSeekBack(r, start) && FillPolygons(r, polygons, type, pointOffset);
    if (!ok) {
        LwoFreePolygons(polygons);
        FailAtChunkEnd(r);
    }
    return ok;
}

int LwoReadTags(LwoReader* r, s32 size, LwoTagList* tags)
{
    if (size == 0) return 1;
    if (size < 0) return 0;
    u8* block = LwoReadBytes(r, size);
    if (!block) return 0;

    // Count the strings; each must end inside the chunk.
    s64 n = 0;
    for (s64 at = 0; at < size;) {
        const void* z = memchr(block + at, 0, size_t(size - at));
        if (!z) {
            free(block);
            return 0;
        }
        s64 len = static_cast<const u8*>(z) - (block + at) + 1;
        at += len + (len & 1);
        ++n;
    }
    if (s64(tags->count) + n > kMaxCount) {
        free(block);
        return 0;
    }
    s64 total = tags->count + n;
    char** tag = static_cast<char**>(realloc(tags->tag, size_t(total ? total : 1) * sizeof(char*)));
    if (!tag) {
        free(block);
        return 0;
    }
    tags->tag = tag;
    memset(tag + tags->count, 0, size_t(n) * sizeof(char*));
    tags->offset = tags->count;
    tags->count = s32(total);

    LwoBuffer b = LwoMakeBuffer(block, size);
    for (s64 i = 0; i < n; ++i) {
        tag[tags->offset + i] = LwoGetS0(&b);
        if (b.failed) {
            free(block);
            return 0;
        }
    }
    free(block);
    return 1;
}

int LwoReadPolygonTags(LwoReader* r, s32 size, LwoTagList* tags, LwoPolygonList* polygons)
{
    LwoSetReadCount(r, 0);
    u32 type = LwoReadU4(r);
    if (LwoReadFailed(r)) return 0;
    if (type != ID_SURF && type != ID_PART && type != ID_SMGP) return LwoSkip(r, LwoRemaining(r));
    if (LwoGetReadCount(r) > size) return 0;

    // The pairs are millions in a large object: parsed in the reader's window.
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    for (;;) {
        if (!LwoEnsure(r, &b, 8)) return 0;
        if (LwoBufferLeft(&b) == 0) return 1;
        s64 i, j;
        if (LwoBufferLeft(&b) >= 8) {
            const u8* p = b.pos;
            i = LwoTakeVX(&p);
            j = LwoTakeVX(&p);
            b.pos = p;
        } else {
            i = LwoGetVX(&b);
            j = LwoGetVX(&b);
        }
        i += polygons->offset;
        j += tags->offset;
        // The polygon must exist now; the tag index is checked when surfaces are resolved.
        if (b.failed || i >= polygons->count || j > kMaxCount) return FailAtChunkEnd(r);
        LwoPolygon* pol = &polygons->pol[i];
        if (type == ID_SURF)
            pol->surfIndex = s32(j);
        else if (type == ID_PART)
            pol->part = s32(j);
        else
            pol->smoothgrp = s32(j);
    }
}

// The padded string at the start of b, the window refilled until its terminator (or the limit)
// is inside it; the same answer LwoGetS0 gives on the whole rest of the chunk.
static char* GetS0(LwoReader* r, LwoBuffer* b)
{
    for (s64 want = 256;; want *= 2) {
        if (!LwoEnsure(r, b, want)) return nullptr;
        if (memchr(b->pos, 0, size_t(LwoBufferLeft(b))) || LwoRemaining(r) == 0) return LwoGetS0(b);
    }
}

// The most bytes one VMAP or VMAD entry takes: two 4-byte indices and dim floats.
static s64 MaxVMapEntryBytes(s32 dim) { return 8 + s64(dim) * 4; }

// Steps over one entry at the start of b; 0 when it crosses the end of b.
static int SkipVMapEntry(LwoBuffer* b, int perpoly, s32 dim)
{
    LwoGetVX(b);
    if (perpoly) LwoGetVX(b);
    if (b->failed || LwoBufferLeft(b) < s64(dim) * 4) {
        b->failed = 1;
        return 0;
    }
    b->pos += s64(dim) * 4;
    return 1;
}

LwoVMap* LwoReadVMap(LwoReader* r, s32 size, int perpoly)
{
    LwoSetReadCount(r, 0);
    if (size < 0 || LwoRemaining(r) != size) return nullptr;
    LwoVMap* vmap = static_cast<LwoVMap*>(calloc(1, sizeof(LwoVMap)));
    if (!vmap) return nullptr;
    vmap->perpoly = perpoly;
    LwoBuffer b = LwoMakeBuffer(nullptr, 0);
    if (!LwoEnsure(r, &b, 6)) {
        LwoFreeVMap(vmap);
        return nullptr;
    }
    vmap->type = LwoGetU4(&b);
    vmap->dim = LwoGetU2(&b);
    if (!b.failed) vmap->name = GetS0(r, &b);
    if (b.failed || LwoReadFailed(r)) {
        LwoFreeVMap(vmap);
        FailAtChunkEnd(r);
        return nullptr;
    }

    // Two passes over the entries through the reader's window: the count, then the values.
    const s32 dim = vmap->dim;
    const s64 need = MaxVMapEntryBytes(dim);
    const s64 entries = r->pos - LwoBufferLeft(&b);
    s64 count = 0;
    for (;;) {
        if (!LwoEnsure(r, &b, need)) break;
        if (LwoBufferLeft(&b) == 0) break;
        if (!SkipVMapEntry(&b, perpoly, dim)) break;
        ++count;
    }
    if (b.failed || LwoReadFailed(r)) {
        LwoFreeVMap(vmap);
        FailAtChunkEnd(r);
        return nullptr;
    }

    // Each entry takes at least 2 bytes of the chunk, so these sizes are bounded by it.
    vmap->count = s32(count);
    if (count) {
        vmap->vindex = LwoArrayNew<s32>(size_t(count));
        if (perpoly) vmap->pindex = LwoArrayNew<s32>(size_t(count));
        bool ok = vmap->vindex && (!perpoly || vmap->pindex);
        if (ok && dim) {
            vmap->val = LwoArrayNew<float*>(size_t(count));
            float* f = vmap->val ? LwoArrayNew<float>(size_t(count) * size_t(dim)) : nullptr;
            if (f)
                for (s64 i = 0; i < count; ++i) vmap->val[i] = f + i * dim;
            else
                ok = false;
        }
        if (!ok) {
            LwoFreeVMap(vmap);
            return nullptr;
        }
    }

    // Read again, so checked again: a file changed between the passes fails here.
    b = LwoMakeBuffer(nullptr, 0);
    bool ok = LwoSeekBack(r, entries);
    for (s64 i = 0; ok && i < count; ++i) {
        ok = LwoEnsure(r, &b, need);
        const u8* p = b.pos;
        ok = ok && SkipVMapEntry(&b, perpoly, dim);
        if (!ok) break;
        vmap->vindex[i] = LwoTakeVX(&p);
        if (perpoly) vmap->pindex[i] = LwoTakeVX(&p);
        for (s32 k = 0; k < dim; ++k, p += 4) vmap->val[i][k] = LwoTakeF4(p);
    }
    if (!ok || !LwoEnsure(r, &b, 1) || LwoBufferLeft(&b) != 0) {
        LwoFreeVMap(vmap);
        FailAtChunkEnd(r);
        return nullptr;
    }
    return vmap;
}

static int ReadLayer(LwoReader* r, s32 size, LwoLayer* layer)
{
    LwoSetReadCount(r, 0);
    layer->index = LwoReadU2(r);
    layer->flags = LwoReadU2(r);
    for (int k = 0; k < 3; ++k) layer->pivot[k] = LwoReadF4(r);
    layer->name = LwoReadS0(r);
    s32 rlen = LwoGetReadCount(r);
    if (rlen < 0 || rlen > size) return 0;
    if (size - rlen >= 2) layer->parent = LwoReadU2(r);
    return !LwoReadFailed(r);
}

static int ReadBoundingBox(LwoReader* r, s32 size, LwoLayer* layer)
{
    LwoSetReadCount(r, 0);
    for (int k = 0; k < 6; ++k) layer->bbox[k] = LwoReadF4(r);
    s32 rlen = LwoGetReadCount(r);
    return rlen >= 0 && rlen <= size;
}

// Where the chunks of an LWO2 object go: the current layer and the ends of the lists being
// built, so that appending stays constant-time however many chunks a file holds.
struct ChunkState {
    LwoObject* object;
    LwoLayer* layer;
    LwoListBuilder<LwoLayer> layers;
    LwoListBuilder<LwoVMap> vmaps;
    LwoListBuilder<LwoEnvelope> envs;
    LwoListBuilder<LwoClip> clips;
    LwoListBuilder<LwoSurface> surfs;

    explicit ChunkState(LwoObject* o)
        : object(o), layer(o->layer), layers(&o->layer), vmaps(&o->layer->vmap), envs(&o->env),
          clips(&o->clip), surfs(&o->surf)
    {
    }
};

// Reads one chunk into the object; the reader's limit is the chunk's end.
static int ReadChunk(LwoReader* r, void* context, u32 id, s32 size)
{
    ChunkState* st = static_cast<ChunkState*>(context);
    LwoObject* object = st->object;
    switch (id) {
    case ID_LAYR:
        if (object->nlayers > 0) {
            LwoLayer* next = static_cast<LwoLayer*>(calloc(1, sizeof(LwoLayer)));
            if (!next) return 0;
            st->layers.Add(next);
            st->layer = next;
            st->vmaps = LwoListBuilder<LwoVMap>(&next->vmap);
        }
        ++object->nlayers;
        return ReadLayer(r, size, st->layer);
    case ID_PNTS:
        return LwoReadPoints(r, size, &st->layer->point);
    case ID_POLS:
        return LwoReadPolygons(r, size, &st->layer->polygon, st->layer->point.offset);
    case ID_TAGS:
        return LwoReadTags(r, size, &object->taglist);
    case ID_PTAG:
        return LwoReadPolygonTags(r, size, &object->taglist, &st->layer->polygon);
    case ID_BBOX:
        return ReadBoundingBox(r, size, st->layer);
    case ID_VMAP:
    case ID_VMAD: {
        LwoVMap* vmap = LwoReadVMap(r, size, id == ID_VMAD);
        if (!vmap) return 0;
        st->vmaps.Add(vmap);
        ++st->layer->nvmaps;
        return 1;
    }
    case ID_ENVL: {
        LwoEnvelope* env = LwoReadEnvelope(r, size);
        if (!env) return 0;
        st->envs.Add(env);
        ++object->nenvs;
        return 1;
    }
    case ID_CLIP: {
        LwoClip* clip = LwoReadClip(r, size);
        if (!clip) return 0;
        st->clips.Add(clip);
        ++object->nclips;
        return 1;
    }
    case ID_SURF: {
        LwoSurface* surf = LwoReadSurface(r, size);
        if (!surf) return 0;
        st->surfs.Add(surf);
        ++object->nsurfs;
        return 1;
    }
    default:
        return 1;
    }
}

static int PostPass(LwoObject* object, LwoSurfaceIndex* index)
{
    for (LwoLayer* layer = object->layer; layer; layer = layer->next) {
        LwoGetBoundingBox(&layer->point, layer->bbox);
        if (!LwoCheckPolygonPoints(&layer->point, &layer->polygon)) return 0;
        LwoGetPolygonNormals(&layer->point, &layer->polygon);
        if (!LwoGetPointPolygons(&layer->point, &layer->polygon)) return 0;
        if (!LwoResolvePolygonSurfaces(&layer->polygon, &object->taglist, &object->surf, &object->nsurfs,
                                       index))
            return 0;
        LwoGetVertexNormals(&layer->point, &layer->polygon);
        if (!LwoGetPointVMaps(&layer->point, layer->vmap)) return 0;
        if (!LwoGetPolygonVMaps(&layer->polygon, layer->vmap)) return 0;
    }
    return 1;
}

int LwoReadChunks(LwoReader* r, u32 formSize, void* state, LwoChunkReader readChunk, u32* lastId)
{
    LwoSetReadCount(r, 0);
    u32 chunkId = LwoReadU4(r);
    u32 chunkSize = LwoReadU4(r);
    *lastId = chunkId;
    if (LwoGetReadCount(r) != 8) return 0;
    for (;;) {
        // The chunk must lie inside the file; a final chunk may lack its pad byte.
        s64 raw = chunkSize, left = LwoRemaining(r);
        s64 rounded = raw + (raw & 1);
        if (raw > left || raw > 0x7FFFFFF0) return 0;
        if (rounded > left) rounded = raw;
        s64 saved = LwoPushLimit(r, rounded);
        int ok = readChunk(r, state, chunkId, s32(rounded)) && !LwoReadFailed(r) &&
                 LwoSkip(r, LwoRemaining(r));
        LwoPopLimit(r, saved);
        if (!ok) return 0;

        if (s64(formSize) <= r->pos - 8) return 1;
        LwoSetReadCount(r, 0);
        chunkId = LwoReadU4(r);
        chunkSize = LwoReadU4(r);
        *lastId = chunkId;
        if (LwoGetReadCount(r) != 8) return 0;
    }
}

LwoObject* LwoReadObject(const char* path, u32* failId, s32* failPos)
{
    LwoReader reader;
    LwoReader* r = &reader;
    if (!path || !LwoOpenReader(r, path)) return nullptr;

    LwoSetReadCount(r, 0);
    u32 id = LwoReadU4(r);
    u32 formSize = LwoReadU4(r);
    u32 type = LwoReadU4(r);
    if (LwoGetReadCount(r) != 12) {
        LwoCloseReader(r);
        return nullptr;
    }
    if (id != ID_FORM || (type != ID_LWO2 && type != ID_LWOB)) {
        LwoCloseReader(r);
        if (failPos) *failPos = 12;
        return nullptr;
    }
    if (type == ID_LWOB) {
        LwoCloseReader(r);
        return LwobReadObject(path, failId, failPos);
    }

    LwoObject* object = LwoNewObject();
    u32 chunkId = 0;
    bool ok = false;
    if (object) {
        ChunkState state(object);
        ok = LwoReadChunks(r, formSize, &state, ReadChunk, &chunkId);
    }
    s64 position = r->pos;
    LwoCloseReader(r);

    if (ok) {
        if (object->nlayers == 0) object->nlayers = 1;
        LwoSurfaceIndex* index = LwoNewSurfaceIndex();
        ok = index && PostPass(object, index);
        LwoFreeSurfaceIndex(index);
    }
    if (!ok) {
        if (failId) *failId = chunkId;
        if (failPos) *failPos = s32(position > 0x7FFFFFFF ? 0x7FFFFFFF : position);
        LwoFreeObject(object);
        return nullptr;
    }
    return object;
}
