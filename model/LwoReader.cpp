/*
 * Reads big-endian LightWave data from a file under a movable limit. LwoOpenReader sets the limit
 * to the file's end. LwoPushLimit narrows it to a chunk's end and returns the old limit for
 * LwoPopLimit to restore. Each read checks the limit, advances pos and adds to count, and one
 * failure puts the error value in count so that every later call fails. LwoRefill loads a window
 * that the LwoGet* functions decode from memory under their own sticky failed flag. Sub-chunks are
 * read between LwoBeginSubChunk and LwoEndSubChunk.
 */
#include "model/LwoReader.h"

#include "model/LwoArray.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

int LwoOpenReader(LwoReader* r, const char* path)
{
    // Zeroing leaves fp, window, pos and count empty, so a failed open leaves nothing to close.
    memset(r, 0, sizeof *r);
    r->fp = fopen(path, "rb");
    if (!r->fp) return 0;
    if (fseeko(r->fp, 0, SEEK_END) != 0) {
        fclose(r->fp);
        r->fp = nullptr;
        return 0;
    }
    // The size is taken by seeking to the end; a negative ftello answer is treated as failure.
    r->fileSize = s64(ftello(r->fp));
    if (r->fileSize < 0 || fseeko(r->fp, 0, SEEK_SET) != 0) {
        fclose(r->fp);
        r->fp = nullptr;
        return 0;
    }
    r->limit = r->fileSize;
    return 1;
}

void LwoCloseReader(LwoReader* r)
{
    if (r->fp) fclose(r->fp);
    r->fp = nullptr;
    LwoArrayFree(r->window);
    r->window = nullptr;
    r->windowSize = 0;
}

// Sticky: each reader checks LwoReadFailed first, so after one failure further reads answer 0 or
// null.
static void Fail(LwoReader* r) { r->count = LWO_READ_ERROR; }

// Reads n bytes into dst, counting them; answers 0 (and sets the error value) past the limit.
static int ReadRaw(LwoReader* r, void* dst, s64 n)
{
    if (LwoReadFailed(r)) return 0;
    // Compared as a difference, so pos + n cannot overflow.
    if (n < 0 || n > r->limit - r->pos) {
        Fail(r);
        return 0;
    }
    if (n > 0 && fread(dst, 1, size_t(n), r->fp) != size_t(n)) {
        Fail(r);
        return 0;
    }
    r->pos += n;
    s64 c = s64(r->count) + n;
    // count saturates into the error value: a count of 0x7FFFFFF0 plus 32 bytes fails the reader.
    r->count = c > 0x7FFFFFFF ? LWO_READ_ERROR : s32(c);
    return 1;
}

s64 LwoPushLimit(LwoReader* r, s64 n)
{
    // Limits only shrink: with pos 100 and limit 200, n 50 sets the limit to 150 and answers 200;
    // n 150 fails.
    if (n < 0 || n > r->limit - r->pos) {
        Fail(r);
        return -1;
    }
    s64 saved = r->limit;
    r->limit = r->pos + n;
    return saved;
}

int LwoSkip(LwoReader* r, s64 n)
{
    if (LwoReadFailed(r)) return 0;
    if (n < 0 || n > r->limit - r->pos) {
        Fail(r);
        return 0;
    }
    if (n == 0) return 1;
    // Skipped bytes are sought over, not read, so they are not added to count.
    if (fseeko(r->fp, off_t(n), SEEK_CUR) != 0) {
        Fail(r);
        return 0;
    }
    r->pos += n;
    return 1;
}

int LwoSeekBack(LwoReader* r, s64 pos)
{
    if (LwoReadFailed(r)) return 0;
    s64 back = r->pos - pos;
    // Goes back at most count bytes: at pos 120 with count 10, going to 112 leaves count 2, while
    // going to 100 fails.
    if (back < 0 || back > r->count || fseeko(r->fp, off_t(pos), SEEK_SET) != 0) {
        Fail(r);
        return 0;
    }
    r->pos = pos;
    r->count -= s32(back);
    return 1;
}

