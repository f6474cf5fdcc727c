/*
 * Keeps a record of the GL device's state (framebuffer, textures, buffers, render states) to skip
 * calls that would change nothing. Blend, depth, cull, colour-mask and viewport setters write a
 * pending block that ApplyRenderStates compares with the applied one, whereas stencil, dither,
 * scissor and line width go to the GL at once. A recursive mutex guards the work and carries the
 * GL context between threads: entering makes the context current, and the last leave may give it
 * up. Initialise must run on a thread with the context current before resources are made or drawn
 * to.
 */
#include "TavGraphicsDevice.h"

#include "GLContext.h"
#include "TavAppStartUp.h"
#include "TavAssert.h"
#include "TavDebug.h"
#include "TavGL.h"
#include "TavRenderTarget.h"
#include "TavScreen.h"
#include "TavShaderManager.h"
#include "TavTexture.h"
#include "TavVertexBuffer.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2ext.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

using namespace tavdevice;

namespace {

// The function-local statics here are built on first use, so a caller running during another
// source file's static initialisation still finds them constructed.
TavMemoryId& DeviceId()
{
    static TavMemoryId s_id("TAV Graphics Device");
    return s_id;
}

TavTrackingHeap& Tracker()
{
    static TavTrackingHeap s_tracker;
    return s_tracker;
}

// The graphics mutex and the context hand-over between threads.
struct Lock {
    // Recursive, so a section may open another on the same thread.
    TavMutex mutex;
    std::once_flag once;
    // The thread that ran Initialise; until then the empty id, which equals no running thread's
    // id. This thread may keep the context between sections, while other threads give it up at
    // their last leave.
    std::thread::id home;
    // Counts the threads other than home that are waiting for the context. Above 0, it makes home
    // give the context up at its last leave instead of keeping it.
    std::atomic<int32_t> wanting{0};
    // Guards just the sleep and wake-up on released. It is a different lock from the graphics
    // mutex, which a thread lets go before it sleeps here.
    std::mutex handOver;
    std::condition_variable released;
};

Lock& TheLock()
{
    static Lock s_lock;
    // The mutex needs its recursive set-up before first use; call_once lets one thread do it while
    // others arriving at the same time wait.
    std::call_once(s_lock.once, [] { s_lock.mutex.InitialiseRecursive(); });
    return s_lock;
}

// Depth of this thread's hold on the graphics mutex. Being per thread, it can be read without the
// lock: 0 means this thread holds nothing, whatever other threads do.
thread_local int32_t t_depth = 0;

// Answers 0 for the screen's own target and 1 for the rest, including no colour target. The value
// decides the cull face, the scissor's origin and the sign of clip-space y, which have to agree
// for one target.
uint8_t FlipFor(const TavRenderTarget* colour)
{
    DeviceState& d = Device();
    if (!colour)
        return 1;
    if (colour == d.screenTarget)
        return 0;
    if (colour->fromTexture)
        return 1;
    // Application hook 5 would say whether another target is drawn the
    // screen's way up; none is installed, so such targets count as flipped.
    return 1;
}

// Goes to the GL at once, unlike SetPending, so it needs a current context. A cache set to
// kUnknown matches neither 0 nor 1 and so forces the next call through.
void SetEnable(uint32_t& cache, uint32_t cap, uint32_t on)
{
    if (cache == on)
        return;
    cache = on;
    if (on)
        TavGL().Enable(cap);
    else
        TavGL().Disable(cap);
}

// Both parameters deduce the same T, which is why callers cast their values to the field's type. A
// pending field changed without raising the counter could be missed, because ApplyRenderStates
// returns early while the two counters match.
template <typename T>
void SetPending(T& field, T value)
{
    if (field == value)
        return;
    field = value;
    ++Device().pending.counter;
}

// With no known binding the back buffer's size is the answer, so after ForgetRenderTargets a
// scissor is clamped to the screen even if the GL still has another framebuffer bound.
void BoundSize(int32_t& outWidth, int32_t& outHeight)
{
    DeviceState& d = Device();
    if (d.boundKnown && d.boundColour) {
        outWidth = d.boundColour->width;
        outHeight = d.boundColour->height;
    } else if (d.boundKnown && d.boundDepth) {
        outWidth = d.boundDepth->width;
        outHeight = d.boundDepth->height;
    } else {
        outWidth = d.width;
        outHeight = d.height;
    }
}

// Asks the GL rather than the caller for the size, so StoreBackBuffer must have set
// colourRenderbuffer first. The renderbuffer stays bound on return. The count goes up at each
// read, even when the size has not changed.
void ReadBackBuffer()
{
    DeviceState& d = Device();
    GLint width = 0, height = 0, format = 0;
    TavGL().BindRenderbuffer(GL_RENDERBUFFER, d.colourRenderbuffer);
    TavGL().GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    TavGL().GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    TavGL().GetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    d.width = width;
    d.height = height;
    d.glFormat = format;
    ++d.backBufferCount;
}

// The depth format is not taken from desc here: Initialise records it, and a later SetBackBuffer
// keeps that one.
void StoreBackBuffer(const TavBackBufferDesc& desc)
{
    DeviceState& d = Device();
    d.framebuffer = desc.framebuffer;
    d.colourRenderbuffer = desc.colourRenderbuffer;
    d.spare = desc.reserved;
    d.multisample = desc.multisampleLevel;
}

void CreateScreenPair()
{
    DeviceState& d = Device();
    d.screenTarget = TavRenderTarget::CreateForScreen(&DeviceId(), d.framebuffer, d.colourRenderbuffer,
                                                      TavGraphicsDevice::BackBufferFormatFor(d.glFormat),
                                                      d.multisample);
    // The screen's depth buffer is made when it is first asked for
    // (GetScreenDepthBuffer): the loading screen, the program's first
    // frames, draws without one, and on a software rasteriser its storage
    // (about 3 MB at 1136 x 640) is memory the first frame would otherwise
    // wait for.
}

// Both pointers are cleared because GetScreenDepthBuffer makes a new buffer only when it finds
// null. The depth pointer may be null already, when nothing has asked for the screen's depth.
void DestroyScreenPair()
{
    DeviceState& d = Device();
    TavRenderTarget::Destroy(d.screenTarget);
    TavDepthBuffer::Destroy(d.screenDepth);
    d.screenTarget = nullptr;
    d.screenDepth = nullptr;
}

void ProbeCapabilities()
{
    DeviceState& d = Device();
    // Flags not written below, such as shadow samplers when depth textures are absent, keep the 0
    // from this clear.
    std::memset(d.caps, 0, sizeof(d.caps));
    GLint range[2] = {0, 0};
    GLint precision = 0;
    TavGL().GetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_HIGH_FLOAT, range, &precision);
    // An ES 2.0 fragment shader need not support highp; the GL then answers a precision of 0.
    d.caps[kTavCapHighPrecisionFragment] = precision != 0;
    // Cleared again so that a query which writes nothing cannot pass on the highp numbers.
    range[0] = range[1] = 0;
    precision = 0;
    TavGL().GetShaderPrecisionFormat(GL_FRAGMENT_SHADER, GL_MEDIUM_FLOAT, range, &precision);
    // range[1] is the base-2 logarithm of the largest magnitude: a 16-bit float answers 15 and
    // fails the test, a 32-bit one answers 127 and passes.
    d.caps[kTavCapWideMediumPrecision] = range[1] >= 16;

