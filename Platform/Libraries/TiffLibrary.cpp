/*
 * Keeps one table of libtiff functions for the whole program and opens the library through it on
 * demand. The three public functions reach the same table object through Tiff(), so a name given
 * to SetLibraryName applies to the next Open, and OpenError reports on that same library.
 */
#include "TiffLibrary.h"

#include "LazyLibrary.h"

namespace {

bool ResolveTiff(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::tiff::Functions*>(table);
    // The chain stops at the first name not found and returns false, leaving the later entries
    // unset, so a new entry in Functions needs its lookup here too.
    return library.Find("TIFFOpenOptionsAlloc", t.openOptionsAlloc) &&
           library.Find("TIFFOpenOptionsFree", t.openOptionsFree) &&
           library.Find("TIFFOpenOptionsSetErrorHandlerExtR", t.openOptionsSetErrorHandler) &&
           library.Find("TIFFOpenOptionsSetWarningHandlerExtR", t.openOptionsSetWarningHandler) &&
           library.Find("TIFFOpenOptionsSetMaxSingleMemAlloc", t.openOptionsSetMaxSingleMemAlloc) &&
           library.Find("TIFFClientOpenExt", t.clientOpen) && library.Find("TIFFClose", t.close) &&
           library.Find("TIFFGetField", t.getField) && library.Find("TIFFRGBAImageOK", t.rgbaImageOK) &&
           library.Find("TIFFReadRGBAImage", t.readRGBAImage) && library.Find("_TIFFmalloc", t.malloc) &&
           library.Find("_TIFFfree", t.free);
}

platform::libraries::LazyTable<platform::tiff::Functions>& Tiff()
{
    // Built on the first call, and once even if several threads arrive together.
    static platform::libraries::LazyTable<platform::tiff::Functions> table("libtiff", "libtiff.so.6",
                                                                           "no TIFF image can be read", ResolveTiff);
    return table;
}

} // namespace

const platform::tiff::Functions* platform::tiff::Open()
{
    return Tiff().Open();
}

const char* platform::tiff::OpenError()
{
    return Tiff().Library().OpenError();
}

void platform::tiff::SetLibraryName(const char* fileName)
{
    Tiff().Library().SetFileName(fileName);
}
