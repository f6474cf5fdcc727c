/*
 * Turns the limb control chosen for this step, its importance, a default control and the body-wide
 * modifiers into the flat values one limb receives. Gains are blended between the default and the
 * chosen control, while targets and weights are copied whole from one of the two. Nothing is kept
 * between calls, so the results depend on the arguments alone.
 */
#include "QMBipedBehaviours/Limbs/LimbControlHandOver.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

float clamp01(float v) { return std::clamp(v, 0.0f, 1.0f); }

void put(float* words, const QMP::Vector3& v)
{
    words[0] = v.x;
    words[1] = v.y;
    words[2] = v.z;
    words[3] = v.w;
}

void put(float* words, const QMP::Quat& q)
{
    words[0] = q.x;
    words[1] = q.y;
    words[2] = q.z;
    words[3] = q.w;
}

} // namespace

BodyControlModifiers bodyControlModifiers(float firstValue, float eighthValue, float fifteenthValue)
{
    BodyControlModifiers m;
    // Clamped after the subtraction, so the scale stays within 0 to 1: a first value of 0.3 gives
    // 0.7, and -1 gives 1 instead of 2.
    m.strengthScale = clamp01(1.0f - firstValue);
    m.driveCompensationScale = 1.0f - clamp01(eighthValue);
    m.complianceScale = 1.0f - clamp01(fifteenthValue);
    return m;
}

LimbControl defaultLimbControl(float uncontrolledStiffness, float normalDampingRatio,
                               float uncontrolledDriveCompensation, float uncontrolledDamping)
{
    LimbControl c;
    c.reinit(uncontrolledStiffness, normalDampingRatio, uncontrolledDriveCompensation);
    c.setAuxiliaryGain(0.0f);
    c.setDamping(uncontrolledDamping);
    return c;
}

int32_t chooseReleasingArm(const float* releaseValues, uint32_t numArms)
{
    int32_t chosen = -1;
    // Idle arms never beat this starting value, and the strict comparison keeps the lower index on
    // a tie: 0, 0.4, 0.4 gives 1.
    float largest = 1e-6f;
    for (uint32_t i = 0; i < numArms; ++i)
        if (releaseValues[i] > largest)
        {
            largest = releaseValues[i];
            chosen = int32_t(i);
        }
    return chosen;
}

int32_t targetPartOf(const LimbControl& control, float weight)
{
    const float index = control.getTargetPartIndex();
    // Nearest integer, halves away from zero, so that -0.7 stays negative.
    const int32_t rounded = int32_t(index + (index < 0.0f ? -0.5f : 0.5f));
    // A part index cannot be blended, so below full weight it is dropped. At full weight 2.6
    // becomes 3.1 and truncates to 3.
    return weight > 0.9999f && rounded >= 0 ? rounded : -1;
}

void handOverLimbControl(const LimbControl& chosen, float importance, const LimbControl& fallback,
                         const BodyControlModifiers& modifiers, const LimbHandOverSettings& settings,
                         LimbHandOver& out)
{
    // At importance 0 each later read of c reaches the fallback, so both ends of every blend are
    // equal and the targets are the default's too.
    const LimbControl& c = importance != 0.0f ? chosen : fallback;
    const float w = importance != 0.0f ? importance : 0.0f;
    auto blended = [w](float g0, float g) { return g0 + (g - g0) * w; };
    // The squares are blended, not the stiffnesses: 10 and 20 at weight 0.25 give 100 + 300 · 0.25
    // = 175, a stiffness of about 13.2.
    const float k = blended(fallback.getStiffnessSquared(), c.getStiffnessSquared());
    const float damping = blended(fallback.getDamping(), c.getDamping());
    const float compensation = blended(fallback.getDriveCompensation(), c.getDriveCompensation());
    const float auxiliary = blended(fallback.getAuxiliaryGain(), c.getAuxiliaryGain());
    const float s = modifiers.strengthScale;

    float* words = out.control.words;
    // Each vector or quaternion takes four words, so these ten fill 0 to 39 and the scalars start
    // at 40.
    put(words + 0, c.getEndTargetPosition());
    put(words + 4, c.getEndTargetNormal());
    put(words + 8, c.getEndLocalNormal());
    put(words + 12, c.getEndTargetOrientation());
    put(words + 16, c.getEndTargetVelocity());
    put(words + 20, c.getEndTargetAngularVelocity());
    put(words + 24, c.getRootTargetPosition());
    put(words + 28, c.getRootTargetOrientation());
    put(words + 32, c.getRootTargetVelocity());
    put(words + 36, c.getRootTargetAngularVelocity());
    words[40] = c.getEndPositionWeight();
    words[41] = c.getEndOrientationWeight();
    words[42] = c.getEndNormalWeight();
    words[43] = c.getRootPositionWeight();
    words[44] = c.getRootOrientationWeight();
    // This word holds a squared stiffness, hence s twice: 100 at s = 0.5 becomes 25, which halves
    // the stiffness from 10 to 5.
    words[45] = k * s * s;
    words[46] = std::max(settings.uncontrolledDamping, damping) * s;
    words[47] = compensation * modifiers.driveCompensationScale;
    words[48] = modifiers.complianceScale;
    words[49] = auxiliary;
    words[50] = 1.2f * settings.lengthScale;
    words[51] = c.getEffectorValueA();
    words[52] = c.getEffectorValueB();

    out.skinWidth = c.getSkinWidth();
    out.selfCollision = c.getSelfCollisionAmount() > 0.0f || settings.secondContactFlag;
    out.gravityCompensation = settings.firstContactFlag || c.getGravityCompensation() > 0.0f ? 1.0f : 0.0f;
    out.dampingScale = c.getDampingScaleWeight();
    // Reads words[45] back, so it must come after that word is written. A scaled stiffness of 5
    // against a normal 10, at weight 1, gives 0.5; normalStiffness must not be 0.
    out.strengthRatio =
        std::min(1.0f, c.getStrengthScaleWeight() * std::sqrt(words[45]) / settings.normalStiffness);
    // Takes the control's own stiffness, before the blend and before s, so a weakened body does
    // not lower it: 5 against 10 gives 0.25.
    out.jointStiffnessFraction =
        clamp01(c.getStiffnessSquared() / (settings.normalStiffness * settings.normalStiffness));
    out.jointControlScale = c.getJointControlScale();
    out.targetPartIndex = targetPartOf(c, w);
}

} // namespace QMBipedBehaviours
