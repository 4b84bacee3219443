// Member values as shown and stored: scales, rounding, ranges, lower bounds (also through
// enclosing records and in cycles), element indexes and scoped name lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "StructDefSupport.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructValues.h"

namespace {

class Values : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadDefinitions(list,
                        "<struct name='x'>"
                        "<short_world name='sw'/><angle name='an'/><long_time name='lt'/>"
                        "<fixed_fraction name='ff'/><byte name='b'/><short name='arr' count='4'/>"
                        "<short name='base'/><short name='above' lower_bound='base'/>"
                        "<short_fixed_fraction name='sff'/><angular_velocity name='av'/><fixed name='fx'/>"
                        "<short name='c1' lower_bound='c2'/><short name='c2' lower_bound='c1'/>"
                        "<short name='self' lower_bound='self'/><byte name='neg'/><long name='l'/>"
                        "<short name='missing' lower_bound='nothing'/></struct>");
        record = new StructData(list.First());
        scope = {record, nullptr};
    }
    void TearDown() override { delete record; }
    StructMember* M(const char* name) { return FindScopedMember(&scope, name); }

    StructDefList list;
    StructData* record = nullptr;
    StructScope scope = {};
};

}  // namespace

TEST_F(Values, StoredElementsShowScaledAndExact)
{
    struct Case {
        const char* member;
        s32 stored;
        double value;
        const char* shown;
    };
    const Case cases[] = {
        {"sw", 1024, 2.0, "2.0"},          {"sw", -1, -0.001953125, "-0.002"},  {"an", 16384, 90.0, "90.0"},
        {"an", -16384, -90.0, "-90.0"},    {"lt", 45, 1.5, "1.5"},               {"ff", 0xFFFF, 0.9999847412109375, "0.99998"},
        {"ff", 0x8000, 0.5, "0.5"},        {"sff", 0xFF, 0.99609375, "0.996"},   {"av", 3, 0.494384765625, "0.5"},
        {"av", 7, 1.153564453125, "1.2"},  {"fx", 0x18000, 1.5, "1.5"},          {"fx", -0x8000, -0.5, "-0.5"},
        {"b", 200, -56.0, "-56.0"},        {"an", 1, 0.0054931640625, "0.005"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.stored));
        WriteScopedValue(&scope, M(c.member), c.stored, 0);
        EXPECT_DOUBLE_EQ(ScopedDisplayValue(&scope, M(c.member), 0), c.value);
        EXPECT_STREQ(ScopedShownText(&scope, M(c.member), 0).c_str(), c.shown);
    }
}

// A typed number stands for the stored units nearest it; the element takes them only inside
// its range (unsigned for the two fraction types): outside it, the field refuses the value.
TEST_F(Values, TypedNumbersAreStoredRoundedOrRefusedOutsideTheElement)
{
    struct Case {
        const char* member;
        double typed;
        bool takes;
        u32 rawUnsigned;  // the element as stored, when it takes the value
    };
    const Case cases[] = {
        {"sw", 2.5, true, 1280},      {"sw", 100, false, 0},       {"sw", -100, false, 0},
        {"sw", -64, true, 0x8000},    {"ff", -0.5, false, 0},      {"ff", 2.0, false, 0},
        {"ff", 0.99998, true, 0xFFFF}, {"an", 90, true, 16384},     {"lt", 1.5, true, 45},
        {"sff", 0.5, true, 128},      {"b", 1000, false, 0},       {"b", -128, true, 0x80},
        {"l", 1e12, false, 0},        {"l", -1e12, false, 0},      {"l", -2147483648.0, true, 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.typed));
        const double units = UnitsForNumber(M(c.member), c.typed);
        EXPECT_EQ(ScopedUnitsInRange(&scope, M(c.member), units), c.takes);
        if (!c.takes) continue;
        WriteScopedValue(&scope, M(c.member), s64(units), 0);
        EXPECT_EQ(record->GetMemberInt(M(c.member)), c.rawUnsigned);
    }
}

