// TextBox: construction, the paragraph list, wrapping, layout, positions, reading and
// setting the whole text, numbers and the selection.
#include "gui/TextBox.h"

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "gui/WindowSystem.h"
#include "gui/core/Font.h"
#include "platform/Clipboard.h"

namespace {

// Per style: kind, editable, selectable, word wrap, scrolls, undo, maximum length.
struct StyleRow {
    // One row of kStyles, copied field by field into the box at construction.
    u32 kind, editable, selectable, wordWrap, scrolls, undo, maxLength;
};
// Indexed by the constructor's style argument, and a style of 7 or more uses row 0. The integer
// row's limit of 11 fits "-2147483648".
const StyleRow kStyles[7] = {
    {TEXTKIND_MULTILINE, 0, 0, 1, 0, 0, 9999}, {TEXTKIND_MULTILINE, 0, 1, 1, 1, 0, 9999},
    {TEXTKIND_INTEGER, 1, 1, 0, 0, 0, 11},     {TEXTKIND_NUMBER, 1, 1, 0, 0, 0, 8},
    {TEXTKIND_LONGLINE, 1, 1, 0, 0, 0, 9999},  {TEXTKIND_LINE, 1, 1, 0, 0, 1, 255},
    {TEXTKIND_MULTILINE, 1, 1, 1, 1, 1, 9999},
};

constexpr u32 kWrapFlags = 10;
// Used as the wrap width when word wrap is off, so each paragraph stays one line however long.
constexpr s32 kUnlimitedWidth = 2147483647;

// Zeroed, so links, counts and numbers start at 0. The text holds only its terminator, giving
// length 0. Running out of memory aborts the program.
TextParagraph* NewParagraph()
{
    TextParagraph* p = static_cast<TextParagraph*>(calloc(1, sizeof(TextParagraph)));
    if (!p) {
        fprintf(stderr, "Tavik: out of memory (text paragraph)\n");
        abort();
    }
    p->text.ResizeRaw(1);
    p->text.data[0] = 0;
    return p;
}

void FreeParagraph(TextParagraph* p)
{
    p->text.Free();
    p->lines.Free();
    free(p);
}

}  // namespace

// Defined with the mouse selection loop: a box deleted inside its own loop must not be
// written to after the loop returns.
void TextBoxForgetSelecting(TextBox* box);

// wrapWidth is set before ResetText because ResetText wraps the first paragraph at that width.
// Relayout at the end numbers the paragraphs and sets up scrolling.
TextBox::TextBox(u32 style, Window* parent) : ScrollableWindow(WF_VISIBLE | WF_ENABLED, parent)
{
    const StyleRow& row = kStyles[style < 7 ? style : 0];
    kind = row.kind;
    editable = row.editable;
    selectable = row.selectable;
    wordWrap = row.wordWrap;
    scrolls = row.scrolls;
    undo = row.undo;
    maxLength = row.maxLength;
    scrollX = 0;
    hasRange = rangeRefused = lengthRefused = settingText = 0;
    rangeLo = rangeHi = 0.0;
    wrapWidth = u32(GetContentWidth() > 0 ? GetContentWidth() : 0);
    ResetText();
    if (editable || selectable) AddFlags(WF_FOCUSABLE);
    if (selectable) SetCursor(CURSOR_IBEAM, 0);
    SetSize(128, GetLineHeight());
    Relayout();
}

TextBox::~TextBox()
{
    // Done first, while the box is still whole, so a selection loop running for it stops referring
    // to it.
    TextBoxForgetSelecting(this);
    TextParagraph* p = firstParagraph;
    while (p) {
        TextParagraph* next = p->next;
        FreeParagraph(p);
        p = next;
    }
    firstParagraph = lastParagraph = topParagraph = nullptr;
    cursor.paragraph = anchor.paragraph = nullptr;
}

const char* TextBox::GetClassName() const { return "TextBox"; }

// Paragraph list.

