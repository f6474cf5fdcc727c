#pragma once

#include "Geometry.h"
#include "Touch.h"

namespace platform::shell {

class View;

// Owns the behaviour around one full-window view: appearance, rotation and
// motion (shake) events. The controller does not own its view; whoever
// creates the view keeps it alive while it is set.
class ViewController
{
public:
    virtual ~ViewController() = default;

    View* GetView() const { return m_view; }
    void SetView(View* view) { m_view = view; }

    // Called once, when the controller is first put on screen.
    virtual void ViewDidLoad() {}
    virtual void ViewWillAppear(bool /*animated*/) {}
    virtual void ViewWillDisappear(bool /*animated*/) {}

    // Motion events reach only a controller that answers true.
    virtual bool CanBecomeFirstResponder() { return false; }
    virtual void MotionBegan(MotionSubtype /*subtype*/) {}
    virtual void MotionEnded(MotionSubtype /*subtype*/) {}
    virtual void MotionCancelled(MotionSubtype /*subtype*/) {}

    // Rotation: asked first, then told before and after the view changes.
    virtual bool ShouldAutorotate(int orientation) { return orientation == kOrientationPortrait; }
    virtual unsigned SupportedInterfaceOrientations() { return kOrientationMaskPortrait; }
    virtual void WillRotate(int /*toOrientation*/, double /*duration*/) {}
    virtual void DidRotate(int /*fromOrientation*/) {}

private:
    friend class Window;
    View* m_view = nullptr;
    bool m_loaded = false;
};

} // namespace platform::shell
