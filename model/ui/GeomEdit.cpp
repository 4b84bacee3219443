/*
 * Shows a 'geom' tag read-only: ReadTagData loads the geometry, builds a render model from it, and
 * hands that model to a View3D with three drag buttons. Until that read succeeds, view and model
 * stay null, and drawing, resetting and exporting do nothing. DrawContent draws the 3D pass, then
 * the counts over it. The context menu resets the camera or writes the model as LightWave files,
 * asking before replacing existing ones.
 */
#include "model/ui/GeomEdit.h"

#include <GL/gl.h>

#include <cmath>

#include "foundation/FileRecord.h"
#include "foundation/Files.h"
#include "foundation/StringUtil.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/ReplaceQuestion.h"
#include "gui/Skin.h"
#include "gui/WindowSystem.h"
#include "gui/core/Font.h"
#include "model/LwoExport.h"
#include "model/ui/View3D.h"
#include "model/ui/ViewTransformButton.h"
#include "platform/FileDialogs.h"

namespace {

// The ids given to the context menu's items; Popup answers the id of the chosen item.
enum : s32 { kChoiceResetView = 0, kChoiceExportLwo = 1 };

// A button's edge: its icon is 15 pixels square.
constexpr s32 kButtonSize = 15;

}  // namespace

GeomEdit::GeomEdit(TagEntry* entry) : TagEdit(entry)
{
    // No child takes the keys, so the editor itself must for Ctrl+S to reach it.
    AddFlags(WF_FOCUSABLE);
}

GeomEdit::~GeomEdit()
{
    // The view keeps a pointer to the model without owning it, so the view goes before the model.
    delete view;
    view = nullptr;
    if (geometry) FreeGeom(geometry);
    delete geometry;
    geometry = nullptr;
    DeleteRenderModel(model);
    model = nullptr;
}

void GeomEdit::Resized()
{
    s32 width = content.Width();
    ViewTransformButton* buttons[3] = {panButton, rotateButton, zoomButton};
    for (int i = 0; i < 3; ++i)
        if (buttons[i]) {
            // The buttons sit flush right, left to right. With a width of 400: Pan at x 355,
            // Rotate at 370, and Zoom at 385, ending at 400.
            s32 x = width - kButtonSize * (3 - i);
            buttons[i]->SetFrame(Rect{x, 0, x + kButtonSize, kButtonSize});
        }
    TagEdit::Resized();
}

bool GeomEdit::ClearsVisibleFrame() const
{
    return view && model && WindowSystem::IsGLEnabled() && !content.IsEmpty();
}

void GeomEdit::DrawContent()
{
    if (!view || !model) return;
    BeginDraw(1, 1);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    view->Draw();
    EndDraw();

    // A second bracket, so the counts are drawn over the finished 3D picture.
    BeginDraw(1, 0);
    String text = FormatString("Triangles: %d\nVertices: %d\nMaterials: %d\n", int(model->triangles.count),
                               int(model->vertices.count), int(model->materials.count));
    Skin::SetTextColor(0);
    DrawText(Rect{0, 0, content.Width(), content.Height()}, 0, text.c_str(), kTextMultiLine | kTextShadow);
    EndDraw();
}

void GeomEdit::MouseButton(Event* event)
{
    // Releases are ignored; only presses act.
    if (!event->Pressed()) return;
    if (IsRightButton(event)) {
        ShowContextMenu(Point{event->X(), event->Y()});
        return;
    }
    // A press with Shift or Ctrl only repaints and starts no tracking.
    if (event->MouseModifiers() & (MOD_SHIFT | MOD_CTRL)) {
        Invalidate(0);
        return;
    }
    BeginTracking(DefaultTracker);
}

int GeomEdit::ReadTagData(FILE* stream, TagHeader* h)
{
    geometry = LoadGeometry(stream, h);
    // On failure, model and view stay null, so the editor shows nothing.
    if (!geometry) return 0;
    model = BuildRenderModelFromGeom(geometry);
    view = new View3D(this);
    view->AddModel(model);
    panButton = new ViewTransformButton(this, 0, this, view, &View3D::Pan, 28, 30, 29);
    panButton->SetTitle("Pan");
    rotateButton = new ViewTransformButton(this, 1, this, view, &View3D::Rotate, 35, 37, 36);
    rotateButton->SetTitle("Rotate");
    zoomButton = new ViewTransformButton(this, 2, this, view, &View3D::Zoom, 78, 80, 79);
    zoomButton->SetTitle("Zoom");
    ResetView();
    SetSize(400, 400);
    // Called again now that the buttons exist, so they get their frames.
    Resized();
    return 1;
}

int GeomEdit::WriteTagData(FILE*, TagHeader*)
{
    return 0;
}

void GeomEdit::ResetView()
{
    if (!view || !model) return;
    const float* b = model->box;
    // With a box from (0,0,0) to (3,4,0), the diagonal is 5, the camera sits 7.5 away, and the
    // target is (1.5,2,0).
    float d[3] = {b[3] - b[0], b[4] - b[1], b[5] - b[2]};
    diagonal = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A box with infinite or NaN corners would otherwise give a NaN distance.
    if (!std::isfinite(diagonal)) diagonal = 0;
    resetDistance = 1.5f * diagonal;
    view->SetAngles(0, 0, 0);
    view->SetDistance(resetDistance);
    view->SetTarget((b[0] + b[3]) / 2, (b[1] + b[4]) / 2, (b[2] + b[5]) / 2);
    Invalidate(0);
}

void GeomEdit::ShowContextMenu(Point screenPoint)
{
    Menu* menu = new Menu(0);
    menu->AddItem("Reset View", nullptr, kChoiceResetView, 1);
    menu->AddItem("Export LWO...", nullptr, kChoiceExportLwo, 1);
    // The popup runs its own loop, during which this editor may be closed; nothing is touched
    // after that.
    WindowWatch watch(this);
    s32 choice = menu->Popup(screenPoint);
    menu->Close();
    if (!watch.IsAlive()) return;
    if (choice == kChoiceResetView) ResetView();
    else if (choice == kChoiceExportLwo) ExportLwo();
}

void GeomEdit::ExportLwo()
{
    String folder;
    if (!ChooseFolderDialog("Choose a destination folder", &folder, nullptr, kFileKindModel, nullptr)) return;
    // An earlier export, perhaps edited in the modeller since, is not written over unasked.
    ScopedDynArray<String> files, existing;
    // The names of every file the export would write for this model.
    if (model) LwoExportFiles(model, header.name, &files);
    String root = ResolveFolderPath(folder.c_str());
    for (const String& f : files) {
        String path(root);
        path.Append(f.c_str());
        if (IsDirectory(path.c_str(), -1)) existing.Push(f);
    }
    // Cancel stops here. Otherwise the answer decides whether the files listed in existing are
    // skipped or replaced.
    const int answer = AskToReplaceFiles(existing, folder.c_str(), files.count > 1);
    if (answer == kCancelReplace) return;
    if (!model || !ExportModelToLwo(model, folder.c_str(), header.name, answer == kSkipExistingFiles))
        ShowErrorBox("The LightWave object '%s.lwo' could not be written to '%s'.", header.name, folder.c_str());
}

TagEdit* NewGeomEditor(TagEntry* entry)
{
    return new GeomEdit(entry);
}