void TextBox::ResetText()
{
    // Leaves exactly one empty, wrapped paragraph. lineCount is zeroed first because WrapParagraph
    // adds the new paragraph's lines to it. renumberAll makes the next Relayout number from the
    // start.
    TextParagraph* p = firstParagraph;
    while (p) {
        TextParagraph* next = p->next;
        FreeParagraph(p);
        p = next;
    }
    firstParagraph = lastParagraph = NewParagraph();
    paragraphCount = 1;
    lineCount = 0;
    renumberFrom = nullptr;
    renumberAll = 1;
    WrapParagraph(firstParagraph, 0);
    cursor = TextPosition{firstParagraph, 0, 0, 0};
    anchor = cursor;
    topParagraph = firstParagraph;
    topLine = 0;
}

// Remembers the earliest paragraph after which indices and first lines are stale. Null means the
// first paragraph itself changed, so everything is renumbered. Nothing is recorded while a full
// renumber is already pending.
void TextBox::NoteRenumberFrom(TextParagraph* p)
{
    if (renumberAll) return;
    if (!p) {
        renumberAll = 1;
        renumberFrom = nullptr;
        return;
    }
    if (!renumberFrom || p->index < renumberFrom->index) renumberFrom = p;
}

void TextBox::RemoveParagraph(TextParagraph* p)
{
    // The cursor and anchor are not touched, so the caller must move them off p before removing
    // it.
    if (p->previous) p->previous->next = p->next;
    else firstParagraph = p->next;
    if (p->next) p->next->previous = p->previous;
    else lastParagraph = p->previous;
    --paragraphCount;
    lineCount -= p->lines.count;
    if (renumberFrom == p) renumberFrom = nullptr;
    NoteRenumberFrom(p->previous);
    // SetTopFromLine and FindLine then start from the first paragraph instead of the freed one.
    if (topParagraph == p) topParagraph = nullptr;
    FreeParagraph(p);
}

TextParagraph* TextBox::GetParagraph(u32 index) const
{
    // An index at or past the last paragraph answers the last one, so callers never get null.
    if (index >= paragraphCount - 1) return lastParagraph;
    // Walk from the nearest paragraph whose number is known: the first, the last or, when
    // no renumbering is pending, the cursor's.
    TextParagraph* p = firstParagraph;
    u32 at = 0;
    // Walks from whichever end is nearer. With 100 paragraphs and index 80, 99 - 80 = 19 < 80, so
    // it walks back 19 steps from the last.
    if (paragraphCount - 1 - index < index) {
        p = lastParagraph;
        at = paragraphCount - 1;
    }
    TextParagraph* c = cursor.paragraph;
    // The cursor's index is trusted only when no renumbering is pending.
    if (c && !renumberAll && !renumberFrom) {
        u32 dc = c->index > index ? c->index - index : index - c->index;
        u32 dp = at > index ? at - index : index - at;
        if (dc < dp) {
            p = c;
            at = c->index;
        }
    }
    for (; at < index && p->next; ++at) p = p->next;
    for (; at > index && p->previous; --at) p = p->previous;
    return p;
}

// Wrapping and layout.

