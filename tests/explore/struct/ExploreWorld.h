#pragma once
// The tags a structure exploration runs on, written by the run into its own game folder: the
// 'unit' record of explore_struct.xml with values no entry carries (an enum value without an
// item, an unknown tag id, a sequence index past its collection's end, bytes past a runtime
// count), text tags, '.256' collections with a few sequences and 'core' tags naming one of
// them or a collection that does not exist. The model reads them from here, not from the
// tags: what the run wrote is what the user knows.
#include <map>
#include <string>
#include <vector>

#include "foundation/Types.h"
#include "tests/explore/struct/RecordModel.h"

namespace xstruct {

struct NamedTag {
    u32 id;
    std::string name;
};

struct World {
    std::vector<NamedTag> texts;                                  // group 'text'
    std::map<u32, std::pair<std::string, std::vector<std::string>>> collections;  // id: name, sequences
    std::map<u32, std::pair<std::string, u32>> cores;             // id: name, collection id
    NamedTag unit{0x70726F62, "Probe"};
    std::vector<u8> record;                                       // the unit's data as first written

    // The tags of a group a tag picker lists, by id and name.
    std::vector<NamedTag> TagsOf(u32 group) const;
    // The collection a tag member's value selects: a '.256' id, or the one a 'core' tag names;
    // -1 when that collection does not exist.
    s64 Resolve(u32 group, u32 value) const;
    // The sequence names of a collection (empty when it does not exist).
    std::vector<std::string> Sequences(s64 collection) const;
};

// Fills the world and the first record of the definitions' 'unit'.
void MakeWorld(const Definitions& defs, World* world);
// Writes every tag of the world into `local` (the game's local folder), each group in its
// own folder; false when a file could not be written.
bool WriteWorld(const World& world, const std::string& local);
// Writes one tag of the world again, as the world holds it now (a text tag by its id, a
// collection by its id), its file's time moved on so that a folder watch sees the change.
bool WriteWorldText(const World& world, u32 id, const std::string& local);
bool WriteWorldCollection(const World& world, u32 id, const std::string& local);
// The folder of a group's local tags, and the unit's file.
std::string GroupFolder(u32 group);
std::string UnitPath(const World& world, const std::string& local);

constexpr u32 Code(const char (&s)[5])
{
    return u32(u8(s[0])) << 24 | u32(u8(s[1])) << 16 | u32(u8(s[2])) << 8 | u32(u8(s[3]));
}

}  // namespace xstruct
