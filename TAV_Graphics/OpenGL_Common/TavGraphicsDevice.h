#pragma once

// The engine's one GL ES 2.0 device.
//
// It owns the GL context that was current when it started, the recursive
// graphics mutex that every thread holds while it talks to GL, the
// capability flags probed from the extension string, the screen's colour
// target and depth buffer, the default resources (the shared dynamic vertex
// buffer, the shared quad index buffer, the white, black and transparent
// 8 x 8 textures) and the caches that keep redundant GL calls from being
// issued: the pending and applied render-state blocks, write-through caches
// of dither, stencil, line width, scissor and culling, the bound render
// target and viewport, the texture units, and the vertex-stream bindings.
//
// Context and threads. The thread that takes the free mutex makes the
// context current on itself. EGL refuses a context that is current on
// another thread, so a worker thread gives the context back when its last
// unlock releases the mutex; the thread that started the device keeps it
// between its sections (its own GL work outside the mutex keeps working) and
// gives it back at its last unlock only while a worker waits for it. A
// worker that gets the mutex before the starting thread has given the
// context back lets the mutex go and waits for the context.
//
// Everything here runs under the graphics mutex unless stated otherwise.
// All state is process-global; the device lives from Initialise to Shutdown.

#include "TavRenderStates.h"

#include <cstdint>

struct TavBackBufferDesc;
class TavDepthBuffer;
class TavIndexBuffer;
class TavMemoryId;
class TavRenderTarget;
class TavTexture;
class TavVertexBuffer;
class TavVertexDeclaration;
struct TavProgramAttributeMapping;
struct TavTrackingHandle;
struct TavDictionaryEntry;

// Capability flags by byte index.
enum TavCapability : uint32_t {
    kTavCapVertexArrayObjects = 1,
    kTavCapShadowSamplers = 2,
    kTavCapDepthTextures = 3,
    kTavCapRenderToMipLevel = 4,
    kTavCapMultisampledRenderToTexture = 5,
    kTavCapMultisampling = 6,
    kTavCapAnisotropicFiltering = 7,
    kTavCapBufferMapping = 8,
    kTavCapTextureMaxLevel = 9,
    kTavCapPVRTC = 10,
    kTavCapHalfFloatTextures = 11,
    kTavCapFloatTextures = 12,
    kTavCapHalfFloatColourBuffers = 13,
    kTavCapFloatColourBuffers = 14,
    kTavCapFramebufferDiscard = 15,
    kTavCapHighPrecisionFragment = 16,
    kTavCapWideMediumPrecision = 17,
    kTavCapBlendMinMax = 18,
    // The renderer draws every pixel on the processor (Mesa's llvmpipe and
    // its kin): it has no cheaper lower precisions, see the shader preludes.
    kTavCapSoftwareRasteriser = 19,
    kTavCapCount = 20,
};

// A vertex element, as passed to CreateVertexDeclaration.
struct TavVertexElement {
    int32_t stream = 0;   // 0 to 15
    int32_t offset = 0;   // bytes into the vertex
    int32_t type = 0;     // element type 1 to 14
    int32_t semantic = 0; // 0 VSPosition ... 9 VSBinormal
    int32_t usage = 0;    // usage index 0 to 7
};

// The bound colour target and depth buffer, saved and restored around work
// that binds others.
struct TavSavedRenderTargets {
    TavRenderTarget* colour = nullptr;
    TavDepthBuffer* depth = nullptr;
};

class TavGraphicsDevice {
public:
    static constexpr int32_t kMaxTextureUnits = 16;
    static constexpr int32_t kMaxVertexAttributes = 16;
    static constexpr int32_t kMaxStreams = 16;
    static constexpr int32_t kQuadCount = 4096;
    static constexpr int32_t kDynamicVertexCount = 81984;

    // ---- start-up and back buffer -----------------------------------------

    // Starts the device on the view's framebuffer named in the record, with
    // the context current on the calling thread. Reads limits, probes the
    // capabilities, creates the screen pair and the default resources and
    // resets the render states.
    static void Initialise(const TavBackBufferDesc& desc);
    // Releases the default resources and the screen pair and forgets the
    // context (tests, process end). The context must be current.
    static void Shutdown();
    static uint8_t IsInitialised();
    // Runs a release step whose GL calls belong to the device's context.
    // When that context is not current here (a test's context may be gone
    // already) the device forgets it and no context is current during the
    // step, so its GL calls do nothing; the thread's context is put back.
    static void RunReleaseStep(void (*step)());

    // Adopts a new view framebuffer (after a rotation or a new view) and
    // rebuilds the screen pair. Before Initialise only the record is kept.
    static void SetBackBuffer(const TavBackBufferDesc& desc);
    // Fills the record with the bound framebuffer and renderbuffer, calls
    // SetBackBuffer with it and binds them again.
    static void Reset(TavBackBufferDesc& desc);

    static void CreateDefaultResources();
    static void ReleaseDefaultResources();

