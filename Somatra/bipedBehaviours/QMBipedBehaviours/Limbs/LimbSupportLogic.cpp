/*
 * Turns a limb's state into a control that carries the body through a planted or held end, and
 * reports back how much the limb supports. The update picks one of two controls: a constrained end
 * with a hold target steers the root by the requests, while other supporting ends are given a
 * target that the surface resists. The feedback computes the support amount, the support point and
 * the pelvis drop from the same inputs. Both passes share LimbSupportData, where supportLost
 * belongs to the update and primed to the feedback. The module methods at the end only fetch the
 * blocks and call these functions.
 */
#include "QMBipedBehaviours/Limbs/LimbSupportLogic.h"

#include "QMBipedBehaviours/Balance/BodyBalanceLogic.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbSupportBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMRU/GeomUtils.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

float clamp01(float v)
{
    return std::clamp(v, 0.0f, 1.0f);
}

QMP::Matrix34 rotationOnly(const QMP::Matrix34& m)
{
    QMP::Matrix34 r = m;
    r.translation = QMP::Vector3();
    return r;
}

// Serves as the inverse of a rotation, which holds only while the axes are orthonormal. The
// translation of m is not carried over.
QMP::Matrix34 transposed(const QMP::Matrix34& m)
{
    QMP::Matrix34 t;
    t.xAxis = QMP::Vector3(m.xAxis.x, m.yAxis.x, m.zAxis.x);
    t.yAxis = QMP::Vector3(m.xAxis.y, m.yAxis.y, m.zAxis.y);
    t.zAxis = QMP::Vector3(m.xAxis.z, m.yAxis.z, m.zAxis.z);
    return t;
}

// The inverse transform; a singular one is used as it stands.
QMP::Matrix34 inverseOrSelf(const QMP::Matrix34& m)
{
    // Inverts the axes first, then turns the negated translation by the inverted axes. With
    // unturned axes and a translation of (0, 2, 0) the result's translation is (0, -2, 0).
    QMP::Matrix34 inverse = rotationOnly(m);
    if (!inverse.invert3x3())
        return m;
    QMP::Vector3 t = -m.translation;
    inverse.rotateVector(t);
    inverse.translation = t;
    return inverse;
}

// The rotation vector of the turn that takes `from`'s axes onto `to`'s.
QMP::Vector3 turnBetween(const QMP::Matrix34& from, const QMP::Matrix34& to)
{
    // Translations are left out, so only orientation counts. Two results taken from the same
    // `from` can be compared and projected on each other, which the turn limit in updateSupport
    // relies on.
    QMP::Matrix34 relative;
    relative.multiply(transposed(from), rotationOnly(to));
    return rotationVectorOf(relative.toQuat());
}

} // namespace

void startLimbSupport(LimbSupportData& data)
{
    // Clearing primed makes the next feedback that gets past the allowed test report full support.
    data.primed = false;
    data.supportLost = false;
}

void updateSupportForHold(const LimbSupportState& limb, const LimbFeedbackInputs& state,
                          const LimbSupportInputs& inputs, LimbSupportOutputs& outputs)
{
    LimbControl& control = outputs.limbControl;
    outputs.limbControlImportance = -1.0f;
    control.reinit(limb.limbStrength * inputs.strengthScale, limb.limbDampingRatio, limb.limbCompensation);
    const QMP::Matrix34& R = state.rootTM;
    // Both root requests are offsets from the present root pose, not absolute targets. A request
    // without importance leaves that root target unset.
    if (inputs.translationRequestImportance > 0.0f)
        control.setRootTargetPosition(R.translation + inputs.translationRequest.request, 1.0f, QMP::Vector3());
    if (inputs.rotationRequestImportance > 0.0f)
        control.setRootTargetOrientation(quatOfRotationVector(inputs.rotationRequest.request) * R.toQuat(), 1.0f,
                                         QMP::Vector3());
    control.setEndTargetOrientation(inputs.holdTM.toQuat(), 1.0f, QMP::Vector3());
    // The end's position target is where it already is, so the effort goes into moving the root
    // around the held end; only the end's orientation is drawn to holdTM.
    control.setEndTargetPosition(state.endTM.translation, 1.0f, QMP::Vector3());
    // Half the strength scale, so a scale of 1 gives weights of 0.5 and a scale of 2 or more gives
    // full weights.
    const float k = clamp01(0.5f * inputs.strengthScale);
    control.setStrengthScaleWeight(k);
    control.setDampingScaleWeight(k);
    control.setGravityCompensation(1.0f);
    control.setAuxiliaryGain(1.0f);
    control.setDebugValue(QMP::Vector3());
    outputs.limbControlImportance = 1.0f;
}

