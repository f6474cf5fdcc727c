#include "QMBipedBehaviours/Limbs/LimbLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Reach/ReachPoseLogic.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/PoseBlocks.h"

#include <algorithm>
#include <cmath>

namespace QMBipedBehaviours {

namespace {

QMP::Vector3 alongSurface(const QMP::Vector3& v, const QMP::Vector3& n)
{
    return v - n * n.dot(v);
}

} // namespace

void updateArmPlacement(ArmPlacementData& data, const ArmPlacementInputs& in, const ArmView& arm,
                        ArmPlacementOutputs& out)
{
    const ArmData& ad = arm.data;
    const LimbFeedbackInputs& state = arm.state;
    if (state.isConstrained || in.targetImportance == 0.0f)
        return;

    const QMP::Vector3& n = in.target.normal;
    const QMP::Vector3 B = state.basePosition;
    const QMP::Vector3 E = state.endTM.translation;
    const float C = ad.chainLength;
    const float L = ad.lengthScale;

    // Each arm aims at its own side of the point.
    const QMP::Vector3 O = alongSurface(B - arm.inputs.centreOfShoulders, n);
    const QMP::Vector3 P = in.target.position + O;
    const float scale = in.maxReachScaleImportance != 0.0f ? in.maxReachScale : 1.0f;

    // Within reach, with hysteresis: once in, the point may go to 1.1 C.
    const float dist2 = (B - P).magnitudeSquared() + 1e-10f;
    const float reach = data.inReach ? 1.1f * C : C / 1.1f;
    if (dist2 > reach * reach)
        return;
    data.inReach = true;

    LimbControl& ctl = out.limbControl;
    ctl.reinit(ad.limbStrength, ad.limbDampingRatio, 0.5f * ad.limbCompensation * in.targetImportance);
    ctl.setDampingScaleWeight(in.targetImportance);

    // Hover above the surface while still sliding toward the point or moving
    // across it; once there, press 0.03 L into it. A hand turned against the
    // normal is lifted by up to 0.2 L.
    const QMP::Vector3 v = alongSurface(E - P, n);
    const QMP::Vector3 rv = alongSurface(state.endPartState.pointVelocity - in.target.velocity, n);
    const float slide = ad.limbStrength > 0.0f ? rv.magnitude() / ad.limbStrength : 0.0f;
    float h = std::max(0.0f, 0.75f * v.magnitude() + slide - 0.03f * L);
    h = std::min(h, 0.6f * std::sqrt(dist2));
    h -= 0.03f * L;
    const float hn = n.dot(state.endTM.xAxis);
    if (hn < 0.0f)
        h -= 0.2f * L * hn;
    QMP::Vector3 Q = P + n * h;

    const float w = shiftTargetByRootFrame(arm.inputs, state, L, in.target.position, Q, O);

    // Out of the shoulder's cone (half-angle 45 degrees about the root's
    // first axis, tip 0.3 C along it from the apex) and within reach.
    const QMP::Vector3 apex = state.reachLimit.frame.translation;
    const QMP::Vector3& X = state.rootTM.xAxis;
    QMP::Vector3 g = Q - apex;
    const float a = g.dot(X);
    if (a < 0.3f * C)
    {
        const QMP::Vector3 gp = g - X * a;
        const float r = gp.magnitude();
        const QMP::Vector3 u = r > 0.0f ? gp * (1.0f / r) : kXAxis;
        if (r < 0.3f * C - a)
            g = g + u * (0.3f * C - a - r);
    }
    const float limit = std::max(0.0f, C * scale);
    const float length = g.magnitude();
    if (length > limit)
        g = g * (limit / length);

    ctl.setEndTargetPosition(apex + g, 1.0f, in.target.velocity);
    ctl.setEndTargetNormal(n, 1.0f - w, QMP::Vector3(), kXAxis);
    out.endJointRelaxation = 0.99f * w;
    out.endJointRelaxationImportance = 1.0f;
    ctl.setGravityCompensation(0.0f);
    ctl.setAuxiliaryGain(1.0f);
    if (in.swivelImportance > 0.0f)
        ctl.setEffectorValueB(in.swivel);
    out.limbControlImportance = in.targetImportance;
}

// ---------------------------------------------------------------------------

void ArmPlacement::update(float, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    const ArmView view{*arm->block<kBlockData>(), *arm->block<kBlockInputs>(), *arm->block<kBlockFeedbackInputs>()};
    updateArmPlacement(*block<kBlockData>(), *block<kBlockInputs>(), view, *block<kBlockOutputs>());
}

} // namespace QMBipedBehaviours
