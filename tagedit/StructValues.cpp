#include "tagedit/StructValues.h"
#include <cmath>
#include <initializer_list>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "foundation/ByteOrder.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"

namespace {

// Longest chain of lower bounds followed; longer chains in a definition file are cut here.
constexpr u32 kMaxLowerBoundChain = 32;

s64 ReadRaw(const u8* p, u32 width, bool sign)
{
    if (width != 1 && width != 2 && width != 4) return 0;
    return sign ? s64(LoadHostSigned(p, width)) : s64(LoadHostUnsigned(p, width));
}

const StructMember* LowerBoundOf(const StructScope* scope, const StructMember* member)
{
    const VornStructMember* vm = static_cast<const VornStructMember*>(member);
    return vm->lowerBound.IsEmpty() ? nullptr : FindScopedMember(scope, vm->lowerBound);
}

// The element plus the chain of lower bounds, summed in 64 bits: no chain the scan follows can
// reach past them, so a bound near a 32-bit end shows the value the element stands for rather
// than its wrapped low bits. The chain ends at a member already counted, or at `stop` (the
// member a bound is being read for, so that storing and reading back agree inside a cycle).
s64 SumWithBounds(const StructScope* scope, const StructMember* member, u32 i, bool sign,
                  const StructMember* stop = nullptr)
{
    const StructMember* seen[kMaxLowerBoundChain + 1];
    u32 seenCount = 0;
    if (stop) seen[seenCount++] = stop;
    s64 sum = 0;
    if (!ScopedElementPointer(scope, member, i)) return 0;
    const u32 width = member->elementWidth;
    if (width != 1 && width != 2 && width != 4) return 0;
    while (member && seenCount <= kMaxLowerBoundChain) {
        for (u32 k = 0; k < seenCount; ++k)
            if (seen[k] == member) return sum;
        seen[seenCount++] = member;
        const u8* p = ScopedElementPointer(scope, member, i);
        if (p) sum += ReadRaw(p, member->elementWidth, sign);
        member = LowerBoundOf(scope, member);
        i = 0;
    }
    return sum;
}

}  // namespace

StructMember* FindScopedMember(const StructScope* scope, const char* name)
{
    if (!name || !*name) return nullptr;
    for (; scope; scope = scope->parent)
        if (StructMember* m = scope->data->GetDefinition()->FindMember(name)) return m;
    return nullptr;
}

StructData* FindHoldingRecord(const StructScope* scope, const StructMember* member)
{
    if (!member) return nullptr;
    for (; scope; scope = scope->parent)
        if (scope->data->GetDefinition()->HasMember(member)) return scope->data;
    return nullptr;
}

u8* ScopedElementPointer(const StructScope* scope, const StructMember* member, u32 i)
{
    StructData* record = FindHoldingRecord(scope, member);
    if (!record || i >= member->count) return nullptr;
    return record->GetMemberPointer(member) + u64(i) * member->elementWidth;
}

s32 ReadScopedSigned(const StructScope* scope, const StructMember* member, u32 i)
{
    return s32(u32(u64(SumWithBounds(scope, member, i, true))));
}

u32 ReadScopedUnsigned(const StructScope* scope, const StructMember* member, u32 i)
{
    return u32(u64(SumWithBounds(scope, member, i, false)));
}

s64 ReadScopedSum(const StructScope* scope, const StructMember* member, u32 i)
{
    return SumWithBounds(scope, member, i, !IsUnsignedFraction(member));
}

bool IsBoundBy(const StructScope* scope, const StructMember* member, const StructMember* bound)
{
    if (!member || !bound) return false;
    const StructMember* m = LowerBoundOf(scope, member);
    for (u32 steps = 0; m && steps <= kMaxLowerBoundChain; ++steps) {
        if (m == bound) return true;
        if (m == member) return false;
        m = LowerBoundOf(scope, m);
    }
    return false;
}

u32 ReadScopedRaw(const StructScope* scope, const StructMember* member, u32 i)
{
    const u8* p = ScopedElementPointer(scope, member, i);
    return p ? u32(u64(ReadRaw(p, member->elementWidth, false))) : 0;
}

