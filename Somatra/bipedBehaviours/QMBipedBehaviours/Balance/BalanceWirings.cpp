/*
 * Connects the balance modules to the blocks they read and merges those sources into their own
 * blocks. Building a wiring stores the addresses of values and importances as junction edges, and
 * the combine methods read through them later, so changed values need no rebuilding but the source
 * blocks must stay in place. Balance management gathers requests from the arms and lower body; its
 * static child feeds its poser child, and both feed its outputs. Combine order matters within a
 * method and between modules, because an edge delivers whatever its source holds at that moment.
 */
#include "QMBipedBehaviours/Network/Combine.h"
#include "QMBipedBehaviours/Balance/BalanceWirings.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/WiringSupport.h"
#include "QMBipedBehaviours/Balance/BalanceBlocks.h"
#include "QMBipedBehaviours/Balance/BodyFrameBlocks.h"
#include "QMBipedBehaviours/Balance/CoreBlocks.h"
#include "QMBipedBehaviours/Balance/StepBlocks.h"
#include "QMBipedBehaviours/Behaviours/BalanceInterfaceBlocks.h"
#include "QMBipedBehaviours/Behaviours/InterfaceBlocks.h"
#include "QMBipedBehaviours/Hazard/HazardInterfaceBlocks.h"
#include "QMBipedBehaviours/HeadSpine/HeadBlocks.h"
#include "QMBipedBehaviours/HeadSpine/LookBlocks.h"
#include "QMBipedBehaviours/Limbs/LimbBlocks.h"
#include "QMBipedBehaviours/Network/NetworkBlocks.h"
#include "QMBipedBehaviours/Reach/ReachBlocks.h"

