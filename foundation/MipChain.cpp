#include "foundation/MipChain.h"

#include <cstring>
#include <memory>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// A row of the level below from one or two rows above; the component count is a constant so
// the loops run over plain bytes: the two rows summed, then each texel with its right-hand
// neighbour, then every other texel's sums kept.
template <u32 N>
void HalveRow(const u8* __restrict a, const u8* __restrict b, u32 sourceWidth, u8* __restrict dest, u32 destWidth,
              u16* __restrict sums, u16* __restrict pairs)
{
    if (sourceWidth == 1) {
        for (u32 c = 0; c < N; ++c) dest[c] = u8((a[c] + b[c] + 1) >> 1);
        return;
    }
    // Bytes would alias everything: the restricted pointers let each loop run vectorised.
    const u32 used = destWidth * 2 * N;
    for (u32 j = 0; j < used; ++j) sums[j] = u16(a[j] + b[j]);
    for (u32 j = 0; j + N < used; ++j) pairs[j] = u16(sums[j] + sums[j + N] + 2);
    for (u32 x = 0; x < destWidth; ++x)
        for (u32 c = 0; c < N; ++c) dest[x * N + c] = u8(pairs[x * 2 * N + c] >> 2);
}

// Four-byte texels: each texel's bytes as two pairs of 16-bit lanes of a 32-bit word (bytes 0
// and 2, bytes 1 and 3), where four sums and the rounding cannot carry into the next lane.
u32 MeanOfFour(const u8* a, const u8* b)
{
    constexpr u32 kLanes = 0x00FF00FF, kRound = 0x00020002;
    u32 p, q, r, t;
    memcpy(&p, a, 4);
    memcpy(&q, a + 4, 4);
    memcpy(&r, b, 4);
    memcpy(&t, b + 4, 4);
    const u32 even = (p & kLanes) + (q & kLanes) + (r & kLanes) + (t & kLanes) + kRound;
    const u32 odd = ((p >> 8) & kLanes) + ((q >> 8) & kLanes) + ((r >> 8) & kLanes) + ((t >> 8) & kLanes) + kRound;
    return ((even >> 2) & kLanes) | (((odd >> 2) & kLanes) << 8);
}

// Two rows of four-byte texels, four texels of the level below a step where SSE2 is there:
// both rows widened to 16 bits and summed, each texel added to its right-hand neighbour,
// rounded, halved twice and narrowed back.
void HalveRow4(const u8* a, const u8* b, u8* dest, u32 destWidth)
{
    u32 x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128(), round = _mm_set1_epi16(2);
    for (; x + 4 <= destWidth; x += 4) {
        const __m128i a0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x * 8));
        const __m128i a1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + x * 8 + 16));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x * 8));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + x * 8 + 16));
        const __m128i s0 = _mm_add_epi16(_mm_unpacklo_epi8(a0, zero), _mm_unpacklo_epi8(b0, zero));  // texels 0, 1
        const __m128i s1 = _mm_add_epi16(_mm_unpackhi_epi8(a0, zero), _mm_unpackhi_epi8(b0, zero));  // 2, 3
        const __m128i s2 = _mm_add_epi16(_mm_unpacklo_epi8(a1, zero), _mm_unpacklo_epi8(b1, zero));  // 4, 5
        const __m128i s3 = _mm_add_epi16(_mm_unpackhi_epi8(a1, zero), _mm_unpackhi_epi8(b1, zero));  // 6, 7
        __m128i low = _mm_add_epi16(_mm_unpacklo_epi64(s0, s1), _mm_unpackhi_epi64(s0, s1));
        __m128i high = _mm_add_epi16(_mm_unpacklo_epi64(s2, s3), _mm_unpackhi_epi64(s2, s3));
        low = _mm_srli_epi16(_mm_add_epi16(low, round), 2);
        high = _mm_srli_epi16(_mm_add_epi16(high, round), 2);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + x * 4), _mm_packus_epi16(low, high));
    }
#endif
    for (; x < destWidth; ++x) {
        const u32 out = MeanOfFour(a + x * 8, b + x * 8);
        memcpy(dest + x * 4, &out, 4);
    }
}

template <u32 N>
void Halve(const u8* source, u32 width, u32 height, u8* dest)
{
    const u32 w = MipLevelSize(width, 1), h = MipLevelSize(height, 1);
    const size_t sourceRow = size_t(width) * N;
    std::unique_ptr<u16[]> sums(new u16[sourceRow * 2]);
    for (u32 y = 0; y < h; ++y) {
        const u8* a = source + size_t(height == 1 ? 0 : 2 * y) * sourceRow;
        const u8* b = height == 1 ? a : a + sourceRow;
        if (N == 4 && width > 1) {
            HalveRow4(a, b, dest + size_t(y) * w * N, w);
            continue;
        }
        HalveRow<N>(a, b, width, dest + size_t(y) * w * N, w, sums.get(), sums.get() + sourceRow);
    }
}

void HalveAny(const u8* source, u32 width, u32 height, u32 n, u8* dest)
{
    const u32 w = MipLevelSize(width, 1), h = MipLevelSize(height, 1);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < n; ++c) {
                const u32 x0 = width == 1 ? 0 : 2 * x, x1 = width == 1 ? 0 : 2 * x + 1;
                const u32 y0 = height == 1 ? 0 : 2 * y, y1 = height == 1 ? 0 : 2 * y + 1;
                const u32 sum = source[(size_t(y0) * width + x0) * n + c] + source[(size_t(y0) * width + x1) * n + c] +
                                source[(size_t(y1) * width + x0) * n + c] + source[(size_t(y1) * width + x1) * n + c];
                dest[(size_t(y) * w + x) * n + c] = u8((sum + 2) >> 2);
            }
}

}  // namespace

u32 MipLevelSize(u32 size, u32 level)
{
    const u32 s = level < 32 ? size >> level : 0;
    return s ? s : 1;
}

u32 MipLevelCount(u32 width, u32 height)
{
    u32 levels = 1;
    for (u32 largest = width > height ? width : height; largest > 1; largest >>= 1) ++levels;
    return levels;
}

void HalveImage(const u8* source, u32 width, u32 height, u32 components, u8* dest)
{
    switch (components) {
    case 1: Halve<1>(source, width, height, dest); break;
    case 3: Halve<3>(source, width, height, dest); break;
    case 4: Halve<4>(source, width, height, dest); break;
    default: HalveAny(source, width, height, components, dest); break;
    }
}

std::unique_ptr<u8[]> BuildMipLevels(const u8* pixels, u32 width, u32 height, u32 components)
{
    const u32 levels = MipLevelCount(width, height);
    size_t total = 0;
    for (u32 l = 1; l < levels; ++l) total += size_t(MipLevelSize(width, l)) * MipLevelSize(height, l) * components;
    // Every byte is written below: the block need not be cleared first.
    std::unique_ptr<u8[]> out(new u8[total ? total : 1]);
    const u8* above = pixels;
    u8* level = out.get();
    for (u32 l = 1; l < levels; ++l) {
        const u32 w = MipLevelSize(width, l - 1), h = MipLevelSize(height, l - 1);
        HalveImage(above, w, h, components, level);
        above = level;
        level += size_t(MipLevelSize(width, l)) * MipLevelSize(height, l) * components;
    }
    return out;
}
