/*
 * Loads, keeps and writes packs of RGBA images, each pack holding a linked list of images and a
 * list of pages that own pixels and a texture handle. A stream holds a 4-byte little-endian image
 * count, then for each image a fixed-size header followed by width × height × 4 pixel bytes. Reads
 * check each size against the bytes the stream has left before allocating. A failed read removes
 * every image that call appended, so the pack keeps what it held before. Page textures are
 * released only through the deleter registered with SetPackTextureDeleter.
 */
#include "gui/core/TexturePack.h"

#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

namespace {

// Process-wide; while it is null, DeletePackTexture releases nothing.
PackTextureDeleter g_textureDeleter = nullptr;

// Little-endian helpers: byte 0 is the lowest, so bytes 0x34 0x12 read as 0x1234.
u16 Le16(const u8* p) { return u16(p[0] | (p[1] << 8)); }
u32 Le32(const u8* p) { return u32(p[0]) | (u32(p[1]) << 8) | (u32(p[2]) << 16) | (u32(p[3]) << 24); }
void PutLe16(u8* p, u32 v)
{
    p[0] = u8(v);
    p[1] = u8(v >> 8);
}
void PutLe32(u8* p, u32 v)
{
    PutLe16(p, v);
    PutLe16(p + 2, v >> 16);
}

// Bytes from the stream's position to its end, or ~0 when the stream cannot tell.
u64 RemainingBytes(FILE* file)
{
    struct stat st;
    long pos = ftell(file);
    if (pos < 0 || fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
        // Memory streams have no descriptor: measure by seeking.
        if (pos < 0 || fseek(file, 0, SEEK_END) != 0) return ~u64(0);
        long end = ftell(file);
        if (fseek(file, pos, SEEK_SET) != 0 || end < pos) return ~u64(0);
        return u64(end - pos);
    }
    // For a regular file the size comes from fstat; a position at or past the end gives 0 rather
    // than a wrapped count.
    return u64(st.st_size) > u64(pos) ? u64(st.st_size) - u64(pos) : 0;
}

// Frees the pixels and the node itself but leaves the list links to the caller.
void FreePackNode(PackImage* image)
{
    free(image->pixels);
    free(image);
}

}  // namespace

TexturePack* NewTexturePack()
{
    // Zero-filled, so its image list starts empty with a count of 0.
    return static_cast<TexturePack*>(calloc(1, sizeof(TexturePack)));
}

void SetPackTextureDeleter(PackTextureDeleter deleter) { g_textureDeleter = deleter; }

void DeletePackTexture(u32 texture)
{
    // A zero texture is treated as no texture and is skipped.
    if (texture && g_textureDeleter) g_textureDeleter(texture);
}

void FreeTexturePack(TexturePack* pack)
{
    if (!pack) return;
    for (PackPage& page : pack->pages) {
        free(page.pixels);
        DeletePackTexture(page.texture);
    }
    FreePackImageList(&pack->images);
    pack->pages.Free();
    free(pack);
}

u64 LoadTexturePack(TexturePack* pack, const char* path)
{
    // Answers the bytes read, or 0 when the file cannot be opened or any image fails.
    if (!pack || !path) return 0;
    FILE* file = fopen(path, "rb");
    if (!file) return 0;
    u64 read = ReadPackImages(pack, file);
    fclose(file);
    return read;
}

u64 ReadPackImage(PackImage* image, FILE* file, u64 limit)
{
    if (!image || !file) return 0;
    // ~0 means no limit was given, so the stream is measured here.
    if (limit == ~u64(0)) limit = RemainingBytes(file);
    u8 header[kPackImageHeaderBytes];
    if (limit < sizeof(header) || fread(header, 1, sizeof(header), file) != sizeof(header)) return 0;
    u32 width = Le16(header + 12);
    u32 height = Le16(header + 14);
    // Rejects a zero or oversized side before any allocation, so a damaged header cannot request a
    // huge block.
    if (width == 0 || height == 0 || width > kMaxPackPageSize || height > kMaxPackPageSize) return 0;
    u64 bytes = u64(width) * height * 4;
    // The pixels must fit in what is left after the header; a 256 × 128 image needs 131072 bytes.
    // limit is at least the header size here, so the subtraction cannot wrap.
    if (bytes > limit - sizeof(header)) return 0;
    u8* pixels = static_cast<u8*>(malloc(size_t(bytes)));
    if (!pixels) return 0;
    if (fread(pixels, 1, size_t(bytes), file) != bytes) {
        free(pixels);
        return 0;
    }
    // The image is filled only once every byte has been read, so on failure it stays as the caller
    // passed it.
    image->width = u16(width);
    image->height = u16(height);
    image->id = Le32(header + 24);
    image->pixels = pixels;
    return sizeof(header) + bytes;
}

