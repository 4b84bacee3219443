/*
 * Packs a font's glyph coverage onto texture pages and draws text from them. BuildFontTextures
 * links every non-empty glyph into a list and hands it to PackRects with four callbacks:
 * NewFontPage opens a page, BlitGlyph copies each placed glyph onto it, and FinishFontPage turns
 * its coverage into a white RGBA texture. DrawText makes one pass per page inside one saved
 * attribute state. Each pass runs the full layout, and DrawGlyphSink emits only the glyphs stored
 * on that page.
 */
#include "gui/Text.h"

#include <GL/gl.h>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "gui/PackTextures.h"

namespace {

// State shared by the packing callbacks: the font whose pages grow, the largest texture side the
// driver allows, and whether any page failed to allocate or upload.
struct FontBuild {
    Font* font;
    u32 maxSide;
    bool failed;
};

// Assumes the page being filled is the last one NewFontPage pushed, so the glyph records that
// index. A rotated glyph is written transposed: source (x, y) lands at page (node->x + y, node->y
// + x).
void BlitGlyph(void* c, PackNode* node)
{
    Font* font = static_cast<FontBuild*>(c)->font;
    FontPage& page = font->pages[font->pages.count - 1];
    node->page = u16(font->pages.count - 1);
    if (!node->pixels || !page.pixels) return;
    bool rotated = (node->packFlags & kPackRotated) != 0;
    for (u32 y = 0; y < node->height; ++y)
        for (u32 x = 0; x < node->width; ++x) {
            u32 px = rotated ? node->x + y : node->x + x;
            u32 py = rotated ? node->y + x : node->y + y;
            page.pixels[size_t(py) * page.width + px] = node->pixels[size_t(y) * node->width + x];
        }
}

void ChooseFontPageSize(void* c, u64 area, u32* w, u32* h)
{
    u32 side = static_cast<FontBuild*>(c)->maxSide;
    ChooseAtlasPageSize(area, side, side, w, h);
}

// One byte of coverage per texel, zeroed so gaps between glyphs stay transparent. Returning 0
// reports the allocation failure to the packer.
int NewFontPage(void* c, u32 w, u32 h)
{
    Font* font = static_cast<FontBuild*>(c)->font;
    u8* pixels = static_cast<u8*>(calloc(size_t(w), h));
    if (!pixels) return 0;
    font->pages.Push(FontPage{w, h, 0, pixels});
    return 1;
}

// The coverage buffer is always freed here, whether or not the texture was made, so later
// BlitGlyph calls on this page see null pixels and return early.
void FinishFontPage(void* c)
{
    FontBuild* b = static_cast<FontBuild*>(c);
    FontPage& page = b->font->pages[b->font->pages.count - 1];
    // White with the coverage as alpha draws as the coverage alone did, and at one to one in
    // the same state as the skin's images (nearest sampling, see DrawsOneToOne): a software
    // driver compiles its pipeline once per state.
    const size_t texels = size_t(page.width) * page.height;
    u8* rgba = static_cast<u8*>(malloc(texels * 4));
    if (!rgba) {
        b->failed = true;
        free(page.pixels);
        page.pixels = nullptr;
        return;
    }
    for (size_t i = 0; i < texels; ++i) {
        rgba[i * 4] = rgba[i * 4 + 1] = rgba[i * 4 + 2] = 255;
        rgba[i * 4 + 3] = page.pixels[i];
    }
    page.texture = CreatePageTexture(rgba, page.width, page.height, GL_RGBA, GL_NEAREST);
    free(rgba);
    if (!page.texture) b->failed = true;
    free(page.pixels);
    page.pixels = nullptr;
}

struct DrawContext {
    const Font* font;
    u32 page;
    float pageWidth, pageHeight;
    bool shadow;
    u8 color[4];
};

// Texture coordinates come from the glyph's place on the page, and screen corners from its upright
// size. For a 5 x 8 glyph stored rotated, the top-right corner (u 5, v 0) samples texel (g->x + 0,
// g->y + 5).
void DrawGlyphQuad(const DrawContext& d, const Glyph* g, s32 x, s32 y)
{
    bool rotated = (g->packFlags & kPackRotated) != 0;
    // Upright corners top-left, top-right, bottom-right, bottom-left; a rotated glyph is
    // stored transposed.
    const s32 u[4] = {0, g->width, g->width, 0};
    const s32 v[4] = {0, 0, g->height, g->height};
    for (int i = 0; i < 4; ++i) {
        s32 px = g->x + (rotated ? v[i] : u[i]);
        s32 py = g->y + (rotated ? u[i] : v[i]);
        glTexCoord2f(float(px) / d.pageWidth, float(py) / d.pageHeight);
        glVertex2i(x + u[i], y + v[i]);
    }
}

// Whether drawing units map one to one onto pixels, at whole-pixel offsets: glyph texels then
// land on pixels and nearest sampling gives what linear filtering gives. Scaled text (the
// window overview, a 3D view) keeps linear filtering.
bool DrawsOneToOne()
{
    // Matrices are column-major: p[1] and p[4] are the x/y cross terms, p[3] and p[7] the
    // projective terms. Any of them non-zero, or p[15] not 1, means rotation, skew or perspective.
    GLfloat p[16], m[16];
    GLint viewport[4];
    glGetFloatv(GL_PROJECTION_MATRIX, p);
    glGetFloatv(GL_MODELVIEW_MATRIX, m);
    glGetIntegerv(GL_VIEWPORT, viewport);
    auto same = [](double a, double b) { return fabs(a - b) < 1e-4; };
    auto whole = [&](double v) { return same(v, floor(v + 0.5)); };
    if (!same(p[1], 0) || !same(p[4], 0) || !same(p[3], 0) || !same(p[7], 0) || !same(p[15], 1)) return false;
    if (!same(m[1], 0) || !same(m[4], 0) || !same(m[3], 0) || !same(m[7], 0) || !same(m[15], 1)) return false;
    // Pixels per drawing unit on each axis. glOrtho(0, 640, ...) on a 640-wide viewport gives p[0]
    // = 2/640, so with an identity model-view sx = 1.
    const double sx = double(p[0]) * m[0] * viewport[2] / 2, sy = double(p[5]) * m[5] * viewport[3] / 2;
    if (!same(fabs(sx), 1) || !same(fabs(sy), 1)) return false;
    // Window position of the drawing origin, ignoring the viewport's own offset. With p[12] = -1
    // and no translation this is 0, a whole pixel.
    const double ox = (double(p[0]) * m[12] + p[12] + 1) * viewport[2] / 2;
    const double oy = (double(p[5]) * m[13] + p[13] + 1) * viewport[3] / 2;
    return whole(ox) && whole(oy);
}

// Glyphs on other pages are left to their page's pass. The shadow is drawn first, one pixel
// down-right, in black with the text's alpha, so the glyph covers it.
void DrawGlyphSink(void* c, const Glyph* g, s32 x, s32 y)
{
    const DrawContext& d = *static_cast<DrawContext*>(c);
    if (!(g->packFlags & kPackPacked) || g->page != d.page) return;
    if (d.shadow) {
        glColor4ub(0, 0, 0, d.color[3]);
        DrawGlyphQuad(d, g, x + 1, y + 1);
        glColor4ubv(d.color);
    }
    DrawGlyphQuad(d, g, x, y);
}

}  // namespace

