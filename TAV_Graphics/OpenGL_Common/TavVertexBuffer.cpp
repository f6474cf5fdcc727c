#include "TavVertexBuffer.h"

#include "TavAssert.h"
#include "TavDebug.h"
#include "TavGL.h"
#include "TavGraphicsDevice.h"
#include "internal/TavDeviceState.h"

#include <GLES2/gl2ext.h>

#include <cstdio>
#include <cstring>

using namespace tavdevice;

namespace {

TavMemoryId& VertexBufferId()
{
    static TavMemoryId s_id("TAV Vertex Buffer");
    return s_id;
}

TavMemoryId& IndexBufferId()
{
    static TavMemoryId s_id("TAV Index Buffer");
    return s_id;
}

uint8_t* AllocateBytes(TavMemoryId* memoryId, int32_t size)
{
    return static_cast<uint8_t*>(
        TAV_MEMORY_ALLOCATE(TavHeap::GetDefaultVirtualHeap(), memoryId, static_cast<size_t>(size), 16, 1));
}

void FreeBytes(TavMemoryId* memoryId, uint8_t* bytes)
{
    if (bytes)
        TavMemory::Free(TavHeap::GetDefaultVirtualHeap(), memoryId, bytes);
}

// GL reports storage it could not make (GL_OUT_OF_MEMORY) only through its
// error flag; the object is still handed out, so say which memory id lost it.
void CheckStorage(const char* kind, TavMemoryId* memoryId, int32_t size)
{
    const GLenum error = TavGL().GetError();
    if (error != GL_NO_ERROR)
        TavDebug::Printf("%s: GL error 0x%x making %d bytes of storage for memory id \"%s\"\n", kind, error, size,
                         memoryId ? memoryId->GetName() : "(none)");
}

void ReportUnmapFailure(const char* kind, const char* label)
{
    TavDebug::Printf("%s \"%s\": unmapping failed; its contents are undefined and must be written again through "
                     "a new Lock\n",
                     kind, *label ? label : "(no label)");
}

// The GL buffer of a new vertex or index buffer: made and sized through the
// array-buffer target, left unbound.
uint32_t MakeGLBuffer(const char* kind, TavMemoryId* memoryId, int32_t size)
{
    TavGraphicsDevice::UnbindBuffers();
    GLuint name = 0;
    TavGL().GenBuffers(1, &name);
    TavGraphicsDevice::BindArrayBuffer(name);
    TavGL().BufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW);
    CheckStorage(kind, memoryId, size);
    TavGraphicsDevice::BindArrayBuffer(0);
    TavGraphicsDevice::UnbindBuffers();
    return name;
}

void CopyLabel(char (&out)[48], const char* label)
{
    std::snprintf(out, sizeof(out), "%s", label ? label : "");
}

// A static GL buffer is drawn through vertex array objects: its records are
// made now, while loading, rather than on its first draw.
int32_t ReserveRecordsFor(uint8_t dynamic)
{
    if (dynamic || !TavGraphicsDevice::GetCapability(kTavCapVertexArrayObjects))
        return 0;
    ReserveVertexArrayRecords(kSpareRecordsPerBuffer);
    return kSpareRecordsPerBuffer;
}

void LabelGLBuffer(uint32_t name, const char* label)
{
    if (name && TavGL().LabelObjectEXT && TavGraphicsDevice::GetGLExtensionSupported("GL_EXT_debug_label")) {
        TavGraphicsDevice::EnterCriticalSection();
        TavGL().LabelObjectEXT(GL_BUFFER_OBJECT_EXT, name, 0, label);
        TavGraphicsDevice::LeaveCriticalSection();
    }
}

} // namespace

// Lock and Unlock work alike on both kinds of buffer, through the
// array-buffer target; only how Lock readies the binding differs (a vertex
// buffer resets the attribute caches, an index buffer unbinds the buffers).
struct TavBufferLock {
    template <typename Buffer>
    static void* Lock(Buffer& b, const char* kind, uint8_t discard, void (*readyBinding)())
    {
        if (b.m_memoryOnly) {
            b.m_locked = 1;
            b.m_lockPointer = b.m_memoryData;
            return b.m_memoryData;
        }
        TavGraphicsDevice::EnterCriticalSection();
        readyBinding();
        TavGraphicsDevice::BindArrayBuffer(b.m_name);
        if (discard == 1) {
            TavGL().BufferData(GL_ARRAY_BUFFER, b.m_size, nullptr, GL_DYNAMIC_DRAW);
            CheckStorage(kind, b.m_memoryId, b.m_size);
        }
        if (b.m_memoryCopy)
            b.m_lockPointer = b.m_memoryCopy;
        else if (!b.m_lockPointer)
            b.m_lockPointer = TavGraphicsDevice::MapBuffer(GL_ARRAY_BUFFER, GL_WRITE_ONLY_OES);
        b.m_locked = 1;
        TavGraphicsDevice::LeaveCriticalSection();
        return b.m_lockPointer;
    }

