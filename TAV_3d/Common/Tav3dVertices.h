#pragma once

// The 3D system's vertex store: vertices described by up to 44 element kinds,
// each kind placed in one of eight streams, one shared vertex declaration for
// all used elements and, for stream 0, one vertex buffer (or a plain memory
// copy).
//
// Kinds are 0 to 43 and streams 0 to 7 by contract; they are not range-tested.
// A set is created empty, receives its elements with AddElement, then one
// CreateBuffer or CreateLayoutOnly fixes its layout. Writes and reads run
// between Lock and Unlock.

#include <cstdint>

class TavMemoryId;
class TavVertexBuffer;
class TavVertexDeclaration;

class Tav3dVertices {
public:
    static constexpr int32_t kKindCount = 44;
    static constexpr int32_t kStreamCount = 8;
    // flags bit 0: vertices live in a memory copy instead of a vertex buffer.
    static constexpr int32_t kFlagMemoryCopy = 1;

    // One entry of the module-wide element-kind table.
    struct Kind {
        int32_t type = 0;  // device element type
        int32_t usage = 0; // usage code (vertex semantic)
        int32_t usageIndex = 0;
        int32_t size = 0; // bytes
    };

    struct Slot {
        uint8_t used = 0;
        uint8_t stream = 0;
        uint16_t offset = 0;
    };

    // Answers whether the device takes an element type.
    using TypeTest = uint8_t (*)(int32_t type);

    // Fills the element-kind table. With compactVertices the first compact
    // type of each kind that accepts() takes is used (by default the
    // device's test, which takes types 1 to 14 only). The choice holds for
    // the whole program, so every set agrees.
    static void Initialise(bool compactVertices, TypeTest accepts = nullptr);
    static void Shutdown() {}
    static const Kind& GetKind(int32_t kind);
    static TavMemoryId* GetMemoryId();

    // Destroy with Destroy.
    static Tav3dVertices* Create();
    // Frees the slot table, destroys the buffer inside the graphics lock and
    // releases the declaration. Null is ignored.
    static void Destroy(Tav3dVertices* vertices);

    Tav3dVertices();
    ~Tav3dVertices();
    Tav3dVertices(const Tav3dVertices&) = delete;
    Tav3dVertices& operator=(const Tav3dVertices&) = delete;

    // A kind already in use keeps its first stream.
    void AddElement(int32_t stream, int32_t kind);
    // 1 when the kind is used and lies in that stream.
    uint8_t HasElement(int32_t stream, int32_t kind) const;
    int32_t GetElementCount() const;
    // The kind's byte offset inside its stream's vertex, or -1 when unused.
    int32_t GetElementOffset(int32_t kind) const;

    // Builds the layout and a vertex buffer of vertexCount vertices of
    // vertexSize bytes (stream 0). With flags bit 0 of the set, a memory copy
    // instead.
    void CreateBuffer(TavMemoryId* memoryId, int32_t extraStreamCount, int32_t vertexCount, uint32_t bufferFlags);
    // Builds the layout and stores the count, with no buffer.
    void CreateLayoutOnly(TavMemoryId* memoryId, int32_t extraStreamCount, int32_t vertexCount);

    void* Lock(uint8_t discard);
    void Unlock();

    // Writes count components from values[first] on into the locked data.
    void WriteElement(int32_t vertex, int32_t kind, int32_t first, int32_t count, const float* values);
    // Kinds of type 5 or 6 only.
    void WriteColour(int32_t vertex, int32_t kind, int32_t a, int32_t b, int32_t c, int32_t d);
    // Reads up to four floats from the locked data.
    void ReadElement(int32_t vertex, int32_t kind, int32_t count, float out[4]) const;

    Slot* elements = nullptr;
    int32_t flags = 0;
    int32_t vertexCount = 0;
    int32_t vertexSize = 0;
    uint8_t* locked = nullptr;
    TavVertexDeclaration* declaration = nullptr;
    uint8_t* memoryCopy = nullptr;
    TavVertexBuffer* buffer = nullptr;

private:
    void BuildLayout(TavMemoryId* memoryId, int32_t extraStreamCount, int32_t count);
    uint8_t* Address(int32_t vertex, int32_t kind) const;
};
