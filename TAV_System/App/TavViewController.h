#pragma once

// The view controller of the engine's GL view: it creates the one GL
// context, runs the frame loop from a display link, follows rotations and
// forwards shakes.
//
// The frame (DrawFrame), once per display-link call:
//   1. nothing before the first activation has started the game, or while
//      not animating;
//   2. when a frame has been drawn since the link last started and the
//      configured maximum update rate changed, the interval follows the rate
//      (TavFrameIntervalForRate) without stopping the link;
//   3. bind the view's framebuffer, 4. the start-up record's frame callback,
//   5. present, 6. mark that a frame was drawn.
// A refresh nobody sees (platform::shell::Application::RefreshShown) runs the
// record's update callback in place of the frame callback, when it has one,
// and presents only what that drew; DrawPicture draws the picture later, for
// whoever reads the view's pixels.
//
// The shell never unloads a controller's view (there is no memory warning
// that would), so there is no view-unloading step: what it would do, leaving
// the context current nowhere and dropping it, happens in the destructor.
//
// Main thread only.

#include "ViewController.h"

#include <cstdint>
#include <memory>

class EAGLView;

namespace platform::gl {
class Context;
}
namespace platform::shell {
class DisplayLink;
}

class TavViewController : public platform::shell::ViewController {
public:
    TavViewController();
    ~TavViewController() override;

    // The GL view; the frame loop uses the controller's view, which the
    // launch sets to the same object.
    void SetGLView(EAGLView* view) { m_glView = view; }
    EAGLView* GetGLView() const;

    // Creates the GL ES 2 context (fatal when it cannot be created or made
    // current), gives it to the view, builds the framebuffer and writes its
    // names into the configuration's graphics block; a framebuffer wider than
    // tall puts the device layer in landscape left.
    void CreateGLContext();
    platform::gl::Context* GetContext() const { return m_context.get(); }

    void StartAnimation();
    void StopAnimation();
    // Ignored when not positive. Stores it; while animating, restarts the
    // display link with it and draws one frame at once.
    void SetAnimationFrameInterval(int32_t interval);
    int32_t GetAnimationFrameInterval() const { return m_animationFrameInterval; }
    void PauseExecution();
    void ResumeExecution();
    void DrawFrame();
    // After a refresh that left its picture undrawn: binds, draws the last
    // frame's picture (the record's draw callback) and presents it. Nothing
    // when the picture is already drawn.
    void DrawPicture();

    int32_t IsAnimating() const { return m_animating; }
    int32_t GetDisplayLinkDurationValid() const { return m_displayLinkDurationValid; }
    uint32_t GetCurrentMaximumUpdateRate() const { return m_currentMaximumUpdateRate; }
    // The display link's interval (0 while there is no link).
    int32_t GetDisplayLinkFrameInterval() const;
    // Frames drawn (frame callback reached) since creation.
    uint64_t GetFramesDrawn() const { return m_framesDrawn; }

    // platform::shell::ViewController
    void ViewDidLoad() override;
    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    bool CanBecomeFirstResponder() override { return true; }
    void MotionBegan(platform::shell::MotionSubtype subtype) override;
    void MotionEnded(platform::shell::MotionSubtype subtype) override;
    void MotionCancelled(platform::shell::MotionSubtype subtype) override;
    bool ShouldAutorotate(int orientation) override;
    unsigned SupportedInterfaceOrientations() override;
    void WillRotate(int toOrientation, double duration) override;
    // Re-creates the framebuffer at the new size, refreshes the graphics
    // block from the new objects, has the graphics device rebuild its screen
    // targets, then tells the device layer the rotation is done.
    void DidRotate(int fromOrientation) override;

private:
    std::unique_ptr<platform::gl::Context> m_context;
    std::unique_ptr<platform::shell::DisplayLink> m_displayLink;
    EAGLView* m_glView = nullptr;
    int32_t m_animating = 0;
    int32_t m_animationFrameInterval = 1;
    int32_t m_displayLinkDurationValid = 0;
    uint32_t m_currentMaximumUpdateRate = 0;
    uint64_t m_framesDrawn = 0;
    // Whether the view shows the last frame made.
    bool m_pictureCurrent = true;
};
