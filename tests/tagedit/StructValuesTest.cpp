// Member values as shown and stored: scales, rounding, clamping, lower bounds (also through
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

TEST_F(Values, TypedNumbersAreStoredRoundedAndClampedToTheElement)
{
    struct Case {
        const char* member;
        double typed;
        s32 stored;
        u32 rawUnsigned;  // the element as stored
    };
    const Case cases[] = {
        {"sw", 2.5, 1280, 1280},        {"sw", 100, 32767, 32767},     {"sw", -100, -32768, 0x8000},
        {"ff", -0.5, 0, 0},             {"ff", 2.0, 65535, 0xFFFF},     {"an", 90, 16384, 16384},
        {"lt", 1.5, 45, 45},            {"sff", 0.5, 128, 128},         {"b", 1000, 127, 127},
        {"l", 1e12, 2147483647, 0x7FFFFFFF}, {"l", -1e12, s32(0x80000000), 0x80000000u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + std::to_string(c.typed));
        const s32 v = StoredValueForNumber(M(c.member), c.typed);
        EXPECT_EQ(v, c.stored);
        WriteScopedValue(&scope, M(c.member), v, 0);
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
        const u32 length = NumberFieldLength(c.member);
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
        const size_t length = NumberFieldLength(m);
        const double scale = GetMemberScale(m);
        int failures = 0;
        for (s64 v : values) {
            WriteScopedValue(&scope, m, s32(v), 0);
            const std::string text = Shown(&scope, m);
            const double typed = strtod(text.c_str(), nullptr);
            std::string why;
            if (StoredValueForNumber(m, typed) != s32(v)) why = "types back to another value";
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
