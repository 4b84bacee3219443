// Message boxes: layout from the texts and labels, the modal run and the ways it ends.
#include "gui/MessageBox.h"
#include "platform/Clipboard.h"
#include "platform/OsKeys.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "gui/WindowSystem.h"

namespace {

constexpr u32 kBoxFlags = WF_VISIBLE | WF_ENABLED | WF_TITLEBAR | WF_SHADOW | WF_THICKFRAME | WF_PANEL | WF_GROWMARGIN |
                          WF_POPUP;
constexpr u32 kLabelTextFlags = 0x106;
constexpr s32 kMargin = 32;
constexpr s32 kButtonGap = 24;
constexpr s32 kMinButtonWidth = 96;
constexpr s32 kButtonPadding = 32;
constexpr s32 kMaxTextWidth = 512;
constexpr s32 kMinInputWidth = 128;
constexpr u32 kInputMaxLength = 255;

s32 Max(s32 a, s32 b) { return a > b ? a : b; }
s32 Min(s32 a, s32 b) { return a < b ? a : b; }

// Collects up to four labels from a null-ended argument list.
u32 CollectLabels(va_list args, const char** labels)
{
    u32 n = 0;
    // Reading stops after four labels, so no sentinel is read past the fourth.
    while (n < kMessageBoxMaxButtons) {
        const char* label = va_arg(args, const char*);
        if (!label) break;
        labels[n++] = label;
    }
    return n;
}

String FormatErrorTextV(const char* format, va_list args)
{
    char buffer[kErrorBoxLimit + 1];
    int n = vsnprintf(buffer, sizeof buffer, format ? format : "", args);
    // On a formatting error, the result is an empty text rather than whatever the buffer held.
    if (n < 0) buffer[0] = 0;
    // For example, a 1500-byte message leaves 1023 bytes plus the terminator. Bytes 1020 to 1022
    // become "..." and the copied terminator stays at 1023.
    if (n > s32(kErrorBoxLimit)) memcpy(buffer + kErrorBoxLimit - 3, "...", 4);
    return String(buffer);
}

}  // namespace

MessageBoxWindow::MessageBoxWindow(const char* title, const char* text, String* bound, const char* const* labels,
                                   u32 count, u32 defaultButton)
    : Window(kBoxFlags, nullptr)
{
    boundText = bound;
    escapeButton = kMessageBoxNoButton;
    report = false;
    // The default label array is static, so the pointer stays valid after the constructor returns
    // when it replaces a missing list.
    static const char* const kDefaultLabels[1] = {"OK"};
    if (!labels || count == 0) {
        labels = kDefaultLabels;
        count = 1;
    }
    // Labels beyond four are dropped. A list whose first entry is null falls back to the single
    // "OK" below, so the box always has at least one button.
    if (count > kMessageBoxMaxButtons) count = kMessageBoxMaxButtons;
    // The list ends at the first null even inside the count.
    u32 n = 0;
    while (n < count && labels[n]) ++n;
    if (n == 0) {
        labels = kDefaultLabels;
        n = 1;
    }

    s32 lh = GetLineHeight();
    s32 bh = Button::GetHeight(lh);
    s32 widths[kMessageBoxMaxButtons];
    s32 total = 0;
    for (u32 i = 0; i < n; ++i) {
        // Each button is its label's width plus padding, and never narrower than the minimum. For
        // example, a label 40 wide gives 72, which is raised to 96. Two buttons of 96 and 120 give
        // a total of 96 + 24 + 120 = 240.
        widths[i] = Max(GetTextWidth(0, labels[i], kLabelTextFlags) + kButtonPadding, kMinButtonWidth);
        total += widths[i] + (i ? kButtonGap : 0);
    }

    s32 t = 0, m = 0, fh = 0;
    if (bound) {
        field = new TextBox(TEXTBOX_LINE, this);
        field->SetAlignment(1);
        field->AddFlags(WF_DARKPANEL | WF_THINBORDER);
        // A longer starting text would be refused and the caller's string then emptied.
        u32 length = bound->Length();
        // The limit is raised only when the starting text is longer than 255, and then only to
        // that text's length.
        if (length > kInputMaxLength) field->SetMaxLength(length);
        field->SetText(bound->c_str());
        field->enterPressed.Connect<&MessageBoxWindow::OnEnter>(this);
        m = kMinInputWidth;
        fh = field->GetFrameHeight();
    }
    const char* fieldText = bound ? bound->c_str() : text;
    if (bound || text) t = Min(GetTextWidth(0, fieldText, kLabelTextFlags), kMaxTextWidth);

    // The content width is the widest of three things: the text (capped at 512), the button row,
    // and the minimum input width (which applies only to an input box).
    s32 W = Max(Max(t, total), m);
    s32 h = 0, y = kMargin;
    if (bound) {
        // A single-line field never wraps: it is as high as its frame whatever its text.
        h = fh;
    } else if (text) {
        h = GetWrappedTextHeight(0, fieldText, W, kLabelTextFlags);
        // A text taller than the screen would push the title and the buttons off it: it
        // gets the room that is left and scrolls instead.
        s32 insets = FrameSizeForContent(Size{0, 0}).height;
        // The room left for the text is the screen height minus the frame insets, the top margin,
        // the gap, the button height, the bottom margin, and one more margin. For example, a 768
        // screen with insets of 40 and buttons 24 high leaves 768 - 40 - 112 - 32 = 584.
        s32 room = WindowSystem::GetScreenSize().height - insets - (kMargin + kButtonGap + bh + kMargin) - kMargin;
        bool scrolls = h > room;
        // Max keeps at least one line of height even on a screen too small for the rest of the
        // box.
        if (scrolls) h = Max(room, lh);
        field = new TextBox(scrolls ? TEXTBOX_VIEW : TEXTBOX_LABEL, this);
        // A text past the box's usual length limit would be refused whole.
        size_t length = strlen(text);
        if (length > 9999) field->SetMaxLength(u32(length > 0xFFFFFFFEu ? 0xFFFFFFFEu : length));
        field->SetText(text);
        field->SetAlignment(1);
    }
    // With a field, the buttons sit one gap below it. Without text, y stays at the top margin and
    // the box holds only the button row.
    if (field) y = h + kButtonGap + kMargin;

    SetContentSize(W + 2 * kMargin, y + bh + kMargin);
    SetTitle(title ? title : "");
    CenterInParent();
    BringToFront();
    if (field) field->SetFrameXYWH(kMargin, kMargin, W, h);

    // This centres the button row inside the content. For example, with W = 512 and total = 240, x
    // = (576 - 240) / 2 = 168.
    s32 x = (W + 2 * kMargin - total) / 2;
    // Tab order forms a ring. In an input box it runs field, buttons, then back to the field; in a
    // message box it runs over the buttons only.
    Window* previous = field && bound ? static_cast<Window*>(field) : nullptr;
    Window* ringStart = previous;
    for (u32 i = 0; i < n; ++i) {
        Button* b = new Button(this, i);
        b->SetTitle(labels[i]);
        b->SetFrameXYWH(x, y, widths[i], bh);
        b->clickedWithId.Connect<&MessageBoxWindow::OnButton>(this);
        x += widths[i] + kButtonGap;
        buttons[i] = b;
        if (previous) Window::LinkTabOrder(previous, b);
        if (!ringStart) ringStart = b;
        previous = b;
    }
    buttonCount = n;
    firstButton = buttons[0];
    // A lone button with no field is not linked to itself.
    if (previous && ringStart && previous != ringStart) Window::LinkTabOrder(previous, ringStart);

    if (field && bound) {
        Window::SetFocus(field, FOCUS_PROGRAM);
        field->SelectAll();
    } else {
        // A default index past the buttons falls back to the first button. In an input box the
        // keyboard stays in the line instead.
        Window::SetFocus(defaultButton < n ? buttons[defaultButton] : firstButton, FOCUS_PROGRAM);
    }
}

