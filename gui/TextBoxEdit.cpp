// TextBox editing: validation, insertion and deletion, the numeric check, the undoable forms
// with their TextBoxAction, and the clipboard.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/TextBox.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"
#include "platform/Clipboard.h"

// Validation.

int TextBox::ValidateInput(const char* text) const
{
    // A multi-line box takes any text at any length. Every other kind refuses CR, LF and tab, then
    // checks each character against the kind and the total against maxLength.
    if (kind == TEXTKIND_MULTILINE) return 1;
    u64 length = 0;
    for (const char* c = text; *c; ++c, ++length) {
        u8 ch = u8(*c);
        if (ch == 13 || ch == 10 || ch == 9) return 0;
        // The minus passes only as the first character of the inserted text, wherever the cursor
        // is: "-12" passes and "1-2" is refused.
        if (kind == TEXTKIND_INTEGER && !(ch >= '0' && ch <= '9') && !(ch == '-' && c == text)) return 0;
        // Digits, minus and point pass anywhere and in any number. Whether the result parses is
        // left to CheckNumericInput.
        if (kind == TEXTKIND_NUMBER && !strchr("01234567890-.", ch)) return 0;
    }
    // The selection goes before the text comes in, so it does not count against the limit.
    u64 current = firstParagraph->Length();
    // Only a selection within one paragraph is subtracted. Example: maxLength 5 and "12345" with
    // "34" selected gives current 3, so inserting "67" makes 5 and passes.
    if (HasSelection()) {
        TextPosition s, e;
        GetSelection(&s, &e);
        if (s.paragraph == e.paragraph) current -= e.character - s.character;
    }
    // The sum is u64, so a very long text cannot wrap the comparison.
    return current + length <= maxLength;
}

void TextBox::NoteRefusedLength(const char* text)
{
    // Only typed input to a range box gets a message; a text refused during SetText gets the beep
    // alone.
    if (!hasRange || settingText) return;
    for (const char* c = text; *c; ++c) {
        const u8 ch = u8(*c);
        // A character the kind refuses is the reason for the refusal, not the length, so no
        // message is noted.
        if (kind == TEXTKIND_INTEGER && !(ch >= '0' && ch <= '9') && !(ch == '-' && c == text)) return;
        if (kind == TEXTKIND_NUMBER && !strchr("0123456789-.", ch)) return;
    }
    // The text the box would hold: the selection (within one paragraph) replaced.
    String whole;
    GetText(&whole);
    std::string result = whole.c_str();
    // Without a selection the text would go in at the cursor, so the replaced span is empty.
    u32 from = cursor.character, to = cursor.character;
    if (HasSelection()) {
        TextPosition s, e;
        GetSelection(&s, &e);
        if (s.paragraph != e.paragraph) return;
        from = s.character;
        to = e.character;
    }
    // Positions that fall outside the joined text note nothing.
    if (from > result.size() || to > result.size() || from > to) return;
    // Example: "99" with the cursor at 2, "9" typed, maxLength 2. Range 0..100 makes "999", which
    // is over 100, so rangeRefused; with range 0..1000 it is lengthRefused.
    result.replace(from, to - from, text);
    char* end = nullptr;
    const double v = strtod(result.c_str(), &end);
    // A result that does not parse whole, such as "-" or "1.2.3", notes nothing.
    if (end == result.c_str() || *end) return;
    if (v < rangeLo || v > rangeHi)
        rangeRefused = 1;
    else
        lengthRefused = 1;
}

// Numeric state.

void TextBox::SaveNumericState()
{
    // While a restore runs the saved state is kept, so the insertions the restore makes cannot
    // overwrite it.
    if (restoring || (kind != TEXTKIND_INTEGER && kind != TEXTKIND_NUMBER)) return;
    GetText(&savedText);
    // Stored as paragraph and character indices, so they still apply after the paragraphs are
    // rebuilt.
    savedCursor[0] = cursor.paragraph->index;
    savedCursor[1] = cursor.character;
    savedAnchor[0] = anchor.paragraph->index;
    savedAnchor[1] = anchor.character;
}