void updateSupport(const LimbSupportState& limb, const LimbFeedbackInputs& state, const MyNetworkData& network,
                   const LimbSupportInputs& inputs, LimbSupportData& data, LimbSupportOutputs& outputs)
{
    // supportAllowed is tested only for a free end. A constrained end goes on regardless: to the
    // hold control if a hold target is fed, otherwise through the planted-end control below.
    if (!state.isConstrained)
    {
        if (inputs.supportAllowedImportance > 0.0f && !inputs.supportAllowed)
            return;
    }
    else if (inputs.holdTMImportance > 0.0f)
    {
        updateSupportForHold(limb, state, inputs, outputs);
        return;
    }

    // The floor of 0.05 keeps a little strength and gravity compensation in an end that has no
    // support at all.
    const float t = std::min(1.0f, std::max(0.05f, limb.endSupportAmount));
    // endSupportedTime is negative while the end is off its surface: with a time scale of 0.5, a
    // value of -0.6 counts as lost. This stands before the root target test so that a loss is
    // remembered even when no control is written.
    if (limb.endSupportedTime < -limb.timeScale)
        data.supportLost = true;
    if (!(inputs.desiredRootTMImportance > 0.0f))
        return;

    // The surface frame at the end, and where the end would be were the root
    // already at its target.
    QMP::Matrix34 E;
    const QMP::Vector3 normal = state.endContact.inContact ? state.endContact.normal : network.upDirection;
    QMRU::GeomUtils::setTMFromXAxis(E, normal, state.endTM.yAxis, state.endTM.translation);
    const QMP::Matrix34& R = state.rootTM;
    const QMP::Matrix34& F = state.endTM;
    QMP::Matrix34 T;
    // Takes the end's pose relative to the wanted root and applies it to the present root. With
    // heights only, an end at 0, a wanted root at 1.0 and a present root at 0.9 give a target of 0
    // - 1.0 + 0.9 = -0.1, below the surface; pushing there raises the root.
    T.multiply(E, inverseOrSelf(inputs.desiredRootTM));
    T.multiply(R);

    const float x = inputs.strengthScaleImportance > 0.0f ? inputs.strengthScale : 1.0f;

    // While the end is turned against its surface, the target may turn it no
    // further about that axis than 5 degrees × x.
    const QMP::Vector3 r1 = turnBetween(E, F);
    QMP::Vector3 r2 = turnBetween(E, T);
    const float turned = r1.magnitude();
    // Skips the division when the end lies exactly in its surface frame; there is no axis to limit
    // then.
    if (turned > 0.0f)
    {
        const QMP::Vector3 n = r1 * (1.0f / turned);
        const float lo = 0.0349066f * x;
        const float hi = 0.0872665f * x;
        if (turned > lo)
        {
            // Fades the limit in between 2 and 5 degrees of present turn, times x. The test on hi
            // also avoids 0 / 0 when x is 0.
            const float f = hi > lo ? clamp01((turned - lo) / (hi - lo)) : 1.0f;
            const float p = r2.dot(n);
            // p - c equals f * (p - hi), so only a target beyond hi is pulled back. With x = 1,
            // turned = 0.06 and p = 0.2: f is about 0.48, c about 0.146, and the target loses
            // about 0.054 rad about n. At f = 1 it is held to hi, 0.087.
            const float c = f * hi + (1.0f - f) * p;
            if (p - c > 0.0f)
                r2 = r2 - n * (p - c);
        }
    }
    QMP::Matrix34 capped;
    capped.multiply(rotationOnly(E), QMP::Matrix34::createFromQuat(quatOfRotationVector(r2)));
    // Only the orientation is limited; the position that pushes against the surface is kept.
    capped.translation = T.translation;
    T = capped;

    const float w = clamp01(inputs.desiredRootTMImportance * x);
    // Leaves before outputs is touched, though supportLost may already have been set above.
    if (w == 0.0f)
        return;
    const float strength = std::min(std::max(0.0f, t * limb.limbStrength * x), network.maxStrength);

    float targetWeight = 1.0f;
    // A partly supporting end drops the surface target altogether and goes for the balance pose
    // carried by the present root. The weight falls with the support: an end support amount of 0.3
    // gives a weight of 0.3.
    if (t < 1.0f && inputs.balancePoseTMImportance > 0.0f)
    {
        T.multiply(inputs.balancePoseTM, R);
        targetWeight = t;
    }

    outputs.limbControlImportance = -1.0f;
    LimbControl& control = outputs.limbControl;
    control.reinit(strength, limb.limbDampingRatio, 0.0f);
    control.setEndTargetPosition(T.translation, targetWeight, QMP::Vector3());
    control.setEndTargetOrientation(T, targetWeight, QMP::Vector3());
    control.setDampingScaleWeight(1.0f);
    control.setGravityCompensation(t);
    if (data.supportLost)
    {
        // Back on a surface: the support ramps up over the first time unit.
        float k = limb.timeScale > 0.0f ? limb.endSupportedTime / limb.timeScale : 1.0f;
        // The time is negative while the end is still off the surface, which holds the ramp at 0.
        // With a time scale of 0.4 and 0.1 of support, k is 0.25 and the auxiliary gain 0.1875.
        if (k < 0.0f)
            k = 0.0f;
        // The loss is forgotten only past the end of the ramp; at exactly 1 the gains already
        // equal those of the branch below, so there is no jump.
        if (k > 1.0f)
        {
            k = 1.0f;
            data.supportLost = false;
        }
        control.setAuxiliaryGain(0.75f * k);
        control.setStrengthScaleWeight(1.0f * k);
    }
    else
    {
        control.setStrengthScaleWeight(1.0f);
        control.setAuxiliaryGain(0.75f);
    }
    control.setDebugValue(QMP::Vector3());
    // The target is the present orientation, so nothing pulls the root to a pose; only the target
    // velocity, opposed to the present spin, acts. A spin of 2 with a damping of 0.5 asks for -1.
    if (inputs.rootRotationDamping > 0.0f)
        control.setRootTargetOrientation(R.toQuat(), 1.0f,
                                         -state.rootPartState.angularVelocity * inputs.rootRotationDamping);
    outputs.limbControlImportance = w;
    outputs.endJointControlled = true;
    outputs.endJointControlledImportance = w;
}