    auto either = [](const char* a, const char* b) -> uint8_t {
        return TavGraphicsDevice::GetGLExtensionSupported(a) ||
               (b && TavGraphicsDevice::GetGLExtensionSupported(b));
    };
    d.caps[kTavCapVertexArrayObjects] = either("GL_OES_vertex_array_object", "GL_ARB_vertex_array_object");
    d.caps[kTavCapDepthTextures] = either("GL_OES_depth_texture", "GL_ARB_depth_texture");
    // Shadow samplers compare against a depth texture, so they are not looked for without one.
    if (d.caps[kTavCapDepthTextures])
        d.caps[kTavCapShadowSamplers] = either("GL_EXT_shadow_samplers", "GL_ARB_shadow");
    d.caps[kTavCapRenderToMipLevel] = either("GL_OES_fbo_render_mipmap", nullptr);
    d.caps[kTavCapMultisampledRenderToTexture] = either("GL_IMG_multisampled_render_to_texture", nullptr);
    d.caps[kTavCapMultisampling] =
        either("GL_IMG_multisampled_render_to_texture", "GL_APPLE_framebuffer_multisample") ||
        either("GL_ANGLE_framebuffer_multisample", "GL_ARB_framebuffer_object");
    d.caps[kTavCapAnisotropicFiltering] = either("GL_EXT_texture_filter_anisotropic", nullptr);
    d.caps[kTavCapBufferMapping] = either("GL_OES_mapbuffer", "GL_ARB_map_buffer_range");
    d.caps[kTavCapTextureMaxLevel] = either("GL_APPLE_texture_max_level", nullptr);
    d.caps[kTavCapPVRTC] = either("GL_IMG_texture_compression_pvrtc", nullptr);
    d.caps[kTavCapHalfFloatTextures] = either("GL_OES_texture_half_float", "GL_OES_texture_half_float_linear");
    d.caps[kTavCapFloatTextures] = either("GL_OES_texture_float", "GL_OES_texture_float_linear");
    d.caps[kTavCapHalfFloatColourBuffers] = either("GL_EXT_color_buffer_half_float", "GL_ARB_half_float_pixel");
    d.caps[kTavCapFloatColourBuffers] = either("GL_EXT_color_buffer_float", "GL_ARB_float_pixel");
    d.caps[kTavCapFramebufferDiscard] = either("GL_EXT_discard_framebuffer", nullptr);
    d.caps[kTavCapBlendMinMax] = either("GL_EXT_blend_minmax", nullptr);
    const GLubyte* renderer = TavGL().GetString(GL_RENDERER);
    d.caps[kTavCapSoftwareRasteriser] =
        renderer && platform::gl::Context::IsSoftwareRasteriser(reinterpret_cast<const char*>(renderer));

    // An entry point the GL does not give turns its path off, whatever the
    // string says.
    const TavGLFunctions& gl = TavGL();
    if (!gl.GenVertexArraysOES || !gl.BindVertexArrayOES || !gl.DeleteVertexArraysOES)
        d.caps[kTavCapVertexArrayObjects] = 0;
    if (!gl.MapBufferOES || !gl.UnmapBufferOES)
        d.caps[kTavCapBufferMapping] = 0;
    // Multisampled targets are drawn into and then resolved: both entry
    // points are needed.
    if (!gl.RenderbufferStorageMultisample || !gl.ResolveMultisampleFramebufferAPPLE)
        d.caps[kTavCapMultisampling] = 0;
    if (!gl.DiscardFramebufferEXT)
        d.caps[kTavCapFramebufferDiscard] = 0;
}

} // namespace

namespace tavdevice {

DeviceState& Device()
{
    static DeviceState s_state;
    return s_state;
}

// Stands in the unit cache for contents that are not known. Being neither null nor a texture a
// caller would pass, it makes BindTexture's comparison fail, so the next bind reaches the GL, a
// bind of null included.
TavTexture* UnknownTexture()
{
    // Never destroyed and never bound: only its address is compared.
    static TavTexture* s_unknown = new TavTexture();
    return s_unknown;
}

TavMemoryId* DeviceMemoryId()
{
    return &DeviceId();
}

// Answers the byte offset of the data in the stream buffer, which is 0, or -1 when there is no
// buffer or nothing to write. So 0 is success here, not failure.
int32_t WriteStream(const void* data, int32_t bytes)
{
    DeviceState& d = Device();
    if (!d.streamBuffer || bytes <= 0)
        return -1;
    // Fresh storage holding just these bytes: a draw still reading the old
    // keeps it, and nothing waits. Writing into storage a queued draw reads
    // makes the software rasteriser finish its queue first, at every draw
    // (about three times the main thread's time of the same draws from
    // client memory). The offset stays 0, so a run of draws of one layout
    // keeps its attribute pointers.
    TavGraphicsDevice::BindArrayBuffer(d.streamBuffer);
    TavGL().BufferData(GL_ARRAY_BUFFER, bytes, data, GL_STREAM_DRAW);
    return 0;
}

// Keeps the bound targets and viewport while other framebuffers are bound in the middle of
// drawing. Nothing is saved on an outermost entry, since no section of this thread is then being
// interrupted.
ConstructionFrame::ConstructionFrame()
{
    m_nested = TavGraphicsDevice::EnterCriticalSection() != 0;
    if (m_nested) {
        // The flag is raised only if it was down, and m_openedBlock remembers that, so the
        // destructor does not end a block that someone else began.
        if (!Device().inRenderBlock) {
            Device().inRenderBlock = 1;
            m_openedBlock = true;
        }
        // When the targets were unknown the saved pointers are null, and restoring them would bind
        // the screen's framebuffer instead of leaving the targets unknown.
        m_known = Device().boundKnown != 0;
        TavGraphicsDevice::SaveRenderTargets(m_saved);
        m_viewport = Device().viewport;
    }
}

ConstructionFrame::~ConstructionFrame()
{
    // Framebuffers may have been bound without the cache being told. Forgetting first makes the
    // restore really bind, instead of returning because the pointers still match.
    TavGraphicsDevice::ForgetRenderTargets();
    if (m_nested && m_known) {
        TavGraphicsDevice::RestoreRenderTargets(m_saved);
        // Binding sets the viewport to the whole target; put back the one
        // the interrupted drawing had.
        const TavViewport& v = m_viewport;
        TavGraphicsDevice::SetViewport(v.x, v.y, v.width, v.height);
    }
    if (m_openedBlock)
        Device().inRenderBlock = 0;
    TavGraphicsDevice::LeaveCriticalSection();
}

} // namespace tavdevice

// ---- start-up ----------------------------------------------------------------

void TavGraphicsDevice::Initialise(const TavBackBufferDesc& desc)
{
    DeviceState& d = Device();
    if (d.initialised)
        TAV_FATAL("the graphics device is already initialised");
    d.depthFormat = desc.depthFormat;
    // The context must be current on the calling thread already: it is recorded here for later
    // sections, and the queries below depend on it.
    d.context = platform::gl::Context::Current();
    TheLock().home = std::this_thread::get_id();

    GLint value = 0;
    TavGL().GetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &value);
    // BindTexture accepts units below kMaxTextureUnits, so a GL that reports more is cut to that
    // count.
    d.textureUnits = value < kMaxTextureUnits ? value : kMaxTextureUnits;
    value = 0;
    TavGL().GetIntegerv(GL_MAX_VERTEX_ATTRIBS, &value);
    d.vertexAttributes = value < kMaxVertexAttributes ? value : kMaxVertexAttributes;
    value = 0;
    TavGL().GetIntegerv(GL_MAX_VARYING_VECTORS, &value);
    d.varyingVectors = value;

    ProbeCapabilities();
    d.maxAnisotropy = 1.0f;
    // The query's name belongs to the extension; asking a GL without it would raise an error. The
    // answer is kept at 1 or above, and 1 means no anisotropic filtering.
    if (d.caps[kTavCapAnisotropicFiltering]) {
        GLfloat anisotropy = 1.0f;
        TavGL().GetFloatv(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT, &anisotropy);
        d.maxAnisotropy = anisotropy < 1.0f ? 1.0f : anisotropy;
    }

    // The order matters: the store names the renderbuffer, the read asks for its size and format,
    // and CreateScreenPair builds the target from both.
    StoreBackBuffer(desc);
    ReadBackBuffer();

    d.initialised = 1;
    ForgetStreamCaches();

    EnterCriticalSection();
    d.inRenderBlock = 1;
    CreateScreenPair();
    CreateDefaultResources();
    ResetRenderStates();
    d.inRenderBlock = 0;
    LeaveCriticalSection();

    // Replaces the viewport in the record and the pending block; the GL receives it at the next
    // ApplyRenderStates.
    SetViewport(0, 0, d.width, d.height);
}