    static int32_t GetScreenMultisampleCount();
    // 1 when the extension string lists the name as a whole word. Names that
    // are empty or hold a space answer 0.
    static uint8_t GetGLExtensionSupported(const char* name);
    static uint8_t GetCapability(uint32_t index);
    // Tests force flags (the recorder turns VAOs and mapping off).
    static void SetCapability(uint32_t index, uint8_t value);
    static int32_t GetTextureUnitCount();
    static int32_t GetVertexAttributeCount();
    static int32_t GetMaxVaryingVectors();
    static float GetMaxAnisotropy();

    // The screen target's texture format for a renderbuffer internal format:
    // GL_RGBA 3, GL_RGB8_OES 76, GL_RGBA8_OES 77, GL_RGB5_A1 15, else 14.
    static int32_t BackBufferFormatFor(int32_t glInternalFormat);

    // Makes the device's context current on the calling thread. Answers
    // false when it is current on another thread (it follows the mutex).
    static bool MakeContextCurrent();
    static void Flush();
    static void Finish();

    // GPU memory accounting in the "GPU Memory Resources" tracking heap.
    static void RegisterGPUMemory(TavTrackingHandle* handle, TavMemoryId* memoryId, int32_t bytes);
    static void UnregisterGPUMemory(TavTrackingHandle* handle);
    // Bytes registered and not yet unregistered (tests).
    static int64_t GetRegisteredGPUBytes();

    // Extension wrappers: null or 0 when the capability is missing.
    static void* MapBuffer(uint32_t target, uint32_t access);
    static uint8_t UnmapBuffer(uint32_t target);
    static void GenVertexArrays(int32_t count, uint32_t* outNames);
    static void BindVertexArray(uint32_t name);
    static void DeleteVertexArrays(int32_t count, const uint32_t* names);

    // ---- the graphics mutex -------------------------------------------------

    // Locks; answers 0 when this call took the mutex (the context is then
    // current here), 1 when the thread already held it.
    static int32_t EnterCriticalSection();
    static void LeaveCriticalSection();
    // Gives up the context this thread keeps current between its locks, so
    // that another thread waiting in EnterCriticalSection gets it while this
    // one waits for that thread (a join). True when it was given up; the
    // caller takes it back with MakeContextCurrent. Not inside the lock.
    static bool ReleaseContext();
    static int32_t BeginRenderBlock();
    static void EndRenderBlock();
    static uint8_t IsInRenderBlock();
    static uint8_t IsLockOwner();
    // Depth of the calling thread's hold (0 when another thread or none
    // holds it).
    static int32_t GetCriticalSectionDepth();
    // The application's background: held for the whole time (flushing GL).
    static void OnEnterBackground();
    static void OnEnterForeground();

    // ---- render states and targets ------------------------------------------

    static void ApplyRenderStates();
    static void ResetRenderStates();
    static void InvalidateStateCache();
    static void SetRenderStates(TavRenderStates& states);
    // Fills a record from the caches and the pending block (valid 1).
    static void GetRenderStates(TavRenderStates& outStates);
    static void SetCullMode(int32_t mode);
    // Left, top, right and bottom in the bound target's pixels from its top
    // left (the picture's top when the target is drawn flipped).
    static void SetScissorRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
    // The bound target's size (the screen's when none is bound).
    static void GetBoundSize(int32_t& outWidth, int32_t& outHeight);
    static void DisableScissor();
    // Pending block setters (each change advances the change counter).
    static void SetDepthTest(uint8_t on);
    static void SetDepthWrite(uint8_t on);
    static void SetDepthFunction(uint32_t function);
    static void SetColourMask(uint32_t mask);
    // Channels (the mask's bits: 1 red, 2 green, 4 blue, 8 alpha) that no
    // draw or clear writes until they are given back with 0, whatever the
    // colour masks set meanwhile ask: a pass whose draws bring their own
    // render states leaves the target's alpha as it found it.
    static void SetKeptChannels(uint32_t channels);
    static void SetBlend(uint8_t on);
    static void SetBlendFunction(uint32_t colourSource, uint32_t colourDestination, uint32_t colourEquation,
                                 uint32_t alphaSource, uint32_t alphaDestination, uint32_t alphaEquation);
    static void SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
    static const TavViewport& GetViewport();
    static void PixelToClipSpace(const TavViewport& viewport, float& outX, float& outY, float x, float y,
                                 uint8_t halfPixel);
    // 1 when the bound colour target is drawn upside down relative to the
    // screen (none bound, or not a screen target).
    static uint8_t GetFlipFlag();

    static void SetRenderTarget(TavDepthBuffer* depth, TavRenderTarget* colour);
    static void SaveRenderTargets(TavSavedRenderTargets& out);
    static void RestoreRenderTargets(const TavSavedRenderTargets& saved);
    static void ForgetRenderTargets();
    static TavRenderTarget* GetBoundColourTarget();
    static TavDepthBuffer* GetBoundDepthBuffer();
    static void ResolveMultisample();

    static void Clear(const float colour[4], float depth, int32_t stencil);
    static void ClearDepthStencil(float depth, int32_t stencil);
    static void ClearColour(const float colour[4]);