TEST_F(Values, IntegersKeepOnlyTheLowBytesAndSignExtend)
{
    WriteScopedValue(&scope, M("b"), 300, 0);
    EXPECT_EQ(record->GetMemberInt(M("b")), 44u);
    WriteScopedValue(&scope, M("neg"), -1, 0);
    EXPECT_EQ(ReadScopedSigned(&scope, M("neg"), 0), -1);
    EXPECT_EQ(ReadScopedUnsigned(&scope, M("neg"), 0), 255u);
}

TEST(RoundForDisplay, HalvesRoundAwayFromZero)
{
    StructDefList list;
    LoadDefinitions(list, "<struct name='x'><short_world name='w'/><angle name='a'/></struct>");
    const StructMember* w = list.First()->FindMember("w");
    const StructMember* a = list.First()->FindMember("a");
    EXPECT_FLOAT_EQ(RoundForDisplay(w, 1.2344f), 1.234f);
    EXPECT_FLOAT_EQ(RoundForDisplay(w, 1.2346f), 1.235f);
    EXPECT_FLOAT_EQ(RoundForDisplay(w, -1.2346f), -1.235f);
    EXPECT_FLOAT_EQ(RoundForDisplay(w, 0.0f), 0.0f);
    EXPECT_FLOAT_EQ(RoundForDisplay(a, 89.5f), 90.0f);
    EXPECT_FLOAT_EQ(RoundForDisplay(a, -89.5f), -90.0f);
    EXPECT_FLOAT_EQ(RoundForDisplay(a, 89.4f), 89.0f);
}

TEST_F(Values, ElementIndexesStayInsideTheMember)
{
    WriteScopedValue(&scope, M("arr"), 77, 2);
    EXPECT_EQ(ReadScopedSigned(&scope, M("arr"), 2), 77);
    EXPECT_EQ(ReadScopedSigned(&scope, M("arr"), 0), 0);
    u16 raw[4];
    memcpy(raw, record->GetMemberPointer(M("arr")), 8);
    EXPECT_EQ(raw[2], 77);
    // Element 4 would be the next member.
    WriteScopedValue(&scope, M("arr"), 99, 4);
    EXPECT_EQ(ReadScopedSigned(&scope, M("base"), 0), 0);
    EXPECT_EQ(ReadScopedSigned(&scope, M("arr"), 4), 0);
    EXPECT_EQ(ScopedElementPointer(&scope, M("arr"), 4), nullptr);
}

TEST_F(Values, LowerBoundIsAddedForDisplayAndTakenOffWhenStored)
{
    WriteScopedValue(&scope, M("base"), 10, 0);
    WriteScopedValue(&scope, M("above"), 15, 0);
    EXPECT_EQ(record->GetMemberInt(M("above")), 5u);
    EXPECT_EQ(ReadScopedSigned(&scope, M("above"), 0), 15);
    WriteScopedValue(&scope, M("missing"), 4, 0);  // a bound naming no member counts as 0
    EXPECT_EQ(ReadScopedSigned(&scope, M("missing"), 0), 4);
}

TEST_F(Values, LowerBoundCyclesEndInsteadOfRecursing)
{
    WriteScopedValue(&scope, M("self"), 3, 0);
    EXPECT_EQ(ReadScopedSigned(&scope, M("self"), 0), 3);  // its own bound counts once
    memset(record->GetMemberPointer(M("c1")), 0, 4);
    u16 one = 1, two = 2;
    memcpy(record->GetMemberPointer(M("c1")), &one, 2);
    memcpy(record->GetMemberPointer(M("c2")), &two, 2);
    EXPECT_EQ(ReadScopedSigned(&scope, M("c1"), 0), 3);
    EXPECT_EQ(ReadScopedSigned(&scope, M("c2"), 0), 3);
    WriteScopedValue(&scope, M("c1"), 10, 0);
    EXPECT_EQ(ReadScopedSigned(&scope, M("c1"), 0), 10);
}

