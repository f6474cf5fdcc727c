#pragma once

// Private to TavGraphicsGL: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_TavGraphicsGL
#error "an internal header of TavGraphicsGL: include its public headers instead"
#endif

// The graphics device's process-global state, shared by the device's units.
// Guarded by the graphics mutex.

#include "TavGraphicsDevice.h"
#include "TavMemory.h"
#include "TavMutex.h"
#include "TavRenderStates.h"
#include "TavVertexDeclaration.h"

#include <cstdint>

namespace platform::gl {
class Context;
}

namespace tavdevice {

// A cached value that no GL call uses: the next set is always sent.
inline constexpr uint32_t kUnknown = 0xFFEEFFEEu;
inline constexpr uint32_t kUnknownFunction = 520;
inline constexpr uint32_t kUnknownStencilOp = 0x8509;
inline constexpr uint32_t kInvalidEnum = 0x0500;

struct PendingBlock {
    int32_t blend = 0;
    int32_t cull = 1;
    int32_t depthTest = 0;
    int32_t depthWrite = 0;
    uint32_t colourSource = 0x0302;
    uint32_t colourDestination = 0x0303;
    uint32_t colourEquation = 0x8006;
    uint32_t alphaSource = 1;
    uint32_t alphaDestination = 0;
    uint32_t alphaEquation = 0x8006;
    uint32_t cullFace = 0x0404; // GL_FRONT
    uint32_t colourMask = 15;
    // Channels no draw or clear writes whatever the mask asks (bits as the
    // mask's); see TavGraphicsDevice::SetKeptChannels.
    uint32_t keptChannels = 0;
    uint32_t depthFunction = 0x0203;
    int32_t viewport[4] = {0, 0, 1, 1};
    uint32_t counter = 1;
};

struct AppliedBlock {
    int32_t blend = -1;
    int32_t cull = -1;
    int32_t depthTest = -1;
    int32_t depthWrite = -1;
    uint32_t colourSource = kInvalidEnum;
    uint32_t colourDestination = kInvalidEnum;
    uint32_t colourEquation = kInvalidEnum;
    uint32_t alphaSource = kInvalidEnum;
    uint32_t alphaDestination = kInvalidEnum;
    uint32_t alphaEquation = kInvalidEnum;
    uint32_t cullFace = kInvalidEnum;
    uint32_t colourMask = 0xFFFFFFFFu;
    uint32_t depthFunction = kUnknownFunction;
    int32_t viewport[4] = {0, 0, 0, 0};
    uint32_t counter = 0;
};

struct AttributeCache {
    const void* pointer = nullptr;
    uint32_t buffer = kUnknown;
    uint32_t format = kUnknown;
};

struct DeviceState {
    platform::gl::Context* context = nullptr;
    int32_t depthFormat = 0;

    // Back buffer
    uint32_t framebuffer = 0;
    uint32_t colourRenderbuffer = 0;
    uint32_t spare = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t glFormat = 0;
    int32_t multisample = 0;
    uint32_t backBufferCount = 0;

    uint8_t initialised = 0;
    uint8_t inRenderBlock = 0;

    int32_t textureUnits = 8;
    int32_t vertexAttributes = 8;
    int32_t varyingVectors = 8;
    float maxAnisotropy = 1.0f;
    uint8_t caps[kTavCapCount] = {};
    char* extensions = nullptr;

    TavRenderTarget* screenTarget = nullptr;
    TavDepthBuffer* screenDepth = nullptr;

    // Vertex streams
    TavVertexDeclaration* declaration = nullptr;
    TavVertexBuffer* streams[TavGraphicsDevice::kMaxStreams] = {};
    TavIndexBuffer* indexBuffer = nullptr;
    const void* appliedIndexBuffer = reinterpret_cast<const void*>(~uintptr_t(0));
    const TavProgramAttributeMapping* mapping = nullptr;
    // The program in use (kUnknown: the next bind sends glUseProgram).
    uint32_t currentProgram = kUnknown;
    uint8_t streamsDirty = 1;
    uint32_t clientStreams = 0;
    uint32_t boundVao = 0;
    TavVertexArrayRecord* boundRecord = nullptr;
    uint32_t arrayBuffer = kUnknown;
    // The bound vertex array's element buffer (VAO 0's when none is bound).
    uint32_t elementBuffer = kUnknown;
    // VAO 0's element buffer and index buffer applied there, kept while
    // another vertex array is bound: its element binding is VAO 0's own
    // state, there again when VAO 0 is bound back.
    uint32_t directElementBuffer = kUnknown;
    const void* directIndexBuffer = reinterpret_cast<const void*>(~uintptr_t(0));
    // VAO 0's enabled arrays and attribute pointers, whichever vertex array
    // is bound: they are VAO 0's state, so a draw through a vertex array
    // object neither sees nor changes them, and the draws from client
    // memory between those draws find them as they left them.
    uint32_t enabledMask = 0;
    AttributeCache attributes[TavGraphicsDevice::kMaxVertexAttributes];
    TavVertexDeclaration* declarations = nullptr; // shared list (head)
    TavProgramAttributeMapping* mappings = nullptr;
    // VAO records made ahead, as static buffers are made: a buffer set's
    // first draw with a program takes one instead of allocating in a frame.
    TavVertexArrayRecord* spareRecords = nullptr;
    int32_t spareRecordCount = 0;
    // Where a buffer set's record was last found, by a hash of the
    // declaration, the mapping, the index buffer and the first stream: a
    // declaration's list holds a record for every buffer set drawn with it,
    // and walking it for every draw walked most of it. A slot is only a
    // guess, checked against the set; a record deleted leaves every slot.
    struct VertexArrayHint {
        const TavVertexDeclaration* declaration = nullptr;
        TavVertexArrayRecord* record = nullptr;
    };
    static constexpr size_t kVertexArrayHints = 2048;
    VertexArrayHint vertexArrayHints[kVertexArrayHints] = {};

