/*
 * An editor window for a detail texture tag. It holds a resource, either acquired from DtexManager
 * or created new, draws that resource's texture, and sizes its frame to fit, clamped to 512 pixels
 * a side. Command-key shortcuts and a right-click menu lead to export, import, copy, paste, save
 * and mean centering. Import and Paste hand new pixels to SetPixels, which marks the tag modified,
 * redraws and resizes the frame. Load, Create and Save each copy the resource's entry and header
 * into the editor once they succeed, and the destructor releases the resource.
 */
#include "tagedit/DtexEdit.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>

#include "codex/DtexImage.h"
#include "foundation/FileRecord.h"
#include "gui/Button.h"
#include "gui/Menu.h"
#include "gui/MessageBox.h"
#include "gui/WindowSystem.h"
#include "platform/Clipboard.h"
#include "platform/FileDialogs.h"
#include "platform/GLTexture.h"
#include "platform/Os.h"
#include "platform/OsKeys.h"

namespace {

// The frame's sides are clamped to this: a texture 1024 wide gets a content area 512 wide, and one
// 300 wide gets 300.
constexpr s32 kMaxShownSide = 512;

// Each entry's index is the id the menu answers, which MouseButton compares with kExport through
// kMeanCenterLuma, so this order must follow those constants.
const char* const kMenuItems[] = {"Export (Cmd-E)", "Import (Cmd-I)", "Copy (Cmd-C)", "Paste (Cmd-V)",
                                  "Save Tag (Cmd-S)", "Mean Center rgb", "Mean Center luma"};

s32 Shown(u32 side) { return side > u32(kMaxShownSide) ? kMaxShownSide : s32(side); }

}  // namespace

DtexEdit::DtexEdit(TagEntry* tag) : TagEdit(tag)
{
    AddFlags(WF_FOCUSABLE);
}

DtexEdit::~DtexEdit()
{
    if (resource) ResourceRelease(resource);
    resource = nullptr;
}

const char* DtexEdit::GetClassName() const { return "DtexEdit"; }

// Without a resource, w and h stay 0 and the frame is only as large as its insets.
void DtexEdit::GetMinimumFrameSize(Size* out, Size)
{
    u32 w = 0, h = 0;
    if (resource) resource->GetPixels(&w, &h);
    // The insets as FrameToContent takes them, from a frame too large to be clamped.
    const s32 big = 1 << 20;
    // For example, if FrameToContent trims 4 pixels from each side, inner is big - 8 wide, and the
    // width answered is Shown(w) + 8.
    Rect probe = {0, 0, big, big}, inner;
    FrameToContent(probe, &inner);
    *out = Size{Shown(w) + big - inner.Width(), Shown(h) + big - inner.Height()};
}

void DtexEdit::DrawContent()
{
    GLTexture* texture = resource ? static_cast<GLTexture*>(resource->GetTexture()) : nullptr;
    // A texture with id 0 has nothing to bind, so nothing is drawn and BeginDraw is never paired.
    if (!texture || !texture->id) return;
    BeginDraw(1, 0);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1, 1, 1, 1);
    texture->Bind();
    // Drawn texel for pixel, where anisotropic filtering adds nothing (and a software
    // rasteriser would blend coarser mipmap levels in). A driver without the extension knows
    // neither the setting nor its name, and would raise an error on every redraw.
    const bool anisotropic = HasAnisotropicFiltering() != 0;
    // The texture's own setting is read here and put back after the draw, so other users of the
    // texture keep it.
    GLfloat anisotropy = 1;
    if (anisotropic) {
        glGetTexParameterfv(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, 1.0f);
    }
    // The shifted preview samples from half the sides on; the texture repeats past its edge.
    const float sx = shifted ? float(resource->width / 2) : 0, sy = shifted ? float(resource->height / 2) : 0;
    texture->Draw(0, 0, 0, 0, 0, sx, sy, 0, 0);
    if (anisotropic) glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_MAX_ANISOTROPY_EXT, anisotropy);
    glDisable(GL_TEXTURE_2D);
    EndDraw();
}

int DtexEdit::KeyEvent(Event* event)
{
    if (event->Action() == 1 && (event->KeyModifiers() & MOD_CTRL_A)) {
        switch (event->Key()) {
        case 'C':
        // 'X' copies as 'C' does; the pixels are left as they are.
        case 'X': Copy(); return 1;
        case 'E': Export(); return 1;
        case 'I': Import(); return 1;
        case 'V': Paste(); return 1;
        default: break;
        }
    }
    return TagEdit::KeyEvent(event);
}

void DtexEdit::MouseButton(Event* event)
{
    if (!IsRightButton(event) || !event->Pressed()) {
        TagEdit::MouseButton(event);
        return;
    }
    // A button event's position is already a screen point.
    const Point at = event->Pos();
    // The menu is modal in Popup; either window may be destroyed while it is open, so both are
    // watched.
    Menu* menu = new Menu(0);
    for (s32 i = 0; i < s32(sizeof kMenuItems / sizeof kMenuItems[0]); ++i) menu->AddItem(kMenuItems[i], nullptr, i, 1);
    WindowWatch menuWatch(menu), editorWatch(this);
    const s32 choice = menu->Popup(at);
    if (menuWatch.IsAlive()) menu->Close();
    // A closed editor is left at once, before any member is touched.
    if (!editorWatch.IsAlive()) return;
    switch (choice) {
    case kExport: Export(); break;
    case kImport: Import(); break;
    case kCopy: Copy(); break;
    case kPaste: Paste(); break;
    case kSave: SaveAndReport(); break;
    case kMeanCenterRgb: MeanCenter(false); break;
    case kMeanCenterLuma: MeanCenter(true); break;
    default: break;
    }
}

