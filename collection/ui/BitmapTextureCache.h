#pragma once
// Whole bitmaps kept as textures between frames, for a view that draws the same few bitmaps
// at full size frame after frame (moved, scrolled or zoomed): each 512 x 512 tile of a bitmap
// has its own texture, filled once, so a redraw converts and uploads nothing and does not wait
// for the frame before to finish with a shared texture. An entry is keyed by everything its
// picture depends on (the pixels, size and flags, and the draw palette or true-colour hues),
// checked at every draw, so a changed bitmap or colour is uploaded again and a draw never shows
// old pixels. The pixels drawn are those of DrawCollectionBitmap. Main thread only, in the
// program's OpenGL context.
#include <unordered_map>
#include <vector>

#include "collection/BitmapColors.h"

struct RectList;

class BitmapTextureCache {
public:
    // At most capacityBytes of texels are kept; the least recently drawn bitmap goes first.
    explicit BitmapTextureCache(u64 capacityBytes = u64(64) << 20);
    // Deletes the textures.
    ~BitmapTextureCache();
    BitmapTextureCache(const BitmapTextureCache&) = delete;
    BitmapTextureCache& operator=(const BitmapTextureCache&) = delete;

    // Draws as DrawCollectionBitmap does (the same arguments, the same pixels). A bitmap whose
    // textures alone would pass the capacity is drawn through the scratch texture instead.
    void Draw(const Collection& collection, const CollectionBitmap& bitmap, u32 mirror, s32 x, s32 y, s32 width,
              s32 height, u32 tint = 0xFFFFFFFFu);
    // Adds to out the rectangles, in the drawing's coordinates, where Draw with the same
    // arguments leaves no trace of what lay below: each tile whose texels are all opaque, when
    // the tint is too. Uploads the textures first if they are missing or stale; answers how
    // many it added (none for a bitmap drawn through the scratch texture).
    u32 AddOpaqueRects(const Collection& collection, const CollectionBitmap& bitmap, u32 mirror, s32 x, s32 y,
                       s32 width, s32 height, u32 tint, RectList* out);
    // Deletes every texture.
    void Clear();

    u32 GetEntryCount() const { return u32(entries.size()); }
    // Tiles converted and uploaded so far (a draw that found its textures current adds none).
    u64 GetUploadCount() const { return uploads; }

private:
    struct Tile {
        u32 texture;
        u16 textureWidth, textureHeight;
        bool opaque;
    };
    struct Entry {
        u64 pixelKey;
        u64 colourKey;
        u64 bytes;
        u64 lastUse;
        std::vector<Tile> tiles;
    };
    // The entry of the bitmap with current textures, uploaded now if they were missing or
    // stale; null when they would not fit.
    Entry* Current(const Collection& collection, const CollectionBitmap& bitmap);
    void Upload(const CollectionBitmap& bitmap, Entry& e);
    void Release(Entry& e);
    void EvictFor(u64 bytes, const CollectionBitmap* keep);

    u64 capacity;
    u64 used;
    u64 clock;
    u64 uploads;
    std::unordered_map<const CollectionBitmap*, Entry> entries;
    Rgb palette[256];
    TrueColorHues hues;
};
