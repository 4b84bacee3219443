/*
 * Parses the definitions document with TinyXML into Defs, whose members are packed in declaration
 * order with no padding, and into Layouts, whose items are flattened out of nested structedit,
 * frame and row elements. It then reads and writes a record's big-endian bytes through Places that
 * FindInScope resolves, innermost frame first. An element's value is its own typed reading plus
 * whatever its lower_bound chain adds, so Range and SetSum shift the type's native range by that
 * bound. The text helpers convert between typed numbers, stored units and shown text through
 * Member::Scale.
 */
#include "tests/explore/struct/RecordModel.h"

#include <tinyxml.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xstruct {

namespace {

// Byte width of one element. 0 marks a type not listed here, which Load rejects; substructs take
// their width from the nested Def instead.
u32 WidthOf(const std::string& t)
{
    if (t == "padding" || t == "byte" || t == "byte_enum" || t == "short_fixed_fraction") return 1;
    if (t == "tag" || t == "long" || t == "long_time" || t == "long_world" || t == "fixed") return 4;
    if (t == "short" || t == "short_time" || t == "short_world" || t == "short_enum" || t == "sequence_index" ||
        t == "fixed_fraction" || t == "short_fixed" || t == "angular_velocity" || t == "angle" || t == "color")
        return 2;
    return 0;
}

// An absent attribute reads as "", so strtoul gives 0 and string comparisons need no null checks.
const char* Attr(const TiXmlElement* e, const char* name)
{
    const char* a = e->Attribute(name);
    return a ? a : "";
}

// Items of a table element and of every frame, row and sub-dialog inside it, in document order.
void CollectItems(const TiXmlElement* table, Layout* layout, int subDialog)
{
    // Only item, structedit, frame and row elements are looked at; any other child element is
    // skipped along with everything inside it.
    for (const TiXmlElement* c = table->FirstChildElement(); c; c = c->NextSiblingElement()) {
        const std::string v = c->Value();
        if (v == "item") {
            Item it;
            it.target = Attr(c, "target");
            it.text = Attr(c, "text");
            it.tag = Attr(c, "tag");
            it.textTarget = Attr(c, "text_target");
            it.index = u32(strtoul(Attr(c, "index"), nullptr, 10));
            // hasBit is needed because strtoul of a missing "bit" gives 0, which cannot be told
            // apart from an explicit bit 0.
            it.hasBit = c->Attribute("bit") != nullptr;
            it.bit = u32(strtoul(Attr(c, "bit"), nullptr, 10));
            it.subDialog = subDialog;
            layout->items.push_back(it);
        } else if (v == "structedit") {
            // Each nested structedit takes the next sub-dialog number in document order. For
            // example, the first one met is 0, and a structedit inside it becomes 1 once the first
            // one's items are pushed.
            CollectItems(c, layout, int(layout->subDialogs++));
        } else if (v == "frame" || v == "row") {
            CollectItems(c, layout, subDialog);
        }
    }
}

}  // namespace

// For example, an angle of 16384 units shows as 16384 * 360 / 65536 = 90.
double Member::Scale() const
{
    if (type == "long_time" || type == "short_time") return 1.0 / 30.0;
    if (type == "long_world" || type == "short_world") return 1.0 / 512.0;
    if (type == "fixed" || type == "fixed_fraction") return 1.0 / 65536.0;
    if (type == "short_fixed" || type == "short_fixed_fraction") return 1.0 / 256.0;
    if (type == "angular_velocity") return 10800.0 / 65536.0;
    if (type == "angle") return 360.0 / 65536.0;
    return 1.0;
}

const Member* Def::Find(const std::string& n) const
{
    // An empty name never matches, so unnamed members cannot be found; with duplicate names the
    // first member wins.
    for (const Member& m : members)
        if (!n.empty() && m.name == n) return &m;
    return nullptr;
}