void WriteScopedRaw(const StructScope* scope, const StructMember* member, u32 raw, u32 i)
{
    u8* p = ScopedElementPointer(scope, member, i);
    if (!p) return;
    switch (member->elementWidth) {
    case 1:
        *p = u8(raw);
        break;
    case 2: {
        const u16 v = u16(raw);
        memcpy(p, &v, 2);
        break;
    }
    case 4:
        memcpy(p, &raw, 4);
        break;
    default:
        break;
    }
}

void WriteScopedValue(const StructScope* scope, const StructMember* member, s64 value, u32 i)
{
    if (!ScopedElementPointer(scope, member, i)) return;
    const StructMember* bound = LowerBoundOf(scope, member);
    // Modulo 2^64 and then cut to the element: the low bytes are right whatever the bound's sign.
    const u64 stored = u64(value) - u64(bound ? SumWithBounds(scope, bound, 0, true, member) : 0);
    WriteScopedRaw(scope, member, u32(stored), i);
}

bool IsUnsignedFraction(const StructMember* member)
{
    const u32 code = static_cast<const VornStructMember*>(member)->typeCode;
    return code == kMemberFixedFraction || code == kMemberShortFixedFraction;
}

double GetMemberScale(const StructMember* member)
{
    switch (static_cast<const VornStructMember*>(member)->typeCode) {
    case kMemberLongTime:
    case kMemberShortTime:
        return 1.0 / 30.0;
    case kMemberLongWorld:
    case kMemberShortWorld:
        return 0.001953125;
    case kMemberFixed:
    case kMemberFixedFraction:
        return 1.0 / 65536.0;
    case kMemberShortFixed:
    case kMemberShortFixedFraction:
        return 1.0 / 256.0;
    case kMemberAngularVelocity:
        return 0.164794921875;
    case kMemberAngle:
        return 0.0054931640625;
    default:
        return 1.0;
    }
}

float RoundForDisplay(const StructMember* member, float value)
{
    const u32 code = static_cast<const VornStructMember*>(member)->typeCode;
    const int d = (code == kMemberAngularVelocity || code == kMemberAngle) ? 0 : 3;
    const float up = d ? 10000.0f : 10.0f;
    const float down = d ? 1000.0f : 1.0f;
    const float shifted = value * up + (value >= 0 ? 5.0f : -5.0f);
    return std::trunc(shifted / 10.0f) / down;
}

double ScopedStoredUnits(const StructScope* scope, const StructMember* member, u32 i)
{
    return double(ReadScopedSum(scope, member, i));
}

double ScopedDisplayValue(const StructScope* scope, const StructMember* member, u32 i)
{
    return GetMemberScale(member) * ScopedStoredUnits(scope, member, i);
}

String ScopedShownText(const StructScope* scope, const StructMember* member, u32 i)
{
    return ShownNumberText(member, ScopedStoredUnits(scope, member, i));
}

double UnitsForNumber(const StructMember* member, double number)
{
    return std::floor(number / GetMemberScale(member) + 0.5);
}

s32 StoredValueForNumber(const StructMember* member, double number)
{
    const double v = UnitsForNumber(member, number);
    s64 n;
    if (!(v >= -2147483648.0))  // NaN lands here too
        n = -2147483647LL - 1;
    else if (v >= 2147483647.0)
        n = 2147483647;
    else
        n = s64(v);
    const bool fraction = IsUnsignedFraction(member);
    s64 lo = fraction ? 0 : -128, hi = fraction ? 255 : 127;
    if (member->elementWidth == 2) {
        lo = fraction ? 0 : -32768;
        hi = fraction ? 65535 : 32767;
    }
    if (member->elementWidth == 1 || member->elementWidth == 2) n = n < lo ? lo : n > hi ? hi : n;
    return s32(n);
}