void DtexEdit::DoubleClick(Event* event)
{
    // A right double click opens the menu again, as a second press would.
    if (IsRightButton(event)) MouseButton(event);
    else TagEdit::DoubleClick(event);
}

void DtexEdit::TakeResourceHeader()
{
    entry = resource->entry;
    header = resource->header;
}

int DtexEdit::Save()
{
    if (!resource || !resource->Save()) return 0;
    TakeResourceHeader();
    return 1;
}

int DtexEdit::Load()
{
    if (!resource) resource = DtexManager().Acquire(entry);
    if (!resource) return 0;
    // Holding Shift while the tag is loaded picks the half-side-shifted preview until the next
    // load.
    shifted = WindowSystem::IsKeyDown(KEY_SHIFT) ? 1 : 0;
    TakeResourceHeader();
    return 1;
}

int DtexEdit::Create(u32 group, const char* name)
{
    resource = DtexManager().CreateNew(group, name, kNoTagId);
    if (!resource) return 0;
    TakeResourceHeader();
    return 1;
}

int DtexEdit::DiscardChanges()
{
    // When no one else holds the resource, there is nobody to show the stored texture to; every
    // path answers 1.
    if (!resource || resource->referenceCount < 2) return 1;
    // Others keep the resource: they must see the stored texture again. A tag never saved
    // has nothing stored to go back to and keeps what it shows.
    if (resource->Load()) NotifyCodexListeners(kCodexContentChanged, resource->entry, nullptr);
    return 1;
}

void DtexEdit::Show()
{
    Size size;
    // The second argument is not read by GetMinimumFrameSize.
    GetMinimumFrameSize(&size, Size{0, 0});
    SetSize(size.width, size.height);
    TagEdit::Show();
}

int DtexEdit::SetPixels(const u8* rgb, u32 width, u32 height)
{
    // A refused size or format leaves the tag unmodified and the frame as it was.
    if (!resource || !resource->SetPixels(rgb, width, height)) return 0;
    SetModified(1);
    Invalidate(0);
    Size size;
    GetMinimumFrameSize(&size, Size{0, 0});
    SetSize(size.width, size.height);
    return 1;
}

bool DtexEdit::AcceptSides(u32 width, u32 height)
{
    const char* problem = DtexSidesProblem(width, height);
    if (!problem) return true;
    ShowReportBox("Error", problem);
    return false;
}

int DtexEdit::Import()
{
    FileRecord record;
    if (!OpenFileDialog("Import Detail Texture", &record, kFileKindImage, nullptr)) return 0;
    // Every refusal says why: a file that shows nothing would look like an import that worked.
    if (record.kind != kFileKindImage || !record.Load() || !record.image.pixels) {
        ShowReportBox("Error", "The file could not be read as an image.");
        return 0;
    }
    // The sides are checked before conversion, so a wrong size gets its own message.
    if (!AcceptSides(record.image.width, record.image.height)) return 0;
    if (const char* problem = DtexPixelsFromImage(&record.image)) {
        ShowReportBox("Error", problem);
        return 0;
    }
    return SetPixels(record.image.pixels, record.image.width, record.image.height);
}

int DtexEdit::Export()
{
    if (!resource || !resource->pixels) return 0;
    // The dialog starts with the tag's name as the file name.
    FileRecord record(header.name);
    if (!SaveFileDialog("Export Detail Texture", &record, kFileKindImage, nullptr)) return 0;
    // The && stops at a failed Create, so no file is written then.
    int ok = record.image.Create(resource->width, resource->height, kImageRgb, resource->pixels) && record.Save();
    if (!ok) ShowReportBox("Error", "The file could not be written.");
    return ok;
}

int DtexEdit::Copy()
{
    if (!resource || !resource->pixels) return 0;
    return ClipboardSetImage(resource->pixels, resource->width, resource->height);
}

int DtexEdit::Paste()
{
    u8* pixels = nullptr;
    u32 w = 0, h = 0;
    if (!ClipboardGetImage(&pixels, &w, &h)) {
        OsBeep();
        return 0;
    }
    int replaced = AcceptSides(w, h) && SetPixels(pixels, w, h);
    // The clipboard's buffer is freed whether or not the pixels were accepted.
    free(pixels);
    return replaced;
}

void DtexEdit::MeanCenter(bool luma)
{
    if (!resource || !resource->pixels) return;
    MeanCenterPixels(resource->pixels, resource->width, resource->height, luma);
    // The pixels change in place, so the texture made from them is marked stale.
    resource->InvalidateTexture();
    // In-place changes are still changes the terrain must see.
    NotifyCodexListeners(kCodexContentChanged, resource->entry, nullptr);
    SetModified(1);
    Invalidate(0);
}
