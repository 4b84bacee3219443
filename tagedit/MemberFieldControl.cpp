#include "tagedit/MemberFieldControl.h"
#include <cstdio>
#include <cstring>
#include "gui/MessageBox.h"
#include "gui/TextBox.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructDef.h"
#include "tagedit/StructEditor.h"
#include "tagedit/StructValues.h"

namespace {

// What a field holds once the user has finished typing: a value, not an empty field or the
// "-" or "." of one half typed.
bool BoxHoldsValue(const TextBox* box)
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

// The field's text box: its focus changes go to the control. Left by the user holding a value
// its element cannot take, it keeps the focus.
class MemberField : public TextBox {
public:
    MemberField(u32 style, MemberFieldControl* owner) : TextBox(style, nullptr), control(owner) {}
    void FocusLost(Window* newFocus, u32 reason) override
    {
        if (control && !control->OnFocusLost(reason)) {
            Window::KeepFocus();
            return;
        }
        TextBox::FocusLost(newFocus, reason);
    }
    FocusAnswer FocusGained(Window* oldFocus, u32 reason) override
    {
        if (control) control->OnFocusGained();
        return TextBox::FocusGained(oldFocus, reason);
    }
    // The editor deletes its controls before its windows: a field losing the keys as its
    // window goes has nothing left to finish.
    void Detach() { control = nullptr; }

private:
    MemberFieldControl* control;
};

// The longest text an integer field may need for its range, and never less than a 32-bit
// value's eleven characters.
u32 IntFieldLength(double lo, double hi)
{
    const u32 a = TextBox::FormatRangeBound(lo).Length(), b = TextBox::FormatRangeBound(hi).Length();
    const u32 longest = a > b ? a : b;
    return longest > 11 ? longest : 11;
}

bool IsIntegerMember(const StructMember* m)
{
    const u32 t = MemberType(m);
    return t == kMemberLong || t == kMemberShort || t == kMemberByte;
}

}  // namespace

MemberFieldControl::MemberFieldControl(StructEditor* e, StructMember* m, u32 i) : MemberControl(e, m, i) {}

MemberFieldControl::~MemberFieldControl()
{
    if (control) static_cast<MemberField*>(control)->Detach();
}

// Integer fields take eleven characters, the whole 32-bit range a shown value is held in, and
// are as wide as the widest value of their member's range.
Window* MemberFieldControl::Build(const TiXmlElement*)
{
    const bool integer = IsIntegerMember(member);
    TextBox* box = new MemberField(integer ? 2 : 3, this);
    box->SetFlags(box->GetFlags() | 0x100);
    box->SetSize(64, box->GetLineHeight() + 4);
    if (integer) {
        double lo = 0, hi = 0;
        ShownValueRange(editor->GetScope(), member, index, &lo, &hi);
        String low = TextBox::FormatRangeBound(lo), high = TextBox::FormatRangeBound(hi);
        box->FitWidthTo(low.Length() > high.Length() ? low.c_str() : high.c_str(), 64);
    } else {
        box->SetMaxLength(NumberFieldLength(editor->GetScope(), member));
        box->FitWidthTo(LongestNumberText(editor->GetScope(), member).c_str(), 64);
    }
    box->textChanged.Connect<&MemberFieldControl::OnTextChanged>(this);
    return box;
}

TextBox* MemberFieldControl::Box() const { return static_cast<TextBox*>(control); }

void MemberFieldControl::FollowRange()
{
    double lo = 0, hi = 0;
    ShownValueRange(editor->GetScope(), member, index, &lo, &hi);
    Box()->SetRange(lo, hi);
    if (Box()->GetKind() == TEXTKIND_INTEGER) Box()->SetMaxLength(IntFieldLength(lo, hi));
}

String MemberFieldControl::StoredText() const
{
    if (Box()->GetKind() != TEXTKIND_INTEGER) return ScopedShownText(editor->GetScope(), member, index);
    char text[32];
    snprintf(text, sizeof text, "%lld", static_cast<long long>(ReadScopedSum(editor->GetScope(), member, index)));
    return String(text);
}

bool MemberFieldControl::HoldsValue() const { return BoxHoldsValue(Box()); }

bool MemberFieldControl::TypedUnits(double* units) const
{
    if (!control || !HoldsValue()) return false;
    double v = 0;
    if (Box()->GetKind() == TEXTKIND_INTEGER) {
        s32 i = 0;
        // Digits past 32 bits are a value too: a bound near a 32-bit end takes the field there.
        if (Box()->GetInt(&i))
            v = i;
        else if (!Box()->ReadTypedValue(&v))
            return false;
        *units = v;
        return true;
    }
    if (!Box()->GetFloat(&v)) return false;
    *units = UnitsForNumber(member, v);
    return true;
}

bool MemberFieldControl::ShowsStoredValue() const
{
    double units = 0;
    return TypedUnits(&units) && units == double(ReadScopedSum(editor->GetScope(), member, index));
}

bool MemberFieldControl::HoldsValueOutOfRange() const
{
    double units = 0;
    return TypedUnits(&units) && !ScopedUnitsInRange(editor->GetScope(), member, units);
}

