#pragma once

// Vertex declarations and program attribute mappings.
//
// A declaration says which stream, offset, type and semantic each vertex
// element has; equal declarations are shared (TavGraphicsDevice::
// CreateVertexDeclaration raises the count of an existing one). A program
// attribute mapping says which (semantic, usage) each attribute location of a
// program holds; programs whose attributes come out the same share one.

#include <cstdint>

class TavIndexBuffer;
class TavVertexBuffer;

// Semantic names, the attribute names shaders use (optionally followed by a
// usage index 0 to 7).
inline constexpr const char* kTavVertexSemanticNames[10] = {
    "VSPosition", "VSNormal",  "VSColour",        "VSTangent",     "VSTexCoord",
    "VSWeights",  "VSIndices", "VSBlendPosition", "VSBlendNormal", "VSBinormal",
};

struct TavProgramAttributeMapping {
    int32_t count = 0;
    uint32_t usedMask = 0;
    struct Location {
        int32_t semantic = -1;
        int32_t usage = -1;
        uint32_t bit = 0;
    } locations[16];
    TavProgramAttributeMapping* next = nullptr;
};

// One cached vertex array object: the combination of mapping, stream buffers
// and index buffer it was set up for.
struct TavVertexArrayRecord {
    uint32_t enabledMask = 0;
    const TavProgramAttributeMapping* mapping = nullptr;
    TavVertexBuffer* streams[16] = {};
    TavIndexBuffer* indexBuffer = nullptr;
    TavVertexArrayRecord* next = nullptr;
    uint32_t name = 0;
};

class TavVertexDeclaration {
public:
    struct Applied {
        int32_t stream = 0;
        int32_t offset = 0;
        int32_t components = 0;
        int32_t bytes = 0;
        uint8_t normalised = 0;
        uint32_t glType = 0;
    };
    struct Element {
        int32_t stream = 0;
        int32_t offset = 0;
        int32_t type = 0;
        int32_t semantic = 0;
        int32_t usage = 0;
    };
    struct MaskCache {
        const TavProgramAttributeMapping* mapping = nullptr;
        uint32_t mask = 0;
        MaskCache* next = nullptr;
    };

    // Bytes of an element type 1 to 18; any other type is a fatal error.
    static int32_t GetElementSize(int32_t type);
    // The applied form of a type (a type outside 1 to 16 as one float).
    static Applied ApplyType(int32_t type);
    // Streams the mapping's locations read (cached per mapping).
    static uint32_t GetStreamsUsedBitmask(TavVertexDeclaration* declaration, const TavProgramAttributeMapping* mapping);

    int32_t referenceCount = 1;
    int32_t elementCount = 0;
    Element* elements = nullptr;
    Applied* applied = nullptr;
    int32_t highestStream = 0;
    TavVertexDeclaration* next = nullptr;
    TavVertexDeclaration* previous = nullptr;
    TavVertexArrayRecord* arrays = nullptr;
    MaskCache* masks = nullptr;
};
