// The root module over a generated six-limb body on the recording physics:
// the entry's body state and limb set-up, the update step's hand-over to the
// body's limbs and the feedback step's limb states.

#include "BipedNetworkFixture.h"

#include "QMBipedBehaviours/Network/Blocks.h"
#include "QMBipedBehaviours/Limbs/LimbControlHandOver.h"
#include "QMBipedBehaviours/Network/Library.h"
#include "QMBipedBehaviours/Network/Modules.h"
#include "QMBipedBehaviours/Network/NetworkBodyState.h"

#include "SR/Character.h"
#include "SR/Limb.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using namespace QMBipedBehaviours;

class NetworkStepsTest : public somatratest::BipedNetworkFixture
{
protected:
    const MyNetworkData& d() const { return *network->data(); }
    SR::Limb& limbInSlot(uint32_t slot) const
    {
        const int32_t indices[6] = {d().armLimbIndices[0], d().armLimbIndices[1], d().headLimbIndices[0],
                                    d().legLimbIndices[0], d().legLimbIndices[1], d().spineLimbIndices[0]};
        return *body->getLimb(indices[slot]);
    }

    static constexpr float kDt = 1.0f / 60.0f;
};

TEST_F(NetworkStepsTest, EntryFillsTheBodyStateAndLimbSetUp)
{
    const float T = body->getTimeScale();
    EXPECT_FLOAT_EQ(d().timeScale, T);
    EXPECT_FLOAT_EQ(d().lengthScale, body->getLengthScale());
    EXPECT_FLOAT_EQ(d().defaultStrength, 16.0f / T);
    EXPECT_FLOAT_EQ(d().maxStrength, 32.0f / T);
    EXPECT_FLOAT_EQ(d().minStiffness, 4.0f / T);
    EXPECT_FLOAT_EQ(d().fallbackDamping, 10.0f / T);
    EXPECT_EQ(d().fallbackStiffness, 0.0f);
    EXPECT_EQ(d().defaultDampingRatio, 1.0f);
    EXPECT_EQ(d().defaultCompensation, 9.0f);
    EXPECT_FLOAT_EQ(body->m_softLimitStiffnessScale, 10.0f / T);
    EXPECT_FLOAT_EQ(d().totalMass, body->m_mass);

    // Gravity (0, -9.8, 0) gives a unit down and the opposite up.
    EXPECT_NEAR(d().gravityMagnitude, 9.8f, 1e-4f);
    EXPECT_NEAR(d().gravityDirection.y, -1.0f, 1e-6f);
    EXPECT_NEAR(d().upDirection.y, 1.0f, 1e-6f);
    EXPECT_EQ(d().upDirection.w, 0.0f);

    // Per slot: the definition's reference end, its length and the runtime
    // limb's chain length.
    const SR::BodyDef& def = *body->getDefinition();
    for (uint32_t slot = 0; slot < 6; ++slot)
    {
        SR::Limb& limb = limbInSlot(slot);
        EXPECT_FLOAT_EQ(d().chainLengths[slot], limb.calculateChainLength()) << slot;
        EXPECT_GT(d().chainLengths[slot], 0.0f) << slot;
        EXPECT_EQ(d().limbDefinitionValues[slot], limb.getDefinition()->getReferenceLength()) << slot;
    }
    // The body processes heads, arms, spines, legs.
    const uint32_t* order = body->getGravityCompensation()->limbOrder;
    const int32_t expected[6] = {d().headLimbIndices[0], d().armLimbIndices[0], d().armLimbIndices[1],
                                 d().spineLimbIndices[0], d().legLimbIndices[0], d().legLimbIndices[1]};
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(int32_t(order[i]), expected[i]) << i;
    // The legs are marked as legs for the weight share.
    const SR::GravityCompensation::LimbData* limbData = body->getGravityCompensation()->limbData;
    for (uint32_t l = 0; l < body->getNumLimbs(); ++l)
        EXPECT_EQ(limbData[l].supportGroup, def.getLimbDef(l)->getType() == SR::LimbDef::kTypeLeg ? 1 : 0) << l;

    // The spine frame's height: the spine's length plus the third reference
    // length.
    const SR::Limb& spine = limbInSlot(5);
    const float spineLength = (spine.m_endTransform.translation - spine.m_rootTransform.translation).magnitude();
    EXPECT_NEAR(characterHeightOf(d()), spineLength + def.getBodyLength(2), 1e-5f);
}

// The generated body stores zero reference ends: their average is the
// identity, not the NaN of normalising a zero matrix.
TEST_F(NetworkStepsTest, ZeroReferenceEndsAverageToTheIdentity)
{
    for (const QMP::Matrix34* m : {&d().averageArmDefaultPose, &d().averageLegDefaultPose})
    {
        EXPECT_EQ(m->xAxis.x, 1.0f);
        EXPECT_EQ(m->yAxis.y, 1.0f);
        EXPECT_EQ(m->zAxis.z, 1.0f);
        EXPECT_EQ(m->xAxis.y, 0.0f);
        EXPECT_EQ(m->translation.magnitudeSquared(), 0.0f);
    }
}

