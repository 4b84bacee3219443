/*
 * Fills a combo box with the enum member's items, then picks the entry matching the element's
 * stored value, with fallbacks for values no item carries.
 */
#include "tagedit/MemberEnumPicker.h"
#include "gui/ComboBox.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"

MemberEnumPicker::MemberEnumPicker(StructEditor* e, StructMember* m, u32 i) : MemberPicker(e, m, i) {}

Window* MemberEnumPicker::Build(const TiXmlElement*)
{
    ComboBox* combo = NewCombo();
    for (const EnumItem& item : static_cast<const EnumMember*>(member)->items)
        combo->AddItem(u32(item.value), item.text.c_str(), 0);
    combo->SetVisibleRows(16, 1);
    return combo;
}

ListItem* MemberEnumPicker::EntryForRecord() const
{
    ListWindow* list = Combo()->list;
    const s32 value = editor->ReadSigned(member, index);
    // Casting through u32 makes a negative value match the user data AddItem stored for the same
    // item.
    if (ListItem* exact = list->FindItemByUserData(reinterpret_cast<void*>(uintptr_t(u32(value))), nullptr))
        return exact;
    if (value == -1)
        if (ListItem* zero = list->FindItemByUserData(nullptr, nullptr)) return zero;
    // The first entry, not the first one the list's scrolling shows.
    return list->GetFirstItem();
}
