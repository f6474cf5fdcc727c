#pragma once

// QMBipedBehaviours::LimbControl: what the network asks of one limb this
// step, blended across modules by the priority and average junction rules.
// Its three arithmetic operators are what both rules use: the scaled copy
// writes 0 into the vectors' fourth components, the in-place operations leave
// them as they were, and both quaternions are scaled in all four components.
//
// Storage rule, which makes merging plain linear arithmetic: every target is
// stored multiplied by its weight and by the squared stiffness k, every
// target velocity by its weight and by the damping, and every weight by k. A
// weighted sum of controls then reads back, through the getters, as the
// w·k-weighted average target (and the w·damping-weighted average velocity),
// and its k and damping are the weighted sums of the inputs'. A weight of 0
// means no target of that kind: the getters then give the neutral value.
//
// Every operation is inline arithmetic: the limb modules rebuild their
// controls on every physics step.

#include "SR/BlendValue.h"

#include <cmath>

namespace QMBipedBehaviours {

struct alignas(16) LimbControl
{
    // Targets, each times its weight times k.
    QMP::Vector3 rootTargetPosition;
    QMP::Quat rootTargetOrientation;
    QMP::Quat endTargetOrientation;
    QMP::Vector3 endTargetPosition;
    QMP::Vector3 endTargetNormal;
    // The direction in the end's frame that should take the target normal.
    QMP::Vector3 endLocalNormal;
    // Target velocities, each times its weight times the damping. The end's
    // angular velocity serves both the normal and the orientation targets.
    QMP::Vector3 rootTargetVelocity;
    QMP::Vector3 rootTargetAngularVelocity;
    QMP::Vector3 endTargetVelocity;
    QMP::Vector3 endTargetAngularVelocity;

    float stiffnessSquared; // k = stiffness², 1/s²
    float damping;          // 2 · stiffness · damping ratio, 1/s
    float driveCompensation;
    float selfCollisionAmount; // above 0: the limb collides with the body
    float gravityCompensation; // above 0: the limb's end counts as supporting
    float auxiliaryGain;
    float skinWidth; // metres, for every part of the limb
    // Weights, each times k.
    float rootPositionWeight;
    float rootOrientationWeight;
    float endPositionWeight;
    float endNormalWeight;
    float endOrientationWeight;
    float dampingScaleWeight;
    float strengthScaleWeight;
    float jointControlScale;
    float targetPartIndex; // a part index held as a float; -1 none
    float effectorValueA;
    float effectorValueB;

    // --- initialisation and plain settings ---------------------------------

    // Every field to its default: no targets (orientations the identity),
    // k = stiffness², damping = 2 · stiffness · dampingRatio, the local normal
    // (k, 0, 0), strength scale weight k, joint control scale 1, no target
    // part, effector values 1 and 0, the other settings 0.
    void reinit(float stiffness, float dampingRatio, float compensation)
    {
        const float k = stiffness * stiffness;
        rootTargetPosition = {};
        rootTargetOrientation = QMP::Quat::identity();
        endTargetOrientation = QMP::Quat::identity();
        endTargetPosition = {};
        endTargetNormal = {};
        endLocalNormal = {k, 0.0f, 0.0f};
        rootTargetVelocity = {};
        rootTargetAngularVelocity = {};
        endTargetVelocity = {};
        endTargetAngularVelocity = {};
        stiffnessSquared = k;
        damping = 2.0f * stiffness * dampingRatio;
        driveCompensation = compensation;
        selfCollisionAmount = 0.0f;
        gravityCompensation = 0.0f;
        auxiliaryGain = 0.0f;
        skinWidth = 0.0f;
        rootPositionWeight = 0.0f;
        rootOrientationWeight = 0.0f;
        endPositionWeight = 0.0f;
        endNormalWeight = 0.0f;
        endOrientationWeight = 0.0f;
        dampingScaleWeight = 0.0f;
        strengthScaleWeight = k;
        jointControlScale = 1.0f;
        targetPartIndex = -1.0f;
        effectorValueA = 1.0f;
        effectorValueB = 0.0f;
    }
    // reinit, answering the record.
    LimbControl& reinitialised(float stiffness, float dampingRatio, float compensation)
    {
        reinit(stiffness, dampingRatio, compensation);
        return *this;
    }

    void setDamping(float value) { damping = value; }
    void setSelfCollisionAmount(float value) { selfCollisionAmount = value; }
    void setGravityCompensation(float value) { gravityCompensation = value; }
    void setAuxiliaryGain(float value) { auxiliaryGain = value; }
    void setSkinWidth(float value) { skinWidth = value; }
    void setJointControlScale(float value) { jointControlScale = value; }
    void setTargetPartIndex(float value) { targetPartIndex = value; }
    void setEffectorValueA(float value) { effectorValueA = value; }
    void setEffectorValueB(float value) { effectorValueB = value; }
    // A debugging hook the modules call after reinit; it changes nothing.
    void setDebugValue(const QMP::Vector3&) {}

