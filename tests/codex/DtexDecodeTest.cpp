#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "codex/DtexCodec.h"

namespace {

// The decoder as the stream's rules read, one bit reader call per symbol and one predictor
// pass over the whole residual image: what DecompressImage must answer for any input.
std::vector<u8> ReferenceDecode(const u32* words, u32 byteLength, u32* width, u32* height)
{
    *width = *height = 0;
    if (byteLength < 4 || byteLength % 4) return {};
    DtexBitStream s;
    BitReaderInit(&s, words, byteLength / 4);
    u32 header = BitReaderGet(&s, 26);
    u32 w = header >> 14, h = (header >> 2) & 0xFFF, variant = header & 3;
    if (w == 0 || h == 0 || variant == 3) return {};
    u32 across = (w + 7) / 8, down = (h + 7) / 8;
    if (u64(across) * down * 9 + 26 > u64(byteLength) * 8) return {};
    std::vector<u8> params(size_t(across) * down * 3);
    for (u8& k : params) k = u8(BitReaderGet(&s, 3));
    if (s.overrun) return {};
    std::vector<u8> residuals(size_t(w) * h * 3);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x)
            for (u32 c = 0; c < 3; ++c) {
                u32 k = params[(size_t(y / 8) * across + x / 8) * 3 + c];
                residuals[(size_t(y) * w + x) * 3 + c] = u8(RiceDecode(&s, k));
                if (s.overrun) return {};
            }
    void (*const kInverse[3])(const u8*, u8*, u32, u32) = {PredictInverse0, PredictInverse1, PredictInverse2};
    std::vector<u8> rgb(residuals.size());
    kInverse[variant](residuals.data(), rgb.data(), w, h);
    *width = w;
    *height = h;
    return rgb;
}

std::vector<u8> FastDecode(const std::vector<u32>& words, u32 byteLength, u32* w, u32* h)
{
    u8* rgb = DecompressImage(w, h, words.data(), byteLength);
    std::vector<u8> out;
    if (rgb) out.assign(rgb, rgb + size_t(*w) * *h * 3);
    free(rgb);
    return out;
}

// Pictures that give the coder different habits: raw noise (large k), smooth fields (small
// k), flat areas (k = 7 blocks), lone spikes on flat ground (long unary runs with k = 0) and
// hard stripes (the first and last blocks of a row differing).
std::vector<u8> MakeImage(const std::string& kind, u32 w, u32 h, u32 seed)
{
    std::vector<u8> px(size_t(w) * h * 3);
    std::mt19937 rng(seed);
    for (u32 y = 0; y < h; ++y)
        for (u32 x = 0; x < w; ++x) {
            u8* p = &px[(size_t(y) * w + x) * 3];
            if (kind == "noise") {
                p[0] = u8(rng()); p[1] = u8(rng()); p[2] = u8(rng());
            } else if (kind == "texture") {
                double base = 96 + 40 * std::sin(x * 0.05) * std::cos(y * 0.07);
                int grain = int(rng() % 13) - 6;
                p[0] = u8(int(base * 1.1) + grain);
                p[1] = u8(int(base * 0.9) + grain);
                p[2] = u8(int(base * 0.6) + grain / 2);
            } else if (kind == "flat") {
                p[0] = 200; p[1] = 3; p[2] = 128;
            } else if (kind == "spikes") {
                bool spike = rng() % 61 == 0;
                p[0] = spike ? u8(rng()) : 10; p[1] = spike ? 255 : 0; p[2] = spike ? 0 : 255;
            } else {  // stripes
                u8 v = (x / 5 + y / 3) % 2 ? 255 : 0;
                p[0] = v; p[1] = u8(v ^ (x * 7)); p[2] = u8(y * 13);
            }
        }
    return px;
}

struct Stream {
    std::string name;
    std::vector<u32> words;  // exactly the bytes given to the decoder, so reads past them are caught
    u32 byteLength;
};

std::vector<u32> Encode(const std::vector<u8>& px, u32 w, u32 h)
{
    u32 length = 0;
    u32* words = CompressImage(px.data(), w, h, &length);
    std::vector<u32> out;
    if (words) out.assign(words, words + length / 4);
    free(words);
    return out;
}

