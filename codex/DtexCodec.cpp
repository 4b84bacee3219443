#include "codex/DtexCodec.h"

#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace {

inline u32 Mask(u32 n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

inline u8 ZigZag(int diff)
{
    int r = s8(u8(diff));  // wrapped to -128..127
    return u8((2 * r) ^ (r < 0 ? -1 : 0));
}

inline int UnZigZag(u8 z)
{
    return (z & 1) ? -int((z + 1) >> 1) : int(z >> 1);
}

// Floor division by 8: the compilers this builds with shift negative values arithmetically.
static_assert((-9 >> 3) == -2 && (-1 >> 3) == -1, "arithmetic right shift");
inline int FloorDiv8(int v) { return v >> 3; }

// Chosen without branches: the comparisons follow the picture's noise and mispredict.
__attribute__((always_inline)) inline int WeightedMedian(int a, int b, int c)
{
    int lo = a < b ? a : b;
    int hi = a < b ? b : a;
    int towardHi = FloorDiv8(7 * hi + lo), towardLo = FloorDiv8(7 * lo + hi), gradient = a + b - c;
    // With a = b both ends give the same value, so the order of the tests does not matter.
    return c <= lo ? towardHi : (c >= hi ? towardLo : gradient);
}

// The three coded quantities of a pixel under a variant: the base channel and its two
// differences.
inline void Quantities(int variant, const u8* p, int q[3])
{
    int r = p[0], g = p[1], b = p[2];
    switch (variant) {
    case 0: q[0] = r; q[1] = r - b; q[2] = r - g; break;
    case 1: q[0] = g; q[1] = g - r; q[2] = g - b; break;
    default: q[0] = b; q[1] = b - g; q[2] = b - r; break;
    }
}

// Rebuilds R, G, B from the base channel and the two differences (all modulo 256).
inline void FromQuantities(int variant, const int q[3], u8* p)
{
    u8 base = u8(q[0]);
    u8 d1 = u8(q[1]), d2 = u8(q[2]);
    switch (variant) {
    case 0: p[0] = base; p[2] = u8(base - d1); p[1] = u8(base - d2); break;
    case 1: p[1] = base; p[0] = u8(base - d1); p[2] = u8(base - d2); break;
    default: p[2] = base; p[1] = u8(base - d1); p[0] = u8(base - d2); break;
    }
}

// The prediction of the three quantities of pixel (x, y) from already known pixels.
// Answers the variant the quantities are expressed in (the first row always uses 0).
int Predict(int variant, const u8* rgb, u32 width, u32 x, u32 y, int pred[3])
{
    const u8* cur = rgb + (size_t(y) * width + x) * 3;
    if (y == 0) {
        Quantities(0, cur - 3, pred);
        return 0;
    }
    if (x == 0) {
        Quantities(variant, cur - size_t(width) * 3, pred);
        return variant;
    }
    int a[3], b[3], c[3];
    Quantities(variant, cur - 3, a);
    Quantities(variant, cur - size_t(width) * 3, b);
    Quantities(variant, cur - size_t(width) * 3 - 3, c);
    for (int i = 0; i < 3; ++i) pred[i] = WeightedMedian(a[i], b[i], c[i]);
    return variant;
}

// The three variants differ only in which channel is the base, so one walk serves them all.
void PredictForward(int variant, const u8* rgb, u8* residuals, u32 width, u32 height)
{
    if (!width || !height) return;
    residuals[0] = rgb[0];
    residuals[1] = rgb[1];
    residuals[2] = rgb[2];
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = (y == 0 ? 1 : 0); x < width; ++x) {
            int pred[3], actual[3];
            int v = Predict(variant, rgb, width, x, y, pred);
            size_t i = (size_t(y) * width + x) * 3;
            Quantities(v, rgb + i, actual);
            for (int c = 0; c < 3; ++c) residuals[i + c] = ZigZag(pred[c] - actual[c]);
        }
    }
}

