/*
 * Keeps one framebuffer with a colour renderbuffer for the screen and feeds touches to the
 * engine's queue. The context comes in through SetContext; the framebuffer is then made on the
 * first SetFramebuffer, drawn to, and shown by PresentFramebuffer. Application hooks are told of
 * each stage: slot 0 after creation, 1 before deletion, 2 when binding and before presenting, 4
 * after a change of context. GL work runs in the graphics device's critical section once that
 * device is started.
 */
#include "EAGLView.h"

#include "GLContext.h"
#include "TavAppCallback.h"
#include "TavAssert.h"
#include "TavDevice.h"
#include "TavGraphics.h"
#include "TavGraphicsDevice.h"
#include "TavTouch.h"

#include <GLES2/gl2.h>

namespace {

// Brackets framebuffer work with the graphics device's critical section once
// the device is started.
class GraphicsSection {
public:
    // Whether the section was entered is remembered, so the destructor leaves it exactly when this
    // object entered it, even if the device starts in between.
    GraphicsSection()
        : m_entered(TavGraphics::IsStarted() != 0)
    {
        if (m_entered)
            TavGraphicsDevice::EnterCriticalSection();
    }
    ~GraphicsSection()
    {
        if (m_entered)
            TavGraphicsDevice::LeaveCriticalSection();
    }
    // A copy would leave the section a second time.
    GraphicsSection(const GraphicsSection&) = delete;
    GraphicsSection& operator=(const GraphicsSection&) = delete;

private:
    bool m_entered;
};

} // namespace

EAGLView::EAGLView(const platform::shell::Rect& frame, platform::shell::DrawableColourFormat colourFormat)
    : platform::shell::View(frame)
{
    opaque = true;
    Drawable().retainedBacking = false;
    Drawable().colourFormat = colourFormat;
    multipleTouchEnabled = true;
    exclusiveTouch = true;
}

EAGLView::~EAGLView()
{
    // Uses the context if one is still set. The view does not own it, so it must outlive the view
    // or be taken off with SetContext(nullptr) first.
    DeleteFramebuffer();
}

bool EAGLView::MakeContextCurrent()
{
    if (platform::gl::Context::Current() == m_context)
        return true;
    return platform::gl::Context::SetCurrent(m_context);
}

void EAGLView::SetContext(platform::gl::Context* context)
{
    if (context == m_context)
        return;
    // Must come before the new pointer is stored: the GL names belong to the old context, which
    // the deletion makes current.
    DeleteFramebuffer();
    m_context = context;
    platform::gl::Context::SetCurrent(nullptr);
    TavAppCallback::CallHook(4, nullptr);
}

void EAGLView::CreateFramebuffer()
{
    // An existing framebuffer is kept as it is, so a change of size needs DeleteFramebuffer first.
    if (!m_context || m_framebuffer)
        return;
    MakeContextCurrent();
    {
        GraphicsSection section;
        glGenFramebuffers(1, &m_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glGenRenderbuffers(1, &m_colourRenderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_colourRenderbuffer);
        // The drawable decides the size of the storage, so width and height can only be queried
        // after this call.
        m_context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, *this);
        GLint width = 0, height = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        m_framebufferWidth = width;
        m_framebufferHeight = height;
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_colourRenderbuffer);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (status != GL_FRAMEBUFFER_COMPLETE)
            TAV_FATAL("the GL view's framebuffer is incomplete (status 0x%x, %dx%d)", status, width, height);
    }
    TavAppHookData data;
    data.framebuffer = m_framebuffer;
    TavAppCallback::CallHook(0, &data);
}

void EAGLView::DropFramebuffer()
{
    // With both names at 0, a later DeleteFramebuffer has nothing to delete and the next
    // SetFramebuffer creates new objects.
    m_framebuffer = 0;
    m_colourRenderbuffer = 0;
}

void EAGLView::DeleteFramebuffer()
{
    if (!m_context)
        return;
    MakeContextCurrent();
    // Called while the framebuffer still exists, and also when there was none to delete.
    TavAppCallback::CallHook(1, nullptr);
    GraphicsSection section;
    if (m_framebuffer) {
        glDeleteFramebuffers(1, &m_framebuffer);
        m_framebuffer = 0;
    }
    if (m_colourRenderbuffer) {
        glDeleteRenderbuffers(1, &m_colourRenderbuffer);
        m_colourRenderbuffer = 0;
    }
}