TEST(ScopedValues, NamesAndBoundsResolveThroughEnclosingRecords)
{
    StructDefList list;
    LoadDefinitions(list,
                    "<struct name='elem'><short name='v' lower_bound='base'/><short name='own'/>"
                    "<short name='loop' lower_bound='outer_loop'/></struct>"
                    "<struct name='outer'><short name='base'/><short name='own'/>"
                    "<short name='outer_loop' lower_bound='loop'/>"
                    "<substruct name='items' struct='elem' count='2'/></struct>");
    StructDef* outer = list.Find("outer");
    StructDef* elem = list.Find("elem");
    StructData parent(outer);
    StructScope top = {&parent, nullptr};
    StructData child(elem, parent.GetMemberPointer(outer->FindMember("items")) + elem->GetSize());
    StructScope inner = {&child, &top};

    EXPECT_EQ(FindScopedMember(&inner, "own"), elem->FindMember("own"));  // the innermost wins
    EXPECT_EQ(FindScopedMember(&inner, "base"), outer->FindMember("base"));
    EXPECT_EQ(FindScopedMember(&top, "v"), nullptr);
    EXPECT_EQ(FindHoldingRecord(&inner, outer->FindMember("own")), &parent);

    WriteScopedValue(&inner, FindScopedMember(&inner, "base"), 100, 0);
    WriteScopedValue(&inner, elem->FindMember("v"), 130, 0);
    EXPECT_EQ(child.GetMemberInt(elem->FindMember("v")), 30u);
    EXPECT_EQ(ReadScopedSigned(&inner, elem->FindMember("v"), 0), 130);
    // A member of the enclosing record is stored there, not in the element.
    EXPECT_EQ(parent.GetMemberInt(outer->FindMember("base")), 100u);

    // A cycle that runs through the enclosing record ends too.
    WriteScopedValue(&inner, elem->FindMember("loop"), 1, 0);
    (void)ReadScopedSigned(&inner, elem->FindMember("loop"), 0);
    (void)ReadScopedUnsigned(&inner, elem->FindMember("loop"), 0);
}

// Whole numbers keep their ".0"; large 32-bit values keep every digit a float would lose.
TEST_F(Values, ShownTextsAreTheShortestThatTypeBack)
{
    const struct {
        const char* member;
        double units;
        const char* text;
    } cases[] = {
        {"sw", 1024, "2.0"},               {"sw", -1, "-0.002"},               {"lt", 45, "1.5"},
        {"sff", 255, "0.996"},             {"an", 16384, "90.0"},              {"lt", 600000000, "20000000.0"},
        {"lt", 600000030, "20000001.0"},   {"lt", 2147483640, "71582788.0"},   {"lt", 2147483647, "71582788.23"},
        {"lt", 1, "0.03"},                 {"lt", -600000031, "-20000001.03"}, {"fx", 269488141, "4112.0627"},
        {"fx", 2147483647, "32767.99998"}, {"fx", -2147483648.0, "-32768.0"}, {"fx", 0, "0.0"},
    };
    for (const auto& c : cases) EXPECT_STREQ(ShownNumberText(M(c.member), c.units).c_str(), c.text) << c.text;
}

