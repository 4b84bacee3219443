/*
 * Keeps converted bitmaps as per-tile textures, keyed by the bitmap's address. Draw and
 * AddOpaqueRects both go through Current. Current hashes the pixels, seeded with size, flags and
 * depth, along with the palette or hues the conversion reads, and re-uploads an entry's tiles
 * whenever either key differs. Before uploading, it evicts the least recently used other entries
 * until the new texels fit the capacity. used tracks the bytes of all live textures; tiles are
 * stored in ForEachBitmapTile's order, so drawing looks each one up by its index.
 */
#include "collection/ui/BitmapTextureCache.h"

#include <GL/gl.h>

#include <cstring>

#include "collection/ui/BitmapDrawing.h"
#include "gui/core/RectList.h"

namespace {

// Mixing constants for HashBytes.
constexpr u64 kPrime1 = 0x9E3779B185EBCA87ull, kPrime2 = 0xC2B2AE3D27D4EB4Full, kPrime3 = 0x165667B19E3779F9ull;

u64 Rotl(u64 v, int r) { return (v << r) | (v >> (64 - r)); }

// One lane step: add the multiplied word, rotate, then multiply.
u64 Round(u64 acc, u64 v) { return Rotl(acc + v * kPrime2, 31) * kPrime1; }

// Every byte of the pixels is read at every draw: four independent lanes keep that to a small
// part of what converting them once costs.
u64 HashBytes(u64 seed, const u8* p, u64 n)
{
    u64 a = seed + kPrime1 + kPrime2, b = seed + kPrime2, c = seed, d = seed - kPrime1;
    u64 i = 0;
    for (; i + 32 <= n; i += 32) {
        u64 v[4];
        // memcpy reads the 32-byte block without assuming alignment.
        memcpy(v, p + i, 32);
        a = Round(a, v[0]);
        b = Round(b, v[1]);
        c = Round(c, v[2]);
        d = Round(d, v[3]);
    }
    // The four lanes merge with different rotations; the leftover 8-byte words, then single bytes,
    // follow.
    u64 h = Rotl(a, 1) + Rotl(b, 7) + Rotl(c, 12) + Rotl(d, 18);
    for (; i + 8 <= n; i += 8) {
        u64 v;
        memcpy(&v, p + i, 8);
        h = Round(h, v);
    }
    for (; i < n; ++i) h = Round(h, p[i]);
    // Mixing in n keeps inputs of different lengths apart; the final shifts and multiplies spread
    // every bit.
    h ^= n;
    h ^= h >> 33;
    h *= kPrime2;
    h ^= h >> 29;
    h *= kPrime3;
    return h ^ (h >> 32);
}

// The smallest power of two that holds n texels (n at most 512): a small bitmap gets a small
// texture, and the tile's texture coordinates stay exact fractions.
u32 TextureSide(u32 n)
{
    // 300 gives 512, 100 gives 128, and 1 gives 1.
    u32 side = 1;
    while (side < n) side <<= 1;
    return side;
}

// Gives the texel bytes Upload will allocate for a w x h bitmap. A 600 x 300 bitmap has a 512 x
// 300 tile in a 512 x 512 texture (1 MiB) and an 88 x 300 tile in a 128 x 512 texture (256 KiB),
// 1.25 MiB in all.
u64 TileBytes(u32 w, u32 h)
{
    u64 bytes = 0;
    for (u32 y0 = 0; y0 < h; y0 += kBitmapTileSize)
        for (u32 x0 = 0; x0 < w; x0 += kBitmapTileSize) {
            const u32 tw = w - x0 > kBitmapTileSize ? kBitmapTileSize : w - x0;
            const u32 th = h - y0 > kBitmapTileSize ? kBitmapTileSize : h - y0;
            bytes += u64(TextureSide(tw)) * TextureSide(th) * 4;
        }
    return bytes;
}

}  // namespace

