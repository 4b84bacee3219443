// ListWindow: items and their tree, visible-row order, columns, scrolling and selection.
#include "gui/ListWindow.h"

#include <cstdlib>
#include <cstring>

#include "gui/WindowSystem.h"

// Reports an empty rectangle and paints nothing; a null out pointer is tolerated.
static void EmptyDragPainter(Rect* out, Point, Window::DragDropData*)
{
    if (out) *out = Rect{0, 0, 0, 0};
}

// Records the source list, the dragged item and the grab offset. It also makes itself the list's
// active drag, so that removing items can clear item and the list's destructor can detach source.
ListWindow::ListItemDDData::ListItemDDData(ListWindow* list, ListItem* dragged, s32 x, s32 y)
    : DragDropData(0), source(list), item(dragged), grabX(x), grabY(y)
{
    // Registered with every payload: the window system forgets its painters when reset.
    WindowSystem::RegisterDragPainter(0, EmptyDragPainter);
    if (list) list->activeDrag = this;
}

// Does nothing once the list has detached it. It only clears the list's pointer if that pointer
// still names this payload, but it always resets the drop row and the auto-scroll step and
// repaints.
ListWindow::ListItemDDData::~ListItemDDData()
{
    if (!source) return;
    if (source->activeDrag == this) source->activeDrag = nullptr;
    source->dropRow = -1;
    source->autoScrollStep = 0;
    source->Invalidate(0);
}

// The window is always focusable. root is a hidden sentinel: its depth of -1 gives top-level items
// depth 0, and as it is always expanded, root.visibleRows is the number of rows in the list.
ListWindow::ListWindow(u32 listStyle, u32 windowFlags, Window* parentWindow)
    : ScrollableWindow(windowFlags | WF_FOCUSABLE, parentWindow)
{
    SetTitle("ListWindow");
    root.flags = LIF_EXPANDED;
    root.depth = -1;
    s32 line = GetLineHeight();
    // Clamped to at least 1, because UpdateScrollRange and ItemAtPoint divide by rowHeight.
    rowHeight = u32(line > 0 ? line : 1);
    indent = rowHeight;
    style = listStyle;
    // -1 means no drop highlight and no column being edited.
    dropRow = -1;
    editingColumn = -1;
}

ListWindow::~ListWindow()
{
    // Detaches a live drag payload so that its destructor does not touch this window after it is
    // gone.
    if (activeDrag) activeDrag->source = nullptr;
    // No scroll-range updates while the window goes away: the items are only freed.
    ListItem* child = root.firstChild;
    // Frees each top-level subtree directly, skipping RemoveItem's count and selection
    // bookkeeping.
    while (child) {
        ListItem* next = child->next;
        FreeSubtree(child);
        child = next;
    }
    root.firstChild = root.lastChild = nullptr;
    // The selection array may now point at freed items. Clearing the stale flag stops Settle from
    // reading their flags, so it only frees the subtrees already unlinked into pendingFree.
    selectionStale = 0;
    Settle();
    columns.Free();
    selection.Free();
    typeAhead.Clear();
}

// ---- items ----