// Good streams and their damaged copies: cut short at many lengths, bits flipped, words
// replaced by garbage or by all-ones words (unary runs past the end), a wrong byte length.
std::vector<Stream> MakeStreams()
{
    const u32 sizes[][2] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 8}, {8, 8}, {9, 9}, {17, 33},
                            {64, 64}, {255, 3}, {300, 41}, {1024, 9}, {4095, 2}, {3, 4095}};
    std::vector<Stream> out;
    std::mt19937 rng(20261212);
    u32 seed = 0;
    for (const char* kind : {"noise", "texture", "flat", "spikes", "stripes"})
        for (auto& sz : sizes) {
            std::string name = std::string(kind) + " " + std::to_string(sz[0]) + "x" + std::to_string(sz[1]);
            std::vector<u32> good = Encode(MakeImage(kind, sz[0], sz[1], ++seed), sz[0], sz[1]);
            EXPECT_FALSE(good.empty()) << name;
            if (good.empty()) continue;
            u32 n = u32(good.size());
            out.push_back({name, good, n * 4});
            for (u32 cut : {1u, 2u, 3u, n / 2, n - 1, n - 2, n / 3, u32(rng() % n)})
                if (cut >= 1 && cut < n)
                    out.push_back({name + " cut to " + std::to_string(cut), std::vector<u32>(good.begin(), good.begin() + cut),
                                   cut * 4});
            for (int i = 0; i < 6; ++i) {
                std::vector<u32> bad = good;
                u32 bit = rng() % (n * 32);
                bad[bit / 32] ^= 1u << (bit % 32);
                out.push_back({name + " bit " + std::to_string(bit), bad, n * 4});
            }
            for (int i = 0; i < 3; ++i) {
                std::vector<u32> bad = good;
                u32 at = 1 + rng() % n;
                for (u32 j = at; j < n && j < at + 1 + rng() % 64; ++j) bad[j] = u32(rng());
                out.push_back({name + " garbage at " + std::to_string(at), bad, n * 4});
            }
            for (u32 from : {n - 1, n - n / 4 - 1, n / 2}) {
                std::vector<u32> bad = good;
                for (u32 j = from > 0 ? from : 1; j < n; ++j) bad[j] = 0xFFFFFFFFu;
                out.push_back({name + " ones from " + std::to_string(from), bad, n * 4});
            }
            out.push_back({name + " length not whole words", good, n * 4 - 2});
        }
    // Headers over arbitrary words: every size and variant, with whatever follows.
    for (int i = 0; i < 200; ++i) {
        u32 n = 1 + rng() % 300;
        std::vector<u32> words(n);
        for (u32& v : words) v = i % 3 ? u32(rng()) : u32(rng()) & u32(rng()) & u32(rng());
        words[0] = (words[0] & 0x3F) | ((1 + rng() % 40) << 20) | ((1 + rng() % 40) << 8) | (rng() % 4) << 6;
        out.push_back({"random " + std::to_string(i), words, n * 4});
    }
    return out;
}

}  // namespace

TEST(DtexDecode, EveryStreamDecodesAsTheReferenceDecoderDoes)
{
    int accepted = 0, refused = 0;
    for (const Stream& s : MakeStreams()) {
        u32 rw = 0, rh = 0, fw = 0, fh = 0;
        std::vector<u8> expected = ReferenceDecode(s.words.data(), s.byteLength, &rw, &rh);
        std::vector<u8> got = FastDecode(s.words, s.byteLength, &fw, &fh);
        EXPECT_EQ(got.empty(), expected.empty()) << s.name;
        EXPECT_EQ(fw, rw) << s.name;
        EXPECT_EQ(fh, rh) << s.name;
        EXPECT_TRUE(got == expected) << s.name;
        (expected.empty() ? refused : accepted)++;
    }
    // Both kinds must be well represented for the comparison to mean anything.
    EXPECT_GT(accepted, 100);
    EXPECT_GT(refused, 300);
}