bool MemberFieldControl::KeptTextStands() const
{
    return pending && ReadScopedRaw(editor->GetScope(), member, index) == heldRaw;
}

void MemberFieldControl::OnPeerTyped(const MemberFieldControl* typed)
{
    if (typed != this && pending && typed->member == member && typed->index == index) ShowStoredValue();
}

void MemberFieldControl::HoldShownValue()
{
    // Text that stands for another value (typed and not stored) must not type back to these
    // bits: the text of the stored value does.
    if (ShowsStoredValue())
        Box()->GetText(&heldText);
    else
        heldText = StoredText();
    heldRaw = ReadScopedRaw(editor->GetScope(), member, index);
    // The lower bound may have changed since: the range follows it.
    FollowRange();
}

void MemberFieldControl::ShowStoredValue()
{
    // Shown without the handler storing it: the text stands for the stored value already.
    showing = 1;
    // Set after the range (and an integer field's length) follow a moved bound, so that the
    // text fits.
    FollowRange();
    Box()->SetText(StoredText().c_str());
    showing = 0;
    pending = 0;
    HoldShownValue();
}

void MemberFieldControl::ShowRecord()
{
    if (!control) return;
    // Text kept for an element that another control has written since stands for nothing the
    // user wants any longer: the newer edit is what is shown, and what a save stores.
    if (pending && !KeptTextStands()) {
        ShowStoredValue();
        return;
    }
    if (pending || ShowsStoredValue()) {
        // Typed text stays; the range it is checked against is the one the record gives now,
        // and its bits held are the element's now, unless the user is at work in the field
        // (the program showed the record again: a save, a collection changed): the edit began
        // from the bits it held when it took the keys, and an emptied field falls back to them.
        if (Box()->IsFocused())
            FollowRange();
        else
            HoldShownValue();
    } else {
        ShowStoredValue();
    }
}

void MemberFieldControl::SnapshotState()
{
    Snapshot k{pending != 0, String(), heldText, heldRaw};
    if (control) Box()->GetText(&k.text);
    snapshots.push_back(k);
}

void MemberFieldControl::EndSnapshot(bool restore)
{
    if (snapshots.empty()) return;
    const Snapshot k = snapshots.back();
    snapshots.pop_back();
    if (!restore || !control || !k.pending) return;
    showing = 1;
    FollowRange();
    Box()->SetText(k.text.c_str());
    showing = 0;
    pending = 1;
    heldText = k.heldText;
    heldRaw = k.heldRaw;
}

void MemberFieldControl::StoreRaw(u32 raw)
{
    editor->StoreChange(this, [this, raw] { WriteScopedRaw(editor->GetScope(), member, raw, index); });
}

void MemberFieldControl::StoreUnits(double units)
{
    // In the range (PutBackHeldValue saw to that): the sum less the bound fits the element.
    const s64 value = s64(units);
    editor->StoreChange(this, [this, value] { editor->WriteValue(member, value, index); });
}

// The text the field held, typed back, stands for the bits it held. Text that is no value
// (yet), or a value the element cannot take (on its way into the range, or past it), holds
// those bits too: what was typed and erased leaves nothing behind, and nothing is stored that
// the field does not show. Neither marks the tag modified when the bits are there already.
bool MemberFieldControl::PutBackHeldValue()
{
    String text;
    Box()->GetText(&text);
    if (HoldsValue() && strcmp(text.c_str(), heldText.c_str()) != 0 && !HoldsValueOutOfRange()) return false;
    StoreRaw(heldRaw);
    return true;
}

void MemberFieldControl::OnTextChanged()
{
    double units = 0;
    if (showing) return;
    if (PutBackHeldValue() || !TypedUnits(&units)) {
        pending = !ShowsStoredValue();
    } else {
        StoreUnits(units);
        pending = 0;
    }
    // Typed into, the field is the newest edit of its element: text kept for the element in
    // other fields gives way, whether this text was stored, was the value stored already, or
    // is kept in its turn.
    editor->ForEachControlInChain([this](MemberControl* l) {
        if (MemberFieldControl* f = l->AsField()) f->OnPeerTyped(this);
    });
}

void MemberFieldControl::RefuseValue()
{
    const String message = Box()->RangeMessage();
    ShowStoredValue();
    WindowSystem::Beep();
    ShowReportBox("Out of Range", message.c_str());
    // The field keeps the focus, in front, with its value selected to be typed over.
    Box()->GetTopLevel()->BringToFront();
    Window::SetFocus(Box(), FOCUS_PROGRAM);
    Box()->SelectAll();
}

bool MemberFieldControl::FinishEdit()
{
    if (!control) return true;
    if (!HoldsValue()) {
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

void MemberFieldControl::OnFocusGained() { HoldShownValue(); }

bool MemberFieldControl::OnFocusLost(u32 reason)
{
    if (!HoldsValue()) {
        ShowStoredValue();
    } else if (!HoldsValueOutOfRange()) {
        // A value typed before its bound moved into reach of it is stored as it is left.
        FinishEdit();
    } else if (reason == FOCUS_CLICK || reason == FOCUS_TAB) {
        RefuseValue();
        return false;
    }
    return true;
}
