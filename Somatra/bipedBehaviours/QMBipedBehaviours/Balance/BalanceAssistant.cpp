/*
 * Reads the pelvis's mass and inertia from the physics rig, turns them and the network's blocks
 * into pushes, and applies those to the rigid bodies. The calculation touches no physics object:
 * it returns vectors with flags, and update applies only what is flagged. Orientation and position
 * are separate damped springs, each switched off by a strength of zero. A missing rig, spine or
 * pelvis body ends the step with no push at all, while a missing chest or leg body loses only its
 * own share.
 */
#include "QMBipedBehaviours/Balance/BalanceAssistant.h"
#include "PhysX3/KitConversions.h"

#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include "SR/Body.h"
#include "SR/BodyDef.h"
#include "SR/Character.h"
#include "SR/Limb.h"

#include "PhysicsLayer/PhysicsRig.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

// Expects a unit axis: (1, 2, 3) without (0, 1, 0) leaves (1, 0, 3).
QMP::Vector3 withoutComponent(const QMP::Vector3& v, const QMP::Vector3& unitAxis)
{
    return v - unitAxis * v.dot(unitAxis);
}

// Shortened to `limit` when longer (a limit of 0 or less: no limit).
QMP::Vector3 limited(const QMP::Vector3& v, float limit)
{
    const float length = v.magnitude();
    // The length exceeds a positive limit here, so the division never meets zero. A length of 10
    // with a limit of 4 is scaled by 0.4.
    if (limit > 0.0f && length > limit)
        return v * (limit / length);
    return v;
}

} // namespace

