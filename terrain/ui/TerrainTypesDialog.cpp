/*
 * Builds the automatic detail texturing dialog: a two-column list whose items point into a fixed
 * array of terrain type rows. AddRow fills the next free row and adds a list item carrying that
 * row as its user data. Activating an item edits that row's entry and refreshes the texture column
 * when its id changes. The dialog owns the row array and frees it when destroyed.
 */
#include "terrain/ui/TerrainTypesDialog.h"

#include <cstring>

#include "codex/Codex.h"
#include "codex/DtexTag.h"
#include "gui/ListWindow.h"
#include "terrain/DetailMaterials.h"
#include "terrain/DetailTextureNames.h"
#include "terrain/ui/ChoiceDialog.h"

namespace {

constexpr s32 kContentWidth = 448;
constexpr s32 kContentHeight = 320;
constexpr u32 kColumnWidth = 224;

}  // namespace

String DtexColumnText(u32 dtex) { return DetailTextureListText(dtex); }

// All rows are allocated up front and the array is never reallocated, so the row pointers held by
// list items stay valid.
TerrainTypesDialog::TerrainTypesDialog() : rows(new TerrainTypeRow[kTerrainTypes]), rowCount(0)
{
    SetTitle("Automatic Detail Texturing");
    SetContentSize(kContentWidth, kContentHeight);
    list = new ListWindow(LWS_COLUMNS | LWS_HEADER, WF_VISIBLE | WF_ENABLED | WF_THINBORDER | WF_DARKPANEL, this);
    list->AddColumn("Terrain Type", "%s", LCT_STRING, sizeof(String), kColumnWidth, 0, 0);
    list->AddColumn("Detail Texture", "%s", LCT_STRING, sizeof(String), kColumnWidth, 0, 0);
    list->itemActivated.Connect<&TerrainTypesDialog::OnRowActivated>(this);
    DialogWindow::SetTabOrder(list);
    Resized();
}

TerrainTypesDialog::~TerrainTypesDialog() { delete[] rows; }

void TerrainTypesDialog::Resized()
{
    DialogWindow::Resized();
    if (list) list->SetFrame(GetContentRect());
}

void TerrainTypesDialog::AddRow(const char* name, u32 defaultDtex, u8 red, u8 green, u8 blue)
{
    // Rows past kTerrainTypes are dropped without notice.
    if (rowCount >= kTerrainTypes) return;
    TerrainTypeRow& row = rows[rowCount++];
    row.name = name;
    row.entry = {};
    // The default is kept only when a tag with that id exists in the dtex group; otherwise the
    // entry holds kNoTagId.
    row.entry.dtex = defaultDtex != kNoTagId && FindTag(kDtexGroup, defaultDtex) ? defaultDtex : kNoTagId;
    row.texture = DtexColumnText(row.entry.dtex);
    row.entry.color[0] = red, row.entry.color[1] = green, row.entry.color[2] = blue;
    // The entry was zeroed above and the copy stops one byte short, so a name that is cut still
    // ends in a zero byte.
    strncpy(row.entry.name, name, sizeof row.entry.name - 1);
    list->AddItem(nullptr, 0, 0, &row, nullptr);
}

void TerrainTypesDialog::OnRowActivated(ListItem* item)
{
    if (!item || !item->userData) return;
    TerrainTypeRow& row = *static_cast<TerrainTypeRow*>(item->userData);
    const u32 before = row.entry.dtex;
    // The column is redone only when the edit is accepted and the id actually changed.
    if (EditDetailTextureAttributes(&row.entry) && row.entry.dtex != before) {
        row.texture = DtexColumnText(row.entry.dtex);
        list->Invalidate(0);
    }
}
