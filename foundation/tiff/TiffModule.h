#pragma once
// The TIFF module (libtavik_tiff.so beside the programs) and the program agree on this table:
// libtiff's own entry points, handed over by the module's one exported function. Only the
// module links libtiff, so libtiff and its compression libraries join a process at its first
// TIFF read or write (TiffModule.h in foundation/) instead of at every start.
#include <tiffio.h>

constexpr int kTiffModuleVersion = 1;

struct TiffModuleApi {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc;
    decltype(&TIFFOpenOptionsFree) openOptionsFree;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) openOptionsSetMaxSingleMemAlloc;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) openOptionsSetErrorHandler;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) openOptionsSetWarningHandler;
    decltype(&TIFFClientOpenExt) clientOpenExt;
    decltype(&TIFFClose) close;
    decltype(&TIFFGetField) getField;
    decltype(&TIFFGetFieldDefaulted) getFieldDefaulted;
    decltype(&TIFFIsTiled) isTiled;
    decltype(&TIFFScanlineSize64) scanlineSize64;
    decltype(&TIFFReadScanline) readScanline;
    decltype(&TIFFSetField) setField;
    decltype(&TIFFWriteEncodedStrip) writeEncodedStrip;
    decltype(&TIFFFlush) flush;
};

// Fills *api and answers 1 when the version is the module's own; the size guards against a
// module built from another layout of the table.
typedef int (*TiffModuleOpenFunction)(int version, unsigned size, TiffModuleApi* api);
#define TAVIK_TIFF_MODULE_OPEN "TavikTiffModuleOpen"