namespace QMBipedBehaviours {

namespace {


// The junction is given the addresses of both arguments, so they have to be fields of a lasting
// block. A temporary, such as a converted importance, would be gone by the time the junction is
// combined.
template <class T>
SR::Junction* single(SR::Junction* junction, const T& value, const float& importance)
{
    junction->setEdge(0, &value, &importance);
    return junction;
}

// A unit quaternion, or the identity for one too short to scale.
void normaliseOrIdentity(QMP::Quat& q) { q.normalise(1.1920929e-7f); }

// The same lifetime rule as for single applies; a becomes edge 0 and b edge 1, which matters in
// modes that rank edges by index.
template <class T>
SR::Junction* pair(SR::Junction* junction, const T& a, const float& aImportance, const T& b, const float& bImportance)
{
    junction->setEdge(0, &a, &aImportance);
    junction->setEdge(1, &b, &bImportance);
    return junction;
}

} // namespace

// --- balance management ---------------------------------------------------

void BalanceManagementWiring::buildJunctions(SR::Module* module, SR::Module* owner)
{
    // The owner here has to be the network itself. The child wirings in contrast sit deeper and
    // climb to the network with rootOf.
    const MyNetwork& root = *as<MyNetwork>(owner);
    const BalanceBehaviourInterfaceOutputs& balance = *root.balanceBehaviourInterface()->block<kBlockOutputs>();
    const BodyFrameFeedbackOutputs& frameOut = *root.bodyFrame()->block<kBlockFeedbackOutputs>();
    // The pelvis and chest frames come from the body frame's gathered inputs, not its outputs, so
    // they are as current as its last gathering of feedback inputs.
    const BodyFrameFeedbackInputs& frameIn = *root.bodyFrame()->block<kBlockFeedbackInputs>();
    // The module's own feedback block serves as a source too: some of its fields hold first-stage
    // averages which second-stage junctions read back.
    const BalanceManagementFeedbackInputs& self = *as<BalanceManagement>(module)->block<kBlockFeedbackInputs>();
    // Both arms are dereferenced without a look at the network's arm count, so both modules and
    // their reach children have to exist when the wiring is built.
    const ArmReachForBodyPartFeedbackOutputs* body[2] = {
        root.arms(0)->reachForBodyPart()->block<kBlockFeedbackOutputs>(),
        root.arms(1)->reachForBodyPart()->block<kBlockFeedbackOutputs>()};
    const ArmReachForWorldFeedbackOutputs* world[2] = {root.arms(0)->reachForWorld()->block<kBlockFeedbackOutputs>(),
                                                       root.arms(1)->reachForWorld()->block<kBlockFeedbackOutputs>()};
    const RotateCoreFeedbackOutputs& rotate = *root.lowerBody()->rotate()->block<kBlockFeedbackOutputs>();
    const PositionCoreFeedbackOutputs& position = *root.lowerBody()->position()->block<kBlockFeedbackOutputs>();

    // This importance is also used as data: updateStaticBalance shapes its lean and crouch by 4f(1
    // - f), so changing how it is passed on changes the impact reaction itself.
    m_impactSpeed = single(m_store.make(1), frameOut.impactSpeed, frameOut.impactSpeedImportance);
    m_supportAmount = single(m_store.make(1), frameOut.supportAmount, frameOut.supportAmountImportance);
    // Rotation requests come from both arms' body-part reaches and the lower body's rotation; the
    // world reaches contribute none, so one average is enough and no second stage is needed.
    m_pelvisRotationRequest = m_store.make(3);
    m_pelvisRotationRequest->setEdge(0, &body[0]->pelvisRotationRequest, &body[0]->pelvisRotationRequestImportance);
    m_pelvisRotationRequest->setEdge(1, &body[1]->pelvisRotationRequest, &body[1]->pelvisRotationRequestImportance);
    m_pelvisRotationRequest->setEdge(2, &rotate.rotationRequest, &rotate.rotationRequestImportance);
    // Body-part and world reaches are averaged apart, so that the later merge can choose between
    // two coherent goals instead of mixing them.
    m_reachForBodyPelvisTranslation = m_store.make(3);
    m_reachForWorldPelvisTranslation = m_store.make(3);
    for (uint32_t i = 0; i < 2; ++i)
    {
        m_reachForBodyPelvisTranslation->setEdge(i, &body[i]->pelvisTranslationRequest,
                                                 &body[i]->pelvisTranslationRequestImportance);
        m_reachForWorldPelvisTranslation->setEdge(i, &world[i]->pelvisTranslationRequest,
                                                  &world[i]->pelvisTranslationRequestImportance);
    }
    // The lower body's position request joins both averages, so it takes part in the merge
    // whichever group wins.
    m_reachForBodyPelvisTranslation->setEdge(2, &position.translationRequest, &position.translationRequestImportance);
    m_reachForWorldPelvisTranslation->setEdge(2, &position.translationRequest, &position.translationRequestImportance);
    // Second stage: both edges point at averages in this module's own feedback block, which must
    // be refreshed before this junction is combined.
    m_pelvisTranslationRequest = pair(m_store.make(2), self.reachForWorldPelvisTranslation,
                                      self.reachForWorldPelvisTranslationImportance, self.reachForBodyPelvisTranslation,
                                      self.reachForBodyPelvisTranslationImportance);
    // Unlike translation, direction has no source in the lower body, so these averages have one
    // edge per arm.
    m_reachForBodyPelvisDirection =
        pair(m_store.make(2), body[0]->pelvisDirectionRequest, body[0]->pelvisDirectionRequestImportance,
             body[1]->pelvisDirectionRequest, body[1]->pelvisDirectionRequestImportance);
    m_reachForWorldPelvisDirection =
        pair(m_store.make(2), world[0]->pelvisDirectionRequest, world[0]->pelvisDirectionRequestImportance,
             world[1]->pelvisDirectionRequest, world[1]->pelvisDirectionRequestImportance);
    m_pelvisDirectionRequest = pair(m_store.make(2), self.reachForWorldPelvisDirection,
                                    self.reachForWorldPelvisDirectionImportance, self.reachForBodyPelvisDirection,
                                    self.reachForBodyPelvisDirectionImportance);
    m_reachForBodyChestDirection =
        pair(m_store.make(2), body[0]->chestDirectionRequest, body[0]->chestDirectionRequestImportance,
             body[1]->chestDirectionRequest, body[1]->chestDirectionRequestImportance);
    m_reachForWorldChestDirection =
        pair(m_store.make(2), world[0]->chestDirectionRequest, world[0]->chestDirectionRequestImportance,
             world[1]->chestDirectionRequest, world[1]->chestDirectionRequestImportance);
    // The edges run body then world here, the reverse of the two pelvis merges above.
    m_chestDirectionRequest = pair(m_store.make(2), self.reachForBodyChestDirection,
                                   self.reachForBodyChestDirectionImportance, self.reachForWorldChestDirection,
                                   self.reachForWorldChestDirectionImportance);
    m_pelvisTM = single(m_store.make(1), frameIn.pelvisTM, frameIn.pelvisTMImportance);
    m_chestTM = single(m_store.make(1), frameIn.chestTM, frameIn.chestTMImportance);
    const BodyBalanceFeedbackOutputs& balanceOut = *root.bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    m_someLimbStepping = single(m_store.make(1), balanceOut.someLimbStepping, balanceOut.someLimbSteppingImportance);
    m_supportWithLegs = single(m_store.make(1), balance.supportWithLegs, balance.supportWithLegsImportance);
    m_supportWithArms = single(m_store.make(1), balance.supportWithArms, balance.supportWithArmsImportance);
    auto* management = as<BalanceManagement>(module);
    // The children's output blocks are read directly, so their updates have to finish before this
    // module's outputs are combined.
    const StaticBalanceOutputs& still = *management->staticBalance()->block<kBlockOutputs>();
    const BalancePoserOutputs& poser = *management->balancePoser()->block<kBlockOutputs>();
    // The poser sits on the higher edge, so under the priority mode its reworked pose outranks the
    // static one it was made from. The head orientation below follows the same order, and keeps
    // the static result available when the poser leaves the head alone.
    m_balancePoseTM = m_store.make(2);
    m_balancePoseTM->setEdge(0, &still.balancePoseTM, &still.balancePoseTMImportance);
    m_balancePoseTM->setEdge(1, &poser.balancePoseTM, &poser.balancePoseTMImportance);
    m_headOrientation = m_store.make(2);
    m_headOrientation->setEdge(0, &still.headOrientation, &still.headOrientationImportance);
    m_headOrientation->setEdge(1, &poser.headOrientation, &poser.headOrientationImportance);
}

void BalanceManagementWiring::combineInputs(SR::Module* module)
{
    BalanceManagementInputs& in = *as<BalanceManagement>(module)->block<kBlockInputs>();
    // The support switches go to the input block, apart from the measurements and requests, which
    // arrive through the feedback block.
    combineJunction(*m_supportWithLegs, CombineMode::directInput, in.supportWithLegs, in.supportWithLegsImportance);
    combineJunction(*m_supportWithArms, CombineMode::directInput, in.supportWithArms, in.supportWithArmsImportance);
}

void BalanceManagementWiring::combineFeedbackInputs(SR::Module* module)
{
    BalanceManagementFeedbackInputs& fb = *as<BalanceManagement>(module)->block<kBlockFeedbackInputs>();
    combineJunction(*m_impactSpeed, CombineMode::directInput, fb.impactSpeed, fb.impactSpeedImportance);
    // updateStaticBalance multiplies the spine and head importances by this amount, and
    // updateSteppingBalance stops early when it is 0 and no balance step is running.
    combineJunction(*m_supportAmount, CombineMode::directInput, fb.supportAmount, fb.supportAmountImportance);
    combineJunction(*m_pelvisRotationRequest, CombineMode::average, fb.pelvisRotationRequest,
                    fb.pelvisRotationRequestImportance);
    // The averages first: the winner-takes-all merges read them.
    combineJunction(*m_reachForBodyPelvisTranslation, CombineMode::average, fb.reachForBodyPelvisTranslation,
                    fb.reachForBodyPelvisTranslationImportance);
    combineJunction(*m_reachForWorldPelvisTranslation, CombineMode::average, fb.reachForWorldPelvisTranslation,
                    fb.reachForWorldPelvisTranslationImportance);
    // One group's translation is taken as a whole. A request of (0.2, 0, 0) from one group and
    // (-0.2, 0, 0) from the other would cancel in an equal average, leaving the pelvis with
    // neither goal.
    combineJunction(*m_pelvisTranslationRequest, CombineMode::winnerTakesAll, fb.pelvisTranslationRequest,
                    fb.pelvisTranslationRequestImportance);
    combineJunction(*m_reachForBodyPelvisDirection, CombineMode::average, fb.reachForBodyPelvisDirection,
                    fb.reachForBodyPelvisDirectionImportance);
    combineJunction(*m_reachForWorldPelvisDirection, CombineMode::average, fb.reachForWorldPelvisDirection,
                    fb.reachForWorldPelvisDirectionImportance);
    // Both direction averages above have to be fresh by now, or the choice would rest on values
    // from an earlier pass.
    combineJunction(*m_pelvisDirectionRequest, CombineMode::winnerTakesAll, fb.pelvisDirectionRequest,
                    fb.pelvisDirectionRequestImportance);
    combineJunction(*m_reachForBodyChestDirection, CombineMode::average, fb.reachForBodyChestDirection,
                    fb.reachForBodyChestDirectionImportance);
    combineJunction(*m_reachForWorldChestDirection, CombineMode::average, fb.reachForWorldChestDirection,
                    fb.reachForWorldChestDirectionImportance);
    // The chosen chest request is applied by updateStaticBalance to the chest relative to the
    // finished pelvis, so it is settled separately from the pelvis direction.
    combineJunction(*m_chestDirectionRequest, CombineMode::winnerTakesAll, fb.chestDirectionRequest,
                    fb.chestDirectionRequestImportance);
    // Pelvis requests are offsets from this frame: updateStaticBalance adds the translation to its
    // position and the rotation to its orientation. The frame and the requests should therefore be
    // gathered in the same pass, as they are here.
    combineJunction(*m_pelvisTM, CombineMode::directInput, fb.pelvisTM, fb.pelvisTMImportance);
    // updateSteppingBalance uses this frame to express the arm swing in chest axes and to tell
    // whether a step runs against the chest's x axis.
    combineJunction(*m_chestTM, CombineMode::directInput, fb.chestTM, fb.chestTMImportance);
    // The children read this flag from the management's block, so it has to be gathered before
    // updateSteppingBalance decides whether a step is under way.
    combineJunction(*m_someLimbStepping, CombineMode::directInput, fb.someLimbStepping,
                    fb.someLimbSteppingImportance);
}

void BalanceManagementWiring::combineOutputs(SR::Module* module)
{
    BalanceManagementOutputs& out = *as<BalanceManagement>(module)->block<kBlockOutputs>();
    // Runs on what the children wrote, so calling it ahead of their updates would pass on the
    // previous pose.
    combineJunction(*m_balancePoseTM, CombineMode::priority, out.balancePoseTM, out.balancePoseTMImportance);
    // Combining matrices component by component need not give a rotation, and later products would
    // carry any scale or skew along, so the axes are squared up here.
    out.balancePoseTM.orthonormalise();
    combineJunction(*m_headOrientation, CombineMode::priority, out.headOrientation, out.headOrientationImportance);
    // The same care for the quaternion: a result too short to scale becomes the identity rather
    // than a division by almost nothing.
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
    // Arms, legs and idle offsets come in pairs and are wired for both sides; updateStaticBalance
    // then limits itself to the limbs the network reports.
    for (int i = 0; i < 2; ++i)
    {
        m_legPoseTMs[i] = single(m_store.make(1), balance.legPoseTMs[i], balance.legPoseTMsImportance[i]);
        m_armPoseTMs[i] = single(m_store.make(1), balance.armPoseTMs[i], balance.armPoseTMsImportance[i]);
        // Idle offsets 0 and 1 become the root's x and z in the support frame, so their order
        // matters.
        m_idleAwakeValues[i] = single(m_store.make(1), idle.balanceOffsets[i], idle.balanceOffsetsImportance[i]);
    }
    const ProtectBehaviourInterfaceOutputs& protect = *root->protectBehaviourInterface()->block<kBlockOutputs>();
    // The two values are separate fields but their importances share one array. Value 0 scales the
    // crouch and value 1 the lean angle, so the indices have to stay matched.
    m_protectValues[0] = single(m_store.make(1), protect.balanceValue0, protect.singleValuesImportance[0]);
    m_protectValues[1] = single(m_store.make(1), protect.balanceValue1, protect.singleValuesImportance[1]);
    const BodyBalanceFeedbackOutputs& balanceOut = *root->bodyFrame()->bodyBalance()->block<kBlockFeedbackOutputs>();
    m_supportTM = single(m_store.make(1), balanceOut.supportTM, balanceOut.supportTMImportance);
    const HeadFeedbackOutputs& head = *root->heads(0)->block<kBlockFeedbackOutputs>();
    m_headVector = single(m_store.make(1), head.headPosition, head.headPositionImportance);
    const StaticBalanceOutputs& out = *as<StaticBalance>(module)->block<kBlockOutputs>();
    // Reads the leg ends this same module writes, so the junction makes sense once
    // updateStaticBalance has run.
    m_pelvisPoseTM = m_store.make(2);
    for (uint32_t i = 0; i < 2; ++i)
        m_pelvisPoseTM->setEdge(i, &out.legPoseEndTMs[i], &out.legPoseEndTMsImportance[i]);
}

void StaticBalanceWiring::combineInputs(SR::Module* module)
{
    // These poses have to be in place before the update. In particular, zero importance on leg 0
    // makes updateStaticBalance return without writing anything.
    StaticBalanceInputs& in = *as<StaticBalance>(module)->block<kBlockInputs>();
    combineJunction(*m_headPoseTM, CombineMode::directInput, in.headPoseTM, in.headPoseTMImportance);
    combineJunction(*m_chestPoseTM, CombineMode::directInput, in.chestPoseTM, in.chestPoseTMImportance);
    for (int i = 0; i < 2; ++i)
    {
        combineJunction(*m_legPoseTMs[i], CombineMode::directInput, in.legPoseTMs[i], in.legPoseTMsImportance[i]);
        combineJunction(*m_armPoseTMs[i], CombineMode::directInput, in.armPoseTMs[i], in.armPoseTMsImportance[i]);
        combineJunction(*m_idleAwakeValues[i], CombineMode::directInput, in.idleAwakeValues[i],
                        in.idleAwakeValuesImportance[i]);
        combineJunction(*m_protectValues[i], CombineMode::directInput, in.protectValues[i],
                        in.protectValuesImportance[i]);
    }
}

void StaticBalanceWiring::combineFeedbackInputs(SR::Module* module)
{
    StaticBalanceFeedbackInputs& fb = *as<StaticBalance>(module)->block<kBlockFeedbackInputs>();
    // The importance decides a branch: above 0 the pose reacts to requests and impact and the
    // spine and head are written, otherwise the plain pose goes out alone.
    combineJunction(*m_supportTM, CombineMode::directInput, fb.supportTM, fb.supportTMImportance);
    combineJunction(*m_headVector, CombineMode::directInput, fb.headVector, fb.headVectorImportance);
}

void StaticBalanceWiring::combineOutputs(SR::Module* module)
{
    StaticBalanceOutputs& out = *as<StaticBalance>(module)->block<kBlockOutputs>();
    // Despite the name, the value is the average of the two leg end frames in the support frame.
    combineJunction(*m_pelvisPoseTM, CombineMode::average, out.pelvisPoseTM, out.pelvisPoseTMImportance);
    // Averaged axes come out too short: the midpoint of (1, 0, 0) and (0, 1, 0) is (0.5, 0.5, 0),
    // of length about 0.71, so the frame is made orthonormal again.
    out.pelvisPoseTM.orthonormalise();
}

// --- stepping balance -----------------------------------------------------

void SteppingBalanceWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    MyNetwork* root = rootOf(owner);
    const BalanceBehaviourInterfaceOutputs& balance = *root->balanceBehaviourInterface()->block<kBlockOutputs>();
    m_steppingParameters =
        single(m_store.make(1), balance.steppingParameters, balance.steppingParametersImportance);
    // As with the arms, both leg modules and their step children have to exist at build time,
    // whatever the leg count says.
    const LegFeedbackInputs* legs[2] = {root->legs(0)->block<kBlockFeedbackInputs>(),
                                        root->legs(1)->block<kBlockFeedbackInputs>()};
    for (int i = 0; i < 2; ++i)
    {
        m_readinessPoseTMs[i] =
            single(m_store.make(1), balance.readinessPoseTMs[i], balance.readinessPoseTMsImportance[i]);
        // The same interface arm poses also feed static balance. Stepping balance starts its swing
        // from them, so it moves away from the commanded pose and not from an already shifted one.
        m_armPoseTMs[i] = single(m_store.make(1), balance.armPoseTMs[i], balance.armPoseTMsImportance[i]);
        m_legEndTMs[i] = single(m_store.make(1), legs[i]->endTM, legs[i]->endTMImportance);
        const LimbStepFeedbackOutputs& step = *root->legs(i)->step()->block<kBlockFeedbackOutputs>();
        // The flag and direction come from the same step module and index, so the leg that
        // updateSteppingBalance picks brings its own direction.
        m_legIsStepping[i] = single(m_store.make(1), step.isStepping, step.isSteppingImportance);
        m_legStepDirections[i] = single(m_store.make(1), step.stepDirection, step.stepDirectionImportance);
    }
    const BodyBalanceFeedbackInputs& balanceIn = *root->bodyFrame()->bodyBalance()->block<kBlockFeedbackInputs>();
    // This comes from the body balance's gathered inputs and suppresses the balance step series
    // while it is set.
    m_anyStepToTarget = single(m_store.make(1), balanceIn.anyStepToTarget, balanceIn.anyStepToTargetImportance);
    const BodyFrameFeedbackOutputs& frameOut = *root->bodyFrame()->block<kBlockFeedbackOutputs>();
    // Position and velocity travel in one record, which keeps the look target's starting point and
    // the step direction from the same sample.
    m_bodyMotion = single(m_store.make(1), frameOut.bodyMotion, frameOut.bodyMotionImportance);
}