void PredictInverse(int variant, const u8* residuals, u8* rgb, u32 width, u32 height)
{
    if (!width || !height) return;
    rgb[0] = residuals[0];
    rgb[1] = residuals[1];
    rgb[2] = residuals[2];
    for (u32 y = 0; y < height; ++y) {
        for (u32 x = (y == 0 ? 1 : 0); x < width; ++x) {
            int q[3];
            int v = Predict(variant, rgb, width, x, y, q);
            size_t i = (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) q[c] -= UnZigZag(residuals[i + c]);
            FromQuantities(v, q, rgb + i);
        }
    }
}

u32 BlocksAcross(u32 width) { return (width + 7) / 8; }
u32 BlocksDown(u32 height) { return (height + 7) / 8; }

}  // namespace

void BitWriterInit(DtexBitStream* s, u32* words, u32 capacityWords)
{
    memset(s, 0, sizeof *s);
    s->words = words;
    s->wordCount = capacityWords;
    s->bitsLeft = 32;
    if (capacityWords) memset(words, 0, size_t(capacityWords) * 4);
}

void BitWriterPut(DtexBitStream* s, u32 value, u32 n)
{
    if (n == 0) return;
    if (s->index >= s->wordCount) {
        s->overrun = true;
        return;
    }
    u32 r = s->bitsLeft;
    if (n < r) {
        s->words[s->index] |= (value & Mask(n)) << (r - n);
        s->bitsLeft = r - n;
        return;
    }
    s->words[s->index] |= value & Mask(r);
    u32 rest = n - r;
    ++s->index;
    s->bitsLeft = 32 - rest;
    if (rest) {
        if (s->index >= s->wordCount) {
            s->overrun = true;
            return;
        }
        s->words[s->index] |= ((value >> r) & Mask(rest)) << (32 - rest);
    }
}

u32 BitWriterFinish(DtexBitStream* s)
{
    // The partial word is already zero in its unused low bits; the zero word follows it.
    u32 used = s->index + (s->bitsLeft < 32 ? 1 : 0) + 1;
    if (used > s->wordCount) s->overrun = true;
    return used;
}

void BitReaderInit(DtexBitStream* s, const u32* words, u32 wordCount)
{
    memset(s, 0, sizeof *s);
    s->words = const_cast<u32*>(words);
    s->wordCount = wordCount;
    s->bitsLeft = 32;
}

u32 BitReaderGet(DtexBitStream* s, u32 n)
{
    if (n == 0) return 0;
    if (s->index >= s->wordCount) {
        s->overrun = true;
        return 0;
    }
    u32 r = s->bitsLeft;
    u32 cur = s->words[s->index];
    if (n < r) {
        s->bitsLeft = r - n;
        return (cur >> (r - n)) & Mask(n);
    }
    u32 low = cur & Mask(r);
    u32 rest = n - r;
    ++s->index;
    s->bitsLeft = 32 - rest;
    if (!rest) return low;
    if (s->index >= s->wordCount) {
        s->overrun = true;
        return 0;
    }
    u32 high = s->words[s->index] >> (32 - rest);
    return (high << r) | low;
}

void RiceEncode(DtexBitStream* s, u32 value, u32 k)
{
    if (k >= 7) return;
    u32 q = value >> k;
    while (q >= 32) {
        BitWriterPut(s, 0xFFFFFFFFu, 32);
        q -= 32;
    }
    if (q) BitWriterPut(s, Mask(q), q);
    BitWriterPut(s, 0, 1);
    BitWriterPut(s, value & Mask(k), k);
}

u32 RiceDecode(DtexBitStream* s, u32 k)
{
    if (k >= 7) return 0;
    u32 limit = 255u >> k;
    u32 q = 0;
    while (BitReaderGet(s, 1)) {
        if (s->overrun || ++q > limit) {
            s->overrun = true;
            return 0;
        }
    }
    return (q << k) | BitReaderGet(s, k);
}

void PredictForward0(const u8* rgb, u8* residuals, u32 width, u32 height)
{
    PredictForward(0, rgb, residuals, width, height);
}

void PredictForward1(const u8* rgb, u8* residuals, u32 width, u32 height)
{
    PredictForward(1, rgb, residuals, width, height);
}