    template <typename Buffer>
    static uint8_t Unlock(Buffer& b, const char* kind)
    {
        uint8_t result = 1;
        if (b.m_memoryOnly) {
            b.m_lockPointer = nullptr;
            b.m_locked = 0;
            return 1;
        }
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::ResetAttributeCaches();
        TavGraphicsDevice::BindArrayBuffer(b.m_name);
        if (b.m_memoryCopy) {
            TavGL().BufferData(GL_ARRAY_BUFFER, b.m_size, b.m_memoryCopy, GL_STATIC_DRAW);
            CheckStorage(kind, b.m_memoryId, b.m_size);
        } else if (b.m_lockPointer && !TavGraphicsDevice::UnmapBuffer(GL_ARRAY_BUFFER)) {
            ReportUnmapFailure(kind, b.m_label);
            result = 0;
        }
        b.m_lockPointer = nullptr;
        b.m_locked = 0;
        TavGraphicsDevice::LeaveCriticalSection();
        return result;
    }
};

// ---- vertex buffers ------------------------------------------------------------

TavVertexBuffer* TavVertexBuffer::Create(TavMemoryId* memoryId, int32_t vertexCount, int32_t vertexSize,
                                         uint32_t flags)
{
    if (vertexCount < 0 || vertexSize < 0 || (vertexSize > 0 && vertexCount > INT32_MAX / vertexSize))
        TAV_FATAL("vertex buffer of %d vertices of %d bytes", vertexCount, vertexSize);
    auto* buffer = TAV_NEW(&VertexBufferId()) TavVertexBuffer();
    buffer->m_memoryId = memoryId;
    buffer->m_vertexCount = vertexCount;
    buffer->m_vertexSize = vertexSize;
    buffer->m_size = vertexCount * vertexSize;
    buffer->m_memoryOnly = (flags & kMemoryOnly) != 0;
    buffer->m_dynamic = (flags & (kMemoryOnly | kDynamic)) != 0;
    if (buffer->m_memoryOnly) {
        buffer->m_memoryData = AllocateBytes(&VertexBufferId(), buffer->m_size);
        TavGraphicsDevice::RegisterGPUMemory(&buffer->m_gpuHandle, memoryId, buffer->m_size);
        return buffer;
    }
    TavGraphicsDevice::EnterCriticalSection();
    buffer->m_name = MakeGLBuffer("Vertex buffer", memoryId, buffer->m_size);
    buffer->m_spareRecords = ReserveRecordsFor(buffer->m_dynamic);
    int32_t bytes = buffer->m_size;
    if (!TavGraphicsDevice::GetCapability(kTavCapBufferMapping)) {
        buffer->m_memoryCopy = AllocateBytes(&VertexBufferId(), buffer->m_size);
        bytes *= 2;
    }
    TavGraphicsDevice::RegisterGPUMemory(&buffer->m_gpuHandle, memoryId, bytes);
    TavGraphicsDevice::LeaveCriticalSection();
    return buffer;
}

void TavVertexBuffer::Destroy(TavVertexBuffer* buffer)
{
    if (!buffer)
        return;
    DeviceState& d = Device();
    if (buffer->m_memoryOnly) {
        FreeBytes(&VertexBufferId(), buffer->m_memoryData);
        TavGraphicsDevice::UnregisterGPUMemory(&buffer->m_gpuHandle);
    } else {
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::RemoveVertexArraysUsing(buffer);
        UnreserveVertexArrayRecords(buffer->m_spareRecords);
        TavGraphicsDevice::UnregisterGPUMemory(&buffer->m_gpuHandle);
        TavGL().DeleteBuffers(1, &buffer->m_name);
        TavGL().Flush();
        TavGL().Finish();
        FreeBytes(&VertexBufferId(), buffer->m_memoryCopy);
        TavGraphicsDevice::LeaveCriticalSection();
    }
    // A stream still naming the buffer must not reach it again.
    for (TavVertexBuffer*& stream : d.streams) {
        if (stream == buffer) {
            stream = nullptr;
            d.streamsDirty = 1;
        }
    }
    TAV_DELETE(buffer);
}

void* TavVertexBuffer::Lock(uint8_t discard)
{
    if (m_streamedName) {
        // The streamed copy is about to go stale: draw from memory again.
        m_streamedName = 0;
        m_streamedOffset = 0;
        Device().streamsDirty = 1;
    }
    return TavBufferLock::Lock(*this, "Vertex buffer", discard, TavGraphicsDevice::ResetAttributeCaches);
}

uint8_t TavVertexBuffer::Unlock()
{
    return TavBufferLock::Unlock(*this, "Vertex buffer");
}

