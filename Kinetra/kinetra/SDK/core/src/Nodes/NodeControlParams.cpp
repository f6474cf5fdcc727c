/*
 * Creates and refreshes the single value that a control-parameter node holds on output pin 0. Each
 * init function pairs a typed default lookup with initPin, which allocates the attribute and
 * stamps the pin as permanent. The emitted updates share emittedUpdate, which picks the source
 * child and leaves only the typed copy to a lambda. Init has to run first, because the updates
 * write into the attribute it allocated and do not create one themselves.
 */
#include "Nodes/NodeControlParams.h"

#include "KR/AttribDataTypes.h"
#include "KR/AttribSemantics.h"
#include "KR/Network.h"
#include "KR/NodeDef.h"
#include "QMP/Assert.h"

namespace KR {

namespace {

// Goes into a pin's m_lastUpdateFrame in place of a frame number, so that the value is not tied to
// one frame.
constexpr uint32_t kPermanentPin = 0xFFFFFFFFu;

// The init functions take a null result as "no default" and start from zero. The cast is
// unchecked, so T has to be the type stored under the semantic.
template <typename T>
const T* defaultOf(const NodeDef* nodeDef, uint16_t semantic)
{
    return static_cast<const T*>(nodeDef->getAttribData(semantic, 0));
}

// Stores a new value attribute on output pin 0 as a permanent value.
template <typename Create>
void initPin(const NodeDef* nodeDef, Network* net, Create create)
{
    OutputCPPin* pin = net->getOutputCPPin(nodeDef->getNodeID(), 0);
    // The persistent allocator is needed because the value has to outlive the frame. `create`
    // fills the pin's own handle, so the pin refers to the new attribute from here on.
    create(pin->m_attribDataHandle, *net->getPersistentMemoryAllocator());
    QMP_ASSERT(pin->m_attribDataHandle.m_attribData, "out of memory for node %u's control parameter",
               nodeDef->getNodeID());
    pin->m_lastUpdateFrame = kPermanentPin;
}

// The value of the first child updated this frame, copied into pin 0's
// attribute by `copy`.
template <typename Copy>
AttribData* emittedUpdate(NodeDef* nodeDef, Network* net, Copy copy)
{
    // Fetched before the search because it is also the answer when nothing gets copied: the caller
    // then receives the value as it last stood.
    AttribData* result = net->getOutputCPPin(nodeDef->getNodeID(), 0)->m_attribDataHandle.m_attribData;
    const uint32_t frame = net->getCurrentFrameNo();
    for (uint16_t i = 0; i < nodeDef->getNumChildNodes(); ++i)
    {
        const uint16_t child = nodeDef->getChildNodeID(i);
        // With children 0, 1 and 2, of which 1 and 2 were updated this frame, child 0 is skipped,
        // connection 1 supplies the value and child 2 is not looked at.
        if (child == kInvalidNodeID || net->getNodeBin(child)->m_lastFrameUpdate != frame)
            continue;
        // There may be fewer connections than children. A chosen child without a connection of its
        // own index still ends the loop, and the old value stays.
        if (i < nodeDef->getNumInputCPConnections())
        {
            const InputCPConnection* connection = nodeDef->getInputCPConnection(i);
            if (connection->m_sourceNodeID != kInvalidNodeID)
                if (const AttribData* source =
                        net->updateOutputCPAttribute(connection->m_sourceNodeID, connection->m_sourcePinIndex))
                    if (result)
                        copy(source, result);
        }
        break;
    }
    return result;
}

} // namespace

void nodeControlParamBoolInitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataBool>(nodeDef, ATTRIB_SEMANTIC_CP_BOOL);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        // Only bit 0 counts, as in the emitted copy: a stored 3 gives true, a stored 2 gives
        // false.
        AttribDataBool::create(h, a, d && (d->m_value & 1));
    });
}
void nodeControlParamUIntInitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataUInt>(nodeDef, ATTRIB_SEMANTIC_CP_UINT);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        AttribDataUInt::create(h, a, d ? d->m_value : 0u);
    });
}
void nodeControlParamIntInitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataInt>(nodeDef, ATTRIB_SEMANTIC_CP_INT);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        AttribDataInt::create(h, a, d ? d->m_value : 0);
    });
}
void nodeControlParamFloatInitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataFloat>(nodeDef, ATTRIB_SEMANTIC_CP_FLOAT);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        AttribDataFloat::create(h, a, d ? d->m_value : 0.0f);
    });
}
void nodeControlParamVector3InitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataVector3>(nodeDef, ATTRIB_SEMANTIC_CP_VECTOR3);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        AttribDataVector3::create(h, a, d ? d->m_value : QMP::Vector3{});
    });
}
void nodeControlParamVector4InitInstance(NodeDef* nodeDef, Network* net)
{
    const auto* d = defaultOf<AttribDataVector4>(nodeDef, ATTRIB_SEMANTIC_CP_VECTOR4);
    initPin(nodeDef, net, [&](AttribDataHandle& h, QMP::MemoryAllocator& a) {
        // Without a default the value is four zeros, not the identity rotation, although the type
        // is a quaternion.
        AttribDataVector4::create(h, a, d ? d->m_value : QMP::Quat{0, 0, 0, 0});
    });
}

AttribData* nodeControlParamBoolEmittedCPUpdateBool(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        // Both casts rely on the connected pin holding an attribute of this node's own type; the
        // type is not checked here or in emittedUpdate.
        static_cast<AttribDataBool*>(d)->m_value = static_cast<const AttribDataBool*>(s)->m_value & 1;
    });
}
AttribData* nodeControlParamUIntEmittedCPUpdateUInt(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        static_cast<AttribDataUInt*>(d)->m_value = static_cast<const AttribDataUInt*>(s)->m_value;
    });
}
AttribData* nodeControlParamIntEmittedCPUpdateInt(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        static_cast<AttribDataInt*>(d)->m_value = static_cast<const AttribDataInt*>(s)->m_value;
    });
}
AttribData* nodeControlParamFloatEmittedCPUpdateFloat(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        static_cast<AttribDataFloat*>(d)->m_value = static_cast<const AttribDataFloat*>(s)->m_value;
    });
}
AttribData* nodeControlParamVector3EmittedCPUpdateVector3(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        const QMP::Vector3& v = static_cast<const AttribDataVector3*>(s)->m_value;
        static_cast<AttribDataVector3*>(d)->m_value = {v.x, v.y, v.z, 0.0f};
    });
}
AttribData* nodeControlParamVector4EmittedCPUpdateVector4(NodeDef* nodeDef, uint16_t, Network* net)
{
    return emittedUpdate(nodeDef, net, [](const AttribData* s, AttribData* d) {
        static_cast<AttribDataVector4*>(d)->m_value = static_cast<const AttribDataVector4*>(s)->m_value;
    });
}

} // namespace KR
