// The structure editor's member controls: one per "item" of a layout, bound to its member
// through a MemberChangeListener.
#include <tinyxml.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "codex/Codex.h"
#include "codex/TagHeader.h"
#include "collection/Collection.h"
#include "collection/Sequence.h"
#include "gui/Button.h"
#include "gui/ComboBox.h"
#include "gui/MessageBox.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "tagedit/MemberChangeListener.h"
#include "tagedit/StructCollections.h"
#include "tagedit/StructData.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"
#include "tagedit/SubStructArrayEdit.h"
#include "tagedit/Table.h"

namespace {

u32 TypeOf(const StructMember* m)
{
    return static_cast<const VornStructMember*>(m)->typeCode;
}

bool IsCoreTagMember(const StructMember* m)
{
    return TypeOf(m) == kMemberTag && static_cast<const TagMember*>(m)->group == FourCC("core");
}

// A non-negative decimal attribute; `fallback` when absent or not a number.
u32 UnsignedAttribute(const TiXmlElement* e, const char* name, u32 fallback)
{
    const char* a = e->Attribute(name);
    if (!a || !*a) return fallback;
    char* end = nullptr;
    const unsigned long v = strtoul(a, &end, 10);
    return (*end || a[0] == '-') ? fallback : u32(v > 0xFFFFFFFFul ? 0xFFFFFFFFul : v);
}

// What a number or integer field holds once the user has finished typing: a value, not an
// empty field or the "-" or "." of one half typed.
bool HoldsValue(const TextBox* box)
{
    String text;
    box->GetText(&text);
    const char* t = text.c_str();
    if (!*t || !strcmp(t, "-") || !strcmp(t, ".") || !strcmp(t, "-.")) return false;
    s32 i = 0;
    double d = 0;
    if (box->GetKind() == TEXTKIND_INTEGER) return box->GetInt(&i) != 0 || box->ReadTypedValue(&d);
    return box->GetFloat(&d) != 0;
}

// A member's number or integer field. Left without a value it shows the stored value again:
// the text box alone would put 0 there, and the listener would store it. Left by the user
// holding a value its element cannot take, it is refused and keeps the focus; moved by the
// program (a box opening over it), it keeps the text for the user to finish, and a save or a
// close refuses it then. Taking the focus starts an edit: what it held then is what its text
// stands for until the text changes.
class MemberField : public TextBox {
public:
    MemberField(u32 style, MemberChangeListener* owner) : TextBox(style, nullptr), listener(owner) {}
    void FocusLost(Window* newFocus, u32 reason) override
    {
        if (!HoldsValue(this)) {
            listener->ShowStoredValue();
        } else if (!listener->HoldsValueOutOfRange()) {
            // A value typed before its bound moved into reach of it is stored as it is left.
            listener->FinishEdit();
        } else if (reason == FOCUS_CLICK || reason == FOCUS_TAB) {
            listener->RefuseValue();
            Window::KeepFocus();
            return;
        }
        TextBox::FocusLost(newFocus, reason);
    }
    FocusAnswer FocusGained(Window* oldFocus, u32 reason) override
    {
        listener->HoldShownValue();
        return TextBox::FocusGained(oldFocus, reason);
    }

private:
    MemberChangeListener* listener;
};

// The longest text an integer field may need for its range, and never less than a 32-bit
// value's eleven characters.
u32 IntFieldLength(double lo, double hi)
{
    const u32 a = TextBox::FormatRangeBound(lo).Length(), b = TextBox::FormatRangeBound(hi).Length();
    const u32 longest = a > b ? a : b;
    return longest > 11 ? longest : 11;
}

}  // namespace

MemberChangeListener::MemberChangeListener(StructEditor* owner, StructMember* m, u32 i, u32 b)
    : member(m), index(i), bit(b), editor(owner)
{
}

void MemberChangeListener::FollowRange()
{
    TextBox* box = static_cast<TextBox*>(control);
    double lo = 0, hi = 0;
    ShownValueRange(editor->GetScope(), member, index, &lo, &hi);
    box->SetRange(lo, hi);
    if (box->GetKind() == TEXTKIND_INTEGER) box->SetMaxLength(IntFieldLength(lo, hi));
}