// The time scale sets the network's gains; without gravity "down" runs along
// the spine from its end to its root.
TEST_F(NetworkStepsTest, EntryFollowsTheTimeScaleAndTheSpineWithoutGravity)
{
    const float scales[] = {1.0f, 0.5f};
    for (float T : scales)
    {
        body->m_scales.timeScale = T;
        network->enterBody(*body);
        EXPECT_FLOAT_EQ(d().defaultStrength, 16.0f / T) << T;
        EXPECT_FLOAT_EQ(d().maxStrength, 32.0f / T) << T;
        EXPECT_FLOAT_EQ(d().minStiffness, 4.0f / T) << T;
        EXPECT_FLOAT_EQ(d().fallbackDamping, 10.0f / T) << T;
    }

    body->m_extraAcceleration = {0.0f, 9.8f, 0.0f}; // cancels the scene's gravity
    SR::Limb& spine = limbInSlot(5);
    spine.m_rootTransform.translation = {0.0f, 1.0f, 0.0f};
    spine.m_endTransform.translation = {2.0f, 1.0f, 0.0f};
    network->refreshBodyState(*body);
    EXPECT_EQ(d().gravityMagnitude, 0.0f);
    EXPECT_FLOAT_EQ(d().gravityDirection.x, -1.0f);
    EXPECT_FLOAT_EQ(d().upDirection.x, 1.0f);
    EXPECT_EQ(d().upDirection.y, 0.0f);
    EXPECT_NEAR(characterHeightOf(d()), 2.0f + body->getDefinition()->getBodyLength(2), 1e-6f);
}

