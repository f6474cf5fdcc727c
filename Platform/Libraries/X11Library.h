#pragma once

// Xlib, opened on first use (see LazyLibrary.h): only a window on an X server
// whose frames are shown by the processor (a software renderer) needs it, so a
// headless run, a Wayland session or a GPU driver never loads it. The types
// and constants come from Xlib's header, which defines macros (None, Bool,
// Status) that break other headers: include this last.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>

namespace platform::x11 {

// The Xlib functions the window's present calls, named without their prefix;
// every entry is set once the library is open.
struct Functions {
    decltype(&XCloseDisplay) CloseDisplay = nullptr;
    decltype(&XCreateGC) CreateGC = nullptr;
    decltype(&XCreateImage) CreateImage = nullptr;
    decltype(&XFree) Free = nullptr;
    decltype(&XFreeGC) FreeGC = nullptr;
    decltype(&XGetErrorText) GetErrorText = nullptr;
    decltype(&XGetWindowAttributes) GetWindowAttributes = nullptr;
    decltype(&XListPixmapFormats) ListPixmapFormats = nullptr;
    decltype(&XOpenDisplay) OpenDisplay = nullptr;
    decltype(&XPutImage) PutImage = nullptr;
    decltype(&XSetErrorHandler) SetErrorHandler = nullptr;
    decltype(&XSync) Sync = nullptr;
};

// Opens Xlib on the first call (any thread; the others wait) and answers its
// table; null when the library or one of its functions is missing, which is
// logged once.
const Functions* Open();

// The shared-memory images of libXext (MIT-SHM): an image the X server reads
// from memory both share, instead of its bytes sent through the connection.
struct ShmFunctions {
    decltype(&XShmAttach) Attach = nullptr;
    decltype(&XShmCreateImage) CreateImage = nullptr;
    decltype(&XShmDetach) Detach = nullptr;
    decltype(&XShmPutImage) PutImage = nullptr;
    decltype(&XShmQueryExtension) QueryExtension = nullptr;
};

// libXext's table, opened on the first call as Open() does; null when it is
// missing (images then go through the connection).
const ShmFunctions* OpenShm();

} // namespace platform::x11
