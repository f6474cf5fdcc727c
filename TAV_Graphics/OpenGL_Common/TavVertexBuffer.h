#pragma once

// Vertex and index buffers.
//
// A buffer is either a GL buffer or, with flag kMemoryOnly, plain memory
// drawn from client-side pointers (memory-only buffers are also dynamic).
// When the GL cannot map buffers, a GL buffer keeps a memory copy that Lock
// hands out and Unlock uploads. Index buffers are created, filled and
// re-specified through the array-buffer target and bound as element buffers
// only for drawing.
//
// Create and Destroy take the graphics mutex and may run on loader threads.

#include "TavMemory.h"

#include <cstdint>

class TavVertexBuffer {
public:
    static constexpr uint32_t kMemoryOnly = 1;
    static constexpr uint32_t kDynamic = 2;

    // Destroy with Destroy. A GL error after the buffer's storage is made
    // (out of memory) is logged with the memory id; the buffer is still
    // returned, as callers expect one.
    static TavVertexBuffer* Create(TavMemoryId* memoryId, int32_t vertexCount, int32_t vertexSize, uint32_t flags);
    // Null is ignored. Deletes the vertex array objects that use the buffer.
    static void Destroy(TavVertexBuffer* buffer);

    // A writable pointer to the whole buffer. Discard 1 re-specifies the GL
    // storage first.
    void* Lock(uint8_t discard);
    // Uploads the memory copy or unmaps. Answers 0 when unmapping failed: the
    // contents are then undefined and must be written again through a new
    // Lock (the failure is logged with the buffer's label).
    uint8_t Unlock();
    void SetDebugLabel(const char* label);

    uint32_t GetGLName() const { return m_name; }
    int32_t GetVertexCount() const { return m_vertexCount; }
    int32_t GetVertexSize() const { return m_vertexSize; }
    // The immediate-draw code repacks the shared dynamic buffer.
    void SetVertexSize(int32_t size) { m_vertexSize = size; }
    uint8_t IsMemoryOnly() const { return m_memoryOnly; }
    uint8_t IsDynamic() const { return m_dynamic; }
    uint8_t IsLocked() const { return m_locked; }
    int32_t GetSize() const { return m_size; }
    // Client memory of a memory-only buffer (null otherwise).
    uint8_t* GetMemoryData() const { return m_memoryData; }
    // Copies the first bytes of a memory-only buffer, once written, into the
    // device's stream buffer: its vertices are drawn from there (not from
    // client memory) until it is locked again. Answers 0 when the stream
    // buffer cannot take them: they are then drawn from client memory.
    uint8_t Stream(int32_t bytes);
    // Where Stream put the vertices: the GL buffer (0 when not streamed) and
    // the offset in it.
    uint32_t GetStreamedName() const { return m_streamedName; }
    int32_t GetStreamedOffset() const { return m_streamedOffset; }
    const char* GetDebugLabel() const { return m_label; }

private:
    friend struct TavBufferLock;
    TavVertexBuffer() = default;

    uint32_t m_name = 0;
    int32_t m_vertexCount = 0;
    int32_t m_vertexSize = 0;
    uint8_t m_memoryOnly = 0;
    uint8_t m_dynamic = 0;
    int32_t m_size = 0;
    uint8_t m_locked = 0;
    void* m_lockPointer = nullptr;
    uint8_t* m_memoryData = nullptr;
    uint8_t* m_memoryCopy = nullptr;
    TavTrackingHandle m_gpuHandle;
    TavMemoryId* m_memoryId = nullptr;
    // VAO records the buffer brought to the device's spare ones.
    int32_t m_spareRecords = 0;
    uint32_t m_streamedName = 0;
    int32_t m_streamedOffset = 0;
    char m_label[48] = {};
};

class TavIndexBuffer {
public:
    static constexpr uint32_t kMemoryOnly = 1;
    static constexpr uint32_t kDynamic = 2;

    // indexSize 2 (GL_UNSIGNED_SHORT) or 4 (GL_UNSIGNED_INT). As for vertex
    // buffers; index buffers register no GPU memory when memory-only.
    static TavIndexBuffer* Create(TavMemoryId* memoryId, int32_t indexCount, int32_t indexSize, uint32_t flags);
    static void Destroy(TavIndexBuffer* buffer);

    void* Lock(uint8_t discard);
    uint8_t Unlock();
    // Gives a GL buffer fresh storage holding the first `bytes` of data (at
    // most its size): a draw still reading the old storage keeps it, so
    // nothing waits for the rasteriser. Answers 0 for a memory-only buffer,
    // a locked one or a size out of range, changing nothing.
    uint8_t Write(const void* data, int32_t bytes);
    void SetDebugLabel(const char* label);

    uint32_t GetGLName() const { return m_name; }
    uint32_t GetGLType() const { return m_glType; }
    int32_t GetIndexCount() const { return m_indexCount; }
    int32_t GetIndexSize() const { return m_indexSize; }
    uint8_t IsMemoryOnly() const { return m_memoryOnly; }
    uint8_t IsDynamic() const { return m_dynamic; }
    uint8_t IsLocked() const { return m_locked; }
    int32_t GetSize() const { return m_size; }
    uint8_t* GetMemoryData() const { return m_memoryData; }
    const char* GetDebugLabel() const { return m_label; }

private:
    friend struct TavBufferLock;
    TavIndexBuffer() = default;

    uint32_t m_name = 0;
    uint32_t m_glType = 0;
    uint8_t m_memoryOnly = 0;
    uint8_t m_dynamic = 0;
    int32_t m_size = 0;
    int32_t m_indexCount = 0;
    int32_t m_indexSize = 0;
    uint8_t m_locked = 0;
    void* m_lockPointer = nullptr;
    uint8_t* m_memoryData = nullptr;
    uint8_t* m_memoryCopy = nullptr;
    TavTrackingHandle m_gpuHandle;
    TavMemoryId* m_memoryId = nullptr;
    // VAO records the buffer brought to the device's spare ones.
    int32_t m_spareRecords = 0;
    char m_label[48] = {};
};