// Every value an element can hold, as shown and typed with three decimals, fits its field.
TEST_F(Values, NumberFieldsTakeTheirElementsWholeRange)
{
    LoadDefinitions(list, "<struct name='y'><long_world name='lw'/><short_world name='bounded' lower_bound='lw'/>"
                          "</struct>");
    StructData wide(list.Find("y"));
    StructScope wideScope = {&wide, nullptr};
    struct Case {
        StructMember* member;
        const StructScope* scope;
    } cases[] = {{M("sw"), &scope}, {M("an"), &scope}, {M("lt"), &scope}, {M("ff"), &scope}, {M("sff"), &scope},
                 {M("av"), &scope}, {M("fx"), &scope}, {FindScopedMember(&wideScope, "lw"), &wideScope},
                 {FindScopedMember(&wideScope, "bounded"), &wideScope}};
    for (const Case& c : cases) {
        ASSERT_NE(c.member, nullptr);
        SCOPED_TRACE(c.member->name.c_str());
        const u32 length = NumberFieldLength(c.scope, c.member);
        for (s32 stored : {s32(0x80000000), s32(0x7FFFFFFF), -1, 0}) {
            if (c.member->name == "bounded") WriteScopedValue(c.scope, FindScopedMember(c.scope, "lw"), stored, 0);
            WriteScopedValue(c.scope, c.member, stored, 0);
            const String shown = ScopedShownText(c.scope, c.member, 0);
            EXPECT_LE(strlen(shown.c_str()), length) << shown.c_str();
            char typed[64];
            snprintf(typed, sizeof typed, "%.3f", ScopedDisplayValue(c.scope, c.member, 0));
            EXPECT_LE(strlen(typed), length) << typed;
        }
    }
}

namespace {

std::string Shown(const StructScope* scope, const StructMember* member)
{
    return ScopedShownText(scope, member, 0).c_str();
}

}  // namespace

// Every value a 1- or 2-byte element can hold, and the ends and a spread of a 4-byte one's,
// shows as a text that types back to the same value, fits the field, lies inside the range
// the field takes, and has no decimal to spare: the texts one decimal shorter on either side
// type back to another value.
TEST(ShownNumberText, EveryStoredValueTypesBackToItselfWithNoDecimalToSpare)
{
    StructDefList list;
    LoadDefinitions(list, "<struct name='x'><long_time name='lt'/><long_world name='lw'/><fixed name='fx'/>"
                          "<short_time name='st'/><short_world name='sw'/><fixed_fraction name='ff'/>"
                          "<short_fixed name='sf'/><angular_velocity name='av'/><angle name='an'/>"
                          "<short_fixed_fraction name='sff'/></struct>");
    StructData record(list.First());
    StructScope scope = {&record, nullptr};
    for (StructMember* m = list.First()->FirstMember(); m; m = m->next) {
        SCOPED_TRACE(m->name.c_str());
        const bool fraction = IsUnsignedFraction(m);
        const int bits = int(m->elementWidth) * 8;
        const s64 lo = fraction ? 0 : -(s64(1) << (bits - 1));
        const s64 hi = fraction ? (s64(1) << bits) - 1 : (s64(1) << (bits - 1)) - 1;
        std::vector<s64> values;
        if (bits <= 16) {
            for (s64 v = lo; v <= hi; ++v) values.push_back(v);
        } else {
            for (s64 v = 0; v < 2048; ++v) {
                values.push_back(lo + v);
                values.push_back(hi - v);
                values.push_back(v - 1024);
            }
            for (s64 v = lo; v <= hi; v += 262147) values.push_back(v);
        }
        double rangeLo = 0, rangeHi = 0;
        ShownValueRange(&scope, m, 0, &rangeLo, &rangeHi);
        const size_t length = NumberFieldLength(&scope, m);
        const double scale = GetMemberScale(m);
        int failures = 0;
        for (s64 v : values) {
            WriteScopedValue(&scope, m, s32(v), 0);
            const std::string text = Shown(&scope, m);
            const double typed = strtod(text.c_str(), nullptr);
            std::string why;
            if (UnitsForNumber(m, typed) != double(v)) why = "types back to another value";
            if (text.size() > length) why = "is longer than the field";
            if (typed < rangeLo || typed > rangeHi) why = "is outside the range the field takes";
            const size_t point = text.find('.');
            const int decimals = text.substr(point) == ".0" ? 0 : int(text.size() - point - 1);
            if (decimals > 0) {
                const double step = std::pow(10.0, decimals - 1);
                const double exact = double(v) * scale;
                for (double shorter : {std::floor(exact * step) / step, std::ceil(exact * step) / step}) {
                    char candidate[64];
                    snprintf(candidate, sizeof candidate, "%.*f", decimals - 1, shorter);
                    const double back = strtod(candidate, nullptr) / scale + 0.5;
                    if (std::floor(back) == double(v)) why = std::string("could be ") + candidate;
                }
            }
            if (!why.empty() && ++failures <= 5) ADD_FAILURE() << v << " shows " << text << ", which " << why;
        }
        EXPECT_EQ(failures, 0) << "of " << values.size();
    }
}