void SteppingBalanceWiring::combineInputs(SR::Module* module)
{
    SteppingBalanceInputs& in = *as<SteppingBalance>(module)->block<kBlockInputs>();
    // A whole record, copied when it has an importance (it does not blend).
    in.steppingParametersImportance = m_steppingParameters->combineDirectInput(&in.steppingParameters);
    // An arm needs importance on its arm pose even to use the readiness pose, because
    // updateSteppingBalance skips it otherwise; gathering the readiness pose alone has no effect.
    for (int i = 0; i < 2; ++i)
    {
        combineJunction(*m_readinessPoseTMs[i], CombineMode::directInput, in.readinessPoseTMs[i],
                        in.readinessPoseTMsImportance[i]);
        combineJunction(*m_armPoseTMs[i], CombineMode::directInput, in.armPoseTMs[i], in.armPoseTMsImportance[i]);
    }
}

void SteppingBalanceWiring::combineFeedbackInputs(SR::Module* module)
{
    SteppingBalanceFeedbackInputs& fb = *as<SteppingBalance>(module)->block<kBlockFeedbackInputs>();
    for (int i = 0; i < 2; ++i)
    {
        // If both flags are set, updateSteppingBalance lets leg 1 win over leg 0, so swapping
        // these indices would change which arm swings forward.
        combineJunction(*m_legIsStepping[i], CombineMode::directInput, fb.legIsStepping[i],
                        fb.legIsSteppingImportance[i]);
        combineJunction(*m_legStepDirections[i], CombineMode::directInput, fb.legStepDirections[i],
                        fb.legStepDirectionsImportance[i]);
        combineJunction(*m_legEndTMs[i], CombineMode::directInput, fb.legEndTMs[i], fb.legEndTMsImportance[i]);
    }
    // Gathered before the update because it is tested together with the management's stepping
    // flag; the two decide between continuing and fading the series.
    combineJunction(*m_anyStepToTarget, CombineMode::directInput, fb.anyStepToTarget, fb.anyStepToTargetImportance);
    // A whole record, copied when it has an importance (it does not blend).
    fb.bodyMotionImportance = m_bodyMotion->combineDirectInput(&fb.bodyMotion);
}

