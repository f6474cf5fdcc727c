#pragma once

// libtiff, opened on first use (see LazyLibrary.h): only a TIFF image read
// needs it, and linked it would bring its own seven libraries into the
// program's start. The types, tags and macros come from libtiff's header.

#include <tiffio.h>

namespace platform::tiff {

// The libtiff functions the image decoder calls; every entry is set once the
// library is open.
struct Functions {
    decltype(&TIFFOpenOptionsAlloc) openOptionsAlloc = nullptr;
    decltype(&TIFFOpenOptionsFree) openOptionsFree = nullptr;
    decltype(&TIFFOpenOptionsSetErrorHandlerExtR) openOptionsSetErrorHandler = nullptr;
    decltype(&TIFFOpenOptionsSetWarningHandlerExtR) openOptionsSetWarningHandler = nullptr;
    decltype(&TIFFOpenOptionsSetMaxSingleMemAlloc) openOptionsSetMaxSingleMemAlloc = nullptr;
    decltype(&TIFFClientOpenExt) clientOpen = nullptr;
    decltype(&TIFFClose) close = nullptr;
    decltype(&TIFFGetField) getField = nullptr;
    decltype(&TIFFRGBAImageOK) rgbaImageOK = nullptr;
    decltype(&TIFFReadRGBAImage) readRGBAImage = nullptr;
    decltype(&_TIFFmalloc) malloc = nullptr;
    decltype(&_TIFFfree) free = nullptr;
};

// Opens libtiff on the first call (any thread; the others wait) and answers
// its table; null when the library or one of its functions is missing, which
// is logged once. Later calls answer the same without trying again.
const Functions* Open();

// Why libtiff could not be opened, or null when it is open or not tried yet.
const char* OpenError();

// Tests: the file name to open next (null: libtiff.so.6); forgets the table
// and any failure so the next use opens again. The library already open stays
// loaded.
void SetLibraryName(const char* fileName);

} // namespace platform::tiff