bool Definitions::Load(const std::string& xml, std::string* error)
{
    TiXmlDocument doc;
    doc.Parse(xml.c_str());
    const TiXmlElement* root = doc.FirstChildElement("tavikxmlfile");
    if (doc.Error() || !root) {
        *error = std::string("the definitions do not parse: ") + doc.ErrorDesc();
        return false;
    }
    // FindDef only sees Defs already pushed, so a substruct must name a struct that appears
    // earlier in the document.
    for (const TiXmlElement* s = root->FirstChildElement("struct"); s; s = s->NextSiblingElement("struct")) {
        auto def = std::make_unique<Def>();
        def->name = Attr(s, "name");
        for (const TiXmlElement* e = s->FirstChildElement(); e; e = e->NextSiblingElement()) {
            Member m;
            m.type = e->Value();
            m.name = Attr(e, "name");
            m.lowerBound = Attr(e, "lower_bound");
            m.runtimeCount = Attr(e, "runtime_count");
            if (e->Attribute("count")) m.count = u32(strtoul(Attr(e, "count"), nullptr, 10));
            if (m.type == "substruct") {
                m.nested = FindDef(Attr(e, "struct"));
                if (!m.nested) {
                    *error = "substruct " + m.name + " names no definition loaded before it";
                    return false;
                }
                m.width = m.nested->size;
            } else {
                m.width = WidthOf(m.type);
                if (!m.width) {
                    *error = "unknown member type " + m.type;
                    return false;
                }
            }
            // Color always takes four 2-byte elements, whatever its count attribute says.
            if (m.type == "color") m.count = 4;
            const char* g = e->Attribute("group");
            // The four characters pack big-endian into one u32; any other group length leaves
            // 0xFFFFFFFF.
            if (m.type == "tag" && g && strlen(g) == 4)
                m.group = u32(u8(g[0])) << 24 | u32(u8(g[1])) << 16 | u32(u8(g[2])) << 8 | u32(u8(g[3]));
            for (const TiXmlElement* i = e->FirstChildElement("member"); i; i = i->NextSiblingElement("member"))
                m.items.emplace_back(Attr(i, "text"), s32(strtol(Attr(i, "value"), nullptr, 10)));
            // Offsets are a running sum of count * width. For example, a byte followed by a short
            // gives offsets 0 and 1 and a size of 3.
            m.offset = def->size;
            def->size += m.count * m.width;
            def->members.push_back(m);
        }
        defs.push_back(std::move(def));
    }
    for (const TiXmlElement* s = root->FirstChildElement("structedit"); s; s = s->NextSiblingElement("structedit")) {
        Layout layout;
        layout.structName = Attr(s, "struct");
        CollectItems(s, &layout, -1);
        layouts.push_back(layout);
    }
    return true;
}

const Def* Definitions::FindDef(const std::string& name) const
{
    for (const auto& d : defs)
        if (d->name == name) return d.get();
    return nullptr;
}

const Layout* Definitions::FindLayout(const std::string& structName) const
{
    for (const Layout& l : layouts)
        if (l.structName == structName) return &l;
    return nullptr;
}

Place FindInScope(const Scope& scope, const std::string& name)
{
    Place p;
    if (name.empty()) return p;
    for (const ScopeFrame& f : scope)
        if (const Member* m = f.def->Find(name)) {
            p.member = m;
            p.base = f.base;
            p.found = true;
            return p;
        }
    return p;
}

u32 Record::Raw(const Place& p, u32 i) const
{
    // An unfound place or an index past count reads 0. Wider substruct elements yield only their
    // first four bytes.
    if (!p.found || i >= p.member->count) return 0;
    const u32 at = p.base + p.member->offset + i * p.member->width;
    u32 v = 0;
    for (u32 k = 0; k < p.member->width && k < 4; ++k) v = v << 8 | bytes[at + k];
    return v;
}

void Record::SetRaw(const Place& p, u32 i, u32 raw)
{
    if (!p.found || i >= p.member->count) return;
    const u32 w = p.member->width;
    // Widths other than 1, 2 and 4, which means substructs, are left unwritten. Otherwise the low
    // w bytes of raw are stored most significant first.
    if (w != 1 && w != 2 && w != 4) return;
    const u32 at = p.base + p.member->offset + i * w;
    for (u32 k = 0; k < w; ++k) bytes[at + k] = u8(raw >> (8 * (w - 1 - k)));
}

s64 Record::Own(const Place& p, u32 i) const
{
    if (!p.found) return 0;
    const u32 w = p.member->width;
    if (w != 1 && w != 2 && w != 4) return 0;
    const u32 raw = Raw(p, i);
    if (p.member->Unsigned()) return s64(raw);
    const u32 bits = 8 * w;
    const u64 sign = u64(1) << (bits - 1);
    // Sign-extends from the type's width. For example, a 2-byte raw value of 0xFFFE gives 65534 -
    // 65536 = -2.
    return (raw & sign) ? s64(raw) - s64(u64(1) << bits) : s64(raw);
}