float feedbackSupport(const LimbSupportState& limb, const LimbFeedbackInputs& state, const LimbSupportInputs& inputs,
                      LimbSupportData& data, LimbSupportFeedbackOutputs& outputs)
{
    // Returns before anything is written, so primed also keeps its value while support is not
    // allowed.
    if (!state.isConstrained && inputs.supportAllowedImportance > 0.0f && !inputs.supportAllowed)
        return 0.0f;
    const float a = std::max(state.isConstrained ? 1.0f : 0.0f, limb.endSupportAmount);
    const float s = std::max(a, state.partFlag);
    float amount = s;
    // Only a free, unflagged end has its amount scaled by the balance's wish: a support of 0.8
    // with a root importance of 0.5 and x = 1 reports 0.4. Flagged or constrained ends report s
    // unscaled.
    if (state.partFlag == 0.0f && !state.isConstrained)
    {
        const float x = inputs.strengthScaleImportance > 0.0f ? inputs.strengthScale : 1.0f;
        amount = clamp01(s * inputs.desiredRootTMImportance * x);
        if (!state.endContact.inContact)
        {
            outputs.pelvisDrop = inputs.balanceParameters.supportLossPelvisDrop * (1.0f - limb.endSupportAmount)
                                 * inputs.desiredRootTMImportance;
            outputs.pelvisDropImportance = 1.0f;
        }
    }
    if (!data.primed)
    {
        // The first feedback after the limb was enabled or flagged.
        data.primed = true;
        amount = 1.0f;
    }
    // Has to follow the primed test. While the flag stays up, each feedback after the first
    // flagged one reports 1, and so does the first one after the flag drops; then the computed
    // amount returns.
    if (state.partFlag > 0.0f)
        data.primed = false;
    const float sa = clamp01(amount);
    outputs.supportAmount = sa;
    outputs.supportAmountImportance = 1.0f;
    if (inputs.supportAllowed && (state.partFlag > 0.0f || state.isConstrained))
    {
        outputs.supportForced = true;
        outputs.supportForcedImportance = 1.0f;
    }
    outputs.supportPoint = state.endTM.translation;
    // Uses the larger of the raw and the scaled support, so the point keeps its weight when the
    // balance asks for little: 0.8 raw against 0.4 scaled gives 0.8.
    outputs.supportPointImportance = std::max(s, sa);
    return state.isConstrained ? 0.25f * sa : sa;
}

