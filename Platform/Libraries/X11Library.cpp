/*
 * Keeps two function tables, one for Xlib and one for the shared-memory calls of libXext, each
 * with its own library, resolver and fallback message. They open separately, so Open can succeed
 * while OpenShm answers null.
 */
#include "X11Library.h"

#include "LazyLibrary.h"

namespace {

bool ResolveX11(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::x11::Functions*>(table);
    // The names looked up carry the X prefix that the table's fields drop. One missing name fails
    // the whole table.
    return library.Find("XCloseDisplay", t.CloseDisplay) && library.Find("XCreateGC", t.CreateGC) &&
           library.Find("XCreateImage", t.CreateImage) &&
           library.Find("XFree", t.Free) && library.Find("XFreeGC", t.FreeGC) &&
           library.Find("XGetErrorText", t.GetErrorText) &&
           library.Find("XGetWindowAttributes", t.GetWindowAttributes) &&
           library.Find("XListPixmapFormats", t.ListPixmapFormats) && library.Find("XOpenDisplay", t.OpenDisplay) &&
           library.Find("XPutImage", t.PutImage) && library.Find("XSetErrorHandler", t.SetErrorHandler) &&
           library.Find("XSync", t.Sync);
}

platform::libraries::LazyTable<platform::x11::Functions>& X11()
{
    static platform::libraries::LazyTable<platform::x11::Functions> table(
        "Xlib", "libX11.so.6", "frames are copied into the window by GL", ResolveX11);
    return table;
}

bool ResolveShm(platform::libraries::LazyLibrary& library, void* table)
{
    auto& t = *static_cast<platform::x11::ShmFunctions*>(table);
    // Kept out of ResolveX11 so that a missing shared-memory function does not cost the caller the
    // plain Xlib table, whose PutImage still works without it.
    return library.Find("XShmAttach", t.Attach) && library.Find("XShmCreateImage", t.CreateImage) &&
           library.Find("XShmDetach", t.Detach) && library.Find("XShmPutImage", t.PutImage) &&
           library.Find("XShmQueryExtension", t.QueryExtension);
}

platform::libraries::LazyTable<platform::x11::ShmFunctions>& Shm()
{
    // A function-local static, so this object is not even built until OpenShm is first called.
    static platform::libraries::LazyTable<platform::x11::ShmFunctions> table(
        "libXext", "libXext.so.6", "frames reach the window through the X connection, not shared memory", ResolveShm);
    return table;
}

} // namespace

const platform::x11::Functions* platform::x11::Open()
{
    return X11().Open();
}

const platform::x11::ShmFunctions* platform::x11::OpenShm()
{
    return Shm().Open();
}