void TextBox::WrapParagraph(TextParagraph* p, int propagate)
{
    Font* font = GetFont();
    u32 oldCount = p->lines.count;
    // A paragraph not yet wrapped gets a value no u16 end style can equal, so a propagating wrap
    // of it always goes on to the next paragraph.
    u32 oldEnd = oldCount ? p->lines.data[oldCount - 1].endStyle : 0xFFFFFFFFu;
    u32 style = kFontPlain;
    // Markup style carries over from the end of the previous paragraph; the first paragraph starts
    // plain.
    if (p->previous && p->previous->lines.count)
        style = p->previous->lines.data[p->previous->lines.count - 1].endStyle;
    const char* text = p->Chars();
    u32 length = p->Length();
    s32 width = wordWrap ? s32(wrapWidth > 0x7FFFFFFFu ? 0x7FFFFFFFu : wrapWidth) : kUnlimitedWidth;
    u32 n = 0;
    u32 start = 0;
    for (;;) {
        s32 lineWidth = 0;
        u32 next = length, nextStyle = style;
        // Without a font the whole paragraph becomes one line of width 0.
        int more = font ? MeasureLine(font, text, kWrapFlags, width, start, style, &lineWidth, &next, &nextStyle) : 0;
        if (n >= p->lines.count) p->lines.ResizeRaw(n + 1);
        TextLine& line = p->lines.data[n++];
        line.start = start;
        line.width = u32(lineWidth > 0 ? lineWidth : 0);
        line.xOffset = 0;
        line.startStyle = u16(style);
        line.endStyle = u16(nextStyle);
        // A paragraph ends its lines when the measure has no more text, when it made no progress
        // (which would loop forever), or when it reached the end. So every paragraph keeps at
        // least one line, and an empty one gets a single line from 0 to 0.
        if (!more || next <= start || next >= length) {
            line.end = length;
            break;
        }
        line.end = next;
        start = next;
        style = nextStyle;
    }
    // Keep the storage: paragraphs are re-wrapped on every keystroke.
    p->lines.count = n;
    // The count changes by the difference only, so lineCount stays the sum over all paragraphs.
    lineCount = lineCount - oldCount + n;
    // A changed line count shifts the first line of every later paragraph.
    if (n != oldCount) NoteRenumberFrom(p);
    if (!propagate || oldEnd == p->lines.data[n - 1].endStyle) return;
    // Markup runs on into the following paragraphs until one ends in the style it ended in
    // before.
    for (TextParagraph* q = p->next; q; q = q->next) {
        u32 before = q->lines.count ? q->lines.data[q->lines.count - 1].endStyle : 0xFFFFFFFFu;
        WrapParagraph(q, 0);
        if (q->lines.data[q->lines.count - 1].endStyle == before) break;
    }
}

void TextBox::RewrapParagraphs(TextParagraph* from, TextParagraph* to)
{
    // Re-wraps from through to inclusive, or to the end of the list when to is not reached. Only
    // the last paragraph propagates style changes onward. In a batch, Relayout is left to whoever
    // ends it.
    for (TextParagraph* p = from; p; p = p->next) {
        WrapParagraph(p, p == to);
        if (p == to) break;
    }
    if (!batch) Relayout();
}

void TextBox::Relayout()
{
    // Numbers each paragraph from its predecessor. If the first has 3 lines, the second gets
    // firstLine 3.
    if (renumberAll || renumberFrom) {
        TextParagraph* p = renumberAll ? firstParagraph : renumberFrom;
        if (p == firstParagraph) {
            p->index = 0;
            p->firstLine = 0;
        }
        for (; p->next; p = p->next) {
            p->next->index = p->index + 1;
            p->next->firstLine = p->firstLine + p->lines.count;
        }
        renumberAll = 0;
        renumberFrom = nullptr;
    }
    Invalidate(0);
    if (kind == TEXTKIND_MULTILINE) {
        s32 lh = GetLineHeight();
        s32 total = 0, page = 0;
        if (scrolls && lh > 0) {
            total = s32(lineCount > 0x7FFFFFFFu ? 0x7FFFFFFFu : lineCount);
            // Whole lines that fit, less half a line: a 100-pixel area with 16-pixel lines gives
            // (100 - 8) / 16 = 5. Non-scrolling boxes report a total of 0.
            page = (GetContentHeight() - lh / 2) / lh;
            if (page < 0) page = 0;
        }
        SetScrollInfo(SCROLLINFO_VTOTAL | SCROLLINFO_VPAGE, total, 0, page, 0, 0, 0);
    }
    SetTopFromLine(u32(GetVScrollPos() > 0 ? GetVScrollPos() : 0));
}

