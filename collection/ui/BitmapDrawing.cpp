/*
 * Draws collection bitmaps through one scratch texture, tile by tile. ForEachBitmapTile cuts a
 * bitmap into 512-square tiles and computes each tile's screen rectangle. DrawCollectionBitmap
 * builds the palette or hues and binds the scratch texture through BindBitmapScratchTexture. For
 * each tile in turn it then converts and uploads the tile with UploadBitmapTile and draws it with
 * DrawTileQuad, before the next tile overwrites the texture.
 */
#include "collection/ui/BitmapDrawing.h"

#include <GL/gl.h>

namespace {

GLuint g_scratch;
// Holds one tile of RGBA bytes, 512 * 512 * 4 = 1 MiB, reused by every upload.
u8 g_staging[kBitmapTileSize * kBitmapTileSize * 4];

}  // namespace

u32 GetBitmapScratchTexture()
{
    return g_scratch;
}

void ForgetBitmapScratchTexture()
{
    // The name is dropped, not deleted, so the next bind creates a fresh texture.
    g_scratch = 0;
}

void BindBitmapScratchTexture()
{
    if (g_scratch) {
        glBindTexture(GL_TEXTURE_2D, g_scratch);
        return;
    }
    glGenTextures(1, &g_scratch);
    glBindTexture(GL_TEXTURE_2D, g_scratch);
    // Allocates storage only, with no pixels; each tile upload fills the top-left part later.
    glTexImage2D(GL_TEXTURE_2D, 0, 4, kBitmapTileSize, kBitmapTileSize, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
}

void UploadBitmapTile(const CollectionBitmap& bitmap, const Rgb* palette, const TrueColorHues& hues, u32 x0, u32 y0,
                      u32 x1, u32 y1, bool* opaque)
{
    ConvertBitmapTile(bitmap, palette, hues, x0, y0, x1, y1, g_staging);
    if (opaque) {
        const size_t bytes = size_t(x1 - x0) * (y1 - y0) * 4;
        u8 all = 255;
        // Alpha is every fourth byte from index 3. ANDing keeps 255 only if every alpha is 255, so
        // a single 254 makes the tile not opaque.
        for (size_t i = 3; i < bytes; i += 4) all &= g_staging[i];
        *opaque = all == 255;
    }
    // The pixel-store state is saved here and restored after the upload, so these settings do not
    // leak into other uploads.
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Other code may leave a row length or skip set; the staging rows are tightly packed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(x1 - x0), GLsizei(y1 - y0), GL_RGBA, GL_UNSIGNED_BYTE, g_staging);
    glPopClientAttrib();
}

void DrawTileQuad(u32 tileWidth, u32 tileHeight, s32 left, s32 top, s32 right, s32 bottom, u32 textureWidth,
                  u32 textureHeight)
{
    // Only the tile's part of the texture is mapped: a 300 x 100 tile in a 512 texture uses u =
    // 0.586 and v = 0.195.
    float u = float(tileWidth) / float(textureWidth), v = float(tileHeight) / float(textureHeight);
    glBegin(GL_QUADS);
    glTexCoord2f(0, 0);
    glVertex2i(left, top);
    glTexCoord2f(u, 0);
    glVertex2i(right, top);
    glTexCoord2f(u, v);
    glVertex2i(right, bottom);
    glTexCoord2f(0, v);
    glVertex2i(left, bottom);
    glEnd();
}

void ForEachBitmapTile(u32 w, u32 h, u32 mirror, s32 x, s32 y, s32 width, s32 height, BitmapTileVisitor visit,
                       void* context)
{
    // A 1000-wide bitmap drawn 500 wide gives sx = 0.5, so tile [0, 512) lands at x..x+256 and
    // [512, 1000) at x+256..x+500; with kBitmapMirrorX the first tile becomes x+500..x+244.
    float sx = float(width) / float(w), sy = float(height) / float(h);
    bool flipX = mirror & kBitmapMirrorX, flipY = mirror & kBitmapMirrorY;
    u32 index = 0;
    for (u32 y0 = 0; y0 < h; y0 += kBitmapTileSize) {
        u32 y1 = h - y0 > kBitmapTileSize ? y0 + kBitmapTileSize : h;
        // Neighbouring tiles compute their shared edge from the same boundary, so truncation
        // leaves neither a gap nor an overlap between them.
        s32 top = y + s32(sy * float(flipY ? h - y0 : y0));
        s32 bottom = y + s32(sy * float(flipY ? h - y1 : y1));
        for (u32 x0 = 0; x0 < w; x0 += kBitmapTileSize) {
            u32 x1 = w - x0 > kBitmapTileSize ? x0 + kBitmapTileSize : w;
            s32 left = x + s32(sx * float(flipX ? w - x0 : x0));
            s32 right = x + s32(sx * float(flipX ? w - x1 : x1));
            // Indices run row by row from 0, the same order in which BitmapTextureCache stores its
            // tiles.
            visit(context, index++, x0, y0, x1, y1, left, top, right, bottom);
        }
    }
}

namespace {

struct ScratchDraw {
    const CollectionBitmap* bitmap;
    const Rgb* palette;
    const TrueColorHues* hues;
};

void UploadAndDrawTile(void* context, u32, u32 x0, u32 y0, u32 x1, u32 y1, s32 left, s32 top, s32 right, s32 bottom)
{
    const ScratchDraw& d = *static_cast<const ScratchDraw*>(context);
    // Each tile is drawn right after its upload, because the next tile reuses the same texture.
    UploadBitmapTile(*d.bitmap, d.palette, *d.hues, x0, y0, x1, y1);
    DrawTileQuad(x1 - x0, y1 - y0, left, top, right, bottom);
}

}  // namespace

void DrawCollectionBitmap(const Collection& collection, const CollectionBitmap& bitmap, u32 mirror, s32 x, s32 y,
                          s32 width, s32 height, u32 tint)
{
    const u32 w = bitmap.width, h = bitmap.height;
    // Only 2- and 8-byte pixels are drawn; any other depth draws nothing.
    if (!bitmap.pixels || !w || !h || (bitmap.bytesPerPixel != 2 && bitmap.bytesPerPixel != 8)) return;
    Rgb palette[256];
    u32 count;
    BuildDrawPalette(collection, palette, &count);
    TrueColorHues hues;
    // Hues are prepared only for 8-byte pixels, the only ones that read them.
    if (bitmap.bytesPerPixel == 8) hues.Prepare(collection);
    glEnable(GL_TEXTURE_2D);
    BindBitmapScratchTexture();
    // tint is split low byte first: red, green, blue, then alpha.
    glColor4ub(u8(tint), u8(tint >> 8), u8(tint >> 16), u8(tint >> 24));
    ScratchDraw d{&bitmap, palette, &hues};
    ForEachBitmapTile(w, h, mirror, x, y, width, height, UploadAndDrawTile, &d);
    glDisable(GL_TEXTURE_2D);
}

void FitSizeInBox(s32 w, s32 h, s32* outW, s32* outH, s32 box)
{
    // The larger side becomes box, using 64 bits so that s64(w) * box cannot overflow: 300 x 600
    // in a box of 100 gives 50 x 100. When h is 0 the width gets box.
    if (w <= h) {
        *outW = h ? s32(s64(w) * box / h) : box;
        *outH = box;
    } else {
        *outW = box;
        *outH = s32(s64(h) * box / w);
    }
}