namespace {

// Fields over bounds of every reading: a byte, a long, a short and a fixed_fraction bound under
// fraction, scaled and integer fields.
const char* kBoundKinds =
    "<struct name='k'><byte name='bb'/><long name='lb'/><short name='sb'/><fixed_fraction name='fb'/>"
    "<fixed_fraction name='ff_b' lower_bound='bb'/><short_fixed_fraction name='sff_b' lower_bound='bb'/>"
    "<fixed_fraction name='ff_l' lower_bound='lb'/><short_world name='sw_b' lower_bound='bb'/>"
    "<short name='s_f' lower_bound='fb'/><byte name='b_f' lower_bound='fb'/>"
    "<fixed_fraction name='ff_f' lower_bound='fb'/><long_world name='lw_s' lower_bound='sb'/></struct>";

void SetRawBits(const StructScope* scope, const StructMember* m, u32 raw)
{
    WriteScopedRaw(scope, m, raw, 0);
}

// An element's bits as its own field reads them, without any bound.
s64 OwnValue(const StructMember* m, u32 raw)
{
    if (IsUnsignedFraction(m)) return raw;
    const int shift = 64 - int(m->elementWidth) * 8;
    return s64(u64(raw) << shift) >> shift;
}

}  // namespace

// A bound adds what its own field shows: its element read by its own type (unsigned for the two
// fraction types, signed otherwise) plus its own bound. The sum a field shows, the range it
// takes and the bits a typed value stores all use that one reading, so whatever is typed inside
// the range reads back as typed. Before, a fraction field read its bound unsigned for the sum
// and the range but took it off signed when storing: 0.5 over a byte of 0xFF stored 0x8001 and
// read back as 0.50389.
TEST(BoundReading, OneReadingOfABoundInTheSumTheRangeAndTheStoredBits)
{
    StructDefList list;
    LoadDefinitions(list, kBoundKinds);
    StructData record(list.First());
    StructScope scope = {&record, nullptr};
    auto M = [&](const char* name) { return FindScopedMember(&scope, name); };
    const struct Case {
        const char* field;
        const char* bound;
        u32 boundRaw;
        const char* typed;
        u32 storedRaw;  // the field's own bits once the typed value is stored
        const char* shownLo;  // the range the field names, as shown
        const char* shownHi;
    } cases[] = {
        {"ff_b", "bb", 0xFF, "0.5", 0x8001, "-0.00002", "0.99997"},
        {"ff_b", "bb", 0xFF, "0.0", 0x0001, "-0.00002", "0.99997"},
        {"ff_b", "bb", 0x01, "1.0", 0xFFFF, "0.00002", "1.0"},
        {"sff_b", "bb", 0xFF, "0.5", 0x81, "-0.004", "0.992"},
        {"ff_l", "lb", u32(-100000), "-1.46313", 0x1010, "-1.52588", "-0.5259"},
        {"ff_l", "lb", u32(-100000), "-1.46304", 0x1016, "-1.52588", "-0.5259"},
        {"sw_b", "bb", 0x80, "-0.25", 0x0000, "-64.25", "63.748"},
        {"s_f", "fb", 0xFFFF, "65536", 0x0001, "32767", "98302"},
        {"b_f", "fb", 0x8000, "32770", 0x02, "32640", "32895"},
        {"ff_f", "fb", 0xFFFF, "1.5", 0x8001, "0.99998", "1.99997"},
        {"lw_s", "sb", 0x8000, "-64.0", 0x0000, "-4194368.0", "4194239.998"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " over " + c.bound + " " + std::to_string(c.boundRaw) + ": " + c.typed);
        memset(record.GetData(), 0, record.GetSize());
        StructMember* field = M(c.field);
        StructMember* bound = M(c.bound);
        ASSERT_TRUE(field && bound);
        SetRawBits(&scope, bound, c.boundRaw);
        const s64 boundShows = ReadScopedSum(&scope, bound, 0);

        // The typed value is stored less the bound, and reads back as typed.
        const double units = UnitsForNumber(field, strtod(c.typed, nullptr));
        EXPECT_TRUE(ScopedUnitsInRange(&scope, field, units));
        WriteScopedValue(&scope, field, s64(units), 0);
        EXPECT_EQ(ReadScopedRaw(&scope, field, 0), c.storedRaw);
        EXPECT_EQ(ReadScopedSum(&scope, field, 0), s64(units));
        EXPECT_STREQ(ShownNumberText(field, double(ReadScopedSum(&scope, field, 0))).c_str(),
                     ShownNumberText(field, units).c_str());
        EXPECT_EQ(ReadScopedSum(&scope, field, 0) - boundShows, OwnValue(field, ReadScopedRaw(&scope, field, 0)));

        // The range is the element's own, moved by what the bound shows; both ends store and
        // read back exactly.
        double lo = 0, hi = 0;
        ScopedUnitRange(&scope, field, &lo, &hi);
        const int bits = int(field->elementWidth) * 8;
        const bool fraction = IsUnsignedFraction(field);
        EXPECT_EQ(lo, double(boundShows) + (fraction ? 0.0 : -std::ldexp(1.0, bits - 1)));
        EXPECT_EQ(hi, double(boundShows) + (fraction ? std::ldexp(1.0, bits) : std::ldexp(1.0, bits - 1)) - 1.0);
        for (double end : {lo, hi}) {
            WriteScopedValue(&scope, field, s64(end), 0);
            EXPECT_EQ(double(ReadScopedSum(&scope, field, 0)), end) << "end " << end;
        }
        double shownLo = 0, shownHi = 0;
        ShownValueRange(&scope, field, 0, &shownLo, &shownHi);
        EXPECT_EQ(shownLo, strtod(c.shownLo, nullptr));
        EXPECT_EQ(shownHi, strtod(c.shownHi, nullptr));
    }
}