int TextBox::CheckNumericInput()
{
    // Cleared first so callers such as TextBoxAction::Do read the result of this check only.
    restored = 0;
    if (restoring || (kind != TEXTKIND_INTEGER && kind != TEXTKIND_NUMBER)) return 1;
    s32 i = 0;
    double d = 0.0;
    // reads means the text parses under the kind's own reader: GetInt for 32-bit integers,
    // GetFloat for numbers.
    bool reads = kind == TEXTKIND_INTEGER ? GetInt(&i) != 0 : GetFloat(&d) != 0;
    bool outside = false;
    double typed = 0.0;
    const bool hasValue = ReadTypedValue(&typed);
    // The program's own values are shown as they are; only what is typed is held to the range.
    if (hasRange && !settingText && hasValue)
        outside = typed > (rangeHi > 0.0 ? rangeHi : 0.0) || typed < (rangeLo < 0.0 ? rangeLo : 0.0);
    // Whole numbers past 32 bits read when the range reaches them (a field showing a sum with
    // a bound near a 32-bit end); the check above has kept them within it.
    if (!reads && kind == TEXTKIND_INTEGER && hasRange && hasValue) reads = true;
    // Example with range 10..20: 5 stays (between 0 and lo), 25 is above max(20, 0) and -1 is
    // below min(10, 0). With range -5..-1, typing 3 is already above max(-1, 0).
    if (reads && !outside) return 1;
    // Only a range failure queues the message; a text that merely fails to parse gets the beep
    // alone.
    if (outside) rangeRefused = 1;
    WindowSystem::Beep();
    // The text goes back to what it was: that is no change to report.
    u32 wasChanged = changed;
    // restoring makes SaveNumericState and this check return at once, so the restore neither
    // overwrites the saved state nor checks itself again.
    restoring = 1;
    String text(savedText);
    SetTextInternal(text);
    // The cursor and anchor are set after the text is back, so they land in its paragraphs.
    SetCursorAt(savedCursor[0], savedCursor[1]);
    SetAnchorAt(savedAnchor[0], savedAnchor[1]);
    restoring = 0;
    changed = wasChanged;
    restored = 1;
    ScrollToCursor();
    Invalidate(0);
    // 0 tells InsertText and TextBoxAction that the edit did not stand.
    return 0;
}

