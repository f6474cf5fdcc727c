#pragma once

#include "Geometry.h"

namespace platform::shell {

class ViewController;

// The application's window. On the desktop it stands for the SDL window the
// driver opened; headless it is only a rectangle.
class Window
{
public:
    // bounds: in points, as the main screen gives them (portrait).
    explicit Window(const Rect& bounds);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    Rect Bounds() const { return m_bounds; }
    void SetAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }
    bool AutoresizesSubviews() const { return m_autoresizesSubviews; }

    // The controller whose view fills the window. Not owned.
    void SetRootViewController(ViewController* controller);
    ViewController* RootViewController() const { return m_root; }

    // Makes this the application's key window and shows it: the root
    // controller's view is laid out for the current interface orientation and
    // the controller hears ViewWillAppear.
    void MakeKeyAndVisible();
    bool IsVisible() const { return m_visible; }

    // Lays the root view out for an interface orientation (landscape swaps
    // the window's width and height).
    void LayoutForOrientation(int orientation);

    // The native window (SDL_Window*) on the desktop; null headless.
    void* NativeHandle() const;

private:
    Rect m_bounds;
    ViewController* m_root = nullptr;
    bool m_autoresizesSubviews = false;
    bool m_visible = false;
};

} // namespace platform::shell