ListItem* ListWindow::InsertItem(ListItem* parentItem, u32 icon, u32 flags, void* userData, const char* text)
{
    // A null parent inserts at the top level.
    if (!parentItem) parentItem = &root;
    // calloc zeroes every link, count and the text pointer, so an item made without text keeps a
    // null text.
    ListItem* item = static_cast<ListItem*>(calloc(1, sizeof(ListItem)));
    if (!item) return nullptr;
    if (text) {
        // The text is copied. If the copy fails, the item is freed before it has been linked
        // anywhere.
        item->text = strdup(text);
        if (!item->text) {
            free(item);
            return nullptr;
        }
    }
    item->icon = icon;
    // Selection, expansion, insert-first and sort-pending bits are stripped. Expansion is applied
    // below through ExpandItem so the row counts stay right, and selection comes only from the
    // selection calls, so the mark and the selection array agree.
    item->flags = flags & ~(LIF_SELECTED | LIF_EXPANDED | LIF_INSERTFIRST | LIF_SORTPENDING);
    item->userData = userData;
    item->color = (flags & LIF_DISABLED) ? 0xFF808080u : 0xFFFFFFFFu;
    item->depth = parentItem->depth + 1;
    item->parent = parentItem;
    // With LIF_INSERTFIRST the item goes to the head of its siblings; otherwise it is appended.
    bool first = (flags & LIF_INSERTFIRST) != 0;
    if (first) {
        item->next = parentItem->firstChild;
        if (parentItem->firstChild) parentItem->firstChild->previous = item;
        else parentItem->lastChild = item;
        parentItem->firstChild = item;
    } else {
        item->previous = parentItem->lastChild;
        if (parentItem->lastChild) parentItem->lastChild->next = item;
        else parentItem->firstChild = item;
        parentItem->lastChild = item;
    }
    ++parentItem->childCount;
    // The new row is added to each ancestor's count, walking up while the ancestors stay expanded.
    // A collapsed parent stops it at once: its count stays 0 and ExpandNow rebuilds it from
    // childCount. Example: under expanded A at the top level, A and root each gain 1.
    for (ListItem* p = parentItem; p && (p->flags & LIF_EXPANDED); p = p->parent) ++p->visibleRows;
    // A new item has no children, so expanding it adds no rows; ExpandItem also ignores the flag
    // unless the item is expandable.
    if (flags & LIF_EXPANDED) ExpandItem(item);
    // Becomes the top row if there was none, or if it was put first at the top level while the
    // list is scrolled to its start.
    if (!topRow || (first && parentItem == &root && GetVScrollPos() == 0)) topRow = item;
    return item;
}

// InsertItem skips the scroll-range update so callers can batch inserts and update once. This
// wrapper updates on every call, even when the insert failed.
ListItem* ListWindow::AddItem(ListItem* parentItem, u32 icon, u32 flags, void* userData, const char* text)
{
    ListItem* item = InsertItem(parentItem, icon, flags, userData, text);
    UpdateScrollRange();
    return item;
}

// Walks the parent chain, so an item also counts as inside its own subtree.
static bool IsInSubtree(const ListItem* item, const ListItem* top)
{
    for (; item; item = item->parent)
        if (item == top) return true;
    return false;
}

// The first row after the item's subtree in the visible order, skipping its descendants.
static ListItem* NextRowAfterSubtree(ListItem* item)
{
    // Stops at root, whose depth is -1. It returns the next sibling of the item or of its nearest
    // ancestor that has one; for the last child of A, that is A's next sibling.
    for (; item && item->depth >= 0; item = item->parent)
        if (item->next) return item->next;
    return nullptr;
}

// Clears the selection mark on every item of the subtree, collapsed branches included, and drops
// each pointer the list holds into it. It returns whether anything was selected, so that the
// caller knows the selection array still points into the subtree.
bool ListWindow::ForgetSubtree(ListItem* item)
{
    bool selected = false;
    // Iterative pre-order over every descendant, expanded or not.
    ListItem* it = item;
    while (it) {
        if (it->flags & LIF_SELECTED) {
            it->flags &= ~LIF_SELECTED;
            selected = true;
        }
        if (it->firstChild) {
            it = it->firstChild;
            continue;
        }
        while (it != item && !it->next) it = it->parent;
        if (it == item) break;
        it = it->next;
    }
    // The array is not compacted here; Settle later drops the entries whose mark was cleared.
    if (selected) selectionStale = 1;
    if (editingItem && IsInSubtree(editingItem, item)) {
        editingItem = nullptr;
        editingColumn = -1;
    }
    if (activeDrag && activeDrag->item && IsInSubtree(activeDrag->item, item)) activeDrag->item = nullptr;
    // RemoveItem calls this before unlinking, so item's links are still intact for finding the row
    // after the subtree, or the row before it when nothing follows.
    if (topRow && IsInSubtree(topRow, item)) {
        ListItem* next = NextRowAfterSubtree(item);
        topRow = next ? next : PrevRow(item);
    }
    return selected;
}