    // Render states
    PendingBlock pending;
    AppliedBlock applied;
    uint32_t dither = kUnknown;
    uint32_t stencilEnable = kUnknown;
    uint32_t stencilFunction = kUnknownFunction;
    uint32_t stencilReference = kUnknown;
    uint32_t stencilReadMask = kUnknown;
    uint32_t stencilWriteMask = kUnknown;
    uint32_t stencilOps[3] = {kUnknownStencilOp, kUnknownStencilOp, kUnknownStencilOp}; // fail, depth fail, pass
    float lineWidth = -1.0f;
    uint32_t scissorEnable = kUnknown;
    int32_t scissor[4] = {0, 0, 0, 0};
    uint32_t scissorFlip = kUnknown;
    int32_t cullMode = 3;
    uint32_t cullFlip = 0;

    // Bound render target
    uint8_t boundKnown = 0;
    TavRenderTarget* boundColour = nullptr;
    TavDepthBuffer* boundDepth = nullptr;
    uint8_t boundMultisample = 0;
    TavViewport viewport;

    // Texture units (UnknownTexture(): whatever another GL user left there)
    uint32_t activeUnit = kUnknown;
    TavTexture* units[TavGraphicsDevice::kMaxTextureUnits] = {};

    // Default resources
    TavVertexBuffer* dynamicVertexBuffer = nullptr;
    // The GL buffer that vertices built on the CPU are streamed through: each
    // upload gives it fresh storage (see WriteStream).
    uint32_t streamBuffer = 0;
    TavIndexBuffer* quadIndexBuffer = nullptr;
    TavTexture* whiteTexture = nullptr;
    TavTexture* blackTexture = nullptr;
    TavTexture* transparentTexture = nullptr;
    int32_t immediateVertexCount = 0;
    int32_t immediatePrimitive = 0;
    int32_t immediateVertexSize = 0;

    int64_t gpuBytes = 0;
};

DeviceState& Device();
// What a texture unit holds once GL may have been changed behind the
// device's back: no texture is it, so the next bind there of any texture,
// or of none, is sent.
TavTexture* UnknownTexture();
TavMemoryId* DeviceMemoryId();
// Forgets every stream binding and attribute cache (the GL state is unknown).
void ForgetStreamCaches();
// Frees every declaration's VAO records and every mapping (shutdown).
void ReleaseStreamObjects();
// VAO records a static vertex or index buffer brings to the spare records:
// a mesh's buffers are drawn by a few programs (its shadow's and its
// lights'), each wanting a record of its own.
inline constexpr int32_t kSpareRecordsPerBuffer = 2;
// Makes spare records when a static buffer is made, and frees as many (of
// those spare) when one is destroyed.
void ReserveVertexArrayRecords(int32_t count);
void UnreserveVertexArrayRecords(int32_t count);
// Copies bytes into the stream buffer; answers their offset there, or -1
// when there is no stream buffer.
int32_t WriteStream(const void* data, int32_t bytes);

// The frame around GL work that binds framebuffers directly: a constructor
// that runs while the calling thread already holds the mutex keeps the bound
// targets (and the viewport) as they were.
class ConstructionFrame {
public:
    ConstructionFrame();
    ~ConstructionFrame();
    ConstructionFrame(const ConstructionFrame&) = delete;
    ConstructionFrame& operator=(const ConstructionFrame&) = delete;

private:
    bool m_nested = false;
    bool m_known = false;
    bool m_openedBlock = false;
    TavSavedRenderTargets m_saved;
    TavViewport m_viewport;
};

} // namespace tavdevice