bool TextBox::ReadTypedValue(double* out) const
{
    String text;
    GetText(&text);
    const char* t = text.c_str();
    // A leading minus is skipped for the first-character test.
    const char* p = *t == '-' ? t + 1 : t;
    // Digits of an integer box past 32 bits are a value too, only one that is out of range.
    if (kind == TEXTKIND_INTEGER && !(*p >= '0' && *p <= '9')) return false;
    // A number box needs a digit, or a point followed by a digit: ".5" reads, while "." and "-."
    // do not.
    if (kind == TEXTKIND_NUMBER && !((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9')))
        return false;
    char* end = nullptr;
    const double v = strtod(t, &end);
    // The whole text must parse, so "1-2" is refused.
    if (end == t || *end) return false;
    *out = v;
    return true;
}

void TextBox::SetRange(double lo, double hi)
{
    // The ends are stored anyway, but hasRange is set only for numeric kinds with lo <= hi.
    hasRange = (kind == TEXTKIND_INTEGER || kind == TEXTKIND_NUMBER) && lo <= hi;
    rangeLo = lo;
    rangeHi = hi;
}

String TextBox::FormatRangeBound(double value)
{
    char text[64];
    // Fixed notation with six decimals, so no exponent appears: 1e20 prints as its digits.
    snprintf(text, sizeof text, "%.6f", value);
    if (char* point = strchr(text, '.')) {
        size_t length = strlen(text);
        // Trailing zeros are trimmed, then the point, and the loop stops at the point: "2.500000"
        // becomes "2.5", "10.000000" becomes "10".
        while (length > size_t(point - text) && (text[length - 1] == '0' || text[length - 1] == '.')) {
            const bool wasPoint = text[length - 1] == '.';
            text[--length] = 0;
            if (wasPoint) break;
        }
    }
    // A small negative such as -0.0000001 rounds to "-0.000000", which trims to "-0".
    if (!strcmp(text, "-0")) return String("0");
    return String(text);
}

String TextBox::RangeMessage() const
{
    return RangeMessageFor(rangeLo, rangeHi);
}

String TextBox::RangeMessageFor(double lo, double hi)
{
    std::string ends[2] = {FormatRangeBound(lo).c_str(), FormatRangeBound(hi).c_str()};
    // Two ends with a fraction show as many decimals, so that neither reads as the rounder one.
    const size_t points[2] = {ends[0].find('.'), ends[1].find('.')};
    if (points[0] != std::string::npos && points[1] != std::string::npos) {
        // The decimal counts include the point. Example: "-1.52588" (6) and "-0.5259" (5) pad the
        // second to "-0.52590".
        const size_t decimals[2] = {ends[0].size() - points[0], ends[1].size() - points[1]};
        for (int k = 0; k < 2; ++k)
            if (decimals[k] < decimals[1 - k]) ends[k].append(decimals[1 - k] - decimals[k], '0');
    }
    char text[160];
    snprintf(text, sizeof text, "Enter a number from %s to %s.", ends[0].c_str(), ends[1].c_str());
    return String(text);
}

void TextBox::ReportRefusedRange()
{
    if (rangeRefused) {
        // The range message takes precedence. Both flags are cleared before the modal box opens,
        // since the box may be gone when it returns.
        rangeRefused = lengthRefused = 0;
        String message = RangeMessage();
        ShowReportBox("Out of Range", message.c_str());
    } else if (lengthRefused) {
        lengthRefused = 0;
        char message[64];
        snprintf(message, sizeof message, "Enter at most %u characters.", maxLength);
        ShowReportBox("Too Long", message);
    }
}

// Plain editing.

void TextBox::InsertRun(const char* text, u32 length)
{
    // Empty runs between line breaks leave the cursor and anchor untouched.
    if (!length) return;
    TextParagraph* p = cursor.paragraph;
    // The gap opens at or before the counted terminating zero, so the zero stays last.
    char* gap = p->text.InsertGap(cursor.character, length);
    memcpy(gap, text, length);
    cursor.character += length;
    // The wrapped line and x of the cursor stay stale until UpdatePosition runs after layout.
    anchor = cursor;
}

int TextBox::InsertText(const char* text)
{
    if (!text) text = "";
    restored = 0;
    // Checked before anything changes: a refused text leaves the selection in place.
    if (!ValidateInput(text)) {
        NoteRefusedLength(text);
        WindowSystem::Beep();
        return 0;
    }
    // Inside the batch, the deletions and splits put off layout, scrolling and the numeric check.
    // The outer value is put back, so a nested call leaves all of that to the outermost caller.
    u32 outer = batch;
    batch = 1;
    // Saved here because DeleteSelection skips its own save inside a batch.
    SaveNumericState();
    DeleteSelection();
    const char* run = text;
    // Runs end at CR, LF or the zero. For example, "a\r\nb\nc" inserts "a", "b" and "c" with two
    // splits, since CR LF counts as one break.
    for (const char* c = text;; ++c) {
        if (*c && *c != 13 && *c != 10) continue;
        InsertRun(run, u32(c - run));
        if (!*c) break;
        if (*c == 13 && c[1] == 10) ++c;
        SplitParagraph();
        run = c + 1;
    }
    batch = outer;
    // Inside an outer batch the caller does the wrap, layout and check.
    if (batch) return 1;
    WrapParagraph(cursor.paragraph, 1);
    Relayout();
    UpdatePosition(&cursor);
    anchor = cursor;
    ScrollToCursor();
    // When the check restores the text, changed keeps the value it had.
    if (!CheckNumericInput()) return 0;
    changed = 1;
    return 1;
}

void TextBox::SplitParagraph()
{
    TextParagraph* p = cursor.paragraph;
    u32 at = cursor.character;
    u32 rest = p->Length() - at;
    // calloc zeroes the paragraph, so its pointers and arrays start empty.
    TextParagraph* q = static_cast<TextParagraph*>(calloc(1, sizeof(TextParagraph)));
    if (!q) {
        fprintf(stderr, "Tavik: out of memory (text paragraph)\n");
        abort();
    }
    q->text.ResizeRaw(rest + 1);
    // The copy takes the tail and the terminator. Example: "hello" split at 2 gives q "llo" and
    // leaves p "he".
    memcpy(q->text.data, p->text.data + at, rest + 1);
    p->text.ResizeRaw(at + 1);
    p->text.data[at] = 0;
    q->previous = p;
    q->next = p->next;
    if (p->next) p->next->previous = q;
    else lastParagraph = q;
    p->next = q;
    ++paragraphCount;
    // Only q is numbered here; its followers are renumbered later through NoteRenumberFrom.
    q->index = p->index + 1;
    q->firstLine = p->firstLine + p->lines.count;
    NoteRenumberFrom(p);
    WrapParagraph(p, 0);
    WrapParagraph(q, 1);
    cursor = TextPosition{q, 0, 0, 0};
    anchor = cursor;
    if (!batch) {
        Relayout();
        ScrollToCursor();
        changed = 1;
    }
}

void TextBox::JoinText(TextParagraph* into, u32 at, const TextParagraph* from, u32 fromCharacter)
{
    // into's own text from at on is dropped. Example: "abcd" at 2 joined with "xyz" from 1 gives
    // "abyz".
    u32 tail = from->Length() - fromCharacter;
    into->text.ResizeRaw(at + tail + 1);
    memcpy(into->text.data + at, from->text.data + fromCharacter, tail + 1);
}

void TextBox::FinishDeletion(TextParagraph* p)
{
    // Collapsed first, so an early return inside a batch leaves no selection either.
    anchor = cursor;
    WrapParagraph(p, 1);
    if (batch) return;
    Relayout();
    UpdatePosition(&cursor);
    anchor = cursor;
    ScrollToCursor();
    if (CheckNumericInput()) changed = 1;
}

void TextBox::DeleteSelection()
{
    if (!HasSelection()) return;
    // Inside a batch, InsertText has already saved the state.
    if (!batch) SaveNumericState();
    TextPosition s, e;
    GetSelection(&s, &e);
    TextParagraph* p = s.paragraph;
    if (p == e.paragraph) {
        p->text.RemoveRange(s.character, e.character - s.character);
    } else {
        TextParagraph* end = e.paragraph;
        // end's tail is copied into p before end and the paragraphs between are removed.
        JoinText(p, s.character, end, e.character);
        while (p->next != end) RemoveParagraph(p->next);
        RemoveParagraph(end);
    }
    // The line and x are recomputed by UpdatePosition in FinishDeletion once outside a batch.
    cursor = TextPosition{p, 0, s.character, 0};
    FinishDeletion(p);
}

s32 TextBox::DeleteCharBackward()
{
    if (HasSelection()) {
        DeleteSelection();
        return -1;
    }
    TextParagraph* p = cursor.paragraph;
    s32 answer;
    if (!batch) SaveNumericState();
    if (cursor.character > 0) {
        // Read as u8, so characters above 127 give positive codes and never -1.
        answer = u8(p->text.data[cursor.character - 1]);
        p->text.RemoveRange(cursor.character - 1, 1);
        --cursor.character;
    } else if (p->previous) {
        TextParagraph* prev = p->previous;
        u32 at = prev->Length();
        JoinText(prev, at, p, 0);
        RemoveParagraph(p);
        p = prev;
        cursor = TextPosition{p, 0, at, 0};
        answer = 10;
    } else {
        return -1;
    }
    FinishDeletion(p);
    return answer;
}

s32 TextBox::DeleteCharForward()
{
    if (HasSelection()) {
        DeleteSelection();
        return -1;
    }
    TextParagraph* p = cursor.paragraph;
    s32 answer;
    if (!batch) SaveNumericState();
    // At the end of a paragraph, the next one is pulled up and the cursor stays where it is.
    if (cursor.character < p->Length()) {
        answer = u8(p->text.data[cursor.character]);
        p->text.RemoveRange(cursor.character, 1);
    } else if (p->next) {
        TextParagraph* next = p->next;
        JoinText(p, p->Length(), next, 0);
        RemoveParagraph(next);
        answer = 10;
    } else {
        return -1;
    }
    FinishDeletion(p);
    return answer;
}

// Undoable editing.

void TextBox::TypeChar(u8 c)
{
    if (!editable) return;
    // A character the font's set cannot show arrives as 0: refuse it like any other
    // invalid input instead of letting it replace the selection with nothing.
    if (c == 0) {
        WindowSystem::Beep();
        return;
    }
    // With undo the edit goes through a TYPED action, which also records the selection the
    // character replaces.
    if (undo) {
        history.Push(new TextBoxAction(this, TextBoxAction::TYPED, c, nullptr), 0);
    } else {
        char s[2] = {char(c), 0};
        InsertText(s);
    }
}

void TextBox::InsertTextUndoable(const char* text)
{
    if (!editable) return;
    if (undo) history.Push(new TextBoxAction(this, TextBoxAction::INSERTED, 0, text), 0);
    else InsertText(text);
}

void TextBox::Backspace()
{
    if (!editable) return;
    // A selection is removed as one deletion, not one character at a time.
    if (HasSelection()) DeleteSelectionUndoable();
    else if (undo) history.Push(new TextBoxAction(this, TextBoxAction::DELETED_BACKWARD, 0, nullptr), 0);
    else DeleteCharBackward();
}

void TextBox::DeleteForward()
{
    if (!editable) return;
    if (HasSelection()) DeleteSelectionUndoable();
    else if (undo) history.Push(new TextBoxAction(this, TextBoxAction::DELETED_FORWARD, 0, nullptr), 0);
    else DeleteCharForward();
}

void TextBox::DeleteSelectionUndoable()
{
    if (!editable) return;
    if (undo) history.Push(new TextBoxAction(this, TextBoxAction::DELETED_SELECTION, 0, nullptr), 0);
    else DeleteSelection();
    EmitIfChanged();
}

// Clipboard.

void TextBox::Copy()
{
    // An empty selection leaves the clipboard as it is.
    if (!HasSelection()) return;
    String text;
    GetSelectedText(&text);
    ClipboardSetText(text.c_str());
}

void TextBox::Cut()
{
    Copy();
    // Copy runs even in a read-only box; only the deletion needs editable.
    if (editable) DeleteSelectionUndoable();
}

void TextBox::Paste()
{
    if (!editable) return;
    String text;
    // Nothing is inserted when the clipboard holds no text.
    if (ClipboardGetText(&text)) InsertTextUndoable(text.c_str());
    EmitIfChanged();
}

// TextBoxAction.

namespace {
// Indices are stored, not pointers, so they still apply after the paragraphs are rebuilt.
void StoreSelection(const TextBox* box, u32* out)
{
    const TextPosition& c = box->GetCursor();
    const TextPosition& a = box->GetAnchor();
    out[0] = c.paragraph->index;
    out[1] = c.character;
    out[2] = a.paragraph->index;
    out[3] = a.character;
}

void RestoreSelection(TextBox* box, const u32* in)
{
    // SetCursorAt clamps, so indices past the end land in the last paragraph.
    box->SetCursorAt(in[0], in[1]);
    box->SetAnchorAt(in[2], in[3]);
    box->ScrollToCursor();
    box->Invalidate(0);
}
}  // namespace

TextBoxAction::TextBoxAction(TextBox* b, u8 k, u8 c, const char* text)
    : box(b), kind(k), character(c), deletedOne(0), applied(0)
{
    StoreSelection(box, before);
    // after starts equal to before, so an action whose Do fails leaves both the same.
    memcpy(after, before, sizeof(after));
    if (k == INSERTED) inserted.Set(text ? text : "");
}

TextBoxAction::~TextBoxAction() {}

int TextBoxAction::Do()
{
    // Each Do starts from the selection before the edit, so a redo replays the edit at the same
    // place.
    RestoreSelection(box, before);
    switch (kind) {
    case TYPED:
    case INSERTED: {
        // removed is taken only at the first application; a redo replaces the same text again.
        if (!applied) box->GetSelectedText(&removed);
        TextPosition s, e;
        box->GetSelection(&s, &e);
        // The start is read as indices before the insertion changes the paragraphs.
        u32 start[2] = {s.paragraph->index, s.character};
        int ok;
        if (kind == TYPED) {
            char text[2] = {char(character), 0};
            ok = box->InsertText(text);
        } else {
            ok = box->InsertText(inserted.c_str());
        }
        // Refused or undone by the numeric check: the text is as it was, nothing to record.
        if (!ok) return 0;
        applied = 1;
        // The cursor goes at the start and the anchor at the end of the inserted text, so Undo's
        // DeleteSelection removes exactly that text. Example: inserting "xy" at 2 in paragraph 0
        // gives after = {0, 2, 0, 4}.
        if (kind == INSERTED) {
            after[0] = start[0];
            after[1] = start[1];
            after[2] = box->GetAnchor().paragraph->index;
            after[3] = box->GetAnchor().character;
            return 1;
        }
        // For TYPED, the cursor is stored after the character, so Undo's backspace removes it.
        break;
    }
    case DELETED_BACKWARD:
    case DELETED_FORWARD: {
        s32 c = kind == DELETED_BACKWARD ? box->DeleteCharBackward() : box->DeleteCharForward();
        // Nothing is recorded when nothing was deleted or the numeric check restored the text.
        if (c < 0 || box->restored) return 0;
        // A joined paragraph is kept as 10, so Undo's InsertText splits it again.
        character = u8(c);
        deletedOne = 1;
        break;
    }
    case DELETED_SELECTION:
        // A redo whose selection has vanished records nothing.
        if (!box->HasSelection()) return 0;
        if (!applied) box->GetSelectedText(&removed);
        box->DeleteSelection();
        if (box->restored) return 0;
        applied = 1;
        break;
    default:
        return 0;
    }
    StoreSelection(box, after);
    return 1;
}

void TextBoxAction::Undo()
{
    RestoreSelection(box, after);
    switch (kind) {
    case TYPED:
        box->DeleteCharBackward();
        // The typed character is removed first, then the selection it replaced goes back in.
        if (!removed.IsEmpty()) box->InsertText(removed.c_str());
        break;
    case INSERTED:
        box->DeleteSelection();
        if (!removed.IsEmpty()) box->InsertText(removed.c_str());
        break;
    case DELETED_BACKWARD:
    case DELETED_FORWARD:
        if (deletedOne) {
            char text[2] = {char(character), 0};
            box->InsertText(text);
        }
        break;
    case DELETED_SELECTION:
        // GetSelectedText joined the paragraphs with CR LF, which InsertText reads back as single
        // breaks.
        box->InsertText(removed.c_str());
        break;
    }
    // Ending on the before selection selects the replaced or deleted text again.
    RestoreSelection(box, before);
}
