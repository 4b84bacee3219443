#include "tests/explore/struct/ExploreWorld.h"

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "codex/TagGroups.h"
#include "codex/TagHeader.h"
#include "collection/Collection.h"
#include "tests/common/ByteBuilder.h"

namespace xstruct {

namespace {

std::vector<u8> HeaderBytes(const char* name, u32 group, u32 tag, u32 size)
{
    ByteBuilder b;
    b.U16(0xFFFF).U8(0).U8(0).Text(name, 32).U32(group).U32(tag).U32(64).U32(size).U32(0);
    b.U16(1).U8(0xFF).U8(0xFF).U32(Code("vrn2"));
    return b.bytes;
}

std::vector<u8> CollectionBytes(const std::vector<std::string>& sequences)
{
    Collection c;
    ColorTableEntry colors[256] = {};
    c.SetColorTable(colors, 256);
    for (const std::string& name : sequences) c.AddSequence(name.c_str());
    FILE* f = tmpfile();
    if (!f) return {};
    TagHeader h = {};
    std::vector<u8> b;
    if (c.Write(f, &h)) {
        b.resize(size_t(ftell(f)));
        rewind(f);
        if (fread(b.data(), 1, b.size(), f) != b.size()) b.clear();
    }
    fclose(f);
    return b;
}

bool WriteTag(const std::string& local, const char* name, u32 group, u32 id, const std::vector<u8>& data)
{
    const std::string folder = local + "/" + GroupFolder(group);
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    FILE* f = fopen((folder + "/" + name).c_str(), "wb");
    if (!f) return false;
    std::vector<u8> bytes = HeaderBytes(name, group, id, u32(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

// Sets a member of the record (element i of a top-level member, or of an element of one).
struct RecordWriter {
    const Def* def;
    Record* record;
    void Set(const char* member, s64 value, u32 i = 0)
    {
        Place p{def->Find(member), 0, def->Find(member) != nullptr};
        record->SetRaw(p, i, u32(u64(value)));
    }
    void SetIn(const char* array, u32 element, const char* member, s64 value)
    {
        const Member* a = def->Find(array);
        if (!a || !a->nested) return;
        Place p{a->nested->Find(member), a->offset + element * a->width, a->nested->Find(member) != nullptr};
        record->SetRaw(p, 0, u32(u64(value)));
    }
    // A member of an element of an array inside an element of an array.
    void SetDeep(const char* array, u32 element, const char* inner, u32 innerElement, const char* member, s64 value)
    {
        const Member* a = def->Find(array);
        const Member* b = a && a->nested ? a->nested->Find(inner) : nullptr;
        const Member* m = b && b->nested ? b->nested->Find(member) : nullptr;
        if (!m) return;
        Place p{m, a->offset + element * a->width + b->offset + innerElement * b->width, true};
        record->SetRaw(p, 0, u32(u64(value)));
    }
};

}  // namespace

std::string GroupFolder(u32 group)
{
    std::string f = GetTagGroupName(group) ? GetTagGroupName(group) : "unknown";
    for (char& c : f) c = char(tolower(u8(c)));
    return f;
}

std::string UnitPath(const World& world, const std::string& local)
{
    return local + "/" + GroupFolder(Code("unit")) + "/" + world.unit.name;
}

std::vector<NamedTag> World::TagsOf(u32 group) const
{
    std::vector<NamedTag> out;
    if (group == Code("text")) out = texts;
    if (group == Code(".256"))
        for (const auto& c : collections) out.push_back({c.first, c.second.first});
    if (group == Code("core"))
        for (const auto& c : cores) out.push_back({c.first, c.second.first});
    if (group == Code("unit")) out.push_back(unit);
    return out;
}

s64 World::Resolve(u32 group, u32 value) const
{
    if (group == Code("core")) {
        const auto c = cores.find(value);
        if (c == cores.end()) return -1;
        value = c->second.second;
    } else if (group != Code(".256")) {
        return -1;
    }
    return collections.count(value) ? s64(value) : -1;
}

std::vector<std::string> World::Sequences(s64 collection) const
{
    const auto c = collection < 0 ? collections.end() : collections.find(u32(collection));
    return c == collections.end() ? std::vector<std::string>() : c->second.second;
}

void MakeWorld(const Definitions& defs, World* w)
{
    // Names differ in their first letters or soon after, none the start of another, and sort
    // the same with or without case: a user types the start of one and gets that one.
    w->texts = {{Code("Welc"), "Welcome"}, {Code("Hall"), "Hall"}, {Code("Towr"), "Tower"}};
    w->collections[1] = {"Cliffs", {"Walk", "Attack"}};
    w->collections[2] = {"Caves", {"Walk", "Die", "Crawl"}};
    w->collections[3] = {"Docks", {}};
    w->cores[Code("rig1")] = {"Rig", 2};
    w->cores[Code("rig2")] = {"Rope", 9};  // a collection that does not exist
    const Def* def = defs.FindDef("unit");
    if (!def) return;
    Record r;
    r.bytes.assign(def->size, 0);
    RecordWriter set{def, &r};
    set.Set("base", 10);
    set.Set("s", 5);
    set.Set("b", 3);
    set.Set("lim", 0xFF);  // a bound of 0xFF: -1 as a byte
    set.Set("over", 100);
    set.Set("ff", 0xFF);   // a bound of 0xFF read unsigned: 255
    set.Set("flags", 0x12);
    set.Set("lt", 45);
    set.Set("lw", 1024);
    set.Set("fx", 65536);
    set.Set("st", 30);
    set.Set("sw", 512);
    set.Set("fr", 0xFFFF);
    set.Set("sf", 256);
    set.Set("av", 100);
    set.Set("an", 16384);
    for (u32 i = 0; i < 3; ++i) set.Set("vals", i + 1, i);
    set.Set("kind", 0xFFFF);  // -1, and the enum has no entry of value 0
    set.Set("mood", 4);       // no entry carries 4
    set.Set("text", Code("Gone"));
    set.Set("look", 1);
    set.Set("seq", 5);        // past the end of collection 1
    set.Set("model", Code("rig1"));
    set.Set("cseq", 1);
    set.Set("collection", 2);
    set.Set("used", 2);
    set.Set("nbase", 1);
    set.Set("nsteps", 1);  // two steps: the count is bounded by nbase
    set.Set("far", 40000);  // the range of 'lows' holds no 0: small values typed there are kept
    set.Set("lows", 5, 0);
    set.Set("lows", u32(-3), 1);
    set.Set("tone", 100);  // no entry carries 100: the first entry is shown, scrolled or not
    set.SetIn("groups", 0, "gwho", Code("Hall"));
    set.SetIn("groups", 0, "gw", 4);
    set.SetIn("groups", 0, "ncells", 0);  // one cell: nbase adds 1
    set.SetDeep("groups", 0, "inner", 0, "who", Code("Towr"));
    set.SetDeep("groups", 0, "inner", 0, "mode", 5);
    set.SetDeep("groups", 0, "cells", 0, "step", 1);
    set.SetDeep("groups", 0, "cells", 0, "speed", 512);
    set.SetIn("groups", 1, "gwho", Code("Welc"));
    set.SetIn("groups", 1, "gw", u32(-2));
    set.SetIn("groups", 1, "ncells", 1);
    set.SetDeep("groups", 1, "cells", 1, "step", 9);  // past the collection's end
    set.SetIn("one", 0, "who", Code("Welc"));
    set.SetIn("one", 0, "bits", 0x41);
    set.SetIn("one", 0, "mode", 9);
    const u32 partWho[3] = {Code("Welc"), Code("Hall"), Code("Towr")};
    for (u32 i = 0; i < 3; ++i) {
        // Element 2 lies past the count in use and still holds bytes.
        set.SetIn("parts", i, "who", partWho[i]);
        set.SetIn("parts", i, "w", i + 1);
        set.SetIn("parts", i, "move", i);
        set.SetIn("parts", i, "bits", 1u << i);
        set.SetIn("parts", i, "mode", i == 0 ? 1 : 5);
    }
    set.SetIn("fixedparts", 0, "who", Code("Gone"));  // no row: its tag does not exist
    set.SetIn("fixedparts", 1, "who", Code("Hall"));
    set.SetIn("steps", 0, "speed", 256);
    set.SetIn("steps", 1, "step", 7);  // past the collection's end: "Sequence #2"
    set.SetIn("steps", 2, "step", 1);
    set.SetIn("steps", 2, "speed", 3);
    w->record = r.bytes;
}

namespace {

// A rewrite in the same second, of the same size, is still a change to the folder watch.
void MoveTimeOn(const std::string& path)
{
    static int later = 0;
    std::error_code ec;
    std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now() + std::chrono::seconds(++later), ec);
}

}  // namespace

bool WriteWorldText(const World& w, u32 id, const std::string& local)
{
    for (const NamedTag& t : w.texts)
        if (t.id == id) {
            const bool ok = WriteTag(local, t.name.c_str(), Code("text"), t.id, {'h', 'i'});
            MoveTimeOn(local + "/" + GroupFolder(Code("text")) + "/" + t.name);
            return ok;
        }
    return false;
}

bool WriteWorldCollection(const World& w, u32 id, const std::string& local)
{
    const auto c = w.collections.find(id);
    if (c == w.collections.end()) return false;
    const std::vector<u8> bytes = CollectionBytes(c->second.second);
    const bool ok = !bytes.empty() && WriteTag(local, c->second.first.c_str(), Code(".256"), id, bytes);
    MoveTimeOn(local + "/" + GroupFolder(Code(".256")) + "/" + c->second.first);
    return ok;
}

bool WriteWorld(const World& w, const std::string& local)
{
    bool ok = true;
    for (const NamedTag& t : w.texts) ok = WriteTag(local, t.name.c_str(), Code("text"), t.id, {'h', 'i'}) && ok;
    for (const auto& c : w.collections) {
        const std::vector<u8> bytes = CollectionBytes(c.second.second);
        ok = !bytes.empty() && WriteTag(local, c.second.first.c_str(), Code(".256"), c.first, bytes) && ok;
    }
    for (const auto& c : w.cores) {
        ByteBuilder b;
        b.U32(c.second.second).PadTo(384);
        ok = WriteTag(local, c.second.first.c_str(), Code("core"), c.first, b.bytes) && ok;
    }
    return WriteTag(local, w.unit.name.c_str(), Code("unit"), w.unit.id, w.record) && ok;
}

}  // namespace xstruct
