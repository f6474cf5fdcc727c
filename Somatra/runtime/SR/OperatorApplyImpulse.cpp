#include "SR/OperatorApplyImpulse.h"

#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"

namespace SR {

bool AttribDataOperatorApplyImpulseDef::locate(KR::AttribData* attrib, uint32_t size)
{
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

bool isImpulseWanted(const AttribDataOperatorApplyImpulseDef& def, const KR::PhysicsRig* rig, float dt,
                     float& ioPartMagnitude, float& ioBodyMagnitude)
{
    if (def.m_scaleByTimeStep)
    {
        ioPartMagnitude *= dt;
        ioBodyMagnitude *= dt;
    }
    if (ioPartMagnitude == 0.0f && ioBodyMagnitude == 0.0f)
        return false;
    return rig && rig->getRefCount() > 0;
}

void deliverImpulse(KR::PhysicsRig& rig, const AttribDataOperatorApplyImpulseDef& def, const ApplyImpulseInputs& in)
{
    QMP::Vector3 direction(in.direction.x, in.direction.y, in.direction.z, 0.0f);
    const float length = direction.magnitude();
    direction = length < 1.1754944e-38f ? QMP::Vector3() : direction * (1.0f / length);
    rig.receiveImpulse(in.part, in.position, direction, in.partMagnitude, in.partTorqueMultiplier,
                       in.partMassExponent, in.bodyMagnitude, in.bodyAngularMultiplier, in.bodyLinearMultiplier,
                       in.bodyMassExponent, def.m_positionInWorld != 0, def.m_directionInWorld != 0,
                       def.m_impulseMode == 1);
}

KR::AttribData* nodeOperatorApplyImpulseOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex, KR::Network* net)
{
    using namespace operators;
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* out = ensureOutput(net, nodeID, 0, PinType::Int);
    net->getOutputCPPin(nodeID, 0)->m_lastUpdateFrame = net->getCurrentFrameNo();
    (void)pinIndex; // one pin

    const auto* def = getDef<AttribDataOperatorApplyImpulseDef>(nodeDef, kAttribTypeOperatorApplyImpulseDef);
    if (!def)
        return out;
    ApplyImpulseInputs in;
    in.partMagnitude = readFloat(nodeDef, net, 1, 0.0f);
    in.bodyMagnitude = readFloat(nodeDef, net, 4, 0.0f);
    KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    if (!isImpulseWanted(*def, rig, net->getPreviousUpdateTime(), in.partMagnitude, in.bodyMagnitude))
        return out;
    in.partTorqueMultiplier = readFloat(nodeDef, net, 2, def->m_partTorqueMultiplier);
    in.partMassExponent = readFloat(nodeDef, net, 3, def->m_partMassExponent);
    in.bodyLinearMultiplier = readFloat(nodeDef, net, 5, def->m_bodyLinearMultiplier);
    in.bodyAngularMultiplier = readFloat(nodeDef, net, 6, def->m_bodyAngularMultiplier);
    in.bodyMassExponent = readFloat(nodeDef, net, 7, def->m_bodyMassExponent);
    in.part = readInt(nodeDef, net, 0, -1);
    in.direction = readVector3(nodeDef, net, 8);
    in.position = readVector3(nodeDef, net, 9);
    deliverImpulse(*rig, *def, in);
    return out;
}

} // namespace SR
