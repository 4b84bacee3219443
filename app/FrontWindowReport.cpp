// The window stack written out for scripts that drive the program.
#include "app/FrontWindowReport.h"

#include <cstdio>
#include <cstdlib>

#include <cstring>

#include "foundation/StringUtil.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"

namespace {

String gReportPath;
String gLastReport;
bool gReportOn = false;
bool gWritten = false;

// One line per window whatever its title or a label holds.
String OneLine(const char* text)
{
    String line(text ? text : "");
    for (char* c = line.Buffer(); c && *c; ++c)
        if (*c == '\t' || *c == '\n' || *c == '\r') *c = ' ';
    return line;
}

// A script that answers a question with Enter must know which button that presses: the
// default can move (Tab, a question that keeps the data by default), and an Enter that
// reaches another window than meant answers nothing, or the wrong thing.
String EnterButtonField(Window* w)
{
    if (strcmp(w->GetClassName(), "MessageBoxWindow") != 0) return String();
    Button* enter = static_cast<MessageBoxWindow*>(w)->GetEnterButton();
    if (!enter) return String();
    return FormatString("\t%s", OneLine(enter->GetTitle()).c_str());
}

void DescribeWindow(Window* w, String* out)
{
    Rect r = w->GetFrameInParent();
    if (Window* parent = w->GetParent()) parent->ContentToScreenRects(&r, 1);
    out->Append(FormatString("%s\t%s\t%d %d %d %d%s\n", w->GetClassName(), OneLine(w->GetTitle()).c_str(), int(r.left),
                             int(r.top), int(r.Width()), int(r.Height()), EnterButtonField(w).c_str())
                    .c_str());
}

// The menu bar is always there and is no window of its own; the menus open from it are its
// visible children, each with its open submenus (in front of it) inside.
void DescribeOpenMenus(Window* menu, String* out)
{
    for (Window* w = menu->GetFirstChild(); w; w = w->GetNextSibling()) {
        if (!w->IsVisible() || w->GetState() == WS_CLOSED) continue;
        DescribeOpenMenus(w, out);
        DescribeWindow(w, out);
    }
}

void DescribeLayer(Window* layer, String* out)
{
    if (!layer) return;
    for (Window* w = layer->GetFirstChild(); w; w = w->GetNextSibling()) {
        if (!w->IsVisible() || w->GetState() == WS_CLOSED) continue;
        if (w == WindowSystem::GetMenuBar())
            DescribeOpenMenus(w, out);
        else
            DescribeWindow(w, out);
    }
}

// Written beside the file and renamed over it, so a reader never sees half a report.
bool WriteReport(const String& text)
{
    String temporary = FormatString("%s.new", gReportPath.c_str());
    FILE* f = fopen(temporary.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.c_str(), 1, text.Length(), f) == text.Length();
    ok = fclose(f) == 0 && ok;
    return ok && rename(temporary.c_str(), gReportPath.c_str()) == 0;
}

}  // namespace

void InitFrontWindowReport()
{
    const char* path = getenv("TAVIK_FRONT_WINDOW_FILE");
    SetFrontWindowReportFile(path && *path ? path : nullptr);
}

void SetFrontWindowReportFile(const char* path)
{
    gReportOn = path != nullptr;
    gReportPath.Set(path ? path : "");
    gLastReport.Set("");
    gWritten = false;
}

String DescribeWindowStack()
{
    String text;
    DescribeLayer(WindowSystem::GetLayerRoot(1), &text);
    DescribeLayer(WindowSystem::GetLayerRoot(0), &text);
    return text;
}

void ReportFrontWindow()
{
    if (!gReportOn) return;
    String text = DescribeWindowStack();
    // An empty stack is written too: a script waiting for a window must not read a stale one.
    if (gWritten && text == gLastReport) return;
    if (!WriteReport(text)) return;
    gLastReport = text;
    gWritten = true;
}
