/*
 * Connects the balance management, static balance, stepping balance and balance poser modules to
 * the blocks they read. Each buildJunctions runs first and gives its junctions the addresses of
 * values and importances in other blocks; the combine methods then read through those addresses
 * and write the merged result into the module's own block. Data runs from the behaviour interfaces
 * into static balance, from there into the poser, and from both into balance management's outputs,
 * so a source must be filled before the combine that reads it. The source blocks must keep their
 * addresses for as long as the junctions are used.
 */
#include "QMBipedBehaviours/Modules.h"

namespace QMBipedBehaviours {

namespace {

// The cast is unchecked: naming a type the module does not have is undefined behaviour, so the M
// each caller names must match the module the network passes in.
template <class M>
M* as(SR::Module* module)
{
    return static_cast<M*>(module);
}

// Climbs to the top of the module tree, so a wiring reaches the behaviour interfaces whatever the
// depth of its owner.
MyNetwork* rootOf(SR::Module* module) { return static_cast<MyNetwork*>(module->getRootModule()); }

// For a junction made with one edge. Value and importance come by reference because the edge is
// given their addresses. An importance of another type than float would bind to a temporary and
// leave the edge pointing at a dead object.
template <class T>
SR::Junction* single(SR::Junction* junction, const T& value, const float& importance)
{
    junction->setEdge(0, &value, &importance);
    return junction;
}

// A unit quaternion, or the identity for one too short to scale.
void normaliseOrIdentity(QMP::Quat& q) { q.normalise(1.1920929e-7f); }

} // namespace

// --- balance management ---------------------------------------------------

void BalanceManagementWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // The owner here is itself the root network, so it is cast directly; the other wirings go
    // through rootOf instead.
    const BalanceBehaviourInterfaceOutputs& balance =
        *as<MyNetwork>(owner)->balanceBehaviourInterface()->block<kBlockOutputs>();
    m_supportWithLegs = single(m_store.make(1), balance.supportWithLegs, balance.supportWithLegsImportance);
    m_supportWithArms = single(m_store.make(1), balance.supportWithArms, balance.supportWithArmsImportance);
    auto* management = as<BalanceManagement>(module);
    const StaticBalanceOutputs& still = *management->staticBalance()->block<kBlockOutputs>();
    const BalancePoserOutputs& poser = *management->balancePoser()->block<kBlockOutputs>();
    // Two results compete for one pose: static balance on edge 0 and the poser on edge 1. The
    // priority merge in combineOutputs depends on this order, so swapping the edges would change
    // which one wins.
    m_balancePoseTM = m_store.make(2);
    m_balancePoseTM->setEdge(0, &still.balancePoseTM, &still.balancePoseTMImportance);
    m_balancePoseTM->setEdge(1, &poser.balancePoseTM, &poser.balancePoseTMImportance);
    m_headOrientation = m_store.make(2);
    m_headOrientation->setEdge(0, &still.headOrientation, &still.headOrientationImportance);
    m_headOrientation->setEdge(1, &poser.headOrientation, &poser.headOrientationImportance);
}

// Merges only the two support junctions. The pose and head junctions read the child modules'
// outputs, which are not ready until those modules have updated, so they wait for combineOutputs.
void BalanceManagementWiring::combineInputs(SR::Module* module)
{
    BalanceManagementInputs& in = *as<BalanceManagement>(module)->block<kBlockInputs>();
    combineJunction(*m_supportWithLegs, CombineMode::directInput, in.supportWithLegs, in.supportWithLegsImportance);
    combineJunction(*m_supportWithArms, CombineMode::directInput, in.supportWithArms, in.supportWithArmsImportance);
}

