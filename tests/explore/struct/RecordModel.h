#pragma once
// RecordModel: the structure exploration's own reading of a definition file and of one record,
// written from the rules of definitions and member controls and not from the editor's code:
// members packed in order, each element read as its type reads it (unsigned for the two
// fraction types, signed otherwise) plus what its "lower_bound" chain adds, scaled for
// number fields, and stored back as the low bytes of the difference. Bytes are kept as the
// file holds them (big-endian), so that a saved tag compares byte for byte.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Types.h"

namespace xstruct {

struct Def;

struct Member {
    std::string name, type;
    u32 offset = 0, width = 0, count = 1;
    std::string lowerBound, runtimeCount;
    u32 group = 0xFFFFFFFF;                             // "tag" members
    std::vector<std::pair<std::string, s32>> items;     // enum members, in order
    const Def* nested = nullptr;                        // "substruct" members
    bool Unsigned() const { return type == "fixed_fraction" || type == "short_fixed_fraction"; }
    bool Enum() const { return type == "short_enum" || type == "byte_enum"; }
    // What one stored unit shows as; 1 for plain integers.
    double Scale() const;
};

struct Def {
    std::string name;
    u32 size = 0;
    std::vector<Member> members;
    const Member* Find(const std::string& n) const;
};

// One "item" of a layout, in document order (the editor makes one listener per item).
struct Item {
    std::string target, text, tag, textTarget;
    u32 index = 0, bit = 0;
    bool hasBit = false;
    int subDialog = -1;  // the nested "structedit" (sub-dialog) it sits in, -1 for the dialog itself
};

struct Layout {
    std::string structName;
    std::vector<Item> items;
    u32 subDialogs = 0;
};

class Definitions {
public:
    // Parses a "tavikxmlfile" document; false with a message on a problem.
    bool Load(const std::string& xml, std::string* error);
    const Def* FindDef(const std::string& name) const;
    const Layout* FindLayout(const std::string& structName) const;

private:
    std::vector<std::unique_ptr<Def>> defs;
    std::vector<Layout> layouts;
};

// A record and its enclosing ones: nested editors see the members of the records around
// their element. Frames are innermost first; each names a definition and where its bytes
// start inside the tag's record.
struct ScopeFrame {
    const Def* def;
    u32 base;
};
using Scope = std::vector<ScopeFrame>;

// Where a member's element lives: an offset into the tag's record, or none.
struct Place {
    const Member* member = nullptr;
    u32 base = 0;
    bool found = false;
};

// The first member of that name from the innermost frame out.
Place FindInScope(const Scope& scope, const std::string& name);

class Record {
public:
    std::vector<u8> bytes;  // big-endian, as the file holds it

    u32 Raw(const Place& p, u32 i) const;                 // the element's bits, zero-extended
    void SetRaw(const Place& p, u32 i, u32 raw);          // the low bytes
    s64 Own(const Place& p, u32 i) const;                 // read as its type reads it
    // What the lower-bound chain adds to the member's elements (each bound at element 0, read
    // as its own type, plus its own bound; a name found nowhere or a member met again ends it).
    s64 Bound(const Scope& scope, const Place& p) const;
    s64 Sum(const Scope& scope, const Place& p, u32 i) const { return Own(p, i) + Bound(scope, p); }
    // The sums the element can stand for: its own range plus the bound.
    void Range(const Scope& scope, const Place& p, s64* lo, s64* hi) const;
    // Stores a sum inside the range: sum minus the bound, in the element's bytes.
    void SetSum(const Scope& scope, const Place& p, u32 i, s64 sum);
};

// The stored units a typed number stands for: number / scale, halves up.
double UnitsOf(const Member& m, double number);
// Whether the text is a value a number or integer field takes: digits, an optional leading
// '-', for numbers one '.'.
bool ReadsAsValue(const std::string& text, bool integer, double* value);
// The shortest text (fewest decimals, then nearest) that types back to `units`.
std::string ShortestText(const Member& m, s64 units);
// The program's own words for a number field's value: the fewest decimals that type back to
// it (no more than put the nearest text within half a unit), and always a point: "3.0".
std::string ShownText(const Member& m, s64 units);
// How a range end reads in a message: the value with at most six decimals, trailing zeros cut.
std::string RangeEndText(double value);

}  // namespace xstruct
