/*
 * Keeps a six-axis joint between one rig part and a world object alive across frames, with its
 * pointer held in a per-node state in persistent memory. Each output update finds or creates that
 * state, drops a joint pointer that has gone stale, reads the input pins and hands over to
 * updatePhysicalConstraint. That step releases a joint that no longer matches the inputs, creates
 * or moves the wanted one, and enters it in the rig's joint map again. The order matters: a stale
 * pointer must be forgotten before anything could release it. Deleting the node instance releases
 * whatever joint is left.
 */
#include "SR/OperatorPhysicalConstraint.h"
#include "PhysX3/KitConversions.h"

#include "SR/Body.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"
#include "SR/internal/OperatorPins.h"

#include "KR/AttribSemantics.h"
#include "Nodes/NodeShare.h"
#include "PhysicsLayer/PhysicsLayer.h"
#include "PhysicsLayer/PhysicsRig.h"
#include "PhysicsLayer/PhysicsRigDef.h"
#include "QMP/Quat.h"

#include "platform/physics/Joints.h"
#include "platform/physics/RigidBody.h"

#include <cmath>

namespace SR {

namespace {

namespace pp = platform::physics;

// The state is made on the first update that needs it, so this node has no init function. It comes
// from the persistent allocator because the joint pointer must survive from one frame to the next.
AttribDataOperatorPhysicalConstraintState* findOrCreateState(const KR::NodeDef* nodeDef, KR::Network* net)
{
    const uint16_t nodeID = nodeDef->getNodeID();
    if (KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, nodeID,
                                                                  KR::kAnyTarget, KR::kAnyFrame, KR::kAnySet))
        return static_cast<AttribDataOperatorPhysicalConstraintState*>(entry->m_attribDataHandle.m_attribData);
    KR::AttribDataHandle handle;
    KR::createAttrib(handle, *net->getPersistentMemoryAllocator(),
                     {sizeof(AttribDataOperatorPhysicalConstraintState), 16},
                     kAttribTypeOperatorPhysicalConstraintState, 1);
    QMP_ASSERT(handle.m_attribData, "out of memory for the physical constraint state");
    auto* state = static_cast<AttribDataOperatorPhysicalConstraintState*>(handle.m_attribData);
    // All three fields are set by hand before the state is published, since the first update
    // already tests m_joint.
    state->m_joint = nullptr;
    state->m_partIndex = -1;
    state->m_rig = nullptr;
    net->addAttribData({nodeID, KR::kAnyTarget, KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE, KR::kAnySet,
                        KR::kValidAllFrames},
                       handle, 0xFFFF);
    return state;
}

// Looks up without creating, so that deleting a node that never updated allocates nothing.
AttribDataOperatorPhysicalConstraintState* findState(const KR::NodeDef* nodeDef, KR::Network* net)
{
    KR::NodeBinEntry* entry = net->getAttribDataNodeBinEntry(KR::ATTRIB_SEMANTIC_NODE_SPECIFIC_STATE,
                                                             nodeDef->getNodeID(), KR::kAnyTarget, KR::kAnyFrame,
                                                             KR::kAnySet);
    return entry ? static_cast<AttribDataOperatorPhysicalConstraintState*>(entry->m_attribDataHandle.m_attribData)
                 : nullptr;
}

} // namespace

bool AttribDataOperatorPhysicalConstraintDef::locate(KR::AttribData* attrib, uint32_t size)
{
    // The size is checked before the base locate touches the data; a block larger than the 28
    // stored bytes is accepted.
    if (!attrib || size < kStoredSize)
        return false;
    return KR::AttribData::locate(attrib, size);
}

// The vector's length is the angle and its direction the axis. For (0, 0, 1.5708) the angle is
// 1.5708 and s is 0.7071 / 1.5708 = 0.4502, which gives (0, 0, 0.7071, 0.7071), a quarter turn
// about Z.
QMP::Quat rotationVectorToQuat(const QMP::Vector3& v)
{
    const float angle = v.magnitude();
    // Without this a zero vector would divide 0 by 0 in the next step.
    if (angle < 1.1920929e-7f)
        return QMP::Quat::identity();
    const float s = std::sin(angle * 0.5f) / angle;
    return {v.x * s, v.y * s, v.z * s, std::cos(angle * 0.5f)};
}