// ---------------------------------------------------------------------------
// Module entry points: the limb's data and state through the owner, the
// root's data through the owner's owner.

namespace {

template <class Limb>
const MyNetworkData& networkOfLimb(const Limb& limb)
{
    // The cast is unchecked: the limb's direct owner must be the MyNetwork, so a module put
    // between them would break this.
    return *static_cast<const MyNetwork*>(limb.getOwner())->data();
}

template <class Support, class Limb>
void supportUpdate(Support& support, const Limb& limb)
{
    updateSupport(supportStateOf(*limb.template block<kBlockData>()), *limb.template block<kBlockFeedbackInputs>(),
                  networkOfLimb(limb), *support.template block<kBlockInputs>(),
                  *support.template block<kBlockData>(), *support.template block<kBlockOutputs>());
}

template <class Support, class Limb>
void supportFeedback(Support& support, const Limb& limb)
{
    LimbSupportFeedbackOutputs& outputs = *support.template block<kBlockFeedbackOutputs>();
    const float bodyAmount =
        feedbackSupport(supportStateOf(*limb.template block<kBlockData>()), *limb.template block<kBlockFeedbackInputs>(),
                        *support.template block<kBlockInputs>(), *support.template block<kBlockData>(), outputs);
    // Written on every feedback, including the 0 returned when support is not allowed, so that a
    // disallowed limb reports 0 and not an older amount.
    outputs.bodySupportAmount = bodyAmount;
    outputs.bodySupportAmountImportance = 1.0f;
}

} // namespace

void ArmSupport::setStartValues()
{
    startLimbSupport(*block<kBlockData>());
}
void ArmSupport::update(float, KR::InstanceDebugInterface*)
{
    supportUpdate(*this, *static_cast<const Arm*>(m_owner));
}
void ArmSupport::feedback(float, KR::InstanceDebugInterface*)
{
    supportFeedback(*this, *static_cast<const Arm*>(m_owner));
}

void LegSupport::setStartValues()
{
    startLimbSupport(*block<kBlockData>());
}
void LegSupport::update(float, KR::InstanceDebugInterface*)
{
    // The leg runs the same code as the arm; the inputs' importances, not the limb type, decide
    // which parts of it take effect.
    supportUpdate(*this, *static_cast<const Leg*>(m_owner));
}
void LegSupport::feedback(float, KR::InstanceDebugInterface*)
{
    supportFeedback(*this, *static_cast<const Leg*>(m_owner));
}

} // namespace QMBipedBehaviours