// Compacts the selection first, keeping the order of the surviving items, and only then frees the
// deferred subtrees. The stale entries point into those subtrees, so reading their flags must
// happen before they are freed.
void ListWindow::Settle()
{
    if (selectionStale) {
        u32 kept = 0;
        for (u32 i = 0; i < selection.count; ++i)
            if (selection.data[i]->flags & LIF_SELECTED) selection.data[kept++] = selection.data[i];
        selection.count = kept;
        selectionStale = 0;
    }
    if (pendingFree.count) {
        for (u32 i = 0; i < pendingFree.count; ++i) FreeSubtree(pendingFree.data[i]);
        pendingFree.Free();
    }
}

u32 ListWindow::GetSelectedCount()
{
    // Settles first so that removed items are not counted.
    Settle();
    return selection.count;
}

// Frees children depth first, then the item's text and the item itself; the recursion goes as deep
// as the tree.
void ListWindow::FreeSubtree(ListItem* item)
{
    ListItem* child = item->firstChild;
    while (child) {
        ListItem* next = child->next;
        FreeSubtree(child);
        child = next;
    }
    free(item->text);
    free(item);
}

void ListWindow::RemoveItem(ListItem* item)
{
    if (!item || item == &root) return;
    ++removals;
    ListItem* p = item->parent;
    // The rows that leave are the item's own row plus its visible descendants when it is expanded.
    // Example: an expanded item showing 3 rows takes 4 from each expanded ancestor.
    u32 rows = 1 + ((item->flags & LIF_EXPANDED) ? item->visibleRows : 0);
    for (ListItem* a = p; a && (a->flags & LIF_EXPANDED); a = a->parent) a->visibleRows -= rows;
    // Tested before unlinking, because IsInSubtree needs the parent links.
    bool hadFocus = focusItem && IsInSubtree(focusItem, item);
    bool selected = ForgetSubtree(item);
    if (item->previous) item->previous->next = item->next;
    else p->firstChild = item->next;
    if (item->next) item->next->previous = item->previous;
    else p->lastChild = item->previous;
    --p->childCount;
    item->parent = item->previous = item->next = nullptr;
    // A subtree that held selected items stays allocated until Settle, because the selection array
    // still points at them.
    if (selected) pendingFree.Push(item);
    else FreeSubtree(item);
    // Focus moves to the first item still selected after the purge, or to none.
    if (hadFocus) {
        Settle();
        focusItem = selection.count ? selection.data[0] : nullptr;
    }
}

void ListWindow::DeleteItemNoUpdate(ListItem* item)
{
    if (!item) return;
    // Moves the top row off the item ahead of removal; otherwise ForgetSubtree picks the
    // replacement. Neither this nor DeleteChildren updates the scroll range.
    if (topRow == item && item->next) topRow = item->next;
    RemoveItem(item);
}

void ListWindow::DeleteItem(ListItem* item)
{
    DeleteItemNoUpdate(item);
    UpdateScrollRange();
}

void ListWindow::DeleteChildren(ListItem* item)
{
    if (!item) item = &root;
    // Re-reads firstChild on each pass, because RemoveItem unlinks the child it removes.
    while (ListItem* child = item->firstChild) {
        if (topRow == child && child->next) topRow = child->next;
        RemoveItem(child);
    }
}

// Frees the whole tree without per-item bookkeeping, then resets every pointer and count that
// referred into it.
void ListWindow::ClearItems()
{
    ++removals;
    SetVScrollPos(0);
    ListItem* child = root.firstChild;
    while (child) {
        ListItem* next = child->next;
        FreeSubtree(child);
        child = next;
    }
    root.firstChild = root.lastChild = nullptr;
    root.childCount = root.visibleRows = 0;
    // The array is emptied before Settle, so Settle never reads the freed items. Subtrees already
    // in pendingFree were unlinked earlier, so they are still freed.
    selection.Clear();
    selectionStale = 0;
    Settle();
    focusItem = topRow = editingItem = nullptr;
    editingColumn = -1;
    // The drag payload lives on but no longer names an item.
    if (activeDrag) activeDrag->item = nullptr;
    previousVPos = 0;
    UpdateScrollRange();
}

void ListWindow::Clear()
{
    // Unlike ClearItems, this also drops the columns and the header indent.
    columns.Clear();
    headerX = 0;
    ClearItems();
}

