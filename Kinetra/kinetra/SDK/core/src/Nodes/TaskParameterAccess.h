#pragma once

// Reading a task's parameters: inputs as typed attributes, and outputs that
// are either updated in place (their handle was bound while queuing, as for
// state kept from the previous frame) or created now from the allocator their
// lifespan selects and handed to the network.

#include "KR/AttribDataTypes.h"
#include "KR/Dispatcher.h"
#include "KR/Task.h"
#include "QMP/Assert.h"

namespace QMP {
struct DataBuffer;
}

namespace KR {

struct AnimRigDef;

// The rig a rig attribute names (its object identifier at offset 16), or null.
const AnimRigDef* rigFromAttrib(const AttribData* attrib);

// The buffer of a transform-buffer attribute, or null.
QMP::DataBuffer* transformBufferOf(const AttribData* attrib);

// Creates the transform-buffer output of parameter `index` with `channels`
// channels and, when `input` has that many, copies it in whole.
QMP::DataBuffer* copyTransformsToOutput(Dispatcher::TaskParameters* p, uint32_t index, uint32_t channels,
                                        const QMP::DataBuffer* input);

// The attribute of parameter `index`, or null when the task has fewer
// parameters or the handle is empty (an absent optional input).
template <typename T>
T* inputAttrib(Dispatcher::TaskParameters* p, uint32_t index)
{
    if (index >= p->m_numParameters)
        return nullptr;
    return static_cast<T*>(p->m_parameters[index].m_attribDataHandle.m_attribData);
}

// A fixed-size output created with its defaults and registered.
template <typename T>
T* newFixedOutput(Dispatcher::TaskParameters* p, uint32_t index, uint16_t typeID)
{
    AttribDataHandle handle;
    AttribData* attrib = createFixedAttrib(handle, *p->getOutputAllocator(index), typeID);
    QMP_ASSERT(attrib, "out of memory for an output of type %u", typeID);
    p->registerOutput(index, handle);
    return static_cast<T*>(attrib);
}

// The bound output, or a new one; outCreated says which.
template <typename T>
T* fixedOutput(Dispatcher::TaskParameters* p, uint32_t index, uint16_t typeID, bool* outCreated = nullptr)
{
    AttribData* bound = p->m_parameters[index].m_attribDataHandle.m_attribData;
    if (outCreated)
        *outCreated = bound == nullptr;
    if (bound)
        return static_cast<T*>(bound);
    return newFixedOutput<T>(p, index, typeID);
}

// A loop flag input: set, or absent, means the clip loops.
inline bool readLoopFlag(Dispatcher::TaskParameters* p, uint32_t index)
{
    const AttribDataBool* loop = inputAttrib<AttribDataBool>(p, index);
    return !loop || (loop->m_value & 1) != 0;
}

} // namespace KR