String MemberChangeListener::StoredText() const
{
    const TextBox* box = static_cast<const TextBox*>(control);
    if (box->GetKind() != TEXTKIND_INTEGER) return ScopedShownText(editor->GetScope(), member, index);
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(ReadScopedSum(editor->GetScope(), member, index)));
    return String(text);
}

bool MemberChangeListener::ShowsStoredValue() const
{
    double units = 0;
    return TypedUnits(&units) && units == double(ReadScopedSum(editor->GetScope(), member, index));
}

void MemberChangeListener::HoldShownValue()
{
    TextBox* box = static_cast<TextBox*>(control);
    if (!box) return;
    // Text that stands for another value (typed and not stored) must not type back to these
    // bits: the text of the stored value does.
    if (ShowsStoredValue())
        box->GetText(&heldText);
    else
        heldText = StoredText();
    heldRaw = ReadScopedRaw(editor->GetScope(), member, index);
    // The lower bound may have changed since: the range follows it.
    FollowRange();
}

bool MemberChangeListener::TypedUnits(double* units) const
{
    const TextBox* box = static_cast<const TextBox*>(control);
    if (!box || !HoldsValue(box)) return false;
    double v = 0;
    if (box->GetKind() == TEXTKIND_INTEGER) {
        s32 i = 0;
        // Digits past 32 bits are a value too: a bound near a 32-bit end takes the field there.
        if (box->GetInt(&i))
            v = i;
        else if (!box->ReadTypedValue(&v))
            return false;
        *units = v;
        return true;
    }
    if (!box->GetFloat(&v)) return false;
    *units = UnitsForNumber(member, v);
    return true;
}

bool MemberChangeListener::HoldsValueOutOfRange() const
{
    double units = 0;
    return TypedUnits(&units) && !ScopedUnitsInRange(editor->GetScope(), member, units);
}

void MemberChangeListener::StoreRaw(u32 raw)
{
    if (ReadScopedRaw(editor->GetScope(), member, index) == raw) return;
    editor->EmitChanged();
    WriteScopedRaw(editor->GetScope(), member, raw, index);
    editor->ShowRecord(this);
}

// The text the field held, typed back, stands for the bits it held. Text that is no value
// (yet), or a value the element cannot take (on its way into the range, or past it), holds
// those bits too: what was typed and erased leaves nothing behind, and nothing is stored that
// the field does not show. Neither marks the tag modified when the bits are there already.
bool MemberChangeListener::StoreHeldValue(TextBox* box)
{
    String text;
    box->GetText(&text);
    if (HoldsValue(box) && strcmp(text.c_str(), heldText.c_str()) != 0 && !HoldsValueOutOfRange()) return false;
    StoreRaw(heldRaw);
    return true;
}

void MemberChangeListener::OnIntChanged()
{
    TextBox* box = static_cast<TextBox*>(control);
    double units = 0;
    if (showing) return;
    if (StoreHeldValue(box) || !TypedUnits(&units)) {
        pending = !ShowsStoredValue();
    } else {
        StoreUnits(units);
        pending = 0;
    }
    // Typed into, the field is the newest edit of its element: text kept for the element in
    // other fields gives way, whether this text was stored, was the value stored already, or
    // is kept in its turn.
    editor->DropKeptTexts(this);
}

// TypedUnits reads either kind of field: a number field stores as an integer one does.
void MemberChangeListener::OnNumberChanged() { OnIntChanged(); }

void MemberChangeListener::StoreUnits(double units)
{
    // In the range (StoreHeldValue saw to that): the sum less the bound fits the element.
    const s64 value = s64(units);
    if (ReadScopedSum(editor->GetScope(), member, index) == value) return;
    editor->EmitChanged();
    editor->WriteValue(member, value, index);
    editor->ShowRecord(this);
}