void BalanceManagementWiring::combineOutputs(SR::Module* module)
{
    BalanceManagementOutputs& out = *as<BalanceManagement>(module)->block<kBlockOutputs>();
    combineJunction(*m_balancePoseTM, CombineMode::priority, out.balancePoseTM, out.balancePoseTMImportance);
    // Blended matrices need not stay rotations. Averaging the axes (1, 0, 0) and (0, 1, 0), for
    // example, gives (0.5, 0.5, 0) with a length of about 0.71, so the axes are made unit length
    // and perpendicular again.
    out.balancePoseTM.orthonormalise();
    combineJunction(*m_headOrientation, CombineMode::priority, out.headOrientation, out.headOrientationImportance);
    normaliseOrIdentity(out.headOrientation);
}

// --- static balance -------------------------------------------------------

void StaticBalanceWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    MyNetwork* root = rootOf(owner);
    const BalanceBehaviourInterfaceOutputs& balance = *root->balanceBehaviourInterface()->block<kBlockOutputs>();
    const IdleAwakeBehaviourInterfaceOutputs& idle = *root->idleAwakeBehaviourInterface()->block<kBlockOutputs>();
    m_headPoseTM = single(m_store.make(1), balance.headPoseTM, balance.headPoseTMImportance);
    m_chestPoseTM = single(m_store.make(1), balance.chestPoseTM, balance.chestPoseTMImportance);
    for (int i = 0; i < 2; ++i)
    {
        m_legPoseTMs[i] = single(m_store.make(1), balance.legPoseTMs[i], balance.legPoseTMsImportance[i]);
        m_armPoseTMs[i] = single(m_store.make(1), balance.armPoseTMs[i], balance.armPoseTMsImportance[i]);
        // The idle behaviour's balanceOffsets arrive in the module as idleAwakeValues; the names
        // differ at the two ends but the index stays the same.
        m_idleAwakeValues[i] = single(m_store.make(1), idle.balanceOffsets[i], idle.balanceOffsetsImportance[i]);
    }
    // This junction reads static balance's own output block: the two leg pose ends, which
    // combineOutputs later averages into the pelvis pose.
    const StaticBalanceOutputs& out = *as<StaticBalance>(module)->block<kBlockOutputs>();
    m_pelvisPoseTM = m_store.make(2);
    for (uint32_t i = 0; i < 2; ++i)
        m_pelvisPoseTM->setEdge(i, &out.legPoseEndTMs[i], &out.legPoseEndTMsImportance[i]);
}

void StaticBalanceWiring::combineInputs(SR::Module* module)
{
    StaticBalanceInputs& in = *as<StaticBalance>(module)->block<kBlockInputs>();
    combineJunction(*m_headPoseTM, CombineMode::directInput, in.headPoseTM, in.headPoseTMImportance);
    combineJunction(*m_chestPoseTM, CombineMode::directInput, in.chestPoseTM, in.chestPoseTMImportance);
    for (int i = 0; i < 2; ++i)
    {
        combineJunction(*m_legPoseTMs[i], CombineMode::directInput, in.legPoseTMs[i], in.legPoseTMsImportance[i]);
        combineJunction(*m_armPoseTMs[i], CombineMode::directInput, in.armPoseTMs[i], in.armPoseTMsImportance[i]);
        combineJunction(*m_idleAwakeValues[i], CombineMode::directInput, in.idleAwakeValues[i],
                        in.idleAwakeValuesImportance[i]);
    }
}

// Has to run after the module has written legPoseEndTMs for this step, or the pelvis pose would be
// built from old values.
void StaticBalanceWiring::combineOutputs(SR::Module* module)
{
    StaticBalanceOutputs& out = *as<StaticBalance>(module)->block<kBlockOutputs>();
    combineJunction(*m_pelvisPoseTM, CombineMode::average, out.pelvisPoseTM, out.pelvisPoseTMImportance);
    out.pelvisPoseTM.orthonormalise();
}

// --- stepping balance -----------------------------------------------------

void SteppingBalanceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    MyNetwork* root = rootOf(owner);
    const BalanceBehaviourInterfaceOutputs& balance = *root->balanceBehaviourInterface()->block<kBlockOutputs>();
    m_steppingParameters =
        single(m_store.make(1), balance.steppingParameters, balance.steppingParametersImportance);
    // The leg ends come from the legs' feedback input blocks and not from their outputs, which is
    // why they are merged in combineFeedbackInputs and left out of combineInputs.
    const LegFeedbackInputs* legs[2] = {root->legs(0)->block<kBlockFeedbackInputs>(),
                                        root->legs(1)->block<kBlockFeedbackInputs>()};
    for (int i = 0; i < 2; ++i)
    {
        m_readinessPoseTMs[i] =
            single(m_store.make(1), balance.readinessPoseTMs[i], balance.readinessPoseTMsImportance[i]);
        m_armPoseTMs[i] = single(m_store.make(1), balance.armPoseTMs[i], balance.armPoseTMsImportance[i]);
        m_legEndTMs[i] = single(m_store.make(1), legs[i]->endTM, legs[i]->endTMImportance);
    }
}

void SteppingBalanceWiring::combineInputs(SR::Module* module)
{
    SteppingBalanceInputs& in = *as<SteppingBalance>(module)->block<kBlockInputs>();
    // A whole record, copied when it has an importance (it does not blend).
    in.steppingParametersImportance = m_steppingParameters->combineDirectInput(&in.steppingParameters);
    for (int i = 0; i < 2; ++i)
    {
        combineJunction(*m_readinessPoseTMs[i], CombineMode::directInput, in.readinessPoseTMs[i],
                        in.readinessPoseTMsImportance[i]);
        combineJunction(*m_armPoseTMs[i], CombineMode::directInput, in.armPoseTMs[i], in.armPoseTMsImportance[i]);
    }
}

// The legs' own feedback inputs must be combined before this runs, since the junctions read
// straight from those blocks.
void SteppingBalanceWiring::combineFeedbackInputs(SR::Module* module)
{
    SteppingBalanceFeedbackInputs& fb = *as<SteppingBalance>(module)->block<kBlockFeedbackInputs>();
    for (int i = 0; i < 2; ++i)
        combineJunction(*m_legEndTMs[i], CombineMode::directInput, fb.legEndTMs[i], fb.legEndTMsImportance[i]);
}

// --- balance poser --------------------------------------------------------

void BalancePoserWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BalancePoserBehaviourInterfaceOutputs& poser =
        *rootOf(owner)->balancePoserBehaviourInterface()->block<kBlockOutputs>();
    m_poseParameters = single(m_store.make(1), poser.poseParameters, poser.poseParametersImportance);
    // The poser's owner is balance management, which also holds static balance. The four junctions
    // below carry that sibling's results, so static balance must have updated before the poser's
    // inputs are combined.
    const StaticBalanceOutputs& still = *as<BalanceManagement>(owner)->staticBalance()->block<kBlockOutputs>();
    m_balancePoseTM = single(m_store.make(1), still.balancePoseTM, still.balancePoseTMImportance);
    m_spineOrientation = single(m_store.make(1), still.spineOrientation, still.spineOrientationImportance);
    m_spineOffset = single(m_store.make(1), still.spineOffset, still.spineOffsetImportance);
    m_headOrientation = single(m_store.make(1), still.headOrientation, still.headOrientationImportance);
}

void BalancePoserWiring::combineInputs(SR::Module* module)
{
    BalancePoserInputs& in = *as<BalancePoser>(module)->block<kBlockInputs>();
    // The shield interfaces' pose parameters would follow at higher
    // priority; with one edge the priority merge is the behaviour's own.
    combineJunction(*m_poseParameters, CombineMode::priority, in.poseParameters, in.poseParametersImportance);
    combineJunction(*m_balancePoseTM, CombineMode::directInput, in.balancePoseTM, in.balancePoseTMImportance);
    combineJunction(*m_spineOrientation, CombineMode::directInput, in.spineOrientation, in.spineOrientationImportance);
    combineJunction(*m_spineOffset, CombineMode::directInput, in.spineOffset, in.spineOffsetImportance);
    combineJunction(*m_headOrientation, CombineMode::directInput, in.headOrientation, in.headOrientationImportance);
}

} // namespace QMBipedBehaviours