MessageBoxWindow::~MessageBoxWindow() {}

const char* MessageBoxWindow::GetClassName() const { return "MessageBoxWindow"; }

u64 MessageBoxWindow::Run()
{
    SetVisible(1);
    // A button closes the box itself, and the loop may delete it before RunModal returns.
    WindowWatch watch(this);
    // A report has no answer to lose, and often closes long work (a conversion, a build): the
    // user's close request, made while the work ran and delivered only now that the report
    // shows, ends it and is carried out after it instead of being refused unseen. A question,
    // or a line the user typed into, still waits for a button.
    u32 flags = MODAL_KEYS_TO_WINDOW | MODAL_DIM;
    // Only a one-button report with no input line may be ended by a quit request. Any box that
    // could carry an answer keeps waiting for a button.
    if (report && !boundText && buttonCount == 1) flags |= MODAL_END_ON_QUIT;
    u64 result = WindowSystem::RunModal(this, flags, nullptr);
    // If a button ended the loop, OnButton has already closed the box. The box is closed here only
    // when the loop ended some other way, such as a quit request or a stop.
    if (watch.IsAlive()) Close();
    return result;
}

int MessageBoxWindow::KeyEvent(Event* event)
{
    // Key releases, other keys, and C without the modifier all go to the normal handling.
    if (event->Action() == LIBACTION_RELEASE || event->Key() != 'C' || !(event->KeyModifiers() & MOD_CTRL_A))
        return Window::KeyEvent(event);
    // A message box copies its whole text, label or scrolling view, not just a selection.
    if (field && !boundText) {
        String text;
        field->GetText(&text);
        ClipboardSetText(text.c_str());
    }
    return 1;
}

Button* MessageBoxWindow::GetEscapeButton() const
{
    // kMessageBoxNoButton, or any index at or past the count, gives null, so Escape then reaches
    // the normal handling.
    return escapeButton < buttonCount ? buttons[escapeButton] : nullptr;
}

Button* MessageBoxWindow::GetEnterButton() const
{
    Window* focus = WindowSystem::GetFocus();
    if (!focus) return nullptr;
    for (u32 i = 0; i < buttonCount; ++i)
        if (buttons[i] == focus) return buttons[i]->IsEnabled() ? buttons[i] : nullptr;
    if (field && boundText && focus == field) return firstButton;
    return nullptr;
}