void TavGraphicsDevice::Shutdown()
{
    DeviceState& d = Device();
    // Without a start there are no default resources to free, but SetBackBuffer may have kept a
    // record early, which the assignment drops.
    if (!d.initialised) {
        d = DeviceState{};
        return;
    }
    // GL objects belong to the device's context; delete them only when it is
    // current here. Otherwise (a test's context may be gone already, or
    // another one current) no context is current while the objects are
    // freed, so the GL calls do nothing, and the thread's context is put back.
    platform::gl::Context* previous = platform::gl::Context::Current();
    const bool foreign = previous != d.context;
    if (foreign) {
        // With the context forgotten, EnterCriticalSection below finds nothing to make current and
        // passes once it has the mutex.
        d.context = nullptr;
        platform::gl::Context::SetCurrent(nullptr);
    }
    EnterCriticalSection();
    ReleaseDefaultResources();
    // The cache must not point at the screen pair once that is destroyed.
    ForgetRenderTargets();
    DestroyScreenPair();
    ReleaseStreamObjects();
    LeaveCriticalSection();
    if (d.extensions)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), &DeviceId(), d.extensions);
    // A resource may outlive the device and unregister its memory later, so the total is carried
    // over the reset; starting again from 0 would drive it negative.
    const int64_t bytes = d.gpuBytes;
    d = DeviceState{};
    d.gpuBytes = bytes;
    if (foreign && previous)
        platform::gl::Context::SetCurrent(previous);
}

// Keeps the step's GL calls out of a foreign context: if the current context is not the device's,
// the thread runs the step with none current and gets its own back afterwards. The device's
// pointer stays null from then on, so later sections no longer try to make that context current.
void TavGraphicsDevice::RunReleaseStep(void (*step)())
{
    DeviceState& d = Device();
    platform::gl::Context* previous = platform::gl::Context::Current();
    const bool foreign = d.context && previous != d.context;
    if (foreign) {
        d.context = nullptr;
        platform::gl::Context::SetCurrent(nullptr);
    }
    step();
    if (foreign && previous)
        platform::gl::Context::SetCurrent(previous);
}

uint8_t TavGraphicsDevice::IsInitialised()
{
    return Device().initialised;
}

// On a running device the screen target is destroyed and made again, so a pointer obtained earlier
// from GetScreenTarget or GetScreenDepthBuffer is no longer valid after this call.
void TavGraphicsDevice::SetBackBuffer(const TavBackBufferDesc& desc)
{
    DeviceState& d = Device();
    if (!d.initialised) {
        // Before the start only the record and the renderbuffer's size are
        // kept (the view reports its framebuffer early).
        EnterCriticalSection();
        StoreBackBuffer(desc);
        ReadBackBuffer();
        LeaveCriticalSection();
        return;
    }
    EnterCriticalSection();
    StoreBackBuffer(desc);
    ReadBackBuffer();

    EnterCriticalSection();
    // Forgotten before the pair is destroyed, because a new target may get the old one's address,
    // and SetRenderTarget would then take it for the one already bound.
    ForgetRenderTargets();
    d.inRenderBlock = 1;
    TavGL().BindFramebuffer(GL_FRAMEBUFFER, 0);
    d.inRenderBlock = 0;
    LeaveCriticalSection();

    // A depth buffer the screen had is made again for the new size.
    const bool hadDepth = d.screenDepth != nullptr;
    DestroyScreenPair();
    CreateScreenPair();
    TavScreen::Initialise();

    EnterCriticalSection();
    // Asking for the depth buffer here creates it at the new size; when the screen had none, it
    // stays unmade.
    SetRenderTarget(hadDepth ? GetScreenDepthBuffer() : nullptr, d.screenTarget);
    ResetRenderStates();
    d.inRenderBlock = 0;
    LeaveCriticalSection();
    LeaveCriticalSection();
}

void TavGraphicsDevice::Reset(TavBackBufferDesc& desc)
{
    // Adopts the framebuffer and renderbuffer the GL has bound now, so the caller must bind the
    // new pair before calling. desc is written as well as read: its two names are filled in, while
    // its other fields are used as given.
    GLint framebuffer = 0, renderbuffer = 0;
    EnterCriticalSection();
    TavGL().GetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);
    TavGL().GetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
    desc.framebuffer = static_cast<uint32_t>(framebuffer);
    desc.colourRenderbuffer = static_cast<uint32_t>(renderbuffer);
    SetBackBuffer(desc);
    // Making the screen target may have changed the bindings, so the pair found at the start is
    // bound again by name. That goes round the cache, which is why the targets are then forgotten.
    TavGL().BindFramebuffer(GL_FRAMEBUFFER, desc.framebuffer);
    TavGL().BindRenderbuffer(GL_RENDERBUFFER, desc.colourRenderbuffer);
    ForgetRenderTargets();
    LeaveCriticalSection();
}

void TavGraphicsDevice::CreateDefaultResources()
{
    DeviceState& d = Device();
    EnterCriticalSection();
    d.dynamicVertexBuffer = TavVertexBuffer::Create(&DeviceId(), kDynamicVertexCount, 16, TavVertexBuffer::kMemoryOnly);

    struct Fill {
        TavTexture** slot;
        uint32_t texel;
        const char* label;
    } fills[] = {
        {&d.whiteTexture, 0xFFFFFFFFu, "Default White"},
        {&d.blackTexture, 0xFF000000u, "Default Black"},
        {&d.transparentTexture, 0u, "Default Transparent"},
    };
    for (const Fill& fill : fills) {
        TavTexture* texture = TavTexture::Create(&DeviceId(), fill.label, 8, 8, 1, 3, 0, 0);
        // 8 x 8 texels of four bytes are written one byte at a time, so the result does not depend
        // on the processor's byte order. Black is opaque, with alpha 255, while the transparent
        // texture is 0 in all four channels.
        auto* texels = static_cast<uint8_t*>(texture->Lock(0));
        for (int32_t i = 0; i < 64; ++i) {
            // Little-endian words: 0xFF000000 is the bytes 0, 0, 0, 255.
            texels[i * 4 + 0] = static_cast<uint8_t>(fill.texel);
            texels[i * 4 + 1] = static_cast<uint8_t>(fill.texel >> 8);
            texels[i * 4 + 2] = static_cast<uint8_t>(fill.texel >> 16);
            texels[i * 4 + 3] = static_cast<uint8_t>(fill.texel >> 24);
        }
        texture->Unlock();
        texture->SetDebugLabel(fill.label);
        *fill.slot = texture;
    }

    d.quadIndexBuffer = TavIndexBuffer::Create(&DeviceId(), kQuadCount * 6, 2, 0);
    d.quadIndexBuffer->SetDebugLabel("Quad Index Buffer");
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto* indices = static_cast<uint16_t*>(d.quadIndexBuffer->Lock(0));
        if (!indices)
            break;
        // Four corners in order around the quad become two triangles sharing the diagonal from the
        // first to the third. Quad 1 has base 4 and gets 4, 5, 6, 4, 6, 7.
        for (int32_t quad = 0; quad < kQuadCount; ++quad) {
            // Indices are 16 bits wide, so kQuadCount may not pass 16384: quad 16384 would start
            // at vertex 65536, which the cast turns into 0.
            const auto base = static_cast<uint16_t>(quad * 4);
            uint16_t* out = indices + quad * 6;
            out[0] = base;
            out[1] = static_cast<uint16_t>(base + 1);
            out[2] = static_cast<uint16_t>(base + 2);
            out[3] = base;
            out[4] = static_cast<uint16_t>(base + 2);
            out[5] = static_cast<uint16_t>(base + 3);
        }
        // A failed unmap leaves the contents undefined: write them once more.
        if (d.quadIndexBuffer->Unlock())
            break;
    }
    d.immediateVertexCount = 0;
    d.immediatePrimitive = 0;
    d.immediateVertexSize = 0;

    // Made last: the other defaults keep the GL names they always had.
    GLuint stream = 0;
    TavGL().GenBuffers(1, &stream);
    d.streamBuffer = stream;
    LeaveCriticalSection();
}

