// The stored form of a collection: Collection::Read and Collection::Write with the table
// building before writing and the fill-in after reading, and the sequence blocks.
#include <cstdlib>
#include <cstring>
#include <sys/types.h>

#include "codex/TagData.h"
#include "codex/TagHeader.h"
#include "collection/BitmapCoding.h"
#include "collection/BitmapIndexMap.h"
#include "collection/Collection.h"
#include "collection/CollectionRecords.h"

// Sequence::Write and Sequence::Read copy this record to and from the Sequence's fields starting
// at flags with a memcpy of sizeof(head), so this size fixes how many bytes of those fields travel
// to and from the file.
static_assert(sizeof(SequenceHeaderRecord) == 64, "sequence header");

namespace {

// Whether the header's data range lies inside the stream, so that sizes taken from it
// stand for bytes that are really there.
bool DataInsideStream(FILE* stream, const TagHeader* header)
{
    // Measures the file's length by seeking to its end; the stream is left there, and
    // Collection::Read seeks again before it reads anything.
    if (fseeko(stream, 0, SEEK_END) != 0) return false;
    off_t end = ftello(stream);
    if (end < 0) return false;
    // Written as size <= end - offset so that offset + size is never formed; e.g. offset 100, size
    // 50 and a 120-byte file give 50 <= 20, which is refused.
    return u64(header->offset) <= u64(end) && u64(header->size) <= u64(end) - header->offset;
}

// Seeks to a block of count records of recordSize bytes at `offset` past the blocks' start
// (dataStart, relative to the data start); false when the block does not lie in the data.
bool SeekBlock(FILE* stream, const TagHeader* header, u64 dataStart, u64 offset, u64 count, u64 recordSize)
{
    u64 relative = dataStart + offset;
    // TagDataHolds checks the whole range of count records before any seek, so a reference
    // pointing past the data fails here and nothing is read.
    if (!TagDataHolds(header, relative, count * recordSize)) return false;
    return SeekTagData(stream, header, relative);
}

// Zero-fills dst, then copies up to the first NUL, at most maxChars and at most dstSize - 1 bytes,
// so the result always ends in a zero; e.g. a 70-character source into 64 bytes with maxChars 62
// keeps 62 characters, and bytes 62 and 63 stay zero.
void CopyName(char* dst, u32 dstSize, const char* src, u32 maxChars)
{
    memset(dst, 0, dstSize);
    u32 n = 0;
    while (n < maxChars && n + 1 < dstSize && src[n]) ++n;
    memcpy(dst, src, n);
}

// The most pixel memory a read may take: per byte of tag data, plus a fixed allowance, and
// at most 1 GiB in all (the same in both builds, so both accept the same files).
constexpr u64 kPixelBudgetPerDataByte = 4096;
// Budget example: 100 KiB of tag data allows 4096 * 102400 bytes (400 MiB) plus this 64 MiB slack;
// 1 MiB of data would allow over 4 GiB and is cut to the 1 GiB cap below.
constexpr u64 kPixelBudgetSlack = 64ull << 20;
constexpr u64 kMaxCollectionPixelBytes = 1ull << 30;

// Stream position relative to the end of the CollectionHeader, or -1.
s64 TellBlocks(FILE* stream, const TagHeader* header)
{
    // TellTagData counts from the data start; any position still inside the CollectionHeader gives
    // -1, e.g. header size + 10 gives 10.
    s64 at = TellTagData(stream, header);
    return at < s64(kCollectionHeaderSize) ? -1 : at - s64(kCollectionHeaderSize);
}

// Seeks to `relative` bytes past the end of the CollectionHeader.
bool SeekBlocks(FILE* stream, const TagHeader* header, u64 relative)
{
    // Collapses SeekTagData's result to a bool.
    return SeekTagData(stream, header, kCollectionHeaderSize + relative) != 0;
}

// The stored form of the collection's colour table: 256 entries, 8-bit channels widened.
void StoredColorTable(const ColorTable& colorTable, ColorTableRecord& record)
{
    // Unused bytes stay zero; only 256 entries are ever stored.
    memset(&record, 0, sizeof(record));
    record.count = 256;
    for (u32 i = 0; i < 256; ++i) {
        // Widening by 8 bits puts the channel in the high byte, e.g. 0xAB becomes 0xAB00;
        // Collection::Read shifts back by 8 and gets 0xAB again.
        record.entries[i][0] = u16(colorTable.entries[i].red << 8);
        record.entries[i][1] = u16(colorTable.entries[i].green << 8);
        record.entries[i][2] = u16(colorTable.entries[i].blue << 8);
    }
}

// Whether an index can be stored in a u16 field, where 0xFFFF means none.
bool FitsIndex(u32 count)
{
    // kNoIndex is the "none" marker, so only indexes 0 to 0xFFFE can be stored and any count of
    // 0xFFFF or more is refused.
    return count < kNoIndex;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Sequences

u32 Sequence::Write(FILE* stream)
{
    // The flag is brought in step with the frame count before the header is copied out of these
    // fields.
    if (frames) flags |= kSequenceHasFrames;
    else flags &= ~kSequenceHasFrames;
    // Each frame record is followed by one u16 view index per view; with 8 views a frame takes
    // kSequenceFrameRecordSize + 16 bytes.
    u64 frameBytes = kSequenceFrameRecordSize + 2ull * views;
    u64 total = kSequenceHeaderSize + frameBytes * frames;
    // The block must fit the u32 return value, and the frame array must hold every counted frame;
    // 0 tells Collection::Write the sequence failed.
    if (total > 0xFFFFFFFFull || frameArray.count < frames) return 0;

    SequenceHeaderRecord head;
    memcpy(&head, &flags, sizeof(head));
    ScopedDynArray<u8> out;
    // The whole block is built in memory and written with one fwrite, so a failure writes either
    // everything or an error.
    out.ResizeRaw(u32(total));
    MemoryToDisk(out.data, &head, 1, kSequenceHeaderDescriptor);
    u8* at = out.data + kSequenceHeaderSize;
    ScopedDynArray<u16> indices;
    indices.ResizeRaw(views);
    for (u32 f = 0; f < frames; ++f) {
        const SequenceFrame& frame = frameArray.data[f];
        SequenceFrameRecord record;
        memcpy(&record, &frame, sizeof(record));
        MemoryToDisk(at, &record, 1, kSequenceFrameDescriptor);
        // Views past the frame's own index list are stored as kNoIndex, so the block always has
        // exactly views entries per frame.
        for (u32 v = 0; v < views; ++v) indices.data[v] = v < frame.viewIndices.count ? frame.viewIndices.data[v] : kNoIndex;
        // ConvertElements with kBoU16 puts the indexes in the file's byte order; Read converts
        // them back the same way.
        ConvertElements(at + kSequenceFrameRecordSize, indices.data, views, kBoU16);
        at += frameBytes;
    }
    // Returns the bytes written, which Collection::Write stores as the sequence directory entry's
    // size.
    if (fwrite(out.data, out.count, 1, stream) != 1) return 0;
    return u32(total);
}

u32 Sequence::Read(FILE* stream, u32 size, Collection& collection, const DynArray<FrameView>& viewTable,
                   const DynArray<ShadowRecord>& shadowTable)
{
    // size comes from the sequence directory; a block too short for the header is refused before
    // anything is read.
    if (size < kSequenceHeaderSize) return 0;
    ScopedDynArray<u8> block;
    block.ResizeRaw(size);
    if (fread(block.data, size, 1, stream) != 1) return 0;
    SequenceHeaderRecord head;
    DiskToMemory(&head, block.data, 1, kSequenceHeaderDescriptor);
    u64 frameBytes = kSequenceFrameRecordSize + 2ull * head.views;
    // The check runs in 64-bit arithmetic before any field changes, so a block too small for its
    // own frames leaves this sequence as it was.
    if (kSequenceHeaderSize + frameBytes * head.frames > size) return 0;
    memcpy(&flags, &head, sizeof(head));

    FreeFrames();
    // frames now holds the count taken from the header copied in just above.
    ResizeFrames(frames);
    const u8* at = block.data + kSequenceHeaderSize;
    // Each frame's view indexes are turned back into FrameView copies from the shared view table
    // and bitmap pointers taken from the collection.
    for (u32 f = 0; f < frames; ++f, at += frameBytes) {
        SequenceFrame& frame = frameArray.data[f];
        SequenceFrameRecord record;
        DiskToMemory(&record, at, 1, kSequenceFrameDescriptor);
        memcpy(&frame, &record, sizeof(record));
        frame.views.Resize(views);
        frame.viewIndices.ResizeRaw(views);
        ConvertElements(frame.viewIndices.data, at + kSequenceFrameRecordSize, views, kBoU16);
        for (u32 v = 0; v < views; ++v) {
            u16 index = frame.viewIndices.data[v];
            // An index past the view table is rewritten as kNoIndex, so a damaged file leaves that
            // view empty instead of reading outside the table.
            if (index == kNoIndex) continue;
            if (index >= viewTable.count) {
                frame.viewIndices.data[v] = kNoIndex;
                continue;
            }
            FrameView& view = frame.views.data[v];
            view = viewTable.data[index];
            // Collection::Read reads the bitmaps before the sequences, so these indexes already
            // name loaded bitmaps when it is called with bitmaps.
            view.bitmap = collection.GetBitmap(view.bitmapIndex);
            if (view.flags & kViewHasHighRes) {
                view.standardBitmap = collection.GetBitmap(view.bitmapIndexAsRead);
                view.highResBitmap = collection.GetBitmap(view.highResBitmapIndex);
            }
        }
        // A shadow record index past the shadow table is dropped the same way, leaving the frame
        // without a shadow bitmap.
        frame.shadowBitmap = nullptr;
        if (frame.shadowRecordIndex != kNoIndex) {
            if (frame.shadowRecordIndex < shadowTable.count) {
                frame.shadow = shadowTable.data[frame.shadowRecordIndex];
                frame.shadowBitmap = collection.GetBitmap(frame.shadow.bitmapIndex);
            } else {
                frame.shadowRecordIndex = kNoIndex;
            }
        }
    }
    // Nonzero on success: the whole block counts as consumed.
    return size;
}

// ---------------------------------------------------------------------------------------
// Preparing and finishing

int Collection::PrepareSequencesForWrite(DynArray<FrameView>& viewTable, DynArray<ShadowRecord>& shadowTable)
{
    ResolveHighResBitmaps();
    // Maps each bitmap pointer to its position in bitmaps, the same order BuildBitmapDirectory
    // writes the directory in.
    BitmapIndexMap map(bitmaps);
    // An index that does not fit below 0xFFFF cannot be stored; refuse rather than wrap.
    auto indexOf = [&](const CollectionBitmap* b, bool& ok) -> u16 {
        // A null pointer or one not in the collection is stored as kNoIndex; an index too large
        // clears ok but still returns, so the whole write is refused at the end instead of storing
        // a wrapped value.
        s64 i = map.Find(b);
        if (i < 0) return kNoIndex;
        if (!FitsIndex(u32(i))) ok = false;
        return u16(i);
    };
    bool ok = true;
    for (Sequence* s : sequences) {
        // A sequence whose frame array is shorter than its frame count cannot be written.
        if (s->frameArray.count < s->frames) return 0;
        for (u32 f = 0; f < s->frames; ++f) {
            SequenceFrame& frame = s->frameArray.data[f];
            if (frame.views.count < s->views) frame.views.Resize(s->views);
            frame.viewIndices.ResizeRaw(s->views);
            for (u32 v = 0; v < s->views; ++v) {
                FrameView& view = frame.views.data[v];
                CollectionBitmap* stored = view.bitmap;
                if (view.flags & kViewHasHighRes) {
                    // Both assignments are stored whichever one is shown: the standard one
                    // in the view's own fields, the high-res one in its high-res fields.
                    view.KeepShownAssignment();
                    // The standard bitmap decides the partial-alpha and power-of-two flags of a
                    // high-res view.
                    stored = view.standardBitmap;
                    view.bitmapIndexAsRead = indexOf(view.standardBitmap, ok);
                    view.highResBitmapIndex = view.highResIndexBound = indexOf(view.highResBitmap, ok);
                }
                view.bitmapIndex = indexOf(view.bitmap, ok);
                view.flags &= ~(kViewPartialAlpha | kViewPowerOfTwoRaw);
                if (stored) {
                    if (stored->flags & kBitmapPartialAlpha) view.flags |= kViewPartialAlpha;
                    u32 w = stored->width, h = stored->height;
                    // w & (w - 1) is zero only for powers of two: 64 & 63 = 0 sets the flag, 48 &
                    // 47 = 32 does not; span-row bitmaps never get it.
                    if (!(stored->flags & kBitmapSpanRows) && w && h && !(w & (w - 1)) && !(h & (h - 1)))
                        view.flags |= kViewPowerOfTwoRaw;
                }
                // Every view gets its own table entry, nothing is shared, so the table can hold at
                // most 0xFFFF entries in all.
                if (!FitsIndex(viewTable.count)) return 0;
                frame.viewIndices.data[v] = u16(viewTable.count);
                FrameView& entry = viewTable.Push(view);
                // The stored entry of a high-res view carries the standard index and registration
                // as read, while the view in memory keeps the ones shown.
                if (view.flags & kViewHasHighRes) {
                    entry.bitmapIndex = view.bitmapIndexAsRead;
                    entry.registrationX = view.registrationXAsRead;
                    entry.registrationY = view.registrationYAsRead;
                }
            }
            // Every frame gets a shadow record, one with index kNoIndex when it has no shadow
            // bitmap.
            frame.shadow.bitmapIndex = indexOf(frame.shadowBitmap, ok);
            if (!FitsIndex(shadowTable.count)) return 0;
            frame.shadowRecordIndex = u16(shadowTable.count);
            shadowTable.Push(frame.shadow);
        }
    }
    // Returns 0 when any bitmap index was too large for a u16.
    return ok ? 1 : 0;
}

void Collection::PrepareSequencesAfterRead()
{
    for (Sequence* s : sequences) {
        u32 views = s->views;
        // Mirrored sequences store about half their views: 8 views keep 0 to 4 and build 5, 6 and
        // 7 from views 3, 2 and 1 (views - v).
        u32 unique = views < 3 ? views : views / 2 + 1;
        bool mirroring = (s->flags & kSequenceMirroring) != 0;
        // A mirrored sequence never keeps the no-rotation flag.
        if (mirroring && (s->flags & kSequenceNoRotation)) s->flags &= ~kSequenceNoRotation;
        s32 up = 0, left = 0, right = 0, down = 0;
        for (u32 f = 0; f < s->frames && f < s->frameArray.count; ++f) {
            SequenceFrame& frame = s->frameArray.data[f];
            for (u32 v = 0; v < views && v < frame.views.count; ++v) {
                FrameView& view = frame.views.data[v];
                if (v >= unique && mirroring) {
                    view = frame.views.data[views - v];
                    view.flags ^= kViewMirrorX;
                    // A view whose bitmap is missing has no width to mirror about.
                    if (view.bitmap) view.registrationX = s16(view.bitmap->width - view.registrationX);
                    if (view.flags & kViewHasHighRes) {
                        if (view.standardBitmap)
                            view.registrationXAsRead = s16(view.standardBitmap->width - view.registrationXAsRead);
                        if (view.highResBitmap)
                            view.highResRegistrationX = s16(view.highResBitmap->width - view.highResRegistrationX);
                    }
                }
                // Views without a bitmap add nothing to the extents.
                if (view.bitmapIndex == kNoIndex || !view.bitmap) continue;
                s32 x = view.registrationX, y = view.registrationY;
                s32 w = view.bitmap->width, h = view.bitmap->height;
                // Extents start at 0 and take maxima, so none is negative; e.g. x 10, y 30 on a 40
                // by 50 bitmap gives up 30, left 10, right 30, down 20.
                if (y > up) up = y;
                if (x > left) left = x;
                if (w - x > right) right = w - x;
                if (h - y > down) down = h - y;
            }
        }
        s->SetRegistrationExtents(up, left, right, down);
    }
}

void Collection::BuildBitmapDirectory(DynArray<BitmapDirectoryEntry>& directory) const
{
    directory.ResizeRaw(bitmaps.count);
    // Offsets and sizes stay zero here; Collection::Write fills them as each bitmap is written.
    if (bitmaps.count) memset(directory.data, 0, size_t(bitmaps.count) * sizeof(BitmapDirectoryEntry));
    for (u32 i = 0; i < bitmaps.count; ++i) {
        BitmapDirectoryEntry& e = directory.data[i];
        CopyName(e.name, sizeof(e.name), bitmaps.data[i]->name, 62);
        e.width = bitmaps.data[i]->width;
        e.height = bitmaps.data[i]->height;
    }
}

void Collection::SetHueChanges(const HueChange* records, u32 count)
{
    for (u32 i = 0; i < count; ++i) {
        HueChange* h = AddHueChange(nullptr);
        *h = records[i];
        // Forces a terminating zero on each name, whatever the file held.
        h->name[sizeof(h->name) - 1] = 0;
    }
}

static void FillCheckerboard(CollectionBitmap& b, const ColorTable& table)
{
    u8 a, c;
    // Shadow bitmaps use raw values 255 and 0; others use the colour table entries nearest
    // 0xFFFFFF and 0.
    if (b.flags & kBitmapShadow) {
        a = 255;
        c = 0;
    } else {
        a = u8(FindNearestColor(table.entries, 1, 255, 0xFFFFFFu));
        c = u8(FindNearestColor(table.entries, 1, 255, 0));
    }
    if (!b.width || !b.height) return;
    // Rows repeat with bit 4 of y: build the two kinds once and copy them, as every
    // undecodable record of a damaged file costs a whole placeholder.
    const size_t rowBytes = size_t(b.width) * 2;
    u8* even = b.pixels;
    for (u32 x = 0; x < b.width; ++x) {
        even[2 * x] = 255;
        even[2 * x + 1] = (x & 16) ? a : c;
    }
    // The second row kind is built in place at row 16, which exists only when the height exceeds
    // 16.
    if (b.height > 16) {
        u8* odd = b.pixels + 16 * rowBytes;
        for (u32 x = 0; x < b.width; ++x) {
            odd[2 * x] = 255;
            odd[2 * x + 1] = (x & 16) ? c : a;
        }
    }
    // Each row copies row 0 or row 16 by bit 4 of y: y 20 copies row 16, y 40 copies row 0; row 16
    // is its own source and is skipped.
    for (u32 y = 1; y < b.height; ++y)
        if (y != 16) memcpy(b.pixels + y * rowBytes, (y & 16) ? b.pixels + 16 * rowBytes : even, rowBytes);
}

int Collection::ReadBitmaps(FILE* stream, const TagHeader* header, const CollectionHeader& ch,
                            const DynArray<BitmapDirectoryEntry>& directory)
{
    ColorTableRecord table;
    StoredColorTable(colorTable, table);
    // With a colour map, odd-numbered bitmaps are marked as shadows and even ones cleared, below.
    bool colorMap = ((header->user | ch.flags) & kCollectionColorMap) != 0;
    // Span rows and runs let a few bytes stand for many pixels; a file whose bitmaps would
    // take far more memory than any real collection of its size is refused instead.
    u64 budget = kPixelBudgetPerDataByte * header->size + kPixelBudgetSlack;
    // Capped so the budget is never above 1 GiB.
    if (budget > kMaxCollectionPixelBytes) budget = kMaxCollectionPixelBytes;
    u64 used = 0;
    for (u32 i = 0; i < directory.count; ++i) {
        const BitmapDirectoryEntry& e = directory.data[i];
        CollectionBitmap* b = nullptr;
        // Entry offsets are relative to dataStart; an entry outside the data becomes a
        // placeholder, while a failed seek inside the data ends the read.
        u64 relative = u64(ch.dataStart) + e.offset;
        if (TagDataHolds(header, relative, e.size)) {
            if (!SeekTagData(stream, header, relative)) return 0;
            b = ReadBitmap(stream, e.size, table);
        }
        if (!b) {
            // Undecodable or outside the data: a visible placeholder keeps the index.
            b = new CollectionBitmap();
            b->width = b->height = 256;
            b->bytesPerPixel = 2;
        }
        // A placeholder counts as 256 * 256 * 2 = 131072 bytes against the budget.
        used += b->pixels ? b->PixelByteCount() : 256 * 256 * 2;
        // Going over the budget fails the whole read, not just this bitmap.
        if (used > budget) {
            delete b;
            return 0;
        }
        CopyName(b->name, sizeof(b->name), e.name, 62);
        if (colorMap) {
            if (i & 1) b->flags |= kBitmapShadow;
            else b->flags &= u16(~kBitmapShadow);
        }
        // Any bitmap still without pixels, a placeholder included, gets the checkerboard drawn
        // with the collection's colour table.
        if (!b->pixels) {
            b->bytesPerPixel = 2;
            b->pixels = static_cast<u8*>(malloc(size_t(b->PixelByteCount())));
            if (!b->pixels) {
                delete b;
                return 0;
            }
            FillCheckerboard(*b, colorTable);
        }
        bitmaps.Push(b);
    }
    return 1;
}

// ---------------------------------------------------------------------------------------
// Reading and writing

template <typename T>
static bool ReadBlock(FILE* stream, const TagHeader* header, const CollectionHeader& ch, const BlockReference& ref,
                      const ByteOrderDescriptor* desc, DynArray<T>& out)
{
    // An empty block succeeds and leaves out unchanged.
    if (ref.count == 0) return true;
    // The first descriptor word gives the record size; the range is checked before any memory is
    // sized from ref.count.
    u64 recordSize = desc[0] & kBoSizeMask;
    if (!SeekBlock(stream, header, ch.dataStart, ref.offset, ref.count, recordSize)) return false;
    out.ResizeRaw(ref.count);
    return ReadRecords(out.data, ref.count, desc, stream) != 0;
}

int Collection::Read(FILE* stream, const TagHeader* header, bool withBitmaps)
{
    // Sizes taken from the header can only be trusted once its data range lies in the file.
    if (!DataInsideStream(stream, header)) return 0;
    CollectionHeader ch;
    if (!TagDataHolds(header, 0, kCollectionHeaderSize) || !SeekTagData(stream, header, 0)) return 0;
    if (!ReadRecords(&ch, 1, kCollectionHeaderDescriptor, stream)) return 0;
    // A collection needs at least one colour table.
    if (ch.colorTables.count == 0) return 0;
    headerWord = ch.headerWord;
    flags = header->user;
    // Name limited to 31 characters from the tag header.
    CopyName(name, sizeof(name), header->name, 31);

    // Only the first colour table is used, but the block must hold all of them.
    ColorTableRecord colors;
    // Each colour table record is 2080 bytes; all counted tables must lie in the data, though only
    // the first is read.
    if (!SeekBlock(stream, header, ch.dataStart, ch.colorTables.offset, ch.colorTables.count, 2080)) return 0;
    if (!ReadRecords(&colors, 1, kColorTableRecordDescriptor, stream)) return 0;

    ScopedDynArray<HueChange> hueRecords;
    ScopedDynArray<FrameViewRecord> viewRecords;
    ScopedDynArray<SequenceDirectoryEntry> sequenceDirectory;
    ScopedDynArray<ShadowRecord> shadowTable;
    ScopedDynArray<BitmapDirectoryEntry> bitmapDirectory;
    // All blocks are read before any sequence is built; any failure returns 0.
    if (!ReadBlock(stream, header, ch, ch.hueChanges, kHueChangeDescriptor, hueRecords) ||
        !ReadBlock(stream, header, ch, ch.frameViews, kFrameViewDescriptor, viewRecords) ||
        !ReadBlock(stream, header, ch, ch.sequenceDirectory, kSequenceDirectoryEntryDescriptor, sequenceDirectory) ||
        !ReadBlock(stream, header, ch, ch.shadows, kShadowRecordDescriptor, shadowTable) ||
        !ReadBlock(stream, header, ch, ch.bitmapDirectory, kBitmapDirectoryEntryDescriptor, bitmapDirectory))
        return 0;

    for (u32 i = 0; i < 256; ++i) {
        colorTable.entries[i].red = u8(colors.entries[i][0] >> 8);
        colorTable.entries[i].green = u8(colors.entries[i][1] >> 8);
        colorTable.entries[i].blue = u8(colors.entries[i][2] >> 8);
    }
    SetHueChanges(hueRecords.data, hueRecords.count);

    ScopedDynArray<FrameView> viewTable;
    viewTable.Resize(viewRecords.count);
    for (u32 i = 0; i < viewRecords.count; ++i) {
        FrameView& v = viewTable.data[i];
        // Only the record's prefix of FrameView is filled; the AsRead fields keep the file's
        // values so that PrepareSequencesForWrite can store them again for high-res views.
        memcpy(static_cast<void*>(&v), &viewRecords.data[i], sizeof(FrameViewRecord));
        v.bitmapIndexAsRead = v.bitmapIndex;
        v.registrationXAsRead = v.registrationX;
        v.registrationYAsRead = v.registrationY;
        // Views without high-res data get zeroed high-res fields whatever the file held.
        if (!(v.flags & kViewHasHighRes)) {
            v.highResBitmapIndex = 0;
            v.highResScale = 0;
            v.highResRegistrationX = v.highResRegistrationY = 0;
        }
        v.highResIndexBound = v.highResBitmapIndex;
    }

    // Bitmaps come before sequences so Sequence::Read can resolve bitmap indexes.
    if (withBitmaps && !ReadBitmaps(stream, header, ch, bitmapDirectory)) return 0;

    for (u32 i = 0; i < sequenceDirectory.count; ++i) {
        SequenceDirectoryEntry& e = sequenceDirectory.data[i];
        e.name[sizeof(e.name) - 1] = 0;
        Sequence* s = AddSequence(e.name);
        // Seeks to the sequence block as one record of e.size bytes, so its whole range is checked
        // first.
        if (!SeekBlock(stream, header, ch.dataStart, e.offset, 1, e.size)) return 0;
        if (!s->Read(stream, e.size, *this, viewTable, shadowTable)) return 0;
    }
    // Mirroring and extents need bitmap widths, so they are done only when bitmaps were read.
    if (withBitmaps) PrepareSequencesAfterRead();
    return 1;
}

int Collection::Write(FILE* stream, TagHeader* header)
{
    CollectionHeader ch;
    memset(&ch, 0, sizeof(ch));
    header->group = kCollectionGroup;
    header->version = kCollectionFormatVersion;
    header->user = flags;
    ch.headerWord = headerWord;
    ch.flags = flags;
    // Blocks start right after the CollectionHeader, which is written last, once every reference
    // and the total size are known.
    ch.dataStart = kCollectionHeaderSize;
    if (!SeekBlocks(stream, header, 0)) return 0;

    for (CollectionBitmap* b : bitmaps) b->QuantizeAlpha();

    ColorTableRecord colors;
    StoredColorTable(colorTable, colors);
    ScopedDynArray<HueChange> hueRecords;
    hueRecords.ResizeRaw(hueChanges.count);
    // Masks are computed on the copies written, not on the collection's own hue changes.
    for (u32 i = 0; i < hueChanges.count; ++i) {
        hueRecords.data[i] = *hueChanges.data[i];
        HueChange::ComputeMask(*this, hueRecords.data[i]);
    }
    ScopedDynArray<BitmapDirectoryEntry> bitmapDirectory;
    BuildBitmapDirectory(bitmapDirectory);
    ScopedDynArray<FrameView> viewTable;
    ScopedDynArray<ShadowRecord> shadowTable;
    // The view and shadow tables are built before any block is written, since the view records go
    // out before the sequences that index them.
    if (!PrepareSequencesForWrite(viewTable, shadowTable)) return 0;
    ScopedDynArray<FrameViewRecord> viewRecords;
    viewRecords.ResizeRaw(viewTable.count);
    for (u32 i = 0; i < viewTable.count; ++i) memcpy(&viewRecords.data[i], &viewTable.data[i], sizeof(FrameViewRecord));
    ScopedDynArray<SequenceDirectoryEntry> sequenceDirectory;
    sequenceDirectory.ResizeRaw(sequences.count);
    if (sequences.count) memset(sequenceDirectory.data, 0, size_t(sequences.count) * sizeof(SequenceDirectoryEntry));
    for (u32 i = 0; i < sequences.count; ++i)
        CopyName(sequenceDirectory.data[i].name, 64, sequences.data[i]->name, 63);

    // Sum of all block and record sizes, stored as totalSize in the header.
    u64 total = 0;
    // Records a block at the current position and writes its records (none for count 0).
    auto writeBlock = [&](BlockReference& ref, const void* records, u32 count, const ByteOrderDescriptor* desc) {
        // The block's offset is the current position past the header, which must fit a u32.
        s64 at = TellBlocks(stream, header);
        if (at < 0 || at > s64(0xFFFFFFFFu)) return false;
        u64 size = DiskSizeOfRecords(count, desc);
        if (size > 0xFFFFFFFFull) return false;
        ref = {count, u32(at), u32(size), 0};
        total += size;
        // Succeeds only when WriteRecords reports exactly the expected byte count.
        return count == 0 || WriteRecords(records, count, desc, stream) == size;
    };
    // Records a directory's place and leaves room for it; its entries are written last.
    auto reserveBlock = [&](BlockReference& ref, u32 count, const ByteOrderDescriptor* desc) {
        // Records the offset through writeBlock with no records, then sets the real count and size
        // and skips that room; e.g. 3 entries leave three entries' worth of bytes to fill at the
        // end.
        if (!writeBlock(ref, nullptr, 0, desc)) return false;
        ref.count = count;
        u64 size = DiskSizeOfRecords(count, desc);
        if (size > 0xFFFFFFFFull) return false;
        ref.size = u32(size);
        total += size;
        return size == 0 || fseeko(stream, off_t(size), SEEK_CUR) == 0;
    };
    // Variable-size records (sequence blocks, bitmaps) are entered in their directory as offset
    // and size, both within u32.
    auto noteRecord = [&](u32& offset, u32& size, u64 bytes, s64 at) {
        if (at < 0 || at > s64(0xFFFFFFFFu) || bytes > 0xFFFFFFFFull) return false;
        offset = u32(at);
        size = u32(bytes);
        total += bytes;
        return true;
    };

    // Blocks go out in this order: colour table, hue changes, frame views, sequence directory
    // room, sequence blocks, shadows, bitmap directory room, bitmaps; Read finds each through its
    // reference.
    if (!writeBlock(ch.colorTables, &colors, 1, kColorTableRecordDescriptor)) return 0;
    if (!writeBlock(ch.hueChanges, hueRecords.data, hueRecords.count, kHueChangeDescriptor)) return 0;
    if (!writeBlock(ch.frameViews, viewRecords.data, viewRecords.count, kFrameViewDescriptor)) return 0;
    if (!reserveBlock(ch.sequenceDirectory, sequences.count, kSequenceDirectoryEntryDescriptor)) return 0;
    for (u32 i = 0; i < sequences.count; ++i) {
        // The position is taken before the write, so the entry's offset is the block's start.
        s64 at = TellBlocks(stream, header);
        u32 bytes = sequences.data[i]->Write(stream);
        if (!bytes || !noteRecord(sequenceDirectory.data[i].offset, sequenceDirectory.data[i].size, bytes, at))
            return 0;
    }
    if (!writeBlock(ch.shadows, shadowTable.data, shadowTable.count, kShadowRecordDescriptor)) return 0;
    if (!reserveBlock(ch.bitmapDirectory, bitmaps.count, kBitmapDirectoryEntryDescriptor)) return 0;
    for (u32 i = 0; i < bitmaps.count; ++i) {
        s64 at = TellBlocks(stream, header);
        u64 bytes = WriteBitmap(stream, *bitmaps.data[i]);
        if (!bytes || !noteRecord(bitmapDirectory.data[i].offset, bitmapDirectory.data[i].size, bytes, at)) return 0;
    }
    // The end of the data is kept before going back to fill the directories.
    s64 end = TellBlocks(stream, header);
    if (end < 0) return 0;

    // Directories are written into their reserved room only now, once every offset and size in
    // them is known.
    if (sequences.count) {
        if (!SeekBlocks(stream, header, ch.sequenceDirectory.offset) ||
            !WriteRecords(sequenceDirectory.data, sequences.count, kSequenceDirectoryEntryDescriptor, stream))
            return 0;
    }
    if (bitmaps.count) {
        if (!SeekBlocks(stream, header, ch.bitmapDirectory.offset) ||
            !WriteRecords(bitmapDirectory.data, bitmaps.count, kBitmapDirectoryEntryDescriptor, stream))
            return 0;
    }
    // totalSize is a u32 field; a larger total refuses the write.
    if (total > 0xFFFFFFFFull) return 0;
    ch.totalSize = u32(total);
    // The header goes at the data start last, with every block reference filled in.
    if (!SeekTagData(stream, header, 0) || !WriteRecords(&ch, 1, kCollectionHeaderDescriptor, stream)) return 0;
    // Leave the stream at the end of the data, where a caller measuring the size expects it.
    if (!SeekBlocks(stream, header, u64(end))) return 0;
    return 1;
}

Collection* LoadCollection(FILE* stream, const TagHeader* header)
{
    Collection* c = new Collection();
    // Reads with bitmaps; a failed read deletes the partly filled collection and returns null.
    if (!c->Read(stream, header, true)) {
        delete c;
        return nullptr;
    }
    return c;
}
