#pragma once
// Member values as the structure editor shows and stores them, without any window: a record
// and the records enclosing it form a scope in which member names are looked up, element
// values are read and written (with the "lower_bound" member added for display), and stored
// values are shown as the shortest texts that type back to them.
#include "foundation/String.h"
#include "foundation/Types.h"

class StructData;
class StructMember;

// A record and the chain of records that enclose it, innermost first. Nested editors edit
// one element of a parent's "substruct" member; names are looked up from the inside out.
struct StructScope {
    StructData* data;
    const StructScope* parent;
};

// The first member of that name in the scope's definition, then in each enclosing one; null
// for a null or empty name.
StructMember* FindScopedMember(const StructScope* scope, const char* name);
// The nearest record of the scope whose definition holds the member object, or null.
StructData* FindHoldingRecord(const StructScope* scope, const StructMember* member);
// The address of element i inside the record that holds the member, or null when no record
// holds it or i is not below the member's count.
u8* ScopedElementPointer(const StructScope* scope, const StructMember* member, u32 i);

// A member's "lower_bound" adds what the bound's own field shows: its element 0 read as its own
// type reads it (zero-extended for the two fraction types, sign-extended otherwise) plus, the
// same way, its own lower bound, and so on. One reading for the shown sum, the range and the
// stored difference, so that what is typed reads back as typed. A lower bound naming no member
// counts as 0; a chain ends at a member already counted, or after 33 members (no sum reaches
// 2^38).
//
// Element i of a 1-, 2- or 4-byte member, sign-extended, plus its lower bound, cut to 32 bits.
// 0 for other widths and for elements outside the member.
s32 ReadScopedSigned(const StructScope* scope, const StructMember* member, u32 i);
// The same with the element zero-extended.
u32 ReadScopedUnsigned(const StructScope* scope, const StructMember* member, u32 i);
// The value element i stands for, as its field shows it: the element as its own type reads it
// plus its lower bound, in 64 bits, never wrapped.
s64 ReadScopedSum(const StructScope* scope, const StructMember* member, u32 i);
// The bits element i holds, without its lower bound (zero-extended); 0 outside the member.
u32 ReadScopedRaw(const StructScope* scope, const StructMember* member, u32 i);
// Stores the low 1, 2 or 4 bytes of raw into element i as they are.
void WriteScopedRaw(const StructScope* scope, const StructMember* member, u32 raw, u32 i);
// Stores value minus what the lower bound adds into element i, keeping the low 1, 2 or 4
// bytes; other widths and elements outside the member store nothing.
void WriteScopedValue(const StructScope* scope, const StructMember* member, s64 value, u32 i);

// What one stored unit of the member shows as (1 for plain integers).
double GetMemberScale(const StructMember* member);
// Rounds a value in single precision: whole units for "angle" and "angular_velocity", three
// decimals otherwise, halves away from zero. Fields do not show it: rounded, many values type
// back as another.
float RoundForDisplay(const StructMember* member, float value);
// The stored units of element i: ReadScopedSum.
double ScopedStoredUnits(const StructScope* scope, const StructMember* member, u32 i);
// The value element i stands for: scale x its stored units, unrounded.
double ScopedDisplayValue(const StructScope* scope, const StructMember* member, u32 i);
// The text a number field shows for element i: ShownNumberText of its stored units.
String ScopedShownText(const StructScope* scope, const StructMember* member, u32 i);
// The stored units a typed number stands for: number / scale rounded to the nearest integer
// (halves up), before any clamping.
double UnitsForNumber(const StructMember* member, double number);
// The most decimals ShownNumberText writes for the member: the fewest with a step below one
// stored unit (1 for plain integers, 5 for the 1/65536 types).
int ShownDecimals(const StructMember* member);
// The shortest text that types back to `units` stored units (UnitsForNumber of the text is
// units): the fewest decimals that do, the one of them nearest units x scale, and ".0" after a
// whole number ("2.0", "-0.002", "0.99998", "20000001.0"). Shown texts change no stored byte
// when typed again.
String ShownNumberText(const StructMember* member, double units);
// Characters a number field of the member needs to show or take, with three decimals or with
// ShownDecimals when that is more, any value its element and every bound of its chain can make
// together: whatever the bounds come to hold, the field takes every value of its range.
u32 NumberFieldLength(const StructScope* scope, const StructMember* member);
// The stored units a field of the member shows: the element's whole range (unsigned for the
// two fraction types) plus what its lower bound adds, unwrapped.
void ScopedUnitRange(const StructScope* scope, const StructMember* member, double* lo, double* hi);
// Whether stored units (a sum with the lower bound, as UnitsForNumber gives for a typed
// number) lie inside ScopedUnitRange, so that the element can hold them exactly.
bool ScopedUnitsInRange(const StructScope* scope, const StructMember* member, double units);
// The values a field of element i shows and takes: ScopedUnitRange; for scaled types the shown
// values of its two ends (ShownNumberText), so that a value typed inside stores one of the
// element's own.
void ShownValueRange(const StructScope* scope, const StructMember* member, u32 i, double* lo, double* hi);
// The longest text a number field of the member takes: NumberFieldLength characters, digits
// around a point.
String LongestNumberText(const StructScope* scope, const StructMember* member);
// Whether the member's values are read unsigned for display.
bool IsUnsignedFraction(const StructMember* member);