BalanceAssistance computeBalanceAssistance(const BalanceAssistantInputs& inputs,
                                           const BalanceAssistantFeedbackInputs& fb,
                                           const DynamicState& bodyDynamicState, const MyNetworkData& network,
                                           const BalanceAssistantBodyValues& body)
{
    BalanceAssistance out;
    if (inputs.spineTargetTMImportance == 0.0f || inputs.assistanceParametersImportance == 0.0f
        || inputs.balanceAmountImportance == 0.0f)
        return out;
    const BalanceAssistanceParameters& Q = inputs.assistanceParameters;
    const float timeScale = network.timeScale;
    // Written as a negation so that a NaN is turned away along with zero and negative values,
    // before the divisions by its square below.
    if (!(timeScale > 0.0f))
        return out;
    const float a = network.defaultStrength * (Q.scaleWithBalanceAmount != 0.0f ? inputs.balanceAmount : 1.0f);

    // Orientation: the pelvis's up axis toward the target's, damped.
    const float so = a * Q.orientationStrength;
    if (so > 0.0f)
    {
        const QMP::Vector3& t = inputs.spineTargetTM.yAxis;
        const QMP::Vector3& c = fb.pelvisTM.yAxis;
        const QMP::Vector3& w = fb.pelvisPartState.angularVelocity;
        // The cross product's length is the sine of the angle between the two unit axes, and the
        // minus sign turns the pelvis back toward the target. Stiffness so² with damping 2·so is
        // the critically damped pair: a strength of 3 gives 9 and 6.
        QMP::Vector3 alpha = t.cross(c) * (-so * so) - w * (2.0f * so);
        // An acceleration goes with one over time squared, so a time scale of 2 quarters the
        // limit.
        alpha = limited(alpha, Q.maxAngularAcceleration / (timeScale * timeScale));
        // One number stands in for the whole inertia, so the torque stays parallel to the wanted
        // acceleration.
        out.pelvisTorque = alpha * (2.0f * body.pelvisInertiaLength);
        out.torque = true;
    }

    // Position: the centre of mass back over the feet, at the wanted velocity.
    const float sp = a * Q.positionStrength;
    if (sp > 0.0f)
    {
        // The result has slots for two feet, so further legs are ignored.
        const uint32_t numLegs = std::min(network.numLegs, 2u);
        QMP::Vector3 footCentre;
        QMP::Vector3 supportVelocity;
        float supporting = 0.0f;
        for (uint32_t i = 0; i < numLegs; ++i)
        {
            // The centre counts every leg, stepping or not; the support velocity counts only
            // planted feet that are in contact.
            footCentre = footCentre + fb.legEndTMs[i].translation;
            if (!fb.legIsStepping[i] && fb.legEndPartStates[i].inContact)
            {
                supportVelocity = supportVelocity + fb.legEndPartStates[i].pointVelocity;
                supporting += 1.0f;
                out.footSupports[i] = true;
            }
        }
        footCentre = footCentre * (1.0f / (1.0e-10f + float(numLegs)));
        // The tiny term keeps the division finite with no supporting foot, and the velocity then
        // stays zero.
        supportVelocity = supportVelocity * (1.0f / (1.0e-10f + supporting));

        const QMP::Vector3& up = network.upDirection;
        const QMP::Vector3 p = bodyDynamicState.getPosition();
        const QMP::Vector3 v = bodyDynamicState.getVelocity();
        // The error looks ahead: 0.1 off centre and moving away at 0.5 with a time scale of 1
        // counts as 0.1 + 0.15 = 0.25. Dropping the up component leaves height alone.
        const QMP::Vector3 e = withoutComponent((p - footCentre) + (v - supportVelocity) * (0.3f * timeScale), up);
        const QMP::Vector3 ve = withoutComponent(v - Q.desiredVelocity, up);
        QMP::Vector3 alpha = e * (-sp * sp) - ve * (2.0f * sp);
        alpha = limited(alpha, Q.maxLinearAcceleration * network.lengthScale / (timeScale * timeScale));
        // The two shares below add up to F: a mass of 10 and an acceleration of 2 give F = 10, so
        // 6 on the pelvis and 4 on the chest.
        const QMP::Vector3 F = alpha * (body.pelvisMass * 0.5f);
        out.pelvisForce = F * 0.6f;
        out.chestForce = F * 0.4f;
        out.force = true;

        // Only a supporting foot can take the push back: with none (a body
        // in the air, or held up by its hand) the push still comes, limited
        // as ever, with nothing taking it back.
        const bool react = Q.reactThroughFeet && supporting > 0.5f && numLegs > 0;
        // Covers both slots, since the flags set while counting must be cleared again when the
        // feet are not to react.
        for (uint32_t i = 0; i < 2; ++i)
        {
            out.footSupports[i] = react && out.footSupports[i];
            // With two feet each gets a quarter of F, reversed. The update may apply this to two
            // parts of a leg, and then the feet together balance F in full.
            if (out.footSupports[i])
                out.footForces[i] = F * (-0.5f / supporting);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------
// Module entry point

namespace {

// Null when the part has no actor or its actor is not a rigid body, so callers must check.
platform::physics::RigidBody* rigidBodyOf(const SR::Body& body, int32_t part)
{
    platform::physics::RigidActor* actor = body.getPhysicsRigPartActor(part);
    return actor && actor->isRigidBody() ? static_cast<platform::physics::RigidBody*>(actor) : nullptr;
}

bool finite(const QMP::Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A non-finite push (from a body state gone bad) is skipped here rather
// than handed to the physics layer, which would refuse it every step.
void push(platform::physics::RigidBody* rigid, const QMP::Vector3& force)
{
    if (rigid && finite(force))
        rigid->addForce(KR::toKit(force), platform::physics::ForceMode::Force, true);
}

} // namespace

void BalanceAssistant::update(float, KR::InstanceDebugInterface*)
{
    // These casts are unchecked: the module must be owned by a body frame, and that by the
    // network.
    const BodyFrame* frame = static_cast<const BodyFrame*>(m_owner);
    const MyNetwork* root = static_cast<const MyNetwork*>(frame->getOwner());
    const MyNetworkData& network = *root->data();
    const SR::Character* character = root->getCharacter();
    const SR::Body* body = character ? character->getBody() : nullptr;
    const KR::PhysicsRig* rig = body ? body->getPhysicsRig() : nullptr;
    if (!rig || network.numSpines == 0)
        return;

    // The rig must have the spine's root and end parts; without them there is
    // nothing to push.
    const SR::Limb* spine = body->getLimb(network.firstSpineLimbIndex);
    const SR::LimbDef* spineDef = spine ? spine->getDefinition() : nullptr;
    if (!spineDef)
        return;
    const int32_t pelvisPart = int32_t(spineDef->m_rootIndex);
    const int32_t chestPart = int32_t(spineDef->m_endIndex);
    const KR::PhysicsRig::Part* pelvis = rig->getPart(pelvisPart);
    platform::physics::RigidBody* pelvisBody = rigidBodyOf(*body, pelvisPart);
    // The chest needs only a part here, because push skips a null body; the pelvis needs its body
    // for the inertia read next.
    if (!pelvis || !pelvisBody || !rig->getPart(chestPart))
        return;

    BalanceAssistantBodyValues values;
    values.pelvisMass = pelvis->getMass();
    // The length of the diagonal: (0.1, 0.2, 0.2) gives 0.3.
    const platform::physics::Vec3 inertia = pelvisBody->massSpaceInertia();
    values.pelvisInertiaLength = inertia.length();

    const BalanceAssistance out =
        computeBalanceAssistance(*block<kBlockInputs>(), *block<kBlockFeedbackInputs>(),
                                 frame->block<kBlockFeedbackInputs>()->bodyDynamicState, network, values);
    // push handles forces only, so the torque gets its own finite check.
    if (out.torque && finite(out.pelvisTorque))
        pelvisBody->addTorque(KR::toKit(out.pelvisTorque), platform::physics::ForceMode::Force, true);
    if (out.force)
    {
        push(pelvisBody, out.pelvisForce);
        push(rigidBodyOf(*body, chestPart), out.chestForce);
    }
    // A flag is set only for a leg the network has, so the limb lookup below is not made for an
    // absent one.
    for (uint32_t i = 0; i < 2; ++i)
    {
        if (!out.footSupports[i])
            continue;
        const SR::Limb* leg = body->getLimb(network.firstLegLimbIndex + int32_t(i));
        const SR::LimbDef* legDef = leg ? leg->getDefinition() : nullptr;
        if (!legDef)
            continue;
        const int32_t end = int32_t(legDef->m_endIndex);
        push(rigidBodyOf(*body, end), out.footForces[i]);
        // The part before the end gets the same force again, not a split of it, which doubles this
        // leg's share.
        if (legDef->pushesPartBeforeEnd())
            push(rigidBodyOf(*body, end - 1), out.footForces[i]);
    }
}

} // namespace QMBipedBehaviours