void EAGLView::SetFramebuffer()
{
    if (!m_context)
        return;
    MakeContextCurrent();
    // Done before the section is taken below, since CreateFramebuffer enters it itself.
    if (!m_framebuffer)
        CreateFramebuffer();
    GraphicsSection section;
    TavAppHookData data;
    data.framebuffer = m_framebuffer;
    // A non-zero answer means the hook has dealt with the binding; the viewport is set in either
    // case.
    if (TavAppCallback::CallHook(2, &data) == 0)
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_framebufferWidth, m_framebufferHeight);
    TavGraphicsDevice::ForgetRenderTargets();
}

void EAGLView::SetFramebuffer(uint32_t* outFramebuffer, uint32_t* outColourRenderbuffer)
{
    SetFramebuffer();
    if (outFramebuffer)
        *outFramebuffer = m_framebuffer;
    if (outColourRenderbuffer)
        *outColourRenderbuffer = m_colourRenderbuffer;
}

bool EAGLView::PresentFramebuffer()
{
    if (!m_context)
        return false;
    MakeContextCurrent();
    TavAppHookData data;
    data.framebuffer = m_framebuffer;
    // The answer is not used here: the view's own colour renderbuffer is bound and presented
    // whatever the hook did.
    TavAppCallback::CallHook(2, &data);
    GraphicsSection section;
    glBindRenderbuffer(GL_RENDERBUFFER, m_colourRenderbuffer);
    return m_context->PresentRenderbuffer(GL_RENDERBUFFER);
}

void EAGLView::ToScreenFractions(platform::shell::Point point, float& outX, float& outY)
{
    // Touch positions are in points and the screen size is in pixels, hence the division. For 2048
    // pixels at scale 2 the width is 1024 points, and x = 256 becomes 0.25.
    float scale = TavDevice::GetScreenScale();
    float width = static_cast<float>(TavDevice::GetScreenWidth()) / scale;
    float height = static_cast<float>(TavDevice::GetScreenHeight()) / scale;
    // A screen of no size (no main screen) maps everything to 0.
    outX = width > 0.0f ? point.x / width : 0.0f;
    outY = height > 0.0f ? point.y / height : 0.0f;
}

// Each touch method walks every touch of the event, not only the changed
// ones, and forwards those in its own phase; resting fingers are never
// forwarded.
void EAGLView::TouchesBegan(const platform::shell::TouchSet&, const platform::shell::TouchEvent& event)
{
    for (platform::shell::Touch* touch : event.allTouches) {
        if (touch->Phase() != platform::shell::TouchPhase::Began)
            continue;
        float x, y;
        ToScreenFractions(touch->Location(), x, y);
        TavTouch::QueueTouchBegan(touch, x, y, touch->Timestamp());
    }
}

void EAGLView::TouchesMoved(const platform::shell::TouchSet&, const platform::shell::TouchEvent& event)
{
    for (platform::shell::Touch* touch : event.allTouches) {
        if (touch->Phase() != platform::shell::TouchPhase::Moved)
            continue;
        float x, y, px, py;
        ToScreenFractions(touch->Location(), x, y);
        ToScreenFractions(touch->PreviousLocation(), px, py);
        // The movement is the difference of two fractions: from 256 to 512 on a width of 1024
        // points it is 0.25. The touch pointer identifies the finger across its events.
        TavTouch::QueueTouchMoved(touch, x, y, x - px, y - py, touch->Timestamp());
    }
}

void EAGLView::TouchesEnded(const platform::shell::TouchSet&, const platform::shell::TouchEvent& event)
{
    for (platform::shell::Touch* touch : event.allTouches) {
        if (touch->Phase() == platform::shell::TouchPhase::Ended)
            TavTouch::QueueTouchEnded(touch, touch->Timestamp());
    }
}

void EAGLView::TouchesCancelled(const platform::shell::TouchSet&, const platform::shell::TouchEvent& event)
{
    for (platform::shell::Touch* touch : event.allTouches) {
        if (touch->Phase() == platform::shell::TouchPhase::Cancelled)
            TavTouch::QueueTouchCancelled(touch, touch->Timestamp());
    }
}
