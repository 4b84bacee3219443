#include "codex/DtexCodec.h"

// The decoder apart from the encoder: it reads the codes and rebuilds the pixels in one pass,
// with its own bit reader, and only shares the stream's layout with the encoder.
#include <emmintrin.h>

#include <cstdlib>
#include <cstring>

namespace {

u32 BlocksAcross(u32 width) { return (width + 7) / 8; }
u32 BlocksDown(u32 height) { return (height + 7) / 8; }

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