    // Drops the texture from every shader sampler and unbinds every texture
    // unit; unit 0 is left active.
    static void UnbindAllTextures(TavTexture* texture);
    // Binds a texture (null: none) to a unit through the per-unit cache.
    static void BindTexture(int32_t unit, TavTexture* texture);

    // ---- texture formats (1 to 77) -----------------------------------------

    // 0 for numbers outside 1 to 77 and formats without an upload path.
    static uint8_t IsTextureFormatSupported(int32_t format);
    // GL enums of a format; GL_INVALID_ENUM where there is none.
    static uint32_t GetTextureInternalFormat(int32_t format);
    static uint32_t GetTextureGLFormat(int32_t format);
    static uint32_t GetTextureGLType(int32_t format);
    // 25 to 27, 29 to 31, 33 to 35, 37 to 39 and 68 to 75.
    static uint8_t IsCompressedTextureFormat(int32_t format);
    static uint8_t IsDepthTextureFormat(int32_t format);
    static uint8_t IsPVRTCTextureFormat(int32_t format);
    static uint8_t IsFloatTextureFormat(int32_t format);
    // For GPU-memory accounting and depth buffers.
    static int32_t GetTextureBitsPerPixel(int32_t format);
    static int32_t GetTextureChannelCount(int32_t format);
    // Bytes of a width x height level and of one row of pixels (one row of
    // blocks for block formats). Block counts round up: a 6 x 6 DXT1 level
    // is 2 x 2 blocks. The RGB formats 2, 4, 7 and 9 hold 3 bytes a pixel.
    static uint64_t GetTextureLevelBytes(int32_t format, int32_t width, int32_t height);
    static uint64_t GetTextureRowPitch(int32_t format, int32_t width);

    // ---- screen and default resources ---------------------------------------

    static TavRenderTarget* GetScreenTarget();
    // The screen's depth buffer, made at the first call after the start or
    // a new back buffer (a screen drawn without depth never makes one).
    static TavDepthBuffer* GetScreenDepthBuffer();
    // The same without making it: null until something has asked for it.
    static TavDepthBuffer* GetScreenDepthBufferIfMade();
    static int32_t GetScreenWidth();
    static int32_t GetScreenHeight();
    static uint32_t GetScreenFramebuffer();
    // GL internal format of the view's colour renderbuffer.
    static int32_t GetScreenColourFormat();
    // Times the back buffer was adopted (Initialise and SetBackBuffer).
    static uint32_t GetBackBufferCount();
    static TavVertexBuffer* GetDynamicVertexBuffer();
    static TavIndexBuffer* GetQuadIndexBuffer();
    static TavTexture* GetWhiteTexture();
    static TavTexture* GetBlackTexture();
    static TavTexture* GetTransparentTexture();

    // ---- vertex streams -----------------------------------------------------

    static TavVertexDeclaration* CreateVertexDeclaration(TavMemoryId* memoryId, int32_t count,
                                                         const TavVertexElement* elements);
    static void ReleaseVertexDeclaration(TavVertexDeclaration* declaration);
    static void SetVertexDeclaration(TavVertexDeclaration* declaration);
    static void SetStreamSource(int32_t stream, TavVertexBuffer* buffer);
    // The buffer set on a stream (null for none or a stream out of range).
    static TavVertexBuffer* GetStreamSource(int32_t stream);
    static void SetIndexBuffer(TavIndexBuffer* buffer);
    static void SetProgramMapping(const TavProgramAttributeMapping* mapping);
    static void ApplyVertexStreams();
    static void UnbindBuffers();
    // Binds attribute locations of a linked-to-be program from its attribute
    // names (the dictionary's keys when given, else the active attributes)
    // and answers the shared mapping (null when no name matched).
    static const TavProgramAttributeMapping* SetVertexAttributeMappingForProgram(const char* shaderName,
                                                                                uint32_t program,
                                                                                const TavDictionaryEntry* names);
    static uint8_t IsValidVertexElementType(int32_t type);
    // Binds a buffer to GL_ARRAY_BUFFER through the cache.
    static void BindArrayBuffer(uint32_t name);
    // Unbinds a bound VAO and forgets every attribute's cached pointer,
    // buffer and format and the enabled mask.
    static void ResetAttributeCaches();
    // The number of VAO records a declaration holds (tests).
    static int32_t GetVertexArrayObjectCount(const TavVertexDeclaration* declaration);
    // Removes every VAO record that uses a buffer (a vertex buffer or an
    // index buffer), deleting its GL object.
    static void RemoveVertexArraysUsing(const void* buffer);
};

// Runs the device's lock for a scope (EnterCriticalSection / Leave).
class TavGraphicsLock {
public:
    TavGraphicsLock() : m_took(TavGraphicsDevice::EnterCriticalSection() == 0) {}
    ~TavGraphicsLock() { TavGraphicsDevice::LeaveCriticalSection(); }
    TavGraphicsLock(const TavGraphicsLock&) = delete;
    TavGraphicsLock& operator=(const TavGraphicsLock&) = delete;
    // True when this scope took the free mutex.
    bool Took() const { return m_took; }

private:
    bool m_took;
};
