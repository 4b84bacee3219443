/*
 * Builds the GL textures of a texture pack and draws from them. BuildPackTextures frees the pack's
 * old pages, unmarks every image and hands PackRects four callbacks that share one BuildContext.
 * NewPackPage pushes a zeroed RGBA page, BlitPackImage copies each placed image into the page
 * pushed last, and FinishPackPage uploads that page and frees its pixels. The installed renderer
 * draws queued quads in GL_QUADS batches, one per bound page, between GLBegin and GLEnd. g_state
 * carries the open-batch flag and the starting colour between those calls.
 */
#include "gui/PackTextures.h"

#include <GL/gl.h>
#include <cstdlib>
#include <cstring>

namespace {

// inQuads is true from the glBegin in GLBind until the glEnd in the next GLBind or in GLEnd; color
// is the current colour read at GLBegin.
struct GLQueueState {
    bool inQuads;
    float color[4];
};
GLQueueState g_state;

void GLBegin(void*)
{
    // Saved so that GLEnd's glPopAttrib restores the texture binding and the GL_TEXTURE_2D enable
    // these draws change.
    glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT);
    glEnable(GL_TEXTURE_2D);
    // Given with every vertex, as the text gives its own: a software driver compiles its
    // pipeline once per state, and a constant colour would be one more.
    glGetFloatv(GL_CURRENT_COLOR, g_state.color);
    g_state.inQuads = false;
}

void GLBind(void*, const TexturePack* pack, u32 page)
{
    // GL allows no texture bind inside a glBegin/glEnd pair, so the previous page's batch is
    // closed first.
    if (g_state.inQuads) glEnd();
    // A page index past the end binds texture 0 rather than reading outside pages.
    glBindTexture(GL_TEXTURE_2D, page < pack->pages.count ? pack->pages[page].texture : 0);
    glBegin(GL_QUADS);
    glColor4fv(g_state.color);
    g_state.inQuads = true;
}

void GLQuad(void*, const PackQuad& q)
{
    for (int i = 0; i < 4; ++i) {
        glTexCoord2f(q.s[i], q.t[i]);
        glVertex2i(q.x[i], q.y[i]);
    }
}

void GLEnd(void*)
{
    // A GLBegin followed by no bind leaves no batch open, so nothing is ended.
    if (g_state.inQuads) glEnd();
    g_state.inQuads = false;
    glPopAttrib();
}

void GLDeleteTexture(u32 texture)
{
    GLuint name = texture;
    glDeleteTextures(1, &name);
}

const PackDrawRenderer kGLRenderer = {GLBegin, GLBind, GLQuad, GLEnd, nullptr};

// Packer callbacks for a pack's RGBA pages.
struct BuildContext {
    TexturePack* pack;
    u32 maxSide;
    bool failed;
};

void BlitPackImage(void* c, PackNode* node)
{
    BuildContext* ctx = static_cast<BuildContext*>(c);
    // The node goes on the page NewPackPage pushed last, so PackRects must place a page's images
    // after creating it; the page index is recorded in the node.
    PackPage& page = ctx->pack->pages[ctx->pack->pages.count - 1];
    node->page = u16(ctx->pack->pages.count - 1);
    // Nodes or pages without pixels keep only their page index.
    if (!node->pixels || !page.pixels) return;
    bool rotated = (node->packFlags & kPackRotated) != 0;
    for (u32 y = 0; y < node->height; ++y)
        for (u32 x = 0; x < node->width; ++x) {
            // A rotated node is transposed: source pixel (x, y) lands at (node->x + y, node->y +
            // x), so a 3×2 image covers 2 columns and 3 rows of the page.
            u32 px = rotated ? node->x + y : node->x + x;
            u32 py = rotated ? node->y + x : node->y + y;
            memcpy(page.pixels + (size_t(py) * page.width + px) * 4, node->pixels + (size_t(y) * node->width + x) * 4, 4);
        }
}

void ChoosePackPageSize(void* c, u64 area, u32* w, u32* h)
{
    u32 side = static_cast<BuildContext*>(c)->maxSide;
    ChooseAtlasPageSize(area, side, side, w, h);
}

int NewPackPage(void* c, u32 w, u32 h)
{
    BuildContext* ctx = static_cast<BuildContext*>(c);
    // calloc zeroes the page, so space no image covers stays transparent black; a failed
    // allocation answers 0 to the packer.
    u8* pixels = static_cast<u8*>(calloc(size_t(w) * h, 4));
    if (!pixels) return 0;
    ctx->pack->pages.Push(PackPage{w, h, 0, pixels});
    return 1;
}

void FinishPackPage(void* c)
{
    BuildContext* ctx = static_cast<BuildContext*>(c);
    PackPage& page = ctx->pack->pages[ctx->pack->pages.count - 1];
    // A failed upload is remembered in ctx->failed; the page's CPU copy is freed either way.
    page.texture = CreatePageTexture(page.pixels, page.width, page.height, GL_RGBA, GL_NEAREST);
    if (!page.texture) ctx->failed = true;
    free(page.pixels);
    page.pixels = nullptr;
}

}  // namespace

void InstallGLPackRenderer()
{
    SetPackDrawRenderer(&kGLRenderer);
    SetPackTextureDeleter(GLDeleteTexture);
}

u32 GetMaxTextureSize()
{
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    // A failed query leaves size at 0; at least 64 is answered.
    return size >= 64 ? u32(size) : 64;
}

u32 CreatePageTexture(const u8* pixels, u32 width, u32 height, u32 format, u32 filter)
{
    // The caller's binding and unpack alignment are saved here and restored at the end.
    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    GLuint name = 0;
    glGenTextures(1, &name);
    if (!name) return 0;
    glBindTexture(GL_TEXTURE_2D, name);
    // Alignment 1 reads rows tightly packed, as needed when a row's byte count is not a multiple
    // of 4.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GLint(filter));
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GLint(filter));
    glTexImage2D(GL_TEXTURE_2D, 0, GLint(format), GLsizei(width), GLsizei(height), 0, format, GL_UNSIGNED_BYTE, pixels);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, GLuint(previous));
    return name;
}

int BuildPackTextures(TexturePack* pack)
{
    if (!pack) return 0;
    // The GL deleter is installed before the old page textures go to DeletePackTexture.
    InstallGLPackRenderer();
    for (PackPage& page : pack->pages) {
        DeletePackTexture(page.texture);
        free(page.pixels);
    }
    pack->pages.Free();
    // Every image loses its packed flag so that PackRects places all of them again.
    for (LinkedListNode* n = pack->images.first; n; n = n->next) static_cast<PackImage*>(n)->packFlags &= u16(~kPackPacked);
    u32 side = GetMaxTextureSize();
    // The page side is the smaller of the GL limit and kMaxPackPageSize.
    BuildContext ctx = {pack, side < kMaxPackPageSize ? side : kMaxPackPageSize, false};
    PackCallbacks cb = {BlitPackImage, ChoosePackPageSize, NewPackPage, FinishPackPage};
    u32 placed = PackRects(cb, &ctx, &pack->images);
    // Succeeds only when every image was placed and every page uploaded.
    return placed == pack->images.count && !ctx.failed;
}
