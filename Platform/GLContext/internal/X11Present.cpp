#include "internal/X11Present.h"

#include "GLContext.h"
#include "SdlLibrary.h"

#include <cstdio>
#include <cstring>
#include <mutex>

// Last: Xlib's macros (None, Bool, Status) would break the headers above.
#include <SDL_syswm.h>
#include "X11Library.h"

namespace platform::gl::internal {

namespace {

// The put waits for the server's answer with its own error handler in
// place: an error on the put's connection is noted, not fatal as Xlib's
// default handler makes it; any other connection's errors go where they
// went before. Xlib's handler is the process's, hence one put at a time.
std::mutex g_putMutex;
Display* g_putDisplay = nullptr;
int g_putError = 0;
XErrorHandler g_otherErrors = nullptr;

int NotePutError(Display* display, XErrorEvent* event)
{
    if (display == g_putDisplay) {
        if (g_putError == 0)
            g_putError = event->error_code;
        return 0;
    }
    return g_otherErrors ? g_otherErrors(display, event) : 0;
}

Display* AsDisplay(void* display)
{
    return static_cast<Display*>(display);
}

} // namespace

bool PutSuits(const X11WindowFacts& facts)
{
    return Context::IsSoftwareRasteriser(facts.renderer) && facts.readsBgra && facts.x11Window && facts.depth == 24 &&
           facts.trueColour && facts.redMask == 0xff0000 && facts.greenMask == 0x00ff00 && facts.blueMask == 0x0000ff &&
           facts.bitsPerPixel == 32 && facts.leastSignificantByteFirst;
}

std::unique_ptr<X11Present> X11Present::Create(void* sdlWindow, std::string_view renderer, bool readsBgra)
{
    // Nothing of X is opened for a renderer the put would not serve.
    if (!Context::IsSoftwareRasteriser(renderer) || !readsBgra || !sdlWindow)
        return nullptr;
    SDL_SysWMinfo info;
    std::memset(&info, 0, sizeof info);
    SDL_VERSION(&info.version);
    if (!sdl::Get().GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info) || info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    return CreateForWindow(DisplayString(info.info.x11.display), info.info.x11.window, renderer, readsBgra);
}

std::unique_ptr<X11Present> X11Present::CreateForWindow(const char* displayName, unsigned long window,
                                                        std::string_view renderer, bool readsBgra)
{
    X11WindowFacts facts;
    facts.renderer = renderer;
    facts.readsBgra = readsBgra;
    facts.x11Window = true;
    if (!Context::IsSoftwareRasteriser(renderer) || !readsBgra || !displayName || !window)
        return nullptr;
    const x11::Functions* x = x11::Open();
    if (!x)
        return nullptr;
    // A connection of its own: SDL's serves its event loop, and the put's
    // errors and waits stay apart from it.
    Display* display = x->OpenDisplay(displayName);
    if (!display)
        return nullptr;
    std::unique_ptr<X11Present> present(new X11Present());
    present->m_display = display;
    present->m_window = window;

    XWindowAttributes attributes;
    std::memset(&attributes, 0, sizeof attributes);
    {
        std::lock_guard<std::mutex> lock(g_putMutex);
        g_putDisplay = display;
        g_putError = 0;
        g_otherErrors = x->SetErrorHandler(NotePutError);
        const Status got = x->GetWindowAttributes(display, present->m_window, &attributes);
        x->Sync(display, False);
        x->SetErrorHandler(g_otherErrors);
        g_putDisplay = nullptr;
        if (!got || g_putError != 0)
            return nullptr;
    }
    facts.depth = attributes.depth;
    if (Visual* visual = attributes.visual) {
        facts.trueColour = visual->c_class == TrueColor;
        facts.redMask = visual->red_mask;
        facts.greenMask = visual->green_mask;
        facts.blueMask = visual->blue_mask;
    }
    int formatCount = 0;
    if (XPixmapFormatValues* formats = x->ListPixmapFormats(display, &formatCount)) {
        for (int i = 0; i < formatCount; ++i) {
            if (formats[i].depth == attributes.depth)
                facts.bitsPerPixel = formats[i].bits_per_pixel;
        }
        x->Free(formats);
    }
    facts.leastSignificantByteFirst = ImageByteOrder(display) == LSBFirst;
    if (!PutSuits(facts))
        return nullptr;
    present->m_visual = attributes.visual;
    present->m_depth = attributes.depth;
    present->m_gc = x->CreateGC(display, present->m_window, 0, nullptr);
    if (!present->m_gc)
        return nullptr;
    return present;
}

X11Present::~X11Present()
{
    const x11::Functions* x = x11::Open();
    if (!x || !m_display)
        return;
    if (auto* image = static_cast<XImage*>(m_image)) {
        // The pixels are the vector's, not Xlib's to free.
        image->data = nullptr;
        XDestroyImage(image);
    }
    if (m_gc)
        x->FreeGC(AsDisplay(m_display), static_cast<GC>(m_gc));
    x->CloseDisplay(AsDisplay(m_display));
}

uint8_t* X11Present::Frame(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (m_image && width == m_width && height == m_height)
        return m_pixels.data();
    const x11::Functions* x = x11::Open();
    if (auto* image = static_cast<XImage*>(m_image)) {
        image->data = nullptr;
        XDestroyImage(image);
        m_image = nullptr;
    }
    const size_t row = static_cast<size_t>(width) * 4;
    m_pixels.assign(row * static_cast<size_t>(height), 0);
    m_row.assign(row, 0);
    XImage* image = x->CreateImage(AsDisplay(m_display), static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth),
                                   ZPixmap, 0, reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 32, static_cast<int>(row));
    if (!image)
        return nullptr;
    m_image = image;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != static_cast<int>(row) ||
        image->byte_order != LSBFirst) {
        image->data = nullptr;
        XDestroyImage(image);
        m_image = nullptr;
        return nullptr;
    }
    m_width = width;
    m_height = height;
    return m_pixels.data();
}

bool X11Present::Show()
{
    auto* image = static_cast<XImage*>(m_image);
    if (!image)
        return false;
    // GL reads the bottom row first; X images begin with the top.
    const size_t row = static_cast<size_t>(m_width) * 4;
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = &m_pixels[static_cast<size_t>(top) * row];
        uint8_t* b = &m_pixels[static_cast<size_t>(bottom) * row];
        std::memcpy(m_row.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, m_row.data(), row);
    }
    const x11::Functions& x = *x11::Open();
    Display* display = AsDisplay(m_display);
    int error = 0;
    {
        std::lock_guard<std::mutex> lock(g_putMutex);
        g_putDisplay = display;
        g_putError = 0;
        g_otherErrors = x.SetErrorHandler(NotePutError);
        x.PutImage(display, m_window, static_cast<GC>(m_gc), image, 0, 0, 0, 0, static_cast<unsigned>(m_width),
                   static_cast<unsigned>(m_height));
        // Waiting for the server keeps one frame in flight, as a swap does,
        // and brings any error back while the handler is in place.
        x.Sync(display, False);
        x.SetErrorHandler(g_otherErrors);
        g_putDisplay = nullptr;
        error = g_putError;
    }
    if (error != 0) {
        char text[128] = {};
        x.GetErrorText(display, error, text, sizeof text);
        std::fprintf(stderr, "X: the window refused a frame (%s); frames are copied into it by GL from now on\n", text);
        return false;
    }
    return true;
}

} // namespace platform::gl::internal
