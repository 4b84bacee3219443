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

// Longest chain of lower bounds followed, the member itself included; longer chains in a
// definition file are cut here. No sum of that many 32-bit elements reaches 2^38: 64 bits hold
// every sum, and a double every sum and range end, exactly.
constexpr u32 kMaxLowerBoundChain = 33;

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

// The members a bound adds: `bound`, its own lower bound, and so on, ending at a bound naming no
// member, at a member already listed or at `owner` (the member the bound is read for, so that a
// sum inside a cycle counts each member once, and the same ones whether shown, stored or
// ranged). Answers how many were put into `chain`.
u32 BoundChain(const StructScope* scope, const StructMember* owner, const StructMember* bound,
               const StructMember* chain[kMaxLowerBoundChain])
{
    u32 count = 0;
    for (const StructMember* m = bound; m && m != owner && count + 1 < kMaxLowerBoundChain;
         m = LowerBoundOf(scope, m)) {
        for (u32 k = 0; k < count; ++k)
            if (chain[k] == m) return count;
        chain[count++] = m;
    }
    return count;
}

// The lowest and highest value an element of the member holds as its own field reads it:
// unsigned for the two fraction types, signed otherwise. Other widths read as 0, or are taken
// as 4 bytes wide when `otherAsLong`.
void OwnRange(const StructMember* member, s64* lo, s64* hi, bool otherAsLong = false)
{
    u32 width = member->elementWidth;
    if (width != 1 && width != 2 && width != 4) {
        *lo = *hi = 0;
        if (!otherAsLong) return;
        width = 4;
    }
    const u32 bits = width * 8;
    *lo = IsUnsignedFraction(member) ? 0 : -(s64(1) << (bits - 1));
    *hi = IsUnsignedFraction(member) ? (s64(1) << bits) - 1 : (s64(1) << (bits - 1)) - 1;
}

// What the member's lower bound adds to it: each member of its chain at element 0, read as its
// own field reads it. A bound thus adds what its own field shows, and the one reading serves
// the shown sum, the range and the stored difference alike, so that what is typed reads back as
// typed. Summed in 64 bits, never wrapped.
s64 BoundValue(const StructScope* scope, const StructMember* member)
{
    const StructMember* chain[kMaxLowerBoundChain];
    const u32 count = BoundChain(scope, member, LowerBoundOf(scope, member), chain);
    s64 sum = 0;
    for (u32 k = 0; k < count; ++k)
        if (const u8* p = ScopedElementPointer(scope, chain[k], 0))
            sum += ReadRaw(p, chain[k]->elementWidth, !IsUnsignedFraction(chain[k]));
    return sum;
}

// Element i read with the given extension plus its bound; 0 for other widths and for elements
// outside the member.
s64 SumWithBound(const StructScope* scope, const StructMember* member, u32 i, bool sign)
{
    const u8* p = ScopedElementPointer(scope, member, i);
    const u32 width = p ? member->elementWidth : 0;
    if (width != 1 && width != 2 && width != 4) return 0;
    return ReadRaw(p, width, sign) + BoundValue(scope, member);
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
    return s32(u32(u64(SumWithBound(scope, member, i, true))));
}

u32 ReadScopedUnsigned(const StructScope* scope, const StructMember* member, u32 i)
{
    return u32(u64(SumWithBound(scope, member, i, false)));
}

s64 ReadScopedSum(const StructScope* scope, const StructMember* member, u32 i)
{
    return SumWithBound(scope, member, i, !IsUnsignedFraction(member));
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
    // Modulo 2^64 and then cut to the element: the low bytes are right whatever the bound's sign.
    const u64 stored = u64(value) - u64(BoundValue(scope, member));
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

u32 NumberFieldLength(const StructScope* scope, const StructMember* member)
{
    // Every value the field can show or take: its own element's range plus each bound of the
    // chain at either end of its own.
    s64 lo = 0, hi = 0;
    OwnRange(member, &lo, &hi, true);
    const StructMember* chain[kMaxLowerBoundChain];
    const u32 count = BoundChain(scope, member, LowerBoundOf(scope, member), chain);
    for (u32 k = 0; k < count; ++k) {
        s64 a = 0, b = 0;
        OwnRange(chain[k], &a, &b);
        lo += a;
        hi += b;
    }
    // Untrimmed: a user may type all three decimals, or all that a shown value can need.
    const int decimals = ShownDecimals(member) > 3 ? ShownDecimals(member) : 3;
    u32 longest = 0;
    for (s64 raw : {lo, hi}) {
        char text[64];
        const double value = std::fabs(GetMemberScale(member) * double(raw)) + 1.0;
        const int n = snprintf(text, sizeof text, "%.*f", decimals, value);
        const u32 length = u32(n > 0 ? n : 0) + (raw < 0 ? 1u : 0u);
        if (length > longest) longest = length;
    }
    return longest;
}

void ScopedUnitRange(const StructScope* scope, const StructMember* member, double* lo, double* hi)
{
    s64 a = 0, b = 0;
    OwnRange(member, &a, &b, true);
    const s64 bound = BoundValue(scope, member);
    *lo = double(a + bound);
    *hi = double(b + bound);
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

String LongestNumberText(const StructScope* scope, const StructMember* member)
{
    // NumberFieldLength counts the widest end with its sign and all its decimals; a digit in
    // place of the sign is at least as wide.
    const u32 length = NumberFieldLength(scope, member);
    std::string text;
    while (text.size() + 4 < length) text += '8';
    text += ".888";
    return String(text.c_str());
}