void TextBox::SetTopFromLine(u32 line)
{
    // From the old top: scrolling and appending move it by a few paragraphs at a time.
    TextParagraph* p = topParagraph ? topParagraph : firstParagraph;
    while (p->previous && p->firstLine > line) p = p->previous;
    while (p->next && p->firstLine + p->lines.count <= line) p = p->next;
    topParagraph = p;
    // A line past the end of the text clamps to the last line of the last paragraph.
    u32 top = line > p->firstLine ? line - p->firstLine : 0;
    topLine = top < p->lines.count ? top : p->lines.count - 1;
}

void TextBox::VScrolled(s32 line)
{
    SetTopFromLine(u32(line > 0 ? line : 0));
    Invalidate(0);
}

void TextBox::Resized()
{
    ScrollableWindow::Resized();
    if (!firstParagraph) return;
    // Wrapping runs in order from the first paragraph, and each starts in its predecessor's end
    // style. So no propagation is needed, and the cursor and anchor then get fresh lines and x for
    // the new wrap.
    u32 w = u32(GetContentWidth() > 0 ? GetContentWidth() : 0);
    if (w != wrapWidth) {
        wrapWidth = w;
        if (wordWrap)
            for (TextParagraph* p = firstParagraph; p; p = p->next) WrapParagraph(p, 0);
    }
    UpdatePosition(&cursor);
    UpdatePosition(&anchor);
    // Focusability is added again here when the box is enabled and editable or selectable.
    if (IsEnabled() && (editable || selectable)) AddFlags(WF_FOCUSABLE);
    Relayout();
    ScrollCursorIntoViewX();
}

// Positions.

u32 TextBox::WidthBefore(const TextParagraph* p, const TextLine& line, u32 index) const
{
    Font* font = GetFont();
    if (!font) return 0;
    const char* text = p->Chars();
    u32 i = line.start;
    u32 style = line.startStyle;
    s64 pen = 0;
    while (i < index) {
        u8 c = 0;
        s32 advance = NextCharWithMarkup(font, text, s32(pen), &i, &style, &c, nullptr);
        if (c == 0) break;
        pen += advance;
    }
    if (pen < 0) pen = 0;
    return u32(pen > 0xFFFFFFFF ? 0xFFFFFFFF : pen);
}

// x is measured from the line's start. It answers the nearer character boundary. With pen 10 and
// advance 8, x 13 is at most (8 + 20) / 2 = 14 and gives the boundary before, while x 15 gives the
// one after. Past the text it answers line.end.
u32 TextBox::IndexAtX(const TextParagraph* p, const TextLine& line, s32 x) const
{
    Font* font = GetFont();
    if (!font) return line.start;
    const char* text = p->Chars();
    u32 i = line.start;
    u32 style = line.startStyle;
    s64 pen = 0;
    while (i < line.end) {
        u32 before = i;
        u8 c = 0;
        s32 advance = NextCharWithMarkup(font, text, s32(pen), &i, &style, &c, nullptr);
        if (c == 0) break;
        if (pen + advance >= x) {
            u32 at = s64(x) <= (s64(advance) + 2 * pen) / 2 ? before : i;
            return at < line.end ? at : line.end;
        }
        pen += advance;
    }
    return line.end;
}

void TextBox::UpdatePosition(TextPosition* pos) const
{
    // The character is clamped to the paragraph. At a wrap, where one line's end equals the next
    // line's start, the later line wins because the loop keeps the last match.
    TextParagraph* p = pos->paragraph;
    if (!p) return;
    if (pos->character > p->Length()) pos->character = p->Length();
    u32 line = 0;
    for (u32 i = 0; i < p->lines.count; ++i)
        if (p->lines.data[i].start <= pos->character && pos->character <= p->lines.data[i].end) line = i;
    pos->line = line;
    pos->x = p->lines.count ? WidthBefore(p, p->lines.data[line], pos->character) : 0;
}