void PredictForward2(const u8* rgb, u8* residuals, u32 width, u32 height)
{
    PredictForward(2, rgb, residuals, width, height);
}

void PredictInverse0(const u8* residuals, u8* rgb, u32 width, u32 height)
{
    PredictInverse(0, residuals, rgb, width, height);
}

void PredictInverse1(const u8* residuals, u8* rgb, u32 width, u32 height)
{
    PredictInverse(1, residuals, rgb, width, height);
}

void PredictInverse2(const u8* residuals, u8* rgb, u32 width, u32 height)
{
    PredictInverse(2, residuals, rgb, width, height);
}

u64 ChooseBlockRiceParams(u8* params, u32 blockRow, u32 width, u32 height, const u8* residuals)
{
    u64 rowCost = 0;
    u32 y0 = blockRow * 8, y1 = y0 + 8 < height ? y0 + 8 : height;
    for (u32 bx = 0; bx < BlocksAcross(width); ++bx) {
        u32 x0 = bx * 8, x1 = x0 + 8 < width ? x0 + 8 : width;
        for (int c = 0; c < 3; ++c) {
            // At most 64 values: summing over them is cheaper than over a 256-entry histogram.
            u8 values[64];
            u32 n = 0;
            bool allZero = true;
            for (u32 y = y0; y < y1; ++y)
                for (u32 x = x0; x < x1; ++x) {
                    u8 v = residuals[(size_t(y) * width + x) * 3 + c];
                    values[n++] = v;
                    allZero &= v == 0;
                }
            u8 bestK = 7;
            u64 best = 0;
            if (!allZero) {
                for (u32 k = 0; k <= 6; ++k) {
                    u64 cost = u64(n) * (k + 1);
                    for (u32 i = 0; i < n; ++i) cost += values[i] >> k;
                    if (k > 0 && cost > best) break;
                    bestK = u8(k);
                    best = cost;
                }
            }
            params[bx * 3 + c] = bestK;
            rowCost += best;
        }
    }
    return rowCost;
}

u32* CompressImage(const u8* rgb, u32 width, u32 height, u32* byteLength)
{
    *byteLength = 0;
    if (!rgb || width == 0 || height == 0 || width > kDtexMaxSide || height > kDtexMaxSide) return nullptr;
    size_t pixels = size_t(width) * height;
    u32 across = BlocksAcross(width), down = BlocksDown(height);
    u32 blocks = across * down;
    u8* residuals = static_cast<u8*>(malloc(pixels * 3));
    u8* params = static_cast<u8*>(malloc(size_t(blocks) * 3));
    if (!residuals || !params) {
        free(residuals);
        free(params);
        return nullptr;
    }

    int bestVariant = 0;
    u64 bestTotal = 0;
    for (int variant = 0; variant < 3; ++variant) {
        PredictForward(variant, rgb, residuals, width, height);
        u64 total = u64(blocks) * 9;
        for (u32 row = 0; row < down; ++row)
            total += ChooseBlockRiceParams(params + size_t(row) * across * 3, row, width, height, residuals);
        if (variant == 0 || total < bestTotal) {
            bestTotal = total;
            bestVariant = variant;
        }
    }
    PredictForward(bestVariant, rgb, residuals, width, height);
    for (u32 row = 0; row < down; ++row)
        ChooseBlockRiceParams(params + size_t(row) * across * 3, row, width, height, residuals);

    u64 length = 4 * ((bestTotal + 89) / 32);
    u32* words = nullptr;
    if (length <= 0xFFFFFFFFull) words = static_cast<u32*>(malloc(size_t(length)));
    if (!words) {
        free(residuals);
        free(params);
        return nullptr;
    }
    DtexBitStream s;
    BitWriterInit(&s, words, u32(length / 4));
    BitWriterPut(&s, (width << 14) | (height << 2) | u32(bestVariant), 26);
    for (u32 i = 0; i < blocks * 3; ++i) BitWriterPut(&s, params[i], 3);
    for (u32 y = 0; y < height; ++y) {
        const u8* rowParams = params + size_t(y / 8) * across * 3;
        for (u32 x = 0; x < width; ++x) {
            const u8* k = rowParams + (x / 8) * 3;
            const u8* r = residuals + (size_t(y) * width + x) * 3;
            for (int c = 0; c < 3; ++c) RiceEncode(&s, r[c], k[c]);
        }
    }
    u32 used = BitWriterFinish(&s);
    free(residuals);
    free(params);
    if (s.overrun || u64(used) * 4 != length) {
        // The cost model and the writer disagree: never hand out a stream that would not decode.
        free(words);
        return nullptr;
    }
    *byteLength = u32(length);
    return words;
}