// Pre-order search over start, its later siblings and all of their descendants, collapsed ones
// included; the first match wins.
static ListItem* FindUserData(void* userData, ListItem* start)
{
    for (ListItem* it = start; it; it = it->next) {
        if (it->userData == userData) return it;
        if (ListItem* found = FindUserData(userData, it->firstChild)) return found;
    }
    return nullptr;
}

ListItem* ListWindow::FindItemByUserData(void* userData, ListItem* start)
{
    return FindUserData(userData, start ? start : root.firstChild);
}

// Counts each child's row plus the visible rows of each expanded child, then adds that total to
// every expanded ancestor. Example: 3 children, one expanded showing 2, gives 5. Children keep
// their expanded state while the parent is collapsed, so reopening restores them.
void ListWindow::ExpandNow(ListItem* item)
{
    item->flags |= LIF_EXPANDED;
    if (item->flags & LIF_SORTPENDING) SortLevel(item);
    u32 rows = item->childCount;
    for (ListItem* c = item->firstChild; c; c = c->next)
        if (c->flags & LIF_EXPANDED) rows += c->visibleRows;
    item->visibleRows = rows;
    for (ListItem* p = item->parent; p && (p->flags & LIF_EXPANDED); p = p->parent) p->visibleRows += rows;
}

void ListWindow::ExpandItem(ListItem* item)
{
    // Ignores items already expanded, so their rows are never added twice.
    if (!item || item == &root || !(item->flags & LIF_EXPANDABLE) || (item->flags & LIF_EXPANDED)) return;
    ExpandNow(item);
}

void ListWindow::CollapseItem(ListItem* item)
{
    if (!item || item == &root || !(item->flags & LIF_EXPANDED)) return;
    // Subtracts the same count that expansion added, then zeroes it. The children's own expanded
    // flags stay as they are.
    u32 rows = item->childCount;
    for (ListItem* c = item->firstChild; c; c = c->next)
        if (c->flags & LIF_EXPANDED) rows += c->visibleRows;
    for (ListItem* p = item->parent; p && (p->flags & LIF_EXPANDED); p = p->parent) p->visibleRows -= rows;
    item->flags &= ~LIF_EXPANDED;
    item->visibleRows = 0;
    // A top row inside the branch is no longer a row: the branch's own row takes its place.
    if (topRow && topRow != item && IsInSubtree(topRow, item)) topRow = item;
}

void ListWindow::ActivateItem(ListItem* item)
{
    if (!item) return;
    // Expandable items toggle open or shut; only the other items emit itemActivated.
    if (item->flags & LIF_EXPANDABLE) {
        if (item->flags & LIF_EXPANDED) CollapseItem(item);
        else ExpandItem(item);
        UpdateScrollRange();
    } else {
        itemActivated.Emit(item);
    }
}

void ListWindow::EnsureVisible(ListItem* item)
{
    if (!item || item == &root) return;
    bool expanded = false;
    // Ancestors are opened even without the expandable flag: otherwise the item has no row.
    for (ListItem* p = item->parent; p && p != &root; p = p->parent) {
        if (!(p->flags & LIF_EXPANDED)) {
            // Expand from the outermost closed ancestor inwards so each count is added once.
            expanded = true;
        }
    }
    if (expanded) {
        // Any depth: a fixed chain would leave the outermost ancestors of a deep item closed.
        ScopedDynArray<ListItem*> chain;
        for (ListItem* p = item->parent; p && p != &root; p = p->parent) chain.Push(p);
        for (u32 n = chain.count; n;) {
            ListItem* p = chain.data[--n];
            if (!(p->flags & LIF_EXPANDED)) ExpandNow(p);
        }
        UpdateScrollRange();
    }
    // If the row is already on the page, nothing scrolls. A target within one row of the current
    // position is scrolled to exactly; anything farther is centred. Example: pos 10, page 20.
    // Index 30 gives target 11, so pos becomes 11. Index 50 gives target 31, which is too far, so
    // pos becomes 40.
    s32 index = s32(RowIndex(item));
    s32 pos = GetVScrollPos();
    s32 page = GetVPageSize();
    if (index >= pos && index < pos + page) return;
    s32 target = index < pos ? index : index - page + 1;
    if (target - pos <= 1 && pos - target <= 1) SetVScrollPos(target);
    else SetVScrollPos(index - page / 2);
}