s64 Record::Bound(const Scope& scope, const Place& p) const
{
    s64 sum = 0;
    // Seeding seen with the member itself stops a chain that leads back to it; the cap of 33
    // entries limits the chain to 32 bounds.
    std::vector<const Member*> seen{p.member};
    Place b = FindInScope(scope, p.member ? p.member->lowerBound : std::string());
    while (b.found && seen.size() < 33) {
        for (const Member* m : seen)
            if (m == b.member) return sum;
        seen.push_back(b.member);
        sum += Own(b, 0);
        b = FindInScope(scope, b.member->lowerBound);
    }
    return sum;
}

void Record::Range(const Scope& scope, const Place& p, s64* lo, s64* hi) const
{
    // Widths over 4 are clamped to 32 bits. For example, a signed short with a bound of 100 gives
    // lo = -32668 and hi = 32867.
    const u32 bits = 8 * (p.member->width <= 4 ? p.member->width : 4);
    if (p.member->Unsigned()) {
        *lo = 0;
        *hi = (s64(1) << bits) - 1;
    } else {
        *lo = -(s64(1) << (bits - 1));
        *hi = (s64(1) << (bits - 1)) - 1;
    }
    const s64 bound = Bound(scope, p);
    *lo += bound;
    *hi += bound;
}

void Record::SetSum(const Scope& scope, const Place& p, u32 i, s64 sum)
{
    // The difference is cut to its low bytes by SetRaw. For example, a bound of 100 and a sum of
    // 90 give -10, which a short stores as 0xFFF6.
    SetRaw(p, i, u32(u64(sum - Bound(scope, p))));
}

// Rounds halves up: 90.0 typed into an angle gives floor(16384 + 0.5) = 16384.
double UnitsOf(const Member& m, double number) { return std::floor(number / m.Scale() + 0.5); }

bool ReadsAsValue(const std::string& text, bool integer, double* value)
{
    const char* t = text.c_str();
    // At most one leading '-' is allowed. A lone "-" or "." fails because it has no digit, while
    // "3." is accepted for numbers.
    const char* p = *t == '-' ? t + 1 : t;
    bool digits = false, point = false;
    for (const char* c = p; *c; ++c) {
        if (*c >= '0' && *c <= '9') digits = true;
        else if (*c == '.' && !integer && !point) point = true;
        else return false;
    }
    if (!digits) return false;
    *value = strtod(t, nullptr);
    return true;
}

std::string ShortestText(const Member& m, s64 units)
{
    const double value = double(units) * m.Scale();
    char text[80] = "";
    // Each decimal count is tried in turn until the printed text maps back to units. If none of 0
    // to 17 does, the 17-decimal text is returned.
    for (int decimals = 0; decimals <= 17; ++decimals) {
        snprintf(text, sizeof text - 2, "%.*f", decimals, value);
        if (UnitsOf(m, strtod(text, nullptr)) == double(units)) break;
    }
    return text;
}

std::string ShownText(const Member& m, s64 units)
{
    // Decimals enough that the nearest text is within half a unit: 10^-d below one unit.
    int most = 0;
    // For example, time has a scale of 1/30: step 1 makes most 1, step 0.1 makes most 2, and 0.01
    // is below 0.033, so the loop stops. One unit then shows as "0.03", since 0.03 * 30 + 0.5
    // floors to 1.
    for (double step = 1.0; step >= m.Scale() && most < 17; step /= 10.0) ++most;
    const double value = double(units) * m.Scale();
    char text[80] = "";
    for (int decimals = 0; decimals <= most; ++decimals) {
        snprintf(text, sizeof text - 2, "%.*f", decimals, value);
        if (UnitsOf(m, strtod(text, nullptr)) == double(units)) break;
    }
    std::string t = text;
    // A text with no point gets ".0", so 3 shows as "3.0".
    if (t.find('.') == std::string::npos) t += ".0";
    return t;
}

std::string RangeEndText(double value)
{
    char text[64];
    // For example, 2.5 prints as "2.500000" and is trimmed to "2.5". A tiny negative value trims
    // to "-0", which the next step turns into "0".
    snprintf(text, sizeof text, "%.6f", value);
    std::string s = text;
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

}  // namespace xstruct