namespace {

// A chain of bounds whose sum passes 33 bits: long L1, short S1 over it, long C over S1, and
// three fields over C.
const char* kChain = "<struct name='c'><long name='L1'/><short name='S1' lower_bound='L1'/>"
                     "<long name='C' lower_bound='S1'/><long_world name='W' lower_bound='C'/>"
                     "<fixed name='F' lower_bound='C'/><short_fixed_fraction name='SF' lower_bound='C'/>"
                     "<angular_velocity name='AV' lower_bound='C'/></struct>";

}  // namespace

// Whatever the links of a chain hold, a field over it shows its sum exactly, the text fits the
// field, lies in the range and types back to the same bits; every value of the range, typed
// with all its decimals, fits too. Before, the field took 12 characters, one bound's worth, and
// W at its low end (-12582975.998, 13 characters) opened blank.
TEST(BoundChains, FieldsOverAChainPastThirtyThreeBitsShowAndTakeEveryValue)
{
    StructDefList list;
    LoadDefinitions(list, kChain);
    StructData record(list.First());
    StructScope scope = {&record, nullptr};
    auto M = [&](const char* name) { return FindScopedMember(&scope, name); };
    const u32 lows[] = {0x80000000u, 0x8000u, 0x80000000u}, highs[] = {0x7FFFFFFFu, 0x7FFFu, 0x7FFFFFFFu};
    const char* links[] = {"L1", "S1", "C"};

    // The reported case first: every link at its low end, W one above its own.
    for (int k = 0; k < 3; ++k) SetRawBits(&scope, M(links[k]), lows[k]);
    SetRawBits(&scope, M("W"), 0x80000001u);
    EXPECT_EQ(ReadScopedSum(&scope, M("W"), 0), -6442483711LL);
    EXPECT_STREQ(ScopedShownText(&scope, M("W"), 0).c_str(), "-12582975.998");
    EXPECT_GE(NumberFieldLength(&scope, M("W")), 13u);

    for (const char* name : {"W", "F", "SF", "AV"}) {
        StructMember* m = M(name);
        const u32 length = NumberFieldLength(&scope, m);
        const int decimals = ShownDecimals(m) > 3 ? ShownDecimals(m) : 3;
        for (int corner = 0; corner < 8; ++corner) {
            for (int k = 0; k < 3; ++k) SetRawBits(&scope, M(links[k]), (corner >> k) & 1 ? highs[k] : lows[k]);
            double lo = 0, hi = 0;
            ScopedUnitRange(&scope, m, &lo, &hi);
            for (double units : {lo, lo + 1, hi - 1, hi}) {
                SCOPED_TRACE(std::string(name) + " corner " + std::to_string(corner) + " units " +
                             std::to_string(units));
                WriteScopedValue(&scope, m, s64(units), 0);
                ASSERT_EQ(double(ReadScopedSum(&scope, m, 0)), units);
                const String shown = ScopedShownText(&scope, m, 0);
                EXPECT_LE(strlen(shown.c_str()), length) << shown.c_str();
                const double typed = UnitsForNumber(m, strtod(shown.c_str(), nullptr));
                EXPECT_EQ(typed, units) << shown.c_str();
                EXPECT_TRUE(ScopedUnitsInRange(&scope, m, typed));
                char full[64];
                snprintf(full, sizeof full, "%.*f", decimals, units * GetMemberScale(m));
                EXPECT_LE(strlen(full), length) << full;
            }
        }
        EXPECT_GE(strlen(LongestNumberText(&scope, m).c_str()), length);
    }
}