// Through GetParagraph, so an index past the end lands on the last paragraph.
void TextBox::SetCursorAt(u32 paragraphIndex, u32 character)
{
    cursor.paragraph = GetParagraph(paragraphIndex);
    cursor.character = character;
    UpdatePosition(&cursor);
}

void TextBox::SetAnchorAt(u32 paragraphIndex, u32 character)
{
    anchor.paragraph = GetParagraph(paragraphIndex);
    anchor.character = character;
    UpdatePosition(&anchor);
}

// The same search as SetTopFromLine, without moving the top. lineInParagraph must not be null.
TextParagraph* TextBox::FindLine(u32 n, u32* lineInParagraph) const
{
    TextParagraph* p = topParagraph ? topParagraph : firstParagraph;
    while (p->previous && p->firstLine > n) p = p->previous;
    while (p->next && p->firstLine + p->lines.count <= n) p = p->next;
    u32 l = n > p->firstLine ? n - p->firstLine : 0;
    if (l >= p->lines.count) l = p->lines.count - 1;
    *lineInParagraph = l;
    return p;
}

s32 TextBox::LineOffset(const TextLine& line) const
{
    s64 w = GetContentWidth();
    // Alignment 1 centres, 2 right-aligns one pixel short of the edge for the cursor bar. With
    // width 100 and a 40-pixel line that is 30 and 59.
    if (alignment == 1) return s32((w - s64(line.width)) / 2);
    if (alignment == 2) return s32(w - s64(line.width) - 1);
    return 0;
}

void TextBox::ScrollToCursor()
{
    if (batch || !cursor.paragraph) return;
    // Absolute line of the cursor. Above the view it becomes the top line, and below it the view
    // moves down so that line is the last one.
    s64 line = s64(cursor.paragraph->firstLine) + cursor.line;
    s64 top = GetVScrollPos(), page = GetVPageSize();
    if (line < top) SetVScrollPos(s32(line));
    else if (line > top + page) SetVScrollPos(s32(line - page + 1));
    ScrollCursorIntoViewX();
}

void TextBox::ScrollCursorIntoViewX()
{
    if (!cursor.paragraph || !cursor.paragraph->lines.count) return;
    s32 x = 0;
    // Wrapped text never scrolls sideways; a line that fits resets the scroll to 0.
    if (!wordWrap) {
        // The line runs from its offset to one pixel past its end, where the cursor bar stands
        // after the last character; the view shows as much of it as the box is wide.
        const TextLine& line = cursor.paragraph->lines.data[cursor.line < cursor.paragraph->lines.count ? cursor.line : 0];
        const s64 w = GetContentWidth();
        const s64 from = LineOffset(line), to = from + s64(line.width) + 1;
        // A line from 0 to 300 in a 100-wide box with the cursor at 250 and scrollX 0 gives sx =
        // 151. That is then kept between 0 and 200.
        if (w > 0 && to - from > w) {
            const s64 at = from + s64(cursor.x);
            s64 sx = scrollX;
            if (at < sx) sx = at;
            if (at >= sx + w) sx = at - w + 1;
            if (sx < from) sx = from;
            if (sx > to - w) sx = to - w;
            x = s32(sx);
        }
    }
    if (x != scrollX) {
        scrollX = x;
        Invalidate(0);
    }
}

void TextBox::EmitIfChanged()
{
    if (!changed) return;
    // The flag is cleared before emitting, so a handler that changes the text arms it again
    // instead of being lost.
    changed = 0;
    textChanged.Emit();
}

// Whole text.

void TextBox::SetTextInternal(const char* text)
{
    ResetText();
    // The outer value is restored, so nested calls do not clear a flag set further up.
    const u32 outer = settingText;
    settingText = 1;
    InsertText(text ? text : "");
    settingText = outer;
    // The history is reset after the insert, so undo cannot go back past the new text.
    history.Reset();
    cursor = TextPosition{firstParagraph, 0, 0, 0};
    UpdatePosition(&cursor);
    anchor = cursor;
    Relayout();
    SetVScrollPos(0);
    SetTopFromLine(0);
    ScrollCursorIntoViewX();
}