// m_partIndex and m_rig keep their old values; they are only read while m_joint is set.
void forgetPhysicalConstraintJoint(AttribDataOperatorPhysicalConstraintState& state)
{
    state.m_joint = nullptr;
}

void releasePhysicalConstraintJoint(AttribDataOperatorPhysicalConstraintState& state)
{
    // With no joint held this does nothing, so a second call in a row is harmless. The release
    // itself does not depend on the rig access being present.
    if (state.m_joint)
    {
        // Out of the map first, so that the rig's sweep never releases it again.
        if (state.m_rig)
            if (const RigPhysicsAccess* access = getRigPhysicsAccess())
                access->removeJointFromMap(*state.m_rig, state.m_joint);
        state.m_joint->release();
    }
    state.m_joint = nullptr;
}

namespace {

// A part may lie in the chains of several limbs, and each of those limbs is marked. Limbs already
// flagged are skipped, because the flag is only ever raised here.
void markLimbsHoldingPart(Body& body, uint32_t partIndex)
{
    for (uint32_t i = 0; i < body.getNumLimbs(); ++i)
    {
        Limb* limb = body.getLimb(int32_t(i));
        if (!limb || limb->m_endFlag)
            continue;
        for (uint32_t k = 0; k < limb->getNumPartsInChain(); ++k)
            if (limb->getPhysicsRigPartIndex(k) == partIndex)
            {
                limb->m_endFlag = true;
                break;
            }
    }
}

} // namespace

void updatePhysicalConstraint(AttribDataOperatorPhysicalConstraintState& state,
                              const AttribDataOperatorPhysicalConstraintDef& def, KR::PhysicsRig& rig,
                              const PhysicalConstraintInputs& in)
{
    const RigPhysicsAccess* access = getRigPhysicsAccess();
    const uint32_t partCount = rig.getDef() ? rig.getNumParts() : 0;
    // The sign is tested before the cast, as -1 would turn into a huge unsigned index. A rig
    // without a definition counts as having 0 parts, so every index fails; with 20 parts, 0 to 19
    // pass.
    const bool valid = in.active && in.partIndex >= 0 && uint32_t(in.partIndex) < partCount;

    if (state.m_joint)
    {
        // A joint is tied to its two actors, so another part, rig or object means a new joint.
        // Changed positions or rotations do not; they are moved in place further down.
        bool keep = valid && in.partIndex == state.m_partIndex && state.m_rig == &rig;
        if (keep)
        {
            pp::RigidActor* actor0 = nullptr;
            pp::RigidActor* actor1 = nullptr;
            state.m_joint->actors(actor0, actor1);
            // The object was passed as the first actor at creation, so actor 0 is the one to
            // compare. A null object matches only a joint made to the world.
            keep = actor0 == in.object;
        }
        if (!keep)
            releasePhysicalConstraintJoint(state);
    }

    if (valid && access)
    {
        KR::PhysicsRig::Part* part = rig.getPart(in.partIndex);
        const pp::Transform frame0 = KR::toKit(rotationVectorToQuat(in.objectRotation), in.objectPosition);
        const pp::Transform frame1 = KR::toKit(rotationVectorToQuat(in.partRotation), in.partPosition);
        if (part)
        {
            // Scaled from the base inertia and not from the current one, so repeated updates do
            // not compound: base 2 with scale 3 gives 6 on every step.
            access->setPartInertia(*part, access->getPartBaseInertia(*part) * def.m_inertiaScale);
            // The kind is checked before the cast below, since only a dynamic actor may be treated
            // as a RigidBody here. A mass of 10 with factor 0.25 adds 2.5 to the part.
            if (in.objectMassFactor > 0.0f && in.object && in.object->kind() == pp::ActorKind::Dynamic)
            {
                const auto* body = static_cast<const pp::RigidBody*>(in.object);
                const pp::Vec3 com = body->cMassLocalPose().p;
                access->setPartExtraMass(*part, body->mass() * in.objectMassFactor, {com.x, com.y, com.z, 0.0f});
            }
        }
        if (state.m_joint)
        {
            state.m_joint->setLocalPose(0, frame0);
            state.m_joint->setLocalPose(1, frame1);
        }
        else if (pp::RigidActor* partActor = part ? access->getPartActor(*part) : nullptr)
        {
            // When no joint comes back the state stays empty, and the next valid update tries
            // again.
            pp::D6Joint* joint = access->createD6Joint(in.object, frame0, partActor, frame1);
            if (joint)
            {
                // A new joint starts with its axes locked, so only the free ones need a call. The
                // locks are applied at creation only; a joint that is kept just gets new poses.
                for (uint8_t axis = 0; axis < 6; ++axis)
                    if (!def.m_lockedAxes[axis])
                        joint->setMotion(pp::D6Axis(axis), pp::D6Motion::Free);
                state.m_joint = joint;
                state.m_partIndex = in.partIndex;
                state.m_rig = &rig;
            }
        }
    }

    if (state.m_joint && access)
    {
        // Needed on every update and not just at creation, because the rig's sweep releases a
        // joint that was not entered again. The joint here always belongs to this rig, as one from
        // another rig was released above.
        access->addJointToMap(rig, state.m_joint);
        // A limb holding the constrained part counts as held at its end,
        // until the body's next post-step clears the flag.
        if (Body* body = static_cast<Body*>(rig.m_owner))
            markLimbsHoldingPart(*body, uint32_t(state.m_partIndex));
    }
}