// ---- visible-row order ----

ListItem* ListWindow::NextRow(ListItem* item)
{
    if (!item) return nullptr;
    // Enters an expanded item's children only while it shows rows.
    if ((item->flags & LIF_EXPANDED) && item->visibleRows && item->firstChild) return item->firstChild;
    return NextRowAfterSubtree(item);
}

ListItem* ListWindow::PrevRow(ListItem* item)
{
    if (!item) return nullptr;
    // The row before is the deepest last visible descendant of the previous sibling. A top-level
    // item with no previous sibling has none, because root is not a row.
    if (item->previous) {
        ListItem* p = item->previous;
        while ((p->flags & LIF_EXPANDED) && p->visibleRows && p->lastChild) p = p->lastChild;
        return p;
    }
    return item->depth >= 1 ? item->parent : nullptr;
}

// The row `rows` visible rows after `item` (before it when negative), or the first or last
// row where the list ends sooner.
static ListItem* StepRows(ListItem* item, s32 rows)
{
    // Stops at the first or last row instead of running off the list.
    for (; rows > 0; --rows) {
        ListItem* n = ListWindow::NextRow(item);
        if (!n) break;
        item = n;
    }
    for (; rows < 0; ++rows) {
        ListItem* p = ListWindow::PrevRow(item);
        if (!p) break;
        item = p;
    }
    return item;
}

ListItem* ListWindow::LastRow()
{
    // Null on an empty list.
    ListItem* p = root.lastChild;
    while (p && (p->flags & LIF_EXPANDED) && p->visibleRows && p->lastChild) p = p->lastChild;
    return p;
}

// Counts the rows before the item: at each level, the spans of the earlier siblings, plus the
// parent's own row unless the parent is root. Example: the second child of A, where A is the third
// top-level item and all earlier items are collapsed, gives 1+1+2 = 4.
u32 ListWindow::RowIndex(ListItem* item)
{
    u32 index = 0;
    for (ListItem* it = item; it && it != &root; it = it->parent) {
        for (ListItem* s = it->previous; s; s = s->previous)
            index += 1 + ((s->flags & LIF_EXPANDED) ? s->visibleRows : 0);
        if (it->parent && it->parent != &root) ++index;
    }
    return index;
}

// Descends level by level. It finds the sibling whose span (its own row plus its visible
// descendants) holds the row. Row 0 within that span is the sibling itself; otherwise it steps
// into the sibling's children with row-1.
ListItem* ListWindow::ItemAtRow(u32 row)
{
    if (row >= root.visibleRows) return nullptr;
    ListItem* level = &root;
    u32 levelRows = root.visibleRows;  // rows below the level's item
    for (;;) {
        // Walk the siblings from whichever end is nearer the row.
        ListItem* it;
        if (row < levelRows / 2) {
            it = level->firstChild;
            while (it) {
                u32 span = 1 + ((it->flags & LIF_EXPANDED) ? it->visibleRows : 0);
                if (row < span) break;
                row -= span;
                it = it->next;
            }
        } else {
            // Walking backwards: with levelRows 10, a last child of span 3 covers rows 7 to 9. Row
            // 8 becomes 1 inside it, so the search descends to its first child.
            u32 end = levelRows;  // rows before the end of the current sibling's span
            it = level->lastChild;
            while (it) {
                u32 span = 1 + ((it->flags & LIF_EXPANDED) ? it->visibleRows : 0);
                if (span > end) return nullptr;  // counts disagree: no such row
                if (row >= end - span) {
                    row -= end - span;
                    break;
                }
                end -= span;
                it = it->previous;
            }
        }
        if (!it) return nullptr;
        if (row == 0) return it;
        row -= 1;
        level = it;
        levelRows = it->visibleRows;
    }
}

// ---- columns ----

void ListWindow::RecomputeColumnX(u32 from)
{
    // Hidden columns take the x of the next visible column and add no width. Example: widths 100,
    // 50 (hidden) and 80 give x values of 0, 100 and 100. Columns before from keep their x but
    // still feed the running total.
    u32 x = 0;
    for (u32 i = 0; i < columns.count; ++i) {
        ListColumn& c = columns.data[i];
        if (i >= from) c.x = x;
        if (!(c.flags & LCF_HIDDEN)) x = c.x + c.width;
    }
}

