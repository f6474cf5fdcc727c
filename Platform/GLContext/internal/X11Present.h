#pragma once

// Private to PlatformGLContext: its own sources and tests only.
#ifndef TAV_INTERNALS_PlatformGLContext
#error "an internal header of PlatformGLContext: include its public headers instead"
#endif

// Showing a software renderer's frames in an X window without GL: the frame
// is read back from the renderbuffer and put into the window as an X image,
// as the renderer's own swap would do after a full-screen copy pass that the
// processor would draw pixel by pixel. Where the window, its visual or the
// renderer is anything else the context keeps copying by GL and swapping.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::gl::internal {

// What decides whether frames can be put into the window as they are read
// back (BGRA, four bytes a pixel).
struct X11WindowFacts
{
    // GL_RENDERER: a GPU's blit and swap cost little, a software
    // rasteriser's copy pass costs a full-screen draw.
    std::string_view renderer;
    // GL_EXT_read_format_bgra: the read gives the X server's byte order.
    bool readsBgra = false;
    // The window is an X11 window (not Wayland, not another system's).
    bool x11Window = false;
    // The window's visual: 24-bit TrueColor with red, green and blue in the
    // second, third and fourth byte of a 32-bit pixel, least significant
    // byte first, is the layout of a BGRA read.
    int depth = 0;
    bool trueColour = false;
    unsigned long redMask = 0;
    unsigned long greenMask = 0;
    unsigned long blueMask = 0;
    int bitsPerPixel = 0;
    bool leastSignificantByteFirst = false;
};

// Whether a frame read back as BGRA shows in such a window unchanged, and a
// put costs less than the renderer's copy.
bool PutSuits(const X11WindowFacts& facts);

// The window's X connection and image, made once the put suits it.
class X11Present
{
public:
    // Null (the frames are then copied by GL) unless the window is an X11
    // window the put suits (PutSuits); Xlib is opened only for an X11 window
    // on a software renderer. `sdlWindow` is the SDL_Window of the context.
    static std::unique_ptr<X11Present> Create(void* sdlWindow, std::string_view renderer, bool readsBgra);
    // The same for X window `window` on the X display named `displayName`.
    static std::unique_ptr<X11Present> CreateForWindow(const char* displayName, unsigned long window,
                                                       std::string_view renderer, bool readsBgra);
    ~X11Present();
    X11Present(const X11Present&) = delete;
    X11Present& operator=(const X11Present&) = delete;

    // The frame of width x height pixels to read into, BGRA, bottom row
    // first (as GL reads it), kept from frame to frame and made again only
    // when the size changes; null when no image of that size can be made.
    // Where the X server takes shared memory (MIT-SHM: a server on this
    // machine) the frame is in memory both share, so the put sends no pixels
    // through the connection; elsewhere it is the process's own.
    uint8_t* Frame(int width, int height);
    // Whether the frame is in shared memory.
    bool SharesMemory() const { return m_shmAddress != nullptr; }
    // Puts the frame read into Frame() into the window's top left corner and
    // waits until the X server has it. False when the server refused it (the
    // window is gone or changed), with the reason on standard error: this
    // present is then done with.
    bool Show();

private:
    X11Present() = default;
    void DropImage();
    // An image of m_width x m_height in a shared segment the server has
    // attached; false (nothing kept) when the server refuses.
    bool MakeSharedImage();

    // Xlib's objects, opaque here (Xlib's header breaks others).
    void* m_display = nullptr;
    unsigned long m_window = 0;
    void* m_visual = nullptr;
    int m_depth = 0;
    void* m_gc = nullptr;
    void* m_image = nullptr;
    int m_width = 0;
    int m_height = 0;
    // The frame's pixels when not shared.
    std::vector<uint8_t> m_pixels;
    std::vector<uint8_t> m_row;
    // The shared segment (an XShmSegmentInfo, which the image points to)
    // and its pixels while one is attached.
    bool m_shmAvailable = false;
    void* m_shmInfo = nullptr;
    uint8_t* m_shmAddress = nullptr;
};

} // namespace platform::gl::internal
