/*
 * Prepares pictures for the texture codec: turns each accepted pixel format into 3-byte RGB in
 * place, refuses transparent pictures and checks the sides. It also offers two pixel transforms,
 * moving channel means to 128 and swapping quadrants by rotation. Problems come back as a message
 * to show, success as null.
 */
#include "codex/DtexImage.h"

#include <algorithm>
#include <cstring>

#include "codex/DtexCodec.h"
#include "foundation/Image.h"

namespace {

bool IsPowerOfTwo(u32 v) { return v && !(v & (v - 1)); }

u8 Clamp(int v) { return u8(v < 0 ? 0 : v > 255 ? 255 : v); }

const char* const kNoMemory = "There is not enough memory to import the image.";

}  // namespace

// Grey and opaque RGBA are converted here by hand; indexed pictures go through ConvertTo, and
// alpha-indexed ones become plain indexed first. The opacity check reads the whole picture before
// anything changes.
const char* DtexPixelsFromImage(Image* image)
{
    const u64 n = u64(image->width) * image->height;
    const u8* px = image->pixels;
    switch (image->format) {
    case kImageRgb: return nullptr;
    case kImageIndexed: break;
    case kImageAlpha: {
        // Grey: each value is all three channels.
        Image rgb;
        rgb.Init();
        if (!rgb.Create(image->width, image->height, kImageRgb, nullptr)) return kNoMemory;
        for (u64 i = 0; i < n; ++i) memset(rgb.pixels + i * 3, px[i], 3);
        image->MoveFrom(rgb);
        return nullptr;
    }
    case kImageRgba:
    case kImageAlphaIndex: {
        // Alpha is byte 3 of 4 in RGBA pixels and byte 0 of 2 in alpha-index pixels; a single
        // non-opaque pixel refuses the image.
        const u32 step = image->format == kImageRgba ? 4 : 2, alpha = image->format == kImageRgba ? 3 : 0;
        for (u64 i = 0; i < n; ++i)
            if (px[i * step + alpha] != 255) return "The texture cannot be transparent: the image must be opaque.";
        break;
    }
    default: return "The image format cannot be used for a texture.";
    }
    if (image->format == kImageRgba) {
        // Opaque: dropping the alpha loses nothing.
        Image rgb;
        rgb.Init();
        if (!rgb.Create(image->width, image->height, kImageRgb, nullptr)) return kNoMemory;
        for (u64 i = 0; i < n; ++i) memcpy(rgb.pixels + i * 3, px + i * 4, 3);
        image->MoveFrom(rgb);
        return nullptr;
    }
    if (image->format == kImageAlphaIndex && !image->ConvertTo(kImageIndexed)) return kNoMemory;
    return image->ConvertTo(kImageRgb) ? nullptr : kNoMemory;
}

const char* DtexSidesProblem(u32 width, u32 height)
{
    if (!IsPowerOfTwo(width) || !IsPowerOfTwo(height))
        return "The texture must have dimensions that are powers of two.";
    if (width > kDtexMaxSide || height > kDtexMaxSide)
        return "The texture must be at most 2048 pixels wide and high.";
    return nullptr;
}

// Adds to each channel the amount that brings its mean to 128, clamping to 0..255. With luma, one
// offset from the 77/151/28-weighted luma mean serves all three. Example: 512 pixels of luma 100
// sum to 51200; 51200 / 255 = 200, divided by 2 gives 100, offset 28.
void MeanCenterPixels(u8* rgb, u32 width, u32 height, bool luma)
{
    const u64 n = u64(width) * height;
    if (!rgb || !n) return;
    const size_t bytes = size_t(n) * 3;
    int offset[3];
    if (luma) {
        u64 sum = 0;
        for (size_t i = 0; i < bytes; i += 3) sum += (77u * rgb[i] + 151u * rgb[i + 1] + 28u * rgb[i + 2]) >> 8;
        // The stored rule scales the sum down by 255 and the count by 256; below 256 pixels
        // the count would scale to 0, and there the plain mean is used.
        const u64 mean = n >= 256 ? (sum / 255) / (n / 256) : sum / n;
        offset[0] = offset[1] = offset[2] = 128 - int(mean);
    } else {
        u64 sum[3] = {0, 0, 0};
        for (size_t i = 0; i < bytes; i += 3) {
            sum[0] += rgb[i];
            sum[1] += rgb[i + 1];
            sum[2] += rgb[i + 2];
        }
        for (int c = 0; c < 3; ++c) offset[c] = 128 - int(sum[c] / n);
    }
    if (!offset[0] && !offset[1] && !offset[2]) return;
    for (size_t i = 0; i < bytes; i += 3)
        for (int c = 0; c < 3; ++c) rgb[i + c] = Clamp(rgb[i + c] + offset[c]);
}

// Moves pixel (x, y) to ((x - width / 2) mod width, (y - height / 2) mod height): the lower rows
// come up first, then each row's right part moves left. For even sides this exchanges diagonally
// opposite quadrants.
void SwapImageQuadrants(u8* rgb, u32 width, u32 height)
{
    if (!rgb || !width || !height) return;
    // A rotation rather than pairwise exchanges: for an odd side, shifting by half twice does
    // not come back, so exchanging pairs would lose pixels.
    const size_t row = size_t(width) * 3;
    u8* end = rgb + row * height;
    std::rotate(rgb, rgb + row * (height / 2), end);
    // A width of 1 has no half to move, so the rows are left as they are.
    if (width / 2)
        for (u8* r = rgb; r < end; r += row) std::rotate(r, r + size_t(width / 2) * 3, r + row);
}