void TextBox::SetText(const char* text)
{
    SetTextInternal(text);
    EmitIfChanged();
}

void TextBox::SetTextf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    va_list again;
    va_copy(again, args);
    // The first pass only measures. va_copy keeps a fresh list for the second pass, because the
    // first consumes args. A format error or failed allocation sets empty text.
    int n = vsnprintf(nullptr, 0, format, args);
    va_end(args);
    char* buffer = n >= 0 ? static_cast<char*>(malloc(size_t(n) + 1)) : nullptr;
    if (buffer) vsnprintf(buffer, size_t(n) + 1, format, again);
    va_end(again);
    SetText(buffer ? buffer : "");
    free(buffer);
}

void TextBox::SetInt(s32 value) { SetTextf("%d", value); }

void TextBox::SetFloat(double value)
{
    int digits = snprintf(nullptr, 0, "%.0f", value);
    s64 d = s64(maxLength) - digits - 2;
    if (d < 0) {
        SetText("invalid ???");
        return;
    }
    int n = snprintf(nullptr, 0, "%.*f", int(d), value);
    char* buffer = n >= 0 ? static_cast<char*>(malloc(size_t(n) + 1)) : nullptr;
    if (!buffer) {
        SetText("");
        return;
    }
    snprintf(buffer, size_t(n) + 1, "%.*f", int(d), value);
    // Trailing zeros go only from a fraction, and one digit stays after the point.
    if (char* point = strchr(buffer, '.')) {
        size_t len = strlen(buffer);
        while (len > size_t(point - buffer) + 2 && buffer[len - 1] == '0') buffer[--len] = 0;
    }
    SetText(buffer);
    free(buffer);
}

void TextBox::AppendText(const char* text)
{
    // Inserts at the very end and collapses any selection there.
    cursor.paragraph = lastParagraph;
    cursor.character = lastParagraph->Length();
    UpdatePosition(&cursor);
    anchor = cursor;
    InsertText(text);
    EmitIfChanged();
}

void TextBox::Clear()
{
    // Emits only if something has set the changed flag.
    ResetText();
    history.Reset();
    Relayout();
    SetVScrollPos(0);
    SetTopFromLine(0);
    ScrollCursorIntoViewX();
    EmitIfChanged();
}

u32 TextBox::GetText(String* out) const
{
    u64 chars = 0;
    for (TextParagraph* p = firstParagraph; p; p = p->next) chars += p->Length();
    // paragraphCount - 1 line-feed separators plus one terminator. The answer counts only the
    // characters.
    u64 size = chars + paragraphCount;  // separators and the terminator
    char* buffer = static_cast<char*>(malloc(size_t(size)));
    if (!buffer) {
        out->Clear();
        return 0;
    }
    char* w = buffer;
    for (TextParagraph* p = firstParagraph; p; p = p->next) {
        memcpy(w, p->Chars(), p->Length());
        w += p->Length();
        if (p->next) *w++ = 10;
    }
    *w = 0;
    out->Adopt(buffer);
    return u32(chars);
}

void TextBox::GetSelectedText(String* out) const
{
    TextPosition s, e;
    GetSelection(&s, &e);
    out->Clear();
    // Same-paragraph selections are a plain substring. Across paragraphs, each break becomes
    // "\r\n", unlike the line feeds of GetText.
    if (s.paragraph == e.paragraph) {
        out->Set(s.paragraph->Chars() + s.character, e.character - s.character);
        return;
    }
    out->Set(s.paragraph->Chars() + s.character);
    for (TextParagraph* p = s.paragraph->next; p; p = p->next) {
        out->Append("\r\n");
        if (p == e.paragraph) {
            out->Append(p->Chars(), e.character);
            break;
        }
        out->Append(p->Chars());
    }
}