void ListWindow::AddColumn(const char* title, const char* format, u32 type, u32 size, u32 width, u32 flags,
                           u32 textFlags)
{
    ListColumn c = {};
    c.title = title;
    c.format = format;
    c.type = type;
    c.size = size;
    if (columns.count) {
        const ListColumn& prev = columns.data[columns.count - 1];
        // Each column's data follows the previous column's data in the record.
        c.recordOffset = prev.recordOffset + prev.size;
    }
    c.flags = flags;
    c.width = width;
    c.textFlags = textFlags;
    // Hidden columns get the largest priority; the others get their index.
    c.sortPriority = (flags & LCF_HIDDEN) ? 0xFFFFFFFFu : columns.count;
    columns.Push(c);
    RecomputeColumnX(columns.count - 1);
}

void ListWindow::SetColumn(u32 index, const char* title, u32 width, u32 flags, u32 textFlags)
{
    if (index >= columns.count) return;
    ListColumn& c = columns.data[index];
    c.title = title;
    c.width = width;
    c.flags = flags;
    c.textFlags = textFlags;
    c.sortPriority = (flags & LCF_HIDDEN) ? 0xFFFFFFFFu : columns.count - 1;
    RecomputeColumnX(index);
}

// The header indent is measured in indent units.
void ListWindow::SetHeaderIndent(u32 n) { headerX = n * indent; }

// ---- geometry and scrolling ----

u32 ListWindow::GetContentHeight() const { return rowHeight * (root.visibleRows + (HasHeaderRow() ? 1 : 0)); }

void ListWindow::UpdateScrollRange()
{
    // Settles first so that purged selections and deferred frees are done before the rows are
    // counted.
    Settle();
    // The page is in whole rows, and a header row takes one of them.
    s32 page = GetContentRect().Height() / s32(rowHeight);
    if (style & LWS_HEADER) page -= 1;
    if (page < 0) page = 0;
    // Columns that do not fit get a horizontal bar, so that none is out of reach. The bar takes
    // height from the content: setting it comes back here through Resized, and that inner pass
    // settles the vertical page for the shorter content.
    s32 columnsWidth = GetColumnsWidth();
    s32 width = GetContentRect().Width();
    s32 hTotalUnits = 0, hPageUnits = 0;
    if (width > 0 && columnsWidth > width) {
        // Rounded up so that the last partial unit can be reached; the page is at least one unit.
        hTotalUnits = (columnsWidth + kHScrollUnit - 1) / kHScrollUnit;
        hPageUnits = width / kHScrollUnit;
        if (hPageUnits < 1) hPageUnits = 1;
    }
    SetScrollInfo(SCROLLINFO_VTOTAL | SCROLLINFO_VPAGE | SCROLLINFO_HTOTAL | SCROLLINFO_HPAGE,
                  s32(root.visibleRows), 0, page, hTotalUnits, 0, hPageUnits);
    // The top row always follows the position, whatever was inserted or removed above it.
    s32 pos = GetVScrollPos();
    // The top row is re-derived from the position, falling back to the first item.
    topRow = root.visibleRows ? ItemAtRow(u32(pos)) : nullptr;
    if (!topRow) topRow = root.firstChild;
    previousVPos = u32(pos);
}

s32 ListWindow::GetColumnsWidth() const
{
    // Zero without the columns style or without columns. Otherwise it is the wider of the header
    // (the indent plus the widths of the typed visible columns) and the right edge of the furthest
    // visible column plus the cell inset.
    if (!(style & LWS_COLUMNS) || !columns.count) return 0;
    s32 header = s32(headerX), cells = 0;
    for (u32 i = 0; i < columns.count; ++i) {
        const ListColumn& c = columns.data[i];
        if (c.flags & LCF_HIDDEN) continue;
        if (c.type) header += s32(c.width);
        s32 end = s32(c.x + c.width);
        if (end > cells) cells = end;
    }
    cells += CellInset();
    return header > cells ? header : cells;
}

void ListWindow::HScrolled(s32) { Invalidate(0); }