KR::AttribData* nodeOperatorPhysicalConstraintOutputCPUpdate(KR::NodeDef* nodeDef, uint16_t pinIndex,
                                                             KR::Network* net)
{
    using namespace operators;
    const uint16_t nodeID = nodeDef->getNodeID();
    KR::AttribData* out = ensureOutput(net, nodeID, 0, PinType::Int);
    AttribDataOperatorPhysicalConstraintState* state = findOrCreateState(nodeDef, net);
    KR::OutputCPPin* pin = net->getOutputCPPin(nodeID, pinIndex < 1 ? pinIndex : 0);
    // In frame 42 a stamp of 41 or 42 keeps the joint, the latter for a second update in the same
    // frame. A stamp of 40 means frame 41 was missed.
    const uint32_t frame = net->getCurrentFrameNo();

    // A frame without an update left the joint out of the rig's map for one
    // sweep, which released it: the pointer is stale and only forgotten.
    if (pin->m_lastUpdateFrame != frame - 1 && pin->m_lastUpdateFrame != frame)
        forgetPhysicalConstraintJoint(*state);

    KR::PhysicsRig* rig = KR::getPhysicsRig(net);
    if (!rig)
    {
        // The frame stamp is left alone on this path; with the joint gone there is nothing it has
        // to vouch for.
        releasePhysicalConstraintJoint(*state);
        return out;
    }
    pin->m_lastUpdateFrame = frame;
    const auto* def = getDef<AttribDataOperatorPhysicalConstraintDef>(nodeDef, kAttribTypeOperatorPhysicalConstraintDef);
    PhysicalConstraintInputs in;
    // An unconnected pin leaves the default, which is active.
    if (isInputConnected(nodeDef, 0))
        in.active = readBool(nodeDef, net, 0, true);
    in.partIndex = readInt(nodeDef, net, 1, 0);
    in.partPosition = readVector3(nodeDef, net, 2);
    in.partRotation = readVector3(nodeDef, net, 3);
    in.object = static_cast<platform::physics::RigidActor*>(readObjectPointer(nodeDef, net, 4));
    in.objectPosition = readVector3(nodeDef, net, 5);
    in.objectRotation = readVector3(nodeDef, net, 6);
    in.objectMassFactor = readFloat(nodeDef, net, 7, 0.0f);
    // Without a definition the constraint becomes inactive, so the normal path drops an existing
    // joint. The empty definition below only fills the reference; its values are not read for an
    // inactive constraint.
    if (!def)
        in.active = false;
    static const AttribDataOperatorPhysicalConstraintDef kNoDef{};
    updatePhysicalConstraint(*state, def ? *def : kNoDef, *rig, in);
    return out;
}

void nodeOperatorPhysicalConstraintOutputDeleteInstance(const KR::NodeDef* nodeDef, KR::Network* net,
                                                        uint16_t requestingNodeID)
{
    // Done before the instance's data is deleted, because the state holds this node's pointer to
    // the joint.
    if (AttribDataOperatorPhysicalConstraintState* state = findState(nodeDef, net))
        releasePhysicalConstraintJoint(*state);
    KR::nodeShareDeleteInstanceNoChildren(nodeDef, net, requestingNodeID);
}

} // namespace SR