// One update and one feedback step: every limb gets the control its request
// holds (the default control when none), and the feedback step writes each
// limb's state into its module's block.
TEST_F(NetworkStepsTest, UpdateAndFeedbackStepsWriteTheLimbControlsTheRecordsHold)
{
    const float T = d().timeScale;
    character.updateModules(kDt);
    // No limb module controls anything yet: the default control everywhere.
    for (uint32_t slot = 0; slot < 6; ++slot)
    {
        const float* e = limbInSlot(slot).m_effectorA.words;
        EXPECT_EQ(e[45], 0.0f) << slot;
        EXPECT_FLOAT_EQ(e[46], 10.0f / T) << slot;
        EXPECT_EQ(e[47], 0.0f) << slot;
        EXPECT_FLOAT_EQ(e[50], 1.2f * d().lengthScale) << slot;
        EXPECT_EQ(limbInSlot(slot).m_rigPartListIndex, -1) << slot;
    }

    // Records for the left arm (fully) and the right leg (half).
    LimbControl arm, leg;
    arm.reinit(20.0f, 1.0f, 3.0f);
    arm.setEndTargetPosition({0.1f, 0.2f, 0.3f}, 1.0f, {});
    arm.setGravityCompensation(1.0f);
    arm.setSkinWidth(0.02f);
    arm.setTargetPartIndex(2.0f);
    leg.reinit(10.0f, 1.0f, 9.0f);
    MyNetwork::LimbRequest requests[6];
    requests[0].control = &arm;
    requests[0].importance = 1.0f;
    requests[4].control = &leg;
    requests[4].importance = 0.5f;
    requests[4].endJointWeight = 0.01f;
    const BodyControlModifiers modifiers;
    network->applyLimbRequests(*body, requests, modifiers);

    const LimbControl fallback =
        defaultLimbControl(d().fallbackStiffness, d().defaultDampingRatio, d().fallbackCompensation, d().fallbackDamping);
    LimbHandOverSettings settings;
    settings.uncontrolledDamping = d().fallbackDamping;
    settings.normalStiffness = d().defaultStrength;
    settings.lengthScale = d().lengthScale;
    struct Case
    {
        uint32_t slot;
        const LimbControl* control;
        float importance;
    };
    const Case cases[] = {{0, &arm, 1.0f}, {4, &leg, 0.5f}, {1, &fallback, 0.0f}};
    for (const Case& c : cases)
    {
        SR::Limb& limb = limbInSlot(c.slot);
        settings.firstContactFlag = limb.m_rootFlag;
        settings.secondContactFlag = limb.m_endFlag;
        LimbHandOver expected;
        handOverLimbControl(*c.control, c.importance, fallback, modifiers, settings, expected);
        for (uint32_t w = 0; w < SR::LimbInterface::EffectorControlParams::kNumWords; ++w)
            EXPECT_EQ(limb.m_effectorA.words[w], expected.control.words[w]) << c.slot << " word " << w;
        EXPECT_EQ(limb.m_rigPartListIndex, expected.targetPartIndex) << c.slot;
        const SR::GravityCompensation::LimbData& g =
            body->getGravityCompensation()->limbData[&limb - body->getLimb(0)];
        EXPECT_EQ(g.supporting != 0, expected.gravityCompensation > 0.0f) << c.slot;
        EXPECT_EQ(g.supportWeight, expected.strengthRatio) << c.slot;
    }
    EXPECT_EQ(limbInSlot(0).m_rigPartListIndex, 2);
    EXPECT_EQ(limbInSlot(4).m_weight, 0.01f);
    EXPECT_NEAR(limbInSlot(4).m_effectorA.words[45], 0.5f * 100.0f, 1e-4f) << "halfway from 0 to 10²";
    EXPECT_EQ(body->getGravityCompensation()->rootLimb, d().spineLimbIndices[0]);

    // Feedback: the arms' state from their limbs.
    SR::Limb& left = limbInSlot(0);
    SR::Limb& right = limbInSlot(1);
    character.feedbackModules(kDt, false);
    const ArmFeedbackInputs& fb = *network->arms(0)->block<kBlockFeedbackInputs>();
    EXPECT_EQ(fb.endTM.translation.x, left.m_endTransform.translation.x);
    EXPECT_EQ(fb.endTM.translation.y, left.m_endTransform.translation.y);
    EXPECT_EQ(fb.centreOfMassState.mass, left.getMass()) << "the centre of mass state's mass";
    EXPECT_EQ(fb.endContact.inContact, false) << "nothing touched";
    EXPECT_EQ(fb.endContactImportance, 1.0f) << "an untouched end still reports its contact";
    EXPECT_EQ(fb.endContact.normal.x, 1.0f) << "no contact: normal (1, 0, 0)";
    EXPECT_EQ(fb.inContactImportance, 0.0f) << "inContact false: importance 0";
    EXPECT_EQ(fb.endTMImportance, 1.0f);

    // The head's state: its transforms before its centre of mass.
    const SR::Limb& head = limbInSlot(2);
    const HeadFeedbackInputs& hb = *network->heads(0)->block<kBlockFeedbackInputs>();
    EXPECT_EQ(hb.endTM.translation.x, head.m_endTransform.translation.x);
    EXPECT_EQ(hb.rootTM.translation.x, head.m_rootTransform.translation.x);
    EXPECT_EQ(hb.centreOfMassState.mass, head.getMass());
    EXPECT_EQ(hb.centreOfMassStateImportance, 1.0f);

    // The spine's: its dynamic state first, then its end and root transforms
    // and its end part's state, none written over another.
    const SR::Limb& spine = limbInSlot(5);
    const SpineFeedbackInputs& sb = *network->spines(0)->block<kBlockFeedbackInputs>();
    EXPECT_EQ(sb.dynamicState().mass, spine.getMass());
    EXPECT_EQ(sb.endTM().translation.x, spine.m_endTransform.translation.x);
    EXPECT_EQ(sb.endTM().translation.y, spine.m_endTransform.translation.y);
    EXPECT_EQ(sb.rootTM().translation.x, spine.m_rootTransform.translation.x);
    EXPECT_EQ(sb.rootTM().translation.y, spine.m_rootTransform.translation.y);
    EXPECT_EQ(sb.importanceOf(SpineStateValue::dynamicState), 1.0f);
    (void)right;
}

// A Characteristics first value of 1 takes all strength: stiffness and
// damping 0 on every limb.
TEST_F(NetworkStepsTest, FullStrengthReductionLeavesEveryLimbLimp)
{
    auto* outputs = network->characteristicsBehaviourInterface()->block<kBlockOutputs>();
    ASSERT_NE(outputs, nullptr);
    outputs->strengthReduction[0] = 1.0f;
    character.updateModules(kDt);
    for (uint32_t slot = 0; slot < 6; ++slot)
    {
        EXPECT_EQ(limbInSlot(slot).m_effectorA.words[45], 0.0f) << slot;
        EXPECT_EQ(limbInSlot(slot).m_effectorA.words[46], 0.0f) << slot;
    }
}