void ListWindow::VScrolled(s32 position)
{
    // The top row is moved by the difference from the last recorded position.
    s32 delta = position - s32(previousVPos);
    ListItem* it = topRow;
    // fromEnds is the new position's distance from the nearer end of the list. Example: with 10000
    // rows, a jump from 100 to 9900 has distance 9800 and fromEnds 100, so the row is looked up.
    s32 fromEnds = position < s32(root.visibleRows) - position ? position : s32(root.visibleRows) - position;
    s32 distance = delta < 0 ? -delta : delta;
    // A long jump (the thumb dragged far) looks the row up instead of walking to it.
    if (it && distance > 64 && fromEnds >= 0 && fromEnds < distance) {
        if (ListItem* found = ItemAtRow(u32(position))) {
            it = found;
            delta = 0;
        }
    }
    if (it) topRow = StepRows(it, delta);
    // A negative position is recorded as 0.
    previousVPos = u32(position < 0 ? 0 : position);
    Invalidate(0);
}

void ListWindow::Resized()
{
    ScrollableWindow::Resized();
    UpdateScrollRange();
}

ListItem* ListWindow::ItemAtPoint(Point screenPoint)
{
    // Rows are counted from the top row, after the header row. A point above the content, on the
    // header or below the last row gives null.
    s32 y = screenPoint.y - GetContentRect().top;
    if (y < 0) return nullptr;
    s32 row = y / s32(rowHeight);
    if (HasHeaderRow()) --row;
    if (row < 0) return nullptr;
    ListItem* it = topRow;
    while (it && row > 0) {
        it = NextRow(it);
        --row;
    }
    return it;
}

s32 ListWindow::CellInset() const
{
    s32 x = 0;
    // 16 pixels each for the tree and the icons, or 4 when neither is shown.
    if (style & LWS_TREE) x += 16;
    if (style & LWS_ICONS) x += 16;
    if (!(style & (LWS_TREE | LWS_ICONS))) x += 4;
    return x;
}

s32 ListWindow::TextOrigin(ListItem* item, s32 columnX, int indentDepth) const
{
    s32 x = columnX - GetScrollX() + CellInset();
    // Shifted left by the horizontal scroll, and in tree style indented by depth when asked.
    if ((style & LWS_TREE) && indentDepth) x += s32(indent) * item->depth;
    return x;
}

bool ListWindow::GetCellRect(ListItem* item, s32 column, Rect* out, s32 y)
{
    if (!item || column < 0) return false;
    // Column 0 is always allowed; other columns must exist and be visible.
    if (column != 0 && (u32(column) >= columns.count || (columns.data[column].flags & LCF_HIDDEN))) return false;
    s32 height = GetContentRect().Height();
    // A negative y means: find the row by walking down from the top row. The call fails when the
    // item is not on screen.
    if (y < 0) {
        y = (HasHeaderRow() ? 1 : 0) * s32(rowHeight);
        ListItem* it = topRow;
        while (it != item) {
            if (!it) return false;
            it = NextRow(it);
            y += s32(rowHeight);
            if (y >= height) return false;
        }
    }
    if ((style & LWS_COLUMNS) && item->userData && columns.count) {
        const ListColumn& c = columns.data[column];
        // Indentation applies to column 0 and to any column placed at x 0.
        s32 x0 = TextOrigin(item, s32(c.x), column == 0 || c.x == 0);
        *out = Rect{x0, y, x0 + s32(c.width), y + s32(rowHeight)};
        return true;
    }
    // Without column data, only column 0 of an item with text has a cell, running to the content's
    // right edge.
    if (column != 0 || !item->text) return false;
    *out = Rect{TextOrigin(item, 0, 1), y, GetContentRect().Width(), y + s32(rowHeight)};
    return true;
}

// ---- selection ----

