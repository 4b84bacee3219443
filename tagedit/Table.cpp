/*
 * Lays out the structure editor's windows as a grid. AddRow, AddCell and AddSubTable collect the
 * cells, and a nested table's size is computed as it is added. ComputeLayout then sizes the
 * columns and the table, and PlaceCells moves each cell, recursing into sub-tables. After
 * placement, BuildTabOrder lifts the controls out of nested tables into the top one and chains the
 * focusable ones into a tab ring. A table given an editor acts as a sub-dialog: a close request
 * finishes its fields and ends its modal loop, but never destroys the window.
 */
#include "tagedit/Table.h"
#include "platform/OsKeys.h"
#include "gui/Button.h"
#include "gui/Skin.h"
#include "gui/WindowSystem.h"
#include "tagedit/StructEditor.h"

Table::Table(const char* text, u32 stretchCells, u32 alignCells) : Window(WF_VISIBLE, nullptr)
{
    id = kTableWindowId;
    if (text) {
        hasCaption = 1;
        caption = text;
    }
    stretch = stretchCells;
    align = alignCells;
    editor = nullptr;
}

Table::~Table()
{
    for (DynArray<Cell>& row : rows) row.Free();
    rows.Free();
    columnWidths.Free();
}

const char* Table::GetClassName() const
{
    return "Table";
}

int Table::CanClose(u32)
{
    // A refused field returns before EndModal, so the modal loop keeps running. Returning 0 keeps
    // the window in every case.
    if (editor && !editor->FinishEditing(this)) return 0;
    if (WindowSystem::IsOnModalStack(this, 0)) WindowSystem::EndModal(this, 0);
    return 0;
}

int Table::KeyEvent(Event* event)
{
    // Only a sub-dialog that is on the modal stack handles Escape itself. Every other key, and
    // Escape in any other table, goes to the base handler.
    if (event->Key() != KEY_ESC || !editor || !WindowSystem::IsOnModalStack(this, 0)) return Window::KeyEvent(event);
    // Only action 1 closes the sub-dialog, but every Escape event is consumed here.
    if (event->Action() == 1) TryClose(0);
    return 1;
}

void Table::AddRow()
{
    DynArray<Cell> empty = {};
    rows.Push(empty);
}

void Table::AddCell(Window* window)
{
    if (!window) return;
    if (!rows.count) AddRow();
    window->SetParent(this);
    // A cell always joins the last row, so AddRow must come before the first cell of each new row.
    rows[rows.count - 1].Push(Cell{window, 0});
}

void Table::AddSubTable(Table* table)
{
    if (!table) return;
    if (!rows.count) AddRow();
    table->SetParent(this);
    table->ComputeLayout();
    rows[rows.count - 1].Push(Cell{table, 1});
}

void Table::ComputeLayout()
{
    u32 columns = 0;
    for (const DynArray<Cell>& row : rows)
        if (row.count > columns) columns = row.count;
    columnWidths.Free();
    columnWidths.ResizeRaw(columns);
    // Widths start at 0 and grow to each column's widest cell.
    for (u32 i = 0; i < columns; ++i) columnWidths[i] = 0;
    s32 height = 0;
    for (const DynArray<Cell>& row : rows) {
        s32 rowHeight = 0;
        for (u32 i = 0; i < row.count; ++i) {
            const Size s = row[i].window->GetFrameSize();
            // A cell 100 wide makes its column at least 104; the extra 4 is the gap between
            // neighbouring cells.
            if (u32(s.width + 4) > columnWidths[i]) columnWidths[i] = u32(s.width + 4);
            if (s.height > rowHeight) rowHeight = s.height;
        }
        height += rowHeight + 1;
    }
    // With stretch set, every cell takes its column's full width and keeps its own height.
    if (stretch)
        for (const DynArray<Cell>& row : rows)
            for (u32 i = 0; i < row.count; ++i)
                row[i].window->SetContentSize(s32(columnWidths[i]), row[i].window->GetContentSize().height);
    s32 width = 0;
    for (u32 w : columnWidths) width += s32(w);
    // These margins match the origin PlaceCells uses: 24 on each side, plus 24 more height for a
    // caption that has text. For example, with an empty caption the cells start at (24, 16).
    if (hasCaption) {
        width += 48;
        height += 36;
        if (!caption.IsEmpty()) height += 24;
    }
    SetContentSize(width, height);
}