// Keeps the buffer's unread bytes at the window's start and fills the rest from the file, up to
// the limit.
int LwoRefill(LwoReader* r, LwoBuffer* b, s64 need)
{
    if (LwoReadFailed(r)) return 0;
    s64 left = LwoBufferLeft(b);
    // Never larger than the bytes that are there, whatever the caller needs.
    s64 size = need > LWO_WINDOW_BYTES ? need : LWO_WINDOW_BYTES;
    // The window grows beyond LWO_WINDOW_BYTES only for a larger need, and then only to what the
    // buffer and the limit still hold.
    if (size > LWO_WINDOW_BYTES && size > left + LwoRemaining(r))
        size = std::max(LWO_WINDOW_BYTES, left + LwoRemaining(r));
    if (size > r->windowSize) {
        u8* grown = static_cast<u8*>(LwoArrayAlloc(size_t(size)));
        if (!grown) {
            Fail(r);
            return 0;
        }
        // Copied before the old window is freed, since b->pos may point into it.
        if (left > 0) memcpy(grown, b->pos, size_t(left));
        LwoArrayFree(r->window);
        r->window = grown;
        r->windowSize = size;
    } else if (left > 0 && b->pos != r->window) {
        // The ranges can overlap, hence memmove.
        memmove(r->window, b->pos, size_t(left));
    }
    s64 n = r->windowSize - left;
    if (n > LwoRemaining(r)) n = LwoRemaining(r);
    if (!ReadRaw(r, r->window + left, n)) return 0;
    // LwoMakeBuffer builds a fresh buffer; the caller's failed flag is carried over.
    int failed = b->failed;
    *b = LwoMakeBuffer(r->window, left + n);
    b->failed = failed;
    return 1;
}

u8* LwoReadBytes(LwoReader* r, s32 n)
{
    if (LwoReadFailed(r)) return nullptr;
    if (n < 0 || n > r->limit - r->pos) {
        Fail(r);
        return nullptr;
    }
    // One extra byte for a terminating zero, so the block can be read as a string.
    u8* block = static_cast<u8*>(malloc(size_t(n) + 1));
    if (!block) {
        Fail(r);
        return nullptr;
    }
    if (!ReadRaw(r, block, n)) {
        free(block);
        return nullptr;
    }
    block[n] = 0;
    return block;
}

u8 LwoReadU1(LwoReader* r)
{
    u8 b[1];
    return ReadRaw(r, b, 1) ? b[0] : 0;
}

u16 LwoReadU2(LwoReader* r)
{
    u8 b[2];
    return ReadRaw(r, b, 2) ? u16((b[0] << 8) | b[1]) : 0;
}

s16 LwoReadI2(LwoReader* r) { return s16(LwoReadU2(r)); }

u32 LwoReadU4(LwoReader* r)
{
    u8 b[4];
    if (!ReadRaw(r, b, 4)) return 0;
    return (u32(b[0]) << 24) | (u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]);
}

s32 LwoReadI4(LwoReader* r) { return s32(LwoReadU4(r)); }

float LwoReadF4(LwoReader* r)
{
    u32 v = LwoReadU4(r);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

s32 LwoReadVX(LwoReader* r)
{
    u8 b[4];
    if (!ReadRaw(r, b, 2)) return 0;
    // An index is two bytes unless its first byte is 0xFF; then the low three of four bytes hold
    // it, e.g. FF 01 02 03 gives 0x010203.
    if (b[0] != 0xFF) return s32((b[0] << 8) | b[1]);
    if (!ReadRaw(r, b + 2, 2)) return 0;
    return s32((u32(b[1]) << 16) | (u32(b[2]) << 8) | u32(b[3]));
}

char* LwoReadS0(LwoReader* r)
{
    if (LwoReadFailed(r)) return nullptr;
    // The string and its padding must lie before the limit; read it in pairs of bytes.
    char small[256];
    char* buf = small;
    s64 cap = sizeof small, len = 0;
    // Reading in pairs consumes the pad byte that keeps the string's length even; longer strings
    // move from the stack buffer to a doubling heap buffer.
    for (;;) {
        u8 pair[2];
        if (!ReadRaw(r, pair, 2)) {
            if (buf != small) free(buf);
            return nullptr;
        }
        if (len + 2 > cap) {
            s64 ncap = cap * 2;
            char* nb = static_cast<char*>(malloc(size_t(ncap)));
            if (!nb) {
                if (buf != small) free(buf);
                Fail(r);
                return nullptr;
            }
            memcpy(nb, buf, size_t(len));
            if (buf != small) free(buf);
            buf = nb;
            cap = ncap;
        }
        buf[len++] = char(pair[0]);
        buf[len++] = char(pair[1]);
        if (pair[0] == 0 || pair[1] == 0) break;
    }
    char* s = nullptr;
    // An empty string answers null without failing the reader.
    if (buf[0] != 0) {
        s = static_cast<char*>(malloc(size_t(len)));
        if (s)
            memcpy(s, buf, size_t(len));
        else
            Fail(r);
    }
    if (buf != small) free(buf);
    return s;
}

static int Need(LwoBuffer* b, s64 n)
{
    // Once set, failed stays set, so later gets answer 0 or null.
    if (b->failed || b->end - b->pos < n) {
        b->failed = 1;
        return 0;
    }
    return 1;
}

u8 LwoGetU1(LwoBuffer* b)
{
    if (!Need(b, 1)) return 0;
    return *b->pos++;
}

u16 LwoGetU2(LwoBuffer* b)
{
    if (!Need(b, 2)) return 0;
    u16 v = u16((b->pos[0] << 8) | b->pos[1]);
    b->pos += 2;
    return v;
}

s16 LwoGetI2(LwoBuffer* b) { return s16(LwoGetU2(b)); }

u32 LwoGetU4(LwoBuffer* b)
{
    if (!Need(b, 4)) return 0;
    const u8* p = b->pos;
    b->pos += 4;
    return (u32(p[0]) << 24) | (u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]);
}