// The kind's end centre is the mean of the kind's end positions, not of its
// roots, for both arms and both legs.
TEST_F(NetworkStepsTest, EndCentreIsTheMeanOfTheEndsNotTheRoots)
{
    character.updateModules(kDt);
    struct Case
    {
        uint32_t slots[2];
    };
    const Case cases[] = {{{0, 1}}, {{3, 4}}};
    // The steps measure the limbs as they stand; place them apart.
    for (const Case& c : cases)
    {
        limbInSlot(c.slots[0]).m_endTransform.translation = {1.0f, 2.0f, 3.0f};
        limbInSlot(c.slots[1]).m_endTransform.translation = {3.0f, 4.0f, -1.0f};
        limbInSlot(c.slots[0]).m_rootTransform.translation = {10.0f, 0.0f, 0.0f};
        limbInSlot(c.slots[1]).m_rootTransform.translation = {20.0f, 0.0f, 0.0f};
    }
    network->measureLimbs(*body, kDt);
    const QMP::Vector3* centres[4] = {&network->arms(0)->block<kBlockFeedbackInputs>()->endCentre,
                                      &network->arms(1)->block<kBlockFeedbackInputs>()->endCentre,
                                      &network->legs(0)->block<kBlockFeedbackInputs>()->endCentre,
                                      &network->legs(1)->block<kBlockFeedbackInputs>()->endCentre};
    for (const QMP::Vector3* c : centres)
    {
        EXPECT_FLOAT_EQ(c->x, 2.0f);
        EXPECT_FLOAT_EQ(c->y, 3.0f);
        EXPECT_FLOAT_EQ(c->z, 1.0f);
        EXPECT_EQ(c->w, 0.0f);
    }
    EXPECT_EQ(network->arms(0)->block<kBlockFeedbackInputs>()->endCentreImportance, 1.0f);
}

// A touching hand: its contact summary is impulse-weighted, its normal
// normalised, its impulse over the step a force; the limb is in contact but
// its chain above the hand is not.
TEST_F(NetworkStepsTest, EndContactSummarisesTheEndPartsContacts)
{
    SR::Limb& arm = limbInSlot(0);
    SR::PartContactInfo* info = body->getPartContactInfo(arm.getPhysicsRigPartIndex(arm.getNumPartsInChain() - 1));
    ASSERT_NE(info, nullptr);
    info->positionSum = {2.0f, 4.0f, 6.0f};
    info->normalSum = {0.0f, 3.0f, 4.0f};
    info->otherVelocitySum = {1.0f, 0.0f, 0.0f};
    info->impulseSum = {0.0f, 0.5f, 0.0f};
    info->totalImpulse = 2.0f;
    info->inContact = 1;
    network->measureLimbs(*body, kDt);
    const ArmFeedbackInputs& fb = *network->arms(0)->block<kBlockFeedbackInputs>();
    // Touched velocity, point, normal and force.
    const QMP::Vector3* got[4] = {&fb.endContact.touchedVelocity, &fb.endContact.point, &fb.endContact.normal,
                                  &fb.endContact.force};
    const float expected[16] = {0.5f, 0, 0, 0, 1, 2, 3, 0, 0, 0.6f, 0.8f, 0, 0, 0.5f / kDt, 0, 0};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_NEAR(got[i]->x, expected[4 * i + 0], 1e-4f) << i;
        EXPECT_NEAR(got[i]->y, expected[4 * i + 1], 1e-4f) << i;
        EXPECT_NEAR(got[i]->z, expected[4 * i + 2], 1e-4f) << i;
        EXPECT_NEAR(got[i]->w, expected[4 * i + 3], 1e-4f) << i;
    }
    EXPECT_TRUE(fb.endContact.inContact);
    EXPECT_TRUE(fb.inContact) << "in contact";
    EXPECT_EQ(fb.inContactImportance, 1.0f);
    EXPECT_FALSE(fb.chainInContact) << "only the end touches";
    EXPECT_EQ(fb.chainInContactImportance, 0.0f);
    EXPECT_TRUE(fb.endPartState.inContact) << "the end part's state is in contact";
    info->clearContact();
}

// When both arms hold, the one asking harder to let go loses its hold; the
// other takes the record's set-up.
TEST_F(NetworkStepsTest, TheLargerReleaseClearsItsEndConstraint)
{
    EndConstraintControl hold;
    hold.initialise(d().lengthScale);
    hold.limits[0] = 0.3f;
    hold.flags[1] = true; // sticks on contact
    MyNetwork::LimbRequest requests[6];
    struct Case
    {
        float releases[2];
        bool enabled[2];
    };
    const Case cases[] = {
        {{0.5f, 0.2f}, {false, true}},
        {{0.1f, 0.4f}, {true, false}},
        {{0.0f, 1e-7f}, {true, true}},
    };
    for (const Case& c : cases)
    {
        for (int32_t arm = 0; arm < 2; ++arm)
        {
            requests[arm].endConstraint = &hold;
            requests[arm].endConstraintImportance = 1.0f;
            requests[arm].releaseRequest = c.releases[arm];
        }
        network->applyLimbRequests(*body, requests, BodyControlModifiers{});
        for (uint32_t arm = 0; arm < 2; ++arm)
        {
            const SR::EndConstraint& ec = limbInSlot(arm).m_endConstraint;
            EXPECT_EQ(ec.enabled != 0, c.enabled[arm]) << c.releases[0] << " " << arm;
            EXPECT_EQ(ec.stickOnContact != 0, c.enabled[arm]) << c.releases[0] << " " << arm;
            if (c.enabled[arm])
            {
                EXPECT_EQ(ec.attachDistance, 0.3f);
            }
        }
    }
    // No request at all: no hold.
    requests[0].endConstraintImportance = 0.0f;
    requests[0].releaseRequest = 0.0f;
    network->applyLimbRequests(*body, requests, BodyControlModifiers{});
    EXPECT_EQ(limbInSlot(0).m_endConstraint.enabled, 0);
}