void TavGraphicsDevice::ReleaseDefaultResources()
{
    DeviceState& d = Device();
    EnterCriticalSection();
    TavVertexBuffer::Destroy(d.dynamicVertexBuffer);
    TavTexture::Destroy(d.whiteTexture);
    TavTexture::Destroy(d.blackTexture);
    TavTexture::Destroy(d.transparentTexture);
    TavIndexBuffer::Destroy(d.quadIndexBuffer);
    if (d.streamBuffer) {
        // Unbound before the name is deleted: the GL may hand the freed name to a new buffer, and
        // a remembered binding of the old one would then pass for the new.
        UnbindBuffers();
        TavGL().DeleteBuffers(1, &d.streamBuffer);
        d.streamBuffer = 0;
    }
    d.dynamicVertexBuffer = nullptr;
    d.whiteTexture = d.blackTexture = d.transparentTexture = nullptr;
    d.quadIndexBuffer = nullptr;
    d.immediateVertexCount = 0;
    d.immediatePrimitive = 0;
    d.immediateVertexSize = 0;
    LeaveCriticalSection();
}

int32_t TavGraphicsDevice::GetScreenMultisampleCount()
{
    return Device().multisample;
}

// Looks for name as a whole word in the GL's space-separated list, which is copied at the first
// call and kept until Shutdown. That first call needs a current context: when the GL gives no
// list, an empty one is kept and later questions get 0.
uint8_t TavGraphicsDevice::GetGLExtensionSupported(const char* name)
{
    // A name with a space in it could match across two neighbouring entries of the list.
    if (!name || !*name || std::strchr(name, ' '))
        return 0;
    DeviceState& d = Device();
    if (!d.extensions) {
        const char* source = reinterpret_cast<const char*>(TavGL().GetString(GL_EXTENSIONS));
        if (!source)
            source = "";
        const size_t length = std::strlen(source);
        d.extensions = static_cast<char*>(
            TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), &DeviceId(), length + 1, 16, 1));
        if (!d.extensions)
            return 0;
        std::memcpy(d.extensions, source, length + 1);
    }
    const size_t nameLength = std::strlen(name);
    const char* start = d.extensions;
    // A hit inside a longer name does not end the search. In "GL_OES_texture_float_linear
    // GL_OES_texture_float", the first hit for GL_OES_texture_float is followed by '_' and passed
    // over; the second ends at the terminator and counts.
    for (const char* hit = std::strstr(start, name); hit; hit = std::strstr(hit + 1, name)) {
        // The first comparison guards hit[-1], which would lie before the copy for a hit at its
        // very start.
        const bool startsWord = hit == start || hit[-1] == ' ';
        const char after = hit[nameLength];
        if (startsWord && (after == ' ' || after == '\0'))
            return 1;
    }
    return 0;
}

uint8_t TavGraphicsDevice::GetCapability(uint32_t index)
{
    return index < kTavCapCount ? Device().caps[index] : 0;
}

// Overrides what ProbeCapabilities found, except for index 0, which is refused. A flag must not be
// turned on while its entry point is null, since calls such as MapBuffer test the flag and not the
// pointer.
void TavGraphicsDevice::SetCapability(uint32_t index, uint8_t value)
{
    if (index > 0 && index < kTavCapCount)
        Device().caps[index] = value;
}

int32_t TavGraphicsDevice::GetTextureUnitCount() { return Device().textureUnits; }
int32_t TavGraphicsDevice::GetVertexAttributeCount() { return Device().vertexAttributes; }
int32_t TavGraphicsDevice::GetMaxVaryingVectors() { return Device().varyingVectors; }
float TavGraphicsDevice::GetMaxAnisotropy() { return Device().maxAnisotropy; }

// Translates the renderbuffer's GL format into the engine's format number. Formats not listed
// become 14 without being reported.
int32_t TavGraphicsDevice::BackBufferFormatFor(int32_t glInternalFormat)
{
    switch (glInternalFormat) {
    case GL_RGBA: return 3;
    case GL_RGB8_OES: return 76;
    case GL_RGBA8_OES: return 77;
    case GL_RGB5_A1: return 15;
    default: return 14;
    }
}

// Does not lock or wait. With no device context, or on a thread other than home outside a section,
// it answers false and leaves the current context as it is.
bool TavGraphicsDevice::MakeContextCurrent()
{
    platform::gl::Context* context = Device().context;
    if (!context)
        return false;
    if (platform::gl::Context::Current() == context)
        return true;
    // Another thread takes the context only inside the graphics mutex, whose
    // last unlock hands it back. Taken bare it would stay bound to that
    // thread, out of the starting thread's reach, until the thread's next
    // section, or for good once the thread ends.
    if (t_depth == 0 && std::this_thread::get_id() != TheLock().home)
        return false;
    return platform::gl::Context::SetCurrent(context);
}

void TavGraphicsDevice::Flush() { TavGL().Flush(); }
void TavGraphicsDevice::Finish() { TavGL().Finish(); }

// The total and the handle's own count have to move together: UnregisterGPUMemory subtracts
// handle->value, so changing that field in between would leave the total wrong.
void TavGraphicsDevice::RegisterGPUMemory(TavTrackingHandle* handle, TavMemoryId* memoryId, int32_t bytes)
{
    TavTrackingHeap::RegisterAllocation(handle, &Tracker(), memoryId, bytes);
    // The handle carries the byte count so that unregistering can take it
    // off the total.
    handle->value = bytes;
    Device().gpuBytes += bytes;
}

void TavGraphicsDevice::UnregisterGPUMemory(TavTrackingHandle* handle)
{
    // A handle that is not live has nothing counted, so releasing it leaves the total alone.
    if (!handle->live)
        return;
    Device().gpuBytes -= handle->value;
    TavTrackingHeap::UnregisterAllocation(handle, &Tracker(), nullptr);
    handle->value = 0;
}

int64_t TavGraphicsDevice::GetRegisteredGPUBytes() { return Device().gpuBytes; }

// Null also when the GL cannot map buffers, so the caller needs another way to fill them. The
// capability doubles as the null check for the entry point, because ProbeCapabilities clears it
// when either map function is missing.
void* TavGraphicsDevice::MapBuffer(uint32_t target, uint32_t access)
{
    if (!Device().caps[kTavCapBufferMapping])
        return nullptr;
    return TavGL().MapBufferOES(target, access);
}

// 0 means the buffer's contents cannot be relied on: the GL reported them lost while mapped, or
// mapping is not available.
uint8_t TavGraphicsDevice::UnmapBuffer(uint32_t target)
{
    if (!Device().caps[kTavCapBufferMapping])
        return 0;
    return TavGL().UnmapBufferOES(target) ? 1 : 0;
}

// Without the capability outNames is left as it was, so a caller that tests the names later has to
// set them to 0 beforehand.
void TavGraphicsDevice::GenVertexArrays(int32_t count, uint32_t* outNames)
{
    if (Device().caps[kTavCapVertexArrayObjects])
        TavGL().GenVertexArraysOES(count, outNames);
}

void TavGraphicsDevice::BindVertexArray(uint32_t name)
{
    if (Device().caps[kTavCapVertexArrayObjects])
        TavGL().BindVertexArrayOES(name);
}

void TavGraphicsDevice::DeleteVertexArrays(int32_t count, const uint32_t* names)
{
    if (Device().caps[kTavCapVertexArrayObjects])
        TavGL().DeleteVertexArraysOES(count, names);
}

// ---- the graphics mutex ----------------------------------------------------------

int32_t TavGraphicsDevice::EnterCriticalSection()
{
    // Answers 1 when this thread already held the mutex and 0 on an outermost entry, which is how
    // ConstructionFrame tells that it interrupts something. An outermost entry returns with the
    // mutex held and the device's context current, or with no context recorded.
    Lock& lock = TheLock();
    if (t_depth > 0) {
        lock.mutex.LockRecursive();
        ++t_depth;
        return 1;
    }
    const bool home = std::this_thread::get_id() == lock.home;
    // Raised before the first try, so that home sees the request at its next last leave even while
    // this thread sleeps.
    if (!home)
        ++lock.wanting;
    for (;;) {
        lock.mutex.LockRecursive();
        platform::gl::Context* context = Device().context;
        // In order: a device without a context needs none, the context may be current here
        // already, and otherwise it is taken, which fails while it is current on another thread.
        if (!context || platform::gl::Context::Current() == context || platform::gl::Context::SetCurrent(context))
            break;
        // Still current on the thread that started the device, which gives
        // it back at its next last unlock now that someone wants it.
        lock.mutex.UnlockRecursive();
        std::unique_lock<std::mutex> wait(lock.handOver);
        // The graphics mutex is free during the wait, or home could not enter and leave. A
        // notification sent between the unlock and this wait would be missed, so the wait is cut
        // to 2 ms and the loop tries again.
        lock.released.wait_for(wait, std::chrono::milliseconds(2));
    }
    if (!home)
        --lock.wanting;
    t_depth = 1;
    return 0;
}