BitmapTextureCache::BitmapTextureCache(u64 capacityBytes)
    : capacity(capacityBytes), used(0), clock(0), uploads(0), palette{}, hues{}
{
}

BitmapTextureCache::~BitmapTextureCache() { Clear(); }

void BitmapTextureCache::Clear()
{
    // Release has already brought used down by each entry's bytes; the reset below only makes it
    // exact.
    for (auto& kv : entries) Release(kv.second);
    entries.clear();
    used = 0;
}

void BitmapTextureCache::Release(Entry& e)
{
    for (const Tile& t : e.tiles)
        if (t.texture) glDeleteTextures(1, &t.texture);
    e.tiles.clear();
    // Zeroing bytes makes a second Release of the same entry subtract nothing.
    used -= e.bytes;
    e.bytes = 0;
}

void BitmapTextureCache::EvictFor(u64 bytes, const CollectionBitmap* keep)
{
    // Each pass removes the least recently used entry that holds textures and is not keep. When no
    // such entry is left it stops, even if the room is still short.
    while (used + bytes > capacity) {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (it->first != keep && it->second.bytes &&
                (oldest == entries.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == entries.end()) return;
        Release(oldest->second);
        entries.erase(oldest);
    }
}

void BitmapTextureCache::Upload(const CollectionBitmap& bitmap, Entry& e)
{
    const u32 w = bitmap.width, h = bitmap.height;
    // A new picture goes into new textures: refilling the old ones, which the frame before may
    // still be drawing from, would make the driver wait for that frame.
    for (u32 y0 = 0; y0 < h; y0 += kBitmapTileSize) {
        const u32 y1 = h - y0 > kBitmapTileSize ? y0 + kBitmapTileSize : h;
        for (u32 x0 = 0; x0 < w; x0 += kBitmapTileSize) {
            const u32 x1 = w - x0 > kBitmapTileSize ? x0 + kBitmapTileSize : w;
            // Each tile gets its own power-of-two texture, sized by TextureSide.
            Tile t{0, u16(TextureSide(x1 - x0)), u16(TextureSide(y1 - y0)), false};
            glGenTextures(1, &t.texture);
            glBindTexture(GL_TEXTURE_2D, t.texture);
            glTexImage2D(GL_TEXTURE_2D, 0, 4, t.textureWidth, t.textureHeight, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            // The tile fills its texture's top-left part and records whether it is fully opaque.
            UploadBitmapTile(bitmap, palette, hues, x0, y0, x1, y1, &t.opaque);
            e.tiles.push_back(t);
            ++uploads;
        }
    }
}

BitmapTextureCache::Entry* BitmapTextureCache::Current(const Collection& collection, const CollectionBitmap& bitmap)
{
    const u64 bytes = TileBytes(bitmap.width, bitmap.height);
    auto it = entries.find(&bitmap);
    // A bitmap too large for the whole cache keeps no entry, and the null answer sends Draw to the
    // scratch path.
    if (bytes > capacity) {
        if (it != entries.end()) {
            Release(it->second);
            entries.erase(it);
        }
        return nullptr;
    }
    // shape seeds the pixel hash, so equal bytes with a different size, flags or depth give a
    // different key.
    const u64 shape = u64(bitmap.width) << 48 | u64(bitmap.height) << 32 | u64(bitmap.flags) << 16 | bitmap.bytesPerPixel;
    const u64 pixelKey = HashBytes(shape, bitmap.pixels, bitmap.PixelByteCount());
    // The colours the conversion reads: true-colour pixels the hue changes, indexed ones the
    // draw palette, shadow pixels none.
    u64 colourKey = 0;
    if (bitmap.bytesPerPixel == 8) {
        hues.Prepare(collection);
        colourKey = HashBytes(1, reinterpret_cast<const u8*>(hues.entries), sizeof(hues.entries));
    } else if (!(bitmap.flags & kBitmapShadow)) {
        u32 count;
        BuildDrawPalette(collection, palette, &count);
        colourKey = HashBytes(2, reinterpret_cast<const u8*>(palette), sizeof(palette));
    }
    // A new entry has no tiles and a pixelKey that cannot match, so it is uploaded below.
    if (it == entries.end()) it = entries.emplace(&bitmap, Entry{~pixelKey, 0, 0, 0, {}}).first;
    Entry& e = it->second;
    // lastUse is bumped on every lookup, hit or miss.
    e.lastUse = ++clock;
    if (e.tiles.empty() || e.pixelKey != pixelKey || e.colourKey != colourKey) {
        // The stale textures are released first, so their bytes leave used before EvictFor
        // measures the room; passing the bitmap as keep spares this entry from eviction.
        Release(e);
        EvictFor(bytes, &bitmap);
        Upload(bitmap, e);
        e.pixelKey = pixelKey;
        e.colourKey = colourKey;
        e.bytes = bytes;
        // used grows only after Upload, by the amount TileBytes computed.
        used += bytes;
    }
    return &e;
}

void BitmapTextureCache::Draw(const Collection& collection, const CollectionBitmap& bitmap, u32 mirror, s32 x, s32 y,
                              s32 width, s32 height, u32 tint)
{
    const u32 w = bitmap.width, h = bitmap.height;
    if (!bitmap.pixels || !w || !h || (bitmap.bytesPerPixel != 2 && bitmap.bytesPerPixel != 8)) return;
    // Current may upload the textures at this point.
    Entry* e = Current(collection, bitmap);
    if (!e) {
        DrawCollectionBitmap(collection, bitmap, mirror, x, y, width, height, tint);
        return;
    }
    glEnable(GL_TEXTURE_2D);
    glColor4ub(u8(tint), u8(tint >> 8), u8(tint >> 16), u8(tint >> 24));
    ForEachBitmapTile(
        w, h, mirror, x, y, width, height,
        [](void* context, u32 index, u32 x0, u32 y0, u32 x1, u32 y1, s32 left, s32 top, s32 right, s32 bottom) {
            // The index matches Upload's order, since both walk the tiles row by row.
            const Tile& t = static_cast<const Entry*>(context)->tiles[index];
            glBindTexture(GL_TEXTURE_2D, t.texture);
            // Each tile's own texture size gives its texture coordinates.
            DrawTileQuad(x1 - x0, y1 - y0, left, top, right, bottom, t.textureWidth, t.textureHeight);
        },
        e);
    glDisable(GL_TEXTURE_2D);
}

u32 BitmapTextureCache::AddOpaqueRects(const Collection& collection, const CollectionBitmap& bitmap, u32 mirror, s32 x,
                                       s32 y, s32 width, s32 height, u32 tint, RectList* out)
{
    const u32 w = bitmap.width, h = bitmap.height;
    // A tint with alpha below 0xFF lets the background show through, so no rectangle counts as
    // covered.
    if ((tint >> 24) != 0xFF || !bitmap.pixels || !w || !h || (bitmap.bytesPerPixel != 2 && bitmap.bytesPerPixel != 8))
        return 0;
    Entry* e = Current(collection, bitmap);
    if (!e) return 0;
    struct Collect {
        const Entry* entry;
        RectList* out;
        u32 added;
    } collect{e, out, 0};
    // A quad covers the pixels between its edges whichever way it is mirrored.
    ForEachBitmapTile(
        w, h, mirror, x, y, width, height,
        [](void* context, u32 index, u32, u32, u32, u32, s32 left, s32 top, s32 right, s32 bottom) {
            Collect& c = *static_cast<Collect*>(context);
            if (!c.entry->tiles[index].opaque) return;
            // The min/max ordering gives a proper rectangle for a mirrored tile too; only
            // rectangles that Add accepts are counted.
            if (c.out->Add(left < right ? left : right, top < bottom ? top : bottom, left < right ? right : left,
                           top < bottom ? bottom : top))
                ++c.added;
        },
        &collect);
    return collect.added;
}