void MemberChangeListener::RefuseValue()
{
    TextBox* box = static_cast<TextBox*>(control);
    if (!box) return;
    const String message = box->RangeMessage();
    ShowStoredValue();
    WindowSystem::Beep();
    ShowReportBox("Out of Range", message.c_str());
    // The field keeps the focus, in front, with its value selected to be typed over.
    box->GetTopLevel()->BringToFront();
    Window::SetFocus(box, FOCUS_PROGRAM);
    box->SelectAll();
}

bool MemberChangeListener::FinishEdit()
{
    if (!IsField() || !control) return true;
    if (!HoldsValue(static_cast<TextBox*>(control))) {
        if (!ShowsStoredValue()) ShowStoredValue();
        return true;
    }
    if (HoldsValueOutOfRange()) {
        RefuseValue();
        return false;
    }
    if (ShowsStoredValue()) {
        pending = 0;
        return true;
    }
    // A value the user typed and that was not stored (its bound has moved into reach since) is
    // what the field shows: that is what is kept. Any other text is the record's older value.
    double units = 0;
    if (pending && TypedUnits(&units))
        StoreUnits(units);
    else
        ShowStoredValue();
    pending = 0;
    return true;
}

void MemberChangeListener::ShowStoredValue()
{
    TextBox* box = static_cast<TextBox*>(control);
    if (!box) return;
    // Shown without the handlers storing it: the text stands for the stored value already.
    showing = 1;
    // Set after the range (and an integer field's length) follow a moved bound, so that the
    // text fits.
    FollowRange();
    box->SetText(StoredText().c_str());
    showing = 0;
    pending = 0;
    HoldShownValue();
}

namespace {

// An enum picker shows the entry of the value; a stored -1 that no entry carries shows the
// entry of 0, any other value the first entry.
void ShowEnumValue(ComboBox* combo, const EnumMember* e, s32 value)
{
    bool found = false;
    for (const EnumItem& item : e->items) found = found || item.value == value;
    if (found)
        combo->SelectByData(u32(value));
    else if (value == -1)
        combo->SelectByData(0);
    else if (combo->GetTopItem())
        combo->SelectItem(combo->GetTopItem());
}

// A tag or sequence picker shows the entry of the value, or its "<no ...>" entry (-1) when
// none carries it: the entry shown before stands for nothing the record holds.
void ShowEntryOrNone(ComboBox* combo, u32 value)
{
    if (combo->GetSelectedData() != value) combo->SelectByData(value);
    if (combo->GetSelectedData() != value) combo->SelectByData(0xFFFFFFFF);
}

}  // namespace

void MemberChangeListener::ShowField()
{
    // Text kept for an element that another control (a second field, a bit box, a nested
    // editor, an array) has written since stands for nothing the user wants any longer: the
    // newer edit is what is shown, and what a save stores.
    if (pending && ReadScopedRaw(editor->GetScope(), member, index) != heldRaw) {
        ShowStoredValue();
        return;
    }
    if (pending || ShowsStoredValue()) {
        // Typed text stays; the range it is checked against is the one the record gives now,
        // and its bits held are the element's now.
        HoldShownValue();
    } else {
        ShowStoredValue();
    }
}

// A bit box stands for a bit of the value its member shows (with its lower bound), as its
// clicks store it.
void MemberChangeListener::ShowBit()
{
    const u32 value = u32(editor->ReadSigned(member, 0));
    static_cast<CheckBox*>(control)->SetState((value >> (bit & 31)) & 1 ? BUTTON_ON : BUTTON_NORMAL, 1);
}

void MemberChangeListener::ShowSequences()
{
    ComboBox* combo = static_cast<ComboBox*>(control);
    if (sequences.Follow(editor, tagMember)) {
        combo->Clear();
        FillSequenceCombo(combo, sequences.Get());
    }
    // A stored 0xFFFF reads as -1 and picks "<no sequence>".
    ShowEntryOrNone(combo, u32(editor->ReadSigned(member, index)));
}

