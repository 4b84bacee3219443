#include "model/LwoPostPass.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "model/LwoArray.h"
#include "model/LwoList.h"

float LwoDot(const float a[3], const float b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void LwoCross(const float a[3], const float b[3], float c[3])
{
    c[0] = a[1] * b[2] - a[2] * b[1];
    c[1] = a[2] * b[0] - a[0] * b[2];
    c[2] = a[0] * b[1] - a[1] * b[0];
}

void LwoNormalize(float v[3])
{
    float r = float(sqrt(double(LwoDot(v, v))));
    if (r > 0) {
        v[0] /= r;
        v[1] /= r;
        v[2] /= r;
    }
}

void LwoGetBoundingBox(LwoPointList* points, float bbox[6])
{
    if (points->count == 0) return;
    for (int i = 0; i < 6; ++i)
        if (bbox[i] != 0.0f) return;
    bbox[0] = bbox[1] = bbox[2] = 1e20f;
    bbox[3] = bbox[4] = bbox[5] = -1e20f;
    for (s32 i = 0; i < points->count; ++i)
        for (int k = 0; k < 3; ++k) {
            float p = points->pt[i].pos[k];
            if (bbox[k] > p) bbox[k] = p;
            if (bbox[k + 3] < p) bbox[k + 3] = p;
        }
}

int LwoCheckPolygonPoints(LwoPointList* points, LwoPolygonList* polygons)
{
    for (s32 i = 0; i < polygons->vcount; ++i) {
        s32 p = polygons->corners[i].index;
        if (p < 0 || p >= points->count) return 0;
    }
    return 1;
}

// LwoNormalize of (x, y, z) into out, the same operations in the same order, kept in registers:
// through a small array on the stack the compiler stored the parts one by one and read them
// back as a pair, a stall on every polygon and corner.
static inline void NormalizeInto(float x, float y, float z, float out[3])
{
    float r = float(sqrt(double(x * x + y * y + z * z)));
    if (r > 0) {
        x /= r;
        y /= r;
        z /= r;
    }
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void LwoGetPolygonNormals(LwoPointList* points, LwoPolygonList* polygons)
{
    const LwoPoint* pt = points->pt;
    for (LwoPolygon *pol = polygons->pol, *end = pol + polygons->count; pol != end; ++pol) {
        if (pol->nverts < 3) continue;
        const float* p0 = pt[pol->v[0].index].pos;
        const float* p1 = pt[pol->v[1].index].pos;
        const float* pn = pt[pol->v[pol->nverts - 1].index].pos;
        const float a0 = p1[0] - p0[0], a1 = p1[1] - p0[1], a2 = p1[2] - p0[2];
        const float b0 = pn[0] - p0[0], b1 = pn[1] - p0[1], b2 = pn[2] - p0[2];
        // LwoCross(a, b), then LwoNormalize.
        NormalizeInto(a1 * b2 - a2 * b1, a2 * b0 - a0 * b2, a0 * b1 - a1 * b0, pol->norm);
    }
}

int LwoGetPointPolygons(LwoPointList* points, LwoPolygonList* polygons)
{
    LwoArrayFree(points->polBlock);
    points->polBlock = nullptr;
    for (s32 i = 0; i < points->count; ++i) points->pt[i].npols = 0;
    for (s32 i = 0; i < polygons->vcount; ++i) ++points->pt[polygons->corners[i].index].npols;
    if (polygons->vcount == 0) {
        for (s32 i = 0; i < points->count; ++i) points->pt[i].pol = nullptr;
        return 1;
    }
    // One block for every list, rather than a small allocation per point.
    s32* block = LwoArrayNew<s32>(size_t(polygons->vcount));
    if (!block) return 0;
    points->polBlock = block;
    // Each list is filled from its end, the polygons taken last to first, so that it ends in
    // polygon order with its pointer back at its start.
    s32* end = block;
    for (s32 i = 0; i < points->count; ++i) {
        LwoPoint* pt = &points->pt[i];
        end += pt->npols;
        pt->pol = pt->npols ? end : nullptr;
    }
    for (s32 i = polygons->count - 1; i >= 0; --i) {
        const LwoPolygon* pol = &polygons->pol[i];
        for (s32 j = 0; j < pol->nverts; ++j) *--points->pt[pol->v[j].index].pol = i;
    }
    return 1;
}

int LwoCompareNames(const char* a, const char* b) { return strcmp(a ? a : "", b ? b : ""); }

// An open-addressed table of the first surface of each name, in plain C memory: lwo_info then
// needs no C++ runtime library, whose loading and relocation was a fifth of its start-up.
struct LwoSurfaceIndex {
    LwoSurface** slot;   // null for a free slot
    size_t mask;         // slot count - 1 (a power of 2), or 0 before the first surface
    size_t used;
    LwoSurface* tail;    // the last surface taken in
};

static size_t HashName(const char* name)
{
    u64 h = 1469598103934665603ull;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name ? name : ""); *c; ++c)
        h = (h ^ *c) * 1099511628211ull;
    return size_t(h ^ (h >> 29));
}

