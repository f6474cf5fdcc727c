#include "internal/X11Present.h"

#include "GLContext.h"
#include "SdlLibrary.h"

#include <sys/ipc.h>
#include <sys/shm.h>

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

// Runs `requests` on the put's connection with its error handler in place and
// waits for the server's answer to them; the first error's code, or 0.
template <typename Requests>
int Guarded(const x11::Functions& x, Display* display, Requests&& requests)
{
    std::lock_guard<std::mutex> lock(g_putMutex);
    g_putDisplay = display;
    g_putError = 0;
    g_otherErrors = x.SetErrorHandler(NotePutError);
    requests();
    x.Sync(display, False);
    x.SetErrorHandler(g_otherErrors);
    g_putDisplay = nullptr;
    return g_putError;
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
    Status got = 0;
    if (Guarded(*x, display, [&] { got = x->GetWindowAttributes(display, present->m_window, &attributes); }) != 0 ||
        !got)
        return nullptr;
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
    if (const x11::ShmFunctions* shm = x11::OpenShm())
        present->m_shmAvailable = shm->QueryExtension(display) == True;
    return present;
}

X11Present::~X11Present()
{
    const x11::Functions* x = x11::Open();
    if (!x || !m_display)
        return;
    DropImage();
    if (m_gc)
        x->FreeGC(AsDisplay(m_display), static_cast<GC>(m_gc));
    x->CloseDisplay(AsDisplay(m_display));
}

void X11Present::DropImage()
{
    Display* display = AsDisplay(m_display);
    auto* info = static_cast<XShmSegmentInfo*>(m_shmInfo);
    if (info && m_shmAddress) {
        const x11::Functions& x = *x11::Open();
        Guarded(x, display, [&] { x11::OpenShm()->Detach(display, info); });
        shmdt(m_shmAddress);
    }
    m_shmAddress = nullptr;
    if (auto* image = static_cast<XImage*>(m_image)) {
        // The pixels are the vector's or the segment's and the segment's
        // record is this object's, none of them Xlib's to free.
        image->data = nullptr;
        image->obdata = nullptr;
        XDestroyImage(image);
        m_image = nullptr;
    }
    delete info;
    m_shmInfo = nullptr;
}

bool X11Present::MakeSharedImage()
{
    const x11::ShmFunctions& shm = *x11::OpenShm();
    Display* display = AsDisplay(m_display);
    auto info = std::make_unique<XShmSegmentInfo>();
    XImage* image = shm.CreateImage(display, static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth), ZPixmap,
                                    nullptr, info.get(), static_cast<unsigned>(m_width), static_cast<unsigned>(m_height));
    if (!image)
        return false;
    const auto destroy = [image] {
        image->data = nullptr;
        image->obdata = nullptr;
        XDestroyImage(image);
    };
    const size_t row = static_cast<size_t>(m_width) * 4;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != static_cast<int>(row) || image->byte_order != LSBFirst) {
        destroy();
        return false;
    }
    info->shmid = shmget(IPC_PRIVATE, row * static_cast<size_t>(m_height), IPC_CREAT | 0600);
    if (info->shmid < 0) {
        destroy();
        return false;
    }
    void* address = shmat(info->shmid, nullptr, 0);
    if (address == reinterpret_cast<void*>(-1)) {
        shmctl(info->shmid, IPC_RMID, nullptr);
        destroy();
        return false;
    }
    info->shmaddr = static_cast<char*>(address);
    info->readOnly = False;
    image->data = info->shmaddr;
    const x11::Functions& x = *x11::Open();
    Bool attached = False;
    const int error = Guarded(x, display, [&] { attached = shm.Attach(display, info.get()); });
    // Marked for removal at once: the segment goes with the last detach,
    // however the process ends.
    shmctl(info->shmid, IPC_RMID, nullptr);
    if (error != 0 || !attached) {
        shmdt(address);
        destroy();
        return false;
    }
    m_image = image;
    m_shmInfo = info.release();
    m_shmAddress = static_cast<uint8_t*>(address);
    return true;
}

uint8_t* X11Present::Frame(int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    if (m_image && width == m_width && height == m_height)
        return m_shmAddress ? m_shmAddress : m_pixels.data();
    DropImage();
    m_width = width;
    m_height = height;
    const size_t row = static_cast<size_t>(width) * 4;
    m_row.assign(row, 0);
    if (m_shmAvailable) {
        if (MakeSharedImage()) {
            m_pixels.clear();
            m_pixels.shrink_to_fit();
            return m_shmAddress;
        }
        // A server that refuses once (another machine's) refuses again.
        m_shmAvailable = false;
    }
    const x11::Functions* x = x11::Open();
    m_pixels.assign(row * static_cast<size_t>(height), 0);
    XImage* image = x->CreateImage(AsDisplay(m_display), static_cast<Visual*>(m_visual), static_cast<unsigned>(m_depth),
                                   ZPixmap, 0, reinterpret_cast<char*>(m_pixels.data()), static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 32, static_cast<int>(row));
    if (!image)
        return nullptr;
    m_image = image;
    if (image->bits_per_pixel != 32 || image->bytes_per_line != static_cast<int>(row) ||
        image->byte_order != LSBFirst) {
        DropImage();
        return nullptr;
    }
    return m_pixels.data();
}

bool X11Present::Show()
{
    auto* image = static_cast<XImage*>(m_image);
    if (!image)
        return false;
    // GL reads the bottom row first; X images begin with the top.
    uint8_t* pixels = m_shmAddress ? m_shmAddress : m_pixels.data();
    const size_t row = static_cast<size_t>(m_width) * 4;
    for (int top = 0, bottom = m_height - 1; top < bottom; ++top, --bottom) {
        uint8_t* a = pixels + static_cast<size_t>(top) * row;
        uint8_t* b = pixels + static_cast<size_t>(bottom) * row;
        std::memcpy(m_row.data(), a, row);
        std::memcpy(a, b, row);
        std::memcpy(b, m_row.data(), row);
    }
    const x11::Functions& x = *x11::Open();
    Display* display = AsDisplay(m_display);
    const unsigned width = static_cast<unsigned>(m_width), height = static_cast<unsigned>(m_height);
    // Waiting for the server keeps one frame in flight, as a swap does (and
    // the shared pixels are not written while the server reads them), and
    // brings any error back while the handler is in place.
    const int error = Guarded(x, display, [&] {
        if (m_shmAddress)
            x11::OpenShm()->PutImage(display, m_window, static_cast<GC>(m_gc), image, 0, 0, 0, 0, width, height, False);
        else
            x.PutImage(display, m_window, static_cast<GC>(m_gc), image, 0, 0, 0, 0, width, height);
    });
    if (error != 0) {
        char text[128] = {};
        x.GetErrorText(display, error, text, sizeof text);
        std::fprintf(stderr, "X: the window refused a frame (%s); frames are copied into it by GL from now on\n", text);
        return false;
    }
    return true;
}

} // namespace platform::gl::internal