void MemberChangeListener::ShowRecord()
{
    if (!control || !member) return;
    switch (kind) {
    case kControlIntField:
    case kControlNumberField:
        ShowField();
        break;
    case kControlBitBox:
        ShowBit();
        break;
    case kControlEnumPicker:
        ShowEnumValue(static_cast<ComboBox*>(control), static_cast<const EnumMember*>(member),
                      editor->ReadSigned(member, index));
        break;
    case kControlTagPicker:
        ShowEntryOrNone(static_cast<ComboBox*>(control), ReadScopedRaw(editor->GetScope(), member, index));
        break;
    case kControlSequencePicker:
        ShowSequences();
        break;
    case kControlSubStructArray:
        static_cast<SubStructArrayEdit*>(control)->ShowRecord();
        break;
    case kControlNone:
    case kControlSubStructButton:
        break;
    }
}

void StructEditor::ShowRecord(const MemberChangeListener* except)
{
    // A nested editor may edit members of the records enclosing it: their controls follow.
    for (StructEditor* e = this; e; e = e->parentEditor)
        for (MemberChangeListener* l : e->listeners)
            if (l != except) l->ShowRecord();
}

void StructEditor::DropKeptTexts(const MemberChangeListener* typed)
{
    for (StructEditor* e = this; e; e = e->parentEditor)
        for (MemberChangeListener* l : e->listeners)
            if (l != typed && l->pending && l->member == typed->member && l->index == typed->index) l->ShowStoredValue();
}

bool StructEditor::FinishEditing()
{
    for (MemberChangeListener* l : listeners)
        if (!l->FinishEdit()) return false;
    return true;
}

bool StructEditor::FinishSubDialog(const Table* table)
{
    for (MemberChangeListener* l : listeners)
        if (l->control && table->Contains(l->control) && !l->FinishEdit()) return false;
    return true;
}

// A value the element cannot take as chosen (a bit past its width, set by the lower bound or
// by the sign) stores what it can; the control then shows what the record holds, and the tag is
// marked changed only when a byte is.
void MemberChangeListener::StoreChoice(s32 value, u32 i)
{
    const u32 before = ReadScopedRaw(editor->GetScope(), member, i);
    editor->WriteValue(member, value, i);
    if (ReadScopedRaw(editor->GetScope(), member, i) != before) {
        editor->EmitChanged();
        editor->ShowRecord(this);
    }
    ShowRecord();
}

void MemberChangeListener::OnCheckChanged()
{
    u32 value = u32(editor->ReadSigned(member, 0));
    const u32 mask = 1u << (bit & 31);
    if (static_cast<CheckBox*>(control)->IsChecked())
        value |= mask;
    else
        value &= ~mask;
    StoreChoice(s32(value), 0);
}

void MemberChangeListener::OnComboChanged(ListItem*, u32 data)
{
    StoreChoice(s32(data), index);
}

void MemberChangeListener::OnTagComboChanged(ListItem*, u32 data)
{
    // The sequences a tag choice resets change only with the tag.
    const u32 before = ReadScopedRaw(editor->GetScope(), member, index);
    editor->OnTagChanged(this, data);
    if (ReadScopedRaw(editor->GetScope(), member, index) != before) editor->EmitChanged();
}

void MemberChangeListener::OnSubStructButton()
{
    u8* element = editor->GetElementData(member, 0);
    if (!element) return;
    if (OpenSubStructEditor(member->nested, editor, element, control->GetTitle())) editor->EmitChanged();
    // OK kept the nested edits and Cancel took them back: either way the record has moved.
    editor->ShowRecord(nullptr);
}

