/*
 * Encodes an RGB picture without loss into a stream of 32-bit words, then wraps the stream as a
 * length-prefixed little-endian byte block. Each pixel becomes three quantities: one base channel
 * and two differences, under one of three variants. These are predicted from the left, upper and
 * upper-left neighbours, and the zigzagged prediction errors are Rice coded with a parameter
 * chosen per 8x8 block and channel. CompressImage costs all three variants with
 * ChooseBlockRiceParams and keeps the cheapest. It then writes a 26-bit header, every block's
 * 3-bit parameters and the symbols row by row. The bit reader here mirrors the writer;
 * DecompressImage uses it for the header and parameters.
 */
#include "codex/DtexCodec.h"

#include <cstdlib>
#include <cstring>

namespace {

// Bits set in the low n places; the n >= 32 case avoids shifting a u32 by 32, so Mask(32) is all
// ones.
inline u32 Mask(u32 n) { return n >= 32 ? 0xFFFFFFFFu : (1u << n) - 1; }

// Maps a difference, taken modulo 256, to 0..255 with small magnitudes first: 0 gives 0, -1 gives
// 1, 1 gives 2, -128 gives 255, so errors near 0 get short Rice codes.
inline u8 ZigZag(int diff)
{
    int r = s8(u8(diff));  // wrapped to -128..127
    return u8((2 * r) ^ (r < 0 ? -1 : 0));
}

// Inverse of ZigZag: odd codes are negative (1 gives -1, 255 gives -128), even codes halve (254
// gives 127).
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
    // Outside the a..b range the result leans 7/8 toward the neighbour farther from c; inside it,
    // the plane estimate a + b - c is used. Example: a = 10, b = 20, c = 5 gives (140 + 10) >> 3 =
    // 18.
    int towardHi = FloorDiv8(7 * hi + lo), towardLo = FloorDiv8(7 * lo + hi), gradient = a + b - c;
    // With a = b both ends give the same value, so the order of the tests does not matter.
    return c <= lo ? towardHi : (c >= hi ? towardLo : gradient);
}

// The three coded quantities of a pixel under a variant: the base channel and its two
// differences.
inline void Quantities(int variant, const u8* p, int q[3])
{
    // Differences are not wrapped here: the base is 0..255 and each difference -255..255; the
    // prediction error is wrapped later by ZigZag.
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
    // Only the low byte of each quantity matters, so a prediction error wrapped modulo 256 still
    // rebuilds the exact pixel.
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
    // The very first pixel is never predicted (both walks store it raw), so every other first-row
    // pixel has a left neighbour.
    if (y == 0) {
        Quantities(0, cur - 3, pred);
        return 0;
    }
    // The first column has no left neighbour, so the pixel above is the prediction.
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
    // Residuals mirror rgb's layout, three bytes a pixel; the first three are the first pixel's
    // bytes as they are, which the block cost model then treats like any other residual.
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
            // Stored as prediction minus actual, so PredictInverse subtracts the unzigzagged value
            // from the prediction.
            for (int c = 0; c < 3; ++c) residuals[i + c] = ZigZag(pred[c] - actual[c]);
        }
    }
}

// Each prediction reads only pixels already rebuilt above or to the left, which is why rows and
// pixels are filled in the same order PredictForward visited them.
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

// Blocks per row and per column, rounding partial edge blocks up: a width of 20 gives 3.
u32 BlocksAcross(u32 width) { return (width + 7) / 8; }
u32 BlocksDown(u32 height) { return (height + 7) / 8; }

}  // namespace

// Zeroes the buffer because BitWriterPut only ORs bits in; bitsLeft counts the free bits of the
// current word, starting at 32.
void BitWriterInit(DtexBitStream* s, u32* words, u32 capacityWords)
{
    memset(s, 0, sizeof *s);
    s->words = words;
    s->wordCount = capacityWords;
    s->bitsLeft = 32;
    if (capacityWords) memset(words, 0, size_t(capacityWords) * 4);
}

