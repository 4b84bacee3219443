// LightWave object reading: a synthetic LWO2 grid of 1000 x 1000 points (1 million) and
// 1,996,002 triangles on one smoothed surface, read whole (chunks and every pass after them),
// and the largest real test model when assimp-testmodels is installed.
//
// "bench_lwo_bench --write-object PATH" only writes the synthetic object, so that
// tools/bench-lwo.sh can time another reader ("assimp info PATH -r") on the same file.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/BenchMain.h"
#include "model/LwoArray.h"
#include "model/LwoObject.h"

namespace {

const char* const kSyntheticPath = "/tmp/tavik-lwo-bench.lwo";
const char* const kLargestModel = "/usr/share/assimp/models/LWO/LWO2/UglyVertexColors.lwo";
const int kSide = 1000;

struct Out {
    std::vector<u8> b;
    void U2(u32 v)
    {
        b.push_back(u8(v >> 8));
        b.push_back(u8(v));
    }
    void U4(u32 v)
    {
        U2(v >> 16);
        U2(v);
    }
    void F4(float f)
    {
        u32 v;
        memcpy(&v, &f, 4);
        U4(v);
    }
    void VX(u32 v)
    {
        if (v < 0xFF00)
            U2(v);
        else
            U4(v | 0xFF000000u);
    }
    void Id(const char* s) { b.insert(b.end(), s, s + 4); }
    size_t Begin(const char* id)
    {
        Id(id);
        U4(0);
        return b.size();
    }
    void End(size_t start)
    {
        u32 n = u32(b.size() - start);
        for (int i = 0; i < 4; ++i) b[start - 4 + i] = u8(n >> (24 - 8 * i));
        if (n & 1) b.push_back(0);
    }
};

// The shape of a synthetic object: a grid of side x side points, its triangles in as many
// surfaces as named (bands of rows, as modellers group parts), with or without a UV map (one
// VMAP entry per point) and with or without smoothing (SMAN of 89.5 degrees, or none).
struct Shape {
    int side = kSide;
    int surfaces = 1;
    bool uv = false;
    bool smooth = true;
};

// A gently waving height field, so the smoothing pass compares real, differing normals. Written
// here byte by byte, not with model/LwoExport, so that a misreading shared by our writer and our
// reader cannot make the file easier than a real one.
bool WriteSynthetic(const char* path, const Shape& shape = Shape())
{
    const int side = shape.side;
    const int nsurf = shape.surfaces < 1 ? 1 : shape.surfaces;
    Out o;
    o.Id("FORM");
    o.U4(0);
    o.Id("LWO2");
    // Surface names "S0".."S9" pad to 4 bytes each.
    auto surfaceName = [&](int i) {
        char n[4] = {'S', char('0' + i % 10), 0, 0};
        o.b.insert(o.b.end(), n, n + 4);
    };
    size_t c = o.Begin("TAGS");
    for (int i = 0; i < nsurf; ++i) surfaceName(i);
    o.End(c);
    // With a layer chunk: assimp builds no scene for objects without one (nor for polygons
    // without a PTAG).
    c = o.Begin("LAYR");
    o.U2(0);
    o.U2(0);
    for (int k = 0; k < 3; ++k) o.F4(0);
    o.Id("Grid");
    o.U2(0);  // name "Grid", padded; no parent field
    o.End(c);
    c = o.Begin("PNTS");
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            o.F4(float(x));
            o.F4(float((x * 7 + z * 13) % 5) * 0.1f);
            o.F4(float(z));
        }
    o.End(c);
    if (shape.uv) {
        c = o.Begin("VMAP");
        o.Id("TXUV");
        o.U2(2);
        o.Id("UV\0");  // "UV" and its terminator, padded
        for (int z = 0; z < side; ++z)
            for (int x = 0; x < side; ++x) {
                o.VX(u32(z * side + x));
                o.F4(float(x) / float(side - 1));
                o.F4(float(z) / float(side - 1));
            }
        o.End(c);
    }
    c = o.Begin("POLS");
    o.Id("FACE");
    for (int z = 0; z + 1 < side; ++z)
        for (int x = 0; x + 1 < side; ++x) {
            u32 a = u32(z * side + x), b = a + 1, d = a + side, e = d + 1;
            o.U2(3);
            o.VX(a);
            o.VX(d);
            o.VX(b);
            o.U2(3);
            o.VX(b);
            o.VX(d);
            o.VX(e);
        }
    o.End(c);
    // Every polygon tagged with a surface (assimp also needs this to build its scene).
    c = o.Begin("PTAG");
    o.Id("SURF");
    const u32 rowPolygons = u32(2 * (side - 1));
    for (u32 i = 0; i < rowPolygons * u32(side - 1); ++i) {
        o.VX(i);
        o.VX(u32(u64(i / rowPolygons) * u64(nsurf) / u64(side - 1)));
    }
    o.End(c);
    for (int i = 0; i < nsurf; ++i) {
        c = o.Begin("SURF");
        surfaceName(i);
        o.U2(0);  // empty source name
        o.Id("COLR");
        o.U2(14);
        o.F4(0.2f + 0.2f * float(i % 4));
        o.F4(0.6f);
        o.F4(0.4f);
        o.U2(0);
        if (shape.smooth) {
            o.Id("SMAN");
            o.U2(4);
            o.F4(1.5621f);  // 89.5 degrees
        }
        if (shape.uv) {
            // A colour texture mapped through the UV map, so that a reader keeps the map.
            size_t blok = o.b.size();
            o.Id("BLOK");
            o.U2(0);
            size_t head = o.b.size();
            o.Id("IMAP");
            o.U2(12);  // ordinal and CHAN
            o.b.push_back(0x80);  // ordinal
            o.b.push_back(0);
            o.Id("CHAN");
            o.U2(4);
            o.Id("COLR");
            o.Id("PROJ");
            o.U2(2);
            o.U2(5);  // UV
            o.Id("VMAP");
            o.U2(4);
            o.Id("UV\0");
            size_t n = o.b.size() - head;
            o.b[blok + 4] = u8(n >> 8);
            o.b[blok + 5] = u8(n);
        }
        o.End(c);
    }
    u32 form = u32(o.b.size() - 8);
    for (int i = 0; i < 4; ++i) o.b[4 + i] = u8(form >> (24 - 8 * i));

