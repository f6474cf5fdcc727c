#include "QMBipedBehaviours/Limbs/LimbMotionLogic.h"
#include "QMBipedBehaviours/Network/NumericHelpers.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbControl.h"
#include "QMBipedBehaviours/Limbs/LimbMotionBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"

#include <cmath>

namespace QMBipedBehaviours {

namespace {



// `transform` in the frame of `root`: carrying the answer by `root` gives
// `transform` back (for an orthonormal root).
QMP::Matrix34 relativeTo(const QMP::Matrix34& transform, const QMP::Matrix34& root)
{
    const auto inRoot = [&root](const QMP::Vector3& v) {
        return QMP::Vector3(v.dot(root.xAxis), v.dot(root.yAxis), v.dot(root.zAxis));
    };
    QMP::Matrix34 r;
    r.xAxis = inRoot(transform.xAxis);
    r.yAxis = inRoot(transform.yAxis);
    r.zAxis = inRoot(transform.zAxis);
    r.translation = inRoot(transform.translation - root.translation);
    return r;
}

} // namespace

void startLimbWrithe(LimbWritheData& data, SR::RootModule& root, float initialTime)
{
    data.relativeTarget = QMP::Matrix34::identity();
    seedFromRoot(data.random, root);
    data.timeSinceTarget = initialTime;
}

template <class LimbData>
void updateLimbWrithe(LimbWritheData& data, const LimbWritheInputs& inputs, const LimbView<LimbData>& limb,
                      uint32_t stream, LimbMotionOutputs& outputs, float dt)
{
    if (inputs.writheParametersImportance == 0.0f)
        return;
    const WritheParameters& wp = inputs.writheParameters;
    const LimbData& ld = limb.data;
    const LimbFeedbackInputs& fb = limb.state;

    if (wp.period < data.timeSinceTarget)
    {
        QMP::Matrix34 base = wp.useRelativeTarget ? wp.relativeTarget : relativeTo(fb.endTM, fb.rootTM);
        const float a = data.random.nextFloat(stream);
        const float b = data.random.nextFloat(stream);
        const float c = data.random.nextFloat(stream);
        const QMP::Vector3 d =
            unitOr(QMP::Vector3(2.0f * a - 1.0f, 2.0f * b - 1.0f, 2.0f * c - 1.0f), QMP::Vector3(1.0f, 0.0f, 0.0f));
        const float tw = base.translation.w;
        base.translation = base.translation + d * (ld.chainLength * wp.amplitude);
        base.translation.w = tw;
        data.relativeTarget = base;
        data.timeSinceTarget = 0.0f;
    }

    LimbControl& ctl = outputs.limbControl;
    ctl.reinit(ld.limbStrength * wp.stiffnessScale, ld.limbDampingRatio, ld.limbCompensation * wp.compensationScale);
    const LimbPartState& root = fb.rootPartState;
    ctl.setRootTarget(fb.rootTM, 1.0f, root.pointVelocity, root.angularVelocity);
    // The targets move with the root, so the limb holds its pose relative to
    // the trunk between target changes.
    QMP::Matrix34 world;
    world.multiply(data.relativeTarget, fb.rootTM);
    ctl.setEndTargetPosition(world.translation, 1.0f, root.pointVelocity);
    ctl.setEndTargetOrientation(world, 1.0f, root.angularVelocity);
    ctl.setDampingScaleWeight(1.0f);
    outputs.limbControlImportance = 1.0f;
    data.timeSinceTarget += dt;
}

template void updateLimbWrithe<ArmData>(LimbWritheData&, const LimbWritheInputs&, const LimbView<ArmData>&,
                                        uint32_t, LimbMotionOutputs&, float);
template void updateLimbWrithe<LegData>(LimbWritheData&, const LimbWritheInputs&, const LimbView<LegData>&,
                                        uint32_t, LimbMotionOutputs&, float);

// ---------------------------------------------------------------------------

void ArmWrithe::setStartValues()
{
    Arm* arm = static_cast<Arm*>(m_owner);
    SR::RootModule* root = static_cast<MyNetwork*>(arm->getOwner());
    startLimbWrithe(*block<kBlockData>(), *root, 100000.0f * arm->block<kBlockData>()->timeScale);
}

void ArmWrithe::update(float dt, KR::InstanceDebugInterface*)
{
    const Arm* arm = static_cast<const Arm*>(m_owner);
    const ArmData& ld = *arm->block<kBlockData>();
    const LimbView<ArmData> view{ld, *arm->block<kBlockFeedbackInputs>(), arm->block<kBlockInputs>()->nonFootContact};
    updateLimbWrithe(*block<kBlockData>(), *block<kBlockInputs>(), view, uint32_t(ld.armIndex),
                     *block<kBlockOutputs>(), dt);
}

void LegWrithe::setStartValues()
{
    Leg* leg = static_cast<Leg*>(m_owner);
    SR::RootModule* root = static_cast<MyNetwork*>(leg->getOwner());
    startLimbWrithe(*block<kBlockData>(), *root, 100000.0f);
}

void LegWrithe::update(float dt, KR::InstanceDebugInterface*)
{
    const Leg* leg = static_cast<const Leg*>(m_owner);
    const LegData& ld = *leg->block<kBlockData>();
    const LimbView<LegData> view{ld, *leg->block<kBlockFeedbackInputs>(), leg->block<kBlockInputs>()->nonFootContact};
    updateLimbWrithe(*block<kBlockData>(), *block<kBlockInputs>(), view, uint32_t(ld.legIndex),
                     *block<kBlockOutputs>(), dt);
}

} // namespace QMBipedBehaviours
