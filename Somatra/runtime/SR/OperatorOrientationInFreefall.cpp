/*
 * Blends a value through start, middle and end phases while a body is in free fall, and fades an
 * input vector in and out with the middle phase. Each update advances a timer kept in the node's
 * state, which returns to zero on contact, and computes both outputs from it. Either end of the
 * blend can be driven by the time fallen or by a predicted time to impact. Init must have added
 * the state; without it, the definition or the body, default outputs are published.
 */
#include "SR/OperatorOrientationInFreefall.h"

#include "SR/Body.h"
#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"

#include <cmath>

namespace SR {

namespace {

// 1 - ratio clamped to [0, 1]; a ratio that is not a number weighs 0.
float weightOf(float numerator, float denominator)
{
    // A zero duration turns the fade into a step: a positive numerator gives infinity and weight
    // 0, a negative one weight 1, and 0 / 0 is caught below.
    const float ratio = numerator / denominator;
    if (std::isnan(ratio))
        return 0.0f;
    const float w = 1.0f - ratio;
    return w < 0.0f ? 0.0f : (w > 1.0f ? 1.0f : w);
}

AttribDataOperatorOrientationInFreefallState* findState(const KR::NodeDef* nodeDef, KR::Network* net)
{
    KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE,
                                                             nodeDef->getNodeID(), KR::kAnyTarget, KR::kAnyFrame,
                                                             KR::kAnySet);
    return entry ? static_cast<AttribDataOperatorOrientationInFreefallState*>(entry->m_attribDataHandle.m_attribData)
                 : nullptr;
}

} // namespace

bool AttribDataOperatorOrientationInFreefallDef::locate(KR::AttribData* attrib, uint32_t size)
{
    // Tested before the base class relocates anything, so a short record is refused first.
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

bool AttribDataOperatorOrientationInFreefallState::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

// A single limb in contact restarts the count, and a time of 0 makes computeFreefallOutputs return
// its defaults.
float advanceFreefallTime(float timeInFreefall, const Body& body, float dt)
{
    return body.m_anyLimbInContact ? 0.0f : timeInFreefall + dt;
}

FreefallOutputs computeFreefallOutputs(const AttribDataOperatorOrientationInFreefallDef& def, float t,
                                       const QMP::Vector3* orientation, const float* timeToImpact)
{
    FreefallOutputs out;
    // Written as a negation so that a time that is not a number also gives the defaults.
    if (!(t > 0.0f))
        return out;
    // A missing or tiny time to impact counts as an impact endlessly far off. With positive
    // durations, an impact-driven start then keeps weight 1 and an impact-driven end weight 0.
    const float g = timeToImpact && *timeToImpact > 1.0e-4f ? *timeToImpact : 3.4028235e38f;
    // Negative before the start phase begins to fade, then growing. With start time 0.5, duration
    // 1 and t = 1 it is 0.5, so w1 is 0.5.
    const float x1 = def.m_startByImpactTime ? def.m_startTime - g : t - def.m_startTime;
    const float w1 = weightOf(x1, def.m_startDuration);
    // Counts down to the end phase: w2 reaches 1 when this gets to zero. With end time 3, duration
    // 1 and t = 1 it is 2, so w2 is 0.
    const float x2 = def.m_endByImpactTime ? g - def.m_endTime : def.m_endTime - t;
    const float w2 = weightOf(x2, def.m_endDuration);
    // The middle takes what the other two leave, so the three weights add up to 1. In the example
    // m is 0.5, and start value 0 with middle value 1 gives 0.5.
    const float m = 1.0f - w1 - w2;
    out.value = w1 * def.m_startValue + m * def.m_middleValue + w2 * def.m_endValue;
    if (orientation)
        out.vector = QMP::Vector3(orientation->x * m, orientation->y * m, orientation->z * m, 0.0f);
    return out;
}

void nodeOperatorOrientationInFreefallInitInstance(KR::NodeDef* nodeDef, KR::Network* net)
{
    KR::AttribDataHandle handle;
    KR::createAttrib(handle, *net->getPersistentMemoryAllocator(),
                     {sizeof(AttribDataOperatorOrientationInFreefallState), 16},
                     kAttribTypeOperatorOrientationInFreefallState, 1);
    QMP_ASSERT(handle.m_attribData, "out of memory for the freefall state");
    // The first update adds to this time, so it must start from a known zero.
    static_cast<AttribDataOperatorOrientationInFreefallState*>(handle.m_attribData)->m_timeInFreefall = 0.0f;
    net->addAttribData({nodeDef->getNodeID(), KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet,
                        KR::kValidAllFrames},
                       handle, 0xFFFF);
}

KR::AttribData* nodeOperatorOrientationInFreefallOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex,
                                                                KR::Network* net)
{
    using namespace operators;
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* pins[2] = {ensureOutput(net, nodeID, 0, PinType::Vector3),
                               ensureOutput(net, nodeID, 1, PinType::Float)};
    const bool vectorConnected = isInputConnected(nodeDef, 0);
    const QMP::Vector3 vector = readVector3(nodeDef, net, 0);
    // The attribute pointer is kept because an unconnected input must be told apart from a time of
    // 0.
    const KR::AttribData* impactAttrib = readInput(nodeDef, net, 1);
    float timeToImpact = impactAttrib ? static_cast<const KR::AttribDataFloat*>(impactAttrib)->m_value : 0.0f;

    FreefallOutputs out;
    const auto* def =
        getDef<AttribDataOperatorOrientationInFreefallDef>(nodeDef, kAttribTypeOperatorOrientationInFreefallDef);
    AttribDataOperatorOrientationInFreefallState* state = findState(nodeDef, net);
    const KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    const Body* body = rig ? static_cast<const Body*>(rig->m_owner) : nullptr;
    if (def && state && body)
    {
        // The timer moves before the outputs are computed, so the first update without contact
        // already counts its own step.
        state->m_timeInFreefall = advanceFreefallTime(state->m_timeInFreefall, *body, net->getPreviousUpdateTime());
        out = computeFreefallOutputs(*def, state->m_timeInFreefall, vectorConnected ? &vector : nullptr,
                                     impactAttrib ? &timeToImpact : nullptr);
    }
    setVector3(pins[0], out.vector);
    setFloat(pins[1], out.value);
    const uint32_t frame = net->getCurrentFrameNo();
    net->getOutputCPPin(nodeID, 0)->m_lastUpdateFrame = frame;
    net->getOutputCPPin(nodeID, 1)->m_lastUpdateFrame = frame;
    return pins[pinIndex < 2 ? pinIndex : 0];
}

} // namespace SR