// Gives the context up outside a section, so that another thread need not wait for this one's next
// last leave. Inside a section, or when the context is not current here, nothing is released and
// the answer is false.
bool TavGraphicsDevice::ReleaseContext()
{
    Lock& lock = TheLock();
    lock.mutex.LockRecursive();
    platform::gl::Context* context = Device().context;
    const bool released = t_depth == 0 && context && platform::gl::Context::Current() == context;
    if (released) {
        TavGL().Flush();
        platform::gl::Context::SetCurrent(nullptr);
        std::lock_guard<std::mutex> guard(lock.handOver);
        lock.released.notify_all();
    }
    lock.mutex.UnlockRecursive();
    return released;
}

// Balances one EnterCriticalSection on the same thread. At its last leave home keeps the context
// unless a thread is waiting, which spares a context switch per section; other threads give it up
// each time.
void TavGraphicsDevice::LeaveCriticalSection()
{
    Lock& lock = TheLock();
    if (t_depth <= 0)
        TAV_FATAL("the graphics mutex is left by a thread that does not hold it");
    if (t_depth == 1) {
        platform::gl::Context* context = Device().context;
        const bool home = std::this_thread::get_id() == lock.home;
        if (context && platform::gl::Context::Current() == context && (!home || lock.wanting.load() > 0)) {
            // The context is dropped while the mutex is still held, so the next owner does not
            // find it taken. The flush sends this thread's queued commands off first.
            TavGL().Flush();
            platform::gl::Context::SetCurrent(nullptr);
            std::lock_guard<std::mutex> guard(lock.handOver);
            lock.released.notify_all();
        }
    }
    --t_depth;
    lock.mutex.UnlockRecursive();
}

// The flag is written under the mutex and is just 0 or 1; unlike the mutex depth, it does not
// count nesting.
int32_t TavGraphicsDevice::BeginRenderBlock()
{
    const int32_t result = EnterCriticalSection();
    Device().inRenderBlock = 1;
    return result;
}

void TavGraphicsDevice::EndRenderBlock()
{
    // Cleared before the mutex is left, since another thread may begin its own block as soon as it
    // gets in.
    Device().inRenderBlock = 0;
    LeaveCriticalSection();
}

uint8_t TavGraphicsDevice::IsInRenderBlock() { return Device().inRenderBlock; }
uint8_t TavGraphicsDevice::IsLockOwner() { return t_depth > 0; }
int32_t TavGraphicsDevice::GetCriticalSectionDepth() { return t_depth; }

// Keeps the graphics mutex on return, so other threads block at their next section until
// OnEnterForeground lets go. Both must run on the same thread and in pairs: the depth is per
// thread, and a leave without a hold is fatal.
void TavGraphicsDevice::OnEnterBackground()
{
    EnterCriticalSection();
    TavGL().Flush();
}

void TavGraphicsDevice::OnEnterForeground()
{
    TavGL().Flush();
    LeaveCriticalSection();
}

// ---- render states ---------------------------------------------------------------

void TavGraphicsDevice::ApplyRenderStates()
{
    // Sends the differences between the pending and applied blocks to the GL. The counter is a
    // cheap first test; the values are still compared, so turning blending on and off again raises
    // the counter by 2 and yet makes no GL call.
    DeviceState& d = Device();
    PendingBlock& p = d.pending;
    AppliedBlock& a = d.applied;
    if (p.counter == a.counter)
        return;
    a.counter = p.counter;
    const TavGLFunctions& gl = TavGL();
    if (p.blend != a.blend) {
        a.blend = p.blend;
        if (p.blend)
            gl.Enable(GL_BLEND);
        else
            gl.Disable(GL_BLEND);
    }
    if (p.colourSource != a.colourSource || p.colourDestination != a.colourDestination ||
        p.alphaSource != a.alphaSource || p.alphaDestination != a.alphaDestination) {
        a.colourSource = p.colourSource;
        a.colourDestination = p.colourDestination;
        a.alphaSource = p.alphaSource;
        a.alphaDestination = p.alphaDestination;
        gl.BlendFuncSeparate(p.colourSource, p.colourDestination, p.alphaSource, p.alphaDestination);
    }
    if (p.colourEquation != a.colourEquation || p.alphaEquation != a.alphaEquation) {
        a.colourEquation = p.colourEquation;
        a.alphaEquation = p.alphaEquation;
        gl.BlendEquationSeparate(p.colourEquation, p.alphaEquation);
    }
    if (p.cull != a.cull) {
        a.cull = p.cull;
        if (p.cull)
            gl.Enable(GL_CULL_FACE);
        else
            gl.Disable(GL_CULL_FACE);
    }
    if (p.cullFace != a.cullFace) {
        a.cullFace = p.cullFace;
        gl.CullFace(p.cullFace);
    }
    if (p.depthTest != a.depthTest) {
        a.depthTest = p.depthTest;
        if (p.depthTest)
            gl.Enable(GL_DEPTH_TEST);
        else
            gl.Disable(GL_DEPTH_TEST);
    }
    if (p.depthWrite != a.depthWrite) {
        a.depthWrite = p.depthWrite;
        gl.DepthMask(p.depthWrite ? GL_TRUE : GL_FALSE);
    }
    if (p.depthFunction != a.depthFunction) {
        a.depthFunction = p.depthFunction;
        gl.DepthFunc(p.depthFunction);
    }
    // Kept channels are taken out here and not in the pending mask, so dropping them later brings
    // the caller's mask back. With mask 15 and kept channels 8 the result is 7: red, green and
    // blue are written, alpha is not.
    const uint32_t colourMask = p.colourMask & ~p.keptChannels;
    if (colourMask != a.colourMask) {
        a.colourMask = colourMask;
        gl.ColorMask((colourMask & 1) != 0, (colourMask & 2) != 0, (colourMask & 4) != 0, (colourMask & 8) != 0);
    }
    if (std::memcmp(p.viewport, a.viewport, sizeof(p.viewport)) != 0) {
        std::memcpy(a.viewport, p.viewport, sizeof(p.viewport));
        gl.Viewport(p.viewport[0], p.viewport[1], p.viewport[2], p.viewport[3]);
    }
}

// Stencil and dither reach the GL here, the other states at the next ApplyRenderStates. Scissor,
// line width, viewport and kept channels are left alone, so a caller that needs those at a default
// must set them itself.
void TavGraphicsDevice::ResetRenderStates()
{
    DeviceState& d = Device();
    SetEnable(d.dither, GL_DITHER, 0);

    const uint8_t flip = GetFlipFlag();
    if (d.cullMode != 0 || flip != d.cullFlip) {
        d.cullMode = 0;
        d.cullFlip = flip;
        SetPending(d.pending.cull, 1);
        // Must agree with mode 0 in SetCullMode: a flipped target reverses the winding, so the
        // faces to cull become the front ones.
        SetPending(d.pending.cullFace, flip ? uint32_t(GL_FRONT) : uint32_t(GL_BACK));
    }
    SetDepthTest(0);
    SetDepthWrite(0);
    SetColourMask(15);
    SetDepthFunction(GL_LEQUAL);

    SetEnable(d.stencilEnable, GL_STENCIL_TEST, 0);
    if (d.stencilFunction != GL_ALWAYS || d.stencilReference != 0 || d.stencilReadMask != 255 ||
        d.stencilWriteMask != 255) {
        d.stencilFunction = GL_ALWAYS;
        d.stencilReference = 0;
        d.stencilReadMask = 255;
        d.stencilWriteMask = 255;
        TavGL().StencilFunc(GL_ALWAYS, 0, 255);
    }
    if (d.stencilOps[0] != GL_KEEP || d.stencilOps[1] != GL_KEEP || d.stencilOps[2] != GL_KEEP) {
        d.stencilOps[0] = d.stencilOps[1] = d.stencilOps[2] = GL_KEEP;
        TavGL().StencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    }
    SetBlend(0);
    SetBlendFunction(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_FUNC_ADD, GL_ONE, GL_ZERO, GL_FUNC_ADD);
}

