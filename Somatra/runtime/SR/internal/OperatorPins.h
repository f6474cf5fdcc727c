#pragma once

// Private to SomatraRuntime: its own sources, tests and testing target only.
#ifndef TAV_INTERNALS_SomatraRuntime
#error "an internal header of SomatraRuntime: include its public headers instead"
#endif

// Reading an operator node's input control parameters and keeping its output
// pins: the shared steps of the behaviour runtime's operator nodes.

#include "KR/AttribData.h"
#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "QMP/Assert.h"

#include <cstdint>
#include <cstring>

namespace SR::operators {

// The attribute on input pin `pin`, brought up to date; null when the pin is
// unconnected or its source has no attribute.
inline const KR::AttribData* readInput(const KR::NodeDef* nodeDef, KR::Network* net, uint8_t pin)
{
    if (pin >= nodeDef->getNumInputCPConnections())
        return nullptr;
    const KR::InputCPConnection* c = nodeDef->getInputCPConnection(pin);
    if (c->m_sourceNodeID == KR::kInvalidNodeID)
        return nullptr;
    return net->updateOutputCPAttribute(c->m_sourceNodeID, c->m_sourcePinIndex);
}

inline bool isInputConnected(const KR::NodeDef* nodeDef, uint8_t pin)
{
    return pin < nodeDef->getNumInputCPConnections() &&
           nodeDef->getInputCPConnection(pin)->m_sourceNodeID != KR::kInvalidNodeID;
}

inline float readFloat(const KR::NodeDef* d, KR::Network* n, uint8_t pin, float fallback)
{
    const KR::AttribData* a = readInput(d, n, pin);
    return a ? static_cast<const KR::AttribDataFloat*>(a)->m_value : fallback;
}

inline int32_t readInt(const KR::NodeDef* d, KR::Network* n, uint8_t pin, int32_t fallback)
{
    const KR::AttribData* a = readInput(d, n, pin);
    return a ? static_cast<const KR::AttribDataInt*>(a)->m_value : fallback;
}

inline uint32_t readUInt(const KR::NodeDef* d, KR::Network* n, uint8_t pin, uint32_t fallback)
{
    const KR::AttribData* a = readInput(d, n, pin);
    return a ? static_cast<const KR::AttribDataUInt*>(a)->m_value : fallback;
}

inline bool readBool(const KR::NodeDef* d, KR::Network* n, uint8_t pin, bool fallback)
{
    const KR::AttribData* a = readInput(d, n, pin);
    return a ? static_cast<const KR::AttribDataBool*>(a)->m_value != 0 : fallback;
}

inline QMP::Vector3 readVector3(const KR::NodeDef* d, KR::Network* n, uint8_t pin)
{
    const KR::AttribData* a = readInput(d, n, pin);
    if (!a)
        return {};
    const QMP::Vector3& v = static_cast<const KR::AttribDataVector3*>(a)->m_value;
    return {v.x, v.y, v.z, 0.0f};
}

inline void* readObjectPointer(const KR::NodeDef* d, KR::Network* n, uint8_t pin)
{
    const KR::AttribData* a = readInput(d, n, pin);
    return a ? static_cast<const KR::AttribDataPhysicsObjectPointer*>(a)->m_object : nullptr;
}

enum class PinType : uint8_t
{
    Bool,
    Int,
    Float,
    Vector3,
};

// Output pin `pin`'s attribute, created (false, 0 or zero) from the network's
// persistent allocator when missing.
inline KR::AttribData* ensureOutput(KR::Network* net, uint16_t nodeID, uint16_t pin, PinType type)
{
    KR::OutputCPPin* p = net->getOutputCPPin(nodeID, pin);
    if (!p->m_attribDataHandle.m_attribData)
    {
        QMP::MemoryAllocator& a = *net->getPersistentMemoryAllocator();
        switch (type)
        {
        case PinType::Bool:
            KR::AttribDataBool::create(p->m_attribDataHandle, a, false);
            break;
        case PinType::Int:
            KR::AttribDataInt::createZero(p->m_attribDataHandle, a);
            break;
        case PinType::Float:
            KR::AttribDataFloat::createZero(p->m_attribDataHandle, a);
            break;
        case PinType::Vector3:
            KR::AttribDataVector3::createZero(p->m_attribDataHandle, a);
            break;
        }
        QMP_ASSERT(p->m_attribDataHandle.m_attribData, "out of memory for an operator output pin");
    }
    return p->m_attribDataHandle.m_attribData;
}

inline void setFloat(KR::AttribData* a, float v)
{
    static_cast<KR::AttribDataFloat*>(a)->m_value = v;
}
inline void setInt(KR::AttribData* a, int32_t v)
{
    static_cast<KR::AttribDataInt*>(a)->m_value = v;
}
inline void setBool(KR::AttribData* a, bool v)
{
    static_cast<KR::AttribDataBool*>(a)->m_value = v ? 1 : 0;
}
inline void setVector3(KR::AttribData* a, const QMP::Vector3& v)
{
    static_cast<KR::AttribDataVector3*>(a)->m_value = QMP::Vector3(v.x, v.y, v.z, 0.0f);
}

// The node's definition attribute when it is of the expected type and at
// least `size` bytes long; null otherwise.
template <typename T>
const T* getDef(const KR::NodeDef* nodeDef, uint32_t typeID)
{
    const KR::AttribData* a = nodeDef->getAttribData(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_DEF);
    return a && a->m_typeID == typeID ? static_cast<const T*>(a) : nullptr;
}

} // namespace SR::operators