namespace {

// The most bits a symbol can take while it is read: a quotient stops being read at most a
// word past its limit of 255 ones, then its zero-bit and up to 6 remainder bits.
constexpr u32 kSymbolBitsMax = 320;
// How far past its position the reader may load words.
constexpr u32 kLookaheadBits = 128;

struct LongSymbol {
    u32 value;
    u64 end;
};

// A symbol over 32 bits from bit pos, read as BitReaderGet reads it. A quotient past its limit
// answers 256 after at most kSymbolBitsMax bits. Apart from the reader so that the reader's
// state never has its address taken and stays in registers.
__attribute__((noinline)) LongSymbol LongRice(const u32* words, u64 pos, u32 k)
{
    const u32* w = words + size_t(pos / 32);
    u32 bitsLeft = 32 - u32(pos % 32);
    const u32 limit = 255u >> k;
    u32 q = 0;
    for (;;) {
        u32 unread = bitsLeft == 32 ? *w : *w << (32 - bitsLeft);
        u32 zeros = ~unread;  // set below the unread bits, so 0 only when all 32 are ones
        u32 ones = zeros ? u32(__builtin_clz(zeros)) : 32;
        if (ones < bitsLeft) {
            q += ones;
            bitsLeft -= ones + 1;
            if (!bitsLeft) {
                ++w;
                bitsLeft = 32;
            }
            break;
        }
        q += bitsLeft;
        ++w;
        bitsLeft = 32;
        if (q > limit) break;
    }
    u32 v = 256;
    if (q <= limit) {
        u32 rem = 0;
        if (k && k < bitsLeft) {
            rem = (*w >> (bitsLeft - k)) & ((1u << k) - 1);
            bitsLeft -= k;
        } else if (k) {
            u32 low = *w & ((1u << bitsLeft) - 1), rest = k - bitsLeft;
            ++w;
            rem = rest ? ((*w >> (32 - rest)) << bitsLeft) | low : low;
            bitsLeft = 32 - rest;
        }
        v = (q << k) | rem;
    }
    return {v, u64(w - words) * 32 + (32 - bitsLeft)};
}

// The pixel data's bit reader: a window whose first 32 bits at least are the stream's next
// bits, from which a Rice symbol of up to 32 bits is taken in one step while the window is
// topped up from whole words beside it, without a branch. It never compares against the end
// of the words: its caller makes sure that a whole row's worst case lies inside them, or reads
// the last rows from a copy of the stream's tail followed by zero words.
struct RiceReader {
    const u32* base;
    const u32* next;  // the first word none of whose bits are counted in `counted`
    u64 window;       // the stream from the position on, first bit on top; at least `counted` bits
    u32 counted;      // how many bits on top of window come from the words before next: 1..63
    u32 seen;         // every decoded value ORed together: above 255 once a quotient passed its limit

    u64 Position() const { return u64(next - base) * 32 - counted; }

    // Reads the words at pos; the caller guarantees the row's worst case from there.
    void Seek(const u32* words, u64 pos)
    {
        base = words;
        const u32* w = words + size_t(pos / 32);
        u32 used = u32(pos % 32);
        if (used) {
            window = ((u64(w[0]) << 32) | w[1]) << used;
            next = w + 2;
            counted = 64 - used;
        } else {
            window = u64(w[0]) << 32;
            next = w + 1;
            counted = 32;
        }
    }