    // --- targets (w is the caller's weight, usually 0..1) -------------------

    void setEndTargetPosition(const QMP::Vector3& position, float w, const QMP::Vector3& velocity)
    {
        endPositionWeight = w * stiffnessSquared;
        endTargetPosition = position * endPositionWeight;
        endTargetVelocity = velocity * (w * damping);
    }
    void setEndTargetNormal(const QMP::Vector3& normal, float w, const QMP::Vector3& angularVelocity,
                            const QMP::Vector3& localNormal)
    {
        endNormalWeight = w * stiffnessSquared;
        endTargetNormal = normal * endNormalWeight;
        endLocalNormal = localNormal * endNormalWeight;
        endTargetAngularVelocity = angularVelocity * (w * damping);
    }
    void setEndTargetOrientation(const QMP::Quat& orientation, float w, const QMP::Vector3& angularVelocity)
    {
        endOrientationWeight = w * stiffnessSquared;
        endTargetOrientation = scaled(orientation, endOrientationWeight);
        endTargetAngularVelocity = angularVelocity * (w * damping);
    }
    void setEndTargetOrientation(const QMP::Matrix34& transform, float w, const QMP::Vector3& angularVelocity)
    {
        setEndTargetOrientation(transform.toQuat(), w, angularVelocity);
    }
    void setRootTargetPosition(const QMP::Vector3& position, float w, const QMP::Vector3& velocity)
    {
        rootPositionWeight = w * stiffnessSquared;
        rootTargetPosition = position * rootPositionWeight;
        rootTargetVelocity = velocity * (w * damping);
    }
    void setRootTargetOrientation(const QMP::Quat& orientation, float w, const QMP::Vector3& angularVelocity)
    {
        rootOrientationWeight = w * stiffnessSquared;
        rootTargetOrientation = scaled(orientation, rootOrientationWeight);
        rootTargetAngularVelocity = angularVelocity * (w * damping);
    }
    // Both root targets from one transform: its translation and its rotation.
    void setRootTarget(const QMP::Matrix34& transform, float w, const QMP::Vector3& velocity,
                       const QMP::Vector3& angularVelocity)
    {
        setRootTargetPosition(transform.translation, w, velocity);
        setRootTargetOrientation(transform.toQuat(), w, angularVelocity);
    }
    void setDampingScaleWeight(float w) { dampingScaleWeight = w * stiffnessSquared; }
    void setStrengthScaleWeight(float w) { strengthScaleWeight = w * stiffnessSquared; }

    // --- getters ------------------------------------------------------------

    QMP::Vector3 getEndTargetPosition() const { return endTargetPosition * (1.0f / (endPositionWeight + 1e-8f)); }
    QMP::Vector3 getRootTargetPosition() const
    {
        return rootTargetPosition * (1.0f / (rootPositionWeight + 1e-10f));
    }
    QMP::Vector3 getEndTargetVelocity() const { return velocityOf(endTargetVelocity, endPositionWeight); }
    QMP::Vector3 getEndTargetAngularVelocity() const
    {
        return velocityOf(endTargetAngularVelocity, endOrientationWeight);
    }
    QMP::Vector3 getRootTargetVelocity() const { return velocityOf(rootTargetVelocity, rootPositionWeight); }
    QMP::Vector3 getRootTargetAngularVelocity() const
    {
        return velocityOf(rootTargetAngularVelocity, rootOrientationWeight);
    }
    QMP::Vector3 getEndTargetNormal() const { return directionOf(endTargetNormal); }
    QMP::Vector3 getEndLocalNormal() const { return directionOf(endLocalNormal); }
    QMP::Quat getEndTargetOrientation() const { return orientationOf(endTargetOrientation, endOrientationWeight); }
    QMP::Quat getRootTargetOrientation() const
    {
        return orientationOf(rootTargetOrientation, rootOrientationWeight);
    }

    float getEndPositionWeight() const { return endPositionWeight / (stiffnessSquared + 1e-8f); }
    float getRootPositionWeight() const { return rootPositionWeight / (stiffnessSquared + 1e-8f); }
    float getRootOrientationWeight() const { return rootOrientationWeight / (stiffnessSquared + 1e-8f); }
    float getEndNormalWeight() const { return endNormalWeight / (stiffnessSquared + 1e-8f); }
    float getEndOrientationWeight() const { return endOrientationWeight / (stiffnessSquared + 1e-8f); }
    float getDampingScaleWeight() const { return dampingScaleWeight / (stiffnessSquared + 1e-8f); }
    float getStrengthScaleWeight() const { return strengthScaleWeight / (stiffnessSquared + 1e-8f); }

