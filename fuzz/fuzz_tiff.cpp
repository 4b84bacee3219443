// TIFF files through the file record; whatever loads must save as TIFF and load back the same.
#include "ImageFileFuzz.h"
#include "foundation/ModuleLoader.h"
#include "tests/common/TestDirs.h"

// The fuzz programs run from fuzz/ in the build folder, beside no module: the TIFF module is
// taken from the build folder, where the programs have it.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetModuleFolderForTest(TestBinaryDir());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const u8* data, size_t size)
{
    static imagefuzz::Scratch scratch("fuzz_tiff");
    return imagefuzz::LoadSaveReload(scratch, kFileFormatTiff, data, size);
}
