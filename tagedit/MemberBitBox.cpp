/*
 * Builds the check box for one bit of a member's element 0 and keeps it in step with the record.
 * ShowRecord tests the bit in the value the field shows, and a click stores the sum with the bit
 * changed through StoreChoice when the scope's range allows it. Otherwise the click flips the
 * element's raw bit when the bound adds nothing, or refuses with a range box.
 */
#include "tagedit/MemberBitBox.h"
#include <tinyxml.h>
#include "gui/Button.h"
#include "gui/MessageBox.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"

// Masking keeps every shift below 32: a bit of 33 becomes bit 1.
MemberBitBox::MemberBitBox(StructEditor* e, StructMember* m, u32 b) : MemberControl(e, m, 0), bit(b & 31) {}

Window* MemberBitBox::Build(const TiXmlElement* item)
{
    CheckBox* box = new CheckBox(nullptr, 0);
    const char* text = item->Attribute("text");
    box->SetTitle(text ? text : "");
    box->SizeToFit();
    box->clicked.Connect<&MemberBitBox::OnCheckChanged>(this);
    return box;
}

void MemberBitBox::ShowRecord()
{
    const u32 value = u32(editor->ReadSigned(member, 0));
    static_cast<CheckBox*>(control)->SetState((value >> bit) & 1 ? BUTTON_ON : BUTTON_NORMAL, 1);
}

void MemberBitBox::OnCheckChanged()
{
    const StructScope* scope = editor->GetScope();
    const s64 shown = ReadScopedSum(scope, member, 0);
    const s64 mask = s64(1) << bit;
    // The new sum is the shown value with only this bit changed.
    const s64 value = static_cast<CheckBox*>(control)->IsChecked() ? (shown | mask) : (shown & ~mask);
    if (ScopedUnitsInRange(scope, member, double(value))) {
        StoreChoice(value, 0);
        return;
    }
    // What the element itself holds, sign-extended as its field reads it: the bound adds the rest.
    const u32 width = member->elementWidth * 8;
    const u32 raw = ReadScopedRaw(scope, member, 0);
    // For example, a 16-bit raw value of 0xFFFF gives 0x7FFF - 0x8000 = -1.
    const s64 own = width >= 32 ? s64(s32(raw)) : s64(raw ^ (1u << (width - 1))) - s64(1u << (width - 1));
    // A bit above the element's width has no raw bit to flip.
    if (shown == own && bit < width) {
        editor->StoreChange(this, [this, scope, raw] { WriteScopedRaw(scope, member, raw ^ (1u << this->bit), 0); });
        ShowRecord();
        return;
    }
    double lo = 0, hi = 0;
    ShownValueRange(scope, member, 0, &lo, &hi);
    // The box goes back to the stored bit before the refusal is reported.
    ShowRecord();
    WindowSystem::Beep();
    ShowReportBox("Out of Range", TextBox::RangeMessageFor(lo, hi).c_str());
}