// The slot holding a surface named name, or the free slot where it would go.
static LwoSurface** FindSlot(const LwoSurfaceIndex* index, const char* name)
{
    size_t i = HashName(name) & index->mask;
    while (index->slot[i] && LwoCompareNames(index->slot[i]->name, name) != 0) i = (i + 1) & index->mask;
    return &index->slot[i];
}

// Room for one more surface at a load of at most a half; 0 when out of memory.
static int Reserve(LwoSurfaceIndex* index)
{
    size_t slots = index->slot ? index->mask + 1 : 0;
    if (2 * (index->used + 1) <= slots) return 1;
    size_t grown = slots ? 2 * slots : 16;
    if (grown > size_t(-1) / sizeof(LwoSurface*)) return 0;
    LwoSurface** slot = static_cast<LwoSurface**>(calloc(grown, sizeof(LwoSurface*)));
    if (!slot) return 0;
    LwoSurface** old = index->slot;
    index->slot = slot;
    index->mask = grown - 1;
    for (size_t i = 0; i < slots; ++i)
        if (old[i]) *FindSlot(index, old[i]->name) = old[i];
    free(old);
    return 1;
}

// Takes in the surfaces appended since the last call; 0 when out of memory.
static int CatchUp(LwoSurfaceIndex* index, LwoSurface* surfaces)
{
    for (LwoSurface* s = index->tail ? index->tail->next : surfaces; s; s = s->next) {
        if (!Reserve(index)) return 0;
        LwoSurface** at = FindSlot(index, s->name);
        if (!*at) {
            *at = s;
            ++index->used;
        }
        index->tail = s;
    }
    return 1;
}

static LwoSurface* FindSurface(const LwoSurfaceIndex* index, const char* name)
{
    return index->slot ? *FindSlot(index, name) : nullptr;
}

LwoSurfaceIndex* LwoNewSurfaceIndex()
{
    return static_cast<LwoSurfaceIndex*>(calloc(1, sizeof(LwoSurfaceIndex)));
}

void LwoFreeSurfaceIndex(LwoSurfaceIndex* index)
{
    if (!index) return;
    free(index->slot);
    free(index);
}

// A default surface named by a copy of name (none when null), appended; null when out of memory.
static LwoSurface* AddDefaultSurface(const char* name, LwoListBuilder<LwoSurface>* surfaces, s32* nsurfs)
{
    LwoSurface* surf = LwoDefaultSurface();
    if (!surf) return nullptr;
    if (name) {
        surf->name = LwoDuplicateString(name);
        if (!surf->name) {
            LwoFreeSurface(surf);
            return nullptr;
        }
    }
    surfaces->Add(surf);
    ++*nsurfs;
    return surf;
}

// bytag holds tags->count + 1 entries: the surface found for each tag index, the last for -1.
static int Resolve(LwoPolygonList* polygons, LwoTagList* tags, LwoSurface** surfaces, s32* nsurfs,
                   LwoSurfaceIndex* index, LwoSurface** bytag)
{
    // Names are matched against the surfaces as they stand now; defaults made below are only
    // seen by later calls.
    if (!CatchUp(index, *surfaces)) return 0;
    LwoListBuilder<LwoSurface> append(surfaces, index->tail);
    // Polygons come in runs of one tag: the last one found answers most of them without a lookup.
    s32 lastTag = 0;
    LwoSurface* lastSurf = nullptr;
    for (s32 i = 0; i < polygons->count; ++i) {
        LwoPolygon* pol = &polygons->pol[i];
        s32 t = pol->surfIndex;
        if (tags->count == 0) {
            // No names to match: every polygon shares one unnamed default surface (an earlier
            // layer's when there is one), so no polygon is left without a surface.
            t = -1;
        } else if (t < 0 || t >= tags->count) {
            return 0;
        }
        if (lastSurf && t == lastTag) {
            pol->surf = lastSurf;
            continue;
        }
        LwoSurface** known = &bytag[t >= 0 ? t : tags->count];
        if (*known) {
            pol->surf = lastSurf = *known;
            lastTag = t;
            continue;
        }
        const char* name = t >= 0 ? tags->tag[t] : nullptr;
        LwoSurface* surf = FindSurface(index, name);
        if (!surf) surf = AddDefaultSurface(name, &append, nsurfs);
        if (!surf) return 0;
        *known = surf;
        pol->surf = lastSurf = surf;
        lastTag = t;
    }
    return 1;
}