// For use after other code has changed the same context. State is either set to a known value now
// or marked unknown, so that the next setter goes to the GL even if its value equals the old
// record.
void TavGraphicsDevice::InvalidateStateCache()
{
    DeviceState& d = Device();
    EnterCriticalSection();
    const TavGLFunctions& gl = TavGL();
    // This comes first because the element buffer binding and the attribute enables belong to the
    // bound vertex array object; the calls below would otherwise change whichever object was left
    // bound.
    if (d.caps[kTavCapVertexArrayObjects])
        gl.BindVertexArrayOES(0);
    gl.BindBuffer(GL_ARRAY_BUFFER, 0);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    for (int32_t i = 0; i < d.vertexAttributes; ++i)
        gl.DisableVertexAttribArray(static_cast<GLuint>(i));
    ForgetStreamCaches();
    d.arrayBuffer = 0;
    d.elementBuffer = 0;
    d.currentProgram = kUnknown;

    ForgetRenderTargets();
    // A unit may hold what another GL user bound: unknown until the next
    // bind there, which a draw's samplers make for the units they use (a
    // unit nothing samples may keep it). Rebinding every unit here costs a
    // bind and a change of texture state the next draw takes in, each unit,
    // each time.
    for (TavTexture*& unit : d.units)
        unit = UnknownTexture();
    gl.ActiveTexture(GL_TEXTURE0);
    d.activeUnit = GL_TEXTURE0;

    // 3 is no mode that SetCullMode acts on, so ResetRenderStates finds a difference from 0 and
    // sets culling anew.
    d.cullMode = 3;
    d.cullFlip = 0;
    d.lineWidth = 1.0f;
    gl.LineWidth(1.0f);
    d.dither = kUnknown;
    SetEnable(d.dither, GL_DITHER, 0);
    d.stencilEnable = kUnknown;
    d.stencilReference = kUnknown;
    d.stencilReadMask = kUnknown;
    d.stencilWriteMask = kUnknown;
    d.stencilFunction = kUnknownFunction;
    d.stencilOps[0] = d.stencilOps[1] = d.stencilOps[2] = kUnknownStencilOp;
    // Scissor: the test state and rectangle GL holds are unknown too.
    d.scissorEnable = kUnknown;
    d.scissorFlip = kUnknown;

    // ResetRenderStates does not touch the pending viewport and kept channels, so both carry over
    // and are compared with the fresh applied block at the next apply.
    d.applied = AppliedBlock{};
    d.pending.counter = 1;
    ResetRenderStates();
    LeaveCriticalSection();
}

// Works through the same caches as the single setters. States in the pending block wait for
// ApplyRenderStates, the others go to the GL at once. Clearing valid at the end marks the snapshot
// as used; GetRenderStates sets it.
void TavGraphicsDevice::SetRenderStates(TavRenderStates& states)
{
    DeviceState& d = Device();
    // The cull face is worked out for the target bound now, not for the one bound when the
    // snapshot was taken.
    SetCullMode(states.cullMode);
    SetEnable(d.dither, GL_DITHER, states.ditherEnable ? 1 : 0);
    SetDepthTest(states.depthTestEnable ? 1 : 0);
    SetDepthWrite(states.depthWriteEnable ? 1 : 0);
    SetDepthFunction(states.depthFunction);
    SetColourMask(states.colourMask);
    SetEnable(d.stencilEnable, GL_STENCIL_TEST, states.stencilEnable ? 1 : 0);
    if (d.stencilFunction != states.stencilFunction || d.stencilReference != uint32_t(states.stencilReference) ||
        d.stencilReadMask != states.stencilReadMask) {
        d.stencilFunction = states.stencilFunction;
        d.stencilReference = static_cast<uint32_t>(states.stencilReference);
        d.stencilReadMask = states.stencilReadMask;
        d.stencilWriteMask = states.stencilWriteMask;
        TavGL().StencilFunc(states.stencilFunction, states.stencilReference, states.stencilReadMask);
    }
    if (d.stencilOps[0] != states.stencilFailOp || d.stencilOps[1] != states.stencilDepthFailOp ||
        d.stencilOps[2] != states.stencilDepthPassOp) {
        d.stencilOps[0] = states.stencilFailOp;
        d.stencilOps[1] = states.stencilDepthFailOp;
        d.stencilOps[2] = states.stencilDepthPassOp;
        TavGL().StencilOp(states.stencilFailOp, states.stencilDepthFailOp, states.stencilDepthPassOp);
    }
    SetBlend(states.blendEnable ? 1 : 0);
    SetBlendFunction(states.colourSourceFactor, states.colourDestinationFactor, states.colourEquation,
                     states.alphaSourceFactor, states.alphaDestinationFactor, states.alphaEquation);
    if (d.lineWidth != states.lineWidth) {
        d.lineWidth = states.lineWidth;
        TavGL().LineWidth(states.lineWidth);
    }
    if (states.scissorEnable)
        SetScissorRect(states.scissorLeft, states.scissorTop, states.scissorRight, states.scissorBottom);
    else
        DisableScissor();
    states.valid = 0;
}

// Reads the pending values, not the applied ones, so settings not yet sent to the GL are part of
// the snapshot. Kept channels are not: they stay in force beside a restored colour mask.
void TavGraphicsDevice::GetRenderStates(TavRenderStates& out)
{
    DeviceState& d = Device();
    out.valid = 1;
    out.cullMode = d.cullMode;
    // Compared with 1 so that kUnknown reads as off.
    out.ditherEnable = d.dither == 1;
    out.depthTestEnable = d.pending.depthTest;
    out.depthWriteEnable = d.pending.depthWrite;
    out.depthFunction = d.pending.depthFunction;
    out.colourMask = d.pending.colourMask;
    out.stencilEnable = d.stencilEnable == 1;
    out.stencilFunction = d.stencilFunction;
    out.stencilReference = static_cast<int32_t>(d.stencilReference);
    out.stencilReadMask = d.stencilReadMask;
    out.stencilWriteMask = d.stencilWriteMask;
    out.stencilFailOp = d.stencilOps[0];
    out.stencilDepthFailOp = d.stencilOps[1];
    out.stencilDepthPassOp = d.stencilOps[2];
    out.blendEnable = d.pending.blend;
    out.colourSourceFactor = d.pending.colourSource;
    out.colourDestinationFactor = d.pending.colourDestination;
    out.colourEquation = d.pending.colourEquation;
    out.alphaSourceFactor = d.pending.alphaSource;
    out.alphaDestinationFactor = d.pending.alphaDestination;
    out.alphaEquation = d.pending.alphaEquation;
    out.lineWidth = d.lineWidth;
    out.scissorLeft = d.scissor[0];
    out.scissorTop = d.scissor[1];
    out.scissorRight = d.scissor[2];
    out.scissorBottom = d.scissor[3];
    out.scissorEnable = d.scissorEnable == 1;
}

// Mode 2 turns culling off; 0 and 1 cull opposite faces, and the flip flag swaps them. Mode 0
// culls back faces with flip 0 and front faces with flip 1. Another value is recorded but changes
// no pending state.
void TavGraphicsDevice::SetCullMode(int32_t mode)
{
    DeviceState& d = Device();
    const uint8_t flip = GetFlipFlag();
    if (mode == d.cullMode && flip == d.cullFlip)
        return;
    d.cullMode = mode;
    d.cullFlip = flip;
    if (mode == 2) {
        SetPending(d.pending.cull, 0);
    } else if (mode == 0 || mode == 1) {
        SetPending(d.pending.cull, 1);
        const bool back = (mode == 0) != (flip != 0);
        SetPending(d.pending.cullFace, back ? uint32_t(GL_BACK) : uint32_t(GL_FRONT));
    }
}

void TavGraphicsDevice::GetBoundSize(int32_t& outWidth, int32_t& outHeight)
{
    BoundSize(outWidth, outHeight);
}