Window* StructEditor::CreateItemWidget(const TiXmlElement* element)
{
    StructMember* member = FindMember(element->Attribute("target"));
    const u32 index = UnsignedAttribute(element, "index", 0);
    const bool hasBit = element->Attribute("bit") != nullptr;
    const u32 bit = UnsignedAttribute(element, "bit", 0);
    MemberChangeListener* listener = new MemberChangeListener(this, member, index, bit);
    listeners.Push(listener);
    if (!member) return nullptr;
    const u32 type = TypeOf(member);
    if (type == kMemberPadding || type == kMemberColor) return nullptr;
    // An element the member does not have gets no control (bit boxes always show element 0).
    if (!(hasBit && (type == kMemberLong || type == kMemberShort || type == kMemberByte)) && index >= member->count &&
        !(type == kMemberSubstruct))
        return nullptr;
    Window* control = nullptr;
    switch (type) {
    case kMemberSubstruct:
        control = CreateSubStructWidget(element, listener);
        break;
    case kMemberTag:
        control = CreateTagCombo(listener);
        break;
    case kMemberLong:
    case kMemberShort:
    case kMemberByte:
        control = hasBit ? CreateBitCheckBox(element, listener) : CreateIntField(listener);
        break;
    case kMemberShortEnum:
    case kMemberByteEnum:
        control = CreateEnumCombo(listener);
        break;
    case kMemberSequenceIndex:
        control = CreateSequenceCombo(element, listener);
        break;
    default:
        control = CreateNumberField(listener);
        break;
    }
    listener->control = control;
    if (!control) listener->kind = kControlNone;
    // Built, the control is shown as it is shown after every change.
    listener->ShowRecord();
    return control;
}

// Integer fields take eleven characters, the whole 32-bit range a shown value is held in, and
// are as wide as the widest value of their member's range.
Window* StructEditor::CreateIntField(MemberChangeListener* listener)
{
    TextBox* box = new MemberField(2, listener);
    box->SetFlags(box->GetFlags() | 0x100);
    box->SetSize(64, box->GetLineHeight() + 4);
    listener->kind = kControlIntField;
    double lo = 0, hi = 0;
    ShownValueRange(GetScope(), listener->member, listener->index, &lo, &hi);
    String low = TextBox::FormatRangeBound(lo), high = TextBox::FormatRangeBound(hi);
    box->FitWidthTo(low.Length() > high.Length() ? low.c_str() : high.c_str(), 64);
    box->textChanged.Connect<&MemberChangeListener::OnIntChanged>(listener);
    return box;
}

Window* StructEditor::CreateNumberField(MemberChangeListener* listener)
{
    TextBox* box = new MemberField(3, listener);
    box->SetFlags(box->GetFlags() | 0x100);
    box->SetSize(64, box->GetLineHeight() + 4);
    box->SetMaxLength(NumberFieldLength(GetScope(), listener->member));
    box->FitWidthTo(LongestNumberText(GetScope(), listener->member).c_str(), 64);
    listener->kind = kControlNumberField;
    box->textChanged.Connect<&MemberChangeListener::OnNumberChanged>(listener);
    return box;
}

Window* StructEditor::CreateBitCheckBox(const TiXmlElement* element, MemberChangeListener* listener)
{
    CheckBox* box = new CheckBox(nullptr, 0);
    const char* text = element->Attribute("text");
    box->SetTitle(text ? text : "");
    box->SizeToFit();
    listener->kind = kControlBitBox;
    box->clicked.Connect<&MemberChangeListener::OnCheckChanged>(listener);
    return box;
}

Window* StructEditor::CreateEnumCombo(MemberChangeListener* listener)
{
    ComboBox* combo = new ComboBox(nullptr, COMBO_EDITABLE);
    const EnumMember* e = static_cast<const EnumMember*>(listener->member);
    for (const EnumItem& item : e->items) combo->AddItem(u32(item.value), item.text.c_str(), 0);
    if (combo->GetTopItem()) combo->SelectItem(combo->GetTopItem());
    combo->SetVisibleRows(16, 1);
    listener->kind = kControlEnumPicker;
    combo->selectionChanged.Connect<&MemberChangeListener::OnComboChanged>(listener);
    return combo;
}

void FillTagCombo(ComboBox* combo, u32 group)
{
    DynArray<TagEntry*> tags = {};
    ListGroupTags(group, &tags);
    for (TagEntry* t : tags) {
        if (!TagExists(t)) continue;
        TagHeader h;
        GetTagHeader(t, &h);
        combo->AddItem(t->tag, h.name, 0);
    }
    tags.Free();
    combo->SortItems();
    combo->SelectItem(combo->AddItem(0xFFFFFFFF, "<no tag>", 1));
    combo->SetVisibleRows(16, 1);
}