    FILE* f = fopen(path, "wb");
    if (!f) return false;
    bool ok = fwrite(o.b.data(), 1, o.b.size(), f) == o.b.size();
    return fclose(f) == 0 && ok;
}

bool Exists(const char* path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

void ReadObject(benchmark::State& state, const char* path)
{
    long polygons = 0;
    for (auto _ : state) {
        LwoObject* object = LwoReadObject(path, nullptr, nullptr);
        if (!object) {
            state.SkipWithError("the object could not be read");
            return;
        }
        polygons = 0;
        for (LwoLayer* layer = object->layer; layer; layer = layer->next) polygons += layer->polygon.count;
        LwoFreeObject(object);
    }
    state.counters["polygons"] = double(polygons);
    state.SetItemsProcessed(state.iterations() * polygons);
}

void BM_ReadSyntheticGrid(benchmark::State& state)
{
    if (!Exists(kSyntheticPath) && !WriteSynthetic(kSyntheticPath)) {
        state.SkipWithError("could not write the synthetic object");
        return;
    }
    ReadObject(state, kSyntheticPath);
}
BENCHMARK(BM_ReadSyntheticGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ReadLargestTestModel(benchmark::State& state)
{
    if (!Exists(kLargestModel)) {
        state.SkipWithError("assimp-testmodels is not installed");
        return;
    }
    ReadObject(state, kLargestModel);
}
BENCHMARK(BM_ReadLargestTestModel)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    // Without huge pages for the heap's top nor for the layer's large arrays.
    if (TakeNoHugePagesArgument(argc, argv)) LwoArrayUseHugePages(false);
    StartBenchmarkProgram();
    // "--write-object PATH [points surfaces uv smooth]", e.g. "--write-object a.lwo 100000 4 1 0".
    if (argc >= 3 && strcmp(argv[1], "--write-object") == 0) {
        Shape shape;
        if (argc == 7) {
            shape.side = int(sqrt(atof(argv[3])) + 0.5);
            shape.surfaces = atoi(argv[4]);
            shape.uv = atoi(argv[5]) != 0;
            shape.smooth = atoi(argv[6]) != 0;
        } else if (argc != 3 || shape.side < 2) {
            fprintf(stderr, "usage: %s --write-object PATH [points surfaces uv smooth]\n", argv[0]);
            return 2;
        }
        if (shape.side < 2) return 2;
        return WriteSynthetic(argv[2], shape) ? 0 : 1;
    }
    // A fresh file for every run, removed afterwards (it takes about 50 MB).
    WriteSynthetic(kSyntheticPath);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    remove(kSyntheticPath);
    return 0;
}
