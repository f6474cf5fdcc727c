#pragma once

#include "Geometry.h"
#include "Touch.h"

namespace platform::shell {

class Window;

// Colour formats a GL drawable can be given.
enum class DrawableColourFormat
{
    RGB565,
    RGBA8,
};

// What the GL layer of a view is asked to provide.
struct DrawableProperties
{
    bool retainedBacking = false;
    DrawableColourFormat colourFormat = DrawableColourFormat::RGBA8;
};

// A rectangular area of a window that draws with GL and receives touches.
// Subclasses override the touch methods; the shell calls them on the main
// thread with the touches that changed and the whole event.
class View
{
public:
    explicit View(const Rect& frame);
    virtual ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    Rect Frame() const { return m_frame; }
    void SetFrame(const Rect& frame) { m_frame = frame; }
    Rect Bounds() const { return Rect{{0.0f, 0.0f}, m_frame.size}; }

    // Pixels per point of the view's drawable; 1 until set.
    float ContentScaleFactor() const { return m_contentScale; }
    void SetContentScaleFactor(float scale) { m_contentScale = scale > 0.0f ? scale : 1.0f; }

    // The drawable's size in pixels: the bounds times the content scale.
    int DrawablePixelWidth() const;
    int DrawablePixelHeight() const;

    DrawableProperties& Drawable() { return m_drawable; }
    const DrawableProperties& Drawable() const { return m_drawable; }

    bool opaque = false;
    bool multipleTouchEnabled = false;
    bool exclusiveTouch = false;

    // The window showing the view; null while it is not in a window.
    Window* GetWindow() const { return m_window; }

    virtual void LayoutSubviews() {}
    virtual void TouchesBegan(const TouchSet& /*touches*/, const TouchEvent& /*event*/) {}
    virtual void TouchesMoved(const TouchSet& /*touches*/, const TouchEvent& /*event*/) {}
    virtual void TouchesEnded(const TouchSet& /*touches*/, const TouchEvent& /*event*/) {}
    virtual void TouchesCancelled(const TouchSet& /*touches*/, const TouchEvent& /*event*/) {}

private:
    friend class Window;
    Rect m_frame;
    float m_contentScale = 1.0f;
    DrawableProperties m_drawable;
    Window* m_window = nullptr;
};

} // namespace platform::shell
