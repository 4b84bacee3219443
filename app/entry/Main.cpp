// The program's entry point; everything else lives in the application shell.
#include "app/Shell.h"
#include "foundation/AllocatorTuning.h"

int main(int argc, char** argv)
{
    // Before the first image buffer: bitmaps, renderings and decoded files are reused from
    // the heap instead of being mapped, faulted in and unmapped one by one.
    KeepImageBuffersOnHeap();
    return TavikMain(argc, argv);
}