    __attribute__((always_inline)) u32 Rice(u32 k)
    {
        if (k >= 7) return 0;
        // The window topped up to 64 bits (the start of next goes below the counted bits, over
        // what was already there or zeros). Decoding reads the window as it was, so that the
        // top-up is not in the chain from one symbol's length to the next one's.
        u64 full = window | (((u64(next[0]) << 32) | next[1]) >> counted);
        u32 whole = (64 - counted) >> 5;
        next += whole;
        counted += whole * 32;
        u32 zeroAt = 63 ^ u32(__builtin_clzll(~window | 1));  // the bit closing the quotient
        u32 n = 64 + k - zeroAt;
        if (n > 32) {
            LongSymbol l = LongRice(base, Position(), k);
            Seek(base, l.end);
            seen |= l.value;
            return l.value;
        }
        u32 top = u32(window >> (zeroAt - k)) & ((1u << k) - 1);  // the k bits after the zero-bit
        // A remainder that starts in the current word and ends in the next was written low
        // bits first: rotate them back. `past` is how many of its bits lie past the word's end
        // (the word has counted - 32 bits left), wrapping to a huge value when none do; a
        // rotation by 0 or k leaves the bits as they are. Without a branch, which mispredicts.
        u32 past = n + 32 - counted;
        u32 split = past < k ? past : k;
        u32 rem = ((top | (top << k)) >> split) & ((1u << k) - 1);
        window = full << n;
        counted -= n;
        u32 v = ((63 - zeroAt) << k) | rem;
        seen |= v;
        return v;
    }
};

// The value may be above 255 in a stream that is then refused; only its low byte is used.
__attribute__((always_inline)) inline int UnZigZagFast(u32 z) { return int(z >> 1) ^ -int(z & 1); }

// The first row: variant 0, the first pixel raw and every other one predicted from its left.
RiceReader DecodeFirstRow(RiceReader in, const u8* params, u8* row, u32 width)
{
    int a0 = 0, a1 = 0, a2 = 0;
    for (u32 bx = 0, x = 0; x < width; ++bx) {
        const u32 k0 = params[bx * 3], k1 = params[bx * 3 + 1], k2 = params[bx * 3 + 2];
        const u32 x1 = x + 8 < width ? x + 8 : width;
        for (; x < x1; ++x) {
            u32 z0 = in.Rice(k0), z1 = in.Rice(k1), z2 = in.Rice(k2);
            int red, green, blue;
            if (x == 0) {
                red = u8(z0);
                green = u8(z1);
                blue = u8(z2);
            } else {
                red = (a0 - UnZigZagFast(z0)) & 0xFF;
                blue = (red - a1 + UnZigZagFast(z1)) & 0xFF;
                green = (red - a2 + UnZigZagFast(z2)) & 0xFF;
            }
            u8* p = row + size_t(x) * 3;
            p[0] = u8(red);
            p[1] = u8(green);
            p[2] = u8(blue);
            a0 = red;
            a1 = red - blue;
            a2 = red - green;
        }
    }
    return in;
}

// WeightedMedian of the three channels at once, in 16-bit lanes (every quantity and the sums
// of seven of them fit), the choice made by masks.
__attribute__((always_inline)) inline __m128i WeightedMedian3(__m128i a, __m128i b, __m128i c)
{
    __m128i lo = _mm_min_epi16(a, b), hi = _mm_max_epi16(a, b);
    __m128i towardHi = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(hi, 3), hi), lo), 3);
    __m128i towardLo = _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(_mm_slli_epi16(lo, 3), lo), hi), 3);
    __m128i gradient = _mm_sub_epi16(_mm_add_epi16(a, b), c);
    __m128i aboveLo = _mm_cmpgt_epi16(c, lo), belowHi = _mm_cmpgt_epi16(hi, c);
    __m128i inner = _mm_or_si128(_mm_and_si128(belowHi, gradient), _mm_andnot_si128(belowHi, towardLo));
    return _mm_or_si128(_mm_and_si128(aboveLo, inner), _mm_andnot_si128(aboveLo, towardHi));
}