// A hold's object reaches the runtime limb as the full 64-bit shape handle;
// the no-object set-up stays no object.
TEST_F(NetworkStepsTest, EndConstraintKeepsTheWholeShapeHandle)
{
    EndConstraintControl hold;
    hold.initialise(d().lengthScale);
    MyNetwork::LimbRequest requests[6];
    requests[0].endConstraint = &hold;
    requests[0].endConstraintImportance = 1.0f;
    network->applyLimbRequests(*body, requests, BodyControlModifiers{});
    EXPECT_LE(limbInSlot(0).m_endConstraint.targetObject, 0);

    setEndConstraintShapeId(hold, 0x00007f12345678a0ull);
    network->applyLimbRequests(*body, requests, BodyControlModifiers{});
    EXPECT_EQ(limbInSlot(0).m_endConstraint.targetObject, SR::PhysicsObjectID(0x00007f12345678a0ll));
}

} // namespace

// The head's merged control drives the runtime head limb: an animation pose
// for the head reaches the limb through the pose module, the head's merge
// and the update step.
TEST_F(NetworkStepsTest, HeadPoseDrivesTheHeadLimb)
{
    for (int32_t id : {80, 86})
        network->enableEntry(id).count = 1;
    AnimateBehaviourInterfaceOutputs& animate = *network->animateBehaviourInterface()->block<kBlockOutputs>();
    animate.posesLayer0[2].poseTransform.translation = QMP::Vector3(0.0f, 0.3f, 0.0f);
    animate.posesLayer0[2].stiffnessScale = 1.0f;
    animate.posesLayer0[2].driveCompensationScale = 1.0f;
    animate.posesLayer0Importance[2] = 1.0f;
    character.updateModules(kDt);

    const HeadOutputs& out = *network->heads(0)->block<kBlockOutputs>();
    ASSERT_EQ(out.limbControlImportance, 1.0f);
    EXPECT_FLOAT_EQ(out.limbControl.getStiffness(), d().defaultStrength);

    const LimbControl fallback =
        defaultLimbControl(d().fallbackStiffness, d().defaultDampingRatio, d().fallbackCompensation, d().fallbackDamping);
    const SR::Limb& head = limbInSlot(2);
    LimbHandOverSettings settings;
    settings.uncontrolledDamping = d().fallbackDamping;
    settings.normalStiffness = d().defaultStrength;
    settings.lengthScale = d().lengthScale;
    settings.firstContactFlag = head.m_rootFlag;
    settings.secondContactFlag = head.m_endFlag;
    LimbHandOver expected;
    handOverLimbControl(out.limbControl, 1.0f, fallback, BodyControlModifiers(), settings, expected);
    for (uint32_t w = 0; w < SR::LimbInterface::EffectorControlParams::kNumWords; ++w)
        EXPECT_EQ(head.m_effectorA.words[w], expected.control.words[w]) << "word " << w;
}

// The balance assistant pushes the rig's pelvis and chest bodies (and the
// supporting feet with the reaction) through the physics.
TEST_F(NetworkStepsTest, BalanceAssistantPushesThePelvisChestAndFeet)
{
    BodyFrame* frame = network->bodyFrame();
    BalanceAssistant* assistant = frame->balanceAssistant();
    BalanceAssistantInputs& in = *assistant->block<kBlockInputs>();
    in.spineTargetTMImportance = 1.0f;
    in.assistanceParametersImportance = 1.0f;
    in.balanceAmountImportance = 1.0f;
    in.balanceAmount = 1.0f;
    in.assistanceParameters.orientationStrength = 1.0f;
    in.assistanceParameters.positionStrength = 1.0f;
    in.assistanceParameters.reactThroughFeet = true;
    BalanceAssistantFeedbackInputs& fb = *assistant->block<kBlockFeedbackInputs>();
    fb.pelvisTM.yAxis = QMP::Vector3(0.6f, 0.8f, 0.0f); // tipped
    for (int i = 0; i < 2; ++i)
        fb.legEndPartStates[i].inContact = true;
    BodyFrameFeedbackInputs& body = *frame->block<kBlockFeedbackInputs>();
    body.bodyDynamicState = DynamicState(60.0f);
    body.bodyDynamicState.setPosition(QMP::Vector3(0.5f, 1.0f, 0.0f));

    world.physics.clearLog();
    assistant->update(kDt, nullptr);
    const SR::LimbDef& spine = *limbInSlot(5).getDefinition();
    const SR::LimbDef& leg = *limbInSlot(3).getDefinition();
    const std::string pelvis = world.physics.nameOf(partActors[spine.m_rootIndex]);
    const std::string chest = world.physics.nameOf(partActors[spine.m_endIndex]);
    const std::string foot = world.physics.nameOf(partActors[leg.m_endIndex]);
    EXPECT_EQ(world.physics.logMatching(pelvis + ".addTorque").size(), 1u);
    EXPECT_EQ(world.physics.logMatching(pelvis + ".addForce").size(), 1u);
    EXPECT_EQ(world.physics.logMatching(chest + ".addForce").size(), 1u);
    EXPECT_EQ(world.physics.logMatching(foot + ".addForce").size(), 1u);

    // Without importance nothing is pushed.
    in.balanceAmountImportance = 0.0f;
    world.physics.clearLog();
    assistant->update(kDt, nullptr);
    EXPECT_TRUE(world.physics.logMatching("addForce").empty());
    EXPECT_TRUE(world.physics.logMatching("addTorque").empty());
}

