// The tag data of a collection ('.256'), read with and without its bitmaps.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "codex/TagHeader.h"
#include "collection/Collection.h"

namespace {

// Writes the collection into a scratch file and puts its bytes into `bytes`; aborts when
// writing a collection that was read fails. The buffers live across inputs: a fresh one of a
// few hundred kilobytes per write cost more than the writing.
void WriteAll(Collection& c, FILE* scratch, std::vector<u8>& bytes)
{
    if (!scratch || ftruncate(fileno(scratch), 0) != 0) abort();
    rewind(scratch);
    TagHeader header;
    memset(&header, 0, sizeof(header));
    if (!c.Write(scratch, &header)) abort();
    fflush(scratch);
    bytes.resize(size_t(ftello(scratch)));
    rewind(scratch);
    if (!bytes.empty() && fread(bytes.data(), bytes.size(), 1, scratch) != 1) abort();
}

// Reads bytes that the writer produced; aborts when that fails.
void ReadAll(Collection& c, const std::vector<u8>& bytes, u32 user)
{
    FILE* f = fmemopen(const_cast<u8*>(bytes.data()), bytes.size(), "rb");
    if (!f) abort();
    TagHeader header;
    memset(&header, 0, sizeof(header));
    header.size = u32(bytes.size());
    header.user = user;
    if (!c.Read(f, &header, true)) abort();
    fclose(f);
}

u32 BigU32(const u8* p)
{
    return u32(p[0]) << 24 | u32(p[1]) << 16 | u32(p[2]) << 8 | p[3];
}

// The high-res fields of a stored frame view mean nothing without its high-res flag (0x20):
// the reader sets them to 0, while a view made in memory holds index 0xFFFF and is written as
// it is. Sets those fields as a read would leave them.
void AsReadBack(std::vector<u8>& bytes)
{
    constexpr size_t kHeader = 320, kFrameViewsRef = 64 + 3 * 16, kRecord = 64;
    if (bytes.size() < kHeader) abort();
    u64 count = BigU32(&bytes[kFrameViewsRef]);
    u64 at = kHeader + u64(BigU32(&bytes[kFrameViewsRef + 4]));
    if (at + count * kRecord > bytes.size()) abort();
    for (u64 i = 0; i < count; ++i, at += kRecord)
        if (!(BigU32(&bytes[at]) & 0x20)) memset(&bytes[at + 30], 0, 10);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    if (size == 0 || size > 0xFFFFFFFFu) return 0;
    TagHeader header;
    memset(&header, 0, sizeof(header));
    header.size = u32(size);
    // The tag header's flags decide colour maps; take them from the data's own copy.
    if (size >= 8) header.user = u32(data[4]) << 24 | u32(data[5]) << 16 | u32(data[6]) << 8 | data[7];

    for (int withBitmaps = 0; withBitmaps < 2; ++withBitmaps) {
        FILE* f = fmemopen(const_cast<u8*>(data), size, "rb");
        if (!f) return 0;
        Collection* c = new Collection();
        int ok = c->Read(f, &header, withBitmaps != 0);
        fclose(f);
        if (ok && withBitmaps) {
            c->MarkUsedBitmaps();
            c->ShowHighResAssignments(true);
            // A collection that was read must write, what it writes must read back as the same
            // collection, and writing that must give the same bytes: whatever the writer
            // normalises (views that became none, padding, extra colour tables), it normalises
            // on the first write. Only the unused high-res fields may change, as reading sets them.
            static FILE* scratch = tmpfile();
            static std::vector<u8> first, again;
            WriteAll(*c, scratch, first);
            Collection second;
            ReadAll(second, first, header.user);
            if (second.GetBitmapCount() != c->GetBitmapCount() || second.GetSequenceCount() != c->GetSequenceCount())
                abort();
            WriteAll(second, scratch, again);
            AsReadBack(first);
            if (again != first) abort();
        }
        delete c;
    }
    return 0;
}