// Numbers.

int TextBox::GetInt(s32* out) const
{
    // Answers 0 for other kinds, leaving out untouched. An empty box or a lone "-" reads as 0, so
    // text still being typed counts as valid.
    if (kind != TEXTKIND_INTEGER) return 0;
    String text;
    GetText(&text);
    const char* t = text.c_str();
    if (!*t || !strcmp(t, "-")) {
        *out = 0;
        return 1;
    }
    // The first-character check turns away leading space and '+', which strtoll would accept.
    if (!((*t >= '0' && *t <= '9') || *t == '-')) return 0;
    errno = 0;
    char* end = nullptr;
    long long v = strtoll(t, &end, 10);
    if (end == t || *end || errno == ERANGE) return 0;
    // long is 64 bits here: the value must fit the field's 32 bits as well.
    if (v < -2147483647LL - 1 || v > 2147483647LL) return 0;
    *out = s32(v);
    return 1;
}

int TextBox::GetFloat(double* out) const
{
    if (kind != TEXTKIND_NUMBER) return 0;
    String text;
    GetText(&text);
    const char* t = text.c_str();
    if (!*t) {
        *out = 0.0;
        return 1;
    }
    // The first-character check also rules out space, '+', and words such as "inf" that strtod
    // would read.
    if (!((*t >= '0' && *t <= '9') || *t == '-' || *t == '.')) return 0;
    char* end = nullptr;
    double v = strtod(t, &end);
    if (end == t) {
        // What a user has typed on the way to "-0.5" or ".5".
        if (!strcmp(t, "-") || !strcmp(t, ".") || !strcmp(t, "-.")) {
            *out = 0.0;
            return 1;
        }
        return 0;
    }
    // Trailing characters such as "1.5x" are refused.
    if (*end) return 0;
    *out = v;
    return 1;
}

void TextBox::SetMaxLength(u32 n)
{
    if (n == maxLength) return;
    // Text already in the box is not shortened here.
    maxLength = n;
    Relayout();
}

void TextBox::SetAlignment(u32 a)
{
    // Values above 2 fall back to 0, left alignment.
    if (a > 2) a = 0;
    if (a == alignment) return;
    alignment = a;
    Relayout();
}

// Selection.

namespace {
// Orders by paragraph index, so indices must be current. Equal characters at a wrap boundary are
// ordered by line.
bool Before(const TextPosition& a, const TextPosition& b)
{
    if (a.paragraph != b.paragraph) return a.paragraph->index < b.paragraph->index;
    if (a.character != b.character) return a.character < b.character;
    return a.line < b.line;
}
}  // namespace

bool TextBox::HasSelection() const
{
    // Positions differing only in line, on either side of a wrap, count as no selection.
    return cursor.paragraph != anchor.paragraph || cursor.character != anchor.character;
}

void TextBox::GetSelection(TextPosition* start, TextPosition* end) const
{
    // When neither position is before the other, the cursor is taken as the start.
    if (Before(anchor, cursor)) {
        *start = anchor;
        *end = cursor;
    } else {
        *start = cursor;
        *end = anchor;
    }
}

void TextBox::SelectAll()
{
    // The cursor goes to the start, so ScrollToCursor shows the top of the text.
    cursor = TextPosition{firstParagraph, 0, 0, 0};
    UpdatePosition(&cursor);
    anchor.paragraph = lastParagraph;
    anchor.character = lastParagraph->Length();
    UpdatePosition(&anchor);
    ScrollToCursor();
    Invalidate(0);
}

void TextBox::ClearSelection()
{
    anchor = cursor;
    Invalidate(0);
}

void TextBox::CollapseSelection(int toEnd)
{
    TextPosition s, e;
    GetSelection(&s, &e);
    // Both ends are moved, so the selection's line and x are kept with it.
    cursor = anchor = toEnd ? e : s;
    Invalidate(0);
}
