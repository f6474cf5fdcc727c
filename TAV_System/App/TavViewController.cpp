/*
 * Creates the GL context and the display link and drives the view with them. CreateGLContext has
 * to come before frames can show, since it gives the view its context and writes the framebuffer
 * names into the start-up record. StartAnimation then makes a link whose calls land in DrawFrame,
 * which binds, runs the record's callbacks and presents. m_animating and m_displayLink change
 * together, and m_pictureCurrent tells DrawPicture whether a picture is still owed. A rotation
 * replaces the framebuffer and hands its new names to the graphics device.
 */
#include "TavViewController.h"

#include "Application.h"
#include "DisplayLink.h"
#include "EAGLView.h"
#include "GLContext.h"
#include "TavAppDelegate.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavDevice.h"
#include "TavGraphicsDevice.h"
#include "TavTouch.h"

#include <cstdio>

TavViewController::TavViewController() = default;

TavViewController::~TavViewController()
{
    // The link's callback captures this, so the link goes before the view and context that a frame
    // would use are taken apart.
    StopAnimation();
    EAGLView* view = GetGLView();
    if (view && m_context && view->GetContext() == m_context.get()) {
        // The context goes next and its objects with it. Deleting the bound
        // framebuffer would have the driver bind the window system's in its
        // place, which Mesa's surfaceless context can lack at this point (a
        // crash in the driver, seen at the end of a game run in a process).
        view->DropFramebuffer();
        view->SetContext(nullptr);
    }
    // m_context is destroyed after this body ends, so the context is made non-current while it
    // still exists.
    if (platform::gl::Context::Current() == m_context.get())
        platform::gl::Context::SetCurrent(nullptr);
}

EAGLView* TavViewController::GetGLView() const
{
    // Gives null when GetView returns null or a view of another class, so the callers in this file
    // test the result.
    return dynamic_cast<EAGLView*>(GetView());
}

void TavViewController::CreateGLContext()
{
    // A copy, not a reference: the framebuffer names are filled into it and the whole record is
    // applied at once further down.
    TavAppStartUp config = TavGetAppConfig();

    m_context = platform::gl::Context::Create(platform::gl::Api::GLES2);
    if (!m_context)
        TAV_FATAL("no GL ES 2.0 context could be created");
    if (!platform::gl::Context::SetCurrent(m_context.get()))
        TAV_FATAL("the GL ES 2.0 context cannot be made current");
    const std::string& renderer = m_context->Renderer();
    // The device class depends on the renderer, which GL can name only while a context is current,
    // so this follows SetCurrent.
    TavDevice::NoteRenderer(renderer.c_str(), platform::gl::Context::IsSoftwareRasteriser(renderer));

    EAGLView* view = GetGLView();
    if (!view)
        return;
    // The context goes in before SetFramebuffer, because a view without one builds no framebuffer
    // and its name stays 0.
    view->SetContext(m_context.get());
    view->SetContentScaleFactor(config.screenScale);

    uint32_t framebuffer = 0, renderbuffer = 0;
    view->SetFramebuffer(&framebuffer, &renderbuffer);
    config.graphics.framebuffer = framebuffer;
    config.graphics.colourRenderbuffer = renderbuffer;
    TavApplyStartUpConfig(&config);

    // A 64 by 48 framebuffer passes 4 here, and GetCurrentOrientation then answers 2: the two
    // sides number orientations differently. A square or tall framebuffer leaves the orientation
    // as it was.
    if (view->GetFramebufferWidth() > view->GetFramebufferHeight()) {
        TavDevice::SetInterfaceOrientation(4, 0.0f);
        TavDevice::OnOrientationChanged();
    }
}

void TavViewController::StartAnimation()
{
    // Both ViewWillAppear and ResumeExecution come here, so a call while animating keeps the
    // running link instead of replacing it.
    if (m_animating)
        return;
    m_displayLink = std::make_unique<platform::shell::DisplayLink>([this](platform::shell::DisplayLink&) { DrawFrame(); });
    m_displayLink->SetFrameInterval(m_animationFrameInterval);
    m_displayLink->AddToRunLoop();
    m_animating = 1;
    m_displayLinkDurationValid = 0;
}

void TavViewController::StopAnimation()
{
    // While not animating m_displayLink is null, so this test also guards the Invalidate call.
    if (!m_animating)
        return;
    m_displayLink->Invalidate();
    m_displayLink.reset();
    m_animating = 0;
    m_displayLinkDurationValid = 0;
}

void TavViewController::SetAnimationFrameInterval(int32_t interval)
{
    if (interval < 1)
        return;
    m_animationFrameInterval = interval;
    // StartAnimation clears m_displayLinkDurationValid, so the immediate frame keeps the interval
    // just stored. A later frame replaces it if the configured maximum rate differs from the one
    // last taken over.
    if (m_animating) {
        StopAnimation();
        StartAnimation();
        DrawFrame();
    }
}