int LwoResolvePolygonSurfaces(LwoPolygonList* polygons, LwoTagList* tags, LwoSurface** surfaces,
                              s32* nsurfs, LwoSurfaceIndex* index)
{
    if (polygons->count == 0) return 1;
    // Tag indices are checked against the list before they are used, so one entry per tag
    // (and one for no tags) answers every repeated tag.
    LwoSurface** bytag = static_cast<LwoSurface**>(calloc(size_t(tags->count) + 1, sizeof(LwoSurface*)));
    if (!bytag) return 0;
    LwoSurfaceIndex local = {};
    int ok = Resolve(polygons, tags, surfaces, nsurfs, index ? index : &local, bytag);
    free(local.slot);
    free(bytag);
    return ok;
}

// The angle float(acos(d)) falls as d rises, so it exceeds the limit exactly when d is below
// one cosine: found by bisection over that same expression, so that comparing d with it decides
// every pair as the angle would, without an acos per pair.
double LwoSmoothingCosine(float smooth)
{
    auto wider = [smooth](double d) { return float(acos(d)) > smooth; };
    if (!wider(-1.0)) return -1.0;
    if (wider(1.0)) return 2.0;
    double lo = -1.0, hi = 1.0;  // wider(lo), !wider(hi)
    for (;;) {
        double mid = lo + (hi - lo) * 0.5;
        if (mid <= lo || mid >= hi) return hi;
        (wider(mid) ? lo : hi) = mid;
    }
}

// The smallest float at or above limit: a float dot product d passes double(d) >= limit exactly
// when it passes d >= this, so the inner loop compares floats.
static float FloatAtOrAbove(double limit)
{
    if (limit > double(FLT_MAX)) return INFINITY;
    float f = float(limit);
    if (double(f) < limit) f = nextafterf(f, INFINITY);
    return f;
}

void LwoGetVertexNormals(LwoPointList* points, LwoPolygonList* polygons)
{
    float lastSmooth = 0.0f;
    // Dot products of unit normals stay within [-1, 1] but for rounding, so clamping them there
    // before the comparison changes an answer only where the cosine is -1 and a product falls
    // below it: a cosine of -1 lets every neighbour in.
    bool all = false;
    float limit = INFINITY;
    bool known = false;
    const LwoPolygon* pols = polygons->pol;
    for (s32 j = 0; j < polygons->count; ++j) {
        LwoPolygon* pol = &polygons->pol[j];
        float smooth = pol->surf ? pol->surf->smooth : 0.0f;
        if (!(smooth <= 0) && (!known || memcmp(&smooth, &lastSmooth, sizeof smooth) != 0)) {
            double cosine = LwoSmoothingCosine(smooth);
            all = cosine <= -1.0;
            limit = FloatAtOrAbove(cosine);
            lastSmooth = smooth;
            known = true;
        }
        // Held in locals: the corners written below could alias them for the compiler.
        const float n0 = pol->norm[0], n1 = pol->norm[1], n2 = pol->norm[2];
        const s32 group = pol->smoothgrp;
        if (smooth <= 0) {
            // Flat: every corner takes the polygon's normal.
            for (LwoPolygonVertex *corner = pol->v, *end = corner + pol->nverts; corner != end; ++corner) {
                corner->norm[0] = n0;
                corner->norm[1] = n1;
                corner->norm[2] = n2;
            }
            continue;
        }
        for (s32 n = 0; n < pol->nverts; ++n) {
            LwoPolygonVertex* corner = &pol->v[n];
            float s0 = n0, s1 = n1, s2 = n2;
            const LwoPoint* pt = &points->pt[corner->index];
            const s32* list = pt->pol;
            for (s32 g = 0; g < pt->npols; ++g) {
                s32 h = list[g];
                if (h == j) continue;
                const LwoPolygon* other = &pols[h];
                if (group != other->smoothgrp) continue;
                // A NaN product lets the neighbour in, as it always has.
                if (!all && n0 * other->norm[0] + n1 * other->norm[1] + n2 * other->norm[2] < limit) continue;
                s0 += other->norm[0];
                s1 += other->norm[1];
                s2 += other->norm[2];
            }
            NormalizeInto(s0, s1, s2, corner->norm);
        }
    }
}

