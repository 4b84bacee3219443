/*
 * Builds a panel of five stacked buttons. Each button runs one whole-collection optimization on
 * the collection the panel was given, then reports the result in a message box. A button id
 * indexes both kLabels and kOperations, so the two tables must stay in the same order. OnButton
 * shows a notice and stops while enabled is zero; otherwise it runs the chosen operation and emits
 * changed only when that operation returns nonzero. Each static operation wraps the free function
 * of the same name, formats a message from its counts, and decides what counts as a change.
 */
#include "collection/ui/X256OptimizeEdit.h"

#include <cinttypes>
#include <cstdio>

#include "collection/CollectionOptimize.h"
#include "gui/Button.h"
#include "gui/MessageBox.h"

namespace {

// Titles in button-id order; entry k labels the button whose click runs kOperations[k].
const char* const kLabels[] = {"Delete Unused Bitmaps", "Merge Identical Bitmaps", "Crop All Bitmaps",
                               "Auto Rename Bitmaps", "Get Runtime Size"};

typedef u32 (*Operation)(Collection&);
// Each entry returns nonzero when it altered the collection, and OnButton emits changed only on
// that result.
const Operation kOperations[] = {&X256OptimizeEdit::DeleteUnusedBitmaps, &X256OptimizeEdit::MergeIdenticalBitmaps,
                                 &X256OptimizeEdit::CropAllBitmaps, &X256OptimizeEdit::AutoRenameBitmaps,
                                 &X256OptimizeEdit::GetRuntimeSize};

// Gives the singular or plural tail of a message: n = 1 reads "1 bitmap was", while 0 or 3 read "0
// bitmaps were" and "3 bitmaps were".
const char* WasWere(u64 n)
{
    return n == 1 ? " was" : "s were";
}

void Report(const char* title, const char* text)
{
    ShowReportBox(title, text);
}

}  // namespace

X256OptimizeEdit::X256OptimizeEdit(Collection* c, u32 flags, Window* parent)
    : Window(flags, parent), collection(c), buttons{}, enabled(1)
{
    Window* order[5];
    // Buttons stack downward from y = 12, each placed 6 pixels below the bottom of the one before
    // it.
    s32 y = 12;
    for (u32 id = 0; id < 5; ++id) {
        Button* b = new Button(this, id);
        b->SetTitle(kLabels[id]);
        b->SizeToFit();
        b->SetFrameXYWH(12, y, 200, b->GetFrameHeight());
        b->clickedWithId.Connect<&X256OptimizeEdit::OnButton>(this);
        y += b->GetFrameHeight() + 6;
        buttons.Push(b);
        order[id] = b;
    }
    // Tab moves through the buttons in the same top-to-bottom order they were created in.
    SetTabOrderArray(order, 5);
}

X256OptimizeEdit::~X256OptimizeEdit()
{
    buttons.Free();
}

const char* X256OptimizeEdit::GetClassName() const { return "X256OptimizeEdit"; }

void X256OptimizeEdit::OnButton(s32 id)
{
    // A zero enabled flag blocks every operation and only shows this notice.
    if (!enabled) {
        Report("", "Please close all bitmap, sequence and sequence edit windows before performing optimizations.");
        return;
    }
    // Out-of-range ids and a null collection are ignored silently, after the enabled check, so a
    // disabled panel still shows its notice.
    if (id < 0 || id >= 5 || !collection) return;
    if (kOperations[id](*collection)) changed.Emit();
}

u32 X256OptimizeEdit::DeleteUnusedBitmaps(Collection& collection)
{
    u32 n = ::DeleteUnusedBitmaps(collection);
    char text[128];
    snprintf(text, sizeof(text), "%u unused bitmap%s removed.", n, WasWere(n));
    Report("", text);
    // Any nonzero removal count is reduced to 1 as the change result.
    return n ? 1 : 0;
}

u32 X256OptimizeEdit::MergeIdenticalBitmaps(Collection& collection)
{
    u32 n = ::MergeIdenticalBitmaps(collection);
    char text[128];
    snprintf(text, sizeof(text), "%u bitmap%s deleted after merging.", n, WasWere(n));
    Report("", text);
    return n;
}

u32 X256OptimizeEdit::CropAllBitmaps(Collection& collection)
{
    CropAllResult r = ::CropAllBitmaps(collection);
    // The cropped line and the transparent-bitmap line are written within the first 256 bytes, and
    // the out-of-memory line may use the rest of the 384-byte buffer. Each append is skipped when
    // len is negative or already past its limit.
    char text[384];
    int len = snprintf(text, 256, "%u bitmap%s cropped (%" PRIu64 " pixels removed).", r.cropped, WasWere(r.cropped),
                       r.pixelsRemoved);
    if (r.removed && len > 0 && len < 256)
        len += snprintf(text + len, size_t(256 - len),
                        "\n Additionally, %u bitmap%s removed due to being completely transparent.", r.removed,
                        WasWere(r.removed));
    // A bitmap left as it was for want of memory is named by count rather than passed over
    // in silence.
    if (r.outOfMemory && len > 0 && len < int(sizeof(text)))
        snprintf(text + len, sizeof(text) - size_t(len), "\n %u bitmap%s not cropped: out of memory.", r.outOfMemory,
                 WasWere(r.outOfMemory));
    Report("", text);
    // Bitmaps left uncropped for want of memory do not count as a change; only cropped or removed
    // ones do.
    return r.cropped || r.removed ? 1 : 0;
}

u32 X256OptimizeEdit::AutoRenameBitmaps(Collection& collection)
{
    u32 n = ::AutoRenameBitmaps(collection);
    // Nothing is reported when no bitmap was renamed, unlike the other operations.
    if (n) {
        char text[64];
        snprintf(text, sizeof(text), "%u Bitmaps Renamed.", n);
        Report("Rename operation", text);
    }
    return n;
}

u32 X256OptimizeEdit::GetRuntimeSize(Collection& collection)
{
    RuntimeSize r = ::GetRuntimeSize(collection);
    // Pixel counts become mebibytes at 2 bytes per pixel for 16 bit and 4 for 32 bit. For example,
    // 1048576 power-of-two pixels show as 2.00 MB at 16 bit and 4.00 MB at 32 bit.
    const double mb = 1048576.0;
    char text[512];
    snprintf(text, sizeof(text),
             "Approximate texture cache consumption, by format:\n16 bit po2 => %.2lf MB\n16 bit npo2 => %.2lf MB\n32 "
             "bit po2 => %.2lf MB\n32 bit npo2 => %.2lf MB\n",
             double(r.powerOfTwoPixels) * 2 / mb, double(r.exactPixels) * 2 / mb, double(r.powerOfTwoPixels) * 4 / mb,
             double(r.exactPixels) * 4 / mb);
    Report("Information", text);
    // This only reports sizes; it never alters the collection, so it returns 0 and changed is not
    // emitted.
    return 0;
}
