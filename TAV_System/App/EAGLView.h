#pragma once

// The engine's full-screen GL view. It owns the screen's framebuffer and its
// colour renderbuffer (whose storage comes from the view's drawable, in the
// colour format the start-up record chose), binds and presents them around
// each frame, and turns the platform's touches into engine touch events with
// positions as fractions of the screen.
//
// Once the graphics device is started, framebuffer creation, deletion,
// binding and presenting run inside its critical section, because loader
// threads take the same section and make the context current on their own
// thread.
//
// Every method that needs the context does nothing (or answers 0) while the
// view has none. Main thread only.
//
// There is no initialiser from an archive: this platform has no interface
// files, so views are only ever made in code, by the launch, with a frame and
// a colour format.

#include "View.h"

#include <cstdint>

namespace platform::gl {
class Context;
}

class EAGLView : public platform::shell::View {
public:
    // frame in points; colourFormat of the drawable. The layer is opaque,
    // without retained backing; the view takes several fingers and
    // exclusive touch.
    EAGLView(const platform::shell::Rect& frame, platform::shell::DrawableColourFormat colourFormat);
    ~EAGLView() override;

    // Nothing for the same context. Otherwise deletes the framebuffer, takes
    // the new context (not owned), clears the thread's current context and
    // tells hook slot 4.
    void SetContext(platform::gl::Context* context);
    platform::gl::Context* GetContext() const { return m_context; }

    void CreateFramebuffer();
    void DeleteFramebuffer();
    // Forgets the framebuffer and its renderbuffer without a GL call, for a
    // context about to be destroyed, which takes its objects with it.
    void DropFramebuffer();
    // Binds the framebuffer (created first when there is none) unless hook
    // slot 2 answers non-zero, sets the viewport to it and tells the graphics
    // device that the bound target changed.
    void SetFramebuffer();
    // The same, and gives out both names.
    void SetFramebuffer(uint32_t* outFramebuffer, uint32_t* outColourRenderbuffer);
    // Shows the colour renderbuffer; false without a context.
    bool PresentFramebuffer();

    uint32_t GetDefaultFramebuffer() const { return m_framebuffer; }
    uint32_t GetColourRenderbuffer() const { return m_colourRenderbuffer; }
    int32_t GetFramebufferWidth() const { return m_framebufferWidth; }
    int32_t GetFramebufferHeight() const { return m_framebufferHeight; }

    // The framebuffer is not resized on layout; a rotation re-creates it.
    void LayoutSubviews() override {}

    void TouchesBegan(const platform::shell::TouchSet& touches, const platform::shell::TouchEvent& event) override;
    void TouchesMoved(const platform::shell::TouchSet& touches, const platform::shell::TouchEvent& event) override;
    void TouchesEnded(const platform::shell::TouchSet& touches, const platform::shell::TouchEvent& event) override;
    void TouchesCancelled(const platform::shell::TouchSet& touches, const platform::shell::TouchEvent& event) override;

    // A position in points as fractions of the screen in the current
    // orientation: x / (screen width / screen scale), likewise y.
    static void ToScreenFractions(platform::shell::Point point, float& outX, float& outY);

private:
    bool MakeContextCurrent();

    platform::gl::Context* m_context = nullptr;
    uint32_t m_framebuffer = 0;
    uint32_t m_colourRenderbuffer = 0;
    int32_t m_framebufferWidth = 0;
    int32_t m_framebufferHeight = 0;
};