// The lanes of variant V's quantities hold the channels V, (V + 2) % 3 and (V + 1) % 3; the
// same shuffle takes pixel bytes to lanes and lanes back to bytes.
template <int V>
constexpr int kLaneOrder = V == 0 ? _MM_SHUFFLE(3, 1, 2, 0) : V == 1 ? _MM_SHUFFLE(3, 2, 0, 1) : _MM_SHUFFLE(3, 0, 1, 2);

// A later row under variant V. Each pixel's symbols are read and its prediction made in the
// same step, so that the reader's chain of dependencies and the predictor's run side by side;
// the three channels are predicted together in vector lanes, and the left pixel's quantities
// come from the arithmetic, not from the bytes just stored. Every pixel is stored as 4 bytes,
// the fourth overwritten by the next pixel (or landing in the byte after the image).
template <int V>
RiceReader DecodeRow(RiceReader in, const u8* params, u8* row, const u8* above, u32 width)
{
    const __m128i lowByte = _mm_set1_epi16(0xFF), one = _mm_set1_epi16(1), zero = _mm_setzero_si128();
    const __m128i differences = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, 0), baseLane = _mm_set_epi16(0, 0, 0, 0, 0, 0, 0, -1);
    __m128i a = zero, c = zero;
    for (u32 bx = 0, x = 0; x < width; ++bx) {
        const u32 k0 = params[bx * 3], k1 = params[bx * 3 + 1], k2 = params[bx * 3 + 2];
        const u32 x1 = x + 8 < width ? x + 8 : width;
        for (; x < x1; ++x) {
            u32 upBytes;
            memcpy(&upBytes, above + size_t(x) * 3, 4);
            __m128i up = _mm_shufflelo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(upBytes)), zero), kLaneOrder<V>);
            __m128i b = _mm_sub_epi16(_mm_shufflelo_epi16(up, 0), _mm_and_si128(up, differences));
            u32 z0 = in.Rice(k0), z1 = in.Rice(k1), z2 = in.Rice(k2);
            __m128i z = _mm_insert_epi16(_mm_insert_epi16(_mm_cvtsi32_si128(int(z0)), int(z1), 1), int(z2), 2);
            __m128i residual = _mm_xor_si128(_mm_srli_epi16(z, 1), _mm_sub_epi16(zero, _mm_and_si128(z, one)));
            __m128i q = _mm_sub_epi16(x ? WeightedMedian3(a, b, c) : b, residual);
            // The base channel's byte in every lane, the other two channels' bytes (0 in the
            // base lane), and the quantities they give for the next pixel.
            __m128i base = _mm_and_si128(_mm_shufflelo_epi16(q, 0), lowByte);
            __m128i others = _mm_and_si128(_mm_sub_epi16(base, q), lowByte);
            a = _mm_sub_epi16(base, others);
            __m128i bytes = _mm_or_si128(others, _mm_and_si128(base, baseLane));
            bytes = _mm_shufflelo_epi16(bytes, kLaneOrder<V>);
            u32 out = u32(_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes)));
            memcpy(row + size_t(x) * 3, &out, 4);
            c = b;
        }
    }
    return in;
}

}  // namespace