// The chain a sum follows ends at a member already counted or after 33 links, so no sum of
// 32-bit elements passes 2^38: 64 bits hold every sum, and doubles every sum and range end,
// exactly. A chain of 40 longs at their low end shows the sum of its first 33.
TEST(BoundChains, ALongChainIsCutAndItsSumStaysExact)
{
    std::string body = "<struct name='long_chain'><long name='m0'/>";
    for (int k = 1; k < 40; ++k)
        body += "<long name='m" + std::to_string(k) + "' lower_bound='m" + std::to_string(k - 1) + "'/>";
    body += "<long_world name='w' lower_bound='m39'/></struct>";
    StructDefList list;
    LoadDefinitions(list, body);
    StructData record(list.First());
    StructScope scope = {&record, nullptr};
    for (StructMember* m = list.First()->FirstMember(); m; m = m->next) SetRawBits(&scope, m, 0x80000000u);
    StructMember* w = FindScopedMember(&scope, "w");
    const s64 sum = ReadScopedSum(&scope, w, 0);
    EXPECT_EQ(sum, -33LL * 2147483648LL);
    double lo = 0, hi = 0;
    ScopedUnitRange(&scope, w, &lo, &hi);
    EXPECT_EQ(lo, double(sum));
    WriteScopedValue(&scope, w, sum + 7, 0);
    EXPECT_EQ(ReadScopedSum(&scope, w, 0), sum + 7);
    const String shown = ScopedShownText(&scope, w, 0);
    EXPECT_LE(strlen(shown.c_str()), NumberFieldLength(&scope, w)) << shown.c_str();
    EXPECT_EQ(UnitsForNumber(w, strtod(shown.c_str(), nullptr)), double(sum + 7));
}