void Table::PlaceCells()
{
    s32 x0 = 0, y = 0;
    if (hasCaption) {
        x0 = 24;
        y = caption.IsEmpty() ? 16 : 40;
    }
    for (const DynArray<Cell>& row : rows) {
        s32 x = x0;
        s32 rowHeight = 0;
        for (u32 i = 0; i < row.count; ++i) {
            Window* w = row[i].window;
            const s32 column = i < columnWidths.count ? s32(columnWidths[i]) : 0;
            const s32 cellWidth = w->GetFrameSize().width;
            s32 offset = 0;
            // For a column 104 wide and a cell 60 wide, right alignment gives an offset of 44 and
            // centring gives 22.
            if (align == 1)
                offset = column - cellWidth;
            else if (align == 2)
                offset = (column - cellWidth) / 2;
            w->MoveTo(x + offset, y);
            if (row[i].isSubTable) static_cast<Table*>(w)->PlaceCells();
            x += column;
            if (w->GetFrameSize().height > rowHeight) rowHeight = w->GetFrameSize().height;
        }
        y += rowHeight + 1;
    }
}

void Table::BuildTabOrder(Window* from, Window* top, Window** firstFocusable, Window** lastFocusable)
{
    // The children list changes while controls move out: take it first, oldest first (a new
    // child goes to the front of the list).
    DynArray<Window*> children = {};
    // Walking back from the last child visits the children oldest first, which is the order they
    // were added.
    for (Window* w = from->GetLastChild(); w; w = w->GetPrevSibling()) children.Push(w);
    for (Window* w : children) {
        if (w->id == kTableWindowId) {
            BuildTabOrder(w, top, firstFocusable, lastFocusable);
            continue;
        }
        // Controls of the top table stay where they are. A nested table's control is re-parented
        // with its screen rectangle converted into top's content coordinates, so it does not move
        // on screen.
        if (from != top) {
            Rect r = w->GetFrameRect();
            w->SetParent(top);
            top->ScreenToContentRects(&r, 1);
            w->SetFrame(r);
        }
        if (w->GetFlags() & WF_FOCUSABLE) {
            AppendToRing(w, firstFocusable, lastFocusable);
            continue;
        }
        // A control made of parts (an array's list and its buttons) joins the ring part by
        // part, in the order it made them, so that the keys reach each one and leave again.
        DynArray<Window*> parts = {};
        for (Window* p = w->GetLastChild(); p; p = p->GetPrevSibling()) parts.Push(p);
        for (Window* p : parts)
            if (p->GetFlags() & WF_FOCUSABLE) AppendToRing(p, firstFocusable, lastFocusable);
        parts.Free();
    }
    children.Free();
}

void Table::AppendToRing(Window* w, Window** firstFocusable, Window** lastFocusable)
{
    if (*lastFocusable) Window::LinkTabOrder(*lastFocusable, w);
    if (!*firstFocusable) *firstFocusable = w;
    *lastFocusable = w;
}

void Table::DrawContent()
{
    if (!hasCaption) return;
    Skin* skin = WindowSystem::GetSkin();
    if (!skin) return;
    BeginDraw(1, 0);
    Rect r = {4, 4, content.Width() - 4, content.Height() - 4};
    // The frame stops 32 pixels higher when there is an OK or Cancel button, leaving room for it.
    if (ok || cancel) r.bottom -= 32;
    skin->DrawGroupFrame(r);
    Rect text = {r.left + 16, r.top + 12, r.right, r.bottom};
    DrawText(text, 3, caption.c_str(), 0x106);
    EndDraw();
}