u8* DecompressImage(u32* width, u32* height, const u32* words, u32 byteLength)
{
    *width = *height = 0;
    if (!words || byteLength < 4 || byteLength % 4) return nullptr;
    DtexBitStream s;
    BitReaderInit(&s, words, byteLength / 4);
    u32 header = BitReaderGet(&s, 26);
    u32 w = header >> 14, h = (header >> 2) & 0xFFF, variant = header & 3;
    if (w == 0 || h == 0 || variant == 3) return nullptr;
    u32 across = BlocksAcross(w), down = BlocksDown(h);
    u32 blocks = across * down;
    // Every block costs 9 bits of parameters: a stream too short for them is refused before
    // anything image-sized is allocated.
    if (u64(blocks) * 9 + 26 > u64(byteLength) * 8) return nullptr;
    u8* params = static_cast<u8*>(malloc(size_t(blocks) * 3));
    if (!params) return nullptr;
    for (u32 i = 0; i < blocks * 3; ++i) params[i] = u8(BitReaderGet(&s, 3));
    // One byte more than the pixels: the rows store each pixel as 4 bytes.
    u8* rgb = static_cast<u8*>(malloc(size_t(w) * h * 3 + 1));
    if (!rgb || s.overrun) {
        free(params);
        free(rgb);
        return nullptr;
    }
    // The end is compared once per row: a row starts on the caller's words only when its worst
    // case ends inside them. From the first row that might not, the rest of the stream is read
    // from a copy with a row's worth of zero words after it; a row that took bits past the real
    // end is refused after the fact, as is a quotient past its limit.
    const u64 rowBits = u64(w) * 3 * kSymbolBitsMax + kLookaheadBits;
    u64 endBits = u64(s.wordCount) * 32;
    u64 pos = u64(s.index) * 32 + (32 - s.bitsLeft);
    u32* tail = nullptr;
    RiceReader in = {};
    bool ok = true;
    if (pos + rowBits <= endBits) in.Seek(words, pos);
    for (u32 y = 0; y < h; ++y) {
        if (!tail && pos + rowBits > endBits) {
            u32 first = u32(pos / 32);
            size_t kept = s.wordCount - first;
            tail = static_cast<u32*>(calloc(kept + size_t(rowBits / 32) + 2, 4));
            if (!tail) {
                ok = false;
                break;
            }
            memcpy(tail, words + first, kept * 4);
            endBits -= u64(first) * 32;
            in.Seek(tail, pos - u64(first) * 32);
        }
        const u8* rowParams = params + size_t(y / 8) * across * 3;
        u8* row = rgb + size_t(y) * w * 3;
        if (y == 0)
            in = DecodeFirstRow(in, rowParams, row, w);
        else if (variant == 0)
            in = DecodeRow<0>(in, rowParams, row, row - size_t(w) * 3, w);
        else if (variant == 1)
            in = DecodeRow<1>(in, rowParams, row, row - size_t(w) * 3, w);
        else
            in = DecodeRow<2>(in, rowParams, row, row - size_t(w) * 3, w);
        pos = in.Position();
        if (pos > endBits || in.seen > 255) {
            ok = false;
            break;
        }
    }
    free(params);
    free(tail);
    if (!ok) {
        free(rgb);
        return nullptr;
    }
    *width = w;
    *height = h;
    return rgb;
}

u32 WriteCompressedImage(const u8* rgb, u32 width, u32 height, FILE* f)
{
    u32 length = 0;
    u32* words = CompressImage(rgb, width, height, &length);
    if (!words) return 0;
    u8* bytes = static_cast<u8*>(malloc(size_t(length) + 4));
    if (!bytes) {
        free(words);
        return 0;
    }
    for (int i = 0; i < 4; ++i) bytes[i] = u8(length >> (8 * i));
    for (u32 w = 0; w < length / 4; ++w)
        for (int i = 0; i < 4; ++i) bytes[4 + w * 4 + i] = u8(words[w] >> (8 * i));
    bool ok = fwrite(bytes, size_t(length) + 4, 1, f) == 1;
    free(bytes);
    free(words);
    return ok ? length + 4 : 0;
}

u32 ReadCompressedImage(u8** rgb, u32* width, u32* height, FILE* f, u64 maxBytes)
{
    *rgb = nullptr;
    *width = *height = 0;
    u8 lenBytes[4];
    if (maxBytes < 4 || fread(lenBytes, 4, 1, f) != 1) return 0;
    u32 length = u32(lenBytes[0]) | u32(lenBytes[1]) << 8 | u32(lenBytes[2]) << 16 | u32(lenBytes[3]) << 24;
    if (length == 0 || length % 4 || u64(length) + 4 > maxBytes) return 0;
    u32* words = static_cast<u32*>(malloc(length));
    if (!words) return 0;
    if (fread(words, length, 1, f) != 1) {
        free(words);
        return 0;
    }
    const u8* b = reinterpret_cast<const u8*>(words);
    for (u32 w = 0; w < length / 4; ++w) {
        const u8* p = b + size_t(w) * 4;
        words[w] = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    }
    *rgb = DecompressImage(width, height, words, length);
    free(words);
    return *rgb ? length + 4 : 0;
}