s32 LwoGetVX(LwoBuffer* b)
{
    if (!Need(b, 2)) return 0;
    if (b->pos[0] != 0xFF) return LwoGetU2(b);
    if (!Need(b, 4)) return 0;
    const u8* p = b->pos;
    b->pos += 4;
    return s32((u32(p[1]) << 16) | (u32(p[2]) << 8) | u32(p[3]));
}

float LwoGetF4(LwoBuffer* b)
{
    u32 v = LwoGetU4(b);
    float f;
    memcpy(&f, &v, 4);
    return f;
}

char* LwoGetS0(LwoBuffer* b)
{
    if (!Need(b, 1)) return nullptr;
    const void* z = memchr(b->pos, 0, size_t(b->end - b->pos));
    if (!z) {
        b->failed = 1;
        return nullptr;
    }
    s64 len = static_cast<const u8*>(z) - b->pos + 1;
    s64 padded = len + (len & 1);
    // "ab" with its zero takes 3 bytes, padded to 4; "abc" takes 4 and needs no pad.
    if (padded > b->end - b->pos) padded = len;  // a final string may lack its pad byte
    // An empty string answers null but still consumes its pad byte.
    if (len == 1) {
        b->pos += padded;
        return nullptr;
    }
    char* s = static_cast<char*>(malloc(size_t(padded)));
    if (!s) {
        b->failed = 1;
        return nullptr;
    }
    memcpy(s, b->pos, size_t(padded));
    b->pos += padded;
    return s;
}

// Reverses each of n elements of size bytes in place.
void LwoReverseBytes(void* data, int size, s64 n)
{
    u8* p = static_cast<u8*>(data);
    for (s64 i = 0; i < n; ++i, p += size)
        for (int a = 0, z = size - 1; a < z; ++a, --z) {
            u8 t = p[a];
            p[a] = p[z];
            p[z] = t;
        }
}

char* LwoCopyString(const char* s, s64 n)
{
    if (n < 0) return nullptr;
    char* c = static_cast<char*>(malloc(size_t(n) + 1));
    if (!c) return nullptr;
    if (n) memcpy(c, s, size_t(n));
    c[n] = 0;
    return c;
}

char* LwoDuplicateString(const char* s)
{
    return s ? LwoCopyString(s, s64(strlen(s))) : nullptr;
}

s64 LwoBeginSubChunk(LwoReader* r, u32* id, s32* size)
{
    // The count is reset so the header is proven whole: a 4-byte id and a 2-byte size.
    LwoSetReadCount(r, 0);
    *id = LwoReadU4(r);
    s64 raw = LwoReadU2(r);
    if (LwoGetReadCount(r) != 6) {
        Fail(r);
        return -1;
    }
    s64 rounded = raw + (raw & 1);
    s64 left = LwoRemaining(r);
    // An odd size is rounded up to even unless it exactly fills what remains: size 5 with 5 bytes
    // left stays 5, with 8 left becomes 6.
    if (rounded > left && raw == left) rounded = raw;
    *size = s32(rounded);
    s64 saved = LwoPushLimit(r, rounded);
    // After the push, count measures only the sub-chunk's body.
    if (saved >= 0) LwoSetReadCount(r, 0);
    return saved;
}

int LwoEndSubChunk(LwoReader* r, s64 saved)
{
    // The limit is restored even when skipping the rest fails.
    int ok = !LwoReadFailed(r) && LwoSkip(r, LwoRemaining(r));
    LwoPopLimit(r, saved);
    return ok;
}

u8* LwoReadRest(LwoReader* r, s32* size)
{
    // Everything up to the limit; null with size 0 when nothing remains.
    s64 n = LwoRemaining(r);
    *size = 0;
    if (n <= 0) return nullptr;
    u8* data = LwoReadBytes(r, s32(n));
    if (data) *size = s32(n);
    return data;
}