// The Balance behaviour through the character's passes: the body frame,
// body balance and the legs' supports run on the measured body, the legs'
// supports get the balance's pelvis target, and the state stays finite.
TEST_F(NetworkStepsTest, BalanceBehaviourRunsTheBodyBalanceAndLegSupports)
{
    character.startBehaviour(BalanceBehaviour::kID);
    for (int step = 0; step < 30; ++step)
    {
        character.updateModules(kDt);
        character.feedbackModules(kDt, true);
    }
    const BodyBalance& balance = *network->bodyFrame()->bodyBalance();
    const BodyBalanceData& data = *balance.block<kBlockData>();
    // The generated feet point their y axes up, so no facing is found and
    // the balance keeps taking its support point from the legs.
    EXPECT_TRUE(data.firstFeedback);
    EXPECT_FALSE(data.firstUpdate);
    const LimbSupportInputs& legSupport = *network->legs(0)->support()->block<kBlockInputs>();
    EXPECT_TRUE(legSupport.supportAllowed);
    EXPECT_EQ(legSupport.desiredRootTMImportance, 1.0f) << data.balanceAmount;
    EXPECT_TRUE(std::isfinite(legSupport.desiredRootTM.translation.y));
    // The recording physics reports no contacts: the feet carry no load, so
    // the balance hands the legs a support strength of 0 and they send no
    // support control.
    EXPECT_EQ(legSupport.strengthScale, 0.0f);
    EXPECT_EQ(legSupport.strengthScaleImportance, 1.0f);
    const float values[] = {data.balanceAmount, data.balanceFrame.translation.x, data.balanceFrame.xAxis.x,
                            data.balanceDown.y, data.groundVelocity.x, data.comOffsetForward,
                            data.supportFrame.yAxis.y};
    for (float v : values)
        EXPECT_TRUE(std::isfinite(v));
    EXPECT_NEAR(data.supportFrame.yAxis.y, 1.0f, 1e-5f);
    const BodyFrameFeedbackInputs& frame = *network->bodyFrame()->block<kBlockFeedbackInputs>();
    EXPECT_GT(frame.bodyDynamicState.mass, 0.0f);
    EXPECT_TRUE(std::isfinite(frame.legEndTM.translation.y));
}

// The wake check: the ragdoll interface's flag and the animate interface's
// pose flag keep the rig awake only with a weight above 0.
TEST_F(NetworkStepsTest, RagdollAndAnimateFlagsKeepTheRigAwakeOnlyWithWeight)
{
    SomatraRagdollBehaviourInterfaceOutputs& ragdoll =
        *network->somatraRagdollBehaviourInterface()->block<kBlockOutputs>();
    AnimateBehaviourInterfaceOutputs& animate = *network->animateBehaviourInterface()->block<kBlockOutputs>();
    struct Case
    {
        bool ragdollFlag;
        float ragdollWeight;
        bool poseFlag;
        float poseWeight;
        bool awake;
    };
    const Case cases[] = {
        {false, 0.0f, false, 0.0f, false}, {true, 1.0f, false, 0.0f, true},  {true, 0.0f, false, 0.0f, false},
        {false, 1.0f, false, 0.0f, false}, {false, 0.0f, true, 0.5f, true},  {false, 0.0f, true, 0.0f, false},
    };
    for (const Case& c : cases)
    {
        ragdoll.ragdollFlag = c.ragdollFlag;
        ragdoll.ragdollFlagImportance = c.ragdollWeight;
        animate.poseFlag = c.poseFlag;
        animate.poseFlagImportance = c.poseWeight;
        EXPECT_EQ(network->keepsRigAwake(character), c.awake) << c.ragdollFlag << c.ragdollWeight << c.poseFlag;
    }
    // Through the update step the rig is told to stay awake.
    ragdoll.ragdollFlag = true;
    ragdoll.ragdollFlagImportance = 1.0f;
    const uint32_t before = rig->disableSleepingCalls;
    network->runUpdateStep(kDt);
    EXPECT_EQ(rig->disableSleepingCalls, before + 1);
}