int LwoGetPointVMaps(LwoPointList* points, LwoVMap* vmaps)
{
    LwoArrayFree(points->vmBlock);
    points->vmBlock = nullptr;
    s64 total = 0;
    for (LwoVMap* vm = vmaps; vm; vm = vm->next) {
        if (vm->perpoly) continue;
        for (s32 i = 0; i < vm->count; ++i) {
            s32 p = vm->vindex[i];
            if (p < 0 || p >= points->count) return 0;
        }
        total += vm->count;
    }
    for (s32 i = 0; i < points->count; ++i) {
        points->pt[i].nvmaps = 0;
        points->pt[i].vm = nullptr;
    }
    if (total == 0) return 1;
    for (LwoVMap* vm = vmaps; vm; vm = vm->next)
        if (!vm->perpoly)
            for (s32 i = 0; i < vm->count; ++i) ++points->pt[vm->vindex[i]].nvmaps;
    // Each point's entries lie in its maps, each map's entries in its chunk: the total is
    // bounded by the file's size.
    LwoVMapRef* block = u64(total) == size_t(total) ? LwoArrayNew<LwoVMapRef>(size_t(total)) : nullptr;
    if (!block) return 0;
    points->vmBlock = block;
    for (s32 i = 0; i < points->count; ++i) {
        LwoPoint* pt = &points->pt[i];
        if (pt->nvmaps) pt->vm = block;
        block += pt->nvmaps;
        pt->nvmaps = 0;
    }
    for (LwoVMap* vm = vmaps; vm; vm = vm->next) {
        if (vm->perpoly) continue;
        for (s32 i = 0; i < vm->count; ++i) {
            LwoPoint* pt = &points->pt[vm->vindex[i]];
            pt->vm[pt->nvmaps].vmap = vm;
            pt->vm[pt->nvmaps].index = i;
            ++pt->nvmaps;
        }
    }
    return 1;
}

// The first corner of polygon p that uses point, or -1.
static s64 FindCorner(LwoPolygonList* polygons, s32 p, s32 point)
{
    LwoPolygon* pol = &polygons->pol[p];
    for (s32 j = 0; j < pol->nverts; ++j)
        if (pol->v[j].index == point) return (pol->v + j) - polygons->corners;
    return -1;
}

int LwoGetPolygonVMaps(LwoPolygonList* polygons, LwoVMap* vmaps)
{
    LwoArrayFree(polygons->vmStart);
    LwoArrayFree(polygons->vmRefs);
    polygons->vmStart = nullptr;
    polygons->vmRefs = nullptr;
    s64 total = 0;
    for (LwoVMap* vm = vmaps; vm; vm = vm->next) {
        if (!vm->perpoly) continue;
        for (s32 i = 0; i < vm->count; ++i) {
            s32 p = vm->pindex[i];
            if (p < 0 || p >= polygons->count) return 0;
        }
        total += vm->count;
    }
    if (total == 0) return 1;

    // vmStart[c + 1] counts corner c's references, then becomes where they start.
    s32* start = LwoArrayNew<s32>(size_t(polygons->vcount) + 1);
    if (!start) return 0;
    polygons->vmStart = start;
    s64 found = 0;
    for (LwoVMap* vm = vmaps; vm; vm = vm->next) {
        if (!vm->perpoly) continue;
        for (s32 i = 0; i < vm->count; ++i) {
            s64 c = FindCorner(polygons, vm->pindex[i], vm->vindex[i]);
            if (c < 0) continue;
            ++start[c + 1];
            ++found;
        }
    }
    for (s32 c = 0; c < polygons->vcount; ++c) start[c + 1] += start[c];
    if (found == 0) {
        LwoArrayFree(start);
        polygons->vmStart = nullptr;
        return 1;
    }
    LwoVMapRef* refs = u64(found) == size_t(found) ? LwoArrayNew<LwoVMapRef>(size_t(found)) : nullptr;
    if (!refs) return 0;
    polygons->vmRefs = refs;
    // Filled through start[c], which ends at the next corner's start; then moved back by one.
    for (LwoVMap* vm = vmaps; vm; vm = vm->next) {
        if (!vm->perpoly) continue;
        for (s32 i = 0; i < vm->count; ++i) {
            s64 c = FindCorner(polygons, vm->pindex[i], vm->vindex[i]);
            if (c < 0) continue;
            LwoVMapRef* ref = &refs[start[c]++];
            ref->vmap = vm;
            ref->index = i;
        }
    }
    for (s32 c = polygons->vcount; c > 0; --c) start[c] = start[c - 1];
    start[0] = 0;
    return 1;
}