// Takes edges in pixels with y growing downwards. On the screen, if 640 high, top 10 and bottom
// 110 become a GL rectangle at y = 530 with height 100, since the GL counts from the bottom; a
// flipped target uses top as it is.
void TavGraphicsDevice::SetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    DeviceState& d = Device();
    const uint8_t flip = GetFlipFlag();
    if (d.scissorEnable == 1 && d.scissorFlip == flip && d.scissor[0] == left && d.scissor[1] == top &&
        d.scissor[2] == right && d.scissor[3] == bottom)
        return;
    // The edges are recorded before clamping. A right edge of 2000 is cut to 1136 on a target that
    // wide, yet SetRenderTarget can apply the full 2000 again on a wider one.
    d.scissor[0] = left;
    d.scissor[1] = top;
    d.scissor[2] = right;
    d.scissor[3] = bottom;
    d.scissorFlip = flip;
    int32_t width = 0, height = 0;
    BoundSize(width, height);
    auto clamp = [](int32_t v, int32_t hi) { return v < 0 ? 0 : (v > hi ? hi : v); };
    left = clamp(left, width);
    right = clamp(right, width);
    top = clamp(top, height);
    bottom = clamp(bottom, height);
    SetEnable(d.scissorEnable, GL_SCISSOR_TEST, 1);
    TavGL().Scissor(left, flip ? top : height - bottom, right - left, bottom - top);
}

void TavGraphicsDevice::DisableScissor()
{
    SetEnable(Device().scissorEnable, GL_SCISSOR_TEST, 0);
}

// Any non-zero value becomes 1 before the comparison, so passing 1 and then 2 does not count as a
// change.
void TavGraphicsDevice::SetDepthTest(uint8_t on) { SetPending(Device().pending.depthTest, int32_t(on != 0)); }
void TavGraphicsDevice::SetDepthWrite(uint8_t on) { SetPending(Device().pending.depthWrite, int32_t(on != 0)); }
void TavGraphicsDevice::SetDepthFunction(uint32_t function) { SetPending(Device().pending.depthFunction, function); }
void TavGraphicsDevice::SetColourMask(uint32_t mask) { SetPending(Device().pending.colourMask, mask & 15u); }
// The bits are those of the colour mask: 1 red, 2 green, 4 blue, 8 alpha. A bit set here stops
// writes to that channel whatever SetColourMask asks for.
void TavGraphicsDevice::SetKeptChannels(uint32_t channels) { SetPending(Device().pending.keptChannels, channels & 15u); }
void TavGraphicsDevice::SetBlend(uint8_t on) { SetPending(Device().pending.blend, int32_t(on != 0)); }

void TavGraphicsDevice::SetBlendFunction(uint32_t colourSource, uint32_t colourDestination, uint32_t colourEquation,
                                         uint32_t alphaSource, uint32_t alphaDestination, uint32_t alphaEquation)
{
    PendingBlock& p = Device().pending;
    SetPending(p.colourSource, colourSource);
    SetPending(p.colourDestination, colourDestination);
    SetPending(p.colourEquation, colourEquation);
    SetPending(p.alphaSource, alphaSource);
    SetPending(p.alphaDestination, alphaDestination);
    SetPending(p.alphaEquation, alphaEquation);
}

// Makes no GL call. GetViewport sees the new values at once, while the GL receives them at the
// next ApplyRenderStates. The four numbers are compared as a block, so the counter is raised by
// hand here instead of in SetPending.
void TavGraphicsDevice::SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    DeviceState& d = Device();
    d.viewport.x = x;
    d.viewport.y = y;
    d.viewport.width = width;
    d.viewport.height = height;
    d.viewport.fx = static_cast<float>(x);
    d.viewport.fy = static_cast<float>(y);
    d.viewport.fwidth = static_cast<float>(width);
    d.viewport.fheight = static_cast<float>(height);
    d.viewport.minDepth = 0.0f;
    d.viewport.maxDepth = 1.0f;
    const int32_t values[4] = {x, y, width, height};
    if (std::memcmp(values, d.pending.viewport, sizeof(values)) != 0) {
        std::memcpy(d.pending.viewport, values, sizeof(values));
        ++d.pending.counter;
    }
}

const TavViewport& TavGraphicsDevice::GetViewport() { return Device().viewport; }

// The position is relative to the viewport's corner, as viewport.x and y are not used; the size
// must not be 0. In a 1136 x 640 viewport, (568, 160) without the half-pixel shift gives x = 0 and
// y = -0.5, and y becomes 0.5 when the screen is bound.
void TavGraphicsDevice::PixelToClipSpace(const TavViewport& viewport, float& outX, float& outY, float x, float y,
                                         uint8_t halfPixel)
{
    if (halfPixel == 1) {
        x -= 0.5f;
        y -= 0.5f;
    }
    outX = x * 2.0f / viewport.fwidth - 1.0f;
    outY = y * 2.0f / viewport.fheight - 1.0f;
    if (GetFlipFlag() == 0)
        outY = -outY;
}

// Unknown targets count as no colour target, which makes the flag 1. After ForgetRenderTargets it
// therefore reads as flipped until a target is set, even if the GL still has the screen's
// framebuffer bound.
uint8_t TavGraphicsDevice::GetFlipFlag()
{
    DeviceState& d = Device();
    return FlipFor(d.boundKnown ? d.boundColour : nullptr);
}

// ---- render targets --------------------------------------------------------------

void TavGraphicsDevice::SetRenderTarget(TavDepthBuffer* depth, TavRenderTarget* colour)
{
    // The viewport becomes the whole target after a real bind, so a caller wanting a smaller one
    // sets it afterwards. With both arguments null the screen's framebuffer is bound.
    DeviceState& d = Device();
    const uint8_t multisample = colour ? colour->multisampleActive : (depth ? depth->multisampleActive : 0);
    // The multisample flag is compared as well as the pointers, because the same target uses
    // another framebuffer once its multisampling is switched.
    if (d.boundKnown && d.boundColour == colour && d.boundDepth == depth && d.boundMultisample == multisample)
        return;
    d.boundKnown = 1;
    d.boundColour = colour;
    d.boundDepth = depth;
    d.boundMultisample = multisample;

    const TavGLFunctions& gl = TavGL();
    int32_t width = d.width, height = d.height;
    if (colour) {
        const uint32_t framebuffer = multisample ? colour->multisampleFramebuffer : colour->framebuffer;
        gl.BindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        // Attachments belong to the framebuffer object, so the last depth buffer is remembered per
        // target, and separately for its multisampled framebuffer. Binding the same pair again
        // then attaches nothing.
        TavDepthBuffer*& attached = multisample ? colour->multisampleAttachedDepth : colour->attachedDepth;
        if (attached != depth) {
            attached = depth;
            if (depth) {
                // Format 66 has depth and stencil in one storage, so the same name goes to both
                // attachment points. For other formats 0 is attached as stencil, which removes
                // what an earlier depth buffer left there.
                const bool stencil = depth->format == 66;
                if (depth->depthTexture && !multisample) {
                    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, depth->textureName, 0);
                    gl.FramebufferTexture2D(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                                            stencil ? depth->textureName : 0, 0);
                } else {
                    const uint32_t renderbuffer = multisample ? depth->multisampleRenderbuffer : depth->renderbuffer;
                    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, renderbuffer);
                    gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                               stencil ? renderbuffer : 0);
                }
            } else if (framebuffer) {
                // Framebuffer 0 belongs to the window system and its attachments cannot be
                // changed, hence the test before this.
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, 0);
                gl.FramebufferRenderbuffer(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
            }
        }
        width = colour->width;
        height = colour->height;
    } else if (depth) {
        gl.BindFramebuffer(GL_FRAMEBUFFER, depth->multisampleActive ? depth->multisampleFramebuffer : depth->framebuffer);
        width = depth->width;
        height = depth->height;
    } else {
        gl.BindFramebuffer(GL_FRAMEBUFFER, d.framebuffer);
    }
    SetViewport(0, 0, width, height);

    // The flip flag may have changed: culling faces and the scissor's origin
    // follow it, and the scissor is clamped to the new size.
    SetCullMode(d.cullMode);
    if (d.scissorEnable == 1) {
        // Defeats the early return in SetScissorRect, which compares the edges and the flip flag
        // but not the target's size.
        d.scissorFlip = kUnknown;
        SetScissorRect(d.scissor[0], d.scissor[1], d.scissor[2], d.scissor[3]);
    }
}

