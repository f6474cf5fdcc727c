/*
 * Turns impulse and force inputs into pushes on the parts of a physics rig. The update gathers the
 * body, the network data and the physics access; applyImpulses then handles the two aimed
 * requests, the pelvis, chest and whole-body impulses, and last the same three as forces. An
 * input's importance is a switch: above zero the input acts in full, and it is not scaled by the
 * importance. All pushes go through PartPusher, which drops those on missing or static parts, so
 * pelvis and chest may be null.
 */
#include "QMBipedBehaviours/Hazard/HazardLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Hazard/HazardBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/Body.h"
#include "SR/Character.h"
#include "SR/Limb.h"
#include "SR/RigPhysicsAccess.h"

#include "PhysicsLayer/PhysicsRig.h"

#include "platform/physics/Actor.h"
#include "platform/physics/RigidBody.h"

namespace QMBipedBehaviours {

namespace {

namespace pp = platform::physics;
using Part = KR::PhysicsRig::Part;

// Pushes onto rig parts through the physics access, skipping parts whose
// actor is not a rigid body (no actor, or static).
struct PartPusher
{
    const SR::RigPhysicsAccess& access;

    // Kinematic bodies pass this test, since only a missing actor or a static one is refused.
    bool movable(const Part* part) const
    {
        if (!part)
            return false;
        const pp::RigidActor* actor = access.getPartActor(*part);
        return actor && actor->kind() != pp::ActorKind::Static;
    }
    void force(Part* part, const QMP::Vector3& f, pp::ForceMode mode) const
    {
        if (movable(part))
            access.addPartForce(*part, f, mode);
    }
    void torque(Part* part, const QMP::Vector3& t, pp::ForceMode mode) const
    {
        if (movable(part))
            access.addPartTorque(*part, t, mode);
    }
    // A force at a world point: the force itself and its moment about the
    // part's centre of mass.
    void forceAtPosition(Part* part, const QMP::Vector3& f, const QMP::Vector3& at, pp::ForceMode mode) const
    {
        if (!movable(part))
            return;
        access.addPartForce(*part, f, mode);
        // The moment is the arm from the centre of mass crossed with the force: an arm of (2, 0,
        // 0) and a force of (0, 3, 0) give (0, 0, 6). A push at the centre itself gives none.
        access.addPartTorque(*part, (at - part->getCOMPosition()).cross(f), mode);
    }
    // A linear and angular load spread over the whole rig by part mass,
    // about the rig's centre of mass.
    void spreadOverRig(KR::PhysicsRig* rig, const ForceRecord& load, float totalMass, pp::ForceMode mode) const
    {
        // The negated comparison also stops a NaN mass, and a zero mass never reaches the division
        // below.
        if (!rig || rig->getNumParts() == 0 || !(totalMass > 0.0f))
            return;
        const QMP::Vector3 c = rig->calculateCOMPosition();
        for (uint32_t j = 0; j < rig->getNumParts(); ++j)
        {
            Part* part = rig->getPart(int32_t(j));
            if (!part)
                continue;
            // A part of mass 10 in a total of 80 takes 1/8 of the load. The shares add up to 1
            // only when totalMass equals the summed mass of the rig's parts.
            const float f = part->getMass() / totalMass;
            const QMP::Vector3 r = part->getCOMPosition() - c;
            // The cross product adds the push that swings the part around the rig's centre. Since
            // the share grows with the part's mass, the resulting velocity change does not depend
            // on how heavy the part is.
            force(part, (load.linear + load.angular.cross(r)) * f, mode);
            torque(part, load.angular * f, mode);
        }
    }
};

// The indices choose the target: a negative limbIndex means the whole rig, a negative partIndex
// the whole limb, otherwise one part. The position, the two world-space flags and the angular
// multiplier are read for a single part only.
void applyRequest(const ImpulseRequest& R, SR::Body& body, float totalMass, const PartPusher& push)
{
    // The direction is not normalised, so its length scales the push as well.
    QMP::Vector3 J = R.direction * R.magnitude;
    QMP::Vector3 P = R.position;

    if (R.limbIndex < 0)
    {
        KR::PhysicsRig* rig = body.getPhysicsRig();
        if (!rig || (!R.applyAtPosition && !(totalMass > 0.0f)))
            return;
        for (uint32_t j = 0; j < rig->getNumParts(); ++j)
        {
            Part* part = rig->getPart(int32_t(j));
            if (!part)
                continue;
            // For a whole rig, applyAtPosition selects the kind of push, not a point. With it,
            // each part's velocity changes by J whatever its mass. Without it, J is shared out: a
            // J of 40 on a total of 80 gives a part of mass 10 an impulse of 5, a change of 0.5
            // for it as for the others.
            if (R.applyAtPosition)
                push.force(part, J, pp::ForceMode::VelocityChange);
            else
                push.force(part, J * (part->getMass() / totalMass), pp::ForceMode::Impulse);
        }
        return;
    }

    // A limb or part the body does not have is no target at all.
    SR::Limb* limb = body.getLimb(R.limbIndex);
    if (!limb)
        return;

    if (R.partIndex < 0)
    {
        const float limbMass = limb->getMass();
        if (!R.applyAtPosition && !(limbMass > 0.0f))
            return;
        for (uint32_t i = 0; i < limb->getNumPartsInChain(); ++i)
        {
            Part* part = limb->getPart(i);
            if (!part)
                continue;
            // The same choice as for the whole rig, but shared by the limb's own mass, so the full
            // J lands on this limb.
            if (R.applyAtPosition)
                push.force(part, J, pp::ForceMode::VelocityChange);
            else
                push.force(part, J * (part->getMass() / limbMass), pp::ForceMode::Impulse);
        }
        return;
    }

    // The index is not negative at this point, so the cast keeps its value and one comparison
    // covers the range.
    if (uint32_t(R.partIndex) >= limb->getNumPartsInChain())
        return;
    Part* part = limb->getPart(uint32_t(R.partIndex));
    if (!part)
        return;
    const QMP::Matrix34 T = part->getTransform();
    // A local position needs the full transform, rotation and translation; the impulse is a
    // direction and is only rotated.
    if (!R.positionInWorldSpace)
        T.transformVector(P);
    if (!R.directionInWorldSpace)
        T.rotateVector(J);
    if (R.applyAtPosition)
    {
        push.forceAtPosition(part, J, P, pp::ForceMode::Impulse);
        if (R.angularMultiplier != 1.0f)
        {
            // A couple that scales the turn by the multiplier and leaves the
            // push alone.
            const QMP::Vector3 c = part->getCOMPosition();
            // The point 2P - c has twice the arm of P, so e there adds (multiplier - 1) times the
            // moment, and the opposite push at c cancels the force without a moment. A multiplier
            // of 3 gives e = 1 and a turn of 1 + 2 = 3; a multiplier of 0 gives e = -0.5 and a
            // turn of 1 - 1 = 0.
            const float e = (R.angularMultiplier - 1.0f) * 0.5f;
            push.forceAtPosition(part, J * e, P * 2.0f - c, pp::ForceMode::Impulse);
            push.forceAtPosition(part, J * -e, c, pp::ForceMode::Impulse);
        }
    }
    else
    {
        const QMP::Vector3 c = part->getCOMPosition();
        push.force(part, J, pp::ForceMode::Impulse);
        // Scales the moment directly, reaching the same total push and turn as the couple in the
        // branch above.
        push.torque(part, (P - c).cross(J) * R.angularMultiplier, pp::ForceMode::Impulse);
    }
}

} // namespace

void applyImpulses(const ApplyImpulseInputs& in, SR::Body& body, const MyNetworkData& network,
                   const SR::RigPhysicsAccess& access)
{
    const PartPusher push{access};
    const float totalMass = network.totalMass;

    for (uint32_t k = 0; k < 2; ++k)
        if (in.impulsesImportance[k] > 0.0f)
            applyRequest(in.impulses[k], body, totalMass, push);

    // The pelvis is the spine's first part, the chest its last.
    Part* pelvis = nullptr;
    Part* chest = nullptr;
    // Only the first spine is used. Testing n > 0 keeps n - 1 from wrapping around, and in a spine
    // of one part pelvis and chest are the same part, which then takes both loads.
    if (network.numSpines > 0)
        if (SR::Limb* spine = body.getLimb(network.spineLimbIndices[0]))
            if (const uint32_t n = spine->getNumPartsInChain(); n > 0)
            {
                pelvis = spine->getPart(0);
                chest = spine->getPart(n - 1);
            }

    // The linear load is applied without a point, so it adds no moment; the turn comes from the
    // angular load alone.
    if (in.pelvisImpulseImportance > 0.0f)
    {
        push.force(pelvis, in.pelvisImpulse.linear, pp::ForceMode::Impulse);
        push.torque(pelvis, in.pelvisImpulse.angular, pp::ForceMode::Impulse);
    }
    if (in.chestImpulseImportance > 0.0f)
    {
        push.force(chest, in.chestImpulse.linear, pp::ForceMode::Impulse);
        push.torque(chest, in.chestImpulse.angular, pp::ForceMode::Impulse);
    }
    // The whole-body impulse acts as the whole-body force does, spread by
    // part mass about the rig's centre of mass, at once instead of over the
    // step.
    if (in.bodyImpulseImportance > 0.0f)
        push.spreadOverRig(body.getPhysicsRig(), in.bodyImpulse, totalMass, pp::ForceMode::Impulse);

    // Force mode acts over the step: 600 during a step of 1/60 s changes momentum by 10, where the
    // same value as an impulse would change it by 600.
    if (in.pelvisForceImportance > 0.0f)
    {
        push.force(pelvis, in.pelvisForce.linear, pp::ForceMode::Force);
        push.torque(pelvis, in.pelvisForce.angular, pp::ForceMode::Force);
    }
    if (in.chestForceImportance > 0.0f)
    {
        push.force(chest, in.chestForce.linear, pp::ForceMode::Force);
        push.torque(chest, in.chestForce.angular, pp::ForceMode::Force);
    }
    if (in.bodyForceImportance > 0.0f)
        push.spreadOverRig(body.getPhysicsRig(), in.bodyForce, totalMass, pp::ForceMode::Force);
}

// The owner is cast straight to the network, so this module must sit directly under the root. When
// the body, the access or the network data is missing, the step's inputs have no effect and are
// not kept for later.
void ApplyImpulse::update(float, KR::InstanceDebugInterface*)
{
    const MyNetwork* root = static_cast<const MyNetwork*>(m_owner);
    const SR::Character* character = root->getCharacter();
    SR::Body* body = character ? character->getBody() : nullptr;
    const SR::RigPhysicsAccess* access = SR::getRigPhysicsAccess();
    if (body && access && root->data())
        applyImpulses(*block<kBlockInputs>(), *body, *root->data(), *access);
}

} // namespace QMBipedBehaviours
