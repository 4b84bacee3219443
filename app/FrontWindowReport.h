#pragma once
// For scripts that drive the real program: the program's windows are drawn inside its one
// OS window, so nothing outside can tell which of them is in front. With the environment
// variable TAVIK_FRONT_WINDOW_FILE naming a file, every main-loop step that finds the window
// stack changed rewrites that file with the visible top-level windows, front to back (the
// popup layer before layer 0; of the menu bar only the menus open from it), one per line:
//     <class>\t<title>\t<left> <top> <width> <height>[\t<button>]
// with the frame in screen pixels; a message box's line ends with the label of the button
// Enter would press (MessageBoxWindow::GetEnterButton), and at the frame when Enter presses
// none. Without the variable nothing is written and nothing the user sees changes.
#include "foundation/String.h"

// Reads TAVIK_FRONT_WINDOW_FILE once; an empty or missing variable leaves the report off.
void InitFrontWindowReport();
// Turns the report on into the file (null turns it off); for tests.
void SetFrontWindowReportFile(const char* path);
// The report's text for the window tree as it is now.
String DescribeWindowStack();
// Rewrites the file when the text differs from the one last written (a no-op when off).
void ReportFrontWindow();
