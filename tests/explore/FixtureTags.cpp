#include "tests/explore/FixtureTags.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "codex/CodexState.h"
#include "codex/LocalFolder.h"
#include "codex/TagGroups.h"
#include "tests/explore/TagChecks.h"

namespace {

// Fixture ids: far from the sample game's and from the ids the database hands out.
constexpr u32 kFirstFixtureId = 0x7E5A0000;

u32 Load32(const std::vector<u8>& b, size_t at)
{
    return u32(b[at]) << 24 | u32(b[at + 1]) << 16 | u32(b[at + 2]) << 8 | u32(b[at + 3]);
}

u16 Load16(const std::vector<u8>& b, size_t at) { return u16(b[at] << 8 | b[at + 1]); }

void Store32(std::vector<u8>& b, size_t at, u32 v)
{
    for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (24 - 8 * i));
}

void Store16(std::vector<u8>& b, size_t at, u16 v)
{
    b[at] = u8(v >> 8);
    b[at + 1] = u8(v);
}

// The collection's stored records, by the offsets of its 320-byte header: block references
// {count, offset, size, reserved} at 64 (colour tables), 80 (hue changes), 96 (bitmap
// directory), 112 (FrameView table), 128 (sequence directory); the data start at 248, which
// block offsets count from.
struct Block {
    u32 count = 0;
    size_t at = 0;
};

bool FindBlock(const std::vector<u8>& b, size_t ref, u32 recordSize, Block* out)
{
    if (b.size() < 320) return false;
    out->count = Load32(b, ref);
    out->at = size_t(Load32(b, 248)) + Load32(b, ref + 4);
    return out->at + u64(out->count) * recordSize <= b.size();
}

// Sets what the sample collections never hold. Answers whether anything was set.
bool PatchCollection(std::vector<u8>& b, TagHeader* header)
{
    // Type bits of the collection, in the tag header's user field and the copy in its own.
    header->user |= 8 | 32;
    if (b.size() < 320) return false;
    Store32(b, 4, header->user);
    bool any = false;
    Block hues, views, sequences;
    if (FindBlock(b, 80, 128, &hues))
        for (u32 i = 0; i < hues.count; ++i) {
            const size_t h = hues.at + size_t(i) * 128;
            // Use-as past 2, flag bits past "reversed", mode bits past 0, 1 and 3.
            if (i % 2 == 0) Store16(b, h + 104, u16(3 + i % 5));
            Store16(b, h + 118, u16(Load16(b, h + 118) | 0x8040));
            b[h + 120] = u8(b[h + 120] | (i % 2 ? 0x40 : 0x84));
            any = true;
        }
    if (FindBlock(b, 112, 64, &views))
        for (u32 i = 0; i < views.count; ++i) {
            // Neighbouring cells differ in one mirror bit, now the one, now the other (none,
            // horizontal, both, vertical, again).
            static const u32 kGray[] = {0, 1, 3, 2};
            const size_t v = views.at + size_t(i) * 64;
            const u32 flags = Load32(b, v) & ~3u;
            Store32(b, v, flags | kGray[i % 4]);
            any = true;
        }
    if (FindBlock(b, 128, 128, &sequences))
        for (u32 i = 0; i < sequences.count; ++i) {
            const size_t e = sequences.at + size_t(i) * 128;
            const size_t s = size_t(Load32(b, 248)) + Load32(b, e + 64);
            if (s + 64 > b.size()) continue;
            // Ticks per frame never 0; sound ids of 0 and with a NUL inside.
            Store16(b, s + 12, u16(2 + i % 7));
            Store32(b, s + 20, 0);
            Store32(b, s + 24, 0x73006E64);  // 's', NUL, 'n', 'd'
            any = true;
        }
    return any;
}

// The 64 header bytes as the file holds them (big-endian), written here field by field.
void HeaderBytes(const TagHeader& h, u8* out)
{
    std::vector<u8> b(kTagHeaderSize, 0);
    Store16(b, 0, h.identifier);
    b[2] = h.flags;
    b[3] = h.type;
    memcpy(&b[4], h.name, 31);
    Store32(b, 36, h.group);
    Store32(b, 40, h.tag);
    Store32(b, 44, h.offset);
    Store32(b, 48, h.size);
    Store32(b, 52, h.user);
    Store16(b, 56, h.version);
    b[58] = h.foundation_index;
    b[59] = h.owner_index;
    Store32(b, 60, h.game);
    memcpy(out, b.data(), kTagHeaderSize);
}

bool WriteFixture(const TagHeader& h, const std::vector<u8>& data)
{
    String folder = ResolveGroupFolder(CodexLocalRoot(), h.group);
    std::string path = folder.c_str();
    std::error_code ec;
    std::filesystem::create_directories(path, ec);
    if (!path.empty() && path.back() != '/') path += '/';
    path += h.name;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    u8 raw[kTagHeaderSize];
    HeaderBytes(h, raw);
    bool ok = fwrite(raw, 1, sizeof raw, f) == sizeof raw;
    ok = ok && (data.empty() || fwrite(data.data(), 1, data.size(), f) == data.size());
    return fclose(f) == 0 && ok;
}

}  // namespace

std::vector<TagEntry*> WriteFixtureTags()
{
    std::vector<std::pair<u32, u32>> written;
    u32 next = kFirstFixtureId;
    const TagGroup* table = GetTagGroupTable();
    for (u32 g = 0; g < kTagGroupCount; ++g) {
        if (!table[g].editor_factory) continue;
        ScopedDynArray<TagEntry*> tags;
        ListGroupTags(table[g].code, &tags);
        const bool collection = table[g].code == GroupCode(".256");
        u32 made = 0;
        for (TagEntry* e : tags) {
            if (made >= (collection ? 2u : 1u)) break;
            if (!RefusedByDesign(e).empty()) continue;
            TagState state;
            if (!ReadTagState(e, &state)) continue;
            if (collection && !PatchCollection(state.data, &state.header)) continue;
            TagHeader h = state.header;
            // Every field set: what the database writes by rule (identifier, type, the two
            // indices) as no save writes it, what it keeps (flags, user field) not zero.
            h.identifier = 0x1234;
            h.flags = 0x5A;
            h.type = 3;
            h.tag = next++;
            h.offset = kTagHeaderSize;
            h.size = u32(state.data.size());
            if (!collection) h.user |= 0x00A50000;
            h.foundation_index = 2;
            h.owner_index = 1;
            h.game = kTagSignature;
            memset(h.name, 0, sizeof h.name);
            snprintf(h.name, sizeof h.name, "Fixture %.22s", state.header.name);
            if (!WriteFixture(h, state.data)) {
                fprintf(stderr, "explore: the fixture '%s' could not be written\n", h.name);
                continue;
            }
            written.emplace_back(h.group, h.tag);
            ++made;
        }
    }
    PollLocalFolder(true);
    std::vector<TagEntry*> out;
    for (const auto& key : written)
        if (TagEntry* e = FindTag(key.first, key.second)) out.push_back(e);
        else fprintf(stderr, "explore: the fixture %08x of group %08x is not indexed\n", key.second, key.first);
    return out;
}