int32_t TavViewController::GetDisplayLinkFrameInterval() const
{
    return m_displayLink ? m_displayLink->FrameInterval() : 0;
}

void TavViewController::PauseExecution()
{
    // The paused state is reported while the link still exists; ResumeExecution mirrors this by
    // starting the link before it reports.
    TavDevice::NotifyApplicationState(TavDevice::kStatePaused);
    StopAnimation();
}

void TavViewController::ResumeExecution()
{
    StartAnimation();
    TavDevice::NotifyApplicationState(TavDevice::kStateResumed);
}

void TavViewController::DrawFrame()
{
    // Past this test m_displayLink is not null, which the interval change below relies on.
    if (TavAppDelegate::IsFirstActivationPending() || !m_animating)
        return;
    const TavAppStartUp& config = TavGetAppConfig();
    // m_currentMaximumUpdateRate starts at 0, so a configured 60 is taken over on the second
    // frame: the first one finds the valid flag at 0 and sets it to 1 at its end.
    if (m_displayLinkDurationValid == 1 && config.maximumUpdateRate != m_currentMaximumUpdateRate) {
        m_currentMaximumUpdateRate = config.maximumUpdateRate;
        m_animationFrameInterval = TavFrameIntervalForRate(config.maximumUpdateRate);
        m_displayLink->SetFrameInterval(m_animationFrameInterval);
    }
    EAGLView* view = GetGLView();
    if (view)
        view->SetFramebuffer();
    ++m_framesDrawn;
    const platform::shell::Application* app = platform::shell::Application::Shared();
    bool drawn = true;
    // The draw callback must exist too, because DrawPicture needs it to make up a skipped picture.
    // A result of 0 from the update callback means nothing was drawn: the present is skipped and
    // m_pictureCurrent turns false.
    if (app && !app->RefreshShown() && config.updateCallback && config.drawCallback)
        drawn = config.updateCallback() != 0;
    else if (config.frameCallback)
        config.frameCallback();
    if (view && drawn)
        view->PresentFramebuffer();
    m_pictureCurrent = drawn;
    m_displayLinkDurationValid = 1;
}

void TavViewController::DrawPicture()
{
    const TavAppStartUp& config = TavGetAppConfig();
    if (m_pictureCurrent || !config.drawCallback)
        return;
    EAGLView* view = GetGLView();
    if (view)
        view->SetFramebuffer();
    // No update runs here, so the game does not advance and m_framesDrawn stays the same.
    config.drawCallback();
    if (view)
        view->PresentFramebuffer();
    m_pictureCurrent = true;
}

void TavViewController::ViewDidLoad()
{
    m_animationFrameInterval = 1;
    m_displayLinkDurationValid = 0;
}

void TavViewController::ViewWillAppear(bool)
{
    StartAnimation();
}

void TavViewController::ViewWillDisappear(bool)
{
    StopAnimation();
}

void TavViewController::MotionBegan(platform::shell::MotionSubtype subtype)
{
    if (subtype == platform::shell::MotionSubtype::Shake)
        TavTouch::QueueMotionBegan();
}

void TavViewController::MotionEnded(platform::shell::MotionSubtype subtype)
{
    if (subtype == platform::shell::MotionSubtype::Shake)
        TavTouch::QueueMotionEnded();
}

void TavViewController::MotionCancelled(platform::shell::MotionSubtype subtype)
{
    if (subtype == platform::shell::MotionSubtype::Shake)
        TavTouch::QueueMotionCancelled();
}

bool TavViewController::ShouldAutorotate(int orientation)
{
    return TavDevice::IsOrientationSupported(TavDevice::ToEngineOrientation(orientation, TavDevice::GetCurrentOrientation()));
}

unsigned TavViewController::SupportedInterfaceOrientations()
{
    return TavAppDelegate::OrientationMask();
}

void TavViewController::WillRotate(int toOrientation, double duration)
{
    TavDevice::SetInterfaceOrientation(toOrientation, static_cast<float>(duration));
    std::printf("Device Rotate: begins (%g)\n", duration);
}

void TavViewController::DidRotate(int)
{
    EAGLView* view = GetGLView();
    if (view) {
        view->DeleteFramebuffer();
        uint32_t framebuffer = 0, renderbuffer = 0;
        view->SetFramebuffer(&framebuffer, &renderbuffer);
        // GL usually hands back the names just freed, but nothing promises
        // it: the block must name the objects that exist now before the
        // graphics device reads it.
        TavAppStartUp& config = TavGetAppConfig();
        config.graphics.framebuffer = framebuffer;
        config.graphics.colourRenderbuffer = renderbuffer;
    }
    // Runs without a GL view as well, then with the names the block already held.
    TavGraphicsDevice::SetBackBuffer(TavGetAppConfig().graphics);
    TavDevice::OnOrientationChanged();
    std::printf("Device Rotate: done\n");
}