void ListWindow::SelectItem(ListItem* item, int add)
{
    Settle();
    // Disabled items are ignored. A null item is ignored under keep-selection; otherwise null
    // clears the selection.
    if (item && (item->flags & LIF_DISABLED)) return;
    if (!item && (style & LWS_KEEPSELECTION)) return;
    // Already the sole, focused selection: returns without repainting or signalling.
    if (item && focusItem == item && selection.count == 1 && selection.data[0] == item) return;
    if (!(style & LWS_MULTISELECT)) add = 0;
    bool focusMoved = focusItem != item;
    focusItem = item;
    // The item's own entry survives this call, so it is not pushed a second time below.
    if (!add) DeselectAllExcept(item);
    if (!item) {
        Invalidate(0);
        selectionChanged.Emit();
        return;
    }
    bool newly = !(item->flags & LIF_SELECTED);
    if (newly) {
        item->flags |= LIF_SELECTED;
        selection.Push(item);
    }
    // Repaints only on a visible change, yet selectionChanged is emitted on every path past the
    // early returns.
    if (newly || focusMoved) Invalidate(0);
    selectionChanged.Emit();
}

void ListWindow::DeselectAllExcept(ListItem* keep)
{
    // Clears every mark except keep's, and leaves the array holding keep only if keep was
    // selected; otherwise the array is empty.
    Settle();
    bool kept = false;
    for (u32 i = 0; i < selection.count; ++i) {
        if (selection.data[i] == keep) kept = true;
        else selection.data[i]->flags &= ~LIF_SELECTED;
    }
    selection.Clear();
    // The kept item stays in the selection, so its mark and the array agree.
    if (kept) selection.Push(keep);
}

void ListWindow::DeselectItem(ListItem* item)
{
    Settle();
    if (!item || !(item->flags & LIF_SELECTED)) return;
    item->flags &= ~LIF_SELECTED;
    // Emits no signal; ToggleItemSelection emits for it.
    for (u32 i = selection.count; i-- > 0;)
        if (selection.data[i] == item) {
            selection.Remove(i);
            break;
        }
    if (focusItem == item) focusItem = selection.count ? selection.data[0] : nullptr;
    Invalidate(0);
}

void ListWindow::SelectRange(ListItem* from, ListItem* to)
{
    Settle();
    if (!from || !to) return;
    DeselectAllExcept(nullptr);
    if (from == to) {
        SelectItem(from, 0);
        return;
    }
    // The direction follows visible order, and disabled rows in the range are skipped.
    bool backward = RowIndex(to) < RowIndex(from);
    for (ListItem* it = from; it; it = backward ? PrevRow(it) : NextRow(it)) {
        if (!(it->flags & LIF_DISABLED) && !(it->flags & LIF_SELECTED)) {
            it->flags |= LIF_SELECTED;
            selection.Push(it);
        }
        if (it == to) break;
    }
    // A focus left outside the range is dropped.
    if (focusItem && !(focusItem->flags & LIF_SELECTED)) focusItem = nullptr;
    Invalidate(0);
    selectionChanged.Emit();
}

void ListWindow::ToggleItemSelection(ListItem* item)
{
    Settle();
    if (!item || (item->flags & LIF_DISABLED)) return;
    if (item->flags & LIF_SELECTED) {
        DeselectItem(item);
    } else {
        item->flags |= LIF_SELECTED;
        selection.Push(item);
        focusItem = item;
        Invalidate(0);
    }
    selectionChanged.Emit();
}

void ListWindow::MoveSelection(s32 rows, int add)
{
    // Without a focus, the top row is selected and rows is ignored.
    ListItem* it = focusItem;
    if (!it) {
        it = topRow;
        if (!it) return;
    } else if (rows >= s32(root.visibleRows)) {
        it = LastRow();  // End: no walk over every row
    } else if (rows <= -s32(root.visibleRows)) {
        it = root.firstChild;
    } else {
        it = StepRows(it, rows);
    }
    SelectItem(it, add);
    EnsureVisible(it);
}

void ListWindow::SelectAll()
{
    if (!root.firstChild) return;
    // Selects visible rows only; the items inside collapsed branches stay unselected.
    SelectRange(root.firstChild, LastRow());
}

void ListWindow::GetSelection(DynArray<ListItem*>* items, DynArray<void*>* userData)
{
    Settle();
    // Appends in selection order without clearing either output array.
    for (u32 i = 0; i < selection.count; ++i) {
        if (items) items->Push(selection.data[i]);
        if (userData) userData->Push(selection.data[i]->userData);
    }
}
