// The module's side of TiffModule.h: the one exported function, handing libtiff over.
#include "foundation/tiff/TiffModule.h"

// Answers 0 and leaves the table untouched unless both the version and the table size match the
// program's. A program built against another table layout therefore gets no pointers at all
// instead of misread ones.
extern "C" __attribute__((visibility("default"))) int TavikTiffModuleOpen(int version, unsigned size,
                                                                           TiffModuleApi* api)
{
    if (version != kTiffModuleVersion || size != sizeof(TiffModuleApi) || !api) return 0;
    *api = TiffModuleApi{TIFFOpenOptionsAlloc,
                         TIFFOpenOptionsFree,
                         TIFFOpenOptionsSetMaxSingleMemAlloc,
                         TIFFOpenOptionsSetErrorHandlerExtR,
                         TIFFOpenOptionsSetWarningHandlerExtR,
                         TIFFClientOpenExt,
                         TIFFClose,
                         TIFFGetField,
                         TIFFGetFieldDefaulted,
                         TIFFIsTiled,
                         TIFFScanlineSize64,
                         TIFFReadScanline,
                         TIFFSetField,
                         TIFFWriteEncodedStrip,
                         TIFFFlush};
    // Returning 1 tells the program that every entry was filled.
    return 1;
}