uint8_t TavVertexBuffer::Stream(int32_t bytes)
{
    if (!m_memoryOnly || m_locked || bytes <= 0 || bytes > m_size)
        return 0;
    TavGraphicsLock lock;
    const int32_t offset = WriteStream(m_memoryData, bytes);
    if (offset < 0) {
        m_streamedName = 0;
        m_streamedOffset = 0;
    } else {
        m_streamedName = Device().streamBuffer;
        m_streamedOffset = offset;
    }
    // The attribute pointers follow the vertices to their new place.
    Device().streamsDirty = 1;
    return m_streamedName ? 1 : 0;
}

void TavVertexBuffer::SetDebugLabel(const char* label)
{
    CopyLabel(m_label, label);
    if (!m_memoryOnly)
        LabelGLBuffer(m_name, m_label);
}

// ---- index buffers ------------------------------------------------------------

TavIndexBuffer* TavIndexBuffer::Create(TavMemoryId* memoryId, int32_t indexCount, int32_t indexSize, uint32_t flags)
{
    if (indexCount < 0 || (indexSize != 2 && indexSize != 4) || indexCount > INT32_MAX / 4)
        TAV_FATAL("index buffer of %d indices of %d bytes", indexCount, indexSize);
    auto* buffer = TAV_NEW(&IndexBufferId()) TavIndexBuffer();
    buffer->m_memoryId = memoryId;
    buffer->m_indexCount = indexCount;
    buffer->m_indexSize = indexSize;
    buffer->m_glType = indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT;
    buffer->m_size = indexCount * indexSize;
    buffer->m_memoryOnly = (flags & kMemoryOnly) != 0;
    buffer->m_dynamic = (flags & (kMemoryOnly | kDynamic)) != 0;
    if (buffer->m_memoryOnly) {
        buffer->m_memoryData = AllocateBytes(&IndexBufferId(), buffer->m_size);
        return buffer;
    }
    TavGraphicsDevice::EnterCriticalSection();
    buffer->m_name = MakeGLBuffer("Index buffer", memoryId, buffer->m_size);
    buffer->m_spareRecords = ReserveRecordsFor(buffer->m_dynamic);
    int32_t bytes = buffer->m_size;
    if (!TavGraphicsDevice::GetCapability(kTavCapBufferMapping)) {
        buffer->m_memoryCopy = AllocateBytes(&IndexBufferId(), buffer->m_size);
        bytes *= 2;
    }
    TavGraphicsDevice::RegisterGPUMemory(&buffer->m_gpuHandle, memoryId, bytes);
    TavGraphicsDevice::LeaveCriticalSection();
    return buffer;
}

void TavIndexBuffer::Destroy(TavIndexBuffer* buffer)
{
    if (!buffer)
        return;
    DeviceState& d = Device();
    if (buffer->m_memoryOnly) {
        FreeBytes(&IndexBufferId(), buffer->m_memoryData);
    } else {
        TavGraphicsDevice::EnterCriticalSection();
        TavGraphicsDevice::UnbindBuffers();
        TavGraphicsDevice::RemoveVertexArraysUsing(buffer);
        UnreserveVertexArrayRecords(buffer->m_spareRecords);
        TavGraphicsDevice::UnregisterGPUMemory(&buffer->m_gpuHandle);
        TavGL().DeleteBuffers(1, &buffer->m_name);
        TavGL().Flush();
        TavGL().Finish();
        FreeBytes(&IndexBufferId(), buffer->m_memoryCopy);
        TavGraphicsDevice::LeaveCriticalSection();
    }
    if (d.indexBuffer == buffer) {
        d.indexBuffer = nullptr;
        d.streamsDirty = 1;
    }
    if (d.appliedIndexBuffer == buffer)
        d.appliedIndexBuffer = reinterpret_cast<const void*>(~uintptr_t(0));
    if (d.directIndexBuffer == buffer)
        d.directIndexBuffer = reinterpret_cast<const void*>(~uintptr_t(0));
    TAV_DELETE(buffer);
}

void* TavIndexBuffer::Lock(uint8_t discard)
{
    return TavBufferLock::Lock(*this, "Index buffer", discard, TavGraphicsDevice::UnbindBuffers);
}

uint8_t TavIndexBuffer::Unlock()
{
    return TavBufferLock::Unlock(*this, "Index buffer");
}

uint8_t TavIndexBuffer::Write(const void* data, int32_t bytes)
{
    if (m_memoryOnly || m_locked || !data || bytes <= 0 || bytes > m_size)
        return 0;
    TavGraphicsDevice::EnterCriticalSection();
    TavGraphicsDevice::BindArrayBuffer(m_name);
    TavGL().BufferData(GL_ARRAY_BUFFER, bytes, data, GL_DYNAMIC_DRAW);
    CheckStorage("Index buffer", m_memoryId, bytes);
    TavGraphicsDevice::LeaveCriticalSection();
    return 1;
}

void TavIndexBuffer::SetDebugLabel(const char* label)
{
    CopyLabel(m_label, label);
    if (!m_memoryOnly)
        LabelGLBuffer(m_name, m_label);
}