Window* StructEditor::CreateTagCombo(MemberChangeListener* listener)
{
    ComboBox* combo = new ComboBox(nullptr, COMBO_EDITABLE);
    FillTagCombo(combo, static_cast<const TagMember*>(listener->member)->group);
    listener->kind = kControlTagPicker;
    combo->selectionChanged.Connect<&MemberChangeListener::OnTagComboChanged>(listener);
    return combo;
}

void FillSequenceCombo(ComboBox* combo, const Collection* collection)
{
    if (collection) {
        for (u32 i = 0; i < collection->GetSequenceCount(); ++i) {
            const Sequence* s = collection->GetSequence(i);
            if (s) combo->AddItem(i, s->name, 0);
        }
        combo->SortItems();
    }
    combo->SelectItem(combo->AddItem(0xFFFFFFFF, "<no sequence>", 1));
    combo->SetVisibleRows(16, 1);
}

Collection* StructEditor::LoadReferencedCollection(const StructMember* member, u32 i, u32* heldId, bool* held)
{
    *held = false;
    if (!member) return nullptr;
    u32 id = u32(ReadSigned(member, i));
    if (IsCoreTagMember(member)) id = ResolveCoreCollection(id);
    Collection* c = AcquireCollection(id);
    // A tag that was found but could not be read holds a reference too: record it so that it
    // is given back.
    if (IsCollectionCached(id)) {
        AddCollectionReference(id);
        *heldId = id;
        *held = true;
    }
    return c;
}

// The picker is filled by its first showing: its collection follows the selecting member.
Window* StructEditor::CreateSequenceCombo(const TiXmlElement* element, MemberChangeListener* listener)
{
    listener->tagMember = FindMember(element->Attribute("tag"));
    listener->kind = kControlSequencePicker;
    ComboBox* combo = new ComboBox(nullptr, COMBO_EDITABLE);
    combo->selectionChanged.Connect<&MemberChangeListener::OnComboChanged>(listener);
    return combo;
}

void StructEditor::OnTagChanged(MemberChangeListener* listener, u32 newId)
{
    StructMember* member = listener->member;
    WriteValue(member, s32(newId), listener->index);
    // The pickers that list the member's collection, in this editor and in those enclosing it
    // (a nested editor may edit its parent's collection), list the new one; each sequence they
    // name is reset, since its index means another sequence there. A tag that gives no
    // collection, or the one listed already (another element of the member, another tag naming
    // it), keeps the sequences stored.
    for (StructEditor* e = this; e; e = e->parentEditor) {
        for (MemberChangeListener* l : e->listeners) {
            if (l->kind != kControlSequencePicker || l->tagMember != member || !l->control) continue;
            // Compared by address only: the picker takes the new reference before it gives up
            // the old one, so two collections it lists in turn are never at one address.
            const Collection* before = l->sequences.Get();
            l->ShowRecord();
            if (l->sequences.Get() && l->sequences.Get() != before) e->WriteValue(l->member, -1, l->index);
        }
    }
    ShowRecord(listener);
}

Window* StructEditor::CreateSubStructWidget(const TiXmlElement* element, MemberChangeListener* listener)
{
    StructMember* member = listener->member;
    if (!member->nested) return nullptr;
    StructMember* runtimeCount = FindMember(static_cast<VornStructMember*>(member)->runtimeCount);
    if (member->count == 1 && !runtimeCount) {
        Button* button = new Button(nullptr, 0);
        const char* text = element->Attribute("text");
        button->SetTitle(text ? text : "");
        button->SizeToFit();
        button->clicked.Connect<&MemberChangeListener::OnSubStructButton>(listener);
        listener->kind = kControlSubStructButton;
        return button;
    }
    listener->kind = kControlSubStructArray;
    return new SubStructArrayEdit(this, member, runtimeCount, element->Attribute("text_target"));
}