    float getStiffnessSquared() const { return stiffnessSquared; }
    float getDamping() const { return damping; }
    float getStiffness() const { return std::sqrt(stiffnessSquared); }
    // Asked only of controls with a stiffness above 0.
    float getDampingRatio() const { return damping / (2.0f * std::sqrt(stiffnessSquared)); }
    float getDriveCompensation() const { return driveCompensation; }
    float getSelfCollisionAmount() const { return selfCollisionAmount; }
    float getGravityCompensation() const { return gravityCompensation; }
    float getAuxiliaryGain() const { return auxiliaryGain; }
    float getSkinWidth() const { return skinWidth; }
    float getJointControlScale() const { return jointControlScale; }
    float getTargetPartIndex() const { return targetPartIndex; }
    float getEffectorValueA() const { return effectorValueA; }
    float getEffectorValueB() const { return effectorValueB; }

    // --- junction arithmetic ------------------------------------------------

    // Every float, quaternion component and vector x, y, z times s; the
    // vectors' fourth components 0.
    LimbControl operator*(float s) const;
    // Adds every float, quaternion component and vector x, y, z; fourth
    // components stay.
    LimbControl& operator+=(const LimbControl& other);
    // Multiplies the same members by s; fourth components stay.
    LimbControl& operator*=(float s);

private:
    static QMP::Quat scaled(const QMP::Quat& q, float s) { return {q.x * s, q.y * s, q.z * s, q.w * s}; }
    // A stored velocity back in units of the target's: times k over the
    // damping times the weight.
    QMP::Vector3 velocityOf(const QMP::Vector3& stored, float weight) const
    {
        return stored * (stiffnessSquared / (damping * weight + 1e-8f));
    }
    // A stored direction made unit: (1, 0, 0) with no normal target, or when
    // it is too short to normalise. The fourth component is carried over.
    QMP::Vector3 directionOf(const QMP::Vector3& stored) const
    {
        if (endNormalWeight == 0.0f)
            return {1.0f, 0.0f, 0.0f, 0.0f};
        const float length = stored.magnitude();
        if (length < 1.1754944e-38f)
            return {1.0f, 0.0f, 0.0f, 0.0f};
        const float inverse = 1.0f / length;
        return {stored.x * inverse, stored.y * inverse, stored.z * inverse, stored.w};
    }
    static QMP::Quat orientationOf(const QMP::Quat& stored, float weight)
    {
        if (weight == 0.0f)
            return QMP::Quat::identity();
        const float lengthSquared = stored.magnitudeSquared();
        if (lengthSquared < 1.1920929e-7f)
            return QMP::Quat::identity();
        return scaled(stored, 1.0f / std::sqrt(lengthSquared));
    }
};

static_assert(sizeof(LimbControl) == 240, "58 words, padded to the vector alignment");

} // namespace QMBipedBehaviours

namespace SR {
template <>
struct BlendMembers<QMBipedBehaviours::LimbControl>
{
    static constexpr bool kIsRecord = true;
    template <class A, class B, class F>
    static void visit(A& a, B& b, F&& f)
    {
        f(a.rootTargetPosition, b.rootTargetPosition);
        f(a.rootTargetOrientation, b.rootTargetOrientation);
        f(a.endTargetOrientation, b.endTargetOrientation);
        f(a.endTargetPosition, b.endTargetPosition);
        f(a.endTargetNormal, b.endTargetNormal);
        f(a.endLocalNormal, b.endLocalNormal);
        f(a.rootTargetVelocity, b.rootTargetVelocity);
        f(a.rootTargetAngularVelocity, b.rootTargetAngularVelocity);
        f(a.endTargetVelocity, b.endTargetVelocity);
        f(a.endTargetAngularVelocity, b.endTargetAngularVelocity);
        f(a.stiffnessSquared, b.stiffnessSquared);
        f(a.damping, b.damping);
        f(a.driveCompensation, b.driveCompensation);
        f(a.selfCollisionAmount, b.selfCollisionAmount);
        f(a.gravityCompensation, b.gravityCompensation);
        f(a.auxiliaryGain, b.auxiliaryGain);
        f(a.skinWidth, b.skinWidth);
        f(a.rootPositionWeight, b.rootPositionWeight);
        f(a.rootOrientationWeight, b.rootOrientationWeight);
        f(a.endPositionWeight, b.endPositionWeight);
        f(a.endNormalWeight, b.endNormalWeight);
        f(a.endOrientationWeight, b.endOrientationWeight);
        f(a.dampingScaleWeight, b.dampingScaleWeight);
        f(a.strengthScaleWeight, b.strengthScaleWeight);
        f(a.jointControlScale, b.jointControlScale);
        f(a.targetPartIndex, b.targetPartIndex);
        f(a.effectorValueA, b.effectorValueA);
        f(a.effectorValueB, b.effectorValueB);
    }
};
} // namespace SR