u64 ReadPackImages(TexturePack* pack, FILE* file)
{
    if (!pack || !file) return 0;
    u64 limit = RemainingBytes(file);
    u8 countBytes[4];
    if (limit < 4 || fread(countBytes, 1, 4, file) != 4) return 0;
    u32 count = Le32(countBytes);
    u64 total = 4;
    // The node before this call's first image, so a rollback removes only images appended here.
    LinkedListNode* lastBefore = pack->images.last;
    for (u32 i = 0; i < count; ++i) {
        PackImage* image = static_cast<PackImage*>(calloc(1, sizeof(PackImage)));
        if (!image) break;
        // Appended before reading so that a failure partway frees this node together with the
        // rest.
        LinkedListAppend(&pack->images, image);
        // Each image is bounded by the bytes left after those already consumed, unless the stream
        // could not be measured.
        u64 read = ReadPackImage(image, file, limit == ~u64(0) ? limit : limit - total);
        if (!read) {
            PackImage* first = static_cast<PackImage*>(lastBefore ? lastBefore->next : pack->images.first);
            RemovePackImageRange(&pack->images, first, nullptr);
            return 0;
        }
        total += read;
    }
    // Reached when calloc failed and the loop stopped early; the partial set is removed as it is
    // on a read error.
    if (pack->images.count < count) {  // out of memory part way
        PackImage* first = static_cast<PackImage*>(lastBefore ? lastBefore->next : pack->images.first);
        RemovePackImageRange(&pack->images, first, nullptr);
        return 0;
    }
    return total;
}

u64 WritePackImages(const TexturePack* pack, FILE* file)
{
    if (!pack || !file) return 0;
    u8 countBytes[4];
    PutLe32(countBytes, pack->images.count);
    if (fwrite(countBytes, 1, 4, file) != 4) return 0;
    u64 total = 4;
    for (LinkedListNode* node = pack->images.first; node; node = node->next) {
        const PackImage* image = static_cast<const PackImage*>(node);
        // An image whose pixels were dropped by FreePackPixels cannot be written; the answer is 0
        // with part of the stream already written.
        if (!image->pixels) return 0;
        // Header bytes other than size and id stay zero.
        u8 header[kPackImageHeaderBytes] = {};
        PutLe16(header + 12, image->width);
        PutLe16(header + 14, image->height);
        PutLe32(header + 24, image->id);
        size_t bytes = size_t(image->width) * image->height * 4;
        if (fwrite(header, 1, sizeof(header), file) != sizeof(header)) return 0;
        if (fwrite(image->pixels, 1, bytes, file) != bytes) return 0;
        total += sizeof(header) + bytes;
    }
    return total;
}

PackImage* AddPackImage(TexturePack* pack, u32 id, u32 width, u32 height, const u8* rgba)
{
    if (!pack || width == 0 || height == 0 || width > kMaxPackPageSize || height > kMaxPackPageSize) return nullptr;
    PackImage* image = static_cast<PackImage*>(calloc(1, sizeof(PackImage)));
    size_t bytes = size_t(width) * height * 4;
    u8* pixels = static_cast<u8*>(malloc(bytes));
    if (!image || !pixels) {
        free(image);
        free(pixels);
        return nullptr;
    }
    // Copies rgba, so the caller keeps its buffer; with no rgba the image starts fully transparent
    // black.
    if (rgba)
        memcpy(pixels, rgba, bytes);
    else
        memset(pixels, 0, bytes);
    image->width = u16(width);
    image->height = u16(height);
    image->id = id;
    image->pixels = pixels;
    LinkedListAppend(&pack->images, image);
    return image;
}

PackImage* FindPackImage(const TexturePack* pack, u32 id)
{
    if (!pack) return nullptr;
    // The first match in list order wins, so a later image with the same id is never found.
    for (LinkedListNode* node = pack->images.first; node; node = node->next)
        if (static_cast<PackImage*>(node)->id == id) return static_cast<PackImage*>(node);
    return nullptr;
}

void GetPackImageSize(const PackImage* image, s32* width, s32* height)
{
    if (width) *width = image ? image->width : 0;
    if (height) *height = image ? image->height : 0;
}

// Sizes and ids stay, so lookups and GetPackImageSize still work after the pixels are gone.
void FreePackPixels(TexturePack* pack)
{
    if (!pack) return;
    for (LinkedListNode* node = pack->images.first; node; node = node->next) {
        PackImage* image = static_cast<PackImage*>(node);
        free(image->pixels);
        image->pixels = nullptr;
    }
}

// Frees from first through last inclusive, or to the end of the list when last is null or is not
// reached, then joins the nodes on either side. count drops once for each node freed.
void RemovePackImageRange(LinkedList* list, PackImage* first, PackImage* last)
{
    if (!list || !first) return;
    LinkedListNode* before = first->previous;
    LinkedListNode* node = first;
    LinkedListNode* after = nullptr;
    while (node) {
        LinkedListNode* next = node->next;
        bool end = node == last;
        FreePackNode(static_cast<PackImage*>(node));
        if (list->count) list->count--;
        if (end) {
            after = next;
            break;
        }
        node = next;
    }
    if (before)
        before->next = after;
    else
        list->first = after;
    if (after)
        after->previous = before;
    else
        list->last = before;
}

void FreePackImageList(LinkedList* list)
{
    if (!list) return;
    // A null last frees from the first node to the end.
    RemovePackImageRange(list, static_cast<PackImage*>(list->first), nullptr);
    list->first = list->last = nullptr;
    list->count = 0;
}