int MessageBoxWindow::HandleEvent(Window* target, u32 type, Event* event)
{
    // Only Escape key events are taken here, and only when a button is named for Escape.
    Button* cancel = type == EVENT_KEY && event->Key() == KEY_ESC ? GetEscapeButton() : nullptr;
    if (!cancel) return Window::HandleEvent(target, type, event);
    // A release clicks the button only if a press armed it first. An Escape already held when the
    // box opened therefore does nothing on release.
    if (event->Action())
        cancel->SetState(BUTTON_PRESSED, 0);
    else if (cancel->GetButtonState() == BUTTON_PRESSED)
        cancel->SetState(BUTTON_ON, 0);
    return 1;
}

void MessageBoxWindow::OnButton(s32 index)
{
    // The field text is copied on every button, including the one that cancels, so the caller must
    // look at the returned index before using the text.
    if (field && boundText) field->GetText(boundText);
    // The index is passed through u32 so the u64 result carries it unchanged.
    if (WindowSystem::IsOnModalStack(this, 0)) WindowSystem::EndModal(this, u64(u32(index)));
    Close();
}

void MessageBoxWindow::OnEnter(s32 pressed)
{
    if (!firstButton) return;
    if (pressed)
        firstButton->SetState(BUTTON_PRESSED, 0);
    else if (firstButton->GetButtonState() == BUTTON_PRESSED)
        firstButton->SetState(BUTTON_ON, 0);
}

int ShowMessageBoxList(const char* title, const char* text, const char* const* labels, u32 count)
{
    MessageBoxWindow* box = new MessageBoxWindow(title, text, nullptr, labels, count);
    return int(box->Run());
}

int ShowMessageBox(const char* title, const char* text, ...)
{
    const char* labels[kMessageBoxMaxButtons];
    va_list args;
    va_start(args, text);
    u32 n = CollectLabels(args, labels);
    va_end(args);
    return ShowMessageBoxList(title, text, labels, n);
}

void ShowReportBox(const char* title, const char* text, const char* label)
{
    // A null label becomes "OK", so the report always has one named button.
    const char* labels[1] = {label ? label : "OK"};
    MessageBoxWindow* box = new MessageBoxWindow(title, text, nullptr, labels, 1);
    box->SetReport(true);
    box->Run();
}

namespace {

int AskV(const char* title, const char* text, u32 enterIndex, u32 escapeIndex, va_list args)
{
    const char* labels[kMessageBoxMaxButtons];
    u32 n = CollectLabels(args, labels);
    MessageBoxWindow* box = new MessageBoxWindow(title, text, nullptr, labels, n, enterIndex);
    box->SetEscapeButton(escapeIndex);
    return int(box->Run());
}

}  // namespace

int ShowMessageBoxDefault(const char* title, const char* text, u32 defaultIndex, ...)
{
    va_list args;
    va_start(args, defaultIndex);
    // One index serves both Enter and Escape, so either key gives the answer that keeps things as
    // they are.
    int answer = AskV(title, text, defaultIndex, defaultIndex, args);
    va_end(args);
    return answer;
}

int ShowQuestionBox(const char* title, const char* text, u32 enterIndex, u32 escapeIndex, ...)
{
    va_list args;
    va_start(args, escapeIndex);
    int answer = AskV(title, text, enterIndex, escapeIndex, args);
    va_end(args);
    return answer;
}

int ShowInputBoxList(const char* title, String* text, const char* const* labels, u32 count)
{
    String scratch;
    // With a null text, a local scratch string takes the field's contents. The answer still comes
    // back, but the typed text is discarded.
    MessageBoxWindow* box = new MessageBoxWindow(title, nullptr, text ? text : &scratch, labels, count);
    for (u32 i = 0; i < box->GetButtonCount(); ++i)
        if (!strcmp(box->GetButton(i)->GetTitle(), "Cancel")) {
            box->SetEscapeButton(i);
            break;
        }
    return int(box->Run());
}

int ShowInputBox(const char* title, String* text, ...)
{
    const char* labels[kMessageBoxMaxButtons];
    va_list args;
    va_start(args, text);
    u32 n = CollectLabels(args, labels);
    va_end(args);
    return ShowInputBoxList(title, text, labels, n);
}

String FormatErrorText(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String s = FormatErrorTextV(format, args);
    va_end(args);
    return s;
}

void ShowErrorBox(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    String s = FormatErrorTextV(format, args);
    va_end(args);
    ShowReportBox("Error", s.c_str());
}

// The text is null, so the box shows only its title and the two buttons: Enter gives 0 and Escape
// gives 1.
int ShowQuitQuestion() { return ShowQuestionBox("Really Quit Tavik?", nullptr, 0, 1, "Quit", "Don't Quit", nullptr); }

void ShowDialogErrorBox(const char* title, const char* text)
{
    // Passing text through "%s" shows any percent signs in it literally, and caps it at
    // kErrorBoxLimit like other error messages.
    String s = FormatErrorText("%s", text ? text : "");
    ShowReportBox(title ? title : "Error", s.c_str());
}