int BuildFontTextures(Font* font)
{
    // Every non-empty glyph is chained through its own links. Packed and rotated marks from an
    // earlier build are cleared, and rotation is allowed. Zero-size glyphs are neither placed nor
    // counted.
    if (!font) return 0;
    InstallGLPackRenderer();
    LinkedList list = {nullptr, nullptr, 0};
    for (FontStyleData& s : font->styles)
        for (Glyph& g : s.glyphs) {
            if (!g.width || !g.height) continue;
            g.packFlags = u16(g.packFlags & ~(kPackPacked | kPackRotated)) | kPackMayRotate;
            g.previous = list.last;
            g.next = nullptr;
            if (list.last)
                list.last->next = &g;
            else
                list.first = &g;
            list.last = &g;
            list.count++;
        }
    FontBuild b = {font, GetMaxTextureSize(), false};
    PackCallbacks cb = {BlitGlyph, ChooseFontPageSize, NewFontPage, FinishFontPage};
    u32 placed = PackRects(cb, &b, &list);
    // The glyphs live in the font; the list links are of no further use.
    for (LinkedListNode* n = list.first; n;) {
        LinkedListNode* next = n->next;
        n->previous = n->next = nullptr;
        n = next;
    }
    // The coverage bytes are freed whether or not packing succeeded.
    FreeGlyphBitmaps(font);
    // Success needs every linked glyph placed and every page made into a texture.
    return placed == list.count && !b.failed;
}

Font* LoadFont(const char* path)
{
    Font* font = ReadFontFile(path);
    if (!font) return nullptr;
    if (!BuildFontTextures(font)) {
        FreeFont(font);
        return nullptr;
    }
    return font;
}

s32 DrawText(const Font* font, const char* text, u32 style, u32 flags, const Rect* rect)
{
    if (!font || !text || !rect || rect->IsEmpty()) return 0;
    if (flags & kTextMeasureOnly) return LayoutText(font, text, style, flags, *rect, nullptr, nullptr);
    if (font->pages.count == 0) return 0;
    // The current colour read as integers maps 1.0 to 0x7FFFFFFF. Shifting by 23 turns that into
    // 255, so each component becomes a byte again.
    DrawContext d = {font, 0, 1, 1, (flags & kTextShadow) != 0, {255, 255, 255, 255}};
    GLint color[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_CURRENT_COLOR, color);
    for (int i = 0; i < 4; ++i) d.color[i] = u8(color[i] < 0 ? 0 : u32(color[i]) >> 23);
    const GLint filter = DrawsOneToOne() ? GL_NEAREST : GL_LINEAR;
    // The saved bits cover the texture binding and filters, the depth and texture enables, and the
    // current colour that the shadow changes.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_CURRENT_BIT);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_TEXTURE_2D);
    s32 widest = 0;
    for (u32 p = 0; p < font->pages.count; ++p) {
        d.page = p;
        d.pageWidth = float(font->pages[p].width);
        d.pageHeight = float(font->pages[p].height);
        glBindTexture(GL_TEXTURE_2D, font->pages[p].texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
        glBegin(GL_QUADS);
        glColor4ubv(d.color);
        // Layout runs once per page with the same input, so every pass returns the same widest
        // line.
        widest = LayoutText(font, text, style, flags, *rect, DrawGlyphSink, &d);
        glEnd();
    }
    glPopAttrib();
    return widest;
}