// The body lean correction: the support offset is the negated horizontal
// part of the body frame's centre-of-mass offset, and the spine is the
// body's reference limb.
TEST_F(NetworkStepsTest, LeanCorrectionTakesTheNegatedHorizontalOffset)
{
    BodyFrameFeedbackOutputs& frame = *network->bodyFrame()->block<kBlockFeedbackOutputs>();
    frame.comOffsetFromSupport = QMP::Vector3(0.3f, 0.5f, -0.2f);
    frame.comOffsetFromSupport.w = 7.0f;
    network->runUpdateStep(kDt);
    const SR::GravityCompensation& g = *body->getGravityCompensation();
    EXPECT_NEAR(g.supportOffset.x, -0.3f, 1e-6f);
    EXPECT_NEAR(g.supportOffset.y, 0.0f, 1e-6f) << "up is (0, 1, 0): no vertical part";
    EXPECT_NEAR(g.supportOffset.z, 0.2f, 1e-6f);
    EXPECT_EQ(g.supportOffset.w, 0.0f);
    EXPECT_EQ(g.rootLimb, d().spineLimbIndices[0]);
}

// The update step writes the self-collision flag into the body's per-limb
// record: set by the control's self-collision amount (or the limb's second
// contact flag), clear otherwise.
TEST_F(NetworkStepsTest, SelfCollisionFlagFollowsTheControl)
{
    LimbControl colliding, apart;
    colliding.reinit(10.0f, 1.0f, 1.0f);
    colliding.setSelfCollisionAmount(1.0f);
    apart.reinit(10.0f, 1.0f, 1.0f);
    apart.setSelfCollisionAmount(0.0f);
    MyNetwork::LimbRequest requests[6];
    requests[0].control = &colliding;
    requests[0].importance = 1.0f;
    requests[1].control = &apart;
    requests[1].importance = 1.0f;
    for (uint32_t slot = 0; slot < 6; ++slot)
        limbInSlot(slot).m_endFlag = false;
    network->applyLimbRequests(*body, requests, BodyControlModifiers{});
    const SR::GravityCompensation::LimbData* g = body->getGravityCompensation()->limbData;
    EXPECT_EQ(g[d().armLimbIndices[0]].selfCollision, 1);
    EXPECT_EQ(g[d().armLimbIndices[1]].selfCollision, 0);
    limbInSlot(1).m_endFlag = true;
    network->applyLimbRequests(*body, requests, BodyControlModifiers{});
    EXPECT_EQ(g[d().armLimbIndices[1]].selfCollision, 1) << "the second contact flag";
}

// The spine's support amount: full while a leg or the spine touches or is
// held, otherwise the spine's gravity-compensation value; always weight 1.
TEST_F(NetworkStepsTest, SpineSupportAmountFromContactsOrCompensation)
{
    struct Case
    {
        bool legFlag;
        bool spineFlag;
        uint8_t spineSupporting;
        float expected;
    };
    const Case cases[] = {
        {false, false, 0, 0.0f}, {true, false, 0, 1.0f}, {false, true, 0, 1.0f}, {false, false, 1, 1.0f},
    };
    SR::GravityCompensation::LimbData& spineRecord =
        body->getGravityCompensation()->limbData[d().spineLimbIndices[0]];
    const SpineFeedbackInputs& spine = *network->spines(0)->block<kBlockFeedbackInputs>();
    for (const Case& c : cases)
    {
        for (uint32_t slot = 0; slot < 6; ++slot)
            limbInSlot(slot).m_rootFlag = limbInSlot(slot).m_endFlag = false;
        limbInSlot(4).m_endFlag = c.legFlag;
        limbInSlot(5).m_rootFlag = c.spineFlag;
        spineRecord.supporting = c.spineSupporting;
        network->measureLimbs(*body, kDt);
        EXPECT_EQ(spine.supportAmount(), c.expected) << c.legFlag << c.spineFlag << int(c.spineSupporting);
        EXPECT_EQ(spine.importanceOf(SpineStateValue::supportAmount), 1.0f);
    }
}

