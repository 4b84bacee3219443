#include "collection/CollectionBitmap.h"

#include <cstdlib>
#include <cstring>

#include "foundation/Image.h"
#include "foundation/PixelLoop.h"

CollectionBitmap::CollectionBitmap()
{
    memset(name, 0, sizeof(name));
    pixels = nullptr;
    width = height = flags = bytesPerPixel = 0;
    used = 0;
}

CollectionBitmap::~CollectionBitmap()
{
    free(pixels);
}

void CollectionBitmap::SetName(const char* text)
{
    memset(name, 0, sizeof(name));
    if (text) strncpy(name, text, sizeof(name) - 1);
}

TAVIK_PIXEL_LOOP void CollectionBitmap::QuantizeAlpha()
{
    if (bytesPerPixel != 2) return;
    // Arithmetic without branches or tables, which compilers can vectorise: it runs over every pixel
    // before every write. Alpha keeps 16 levels (v >> 4) * 17; a fully transparent pixel keeps
    // no colour index; partial alpha is any level but the two ends.
    u8 partialSeen = 0;
    if (pixels) {
        u64 n = u64(width) * height;
        u8* p = pixels;
        for (u64 i = 0; i < n; ++i, p += 2) {
            const u8 q = u8((p[0] >> 4) * 17);
            p[0] = q;
            p[1] &= u8(-u8(q != 0));
            partialSeen |= u8(u8(q - 1) < 254);
        }
    }
    bool partial = partialSeen != 0;
    if (partial) flags |= kBitmapPartialAlpha;
    else flags &= u16(~kBitmapPartialAlpha);
}

bool CollectionBitmap::MakeAlphaBinary()
{
    if (!(flags & kBitmapPartialAlpha)) return false;
    flags &= u16(~kBitmapPartialAlpha);
    if (pixels && bytesPerPixel == 2) {
        u64 n = u64(width) * height;
        u8* p = pixels;
        for (u64 i = 0; i < n; ++i, p += 2) p[0] = p[1] ? 255 : 0;
    }
    return true;
}

int CollectionBitmap::SetAlphaFromImage(const Image& image)
{
    if (!pixels || image.width != width || image.height != height || Image::BytesPerPixel(image.format) != 1 ||
        !image.pixels)
        return 0;
    u64 n = u64(width) * height;
    if (bytesPerPixel == 8) {
        // The control byte keeps its hue change number; only the alpha level is replaced.
        for (u64 i = 0; i < n; ++i) {
            u8* p = pixels + i * 8;
            p[3] = u8((p[3] & 0xE0) | ((image.pixels[i] * 31 + 127) / 255));
        }
        return 1;
    }
    if (bytesPerPixel != 2) return 0;
    bool partial = false;
    for (u64 i = 0; i < n; ++i) {
        u8 a = image.pixels[i];
        pixels[i * 2] = a;
        if (a != 0 && a != 255) partial = true;
    }
    if (partial) flags |= kBitmapPartialAlpha;
    else flags &= u16(~kBitmapPartialAlpha);
    return 1;
}
