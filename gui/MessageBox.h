#pragma once
// Modal message and question boxes: a title, an optional text (or an editable single-line
// field) and up to four buttons in a row. Each call builds a MessageBoxWindow, runs it as a
// modal loop with the keys going to it and everything behind it dimmed, and leaves it closed
// (queued for deletion). A button, Enter in the input field, or Escape where the box names
// the button Escape works, ends a box; a box has no close box. A question names the answer
// that leaves things as they are for Escape (an input box its "Cancel" button). A request to
// quit the application is refused while a box asks something; a box that says it is a plain
// report (it tells, with nothing to answer) is ended by the request as if its button was
// pressed, and the quit goes on after it.
#include "foundation/String.h"
#include "gui/Button.h"
#include "gui/TextBox.h"

constexpr u32 kMessageBoxMaxButtons = 4;
// The longest text ShowErrorBox shows; longer messages are cut and end in "...".
constexpr u32 kErrorBoxLimit = 1023;
// No button (MessageBoxWindow::SetEscapeButton).
constexpr u32 kMessageBoxNoButton = 0xFFFFFFFFu;

class MessageBoxWindow : public Window {
public:
    // Builds and lays out the box (not yet run). With bound, the field is an editable line
    // holding bound's text, all selected; otherwise the field is a centred label holding text
    // (none when text is null), or a scrolling view of it when the text would make the box
    // taller than the screen. Labels past the fourth are ignored; with no label at all the
    // box gets one "OK" button so that it can always be ended. A message box puts the keyboard
    // on the button at defaultButton (the first when past the buttons), so that Enter or Space
    // presses it; an input box keeps it in its line.
    MessageBoxWindow(const char* title, const char* text, String* bound, const char* const* labels, u32 count,
                     u32 defaultButton = 0);
    ~MessageBoxWindow() override;
    const char* GetClassName() const override;

    // Says whether the box is a plain report: it tells something and asks nothing, so that a
    // request to quit, which a question must refuse, ends it as its button would. Only a box
    // with one button may say so; it is set before Run.
    void SetReport(bool on) { report = on; }
    bool IsReport() const { return report; }
    // Names the button Escape works, the answer that leaves things as they are
    // (kMessageBoxNoButton or an index past the buttons: Escape does nothing).
    void SetEscapeButton(u32 index) { escapeButton = index; }

    // Runs the modal loop; answers the index of the button that ended it (0 when the loop was
    // left some other way, e.g. the step hook stopped or a quit request ended a report).
    // The box is closed afterwards.
    u64 Run();

    // Slot of the buttons: copies the field's text into the bound string (input boxes), ends
    // the loop with the index and closes the box.
    void OnButton(s32 index);
    // Slot of the input field's Enter: the press arms the first button, the release clicks
    // it. A release without the press (an Enter held down before the box opened) does
    // nothing.
    void OnEnter(s32 pressed);

    // Ctrl+C in a message box puts its text on the clipboard (an input box's line copies its
    // own selection), so that a message can be quoted without typing it out.
    int KeyEvent(Event* event) override;
    // Escape works the button named for it whatever has the keyboard inside the box: the
    // press arms it and the release clicks it, as Enter does the first button.
    int HandleEvent(Window* target, u32 type, Event* event) override;
    // The button Escape works; null when none is named.
    Button* GetEscapeButton() const;
    // The button Enter would press now: the box's enabled button that has the keyboard, or
    // the first button while the input line has it; null when the keyboard is elsewhere.
    Button* GetEnterButton() const;

    Button* GetButton(u32 index) const { return index < buttonCount ? buttons[index] : nullptr; }
    u32 GetButtonCount() const { return buttonCount; }
    TextBox* GetField() const { return field; }

    // Fields, in this order.
    String* boundText;  // receives the input field's text; null for a message box
    Button* firstButton;
    TextBox* field;  // the message label or the input line; null without text
    Button* buttons[kMessageBoxMaxButtons];
    u32 buttonCount;
    u32 escapeButton;
    bool report;
};

// A box with the title, the text (none when null) and one button per label; the label list
// ends at the first null and at most four are read. Answers the 0-based index of the button
// that ended it. With no label the box shows "OK".
int ShowMessageBox(const char* title, const char* text, ...) __attribute__((sentinel));
// The same with the labels as an array of count entries.
int ShowMessageBoxList(const char* title, const char* text, const char* const* labels, u32 count);
// A box with no answer to give: the title, the text and one button (label, "OK" when null)
// that only acknowledges it. A request to quit ends it as the button would.
void ShowReportBox(const char* title, const char* text, const char* label = "OK");
// As ShowMessageBox with Enter on the button at defaultIndex instead of the first: a question
// whose first answer replaces or discards the user's data makes the answer that keeps it the
// one a user gets by pressing Enter, and by pressing Escape. The answer is still the index in
// the order given.
int ShowMessageBoxDefault(const char* title, const char* text, u32 defaultIndex, ...) __attribute__((sentinel));
// A question whose answer Enter gives (enterIndex) is not the one that leaves things as they
// are (escapeIndex, which Escape gives): "Save" before "Discard" and "Cancel".
int ShowQuestionBox(const char* title, const char* text, u32 enterIndex, u32 escapeIndex, ...)
    __attribute__((sentinel));
// As ShowMessageBox with an editable single-line field that starts with text's contents, all
// selected. Whichever button ends the box, text receives the field's contents; Escape works
// its "Cancel" button when it has one. Answers the button index. text must not be null.
int ShowInputBox(const char* title, String* text, ...) __attribute__((sentinel));
int ShowInputBoxList(const char* title, String* text, const char* const* labels, u32 count);
// Formats the message printf-style (cut at kErrorBoxLimit bytes, ending in "..." when cut)
// and shows it titled "Error" with an "OK" button, as a report.
void ShowErrorBox(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The error text as ShowErrorBox would show it (bounded and marked as above).
String FormatErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "Really Quit Tavik?" with "Quit" (0, Enter) and "Don't Quit" (1, Escape); the caller quits
// only on 0.
int ShowQuitQuestion();
// For SetDialogErrorHook (platform/FileDialogs.h): shows text under title (default "Error")
// with "OK", bounded as ShowErrorBox bounds its messages, as a report.
void ShowDialogErrorBox(const char* title, const char* text);