// The body sections' nearest contacts: each section takes, among its own
// limbs' touching parts, the one whose normal lies nearest its direction;
// legs serve the lower body only, and a section without contacts or without
// a request gets nothing.
TEST_F(NetworkStepsTest, SectionsTakeTheirLimbsContactNearestTheirDirection)
{
    const auto partInfo = [&](uint32_t slot, uint32_t chainPart) {
        const SR::Limb& limb = limbInSlot(slot);
        return body->getPartContactInfo(limb.getPhysicsRigPartIndex(chainPart));
    };
    SR::PartContactInfo* forearm = partInfo(0, limbInSlot(0).getNumPartsInChain() - 1);
    SR::PartContactInfo* head = partInfo(2, limbInSlot(2).getNumPartsInChain() - 1);
    SR::PartContactInfo* foot = partInfo(3, limbInSlot(3).getNumPartsInChain() - 1);
    ASSERT_TRUE(forearm && head && foot);

    MyNetwork::SectionContact& upper = network->sectionContact(0);
    MyNetwork::SectionContact& lower = network->sectionContact(1);
    upper.request = QMP::Vector3(0.0f, 1.0f, 0.0f);
    upper.requestWeight = 1.0f;
    lower.request = QMP::Vector3(0.0f, 1.0f, 0.0f);
    lower.requestWeight = 1.0f;

    // Nothing touches: nothing is written.
    network->measureLimbs(*body, kDt);
    EXPECT_EQ(upper.contactWeight, 0.0f);
    EXPECT_EQ(lower.contactWeight, 0.0f);

    forearm->addContact(nullptr, nullptr, QMP::Vector3(1.0f, 0.0f, 0.0f), QMP::Vector3(1.0f, 0.0f, 0.0f), 1.0f);
    head->addContact(nullptr, nullptr, QMP::Vector3(0.0f, 2.0f, 0.0f), QMP::Vector3(0.0f, 0.8f, 0.6f), 2.0f);
    foot->addContact(nullptr, nullptr, QMP::Vector3(0.0f, 0.0f, 3.0f), QMP::Vector3(0.0f, 0.0f, 1.0f), 1.0f);
    network->measureLimbs(*body, kDt);
    ASSERT_EQ(upper.contactWeight, 1.0f);
    EXPECT_NEAR(upper.contact.point.y, 2.0f, 1e-5f) << "the head's normal lies nearer up than the hand's";
    EXPECT_NEAR(upper.contact.normal.z, 0.6f, 1e-5f);
    EXPECT_TRUE(upper.contact.inContact);
    ASSERT_EQ(lower.contactWeight, 1.0f);
    EXPECT_NEAR(lower.contact.point.z, 3.0f, 1e-5f) << "the only leg contact";
    EXPECT_NEAR(lower.contact.force.z, 1.0f / kDt, 1e-2f);

    // Without a request the section's answer lapses.
    lower.requestWeight = 0.0f;
    network->measureLimbs(*body, kDt);
    EXPECT_EQ(lower.contactWeight, 0.0f);
    EXPECT_EQ(upper.contactWeight, 1.0f);
    for (SR::PartContactInfo* info : {forearm, head, foot})
        info->clearContact();
}

// The feedback step asks the lower body's query with the section's up
// direction and its importance.
TEST_F(NetworkStepsTest, TheLowerBodysUpDirectionIsItsNearestContactRequest)
{
    SR::PartContactInfo* foot =
        body->getPartContactInfo(limbInSlot(3).getPhysicsRigPartIndex(limbInSlot(3).getNumPartsInChain() - 1));
    ASSERT_NE(foot, nullptr);
    BodySectionOutputs& lowerOut = *network->lowerBody()->block<kBlockOutputs>();
    MyNetwork::SectionContact& lower = network->sectionContact(1);

    lowerOut.upDirection = QMP::Vector3(0.0f, 1.0f, 0.0f);
    lowerOut.upDirectionImportance = 0.0f;
    foot->addContact(nullptr, nullptr, QMP::Vector3(0.0f, 0.0f, 3.0f), QMP::Vector3(0.0f, 1.0f, 0.0f), 1.0f);
    network->runFeedbackStep(kDt);
    EXPECT_EQ(lower.requestWeight, 0.0f);
    EXPECT_EQ(lower.contactWeight, 0.0f) << "no request, no answer";

    lowerOut.upDirectionImportance = 0.8f;
    network->runFeedbackStep(kDt);
    EXPECT_EQ(lower.request.y, 1.0f);
    EXPECT_EQ(lower.requestWeight, 0.8f);
    ASSERT_EQ(lower.contactWeight, 1.0f);
    EXPECT_NEAR(lower.contact.point.z, 3.0f, 1e-5f);
    EXPECT_EQ(network->sectionContact(0).requestWeight, 0.0f);
    foot->clearContact();
}

// The body's maximum stiffness is written with the network's other limits.
TEST_F(NetworkStepsTest, EntryWritesTheBodysMaximumStiffness)
{
    for (float T : {1.0f, 0.5f})
    {
        body->m_scales.timeScale = T;
        network->enterBody(*body);
        EXPECT_FLOAT_EQ(body->m_maxStiffness, 32.0f / T) << T;
    }
}