// Whether the binding was known is not part of the snapshot; ConstructionFrame keeps that beside
// it.
void TavGraphicsDevice::SaveRenderTargets(TavSavedRenderTargets& out)
{
    DeviceState& d = Device();
    out.colour = d.boundColour;
    out.depth = d.boundDepth;
}

void TavGraphicsDevice::RestoreRenderTargets(const TavSavedRenderTargets& saved)
{
    SetRenderTarget(saved.depth, saved.colour);
}

// Drops the record without touching the GL, so the next SetRenderTarget is sure to bind. Needed
// before a bound target is destroyed and after framebuffers were bound by name.
void TavGraphicsDevice::ForgetRenderTargets()
{
    DeviceState& d = Device();
    d.boundKnown = 0;
    d.boundColour = nullptr;
    d.boundDepth = nullptr;
    d.boundMultisample = 0;
}

TavRenderTarget* TavGraphicsDevice::GetBoundColourTarget() { return Device().boundColour; }
TavDepthBuffer* TavGraphicsDevice::GetBoundDepthBuffer() { return Device().boundDepth; }

// Resolves the samples into the bound target's ordinary framebuffer and switches its multisampling
// off, along with that of the bound depth buffer. Without a bound colour target whose
// multisampling is active, it does nothing.
void TavGraphicsDevice::ResolveMultisample()
{
    DeviceState& d = Device();
    EnterCriticalSection();
    TavRenderTarget* colour = d.boundColour;
    if (colour && colour->multisample && colour->multisampleActive && d.caps[kTavCapMultisampling]) {
        const TavGLFunctions& gl = TavGL();
        static const GLenum kAttachments[3] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT};
        gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER_APPLE, colour->framebuffer);
        gl.BindFramebuffer(GL_READ_FRAMEBUFFER_APPLE, colour->multisampleFramebuffer);
        // The resolve overwrites the destination, so its old contents need not be loaded;
        // afterwards the samples need not be stored. Discarding them is optional, hence the
        // capability test.
        if (d.caps[kTavCapFramebufferDiscard])
            gl.DiscardFramebufferEXT(GL_DRAW_FRAMEBUFFER_APPLE, 3, kAttachments);
        gl.ResolveMultisampleFramebufferAPPLE();
        if (d.caps[kTavCapFramebufferDiscard])
            gl.DiscardFramebufferEXT(GL_READ_FRAMEBUFFER_APPLE, 3, kAttachments);
        colour->multisampleDrawn = 0;
        TavRenderTarget::SetMultisampleActive(colour, 0);
        if (d.boundDepth && d.boundDepth->multisampleRenderbuffer && d.boundDepth->multisampleActive)
            TavDepthBuffer::SetMultisampleActive(d.boundDepth, 0);
    }
    LeaveCriticalSection();
}

namespace {

// A target can have two framebuffers, so there are two flags, and the one for the framebuffer in
// use is set. ResolveMultisample clears the multisampled one.
void MarkDrawn()
{
    DeviceState& d = Device();
    if (!d.boundColour)
        return;
    if (d.boundColour->multisampleActive)
        d.boundColour->multisampleDrawn = 1;
    else
        d.boundColour->drawn = 1;
}

} // namespace

// glClear obeys the depth write mask, so writing is turned on first; with it off the old depth
// would survive. The colour mask and scissor also limit a clear and stay as the caller set them.
void TavGraphicsDevice::Clear(const float colour[4], float depth, int32_t stencil)
{
    TavRenderStates saved;
    GetRenderStates(saved);
    SetDepthTest(1);
    SetDepthWrite(1);
    ApplyRenderStates();
    TavGL().ClearColor(colour[0], colour[1], colour[2], colour[3]);
    TavGL().ClearDepthf(depth);
    TavGL().ClearStencil(stencil);
    TavGL().Clear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Puts the caller's depth settings back in the pending block; the GL gets them with the next
    // ApplyRenderStates.
    SetRenderStates(saved);
    MarkDrawn();
}

void TavGraphicsDevice::ClearDepthStencil(float depth, int32_t stencil)
{
    TavRenderStates saved;
    GetRenderStates(saved);
    SetDepthTest(1);
    SetDepthWrite(1);
    ApplyRenderStates();
    TavGL().ClearDepthf(depth);
    TavGL().ClearStencil(stencil);
    TavGL().Clear(GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    SetRenderStates(saved);
    MarkDrawn();
}

void TavGraphicsDevice::ClearColour(const float colour[4])
{
    // Pending states are sent first because the colour mask limits what a clear writes: with kept
    // channels 8, alpha keeps its old value.
    ApplyRenderStates();
    TavGL().ClearColor(colour[0], colour[1], colour[2], colour[3]);
    TavGL().Clear(GL_COLOR_BUFFER_BIT);
    MarkDrawn();
}

// ---- textures -----------------------------------------------------------------

void TavGraphicsDevice::UnbindAllTextures(TavTexture* texture)
{
    // No sampler may keep a texture that is about to be deleted.
    TavShaderManager::RemoveTextureFromSamplers(texture);
    DeviceState& d = Device();
    const TavGLFunctions& gl = TavGL();
    // The units up to textureUnits are cleared, not just those holding this texture, and recorded
    // as null, so a texture created later at the same address cannot pass for one still bound.
    for (int32_t unit = 0; unit < d.textureUnits; ++unit) {
        gl.ActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
        gl.BindTexture(GL_TEXTURE_2D, 0);
        d.units[unit] = nullptr;
    }
    gl.ActiveTexture(GL_TEXTURE0);
    d.activeUnit = GL_TEXTURE0;
}

// A unit out of range is ignored. The cache compares objects, not GL names, so a texture that gets
// a new name while recorded on a unit is not bound again by this call.
void TavGraphicsDevice::BindTexture(int32_t unit, TavTexture* texture)
{
    DeviceState& d = Device();
    if (unit < 0 || unit >= kMaxTextureUnits || d.units[unit] == texture)
        return;
    const uint32_t glUnit = GL_TEXTURE0 + static_cast<uint32_t>(unit);
    if (d.activeUnit != glUnit) {
        d.activeUnit = glUnit;
        TavGL().ActiveTexture(glUnit);
    }
    TavGL().BindTexture(GL_TEXTURE_2D, texture ? texture->name : 0);
    d.units[unit] = texture;
}

// ---- screen and default resources ---------------------------------------------------

TavRenderTarget* TavGraphicsDevice::GetScreenTarget() { return Device().screenTarget; }
// The first test is made without the lock, so that once the buffer exists the call is cheap.
// Before the start, or without a screen target, the answer is null and nothing is made.
TavDepthBuffer* TavGraphicsDevice::GetScreenDepthBuffer()
{
    DeviceState& d = Device();
    if (d.screenDepth || !d.initialised || !d.screenTarget)
        return d.screenDepth;
    // Under the lock: two threads asking at once make one.
    EnterCriticalSection();
    if (!d.screenDepth)
        d.screenDepth = TavDepthBuffer::Create(&DeviceId(), d.width, d.height, d.depthFormat, d.multisample);
    LeaveCriticalSection();
    return d.screenDepth;
}

// Lets a caller find out whether the screen has a depth buffer without causing one to be made.
TavDepthBuffer* TavGraphicsDevice::GetScreenDepthBufferIfMade() { return Device().screenDepth; }
int32_t TavGraphicsDevice::GetScreenWidth() { return Device().width; }
int32_t TavGraphicsDevice::GetScreenHeight() { return Device().height; }
uint32_t TavGraphicsDevice::GetScreenFramebuffer() { return Device().framebuffer; }
int32_t TavGraphicsDevice::GetScreenColourFormat() { return Device().glFormat; }
uint32_t TavGraphicsDevice::GetBackBufferCount() { return Device().backBufferCount; }
TavVertexBuffer* TavGraphicsDevice::GetDynamicVertexBuffer() { return Device().dynamicVertexBuffer; }
TavIndexBuffer* TavGraphicsDevice::GetQuadIndexBuffer() { return Device().quadIndexBuffer; }
TavTexture* TavGraphicsDevice::GetWhiteTexture() { return Device().whiteTexture; }
TavTexture* TavGraphicsDevice::GetBlackTexture() { return Device().blackTexture; }
TavTexture* TavGraphicsDevice::GetTransparentTexture() { return Device().transparentTexture; }