// A value that fits in the current word goes below what is already there, most significant bit
// first. One that reaches the word's end puts its low r bits in the word's remaining low bits and
// its high bits at the top of the next word. Example: 0b10110 in 5 bits with 3 left puts 110 here
// and 10 atop the next word. Running past wordCount sets overrun and drops the bits.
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

// Answers the words used, counting one trailing zero word; CompressImage's length formula predicts
// this same count.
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

// Reads as BitWriterPut writes: n bits from the top of the word when they fit, else the word's low
// r bits as the low part and the next word's top bits as the high part. Past the end it sets
// overrun and answers 0.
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

// Writes value >> k one bits, a zero bit, then the k low bits, k + 1 + (value >> k) bits in all,
// the count ChooseBlockRiceParams sums. Example: 13 with k = 2 gives 111, 0, 01. A k of 7 marks an
// all-zero block and writes nothing.
void RiceEncode(DtexBitStream* s, u32 value, u32 k)
{
    if (k >= 7) return;
    u32 q = value >> k;
    // Ones go out 32 at a time because BitWriterPut takes at most 32 bits.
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
    // limit is the largest quotient a byte value can have under k; more ones than that sets
    // overrun instead of reading on through a broken stream.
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

// For each block of one block row and each channel, picks the k in 0..6 that minimises
// RiceEncode's bits, or 7 at cost 0 when every residual is zero. Edge blocks may hold fewer than
// 64 pixels. Parameters go to params[bx * 3 + c]; answers the row's symbol bits, parameters not
// included.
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
                    // The search stops at the first k whose cost rises, keeping the previous one;
                    // an equal cost moves on to the larger k.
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

// Answers a malloc'd word buffer for the caller to free, with its size in bytes. It answers null,
// with byteLength 0, for a null, empty or oversized picture, a failed allocation or a length
// mismatch.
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
        // Each block carries three 3-bit parameters, 9 bits, counted with the symbols so variants
        // compare on the whole stream.
        u64 total = u64(blocks) * 9;
        for (u32 row = 0; row < down; ++row)
            total += ChooseBlockRiceParams(params + size_t(row) * across * 3, row, width, height, residuals);
        // Ties keep the lower variant.
        if (variant == 0 || total < bestTotal) {
            bestTotal = total;
            bestVariant = variant;
        }
    }
    // The buffers hold the last variant tried, so the chosen one is predicted and costed again.
    PredictForward(bestVariant, rgb, residuals, width, height);
    for (u32 row = 0; row < down; ++row)
        ChooseBlockRiceParams(params + size_t(row) * across * 3, row, width, height, residuals);

    // The stream is 26 header bits plus bestTotal, rounded up to words, plus the zero word
    // BitWriterFinish adds. Example: bestTotal 100 gives 126 bits, four words and a fifth zero
    // word: (100 + 89) / 32 = 5, 20 bytes.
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
    // Width takes the top 12 of the 26 bits, height the next 12 and the variant the low 2.
    BitWriterPut(&s, (width << 14) | (height << 2) | u32(bestVariant), 26);
    // All parameters precede any symbol, in block-row order, so the decoder reads them in one pass
    // before the pixels.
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

// Writes a 4-byte little-endian byte length, then each word little-endian whatever the host order.
// Answers the bytes written (length + 4) or 0; the length field does not count its own four bytes.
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

// Refuses a length that is 0, not a multiple of 4, or whose bytes plus the prefix exceed maxBytes,
// before allocating. On any failure rgb stays null and 0 is answered; otherwise the caller frees
// rgb.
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
    // Converts in place: each word is rebuilt from its own four bytes, which are read before that
    // word is written.
    for (u32 w = 0; w < length / 4; ++w) {
        const u8* p = b + size_t(w) * 4;
        words[w] = u32(p[0]) | u32(p[1]) << 8 | u32(p[2]) << 16 | u32(p[3]) << 24;
    }
    *rgb = DecompressImage(width, height, words, length);
    free(words);
    return *rgb ? length + 4 : 0;
}