// --- balance poser --------------------------------------------------------

void BalancePoserWiring::buildJunctions(SR::Module*, SR::Module* owner)
{
    const BalancePoserBehaviourInterfaceOutputs& poser =
        *rootOf(owner)->balancePoserBehaviourInterface()->block<kBlockOutputs>();
    // Rising priority: the balance poser behaviour, the shield, the shield
    // action.
    const ShieldBehaviourInterfaceOutputs& shield = *rootOf(owner)->shieldBehaviourInterface()->block<kBlockOutputs>();
    const ShieldActionBehaviourInterfaceOutputs& shieldAction =
        *rootOf(owner)->shieldActionBehaviourInterface()->block<kBlockOutputs>();
    // The edge index is the rank, so a new source has to be placed by its precedence and the
    // junction enlarged to match.
    m_poseParameters = m_store.make(3);
    m_poseParameters->setEdge(0, &poser.poseParameters, &poser.poseParametersImportance);
    m_poseParameters->setEdge(1, &shield.poseParameters, &shield.poseParametersImportance);
    m_poseParameters->setEdge(2, &shieldAction.poseParameters, &shieldAction.poseParametersImportance);
    // The poser takes the static child's raw outputs, not the management's combined ones, which
    // already contain the poser's own result; reading those would apply the turn and crouch again
    // on each pass.
    const StaticBalanceOutputs& still = *as<BalanceManagement>(owner)->staticBalance()->block<kBlockOutputs>();
    m_balancePoseTM = single(m_store.make(1), still.balancePoseTM, still.balancePoseTMImportance);
    m_spineOrientation = single(m_store.make(1), still.spineOrientation, still.spineOrientationImportance);
    m_spineOffset = single(m_store.make(1), still.spineOffset, still.spineOffsetImportance);
    m_headOrientation = single(m_store.make(1), still.headOrientation, still.headOrientationImportance);
}

void BalancePoserWiring::combineInputs(SR::Module* module)
{
    BalancePoserInputs& in = *as<BalancePoser>(module)->block<kBlockInputs>();
    // updateBalancePoser reads the values without checking this importance. Parameters of all
    // zeros are neutral: the balance pose passes through unchanged and the spine and head outputs
    // stay unwritten.
    combineJunction(*m_poseParameters, CombineMode::priority, in.poseParameters, in.poseParametersImportance);
    // Static balance must have updated before these four copies, or the poser would turn the
    // previous pose. A zero importance on the balance pose makes the poser write nothing.
    combineJunction(*m_balancePoseTM, CombineMode::directInput, in.balancePoseTM, in.balancePoseTMImportance);
    combineJunction(*m_spineOrientation, CombineMode::directInput, in.spineOrientation, in.spineOrientationImportance);
    combineJunction(*m_spineOffset, CombineMode::directInput, in.spineOffset, in.spineOffsetImportance);
    combineJunction(*m_headOrientation, CombineMode::directInput, in.headOrientation, in.headOrientationImportance);
}

} // namespace QMBipedBehaviours