int ShownDecimals(const StructMember* member)
{
    // The texts of d decimals lie 10^-d apart: once that is less than one unit, the one
    // nearest a value is less than half a unit from it and types back to it. No scale is a
    // power of ten, so the test never sits on the edge.
    const double scale = GetMemberScale(member);
    int decimals = 0;
    for (double step = 1.0; step >= scale && decimals < 17; step /= 10.0) ++decimals;
    return decimals;
}

String ShownNumberText(const StructMember* member, double units)
{
    const double value = units * GetMemberScale(member);
    const int most = ShownDecimals(member);
    char text[80];
    for (int decimals = 0; decimals <= most; ++decimals) {
        snprintf(text, sizeof text - 2, "%.*f", decimals, value);
        if (UnitsForNumber(member, strtod(text, nullptr)) == units) break;
    }
    if (!strchr(text, '.')) strcat(text, ".0");
    return String(text);
}

u32 NumberFieldLength(const StructMember* member)
{
    const bool fraction = IsUnsignedFraction(member);
    u32 width = member->elementWidth;
    const bool bounded = !static_cast<const VornStructMember*>(member)->lowerBound.IsEmpty();
    if (bounded || width > 4 || width == 0) width = 4;
    // A bounded element shows its sum with the bound: two 32-bit values take one bit more.
    const u32 bits = width * 8 + (bounded ? 1 : 0);
    const double lo = fraction ? 0.0 : -std::ldexp(1.0, int(bits) - 1);
    const double hi = fraction ? std::ldexp(1.0, int(bits)) - 1.0 : std::ldexp(1.0, int(bits) - 1) - 1.0;
    // Untrimmed: a user may type all three decimals, or all that a shown value can need.
    const int decimals = ShownDecimals(member) > 3 ? ShownDecimals(member) : 3;
    u32 longest = 0;
    for (double raw : {lo, hi}) {
        char text[64];
        const int n = snprintf(text, sizeof text, "%.*f", decimals, std::fabs(GetMemberScale(member) * raw) + 1.0);
        const u32 length = u32(n > 0 ? n : 0) + (raw < 0 ? 1u : 0u);
        if (length > longest) longest = length;
    }
    return longest;
}

void ScopedUnitRange(const StructScope* scope, const StructMember* member, double* lo, double* hi)
{
    const bool fraction = IsUnsignedFraction(member);
    u32 width = member->elementWidth;
    if (width != 1 && width != 2 && width != 4) width = 4;
    const u32 bits = width * 8;
    const double rawLo = fraction ? 0.0 : -std::ldexp(1.0, int(bits) - 1);
    const double rawHi = fraction ? std::ldexp(1.0, int(bits)) - 1.0 : std::ldexp(1.0, int(bits) - 1) - 1.0;
    double bound = 0.0;
    if (const StructMember* b = LowerBoundOf(scope, member)) bound = double(SumWithBounds(scope, b, 0, !fraction, member));
    // Sums of a few dozen 32-bit values are whole numbers well inside a double's 53 bits.
    *lo = rawLo + bound;
    *hi = rawHi + bound;
}

void ShownValueRange(const StructScope* scope, const StructMember* member, u32 i, double* lo, double* hi)
{
    (void)i;
    double a = 0, b = 0;
    ScopedUnitRange(scope, member, &a, &b);
    // The ends as shown: any number between them types back to a value of the element.
    if (GetMemberScale(member) != 1.0) {
        a = strtod(ShownNumberText(member, a).c_str(), nullptr);
        b = strtod(ShownNumberText(member, b).c_str(), nullptr);
    }
    *lo = a;
    *hi = b;
}

bool ScopedUnitsInRange(const StructScope* scope, const StructMember* member, double units)
{
    double lo = 0, hi = 0;
    ScopedUnitRange(scope, member, &lo, &hi);
    return units >= lo && units <= hi;  // NaN is in no range
}

String LongestNumberText(const StructMember* member)
{
    // NumberFieldLength counts the widest end with its sign and all its decimals; a digit in
    // place of the sign is at least as wide.
    const u32 length = NumberFieldLength(member);
    std::string text;
    while (text.size() + 4 < length) text += '8';
    text += ".888";
    return String(text.c_str());
}
