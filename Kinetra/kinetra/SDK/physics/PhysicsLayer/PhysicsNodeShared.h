#pragma once

// Helpers shared by the physics layer's nodes and tasks: field access to the
// plain definition records, the network's time step of this frame, and the
// node-0 run-time attributes that tasks take as filled parameters.

#include "KR/AttribData.h"

#include <cstdint>
#include <cstring>

namespace QMP {
struct DataBuffer;
}

namespace KR {

class Network;
class NodeDef;
struct Task;

template <typename T>
T readField(const AttribData* attrib, uint32_t offset)
{
    T value;
    std::memcpy(&value, attrib->bytes() + offset, sizeof(T));
    return value;
}

inline bool readFlag(const AttribData* attrib, uint32_t offset)
{
    return attrib->bytes()[offset] != 0;
}

// The time step the network was updated with this frame (0 for an absolute
// time update).
float networkFrameTimeStep(const Network* net);

// Binds parameter `index` to the attribute of `semantic` in the bin of
// `owner` (any frame, any target, any set) when there is one; the parameter
// is an optional input either way.
void binInput(Task* task, Network* net, uint32_t index, uint16_t semantic, uint16_t owner);

// Binds parameter `index` to the output pin connected to the node's control
// parameter input `connection`, or, unconnected, to the definition's own
// attribute of that semantic; optional.
void controlParamInput(Task* task, Network* net, uint32_t index, const NodeDef* nodeDef, uint32_t connection,
                       uint16_t semantic);

// The character controller definition named by an attribute of semantic 42.
const void* characterControllerDefOf(const AttribData* attrib);

// Copies the position, attitude and used flag of every channel both buffers
// have; nothing when either is null.
void copyPoseChannels(QMP::DataBuffer* out, const QMP::DataBuffer* in);

// The bind pose buffer of a rig, or null.
const QMP::DataBuffer* bindPoseOf(const AttribData* rigAttrib);

} // namespace KR
